// One title through the track sources and the conversion engine against the
// ffmpeg program ("-target ntsc-dvd" / "pal-dvd"): the same clip made to a DVD
// title by both, each in a process of its own.
//
// BM_TitleSpeed: a 30-second 1280x720 H.264 clip at 30000/1001 frames per
// second to a 16:9 NTSC title at the DVD target (6000 kbit/s average, 9000
// peak, AC-3 448 kbit/s), in interleaved pairs whose order turns each round;
// the medians of the wall-time, CPU-time and peak-memory ratios.
//
// BM_TitleQualityAtEqualSize: the pictures alone, on clips of several kinds
// made by ffmpeg's lavfi sources (a still, a slow pan, fast motion with a
// turn, noise, film grain, a 4:3 and a 16:9 picture of other sizes), each for
// NTSC and PAL at the title's frame rate, so that picture k of a title comes
// from source picture k and is compared with it brought to the title's size.
// Both encoders at 1500, 3000 and 6000 kbit/s average (9000 peak), on one
// thread each (no slices, as a title in a job of as many titles as cores);
// for each
// the bits really spent and the PSNR (mean of the pictures' PSNR, all
// planes). Equal size: our PSNR read off our curve (linear in log rate) at
// each size ffmpeg reached, where our sizes reach it; where neither curve
// moves with the rate (a still at the lowest quantiser), the two points
// themselves. Prints a table per clip kind and norm; the goal is no kind
// below 0 dB.
//
//   build/bench/reel_lanereader_bench                       # both
//   build/bench/reel_lanereader_bench --benchmark_filter=Quality
// REEL_TITLE_ROUNDS sets the speed rounds (default 3); REEL_TITLE_KINDS a
// comma-separated choice of kinds (still,pan,fast,noise,grain,4:3,16:9).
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
constexpr int kSeconds = 30;         // the speed clip
constexpr int kKindSeconds = 10;     // each clip of the quality comparison
const int kRates[] = {1500, 3000, 6000};  // kbit/s, average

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

// A clip of the speed comparison and the 16:9 kind's source.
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

// The two DVD norms.
struct Norm {
    const char* name;
    const char* target;  // ffmpeg's
    const char* rate;    // as lavfi writes it
    double fps;
    int height;
    bool pal;
};
const Norm kNorms[] = {{"NTSC", "ntsc-dvd", "30000/1001", kNtscRate, 480, false},
                       {"PAL", "pal-dvd", "25", 25.0, 576, true}};

// A kind of clip: a lavfi graph whose source pictures have the given size
// (0: the title's), with {R} standing for the frame rate and {W}x{H} for the
// size.
struct Kind {
    const char* name;
    const char* graph;
    int width, height;
    bool wide;  // a 16:9 title, else 4:3
};
// A detailed picture (the edge of the Mandelbrot set: fine structure beside
// smooth gradients), wider than a title, held still.
#define REEL_BIG "mandelbrot=s=2400x960:r={R}:start_scale=0.05:end_scale=0.05,trim=end_frame=1," \
                 "loop=loop=-1:size=1,setpts=N/({R})/TB"
const Kind kKinds[] = {
    {"still", REEL_BIG ",crop={W}:{H}:400:200", 0, 0, false},
    {"pan", REEL_BIG ",crop={W}:{H}:x='n':y='n/2'", 0, 0, false},
    {"fast", REEL_BIG ",crop={W}:{H}:x='n*4':y='120+100*sin(n/9)',rotate=a='n*0.01':fillcolor=gray", 0, 0,
     false},
    {"noise", "color=c=gray:s={W}x{H}:r={R},noise=alls=40:allf=t+u", 0, 0, false},
    {"grain", REEL_BIG ",crop={W}:{H}:x='n':y=0,noise=alls=10:allf=t", 0, 0, false},
    {"4:3", "testsrc2=s=640x480:r={R}", 640, 480, false},
    {"16:9", "testsrc2=s=1280x720:r={R}", 1280, 720, true},
};
#undef REEL_BIG

