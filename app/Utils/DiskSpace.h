// The disk space a job needs, checked against the free space of the
// temporary folder and of the output folder.
#pragma once
#include <cstdint>
#include <string>

// Output kinds of the check (not the numbering of the burn information).
constexpr int kSpaceDisc = 0;
constexpr int kSpaceDVDFolder = 1;
constexpr int kSpaceISOImage = 2;

// Result bits: the temporary folder is short, and in the low byte which
// output is short (1 the DVD folder's file system, 2 the image's).
constexpr uint16_t kSpaceTempShort = 0x100;

// What the check knows of the two folders.
struct TSpaceFacts {
    int64_t tempFreeMB = 0;
    int64_t outputFreeMB = 0;
    // Both folders lie on one file system.
    bool sameFileSystem = true;
};

// The rule: the sizes in MB for the length at the quality's rate (0: 5120,
// 1: 7520, 2: 10112 kbit/s, else 0) and the result, 0 when there is room.
uint16_t ComputeFreeSpaceResult(int kind, int quality, double seconds, const TSpaceFacts& facts,
                                int64_t& neededMB, int64_t& secondMB);

// The same for the temporary folder [System] TempPath and an output folder
// (empty for a disc), their free space taken from the conversion engine.
uint16_t CheckFreeSpace(const std::u16string& outputFolder, int kind, int quality, double seconds,
                        int64_t& neededMB, int64_t& secondMB);
