/*
 * Draws the main video track of a document as a row of boxes in a child window and turns mouse,
 * keyboard and drop input into changes of that document. Boxes turns clip times into rectangles
 * for drawing and hit testing alike, so a click meets what is seen. Document changes come back
 * through the listener, which asks for a repaint and passes the event to the program. Loops over a
 * track's clips run under the engine lock. Event and Ask count themselves in calling_ while the
 * program runs, and Destroy puts off the deletion until that count is 0.
 */
#include "TimelineWindow.h"

#include "GuiDraw.h"
#include "GuiWindows.h"
#include "LiveHandles.h"
#include "TimelineDrop.h"
#include "TimelineModel.h"
#include "TimelineSettings.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

using Guard = std::lock_guard<std::recursive_mutex>;

namespace timeline {

// Hands the drag and drop events of the window's widget to the window.
class DropTarget : public QObject {
public:
    explicit DropTarget(TimelineWindow* window) : window_(window) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
            auto* d = static_cast<QDragMoveEvent*>(e);
            if (!window_->Accepts(d->mimeData())) {
                d->ignore();
                return true;
            }
            // accept() keeps the action set here, where acceptProposedAction() would bring back
            // the source's proposal. Told of a copy, the source has no reason to remove its data
            // as after a move.
            d->setDropAction(Qt::CopyAction);
            d->accept();
            window_->DragOver(d->mimeData(), d->position().toPoint());
            return true;
        }
        case QEvent::DragLeave:
            window_->DragLeft();
            return true;
        case QEvent::Drop: {
            auto* d = static_cast<QDropEvent*>(e);
            if (!window_->Accepts(d->mimeData())) {
                d->ignore();
                return true;
            }
            d->setDropAction(Qt::CopyAction);
            d->accept();
            window_->Dropped(d->mimeData(), d->position().toPoint());
            return true;
        }
        default:
            return false;
        }
    }

private:
    // Not owned: the window owns this object through dropTarget_ and takes it off the widget in
    // its destructor.
    TimelineWindow* window_;
};

} // namespace timeline

