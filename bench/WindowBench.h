// Helpers shared by the benchmarks that drive the main window: the program's
// skin, language and media libraries, pumping its events and a folder of
// identical small clips to load.
#pragma once

#include "DataProcessLib.h"
#include "DecoderLib.h"
#include "Phrasery.h"
#include "SkinEngine.h"
#include "WinText.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// What the program sets up before its main window: the Default skin and the
// English texts from the program folder, and the decoding libraries.
inline void SetUpLikeTheProgram(const std::filesystem::path& program)
{
    QApplication::setFont(QFont("DejaVu Sans", 9));
    SkinEngine().SetSkinPath(QString::fromStdString((program / "Skin" / "Default").string()));
    for (const char16_t* f : {u"Controls", u"Pictures", u"SkinForm"})
        SkinEngine().LoadSkinFile(f);
    const std::u16string pattern = win::ToUtf16((program / "Languages" / "*.dat").string());
    MLInit(reinterpret_cast<const WCHAR*>(pattern.c_str()));
    MLLoadLanguageResByName(reinterpret_cast<const WCHAR*>(u"English"));
    LoadDataProcessLibrary();
    LoadDecoderLibrary(DecMgrLib());
    DecInitialize(DecMgrLib());
}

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
