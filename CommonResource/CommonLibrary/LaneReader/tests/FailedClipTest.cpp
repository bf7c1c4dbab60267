// A clip that cannot be read fails the title's encode, naming its file,
// instead of becoming a black, silent stretch of a finished title.
#include "QZLog.h"
#include "QZ_Converter.h"
#include "TimelineFixture.h"

#include "TestSupport.h"
#include "WinText.h"

#include <fstream>
#include <random>
#include <sys/resource.h>

using namespace lanetest;

namespace {

namespace fs = std::filesystem;

[[maybe_unused]] auto* const kFadeworks =
    ::testing::AddGlobalTestEnvironment(new FadeworksEnvironment);

// The log of this program, read from a mark on.
class LogWatch {
public:
    LogWatch()
    {
        std::error_code ec;
        mark_ = size_t(fs::file_size(File(), ec));
        if (ec)
            mark_ = 0;
    }
    std::string Since() const
    {
        const std::string all = testsupport::readFile(File());
        return all.size() > mark_ ? all.substr(mark_) : std::string();
    }

private:
    static const fs::path& File()
    {
        static testsupport::TempDir dir;
        static const fs::path file = [] {
            const fs::path f = dir / "lane.log";
            QZLogInit(win::ToUtf16(f.string()).c_str(), 0, 0, 0);
            return f;
        }();
        return file;
    }
    size_t mark_ = 0;
};

// A real clip cut in half. Written plainly its index comes last and is gone;
// with the index first the file opens, and its pictures stop halfway.
fs::path TruncatedMp4(const fs::path& folder, bool indexFirst = false)
{
    std::vector<std::string> codecs{"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p",
                                    "-c:a", "aac"};
    if (indexFirst)
        codecs.insert(codecs.end(), {"-movflags", "+faststart"});
    const fs::path whole = testclips::Make(
        indexFirst ? "lane_whole_indexed.mp4" : "lane_whole.mp4",
        testclips::Lavfi("testsrc=s=160x120:r=25:d=2") + testclips::Lavfi("sine=f=440:r=48000:d=2") +
            codecs);
    const std::string bytes = testsupport::readFile(whole);
    const fs::path cut = folder / (indexFirst ? "cut short behind its index.mp4" : "cut short.mp4");
    testsupport::writeFile(cut, bytes.substr(0, bytes.size() / 2));
    return cut;
}

fs::path RandomBytes(const fs::path& folder)
{
    std::mt19937 random(7);
    std::string bytes(64 * 1024, '\0');
    for (char& c : bytes)
        c = char(random() & 0xff);
    const fs::path file = folder / "noise.mp4";
    testsupport::writeFile(file, bytes);
    return file;
}

struct Ending {
    std::vector<int> ends;  // statuses of the end callbacks
    static int Callback(void* user, int code, int status, ConvertInfo*)
    {
        if (code == kConvertEnd)
            static_cast<Ending*>(user)->ends.push_back(status);
        return 1;
    }
};

// Encodes the timeline's pictures and sound into a DVD title at out, as a
// job does; the encoder's last word, its end callbacks in ending.
int EncodeTitle(VideoDecoder* video, AudioDecoder* audio, const fs::path& out, Ending& ending)
{
    void* enc = QECreate(video, audio);
    EncodeParam param = MakeDvdEncodeParam({false, kAspect4x3, kFourCC_AC3, 6000000, 7200000, 192000});
    QESetOutputFile(enc, win::ToUtf16(out.string()).c_str());
    QESetEncodeParam(enc, &param);
    const int started = QEStart(enc, 0.0, 0.0, nullptr, &Ending::Callback, &ending);
    EXPECT_EQ(started, 0);
    const int end = started == 0 ? QEWaitForEnd(enc, -1) : -1;
    QEDestroy(enc);
    return end;
}

std::u16string Got(int (*get)(void*, WCHAR*, int), void* source)
{
    const int n = get(source, nullptr, 0);
    if (n <= 0)
        return {};
    std::u16string text(size_t(n), u'\0');
    EXPECT_EQ(get(source, text.data(), n), n);
    text.resize(size_t(n - 1));
    return text;
}

} // namespace

