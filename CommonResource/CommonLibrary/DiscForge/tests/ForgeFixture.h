// What the DiscForge tests share: tiny DVD streams made once per TV norm with
// the ffmpeg command-line tool, a menu data store and title list like the
// menu manager makes them, the log, and VIDEO_TS read back with libdvdread.
#pragma once
#include "ChapterRoll.h"
#include "QZ_DVDMenuData.h"
#include "TestSupport.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace forgetest {

namespace fs = std::filesystem;

struct Norm {
    const char* name;
    DWORD norm;        // 1 PAL, 2 NTSC
    DWORD aspect;      // the titles' aspect code
    const char* size;  // ffmpeg picture size
    const char* rate;  // ffmpeg frame rate
    const char* target;
    int height;
};

extern const Norm kNtsc43;
extern const Norm kPal169;

// blank.mpg, menu0.mpg, menu1.mpg, slide0..2.mpg of one norm (1 second
// each), made once for the build tree and copied into `folder`.
void CopyStreams(const Norm& norm, const fs::path& folder);
// One stream made with ffmpeg from a lavfi source; true when it was written.
bool MakeStream(const Norm& norm, const std::string& source, const std::string& aspect,
                const fs::path& out);

// A store of two pages over three titles, as the menu manager writes it: page
// 0 with two title buttons, play and next; page 1 with one title button,
// previous and play; each page with a picture.
HMENUDATA MakeTwoPageStore();
TLHANDLE MakeTitles(int count);

using testsupport::StandInTool;

// The files of a folder, by name, with their bytes.
std::vector<std::pair<std::string, std::string>> FilesOf(const fs::path& folder);

// The log: everything written to it after a mark.
class LogWatch {
public:
    LogWatch();
    std::string Since() const;
    bool Has(const std::string& text) const { return Since().find(text) != std::string::npos; }

private:
    size_t mark_ = 0;
};

// A DVD folder as libdvdread sees it.
struct Disc {
    bool opened = false;
    int titles = -1;              // titles of the whole disc
    int titlesetVideoFormat = -1; // 0 NTSC, 1 PAL (the titles')
    int titlesetAspect = -1;      // 0 4:3, 3 16:9 (the titles')
    int menuSubpictureStreams = -1;
    struct Button {
        int x0, y0, x1, y1;
        bool hasCommand;
    };
    struct Menu {
        int stillTime = -1; // 255 holds until the viewer chooses
        bool postLoops = false;
        bool subpictureOn = false;
        std::vector<Button> buttons;
    };
    std::vector<Menu> menus; // the titleset's menu pages (chains that show a picture)
};
Disc ReadDisc(const fs::path& dvdFolder);

} // namespace forgetest
