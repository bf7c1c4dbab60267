// The program's log: the file name chosen at start-up and one-line writes.
#pragma once
#include <string>

// Starts the log in the folder "Log" beside the program. An empty name means
// "Log.txt"; while that file is held open by another process the name
// becomes "Log(1).txt", "Log(2).txt" and so on. Answers the name used.
std::u16string InitLog(const std::u16string& fileName, int a, int b, int c);
// One line of 8-bit text.
void WriteLog(const std::string& text);
