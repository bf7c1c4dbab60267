// The whole job through the program's window against the outside tools, like
// for like, for 1 and 8 titles on 2, 4 and all the cores the benchmark may
// run on (its CPU affinity narrowed for the run, as taskset does; the
// program and the tools inherit it).
//
// Each titleset is its own generated clip of 30 s (320x240 at 25 fps with
// film grain over it, so that both sides spend the rates asked, and a tone),
// made by the benchmark for the sample. The window's run is reel-sample-road
// --image-only (the real program, offscreen, worked by Qt input events: a
// titleset per clip, a menu template, the ISO image set, Start); its job is
// timed from the press on Start to the converting window's close, at the
// window's default rates (video 4000 kbit/s average, 4800 kbit/s peak, the
// DVD's 1835008-bit buffer; AC-3 at 320 kbit/s). The tools make the same DVD
// at the same rates: each title by the ffmpeg program ("-target ntsc-dvd"
// with "-b:v", "-maxrate:v" and "-bufsize:v": after -target a plain -maxrate
// is not taken) at the strong settings (FfmpegSettings.h: REEL_FFMPEG_SETTINGS
// names another set), a menu page (a still of 3 s with a button per title
// multiplexed by spumux), the 3-s blank clip, dvdauthor with both menus and
// genisoimage. They run side by side (every encode at once, up to one per
// core, as xargs -P does) and, at one title, also one by one.
//
// Before anything is compared the rates are read back from the streams'
// sequence headers (DvdVideoStream.h, beside the encoder's tests): the
// window's first title and every stream the tools encoded must declare the
// 4800 kbit/s peak and the 1835008-bit buffer; when one does not, the case
// stops with the stream and what it declares, and the program ends with 1.
// The bench option REEL_ROAD_TOOLS_PEAK (kbit/s) gives the tools another
// peak, to show that it does. Both images' titles are then read (their cells
// in the titleset, through libdvdread): each title's bytes and its video's
// average rate.
//
// Runs are interleaved (window, tools side by side, tools one by one, the
// order turning each round) and the medians of the per-round ratios are
// printed, which hold up on a loaded machine better than single figures;
// beside them the medians of the wall times, the CPU times and the window's
// peak memory. At the end a table of every case, to be pasted as it stands.
// REEL_ROAD_ROUNDS sets the rounds (default 3).
//
// Goals, at every case: the window's wall time at most 1.25 times and its CPU
// time at most 1.10 times the tools side by side; at one title its wall time
// also below the tools one by one; the window's peak memory under 600 MB; the
// titles' bytes and every title's average video rate within 3 % of the
// tools'. A missed goal is named at the end and the program ends with 1, as
// it does when a case stops. REEL_ROAD_HANDICAP names a worse setting, one
// for each goal, to show that the goal fails under it:
//   eighth-core   the window's job on one core of those in use, let run an
//                 eighth of the time (as a CPU quota of an eighth of a core
//                 would have it; wall time)
//   one-core      the window's job on one core of those in use (wall time
//                 where the tools' encodes spread over the cores)
//   no-simd       the window's program with the media libraries' SIMD code
//                 turned off (reel-sample-road --no-simd; CPU time)
//   scale-8       the window drawn at 8 times the scale (QT_SCALE_FACTOR=8;
//                 peak memory)
//   tools-at-4400 the tools asked for 4400 kbit/s on average, the window's
//                 titles left at 4000 (sizes and rates)
//
// BM_SampleRoadSpread: the sample road as the program's example runs it
// (reel-sample-road --titles 8 --seconds 20 --no-pictures --image-only, its
// own clips), five runs in a row (REEL_ROAD_SPREAD_RUNS sets them), each
// run's draw of the random tail transitions seeded by the run's number
// (--seed: the sample seeds the window's draw, as its tests do; users never
// see it), each against the tools side by side at the strong settings on
// the same clips, the order turning each run. Printed: each run's load,
// draw, wall and CPU times and ratios, and their spread. Goals in every run,
// not in the median: the window's wall time at most 1.25 times and its CPU
// time at most 1.10 times the tools'. REEL_ROAD_HANDICAP=no-simd shows the
// CPU goal fail.
//
//   build/bench/reel_main_road_bench                                       # every case
//   build/bench/reel_main_road_bench --benchmark_filter='titles:8/'         # 8 titles
//   build/bench/reel_main_road_bench --benchmark_filter='titles:8/cores:2/' # 8 titles, 2 cores
//   taskset -c 0-3 build/bench/reel_main_road_bench --benchmark_filter='SampleRoadSpread/cores:0'
// (cores:0 stands for all the cores the benchmark was given).
#include "DvdVideoStream.h"
#include "../FfmpegSettings.h"
#include "../Median.h"
#include "../RunProgram.h"
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <benchmark/benchmark.h>
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <algorithm>
#include <cmath>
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
// The goals.
constexpr double kWallGoal = 1.25, kCpuGoal = 1.10, kMemoryGoalMb = 600, kSizeGoal = 0.03;

