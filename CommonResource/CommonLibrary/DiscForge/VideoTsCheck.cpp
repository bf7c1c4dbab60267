/*
 * Checks a finished DVD folder on two levels: the files on disk are compared directly, and
 * libdvdread parses the IFO tables whose cell addresses are then held against the VOB sizes. The
 * disc-level part, numbered 0, goes first because its IFO tells how many title sets follow; these
 * go through the same steps, from 1 up. The first problem found ends the check and travels back as
 * text, an empty string meaning none. Messages from libdvdread gather in one string shared with
 * the logger callback, so that a failed open can quote them.
 */
#include "VideoTsCheck.h"

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

namespace forge {

namespace {

namespace fs = std::filesystem;

// The logical block of a DVD: cell addresses in an IFO count in these, so file sizes are divided
// by it before the two are compared.
constexpr uint64_t kSector = 2048;

// What libdvdread said while reading, its errors and warnings, as one line
// of sentences joined by "; ".
void Collect(void* said, dvd_logger_level_t level, const char* format, va_list args)
{
    // Informational and debug messages are dropped, so they never end up in an error text.
    if (level != DVD_LOGGER_LEVEL_ERROR && level != DVD_LOGGER_LEVEL_WARN)
        return;
    // A longer message is cut to 511 characters, not overrun.
    char buffer[512];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    std::string line(buffer);
    // Line ends and full stops go, or the joined text would read ".;" between two messages. The
    // cast is needed because isspace is undefined for negative char values.
    while (!line.empty() && (std::isspace(static_cast<unsigned char>(line.back())) || line.back() == '.'))
        line.pop_back();
    auto& text = *static_cast<std::string*>(said);
    // A message already contained in the collected text is not added again.
    if (!line.empty() && text.find(line) == std::string::npos)
        text += (text.empty() ? "" : "; ") + line;
}

struct ReaderCloser {
    void operator()(dvd_reader_t* dvd) const { DVDClose(dvd); }
};
struct IfoCloser {
    void operator()(ifo_handle_t* ifo) const { ifoClose(ifo); }
};

std::string Name(const char* pattern, int titleSet)
{
    char name[16];
    std::snprintf(name, sizeof name, pattern, titleSet);
    return name;
}

std::string Bytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string();
}

// The IFO file as its backup holds it: a cut or damaged one differs.
std::string BackupProblem(const fs::path& videoTs, const std::string& ifo)
{
    // Swaps the last three letters: "VTS_01_0.IFO" gives "VTS_01_0.BUP".
    const std::string bup = ifo.substr(0, ifo.size() - 3) + "BUP";
    std::error_code ec;
    if (!fs::is_regular_file(videoTs / ifo, ec))
        return ifo + " is missing";
    if (!fs::is_regular_file(videoTs / bup, ec))
        return bup + " is missing";
    const std::string a = Bytes(videoTs / ifo), b = Bytes(videoTs / bup);
    if (a != b)
        return ifo + " (" + std::to_string(a.size()) + " bytes) differs from its backup " + bup + " (" +
               std::to_string(b.size()) + " bytes)";
    return {};
}

// The sectors the VOB files of a part of the disc hold: one menu VOB, or
// the title VOBs 1 to 9.
uint64_t VobSectors(const fs::path& videoTs, int titleSet, bool menu)
{
    std::error_code ec;
    if (titleSet == 0)
        return fs::file_size(videoTs / "VIDEO_TS.VOB", ec) / kSector;
    if (menu)
        return fs::file_size(videoTs / Name("VTS_%02d_0.VOB", titleSet), ec) / kSector;
    uint64_t sectors = 0;
    // The title VOBs form one run of sectors, so their sizes add up: files of 4096 and 2048 bytes
    // give 3 sectors. The first missing number ends the run, and the break must precede the
    // addition because file_size returns the largest possible value on error.
    for (int part = 1; part <= 9; ++part) {
        const uint64_t size = fs::file_size(videoTs / (Name("VTS_%02d_", titleSet) + std::to_string(part) + ".VOB"), ec);
        if (ec)
            break;
        sectors += size / kSector;
    }
    return sectors;
}

// Every cell of the table lies within the VOB files ("<files> hold(s)").
std::string CellsProblem(const c_adt_t* cells, uint64_t sectors, const std::string& what, const std::string& vobsHold)
{
    // No table, or one shorter than its header, means no cells to check; the test also keeps the
    // subtraction below from wrapping around.
    if (!cells || cells->last_byte + 1 < C_ADT_SIZE)
        return {};
    // last_byte is an offset counted from the header's start, hence the + 1. With an 8-byte header
    // and 12-byte entries, a last_byte of 31 gives (32 - 8) / 12 = 2 cells.
    const size_t count = (cells->last_byte + 1 - C_ADT_SIZE) / sizeof(cell_adr_t);
    for (size_t i = 0; i < count; ++i) {
        const cell_adr_t& cell = cells->cell_adr_table[i];
        // Sectors count from 0 and last_sector is inclusive: files of 3 sectors hold 0 to 2, so a
        // cell ending at 3 is already outside.
        if (uint64_t(cell.last_sector) >= sectors)
            return "cell " + std::to_string(cell.cell_id) + " of " + what + " ends at sector " +
                   std::to_string(cell.last_sector) + ", but " + vobsHold + " " + std::to_string(sectors) + " sectors";
    }
    return {};
}

std::string Part(int titleSet)
{
    return titleSet == 0 ? "the disc's table of contents" : "title set " + std::to_string(titleSet);
}

// said: where the reader's logger collects; what it said before (opening
// the disc: no decryption library, no device) is not this file's fault.
std::string PartProblem(dvd_reader_t* dvd, const fs::path& videoTs, int titleSet, std::string& said,
                        std::unique_ptr<ifo_handle_t, IfoCloser>& ifo)
{
    const std::string ifoName = titleSet == 0 ? "VIDEO_TS.IFO" : Name("VTS_%02d_0.IFO", titleSet);
    // Comes before ifoOpen, which can fall back on the backup and so hide a damaged IFO.
    if (std::string why = BackupProblem(videoTs, ifoName); !why.empty())
        return Part(titleSet) + ": " + why;
    said.clear();
    ifo.reset(ifoOpen(dvd, titleSet));
    if (!ifo)
        return Part(titleSet) + ": " + ifoName + " cannot be read" + (said.empty() ? "" : " (" + said + ")");
    const std::string menuVob = titleSet == 0 ? "VIDEO_TS.VOB" : Name("VTS_%02d_0.VOB", titleSet);
    if (std::string why =
            CellsProblem(ifo->menu_c_adt, VobSectors(videoTs, titleSet, true), "the menus", menuVob + " holds");
        !why.empty())
        return Part(titleSet) + ": " + why;
    // The disc-level part has menus but no titles, so there is no title cell table to check.
    if (titleSet == 0)
        return {};
    const std::string titleVobs = fs::exists(videoTs / (Name("VTS_%02d_", titleSet) + "2.VOB"))
                                      ? "the title VOB files " + Name("VTS_%02d_", titleSet) + "1.VOB and after hold"
                                      : Name("VTS_%02d_", titleSet) + "1.VOB holds";
    if (std::string why = CellsProblem(ifo->vts_c_adt, VobSectors(videoTs, titleSet, false), "the titles", titleVobs);
        !why.empty())
        return Part(titleSet) + ": " + why;
    return {};
}

} // namespace

