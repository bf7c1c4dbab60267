// The IfoProbe exports over the DVD structures read here; a handle that
// IFOOpen did not hand out, or that was closed, is refused, and no exception
// leaves the exports.
#include "IfoProbe.h"

#include "ExportGuard.h"

#include "WinText.h"

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Serves audio and subtitle tracks alike; a subtitle track leaves channels, audio and format at
// their defaults.
struct Track {
    int id = 0;
    int channels = 0;
    QZAudioInfo audio{};
    std::u16string language, format, description;
};

// A title whose title set cannot be read stays in the list with available false and empty lists,
// so the title numbers still match the disc's own table.
struct Title {
    double length = 0;
    std::vector<std::pair<double, double>> chapters; // begin, length
    std::vector<Track> audio, subtitles;
    QZVideoInfo video{};
    bool available = false;
};

// Everything the getters return lives in here. info points into entries, and entries point into
// the buffers of the three nested lists, so none of these may change once BuildFileInfo has run.
struct Dvd {
    std::vector<Title> titles;
    // What IFOGetFileInfo hands out.
    MediaFileInfo info{};
    std::vector<DecTitleInfo> entries;
    std::vector<std::vector<DecSubtitleInfo>> subtitleEntries;
    std::vector<std::vector<DecStreamInfo>> videoEntries, audioEntries;
};

// The time fields are BCD, one decimal digit per nibble, and the top two bits of frame_u tell the
// frame rate: 1 is 25 fps, other values count as 29.97. For example 01:23:45 with frame_u 0x52 is
// rate 1 and frame 12, so 3600 + 1380 + 45 + 12 / 25 = 5025.48 seconds.
double Seconds(const dvd_time_t& t)
{
    auto bcd = [](uint8_t v) { return (v >> 4) * 10 + (v & 0x0F); };
    double fps = ((t.frame_u & 0xC0) >> 6) == 1 ? 25.0 : 30000.0 / 1001.0;
    return bcd(t.hour) * 3600.0 + bcd(t.minute) * 60.0 + bcd(t.second) + bcd(t.frame_u & 0x3F) / fps;
}

// The code packs two lower-case ASCII letters, high byte first: 0x656E becomes "en". Anything
// else, such as 0 for a language not given, becomes "Unknown".
std::u16string Language(uint16_t code)
{
    char a = char(code >> 8), b = char(code & 0xFF);
    if (a < 'a' || a > 'z' || b < 'a' || b > 'z')
        return u"Unknown";
    return std::u16string{char16_t(a), char16_t(b)};
}

// The id is the format's base plus the track's place among all audio tracks, not among those of
// its format: a DTS track at index 1 after an AC3 track gets 0x89. A format missing from the table
// is called "Unknown" and counts from 0x80.
Track AudioTrack(const audio_attr_t& a, int index)
{
    Track t;
    static const std::map<int, std::pair<const char16_t*, int>> formats = {
        {0, {u"AC3", 0x80}}, {2, {u"MPEG-1", 0xC0}}, {3, {u"MPEG-2", 0xC0}},
        {4, {u"LPCM", 0xA0}}, {6, {u"DTS", 0x88}}};
    auto f = formats.find(a.audio_format);
    t.format = f != formats.end() ? f->second.first : u"Unknown";
    t.id = (f != formats.end() ? f->second.second : 0x80) + index;
    // The disc stores the channel count less one, so a stored 5 means 6 channels.
    t.channels = a.channels + 1;
    t.audio.sample_rate = a.sample_frequency == 1 ? 96000 : 48000;
    t.audio.channels = t.channels;
    t.audio.bitspersample = 16;
    // This is the rate of decoded 16-bit sound, two bytes a sample, not of the coded stream: 48000
    // Hz with 6 channels gives 576000.
    t.audio.bytespersecond = t.audio.sample_rate * t.channels * 2;
    t.language = Language(a.lang_code);
    t.description = t.language + u" " + t.format + u" " + win::ToUtf16(std::to_string(t.channels)) + u"ch";
    return t;
}

