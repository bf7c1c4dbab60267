// The whole job through the program's window against the outside tools, like
// for like, for 1 and 8 titles on 2, 4 and all the cores the benchmark may
// run on (its CPU affinity narrowed for the run, as taskset does; the
// program and the tools inherit it).
//
// Each titleset is its own generated clip of 30 s (320x240 at 25 fps with a
// tone). The window's run is reel-sample-road --image-only (the real program,
// offscreen, worked by Qt input events: a titleset per clip, a menu template,
// the ISO image set, Start); its job is timed from the press on Start to the
// converting window's close, at the window's default rates (video 4000 kbit/s
// average, 4800 kbit/s peak, the DVD's 1835008-bit buffer; AC-3 at 320
// kbit/s). The tools make the same DVD at the same rates: each title by the
// ffmpeg program ("-target ntsc-dvd" with "-b:v", "-maxrate:v" and
// "-bufsize:v": after -target a plain -maxrate is not taken), a menu page (a
// still of 3 s with a button per title multiplexed by spumux), the 3-s blank
// clip, dvdauthor with both menus and genisoimage. They run twice: the
// encodes one by one, and side by side (every encode at once, up to one per
// core, as xargs -P does).
//
// Before anything is compared the rates are read back from the streams'
// sequence headers (DvdVideoStream.h, beside the encoder's tests): the window's first title, out
// of its image, and every stream the tools encoded must declare the 4800
// kbit/s peak and the 1835008-bit buffer; when one does not, the case stops
// with the stream and what it declares, and the program ends with 1. The
// bench option REEL_ROAD_TOOLS_PEAK (kbit/s) gives the tools another peak,
// to show that it does.
//
// Runs are interleaved (window, tools one by one, tools side by side, the
// order turning each round) and the medians of the per-round ratios are
// printed, which hold up on a loaded machine better than single figures;
// beside them the medians of the wall times, the CPU times and the window's
// peak memory. At the end a table of every case, to be pasted as it stands.
// REEL_ROAD_ROUNDS sets the rounds (default 3).
// Goals: at 1 title the window's wall time below the tools one by one; at 8
// titles its wall time at most 1.25 times and its CPU time at most 1.10 times
// the tools side by side; the window's peak memory under 600 MB. A missed
// goal is named at the end and the program ends with 1, as it does when a
// case stops. REEL_ROAD_HANDICAP=one-core runs the window's job on one core
// of those in use, a worse setting, to show that the goals then fail.
//
//   build/bench/reel_main_road_bench                                       # every case
//   build/bench/reel_main_road_bench --benchmark_filter='titles:8/'         # 8 titles
//   build/bench/reel_main_road_bench --benchmark_filter='titles:8/cores:2/' # 8 titles, 2 cores
// (cores:0 stands for all the cores the benchmark was given).
#include "DvdVideoStream.h"
#include "../Median.h"
#include "../RunProgram.h"
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using bench::Median;
using bench::Run;
using bench::RunAll;
using bench::Usage;

const std::string kSample = REEL_PROGRAM_DIR "/reel-sample-road";
constexpr int kSeconds = 30;
// The window's default rates (the output page's first quality), kbit/s,
// given to the tools as well, and the DVD's video buffer.
constexpr int kVideoKbps = 4000, kPeakKbps = 4800, kAudioKbps = 320;
constexpr int64_t kVbvBufferBits = 1835008;

// The peak the tools are asked for: the window's, unless the bench option
// REEL_ROAD_TOOLS_PEAK (kbit/s) names another, to show that the rate check
// stops a run whose tools encode at another peak.
int ToolsPeakKbps()
{
    const char* peak = std::getenv("REEL_ROAD_TOOLS_PEAK");
    return peak && std::atoi(peak) > 0 ? std::atoi(peak) : kPeakKbps;
}

// REEL_ROAD_HANDICAP=one-core runs the window's job on one of the cores in
// use, a worse setting, to show that the goals then fail.
bool OneCoreHandicap()
{
    const char* h = std::getenv("REEL_ROAD_HANDICAP");
    return h && std::string(h) == "one-core";
}

