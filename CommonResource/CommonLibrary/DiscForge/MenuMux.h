// Button highlight multiplexing: for each menu page, draw a frame around every
// button into a sub-picture plane (one byte per pixel, 0 to 3) in the shared
// block "stillpress_share_buffer" and have ButtonLoom lay it over the page's
// stream "menu%d.mpg". The buttons of a page are its title buttons in title
// order, then its previous, play and next buttons: the order in which the
// authoring description lists them.
#pragma once
#include "ForgeUtil.h"
#include "QZ_DVDMenuData.h"
#include "WinSharedMemory.h"
#include "WinTypes.h"

#include <filesystem>
#include <string>
#include <vector>

namespace forge {

constexpr int kMaxButtonsPerPage = 36;

// The twelve colours ButtonLoom reads at the start of the block.
extern const BYTE kButtonColours[48];

// One page's block: the colour table and the plane, under a name of its own.
class MenuShareMemory {
public:
    virtual ~MenuShareMemory() = default;
    // False for a plane the block cannot hold, or with Failure telling why
    // no block could be made; the names stepped over are logged.
    bool Create(int width, int height);
    const std::string& Failure() const { return failure_; }
    BYTE* Plane() const;
    const std::string& Name() const { return name_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    win::SharedMemory block_;
    std::string name_;
    std::string failure_;
    int width_ = 720;
    int height_ = 576;
};

// A button as fractions of the page, made pixels of a width x height plane:
// clipped so that its frame (one pixel around it) stays inside the plane,
// with the frame's top and bottom rows on even lines, as sub-pictures need.
RECT ButtonPixels(double left, double top, double right, double bottom, int width, int height);

// The page's buttons in pixels, in the order described above.
std::vector<RECT> CollectButtons(HMENUPAGE page, int width, int height);

// Draws the bevel frame of one button: 3 on its upper and left edge, 2 on its
// lower and right edge, 1 as a shadow below and to the right; the inside is 0.
void DrawButton(BYTE* plane, int width, int height, const RECT& r);

// ButtonLoom's argument vector.
std::vector<std::string> ButtonLoomCommand(const std::filesystem::path& programFolder,
                                           int width, int height,
                                           const std::filesystem::path& pageStream,
                                           const std::filesystem::path& output,
                                           const std::string& blockName,
                                           const std::vector<RECT>& buttons);

// Runs ButtonLoom and waits for it, under the build's control and a time
// limit for the page stream's size: its exit code, -1 when it could not start
// or was stopped.
int RunButtonLoom(const std::vector<std::string>& argv, const BuildControl& control = {},
                  DWORD timeLimitMs = INFINITE);

bool MultiplexPage(const std::filesystem::path& tempFolder, HMENUPAGE page, int width, int height,
                   const std::filesystem::path& programFolder,
                   const std::filesystem::path& pageStream, const BuildControl& control = {});

// Every page of the store; false when it has none, a page fails or the build
// is aborted (pages are done one at a time; a pause holds between them).
bool MakeMenus(const std::filesystem::path& programFolder, HMENUDATA store, int width, int height,
               const std::filesystem::path& tempFolder, const BuildControl& control = {});

} // namespace forge
