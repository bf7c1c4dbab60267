// Timelines over real clips for the track source tests.
#pragma once
#include "Fadeworks.h"
#include "EncodeParam.h"
#include "LaneReader.h"
#include "QZ_Converter.h"
#include "QZ_DecMgr.h"
#include "QZ_Timeline.h"
#include "TestClips.h"

#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace lanetest {

inline std::vector<std::string> operator+(std::vector<std::string> a,
                                          const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A lossless 64x48 clip of one luma level and a constant sound level (both
// exact through decoding), `seconds` long at 25 frames per second and 48 kHz
// stereo. A sound shorter than the picture is given by `soundSeconds`.
inline std::filesystem::path LevelClip(int luma, double sound, double seconds = 2.0,
                                       double soundSeconds = -1)
{
    if (soundSeconds < 0)
        soundSeconds = seconds;
    std::string name = "level_" + std::to_string(luma) + "_" + std::to_string(int(sound * 1000)) +
                       "_" + std::to_string(int(seconds * 1000)) + "_" +
                       std::to_string(int(soundSeconds * 1000)) + ".mkv";
    std::string s = std::to_string(sound);
    return testclips::Make(
        name, testclips::Lavfi("nullsrc=s=64x48:r=25:d=" + std::to_string(seconds) +
                               ",geq=lum=" + std::to_string(luma) + ":cb=128:cr=128") +
                  testclips::Lavfi("aevalsrc=" + s + "|" + s + ":s=48000:d=" +
                                   std::to_string(soundSeconds)) +
                  std::vector<std::string>{"-c:v", "ffv1", "-pix_fmt", "yuv420p", "-c:a",
                                           "pcm_s16le"});
}

// A document with clips appended to its main track.
class Timeline {
public:
    Timeline() : doc_(TDCreate()), main_(TDGetTrack(doc_, kTrackMainVideo, 0)) {}
    ~Timeline() { TDDestroy(doc_); }
    Timeline(const Timeline&) = delete;
    Timeline& operator=(const Timeline&) = delete;

    TimelineDocument* doc() const { return doc_; }
    TimelineTrack* main() const { return main_; }

    // Appends a clip of `length` seconds starting `trim` seconds into the file.
    TimelineClip* Add(const std::filesystem::path& file, double length, double trim = 0,
                      TimelineTrack* track = nullptr)
    {
        TimelineClip* clip = TCCreate(kClipVideo);
        TCSetFileName(clip, testclips::Wide(file).c_str());
        TCSetBeginTime(clip, 0, length);
        TCSetPhysicalBegin(clip, trim);
        TTInsertClipIndex(track ? track : main_, clip, -1);
        TCRelease(clip);
        return clip;
    }

    TimelineClip* Fade(TimelineClip* clip, double seconds, const char16_t* id = u"Fade")
    {
        return TTSetClipTailTransID(main_, clip, id, seconds);
    }

private:
    TimelineDocument* doc_;
    TimelineTrack* main_;
};

// Fadeworks with the program folder's plug-ins, for every test of a program.
class FadeworksEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_EQ(TMInitFadeworks(), 1); }
    void TearDown() override { TMUninitFadeworks(); }
};

// What ffprobe says of a file's streams (counting their frames), as flat
// "streams_stream_<n>_<key>" and "format_<key>" values.
inline std::map<std::string, std::string> ProbeFile(const std::filesystem::path& file)
{
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-count_frames", "-show_streams", "-show_format", "-of",
                            "flat=s=_", QString::fromStdString(file.string())});
    probe.waitForFinished(60000);
    std::map<std::string, std::string> values;
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
        int eq = line.indexOf('=');
        if (eq < 0)
            continue;
        std::string v = line.mid(eq + 1).toStdString();
        if (v.size() >= 2 && v.front() == '"')
            v = v.substr(1, v.size() - 2);
        values[line.left(eq).toStdString()] = v;
    }
    return values;
}

// The key of the video stream's value in what ProbeFile answers.
inline std::string VideoKey(const std::map<std::string, std::string>& probe, const std::string& key)
{
    for (int i = 0; i < 4; ++i) {
        const std::string k = "streams_stream_" + std::to_string(i) + "_";
        auto it = probe.find(k + "codec_type");
        if (it != probe.end() && it->second == "video")
            return k + key;
    }
    return "missing";
}

// Encodes a timeline's pictures and sound into a 4:3 DVD title at `out`, as
// a job does; answers how the encode ended (kConvertFinished, or -1 when it
// did not start).
inline int EncodeDvdTitle(TimelineDocument* doc, bool pal, const std::filesystem::path& out)
{
    VideoDecoder* video = MTDVideoCreate(doc, 720, pal ? 576 : 480, pal ? 25.0 : 30000.0 / 1001, 1);
    AudioDecoder* audio = MTDAudioCreate(doc, 48000, 2);
    int end = -1;
    void* enc = video && audio && MTDVideoSetAspect(video, kAspect4x3) == 1 ? QECreate(video, audio) : nullptr;
    EncodeParam param = MakeDvdEncodeParam({pal, kAspect4x3, kFourCC_AC3, 6000000, 7200000, 192000});
    if (enc && QESetOutputFile(enc, testclips::Wide(out).c_str()) == 1 && QESetEncodeParam(enc, &param) == 1 &&
        QEStart(enc, 0.0, 0.0, nullptr, nullptr, nullptr) == 0)
        end = QEWaitForEnd(enc, -1);
    if (enc)
        QEDestroy(enc);
    MTDVideoDestroy(video);
    MTDAudioDestroy(audio);
    return end;
}

// Picture k of an encoded title, through the decoder library.
struct Decoded {
    VideoDecoder* dec;
    explicit Decoded(const std::filesystem::path& file)
        : dec(QVDCreate(testclips::Wide(file).c_str(), 0, nullptr, nullptr))
    {
    }
    ~Decoded() { QVDDestroy(dec); }
    Decoded(const Decoded&) = delete;
    Decoded& operator=(const Decoded&) = delete;
    const MediaFrame* Frame(int k)
    {
        if (!dec)
            return nullptr;
        dec->SeekFrame(k, 1);
        return dec->GetFrame();
    }
};

inline int LumaAt(const MediaFrame* f, int x, int y)
{
    return f->video.y[size_t(y) * f->video.strideY + x];
}

// Source pictures that tell their number in eight bars across, lowest bit
// left (white for 1, black for 0), wide enough to read back from a title.
constexpr int kNumberBars = 8;

// A lavfi graph of such pictures at `rate` for `seconds`.
inline std::string NumberedBars(const std::string& rate, double seconds)
{
    return "nullsrc=s=320x240:r=" + rate + ":d=" + std::to_string(seconds) +
           ",geq=lum='if(mod(floor(N/pow(2\\,floor(X*" + std::to_string(kNumberBars) +
           "/W)))\\,2)\\,235\\,16)':cb=128:cr=128,format=yuv420p";
}

// The number a picture of NumberedBars shows; -1 when a bar is neither black
// nor white.
inline int NumberOf(const MediaFrame* f)
{
    int number = 0;
    for (int bit = 0; bit < kNumberBars; ++bit) {
        const int x = (2 * bit + 1) * f->video.width / (2 * kNumberBars);
        const int luma = LumaAt(f, x, f->video.height / 2);
        if (luma > 60 && luma < 190)
            return -1;
        number |= (luma >= 190) << bit;
    }
    return number;
}

} // namespace lanetest