// Why a stream does not declare the window's video rates (its sequence
// header's peak and buffer); empty when it does.
std::string RateProblem(const fs::path& stream)
{
    const dvdvideo::DvdVideoStream v = dvdvideo::ReadDvdVideoFile(stream, 256 * 1024);
    if (!v.error.empty())
        return stream.string() + ": " + v.error;
    if (v.bitRate == kPeakKbps * 1000 && v.vbvBufferBits == kVbvBufferBits)
        return {};
    return stream.string() + " declares a video peak of " + std::to_string(v.bitRate / 1000) +
           " kbit/s and a buffer of " + std::to_string(v.vbvBufferBits) + " bits; the window encodes at " +
           std::to_string(kPeakKbps) + " kbit/s with " + std::to_string(kVbvBufferBits) +
           ": the two sides would not be compared at the same rates";
}

void Add(Usage& total, const Usage& step)
{
    total.ok = total.ok && step.ok;
    total.wall += step.wall;
    total.cpu += step.cpu;
    total.peakMb = std::max(total.peakMb, step.peakMb);
    total.sumPeakMb = std::max(total.sumPeakMb, step.sumPeakMb);
}

struct Work {
    fs::path dir;
    fs::path clips;
    int titles = 0;
    // The case's files go with it, however it ends.
    ~Work()
    {
        std::error_code ec;
        if (!dir.empty())
            fs::remove_all(dir, ec);
    }
};

// The clips of the sample (it makes them on its first run and keeps them).
fs::path Clip(const Work& w, int n) { return w.clips / ("clip" + std::to_string(n + 1) + ".mkv"); }

// The window's ISO-image job: its seconds and CPU time (from Start to the
// window's close), and the program's peak memory.
// With checkRates, its first title must declare the window's rates (read
// from the image).
Usage WindowJob(const Work& w, bool checkRates = false)
{
    const fs::path out = w.dir / "window";
    cpu_set_t inUse;
    sched_getaffinity(0, sizeof inUse, &inUse);
    if (OneCoreHandicap()) {
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &inUse)) {
                CPU_SET(c, &one);
                break;
            }
        sched_setaffinity(0, sizeof one, &one);
    }
    Usage u = Run({kSample, "--titles", std::to_string(w.titles), "--seconds", std::to_string(kSeconds), "--clips",
                   w.clips.string(), "--no-pictures", "--image-only", out.string()},
                  w.dir / "window.log");
    sched_setaffinity(0, sizeof inUse, &inUse);
    const auto m = QRegularExpression(QStringLiteral("window job: ([0-9.]+) s \\(ISO image\\), CPU ([0-9.]+) s"))
                       .match(QString::fromStdString(u.output));
    if (!u.ok || !m.hasMatch()) {
        std::fprintf(stderr, "the window's job did not finish:\n%s\n", u.output.c_str());
        u.ok = false;
        return u;
    }
    u.wall = m.captured(1).toDouble();
    u.cpu = m.captured(2).toDouble();  // the job's, not the program's start and the driver's
    if (checkRates) {
        const fs::path title = w.dir / "window_title.vob";
        const std::string extract = "isoinfo -i " + (out / "sample.iso").string() +
                                    " -x '/VIDEO_TS/VTS_01_1.VOB;1' > " + title.string();
        const std::string problem = Run({"sh", "-c", extract}, w.dir / "isoinfo.log").ok
                                        ? RateProblem(title)
                                        : "the window's first title could not be read from its image";
        fs::remove(title);
        if (!problem.empty()) {
            std::fprintf(stderr, "%s\n", problem.c_str());
            u.ok = false;
        }
    }
    fs::remove_all(out);
    return u;
}

