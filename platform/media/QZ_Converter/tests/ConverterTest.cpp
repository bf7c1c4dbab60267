/*
 * Runs the converter through its C-style QE functions on generated pictures and tones, then judges
 * the written MPEG program stream from outside. Most tests go through one helper that creates a
 * handle, sets output and parameters, starts, waits and destroys; the tests of refusal, stopping,
 * failing sources and pausing call those steps themselves to look between them. The sources and
 * the event record are handed over as plain pointers, so they are declared before the handle's
 * life begins and outlive it. Results are checked with ffprobe, ffmpeg, dvdauthor and the stream
 * reader in dvdvideo, and against what the callback recorded.
 */
#include "DvdVideoStream.h"
#include "QZ_Converter.h"
#include "TestSources.h"
#include "TestSupport.h"
#include "WinProcess.h"
#include "WinText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

using testsupport::TempDir;

namespace {

// Audio comes before aspect here but after it in the record built below, so the two DWORDs are
// easy to swap unnoticed. The second rate is the peak in bits per second: the noise test passes
// 4800000 in that place and reads the same value back from the stream.
EncodeParam DvdParam(bool pal, DWORD audio = kFourCC_AC3, DWORD aspect = kAspect4x3)
{
    return MakeDvdEncodeParam({pal, aspect, audio, 5000000, 6000000, 320000});
}

// Everything the callback was told.
struct Events {
    // Guards the record while the encode is running. Tests that look at it after QEWaitForEnd and
    // QEDestroy read some fields without the lock.
    std::mutex mutex;
    std::vector<int> progress;
    // Holds every end report rather than just the last one, so a test can compare it with a
    // one-element vector and catch an end reported twice or not at all.
    std::vector<int> ends;
    int previews = 0;
    static int Callback(void* user, int code, int status, ConvertInfo* info)
    {
        // The user pointer is the last argument given to QEStart, so an Events object must live
        // until the handle is destroyed.
        auto* self = static_cast<Events*>(user);
        std::lock_guard lock(self->mutex);
        if (code == kConvertProgress) {
            self->progress.push_back(status);
            EXPECT_EQ(info->progress, status);
            if (info->preview)
                ++self->previews;
        } else if (code == kConvertEnd) {
            self->ends.push_back(status);
        }
        return 1;
    }
};

// Runs one encode to its end, on the slice threads given (0: the encoder's
// own choice); the end status.
int Encode(VideoDecoder* video, AudioDecoder* audio, const EncodeParam& param,
           const std::filesystem::path& out, Events& events, double start = 0, double end = 0,
           int threads = 0)
{
    // EXPECT is used throughout instead of ASSERT, because GoogleTest's fatal assertions return
    // without a value and so do not compile in a function that returns int. After a failed step
    // the sequence therefore goes on to the wait and the destroy.
    void* enc = QECreate(video, audio);
    EXPECT_NE(enc, nullptr);
    EXPECT_EQ(QESetOutputFile(enc, win::ToUtf16(out.string()).c_str()), 1);
    EXPECT_EQ(QESetEncodeParam(enc, &param), 1);
    if (threads > 0) {
        EXPECT_EQ(QESetThreadCount(enc, threads), 1);
    }
    // A start and end of 0 encode the sources from their beginning to their own end; the span test
    // passes 2.0 and 3.0 to cut a part out.
    EXPECT_EQ(QEStart(enc, start, end, nullptr, &Events::Callback, &events), 0);
    // A timeout of -1 waits without limit. The handle is destroyed only after the end has come,
    // while the caller's sources and events are still alive.
    const int status = QEWaitForEnd(enc, -1);
    QEDestroy(enc);
    return status;
}

// ffprobe's flat output as key -> value (quotes removed).
std::map<std::string, std::string> Probe(const std::filesystem::path& file)
{
    const auto out = file.string() + ".probe";
    // Several tests write the same output name once per case, so the probe file of the case before
    // may still lie here; removing it keeps old results from being read as new ones.
    std::filesystem::remove(out);
    win::RunProcess({"/usr/bin/ffprobe", "-v", "error", "-show_streams", "-show_format", "-of",
                     "flat=s=_", file.string()},
                    out);
    std::map<std::string, std::string> values;
    std::istringstream lines(testsupport::readFile(out));
    for (std::string line; std::getline(lines, line);) {
        // Splits at the first equals sign, so later ones stay in the value. A line such as
        // streams_stream_0_codec_name="ac3" becomes that key with the value ac3, while an unquoted
        // number such as width=720 is kept as it is.
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string v = line.substr(eq + 1);
        if (v.size() >= 2 && v.front() == '"')
            v = v.substr(1, v.size() - 2);
        values[line.substr(0, eq)] = v;
    }
    return values;
}

// The longest distance between two I pictures, in pictures (display order).
int LongestGop(const std::filesystem::path& file, int* pictures)
{
    // The list of picture types gets its own suffix, so it does not overwrite the output of Probe
    // for the same title.
    const auto out = file.string() + ".frames";
    std::filesystem::remove(out);
    win::RunProcess({"/usr/bin/ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                     "frame=pict_type", "-of", "csv=p=0", file.string()},
                    out);
    std::istringstream lines(testsupport::readFile(out));
    int longest = 0, last = -1, n = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || std::string("IPB").find(line[0]) == std::string::npos)
            continue;  // side data lines
        if (line[0] == 'I') {
            if (last >= 0)
                longest = std::max(longest, n - last);
            last = n;
        }
        ++n;
    }
    longest = std::max(longest, n - last);
    *pictures = n;
    return longest;
}