std::string Replace(std::string text, const std::string& what, const std::string& by)
{
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + by.size()))
        text.replace(at, what.size(), by);
    return text;
}

// One clip of a kind for a norm.
struct Title {
    fs::path clip;
    const Norm* norm;
    int width, height;  // of the source pictures
    bool wide;
    int seconds;
};

Title MakeClip(const Kind& k, const Norm& n)
{
    Title t{WorkDir() / (std::string(k.name == std::string("4:3") ? "tv" : k.name == std::string("16:9")
                                                                        ? "wide"
                                                                        : k.name) +
                         "_" + n.name + ".mkv"),
            &n, k.width ? k.width : 720, k.height ? k.height : n.height, k.wide, kKindSeconds};
    std::string graph = Replace(k.graph, "{R}", n.rate);
    graph = Replace(graph, "{W}", std::to_string(t.width));
    graph = Replace(graph, "{H}", std::to_string(t.height));
    // Pictures of the title's size have the title's pixel shape (4:3 here).
    if (!k.width)
        graph += n.pal ? ",setsar=16/15" : ",setsar=8/9";
    if (!fs::exists(t.clip))
        Run({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i", graph, "-t",
             std::to_string(kKindSeconds), "-c:v", "libx264", "-preset", "veryfast", "-crf", "12", "-pix_fmt",
             "yuv420p", t.clip.string()});
    return t;
}

// Mean PSNR (all planes) of a title, picture k against source picture k
// brought to the title's size; 0 when ffmpeg cannot tell or pictures are
// missing.
double Psnr(const fs::path& title, const Title& t)
{
    const fs::path stats = WorkDir() / "psnr.txt";
    fs::remove(stats);
    const std::string pts = std::string("setpts=N/(") + t.norm->rate + ")/TB";
    const std::string graph = "[0:v]" + pts + "[t];[1:v]scale=720:" + std::to_string(t.norm->height) +
                              ":flags=bicubic," + pts + "[s];[t][s]psnr=stats_file=" + stats.string();
    if (!Run({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-i", title.string(), "-i",
              t.clip.string(), "-lavfi", graph, "-an", "-f", "null", "-"})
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
    // Every picture of the title has its source picture.
    if (n < int(t.seconds * t.norm->fps)) {
        std::fprintf(stderr, "%s: only %d pictures compared\n", title.c_str(), n);
        return 0;
    }
    return sum / n;
}

// The bits of the title's video stream per second, in kbit/s.
double VideoKbps(const fs::path& title, int seconds)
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
    return bytes * 8 / 1000 / seconds;
}

