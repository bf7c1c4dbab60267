// The clips the clip edit tests play and encode, made once per test program.
#pragma once
#include "TestClips.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace cliptest {

// 320 x 240 at 25 frames a second, 4 s: the left half dark (Y 40), the right
// half telling its frame number n as Y 100 + n; a tone beside it. Lossless,
// so a crop or a trim shows in the levels.
inline std::filesystem::path SplitClip()
{
    auto args = testclips::Lavfi("nullsrc=s=320x240:r=25:d=4,geq=lum='if(lt(X,160),40,100+N)':cb=128:cr=128");
    auto tone = testclips::Lavfi("sine=f=440:r=48000:d=4");
    args.insert(args.end(), tone.begin(), tone.end());
    args.insert(args.end(), {"-c:v", "ffv1", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le", "-ac", "2"});
    return testclips::Make("split.mkv", args);
}

// The split clip's picture with an English subtitle track over its first
// second, for the subtitle page.
inline std::filesystem::path SubtitledClip()
{
    const auto srt = testclips::Folder() / "words.srt";
    std::ofstream(srt) << "1\n00:00:00,200 --> 00:00:01,000\nWords\n\n";
    auto args = testclips::Lavfi("nullsrc=s=320x240:r=25:d=4,geq=lum='if(lt(X,160),40,100+N)':cb=128:cr=128");
    args.insert(args.end(), {"-i", srt.string(), "-map", "0", "-map", "1", "-c:v", "ffv1", "-pix_fmt", "yuv420p",
                             "-c:s", "srt", "-metadata:s:s:0", "language=eng"});
    return testclips::Make("subtitled.mkv", args);
}

} // namespace cliptest
