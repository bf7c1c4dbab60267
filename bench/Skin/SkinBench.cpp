// Loading the Default skin from the program folder and drawing every state
// of every item at three sizes (small, the item's own, large), on a plain
// target and on one of device pixel ratio 2. Prints the time of one load and
// of one pass over all states after the runs.
#include "SkinEngine.h"

#include <QGuiApplication>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

namespace {

const QString kSkin = QStringLiteral(REEL_PROGRAM_DIR "/Skin/Default");
const char16_t* kFiles[] = {u"Controls", u"Pictures", u"SkinForm"};
const char16_t* kItems[] = {u"Button", u"ScrollBar", u"SizeGrid", u"Hint", u"ProgressBar", u"SkinForm", u"Logo"};

void Load(TRKSkinEngine& engine)
{
    engine.SetSkinPath(kSkin);
    for (const char16_t* f : kFiles)
        engine.LoadSkinFile(f);
}

// Draws every state of every part of the items at three sizes; returns the
// number of draws.
int DrawAll(TRKSkinEngine& engine, QImage& target)
{
    QPainter p(&target);
    int draws = 0;
    for (const char16_t* name : kItems) {
        TSkinItem* item = engine.GetItem(name);
        for (int i = 0; item && i < item->GetPartCount(); ++i) {
            TSkinItemPart* part = item->GetPartByIndex(i);
            for (int s = 0; s < part->GetStateCount(); ++s) {
                TSkinItemState* state = part->GetStateByIndex(s);
                const int w = std::max(1, state->GetWidth()), h = std::max(1, state->GetHeight());
                for (QSize size : {QSize(w / 2 + 1, h / 2 + 1), QSize(w, h), QSize(w * 8, h * 3)}) {
                    state->Draw(p, QRect(QPoint(0, 0), size));
                    ++draws;
                }
            }
            part->GetStateEx(false, false, false, false)->Draw(p, QRect(0, 0, 120, 40));  // greyed
            ++draws;
        }
    }
    return draws;
}

void BM_LoadDefaultSkin(benchmark::State& state)
{
    for (auto _ : state) {
        TRKSkinEngine engine;
        Load(engine);
        for (const char16_t* name : kItems)
            benchmark::DoNotOptimize(engine.GetItem(name));
        // the first draw reads the pictures
        QImage target(64, 64, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&target);
        for (const char16_t* name : kItems)
            if (TSkinItem* item = engine.GetItem(name))
                item->GetPartByIndex(0)->GetStateByIndex(0)->Draw(p, QRect(0, 0, 64, 64));
    }
}
BENCHMARK(BM_LoadDefaultSkin)->Unit(benchmark::kMillisecond);

void BM_DrawAllStates(benchmark::State& state)
{
    TRKSkinEngine engine;
    Load(engine);
    const qreal dpr = qreal(state.range(0));
    QImage target(QSize(1024, 256) * dpr, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(dpr);
    target.fill(Qt::gray);
    int draws = 0;
    for (auto _ : state)
        draws = DrawAll(engine, target);
    state.counters["draws"] = draws;
    state.counters["us_per_draw"] = benchmark::Counter(double(draws) * state.iterations(),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                       benchmark::Counter::kIs1000);
}
BENCHMARK(BM_DrawAllStates)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A sheet of every item's states at scale 2 (REEL_SKIN_PREVIEW=<file.png>),
// to look the skin over.
void WritePreview(TRKSkinEngine& engine, const QString& path)
{
    QImage sheet(QSize(560, 360) * 2, QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(2);
    sheet.fill(QColor(0x2B, 0x2F, 0x36));
    QPainter p(&sheet);
    int y = 8;
    for (const char16_t* name : {u"Button", u"ScrollBar", u"SizeGrid", u"Hint", u"ProgressBar"}) {
        TSkinItem* item = engine.GetItem(name);
        int x = 8, rowH = 0;
        for (int i = 0; item && i < item->GetPartCount(); ++i) {
            TSkinItemPart* part = item->GetPartByIndex(i);
            for (int s = 0; s < part->GetStateCount(); ++s) {
                TSkinItemState* st = part->GetStateByIndex(s);
                const QSize size = name == std::u16string_view(u"Button") ? QSize(90, 28) : QSize(st->GetWidth() * 2, st->GetHeight());
                st->Draw(p, QRect(QPoint(x, y), size));
                x += size.width() + 6;
                rowH = std::max(rowH, size.height());
                if (x > 500) { x = 8; y += rowH + 6; rowH = 0; }
            }
        }
        y += rowH + 10;
    }
    if (TSkinItem* form = engine.GetItem(u"SkinForm")) {
        const QRect frame(8, y, 300, 360 - y - 8);
        form->GetPart(0)->GetStateByIndex(1)->Draw(p, frame);  // the active look
        for (int id = 2; id <= 6; ++id) {
            TSkinItemPart* b = form->GetPart(id);
            if (b && b->GetStateByIndex(id == 6 ? 1 : 0))
                b->GetStateByIndex(id == 6 ? 1 : 0)->Draw(p, b->Position.CalcRect(frame));
        }
        if (TSkinItem* button = engine.GetItem(u"Button"))
            button->GetPart(0)->GetStateByIndex(1)->Draw(p, QRect(frame.right() - 90, frame.bottom() - 36, 80, 26));
        p.setPen(QColor(0xE6, 0xE9, 0xEE));
        p.drawText(QRect(frame.left() + 40, frame.top(), 200, 30), Qt::AlignVCenter, QStringLiteral("Reelpress Studio"));
    }
    p.end();
    sheet.save(path);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    {
        TRKSkinEngine engine;
        Load(engine);
        if (!engine.GetItem(u"Button")) {
            std::fprintf(stderr, "no Default skin in %s\n", qPrintable(kSkin));
            return 1;
        }
    }
    if (qEnvironmentVariableIsSet("REEL_SKIN_PREVIEW")) {
        TRKSkinEngine engine;
        Load(engine);
        WritePreview(engine, qEnvironmentVariable("REEL_SKIN_PREVIEW"));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    using clock = std::chrono::steady_clock;
    const auto t0 = clock::now();
    TRKSkinEngine engine;
    Load(engine);
    QImage target(1024, 256, QImage::Format_ARGB32_Premultiplied);
    const int first = DrawAll(engine, target);
    const auto t1 = clock::now();
    const int again = DrawAll(engine, target);
    const auto t2 = clock::now();
    std::printf("Default skin: load and first pass %.2f ms (%d draws); a pass over all states at three sizes %.2f ms (%d draws)\n",
                std::chrono::duration<double, std::milli>(t1 - t0).count(), first,
                std::chrono::duration<double, std::milli>(t2 - t1).count(), again);
    FreeSkinEngine();
    return 0;
}