namespace {

const WCHAR kClassName[] = u"QZ Timeline";
constexpr int kDragThreshold = 4;
constexpr double kZoomStep = 1.25;

// Filled by position, so a field added to or moved within TimelineLayout shifts the values here.
constexpr TimelineLayout kDefaultLayout{100, 36, 32, 24, 8, 18, 8, 22, 0, 36, 15, -1, 0, 3, 0, 0, 0};

bool RegisterTimelineClass(WNDPROC proc)
{
    // The initializer runs once in the process, at the first Create. A failure is kept as well:
    // later calls then return null without trying again.
    static bool registered = [proc] {
        WNDCLASSW wc{};
        // Without CS_DBLCLKS the second press would arrive as another WM_LBUTTONDOWN and
        // DoubleClick would not be reached.
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = proc;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kClassName;
        return RegisterClassW(&wc) != 0;
    }();
    return registered;
}

QColor Colour(int index)
{
    return QColor::fromRgba(timeline::Color(index));
}

// "m:ss", or "h:mm:ss" from an hour on.
QString TimeText(double seconds)
{
    // Rounded before the form is chosen: 3599.6 becomes 3600 and reads 1:00:00, not 60:00.
    // Negative times read 0:00.
    const long s = std::lround(std::max(seconds, 0.0));
    if (s >= 3600)
        return QString::asprintf("%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    return QString::asprintf("%ld:%02ld", s / 60, s % 60);
}

QPoint PointOf(LPARAM lParam)
{
    // These macros keep the sign of the 16-bit halves. While the mouse is captured, a point left
    // of the window has a negative x, which LOWORD would turn into a value near 65535.
    return QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
}

} // namespace

// ---- making and ending ----------------------------------------------------

TimelineWindow::TimelineWindow(const TimelineOptions& options) : options_(options), layout_(kDefaultLayout)
{
    zoom_ = layout_.zoomPercent;
}

TimelineWindow* TimelineWindow::Create(HWND parent, const TimelineBounds& b, const TimelineOptions& options)
{
    if (!parent || !IsWindow(parent) || !RegisterTimelineClass(&TimelineWindow::Proc))
        return nullptr;
    auto window = std::unique_ptr<TimelineWindow>(new TimelineWindow(options));
    // The object travels as the create parameter, so messages sent during creation can already
    // reach Handle. hwnd_ and the document are not set by then; ClampScroll looks at hwnd_ first
    // and answers 0 without asking the document for its length.
    window->hwnd_ = CreateWindowExW(0, kClassName, u"", WS_CHILD | WS_CLIPCHILDREN | WS_TABSTOP, b.left, b.top,
                                    std::max(0, b.right - b.left), std::max(0, b.bottom - b.top), parent,
                                    nullptr, nullptr, window.get());
    if (!window->hwnd_)
        return nullptr;
    window->doc_ = TDCreate();
    {
        Guard g(timeline::EngineLock());
        TimelineWindow* self = window.get();
        // The listener keeps a bare pointer to the window. The destructor therefore clears it
        // before TDDestroy, so that nothing reported while the document goes reaches a window
        // being destroyed.
        window->doc_->listener = [self](int code, TimelineClip* clip) { self->OnDocumentEvent(code, clip); };
    }
    if (QWidget* widget = gui::WidgetOf(window->hwnd_)) {
        window->dropTarget_ = std::make_unique<timeline::DropTarget>(window.get());
        widget->setAcceptDrops(true);
        widget->installEventFilter(window->dropTarget_.get());
        widget->setAccessibleName(QStringLiteral("Timeline"));
    }
    return window.release();
}

TimelineWindow::~TimelineWindow()
{
    {
        Guard g(timeline::EngineLock());
        doc_->listener = nullptr;
    }
    TDDestroy(doc_);
    if (hwnd_ && IsWindow(hwnd_)) {
        if (QWidget* widget = gui::WidgetOf(hwnd_))
            widget->removeEventFilter(dropTarget_.get());
        // Cleared before DestroyWindow: Proc then hands the closing messages to DefWindowProcW
        // instead of running Handle on an object in its destructor.
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        gui::DestroyWindow(hwnd_);
    }
}

void TimelineWindow::Show()
{
    if (hwnd_)
        ShowWindow(hwnd_, SW_SHOW);
}

void TimelineWindow::Update()
{
    if (!hwnd_)
        return;
    InvalidateRect(hwnd_, nullptr, FALSE);
    // UpdateWindow has WM_PAINT handled at once, so the window is up to date on return. Invalidate
    // leaves the paint to the message loop, where several requests merge into one.
    UpdateWindow(hwnd_);
}

void TimelineWindow::Invalidate()
{
    if (hwnd_)
        InvalidateRect(hwnd_, nullptr, FALSE);
}

void TimelineWindow::SetLayout(const TimelineLayout& layout)
{
    layout_ = layout;
    // Both values must stay above 0: their product gives PixelsPerSecond, by which SetZoom,
    // ClipsBetween and DrawRuler divide.
    layout_.secondWidth = std::max(layout_.secondWidth, 1);
    layout_.zoomPercent = std::max(layout_.zoomPercent, 1);
    zoom_ = layout_.zoomPercent;
    // Brings the new zoom into the new layout's limits and clamps the scroll to the content's new
    // width.
    SetZoom(zoom_, 0);
    Invalidate();
}

void TimelineWindow::SetEventCallback(TimelineEventProc proc, void* user)
{
    eventProc_ = proc;
    eventUser_ = user;
}

void TimelineWindow::SetDrawCallback(TimelineDrawProc proc, void* user)
{
    drawProc_ = proc;
    drawUser_ = user;
}

void TimelineWindow::Destroy(TimelineWindow* timeline)
{
    if (!timeline)
        return;
    if (timeline->calling_ == 0) {
        delete timeline;
        return;
    }
    // The frames of the running callbacks still use the window and its
    // document: it goes once they have returned.
    timeline->ended_ = true;
    if (timeline->hwnd_)
        ShowWindow(timeline->hwnd_, SW_HIDE);
    // Calls Destroy again every 10 ms until calling_ is 0. Meanwhile ended_ stops Event and Ask
    // from starting new calls, so the count can only fall.
    QTimer::singleShot(10, qApp, [timeline] { Destroy(timeline); });
}

intptr_t TimelineWindow::Event(int code, intptr_t value, void* pointer)
{
    if (ended_ || !eventProc_)
        return 0;
    // A count and not a flag, since a callback can cause further events before it returns. It is
    // raised before the call, so a Destroy made inside it only marks the window.
    ++calling_;
    const intptr_t answer = eventProc_(eventUser_, code, value, pointer);
    --calling_;
    return ended_ ? 0 : answer;
}

intptr_t TimelineWindow::Ask(int code, void* pointer)
{
    if (ended_)
        return 0;
    ++calling_;
    const intptr_t answer = timeline::Query(code, 0, pointer);
    --calling_;
    // When the callback ended the timeline its answer is dropped, so that GiveRandomTransition,
    // for one, stops at the 0.
    return ended_ ? 0 : answer;
}

void TimelineWindow::OnDocumentEvent(int code, TimelineClip* clip)
{
    Invalidate();
    Event(code, 0, clip);
}

// ---- geometry -------------------------------------------------------------

double TimelineWindow::PixelsPerSecond() const
{
    // At 100 percent a second is secondWidth pixels wide: 80 at a zoom of 150 gives 120.
    return layout_.secondWidth * zoom_ / 100.0;
}

int TimelineWindow::XOf(double seconds) const
{
    // With a left margin of 8, 50 pixels a second and a scroll of 30, second 2 lies at 8 + 100 -
    // 30 = 78. Only the time is rounded, so scrolling shifts all edges by the same whole number
    // and box widths do not flicker.
    return layout_.leftMargin + int(std::lround(seconds * PixelsPerSecond())) - scroll_;
}

int TimelineWindow::BoxTop() const
{
    return (options_.showRuler ? layout_.rulerHeight : 0) + layout_.trackGap;
}

int TimelineWindow::BoxHeight() const
{
    return (options_.showThumbnails ? layout_.thumbnailHeight : 0) + layout_.labelHeight + layout_.boxPadding;
}

int TimelineWindow::ClientWidth() const
{
    RECT r{};
    GetClientRect(hwnd_, &r);
    return r.right - r.left;
}

int TimelineWindow::ContentWidth() const
{
    Guard g(timeline::EngineLock());
    TimelineTrack* track = doc_->Track(kTrackMainVideo, 0);
    const double length = track ? track->Length() : 0.0;
    // Measured without the scroll, and rounded up so that a last part of a pixel can still be
    // scrolled to.
    return layout_.leftMargin + int(std::ceil(length * PixelsPerSecond())) + layout_.trailingSpace;
}

std::pair<size_t, size_t> TimelineWindow::ClipsBetween(TimelineTrack* track, int fromX, int toX) const
{
    // A transition's box reaches past its clip's ends by at most its
    // narrowest width; a pixel more for the rounding.
    const double reach = std::max(layout_.transitionMinWidth, 0) + 2;
    const double pps = PixelsPerSecond();
    // The reverse of XOf, widened by reach: with a reach of 24, a margin of 8, no scroll and 50
    // pixels a second, a fromX of 100 gives (100 - 24 - 8) / 50 = 1.36 seconds. The lowest and
    // highest int mean no bound and become infinities, so that no arithmetic is done on them.
    const double from = fromX == std::numeric_limits<int>::min()
                            ? -std::numeric_limits<double>::infinity()
                            : (double(fromX) - reach + scroll_ - layout_.leftMargin) / pps;
    const double to = toX == std::numeric_limits<int>::max()
                          ? std::numeric_limits<double>::infinity()
                          : (double(toX) + reach + scroll_ - layout_.leftMargin) / pps;
    return track->ClipsWithin(from, to);
}

// Where two clips overlap under a transition, the line between their boxes
// (their joint) is the transition's middle: each clip shows only its own
// part, and so does its name. A clip whose own part would be narrower than
// a transition's box (one trimmed to the length of its transitions) widens
// it into its neighbours' parts as far as they can give, so that it always
// has a place to be seen and clicked; transitions sit on their joints, over
// the pictures and not over the names. Only the clips near the area asked
// are laid out: two neighbours each side are enough for the widening.
std::vector<TimelineWindow::Box> TimelineWindow::Boxes(int fromX, int toX) const
{
    Guard g(timeline::EngineLock());
    std::vector<Box> boxes;
    TimelineTrack* track = doc_->Track(kTrackMainVideo, 0);
    if (!track)
        return boxes;
    const auto [first, last] = ClipsBetween(track, fromX, toX);
    if (first >= last)
        return boxes;
    const auto& clips = track->clips();
    const size_t n = clips.size();
    // With first 5 and last 8 of 20 clips, joints are laid out for clips 3 to 9. The extra ones
    // only lend width; boxes are made for 5 to 7.
    const size_t lo = first > 2 ? first - 2 : 0, hi = std::min(n, last + 2);
    // The joint right of clip i (i == n: none; before the first clip its begin).
    const auto jointAfter = [&](size_t i) {
        // A transition drawn from x 150 to 200 puts the joint at 175. Without an overlap the joint
        // is the begin of the next clip, so a gap between two clips belongs to the box in front of
        // it.
        TimelineClip* trans = clips[i]->tail();
        const bool overlap = trans && trans->Next() && i + 1 < n;
        return overlap ? (XOf(trans->Begin()) + XOf(trans->End())) / 2
                       : (i + 1 < n ? XOf(clips[i + 1]->Begin()) : XOf(clips[i]->End()));
    };
    // joints[k] is clip lo + k's left edge, joints[k + 1] its right one.
    const size_t m = hi - lo;
    std::vector<int> joints(m + 1), least(m);
    joints[0] = lo > 0 ? jointAfter(lo - 1) : XOf(clips[0]->Begin());
    for (size_t k = 0; k < m; ++k) {
        TimelineClip* clip = clips[lo + k];
        joints[k + 1] = jointAfter(lo + k);
        // A clip asks for no more than it covers: one 10 pixels long needs 10 even when
        // transitionMinWidth is 24.
        least[k] = std::min(layout_.transitionMinWidth, XOf(clip->End()) - XOf(clip->Begin()));
    }
    // What a clip can give without falling under its own least width. It reads the joints as they
    // stand now, so width lent in an earlier round is not lent twice.
    const auto spare = [&](size_t k) { return std::max(0, joints[k + 1] - joints[k] - least[k]); };
    // For a clip 4 wide with a least of 20, need is 16. If the left neighbour can spare 50 and the
    // right one 3, leftHalf is 8, fromRight is min(3, 8) = 3 and fromLeft then rises to 13, which
    // makes up the 16. When both together have too little, the clip stays narrower than its least;
    // the neighbours keep theirs.
    for (size_t k = 0; k < m; ++k) {
        const int need = least[k] - (joints[k + 1] - joints[k]);
        if (need <= 0)
            continue;
        // Half from each side, the rest from the side that has it.
        const int leftHalf = k > 0 ? std::min(spare(k - 1), need / 2) : 0;
        const int fromRight = k + 1 < m ? std::min(spare(k + 1), need - leftHalf) : 0;
        const int fromLeft = k > 0 ? std::min(spare(k - 1), need - fromRight) : 0;
        joints[k] -= fromLeft;
        joints[k + 1] += fromRight;
    }
    // toX is exclusive, while QRect::right() is the last pixel inside, hence >= on one side and <
    // on the other.
    auto within = [&](const QRect& r) { return r.right() >= fromX && r.left() < toX; };
    const int top = BoxTop(), height = BoxHeight();
    for (size_t i = first; i < last; ++i) {
        const size_t k = i - lo;
        // Both edges can fall on the same x when the neighbours had nothing to give; one pixel
        // keeps the rectangle from being empty.
        const QRect r(joints[k], top, std::max(1, joints[k + 1] - joints[k]), height);
        if (within(r))
            boxes.push_back({clips[i], r});
    }
    const int transHeight = options_.showThumbnails ? layout_.thumbnailHeight : layout_.labelHeight;
    // A pass of its own, so that transitions follow all clips in the list: DrawBoxes paints in
    // this order, and ClipAt searches it from the back.
    for (size_t i = first; i < last; ++i) {
        TimelineClip* trans = clips[i]->tail();
        if (!trans)
            continue;
        const int x0 = XOf(trans->Begin()), x1 = XOf(trans->End());
        // A transition from x 190 to 200 with a least width of 24 is drawn 24 wide. With nothing
        // after it, its centre is 200 - 12 = 188 and the box covers 176 to 199, ending with the
        // clip.
        const int width = std::max(layout_.transitionMinWidth, x1 - x0);
        // On the joint (on the clip's end when nothing follows).
        const int centre = trans->Next() && i + 1 < n ? joints[i - lo + 1] : x1 - width / 2;
        const QRect r(centre - width / 2, top + layout_.boxPadding / 2, width, transHeight);
        if (within(r))
            boxes.push_back({trans, r});
    }
    return boxes;
}

TimelineClip* TimelineWindow::ClipAt(QPoint at) const
{
    // Asks for a single column of pixels, so on a packed track only the clips around the point are
    // laid out.
    const std::vector<Box> boxes = Boxes(at.x(), at.x() + 1);
    // Transitions lie on top of the clips.
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it)
        if (it->rect.contains(at))
            return it->clip;
    return nullptr;
}

