// Button areas, the highlight plane and ButtonLoom's command line.
#include "ForgeFixture.h"
#include "MenuMux.h"
#include "ToolContract.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sys/stat.h>

namespace forgetest {
namespace {

using forge::ButtonPixels;

TEST(ButtonAreas, FractionsBecomeFramesOnEvenLinesInsideThePlane)
{
    struct Case {
        double l, t, r, b;
        int width, height;
        RECT expected;
    };
    const Case cases[] = {
        // The frame's lines 239 and 361 move out to 238 and 362.
        {0.25, 0.5, 0.5, 0.75, 720, 480, {180, 239, 360, 361}},
        {0.25, 0.5, 0.5, 0.75, 720, 576, {180, 287, 360, 433}},
        // Touching every edge: the frame stays inside, its bottom line even.
        {0.0, 0.0, 1.0, 1.0, 720, 480, {1, 1, 718, 477}},
        {0.0, 0.0, 1.0, 1.0, 720, 576, {1, 1, 718, 573}},
        // Outside the page, or not a number: a small area at the edge.
        {-0.5, 1.2, -0.1, 1.5, 720, 480, {1, 477, 1, 477}},
        {0.5, 0.5, 0.5, 0.5, 720, 480, {360, 239, 360, 241}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.l << "," << c.t << "," << c.r << "," << c.b << " "
                                        << c.height);
        const RECT r = ButtonPixels(c.l, c.t, c.r, c.b, c.width, c.height);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
        // The checks from here on hold for every case: the frame, one pixel further out on each
        // side, stays within the picture and keeps its even lines.
        EXPECT_GE(r.left - 1, 0);
        EXPECT_GE(r.top - 1, 0);
        EXPECT_LE(r.right + 1, c.width - 1);
        EXPECT_LE(r.bottom + 1, c.height - 1);
        EXPECT_EQ((r.top - 1) % 2, 0);
        EXPECT_EQ((r.bottom + 1) % 2, 0);
    }
    // Comparisons with NaN are false, so it can slip through a plain range check; it has to end at
    // the top left edge.
    const double nan = std::nan("");
    const RECT r = ButtonPixels(nan, nan, nan, nan, 720, 480);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.top, 1);
}

// The frame is drawn one pixel outside the area: for columns 2 to 6 and rows 2 to 5 it covers
// columns 1 to 7 and rows 1 to 6. Value 3 forms the top and left sides, 1 the bottom and right
// ones, 2 a second line inside those, and the interior is set to 0.
TEST(ButtonAreas, TheBevelFrame)
{
    const int w = 9, h = 8;
    // The drawing does not use 9, so each 9 left in the result is an untouched pixel.
    std::vector<BYTE> plane(w * h, 9);
    forge::DrawButton(plane.data(), w, h, RECT{2, 2, 6, 5});
    std::vector<std::string> rows;
    for (int y = 0; y < h; ++y) {
        std::string row;
        for (int x = 0; x < w; ++x)
            row += char('0' + plane[y * w + x]);
        rows.push_back(row);
    }
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "999999999",
                        "933333319",
                        "930000219",
                        "930000219",
                        "930000219",
                        "932222219",
                        "911111119",
                        "999999999",
                    }));
}

// Buttons are added in the wrong order on purpose: next, previous, then the titles. The left edges
// tell them apart: 0.1 x 720 = 72, 0.3 x 720 = 216, 0.0 is held at 1, and 0.9 x 720 = 648. The
// play slot is not set and leaves no gap.
TEST(ButtonAreas, CollectedInTitleThenNavigationOrder)
{
    HMENUDATA store = MTCreateMenuData();
    HMENUPAGE page = MTCreateMenuPage(store);
    MTInsertMenuPage(store, page, -1);
    MTSetNavButton(page, 2, {0.9, 0.9, 0.95, 0.95});
    MTSetNavButton(page, 0, {0.0, 0.9, 0.05, 0.95});
    MTAddTitleButton(page, -1, {0.1, 0.1, 0.2, 0.2});
    MTAddTitleButton(page, -1, {0.3, 0.1, 0.4, 0.2});
    const std::vector<RECT> rects = forge::CollectButtons(page, 720, 480);
    ASSERT_EQ(rects.size(), 4u);
    EXPECT_EQ(rects[0].left, 72);
    EXPECT_EQ(rects[1].left, 216);
    EXPECT_EQ(rects[2].left, 1) << "previous before next";
    EXPECT_EQ(rects[3].left, 648);
    MTReleaseMenuData(store);
}

