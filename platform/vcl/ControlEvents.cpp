// What every control publishes beyond its bounds and looks: the key, focus,
// context menu, wheel and activation events, ShowHint and BiDiMode that
// follow the parent, size constraints and the link to an action.
#include "Controls.h"
#include "Forms.h"

#include <QApplication>
#include <QPointer>

#include <algorithm>
#include <map>

namespace vcl {

// ---- size constraints -------------------------------------------------------------

TSizeConstraints::TSizeConstraints(TControl* control) : QObject(control), control_(control) {}

QSize TSizeConstraints::Constrain(QSize size) const
{
    int w = std::max(size.width(), minWidth_);
    int h = std::max(size.height(), minHeight_);
    if (maxWidth_ > 0)
        w = std::min(w, std::max(maxWidth_, minWidth_));
    if (maxHeight_ > 0)
        h = std::min(h, std::max(maxHeight_, minHeight_));
    return QSize(w, h);
}

QSize TSizeConstraints::Least() const
{
    return Constrain(QSize(0, 0));
}

QSize TSizeConstraints::Largest() const
{
    const QSize most = Constrain(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    return QSize(std::min(most.width(), QWIDGETSIZE_MAX), std::min(most.height(), QWIDGETSIZE_MAX));
}

void TSizeConstraints::Set(int& field, int value)
{
    value = std::max(value, 0);
    if (field == value)
        return;
    field = value;
    // The window system keeps a form within them too.
    control_->setMinimumSize(Least());
    control_->setMaximumSize(Largest());
    control_->SetBounds(control_->Left(), control_->Top(), control_->Width(), control_->Height());
}

// ---- published events -------------------------------------------------------------

void TControl::PublishEvents()
{
    // The answer of OnMouseActivate, by the name handlers give it.
    static const bool named =
        (QMetaType::registerNormalizedTypedef("vcl::TMouseActivate", QMetaType::fromType<TMouseActivate>()), true);
    (void)named;
    PublishEvent(this, "OnClick", &OnClick);
    PublishEvent(this, "OnDblClick", &OnDblClick);
    PublishEvent(this, "OnMouseDown", &OnMouseDown);
    PublishEvent(this, "OnMouseUp", &OnMouseUp);
    PublishEvent(this, "OnMouseMove", &OnMouseMove);
    PublishEvent(this, "OnMouseEnter", &OnMouseEnter);
    PublishEvent(this, "OnMouseLeave", &OnMouseLeave);
    PublishEvent(this, "OnResize", &OnResize);
    PublishEvent(this, "OnContextPopup", &OnContextPopup);
    PublishEvent(this, "OnMouseActivate", &OnMouseActivate);
    PublishEvent(this, "OnMouseWheel", &OnMouseWheel);
    PublishEvent(this, "OnMouseWheelUp", &OnMouseWheelUp);
    PublishEvent(this, "OnMouseWheelDown", &OnMouseWheelDown);
    PublishEvent(this, "OnStartDrag", &OnStartDrag);
    PublishEvent(this, "OnDragOver", &OnDragOver);
    PublishEvent(this, "OnDragDrop", &OnDragDrop);
    PublishEvent(this, "OnEndDrag", &OnEndDrag);
}

// ---- hints and reading order that follow the parent ----------------------------------

void TControl::SetShowHint(bool on)
{
    parentShowHint_ = false;
    if (on == showHint_)
        return;
    showHint_ = on;
    Perform(CM_SHOWHINTCHANGED);
    if (auto* self = dynamic_cast<TWinControl*>(this))
        for (TControl* c : self->controls_)
            c->Perform(CM_PARENTSHOWHINTCHANGED);
}

void TControl::SetParentShowHint(bool on)
{
    if (on == parentShowHint_)
        return;
    parentShowHint_ = on;
    if (on)
        Perform(CM_PARENTSHOWHINTCHANGED);
}

void TControl::CMParentShowHintChanged(Message& m)
{
    if (parentShowHint_ && parent_ && parent_->ShowHint() != showHint_) {
        SetShowHint(parent_->ShowHint());
        parentShowHint_ = true;  // following the parent keeps ParentShowHint
    }
    Inherited(m);
}

void TControl::SetBiDiMode(TBiDiMode mode)
{
    parentBiDiMode_ = false;
    ApplyBiDiMode(mode);
    setLayoutDirection(mode == vcl::bdRightToLeft || mode == vcl::bdRightToLeftNoAlign ? Qt::RightToLeft
                                                                                   : Qt::LeftToRight);
}

void TControl::SetParentBiDiMode(bool on)
{
    if (on == parentBiDiMode_)
        return;
    parentBiDiMode_ = on;
    if (on)
        Perform(CM_PARENTBIDIMODECHANGED);
}

// Qt lays the control out as its parent while its own direction is not set.
void TControl::CMParentBiDiModeChanged(Message& m)
{
    if (parentBiDiMode_ && parent_) {
        unsetLayoutDirection();
        ApplyBiDiMode(parent_->bidiMode_);
    }
    Inherited(m);
}

void TControl::ApplyBiDiMode(TBiDiMode mode)
{
    if (mode == bidiMode_)
        return;
    bidiMode_ = mode;
    Perform(CM_BIDIMODECHANGED);
    if (auto* self = dynamic_cast<TWinControl*>(this))
        for (TControl* c : self->controls_)
            c->Perform(CM_PARENTBIDIMODECHANGED);
}

// ---- actions -------------------------------------------------------------------------

TBasicAction* TControl::Action() const
{
    return actionLink_ ? actionLink_->Action() : nullptr;
}

void TControl::SetAction(TBasicAction* action)
{
    if (!action) {
        actionLink_.reset();
        return;
    }
    if (action == Action())
        return;
    if (!actionLink_)
        actionLink_ = GetActionLinkClass()(this);
    actionLink_->SetAction(action);
    ActionChange(action, true);
}

TControlActionLinkClass TControl::GetActionLinkClass() const
{
    return &TControlActionLink::Make;
}

void TControl::ActionChange(QObject* sender, bool checkDefaults)
{
    auto* action = qobject_cast<TCustomAction*>(sender);
    if (!action)
        return;
    if (!checkDefaults || caption_.isEmpty() || caption_ == Name())
        SetCaption(action->Caption());
    if (!checkDefaults || enabledFlag_)
        SetEnabled(action->Enabled());
    if (!checkDefaults || hint_.isEmpty())
        SetHint(action->Hint());
    if (!checkDefaults || visibleFlag_)
        SetVisible(action->Visible());
}

// ---- context menu, wheel, activation ----------------------------------------------------

bool TControl::DoContextPopup(POINT mousePos)
{
    bool handled = false;
    if (OnContextPopup)
        OnContextPopup(this, mousePos, handled);
    return handled;
}

void TControl::WMContextMenu(Message& m)
{
    const POINT screen{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
    const bool keyboard = screen.x == -1 && screen.y == -1;
    const POINT client = keyboard ? screen : ScreenToClient(screen);
    const RECT r = ClientRect();
    if (!keyboard && (client.x < r.left || client.x >= r.right || client.y < r.top || client.y >= r.bottom)) {
        Inherited(m);  // over a frame: the form's own menu
        return;
    }
    if (DoContextPopup(client)) {
        m.result = 1;
        return;
    }
    if (popupMenu_) {
        const POINT at = keyboard ? ClientToScreen(POINT{ClientWidth() / 2, ClientHeight() / 2}) : screen;
        popupMenu_->popup(QPoint(at.x, at.y));
        m.result = 1;
        return;
    }
    Inherited(m);
}

bool TControl::DoMouseWheel(TShiftState shift, int wheelDelta, POINT mousePos)
{
    bool handled = false;
    if (OnMouseWheel)
        OnMouseWheel(this, shift, wheelDelta, mousePos, handled);
    if (handled)
        return true;
    if (wheelDelta < 0 && OnMouseWheelDown)
        OnMouseWheelDown(this, shift, mousePos, handled);
    else if (wheelDelta > 0 && OnMouseWheelUp)
        OnMouseWheelUp(this, shift, mousePos, handled);
    return handled;
}

void TControl::WMMouseWheel(Message& m)
{
    if (m.msg == WM_MOUSEWHEEL &&
        DoMouseWheel(KeysToShiftState(LOWORD(m.wParam)), int16_t(HIWORD(m.wParam)),
                     POINT{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)})) {
        m.result = 1;
        return;
    }
    Inherited(m);
}

bool TControl::MouseActivate(const Message& m)
{
    QWidget* top = window();
    if (!OnMouseActivate || !top || top->isActiveWindow())
        return false;
    TMouseButton button = mbLeft;
    if (m.msg == WM_RBUTTONDOWN || m.msg == WM_RBUTTONDBLCLK)
        button = mbRight;
    else if (m.msg == WM_MBUTTONDOWN || m.msg == WM_MBUTTONDBLCLK)
        button = mbMiddle;
    TMouseActivate answer = maDefault;
    OnMouseActivate(this, button, KeysToShiftState(m.wParam), GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam),
                    HTCLIENT, answer);
    return answer == maActivateAndEat || answer == maNoActivateAndEat;
}

// ---- dragging one control onto another ----------------------------------------------------

namespace {

// The drag under way: one at a time, driven by the source's mouse.
struct DragRun {
    QPointer<TControl> source;
    QPointer<TControl> target;  // the control under the mouse
    QPoint start;               // where the mouse was when it was asked for (screen)
    int threshold = 0;
    bool started = false;
    bool accepted = false;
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
    for (QWidget* w = QApplication::widgetAt(global); w; w = w->parentWidget())
        if (TControl* c = TControl::FromWidget(w))
            return c;
    return nullptr;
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

} // namespace

// Runs the drag; a friend of the controls it calls.
struct DragDriver {
    // The source starts moving: it hears of it, the cursor says no drop yet.
    static void StartDrag(DragRun& d)
    {
        d.started = true;
        d.source->DoStartDrag();
        ShowDragCursor(crNoDrop);
    }

