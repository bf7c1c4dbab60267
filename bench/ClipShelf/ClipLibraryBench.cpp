// Saving and loading a clip library of 10,000 items.
#include "ClipShelf.h"

#include "WinSystem.h"
#include "WinText.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>

namespace {

// Also the count that the load benchmark expects back, and the "items" figure both benchmarks
// report.
constexpr int kItems = 10000;

// Fills a shelf with items whose paths, lengths and times differ by index. The caller owns the
// result and ends it with VLDestroyClipShelf.
ClipShelf* MakeLibrary()
{
    ClipShelf* shelf = VLCreateClipShelf();
    for (int i = 0; i < kItems; ++i) {
        std::u16string path = win::ToUtf16("/home/user/Videos/holiday " + std::to_string(i) + ".mp4");
        int index = VLInsertVideoItem(shelf, path.c_str(), -1);
        std::u16string thumb = win::ToUtf16("/home/user/.cache/reelpress/thumb" + std::to_string(i) + ".bmp");
        VLSetThumbnailName(shelf, index, thumb.c_str());
        QZAudioInfo audio{48000, 2, 16, 192000, 60.0 + i * 0.001, {0, 0}};
        QZVideoInfo video{1280, 720, 30000.0 / 1001.0, 1800 + i, 0, 0, 0, 0, 0};
        VLSetAudioInfo(shelf, index, &audio);
        VLSetVideoInfo(shelf, index, &video);
        // The sum stays within 32 bits: the last item gives 0x89ABCDEF + 9999 = 0x89ABF4FE, so the
        // high part can be the same for all.
        VLSetVideoChangeTime(shelf, index, 0x89ABCDEFu + i, 0x01D2A3B4u);
    }
    return shelf;
}

// Members are initialised in the order they are declared, and path is built from folder, so folder
// must stay above it.
struct Library {
    Library() : shelf(MakeLibrary()), folder(win::MakeTempDir()), path(win::ToUtf16((folder / "lib.xml").string()))
    {
    }
    ~Library()
    {
        VLDestroyClipShelf(shelf);
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    ClipShelf* shelf;
    std::filesystem::path folder;
    std::u16string path;
};

void BM_SaveClipLibrary(benchmark::State& state)
{
    Library library;
    for (auto _ : state) {
        if (!VLSaveXml(library.shelf, library.path.c_str()))
            state.SkipWithError("save failed");
    }
    state.counters["items"] = kItems;
    state.counters["bytes"] = double(std::filesystem::file_size(library.folder / "lib.xml"));
}

void BM_LoadClipLibrary(benchmark::State& state)
{
    Library library;
    // Saved once before the loop, so that only loading is timed.
    VLSaveXml(library.shelf, library.path.c_str());
    ClipShelf* loaded = VLCreateClipShelf();
    for (auto _ : state) {
        // Each pass loads into the same shelf, so the count also catches a load that adds to the
        // items already there: the second pass would then find 20,000.
        if (!VLLoadXml(loaded, library.path.c_str()) || VLGetVideoCount(loaded) != kItems)
            state.SkipWithError("load failed");
    }
    state.counters["items"] = kItems;
    VLDestroyClipShelf(loaded);
}

BENCHMARK(BM_SaveClipLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadClipLibrary)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
