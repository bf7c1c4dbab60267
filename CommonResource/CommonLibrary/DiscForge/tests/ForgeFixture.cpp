/*
 * Builds the inputs of the disc tests and reads the results back as plain values. CopyStreams
 * gives a test its own copy of the streams that StreamFolder has ffmpeg make once per norm and
 * keeps on disk for later processes. The log helpers share one static file: its first use starts
 * the logger, and a LogWatch remembers how long the file was when the watch was made. ReadDisc
 * copies what it needs out of the IFO tables and navigation packs, so its result stays valid after
 * libdvdread has closed the disc.
 */
#include "ForgeFixture.h"

#include "QZLog.h"
#include "WinProcess.h"

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <dvdread/ifo_types.h>
#include <dvdread/nav_read.h>
#include <dvdread/nav_types.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace forgetest {

// The rate 30000/1001 is NTSC's 29.97 frames a second as an exact fraction. StreamFolder makes
// 16:9 titles for aspect 3 and 4:3 titles otherwise.
const Norm kNtsc43{"ntsc", 2, 2, "720x480", "30000/1001", "ntsc-dvd", 480};
const Norm kPal169{"pal", 1, 3, "720x576", "25", "pal-dvd", 576};

bool MakeStream(const Norm& norm, const std::string& source, const std::string& aspect,
                const fs::path& out)
{
    // In a lavfi source the first option follows "=" and later ones ":". So testsrc becomes
    // testsrc=size=720x480, while color=c=black becomes color=c=black:size=720x480.
    const char* joint = source.find('=') == std::string::npos ? "=" : ":";
    const std::string video = source + joint + "size=" + norm.size + ":rate=" + norm.rate;
    // Both inputs, the picture and the silent 48 kHz stereo sound, are endless, so -t 1 is what
    // ends the stream.
    const int rc = win::RunProcess({"ffmpeg", "-v", "error", "-nostdin", "-y",
                                    "-f", "lavfi", "-i", video,
                                    "-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo",
                                    "-t", "1", "-target", norm.target, "-aspect", aspect,
                                    out.string()});
    std::error_code ec;
    return rc == 0 && fs::file_size(out, ec) > 0;
}

namespace {

// The streams of one norm, made once for the build tree and shared by the
// test processes: made in a private folder, then moved into place whole.
fs::path StreamFolder(const Norm& norm)
{
    const fs::path shared = testsupport::programDir().parent_path() / "tests" / "discforge-streams" /
                            norm.name;
    std::error_code ec;
    // The folder gets this name only by the rename below, after all its streams were made, so its
    // existence means a full set.
    if (fs::is_directory(shared, ec))
        return shared;
    fs::create_directories(shared.parent_path(), ec);
    // The process id keeps test processes that run at the same time out of each other's work.
    // Lying beside the final folder, it can be renamed into place in one step.
    const fs::path made = fs::path(shared.string() + ".making-" + std::to_string(getpid()));
    // Clears what an earlier process with the same id may have left.
    fs::remove_all(made, ec);
    fs::create_directories(made, ec);
    const std::string titleAspect = norm.aspect == 3 ? "16:9" : "4:3";
    struct Item {
        const char* file;
        std::string source;
        std::string aspect;
    };
    const Item items[] = {
        {"blank.mpg", "color=c=black", "4:3"},
        {"menu0.mpg", "color=c=navy", "4:3"},
        {"menu1.mpg", "color=c=darkgreen", "4:3"},
        {"slide0.mpg", "testsrc", titleAspect},
        {"slide1.mpg", "smptebars", titleAspect},
        {"slide2.mpg", "rgbtestsrc", titleAspect},
    };
    bool all = true;
    // Goes on after a failure so that each stream that could not be made is reported.
    for (const Item& item : items) {
        const bool ok = MakeStream(norm, item.source, item.aspect, made / item.file);
        EXPECT_TRUE(ok) << item.file;
        all = all && ok;
    }
    // An incomplete set stays under its private name, so a later process finds no shared folder
    // and tries again.
    if (!all)
        return made;
    fs::rename(made, shared, ec); // another process may have been first: its streams serve
    if (ec)
        fs::remove_all(made, ec);
    return shared;
}

// A device-independent bitmap in one buffer: the header, then the pixels. At 32 bits a pixel the
// rows need no padding, so 720 x 480 takes 40 + 1,382,400 bytes.
std::vector<BYTE> Picture(int width, int height)
{
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 32;
    std::vector<BYTE> dib(sizeof h + size_t(width) * height * 4, 0x40);
    std::memcpy(dib.data(), &h, sizeof h);
    return dib;
}

} // namespace

// Copies, so that a test can rewrite its streams without changing the shared set. Files of the
// same name in the folder are replaced, others stay.
void CopyStreams(const Norm& norm, const fs::path& folder)
{
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(StreamFolder(norm)))
        fs::copy_file(entry.path(), folder / entry.path().filename(),
                      fs::copy_options::overwrite_existing);
}

// The caller owns the store and releases it with MTReleaseMenuData. The first page has no previous
// button and the last no next.
HMENUDATA MakeTwoPageStore()
{
    HMENUDATA store = MTCreateMenuData();
    const std::vector<BYTE> picture = Picture(720, 480);

    HMENUPAGE first = MTCreateMenuPage(store);
    MTInsertMenuPage(store, first, -1);
    MTAddTitleButton(first, -1, {0.10, 0.20, 0.40, 0.50});
    MTAddTitleButton(first, -1, {0.55, 0.20, 0.85, 0.50});
    MTSetNavButton(first, 1, {0.45, 0.80, 0.55, 0.90});
    MTSetNavButton(first, 2, {0.80, 0.80, 0.90, 0.90});
    MTSetMenuPagePicture(first, picture.data());

    HMENUPAGE second = MTCreateMenuPage(store);
    MTInsertMenuPage(store, second, -1);
    MTAddTitleButton(second, -1, {0.25, 0.50, 0.50, 0.75});
    MTSetNavButton(second, 0, {0.10, 0.80, 0.20, 0.90});
    MTSetNavButton(second, 1, {0.45, 0.80, 0.55, 0.90});
    MTSetMenuPagePicture(second, picture.data());
    return store;
}