// Authors a one-title DVD from the stream with dvdauthor; its exit code.
int AuthorTitle(const std::filesystem::path& stream, const std::filesystem::path& dir, bool pal)
{
    const auto xml = dir / "author.xml";
    // The video format is written for both the menus and the titles, so the two always agree. The
    // author file goes into dir, and the finished disc structure into its DVD folder, where the
    // caller looks for VIDEO_TS.
    testsupport::writeFile(xml, "<dvdauthor dest=\"" + (dir / "DVD").string() +
                                    "\"><vmgm><menus><video format=\"" +
                                    (pal ? "pal" : "ntsc") + "\"/></menus></vmgm><titleset><titles><video format=\"" +
                                    (pal ? "pal" : "ntsc") + "\"/><pgc><vob file=\"" +
                                    stream.string() + "\"/></pgc></titles></titleset></dvdauthor>");
    return win::RunProcess({"/usr/bin/dvdauthor", "-x", xml.string()}, (dir / "author.log").string());
}

// The ffprobe key of one field of the first stream of a type ("video", "audio").
std::string Key(const std::map<std::string, std::string>& m, const std::string& type,
                const std::string& field)
{
    // Finds the stream by its codec_type because the order of the streams in the container is not
    // relied upon. Only indexes 0 to 7 are tried. If none fits, the text returned is no key of the
    // map: indexing with it gives an empty string, which fails the comparison and shows in the
    // message, and Number gives -1.
    for (int i = 0; i < 8; ++i) {
        const std::string prefix = "streams_stream_" + std::to_string(i) + "_";
        auto it = m.find(prefix + "codec_type");
        if (it != m.end() && it->second == type)
            return prefix + field;
    }
    return "no " + type + " stream";
}

// A key that is not there gives -1, which is far from each duration the tests expect to be near.
double Number(const std::map<std::string, std::string>& m, const std::string& key)
{
    auto it = m.find(key);
    return it == m.end() ? -1 : std::atof(it->second.c_str());
}

} // namespace

TEST(Converter, StillTimedNtscStreamIsDvdCompliantAndAuthors)
{
    TempDir dir;
    // 300 pictures are about 10 seconds, but only the first second is asked for. The 44100 Hz tone
    // also makes the encoder convert the rate, since the title must come out at 48000 Hz.
    PatternVideo video(720, 480, 30000.0 / 1001.0, 300);
    ToneAudio audio(44100, 2, 10.0);
    Events events;
    const auto out = dir / "title.mpg";
    ASSERT_EQ(Encode(&video, &audio, DvdParam(false), out, events, 0.0, 1.0), kConvertFinished);

    auto info = Probe(out);
    EXPECT_EQ(info["format_format_name"], "mpeg");
    EXPECT_EQ(info[Key(info, "video", "codec_name")], "mpeg2video");
    EXPECT_EQ(info[Key(info, "video", "width")], "720");
    EXPECT_EQ(info[Key(info, "video", "height")], "480");
    EXPECT_EQ(info[Key(info, "video", "r_frame_rate")], "30000/1001");
    EXPECT_EQ(info[Key(info, "video", "display_aspect_ratio")], "4:3");
    EXPECT_LE(Number(info, Key(info, "video", "max_bit_rate")), 9800000);
    EXPECT_EQ(info[Key(info, "audio", "codec_name")], "ac3");
    EXPECT_EQ(info[Key(info, "audio", "sample_rate")], "48000");
    EXPECT_EQ(info[Key(info, "audio", "channels")], "2");
    EXPECT_NEAR(Number(info, "format_duration"), 1.0, 0.1);

    int pictures = 0;
    // An NTSC GOP may hold 18 pictures at most; the PAL tests use 15 for the same check.
    EXPECT_LE(LongestGop(out, &pictures), 18);
    EXPECT_EQ(pictures, 30) << "1 s at 29.97 frames per second";

    // 2048-byte packs, each starting with a pack header that carries the mux rate.
    const std::string bytes = testsupport::readFile(out);
    ASSERT_EQ(bytes.size() % 2048, 0u);
    // The pattern is built with an explicit length of 4, because as a plain C string it would end
    // at its first zero byte. ASSERT stops at the first bad pack, as a shift of one byte would
    // otherwise report each pack after it.
    for (size_t at = 0; at < bytes.size(); at += 2048)
        ASSERT_EQ(bytes.compare(at, 4, std::string("\0\0\1\xBA", 4)), 0) << "pack at " << at;
    // Read as unsigned bytes, since a plain char may be signed and a high byte would then spread
    // its sign into the shifted value.
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    // The mux rate is 22 bits long: all of bytes 10 and 11 and the upper six bits of byte 12,
    // whose lower two are marker bits. Its unit is 50 bytes, or 400 bits, per second. The expected
    // 10080000 is thus 25200, stored as 1, 137 and 48: 1 * 16384 + 137 * 64 + 48.
    const unsigned muxRate = (unsigned(b[10]) << 14) | (unsigned(b[11]) << 6) | (b[12] >> 2);
    EXPECT_EQ(muxRate * 400u, 10080000u);

    {
        std::lock_guard lock(events.mutex);
        // The ASSERT must come before back(), which is undefined on an empty vector.
        ASSERT_FALSE(events.progress.empty());
        EXPECT_EQ(events.progress.back(), 100);
        EXPECT_TRUE(std::is_sorted(events.progress.begin(), events.progress.end()));
        EXPECT_EQ(events.ends, std::vector<int>{kConvertFinished});
        EXPECT_EQ(events.previews, 0) << "no pictures unless the preview is on";
    }
    // dvdauthor's exit code is a second opinion on the stream, and its log is printed only when
    // the check fails.
    EXPECT_EQ(AuthorTitle(out, dir.path(), false), 0) << testsupport::readFile(dir / "author.log");
    EXPECT_TRUE(std::filesystem::exists(dir / "DVD" / "VIDEO_TS" / "VTS_01_1.VOB"));
}

