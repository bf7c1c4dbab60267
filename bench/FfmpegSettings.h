// The settings of ffmpeg's MPEG-2 encoder that the benchmarks measure our
// titles against, each given after "-target ntsc-dvd" / "pal-dvd". The target
// alone gives the encoder no B-pictures and the simple macroblock decision.
// REEL_FFMPEG_SETTINGS names the set a benchmark's ffmpeg runs at where it
// runs at one (the road's tools, the speed of one title): "strong" (the
// default) or a set's name.
#pragma once
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

struct FfmpegSettings {
    const char* name;
    const char* shows;
    std::vector<std::string> args;  // after -target
};

inline const FfmpegSettings& PlainTarget()
{
    static const FfmpegSettings s{"plain", "-target alone: no B-pictures, simple macroblock decision", {}};
    return s;
}

// Two B-pictures between anchors, trellis quantisation, rate-distortion
// macroblock decision.
inline const FfmpegSettings& BPicturesTrellis()
{
    static const FfmpegSettings s{"b2-trellis", "2 B-pictures, trellis, rate-distortion decision",
                                  {"-bf", "2", "-trellis", "1", "-mbd", "2"}};
    return s;
}

// Rate-distortion macroblock decision with the full trellis search and the
// Hadamard (SATD) comparison in the motion search, no B-pictures.
inline const FfmpegSettings& RdSatd()
{
    static const FfmpegSettings s{"rd-satd", "rate-distortion decision, full trellis, SATD motion compare",
                                  {"-mbd", "rd", "-trellis", "2", "-cmp", "2", "-subcmp", "2"}};
    return s;
}

// The strong sets: the quality benchmark's second anchor is, at each of its
// rows, the better of the two at our title's size.
inline std::vector<const FfmpegSettings*> StrongSettings()
{
    return {&BPicturesTrellis(), &RdSatd()};
}

// The better of the strong sets over the quality benchmark's clips (the one
// ahead at equal size on most of its rows): the road's tools and the speed
// benchmark run at it.
inline const FfmpegSettings& Strong()
{
    return BPicturesTrellis();
}

// The set REEL_FFMPEG_SETTINGS names ("strong" or empty: Strong()); null
// for a name no set has.
inline const FfmpegSettings* ChosenSettings()
{
    const char* chosen = std::getenv("REEL_FFMPEG_SETTINGS");
    const std::string name = chosen ? chosen : "";
    if (name.empty() || name == "strong")
        return &Strong();
    for (const FfmpegSettings* s : {&PlainTarget(), &BPicturesTrellis(), &RdSatd()})
        if (name == s->name)
            return s;
    return nullptr;
}

} // namespace bench
