/*
 * Blocks a caller in a nested Qt event loop until End gives it a result, and builds mouse drags
 * and window animations on that. Running loops stand in one shared list, which CancelAll and Depth
 * use. A drag is ended by an event filter on the application, an animation by its timer. Events of
 * all kinds run meanwhile and may destroy the widget concerned, so both functions check a QPointer
 * before they touch it again.
 */
#include "Modal.h"

#include "Application.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <climits>
#include <QEventLoop>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace vcl {

namespace {

std::vector<ModalLoop*>& RunningLoops()
{
    static std::vector<ModalLoop*> loops;
    return loops;
}

constexpr int mrCancelResult = 2;

} // namespace

// watchOwner_ records that an owner was given, since a QPointer cleared by the owner's end looks
// the same as one never set.
ModalLoop::ModalLoop(QObject* owner) : owner_(owner), watchOwner_(owner != nullptr) {}

ModalLoop::~ModalLoop()
{
    auto& loops = RunningLoops();
    loops.erase(std::remove(loops.begin(), loops.end(), this), loops.end());
}

int ModalLoop::Run(std::function<int()> check)
{
    if (running_)
        return 0;
    // Each run starts afresh, so the object can be used again, and an End called before Run has no
    // effect.
    ended_ = false;
    result_ = 0;
    if (watchOwner_ && !owner_)
        return mrCancelResult;
    if (Application().Terminated())
        return mrCancelResult;
    QEventLoop loop;
    loop_ = &loop;
    running_ = true;
    RunningLoops().push_back(this);
    QMetaObject::Connection ownerGone;
    if (owner_)
        ownerGone = QObject::connect(owner_, &QObject::destroyed, &loop, [this] { End(mrCancelResult); });
    const auto quitting = QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &loop,
                                           [this] { End(mrCancelResult); });
    // The check runs after each round of events.
    QTimer poll;
    // The check is asked once at once and then every 10 ms; a condition already met ends the run
    // without entering the event loop.
    if (check) {
        QObject::connect(&poll, &QTimer::timeout, &loop, [this, &check] {
            if (const int r = check())
                End(r);
        });
        poll.start(10);
        if (const int r = check())
            End(r);
    }
    // exec() forgets an exit() called before it, so a run that has already ended must not enter
    // it.
    if (!ended_)
        loop.exec();
    QObject::disconnect(ownerGone);
    QObject::disconnect(quitting);
    auto& loops = RunningLoops();
    loops.erase(std::remove(loops.begin(), loops.end(), this), loops.end());
    running_ = false;
    loop_ = nullptr;
    return result_;
}

void ModalLoop::End(int result)
{
    // Later calls are ignored: once a drag has ended with 1, the owner's destruction cannot turn
    // the result into 2.
    if (ended_)
        return;
    ended_ = true;
    result_ = result;
    // This only asks the event loop to stop. If another loop runs nested inside it, Run returns
    // after the inner one has returned.
    if (loop_)
        loop_->exit(0);
}

void ModalLoop::CancelAll()
{
    // A copy is walked, so the shared list may change meanwhile.
    const auto loops = RunningLoops();
    for (ModalLoop* l : loops)
        l->End(mrCancelResult);
}

int ModalLoop::Depth()
{
    return int(RunningLoops().size());
}

// ---- mouse drags -------------------------------------------------------------------

namespace {

// Sees the application's events before their receivers do. Mouse buttons, moves and keys are
// swallowed, so no widget reacts to them during a drag; paints, timers and the rest pass. It holds
// onMove by reference, which is valid because TrackMouseDrag blocks for the filter's whole life.
class DragFilter : public QObject {
public:
    DragFilter(ModalLoop& loop, const std::function<void(POINT)>& onMove, bool escapeEnds)
        : loop_(loop), onMove_(onMove), escapeEnds_(escapeEnds)
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::MouseMove:
            Report(static_cast<QMouseEvent*>(e));
            return true;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
                // The release point is reported before the loop ends, so onMove has seen the final
                // position.
                Report(static_cast<QMouseEvent*>(e));
                loop_.End(1);
            }
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            return true;
        case QEvent::KeyPress:
            if (escapeEnds_ && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
                loop_.End(mrCancelResult);
            return true;  // other keys are dropped while dragging
        default:
            return false;
        }
    }

