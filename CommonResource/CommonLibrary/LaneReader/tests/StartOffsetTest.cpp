// Clips whose sound and pictures begin apart, in every way a container
// carries it, made into DVD titles through the whole road (timeline, track
// sources, conversion engine): each title picture is the source picture of
// its time, and the sound keeps its place against the pictures.
#include "QZ_Converter.h"
#include "QZ_DecMgr.h"
#include "TimelineFixture.h"

#include "TestSupport.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

using namespace lanetest;

namespace {

struct Norm {
    const char* name;
    bool pal;
    const char* rate;
    double fps;
};

const Norm kNorms[] = {{"PAL", true, "25", 25.0}, {"NTSC", false, "30000/1001", 30000.0 / 1001}};

[[maybe_unused]] auto* const kFadeworks =
    ::testing::AddGlobalTestEnvironment(new FadeworksEnvironment);

// A clip kind: made by ffmpeg with these container and codec options, its
// pictures beginning `videoLate` seconds after its sound, or its sound
// `soundLate` seconds after its pictures (offsets of the inputs, rounded to
// whole frames).
struct Kind {
    const char* what;
    const char* tag;
    const char* extension;
    double videoLate, soundLate;
    std::vector<std::string> options;
};

// A clip of one kind at a norm's rate, in frames: the pictures begin `lead`
// frames after the sound or the sound `soundLead` frames after the pictures,
// a tone starts with picture `marked` of the source, and both end `seconds`
// after the later one begins.
std::filesystem::path MakeClip(const Kind& kind, const Norm& norm, int lead, int soundLead, int marked,
                               double seconds)
{
    const double videoAt = lead / norm.fps, soundAt = soundLead / norm.fps;
    const double tone = (lead + marked) / norm.fps - soundAt;  // on the sound's clock
    std::ostringstream sound;
    sound << "aevalsrc='0.5*sin(2*PI*1000*t)*gte(t\\," << tone << ")':s=48000:c=stereo:d="
          << seconds + videoAt;
    std::vector<std::string> args;
    auto input = [&](double offset, const std::string& graph) {
        if (offset > 0)
            args.insert(args.end(), {"-itsoffset", std::to_string(offset)});
        args = args + testclips::Lavfi(graph);
    };
    input(videoAt, NumberedBars(norm.rate, seconds + soundAt));
    input(soundAt, sound.str());
    return testclips::Make(std::string("start_") + kind.tag + "_" + norm.name + "." + kind.extension,
                           args + kind.options);
}

// Seconds into a title where its tone starts; -1 when it never does.
double ToneStart(const std::filesystem::path& title)
{
    AudioDecoder* sound = QADCreate(testclips::Wide(title).c_str(), 0, nullptr, nullptr);
    if (!sound)
        return -1;
    const QZAudioInfo* info = sound->GetAudioInfo();
    double at = -1, heard = 0;
    while (const MediaFrame* chunk = sound->GetChunk()) {
        const auto* s = reinterpret_cast<const int16_t*>(chunk->audio.samples);
        const int n = chunk->audio.length / (2 * info->channels);
        for (int i = 0; i < n && at < 0; ++i)
            if (std::abs(s[i * info->channels]) > 8000)
                at = heard + double(i) / info->sample_rate;
        heard += double(n) / info->sample_rate;
        if (at >= 0)
            break;
    }
    QADDestroy(sound);
    return at;
}

const Kind kKinds[] = {
    {"WebM, VP9 with Opus (its pre-skip starts the file 7 ms before the pictures)", "opus", "webm", 0,
     0, {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-b:v", "2M", "-c:a", "libopus"}},
    {"MP4 whose edit lists start the pictures half a second after the sound", "edit", "mp4", 0.48, 0,
     {"-copyts", "-c:v", "libx264", "-bf", "2", "-preset", "veryfast", "-c:a", "aac"}},
    {"transport stream whose pictures start a third of a second after the sound", "late", "ts", 0.32,
     0, {"-c:v", "mpeg2video", "-q:v", "2", "-c:a", "mp2", "-f", "mpegts"}},
    {"Matroska whose pictures start a second after the sound", "second", "mkv", 1.0, 0,
     {"-c:v", "libx264", "-preset", "veryfast", "-c:a", "aac"}},
    {"Matroska whose sound starts six seconds after the pictures", "mute", "mkv", 0, 6.0,
     {"-c:v", "libx264", "-preset", "veryfast", "-c:a", "aac"}},
};

} // namespace

TEST(StartOffset, EachTitlePictureIsTheSourcePictureOfItsTimeAndTheSoundKeepsItsPlace)
{
    testsupport::TempDir dir;
    for (const Norm& norm : kNorms)
        for (const Kind& kind : kKinds) {
            SCOPED_TRACE(std::string(norm.name) + ", " + kind.what);
            const int lead = int(std::lround(kind.videoLate * norm.fps));
            const int soundLead = int(std::lround(kind.soundLate * norm.fps));
            // The tone starts with the sound, and at least 0.8 s into the
            // pictures; the title goes on for a second after it.
            const int marked = std::max(soundLead, int(std::lround(0.8 * norm.fps)));
            const double length = (lead + marked) / norm.fps + 1.0;
            const auto clip = MakeClip(kind, norm, lead, soundLead, marked, length + 0.5);
            ASSERT_FALSE(clip.empty());

            Timeline tl;
            tl.Add(clip, length);
            const auto out = dir / (std::string(norm.name) + "_" + kind.tag + ".mpg");
            ASSERT_EQ(EncodeDvdTitle(tl.doc(), norm.pal, out), kConvertFinished);

            // Each picture: the first source picture until the pictures
            // begin, then one source picture after the other.
            Decoded title(out);
            ASSERT_NE(title.dec, nullptr);
            const int frames = int(length * norm.fps);
            std::ostringstream wrong;
            title.dec->SeekFrame(0, 1);
            for (int n = 0; n < frames; ++n, title.dec->Step(1)) {
                const MediaFrame* f = title.dec->GetFrame();
                const int shown = f ? NumberOf(f) : -2;
                if (shown != std::max(0, n - lead))
                    wrong << " " << n << ": " << shown;
            }
            EXPECT_EQ(wrong.str(), "") << "title pictures that show another source picture than "
                                          "the one of their time (title picture: source picture)";

            // The tone starts with the marked picture: not before it, and
            // less than a frame after it (a first picture that begins part
            // of a frame into its slot is shown from the slot on, and the
            // title's sound keeps its encoder's start of 256 samples).
            const double picture = (lead + marked) / norm.fps;
            const double tone = ToneStart(out);
            EXPECT_GE(tone - picture, -0.006) << "the tone at " << tone << " s, its picture at " << picture << " s";
            EXPECT_LT(tone - picture, 1 / norm.fps) << "the tone at " << tone << " s, its picture at " << picture << " s";
        }
}