// The worse setting REEL_ROAD_HANDICAP names.
enum class Handicap { None, EighthCore, OneCore, NoSimd, Scale8, ToolsAt4400, Unknown };

Handicap ChosenHandicap()
{
    const char* h = std::getenv("REEL_ROAD_HANDICAP");
    const std::string name = h ? h : "";
    return name.empty()               ? Handicap::None
           : name == "eighth-core"   ? Handicap::EighthCore
           : name == "one-core"      ? Handicap::OneCore
           : name == "no-simd"       ? Handicap::NoSimd
           : name == "scale-8"       ? Handicap::Scale8
           : name == "tools-at-4400" ? Handicap::ToolsAt4400
                                     : Handicap::Unknown;
}

// The tools' average video rate.
int ToolsVideoKbps()
{
    return ChosenHandicap() == Handicap::ToolsAt4400 ? 4400 : kVideoKbps;
}

// The peak the tools are asked for: the window's, unless the bench option
// REEL_ROAD_TOOLS_PEAK (kbit/s) names another, to show that the rate check
// stops a run whose tools encode at another peak.
int ToolsPeakKbps()
{
    const char* peak = std::getenv("REEL_ROAD_TOOLS_PEAK");
    return peak && std::atoi(peak) > 0 ? std::atoi(peak) : kPeakKbps;
}

// Why a stream does not declare the window's video rates (its sequence
// header's peak and buffer); empty when it does.
std::string RateProblem(const std::string& stream, const dvdvideo::DvdVideoStream& v)
{
    if (!v.error.empty())
        return stream + ": " + v.error;
    if (v.bitRate == kPeakKbps * 1000 && v.vbvBufferBits == kVbvBufferBits)
        return {};
    return stream + " declares a video peak of " + std::to_string(v.bitRate / 1000) + " kbit/s and a buffer of " +
           std::to_string(v.vbvBufferBits) + " bits; the window encodes at " + std::to_string(kPeakKbps) +
           " kbit/s with " + std::to_string(kVbvBufferBits) + ": the two sides would not be compared at the same rates";
}

std::string RateProblem(const fs::path& stream)
{
    return RateProblem(stream.string(), dvdvideo::ReadDvdVideoFile(stream, 256 * 1024));
}

// A title of an image as the DVD holds it: its cells' bytes, and its video.
struct Title {
    int64_t bytes = 0;
    double videoKbps = 0;     // the average rate of its video
    std::string rateProblem;  // why its video does not declare the window's rates
};