private:
    void Report(QMouseEvent* e)
    {
        const QPoint g = e->globalPosition().toPoint();
        // A point equal to the last is not reported twice, as when the button is released where
        // the last move ended. The INT_MIN start lets the first point through.
        if (g == last_)
            return;
        last_ = g;
        onMove_(POINT{g.x(), g.y()});
    }
    ModalLoop& loop_;
    const std::function<void(POINT)>& onMove_;
    bool escapeEnds_;
    QPoint last_{INT_MIN, INT_MIN};
};

} // namespace

int TrackMouseDrag(QWidget* capture, const std::function<void(POINT screen)>& onMove, bool escapeEnds)
{
    if (!capture || !onMove)
        return 0;
    ModalLoop loop(capture);
    DragFilter filter(loop, onMove, escapeEnds);
    qApp->installEventFilter(&filter);
    capture->grabMouse();
    // capture may be destroyed during the run, which ends the loop with 2; the mouse is then not
    // released through it.
    const QPointer<QWidget> guard(capture);
    const int result = loop.Run();
    qApp->removeEventFilter(&filter);
    if (guard)
        guard->releaseMouse();
    return result;
}

// ---- AnimateWindow ----------------------------------------------------------------

namespace {

// The part of r shown at progress t (0..1) of a reveal.
QRect Revealed(const QRect& r, DWORD flags, double t)
{
    // For a 200x100 window at t = 0.25, w is 50 and h is 25. AW_HOR_NEGATIVE then sets the left
    // edge to 199 + 1 - 50 = 150, showing the columns 150 to 199. AW_CENTER is tested first and
    // overrides the directions.
    const int w = int(r.width() * t + 0.5);
    const int h = int(r.height() * t + 0.5);
    if (flags & AW_CENTER)
        return QRect(r.center().x() - w / 2, r.center().y() - h / 2, w, h);
    QRect out = r;
    if (flags & AW_HOR_POSITIVE)
        out.setWidth(w);
    else if (flags & AW_HOR_NEGATIVE)
        out.setLeft(r.right() + 1 - w);
    if (flags & AW_VER_POSITIVE)
        out.setHeight(h);
    else if (flags & AW_VER_NEGATIVE)
        out.setTop(r.bottom() + 1 - h);
    return out;
}

} // namespace

BOOL AnimateWindow(QWidget* window, DWORD timeMs, DWORD flags)
{
    if (!window)
        return FALSE;
    const bool hide = (flags & AW_HIDE) != 0;
    if (hide != window->isVisible())
        return FALSE;
    // A fade takes the window as a whole: the direction flags it comes with
    // (a fade from the centre) change nothing.
    const bool blend = (flags & AW_BLEND) != 0;
    const QRegion oldMask = window->mask();
    const QRect all(0, 0, window->width(), window->height());
    const QPointer<QWidget> target(window);
    auto step = [&](double t) {
        if (!target)
            return;
        const double shown = hide ? 1.0 - t : t;
        if (blend)
            target->setWindowOpacity(shown);
        else
            target->setMask(QRegion(Revealed(all, flags, std::max(shown, 0.001))));
    };
    // Applied before show(), so that a fade in starts at opacity 0 and does not flash the full
    // window.
    step(0.0);
    if (!hide) {
        if (flags & AW_ACTIVATE) {
            window->show();
            window->activateWindow();
        } else {
            window->setAttribute(Qt::WA_ShowWithoutActivating);
            window->show();
        }
    }
    ModalLoop loop(window);
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // Progress follows the clock and not the number of ticks, so late ticks do not stretch the
        // animation: 50 ms into 200 gives 0.25. A time of 0 finishes at the first tick.
        const double t = timeMs ? std::min(1.0, double(clock.elapsed()) / timeMs) : 1.0;
        step(t);
        if (t >= 1.0)
            loop.End(1);
    });
    tick.start();
    loop.Run();
    if (!target)
        return FALSE;
    // Hidden before its opacity or shape is restored, or the whole window would flash up again.
    if (hide)
        target->hide();
    if (blend)
        target->setWindowOpacity(1.0);
    else if (oldMask.isEmpty())
        target->clearMask();
    else
        target->setMask(oldMask);
    return TRUE;
}

} // namespace vcl