    // Over a control: it leaves the last one, enters or moves over this one.
    static void DragTo(DragRun& d, QPoint global)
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

    static void FinishDrag(QPoint global, bool drop)
    {
        DragRun d = Drag();
        Drag() = DragRun();
        if (!d.started)
            return;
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
};

void TControl::BeginDrag(bool immediate, int threshold)
{
    DragRun& d = Drag();
    if (d.source || dragKind_ != vcl::dkDrag)
        return;
    d.source = this;
    // Asked for while the left button is held: measured from where it went down.
    d.start = (ControlState() & csLButtonDown) ? LastPress() : QCursor::pos();
    d.threshold = threshold < 0 ? QApplication::startDragDistance() : threshold;
    if (immediate)
        DragDriver::StartDrag(d);
}

void TControl::AbandonDrag()
{
    DragRun& d = Drag();
    if (d.source != this)
        return;
    if (d.started)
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
    DragRun& d = Drag();
    const bool press = m.msg == WM_LBUTTONDOWN || m.msg == WM_LBUTTONDBLCLK;
    if (!press && d.source != this)
        return false;  // every other control's mouse moves pass at no cost
    const POINT s = ClientToScreen(POINT{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)});
    const QPoint global(s.x, s.y);
    if (press)
        LastPress() = global;
    if (press && dragMode_ == vcl::dmAutomatic && !d.source && dragKind_ == vcl::dkDrag) {
        BeginDrag(true);
        DragDriver::DragTo(d, global);
        return true;
    }
    if (d.source != this)
        return false;
    if (m.msg == WM_MOUSEMOVE) {
        if (!d.started && (global - d.start).manhattanLength() < d.threshold)
            return false;
        if (!d.started)
            DragDriver::StartDrag(d);
        DragDriver::DragTo(d, global);
        return true;
    }
    if (m.msg == WM_LBUTTONUP) {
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

// ---- keys ---------------------------------------------------------------------------

bool TWinControl::DoKeyMessage(Message& m)
{
    switch (m.msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        const bool down = m.msg == WM_KEYDOWN || m.msg == WM_SYSKEYDOWN;
        const TKeyEvent& event = down ? OnKeyDown : OnKeyUp;
        if (!event)
            return false;
        WORD key = WORD(m.wParam);
        event(this, key, KeyDataToShiftState(m.lParam));
        if (key == 0)
            return true;
        m.wParam = key;
        return false;
    }
    case WM_CHAR: {
        if (!OnKeyPress)
            return false;
        QChar key(char16_t(m.wParam));
        OnKeyPress(this, key);
        if (key.isNull())
            return true;
        m.wParam = key.unicode();
        return false;
    }
    default:
        return false;
    }
}

void TWinControl::ForwardInput(QWidget* inner)
{
    auto* filter = new MessageFilter(inner);
    filter->AddHook(HookStage::Before, [this, inner](Message& m) { return inner->hasFocus() && DoKeyMessage(m); });
}

// ---- enter and exit ----------------------------------------------------------------------

namespace {

// The windowed controls from a widget out to its window (forms left out),
// innermost first.
std::vector<QPointer<TWinControl>> ControlChain(QWidget* widget)
{
    std::vector<QPointer<TWinControl>> chain;
    for (QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (auto* c = dynamic_cast<TWinControl*>(w); c && !dynamic_cast<TCustomForm*>(c))
            chain.emplace_back(c);
    return chain;
}

// The widget each window last gave the focus to: moving to another window
// and back tells no control anything.
std::map<QWidget*, QPointer<QWidget>>& LastFocus()
{
    static auto* map = new std::map<QWidget*, QPointer<QWidget>>;
    return *map;
}

void FocusMoved(QWidget*, QWidget* now)
{
    if (!now)
        return;
    QWidget* window = now->window();
    auto& last = LastFocus();
    for (auto it = last.begin(); it != last.end();)
        it = it->second ? std::next(it) : last.erase(it);
    QPointer<QWidget> before = last.count(window) ? last[window] : QPointer<QWidget>();
    last[window] = now;
    if (before == now)
        return;
    auto left = ControlChain(before);
    auto entered = ControlChain(now);
    // What both hold hears nothing.
    while (!left.empty() && !entered.empty() && left.back() == entered.back()) {
        left.pop_back();
        entered.pop_back();
    }
    for (const auto& c : left)
        if (c)
            c->Perform(CM_EXIT);
    for (auto it = entered.rbegin(); it != entered.rend(); ++it)
        if (*it)
            (*it)->Perform(CM_ENTER);
}

void TrackFocus()
{
    static bool tracking = false;
    if (tracking || !qApp)
        return;
    tracking = true;
    QObject::connect(qApp, &QApplication::focusChanged, qApp, &FocusMoved);
}

} // namespace

void TWinControl::DoEnter()
{
    if (OnEnter)
        OnEnter(this);
}

void TWinControl::DoExit()
{
    if (OnExit)
        OnExit(this);
}

void TWinControl::InstallInputHandlers()
{
    TrackFocus();
    // The keys of the control itself (not those a child passes up).
    AddHook(HookStage::Before, [this](Message& m) {
        return QApplication::focusWidget() == this && DoKeyMessage(m);
    });
    SetHandler(CM_ENTER, [this](Message& m) {
        DoEnter();
        Inherited(m);
    });
    SetHandler(CM_EXIT, [this](Message& m) {
        DoExit();
        Inherited(m);
    });
    PublishEvent(this, "OnKeyDown", &OnKeyDown);
    PublishEvent(this, "OnKeyUp", &OnKeyUp);
    PublishEvent(this, "OnKeyPress", &OnKeyPress);
    PublishEvent(this, "OnEnter", &OnEnter);
    PublishEvent(this, "OnExit", &OnExit);
}

} // namespace vcl