// Pictures of noise need more than the 4800 kbit/s peak brings in even at
// the coarsest step of the usual quantiser scale: the encoder makes each GOP
// that runs the buffer dry again with the wide scale, and keeps that scale
// while the noise lasts; once a GOP's pictures need no more than the usual
// scale's coarsest step, the title goes back to the usual scale and its fine
// steps (noise between calm pictures, as a Dissolve between two clips). It
// reads each picture once; the caller sees one encode, whose progress only
// rises and which ends once, and the title stays within both buffer models.
TEST(Converter, NoiseTheUsualScaleCannotHoldIsMendedWithinTheBuffer)
{
    struct Case {
        const char* what;
        // Picture indexes, with noiseUntil one past the last noisy picture, as the half-open
        // ranges counted below take it.
        int pictures, noiseFrom, noiseUntil;
    } cases[] = {
        {"noise throughout", 50, 0, 50},
        {"noise between calm pictures", 175, 50, 100},
    };
    TempDir dir;
    for (const Case& c : cases) {
        PatternVideo video(720, 576, 25.0, c.pictures);
        video.noise = true;
        video.noiseFrom = c.noiseFrom;
        video.noiseUntil = c.noiseUntil;
        ToneAudio audio(48000, 2, c.pictures / 25.0);
        Events events;
        const auto out = dir / "noise.mpg";
        const EncodeParam param = MakeDvdEncodeParam({true, kAspect4x3, kFourCC_AC3, 4000000, 4800000, 320000});
        ASSERT_EQ(Encode(&video, &audio, param, out, events), kConvertFinished) << c.what;
        // A GOP made again must use the pictures already held: reading them from the source a
        // second time would raise this count above the clip's length.
        EXPECT_EQ(video.getFrames, c.pictures) << c.what;

        const dvdvideo::DvdVideoStream v = dvdvideo::ReadDvdVideoFile(out);
        ASSERT_EQ(v.error, "") << c.what;
        EXPECT_EQ(v.bitRate, 4800000) << c.what;
        // ASSERT rather than EXPECT, since the counting further down indexes pictures up to
        // c.pictures.
        ASSERT_EQ(v.pictures.size(), size_t(c.pictures)) << c.what;
        const dvdvideo::BufferCheck vbv = dvdvideo::CheckVbv(v);
        EXPECT_TRUE(vbv.ok) << c.what << ": " << vbv.problem;
        const dvdvideo::BufferCheck system = dvdvideo::CheckSystemBuffer(v);
        EXPECT_TRUE(system.ok) << c.what << ": " << system.problem;
        EXPECT_EQ(dvdvideo::GopProblem(v, 15), "") << c.what;
        {
            std::lock_guard lock(events.mutex);
            EXPECT_TRUE(std::is_sorted(events.progress.begin(), events.progress.end())) << c.what;
            ASSERT_FALSE(events.progress.empty()) << c.what;
            EXPECT_EQ(events.progress.back(), 100) << c.what;
            EXPECT_EQ(events.ends, std::vector<int>{kConvertFinished}) << c.what;
        }
        // Pictures on the wide scale, in decoding order: the calm ones
        // stand a GOP or more away from the noise.
        auto wide = [&](int from, int to) {
            // Counts over from up to but not including to, so an empty range gives 0.
            int n = 0;
            for (int i = from; i < to; ++i)
                n += v.pictures[size_t(i)].nonLinearScale ? 1 : 0;
            return n;
        };
        EXPECT_GT(wide(c.noiseFrom, c.noiseUntil), 0) << c.what << ": no GOP ran dry, the clip shows no mend";
        // For the second case this covers pictures 0 to 39, leaving 10 before the noise at 50
        // unchecked because a GOP that reaches into the noise may be on the wide scale as a whole.
        // For the first case the start is held at 0 and the range is empty.
        EXPECT_EQ(wide(0, std::max(0, c.noiseFrom - 10)), 0) << c.what << ": the calm GOPs before the noise's";
        // The encoder gets 50 pictures after the noise to come back to the usual scale, so the
        // second case checks 150 to 174. In the first case min holds the start at 50, the clip's
        // end, and nothing is counted.
        EXPECT_EQ(wide(std::min(c.pictures, c.noiseUntil + 50), c.pictures), 0)
            << c.what << ": the title stayed on the wide scale after the noise";
    }
}

