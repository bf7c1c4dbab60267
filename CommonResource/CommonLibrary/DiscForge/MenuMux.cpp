/*
 * Draws the button frames of each menu page into shared memory and has ButtonLoom multiplex them
 * into the page's stream. MakeMenus walks the pages in order and stops at the first that fails;
 * pages done before keep their new streams. For one page, MultiplexPage collects the rectangles,
 * draws them into a fresh block, runs the tool into "mux.tmp" and renames that over the page
 * stream. A rectangle holds the inside of a button, with its frame lying outside it; ButtonPixels,
 * DrawButton and ButtonLoomCommand must agree on this.
 */
#include "MenuMux.h"

#include "ForgeUtil.h"
#include "QZLog.h"
#include "ToolContract.h"
#include "WinSystem.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace forge {

using namespace toolcontract;

const BYTE kButtonColours[48] = {
    0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x01, 0x60, 0x80, 0x80, 0x80, 0x60, 0xa0, 0xa0, 0xa0, 0x20,
    0x83, 0xea, 0xfe, 0x80, 0x01, 0x01, 0x01, 0xb0, 0x80, 0x60, 0x50, 0xb0, 0xff, 0x90, 0x80, 0xb0,
    0x00, 0x00, 0x00, 0x60, 0x01, 0x01, 0x01, 0xd0, 0x00, 0xc8, 0xff, 0xd0, 0xc8, 0xd0, 0xd4, 0xd0,
};

bool MenuShareMemory::Create(int width, int height)
{
    failure_.clear();
    // The test for 4 comes first, so a negative size never reaches the cast, and the product is
    // taken in size_t, where it cannot overflow an int.
    if (width < 4 || height < 4 || size_t(width) * size_t(height) > kPlaneBytes) {
        failure_ = "a plane of " + std::to_string(width) + " x " + std::to_string(height) + " does not fit";
        return false;
    }
    // The block may end up under another name than the first one tried; name_ receives the one in
    // use, which the tool must be given.
    const HandOver made = CreateHandOverBlock(block_, kButtonLoomBlock, kButtonBlockSize, name_);
    for (const std::string& taken : made.steppedOver)
        qzlog::Format("DiscForge SpuMux: a block name is taken, the next is tried (%s).", taken.c_str());
    if (!made.failure.empty()) {
        failure_ = made.failure;
        return false;
    }
    std::memcpy(static_cast<BYTE*>(block_.Data()) + kColourTableOffset, kButtonColours,
                sizeof kButtonColours);
    width_ = width;
    height_ = height;
    // The whole plane area is cleared, not only width times height, so every pixel DrawButton does
    // not touch is 0.
    std::memset(Plane(), 0, kPlaneBytes);
    return true;
}

BYTE* MenuShareMemory::Plane() const
{
    return block_.IsOpen() ? static_cast<BYTE*>(block_.Data()) + kPlaneOffset : nullptr;
}

namespace {
int ToPixels(double fraction, int size)
{
    // Rounds to the nearest pixel: 0.3 of 720 gives 216.5 and so 216. A fraction of 1 or more
    // gives size itself, one past the last pixel, which ButtonPixels clamps; testing before the
    // cast also keeps huge values out of int.
    const double v = fraction * size + 0.5;
    if (!(v > 0)) // negative or not a number
        return 0;
    return v >= size ? size : int(v);
}
} // namespace

// Turns fractions of the picture into the inside of a button. With 720 x 480, left 0.1, top 0.2,
// right 0.3 and bottom 0.3, the outline is first 71, 95, 217, 145; the rows become 94 and 146, and
// the result is 72, 95, 216, 145. Width and height must be at least 4.
RECT ButtonPixels(double left, double top, double right, double bottom, int width, int height)
{
    // The frame's outline: one pixel around the button, inside the plane.
    int x0 = std::clamp(ToPixels(left, width) - 1, 0, width - 3);
    // x0 is at most width - 3, so the lower bound x0 + 2 never passes width - 1, as std::clamp
    // requires; the rows work the same way. The outline is thus at least 3 pixels wide and high,
    // even for a button given with its sides swapped.
    int x1 = std::clamp(ToPixels(right, width) + 1, x0 + 2, width - 1);
    int y0 = std::clamp(ToPixels(top, height) - 1, 0, height - 3) & ~1;
    int y1 = std::clamp(ToPixels(bottom, height) + 1, y0 + 2, height - 1);
    // The lower outline row is made even like the upper one, downwards if there is room: at height
    // 480, 145 becomes 146 but 479 becomes 478. That is still at least y0 + 2, since y0 is at most
    // 476.
    if (y1 & 1)
        y1 = y1 + 1 <= height - 1 ? y1 + 1 : y1 - 1;
    return RECT{x0 + 1, y0 + 1, x1 - 1, y1 - 1};
}

