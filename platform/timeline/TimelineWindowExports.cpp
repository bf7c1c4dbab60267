// The exports of timeline windows. Timelines are handles of this library:
// stray ones are refused, and no exception leaves an export.
#include "QZ_Timeline.h"

#include "ExportGuard.h"
#include "TimelineSettings.h"
#include "TimelineWindow.h"

namespace {

// Used when the program passes null options; the test harness passes the same five values itself.
constexpr TimelineOptions kDefaultOptions{1, 1, 1, 0, -1};

} // namespace

QZ_TIMELINE_API TimelineWindow* CreateTimeline(HWND parent, const TimelineBounds* bounds,
                                               const TimelineOptions* options, int)
{
    // A null bounds becomes a value-initialised TimelineBounds. The guard's first argument,
    // nullptr, is what the program gets if making the window throws.
    return ExportGuard<TimelineWindow*>(nullptr, [&]() -> TimelineWindow* {
        TimelineWindow* window = TimelineWindow::Create(parent, bounds ? *bounds : TimelineBounds{},
                                                        options ? *options : kDefaultOptions);
        // Only a window that was really made enters the live set, and from then on the other
        // exports accept its pointer as a handle.
        return window ? Live<TimelineWindow>().Add(window) : nullptr;
    });
}

QZ_TIMELINE_API BOOL InitTimeline(TimelineWindow* timeline)
{
    // FALSE is the answer for a handle that is not live; w is then never touched.
    return WithLive<TimelineWindow>(timeline, BOOL(FALSE), [](TimelineWindow& w) {
        w.Show();
        return TRUE;
    });
}

QZ_TIMELINE_API void DestroyTimeline(TimelineWindow* timeline)
{
    ExportGuard([&] {
        // Removing the handle comes first and decides who destroys: a second call with the same
        // pointer finds nothing and does nothing. It also matters inside a callback, where Destroy
        // puts off the deletion, because the handle is already refused while the window still
        // exists.
        if (Live<TimelineWindow>().Remove(timeline))
            TimelineWindow::Destroy(timeline);
    });
}

QZ_TIMELINE_API void UpdateTimeline(TimelineWindow* timeline)
{
    WithLive<TimelineWindow>(timeline, 0, [](TimelineWindow& w) {
        w.Update();
        return 0;
    });
}

QZ_TIMELINE_API HWND GetTimelineHwnd(TimelineWindow* timeline)
{
    return WithLive<TimelineWindow>(timeline, HWND(nullptr), [](TimelineWindow& w) { return w.hwnd(); });
}

QZ_TIMELINE_API TimelineDocument* GetTimelineDoc(TimelineWindow* timeline)
{
    return WithLive<TimelineWindow>(timeline, (TimelineDocument*)nullptr,
                                    [](TimelineWindow& w) { return w.document(); });
}

QZ_TIMELINE_API intptr_t SendTimelineCommand(TimelineWindow* timeline, int command, intptr_t,
                                             const void* lParam)
{
    return WithLive<TimelineWindow>(timeline, intptr_t(0), [&](TimelineWindow& w) -> intptr_t {
        // Any other command, or a null lParam, answers 0, the same as a stray handle.
        if (command != kTimelineCommandLayout || !lParam)
            return 0;
        // Reads a whole TimelineLayout from the caller's memory, so the block must have at least
        // that size and its field order.
        w.SetLayout(*static_cast<const TimelineLayout*>(lParam));
        return 1;
    });
}

QZ_TIMELINE_API void SetColors(int index, uint32_t argb)
{
    ExportGuard([&] { timeline::SetColor(index, argb); });
}

QZ_TIMELINE_API void SetLanguageText(int id, const WCHAR* text)
{
    // Null text is passed on as a null QString. Other text must end in a zero, since fromUtf16
    // gets no length.
    ExportGuard([&] { timeline::SetText(id, text ? QString::fromUtf16(text) : QString()); });
}

QZ_TIMELINE_API void SetTimelineEventCallback(TimelineWindow* timeline, TimelineEventProc proc, void* user)
{
    WithLive<TimelineWindow>(timeline, 0, [&](TimelineWindow& w) {
        w.SetEventCallback(proc, user);
        return 0;
    });
}

QZ_TIMELINE_API void SetTimelineQueryCallback(TimelineQueryProc proc, void* user)
{
    // No timeline is named here, so the callback is not tied to one window and whoever sets it
    // must clear it before user dies.
    ExportGuard([&] { timeline::SetQuery(proc, user); });
}

QZ_TIMELINE_API void SetTimelineDrawCallback(TimelineWindow* timeline, TimelineDrawProc proc, void* user)
{
    WithLive<TimelineWindow>(timeline, 0, [&](TimelineWindow& w) {
        w.SetDrawCallback(proc, user);
        return 0;
    });
}
