// A made DVD folder read as a player reads it, through libdvdread.
#pragma once
#include <filesystem>
#include <string>

namespace forge {

// Empty when the DVD folder (the one holding VIDEO_TS) plays: the disc's
// and every title set's IFO opens and is the same as its backup (BUP), and
// every cell's sectors lie within the VOB files. Otherwise what is wrong,
// naming the title set (or the disc's own menu and table) and the file.
std::string VideoTsProblem(const std::filesystem::path& dvdFolder);

} // namespace forge
