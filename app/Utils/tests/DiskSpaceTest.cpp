/*
 * Tests the free-space check in two layers: the calculation on a table of made-up drive figures,
 * and the check that asks real file systems. Both hand back the needed amounts through reference
 * parameters and return a code: 0x100 marks the temporary side short, the low byte the output
 * side, 1 for a folder and 2 for an image.
 */
#include "DiskSpace.h"

#include "SysConfigs.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

struct SpaceCase {
    const char* name;
    int kind;
    int quality;
    double seconds;
    TSpaceFacts facts;
    int64_t needed;
    int64_t second;
    uint16_t result;
};

TEST(CheckFreeSpaceTest, NeededSpaceAndShortDrives)
{
    // On one drive both amounts must fit together: 2250 + 2250 is 4500, so 4000 free is short and
    // exactly 4500 is enough.
    const SpaceCase cases[] = {
        // An hour at quality 0 is 2250 MB of titles.
        {"folder, one drive, short", kSpaceDVDFolder, 0, 3600, {4000, 4000, true}, 2250, 2250, 0x101},
        {"folder, one drive, room", kSpaceDVDFolder, 0, 3600, {4500, 4500, true}, 2250, 2250, 0},
        {"disc needs twice the titles", kSpaceDisc, 0, 3600, {4000, 0, true}, 4500, 0, 0x100},
        {"disc with room", kSpaceDisc, 0, 3600, {4500, 0, false}, 4500, 0, 0},
        {"image, one drive, short", kSpaceISOImage, 0, 3600, {4000, 4000, true}, 4500, 2250, 0x102},
        {"image, two drives, output short", kSpaceISOImage, 0, 3600, {5000, 2000, false}, 4500, 2250, 2},
        {"image, two drives, both short", kSpaceISOImage, 0, 3600, {100, 100, false}, 4500, 2250, 0x102},
        {"folder, two drives, output short", kSpaceDVDFolder, 0, 3600, {3000, 2000, false}, 2250, 2250, 1},
        {"folder, two drives, temp short", kSpaceDVDFolder, 0, 3600, {2000, 3000, false}, 2250, 2250, 0x100},
        {"quality 1", kSpaceDVDFolder, 1, 3600, {1 << 20, 1 << 20, true}, 3304, 3304, 0},
        {"quality 2", kSpaceDisc, 2, 3600, {1 << 20, 0, true}, 8887, 0, 0},
        {"unknown quality needs nothing", kSpaceDisc, 7, 3600, {0, 0, true}, 0, 0, 0},
    };
    for (const SpaceCase& c : cases) {
        // Starting at -1 shows up an amount left unset, since 0 is an expected value.
        int64_t needed = -1;
        int64_t second = -1;
        EXPECT_EQ(ComputeFreeSpaceResult(c.kind, c.quality, c.seconds, c.facts, needed, second), c.result) << c.name;
        EXPECT_EQ(needed, c.needed) << c.name;
        EXPECT_EQ(second, c.second) << c.name;
    }
}

// The real check on real folders of this machine's temporary file system.
TEST(CheckFreeSpaceTest, AsksTheFileSystemsOfBothFolders)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "Reelpress.ini", "[System]\nTempPath=" + (dir / "Temp/").string() + "\n");
    // SysConfig is shared with the other tests of the process, so it is put back at the end.
    const TConfig saved = SysConfig;
    SysConfig.Init((dir / "Reelpress.ini").u16string());
    int64_t needed = 0;
    int64_t second = 0;
    EXPECT_EQ(CheckFreeSpace((dir / "Out").u16string(), kSpaceDVDFolder, 0, 1, needed, second), 0);
    // Both folders lie under one temporary folder, and 1e12 seconds at 2250 MB an hour need about
    // 6.25e11 MB, so both sides are short.
    EXPECT_EQ(CheckFreeSpace((dir / "Out").u16string(), kSpaceDVDFolder, 0, 1e12, needed, second), 0x101);
    EXPECT_EQ(CheckFreeSpace(u"", kSpaceDisc, 0, 1e12, needed, second), 0x100);
    SysConfig = saved;
}

} // namespace
