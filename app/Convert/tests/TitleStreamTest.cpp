// The title streams the job makes, read as a player's decoder meets them.
#include "ConvertTestSupport.h"

#include "ConverterLib.h"
#include "DvdVideoStream.h"
#include "ForwardingVideo.h"
#include "QZLog.h"
#include "QZ_Converter.h"
#include "TestSupport.h"
#include "WinSystem.h"

#include "Fadeworks.h"
#include "LaneReader.h"
#include "QZ_Timeline.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>

using namespace converttest;

namespace {

struct Quality {
    int video, peak;   // kbit/s, as the output page gives them
    int64_t declared;  // the peak the stream declares: the highest leaves room for the sound
};
const Quality kQualities[] = {{4000, 4800, 4800000}, {6000, 7200, 7200000}, {8000, 9600, 9280000}};

TBurnInfo JobInfo(int standard, const Quality& q)
{
    TBurnInfo info;
    info.TVStandard = standard;
    info.Aspect = 1;
    info.VideoBitrate = q.video;
    info.MaxBitrate = q.peak;
    return info;
}

// A clip of the graph, made once.
std::filesystem::path LavfiClip(const std::string& name, const std::string& graph, double seconds)
{
    std::vector<std::string> args = testclips::Lavfi(graph + ",format=yuv420p");
    args.insert(args.end(), {"-t", std::to_string(seconds), "-c:v", "libx264", "-preset", "ultrafast", "-crf", "12"});
    return testclips::Make(name + ".mkv", args);
}

// A title of two clips, `seconds` of each, the first's tail transition of
// that kind (2 s) joining them; null when the transition is not offered.
TimelineDocument* JoinedClips(const std::array<std::filesystem::path, 2>& files, double seconds,
                              const char16_t* transition)
{
    TimelineDocument* doc = TDCreate();
    TimelineTrack* track = TDGetTrack(doc, kTrackMainVideo, 0);
    TimelineClip* clips[2] = {};
    for (int i = 0; i < 2; ++i) {
        clips[i] = TCCreate(kClipVideo);
        TCSetFileName(clips[i], testclips::Wide(files[i]).c_str());
        TCSetBeginTime(clips[i], 0, seconds);
        TTInsertClipIndex(track, clips[i], -1);
    }
    TimelineClip* trans = TTSetClipTailTransID(track, clips[0], transition, 2.0);
    if (trans)
        TRSetTransID(trans, transition);
    for (TimelineClip* c : clips)
        TCRelease(c);
    if (!trans) {
        TDDestroy(doc);
        return nullptr;
    }
    return doc;
}

// Titles made as the job makes them, of clips from the easiest for the
// encoder (moving pictures that prediction follows, where B-pictures pay) to the hardest
// (noise-like detail in every picture, which no prediction takes away), at
// each quality of the output page in both TV standards. Each is DVD-legal:
// it declares the quality's peak and the DVD's video buffer; I-, P- and
// B-pictures only, at most two B-pictures between anchors, GOPs of at most
// 18 (NTSC) or 15 (PAL) pictures, the first one closed, as the title's cell
// starts there; and it stays within the elementary stream's VBV and the
// program stream's video buffer, so a player neither stutters nor stops on it.
TEST(ConverterTitleStreams, TitlesAreDvdLegalAtEveryQuality)
{
    constexpr double kSeconds = 3.0;
    struct Kind {
        const char* name;
        const char* graph;
        bool bPictures;  // the encoder keeps its B-pictures (hard clips are mended without them)
    };
    const Kind kinds[] = {
        {"pan", "testsrc2=s=1024x576:r=30000/1001", true},
        {"grain", "gradients=s=1024x576:r=30000/1001:seed=7:n=4:speed=0.03,noise=alls=30:allf=t", false},
        {"noise", "color=c=gray:s=1024x576:r=30000/1001,noise=alls=100:allf=t+u", false},
        {"life", "life=s=1024x576:r=30000/1001:ratio=0.5:mold=0", false},
    };

    ASSERT_TRUE(LoadConverterLibrary());
    testsupport::TempDir dir;
    const int threads = SplitCores(win::CoresGiven(), 1, TitlesAtOnce()).threads;
    for (const Kind& kind : kinds) {
        const std::filesystem::path file = LavfiClip(std::string("legal_") + kind.name, kind.graph, kSeconds);
        ASSERT_FALSE(file.empty());
        Titles titles;
        titles.Add({file}, kSeconds);
        for (int standard : {0, 1}) {
            for (const Quality& q : kQualities) {
                const std::string row = std::string(kind.name) + (standard ? " PAL " : " NTSC ") +
                                        std::to_string(q.video) + "/" + std::to_string(q.peak);
                const std::filesystem::path out = dir / (std::string(kind.name) + "_" + std::to_string(standard) +
                                                         "_" + std::to_string(q.video) + ".mpg");
                TitleEncode t;
                const int started = StartTitleEncode(t, titles.Documents()[0], JobInfo(standard, q),
                                                     testclips::Wide(out), threads, nullptr, nullptr);
                ASSERT_EQ(started, 0) << row;
                const int status = QEWaitForEnd(t.encoder, 120000);
                FreeTitleEncode(t);
                ASSERT_EQ(status, kConvertFinished) << row;

                const dvdvideo::DvdVideoStream v = dvdvideo::ReadDvdVideoFile(out);
                ASSERT_EQ(v.error, "") << row;
                EXPECT_EQ(v.bitRate, q.declared) << row;
                EXPECT_EQ(v.vbvBufferBits, 1835008) << row;
                EXPECT_EQ(v.pictures.size(), size_t(std::lround(kSeconds * (standard ? 25.0 : 30000.0 / 1001.0))))
                    << row;
                if (kind.bPictures) {
                    EXPECT_TRUE(std::any_of(v.pictures.begin(), v.pictures.end(),
                                            [](const dvdvideo::VideoPicture& p) { return p.type == 'B'; }))
                        << row;
                }
                EXPECT_EQ(dvdvideo::GopProblem(v, standard ? 15 : 18), "") << row;
                const dvdvideo::BufferCheck vbv = dvdvideo::CheckVbv(v);
                EXPECT_TRUE(vbv.ok) << row << ": VBV " << vbv.problem;
                const dvdvideo::BufferCheck system = dvdvideo::CheckSystemBuffer(v);
                EXPECT_TRUE(system.ok) << row << ": program stream " << system.problem;
            }
        }
    }
}

// What this process has logged so far.
std::string LogText()
{
    const char* file = qzlog::FilePath();
    return file && *file ? testsupport::readFile(file) : std::string();
}

// The title's pictures as the track sources give them, counted.
struct CountedPictures : ForwardingVideo {
    using ForwardingVideo::ForwardingVideo;
    MediaFrame* GetFrame() override
    {
        ++pictures;
        return ForwardingVideo::GetFrame();
    }
    std::atomic<int> pictures{0};
};

// A clip of bright colours whose last 2 s are a scatter of single pixels
// between the picture and its negative is more than the lowest quality's peak
// brings in at the usual quantiser scale's coarsest step. The encoder mends
// the GOPs concerned where they run dry: it reads each picture of the title
// once (it does not start the title again from its first picture), encodes
// at most 15 % more pictures than the title has (a title cut plainly
// encodes each once), and the title stays within both buffer models.
TEST(ConverterTitleStreams, ANoisyEndIsMendedWhereItRunsDryNotFromTheTitlesStart)
{
    constexpr double kSeconds = 6.0;
    const std::filesystem::path file = LavfiClip(
        "noisy_end",
        "testsrc2=s=1024x576:r=25,format=yuv420p,geq=lum='if(gte(T,4)*lt(random(0),0.5),255-lum(X,Y),lum(X,Y))'"
        ":cb='if(gte(T,4)*lt(random(1),0.5),255-cb(X,Y),cb(X,Y))':cr='if(gte(T,4)*lt(random(2),0.5),255-cr(X,Y),"
        "cr(X,Y))'",
        kSeconds);
    ASSERT_FALSE(file.empty());
    ASSERT_TRUE(LoadConverterLibrary());
    TMInitFadeworks();
    testsupport::TempDir dir;
    TimelineDocument* doc = TDCreate();
    TimelineTrack* track = TDGetTrack(doc, kTrackMainVideo, 0);
    TimelineClip* clip = TCCreate(kClipVideo);
    TCSetFileName(clip, testclips::Wide(file).c_str());
    TCSetBeginTime(clip, 0, kSeconds);
    TTInsertClipIndex(track, clip, -1);
    TCRelease(clip);

    // The job's road, with the pictures counted on their way to the encoder.
    const TBurnInfo info = JobInfo(1, kQualities[0]);
    const EncodeParam param = JobEncodeParam(info, true);
    VideoDecoder* video = MTDVideoCreate(doc, 720, 576, 25.0, 1);
    ASSERT_NE(video, nullptr);
    MTDVideoSetAspect(video, param.VideoInfo.dwAspect);
    AudioDecoder* audio = MTDAudioCreate(doc, 48000, 2);
    CountedPictures counted(video);
    void* encoder = QECreate(ConverterLib(), &counted, audio);
    ASSERT_NE(encoder, nullptr);
    const std::filesystem::path out = dir / "noisy.mpg";
    QESetOutputFile(ConverterLib(), encoder, testclips::Wide(out));
    QESetEncodeParam(ConverterLib(), encoder, param);
    QESetThreadCount(ConverterLib(), encoder, SplitCores(win::CoresGiven(), 1, TitlesAtOnce()).threads);
    const size_t logBefore = LogText().size();
    ASSERT_EQ(QEStart(ConverterLib(), encoder, nullptr, nullptr), 0);
    const int status = QEWaitForEnd(encoder, 120000);
    QEDestroy(ConverterLib(), encoder);
    MTDVideoDestroy(video);
    MTDAudioDestroy(audio);
    TDDestroy(doc);
    TMUninitFadeworks();
    ASSERT_EQ(status, kConvertFinished);

    const dvdvideo::DvdVideoStream v = dvdvideo::ReadDvdVideoFile(out);
    ASSERT_EQ(v.error, "");
    EXPECT_EQ(v.pictures.size(), size_t(kSeconds * 25));
    EXPECT_EQ(counted.pictures.load(), int(v.pictures.size())) << "each picture read once";
    // The encoder's log tells how many pictures it encoded, mends included.
    const std::string log = LogText();
    const size_t line = log.find("noisy.mpg: ", logBefore);
    ASSERT_NE(line, std::string::npos) << "no GOP ran dry: the clip does not show the mend";
    const size_t counts = log.find("pictures encoded for", line);
    ASSERT_NE(counts, std::string::npos);
    long long encoded = 0, pictures = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + log.rfind('(', counts), "(%lld pictures encoded for %lld)", &encoded,
                          &pictures),
              2);
    EXPECT_EQ(pictures, int64_t(v.pictures.size()));
    EXPECT_LE(encoded, pictures * 115 / 100) << "pictures made again";
    EXPECT_EQ(dvdvideo::GopProblem(v, 15), "");
    const dvdvideo::BufferCheck vbv = dvdvideo::CheckVbv(v);
    EXPECT_TRUE(vbv.ok) << "VBV " << vbv.problem;
    const dvdvideo::BufferCheck system = dvdvideo::CheckSystemBuffer(v);
    EXPECT_TRUE(system.ok) << "program stream " << system.problem;
}