// The titles of the image's titleset; why they cannot be read in why.
std::vector<Title> ReadTitles(const fs::path& image, std::string& why)
{
    std::vector<Title> titles;
    // libdvdread's words about a disc without encryption are not wanted here.
    const dvd_logger_cb quiet{[](void*, dvd_logger_level_t, const char*, va_list) {}};
    dvd_reader_t* dvd = DVDOpen2(nullptr, &quiet, image.c_str());
    ifo_handle_t* vts = dvd ? ifoOpen(dvd, 1) : nullptr;
    dvd_file_t* vobs = dvd ? DVDOpenFile(dvd, 1, DVD_READ_TITLE_VOBS) : nullptr;
    if (!vts || !vts->vts_pgcit || !vobs)
        why = image.string() + ": its titleset cannot be read";
    for (int i = 0; why.empty() && i < vts->vts_pgcit->nr_of_pgci_srp; ++i) {
        const pgc_t* pgc = vts->vts_pgcit->pgci_srp[i].pgc;
        std::string bytes;
        for (int c = 0; pgc && c < pgc->nr_of_cells; ++c) {
            const cell_playback_t& cell = pgc->cell_playback[c];
            const size_t count = cell.last_sector + 1 - cell.first_sector;
            const size_t at = bytes.size();
            bytes.resize(at + count * DVD_VIDEO_LB_LEN);
            if (DVDReadBlocks(vobs, int(cell.first_sector), count, reinterpret_cast<unsigned char*>(&bytes[at])) !=
                ssize_t(count))
                why = image.string() + ": title " + std::to_string(i + 1) + " cannot be read";
        }
        const dvdvideo::DvdVideoStream v = dvdvideo::ReadDvdVideo(bytes);
        double seconds = 0;
        for (const dvdvideo::VideoPicture& p : v.pictures)
            seconds += p.period;
        if (why.empty() && (!v.error.empty() || seconds <= 0))
            why = image.string() + ": title " + std::to_string(i + 1) + ": " + (v.error.empty() ? "no video" : v.error);
        titles.push_back({int64_t(bytes.size()), seconds > 0 ? v.Bits(0, v.pictures.size()) / seconds / 1000 : 0,
                          RateProblem(image.string() + ", title " + std::to_string(i + 1), v)});
    }
    if (vobs)
        DVDCloseFile(vobs);
    if (vts)
        ifoClose(vts);
    if (dvd)
        DVDClose(dvd);
    return titles;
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
    // A case's own folder in the temporary folder, with its clips' folder.
    Work(const std::string& name, int titleCount)
        : dir(fs::temp_directory_path() / (name + "_" + std::to_string(getpid()))), clips(dir / "clips"),
          titles(titleCount)
    {
        fs::create_directories(clips);
    }
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;

    fs::path dir;
    fs::path clips;
    int titles = 0;
    std::vector<Title> windowTitles;  // read from the window's first image
    // The case's files go with it, however it ends.
    ~Work()
    {
        std::error_code ec;
        if (!dir.empty())
            fs::remove_all(dir, ec);
    }
};

// Clip n as the sample names it (it takes a clip of that name as it is).
fs::path Clip(const Work& w, int n) { return w.clips / ("clip" + std::to_string(n + 1) + ".mkv"); }

// The clips, side by side: a test picture in a colour of its own with film
// grain over it, and a tone, in a lossless codec.
bool MakeClips(const Work& w, int atOnce)
{
    std::vector<std::vector<std::string>> commands;
    const std::string d = std::to_string(kSeconds);
    for (int n = 0; n < w.titles; ++n)
        commands.push_back({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                            "testsrc2=s=320x240:r=25:d=" + d + ",hue=h=" + std::to_string(n * 60) +
                                ",noise=alls=12:allf=t",
                            "-f", "lavfi", "-i", "sine=frequency=" + std::to_string(330 + 110 * n) + ":duration=" + d,
                            "-c:v", "ffv1", "-c:a", "pcm_s16le", "-shortest", Clip(w, n).string()});
    return RunAll(commands, atOnce, w.dir / "clips.log").ok;
}