// Needs the title's final length, from which the frame count is rounded: 10 seconds at 29.97 fps
// are 299.7 frames, told as 300.
QZVideoInfo VideoInfo(const video_attr_t& v, double length)
{
    static const int widths[] = {720, 704, 352, 352};
    QZVideoInfo info{};
    bool pal = v.video_format == 1;
    info.width = widths[v.picture_size & 3];
    // Picture size 3 is the half-height format, 352x288 for PAL and 352x240 for NTSC; the other
    // sizes have the full height.
    info.height = (v.picture_size == 3 ? 0.5 : 1.0) * (pal ? 576 : 480);
    info.frame_rate = pal ? 25.0 : 30000.0 / 1001.0;
    info.total_frames = int32_t(length * info.frame_rate + 0.5);
    info.aspect_x = v.display_aspect_ratio == 3 ? 16 : 4;
    info.aspect_y = v.display_aspect_ratio == 3 ? 9 : 3;
    info.bits_per_pixel = 12;
    return info;
}

// Ids count from 0x20 by the track's index, while the description counts from 1 for the reader:
// index 0 with language "en" is id 0x20 and "en Subtitle 1".
Track SubtitleTrack(const subp_attr_t& s, int index)
{
    Track t;
    t.id = 0x20 + index;
    t.language = Language(s.lang_code);
    t.description = t.language + u" Subtitle " + win::ToUtf16(std::to_string(index + 1));
    return t;
}

// Chapter k runs over the cells of program pgn (from the program's first cell
// up to the next program's).
void ReadChapters(ifo_handle_t* vts, const title_info_t& ti, Title& title)
{
    // vts_ttn is the title's number within its own title set, counted from 1. Without a valid
    // entry the title keeps no chapters and a length of 0.
    if (!vts->vts_ptt_srpt || ti.vts_ttn < 1 || ti.vts_ttn > vts->vts_ptt_srpt->nr_of_srpts)
        return;
    const ttu_t& ttu = vts->vts_ptt_srpt->title[ti.vts_ttn - 1];
    double begin = 0;
    for (int c = 0; c < ttu.nr_of_ptts; ++c) {
        const ptt_info_t& ptt = ttu.ptt[c];
        // A reference outside the tables ends the list instead of being skipped: the chapters
        // before it are kept, and the title's length becomes their sum.
        if (!vts->vts_pgcit || ptt.pgcn < 1 || ptt.pgcn > vts->vts_pgcit->nr_of_pgci_srp)
            break;
        pgc_t* pgc = vts->vts_pgcit->pgci_srp[ptt.pgcn - 1].pgc;
        if (!pgc || ptt.pgn < 1 || ptt.pgn > pgc->nr_of_programs)
            break;
        int first = pgc->program_map[ptt.pgn - 1];
        // program_map holds each program's first cell, counted from 1. With a map of 1, 4, 6 and 8
        // cells, program 1 has cells 1 to 3, and program 3, having no successor, runs from 6 to
        // the last cell, 8.
        int last = ptt.pgn < pgc->nr_of_programs ? pgc->program_map[ptt.pgn] - 1 : pgc->nr_of_cells;
        double length = 0;
        // The cell number is checked against the cell table on each round, since the map's values
        // come from the disc and could point past it.
        for (int cell = first; cell <= last && cell >= 1 && cell <= pgc->nr_of_cells; ++cell)
            length += Seconds(pgc->cell_playback[cell - 1].playback_time);
        // Each chapter begins where the one before ended: lengths of 300 and 200 seconds give (0,
        // 300) and (300, 200), and a title length of 500.
        title.chapters.emplace_back(begin, length);
        begin += length;
    }
    title.length = begin;
}

