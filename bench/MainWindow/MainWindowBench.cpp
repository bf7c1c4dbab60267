// The program's start-up: reelpress started from the program folder (first
// run in a fresh temporary home, offscreen) until its main window is shown
// with the start-up continuation done. Timed as wall time from the process
// start; the program's own count from its start is printed as well.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

const QString kProgram = QStringLiteral(REEL_PROGRAM_DIR "/reelpress");

// Only the file's existence is checked, not its contents or whether the process still lives, so a
// program that exits early costs the full timeout. With a 2 ms sleep between looks, the result can
// come about 2 ms late.
bool WaitForFile(const QString& path, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(path)) {
        if (t.elapsed() > timeoutMs)
            return false;
        QThread::msleep(2);
    }
    return true;
}

void BM_StartToMainWindowShown(benchmark::State& state)
{
    for (auto _ : state) {
        // A new home for each iteration keeps every start a first run; the folder is deleted when
        // the iteration's scope ends.
        QTemporaryDir home;
        const QString hooks = home.filePath("hooks");
        QDir().mkpath(hooks);
        QDir().mkpath(home.filePath("run"));
        // The XDG convention wants the runtime folder open to its owner alone, mode 0700.
        QFile::setPermissions(home.filePath("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                        QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", home.path());
        // Without these variables, XDG lookups fall back to folders under HOME, so the user's own
        // settings stay out of the run.
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME"})
            env.remove(v);
        env.insert("XDG_RUNTIME_DIR", home.filePath("run"));
        env.insert("REEL_TEST_HOOKS", hooks);
        QProcess process;
        process.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        process.start(kProgram, {});
        if (!process.waitForStarted(10000) || !WaitForFile(hooks + "/shown", 30000)) {
            state.SkipWithError("the main window was not shown");
            process.kill();
            process.waitForFinished();
            return;
        }
        // Google Benchmark takes seconds: 850 ms on the clock is passed as 0.85. The shutdown
        // below is not in the time.
        state.SetIterationTime(clock.elapsed() / 1000.0);
        QFile own(hooks + "/startup-ms");
        // Each iteration overwrites the counter, so the report shows the last value read, not a
        // mean.
        if (own.open(QIODevice::ReadOnly))
            state.counters["program_ms"] = own.readAll().toDouble();
        // The empty file is the signal to quit; the process gets 20 s to end before it is killed.
        QFile quit(hooks + "/quit");
        quit.open(QIODevice::WriteOnly);
        quit.close();
        if (!process.waitForFinished(20000))
            process.kill();
    }
}
// Manual time is needed because the work happens in a child process, which the benchmark's own CPU
// clock does not count.
BENCHMARK(BM_StartToMainWindowShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
