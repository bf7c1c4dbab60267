/*
 * Builds a small DVD folder with ffmpeg and dvdauthor and counts titles through libdvdread, for
 * the tests that need a real disc structure. DvdFolder runs MakeDvd on its first call and keeps
 * the result, so a failed build stays an empty path and is not tried again.
 */
#include "DvdFixture.h"

#include "WinProcess.h"

#include <iostream>

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

namespace disctest {

namespace {
std::filesystem::path Failed(const std::string& log)
{
    std::cerr << "making the test DVD failed:\n" << testsupport::readFile(log) << "\n";
    return {};
}

std::filesystem::path MakeDvd()
{
    // Static, because the returned path lies inside it and must outlive this call.
    static testsupport::TempDir dir;
    setenv("VIDEO_FORMAT", "NTSC", 1); // dvdauthor's default for the table of contents
    auto mpg = (dir / "title.mpg").string();
    auto dvd = dir / "dvd";
    auto log = (dir / "log.txt").string();
    if (win::RunProcess({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                         "testsrc=size=720x480:rate=30000/1001", "-f", "lavfi", "-i",
                         "anullsrc=r=48000:cl=stereo", "-t", "1", "-target", "ntsc-dvd", "-y", mpg},
                        log) != 0)
        return Failed(log);
    if (win::RunProcess({"dvdauthor", "-o", dvd.string(), "-t", "-c", "0,0.5", mpg, "-t", mpg}, log) != 0)
        return Failed(log);
    // The table of contents is made in a second run, once the titles it lists are in the folder.
    if (win::RunProcess({"dvdauthor", "-o", dvd.string(), "-T"}, log) != 0)
        return Failed(log);
    return dvd;
}
} // namespace

const std::filesystem::path& DvdFolder()
{
    static std::filesystem::path dvd = MakeDvd();
    return dvd;
}

int CountTitles(const std::filesystem::path& dvd)
{
    dvd_reader_t* reader = DVDOpen(dvd.c_str());
    if (!reader)
        return -1;
    // Number 0 opens the video manager, whose title table covers the whole disc.
    ifo_handle_t* vmg = ifoOpen(reader, 0);
    int titles = vmg && vmg->tt_srpt ? vmg->tt_srpt->nr_of_srpts : -1;
    if (vmg)
        ifoClose(vmg);
    DVDClose(reader);
    return titles;
}

} // namespace disctest