TEST(FailedClip, ATitleWithAClipThatCannotBeReadFailsNamingTheFile)
{
    testsupport::TempDir dir;
    struct Case {
        const char* what;
        fs::path file;
        const char* reason;
        double length = 0.6;  // of the clip on the timeline
    } cases[] = {
        {"a truncated MP4", TruncatedMp4(dir.path()), "cut short"},
        {"an MP4 cut short behind its index", TruncatedMp4(dir.path(), true), "cut short", 1.9},
        {"random bytes", RandomBytes(dir.path()), "cut short"},
        {"a missing file", dir / "gone.mp4", "does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Timeline tl;
        tl.Add(LevelClip(60, 0.25, 1.0), 0.6);  // a good clip first
        tl.Add(c.file, c.length);
        VideoDecoder* video = MTDVideoCreate(tl.doc(), 720, 480, 30000.0 / 1001.0, 1);
        AudioDecoder* audio = MTDAudioCreate(tl.doc(), 48000, 2);
        ASSERT_TRUE(video && audio);
        const fs::path out = dir / "Slide0.mpg";
        Ending ending;
        LogWatch log;
        EXPECT_EQ(EncodeTitle(video, audio, out, ending), kConvertFailed);
        EXPECT_EQ(ending.ends, std::vector<int>{kConvertFailed}) << "never reported as finished";
        EXPECT_FALSE(fs::exists(out)) << "the partial title is removed";

        // The caller learns which file and why from the source that failed
        // (the sound runs a little ahead of the pictures); the log says so too.
        void* failed = SourceFailed(video->GetVideoInfo()) ? static_cast<void*>(video) : audio;
        EXPECT_TRUE(SourceFailed(video->GetVideoInfo()) || SourceFailed(audio->GetAudioInfo()));
        const std::u16string file = win::ToUtf16(c.file.string());
        EXPECT_EQ(Got(MTDGetErrorFile, failed), file);
        const std::string text = win::ToUtf8(Got(MTDGetLastError, failed));
        EXPECT_EQ(text.rfind(c.file.string() + ": ", 0), 0u) << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        const std::string logged = log.Since();
        EXPECT_NE(logged.find(c.file.string()), std::string::npos) << logged;
        EXPECT_NE(logged.find(c.reason), std::string::npos) << logged;
        EXPECT_NE(logged.find("Slide0.mpg failed"), std::string::npos) << logged;
        MTDVideoDestroy(video);
        MTDAudioDestroy(audio);
    }
}

TEST(FailedClip, SoundOfAFileThatCannotBeOpenedFailsTooButAClipWithoutSoundDoesNot)
{
    testsupport::TempDir dir;
    const fs::path noise = RandomBytes(dir.path());
    const fs::path noSound =
        testclips::Numbered("lane_failed_nosound.mkv", 64, 48, "25", 1.0, {"-c:v", "ffv1"});
    Timeline tl;
    tl.Add(LevelClip(60, 0.25, 1.0), 0.5);
    tl.Add(noSound, 0.5);
    tl.Add(noise, 0.5);
    AudioDecoder* audio = MTDAudioCreate(tl.doc(), 48000, 2);
    ASSERT_NE(audio, nullptr);
    double heard = 0;
    bool failedBeforeNoise = false;
    while (MediaFrame* chunk = audio->GetChunk()) {
        failedBeforeNoise |= SourceFailed(audio->GetAudioInfo()) && heard < 1.0 - 1e-6;
        heard += chunk->duration / 1e7;
        if (heard > 2.0)
            break;
    }
    EXPECT_FALSE(failedBeforeNoise) << "a clip without sound is silence, not an error";
    EXPECT_TRUE(SourceFailed(audio->GetAudioInfo()));
    EXPECT_EQ(Got(MTDGetErrorFile, audio), win::ToUtf16(noise.string()));

    // The pictures: black goes on showing (a preview plays on), flagged.
    VideoDecoder* pictures = MTDVideoCreate(tl.doc(), 64, 48, 25, 1);
    pictures->SeekFrame(10, 1);
    ASSERT_NE(pictures->GetFrame(), nullptr);
    EXPECT_FALSE(SourceFailed(pictures->GetVideoInfo()));
    pictures->SeekFrame(27, 1);
    const MediaFrame* black = pictures->GetFrame();
    ASSERT_NE(black, nullptr);
    EXPECT_EQ(LumaAt(black, 32, 24), 0);
    EXPECT_TRUE(SourceFailed(pictures->GetVideoInfo()));
    EXPECT_EQ(Got(MTDGetErrorFile, pictures), win::ToUtf16(noise.string()));
    MTDVideoDestroy(pictures);

    // Nothing to report for a good source, or for a pointer not made here.
    Timeline good;
    good.Add(LevelClip(60, 0.25, 1.0), 0.5);
    VideoDecoder* video = MTDVideoCreate(good.doc(), 64, 48, 25, 1);
    video->SeekFrame(5, 1);
    ASSERT_NE(video->GetFrame(), nullptr);
    WCHAR buffer[8] = {u'x'};
    EXPECT_EQ(MTDGetLastError(video, buffer, 8), 0);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_FALSE(SourceFailed(video->GetVideoInfo()));
    int notASource = 0;
    EXPECT_EQ(MTDGetLastError(&notASource, nullptr, 0), 0);
    MTDVideoDestroy(video);
    MTDAudioDestroy(audio);
}

// The virtual memory the process has mapped, in bytes.
rlim_t MappedBytes()
{
    const std::string status = testsupport::readFile("/proc/self/status");
    const size_t at = status.find("VmSize:");
    return at == std::string::npos ? 0 : rlim_t(std::stoull(status.substr(at + 7))) * 1024;
}

// A decoder that cannot have the memory for a clip's pictures says so: the
// title fails with that cause, not as a file cut short or damaged.
TEST(FailedClip, PicturesTheDecoderHasNoMemoryForAreToldAsSuch)
{
    const fs::path huge = testclips::Make(
        "lane_huge.mp4", testclips::Lavfi("testsrc=s=8000x8000:r=2:d=2") +
                             std::vector<std::string>{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    Timeline tl;
    tl.Add(LevelClip(60, 0.25, 1.0), 0.5);
    tl.Add(huge, 2.0);
    VideoDecoder* video = MTDVideoCreate(tl.doc(), 720, 480, 25, 1);
    ASSERT_NE(video, nullptr);
    video->SeekFrame(5, 1);
    ASSERT_NE(video->GetFrame(), nullptr);
    // Room for a picture of the huge clip (96 MB), not for the several its
    // decoder holds at once.
    rlimit saved{};
    getrlimit(RLIMIT_AS, &saved);
    rlimit lowered = saved;
    lowered.rlim_cur = MappedBytes() + (256u << 20);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &lowered), 0);
    for (int frame = 13; frame < 62 && !SourceFailed(video->GetVideoInfo()); ++frame) {
        video->SeekFrame(frame, 1);
        video->GetFrame();
    }
    setrlimit(RLIMIT_AS, &saved);
    EXPECT_TRUE(SourceFailed(video->GetVideoInfo()));
    const std::string text = win::ToUtf8(Got(MTDGetLastError, video));
    EXPECT_EQ(text.rfind(huge.string() + ": ", 0), 0u) << text;
    EXPECT_NE(text.find("not enough memory to decode its pictures of 8000 x 8000 pixels"), std::string::npos)
        << text;
    MTDVideoDestroy(video);
}

// A clip of a few pictures a second holds its last picture for a whole
// second: it is no clip cut short, and its title is encoded whole.
TEST(FailedClip, ClipsOfFewPicturesASecondAreEncodedWhole)
{
    testsupport::TempDir dir;
    struct Case {
        const char* name;
        const char* rate;
        std::vector<std::string> codec;
        int lastPicture;  // of the clip's six seconds
    } cases[] = {
        {"lane_1fps.mp4", "1", {"-c:v", "libx264", "-pix_fmt", "yuv420p"}, 5},
        {"lane_1fps.mkv", "1", {"-c:v", "ffv1"}, 5},
        {"lane_half_fps.mp4", "1/2", {"-c:v", "libx264", "-pix_fmt", "yuv420p"}, 2},
        {"lane_3fps.avi", "3", {"-c:v", "mpeg4", "-q:v", "2"}, 17},
    };
    const double rate = 30000.0 / 1001.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path clip = testclips::Numbered(c.name, 160, 120, c.rate, 6.0, c.codec);
        Timeline tl;
        tl.Add(clip, 6.0);
        VideoDecoder* video = MTDVideoCreate(tl.doc(), 720, 480, rate, 1);
        AudioDecoder* audio = MTDAudioCreate(tl.doc(), 48000, 2);
        ASSERT_TRUE(video && audio);
        const fs::path out = dir / "slide0.mpg";
        Ending ending;
        EXPECT_EQ(EncodeTitle(video, audio, out, ending), kConvertFinished);
        EXPECT_FALSE(SourceFailed(video->GetVideoInfo())) << win::ToUtf8(Got(MTDGetLastError, video));
        std::error_code ec;
        EXPECT_GT(fs::file_size(out, ec), 100000u);
        MTDVideoDestroy(video);
        MTDAudioDestroy(audio);
        // The title lasts the six seconds the timeline states, to a picture,
        // and the clip's last picture shows to its end.
        auto probe = ProbeFile(out);
        const int frames = std::atoi(probe[VideoKey(probe, "nb_read_frames")].c_str());
        EXPECT_NEAR(frames, std::lround(6.0 * rate), 1);
        Decoded title(out);
        const MediaFrame* last = title.Frame(frames - 1);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(testclips::FrameOfLuma(LumaAt(last, 360, 240)), c.lastPicture);
        fs::remove(out, ec);
    }
}