// Slice threads share the picture: what one reads of another's rows while
// that one writes them would make each run's title another.
TEST(Converter, TheSamePicturesMakeTheSameTitleOnSeveralThreads)
{
    TempDir dir;
    std::string titles[2];
    for (std::string& title : titles) {
        // The source is built anew for each run, since a source keeps its reading position. Both
        // runs write the same path, so the title is read into memory before the next one replaces
        // it.
        PatternVideo video(720, 576, 25.0, 50);
        video.zoom = true;
        ToneAudio audio(48000, 2, 2.0);
        const auto out = dir / "title.mpg";
        Events events;
        ASSERT_EQ(Encode(&video, &audio, DvdParam(true), out, events, 0, 0, 4), kConvertFinished);
        title = testsupport::readFile(out);
        ASSERT_FALSE(title.empty());
    }
    EXPECT_EQ(titles[0].size(), titles[1].size());
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both whole streams on a
    // difference; the sizes above give a first hint instead.
    EXPECT_TRUE(titles[0] == titles[1]) << "two encodes of the same pictures differ";
}

// B-pictures pay where the pictures move, not where each brings new grain:
// there the encoder makes anchors only, but for the pair in each GOP that
// tells when B-pictures pay again. Nor where most of each picture stays
// from the one before: cells a macroblock wide living and dying leave each
// macroblock flat, so that the B-pictures' error stands far above the
// anchors' detail as in grain, but their P-pictures are predicted.
TEST(Converter, GrainIsCodedWithoutBPicturesAndMotionWithThem)
{
    struct Case {
        const char* what;
        bool zoom;
        int grain;
        int lifeCell;
        bool bPictures;
    } cases[] = {
        {"a moving bar", false, 0, 0, true},
        {"a zoom", true, 0, 0, true},
        {"grain over a moving bar", false, 24, 0, false},
        {"cells living and dying", false, 0, 16, true},
    };
    TempDir dir;
    for (const Case& c : cases) {
        // 90 pictures make six GOPs of 15, enough to leave four after the two in which the encoder
        // learns what the pictures are like.
        constexpr int kPictures = 90, kGop = 15;
        PatternVideo video(720, 576, 25.0, kPictures);
        video.zoom = c.zoom;
        video.grain = c.grain;
        video.lifeCell = c.lifeCell;
        ToneAudio audio(48000, 2, kPictures / 25.0);
        Events events;
        const auto out = dir / "title.mpg";
        ASSERT_EQ(Encode(&video, &audio, DvdParam(true), out, events), kConvertFinished) << c.what;
        const dvdvideo::DvdVideoStream v = dvdvideo::ReadDvdVideoFile(out);
        ASSERT_EQ(v.error, "") << c.what;
        ASSERT_EQ(v.pictures.size(), size_t(kPictures)) << c.what;
        EXPECT_EQ(dvdvideo::GopProblem(v, kGop), "") << c.what;
        EXPECT_TRUE(dvdvideo::CheckVbv(v).ok) << c.what;
        // After the first two GOPs, which tell the stretch's kind.
        int b = 0, intra = 0;
        for (size_t i = 2 * kGop; i < v.pictures.size(); ++i) {
            b += v.pictures[i].type == 'B' ? 1 : 0;
            intra += v.pictures[i].type == 'I' ? 1 : 0;
        }
        // later is 90 - 30 = 60 pictures and gops is 4. With B-pictures, two between each pair of
        // anchors would be about 40 of the 60, and at least 36 are asked for. With grain, at most
        // 2 * (4 + 1) = 10 are allowed: one pair for each GOP and one to spare.
        const int later = kPictures - 2 * kGop, gops = later / kGop;
        if (c.bPictures) {
            EXPECT_GE(b, later * 3 / 5) << c.what;
            EXPECT_LE(intra, gops) << c.what << ": I-pictures besides the GOPs' first";
        } else {
            EXPECT_LE(b, 2 * (gops + 1)) << c.what;
            // More I-pictures than GOPs means that some anchors inside a GOP were coded as
            // I-pictures instead of P-pictures.
            EXPECT_GT(intra, gops) << c.what << ": grain predicted from grain where an I-picture costs less";
        }
    }
}