// The menu page's picture and its button highlights, and the authoring
// description of the tools' DVD.
void WriteToolInputs(const Work& w)
{
    const fs::path t = w.dir / "tools";
    fs::create_directories(t);
    QImage page(720, 480, QImage::Format_RGB32);
    QImage highlight(720, 480, QImage::Format_ARGB32);
    highlight.fill(Qt::transparent);
    {
        QPainter p(&page);
        QLinearGradient sky(0, 0, 0, 480);
        sky.setColorAt(0, QColor(20, 60, 140));
        sky.setColorAt(1, QColor(200, 160, 90));
        p.fillRect(page.rect(), sky);
        p.setPen(Qt::white);
        p.setFont(QFont(QStringLiteral("Sans"), 28));
        p.drawText(QRect(0, 30, 720, 60), Qt::AlignCenter, QStringLiteral("Summer 2026"));
        QPainter h(&highlight);
        h.setPen(QPen(QColor(255, 255, 0), 3));
        for (int i = 0; i < w.titles; ++i) {
            const QRect button(60 + (i % 4) * 155, 140 + (i / 4) * 150, 130, 100);
            p.fillRect(button, QColor(40 + 25 * i, 120, 200 - 15 * i));
            h.drawRect(button.adjusted(-4, -4, 4, 4));
        }
    }
    page.save(QString::fromStdString((t / "page.png").string()));
    highlight.save(QString::fromStdString((t / "highlight.png").string()));

    std::ofstream spu(t / "spumux.xml");
    spu << "<subpictures><stream><spu start=\"00:00:00.00\" force=\"yes\" highlight=\"" << (t / "highlight.png").string()
        << "\">";
    for (int i = 0; i < w.titles; ++i) {
        const int x = 60 + (i % 4) * 155 - 6, y = 140 + (i / 4) * 150 - 6;
        spu << "<button name=\"b" << i + 1 << "\" x0=\"" << x << "\" y0=\"" << y << "\" x1=\"" << x + 142
            << "\" y1=\"" << y + 112 << "\"/>";
    }
    spu << "</spu></stream></subpictures>\n";

    std::ofstream xml(t / "dvd.xml");
    xml << "<dvdauthor dest=\"" << (t / "dvd").string() << "\">\n"
        << "<vmgm><menus><video format=\"ntsc\" aspect=\"4:3\"/><pgc><pre>g0=1;jump titleset 1 menu;</pre><vob file=\""
        << (t / "blank.mpg").string() << "\"/></pgc></menus></vmgm>\n"
        << "<titleset><menus><video format=\"ntsc\" aspect=\"4:3\"/><pgc><vob file=\"" << (t / "menu_mux.mpg").string()
        << "\" pause=\"inf\"/>";
    for (int i = 0; i < w.titles; ++i)
        xml << "<button name=\"b" << i + 1 << "\">g0=0;jump title " << i + 1 << ";</button>";
    xml << "</pgc></menus>\n<titles><video format=\"ntsc\" aspect=\"4:3\"/>";
    for (int i = 0; i < w.titles; ++i)
        xml << "<pgc><vob file=\"" << (t / ("title" + std::to_string(i + 1) + ".mpg")).string() << "\"/><post>"
            << (i + 1 < w.titles ? "if(g0==1){jump title " + std::to_string(i + 2) + ";}call menu;" : "call menu;")
            << "</post></pgc>";
    xml << "</titles></titleset></dvdauthor>\n";
}

std::vector<std::string> DvdEncode(const std::vector<std::string>& input, const fs::path& output)
{
    std::vector<std::string> c = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
    c.insert(c.end(), input.begin(), input.end());
    // After -target the rates need their stream's name: a plain -maxrate is
    // not taken there, and the stream would declare the target's 9000 kbit/s.
    c.insert(c.end(), {"-target", "ntsc-dvd", "-aspect", "4:3", "-b:v", std::to_string(kVideoKbps) + "k",
                       "-maxrate:v", std::to_string(ToolsPeakKbps()) + "k", "-bufsize:v",
                       std::to_string(kVbvBufferBits), "-b:a", std::to_string(kAudioKbps) + "k", output.string()});
    return c;
}