int TimelineWindow::InsertIndexAt(int x) const
{
    Guard g(timeline::EngineLock());
    TimelineTrack* track = doc_->Track(kTrackMainVideo, 0);
    if (!track)
        return 0;
    const auto& clips = track->clips();
    // The first clip whose middle lies right of x gets the new one in front of it. With clips from
    // 8 to 108 and 108 to 208, x 57 gives 0, x 58 gives 1 and x 158 gives 2, which is the place
    // after the last. The middles come from the clips' times, not from the joints of Boxes.
    for (size_t i = 0; i < clips.size(); ++i)
        if (x < (XOf(clips[i]->Begin()) + XOf(clips[i]->End())) / 2)
            return int(i);
    return int(clips.size());
}

// ---- view -----------------------------------------------------------------

void TimelineWindow::SetZoom(int percent, int anchorX)
{
    const int low = layout_.minZoomPercent > 0 ? layout_.minZoomPercent : 10;
    // std::clamp needs low <= high, so a layout with a minimum of 200 and a maximum of 100 gets
    // the one zoom 200. A limit of 0 or less means the built-in one, 10 or 1000.
    const int high = std::max(low, layout_.maxZoomPercent > 0 ? layout_.maxZoomPercent : 1000);
    percent = std::clamp(percent, low, high);
    // The time under the anchor stays where it is.
    const double at = (anchorX + scroll_ - layout_.leftMargin) / PixelsPerSecond();
    // Set between the two uses of PixelsPerSecond: the anchor's time is taken at the old scale,
    // the scroll at the new. With a margin of 8, no scroll and the anchor at 108, 50 pixels a
    // second give second 2; at 100 the scroll becomes 8 + 200 - 108 = 100, and XOf(2) is 108
    // again. Near the track's ends the clamp can still shift it.
    zoom_ = percent;
    scroll_ = ClampScroll(layout_.leftMargin + int(std::lround(at * PixelsPerSecond())) - anchorX);
    Invalidate();
}

int TimelineWindow::ClampScroll(int x) const
{
    // Content that fits the window does not scroll, and without a window there is no width to
    // compare with; both give 0.
    const int most = hwnd_ ? std::max(0, ContentWidth() - ClientWidth()) : 0;
    return std::clamp(x, 0, most);
}

void TimelineWindow::ScrollTo(int x)
{
    x = ClampScroll(x);
    if (x == scroll_)
        return;
    scroll_ = x;
    Invalidate();
}

// ---- drawing --------------------------------------------------------------