TEST(Converter, PalWideMp2FromSmallerPicturesWithoutEnd)
{
    TempDir dir;
    // 352 x 288 pictures are scaled up; the source's own length (25 frames) ends the stream.
    PatternVideo video(352, 288, 25.0, 25);
    ToneAudio audio(48000, 1, 0.4);  // shorter than the pictures: silence fills up
    Events events;
    const auto out = dir / "pal.mpg";
    // An end of 0 leaves the length to the sources, and the pictures decide it: 25 at 25 per
    // second make 1 second, though the tone stops at 0.4. The mono tone must come out as two
    // channels.
    ASSERT_EQ(Encode(&video, &audio, DvdParam(true, kFourCC_MP2, kAspect16x9), out, events),
              kConvertFinished);
    auto info = Probe(out);
    EXPECT_EQ(info[Key(info, "video", "width")], "720");
    EXPECT_EQ(info[Key(info, "video", "height")], "576");
    EXPECT_EQ(info[Key(info, "video", "r_frame_rate")], "25/1");
    EXPECT_EQ(info[Key(info, "video", "display_aspect_ratio")], "16:9");
    EXPECT_EQ(info[Key(info, "audio", "codec_name")], "mp2");
    EXPECT_EQ(info[Key(info, "audio", "channels")], "2");
    EXPECT_NEAR(Number(info, Key(info, "audio", "duration")), 1.0, 0.1) << "sound lasts as long as the pictures";
    int pictures = 0;
    EXPECT_LE(LongestGop(out, &pictures), 15);
    EXPECT_EQ(pictures, 25);
    EXPECT_EQ(AuthorTitle(out, dir.path(), true), 0) << testsupport::readFile(dir / "author.log");
}

TEST(Converter, StillPicturesFillOrFitTheTitleByTheirShape)
{
    // Still sources give square-pixel pictures of their own size (a menu
    // page is 768 x 576): stretched, or fitted inside bars, they show in
    // their shape at the title's display aspect.
    struct Case {
        const char* what;
        int w, h;
        bool pal;
        DWORD aspect;
        // 0 stretches the picture over the whole title, 1 fits it inside bars.
        int resizeStyle;
        // right and bottom are one past the last lit sample. A 16:9 picture in a 4:3 title takes
        // 3/4 of the height: 360 of 480 lines, with bars of 60, so 60 to 420. A 4:3 picture in a
        // 16:9 title takes 3/4 of the width: 540 of 720 samples, with bars of 90, so 90 to 630.
        int left, top, right, bottom;  // the picture's box in the title
    } cases[] = {
        {"menu page stretched into NTSC 4:3", 768, 576, false, kAspect4x3, 0, 0, 0, 720, 480},
        {"menu page fitted into NTSC 4:3", 768, 576, false, kAspect4x3, 1, 0, 0, 720, 480},
        {"16:9 picture fitted into NTSC 4:3", 1024, 576, false, kAspect4x3, 1, 0, 60, 720, 420},
        {"menu page fitted into PAL 16:9", 768, 576, true, kAspect16x9, 1, 90, 0, 630, 576},
    };
    TempDir dir;
    for (const Case& c : cases) {
        // Six pictures are enough for the one numbered 3, counted from 0, that is taken out below.
        PatternVideo video(c.w, c.h, c.pal ? 25.0 : 30000.0 / 1001.0, 6);
        EncodeParam param = DvdParam(c.pal, kFourCC_AC3, c.aspect);
        param.VideoInfo.nResizeStyle = c.resizeStyle;
        param.bAudioDisable = 1;
        Events events;
        const auto out = dir / "still.mpg";
        ASSERT_EQ(Encode(&video, nullptr, param, out, events), kConvertFinished) << c.what;
        auto info = Probe(out);
        EXPECT_EQ(info[Key(info, "video", "display_aspect_ratio")],
                  c.aspect == kAspect16x9 ? "16:9" : "4:3")
            << c.what;
        // Picture 3 as grey samples; the box from the middle row and column.
        const auto raw = dir / "still.gray";
        // The raw file's name is the same for each case, so the old one goes first; if ffmpeg then
        // writes nothing, the size check cannot pass on the samples of the case before.
        std::filesystem::remove(raw);
        win::RunProcess({"/usr/bin/ffmpeg", "-v", "error", "-i", out.string(), "-vf",
                         "select=eq(n\\,3)", "-frames:v", "1", "-f", "rawvideo", "-pix_fmt",
                         "gray", raw.string()});
        const std::string y = testsupport::readFile(raw);
        const int w = 720, h = c.pal ? 576 : 480;
        // One byte per sample, so the size proves that exactly one picture of the title's size
        // came out and makes the indexing in lit valid.
        ASSERT_EQ(y.size(), size_t(w * h)) << c.what;
        // The cast matters because a bright sample above 127 would be negative in a signed char
        // and count as dark.
        auto lit = [&](int x, int r) { return uint8_t(y[size_t(r) * w + x]) > 60; };
        // Starting from the opposite edges lets the first lit sample set each bound; if nothing is
        // lit, left stays at 720 and right at 0, and the checks fail.
        int left = w, right = 0, top = h, bottom = 0;
        for (int x = 0; x < w; ++x)
            if (lit(x, h / 2))
                left = std::min(left, x), right = x + 1;
        for (int r = 0; r < h; ++r)
            if (lit(w / 2, r))
                top = std::min(top, r), bottom = r + 1;
        EXPECT_NEAR(left, c.left, 4) << c.what;
        EXPECT_NEAR(right, c.right, 4) << c.what;
        EXPECT_NEAR(top, c.top, 4) << c.what;
        EXPECT_NEAR(bottom, c.bottom, 4) << c.what;
    }
}

