// Dragging a control with the mouse, inside the program: onto another
// control that accepts it (dkDrag), or into a dock site and off it (dkDock,
// Docking.h). One drag at a time, driven by the mouse of the control that
// started it (or of the floating window it was started from); Esc cancels
// it.
#include "Docking.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QRubberBand>

#include <algorithm>
#include <memory>
#include <vector>

namespace vcl {

namespace {

// The drag under way.
struct DragRun {
    QPointer<TControl> source;
    QPointer<TControl> mouse;   // whose mouse drives it: the source, or the window it floats in
    QPointer<TControl> target;  // a drag: the control under the mouse; a dock: the site
    TDragKind kind = vcl::dkDrag;
    QPoint start;               // where the mouse was when it was asked for (screen)
    int threshold = 0;
    bool started = false;
    bool accepted = false;
    // A dock: the rectangle dragged (the control, or the window it floats
    // alone in) and where the mouse holds it; where it would go now.
    QSize size;
    QPoint grab;
    QRect dockRect;
    QPointer<TControl> dropOn;
    TAlign align = vcl::alNone;
    std::shared_ptr<QRubberBand> frame;
    std::shared_ptr<QObject> keys;
};

DragRun& Drag()
{
    static DragRun run;
    return run;
}

// Where the left button last went down over a control (screen).
QPoint& LastPress()
{
    static QPoint at;
    return at;
}

TControl* ControlAt(QPoint global)
{
    return TControl::Owning(QApplication::widgetAt(global));
}

QPoint ClientPoint(TControl* control, QPoint global)
{
    const POINT p = control->ScreenToClient(POINT{global.x(), global.y()});
    return QPoint(p.x, p.y);
}

void ShowDragCursor(TCursor cursor)
{
    const QCursor shape = CursorTable::Instance().Cursor(cursor);
    if (QApplication::overrideCursor())
        QApplication::changeOverrideCursor(shape);
    else
        QApplication::setOverrideCursor(shape);
}

// Esc while a drag is asked for or under way ends it without a drop.
class DragKeys : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(e)->key() != Qt::Key_Escape)
            return false;
        const DragRun& d = Drag();
        if (!d.source)
            return false;
        const bool started = d.started;
        d.source->EndDrag(false);
        return started;
    }
};

// The dock sites, in the order they became sites.
std::vector<TWinControl*>& DockSites()
{
    static std::vector<TWinControl*> sites;
    return sites;
}

} // namespace

// Runs the drag; a friend of the controls it calls.
struct DragDriver {
    // The source starts moving: it hears of it; a drag's cursor says no
    // drop yet, a dock shows the rectangle the control would take.
    static void StartDrag(DragRun& d)
    {
        d.started = true;
        if (d.kind == vcl::dkDock) {
            d.frame = std::make_shared<QRubberBand>(QRubberBand::Rectangle);
            d.frame->setWindowFlag(Qt::WindowTransparentForInput);
            d.frame->setAttribute(Qt::WA_TransparentForMouseEvents);
            d.source->DoStartDock();
            return;
        }
        d.source->DoStartDrag();
        ShowDragCursor(crNoDrop);
    }

    static void DragTo(DragRun& d, QPoint global)
    {
        if (d.kind == vcl::dkDock)
            DockTo(d, global);
        else
            DragOverControl(d, global);
    }

    // Over a control: it leaves the last one, enters or moves over this one.
    static void DragOverControl(DragRun& d, QPoint global)
    {
        TControl* over = ControlAt(global);
        TDragState state = dsDragMove;
        if (over != d.target) {
            if (d.target) {
                bool ignored = false;
                const QPoint at = ClientPoint(d.target, global);
                d.target->DragOver(d.source, at.x(), at.y(), dsDragLeave, ignored);
            }
            d.target = over;
            state = dsDragEnter;
        }
        d.accepted = false;
        if (over) {
            const QPoint at = ClientPoint(over, global);
            over->DragOver(d.source, at.x(), at.y(), state, d.accepted);
        }
        ShowDragCursor(d.accepted ? d.source->DragCursor() : crNoDrop);
    }