// Title buttons come first, by index, then the navigation buttons that are present;
// ButtonLoomCommand passes them on in this order. A button whose getter answers below 0 is left
// out, and the following ones move up.
std::vector<RECT> CollectButtons(HMENUPAGE page, int width, int height)
{
    std::vector<RECT> rects;
    auto add = [&](double l, double t, double r, double b) {
        const RECT px = ButtonPixels(l, t, r, b, width, height);
        qzlog::Format("AddButton: width = %d, height = %d", width, height);
        qzlog::Format("AddButton: dLeft = %f, dRight = %f, dTop = %f, dBottom = %f", l, r, t, b);
        qzlog::Format("AddButton: left = %d, right = %d, top = %d, bottom = %d", px.left, px.right,
                      px.top, px.bottom);
        rects.push_back(px);
    };
    const int count = MTGetTitleButtonCount(page);
    for (int j = 0; j < count; ++j) {
        double l, t, r, b;
        if (MTGetTitleButton(page, j, &l, &t, &r, &b) >= 0)
            add(l, t, r, b);
    }
    INT present[3] = {0, 0, 0};
    MTGetNavButtonState(page, &present[0], &present[1], &present[2]);
    for (int k = 0; k < 3; ++k) {
        MTNavButton nav;
        // The order of the test matters: nav is not initialised and is read only after
        // MTGetNavButton has filled it.
        if (present[k] && MTGetNavButton(page, k, &nav) >= 0)
            add(nav.rect.left, nav.rect.top, nav.rect.right, nav.rect.bottom);
    }
    return rects;
}

// Writes 3 along the top and left, 2 along the right and bottom, 1 on the edge beyond those, and 0
// inside. right and bottom are exclusive: for 72, 95, 216, 145 the columns 72 to 215 are inside,
// 216 holds the 2 and 217 the 1.
void DrawButton(BYTE* plane, int width, int height, const RECT& r)
{
    // Pixels outside the plane are dropped, so a rectangle at the border cannot write past its row
    // or the block.
    auto put = [&](int x, int y, BYTE v) {
        if (x >= 0 && x < width && y >= 0 && y < height)
            plane[size_t(y) * width + x] = v;
    };
    for (int x = r.left - 1; x <= r.right; ++x)
        put(x, r.top - 1, 3);
    put(r.right + 1, r.top - 1, 1);
    for (int y = r.top; y < r.bottom; ++y) {
        put(r.left - 1, y, 3);
        // The inside is written and not skipped, so a button drawn later wipes what an earlier one
        // left beneath it.
        for (int x = r.left; x < r.right; ++x)
            put(x, y, 0);
        put(r.right, y, 2);
        put(r.right + 1, y, 1);
    }
    put(r.left - 1, r.bottom, 3);
    for (int x = r.left; x <= r.right; ++x)
        put(x, r.bottom, 2);
    put(r.right + 1, r.bottom, 1);
    for (int x = r.left - 1; x <= r.right + 1; ++x)
        put(x, r.bottom + 1, 1);
}

std::vector<std::string> ButtonLoomCommand(const std::filesystem::path& programFolder, int width,
                                           int height, const std::filesystem::path& pageStream,
                                           const std::filesystem::path& output,
                                           const std::string& blockName,
                                           const std::vector<RECT>& buttons)
{
    std::vector<std::string> argv = {
        (programFolder / "ButtonLoom").string(),
        "-v", std::to_string(kButtonLoomCheck),
        "-W", "0", // no desktop window here; the tool does not post
        "-P", "1044", "-u", "1074", "-t", "30000",
        "-w", std::to_string(width), "-h", std::to_string(height),
        "-i", pageStream.string(), "-o", output.string(),
        "-x", blockName,
        "-1", std::to_string(kColourTableOffset), "-2", std::to_string(kPlaneOffset),
        "-3", std::to_string(kPlaneEnd),
    };
    for (const RECT& r : buttons) {
        argv.push_back("-b");
        // Widens the inside back to the outline: 72, 95, 216, 145 is passed as "71*94-217*146",
        // the outermost pixels DrawButton sets.
        argv.push_back(std::to_string(r.left - 1) + "*" + std::to_string(r.top - 1) + "-" +
                       std::to_string(r.right + 1) + "*" + std::to_string(r.bottom + 1));
    }
    return argv;
}

int RunButtonLoom(const std::vector<std::string>& argv, const BuildControl& control,
                  DWORD timeLimitMs)
{
    Trace("Commandline : %s\n", CommandText(argv).c_str());
    const ToolRun run = RunTool(argv, "ButtonLoom", control, timeLimitMs);
    if (!run.started) {
        // Copied first, because the output calls below may change errno.
        const int error = errno;
        Trace("FAILED(%d) to CreateProcess:%s !!!\n", error, argv[0].c_str());
        control.Fail("ButtonLoom could not be started: " + std::string(std::strerror(error)));
        return -1;
    }
    if (run.exitCode != 0) {
        Trace("FAILED to ececute spumux ... %d\n", run.exitCode);
        // An aborted run names no cause, since its ending is not a failure of the tool.
        if (!run.aborted)
            control.Fail(ToolWords(run, "ButtonLoom"));
    }
    return run.exitCode;
}

