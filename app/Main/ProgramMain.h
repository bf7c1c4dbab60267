// The program's main routine: start-up in a fixed order, the main window's
// message loop, shut-down in a fixed order.
#pragma once
#include <string>

// Runs the whole program; answers the process's exit code (0, also for a
// second start that only brought the running copy to the front; 1 when a
// library or tool the program needs is missing).
int ProgramMain(int argc, char** argv);

// Binds and starts the media libraries and checks the outside tools; on
// failure answers false with a text for the user.
bool StartMediaLibraries(std::string& error);