void ReadTitle(dvd_reader_t* reader, const title_info_t& ti, std::map<int, ifo_handle_t*>& sets, Title& title)
{
    // A reference into the map, so the handle opened below is kept for later titles of the same
    // set. A failed open stays null and is tried again for the next such title. IFOOpen closes the
    // handles.
    ifo_handle_t*& vts = sets[ti.title_set_nr];
    if (!vts)
        vts = ifoOpen(reader, ti.title_set_nr);
    if (!vts || !vts->vtsi_mat)
        return;
    title.available = true;
    // Must come before VideoInfo, which works out the frame count from the length set here.
    ReadChapters(vts, ti, title);
    title.video = VideoInfo(vts->vtsi_mat->vts_video_attr, title.length);
    // The stream counts come from the disc; the limits of 8 here and 32 below are the sizes of
    // libdvdread's attribute arrays.
    for (int i = 0; i < vts->vtsi_mat->nr_of_vts_audio_streams && i < 8; ++i)
        title.audio.push_back(AudioTrack(vts->vtsi_mat->vts_audio_attr[i], i));
    for (int i = 0; i < vts->vtsi_mat->nr_of_vts_subp_streams && i < 32; ++i)
        title.subtitles.push_back(SubtitleTrack(vts->vtsi_mat->vts_subp_attr[i], i));
}

// Turns the finished titles into the plain structs and pointers of MediaFileInfo. The outer lists
// get their full size first, so the references and pointers taken in the loop are not upset by
// growth.
void BuildFileInfo(Dvd& dvd)
{
    dvd.entries.resize(dvd.titles.size());
    dvd.subtitleEntries.resize(dvd.titles.size());
    dvd.videoEntries.resize(dvd.titles.size());
    dvd.audioEntries.resize(dvd.titles.size());
    double total = 0;
    for (size_t i = 0; i < dvd.titles.size(); ++i) {
        const Title& t = dvd.titles[i];
        DecTitleInfo& e = dvd.entries[i];
        e = DecTitleInfo{};
        e.titleId = int32_t(i + 1);
        e.length = t.length;
        for (const Track& a : t.audio) {
            DecStreamInfo stream{};
            stream.streamId = a.id;
            stream.audio = a.audio;
            stream.audio.length = t.length;
            dvd.audioEntries[i].push_back(stream);
        }
        // An unavailable title gets no video entry, so its videoCount is 0 and its videoStreams
        // null.
        if (t.available) {
            DecStreamInfo stream{};
            stream.streamId = 0xE0;
            stream.video = t.video;
            dvd.videoEntries[i].push_back(stream);
        }
        e.videoCount = int32_t(dvd.videoEntries[i].size());
        // Taken after the list is filled, since a later push_back could move the buffer.
        e.videoStreams = dvd.videoEntries[i].empty() ? nullptr : dvd.videoEntries[i].data();
        e.audioCount = int32_t(dvd.audioEntries[i].size());
        e.audioStreams = dvd.audioEntries[i].empty() ? nullptr : dvd.audioEntries[i].data();
        for (const Track& s : t.subtitles) {
            DecSubtitleInfo entry{};
            entry.trackId = s.id;
            // Longer descriptions are cut to 127 UTF-16 units; the entry starts zeroed, so no
            // terminator is written after the text.
            std::u16string d = s.description.substr(0, 127);
            std::copy(d.begin(), d.end(), entry.description);
            dvd.subtitleEntries[i].push_back(entry);
        }
        e.subtitleCount = int32_t(dvd.subtitleEntries[i].size());
        e.subtitles = dvd.subtitleEntries[i].empty() ? nullptr : dvd.subtitleEntries[i].data();
        total += t.length;
    }
    dvd.info.duration = total;
    dvd.info.titleCount = int32_t(dvd.entries.size());
    dvd.info.titles = dvd.entries.empty() ? nullptr : dvd.entries.data();
}

Dvd* AsDvd(IFOHANDLE h) { return Live<Dvd>().Find(h); }

// Null for a refused handle as well as for a title out of range, so the getters need one test for
// both. The pointer is good until IFOClose.
const Title* TitleOf(IFOHANDLE h, int title)
{
    Dvd* dvd = AsDvd(h);
    return dvd && title >= 0 && title < int(dvd->titles.size()) ? &dvd->titles[size_t(title)] : nullptr;
}

// The audio flag picks the list that the track number counts in; audio and subtitle tracks are
// numbered separately.
const Track* TrackOf(IFOHANDLE h, int title, int track, bool audio)
{
    const Title* t = TitleOf(h, title);
    if (!t)
        return nullptr;
    const auto& tracks = audio ? t->audio : t->subtitles;
    return track >= 0 && track < int(tracks.size()) ? &tracks[size_t(track)] : nullptr;
}

} // namespace

