// The show animation and edge docking of TBaseForm.
#include "BaseForm.h"

#include "Modal.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdlib>

using namespace vcl;

namespace {

constexpr int kDockTimerMs = 500;
constexpr int kDockStrip = 2;  // what stays on screen of a slid-away form

// Kind 1 hides, kind 2 activates, and a direction outside 0 to 4 adds no flag. The fade-out call
// (1, time, 0, 0) gives AW_HIDE, AW_BLEND and AW_CENTER.
DWORD AnimateFlags(int showKind, int kind, int direction)
{
    static constexpr DWORD dirs[] = {AW_CENTER, AW_HOR_POSITIVE, AW_HOR_NEGATIVE, AW_VER_POSITIVE, AW_VER_NEGATIVE};
    DWORD f = showKind == 1 ? AW_HIDE : showKind == 2 ? AW_ACTIVATE : 0;
    f |= kind == 1 ? AW_SLIDE : AW_BLEND;
    if (direction >= 0 && direction <= 4)
        f |= dirs[direction];
    return f;
}

} // namespace

void TBaseForm::AnimateForm(int showKind, int time, int kind, int direction)
{
    // While docking_ is set, VisibleChanging starts no second fade, and snapping and sliding stand
    // back. The former value is restored rather than false, so an animation inside a slide does
    // not end the slide's guard.
    const bool wasDocking = docking_;
    docking_ = true;
    try {
        AnimateWindow(this, DWORD(time), AnimateFlags(showKind, kind, direction));
    } catch (...) {
        docking_ = wasDocking;
        throw;
    }
    docking_ = wasDocking;
}

void TBaseForm::VisibleChanging(bool on)
{
    // An explicit hide fades out while the window is still there (not a
    // maximised form, not within another animation or slide).
    if (!on && isVisible() && !Designing() && showAnimate_ && WindowState() == wsNormal && !Destroying() &&
        !docking_)
        AnimateForm(1, animateTime_, 0, 0);
    TForm::VisibleChanging(on);
}

void TBaseForm::VisibleChanged(Message& m)
{
    // An explicit show fades in (not a maximised form); hiding faded in
    // VisibleChanging.
    const bool show = m.wParam != 0;
    if (show && !isVisible())
        ShowTaskbarEntry();
    if (show && !isVisible() && !Designing() && showAnimate_ && WindowState() == wsNormal && !Destroying()) {
        activeCaption_ = true;
        Resizing(WindowState());
        AnimateForm(2, animateTime_, 0, 0);
    }
    Inherited(m);
    if (show && !Destroying()) {
        AlignCaptionButtons();
        if (autoDock_)
            CheckDock();
    }
}

Monitor TBaseForm::FormMonitor() const
{
    return MonitorFromRect(FromQRect(geometry()));
}

// Takes the proposed position and pulls it onto each edge nearer than the snap buffer. With a
// buffer of 10 and a screen from 0 to 1920, left 7 becomes 0 but left 10 stays; a form 400 wide at
// 1515 ends at 1915 and moves to 1520. Both coordinates can snap in a corner, where the later test
// decides dockPos_: top left gives dpTop.
void TBaseForm::DetectDockPos(int& left, int& top)
{
    // Every edge is measured on the form's own screen.
    const RECT mon = FormMonitor().bounds;
    const int w = width(), h = height(), s = snapBuffer_;
    if (std::abs(left - mon.left) < s) {
        left = mon.left;
        dockPos_ = dpLeft;
    }
    if (std::abs(top - mon.top) < s) {
        top = mon.top;
        dockPos_ = dpTop;
    }
    if (std::abs(left + w - mon.right) < s) {
        left = mon.right - w;
        dockPos_ = dpRight;
    }
    if (std::abs(top + h - mon.bottom) < s) {
        top = mon.bottom - h;
        dockPos_ = dpBottom;
    }
}

void TBaseForm::CheckDock()
{
    int left = x(), top = y();
    DetectDockPos(left, top);
    // A form already exactly on an edge is not moved, but its edge has been recorded in dockPos_.
    if (left != x() || top != y())
        TCustomForm::SetBounds(left, top, width(), height());
}

void TBaseForm::WindowPosChanging(Message& m)
{
    auto* wp = reinterpret_cast<WINDOWPOS*>(m.lParam);
    // Only pure moves snap: a change of size is left alone, and so are the moves made by a slide
    // or for a form that is slid away.
    if (autoDock_ && !dockHidden_ && !docking_ && !(Designing() && Parent()) && wp &&
        !(wp->flags & SWP_NOMOVE) && (wp->x || wp->y) && wp->cx == width() && wp->cy == height()) {
        // Changing the proposed position in place makes the window land on the edge, so this must
        // come before Inherited.
        DetectDockPos(wp->x, wp->y);
        userMoving_ = false;
    }
    Inherited(m);
}