// The window's ISO-image job: its seconds and CPU time (from Start to the
// window's close), and the program's peak memory. With titles, the image's
// titles are read, and the first must declare the window's rates. The sample
// makes clips of `seconds` where the folder has none; a seed of 0 or more
// seeds the window's draw of the tail transitions.
Usage WindowJob(Work& w, std::vector<Title>* titles = nullptr, int seconds = kSeconds, int seed = -1)
{
    const fs::path out = w.dir / "window";
    const Handicap handicap = ChosenHandicap();
    cpu_set_t inUse;
    sched_getaffinity(0, sizeof inUse, &inUse);
    if (handicap == Handicap::OneCore || handicap == Handicap::EighthCore) {
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &inUse)) {
                CPU_SET(c, &one);
                break;
            }
        sched_setaffinity(0, sizeof one, &one);
    }
    if (handicap == Handicap::Scale8)
        setenv("QT_SCALE_FACTOR", "8", 1);
    std::vector<std::string> command = {kSample, "--titles", std::to_string(w.titles), "--seconds",
                                        std::to_string(seconds), "--clips", w.clips.string(), "--no-pictures",
                                        "--image-only", out.string()};
    if (handicap == Handicap::NoSimd)
        command.push_back("--no-simd");
    if (seed >= 0)
        command.insert(command.end(), {"--seed", std::to_string(seed)});
    Usage u = handicap == Handicap::EighthCore ? bench::RunThrottled(command, w.dir / "window.log", 8)
                                               : Run(command, w.dir / "window.log");
    unsetenv("QT_SCALE_FACTOR");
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
    if (titles) {
        std::string problem;
        *titles = ReadTitles(out / "sample.iso", problem);
        if (problem.empty() && !titles->empty())
            problem = titles->front().rateProblem;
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

std::vector<std::string> DvdEncode(const std::vector<std::string>& input, const fs::path& output,
                                   const bench::FfmpegSettings& settings)
{
    std::vector<std::string> c = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
    c.insert(c.end(), input.begin(), input.end());
    c.insert(c.end(), {"-target", "ntsc-dvd"});
    c.insert(c.end(), settings.args.begin(), settings.args.end());
    // After -target the rates need their stream's name: a plain -maxrate is
    // not taken there, and the stream would declare the target's 9000 kbit/s.
    c.insert(c.end(), {"-aspect", "4:3", "-b:v", std::to_string(ToolsVideoKbps()) + "k", "-maxrate:v",
                       std::to_string(ToolsPeakKbps()) + "k", "-bufsize:v", std::to_string(kVbvBufferBits), "-b:a",
                       std::to_string(kAudioKbps) + "k", output.string()});
    return c;
}

// The tools' job: the encodes (titles, menu page, blank clip) `atOnce` at a
// time, then the menu's buttons, the authoring and the image.
Usage ToolsJob(const Work& w, int atOnce, const bench::FfmpegSettings& settings)
{
    const fs::path t = w.dir / "tools";
    fs::remove_all(t / "dvd");
    fs::remove(t / "tools.iso");
    std::vector<std::vector<std::string>> encodes;
    for (int i = 0; i < w.titles; ++i)
        encodes.push_back(
            DvdEncode({"-i", Clip(w, i).string()}, t / ("title" + std::to_string(i + 1) + ".mpg"), settings));
    encodes.push_back(DvdEncode({"-loop", "1", "-framerate", "30000/1001", "-i", (t / "page.png").string(), "-f",
                                 "lavfi", "-i", "anullsrc=r=48000:cl=stereo", "-t", "3"},
                                t / "menu.mpg", settings));
    encodes.push_back(DvdEncode({"-f", "lavfi", "-i", "color=c=black:s=720x480:r=30000/1001", "-f", "lavfi", "-i",
                                 "anullsrc=r=48000:cl=stereo", "-t", "3"},
                                t / "blank.mpg", settings));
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

// One line of the closing table.
struct Row {
    int titles = 0, cores = 0;
    double window = 0, serial = 0, parallel = 0;  // wall, s (serial: 0 when not run)
    double ratioSerial = 0, ratioParallel = 0;    // medians of the rounds' ratios
    double windowCpu = 0, parallelCpu = 0;
    double cpuRatio = 0;                          // window against side by side
    double peakMb = 0;                            // the window's
    double bytesRatio = 0;                        // the window's titles' bytes against the tools'
    double rateRatio = 0;                         // the title's average video rate furthest from the tools'
};
std::vector<Row>& Rows()
{
    static std::vector<Row> rows;
    return rows;
}

// The goals each case missed, said at the end; the program then ends with 1.
std::vector<std::string>& Missed()
{
    static std::vector<std::string> missed;
    return missed;
}

void CheckGoals(const Row& r)
{
    const auto miss = [&](const char* what, double value, const char* goal) {
        char line[200];
        std::snprintf(line, sizeof line, "%d titles on %d cores: %s %.3f (goal %s)", r.titles, r.cores, what, value,
                      goal);
        Missed().push_back(line);
    };
    if (r.titles == 1 && !(r.ratioSerial < 1))
        miss("wall against the tools one by one", r.ratioSerial, "< 1");
    if (r.ratioParallel > kWallGoal)
        miss("wall against the tools side by side", r.ratioParallel, "<= 1.25");
    if (r.cpuRatio > kCpuGoal)
        miss("CPU against the tools side by side", r.cpuRatio, "<= 1.10");
    if (r.peakMb >= kMemoryGoalMb)
        miss("the window's peak memory in MB", r.peakMb, "< 600");
    if (std::fabs(r.bytesRatio - 1) > kSizeGoal)
        miss("the titles' bytes against the tools'", r.bytesRatio, "within 0.97-1.03");
    if (std::fabs(r.rateRatio - 1) > kSizeGoal)
        miss("a title's average video rate against the tools'", r.rateRatio, "within 0.97-1.03");
}

// The window's titles against the tools': their bytes together, and the
// title whose average video rate lies furthest from its tools' title.
bool CompareTitles(const std::vector<Title>& window, const std::vector<Title>& tools, Row& r, std::string& why)
{
    if (window.size() != tools.size() || window.empty()) {
        why = "the window's image holds " + std::to_string(window.size()) + " titles, the tools' " +
              std::to_string(tools.size());
        return false;
    }
    int64_t windowBytes = 0, toolsBytes = 0;
    r.rateRatio = 1;
    for (size_t i = 0; i < window.size(); ++i) {
        windowBytes += window[i].bytes;
        toolsBytes += tools[i].bytes;
        const double ratio = window[i].videoKbps / tools[i].videoKbps;
        if (std::fabs(ratio - 1) > std::fabs(r.rateRatio - 1))
            r.rateRatio = ratio;
    }
    r.bytesRatio = double(windowBytes) / double(toolsBytes);
    return true;
}

void PrintTable()
{
    if (Rows().empty())
        return;
    std::printf("\nThe job through the window against the tools at %s (%d s titles, median of %s rounds; goals: "
                "wall <= %.2fx and CPU <= %.2fx side by side, at 1 title wall below one by one, the window under "
                "%.0f MB, the titles' bytes and average video rates within %.0f %%; handicap: %s)\n\n"
                "| titles | cores | window s | one by one s | side by side s | wall / one by one | "
                "wall / side by side | window CPU s | side by side CPU s | CPU / side by side | window MB | "
                "bytes / tools' | furthest rate / tools' |\n"
                "|---|---|---|---|---|---|---|---|---|---|---|---|---|\n",
                bench::ChosenSettings()->name, kSeconds,
                std::getenv("REEL_ROAD_ROUNDS") ? std::getenv("REEL_ROAD_ROUNDS") : "3", kWallGoal, kCpuGoal,
                kMemoryGoalMb, kSizeGoal * 100,
                std::getenv("REEL_ROAD_HANDICAP") ? std::getenv("REEL_ROAD_HANDICAP") : "none");
    for (const Row& r : Rows()) {
        char serial[64] = "-", ratioSerial[64] = "-";
        if (r.titles == 1) {
            std::snprintf(serial, sizeof serial, "%.2f", r.serial);
            std::snprintf(ratioSerial, sizeof ratioSerial, "%.2f", r.ratioSerial);
        }
        std::printf("| %d | %d | %.2f | %s | %.2f | %s | %.2f | %.1f | %.1f | %.2f | %.0f | %.3f | %.3f |\n",
                    r.titles, r.cores, r.window, serial, r.parallel, ratioSerial, r.ratioParallel, r.windowCpu,
                    r.parallelCpu, r.cpuRatio, r.peakMb, r.bytesRatio, r.rateRatio);
    }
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

// The tools' settings and the handicap the environment names; null, and the
// case stopped, when it names one that is not known.
const bench::FfmpegSettings* SettingsOrStop(benchmark::State& state)
{
    const bench::FfmpegSettings* settings = bench::ChosenSettings();
    if (!settings || ChosenHandicap() == Handicap::Unknown) {
        Stop(state, settings ? "REEL_ROAD_HANDICAP names no handicap" : "REEL_FFMPEG_SETTINGS names no settings");
        return nullptr;
    }
    return settings;
}

void BM_WholeJobAgainstTheTools(benchmark::State& state)
{
    const bench::FfmpegSettings* settings = SettingsOrStop(state);
    if (!settings)
        return;
    Work w("main_road_bench", int(state.range(0)));
    WriteToolInputs(w);
    const CoresInUse use(int(state.range(1)));
    const int cores = use.count;
    if (!MakeClips(w, cores)) {
        Stop(state, "ffmpeg could not make the clips");
        return;
    }
    // The window's first run is not counted: it shows that its titles
    // declare the rates the tools are given, and its titles are read.
    if (!WindowJob(w, &w.windowTitles).ok) {
        Stop(state, "the job through the window did not finish at its rates");
        return;
    }
    // One by one only where a goal asks for it: at one title.
    const int steps = w.titles == 1 ? 3 : 2;
    for (auto _ : state) {
        std::vector<double> window, serial, parallel, serialRatio, parallelRatio, windowCpu, parallelCpu, cpuRatio,
            windowPeak;
        double toolsPeak = 0, toolsAtOncePeak = 0;
        for (int round = 0; round < Rounds(); ++round) {
            Usage wu, su, pu;
            // The order turns each round. The tools' streams are checked as
            // soon as they are made.
            std::string problem;
            for (int step = 0; step < steps && problem.empty(); ++step) {
                switch ((step + round) % steps) {
                case 0: wu = WindowJob(w); break;
                case 1: pu = ToolsJob(w, cores, *settings); problem = ToolsRateProblem(w); break;
                default: su = ToolsJob(w, 1, *settings); problem = ToolsRateProblem(w); break;
                }
            }
            if (!problem.empty() || !wu.ok || !su.ok || !pu.ok) {
                Stop(state, problem.empty() ? "a run failed" : problem);
                return;
            }
            window.push_back(wu.wall);
            parallel.push_back(pu.wall);
            parallelRatio.push_back(wu.wall / pu.wall);
            if (steps == 3) {
                serial.push_back(su.wall);
                serialRatio.push_back(wu.wall / su.wall);
            }
            windowCpu.push_back(wu.cpu);
            parallelCpu.push_back(pu.cpu);
            cpuRatio.push_back(wu.cpu / pu.cpu);
            windowPeak.push_back(wu.peakMb);
            toolsPeak = std::max(toolsPeak, std::max(su.peakMb, pu.peakMb));
            toolsAtOncePeak = std::max(toolsAtOncePeak, pu.sumPeakMb);
            std::printf("  round %d (load %.1f): window %.2f s (CPU %.1f s, %.0f MB), tools side by side %.2f s "
                        "(%.1f s)",
                        round + 1, LoadAverage(), wu.wall, wu.cpu, wu.peakMb, pu.wall, pu.cpu);
            if (steps == 3)
                std::printf(", one by one %.2f s (%.1f s)", su.wall, su.cpu);
            std::printf("\n");
            std::fflush(stdout);
        }
        Row r{w.titles, cores, Median(window), Median(serial), Median(parallel), Median(serialRatio),
              Median(parallelRatio), Median(windowCpu), Median(parallelCpu), Median(cpuRatio), Median(windowPeak)};
        std::string why;
        const std::vector<Title> tools = ReadTitles(w.dir / "tools" / "tools.iso", why);
        if (!why.empty() || !CompareTitles(w.windowTitles, tools, r, why)) {
            Stop(state, why);
            return;
        }
        state.SetIterationTime(r.window);
        state.counters["window_s"] = r.window;
        state.counters["tools_parallel_s"] = r.parallel;
        state.counters["ratio_parallel"] = r.ratioParallel;
        state.counters["cpu_ratio_parallel"] = r.cpuRatio;
        state.counters["window_peak_MB"] = r.peakMb;
        state.counters["bytes_ratio"] = r.bytesRatio;
        CheckGoals(r);
        Rows().push_back(r);
        std::printf("%d titles of %d s on %d cores, median of %d rounds, the tools at %s:\n", w.titles, kSeconds,
                    cores, Rounds(), settings->name);
        if (steps == 3)
            std::printf("  window %.2f s against the tools one by one %.2f s: ratio %.2f (goal < 1)\n", r.window,
                        r.serial, r.ratioSerial);
        std::printf("  window %.2f s against the tools side by side %.2f s: ratio %.2f (goal <= %.2f)\n"
                    "  CPU: window's job %.1f s, tools side by side %.1f s: ratio %.2f (goal <= %.2f)\n"
                    "  peak memory: window %.0f MB (goal < %.0f MB); tools: largest process %.0f MB, side by side "
                    "together at most %.0f MB\n"
                    "  titles: bytes %.3f times the tools', the furthest average video rate %.3f times (goal "
                    "within %.0f %%)\n",
                    r.window, r.parallel, r.ratioParallel, kWallGoal, r.windowCpu, r.parallelCpu, r.cpuRatio,
                    kCpuGoal, r.peakMb, kMemoryGoalMb, toolsPeak, toolsAtOncePeak, r.bytesRatio, r.rateRatio,
                    kSizeGoal * 100);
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

// ---- the sample road, run after run ----

// The sample road as the program's own example runs it: 8 titles of the
// sample's clips of 20 s, each run drawing its own tail transitions.
constexpr int kSpreadTitles = 8, kSpreadSeconds = 20;

// REEL_ROAD_SPREAD_RUNS sets the runs (default 5).
int SpreadRuns()
{
    const char* r = std::getenv("REEL_ROAD_SPREAD_RUNS");
    return r ? std::max(1, std::atoi(r)) : 5;
}

// What the sample printed of its draw.
std::string TailTransitions(const std::string& output)
{
    const size_t at = output.find("tail transitions: ");
    return at == std::string::npos ? "?" : output.substr(at + 18, output.find('\n', at) - at - 18);
}

// One run of the spread: the window's job (the draw seeded by the run's
// number) and the tools side by side on the same clips.
struct SpreadRun {
    int seed = 0;
    std::string draw;
    double load = 0;
    Usage window, tools;
    double CpuRatio() const { return window.cpu / tools.cpu; }
    double WallRatio() const { return window.wall / tools.wall; }
    bool Met() const { return CpuRatio() <= kCpuGoal && WallRatio() <= kWallGoal; }
};

void PrintSpread(const std::vector<SpreadRun>& runs, int cores, const bench::FfmpegSettings& settings)
{
    std::printf("\nThe sample road (reel-sample-road --titles %d --seconds %d --no-pictures --image-only --seed "
                "<run>) against the tools side by side at %s, %d cores, run after run (handicap: %s):\n\n"
                "| run | load | tail transitions | window s | tools s | wall ratio | window CPU s | tools CPU s | "
                "CPU ratio | goals |\n|---|---|---|---|---|---|---|---|---|---|\n",
                kSpreadTitles, kSpreadSeconds, settings.name, cores,
                std::getenv("REEL_ROAD_HANDICAP") ? std::getenv("REEL_ROAD_HANDICAP") : "none");
    std::vector<double> wall, cpu;
    for (const SpreadRun& r : runs) {
        std::printf("| %d | %.1f | %s | %.2f | %.2f | %.2f | %.1f | %.1f | %.2f | %s |\n", r.seed, r.load,
                    r.draw.c_str(), r.window.wall, r.tools.wall, r.WallRatio(), r.window.cpu, r.tools.cpu,
                    r.CpuRatio(), r.Met() ? "met" : "MISSED");
        wall.push_back(r.WallRatio());
        cpu.push_back(r.CpuRatio());
    }
    std::printf("\nspread over %zu runs: wall ratio %.2f to %.2f (median %.2f), CPU ratio %.2f to %.2f (median "
                "%.2f); goals in every run: wall <= %.2f, CPU <= %.2f\n",
                runs.size(), *std::min_element(wall.begin(), wall.end()), *std::max_element(wall.begin(), wall.end()),
                Median(wall), *std::min_element(cpu.begin(), cpu.end()), *std::max_element(cpu.begin(), cpu.end()),
                Median(cpu), kWallGoal, kCpuGoal);
    std::fflush(stdout);
}

void BM_SampleRoadSpread(benchmark::State& state)
{
    const bench::FfmpegSettings* settings = SettingsOrStop(state);
    if (!settings)
        return;
    Work w("main_road_spread", kSpreadTitles);
    WriteToolInputs(w);
    const CoresInUse use(int(state.range(0)));
    for (auto _ : state) {
        std::vector<SpreadRun> runs;
        for (int run = 0; run < SpreadRuns(); ++run) {
            SpreadRun r;
            r.seed = run + 1;
            r.load = LoadAverage();
            // The sample makes its clips on its first run; the order turns after it.
            std::vector<Title> titles;
            const bool windowFirst = run % 2 == 0;
            if (!windowFirst)
                r.tools = ToolsJob(w, use.count, *settings);
            r.window = WindowJob(w, &titles, kSpreadSeconds, r.seed);
            if (windowFirst)
                r.tools = ToolsJob(w, use.count, *settings);
            const std::string problem = r.window.ok ? ToolsRateProblem(w) : "the window's job did not finish";
            if (!problem.empty() || !r.tools.ok) {
                Stop(state, problem.empty() ? "the tools' job failed" : problem);
                return;
            }
            r.draw = TailTransitions(r.window.output);
            std::printf("  run %d (load %.1f; %s): window %.2f s, CPU %.1f s; tools %.2f s, CPU %.1f s\n", r.seed,
                        r.load, r.draw.c_str(), r.window.wall, r.window.cpu, r.tools.wall, r.tools.cpu);
            std::fflush(stdout);
            runs.push_back(r);
        }
        PrintSpread(runs, use.count, *settings);
        double worstCpu = 0, worstWall = 0;
        for (const SpreadRun& r : runs) {
            worstCpu = std::max(worstCpu, r.CpuRatio());
            worstWall = std::max(worstWall, r.WallRatio());
            if (!r.Met()) {
                char line[200];
                std::snprintf(line, sizeof line, "the sample road on %d cores, run %d: wall %.2f, CPU %.2f times the "
                              "tools' (goals %.2f, %.2f)", use.count, r.seed, r.WallRatio(), r.CpuRatio(), kWallGoal,
                              kCpuGoal);
                Missed().push_back(line);
            }
        }
        state.SetIterationTime(1);
        state.counters["worst_cpu_ratio"] = worstCpu;
        state.counters["worst_wall_ratio"] = worstWall;
    }
}
// (cores): 0 for all that the benchmark was given.
BENCHMARK(BM_SampleRoadSpread)
    ->ArgNames({"cores"})
    ->Args({2})
    ->Args({4})
    ->Args({0})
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
    if (!Rows().empty() || !Missed().empty()) {
        std::printf("\n%s\n", Missed().empty() ? "goals met" : "goals missed:");
        for (const std::string& m : Missed())
            std::printf("  %s\n", m.c_str());
    }
    benchmark::Shutdown();
    return stopped || !Missed().empty() ? 1 : 0;
}
