// What showing a phone clip upright costs: every picture of a 3-second
// 1920x1080 H.264 clip at 30 frames a second decoded through QZ_DecMgr as
// stored, and the same stream with a display matrix that turns it a quarter
// (the pictures turned to 1080x1920 by the decoder). Reported per picture:
// the wall time and the CPU time of the whole process (the decoder's threads
// included). The target: turning adds at most a quarter to the CPU time a
// picture takes.
//
//   build/bench/reel_decmgr_bench
#include "QZ_DecMgr.h"

#include "WinText.h"

#include "../RunProgram.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <sys/resource.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

double ProcessCpuSeconds()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return bench::CpuSeconds(r);
}


// The stored clip and its turned copy, made once.
const fs::path& Clip(bool turned)
{
    static const fs::path dir = fs::temp_directory_path() / "reel-decmgr-bench";
    static const fs::path stored = dir / "stored.mp4", quarter = dir / "quarter.mp4";
    static const bool made = [] {
        fs::create_directories(dir);
        const std::vector<std::string> quiet{"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
        auto with = [&](std::vector<std::string> args) {
            args.insert(args.begin(), quiet.begin(), quiet.end());
            return bench::RunProgram(args);
        };
        return (fs::exists(stored) ||
                with({"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=3", "-c:v", "libx264",
                      "-preset", "veryfast", "-pix_fmt", "yuv420p", stored.string()})) &&
               (fs::exists(quarter) ||
                with({"-i", stored.string(), "-c", "copy", "-metadata:s:v:0", "rotate=270", quarter.string()}));
    }();
    return made ? (turned ? quarter : stored) : dir;
}

void BM_DecodePictures(benchmark::State& state)
{
    DecInitialize();
    const bool turned = state.range(0) != 0;
    const std::u16string file = win::ToUtf16(Clip(turned).string());
    int pictures = 0;
    const double cpuBefore = ProcessCpuSeconds();
    for (auto _ : state) {
        VideoDecoder* decoder = QVDCreate(file.c_str(), 0, nullptr, nullptr);
        if (!decoder) {
            state.SkipWithError("the clip cannot be made or opened");
            return;
        }
        const int total = decoder->GetVideoInfo()->total_frames;
        for (int n = 0; n < total; ++n, decoder->Step(1))
            if (decoder->GetFrame())
                ++pictures;
        QVDDestroy(decoder);
    }
    state.SetLabel(turned ? "turned a quarter (1080x1920)" : "as stored (1920x1080)");
    // Seconds a picture takes, over every picture of every round.
    state.counters["s/picture"] =
        benchmark::Counter(double(pictures), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["cpu s/picture"] = pictures ? (ProcessCpuSeconds() - cpuBefore) / pictures : 0.0;
}
BENCHMARK(BM_DecodePictures)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
