// The program's main routine: start-up in a fixed order, the main window's
// message loop, shut-down in a fixed order.
#pragma once
#include <functional>
#include <string>

class TMainForm;

// Runs the whole program; answers the process's exit code (0, also for a
// second start that only brought the running copy to the front; 1 when a
// library or tool the program needs is missing, or when the start could not
// take the single-instance lock).
int ProgramMain(int argc, char** argv);

// The same with a driver that works the main window once its start-up has
// ended (a program that drives the real window as a user would); the
// program ends when the window closes.
using TProgramDriver = std::function<void(TMainForm& form)>;
int ProgramMain(int argc, char** argv, const TProgramDriver& driver);

// Binds and starts the media libraries and checks the outside tools; on
// failure answers false with a text for the user.
bool StartMediaLibraries(std::string& error);

// Loads the language of that name ("English" when empty) from the language
// files of pattern. One that cannot be loaded leaves English in use (the
// first language found only when English cannot be loaded either); the
// answer is then false and why tells the log the reason, naming the files
// that cannot be read.
bool LoadProgramLanguage(const std::string& pattern, std::u16string name, std::string& why);