// The tools' job: the encodes (titles, menu page, blank clip) `atOnce` at a
// time, then the menu's buttons, the authoring and the image.
Usage ToolsJob(const Work& w, int atOnce)
{
    const fs::path t = w.dir / "tools";
    fs::remove_all(t / "dvd");
    fs::remove(t / "tools.iso");
    std::vector<std::vector<std::string>> encodes;
    for (int i = 0; i < w.titles; ++i)
        encodes.push_back(DvdEncode({"-i", Clip(w, i).string()}, t / ("title" + std::to_string(i + 1) + ".mpg")));
    encodes.push_back(DvdEncode({"-loop", "1", "-framerate", "30000/1001", "-i", (t / "page.png").string(), "-f",
                                 "lavfi", "-i", "anullsrc=r=48000:cl=stereo", "-t", "3"},
                                t / "menu.mpg"));
    encodes.push_back(DvdEncode({"-f", "lavfi", "-i", "color=c=black:s=720x480:r=30000/1001", "-f", "lavfi", "-i",
                                 "anullsrc=r=48000:cl=stereo", "-t", "3"},
                                t / "blank.mpg"));
    Usage u = RunAll(encodes, atOnce, t / "encode.log");
    const std::string mux = "spumux -m dvd " + (t / "spumux.xml").string() + " < " + (t / "menu.mpg").string() +
                            " > " + (t / "menu_mux.mpg").string();
    Add(u, Run({"sh", "-c", mux}, t / "spumux.log"));
    Add(u, Run({"dvdauthor", "-x", (t / "dvd.xml").string()}, t / "dvdauthor.log"));
    Add(u, Run({"genisoimage", "-quiet", "-dvd-video", "-o", (t / "tools.iso").string(), (t / "dvd").string()},
               t / "iso.log"));
    return u;
}

// Why the tools' streams are not at the window's rates; empty when all are.
std::string ToolsRateProblem(const Work& w)
{
    const fs::path t = w.dir / "tools";
    std::vector<fs::path> streams;
    for (int i = 0; i < w.titles; ++i)
        streams.push_back(t / ("title" + std::to_string(i + 1) + ".mpg"));
    streams.insert(streams.end(), {t / "menu.mpg", t / "blank.mpg"});
    for (const fs::path& s : streams)
        if (std::string problem = RateProblem(s); !problem.empty())
            return problem;
    return {};
}

// Set when a case was stopped: the program then ends with 1.
bool stopped = false;

void Stop(benchmark::State& state, const std::string& why)
{
    std::fprintf(stderr, "stopped: %s\n", why.c_str());
    stopped = true;
    state.SkipWithError(why.c_str());
}

// The cores the benchmark was given when it started.
const cpu_set_t& GivenCores()
{
    static const cpu_set_t given = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        sched_getaffinity(0, sizeof set, &set);
        return set;
    }();
    return given;
}

// Narrows the benchmark (and what it starts from now on) to the first
// `cores` of the cores it was given, all of them for 0; the count in force.
int UseCores(int cores)
{
    cpu_set_t set = GivenCores();
    if (cores > 0) {
        CPU_ZERO(&set);
        int taken = 0;
        for (int c = 0; c < CPU_SETSIZE && taken < cores; ++c)
            if (CPU_ISSET(c, &GivenCores())) {
                CPU_SET(c, &set);
                ++taken;
            }
    }
    sched_setaffinity(0, sizeof set, &set);
    return CPU_COUNT(&set);
}

// The narrowed cores for as long as it lives.
struct CoresInUse {
    explicit CoresInUse(int cores) : count(UseCores(cores)) {}
    ~CoresInUse() { UseCores(0); }
    const int count;
};

// The goals each case missed, said at the end; the program then ends with 1.
std::vector<std::string>& Missed()
{
    static std::vector<std::string> missed;
    return missed;
}