QImage TimelineWindow::PictureOf(TimelineClip* clip)
{
    // A picture given by the program goes before the thumbnail file. Transitions have no other
    // source.
    if (!clip->picture.isNull())
        return clip->picture;
    if (clip->type() != kClipVideo || clip->thumbnailPath.empty())
        return {};
    const QString path = QString::fromStdU16String(clip->thumbnailPath);
    // Read again when the file is written anew (or appears).
    const QDateTime written = QFileInfo(path).lastModified();
    // Found by path, so clips with the same thumbnail share one image. A missing file has an
    // invalid time, and two invalid times compare equal: the failed load is kept too and not tried
    // again at every paint.
    auto it = thumbnails_.find(path);
    if (it == thumbnails_.end() || it->written != written) {
        // Kept at twice the drawn height: sharp at scale 2, small in memory.
        QImage image(path);
        if (!image.isNull() && image.height() > 2 * layout_.thumbnailHeight)
            image = image.scaledToHeight(2 * layout_.thumbnailHeight, Qt::SmoothTransformation);
        it = thumbnails_.insert(path, Thumbnail{written, image});
    }
    return it->image;
}

void TimelineWindow::FetchPictures(const QRect& area)
{
    // Collected under the lock and asked about after it is released, because the answering program
    // may take its time or change the document.
    std::vector<TimelineClip*> wanted;
    {
        Guard g(timeline::EngineLock());
        TimelineTrack* track = doc_->Track(kTrackMainVideo, 0);
        if (!track || !options_.showThumbnails)
            return;
        const auto [first, last] = ClipsBetween(track, area.left(), area.right() + 1);
        for (size_t i = first; i < last; ++i) {
            TimelineClip* clip = track->clips()[i];
            if (!clip->pictureAsked && PictureOf(clip).isNull()) {
                // Set before the question, so a clip the program has no picture for is not asked
                // about at every paint.
                clip->pictureAsked = true;
                wanted.push_back(clip);
            }
            TimelineClip* trans = clip->tail();
            if (trans && !trans->transId.empty() && trans->pictureFor != trans->transId) {
                // The transition has a new identifier, so the old picture no longer fits. Noting
                // the identifier now means one question for each change, answered or not.
                trans->picture = QImage();
                trans->pictureFor = trans->transId;
                wanted.push_back(trans);
            }
        }
    }
    // The answer for one clip may delete another further down the list, so each pointer is checked
    // against the live clips before it is passed on.
    for (TimelineClip* clip : wanted)
        if (Live<TimelineClip>().Contains(clip))
            Ask(kTimelineQueryPicture, clip);
}

void TimelineWindow::Paint()
{
    RECT client{};
    GetClientRect(hwnd_, &client);
    const QRect area(0, 0, client.right, client.bottom);
    scroll_ = ClampScroll(scroll_);  // the content may have shrunk
    // Before BeginPaint, so that pictures the program sets while answering are already part of
    // this paint.
    FetchPictures(area);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
    if (QPainter* p = gui::DcPainter(dc)) {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setRenderHint(QPainter::SmoothPixmapTransform);
        p->fillRect(area, Colour(kColorBackground));
        if (options_.showRuler)
            DrawRuler(*p, area);
        DrawBoxes(*p, area);
        // A negative markX_ means that no insert place is shown.
        if (markX_ >= 0) {
            const QRect mark(markX_ - 1, BoxTop() - 4, 2, BoxHeight() + 8);
            p->fillRect(mark, Colour(kColorDropMark));
        }
        const int content = ContentWidth();
        // A view of 400 in a content of 1600 gives a bar of 400 * 400 / 1600 = 100. At scroll 600
        // of at most 1200 it starts at 300 * 600 / 1200 = 150; at 1200 it starts at 300 and ends
        // at the right edge. The least width of 16 keeps it visible on long tracks.
        if (content > area.width() && area.width() > 0) {
            // Where the view is in the whole track.
            const int w = std::max(16, area.width() * area.width() / content);
            const int x = (area.width() - w) * scroll_ / std::max(1, content - area.width());
            p->fillRect(QRect(x, area.bottom() - 2, w, 3), Colour(kColorRulerText));
        }
        if (GetFocus() == hwnd_) {
            // The keyboard is here: a dotted frame inside the window's edge.
            p->setRenderHint(QPainter::Antialiasing, false);
            p->setBrush(Qt::NoBrush);
            p->setPen(QPen(Colour(kColorSelection), 1, Qt::DotLine));
            // With a pen of 1, drawRect covers one pixel more than the rectangle's width and
            // height; without the -1 the right and bottom lines would fall outside the window.
            p->drawRect(area.adjusted(0, 0, -1, -1));
        }
        p->restore();
    }
    // The program draws last, over the finished picture, and after restore() has taken back the
    // settings made here.
    if (drawProc_)
        drawProc_(drawUser_, dc, &ps.rcPaint);
    EndPaint(hwnd_, &ps);
}

void TimelineWindow::DrawRuler(QPainter& p, const QRect& area)
{
    const QRect ruler(0, 0, area.width(), layout_.rulerHeight);
    p.fillRect(ruler, Colour(kColorRuler));
    const double pps = PixelsPerSecond();
    // A labelled tick at least 60 pixels apart, five small ticks between.
    static const int steps[] = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 1800, 3600};
    // At 50 pixels a second, step 1 gives 50, which is too tight, and 2 gives 100: labels every 2
    // seconds with small ticks every 0.4 seconds, 20 pixels apart. When no step reaches 60 pixels
    // the hour stays.
    int step = steps[std::size(steps) - 1];
    for (int s : steps) {
        if (s * pps >= 60) {
            step = s;
            break;
        }
    }
    QFont font = p.font();
    // QFont takes no pixel size of 0 or less, which a very low ruler would ask for: a height of 2
    // gives 2 / 2 - 1 = 0.
    font.setPixelSize(std::max(8, layout_.rulerHeight / 2 - 1));
    p.setFont(font);
    p.setPen(Colour(kColorRulerText));
    const double first = std::max(0.0, (scroll_ - layout_.leftMargin) / pps);
    const double last = (scroll_ + area.width() - layout_.leftMargin) / pps;
    const double minor = step / 5.0;
    // Ticks are counted in whole numbers and multiplied, so rounding errors do not add up over a
    // long ruler and i % 5 finds the labelled ones exactly.
    for (long i = long(std::floor(first / minor)); i * minor <= last; ++i) {
        const double t = i * minor;
        const int x = XOf(t);
        const bool major = i % 5 == 0;
        const int h = major ? layout_.rulerHeight / 2 : layout_.rulerHeight / 5;
        p.fillRect(QRect(x, ruler.bottom() + 1 - h, 1, h), Colour(kColorRulerText));
        if (major)
            p.drawText(QRect(x + 3, 0, 80, layout_.rulerHeight / 2 + 2), Qt::AlignLeft | Qt::AlignVCenter,
                       TimeText(t));
    }
}