// The encode of the child process: one clip on a timeline, through the
// track sources into the conversion engine; rate 0 is the DVD target with
// sound, else the pictures alone at that average rate.
int EncodeTitle(const std::string& clip, const std::string& out, int rateKbps, bool pal, bool wide, int width,
                int height, int seconds)
{
    TMInitFadeworks();
    TimelineDocument* doc = TDCreate();
    TimelineClip* c = TCCreate(kClipVideo);
    TCSetFileName(c, win::ToUtf16(clip).c_str());
    TCSetBeginTime(c, 0, seconds);
    TCSetClipVideoWidth(c, width);
    TCSetClipVideoHeight(c, height);
    TTInsertClipIndex(TDGetTrack(doc, kTrackMainVideo, 0), c, -1);
    TCRelease(c);
    const int aspect = wide ? kAspect16x9 : kAspect4x3;
    VideoDecoder* video = MTDVideoCreate(doc, 720, pal ? 576 : 480, pal ? 25.0 : kNtscRate, 1);
    MTDVideoSetAspect(video, aspect);
    AudioDecoder* audio = rateKbps ? nullptr : MTDAudioCreate(doc, 48000, 2);
    void* enc = QECreate(video, audio);
    EncodeParam param =
        MakeDvdEncodeParam({pal, aspect, kFourCC_AC3, rateKbps ? rateKbps * 1000 : 6000000, 9000000, 448000});
    param.bAudioDisable = rateKbps ? 1 : 0;
    QESetOutputFile(enc, win::ToUtf16(out).c_str());
    QESetEncodeParam(enc, &param);
    if (rateKbps)
        QESetThreadCount(enc, 1);  // as ffmpeg is run for the comparison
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

// The speed clip as a 16:9 NTSC title.
Title SpeedTitle()
{
    return {Clip(), &kNorms[0], 1280, 720, true, kSeconds};
}

RunResult Ours(const Title& t, const fs::path& out, int rateKbps = 0)
{
    return Run({Self(), "--encode-title", t.clip.string(), out.string(), std::to_string(rateKbps),
                t.norm->pal ? "pal" : "ntsc", t.wide ? "16:9" : "4:3", std::to_string(t.width),
                std::to_string(t.height), std::to_string(t.seconds)});
}

RunResult Ffmpeg(const Title& t, const fs::path& out, int rateKbps = 0)
{
    std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i",
                                     t.clip.string(), "-target", t.norm->target, "-aspect",
                                     t.wide ? "16:9" : "4:3"};
    // The quality comparison encodes without slices on both sides: slices
    // move the motion search at their edges, a few hundredths of a dB either
    // way, and a title in a job of as many titles as cores has none.
    if (rateKbps)
        args.insert(args.end(), {"-an", "-threads", "1", "-b:v", std::to_string(rateKbps) + "k"});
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
    const Title title = SpeedTitle();
    for (auto _ : state) {
        std::vector<double> time, cpu, memory, oursS, theirsS, oursCpu, theirsCpu, oursMb, theirsMb;
        for (int round = 0; round < Rounds(); ++round) {
            const fs::path theirs = WorkDir() / "ffmpeg.mpg", mine = WorkDir() / "ours.mpg";
            RunResult f, o;
            if (round % 2 == 0) {
                o = Ours(title, mine);
                f = Ffmpeg(title, theirs);
            } else {
                f = Ffmpeg(title, theirs);
                o = Ours(title, mine);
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

// Linear in log(rate) between the two neighbouring points of a curve sorted
// by rate.
double PsnrAt(const std::vector<Point>& curve, double kbps)
{
    size_t i = 1;
    while (i + 1 < curve.size() && curve[i].kbps < kbps)
        ++i;
    const Point& a = curve[i - 1];
    const Point& b = curve[i];
    if (std::fabs(std::log(b.kbps / a.kbps)) < 1e-6)
        return (a.psnr + b.psnr) / 2;
    const double t = (std::log(kbps) - std::log(a.kbps)) / (std::log(b.kbps) - std::log(a.kbps));
    return a.psnr + t * (b.psnr - a.psnr);
}

// Our PSNR against ffmpeg's at the sizes ffmpeg reached, for those sizes
// that our curve spans (2 % leeway at its ends); when it spans none (both
// encoders spend the same bits at every rate asked), the two curves'
// mean PSNR. worst gets the lowest difference.
double GainAtEqualSize(std::vector<Point> ours, const std::vector<Point>& theirs, double* worst, int* compared)
{
    std::sort(ours.begin(), ours.end(), [](const Point& a, const Point& b) { return a.kbps < b.kbps; });
    double sum = 0;
    int n = 0;
    *worst = 1e9;
    for (const Point& p : theirs) {
        if (p.kbps < ours.front().kbps * 0.98 || p.kbps > ours.back().kbps * 1.02)
            continue;
        const double g = PsnrAt(ours, std::clamp(p.kbps, ours.front().kbps, ours.back().kbps)) - p.psnr;
        sum += g;
        *worst = std::min(*worst, g);
        ++n;
    }
    *compared = n;
    if (n > 0)
        return sum / n;
    double mine = 0, other = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
        mine += ours[i].psnr / ours.size();
        other += theirs[i].psnr / theirs.size();
    }
    *worst = mine - other;
    return mine - other;
}

std::vector<const Kind*> ChosenKinds()
{
    std::vector<const Kind*> kinds;
    const char* chosen = std::getenv("REEL_TITLE_KINDS");
    for (const Kind& k : kKinds)
        if (!chosen || ("," + std::string(chosen) + ",").find("," + std::string(k.name) + ",") != std::string::npos)
            kinds.push_back(&k);
    return kinds;
}

void BM_TitleQualityAtEqualSize(benchmark::State& state)
{
    for (auto _ : state) {
        std::string table = "| clip | norm | ours kbit/s : dB | ffmpeg kbit/s : dB | at equal size |\n"
                            "|---|---|---|---|---|\n";
        double worstKind = 1e9;
        std::string worstName;
        for (const Kind* kind : ChosenKinds()) {
            for (const Norm& norm : kNorms) {
                const Title t = MakeClip(*kind, norm);
                std::vector<Point> ours, theirs;
                std::string oursText, theirsText;
                for (int rate : kRates) {
                    const fs::path mine = WorkDir() / ("ours" + std::to_string(rate) + ".mpg");
                    const fs::path their = WorkDir() / ("ffmpeg" + std::to_string(rate) + ".mpg");
                    if (!Ours(t, mine, rate).ok || !Ffmpeg(t, their, rate).ok) {
                        state.SkipWithError("an encode failed");
                        return;
                    }
                    ours.push_back({VideoKbps(mine, t.seconds), Psnr(mine, t)});
                    theirs.push_back({VideoKbps(their, t.seconds), Psnr(their, t)});
                    if (ours.back().psnr <= 0 || theirs.back().psnr <= 0) {
                        state.SkipWithError("the PSNR could not be measured");
                        return;
                    }
                    char cell[64];
                    std::snprintf(cell, sizeof cell, "%s%.0f : %.2f", oursText.empty() ? "" : ", ",
                                  ours.back().kbps, ours.back().psnr);
                    oursText += cell;
                    std::snprintf(cell, sizeof cell, "%s%.0f : %.2f", theirsText.empty() ? "" : ", ",
                                  theirs.back().kbps, theirs.back().psnr);
                    theirsText += cell;
                }
                double worst = 0;
                int compared = 0;
                const double gain = GainAtEqualSize(ours, theirs, &worst, &compared);
                char row[512];
                std::snprintf(row, sizeof row, "| %s | %s | %s | %s | %+.2f dB (worst %+.2f, %s) |\n", kind->name,
                              norm.name, oursText.c_str(), theirsText.c_str(), gain, worst,
                              compared ? (std::to_string(compared) + " of 3 sizes").c_str() : "flat: mean PSNR");
                table += row;
                std::printf("%s", row);
                std::fflush(stdout);
                if (gain < worstKind) {
                    worstKind = gain;
                    worstName = std::string(kind->name) + " " + norm.name;
                }
            }
        }
        state.SetIterationTime(1);
        state.counters["worst_kind_dB"] = worstKind;
        // The pictures' PSNR comes with two decimals: a mean within half the
        // last of them is no difference.
        std::printf("\nPSNR at equal size, ours against ffmpeg -target, %d s clips, %d/%d/%d kbit/s asked "
                    "(peak 9000):\n\n%s\nlowest kind: %s %+.3f dB: %s (goal: no kind below 0 dB, to the "
                    "0.01 dB the pictures' PSNR is given to)\n",
                    kKindSeconds, kRates[0], kRates[1], kRates[2], table.c_str(), worstName.c_str(), worstKind,
                    worstKind >= -0.005 ? "no worse on every kind" : "worse");
        std::fflush(stdout);
    }
}
BENCHMARK(BM_TitleQualityAtEqualSize)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 10 && std::strcmp(argv[1], "--encode-title") == 0)
        return EncodeTitle(argv[2], argv[3], std::atoi(argv[4]), std::strcmp(argv[5], "pal") == 0,
                           std::strcmp(argv[6], "16:9") == 0, std::atoi(argv[7]), std::atoi(argv[8]),
                           std::atoi(argv[9]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(WorkDir(), ec);
    return 0;
}
