// The whole job through the program's window against the outside tools.
// Four generated titles of 30 s each are made once. The window's run is
// reel-sample-road (the real program, offscreen, worked by Qt input events:
// files dropped, a titleset each, a menu template, the output set, Start)
// and its ISO-image job is timed from the press on Start to the converting
// window's close. The tools' run is the same encodes by the ffmpeg program
// (MPEG-2 for NTSC DVD), then dvdauthor (one titleset of four titles, no
// menu) and genisoimage, in one run. The ratio window / tools is printed.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

const QString kSample = QStringLiteral(REEL_PROGRAM_DIR "/reel-sample-road");
constexpr int kTitles = 4;
constexpr int kSeconds = 30;

bool Run(const QString& program, const QStringList& args, QString* output = nullptr)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VIDEO_FORMAT", "NTSC");  // dvdauthor's table of contents
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(10000) || !p.waitForFinished(60 * 60 * 1000))
        return false;
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Seconds of the window's ISO-image job, -1 when it did not finish.
double WindowJob(const QTemporaryDir& dir)
{
    QString out;
    if (!Run(kSample, {"--titles", QString::number(kTitles), "--seconds", QString::number(kSeconds), "--clips",
                       dir.filePath("clips"), "--no-pictures", dir.filePath("window")},
             &out))
        return -1;
    const auto m = QRegularExpression(QStringLiteral("window job: ([0-9.]+) s \\(ISO image\\)")).match(out);
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

// Seconds of the same encodes by the tools, then authoring and the image.
double ToolsJob(const QTemporaryDir& dir)
{
    const QString dvd = dir.filePath("tools/dvd");
    QDir().mkpath(dvd);
    QElapsedTimer clock;
    clock.start();
    QStringList titles;
    for (int n = 1; n <= kTitles; ++n) {
        const QString mpg = dir.filePath(QStringLiteral("tools/title%1.mpg").arg(n));
        if (!Run("ffmpeg", {"-v", "error", "-y", "-i", dir.filePath(QStringLiteral("clips/clip%1.mkv").arg(n)),
                            "-target", "ntsc-dvd", "-aspect", "4:3", mpg}))
            return -1;
        titles << "-t";
        if (n == 1)
            titles << "-v" << "ntsc+4:3";
        titles << "-f" << mpg;
    }
    if (!Run("dvdauthor", QStringList{"-o", dvd} + titles))
        return -1;
    if (!Run("dvdauthor", {"-o", dvd, "-T"}))
        return -1;
    if (!Run("genisoimage", {"-quiet", "-dvd-video", "-o", dir.filePath("tools/tools.iso"), dvd}))
        return -1;
    return clock.elapsed() / 1000.0;
}

void BM_WholeJobThroughTheWindowAgainstTheTools(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir dir;
        const double window = WindowJob(dir);
        if (window < 0) {
            state.SkipWithError("the job through the window did not finish");
            return;
        }
        const double tools = ToolsJob(dir);
        if (tools <= 0) {
            state.SkipWithError("the tools' run failed");
            return;
        }
        state.SetIterationTime(window);
        state.counters["window_s"] = window;
        state.counters["tools_s"] = tools;
        state.counters["ratio"] = window / tools;
        std::printf("%d titles of %d s: window %.2f s, ffmpeg + dvdauthor + genisoimage %.2f s, ratio %.2f\n",
                    kTitles, kSeconds, window, tools, window / tools);
    }
}
BENCHMARK(BM_WholeJobThroughTheWindowAgainstTheTools)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
