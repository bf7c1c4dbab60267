// One title through the track sources and the conversion engine against the
// ffmpeg program, on a 30-second 1280x720 H.264 clip at 30000/1001 frames per
// second made to a 16:9 NTSC DVD title. At that rate each title picture comes
// from exactly one source picture (the same one for both encoders), so the
// quality is measured frame-accurately: picture k of a title against source
// picture k scaled to 720x480.
//
// BM_TitleSpeed: both encoders at the DVD target ("-target ntsc-dvd": 6000
// kbit/s average, 9000 peak, AC-3 448 kbit/s), each in a process of its own,
// in interleaved pairs whose order turns each round; the medians of the
// wall-time, CPU-time and peak-memory ratios.
//
// BM_TitleQualityAtEqualSize: the pictures alone, both encoders at 2000, 3000
// and 4500 kbit/s average (9000 peak; the clip needs no more than about 4700
// at any setting); for each the bits each encoder really
// spent and the PSNR (all planes) it reached. From the two curves: our PSNR
// at ffmpeg's size, and the rate we need for ffmpeg's PSNR.
//
//   build/bench/reel_lanereader_bench                       # both
//   build/bench/reel_lanereader_bench --benchmark_filter=Quality
// REEL_TITLE_ROUNDS sets the speed rounds (default 3).
#include "../Median.h"
#include "Fadeworks.h"
#include "LaneReader.h"
#include "QZ_Converter.h"
#include "QZ_Timeline.h"

#include "WinText.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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

using bench::Median;

constexpr double kNtscRate = 30000.0 / 1001.0;
constexpr int kSeconds = 30;
const int kRates[] = {2000, 3000, 4500};  // kbit/s, average (this clip needs no more)

struct RunResult {
    bool ok = false;
    double seconds = 0;
    double cpu = 0;
    double peakMb = 0;
};

double Seconds(const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; }

// Runs a program to its end (its output to `log`, or nowhere): wall time,
// CPU time and the child's own peak memory.
RunResult Run(const std::vector<std::string>& args, const std::string& log = "/dev/null")
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int err = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0)
        return {};
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    RunResult r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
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
        fs::path p = WorkDir() / "clip.mp4";
        const std::string d = std::to_string(kSeconds);
        Run({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
             "testsrc2=s=1280x720:r=30000/1001:d=" + d, "-f", "lavfi", "-i", "sine=f=440:r=44100:d=" + d, "-c:v",
             "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "2", p.string()});
        return p;
    }();
    return clip;
}

// Mean PSNR (all planes) of a title, picture k against source picture k
// brought to 720x480; 0 when ffmpeg cannot tell or pictures are missing.
double Psnr(const fs::path& title, const fs::path& source)
{
    const fs::path stats = WorkDir() / "psnr.txt";
    fs::remove(stats);
    const std::string graph = "[0:v]setpts=N*1001/30000/TB[t];"
                              "[1:v]scale=720:480:flags=bicubic,setpts=N*1001/30000/TB[s];"
                              "[t][s]psnr=stats_file=" + stats.string();
    if (!Run({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-i", title.string(), "-i",
              source.string(), "-lavfi", graph, "-an", "-f", "null", "-"})
             .ok)
        return 0;
    std::ifstream in(stats);
    double sum = 0;
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find("psnr_avg:");
        if (at != std::string::npos) {
            sum += std::min(99.0, std::atof(line.c_str() + at + 9));
            ++n;
        }
    }
    // Every picture of the title (30 s at 30000/1001: 900 pictures) has its source picture.
    if (n < int(kSeconds * kNtscRate)) {
        std::fprintf(stderr, "%s: only %d pictures compared\n", title.c_str(), n);
        return 0;
    }
    return sum / n;
}

