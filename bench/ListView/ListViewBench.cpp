// A list view with hundreds of items: adding them, selecting many, moving
// the selection (drag reordering) and painting the report and icon views.
// Runs on the offscreen platform unless another is chosen.
#include "RKListView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

// Each benchmark builds its own view and has Fill load it with n captioned items, inside one
// BeginUpdate/EndUpdate pair. Adding starts from a new view in each timed pass, while selecting
// and painting fill one view beforehand and reuse it. The views are widgets, so main creates the
// QApplication before it runs the benchmarks.
void Fill(TRKCustomListView& view, int n)
{
    view.Items()->BeginUpdate();
    for (int i = 0; i < n; ++i) {
        TRKListItem* item = view.Items()->Add();
        item->SetCaption(QString("Clip %1").arg(i));
        // The middle field wraps at 60 and is padded to two digits: item 65 gets "00:05:00".
        item->SubItems().Add(QString("00:%1:00").arg(i % 60, 2, 10, QChar('0')));
    }
    view.Items()->EndUpdate();
}

void BM_AddItems(benchmark::State& state)
{
    for (auto _ : state) {
        // Built inside the loop, so constructing and destroying the view count towards the time.
        TRKListView view(nullptr);
        view.SetViewStyle(rvsReport);
        view.Columns()->Add();
        view.Columns()->Add();
        Fill(view, int(state.range(0)));
        benchmark::DoNotOptimize(view.GetCount());
    }
}
BENCHMARK(BM_AddItems)->Arg(200)->Arg(800);

void BM_SelectAndMoveSelected(benchmark::State& state)
{
    TRKListView view(nullptr);
    view.SetMultiSelect(true);
    Fill(view, int(state.range(0)));
    for (auto _ : state) {
        // Every fifth item from 0: 40 of 200, or 160 of 800.
        for (int i = 0; i < view.GetCount(); i += 5)
            view.Items()->Item(i)->SetSelected(true);
        view.Items()->MoveSelected(view.GetCount() / 2);
        // Without this the selection would carry over into the next pass.
        view.ClearSelection();
    }
}
BENCHMARK(BM_SelectAndMoveSelected)->Arg(200)->Arg(800);

void BM_Paint(benchmark::State& state)
{
    TRKListView view(nullptr);
    // The second argument picks the view: 0 icons, 1 report.
    view.SetViewStyle(state.range(1) ? rvsReport : rvsIcon);
    view.Columns()->Add()->SetWidth(150);
    view.Columns()->Add()->SetWidth(80);
    view.SetBounds(0, 0, 600, 400);
    Fill(view, int(state.range(0)));
    view.show();
    // Handles the events show() queued before timing starts.
    QApplication::processEvents();
    QImage target(600, 400, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        view.render(&target);
        benchmark::DoNotOptimize(target.bits());
    }
}
BENCHMARK(BM_Paint)->Args({800, 0})->Args({800, 1});

} // namespace

int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform when constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
