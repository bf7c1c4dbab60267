// Opening the largest project the storyboard takes, 20 titlesets of 5 clips
// each with the default menu template, through the main window offscreen,
// and the same project with 300 and with 10,000 titles in its file (all but
// 20 left out). The clips are in the video library before the open, so the
// time is the open's own, beyond decoding the clips: reading the file,
// placing the clips, the menu's titles and pages, the progress window. The
// time is the CPU time the process was given for the open (every thread's),
// which a busy machine does not stretch; the wall time is told beside it.
//
// Then projects of one titleset of 500 to 10,000 clips of three files, each
// clip with a transition, opened the same way. Goals: 10,000 clips open in
// under 10 s of CPU, and from each size to the next the time grows no faster
// than N log N (with half as much again for the machine's noise); the verdict
// is printed, and the program ends with 1 when a goal fails. The handicap
// REEL_OPEN_HANDICAP=paint-each-clip draws the timeline after every clip
// placed, as the open once did.
#include "../WindowBench.h"
#include "ClipShelfWrapper.h"
#include "DataProcessLib.h"
#include "DecoderLib.h"
#include "MainForm.h"
#include "Menu.h"
#include "MediaTaskMgr.h"
#include "MessageBoxes.h"
#include "Phrasery.h"
#include "PhotoView.h"
#include "ProjectFiles.h"
#include "QZ_Timeline.h"
#include "SkinEngine.h"
#include "StoryboardClips.h"
#include "SysConfigs.h"
#include "WinText.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