    // Over a dock site that takes the control: it leaves the last one,
    // enters or moves over this one, which says where the control would go;
    // elsewhere the control would float where the mouse holds it.
    static void DockTo(DragRun& d, QPoint global)
    {
        const POINT mouse{global.x(), global.y()};
        TWinControl* site = FindDockSite(d.source, mouse);
        TDragState state = dsDragMove;
        if (site != d.target) {
            if (auto* last = dynamic_cast<TWinControl*>(d.target.data())) {
                bool ignored = true;
                const QPoint at = ClientPoint(last, global);
                last->DockOver(d.source, at.x(), at.y(), dsDragLeave, ignored);
            }
            d.target = site;
            state = dsDragEnter;
        }
        const QRect floating(global - d.grab, d.size);
        d.accepted = false;
        d.dropOn = nullptr;
        d.align = vcl::alNone;
        d.dockRect = floating;
        if (site) {
            RECT r = FromQRect(floating);
            TControl* dropOn = nullptr;
            TAlign align = vcl::alNone;
            site->PositionDockRect(d.source, mouse, r, dropOn, align);
            d.accepted = true;
            const QPoint at = ClientPoint(site, global);
            site->DockOver(d.source, at.x(), at.y(), state, d.accepted);
            if (d.accepted) {
                d.dockRect = ToQRect(r);
                d.dropOn = dropOn;
                d.align = align;
            }
        }
        if (d.frame) {
            d.frame->setGeometry(d.dockRect);
            d.frame->show();
        }
    }

    // The innermost showing dock site (not the control or one inside it)
    // that takes the control at a screen point.
    static TWinControl* FindDockSite(TControl* source, POINT mouse)
    {
        auto* windowed = dynamic_cast<TWinControl*>(source);
        TWinControl* best = nullptr;
        for (TWinControl* site : std::vector<TWinControl*>(DockSites())) {
            if (!site->isVisible() || !site->Enabled() || (windowed && windowed->ContainsControl(site)))
                continue;
            const QRect widget(site->mapToGlobal(QPoint(0, 0)), site->size());
            RECT influence = FromQRect(widget.adjusted(-10, -10, 10, 10));
            bool canDock = true;
            site->GetSiteInfo(source, influence, mouse, canDock);
            if (!canDock || !ToQRect(influence).contains(QPoint(mouse.x, mouse.y)))
                continue;
            if (!best || best->ContainsControl(site))
                best = site;
        }
        return best;
    }

    static void FinishDrag(QPoint global, bool drop)
    {
        DragRun d = Drag();
        Drag() = DragRun();
        if (d.keys)
            qApp->removeEventFilter(d.keys.get());
        if (!d.started)
            return;
        if (d.kind == vcl::dkDock) {
            FinishDock(d, global, drop);
            return;
        }
        QApplication::restoreOverrideCursor();  // also when the source went meanwhile
        if (!d.source)
            return;
        TControl* target = drop && d.accepted ? d.target.data() : nullptr;
        QPoint at = target ? ClientPoint(target, global) : QPoint();
        if (target)
            target->DragDrop(d.source, at.x(), at.y());
        if (d.source)
            d.source->DoEndDrag(target, at.x(), at.y());
    }

    // Dropped on a site that took it: it docks there, unless the site it
    // leaves refuses; dropped elsewhere: it floats there.
    static void FinishDock(DragRun& d, QPoint global, bool drop)
    {
        d.frame.reset();
        if (!d.source)
            return;
        TControl* source = d.source;
        auto* site = dynamic_cast<TWinControl*>(d.target.data());
        const POINT mouse{global.x(), global.y()};
        TWinControl* docked = nullptr;
        if (drop && site && d.accepted && site == source->hostDockSite_ && d.dropOn == source) {
            docked = site;  // dropped on its own place: nothing moves
        } else if (drop && site && d.accepted) {
            if (source->hostDockSite_ == nullptr || source->hostDockSite_->DoUnDock(site, source)) {
                site->DockDrop(source, mouse, FromQRect(d.dockRect), d.dropOn, d.align);
                docked = source->HostDockSite() == site ? site : nullptr;
            }
        } else if (drop) {
            Float(source, d.dockRect);
        }
        if (!d.source)
            return;
        const QPoint at = docked ? ClientPoint(docked, global) : QPoint();
        d.source->DoEndDock(docked, at.x(), at.y());
    }

    // The control floats at rect: the window it floats in alone moves there,
    // else it leaves its site for a new floating window.
    static void Float(TControl* source, const QRect& rect)
    {
        if (TCustomDockForm* host = FloatingHost(source); host && host->DockClientCount() == 1) {
            host->SetBounds(rect.x(), rect.y(), rect.width(), rect.height());
            return;
        }
        source->ManualFloat(FromQRect(rect));
    }
};

