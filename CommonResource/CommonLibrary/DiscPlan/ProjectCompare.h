// Comparing two project files as the program's "has the project changed"
// test does: disc-writing parameters, the titles with their clips exactly,
// and the menu pages item by item (text items in any order), all as a load
// reads them (a relative file name is the project folder's).
#pragma once
#include <string>

// False at the first difference, and when either file cannot be read.
bool ProjectFilesMatch(const std::u16string& pathA, const std::u16string& pathB);