// The caller releases the list with TLRlease. A count of 0 gives an empty list.
TLHANDLE MakeTitles(int count)
{
    TLHANDLE list = TLCreate();
    for (int i = 0; i < count; ++i)
        TLInsertTitle(list, -1);
    return list;
}

// Directory order is unspecified, so the entries are sorted by name and two results can be
// compared directly. A folder that cannot be opened gives an empty list.
std::vector<std::pair<std::string, std::string>> FilesOf(const fs::path& folder)
{
    std::vector<std::pair<std::string, std::string>> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        files.emplace_back(entry.path().filename().string(), testsupport::readFile(entry.path()));
    std::sort(files.begin(), files.end());
    return files;
}

namespace {
// The statics make this run once per process: the folder is created first, then the logger is
// started on a file in it.
const fs::path& LogFile()
{
    static testsupport::TempDir dir;
    static const fs::path file = [] {
        const fs::path f = dir / "forge.log";
        const std::u16string name = f.u16string();
        QZLogInit(reinterpret_cast<const WCHAR*>(name.c_str()), 0, 0, 0);
        return f;
    }();
    return file;
}
} // namespace

// A log file that does not exist yet counts as length 0, so everything written later is seen.
LogWatch::LogWatch()
{
    std::error_code ec;
    const auto size = fs::file_size(LogFile(), ec);
    mark_ = ec ? 0 : size_t(size);
}

// Reads the file anew on each call, so messages logged between two calls show up in the second.
std::string LogWatch::Since() const
{
    const std::string all = testsupport::readFile(LogFile());
    return all.size() > mark_ ? all.substr(mark_) : std::string();
}

// Where something cannot be opened, its fields keep their defaults: -1, false or an empty list.
Disc ReadDisc(const fs::path& dvdFolder)
{
    Disc disc;
    dvd_reader_t* dvd = DVDOpen(dvdFolder.c_str());
    if (!dvd)
        return disc;
    disc.opened = true;
    if (ifo_handle_t* vmg = ifoOpen(dvd, 0)) {
        if (vmg->tt_srpt)
            disc.titles = vmg->tt_srpt->nr_of_srpts;
        ifoClose(vmg);
    }
    // Number 0 above was the disc's own table; 1 is the first titleset, the only one read here.
    ifo_handle_t* vts = ifoOpen(dvd, 1);
    dvd_file_t* menuVobs = DVDOpenFile(dvd, 1, DVD_READ_MENU_VOBS);
    if (vts && vts->vtsi_mat) {
        disc.titlesetVideoFormat = vts->vtsi_mat->vts_video_attr.video_format;
        disc.titlesetAspect = vts->vtsi_mat->vts_video_attr.display_aspect_ratio;
        disc.menuSubpictureStreams = vts->vtsi_mat->nr_of_vtsm_subp_streams;
    }
    if (vts && vts->pgci_ut && vts->pgci_ut->nr_of_lus > 0) {
        const pgcit_t* pgcit = vts->pgci_ut->lu[0].pgcit;
        for (int i = 0; i < pgcit->nr_of_pgci_srp; ++i) {
            const pgc_t* pgc = pgcit->pgci_srp[i].pgc;
            if (pgc->nr_of_cells == 0)
                continue; // dvdauthor's own command-only chains
            Disc::Menu menu;
            {
                menu.stillTime = pgc->cell_playback[0].still_time;
                menu.postLoops = pgc->command_tbl && pgc->command_tbl->nr_of_post > 0;
                // The top bit of the control word tells whether the chain shows subpicture stream
                // 0.
                menu.subpictureOn = (pgc->subp_control[0] & 0x80000000u) != 0;
                unsigned char block[DVD_VIDEO_LB_LEN];
                // A cell starts with a navigation pack, which holds the button table. If it cannot
                // be read, the menu is still listed, without buttons.
                if (menuVobs &&
                    DVDReadBlocks(menuVobs, int(pgc->cell_playback[0].first_sector), 1, block) == 1) {
                    pci_t pci;
                    navRead_PCI(&pci, block + 0x2d);
                    // The button count is in the low six bits.
                    for (int b = 0; b < (pci.hli.hl_gi.btn_ns & 0x3f); ++b) {
                        const btni_t& bt = pci.hli.btnit[b];
                        // A command of zero bytes does nothing, so one non-zero byte is enough to
                        // count as a command.
                        const bool command = std::any_of(std::begin(bt.cmd.bytes),
                                                         std::end(bt.cmd.bytes),
                                                         [](uint8_t v) { return v != 0; });
                        menu.buttons.push_back({int(bt.x_start), int(bt.y_start), int(bt.x_end),
                                                int(bt.y_end), command});
                    }
                }
            }
            disc.menus.push_back(menu);
        }
    }
    // The file and the table belong to the open disc, so they are closed before it.
    if (menuVobs)
        DVDCloseFile(menuVobs);
    if (vts)
        ifoClose(vts);
    DVDClose(dvd);
    return disc;
}

} // namespace forgetest