void TControl::BeginDrag(bool immediate, int threshold)
{
    // Asked for while the left button is held: measured from where it went down.
    const QPoint at = (ControlState() & csLButtonDown) ? LastPress() : QCursor::pos();
    BeginDragBy(this, POINT{at.x(), at.y()}, immediate, threshold);
}

void TControl::BeginDragBy(TControl* mouse, POINT start, bool immediate, int threshold)
{
    DragRun& d = Drag();
    if (d.source)
        return;
    d.source = this;
    d.mouse = mouse;
    d.kind = dragKind_;
    d.start = QPoint(start.x, start.y);
    d.threshold = threshold < 0 ? QApplication::startDragDistance() : threshold;
    if (d.kind == vcl::dkDock) {
        // A control floating alone drags its window.
        const TCustomDockForm* host = FloatingHost(this);
        const QWidget* dragged = host && host->DockClientCount() == 1 ? static_cast<const QWidget*>(host) : this;
        d.size = dragged->size();
        d.grab = d.start - dragged->mapToGlobal(QPoint(0, 0));
    }
    d.keys = std::make_shared<DragKeys>();
    qApp->installEventFilter(d.keys.get());
    if (immediate)
        DragDriver::StartDrag(d);
}

void TControl::AbandonDrag()
{
    DragRun& d = Drag();
    if (d.source != this)
        return;
    if (d.keys)
        qApp->removeEventFilter(d.keys.get());
    if (d.started && d.kind == vcl::dkDrag)
        QApplication::restoreOverrideCursor();
    d = DragRun();
}

bool TControl::Dragging() const
{
    return Drag().source == this && Drag().started;
}

void TControl::EndDrag(bool drop)
{
    if (Drag().source == this)
        DragDriver::FinishDrag(QCursor::pos(), drop);
}

bool TControl::DragMouse(const Message& m)
{
    const DragRun& d = Drag();
    const bool press = m.msg == WM_LBUTTONDOWN || m.msg == WM_LBUTTONDBLCLK;
    if (!press && d.mouse != this)
        return false;  // every other control's mouse moves pass at no cost
    const POINT s = ClientToScreen(POINT{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)});
    return DragMouseAt(m.msg, QPoint(s.x, s.y));
}

bool TControl::DragMouseAt(UINT msg, QPoint global)
{
    DragRun& d = Drag();
    const bool press = msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK;
    if (press)
        LastPress() = global;
    if (press && dragMode_ == vcl::dmAutomatic && !d.source) {
        // A dock starts once the mouse has moved: a click docks nothing off.
        BeginDragBy(this, POINT{global.x(), global.y()}, dragKind_ == vcl::dkDrag);
        if (d.started)
            DragDriver::DragTo(d, global);
        return true;
    }
    if (d.mouse != this)
        return false;
    if (msg == WM_MOUSEMOVE) {
        if (!d.started && (global - d.start).manhattanLength() < d.threshold)
            return false;
        if (!d.started)
            DragDriver::StartDrag(d);
        DragDriver::DragTo(d, global);
        return true;
    }
    if (msg == WM_LBUTTONUP) {
        const bool started = d.started;
        DragDriver::FinishDrag(global, true);
        return started;
    }
    return false;
}

void TControl::DoStartDrag()
{
    if (OnStartDrag)
        OnStartDrag(this);
}

void TControl::DragOver(QObject* source, int x, int y, TDragState state, bool& accept)
{
    accept = false;
    if (OnDragOver) {
        accept = true;
        OnDragOver(this, source, x, y, state, accept);
    }
}

void TControl::DragDrop(QObject* source, int x, int y)
{
    if (OnDragDrop)
        OnDragDrop(this, source, x, y);
}

void TControl::DoEndDrag(QObject* target, int x, int y)
{
    if (OnEndDrag)
        OnEndDrag(this, target, x, y);
}

void TControl::DoStartDock()
{
    if (OnStartDock)
        OnStartDock(this);
}

void TControl::DoEndDock(QObject* target, int x, int y)
{
    if (OnEndDock)
        OnEndDock(this, target, x, y);
}

// ---- the dock sites ---------------------------------------------------------------------

void TWinControl::SetDockSite(bool on)
{
    if (on == dockSite_)
        return;
    dockSite_ = on;
    auto& sites = DockSites();
    if (on)
        sites.push_back(this);
    else
        sites.erase(std::remove(sites.begin(), sites.end(), this), sites.end());
}

} // namespace vcl
