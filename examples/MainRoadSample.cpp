// reel-sample-road [--titles N] [--seconds S] [--clips FOLDER] [--no-pictures] [--image-only]
//                  [--no-simd] [--seed N] [output folder]
//
// Makes a DVD through the real program: the program starts as it always
// does (offscreen when QT_QPA_PLATFORM says so), and once its main window is
// up, Qt input events work it as a user would: generated clips are dropped on
// the window, "Add all" fills one titleset per clip, a menu template is
// picked and the title text typed, the output page is set to a DVD folder and
// Start pressed; then the same again for an ISO image (--image-only: the
// image alone). Each titleset is one clip of its own. The output folder
// (default sample-output) receives the DVD folder "DVD", the image
// "sample.iso" and a picture of the window after each step ("steps/").
// Settings, log and work files go to a private home inside a temporary
// folder, so the user's own settings are left alone.
//
// --no-simd turns the media libraries' SIMD code off (their plain C code
// throughout): a costlier job, which the road benchmark uses to show that
// its CPU goal fails.
//
// --seed N seeds the window's draw of the random tail transitions "Add all"
// gives the clips (as its tests do), so that a run can be made again with
// the same transitions; without it the window draws as it always does.
//
// Prints the tail transitions drawn ("tail transitions: <id>, ..."), and
// "window job: <seconds> s (<kind>), CPU <seconds> s" for each job
// (from the press on Start to the converting window's close; the CPU time of
// the whole program over that span). Ends with 1 and the converting window's
// words when a job did not finish.
#include "MainForm.h"
#include "MainRoad.h"
#include "MessageBoxes.h"
#include "ProgramMain.h"
#include "QZ_Timeline.h"

extern "C" {
#include <libavutil/cpu.h>
}

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Options {
    int titles = 2;
    int seconds = 4;
    fs::path clips;        // where the clips are made (kept); a temporary folder when empty
    bool pictures = true;
    bool imageOnly = false;
    bool noSimd = false;
    long long seed = -1;   // the transitions' draw; -1: the window's own
    fs::path output = "sample-output";
};

bool ParseOptions(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--titles" && i + 1 < argc)
            o.titles = std::max(1, std::atoi(argv[++i]));
        else if (a == "--seconds" && i + 1 < argc)
            o.seconds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--clips" && i + 1 < argc)
            o.clips = argv[++i];
        else if (a == "--no-pictures")
            o.pictures = false;
        else if (a == "--image-only")
            o.imageOnly = true;
        else if (a == "--no-simd")
            o.noSimd = true;
        else if (a == "--seed" && i + 1 < argc)
            o.seed = std::strtoll(argv[++i], nullptr, 10);
        else if (!a.empty() && a[0] != '-')
            o.output = a;
        else
            return false;
    }
    return true;
}

// Clip n: a test picture in its own colour with a tone, made by the ffmpeg
// program.
fs::path MakeClip(const fs::path& folder, int n, int seconds)
{
    static const char* colours[] = {"0xC03030", "0x30A050", "0x3050C0", "0xC0A030", "0x9040B0", "0x30A0B0"};
    const fs::path file = folder / ("clip" + std::to_string(n + 1) + ".mkv");
    if (fs::exists(file))
        return file;
    const QString d = QString::number(seconds);
    const QStringList args = {
        "-v", "error", "-y", "-f", "lavfi", "-i",
        QStringLiteral("testsrc2=s=320x240:r=25:d=%1,hue=h=%2").arg(d).arg(n * 60),
        "-f", "lavfi", "-i", QStringLiteral("sine=frequency=%1:duration=%2").arg(330 + 110 * n).arg(d),
        "-vf", QStringLiteral("drawbox=c=%1@0.5:t=fill:w=iw:h=ih/4").arg(colours[n % 6]),
        "-c:v", "ffv1", "-c:a", "pcm_s16le", "-shortest", QString::fromStdString(file.string())};
    if (QProcess::execute(QStringLiteral("ffmpeg"), args) != 0)
        return {};
    return file;
}

// The tail transitions the titlesets' clips carry, in storyboard order.
QString TailTransitions(TMainForm& form)
{
    QStringList ids;
    for (int t = 0; t < form.TitlesetCount(); ++t) {
        TimelineTrack* track = TDGetTrack(form.TitlesetTimelineDoc(t), kTrackMainVideo, 0);
        for (int i = 0; i < TTGetTransClipCount(track); ++i)
            if (const WCHAR* id = TRGetTransID(TTGetTransClip(track, i)))
                ids << QString::fromUtf16(reinterpret_cast<const char16_t*>(id));
    }
    return ids.join(QStringLiteral(", "));
}