std::string VideoTsProblem(const fs::path& dvdFolder)
{
    const fs::path videoTs = dvdFolder / "VIDEO_TS";
    std::string said;
    // The callback receives &said as its first argument. said is declared before the reader and so
    // outlives it, including anything logged while closing.
    dvd_logger_cb logger{&Collect};
    std::unique_ptr<dvd_reader_t, ReaderCloser> dvd(DVDOpen2(&said, &logger, dvdFolder.c_str()));
    if (!dvd)
        return "libdvdread cannot open " + dvdFolder.string() + (said.empty() ? "" : ": " + said);
    // Declared after the reader so that it is closed first; it stays open here because the title
    // set count is read from it.
    std::unique_ptr<ifo_handle_t, IfoCloser> vmg;
    // An empty answer also guarantees that vmg holds an open IFO, which the next line relies on.
    if (std::string why = PartProblem(dvd.get(), videoTs, 0, said, vmg); !why.empty())
        return why;
    const int titleSets = vmg->vmgi_mat->vmg_nr_of_title_sets;
    if (titleSets < 1)
        return "VIDEO_TS.IFO names no title set";
    for (int titleSet = 1; titleSet <= titleSets; ++titleSet) {
        std::unique_ptr<ifo_handle_t, IfoCloser> vts;
        if (std::string why = PartProblem(dvd.get(), videoTs, titleSet, said, vts); !why.empty())
            return why;
    }
    return {};
}

} // namespace forge