// Reads the whole structure into a Dvd at once and closes libdvdread's handles before returning,
// so the getters work from memory and do not touch the disc again.
IFOPROBE_API IFOHANDLE IFOOpen(const WCHAR* path)
{
    return ExportGuard<IFOHANDLE>(nullptr, [&]() -> IFOHANDLE {
        if (!path)
            return nullptr;
        dvd_reader_t* reader = DVDOpen(win::ToUtf8(win::View(path)).c_str());
        if (!reader)
            return nullptr;
        // Number 0 is the disc's main IFO, whose tt_srpt lists the titles of all title sets.
        ifo_handle_t* vmg = ifoOpen(reader, 0);
        if (!vmg || !vmg->tt_srpt) {
            if (vmg)
                ifoClose(vmg);
            DVDClose(reader);
            return nullptr;
        }
        auto dvd = std::make_unique<Dvd>();
        std::map<int, ifo_handle_t*> sets;
        for (int i = 0; i < vmg->tt_srpt->nr_of_srpts; ++i) {
            // Added before it is read, so a title that cannot be read still takes its number.
            dvd->titles.emplace_back();
            ReadTitle(reader, vmg->tt_srpt->title[i], sets, dvd->titles.back());
        }
        // The IFO handles depend on the reader, so they are closed before DVDClose.
        for (auto& [n, vts] : sets)
            if (vts)
                ifoClose(vts);
        ifoClose(vmg);
        DVDClose(reader);
        BuildFileInfo(*dvd);
        // From here on the handle owns the Dvd, and IFOClose deletes it.
        return Live<Dvd>().Add(dvd.release());
    });
}

IFOPROBE_API void IFOClose(IFOHANDLE dvd)
{
    ExportGuard([&] {
        // Remove must succeed before the delete, so closing a handle twice, or closing a foreign
        // pointer, deletes nothing. The texts and the file info handed out for this DVD end here.
        if (Live<Dvd>().Remove(dvd))
            delete static_cast<Dvd*>(dvd);
    });
}

IFOPROBE_API int IFOGetTitleCount(IFOHANDLE dvd)
{
    return ExportGuard<int>(0, [&]() -> int {
        const Dvd* d = AsDvd(dvd);
        return d ? int(d->titles.size()) : 0;
    });
}

IFOPROBE_API int IFOTitleAvailable(IFOHANDLE dvd, int title)
{
    return ExportGuard<int>(0, [&]() -> int {
        const Title* t = TitleOf(dvd, title);
        // A bad handle or title number also answers 0, just as an unreadable title does.
        return t && t->available ? 1 : 0;
    });
}

IFOPROBE_API int IFOGetChapterCount(IFOHANDLE dvd, int title)
{
    return ExportGuard<int>(0, [&]() -> int {
        const Title* t = TitleOf(dvd, title);
        return t ? int(t->chapters.size()) : 0;
    });
}

IFOPROBE_API double IFOGetTitleBeginTime(IFOHANDLE dvd, int title)
{
    return ExportGuard<double>(0.0, [&]() -> double {
        return 0.0; // every title starts at its own beginning
    });
}

IFOPROBE_API double IFOGetTitleLength(IFOHANDLE dvd, int title)
{
    return ExportGuard<double>(0.0, [&]() -> double {
        const Title* t = TitleOf(dvd, title);
        return t ? t->length : 0.0;
    });
}

IFOPROBE_API double IFOGetChapterBeginTime(IFOHANDLE dvd, int title, int chapter)
{
    return ExportGuard<double>(0.0, [&]() -> double {
        const Title* t = TitleOf(dvd, title);
        // A chapter out of range answers 0.0, which is also the begin of chapter 0;
        // IFOGetChapterCount tells the two apart.
        return t && chapter >= 0 && chapter < int(t->chapters.size()) ? t->chapters[size_t(chapter)].first : 0.0;
    });
}