// User and system time of the program and its children so far.
double CpuSeconds()
{
    double total = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage r{};
        getrusage(who, &r);
        total += r.ru_utime.tv_sec + r.ru_utime.tv_usec / 1e6 + r.ru_stime.tv_sec + r.ru_stime.tv_usec / 1e6;
    }
    return total;
}

void SetPrivateHome(const fs::path& home)
{
    const std::pair<const char*, fs::path> vars[] = {
        {"HOME", home}, {"XDG_CONFIG_HOME", home / ".config"}, {"XDG_CACHE_HOME", home / ".cache"},
        {"XDG_STATE_HOME", home / ".local/state"}, {"XDG_DATA_HOME", home / ".local/share"},
        {"XDG_DOCUMENTS_DIR", home / "Documents"}, {"XDG_RUNTIME_DIR", home / "run"}};
    for (const auto& [name, path] : vars) {
        fs::create_directories(path);
        setenv(name, path.c_str(), 1);
    }
    fs::permissions(home / "run", fs::perms::owner_all, fs::perm_options::replace);
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!ParseOptions(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: reel-sample-road [--titles N] [--seconds S] [--clips FOLDER] [--no-pictures] "
                     "[--image-only] [--no-simd] [--seed N] [output folder]\n");
        return 2;
    }
    QTemporaryDir temp;
    if (!temp.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const fs::path output = fs::absolute(o.output);
    const fs::path clipFolder = o.clips.empty() ? fs::path(temp.path().toStdString()) / "clips" : fs::absolute(o.clips);
    fs::create_directories(output);
    fs::create_directories(clipFolder);
    const fs::path steps = output / "steps";
    if (o.pictures) {
        fs::remove_all(steps);
        fs::create_directories(steps);
    }
    SetPrivateHome(fs::path(temp.path().toStdString()) / "home");
    if (o.noSimd)
        av_force_cpu_flags(0);

    std::vector<fs::path> clips;
    for (int n = 0; n < o.titles; ++n) {
        clips.push_back(MakeClip(clipFolder, n, o.seconds));
        if (clips.back().empty()) {
            std::fprintf(stderr, "the ffmpeg program could not make clip %d\n", n + 1);
            return 1;
        }
    }

    int exitCode = 0;
    const auto driver = [&](TMainForm& form) {
        int shot = 0;
        mainroad::TMainRoad road(form, [&](const QString& step, const QImage& picture) {
            std::printf("step: %s\n", qPrintable(step));
            std::fflush(stdout);
            if (o.pictures)
                picture.save(QString::fromStdString((steps / "").string()) +
                             QStringLiteral("%1-%2.png").arg(++shot, 2, 10, QLatin1Char('0')).arg(step));
        });
        mainroad::TRoadJob job;
        for (const fs::path& clip : clips)
            job.titlesets.push_back({clip});
        job.target = output / "DVD";
        fs::remove_all(job.target);
        fs::create_directories(job.target);
        QElapsedTimer clock;
        if (o.seed >= 0)
            form.SeedTransitionRandom(uint32_t(o.seed));
        bool ok = road.LoadAndAddTitlesets(job) && road.DesignMenu(job);
        if (ok)
            std::printf("tail transitions: %s\n", qPrintable(TailTransitions(form)));
        if (ok && !o.imageOnly) {
            ok = road.SetOutput(job);
            clock.start();
            const double cpu = CpuSeconds();
            ok = ok && road.Start();
            if (ok)
                std::printf("window job: %.2f s (DVD folder), CPU %.2f s\n", clock.elapsed() / 1000.0,
                            CpuSeconds() - cpu);
        }
        if (ok) {
            job.output = mainroad::TOutputKind::IsoImage;
            job.target = output / "sample.iso";
            fs::remove(job.target);
            ok = road.SetOutput(job);
            clock.start();
            const double cpu = CpuSeconds();
            ok = ok && road.Start();
            if (ok)
                std::printf("window job: %.2f s (ISO image), CPU %.2f s\n", clock.elapsed() / 1000.0,
                            CpuSeconds() - cpu);
        }
        for (const QString& note : road.Notes())
            std::printf("note: %s\n", qPrintable(note));
        if (!ok) {
            std::fprintf(stderr, "the road stopped: %s\n", qPrintable(road.Error()));
            exitCode = 1;
        } else {
            if (!o.imageOnly)
                std::printf("DVD folder: %s\n", (output / "DVD").c_str());
            std::printf("ISO image: %s\n", (output / "sample.iso").c_str());
        }
        std::fflush(stdout);
        form.AskSaveOnClose = [] { return IDNO; };
        form.Close();
    };
    char* programArgs[] = {argv[0], nullptr};
    const int result = ProgramMain(1, programArgs, driver);
    return exitCode ? exitCode : result;
}