void TimelineWindow::DrawBoxes(QPainter& p, const QRect& area)
{
    const std::vector<Box> boxes = Boxes(area.left(), area.right() + 1);
    Guard g(timeline::EngineLock());
    TimelineTrack* track = doc_->Track(kTrackMainVideo, 0);
    if (!track || track->clips().empty()) {
        const QString caption = timeline::Text(kTimelineTextCaption);
        QColor text = Colour(kColorText);
        text.setAlpha(150);
        p.setPen(text);
        p.drawText(QRect(layout_.leftMargin, BoxTop(), ClientWidth() - layout_.leftMargin, BoxHeight()),
                   Qt::AlignCenter | Qt::TextWordWrap, caption);
        return;
    }
    QFont font = p.font();
    font.setPixelSize(std::max(8, layout_.labelHeight - 7));
    p.setFont(font);
    for (const Box& box : boxes) {
        if (box.clip->type() == kClipTransition)
            DrawTransition(p, box.clip, box.rect);
        else
            DrawClip(p, box.clip, box.rect);
    }
}

void TimelineWindow::DrawClip(QPainter& p, TimelineClip* clip, const QRect& r)
{
    // Inset by 1.5 on both sides, so two boxes that share an edge show 3 pixels of background
    // between them.
    const QRectF box = QRectF(r).adjusted(1.5, 0.5, -1.5, -0.5);
    const qreal radius = layout_.cornerRadius;
    p.setPen(Qt::NoPen);
    p.setBrush(Colour(kColorClip));
    p.drawRoundedRect(box, radius, radius);
    const int pad = layout_.boxPadding / 2;
    int labelTop = r.top() + pad;
    if (options_.showThumbnails) {
        const QRect place(r.left() + pad, r.top() + pad, std::max(0, r.width() - 2 * pad),
                          layout_.thumbnailHeight);
        const QImage picture = PictureOf(clip);
        p.save();
        p.setClipRect(place);
        if (picture.isNull()) {
            p.fillRect(place, Colour(kColorPicturePlaceholder));
        } else {
            // Pictures side by side along the clip, each at the height of the place.
            const QSizeF size = picture.deviceIndependentSize();
            // A picture of 160 by 90 in a place 36 high has a scale of 0.4 and is drawn 64 wide; a
            // place 200 wide takes four, the last cut by the clip rectangle. The size is the
            // device independent one, so a picture of ratio 2 is not drawn twice as wide. The
            // width is at least 1, or the loop would not advance.
            const double scale = place.height() / std::max(1.0, size.height());
            const int w = std::max(1, int(std::lround(size.width() * scale)));
            for (int x = place.left(); x < place.right(); x += w)
                p.drawImage(QRect(x, place.top(), w, place.height()), picture);
        }
        p.restore();
        labelTop = place.bottom() + 1;
    }
    QString label = QString::fromStdU16String(clip->Label());
    if (layout_.showClipLength)
        label += QStringLiteral(" (%1)").arg(TimeText(clip->Length()));
    const QRect text(r.left() + pad + 2, labelTop, std::max(0, r.width() - 2 * pad - 4), layout_.labelHeight);
    p.setPen(Colour(kColorText));
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(label, Qt::ElideRight, text.width()));
    if (clip->selected) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Colour(kColorSelection), 2));
        // Half of the 2 pixel pen falls outside its line; the inset keeps the frame within r.
        p.drawRoundedRect(box.adjusted(0.5, 1, -0.5, -1), radius, radius);
    }
}

void TimelineWindow::DrawTransition(QPainter& p, TimelineClip* trans, const QRect& r)
{
    const QRectF box = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = layout_.cornerRadius;
    p.setPen(QPen(Colour(kColorBackground), 1));
    p.setBrush(Colour(kColorTransition));
    p.drawRoundedRect(box, radius, radius);
    const QImage picture = trans->picture;
    if (!picture.isNull() && options_.showThumbnails) {
        QPainterPath inside;
        inside.addRoundedRect(box.adjusted(1, 1, -1, -1), radius, radius);
        p.save();
        // Cuts the picture to the rounded shape so that its corners do not cover the outline. It
        // is stretched to the box, whatever its own proportions.
        p.setClipPath(inside);
        p.drawImage(r.adjusted(1, 1, -1, -1), picture);
        p.restore();
    } else {
        // Two arrows meeting: a transition without a picture.
        p.setPen(QPen(Colour(kColorText), 1.5));
        const QPointF c = box.center();
        const qreal s = std::min(box.width(), box.height()) / 4;
        p.drawLine(QPointF(c.x() - s, c.y() - s), QPointF(c.x(), c.y()));
        p.drawLine(QPointF(c.x() - s, c.y() + s), QPointF(c.x(), c.y()));
        p.drawLine(QPointF(c.x() + s, c.y() - s), QPointF(c.x(), c.y()));
        p.drawLine(QPointF(c.x() + s, c.y() + s), QPointF(c.x(), c.y()));
    }
    if (trans->selected) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Colour(kColorSelection), 2));
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }
}

// ---- input ----------------------------------------------------------------

void TimelineWindow::Select(TimelineClip* clip, bool toggle)
{
    bool selected;
    bool anyClip = false, anyTransition = false;
    {
        Guard g(timeline::EngineLock());
        if (!toggle) {
            for (const auto& track : doc_->tracks()) {
                for (TimelineClip* c : track->clips()) {
                    c->selected = false;
                    if (c->tail())
                        c->tail()->selected = false;
                }
            }
        }
        // Without toggle the clip ends up selected in any case; with it the flag flips.
        clip->selected = !(toggle && clip->selected);
        selected = clip->selected;
        if (!selected)
            for (const auto& track : doc_->tracks())
                for (TimelineClip* c : track->clips()) {
                    anyClip = anyClip || c->selected;
                    anyTransition = anyTransition || (c->tail() && c->tail()->selected);
                }
    }
    Invalidate();
    // Sent after the lock is released, from values read under it. Taking one item out of the
    // selection reports either that nothing is left or that only clips are; while a transition is
    // still selected, nothing is sent.
    if (selected)
        Event(kTimelineEventClipSelected, 0, clip);
    else if (!anyClip && !anyTransition)
        Event(kTimelineEventSelectionCleared);
    else if (!anyTransition)
        Event(kTimelineEventClipsOnly);
}

void TimelineWindow::MouseDown(QPoint at, WPARAM keys)
{
    SetFocus(hwnd_);
    // With the capture, moves and the release still arrive when the mouse leaves the window during
    // a drag.
    SetCapture(hwnd_);
    // The program may delete the clip in answer to the selection event, so MouseMove and MouseUp
    // look it up among the live clips before they use the pointer.
    pressed_ = ClipAt(at);
    pressAt_ = at;
    dragging_ = false;
    if (pressed_) {
        Select(pressed_, (keys & MK_CONTROL) != 0);
        return;
    }
    bool any = false;
    {
        Guard g(timeline::EngineLock());
        for (const auto& track : doc_->tracks()) {
            for (TimelineClip* c : track->clips()) {
                any = any || c->selected || (c->tail() && c->tail()->selected);
                c->selected = false;
                if (c->tail())
                    c->tail()->selected = false;
            }
        }
    }
    // A press on empty ground with nothing selected stays silent.
    if (any) {
        Invalidate();
        Event(kTimelineEventSelectionCleared);
    }
}

