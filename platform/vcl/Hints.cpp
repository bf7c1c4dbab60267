/*
 * Shows a control's hint text in a small pop-up window once the mouse is over it, and takes it
 * down again on input. An event filter on the application turns Qt mouse moves into
 * HintMouseMessage calls, which start a timer; when it fires, ShowNow lets the control change or
 * refuse the hint, then sizes and shows the window. The manager remembers the current control and
 * the rectangle in which its hint holds. HideHint takes down just the window, while CancelHint
 * also forgets the control, so that the next move over it starts afresh.
 */
#include "Hints.h"

#include "Forms.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>

namespace vcl {

// ---- the hint window -------------------------------------------------------------------

THintWindow::THintWindow(TComponent* owner) : TCustomControl(owner)
{
    // The hint must not take activation or focus from the form, since deactivating a window ends
    // the hint.
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    SetColor(clInfoBk);
    SetVisible(false);
}

RECT THintWindow::CalcHintRect(int maxWidth, const QString& hint)
{
    const QFontMetrics fm(Font().ToQFont());
    // A maxWidth of 0 or less wraps at 10000 pixels instead. Text of 100 x 13 gives a window of
    // 106 x 15; Paint starts 2 pixels in and 1 down.
    const QRect text = fm.boundingRect(QRect(0, 0, maxWidth > 0 ? maxWidth : 10000, 0),
                                       Qt::TextWordWrap | Qt::AlignLeft, hint);
    return RECT{0, 0, text.width() + 6, text.height() + 2};
}

void THintWindow::ActivateHint(const RECT& r, const QString& hint)
{
    SetCaption(hint);
    setGeometry(ToQRect(r));
    SetVisible(true);
    QWidget::show();
    Invalidate();
}

bool THintWindow::IsHintMsg(const Message& m) const
{
    // Plain mouse moves are left out on purpose: HintMouseMessage judges them by the cursor
    // rectangle.
    constexpr UINT keyFirst = WM_KEYDOWN;
    constexpr UINT keyLast = 0x0109;  // the last key message
    constexpr UINT mouseLast = 0x020E;
    return (m.msg >= keyFirst && m.msg <= keyLast) || (m.msg > WM_MOUSEMOVE && m.msg <= mouseLast) ||
           (m.msg >= WM_NCLBUTTONDOWN && m.msg <= WM_NCXBUTTONDBLCLK) || m.msg == WM_COMMAND ||
           m.msg == CM_ACTIVATE || m.msg == CM_DEACTIVATE || m.msg == CM_APPKEYDOWN ||
           m.msg == CM_APPSYSCOMMAND;
}

void THintWindow::ReleaseHandle()
{
    SetVisible(false);
}

void THintWindow::Paint()
{
    RECT r = ClientRect();
    r.left += 2;
    r.top += 1;
    Canvas().Brush().SetStyle(bsClear);
    Canvas().Font().SetColor(clInfoText);
    // Word breaking matches the wrapping that CalcHintRect measured with; DT_NOPREFIX draws an
    // ampersand as it stands.
    Canvas().DrawText(Caption(), r, DT_LEFT | DT_NOPREFIX | DT_WORDBREAK);
}

QString GetShortHint(const QString& hint)
{
    // "Open|Opens a file" gives "Open". Text that begins with the bar gives an empty string, which
    // ShowNow takes as no hint.
    const int bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.left(bar);
}

// ---- the manager ----------------------------------------------------------------------

namespace {

bool PtIn(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The control a widget belongs to: itself, or the control wrapping it.
TControl* ControlOf(QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (TControl* c = TControl::FromWidget(w))
            return c;
    return nullptr;
}

// Hints show over a control that asks for them (by default as its parent does).
bool ShowsHints(TControl* c)
{
    return c && c->ShowHint();
}

// The hint of a control, or of the nearest parent that has one.
QString HintOf(TControl* c)
{
    for (; c; c = c->Parent())
        if (!c->Hint().isEmpty())
            return c->Hint();
    return QString();
}

bool OverFrame(QWidget* target, QPoint global)
{
    // The form itself says which part lies under the point; a target without a form counts as
    // client area.
    auto* form = TCustomForm::FromWidget(target);
    return form && form->Perform(WM_NCHITTEST, 0, MAKELPARAM(global.x(), global.y())) != HTCLIENT;
}

} // namespace

THintManager& THintManager::Instance()
{
    static THintManager* manager = new THintManager;  // lives as long as the process
    return *manager;
}

THintManager::THintManager() : windowClass_(HintWindowClassOf<THintWindow>())
{
    showTimer_.setSingleShot(true);
    hideTimer_.setSingleShot(true);
    reshowTimer_.setSingleShot(true);
    connect(&showTimer_, &QTimer::timeout, this, [this] { ShowNow(); });
    connect(&hideTimer_, &QTimer::timeout, this, [this] { HideHint(); });
    connect(&reshowTimer_, &QTimer::timeout, this, [this] { ShowNow(); });
    // The filter goes in only if the application object exists by the time of the first Instance
    // call.
    if (qApp)
        qApp->installEventFilter(this);
}

void THintManager::SetShowHint(bool on)
{
    showHint_ = on;
    if (!on)
        CancelHint();
}

bool THintManager::HintShowing() const
{
    return window_ && window_->isVisible();
}

void THintManager::HintMouseMessage(TControl* control, POINT screen)
{
    cursor_ = screen;
    if (!showHint_ || !control) {
        if (control_)
            CancelHint();
        return;
    }
    const POINT at = control->ScreenToClient(screen);
    // The rectangle is in client coordinates and may be smaller than the control, such as one row:
    // with {0, 0, 100, 20}, a move to y = 20 is outside and starts a new hint. Moves inside it do
    // not restart the timer.
    if (control == control_ && PtIn(cursorRect_, at))
        return;  // still where the hint belongs
    // A hint that was up makes the next one come after the short pause.
    wasShowing_ = HintShowing();
    // Has to follow the reading of HintShowing, which is false once the window is down.
    HideHint();
    control_ = control;
    cursorRect_ = control->ClientRect();
    showTimer_.start(wasShowing_ ? shortPause_ : hintPause_);
}

void THintManager::ActivateHint()
{
    showTimer_.stop();
    ShowNow();
}

void THintManager::ShowNow()
{
    if (!control_)
        return;
    THintInfo info;
    info.HintControl = control_;
    info.HintWindowClass = windowClass_;
    info.HintPos = POINT{cursor_.x, cursor_.y + 20};  // below the cursor
    const Monitor mon = MonitorFromPoint(cursor_);
    info.HintMaxWidth = mon.bounds.right - mon.bounds.left;
    info.CursorRect = control_->ClientRect();
    info.CursorPos = control_->ScreenToClient(cursor_);
    info.HideTimeout = hidePause_;
    info.HintStr = GetShortHint(HintOf(control_));
    // The control may change the fields of info in place; a nonzero answer refuses the hint.
    const LRESULT answer = control_->Perform(CM_HINTSHOW, 0, LPARAM(&info));
    if (!control_)
        return;  // the control went while it answered
    // Stored even when the hint is refused, so the control is not asked again until the cursor
    // leaves this rectangle.
    cursorRect_ = info.CursorRect;
    if (answer != 0 || info.HintStr.isEmpty()) {
        HideHint();
        return;
    }
    const THintWindowClass cls = info.HintWindowClass ? info.HintWindowClass : windowClass_;
    // The window class is a function that makes the window. One window is kept and reused until a
    // different class is wanted.
    if (!window_ || windowMadeBy_ != cls) {
        delete window_.data();
        window_ = cls();
        windowMadeBy_ = cls;
    }
    RECT r = window_->CalcHintRect(info.HintMaxWidth, info.HintStr);
    // Only the size of the calculated rectangle counts. With the cursor at (200, 100), the default
    // position and a size of 106 x 15, the result is {200, 120, 306, 135}.
    r = Bounds(info.HintPos.x, info.HintPos.y, r.right - r.left, r.bottom - r.top);
    window_->SetColor(info.HintColor);
    window_->ActivateHint(r, info.HintStr);
    // A reshow arrives here with the hide timer perhaps still running, so both start anew. A
    // HideTimeout of 0 sets no time limit.
    hideTimer_.stop();
    reshowTimer_.stop();
    if (info.HideTimeout > 0)
        hideTimer_.start(info.HideTimeout);
    if (info.ReshowTimeout > 0)
        reshowTimer_.start(info.ReshowTimeout);
}

void THintManager::HideHint()
{
    // The control and its rectangle stay, so a hint that timed out does not come back while the
    // cursor remains inside.
    hideTimer_.stop();
    reshowTimer_.stop();
    if (window_)
        window_->ReleaseHandle();
}

void THintManager::CancelHint()
{
    showTimer_.stop();
    HideHint();
    control_ = nullptr;
    wasShowing_ = false;
}

bool THintManager::EndsHint(QWidget* target, QEvent* e) const
{
    // Translates the Qt event to a message number and lets the hint window decide. Call it only
    // while window_ exists, as eventFilter does by testing HintShowing first. Buttons other than
    // the right are reported as the left.
    Message m;
    switch (e->type()) {
    case QEvent::KeyPress: m.msg = WM_KEYDOWN; break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(e);
        const bool frame = OverFrame(target, me->globalPosition().toPoint());
        const bool down = e->type() != QEvent::MouseButtonRelease;
        const bool right = me->button() == Qt::RightButton;
        if (frame)
            m.msg = right ? (down ? WM_NCRBUTTONDOWN : WM_NCRBUTTONUP) : (down ? WM_NCLBUTTONDOWN : WM_NCLBUTTONUP);
        else
            m.msg = right ? (down ? WM_RBUTTONDOWN : WM_RBUTTONUP) : (down ? WM_LBUTTONDOWN : WM_LBUTTONUP);
        break;
    }
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(e);
        m.msg = OverFrame(target, me->globalPosition().toPoint()) ? WM_NCMOUSEMOVE : WM_MOUSEMOVE;
        break;
    }
    case QEvent::Wheel: m.msg = WM_MOUSEWHEEL; break;
    case QEvent::WindowDeactivate: m.msg = CM_DEACTIVATE; break;
    default: return false;
    }
    return window_->IsHintMsg(m);
}

