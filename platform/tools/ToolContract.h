// What DiscForge and the two authoring tools agree on: the check values their
// callers pass with -v, and the names and layout of the hand-over blocks.
//
//   VobSmith   -v <check> -W <window> -P <msg> -u <msg> -x <block> -1 <text offset>
//              -2 <block size> -l <largest block>
//     The block holds the dvdauthor description as UTF-16 text, zero-terminated,
//     at the text offset. VobSmith runs dvdauthor on it.
//
//   ButtonLoom -v <check> -W <window> -P <msg> -u <msg> -t <timeout ms> -w <plane width>
//              -h <plane height> -i <menu stream> -o <output stream> -x <block>
//              -1 <colour table offset> -2 <plane offset> -3 <end of plane>
//              [-b <x0>*<y0>-<x1>*<y1>]...
//     The block holds twelve RGBA colours (normal, highlight and select state,
//     four values each) and a plane of one byte (0 to 3) per pixel, rows of
//     width bytes from the top. ButtonLoom runs spumux to lay the plane over
//     the menu stream as the buttons' sub-picture.
//
// Both exit with 0 on success. The window and the message ids are accepted
// and not used: a separate process cannot post into our event loop; the tools
// print their progress to standard output instead. Their caller starts each
// in a process group of its own; SIGTERM to that group ends the tool and the
// program it runs, the tool removing its working files on its way out.
#pragma once
#include "WinOwnedNames.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace win {
class SharedMemory;
}

namespace toolcontract {

constexpr uint32_t kVobSmithCheck = 0x52455644u;  // printed unsigned
constexpr int32_t kButtonLoomCheck = -0x52455042; // printed signed

// The kinds of block, the start of every block's name (UniqueBlockName).
constexpr const char* kVobSmithBlock = "dvd_share_buffer";
constexpr const char* kButtonLoomBlock = "stillpress_share_buffer";
constexpr uint64_t kVobSmithLargestBlock = 5242880;

// The ButtonLoom block.
constexpr size_t kButtonBlockSize = 2089280;
constexpr size_t kColourTableOffset = 0;
constexpr size_t kColourTableBytes = 48;
constexpr size_t kPlaneOffset = 64;
constexpr size_t kPlaneBytes = 2088960;
constexpr size_t kPlaneEnd = kPlaneOffset + kPlaneBytes; // 2089024

// The name of one hand-over block: the fixed name of its kind followed by
// the user, the process and six letters or digits from the system's random
// source (win::RandomTail), so that the builds of two jobs, of two program
// instances or of two users never meet in one block, and no one can make
// the next name before us. The tools are told the name with -x.
std::string UniqueBlockName(const char* kind);

// What making a hand-over block came to: the names stepped over because
// something held them already, each "<path>: held by <what>"
// (win::NameHolder), and, when no block was made, why.
struct HandOver {
    std::vector<std::string> steppedOver;
    std::string failure;
};
// Makes a new block of the kind under a name UniqueBlockName gives, held by
// this process (win::SharedMemory::Create). A name that is taken (by another
// user, by a copy in another pid namespace) is stepped over, for as many
// names as are taken; any other failure ends the try and says why, with
// what held the names stepped over.
HandOver CreateHandOverBlock(win::SharedMemory& block, const char* kind, size_t size, std::string& name);
// The same with the names tried one after the other from names.
HandOver CreateHandOverBlock(win::SharedMemory& block, size_t size, const std::function<std::string()>& names,
                             std::string& name);

// The folder a tool keeps its working files in, in the system's temporary
// folder: the tool's name, the id of the process that started it and six
// letters or digits, marked and held by the tool (win::OwnedFolder), so that
// a folder left by a tool that was killed is known as such.
constexpr const char* kVobSmithFolder = "vobsmith";
constexpr const char* kButtonLoomFolder = "buttonloom";
// The folder a DVD-folder build makes its disc in, in the folder the user
// chose: hidden, named with the caller's id and a random tail
// (win::NameTail::Random; earlier builds used the time stamp of the disc,
// win::NameTail::Stamp), marked and held by the build, and given its
// time-stamped name only once the disc plays. A killed build leaves it under
// this name, never under one that looks like a made disc; the program's next
// start removes it (not RemoveLeftoversOfGoneCallers: it lies in the user's
// folder).
constexpr const char* kDiscFolder = ".reel-dvd";

// Removes what callers and tools that are gone (killed in a build) left of
// the above: their hand-over blocks and the tools' folders; never what a
// process that runs holds.
win::SweepResult RemoveLeftoversOfGoneCallers();

} // namespace toolcontract
