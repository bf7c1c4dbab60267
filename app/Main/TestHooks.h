// What the program does for its own tests when REEL_TEST_HOOKS names a
// folder: pictures of the splash and of the main window once its start-up
// has ended, the start-up time, a file for each restore request, start-up
// errors written instead of shown, and a close when a file "quit" appears.
// Without the variable every call does nothing.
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