bool THintManager::eventFilter(QObject* watched, QEvent* e)
{
    auto* target = qobject_cast<QWidget*>(watched);
    // Events of the hint window itself are passed over, so the cursor touching it does not cancel
    // the hint.
    if (!target || qobject_cast<THintWindow*>(target->window()))
        return false;
    const QEvent::Type t = e->type();
    const bool input = t == QEvent::MouseMove || t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease ||
                       t == QEvent::MouseButtonDblClick || t == QEvent::KeyPress || t == QEvent::Wheel ||
                       t == QEvent::WindowDeactivate || (t == QEvent::Leave && target->isWindow());
    if (!input)
        return false;
    // Qt offers an unaccepted input event to the parent widget too. Without this test, a move over
    // a child would then count as a move to its parent and restart the hint. A timestamp of 0
    // cannot be compared and is let through.
    if (e->isInputEvent()) {
        const quint64 stamp = static_cast<QInputEvent*>(e)->timestamp();
        if (stamp != 0 && stamp == lastStamp_ && int(t) == lastType_)
            return false;  // the same input, passed on to a parent
        lastStamp_ = stamp;
        lastType_ = int(t);
    }
    if (HintShowing() && EndsHint(target, e))
        CancelHint();
    if (t == QEvent::MouseMove) {
        TControl* c = ControlOf(target);
        const QPoint g = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
        // A control that wants no hints is passed as null, which cancels the current one.
        HintMouseMessage(c && ShowsHints(c) ? c : nullptr, POINT{g.x(), g.y()});
    } else if (t == QEvent::Leave) {
        HintMouseMessage(nullptr, cursor_);
    }
    // The filter just observes: each path returns false, so the event still reaches its widget.
    return false;
}

} // namespace vcl
