#include "GuiWindow.h"

#include "GuiDraw.h"
#include "GuiWindows.h"

#include "GuiEvents.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace gui {
namespace {

// Counts how deep this window's own handlers are running.
struct Depth {
    explicit Depth(int& d) : d_(d) { ++d_; }
    ~Depth() { --d_; }
    int& d_;
};

} // namespace

GuiWindow::GuiWindow(std::shared_ptr<WindowClass> cls, DWORD style, DWORD exStyle,
                     QWidget* parent, bool owned)
    : QWidget(parent), class_(std::move(cls)), style_(style), exStyle_(exStyle), owned_(owned)
{
    proc = class_->proc;
    setMouseTracking(true);
    // A child with WS_TABSTOP is on the tab chain; every window takes the
    // focus by a click and gets text from an input method.
    setFocusPolicy((style & WS_CHILD) && (style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    if (owned) {
        // An owned window stays a window of its own, above its owner.
        Qt::WindowFlags flags = (exStyle & WS_EX_TOOLWINDOW) ? Qt::Tool : Qt::Window;
        if ((style & WS_POPUP) && (style & WS_CAPTION) != WS_CAPTION)
            flags |= Qt::FramelessWindowHint;  // a popup without a caption has no frame
        if (exStyle & WS_EX_TOPMOST)
            flags |= Qt::WindowStaysOnTopHint;
        setWindowFlags(flags);
    } else if (!parent && (style & WS_POPUP) && (style & WS_CAPTION) != WS_CAPTION) {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    }
}

GuiWindow::~GuiWindow()
{
    // Destroyed with its parent widget: the procedure still hears of it.
    if (!destroying_) {
        destroying_ = true;
        Dispatch(WM_DESTROY, 0, 0);
        Dispatch(WM_NCDESTROY, 0, 0);
    }
    destroyed_ = true;
    UnregisterWindowHandle(hwnd_);
}

LRESULT GuiWindow::Dispatch(UINT msg, WPARAM wParam, LPARAM lParam)
{
    Depth depth(depth_);
    try {
        return proc ? proc(hwnd_, msg, wParam, lParam) : DefWindowProcW(hwnd_, msg, wParam, lParam);
    } catch (...) {
        return 0;
    }
}

QImage& GuiWindow::Image()
{
    const QSize want(std::max(1, width()), std::max(1, height()));
    const qreal dpr = devicePixelRatioF();
    if (image_.size() != want * dpr || image_.devicePixelRatio() != dpr) {
        // Transparent until drawn: what the window does not paint shows its parent.
        QImage fresh(want * dpr, QImage::Format_ARGB32_Premultiplied);
        fresh.setDevicePixelRatio(dpr);
        fresh.fill(Qt::transparent);
        if (!image_.isNull()) {
            QPainter p(&fresh);
            p.drawImage(0, 0, image_);
        }
        image_ = fresh;
        invalid_ = QRegion(rect());
        erase_ = true;
    }
    return image_;
}

void GuiWindow::Invalidate(const QRegion& region, bool erase)
{
    const QRegion r = region & QRegion(rect());
    invalid_ += r;
    if (painting_)
        madeInvalidInPaint_ += r;
    erase_ = erase_ || erase;
    if (!inPaintEvent_)
        update(region.boundingRect());
}

void GuiWindow::Validate(const QRegion& region)
{
    invalid_ -= region;
}

bool GuiWindow::TakeErase()
{
    const bool e = erase_;
    erase_ = false;
    return e;
}

void GuiWindow::Show(const QRect& rect)
{
    if (!inPaintEvent_)
        update(rect);
}

void GuiWindow::PaintNow()
{
    Image();
    if (invalid_.isEmpty() || destroyed_)
        return;
    painting_ = true;
    madeInvalidInPaint_ = QRegion();
    Dispatch(WM_PAINT, 0, 0);
    painting_ = false;
    // A procedure that did not validate is not asked again for the same
    // area; what was made invalid during the paint is painted next.
    invalid_ = madeInvalidInPaint_;
    if (!invalid_.isEmpty() && !paintPending_) {
        paintPending_ = true;
        QTimer::singleShot(0, this, [this] {
            paintPending_ = false;
            if (!invalid_.isEmpty())
                update(invalid_.boundingRect());
        });
    }
}

void GuiWindow::ReportGeometry()
{
    if (destroyed_)
        return;
    if (size() != reportedSize_) {
        reportedSize_ = size();
        Dispatch(WM_SIZE, SIZE_RESTORED, MAKELPARAM(width(), height()));
    }
    if (pos() != reportedPos_) {
        reportedPos_ = pos();
        Dispatch(WM_MOVE, 0, MAKELPARAM(x(), y()));
    }
}

void GuiWindow::SendDestroy()
{
    if (destroying_)
        return;
    destroying_ = true;
    Dispatch(WM_DESTROY, 0, 0);
    // A handler may destroy a sibling meanwhile: walk a guarded copy.
    std::vector<QPointer<GuiWindow>> kids;
    for (QObject* child : children())
        if (auto* w = dynamic_cast<GuiWindow*>(child))
            kids.emplace_back(w);
    for (auto& w : kids)
        if (w && !w->Destroyed())
            w->SendDestroy();
    // The last message: after the children went.
    Dispatch(WM_NCDESTROY, 0, 0);
    destroyed_ = true;
    UnregisterWindowHandle(hwnd_);
}

bool GuiWindow::event(QEvent* e)
{
    Depth depth(depth_);
    if (destroyed_)
        return QWidget::event(e);
    if (e->type() == QEvent::FocusOut)
        FocusLeft(hwnd_);
    TranslateOptions options;
    options.hwnd = hwnd_;
    options.doubleClicks = (class_->style & CS_DBLCLKS) != 0;
    const Translated t = TranslateEvent(
        this, e, [this](UINT m, WPARAM w, LPARAM l) { return destroyed_ ? 0 : Dispatch(m, w, l); },
        options);
    if (t == Translated::Handled)
        return true;
    return QWidget::event(e);
}

QVariant GuiWindow::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query == Qt::ImEnabled)
        return true;
    return QWidget::inputMethodQuery(query);
}

void GuiWindow::paintEvent(QPaintEvent* e)
{
    inPaintEvent_ = true;
    PaintNow();
    inPaintEvent_ = false;
    QPainter p(this);
    p.setClipRegion(e->region());
    p.drawImage(0, 0, image_);
}

void GuiWindow::resizeEvent(QResizeEvent*)
{
    // The picture follows the new size at the next paint, which then redraws it whole.
    ReportGeometry();
}

void GuiWindow::moveEvent(QMoveEvent*)
{
    ReportGeometry();
}

} // namespace gui