// A transition's pictures cost far more than the calm ones before them, one
// after another; the rate control spends the decoder's buffer on them, but
// never below the title's largest picture. Two 4-s clips, a test picture
// and a panning fractal carpet, joined by the kinds that ran it lowest (a
// push, horizontal blinds), at the lowest quality, NTSC. (Left to the rate
// control, both fell to about half the largest picture.)
TEST(ConverterTitleStreams, ATransitionLeavesTheTitlesLargestPictureInTheBuffer)
{
    constexpr double kSeconds = 4.0;
    const std::array<std::filesystem::path, 2> clipFiles = {
        LavfiClip("margin_test", "testsrc2=s=1280x720:r=30000/1001", kSeconds),
        LavfiClip("margin_carpet", "sierpinski=s=1280x720:r=30000/1001:type=carpet:seed=1", kSeconds)};
    for (const auto& f : clipFiles)
        ASSERT_FALSE(f.empty());
    ASSERT_TRUE(LoadConverterLibrary());
    TMInitFadeworks();
    testsupport::TempDir dir;
    const int threads = SplitCores(win::CoresGiven(), 1, TitlesAtOnce()).threads;
    for (const char16_t* transition : {u"PushDown", u"BlindsHorizontal"}) {
        const std::string name = QString::fromStdU16String(transition).toStdString();
        TimelineDocument* doc = JoinedClips(clipFiles, kSeconds, transition);
        ASSERT_NE(doc, nullptr) << name;
        const std::filesystem::path out = dir / (name + ".mpg");
        TitleEncode t;
        ASSERT_EQ(StartTitleEncode(t, doc, JobInfo(0, kQualities[0]), testclips::Wide(out), threads, nullptr, nullptr),
                  0)
            << name;
        const int status = QEWaitForEnd(t.encoder, 120000);
        FreeTitleEncode(t);
        TDDestroy(doc);
        ASSERT_EQ(status, kConvertFinished) << name;

        const dvdvideo::DvdVideoStream v = dvdvideo::ReadDvdVideoFile(out);
        ASSERT_EQ(v.error, "") << name;
        int64_t largest = 0;
        for (const dvdvideo::VideoPicture& p : v.pictures)
            largest = std::max<int64_t>(largest, p.Bits());
        const dvdvideo::BufferCheck vbv = dvdvideo::CheckVbv(v);
        EXPECT_TRUE(vbv.ok) << name << ": " << vbv.problem;
        EXPECT_GE(vbv.lowestBits, largest) << name << ": the buffer's lowest against the largest picture, bits";
    }
    TMUninitFadeworks();
}