IFOPROBE_API double IFOGetChapterLength(IFOHANDLE dvd, int title, int chapter)
{
    return ExportGuard<double>(0.0, [&]() -> double {
        const Title* t = TitleOf(dvd, title);
        return t && chapter >= 0 && chapter < int(t->chapters.size()) ? t->chapters[size_t(chapter)].second : 0.0;
    });
}

IFOPROBE_API int IFOGetTitleAudioTrackCount(IFOHANDLE dvd, int title)
{
    return ExportGuard<int>(0, [&]() -> int {
        const Title* t = TitleOf(dvd, title);
        return t ? int(t->audio.size()) : 0;
    });
}

IFOPROBE_API const WCHAR* IFOGetAudioTrackDesc(IFOHANDLE dvd, int title, int track)
{
    return ExportGuard<const WCHAR*>(nullptr, [&]() -> const WCHAR* {
        const Track* t = TrackOf(dvd, title, track, true);
        return t ? t->description.c_str() : nullptr;
    });
}

IFOPROBE_API const WCHAR* IFOGetAudioTrackLang(IFOHANDLE dvd, int title, int track)
{
    return ExportGuard<const WCHAR*>(nullptr, [&]() -> const WCHAR* {
        const Track* t = TrackOf(dvd, title, track, true);
        // Null means there is no such track; a track without a language code answers "Unknown".
        return t ? t->language.c_str() : nullptr;
    });
}

IFOPROBE_API const WCHAR* IFOGetAudioFormatDesc(IFOHANDLE dvd, int title, int track)
{
    return ExportGuard<const WCHAR*>(nullptr, [&]() -> const WCHAR* {
        const Track* t = TrackOf(dvd, title, track, true);
        return t ? t->format.c_str() : nullptr;
    });
}

IFOPROBE_API int IFOGetAudioTrackID(IFOHANDLE dvd, int title, int track)
{
    return ExportGuard<int>(0, [&]() -> int {
        const Track* t = TrackOf(dvd, title, track, true);
        // 0 can stand for no such track because audio ids start at 0x80.
        return t ? t->id : 0;
    });
}

IFOPROBE_API int IFOGetAudioChannel(IFOHANDLE dvd, int title, int track)
{
    return ExportGuard<int>(0, [&]() -> int {
        const Track* t = TrackOf(dvd, title, track, true);
        return t ? t->channels : 0;
    });
}

IFOPROBE_API int IFOGetTitleSubTitleCount(IFOHANDLE dvd, int title)
{
    return ExportGuard<int>(0, [&]() -> int {
        const Title* t = TitleOf(dvd, title);
        return t ? int(t->subtitles.size()) : 0;
    });
}

IFOPROBE_API const WCHAR* IFOGetSubTitleDesc(IFOHANDLE dvd, int title, int track)
{
    return ExportGuard<const WCHAR*>(nullptr, [&]() -> const WCHAR* {
        const Track* t = TrackOf(dvd, title, track, false);
        return t ? t->description.c_str() : nullptr;
    });
}

IFOPROBE_API const WCHAR* IFOGetSubLangCode(IFOHANDLE dvd, int title, int track)
{
    return ExportGuard<const WCHAR*>(nullptr, [&]() -> const WCHAR* {
        const Track* t = TrackOf(dvd, title, track, false);
        return t ? t->language.c_str() : nullptr;
    });
}

IFOPROBE_API int IFOGetSubTitleTrackID(IFOHANDLE dvd, int title, int track)
{
    return ExportGuard<int>(0, [&]() -> int {
        const Track* t = TrackOf(dvd, title, track, false);
        // 0 is free to mean no such track, as subtitle ids start at 0x20.
        return t ? t->id : 0;
    });
}

IFOPROBE_API MediaFileInfo* IFOGetFileInfo(IFOHANDLE dvd)
{
    return ExportGuard<MediaFileInfo*>(nullptr, [&]() -> MediaFileInfo* {
        Dvd* d = AsDvd(dvd);
        // Points into the Dvd itself: repeated calls give the same struct, and the caller must not
        // free it.
        return d ? &d->info : nullptr;
    });
}