// The area is passed with its frame, one pixel larger on each side: 180, 239, 360, 361 becomes
// 179*238-361*362. The whole list is compared, so the order of the arguments counts too.
TEST(ButtonLoomCommand, CarriesThePlaneOfTheTvNormAndEveryArea)
{
    const auto argv = forge::ButtonLoomCommand("/opt/reel", 720, 480, "/jobs/tmp/menu0.mpg",
                                               "/jobs/tmp/mux.tmp", "stillpress_share_buffer-7",
                                               {RECT{180, 239, 360, 361}});
    const std::vector<std::string> expected = {
        "/opt/reel/ButtonLoom", "-v", std::to_string(toolcontract::kButtonLoomCheck),
        "-W", "0", "-P", "1044", "-u", "1074", "-t", "30000", "-w", "720", "-h", "480",
        "-i", "/jobs/tmp/menu0.mpg", "-o", "/jobs/tmp/mux.tmp", "-x", "stillpress_share_buffer-7",
        "-1", "0", "-2", "64", "-3", "2089024", "-b", "179*238-361*362"};
    EXPECT_EQ(argv, expected);
}

// The program folder does not exist, so success here means that no tool was needed and the stream
// was left as it was.
TEST(MenuPages, APageWithoutButtonsKeepsItsStream)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "menu0.mpg", "the page stream");
    HMENUDATA store = MTCreateMenuData();
    HMENUPAGE page = MTCreateMenuPage(store);
    MTInsertMenuPage(store, page, -1);
    EXPECT_TRUE(forge::MultiplexPage(dir.path(), page, 720, 480, "/nowhere", dir / "menu0.mpg"));
    EXPECT_EQ(testsupport::readFile(dir / "menu0.mpg"), "the page stream");
    MTReleaseMenuData(store);
}

// The titles alone would fit; 35 of them with previous and next make 37, one more than the 36
// buttons a DVD menu can hold. The refusal must leave the page's stream unchanged.
TEST(MenuPages, MoreThan36ButtonsAreRefused)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "menu0.mpg", "the page stream");
    HMENUDATA store = MTCreateMenuData();
    HMENUPAGE page = MTCreateMenuPage(store);
    MTInsertMenuPage(store, page, -1);
    for (int j = 0; j < 35; ++j)
        MTAddTitleButton(page, -1, {0.01 * j, 0.1, 0.01 * j + 0.005, 0.2});
    MTSetNavButton(page, 0, {0.1, 0.8, 0.2, 0.9});
    MTSetNavButton(page, 2, {0.8, 0.8, 0.9, 0.9});
    // Made before the call, because it sees only later messages.
    LogWatch log;
    EXPECT_FALSE(forge::MultiplexPage(dir.path(), page, 720, 480, "/nowhere", dir / "menu0.mpg"));
    EXPECT_TRUE(log.Has("37 buttons on one page")) << log.Since();
    EXPECT_EQ(testsupport::readFile(dir / "menu0.mpg"), "the page stream");
    MTReleaseMenuData(store);
}

// The inner scope ends the life of the blocks, so the name is kept outside to check that the first
// one is gone.
TEST(MenuPages, TheBlockHoldsTheColoursAndAClearPlane)
{
    std::string name;
    {
        forge::MenuShareMemory block;
        ASSERT_TRUE(block.Create(720, 480));
        name = block.Name();
        // A name of its own: another build, of this process or another, never meets it.
        const std::string start = std::string(toolcontract::kButtonLoomBlock) + "-" +
                                  std::to_string(getuid()) + "-" + std::to_string(getpid()) + "-";
        EXPECT_EQ(name.rfind(start, 0), 0u) << name;
        // Made while the first block still exists, so the user and process ids alone could not
        // keep the two names apart.
        forge::MenuShareMemory second;
        ASSERT_TRUE(second.Create(720, 480));
        EXPECT_NE(second.Name(), name);
        EXPECT_EQ(block.Width(), 720);
        EXPECT_EQ(block.Height(), 480);
        const BYTE* plane = block.Plane();
        EXPECT_TRUE(std::all_of(plane, plane + toolcontract::kPlaneBytes, [](BYTE v) { return v == 0; }));
        // Reads through a second mapping, opened by name, as a separate process would see the
        // block.
        win::SharedMemory reader;
        ASSERT_TRUE(reader.Open(name));
        EXPECT_EQ(reader.Size(), toolcontract::kButtonBlockSize);
        EXPECT_EQ(std::memcmp(reader.Data(), forge::kButtonColours, 48), 0);
        const BYTE* table = static_cast<const BYTE*>(reader.Data());
        // The comparison above would also pass if the colour table itself had changed; a fixed
        // value catches that.
        EXPECT_EQ(table[16], 0x83); // the first highlight colour
        struct stat st {};
        ASSERT_EQ(stat(("/dev/shm/" + name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    win::SharedMemory after;
    EXPECT_FALSE(after.Open(name));

    // At one byte a pixel this plane would need four million bytes, and Create has to refuse it.
    forge::MenuShareMemory tooLarge;
    EXPECT_FALSE(tooLarge.Create(4000, 1000));
}

} // namespace
} // namespace forgetest
