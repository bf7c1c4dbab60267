// Helpers shared by the benchmarks that drive the main window: pumping its
// events and a folder of identical small clips to load.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// Pumps the GUI thread's events until done() holds; false after timeoutMs.
template <typename F>
bool PumpUntil(F done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// count copies of one 160x120 test clip of the given seconds, made with
// ffmpeg as clip000.mkv, clip001.mkv, ... in folder; empty when ffmpeg fails.
inline std::vector<std::u16string> CopiesOfOneClip(const std::filesystem::path& folder, int count, int seconds)
{
    namespace fs = std::filesystem;
    auto name = [&](int i) {
        char text[32];
        std::snprintf(text, sizeof text, "clip%03d.mkv", i);
        return folder / text;
    };
    const fs::path first = name(0);
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                            QString("testsrc=s=160x120:r=25:d=%1").arg(seconds), "-c:v", "ffv1",
                            QString::fromStdString(first.string())});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return {};
    std::vector<std::u16string> files{first.u16string()};
    for (int i = 1; i < count; ++i) {
        fs::copy_file(first, name(i), fs::copy_options::overwrite_existing);
        files.push_back(name(i).u16string());
    }
    return files;
}

} // namespace bench