void CheckGoals(int titles, int cores, double ratioSerial, double ratioParallel, double cpuRatio, double peakMb)
{
    char line[200];
    const auto miss = [&](const char* what, double value, const char* goal) {
        std::snprintf(line, sizeof line, "%d titles on %d cores: %s %.2f (goal %s)", titles, cores, what, value, goal);
        Missed().push_back(line);
    };
    if (titles == 1 && !(ratioSerial < 1))
        miss("wall against the tools one by one", ratioSerial, "< 1");
    if (titles >= 8 && ratioParallel > 1.25)
        miss("wall against the tools side by side", ratioParallel, "<= 1.25");
    if (titles >= 8 && cpuRatio > 1.10)
        miss("CPU against the tools side by side", cpuRatio, "<= 1.10");
    if (peakMb >= 600)
        miss("the window's peak memory in MB", peakMb, "< 600");
}

// One line of the closing table.
struct Row {
    int titles = 0, cores = 0;
    double window = 0, serial = 0, parallel = 0;       // wall, s
    double ratioSerial = 0, ratioParallel = 0;         // medians of the rounds' ratios
    double windowCpu = 0, serialCpu = 0, parallelCpu = 0;
    double cpuRatio = 0;                               // window against side by side
};
std::vector<Row>& Rows()
{
    static std::vector<Row> rows;
    return rows;
}

void PrintTable()
{
    if (Rows().empty())
        return;
    std::printf("\nThe job through the window against the tools (%d s titles, median of %s rounds; "
                "goals at 8 titles: CPU <= 1.10x side by side, wall <= 1.25x side by side; at 1 title: "
                "wall below one by one)\n\n"
                "| titles | cores | window s | one by one s | side by side s | wall / one by one | "
                "wall / side by side | window CPU s | one by one CPU s | side by side CPU s | "
                "CPU / side by side |\n"
                "|---|---|---|---|---|---|---|---|---|---|---|\n",
                kSeconds, std::getenv("REEL_ROAD_ROUNDS") ? std::getenv("REEL_ROAD_ROUNDS") : "3");
    for (const Row& r : Rows())
        std::printf("| %d | %d | %.2f | %.2f | %.2f | %.2f | %.2f | %.1f | %.1f | %.1f | %.2f |\n", r.titles,
                    r.cores, r.window, r.serial, r.parallel, r.ratioSerial, r.ratioParallel, r.windowCpu,
                    r.serialCpu, r.parallelCpu, r.cpuRatio);
    std::fflush(stdout);
}

int Rounds()
{
    const char* r = std::getenv("REEL_ROAD_ROUNDS");
    return r ? std::max(1, std::atoi(r)) : 3;
}

double LoadAverage()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