namespace {

namespace fs = std::filesystem;
constexpr int kClipsPerTitle = 5;
const fs::path kProgram(REEL_PROGRAM_DIR);

// The CPU time of the whole process so far, in seconds.
double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The saved project's file with its titles repeated up to `titles`.
void WriteWithTitles(const fs::path& from, const fs::path& to, int titles)
{
    std::ifstream in(from, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u16string text(reinterpret_cast<const char16_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    const size_t first = text.find(u"<Slideshow>"), end = text.find(u"</StoryPanel>");
    const size_t second = text.find(u"<Slideshow>", first + 1);
    const std::u16string one = text.substr(first, second - first);
    std::u16string more;
    for (int i = kMaxTitlesets; i < titles; ++i)
        more += one;
    text.insert(end, more);
    std::ofstream out(to, std::ios::binary);
    out.write(bytes.data(), 2);
    out.write(reinterpret_cast<const char*>(text.data()), std::streamsize(text.size() * 2));
}

struct Window {
    TMainForm form;
    QStringList boxes;

    Window()
    {
        form.ShowInfoMessage = [](const QString&) {};
        form.ShowFailedFiles = [](const QStringList&) {};
        form.ShowMissingFiles = [](const QStringList&, const QString&) {};
        form.MessageBox = [this](const QString& text, const QString&, uint32_t) {
            boxes << text;
            return IDNO;
        };
        form.Show();
        bench::PumpUntil([&] { return form.StartupDone(); }, 10000);
        const std::u16string templates = win::ToUtf16((kProgram / "templates").string());
        form.Menu->SetTemplatesFolder(templates);
        form.Menu->SetTemplatePath(form.Menu->TemplatesFolder() + TMenu::kDefaultTemplate);
    }
};

// The largest project the storyboard takes, saved once: its clips in the
// library of the window that opens it.
fs::path SaveLargestProject(Window& w, const fs::path& folder, const std::vector<std::u16string>& clips)
{
    w.form.LoadSourceFiles(clips);
    for (int t = 0; t < kMaxTitlesets; ++t) {
        if (t > 0)
            w.form.acAddSlideExecute();
        w.form.acAddAllSShowExecute();
    }
    const fs::path project = folder / "largest.rlp";
    w.form.ChooseSaveFile = [&](const QString&, const QString&, const QString&) {
        return QString::fromStdString(project.string());
    };
    w.form.miSaveProjAsClick();
    return project;
}

// The home of the run, fresh: the settings of the program there.
fs::path MakeHome(const QTemporaryDir& home)
{
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME"})
        qunsetenv(v);
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", home.filePath("Documents").toUtf8());
    const fs::path folder(home.path().toStdString());
    std::ofstream(folder / "reelpress.ini") << "[System]\nFullName=Norvale Reelpress Studio\nname=Reelpress\n";
    SysConfig.Init(win::ToUtf16((folder / "reelpress.ini").string()));
    return folder;
}

void Open(benchmark::State& state, int titlesInFile)
{
    QTemporaryDir home;
    const fs::path folder = MakeHome(home);
    const std::vector<std::u16string> clips = bench::CopiesOfOneClip(folder, kClipsPerTitle, 2);
    if (clips.size() != size_t(kClipsPerTitle)) {
        state.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    Window w;
    fs::path project = SaveLargestProject(w, folder, clips);
    if (!fs::exists(project) || w.form.TitlesetCount() != kMaxTitlesets) {
        state.SkipWithError("the project could not be made");
        return;
    }
    if (titlesInFile > kMaxTitlesets) {
        const fs::path many = folder / "many.rlp";
        WriteWithTitles(project, many, titlesInFile);
        project = many;
    }
    state.counters["file_MB"] = double(fs::file_size(project)) / (1024 * 1024);
    double wall = 0;
    for (auto _ : state) {
        w.boxes.clear();
        QElapsedTimer clock;
        clock.start();
        const double cpu = ProcessCpuSeconds();
        const bool opened = w.form.OpenProject(project.u16string());
        state.SetIterationTime(ProcessCpuSeconds() - cpu);
        wall += clock.elapsed();
        const int placed = TTGetClipCount(TDGetTrack(w.form.TitlesetTimelineDoc(kMaxTitlesets - 1), 1, 0));
        if (!opened || w.form.TitlesetCount() != kMaxTitlesets || placed != kClipsPerTitle) {
            state.SkipWithError("the project did not open whole");
            break;
        }
    }
    state.counters["wall_ms"] = benchmark::Counter(wall, benchmark::Counter::kAvgIterations);
}

// The CPU seconds of each size of BM_OpenAProjectOfClips.
std::map<int, double>& ClipsCpu()
{
    static std::map<int, double> cpu;
    return cpu;
}

bool PaintEachClip()
{
    const char* h = std::getenv("REEL_OPEN_HANDICAP");
    return h && std::string(h) == "paint-each-clip";
}

// One titleset of `clips` clips of the library's files in turn, each with a
// transition, saved as a project; empty when it could not be written.
fs::path SaveProjectOfClips(Window& w, const fs::path& folder, int clips)
{
    TimelineDocument* doc = TDCreate();
    std::vector<int> indexes(static_cast<size_t>(clips));
    for (int i = 0; i < clips; ++i)
        indexes[size_t(i)] = i % w.form.ClipShelf->GetCount();
    std::mt19937 random(7);
    const std::vector<std::u16string> transitions = {u"Fade", u"BlindsHorizontal", u"BlindsVertical"};
    AddLibrarySources(doc, w.form.MediaTasks()->List(), *w.form.ClipShelf, indexes,
                      [&] { return transitions[random() % transitions.size()]; }, {});
    TProjectWork work;
    work.titlesets = [doc](int i) { return i == 0 ? doc : nullptr; };
    work.menuManager = w.form.Menu->PageHost();
    work.output = w.form.OutputSettings();
    const fs::path project = folder / ("clips-" + std::to_string(clips) + ".rlp");
    const bool saved = SaveProject(work, project.u16string()).Saved();
    TDDestroy(doc);
    return saved ? project : fs::path();
}

void BM_OpenAProjectOfClips(benchmark::State& state)
{
    const int clips = int(state.range(0));
    QTemporaryDir home;
    const fs::path folder = MakeHome(home);
    const std::vector<std::u16string> files = bench::CopiesOfOneClip(folder, 3, 2);
    if (files.size() != 3) {
        state.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    Window w;
    w.form.LoadSourceFiles(files);
    const fs::path project = SaveProjectOfClips(w, folder, clips);
    if (project.empty()) {
        state.SkipWithError("the project could not be made");
        return;
    }
    if (PaintEachClip())
        w.form.ProjectClipPlaced = [&] {
            w.form.HoldTimelines(false);
            w.form.HoldTimelines(true);
        };
    state.counters["file_MB"] = double(fs::file_size(project)) / (1024 * 1024);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const double cpu = ProcessCpuSeconds();
        const bool opened = w.form.OpenProject(project.u16string());
        const double used = ProcessCpuSeconds() - cpu;
        state.SetIterationTime(used);
        state.counters["wall_ms"] = double(clock.elapsed());
        ClipsCpu()[clips] = used;
        const int placed = TTGetClipCount(TDGetTrack(w.form.TitlesetTimelineDoc(0), 1, 0));
        if (!opened || placed != clips) {
            state.SkipWithError("the project did not open whole");
            break;
        }
    }
}
BENCHMARK(BM_OpenAProjectOfClips)
    ->Arg(500)->Arg(1000)->Arg(2000)->Arg(5000)->Arg(10000)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The goals of BM_OpenAProjectOfClips, printed; false when one fails.
bool ClipsGoalsHold()
{
    const std::map<int, double>& cpu = ClipsCpu();
    if (cpu.empty())
        return true;
    constexpr double kLargest = 10000, kCpuGoal = 10.0, kNoise = 1.5;
    auto nLogN = [](double n) { return n * std::log(n); };
    bool grows = true, fast = true;
    std::printf("\nclips   CPU s   growth (N log N allows)%s\n", PaintEachClip() ? "   [paint-each-clip]" : "");
    const std::pair<const int, double>* before = nullptr;
    for (const auto& size : cpu) {
        std::printf("%6d %7.2f", size.first, size.second);
        if (before) {
            const double growth = size.second / std::max(before->second, 1e-3);
            const double allowed = kNoise * nLogN(size.first) / nLogN(before->first);
            std::printf("   %5.2f (%5.2f)%s", growth, allowed, growth > allowed ? "  too fast" : "");
            grows = grows && growth <= allowed;
        }
        std::printf("\n");
        before = &size;
    }
    if (const auto largest = cpu.find(int(kLargest)); largest != cpu.end()) {
        fast = largest->second < kCpuGoal;
        std::printf("%d clips: %.2f s of CPU, goal under %.0f s: %s\n", int(kLargest), largest->second, kCpuGoal,
                    fast ? "held" : "FAILED");
    }
    std::printf("growth no faster than N log N: %s\n", grows ? "held" : "FAILED");
    return grows && fast;
}

void BM_OpenTheLargestProject(benchmark::State& state)
{
    Open(state, kMaxTitlesets);
}
BENCHMARK(BM_OpenTheLargestProject)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenAProjectOf300Titles(benchmark::State& state)
{
    Open(state, 300);
}
BENCHMARK(BM_OpenAProjectOf300Titles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenAProjectOf10000Titles(benchmark::State& state)
{
    Open(state, 10000);
}
BENCHMARK(BM_OpenAProjectOf10000Titles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::SetUpLikeTheProgram(kProgram);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return ClipsGoalsHold() ? 0 : 1;
}
