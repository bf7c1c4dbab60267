// A 60-second 1280x720 30 fps H.264 clip on one timeline, encoded to a 16:9
// NTSC DVD title through the track sources and the conversion engine, against
// the ffmpeg program's "-target ntsc-dvd -aspect 16:9" on the same file in the
// same run. Each encode runs in a process of its own so that its peak memory
// can be told apart; the time and peak-memory ratios are printed, and beside
// them the PSNR of both titles against the source scaled the same way (the
// whole 720x480 picture, shown at 16:9), so that speed is never bought with
// picture quality.
#include "Fadeworks.h"
#include "LaneReader.h"
#include "QZ_Converter.h"
#include "QZ_Timeline.h"

#include "WinText.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr double kNtscRate = 30000.0 / 1001.0;

struct RunResult {
    bool ok = false;
    double seconds = 0;
    double peakMb = 0;
};

// Runs a program to its end: wall time and the child's own peak memory.
RunResult Run(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return {};
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    RunResult r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.peakMb = usage.ru_maxrss / 1024.0;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

const fs::path& WorkDir()
{
    static fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("lanereader_bench_" + std::to_string(getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

fs::path Clip()
{
    static fs::path clip = [] {
        fs::path p = WorkDir() / "clip60.mp4";
        Run({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
             "testsrc2=s=1280x720:r=30:d=60", "-f", "lavfi", "-i", "sine=f=440:r=44100:d=60",
             "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac",
             "-ac", "2", p.string()});
        return p;
    }();
    return clip;
}

EncodeParam NtscWideDvd()
{
    return MakeDvdEncodeParam({false, kAspect16x9, kFourCC_AC3, 6000000, 9000000, 448000});
}

// Per-picture PSNR (all planes) of a title against the source brought to the
// title's picture size and rate, both from their first pictures. The rate
// conversion picks the earlier or the later of two neighbouring source
// pictures: `round` names which ("down" or "up").
std::vector<double> PsnrPerPicture(const fs::path& title, const fs::path& source,
                                   const std::string& round)
{
    const fs::path stats = WorkDir() / ("psnr_" + round + ".txt");
    const std::string graph = "[0:v]setpts=PTS-STARTPTS[t];[1:v]fps=30000/1001:round=" + round +
                              ",scale=720:480:flags=bicubic,setpts=PTS-STARTPTS[s];"
                              "[t][s]psnr=stats_file=" + stats.string();
    std::vector<double> values;
    if (!Run({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-i", title.string(),
              "-i", source.string(), "-lavfi", graph, "-an", "-f", "null", "-"})
             .ok)
        return values;
    std::ifstream in(stats);
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find("psnr_avg:");
        if (at != std::string::npos)
            values.push_back(std::min(99.0, std::atof(line.c_str() + at + 9)));
    }
    return values;
}

// Mean PSNR of a title against the scaled source, each picture against the
// neighbouring source picture it shows (whichever way its encoder rounded
// the rate conversion); 0 when ffmpeg cannot tell.
double Psnr(const fs::path& title, const fs::path& source)
{
    const std::vector<double> down = PsnrPerPicture(title, source, "down");
    const std::vector<double> up = PsnrPerPicture(title, source, "up");
    const size_t n = std::min(down.size(), up.size());
    double sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += std::max(down[i], up[i]);
    return n ? sum / double(n) : 0;
}

// The encode of the child process: one clip on a timeline, through the
// track sources into the conversion engine.
int EncodeTitle(const std::string& clip, const std::string& out)
{
    TMInitFadeworks();
    TimelineDocument* doc = TDCreate();
    TimelineClip* c = TCCreate(kClipVideo);
    TCSetFileName(c, win::ToUtf16(clip).c_str());
    TCSetBeginTime(c, 0, 60.0);
    TCSetClipVideoWidth(c, 1280);
    TCSetClipVideoHeight(c, 720);
    TTInsertClipIndex(TDGetTrack(doc, kTrackMainVideo, 0), c, -1);
    TCRelease(c);
    VideoDecoder* video = MTDVideoCreate(doc, 720, 480, kNtscRate, 1);
    MTDVideoSetAspect(video, kAspect16x9);
    AudioDecoder* audio = MTDAudioCreate(doc, 48000, 2);
    void* enc = QECreate(video, audio);
    EncodeParam param = NtscWideDvd();
    QESetOutputFile(enc, win::ToUtf16(out).c_str());
    QESetEncodeParam(enc, &param);
    int status = QEStart(enc, 0, 0, nullptr, nullptr, nullptr) == 0 ? QEWaitForEnd(enc, -1) : -1;
    QEDestroy(enc);
    MTDVideoDestroy(video);
    MTDAudioDestroy(audio);
    TDDestroy(doc);
    TMUninitFadeworks();
    return status == kConvertFinished ? 0 : 1;
}

std::string Self()
{
    return fs::read_symlink("/proc/self/exe").string();
}

void BM_TitleThroughLaneReaderVsFfmpeg(benchmark::State& state)
{
    const fs::path clip = Clip();
    for (auto _ : state) {
        const fs::path theirs = WorkDir() / "ffmpeg.mpg", mine = WorkDir() / "lanereader.mpg";
        RunResult ffmpeg = Run({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                "-i", clip.string(), "-target", "ntsc-dvd", "-aspect", "16:9",
                                theirs.string()});
        RunResult ours = Run({Self(), "--encode-title", clip.string(), mine.string()});
        if (!ffmpeg.ok || !ours.ok) {
            state.SkipWithError("an encode failed");
            break;
        }
        const double ourPsnr = Psnr(mine, clip), ffmpegPsnr = Psnr(theirs, clip);
        state.SetIterationTime(ours.seconds);
        state.counters["ours_s"] = ours.seconds;
        state.counters["ffmpeg_s"] = ffmpeg.seconds;
        state.counters["time_ratio"] = ours.seconds / ffmpeg.seconds;
        state.counters["ours_peak_MB"] = ours.peakMb;
        state.counters["ffmpeg_peak_MB"] = ffmpeg.peakMb;
        state.counters["memory_ratio"] = ours.peakMb / ffmpeg.peakMb;
        state.counters["ours_psnr_dB"] = ourPsnr;
        state.counters["ffmpeg_psnr_dB"] = ffmpegPsnr;
        std::printf("time: %.2f s against ffmpeg %.2f s, ratio %.2f (goal <= 1.20); "
                    "peak memory: %.0f MB against %.0f MB, ratio %.2f; "
                    "PSNR against the scaled source: %.2f dB against ffmpeg %.2f dB\n",
                    ours.seconds, ffmpeg.seconds, ours.seconds / ffmpeg.seconds, ours.peakMb,
                    ffmpeg.peakMb, ours.peakMb / ffmpeg.peakMb, ourPsnr, ffmpegPsnr);
    }
}
BENCHMARK(BM_TitleThroughLaneReaderVsFfmpeg)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--encode-title") == 0)
        return EncodeTitle(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(WorkDir(), ec);
    return 0;
}
