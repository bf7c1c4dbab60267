// The timeline window: a window of platform/gui over one document it owns.
// Geometry of the drawing follows the layout record: x of a time t is
// leftMargin + t * secondWidth * zoom / 100 - scroll; the boxes stand under
// the ruler. Everything runs on the GUI thread; the document is read under
// the engine lock. The window calls the program's callbacks without holding
// the lock, except for the document's own events, which come from inside
// the exports that raise them.
#pragma once
#include "GuiTypes.h"
#include "QZ_Timeline.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <limits>
#include <memory>
#include <utility>
#include <vector>

class QMimeData;
class QPainter;
class QWidget;

namespace timeline {
struct Drop;
class DropTarget;
} // namespace timeline

class TimelineWindow {
public:
    // Null when the window cannot be made (no parent).
    static TimelineWindow* Create(HWND parent, const TimelineBounds& bounds, const TimelineOptions& options);
    // Ends the timeline: at once, or, when the program ends it from inside
    // one of its callbacks, once every running callback has returned; the
    // window hides at once and reports nothing more meanwhile.
    static void Destroy(TimelineWindow* timeline);
    ~TimelineWindow();
    TimelineWindow(const TimelineWindow&) = delete;
    TimelineWindow& operator=(const TimelineWindow&) = delete;

    HWND hwnd() const { return hwnd_; }
    TimelineDocument* document() const { return doc_; }
    void Show();
    void Update();
    void SetLayout(const TimelineLayout& layout);
    const TimelineLayout& layout() const { return layout_; }
    void SetEventCallback(TimelineEventProc proc, void* user);
    void SetDrawCallback(TimelineDrawProc proc, void* user);

    // View: zoom in percent and the scroll offset in pixels.
    int zoom() const { return zoom_; }
    int scroll() const { return scroll_; }
    void SetZoom(int percent, int anchorX);
    void ScrollTo(int x);

    // Drops, from the drop target of the window's widget.
    bool Accepts(const QMimeData* data) const;
    void DragOver(const QMimeData* data, QPoint at);
    void DragLeft();
    void Dropped(const QMimeData* data, QPoint at);

private:
    struct Box {
        TimelineClip* clip;
        QRect rect;
    };

    TimelineWindow(const TimelineOptions& options);
    static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);

    // Geometry.
    double PixelsPerSecond() const;
    int XOf(double seconds) const;
    int BoxTop() const;
    int BoxHeight() const;
    int ContentWidth() const;
    int ClientWidth() const;
    int ClampScroll(int x) const;
    // The boxes that reach into the columns [fromX, toX) (every box by
    // default): clips first, then transitions (on top).
    std::vector<Box> Boxes(int fromX = std::numeric_limits<int>::min(),
                           int toX = std::numeric_limits<int>::max()) const;
    // The main track's clips that may have boxes there: [first, last).
    std::pair<size_t, size_t> ClipsBetween(TimelineTrack* track, int fromX, int toX) const;
    TimelineClip* ClipAt(QPoint at) const;
    int InsertIndexAt(int x) const;

    // Drawing.
    void Paint();
    // The pictures of the clips in the area, asked for once each.
    void FetchPictures(const QRect& area);
    void DrawRuler(QPainter& p, const QRect& area);
    void DrawBoxes(QPainter& p, const QRect& area);
    void DrawClip(QPainter& p, TimelineClip* clip, const QRect& r);
    void DrawTransition(QPainter& p, TimelineClip* trans, const QRect& r);
    QImage PictureOf(TimelineClip* clip);

    // Input.
    void MouseDown(QPoint at, WPARAM keys);
    void MouseMove(QPoint at);
    void MouseUp(QPoint at);
    void DoubleClick(QPoint at);
    void RightClick(QPoint at);
    void Wheel(int delta, WPARAM keys, QPoint at);
    void KeyDown(WPARAM key);
    // The clips and transitions in the order the keys walk them: each clip,
    // then the transition at its end.
    std::vector<TimelineClip*> Items() const;
    void SelectStep(int step);
    void MoveSelectedClip(int step);
    void ScrollIntoView(TimelineClip* clip);
    void ContextMenuAtSelection();
    void Select(TimelineClip* clip, bool toggle);
    void DeleteSelected();
    void MoveClip(TimelineClip* clip, int index);

    // Drops.
    void DropFiles(const QStringList& paths, int index);
    void DropTransition(const QString& id, QPoint at);
    void GiveRandomTransition(TimelineTrack* track, TimelineClip* clip);

    // Callbacks (never under the engine lock). Both answer 0 once the
    // timeline has ended, and then call nothing.
    intptr_t Event(int code, intptr_t value = 0, void* pointer = nullptr);
    intptr_t Ask(int code, void* pointer);
    void OnDocumentEvent(int code, TimelineClip* clip);
    void Invalidate();

    HWND hwnd_ = nullptr;
    TimelineDocument* doc_ = nullptr;
    int calling_ = 0;     // callbacks of the program running now
    bool ended_ = false;  // ended from inside a callback: goes once they return
    TimelineOptions options_;
    TimelineLayout layout_;
    int zoom_ = 100;
    int scroll_ = 0;
    TimelineEventProc eventProc_ = nullptr;
    void* eventUser_ = nullptr;
    TimelineDrawProc drawProc_ = nullptr;
    void* drawUser_ = nullptr;
    std::unique_ptr<timeline::DropTarget> dropTarget_;
    // Mouse drag of a clip to another place.
    TimelineClip* pressed_ = nullptr;
    QPoint pressAt_;
    bool dragging_ = false;
    int markX_ = -1;  // the insert mark of a drag or drop, -1 none
    // Thumbnail files read so far (a null picture for one that does not load).
    struct Thumbnail {
        QDateTime written;
        QImage image;
    };
    QHash<QString, Thumbnail> thumbnails_;
};