void TBaseForm::SlideTo(int direction, QPoint to)
{
    // The window moves over the slide time and stays shown, so that the
    // strip of a slid-away form can be touched.
    (void)direction;
    const QPoint from = pos();
    if (dockSlideTime_ > 0 && from != to) {
        QElapsedTimer clock;
        clock.start();
        ModalLoop loop(this);
        QTimer step;
        QObject::connect(&step, &QTimer::timeout, [&] {
            // Progress follows the clock, not the number of ticks, so late ticks do not lengthen
            // the slide. From x 0 to -400 in 200 ms, 50 ms gives -100; the cap keeps the last step
            // from overshooting.
            const qint64 t = std::min<qint64>(clock.elapsed(), dockSlideTime_);
            move(from + (to - from) * double(t) / dockSlideTime_);
            if (t >= dockSlideTime_)
                loop.End(mrOk);
        });
        step.start(15);
        loop.Run();
    }
    // With no slide time this is the whole move.
    move(to);
}

void TBaseForm::DockSlide(bool hide)
{
    // Nothing happens without a docked edge, when the form is already in the wanted state, while
    // the user moves it, or during another animation or slide.
    if (dockPos_ == dpNone || hide == dockHidden_ || userMoving_ || WindowState() != wsNormal || docking_)
        return;
    docking_ = true;
    // The slide runs an event loop in which the form can be deleted; self is then null and no
    // member may be touched.
    const QPointer<TBaseForm> self(this);
    try {
        if (OnBeforeDock)
            OnBeforeDock(this);
        // A slid-away form lies mostly off its screen: it comes back to the
        // screen it left.
        const RECT mon = dockHidden_ ? dockMonitor_ : FormMonitor().bounds;
        dockMonitor_ = mon;
        const int w = width(), h = height();
        QPoint to = pos();
        int direction = 0;
        switch (dockPos_) {
        case dpTop:
            direction = hide ? 4 : 3;
            // With the screen top at 0 and a height of 300, the hidden form goes to y -298,
            // leaving rows 0 and 1 on screen.
            to.setY(hide ? mon.top + kDockStrip - h : mon.top);
            break;
        case dpLeft:
            direction = hide ? 2 : 1;
            to.setX(hide ? mon.left + kDockStrip - w : mon.left);
            break;
        case dpRight:
            direction = hide ? 1 : 2;
            // With the screen's right edge at 1920 the hidden form starts at 1918, so two columns
            // remain.
            to.setX(hide ? mon.right - kDockStrip : mon.right - w);
            break;
        case dpBottom:
            direction = hide ? 3 : 4;
            to.setY(hide ? mon.bottom - kDockStrip : mon.bottom - h);
            break;
        case dpNone: break;
        }
        if (!isVisible())
            QWidget::show();
        SlideTo(direction, to);
        if (!self)
            return;
        if (Destroying()) {
            docking_ = false;
            return;
        }
        FrameChanged(true);
        // Set only after the slide has finished, so an exception on the way leaves the old state.
        dockHidden_ = hide;
        // Cleared before OnAfterDock, so the handler can start a slide of its own.
        docking_ = false;
        if (OnAfterDock)
            OnAfterDock(this);
    } catch (...) {
        if (self)
            docking_ = false;
        throw;
    }
}

void TBaseForm::SetAutoDock(bool on)
{
    autoDock_ = on;
    SetDockTimer(on);
}

void TBaseForm::SetDockTimer(bool on)
{
    if (!on) {
        delete dockTimer_;
        dockTimer_ = nullptr;
        return;
    }
    if (dockTimer_)
        return;
    // The form owns the timer, so a timer still running goes away with it.
    dockTimer_ = new QTimer(this);
    connect(dockTimer_, &QTimer::timeout, this, [this] { DockTimer(); });
    dockTimer_->start(kDockTimerMs);
}

bool TBaseForm::DockTimerRunning() const
{
    return dockTimer_ && dockTimer_->isActive();
}

void TBaseForm::DockTimer()
{
    if (!autoDock_ || docking_ || !Visible())
        return;
    // For a slid-away form this rectangle includes the strip, so touching the strip brings the
    // form back.
    if (frameGeometry().contains(QCursor::pos())) {
        if (dockHidden_)
            DockSlide(false);
        mouseWasInside_ = true;
    } else if (mouseWasInside_) {
        // The form slides away only once the mouse has been inside and left. The flag is cleared
        // even if DockSlide declines, so the next try needs another visit by the mouse.
        DockSlide(true);
        mouseWasInside_ = false;
    }
}