void BM_WholeJobAgainstTheTools(benchmark::State& state)
{
    Work w;
    w.titles = int(state.range(0));
    w.dir = fs::temp_directory_path() / ("main_road_bench_" + std::to_string(getpid()));
    w.clips = w.dir / "clips";
    fs::create_directories(w.clips);
    WriteToolInputs(w);
    const CoresInUse use(int(state.range(1)));
    const int cores = use.count;
    // The sample makes the clips on its first run; that run is not counted.
    // It also shows that the window's titles declare the rates the tools are given.
    if (!WindowJob(w, true).ok) {
        Stop(state, "the job through the window did not finish at its rates");
        return;
    }
    for (auto _ : state) {
        std::vector<double> window, serial, parallel, serialRatio, parallelRatio, windowCpu, serialCpu,
            parallelCpu, cpuRatio, windowPeak;
        double toolsPeak = 0, toolsAtOncePeak = 0;
        for (int round = 0; round < Rounds(); ++round) {
            Usage wu, su, pu;
            // The order turns each round: window first, then in the middle, then last.
            // The tools' streams are checked as soon as they are made.
            std::string problem;
            for (int step = 0; step < 3 && problem.empty(); ++step) {
                switch ((step + round) % 3) {
                case 0: wu = WindowJob(w); break;
                case 1: su = ToolsJob(w, 1); problem = ToolsRateProblem(w); break;
                default: pu = ToolsJob(w, cores); problem = ToolsRateProblem(w); break;
                }
            }
            if (!problem.empty() || !wu.ok || !su.ok || !pu.ok) {
                Stop(state, problem.empty() ? "a run failed" : problem);
                return;
            }
            window.push_back(wu.wall);
            serial.push_back(su.wall);
            parallel.push_back(pu.wall);
            serialRatio.push_back(wu.wall / su.wall);
            parallelRatio.push_back(wu.wall / pu.wall);
            windowCpu.push_back(wu.cpu);
            serialCpu.push_back(su.cpu);
            parallelCpu.push_back(pu.cpu);
            cpuRatio.push_back(wu.cpu / pu.cpu);
            windowPeak.push_back(wu.peakMb);
            toolsPeak = std::max(toolsPeak, su.peakMb);
            toolsAtOncePeak = std::max(toolsAtOncePeak, pu.sumPeakMb);
            std::printf("  round %d (load %.1f): window %.2f s (CPU %.1f s), tools one by one %.2f s (%.1f s), "
                        "side by side %.2f s (%.1f s)\n",
                        round + 1, LoadAverage(), wu.wall, wu.cpu, su.wall, su.cpu, pu.wall, pu.cpu);
            std::fflush(stdout);
        }
        state.SetIterationTime(Median(window));
        state.counters["window_s"] = Median(window);
        state.counters["tools_serial_s"] = Median(serial);
        state.counters["tools_parallel_s"] = Median(parallel);
        state.counters["ratio_serial"] = Median(serialRatio);
        state.counters["ratio_parallel"] = Median(parallelRatio);
        state.counters["window_peak_MB"] = Median(windowPeak);
        state.counters["cpu_ratio_parallel"] = Median(cpuRatio);
        CheckGoals(w.titles, cores, Median(serialRatio), Median(parallelRatio), Median(cpuRatio), Median(windowPeak));
        Rows().push_back({w.titles, cores, Median(window), Median(serial), Median(parallel), Median(serialRatio),
                          Median(parallelRatio), Median(windowCpu), Median(serialCpu), Median(parallelCpu),
                          Median(cpuRatio)});
        std::printf("%d titles of %d s on %d cores, median of %d rounds:\n"
                    "  window %.2f s against the tools one by one %.2f s: ratio %.2f (goal < 1 for 1 title)\n"
                    "  window %.2f s against the tools side by side %.2f s: ratio %.2f (goal <= 1.25 for 8 titles)\n"
                    "  CPU: window's job %.1f s, tools one by one %.1f s, side by side %.1f s: ratio %.2f "
                    "(goal <= 1.10 for 8 titles)\n"
                    "  peak memory: window %.0f MB (goal < 600 MB); tools: largest process %.0f MB, "
                    "side by side together at most %.0f MB\n",
                    w.titles, kSeconds, cores, Rounds(), Median(window), Median(serial), Median(serialRatio),
                    Median(window), Median(parallel), Median(parallelRatio), Median(windowCpu), Median(serialCpu),
                    Median(parallelCpu), Median(cpuRatio), Median(windowPeak), toolsPeak, toolsAtOncePeak);
        std::fflush(stdout);
    }
}
// (titles, cores): 0 cores for all that the benchmark was given.
BENCHMARK(BM_WholeJobAgainstTheTools)
    ->ArgNames({"titles", "cores"})
    ->ArgsProduct({{1, 8}, {2, 4, 0}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("VIDEO_FORMAT", "NTSC", 1);  // dvdauthor's default standard
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    GivenCores();
    benchmark::RunSpecifiedBenchmarks();
    PrintTable();
    if (!Rows().empty()) {
        std::printf("\n%s\n", Missed().empty() ? "goals met" : "goals missed:");
        for (const std::string& m : Missed())
            std::printf("  %s\n", m.c_str());
    }
    benchmark::Shutdown();
    return stopped || !Missed().empty() ? 1 : 0;
}
