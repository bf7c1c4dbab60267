#include "GuiWindow.h"

#include "GuiDraw.h"
#include "GuiWindows.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace gui {
namespace {

WPARAM KeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    WPARAM w = 0;
    if (buttons & Qt::LeftButton)
        w |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        w |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        w |= MK_MBUTTON;
    if (mods & Qt::ShiftModifier)
        w |= MK_SHIFT;
    if (mods & Qt::ControlModifier)
        w |= MK_CONTROL;
    return w;
}

WPARAM VirtualKey(int key)
{
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return WPARAM(key);  // same codes
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VK_F1 + WPARAM(key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    default: return 0;
    }
}

// Counts how deep this window's own handlers are running.
struct Depth {
    explicit Depth(int& d) : d_(d) { ++d_; }
    ~Depth() { --d_; }
    int& d_;
};

} // namespace

GuiWindow::GuiWindow(std::shared_ptr<WindowClass> cls, DWORD style, QWidget* parent)
    : QWidget(parent), class_(std::move(cls)), style_(style)
{
    proc = class_->proc;
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

GuiWindow::~GuiWindow()
{
    // Destroyed with its parent widget: the procedure still hears of it.
    if (!destroying_) {
        destroying_ = true;
        Dispatch(WM_DESTROY, 0, 0);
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
    if (image_.size() != want) {
        QImage fresh(want, QImage::Format_RGB32);
        fresh.fill(Qt::black);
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
    invalid_ += region & QRegion(rect());
    erase_ = erase_ || erase;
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
    Dispatch(WM_PAINT, 0, 0);
    invalid_ = QRegion();  // a procedure that did not validate is not asked again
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
    for (QObject* child : children())
        if (auto* w = dynamic_cast<GuiWindow*>(child))
            w->SendDestroy();
    destroyed_ = true;
    UnregisterWindowHandle(hwnd_);
}

bool GuiWindow::event(QEvent* e)
{
    Depth depth(depth_);
    if (e->type() == QEvent::EnabledChange && !destroyed_)
        Dispatch(WM_ENABLE, isEnabled() ? 1 : 0, 0);
    return QWidget::event(e);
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

void GuiWindow::Mouse(UINT msg, QMouseEvent* e)
{
    if (destroyed_)
        return;
    const QPoint p = e->position().toPoint();
    Dispatch(msg, KeyFlags(e->buttons(), e->modifiers()), MAKELPARAM(p.x(), p.y()));
}

void GuiWindow::mousePressEvent(QMouseEvent* e)
{
    Mouse(e->button() == Qt::RightButton ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, e);
}

void GuiWindow::mouseReleaseEvent(QMouseEvent* e)
{
    Mouse(e->button() == Qt::RightButton ? WM_RBUTTONUP : WM_LBUTTONUP, e);
}

void GuiWindow::mouseDoubleClickEvent(QMouseEvent* e)
{
    const bool right = e->button() == Qt::RightButton;
    if (class_->style & CS_DBLCLKS)
        Mouse(right ? WM_RBUTTONDBLCLK : WM_LBUTTONDBLCLK, e);
    else
        Mouse(right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, e);
}

void GuiWindow::mouseMoveEvent(QMouseEvent* e)
{
    if (destroyed_)
        return;
    Dispatch(WM_SETCURSOR, WPARAM(hwnd_), MAKELPARAM(1, WM_MOUSEMOVE));
    Mouse(WM_MOUSEMOVE, e);
}

void GuiWindow::keyPressEvent(QKeyEvent* e)
{
    if (destroyed_)
        return;
    const LPARAM repeat = 1 | (e->isAutoRepeat() ? (1 << 30) : 0);
    if (WPARAM vk = VirtualKey(e->key()))
        Dispatch(WM_KEYDOWN, vk, repeat);
    for (QChar c : e->text())
        if (!destroyed_ && c.unicode() >= 0x20 && c.unicode() != 0x7F)
            Dispatch(WM_CHAR, c.unicode(), repeat);
}

void GuiWindow::keyReleaseEvent(QKeyEvent* e)
{
    if (WPARAM vk = VirtualKey(e->key()); vk && !destroyed_)
        Dispatch(WM_KEYUP, vk, LPARAM(1) | (LPARAM(3) << 30));
}

void GuiWindow::focusInEvent(QFocusEvent*)
{
    if (!destroyed_)
        Dispatch(WM_SETFOCUS, 0, 0);
}

void GuiWindow::focusOutEvent(QFocusEvent*)
{
    if (!destroyed_)
        Dispatch(WM_KILLFOCUS, 0, 0);
}

void GuiWindow::showEvent(QShowEvent*)
{
    if (!destroyed_)
        Dispatch(WM_SHOWWINDOW, TRUE, 0);
}

void GuiWindow::hideEvent(QHideEvent*)
{
    if (!destroyed_)
        Dispatch(WM_SHOWWINDOW, FALSE, 0);
}

void GuiWindow::closeEvent(QCloseEvent* e)
{
    e->ignore();  // the procedure decides (DefWindowProcW destroys the window)
    if (!destroyed_)
        Dispatch(WM_CLOSE, 0, 0);
}

} // namespace gui