void TimelineWindow::MouseMove(QPoint at)
{
    if (!pressed_ || options_.readOnly || GetCapture() != hwnd_)
        return;
    {
        Guard g(timeline::EngineLock());
        if (!Live<TimelineClip>().Contains(pressed_) || pressed_->type() != kClipVideo)
            return;
    }
    // 2 across and 1 down make 3, still a click; from 4 on it is a drag. Once begun it stays one,
    // even when the mouse comes back to where it was pressed.
    if (!dragging_ && (at - pressAt_).manhattanLength() < kDragThreshold)
        return;
    dragging_ = true;
    const int index = InsertIndexAt(at.x());
    Guard g(timeline::EngineLock());
    const auto& clips = doc_->Track(kTrackMainVideo, 0)->clips();
    markX_ = index < int(clips.size()) ? XOf(clips[index]->Begin()) : XOf(clips.back()->End());
    Invalidate();
}

void TimelineWindow::MouseUp(QPoint at)
{
    ReleaseCapture();
    // The drag's state is copied and reset before MoveClip, whose notification runs the program's
    // code; input handled in there then finds no drag under way.
    TimelineClip* clip = pressed_;
    const bool moved = dragging_;
    pressed_ = nullptr;
    dragging_ = false;
    if (markX_ >= 0) {
        markX_ = -1;
        Invalidate();
    }
    if (moved && Live<TimelineClip>().Contains(clip))
        MoveClip(clip, InsertIndexAt(at.x()));
}

void TimelineWindow::MoveClip(TimelineClip* clip, int index)
{
    Guard g(timeline::EngineLock());
    TimelineTrack* track = clip->track();
    const int from = track ? track->IndexOf(clip) : -1;
    if (from < 0 || clip->type() != kClipVideo)
        return;
    // index counts places with the clip still in the track, and taking it out moves the later ones
    // down. In A B C D, moving B (1) to place 3 becomes 2 and gives A C B D. Places 1 and 2 both
    // leave B where it is and end at the next test.
    if (index > from)
        --index;
    if (index == from)
        return;
    // The clip keeps its tail transition; the track's reference moves with it.
    const double length = track->Length();
    // Remove drops the track's reference, which may be the last one. This one keeps the clip alive
    // until the track holds it again.
    clip->AddRef();
    track->Remove(from);
    track->Insert(clip, index);
    clip->Release();
    // A Ctrl press that began the drag may have deselected the clip; after the move it is selected
    // in either case, without a selection event.
    clip->selected = true;
    // A moved tail transition can change the length; else only the order did.
    track->document()->Notify(track->Length() == length ? kTimelineEventOrder : kTimelineEventContent, clip);
}

void TimelineWindow::DoubleClick(QPoint at)
{
    TimelineClip* clip = ClipAt(at);
    if (!clip)
        return;
    // The first click of the pair usually selected the clip already, but with Ctrl it may have
    // deselected it.
    if (!clip->selected)
        Select(clip, false);
    Event(kTimelineEventClipDoubleClick, 0, clip);
}

void TimelineWindow::RightClick(QPoint at)
{
    TimelineClip* clip = ClipAt(at);
    if (clip && !clip->selected)
        Select(clip, false);
    // x goes into the low 16 bits and y into the next 16, as in a mouse message: 300, 20 gives 20
    // * 65536 + 300 = 1311020. The casts keep the sign bits of a negative x out of y. On empty
    // ground the event goes out with a null clip.
    const intptr_t value = intptr_t(uint16_t(at.x())) | (intptr_t(uint16_t(at.y())) << 16);
    Event(kTimelineEventRightClick, value, clip);
}

void TimelineWindow::Wheel(int delta, WPARAM keys, QPoint screen)
{
    // Unlike the other mouse messages, the wheel message carries screen coordinates.
    POINT p{screen.x(), screen.y()};
    ScreenToClient(hwnd_, &p);
    // Kept as a fraction: a fine wheel that sends 40 at a time counts as a third of a notch
    // instead of being lost.
    const double notches = delta / double(WHEEL_DELTA);
    if (keys & MK_CONTROL) {
        // Two notches up from 100 give 100 * 1.25 * 1.25 = 156.25, so 156, around the time under
        // the mouse.
        SetZoom(int(std::lround(zoom_ * std::pow(kZoomStep, notches))), p.x);
        return;
    }
    ScrollTo(scroll_ - int(std::lround(notches * 3 * layout_.scrollStep)));
}

// The keys: the arrows walk the selection over clips and transitions (Ctrl
// moves the selected clip instead), Home and End select the first and the
// last, Page Up and Page Down scroll a view's width, Ctrl+A selects every
// clip, Delete removes the selection, Enter is a double click on it and the
// menu key or Shift+F10 a right click.
void TimelineWindow::KeyDown(WPARAM key)
{
    // GetKeyState reports a held key in the top bit, which makes the result negative.
    const bool ctrl = GetKeyState(int(VK_CONTROL)) < 0;
    switch (key) {
    case VK_DELETE:
        DeleteSelected();
        break;
    case VK_LEFT:
    case VK_RIGHT:
        if (ctrl)
            MoveSelectedClip(key == VK_LEFT ? -1 : 1);
        else
            SelectStep(key == VK_LEFT ? -1 : 1);
        break;
    case VK_HOME:
        SelectStep(std::numeric_limits<int>::min());
        break;
    case VK_END:
        SelectStep(std::numeric_limits<int>::max());
        break;
    case VK_PRIOR:
    case VK_NEXT:
        // Leaves a left margin's width of the old view in sight; at least 1, so that a very narrow
        // window still moves.
        ScrollTo(scroll_ + (key == VK_PRIOR ? -1 : 1) * std::max(1, ClientWidth() - layout_.leftMargin));
        break;
    case 'A':
        if (ctrl) {
            TDSelectAllClips(doc_);
            Invalidate();
        }
        break;
    case VK_RETURN:
        // Items is a copy, and the break follows the event at once: whatever the program does to
        // the track in its handler, no further pointer of the list is used.
        for (TimelineClip* clip : Items())
            if (clip->selected) {
                Event(kTimelineEventClipDoubleClick, 0, clip);
                break;
            }
        break;
    case VK_APPS:
        ContextMenuAtSelection();
        break;
    case VK_F10:
        if (GetKeyState(int(VK_SHIFT)) < 0)
            ContextMenuAtSelection();
        break;
    }
}