bool MultiplexPage(const std::filesystem::path& tempFolder, HMENUPAGE page, int width, int height,
                   const std::filesystem::path& programFolder,
                   const std::filesystem::path& pageStream, const BuildControl& control)
{
    if (!page) {
        qzlog::Line("Wrong params for draw buttons.");
        control.Fail("a menu page is missing");
        return false;
    }
    // Create makes the same test, but CollectButtons runs earlier and needs at least 4 x 4 for its
    // clamps.
    if (width < 4 || height < 4 || size_t(width) * size_t(height) > kPlaneBytes) {
        qzlog::Format("DiscForge SpuMux: a %d x %d plane does not fit the block.", width, height);
        control.Fail("a " + std::to_string(width) + " x " + std::to_string(height) + " menu picture is too large");
        return false;
    }
    const std::vector<RECT> buttons = CollectButtons(page, width, height);
    // A page without buttons counts as done and its stream stays as it is; whether that stream
    // exists is not checked here.
    if (buttons.empty()) {
        Trace("No button !!!.\n");
        return true;
    }
    if (buttons.size() > size_t(kMaxButtonsPerPage)) {
        qzlog::Format("DiscForge SpuMux: %zu buttons on one page, at most %d fit.", buttons.size(),
                      kMaxButtonsPerPage);
        control.Fail("a menu page holds " + std::to_string(buttons.size()) + " buttons, at most " +
                     std::to_string(kMaxButtonsPerPage) + " fit");
        return false;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(pageStream, ec)) {
        qzlog::Format("DiscForge SpuMux: menu stream %s is missing.", pageStream.c_str());
        control.Fail("the menu stream " + pageStream.string() + " is missing");
        return false;
    }

    // The block must stay open until the tool has ended, because ButtonLoom finds it by name; as a
    // local it lives to the end of this function.
    MenuShareMemory block;
    if (!block.Create(width, height)) {
        qzlog::Format("Create share memory failed: %s.", block.Failure().c_str());
        control.Fail("no shared memory for the menu buttons: " + block.Failure());
        return false;
    }
    for (const RECT& r : buttons)
        DrawButton(block.Plane(), width, height, r);

    // An output of an earlier run must never stand in for this one's.
    const std::filesystem::path output = tempFolder / "mux.tmp";
    std::filesystem::remove(output, ec);
    const int rc = RunButtonLoom(
        ButtonLoomCommand(programFolder, width, height, pageStream, output, block.Name(), buttons),
        control, ToolTimeLimit(std::filesystem::file_size(pageStream, ec)));
    // A tool that says it succeeded has made the multiplexed stream.
    const bool made = std::filesystem::is_regular_file(output, ec) && std::filesystem::file_size(output, ec) > 0;
    if (rc != 0 || !made) {
        qzlog::Line("DiscForge Spumux: qz_spumux() return FALSE!");
        Trace("DiscForge Spumux: qz_spumux() return FALSE!\n");
        // Only this case still needs a cause: for any other code RunButtonLoom has already told
        // it, unless the build was aborted.
        if (rc == 0)
            control.Fail("ButtonLoom ended without an error but made no stream for " + pageStream.string());
        // Drops a partial output; the page stream itself has not been touched up to here.
        std::filesystem::remove(output, ec);
        return false;
    }

    // The multiplexed stream takes the page stream's place in one step.
    std::filesystem::rename(output, pageStream, ec);
    if (ec) {
        Trace("FAILED(%d) to move file : %s\n", ec.value(), pageStream.c_str());
        // One more try after a second, for a hindrance that passes; ec then holds the outcome of
        // the second rename.
        Sleep(1000);
        std::filesystem::rename(output, pageStream, ec);
        if (ec) {
            qzlog::Format("DiscForge SpuMux: cannot replace %s.", pageStream.c_str());
            // The message is taken before the remove below, which overwrites ec.
            control.Fail(pageStream.string() + " cannot be replaced: " + ec.message());
            std::filesystem::remove(output, ec);
            return false;
        }
    }
    return true;
}

bool MakeMenus(const std::filesystem::path& programFolder, HMENUDATA store, int width, int height,
               const std::filesystem::path& tempFolder, const BuildControl& control)
{
    const int n = MTGetMenuPageCount(store);
    qzlog::Format("DiscForge SpuMux: MTGetMenuPageCount MenuPageNumber = %d.", n);
    Trace("DiscForge SpuMux: MTGetMenuPageCount MenuPageNumber = %d.\n", n);
    if (n <= 0) {
        control.Fail("the menu has no page");
        return false;
    }
    for (int i = 0; i < n; ++i) {
        // Holds here while the build is paused. An abort returns false without a cause, and
        // DiscForge::Run recognises it by its abort flag.
        if (!control.Proceed())
            return false;
        HMENUPAGE page = MTGetMenuPage(store, i);
        const auto stream = tempFolder / ("menu" + std::to_string(i) + ".mpg");
        const bool done =
            MultiplexPage(tempFolder, page, width, height, programFolder, stream, control);
        // Released before the outcome is looked at, so a failed page gives its handle back too.
        MTReleaseMenuPage(page);
        if (!done)
            return false;
    }
    return true;
}

} // namespace forge