TEST(Converter, FieldCodingFromTheParametersOrThePictures)
{
    struct Case {
        const char* what;
        BOOL fieldEnc;
        int32_t flags;
        // ffprobe's name for the field order: tt is top field first, bb is bottom field first.
        // Field coding of pictures without flags gives tt, but pictures flagged as interlaced keep
        // their own order, as the last case shows by asking for field coding and still getting bb.
        const char* order;
    } cases[] = {
        {"progressive pictures", 0, 0, "progressive"},
        {"field coding asked for", 1, 0, "tt"},
        {"bottom field first pictures", 0, kPictureInterlaced, "bb"},
        {"top field first pictures", 0, kPictureInterlaced | kPictureTopFieldFirst, "tt"},
        {"field coding of bottom field first pictures", 1, kPictureInterlaced, "bb"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        PatternVideo video(720, 480, 30000.0 / 1001.0, 6);
        video.pictureFlags = c.flags;
        EncodeParam param = DvdParam(false);
        param.VideoInfo.bFieldEnc = c.fieldEnc;
        param.bAudioDisable = 1;
        Events events;
        const auto out = dir / "fields.mpg";
        ASSERT_EQ(Encode(&video, nullptr, param, out, events), kConvertFinished) << c.what;
        auto info = Probe(out);
        EXPECT_EQ(info[Key(info, "video", "field_order")], c.order) << c.what;
    }
}

TEST(Converter, StartRefusesWhatCannotBeEncoded)
{
    TempDir dir;
    PatternVideo video(720, 480, 30000.0 / 1001.0, 30);
    EXPECT_EQ(QECreate(nullptr, nullptr), nullptr);
    EXPECT_EQ(QEStart(nullptr, 0, 0, nullptr, nullptr, nullptr), kStartBadHandle);
    EXPECT_EQ(QEWaitForEnd(nullptr, 0), -1);
    // One source is enough for a handle; only a call without both is refused above.
    void* enc = QECreate(&video, nullptr);
    ASSERT_NE(enc, nullptr);
    EXPECT_EQ(QEWaitForEnd(enc, 0), -1) << "nothing started yet";
    EncodeParam param = DvdParam(false);
    EXPECT_EQ(QESetEncodeParam(enc, &param), 1);
    // The parameters are already good here, so the missing output is the only reason left for the
    // refusal.
    EXPECT_EQ(QEStart(enc, 0, 1, nullptr, nullptr, nullptr), kStartNoOutput);
    EXPECT_EQ(QESetOutputFile(enc, u""), 0);

    struct Case {
        const char* what;
        // A plain function pointer is enough, as the lambdas below capture nothing.
        void (*change)(EncodeParam&);
    } cases[] = {
        {"frame rate", [](EncodeParam& p) { p.VideoInfo.dFrameRate = 23.5; }},
        {"picture size", [](EncodeParam& p) { p.VideoInfo.nWidth = 1920; }},
        {"odd size", [](EncodeParam& p) { p.VideoInfo.nHeight = 479; }},
        {"audio codec", [](EncodeParam& p) { p.AudioInfo.dwFourCC = MakeFourCC('O', 'G', 'G', ' '); }},
        {"container", [](EncodeParam& p) { p.dwFourCC = MakeFourCC('a', 'v', 'i', ' '); }},
        {"no streams", [](EncodeParam& p) { p.bVideoDisable = p.bAudioDisable = 1; }},
    };
    const auto out = dir / "x.mpg";
    ASSERT_EQ(QESetOutputFile(enc, win::ToUtf16(out.string()).c_str()), 1);
    for (const Case& c : cases) {
        // Each case starts from a good record and spoils one thing, so a refusal can come only
        // from that. Setting the record succeeds even when it is bad; it is judged at QEStart.
        EncodeParam bad = DvdParam(false);
        c.change(bad);
        ASSERT_EQ(QESetEncodeParam(enc, &bad), 1);
        EXPECT_EQ(QEStart(enc, 0, 1, nullptr, nullptr, nullptr), kStartBadParam) << c.what;
    }
    // The last case switched both streams off, so reading that flag back shows that a refused
    // start neither clears nor restores the record.
    EncodeParam back{};
    EXPECT_EQ(QEGetEncodeParam(enc, &back), 1);
    EXPECT_EQ(back.bVideoDisable, 1) << "the last record set is kept";

    // A file that cannot be written, and an older file of the same name that must go.
    ASSERT_EQ(QESetEncodeParam(enc, &param), 1);
    const auto blocked = dir / "missing-folder" / "x.mpg";
    ASSERT_EQ(QESetOutputFile(enc, win::ToUtf16(blocked.string()).c_str()), 1);
    EXPECT_EQ(QEStart(enc, 0, 1, nullptr, nullptr, nullptr), kStartOpenFailed);
    QEDestroy(enc);
}

TEST(Converter, AbortRemovesOutputAndStopKeepsAValidShorterOne)
{
    TempDir dir;
    for (bool abort : {true, false}) {
        // 3000 pictures are about 100 seconds of title, long enough for the encode to be still
        // running when it is ended early.
        PatternVideo video(720, 480, 30000.0 / 1001.0, 3000);
        ToneAudio audio(48000, 2, 100.0);
        Events events;
        const auto out = dir / (abort ? "aborted.mpg" : "stopped.mpg");
        // An older file stands at the output path, so the check after the abort also shows that it
        // does not come back or stay.
        testsupport::writeFile(out, "an older job's stream");
        void* enc = QECreate(&video, &audio);
        EncodeParam param = DvdParam(false);
        QESetEncodeParam(enc, &param);
        QESetOutputFile(enc, win::ToUtf16(out.string()).c_str());
        ASSERT_EQ(QEStart(enc, 0, 0, nullptr, &Events::Callback, &events), 0);
        // A second start on a running handle is refused and, though it passes no callback, leaves
        // the first one's in place: the end still reaches events below.
        EXPECT_EQ(QEStart(enc, 0, 0, nullptr, nullptr, nullptr), kStartBusy);
        // Waits until the source has been read more than 20 times, so the stop comes with pictures
        // under way and can leave a stream worth probing.
        ASSERT_TRUE(testsupport::pumpUntil([&] { return video.getFrames > 20; }));
        if (abort)
            EXPECT_EQ(QEAbort(enc, 0, 0), 0);
        else
            EXPECT_EQ(QEStop(enc), 1);
        // Limited to 20 seconds, so an encode that does not react fails the status check instead
        // of hanging the wait.
        const int status = QEWaitForEnd(enc, 20000);
        QEDestroy(enc);
        EXPECT_EQ(status, abort ? kConvertAborted : kConvertStopped);
        EXPECT_EQ(events.ends, std::vector<int>{status});
        if (abort) {
            EXPECT_FALSE(std::filesystem::exists(out));
        } else {
            auto info = Probe(out);
            EXPECT_EQ(info[Key(info, "video", "codec_name")], "mpeg2video");
            EXPECT_LT(Number(info, "format_duration"), 50.0);
        }
    }
}

// Sources that raise their failure flag after some reads, as a track source
// does when it meets a clip that cannot be read.
struct FailingVideo : PatternVideo {
    using PatternVideo::PatternVideo;
    // The base counts the read first, so the flag goes up during the sixteenth read and the
    // picture itself is still returned. The encoder can learn of the failure from the flag alone.
    // OR keeps the other flags as they are.
    MediaFrame* GetFrame() override
    {
        MediaFrame* picture = PatternVideo::GetFrame();
        if (getFrames > 15)
            GetVideoInfo()->flags |= kSourceFailedFlag;
        return picture;
    }
};

struct FailingAudio : ToneAudio {
    using ToneAudio::ToneAudio;
    MediaFrame* GetChunk() override
    {
        // Counts before testing, so the flag is up from the 31st chunk on. For sound it lies in
        // reserved[0], not in a flags field as for pictures.
        if (++chunks > 30)
            GetAudioInfo()->reserved[0] |= kSourceFailedFlag;
        return ToneAudio::GetChunk();  // sound (silence, say) goes on coming
    }
    int chunks = 0;
};

TEST(Converter, ASourceThatSaysItFailedFailsTheEncodeAndLeavesNoOutput)
{
    TempDir dir;
    // Just one of the two sources fails in each turn, so both ways of noticing it are tested
    // apart.
    for (bool pictures : {true, false}) {
        SCOPED_TRACE(pictures ? "pictures" : "sound");
        std::unique_ptr<PatternVideo> video = pictures
            ? std::make_unique<FailingVideo>(720, 480, 25.0, 100)
            : std::make_unique<PatternVideo>(720, 480, 25.0, 100);
        std::unique_ptr<ToneAudio> audio = pictures ? std::make_unique<ToneAudio>(48000, 2, 4.0)
                                                    : std::make_unique<FailingAudio>(48000, 2, 4.0);
        Events events;
        const auto out = dir / "Slide0.mpg";
        void* enc = QECreate(video.get(), audio.get());
        EncodeParam param = DvdParam(true);
        QESetEncodeParam(enc, &param);
        QESetOutputFile(enc, win::ToUtf16(out.string()).c_str());
        ASSERT_EQ(QEStart(enc, 0, 0, nullptr, &Events::Callback, &events), 0);
        EXPECT_EQ(QEWaitForEnd(enc, 20000), kConvertFailed);
        QEDestroy(enc);
        EXPECT_EQ(events.ends, std::vector<int>{kConvertFailed}) << "never reported as finished";
        EXPECT_FALSE(std::filesystem::exists(out));
        // The flag goes up at the sixteenth picture, or the 31st chunk of sound; the limit of 40
        // leaves room for pictures read ahead but lies well below the clip's 100.
        EXPECT_LT(video->getFrames, 40) << "the encode stops at the failure";
    }
}

TEST(Converter, PauseHoldsTheEncodeUntilResumedAndPreviewShowsPictures)
{
    TempDir dir;
    PatternVideo video(720, 480, 25.0, 50);
    Events events;
    // No sound source is given, yet the parameters leave audio on, which is what makes the encoder
    // supply the silence checked at the end.
    void* enc = QECreate(&video, nullptr);
    EncodeParam param = DvdParam(true);
    QESetEncodeParam(enc, &param);
    QESetOutputFile(enc, win::ToUtf16((dir / "p.mpg").string()).c_str());
    EXPECT_EQ(QEPause(enc), 0) << "nothing runs yet";
    EXPECT_EQ(QEEnablePreview(enc, 1), 1);
    // One thread, as a title among as many titles as cores.
    EXPECT_EQ(QESetThreadCount(enc, -1), 0);
    EXPECT_EQ(QESetThreadCount(enc, 1), 1);
    // Taken before the start, so the measured time covers the whole encode, pause included, and
    // the limit on previews derived from it is not too tight.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(QEStart(enc, 0, 0, nullptr, &Events::Callback, &events), 0);
    ASSERT_EQ(QEPause(enc), 1);
    EXPECT_EQ(QESetThreadCount(enc, 4), 0) << "not while encoding";
    // Read after the pause was accepted; a few pictures may already have been fetched by then, so
    // only the growth from here is limited.
    const int atPause = video.getFrames;
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    // The pictures are read a few ahead of the encode, no further.
    EXPECT_LE(video.getFrames, atPause + 6) << "the source is read on while paused";
    // While paused the end cannot come, so a wait of 50 ms must run out; the handle stays usable
    // and can be waited on again.
    EXPECT_EQ(QEWaitForEnd(enc, 50), kWaitTimeout);
    EXPECT_EQ(QEResume(enc), 1);
    EXPECT_EQ(QEWaitForEnd(enc, -1), kConvertFinished);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    QEDestroy(enc);
    EXPECT_EQ(video.getFrames, 50);
    // Pictures for the preview, at most ten a second.
    EXPECT_GE(events.previews, 1);
    // Previews at most ten a second, plus one for the first, which needs no time to pass: 0.75
    // seconds would allow 7 + 1 = 8.
    EXPECT_LE(events.previews, int(seconds * 10) + 1) << seconds << " s";
    auto info = Probe(dir / "p.mpg");
    EXPECT_EQ(info[Key(info, "audio", "codec_name")], "ac3") << "missing sound is encoded as silence";
}

TEST(Converter, SpanStartsInsideTheSources)
{
    TempDir dir;
    PatternVideo video(720, 576, 25.0, 100);
    ToneAudio audio(48000, 2, 4.0);
    Events events;
    const auto out = dir / "span.mpg";
    ASSERT_EQ(Encode(&video, &audio, DvdParam(true), out, events, 2.0, 3.0), kConvertFinished);
    // At 25 pictures per second, 2.0 is picture 50 and 3.0 is picture 75, which is no longer part
    // of the span. The source must therefore stand at 74 and not have been read past it.
    EXPECT_EQ(video.GetFrameNo(), 74) << "pictures 50 to 74";
    EXPECT_NEAR(audio.GetPos(), 3.0, 0.05);
    int pictures = 0;
    // Called only for the picture count; the GOP length it returns is not needed.
    LongestGop(out, &pictures);
    EXPECT_EQ(pictures, 25);
}

TEST(Converter, FreeSpaceOfAFolderStillToBeMade)
{
    TempDir dir;
    const int64_t here = QEGetDiskFreeSpace(win::ToUtf16(dir.path().string()).c_str());
    EXPECT_GT(here, 0);
    const int64_t below =
        QEGetDiskFreeSpace(win::ToUtf16((dir / "not" / "yet").string()).c_str());
    // For a folder that does not exist yet the answer must be that of the volume it would lie on.
    // The two calls are made one after the other while other programs may write to the disk, hence
    // the margin of 64 MiB.
    EXPECT_NEAR(double(below), double(here), 64.0 * 1024 * 1024);
    EXPECT_EQ(QEGetDiskFreeSpace(nullptr), 0);
}