// The bits of the title's video stream per second, in kbit/s.
double VideoKbps(const fs::path& title)
{
    const fs::path sizes = WorkDir() / "sizes.txt";
    if (!Run({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "packet=size", "-of", "csv=p=0",
              title.string()},
             sizes.string())
             .ok)
        return 0;
    std::ifstream in(sizes);
    double bytes = 0;
    for (std::string line; std::getline(in, line);)
        bytes += std::atof(line.c_str());
    return bytes * 8 / 1000 / kSeconds;
}

// The encode of the child process: one clip on a timeline, through the
// track sources into the conversion engine; rate 0 is the DVD target with
// sound, else the pictures alone at that average rate.
int EncodeTitle(const std::string& clip, const std::string& out, int rateKbps)
{
    TMInitFadeworks();
    TimelineDocument* doc = TDCreate();
    TimelineClip* c = TCCreate(kClipVideo);
    TCSetFileName(c, win::ToUtf16(clip).c_str());
    TCSetBeginTime(c, 0, kSeconds);
    TCSetClipVideoWidth(c, 1280);
    TCSetClipVideoHeight(c, 720);
    TTInsertClipIndex(TDGetTrack(doc, kTrackMainVideo, 0), c, -1);
    TCRelease(c);
    VideoDecoder* video = MTDVideoCreate(doc, 720, 480, kNtscRate, 1);
    MTDVideoSetAspect(video, kAspect16x9);
    AudioDecoder* audio = rateKbps ? nullptr : MTDAudioCreate(doc, 48000, 2);
    void* enc = QECreate(video, audio);
    EncodeParam param = MakeDvdEncodeParam(
        {false, kAspect16x9, kFourCC_AC3, rateKbps ? rateKbps * 1000 : 6000000, 9000000, 448000});
    param.bAudioDisable = rateKbps ? 1 : 0;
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

RunResult Ours(const fs::path& out, int rateKbps = 0)
{
    return Run({Self(), "--encode-title", Clip().string(), out.string(), std::to_string(rateKbps)});
}

RunResult Ffmpeg(const fs::path& out, int rateKbps = 0)
{
    std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i",
                                     Clip().string(), "-target", "ntsc-dvd", "-aspect", "16:9"};
    if (rateKbps)
        args.insert(args.end(), {"-an", "-b:v", std::to_string(rateKbps) + "k"});
    args.push_back(out.string());
    return Run(args);
}

int Rounds()
{
    const char* r = std::getenv("REEL_TITLE_ROUNDS");
    return r ? std::max(1, std::atoi(r)) : 3;
}

void BM_TitleSpeed(benchmark::State& state)
{
    Clip();
    for (auto _ : state) {
        std::vector<double> time, cpu, memory, oursS, theirsS, oursCpu, theirsCpu, oursMb, theirsMb;
        for (int round = 0; round < Rounds(); ++round) {
            const fs::path theirs = WorkDir() / "ffmpeg.mpg", mine = WorkDir() / "ours.mpg";
            RunResult f, o;
            if (round % 2 == 0) {
                o = Ours(mine);
                f = Ffmpeg(theirs);
            } else {
                f = Ffmpeg(theirs);
                o = Ours(mine);
            }
            if (!f.ok || !o.ok) {
                state.SkipWithError("an encode failed");
                return;
            }
            time.push_back(o.seconds / f.seconds);
            cpu.push_back(o.cpu / f.cpu);
            memory.push_back(o.peakMb / f.peakMb);
            oursS.push_back(o.seconds);
            theirsS.push_back(f.seconds);
            oursCpu.push_back(o.cpu);
            theirsCpu.push_back(f.cpu);
            oursMb.push_back(o.peakMb);
            theirsMb.push_back(f.peakMb);
        }
        state.SetIterationTime(Median(oursS));
        state.counters["time_ratio"] = Median(time);
        state.counters["cpu_ratio"] = Median(cpu);
        state.counters["memory_ratio"] = Median(memory);
        std::printf("title at the DVD target, median of %d pairs: time %.2f s against ffmpeg %.2f s, ratio %.2f; "
                    "CPU %.1f s against %.1f s, ratio %.2f; peak memory %.0f MB against %.0f MB, ratio %.2f\n",
                    Rounds(), Median(oursS), Median(theirsS), Median(time), Median(oursCpu), Median(theirsCpu),
                    Median(cpu), Median(oursMb), Median(theirsMb), Median(memory));
        std::fflush(stdout);
    }
}
BENCHMARK(BM_TitleSpeed)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

