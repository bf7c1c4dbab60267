// Encodes a 3-second menu page the way a job does (the still-picture and
// silent sources into the conversion engine) and the same picture with
//   ffmpeg -loop 1 -i page.png -t 3 -target ntsc-dvd
// and prints how their times compare.
#include "JobPilot.h"
#include "QZ_Converter.h"
#include "StillSources.h"
#include "WinProcess.h"
#include "WinSystem.h"
#include "WinText.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One picture in two forms: the PNG file for ffmpeg and the bitmap in memory for the still source.
struct Page {
    fs::path folder;
    fs::path png;
    std::vector<uint8_t> dib;  // header + bottom-up 24-bit rows
};

// A 720 x 480 page with gradients and shapes, as a menu picture looks.
const Page& ThePage()
{
    // Built on the first call and kept for the whole run, so both benchmarks encode the same page
    // and main can find its folder to remove.
    static const Page page = [] {
        Page p;
        p.folder = win::MakeTempDir({}, "menubench");
        QImage image(720, 480, QImage::Format_RGB888);
        QPainter painter(&image);
        QLinearGradient sky(0, 0, 720, 480);
        sky.setColorAt(0, QColor(20, 40, 120));
        sky.setColorAt(1, QColor(200, 120, 40));
        painter.fillRect(image.rect(), sky);
        for (int i = 0; i < 6; ++i) {
            painter.setBrush(QColor(40 * i, 255 - 30 * i, 90));
            // Three columns and two rows: the last shape, i = 5, starts at x = 60 + 2 * 210 = 480
            // and y = 80 + 180 = 260 and ends at 660 x 380, inside the page.
            painter.drawRoundedRect(60 + (i % 3) * 210, 80 + (i / 3) * 180, 180, 120, 12, 12);
        }
        // Painting has to be finished before the image is saved and its rows are read.
        painter.end();
        p.png = p.folder / "page.png";
        image.save(QString::fromStdString(p.png.string()));

        BITMAPINFOHEADER h{};
        h.biSize = sizeof h;
        h.biWidth = 720;
        h.biHeight = 480;
        h.biPlanes = 1;
        h.biBitCount = 24;
        // Rows of a bitmap are padded to 4 bytes. Here (17280 + 31) / 8 = 2163, rounded down to
        // 2160, which is exactly 720 * 3, so no padding is added.
        const int rowBytes = ((720 * 24 + 31) / 8) & ~3;
        p.dib.resize(sizeof h + size_t(rowBytes) * 480);
        std::memcpy(p.dib.data(), &h, sizeof h);
        for (int y = 0; y < 480; ++y) {
            const uint8_t* src = image.constScanLine(479 - y);  // bottom-up
            uint8_t* dst = p.dib.data() + sizeof h + size_t(y) * rowBytes;
            for (int x = 0; x < 720; ++x) {
                // QImage's RGB888 stores red first and a 24-bit bitmap stores blue first, so the
                // outer two bytes change places.
                dst[x * 3] = src[x * 3 + 2];
                dst[x * 3 + 1] = src[x * 3 + 1];
                dst[x * 3 + 2] = src[x * 3];
            }
        }
        return p;
    }();
    return page;
}

void BM_StillSourceAndEngine(benchmark::State& state)
{
    const Page& page = ThePage();
    EncodeParam param;
    OCInitEncParam(&param);
    param.VideoInfo.dwAspect = kAspect4x3;
    const std::u16string out = win::ToUtf16((page.folder / "menu0.mpg").string());
    for (auto _ : state) {
        // The sources are made anew in each pass and their making is part of the time. They are
        // locals of the pass, so they outlive the encoder, which is destroyed at its end.
        BitmapDec video(reinterpret_cast<const BITMAPINFOHEADER*>(page.dib.data()),
                        param.VideoInfo.dFrameRate, 3.0);
        SilentAudioDec audio(48000, 2, 16, 3.0);
        void* encoder = QECreate(&video, &audio);
        QESetOutputFile(encoder, out.c_str());
        QESetEncodeParam(encoder, &param);
        // The wait is reached only when the start returned 0; either failure marks the benchmark
        // as failed.
        if (QEStart(encoder, 0.0, 3.0, nullptr, nullptr, nullptr) != 0 ||
            QEWaitForEnd(encoder, -1) != kConvertFinished)
            state.SkipWithError("the encode failed");
        QEDestroy(encoder);
    }
}
// UseRealTime and MinTime add "/min_time:2.000/real_time" to the benchmark's name, which main
// looks up in full: change them here and the names there must follow.
BENCHMARK(BM_StillSourceAndEngine)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_FfmpegCommandLine(benchmark::State& state)
{
    const Page& page = ThePage();
    const std::string out = (page.folder / "ffmpeg.mpg").string();
    for (auto _ : state) {
        // The time includes starting the ffmpeg process, as a command line would.
        if (win::RunProcess({"ffmpeg", "-v", "error", "-nostdin", "-y", "-loop", "1", "-i",
                             page.png.string(), "-t", "3", "-target", "ntsc-dvd", out}) != 0)
            state.SkipWithError("ffmpeg failed");
    }
}
BENCHMARK(BM_FfmpegCommandLine)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Prints as usual and keeps each benchmark's time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // Aggregates and failed runs are passed over, so a benchmark that failed leaves no entry
        // and main prints no ratio.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                seconds[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // The values are in the unit each benchmark asks for, milliseconds for both here. The ratio
    // holds only while the two units agree.
    std::map<std::string, double> seconds;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ours = reporter.seconds.find("BM_StillSourceAndEngine/min_time:2.000/real_time");
    const auto theirs = reporter.seconds.find("BM_FfmpegCommandLine/min_time:2.000/real_time");
    // A filter on the command line can leave either benchmark out, so both must be found. A ratio
    // below 1 means the engine was quicker: 300 ms against 600 ms prints 0.50.
    if (ours != reporter.seconds.end() && theirs != reporter.seconds.end() && theirs->second > 0)
        std::printf("time ratio, still source and engine / ffmpeg -loop 1 -target ntsc-dvd: %.2f\n",
                    ours->second / theirs->second);
    std::error_code ec;
    fs::remove_all(ThePage().folder, ec);
    benchmark::Shutdown();
    return 0;
}