std::vector<TimelineClip*> TimelineWindow::Items() const
{
    Guard g(timeline::EngineLock());
    std::vector<TimelineClip*> items;
    if (TimelineTrack* track = doc_->Track(kTrackMainVideo, 0))
        for (TimelineClip* clip : track->clips()) {
            // A clip is followed at once by its tail, the order the arrow keys walk: clip 0, its
            // transition, clip 1.
            items.push_back(clip);
            if (clip->tail())
                items.push_back(clip->tail());
        }
    return items;
}

// Selects the item step places from the selected one (the first item when
// none is selected); a step beyond either end stops at that end. The ends
// themselves (Home and End) are the first and the last clip, never the
// transition a last clip may carry.
void TimelineWindow::SelectStep(int step)
{
    const std::vector<TimelineClip*> items = Items();
    if (items.empty())
        return;
    const auto selected = std::find_if(items.begin(), items.end(), [](TimelineClip* c) { return c->selected; });
    // Stays 0 for Home, and also when nothing is selected, whichever arrow was pressed.
    long index = 0;
    if (step == std::numeric_limits<int>::max()) {
        index = long(items.size()) - 1;
        while (index > 0 && items[size_t(index)]->type() == kClipTransition)
            --index;
    } else if (selected != items.end() && step != std::numeric_limits<int>::min()) {
        index = std::clamp(long(selected - items.begin()) + long(step), 0L, long(items.size()) - 1);
    }
    TimelineClip* clip = items[size_t(index)];
    ScrollIntoView(clip);
    // An arrow pressed at either end meets the item that is already selected alone, and then no
    // event is repeated. Selecting comes after the scrolling because its event runs the program's
    // code, which may remove the clip.
    if (!clip->selected || std::count_if(items.begin(), items.end(), [](TimelineClip* c) { return c->selected; }) > 1)
        Select(clip, false);
}

// Moves the selected video clip one place earlier or later, as a drag would.
void TimelineWindow::MoveSelectedClip(int step)
{
    if (options_.readOnly)
        return;
    TimelineClip* clip = nullptr;
    int index = 0;
    {
        Guard g(timeline::EngineLock());
        TimelineTrack* track = doc_->Track(kTrackMainVideo, 0);
        if (!track)
            return;
        // With several clips selected, the first of them moves.
        for (TimelineClip* c : track->clips())
            if (c->selected) {
                clip = c;
                break;
            }
        if (!clip)
            return;
        // The place the clip is to have afterwards: a step later from 1 is 2. MoveClip is then
        // given 3, which it lowers to 2 because the clip leaves a place in front of it. Beyond
        // either end nothing moves and no event is sent.
        index = track->IndexOf(clip) + step;
        if (index < 0 || index >= int(track->clips().size()))
            return;
    }
    // MoveClip takes the insert place before the move: one further on.
    MoveClip(clip, step > 0 ? index + 1 : index);
    ScrollIntoView(clip);
}

void TimelineWindow::ScrollIntoView(TimelineClip* clip)
{
    for (const Box& box : Boxes()) {
        // The clip is only compared and not read, so one removed during the preceding event is
        // simply not found.
        if (box.clip != clip)
            continue;
        const int width = ClientWidth();
        // A box starting left of the margin is brought to it. One running out on the right is
        // moved just far enough: in a window 400 wide with a margin of 8, a box from 380 to 479
        // scrolls by min(88, 372) = 88 and ends at 391. For a box wider than the window the second
        // value is the smaller, so its beginning is shown.
        if (box.rect.left() < layout_.leftMargin)
            ScrollTo(scroll_ + box.rect.left() - layout_.leftMargin);
        else if (box.rect.right() >= width)
            ScrollTo(scroll_ + std::min(box.rect.right() + 1 - width + layout_.leftMargin,
                                        box.rect.left() - layout_.leftMargin));
        return;
    }
}

// The menu of the selected item (of the window's left edge when nothing is
// selected), at a point of its box that is its own: a transition's box lies
// over the end of the clip before it, a last clip's tail over its middle when
// the clip is short.
void TimelineWindow::ContextMenuAtSelection()
{
    QPoint at(layout_.leftMargin, BoxTop() + BoxHeight() / 2);
    for (const Box& box : Boxes())
        if (box.clip->selected) {
            const int last = std::max(0, ClientWidth() - 1);
            at = QPoint(std::clamp(box.rect.center().x(), 0, last), box.rect.center().y());
            // RightClick finds the item again from the point alone, so the point must hit this
            // very box. If its middle is covered, the search goes from the left edge in steps of
            // 2; for a box from 100 to 139 whose tail starts at 110, x 101 already hits.
            for (int x = box.rect.left() + 1; ClipAt(at) != box.clip && x < box.rect.right(); x += 2)
                at.setX(std::clamp(x, 0, last));
            break;
        }
    RightClick(at);
}

void TimelineWindow::DeleteSelected()
{
    if (!options_.readOnly)
        TDDeleteSelectedClips(doc_);
}

LRESULT TimelineWindow::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_CREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        // Messages sent before WM_CREATE, such as WM_NCCREATE, find no object yet and go to
        // DefWindowProcW.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, LONG_PTR(cs->lpCreateParams));
        return 0;
    }
    auto* window = reinterpret_cast<TimelineWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!window)
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    return window->Handle(msg, wParam, lParam);
}