// A title made twice from one project with the same transitions drawn is
// the same title byte for byte: nothing in the job (threads, the
// renderer's work buffers, a GOP made again where noise runs the buffer
// dry) depends on timing. Two clips, the second noise-like, joined by a
// transition of each kind of render (on the caller's pictures, on 4:4:4
// work pictures, on RGB images), at the lowest quality on the job's threads.
TEST(ConverterTitleStreams, TwoMakesOfATitleWithTheSameTransitionGiveTheSameBytes)
{
    constexpr double kSeconds = 3.0;
    const std::filesystem::path first = LavfiClip("repeat_pan", "testsrc2=s=1024x576:r=25", kSeconds);
    const std::filesystem::path second =
        LavfiClip("repeat_noise", "color=c=gray:s=1024x576:r=25,noise=alls=60:allf=t+u", kSeconds);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    ASSERT_TRUE(LoadConverterLibrary());
    TMInitFadeworks();
    testsupport::TempDir dir;
    const int threads = SplitCores(win::CoresGiven(), 1, TitlesAtOnce()).threads;
    for (const char16_t* transition : {u"Dissolve", u"Iris", u"Clock"}) {
        const std::string name = QString::fromStdU16String(transition).toStdString();
        TimelineDocument* doc = JoinedClips({first, second}, kSeconds, transition);
        ASSERT_NE(doc, nullptr) << name;

        std::string made[2];
        for (int make = 0; make < 2; ++make) {
            const std::filesystem::path out = dir / (name + "_" + std::to_string(make) + ".mpg");
            TitleEncode t;
            ASSERT_EQ(StartTitleEncode(t, doc, JobInfo(1, kQualities[0]), testclips::Wide(out), threads, nullptr,
                                       nullptr),
                      0)
                << name;
            const int status = QEWaitForEnd(t.encoder, 120000);
            FreeTitleEncode(t);
            ASSERT_EQ(status, kConvertFinished) << name;
            made[make] = testsupport::readFile(out);
        }
        TDDestroy(doc);
        ASSERT_GT(made[0].size(), 100000u) << name;
        const auto differ = std::mismatch(made[0].begin(), made[0].end(), made[1].begin(), made[1].end());
        EXPECT_TRUE(made[0] == made[1]) << name << ": " << made[0].size() << " and " << made[1].size()
                                        << " bytes, first difference at byte " << (differ.first - made[0].begin());
    }
    TMUninitFadeworks();
}

} // namespace
