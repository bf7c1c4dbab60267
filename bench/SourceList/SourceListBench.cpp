// Loading 100 generated clips into the main window's source list, from the
// load call to the last thumbnail built in the list (scrolled to, as the
// load selects it), offscreen in a fresh temporary home. Each clip is
// probed, its first picture saved as its thumbnail file and entered into
// the clip library and the list. Timed as wall time.
#include "../WindowBench.h"
#include "DataProcessLib.h"
#include "DecoderLib.h"
#include "MainForm.h"
#include "Phrasery.h"
#include "PhotoView.h"
#include "SkinEngine.h"
#include "SysConfigs.h"
#include "WinText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
constexpr int kClips = 100;

// The list shows its last row (as after a load, which selects it) with its
// thumbnail built.
bool LastThumbnailBuilt(TMainForm& form)
{
    TRKPhotoList* list = form.pvReelpress->Photos();
    return list->Count() == kClips && list->Item(kClips - 1)->Built;
}

void BM_LoadHundredClipsToTheLastThumbnail(benchmark::State& state)
{
    QTemporaryDir home;
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME"})
        qunsetenv(v);
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", home.filePath("Documents").toUtf8());
    const fs::path ini = fs::path(home.path().toStdString()) / "reelpress.ini";
    std::ofstream(ini) << "[System]\nFullName=Norvale Reelpress Studio\nname=Reelpress\n";
    SysConfig.Init(win::ToUtf16(ini.string()));
    const fs::path clips = fs::path(home.path().toStdString()) / "clips";
    fs::create_directories(clips);
    const std::vector<std::u16string> files = bench::CopiesOfOneClip(clips, kClips, 1);
    if (files.size() != size_t(kClips)) {
        state.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    for (auto _ : state) {
        TMainForm form;
        form.ShowInfoMessage = [](const QString&) {};
        bool failed = false;
        form.ShowFailedFiles = [&](const QStringList&) { failed = true; };
        form.Show();
        bench::PumpUntil([&] { return form.StartupDone(); }, 10000);
        QElapsedTimer clock;
        clock.start();
        form.LoadSourceFiles(files);
        form.SelectSourceItem(-1);
        form.pvReelpress->ItemView()->scrollToBottom();
        const bool built = bench::PumpUntil([&] { return LastThumbnailBuilt(form); }, 120000);
        state.SetIterationTime(clock.elapsed() / 1000.0);
        state.counters["ms_per_clip"] = double(clock.elapsed()) / kClips;
        if (!built || failed) {
            state.SkipWithError("a clip did not load or the last thumbnail was not built");
            break;
        }
        // Leave nothing for the next round's start-up to restore.
        form.acClearPhotoExecute();
    }
}
BENCHMARK(BM_LoadHundredClipsToTheLastThumbnail)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::SetUpLikeTheProgram(fs::path(REEL_PROGRAM_DIR));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