LRESULT TimelineWindow::Handle(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // A window waiting for its deletion no longer acts on input or paints. WM_NCDESTROY still has
    // to get through, or hwnd_ would keep a handle that is gone.
    if (ended_ && msg != WM_NCDESTROY)
        return DefWindowProcW(hwnd_, msg, wParam, lParam);
    switch (msg) {
    case WM_ERASEBKGND:
        // Says the background is done: Paint fills the whole area itself, and erasing first would
        // flicker.
        return 1;
    case WM_PAINT:
        Paint();
        return 0;
    case WM_SIZE:
        // The same offset, clamped anew: a wider window has a smaller greatest scroll.
        ScrollTo(scroll_);
        return 0;
    case WM_GETDLGCODE:
        // In a dialog the arrow keys would otherwise move the focus to another control instead of
        // arriving here.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:
        MouseDown(PointOf(lParam), wParam);
        return 0;
    case WM_MOUSEMOVE:
        MouseMove(PointOf(lParam));
        return 0;
    case WM_LBUTTONUP:
        MouseUp(PointOf(lParam));
        return 0;
    case WM_LBUTTONDBLCLK:
        DoubleClick(PointOf(lParam));
        return 0;
    case WM_RBUTTONUP:
        RightClick(PointOf(lParam));
        return 0;
    case WM_MOUSEWHEEL:
        Wheel(GET_WHEEL_DELTA_WPARAM(wParam), LOWORD(wParam), PointOf(lParam));
        return 0;
    case WM_KEYDOWN:
        KeyDown(wParam);
        return 0;
    case WM_SYSKEYDOWN:
        // F10 arrives as a system key even without Alt. KeyDown acts on it only with Shift; other
        // system keys go on to DefWindowProcW, which keeps Alt+F4 working.
        if (wParam == VK_F10) {
            KeyDown(wParam);
            return 0;
        }
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // Paint draws the dotted frame by who has the focus, so both changes need a repaint.
        Invalidate();
        return 0;
    case WM_CHAR:
        if (wParam == '+' || wParam == '=')
            SetZoom(int(std::lround(zoom_ * kZoomStep)), ClientWidth() / 2);
        else if (wParam == '-')
            SetZoom(int(std::lround(zoom_ / kZoomStep)), ClientWidth() / 2);
        return 0;
    case WM_NCDESTROY:
        // The window went with its parent; the timeline stays without it.
        {
            // Copied because DefWindowProcW still needs the handle after the member is cleared.
            HWND hwnd = hwnd_;
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            hwnd_ = nullptr;
            return DefWindowProcW(hwnd, msg, wParam, lParam);
        }
    }
    return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

// ---- drops ----------------------------------------------------------------

bool TimelineWindow::Accepts(const QMimeData* data) const
{
    return options_.acceptDrops && !options_.readOnly && timeline::ReadDrop(data).kind != timeline::Drop::None;
}

void TimelineWindow::DragOver(const QMimeData* data, QPoint at)
{
    // Only files have an insert place to show; a dragged transition goes onto a clip and leaves
    // the mark off.
    int mark = -1;
    if (timeline::ReadDrop(data).kind == timeline::Drop::Files) {
        const int index = InsertIndexAt(at.x());
        Guard g(timeline::EngineLock());
        const auto& clips = doc_->Track(kTrackMainVideo, 0)->clips();
        if (clips.empty())
            mark = XOf(0) + 1;
        else
            mark = index < int(clips.size()) ? XOf(clips[index]->Begin()) : XOf(clips.back()->End());
    }
    // Drag moves arrive in quick succession, so the window repaints only when the mark really
    // changes place.
    if (mark != markX_) {
        markX_ = mark;
        Invalidate();
    }
}

void TimelineWindow::DragLeft()
{
    markX_ = -1;
    Invalidate();
}

void TimelineWindow::Dropped(const QMimeData* data, QPoint at)
{
    markX_ = -1;
    Invalidate();
    const timeline::Drop drop = timeline::ReadDrop(data);
    if (drop.kind == timeline::Drop::Files)
        DropFiles(drop.names, InsertIndexAt(at.x()));
    else if (drop.kind == timeline::Drop::Transition)
        DropTransition(drop.names.front(), at);
}

void TimelineWindow::DropFiles(const QStringList& paths, int index)
{
    TimelineTrack* track = TDGetTrack(doc_, kTrackMainVideo, 0);
    qsizetype count = paths.size();
    // A negative limit means none. With a limit of 10 and 8 clips in the track, 5 dropped files
    // are cut to the first 2; a full track takes none, and the program hears no event.
    if (layout_.clipLimit >= 0)
        count = std::min<qsizetype>(count, std::max(0, layout_.clipLimit - TTGetClipCount(track)));
    if (count <= 0)
        return;
    Event(kTimelineEventDropBegins, intptr_t(count));
    for (qsizetype i = 0; i < count && !ended_; ++i) {
        const std::u16string path = paths[i].toStdU16String();
        // The path is lent for the length of the call. The answer is a clip pointer in an integer,
        // which is looked up among the live clips before anything is read through it.
        auto* clip = reinterpret_cast<TimelineClip*>(
            Ask(kTimelineQueryDroppedFile, const_cast<char16_t*>(path.c_str())));
        if (ended_)
            return;  // the program ended the timeline: the drop ends with it
        if (!Live<TimelineClip>().Contains(clip) || TCGetType(clip) != kClipVideo)
            continue;
        const int at = TTInsertClipIndex(track, clip, index);
        bool loose;
        {
            Guard g(timeline::EngineLock());
            loose = !clip->track();
        }
        // The answered clip was handed over: its reference goes, inserted or not
        // (a clip some track already holds keeps that track's reference).
        if (at >= 0 || loose)
            TCRelease(clip);
        if (at < 0)
            continue;
        // The next file goes right behind this one. A refused file leaves index alone, so the rest
        // keep the order in which they were dropped.
        index = at + 1;
        if (options_.autoTransitions)
            GiveRandomTransition(track, clip);
    }
}

void TimelineWindow::GiveRandomTransition(TimelineTrack* track, TimelineClip* clip)
{
    char16_t id[kTimelineTransIdCapacity] = {};
    if (!Ask(kTimelineQueryRandomTransition, id))
        return;
    // The program writes into the buffer itself; the last place is set to 0 so that the text ends
    // even if all of it was filled.
    id[kTimelineTransIdCapacity - 1] = 0;
    if (!id[0])
        return;
    double length;
    {
        Guard g(timeline::EngineLock());
        if (clip->track() != track)
            return;
        // A clip shorter than the default gets a transition of its own length.
        length = std::min(kTimelineDefaultTransition, clip->Length());
    }
    TTSetClipTailTransID(track, clip, id, length);
}

void TimelineWindow::DropTransition(const QString& id, QPoint at)
{
    TimelineClip* clip = ClipAt(at);
    TimelineTrack* track = nullptr;
    double length = kTimelineDefaultTransition;
    {
        Guard g(timeline::EngineLock());
        // Dropped on a transition's box, the new one replaces it: the tail belongs to the clip in
        // front.
        if (clip && clip->type() == kClipTransition)
            clip = clip->prev();
        if (!clip)
            return;
        track = clip->track();
        // A transition already there keeps its length.
        if (clip->tail())
            length = clip->tail()->Length();
        // Limited by both clips it joins: an old length of 2 seconds, a clip of 5 and a next one
        // of 1.5 give 1.5.
        length = std::min(length, clip->Length());
        const int i = track->IndexOf(clip);
        if (i + 1 < int(track->clips().size()))
            length = std::min(length, track->clips()[i + 1]->Length());
    }
    // One place is left for the closing 0. The string is a local, so the pointer passed on stays
    // valid through the call.
    const std::u16string text = id.left(kTimelineTransIdCapacity - 1).toStdU16String();
    TimelineClip* trans = TTSetClipTailTransID(track, clip, text.c_str(), length);
    if (!trans)
        return;
    {
        Guard g(timeline::EngineLock());
        trans->picture = QImage();
        // Noted here because the picture is asked for right below; FetchPictures then finds the
        // identifiers equal and does not ask a second time.
        trans->pictureFor = trans->transId;
    }
    Ask(kTimelineQueryPicture, trans);
    Invalidate();
}
