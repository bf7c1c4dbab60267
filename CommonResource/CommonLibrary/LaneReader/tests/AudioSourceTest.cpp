// The audio source over documents of real clips with constant sound levels,
// so that every sample tells where it came from.
#include "TimelineFixture.h"

#include <cmath>
#include <map>

using namespace lanetest;

namespace {

// Owns a 48 kHz stereo source for one test. Declare it after its Timeline, so that it is destroyed
// before the document it reads.
struct Audio {
    AudioDecoder* a;
    Audio(TimelineDocument* doc) : a(MTDAudioCreate(doc, 48000, 2)) {}
    ~Audio() { MTDAudioDestroy(a); }
};

// A stretch of equal samples: its level and length in seconds.
struct Stretch {
    int level;
    double seconds;
    // Lets EXPECT_EQ compare whole lists of stretches: levels must match exactly, lengths only
    // nearly.
    bool operator==(const Stretch& o) const
    {
        // Clips are found with a slack of 1 ms at their ends.
        return level == o.level && std::abs(seconds - o.seconds) < 0.0011;
    }
};

// GoogleTest uses this to print the stretches when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Stretch& r)
{
    return os << "{" << r.level << ", " << r.seconds << "}";
}

// Reads the whole sound; checks stamps and durations on the way.
struct Reading {
    std::vector<Stretch> runs;
    std::vector<double> durations;  // of each block, seconds
    double total = 0;
};

// Starts at the source's present position, so it also serves after a Seek. Equal samples are
// joined across block borders, which keeps the expected stretches independent of how the source
// divides its blocks.
Reading ReadAll(AudioDecoder* a)
{
    Reading r;
    // The position before a block is read must be that block's stamp, in units of 100 ns; the
    // check allows 2 units for rounding.
    int64_t expectStamp = int64_t(a->GetPos() * 1e7);
    while (const MediaFrame* chunk = a->GetChunk()) {
        EXPECT_EQ(chunk->kind, kMediaFrameAudio);
        EXPECT_EQ(chunk->timestamp, chunk->timestamp2);
        EXPECT_NEAR(double(chunk->timestamp), double(expectStamp), 2.0);
        // A stereo sample frame is two 16-bit values, 4 bytes.
        const int samples = chunk->audio.length / 4;
        EXPECT_EQ(chunk->duration, int64_t(samples) * 10000000 / 48000);
        const auto* s = reinterpret_cast<const int16_t*>(chunk->audio.samples);
        for (int i = 0; i < samples; ++i) {
            EXPECT_EQ(s[2 * i], s[2 * i + 1]);
            if (r.runs.empty() || r.runs.back().level != s[2 * i])
                r.runs.push_back({s[2 * i], 0});
            r.runs.back().seconds += 1.0 / 48000;
        }
        r.durations.push_back(samples / 48000.0);
        r.total += samples / 48000.0;
        expectStamp = int64_t(a->GetPos() * 1e7);
        // Ends the loop for a source that never returns null; the timelines here last only a few
        // seconds.
        if (r.total > 60)
            break;
    }
    return r;
}

// Levels are fractions of 32768, and where both clips sound the samples read 8192 + 4096 = 12288.
const int16_t kA = 8192;  // 0.25
const int16_t kB = 4096;  // 0.125

} // namespace

TEST(AudioSource, InfoAndNothingWithoutClips)
{
    Timeline tl;
    tl.Add(LevelClip(10, 0.25), 1.5);
    Audio src(tl.doc());
    ASSERT_NE(src.a, nullptr);
    QZAudioInfo* info = src.a->GetAudioInfo();
    EXPECT_EQ(info->sample_rate, 48000);
    EXPECT_EQ(info->channels, 2);
    EXPECT_EQ(info->bitspersample, 16);
    // 48000 samples x 2 channels x 2 bytes.
    EXPECT_EQ(info->bytespersecond, 192000);
    EXPECT_DOUBLE_EQ(info->length, 1.5);
    EXPECT_EQ(src.a->Reserved7(), nullptr);

    Timeline empty;
    Audio none(empty.doc());
    ASSERT_NE(none.a, nullptr);
    // A document without clips still gets a source, but it ends at once and finds no clip to seek
    // to.
    EXPECT_EQ(none.a->GetChunk(), nullptr);
    EXPECT_EQ(none.a->Seek(0.0), -1.0);
}

TEST(AudioSource, ATransitionMixesBothClipsAndTheLengthMatchesTheDocument)
{
    Timeline tl;
    TimelineClip* a = tl.Add(LevelClip(10, 0.25), 2.0);
    tl.Add(LevelClip(20, 0.125), 2.0);
    tl.Fade(a, 1.0);
    // The fade overlaps the clips by its length: 2 + 2 - 1 = 3 s, with the second clip starting at
    // 1.0 s.
    ASSERT_DOUBLE_EQ(TDGetLength(tl.doc()), 3.0);
    Audio src(tl.doc());
    Reading r = ReadAll(src.a);
    // The last stretch being a full second shows that the second clip's sound read during the mix
    // is neither repeated nor lost.
    EXPECT_EQ(r.runs, (std::vector<Stretch>{{kA, 1.0}, {kA + kB, 1.0}, {kB, 1.0}}));
    EXPECT_NEAR(r.total, 3.0, 1e-9);
    EXPECT_NEAR(src.a->GetPos(), 3.0, 1e-9);
}

