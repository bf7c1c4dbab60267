// A tiny real DVD folder (two titles of one second, the first with two
// chapters), made once per test
// program with the ffmpeg command-line tool and dvdauthor.
#pragma once
#include "TestSupport.h"

#include <filesystem>
#include <string>

namespace disctest {

// The folder holding VIDEO_TS; empty when the tools failed.
const std::filesystem::path& DvdFolder();

// Number of titles libdvdread finds in a DVD folder or image; -1 when it
// cannot open it.
int CountTitles(const std::filesystem::path& dvd);

} // namespace disctest