struct Point {
    double kbps = 0, psnr = 0;
};

// Linear in log(rate) between the two neighbouring points (or past the ends).
double PsnrAt(const std::vector<Point>& curve, double kbps)
{
    size_t i = 1;
    while (i + 1 < curve.size() && curve[i].kbps < kbps)
        ++i;
    const Point& a = curve[i - 1];
    const Point& b = curve[i];
    const double t = (std::log(kbps) - std::log(a.kbps)) / (std::log(b.kbps) - std::log(a.kbps));
    return a.psnr + t * (b.psnr - a.psnr);
}

double RateFor(const std::vector<Point>& curve, double psnr)
{
    size_t i = 1;
    while (i + 1 < curve.size() && curve[i].psnr < psnr)
        ++i;
    const Point& a = curve[i - 1];
    const Point& b = curve[i];
    const double t = (psnr - a.psnr) / (b.psnr - a.psnr);
    return std::exp(std::log(a.kbps) + t * (std::log(b.kbps) - std::log(a.kbps)));
}

void BM_TitleQualityAtEqualSize(benchmark::State& state)
{
    Clip();
    for (auto _ : state) {
        std::vector<Point> ours, theirs;
        for (int rate : kRates) {
            const fs::path mine = WorkDir() / ("ours" + std::to_string(rate) + ".mpg");
            const fs::path their = WorkDir() / ("ffmpeg" + std::to_string(rate) + ".mpg");
            if (!Ours(mine, rate).ok || !Ffmpeg(their, rate).ok) {
                state.SkipWithError("an encode failed");
                return;
            }
            ours.push_back({VideoKbps(mine), Psnr(mine, Clip())});
            theirs.push_back({VideoKbps(their), Psnr(their, Clip())});
            std::printf("  asked %d kbit/s: ours %.0f kbit/s at %.2f dB, ffmpeg %.0f kbit/s at %.2f dB\n", rate,
                        ours.back().kbps, ours.back().psnr, theirs.back().kbps, theirs.back().psnr);
            if (ours.back().psnr <= 0 || theirs.back().psnr <= 0) {
                state.SkipWithError("the PSNR could not be measured");
                return;
            }
        }
        std::vector<double> gain, rateRatio;
        for (const Point& p : theirs) {
            gain.push_back(PsnrAt(ours, p.kbps) - p.psnr);
            rateRatio.push_back(RateFor(ours, p.psnr) / p.kbps);
        }
        double meanGain = 0, meanRate = 0;
        for (size_t i = 0; i < gain.size(); ++i) {
            meanGain += gain[i] / gain.size();
            meanRate += rateRatio[i] / rateRatio.size();
            std::printf("  at ffmpeg's %.0f kbit/s: ours %+.2f dB; for its %.2f dB we need %.2fx its bits\n",
                        theirs[i].kbps, gain[i], theirs[i].psnr, rateRatio[i]);
        }
        state.SetIterationTime(1);
        state.counters["psnr_gain_dB"] = meanGain;
        state.counters["rate_ratio"] = meanRate;
        std::printf("PSNR at equal size: ours %+.2f dB against ffmpeg on average (goal >= 0); "
                    "bits for equal PSNR: %.2fx ffmpeg's\n",
                    meanGain, meanRate);
        std::fflush(stdout);
    }
}
BENCHMARK(BM_TitleQualityAtEqualSize)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--encode-title") == 0)
        return EncodeTitle(argv[2], argv[3], std::atoi(argv[4]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(WorkDir(), ec);
    return 0;
}