TEST(AudioSource, TheMixIsLimited)
{
    Timeline tl;
    TimelineClip* a = tl.Add(LevelClip(10, 0.75), 1.0);
    tl.Add(LevelClip(20, 0.75), 1.0);
    tl.Fade(a, 0.5);
    Audio src(tl.doc());
    Reading r = ReadAll(src.a);
    ASSERT_EQ(r.runs.size(), 3u);
    // Each clip is at 24576, so the sum of 49152 must stop at the limit instead of wrapping to a
    // negative value.
    EXPECT_EQ(r.runs[1].level, 32767);
    EXPECT_NEAR(r.runs[1].seconds, 0.5, 0.0011);
}

TEST(AudioSource, SoundEndingEarlyIsFilledWithShortSilences)
{
    Timeline tl;
    // The clip lasts 1.0 s but its sound stops at 0.88 s, leaving 0.12 s to fill.
    tl.Add(LevelClip(10, 0.25, 1.0, 0.88), 1.0);
    tl.Add(LevelClip(20, 0.125), 0.5);
    Audio src(tl.doc());
    Reading r = ReadAll(src.a);
    EXPECT_EQ(r.runs, (std::vector<Stretch>{{kA, 0.88}, {0, 0.12}, {kB, 0.5}}));
    // The silence comes as blocks of 0.05, 0.05 and 0.02 s; a 0.05 s block
    // at 48 kHz stereo is 9600 bytes.
    std::vector<double> silences;
    double at = 0;
    for (double d : r.durations) {
        // Picks the blocks that start within the silent part; the small slack absorbs the error of
        // adding up doubles.
        if (at >= 0.88 - 1e-9 && at < 1.0 - 1e-9)
            silences.push_back(d);
        at += d;
    }
    ASSERT_EQ(silences.size(), 3u);
    EXPECT_NEAR(silences[0], 0.05, 1e-9);
    EXPECT_NEAR(silences[1], 0.05, 1e-9);
    EXPECT_NEAR(silences[2], 0.02, 1e-9);
}

TEST(AudioSource, AGapBetweenClipsIsSilenceAndTheNextClipFollows)
{
    Timeline tl;
    tl.Add(LevelClip(10, 0.25), 1.0);
    TimelineClip* b = tl.Add(LevelClip(20, 0.125), 1.0);
    // Moves the second clip from 1.0 s to 1.5 s, which opens a gap of half a second.
    TCSetBeginTime(b, 1.5, 1.0);
    Audio src(tl.doc());
    Reading r = ReadAll(src.a);
    EXPECT_EQ(r.runs, (std::vector<Stretch>{{kA, 1.0}, {0, 0.5}, {kB, 1.0}}));
    // Seeking into the gap finds nothing and leaves the position.
    EXPECT_EQ(src.a->Seek(0.5), 0.5);
    EXPECT_EQ(src.a->Seek(1.2), -1.0);
    EXPECT_DOUBLE_EQ(src.a->GetPos(), 0.5);
    EXPECT_EQ(src.a->Seek(2.0), 2.0);
    Reading rest = ReadAll(src.a);
    // The second clip runs from 1.5 s to 2.5 s, so half a second is left after 2.0 s.
    EXPECT_EQ(rest.runs, (std::vector<Stretch>{{kB, 0.5}}));
}

TEST(AudioSource, MutedClipsAndVolumes)
{
    Timeline tl;
    TimelineClip* a = tl.Add(LevelClip(10, 0.25), 0.5);
    TimelineClip* b = tl.Add(LevelClip(20, 0.125), 0.5);
    TCSetAudioMute(a, -1);
    TCSetVolume(b, 200);
    Audio src(tl.doc());
    Reading r = ReadAll(src.a);
    // A volume of 200 doubles the level, and the muted clip still takes up its full time as
    // silence.
    EXPECT_EQ(r.runs, (std::vector<Stretch>{{0, 0.5}, {2 * kB, 0.5}}));
}

TEST(AudioSource, SeekingInsideATransitionMixesFromThere)
{
    Timeline tl;
    TimelineClip* a = tl.Add(LevelClip(10, 0.25), 2.0);
    tl.Add(LevelClip(20, 0.125), 2.0);
    tl.Fade(a, 1.0);
    Audio src(tl.doc());
    EXPECT_EQ(src.a->Seek(1.5), 1.5);
    Reading r = ReadAll(src.a);
    // The transition covers 1.0 s to 2.0 s, so half of it is left. The next clip must join at its
    // matching point, not at its start.
    EXPECT_EQ(r.runs, (std::vector<Stretch>{{kA + kB, 0.5}, {kB, 1.0}}));
    // Back again, before the transition.
    EXPECT_EQ(src.a->Seek(0.25), 0.25);
    // The source has been read to its end by now, so this also checks that nothing left from that
    // run gets into the sound after the seek.
    r = ReadAll(src.a);
    EXPECT_EQ(r.runs, (std::vector<Stretch>{{kA, 0.75}, {kA + kB, 1.0}, {kB, 1.0}}));
}

TEST(AudioSource, AClipWithoutSoundIsSilence)
{
    Timeline tl;
    // Encoded with a video stream only, so this clip has no sound to decode.
    auto silentFile = testclips::Numbered("lane_nosound.mkv", 64, 48, "25", 1.0, {"-c:v", "ffv1"});
    tl.Add(LevelClip(10, 0.25), 0.5);
    tl.Add(silentFile, 0.6);
    tl.Add(LevelClip(20, 0.125), 0.5);
    Audio src(tl.doc());
    Reading r = ReadAll(src.a);
    // Silence fills just the 0.6 s the clip takes on the timeline, so the third clip starts on
    // time at 1.1 s.
    EXPECT_EQ(r.runs, (std::vector<Stretch>{{kA, 0.5}, {0, 0.6}, {kB, 0.5}}));
    EXPECT_NEAR(r.total, 1.6, 1e-9);
}
