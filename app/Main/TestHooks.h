// What the program does for its own tests when REEL_TEST_HOOKS names a
// folder: pictures of the splash and of the main window once its start-up
// has ended, the window's title ("title"), the start-up time, a file for each restore request, start-up
// errors written instead of shown, the program's end when a file "quit"
// appears (a changed project is not saved), and
// the user's steps of a file "steps". Without the variable every call does
// nothing.
//
// "steps" (written whole, then renamed into place: it is read and removed as
// soon as it is there) holds one step a line, taken in order, each once it can be done,
// given as the input a user gives (posted, so that a step opening a modal
// window does not hold up the next):
//   drop <file>      the file dropped on the main window
//   click <name>     a left click on the shown, enabled control of that name,
//                    once the main window is not busy (its close button on)
//   wait <caption>   until a window with that caption shows
//   close            the window system's close of the main window
//   answer <button>  a click on that button of the message box shown now;
//                    the box's text goes to a line of "answers.txt"; taken
//                    also before the start-up has ended (a message it shows)
// The step waited for is in the file "step"; a file "steps-done" appears
// once the last step was given.
#pragma once
#include <string>

class TMainForm;

namespace testhooks {

bool Active();
void WriteText(const char* name, const std::string& text);
void SplashShown();
void Restored();
// Watches the main window: its picture once started, then the quit file.
void Watch(TMainForm& form);

} // namespace testhooks
