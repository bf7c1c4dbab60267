// A timeline window as the program makes it, inside a shown parent, with
// its event and query callbacks recorded; and the pictures the tests show.
#pragma once
#include "GuiDraw.h"
#include "GuiTestSupport.h"
#include "GuiWindows.h"
#include "QZ_Timeline.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QTest>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace timelinetest {

// One recorded callback, used for events and queries alike. The pointer is kept as it came and
// keeps nothing alive, so compare it, but do not follow it once its object may be gone.
struct Call {
    int code;
    intptr_t value;
    void* pointer;
};

// Only one harness may live at a time: OnEvent finds it through the static current_, and the query
// callback is set without naming a timeline.
class Harness {
public:
    static constexpr int kWidth = 600;
    static constexpr int kHeight = 120;
    // 36 pixels a second at 100 %; the boxes span y 32..90.
    static constexpr int kBoxY = 60;

    Harness()
    {
        // Set before any callback is registered, since OnEvent drops events while this is null.
        current_ = this;
        parent = guitest::MakeShownParent(u"Timeline Test Parent", kWidth, kHeight);
        const TimelineBounds bounds{0, 0, kWidth, kHeight};
        const TimelineOptions options{1, 1, 1, 0, -1};
        timeline = CreateTimeline(parent, &bounds, &options, 0);
        InitTimeline(timeline);
        SetColors(kColorDropMark, 0xFFCDDDF2);
        SetLanguageText(kTimelineTextCaption, u"Drag video clips here");
        // The export reads this array as a TimelineLayout, so the number and order of the values
        // must match that record.
        const int32_t layout[17] = {100, 36, 32, 24, 8, 18, 8, 22, 0, 36, 15, -1, 0, 3, 0, 0, 0};
        SendTimelineCommand(timeline, kTimelineCommandLayout, 0, layout);
        // Registered after the window is shown and laid out, so events of that setup do not appear
        // in the record.
        SetTimelineEventCallback(timeline, &Harness::OnEvent, timeline);
        SetTimelineQueryCallback(&Harness::OnQuery, this);
        doc = GetTimelineDoc(timeline);
        track = TDGetTrack(doc, kTrackMainVideo, 0);
        widget = gui::WidgetOf(GetTimelineHwnd(timeline));
        QTest::qWaitForWindowExposed(gui::WidgetOf(parent));
    }

    ~Harness()
    {
        // The query callback goes first because it holds this harness as its user pointer. The
        // timeline then goes before its parent window, and current_ is cleared last, so events
        // raised while the timeline is destroyed still reach a living harness.
        SetTimelineQueryCallback(nullptr, nullptr);
        DestroyTimeline(timeline);
        gui::DestroyWindow(parent);
        current_ = nullptr;
    }

    TimelineClip* Add(const char16_t* file, double length, const QString& thumbnail = {})
    {
        TimelineClip* clip = TCCreate(kClipVideo);
        TCSetFileName(clip, file);
        TCSetBeginTime(clip, 0, length);
        // An empty thumbnail leaves the path unset. The temporary string lives until the call
        // returns.
        if (!thumbnail.isEmpty())
            TCSetThumbnailPath(clip, thumbnail.toStdU16String().c_str());
        TTInsertClipIndex(track, clip, -1);
        // Gives up the reference from TCCreate. The returned pointer is borrowed: it stays usable
        // only as long as the track holds the clip, and callers must not release it.
        TCRelease(clip);
        return clip;
    }

    std::vector<int> Codes() const
    {
        // Keeps the order of arrival and drops values and pointers, so a test can compare a whole
        // sequence of events at once.
        std::vector<int> codes;
        for (const Call& c : events)
            codes.push_back(c.code);
        return codes;
    }

    QImage Shot()
    {
        // Updates first, so that the grabbed picture shows changes made just before.
        UpdateTimeline(timeline);
        return widget->grab().toImage();
    }

    HWND parent = nullptr;
    TimelineWindow* timeline = nullptr;
    TimelineDocument* doc = nullptr;
    TimelineTrack* track = nullptr;
    QWidget* widget = nullptr;
    std::vector<Call> events;
    std::vector<Call> queries;
    // Answers the queries; unset answers 0.
    std::function<intptr_t(int code, void* pointer)> answer;
    // The program's work on an event, after it was recorded.
    std::function<void(int code)> react;

private:
    static intptr_t OnEvent(void* user, int code, intptr_t value, void* pointer)
    {
        // The user pointer is the timeline, not the harness, so events of any other timeline are
        // ignored.
        if (current_ && user == current_->timeline) {
            // Recorded before react runs, so react finds the event in the list, and events it
            // causes in turn come after it.
            current_->events.push_back({code, value, pointer});
            if (current_->react)
                current_->react(code);
        }
        return 0;
    }

    static intptr_t OnQuery(void* user, int code, intptr_t value, void* pointer)
    {
        // Here the user pointer is the harness itself and current_ is not consulted, which is why
        // the destructor must unregister this callback.
        auto* self = static_cast<Harness*>(user);
        self->queries.push_back({code, value, pointer});
        return self->answer ? self->answer(code, pointer) : 0;
    }

    static inline Harness* current_ = nullptr;
};

// A picture file of two colours (left half, right half).
inline QString MakePicture(const QString& path, QColor left, QColor right, QSize size = {64, 48})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(left);
    // At the default 64 x 48 the right colour covers columns 32 to 63. The temporary painter ends
    // with this statement, so the image is finished before it is saved.
    QPainter(&image).fillRect(QRect(size.width() / 2, 0, size.width() / 2, size.height()), right);
    image.save(path);
    return path;
}

// A bitmap of platform/gui filled with one colour; the caller deletes it.
inline HBITMAP MakeBitmap(QColor colour, int width = 32, int height = 24)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
    HGDIOBJ old = SelectObject(dc, bitmap);
    gui::DcPainter(dc)->fillRect(QRect(0, 0, width, height), colour);
    // The bitmap is taken out of the DC before the DC is deleted, so it can be used and deleted on
    // its own.
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

// The scene of the reference pictures: three clips with thumbnails, a
// transition with its picture, the middle clip selected.
inline void BuildScene(Harness& h, const QString& folder)
{
    // The clips last 5, 4 and 6 seconds, 15 in all: at 36 pixels a second that is 540 of the 600
    // pixels, not counting the left margin or the transition.
    TimelineClip* a = h.Add(u"/videos/Harbour at dawn.mp4", 5.0,
                            MakePicture(folder + "/a.png", QColor(200, 120, 40), QColor(240, 200, 80)));
    TimelineClip* b = h.Add(u"/videos/Street parade.mp4", 4.0,
                            MakePicture(folder + "/b.png", QColor(40, 140, 90), QColor(90, 200, 160)));
    h.Add(u"/videos/Night market.mp4", 6.0,
          MakePicture(folder + "/c.png", QColor(120, 60, 160), QColor(60, 40, 110)));
    TimelineClip* trans = TTSetClipTailTransID(h.track, a, u"Fade", 1.0);
    HBITMAP picture = MakeBitmap(QColor(230, 230, 240));
    TCSetHBitmap(trans, picture);
    // Deleted right after it is set, so the scene relies on the transition having its own copy of
    // the picture.
    DeleteObject(picture);
    TCSetSelected(b, TRUE);
}

} // namespace timelinetest
