/*
 * Qt events that reach a control become Windows-style messages here, and each one runs through
 * Perform: hooks first, then the newest handler for it, then older handlers by Inherited, and
 * DefaultHandler at the end. Colour, font and other looks pass from parent to child by such
 * messages, with a flag per look that says whether the child follows. A new size goes through
 * SetBounds and CheckNewSize, after which the parent may place its children again; a windowed
 * control first moves its anchored children and then gives the aligned ones their room.
 * MouseForward and MessageFilter bring plain Qt widgets wrapped by a control into the same message
 * scheme.
 */
#include "Controls.h"

#include "AccessibleNames.h"
#include "Docking.h"

#include "GuiEvents.h"
#include "Services.h"
#include "WinSystem.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QPainter>
#include <QTimer>
#include <algorithm>

namespace vcl {

// The key flags of a mouse message hold Shift, Ctrl and the buttons but have no bit for Alt, so
// Alt is asked of Qt. MK_SHIFT | MK_LBUTTON with Alt down gives ssShift | ssLeft | ssAlt.
TShiftState KeysToShiftState(WPARAM keys)
{
    TShiftState s = 0;
    if (keys & MK_SHIFT)
        s |= ssShift;
    if (keys & MK_CONTROL)
        s |= ssCtrl;
    if (keys & MK_LBUTTON)
        s |= ssLeft;
    if (keys & MK_RBUTTON)
        s |= ssRight;
    if (keys & MK_MBUTTON)
        s |= ssMiddle;
    if (QApplication::keyboardModifiers() & Qt::AltModifier)
        s |= ssAlt;
    return s;
}

// A key message is the other way round: bit 29 of its lParam says that Alt was down, while Shift
// and Ctrl are not in it and come from Qt's current modifiers.
TShiftState KeyDataToShiftState(LPARAM keyData)
{
    TShiftState s = 0;
    const auto mods = QApplication::keyboardModifiers();
    if (mods & Qt::ShiftModifier)
        s |= ssShift;
    if (mods & Qt::ControlModifier)
        s |= ssCtrl;
    if (keyData & (LPARAM(1) << 29))
        s |= ssAlt;
    return s;
}

// ---- TControl: messages ---------------------------------------------------------

TControl::TControl(TComponent* owner) : QWidget(nullptr), TComponent(owner)
{
    // Without tracking Qt reports moves while a button is held and no others, and OnMouseMove
    // would miss the rest.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    // The callback holds this, so the destructor has to clear it before the font member goes.
    font_.OnChange = [this] { Perform(CM_FONTCHANGED); };
    constraints_ = new TSizeConstraints(this);
    // These handlers form the bottom of each message's stack. Constructors of derived classes run
    // later, so what they add lies above and reaches these through Inherited.
    InstallDefaultHandlers();
    PublishEvents();
}

// Takes the control out of the lists that others keep of it, the dock site's and the parent's, so
// that neither is left with a pointer to a dead control. BeginDestroy stands first because event()
// and the parent code test Destroying() before they perform messages or place children.
TControl::~TControl()
{
    BeginDestroy();
    AbandonDrag();
    if (hostDockSite_)
        hostDockSite_->RemoveDockClient(this);
    if (parent_)
        parent_->RemoveControl(this);
    parent_ = nullptr;
    // The font is destroyed after this body has run; a change reported then would perform a
    // message on a control that is half gone.
    font_.OnChange = nullptr;
}

void TControl::InstallDefaultHandlers()
{
    OnMessage(WM_PAINT, &TControl::WMPaint);
    OnMessage(WM_ERASEBKGND, &TControl::WMEraseBkgnd);
    OnMessage(WM_SIZE, &TControl::WMSize);
    // One handler takes all the button and move messages and tells them apart by m.msg, so the
    // checks for activation, frame and drag stand in one place.
    for (UINT m : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONUP,
                   WM_RBUTTONDBLCLK, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK, WM_MOUSEMOVE})
        OnMessage(m, &TControl::MouseMessage);
    OnMessage(CM_COLORCHANGED, &TControl::CMColorChanged);
    OnMessage(CM_FONTCHANGED, &TControl::CMFontChanged);
    OnMessage(CM_PARENTCOLORCHANGED, &TControl::CMParentColorChanged);
    OnMessage(CM_PARENTFONTCHANGED, &TControl::CMParentFontChanged);
    OnMessage(CM_MOUSEENTER, &TControl::CMMouseEnter);
    OnMessage(CM_MOUSELEAVE, &TControl::CMMouseLeave);
    OnMessage(WM_CONTEXTMENU, &TControl::WMContextMenu);
    OnMessage(WM_MOUSEWHEEL, &TControl::WMMouseWheel);
    OnMessage(CM_PARENTSHOWHINTCHANGED, &TControl::CMParentShowHintChanged);
    OnMessage(CM_PARENTBIDIMODECHANGED, &TControl::CMParentBiDiModeChanged);
    for (UINT m : {CM_ENABLEDCHANGED, CM_TEXTCHANGED})
        SetHandler(m, [this](Message& msg) {
            Invalidate();
            Inherited(msg);
        });
}

// The message is handled before this returns, not queued, so the caller can rely on what the
// handlers changed. The result is 0 unless someone sets it.
LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam)
{
    Message m{msg, wParam, lParam, 0};
    Perform(m);
    return m.result;
}

void TControl::Perform(Message& m)
{
    // Qt does not allow an exception to pass through its event handlers, from which event() calls
    // this. A throw ends the message at that point: the After hooks are skipped too, and m keeps
    // the result it had by then.
    try {
        RunPerform(m);
    } catch (...) {
        // No exception leaves a message handler.
    }
}

// A Before hook that returns true ends the message: no handler and no After hook sees it, and
// m.result stays as the hook left it. What an After hook returns is ignored. Since the run uses a
// copy of the list, a hook removed meanwhile is still called this once, and one added meanwhile
// first hears the next message.
void TControl::RunPerform(Message& m)
{
    const auto hooks = hooks_;  // a hook may add or remove hooks
    for (const HookEntry& h : hooks)
        if (h.stage == HookStage::Before && h.hook(m))
            return;
    WndProc(m);
    for (const HookEntry& h : hooks)
        if (h.stage == HookStage::After)
            h.hook(m);
}

void TControl::WndProc(Message& m)
{
    Dispatch(m);
}

// Runs the handler added last and notes its place in dispatching_, where Inherited looks up which
// one comes below it. The handler is copied out first, because it may itself add handlers and make
// the vector move its elements.
void TControl::Dispatch(Message& m)
{
    auto it = handlers_.find(m.msg);
    if (it == handlers_.end() || it->second.empty()) {
        DefaultHandler(m);
        return;
    }
    const size_t index = it->second.size() - 1;
    const MessageHandler handler = it->second[index];
    dispatching_.emplace_back(m.msg, index);
    // A guard rather than a plain pop_back, since the handler may throw and Perform swallows that.
    // An entry left behind would send later Inherited calls to the wrong handler.
    struct Pop {
        std::vector<std::pair<UINT, size_t>>& v;
        ~Pop() { v.pop_back(); }
    } pop{dispatching_};
    handler(m);
}

// Hands the message to the handler below the running one. With three handlers Dispatch runs number
// 2, its Inherited call runs 1, the next runs 0, and a call from there ends in DefaultHandler. A
// handler that does not call it cuts off all those below.
void TControl::Inherited(Message& m)
{
    size_t index = 0;
    bool found = false;
    // Searched from the innermost entry, because a handler may perform other messages, or the same
    // one again, before it calls Inherited.
    for (auto it = dispatching_.rbegin(); it != dispatching_.rend(); ++it)
        if (it->first == m.msg) {
            index = it->second;
            found = true;
            break;
        }
    if (!found || index == 0) {
        DefaultHandler(m);
        return;
    }
    // The position is still right even if handlers were added meanwhile, as SetHandler appends at
    // the end.
    const MessageHandler handler = handlers_[m.msg][index - 1];
    dispatching_.emplace_back(m.msg, index - 1);
    struct Pop {
        std::vector<std::pair<UINT, size_t>>& v;
        ~Pop() { v.pop_back(); }
    } pop{dispatching_};
    handler(m);
}

void TControl::DefaultHandler(Message&) {}

// The newest handler hears the message first and decides by calling Inherited whether the older
// ones hear it at all.
void TControl::SetHandler(UINT msg, MessageHandler handler)
{
    handlers_[msg].push_back(std::move(handler));
}

// Hooks of one stage run in the order they were added, the oldest first, unlike handlers. The id
// is for RemoveHook and is not given out twice by this control.
int TControl::AddHook(HookStage stage, MessageHook hook)
{
    const int id = nextHook_++;
    hooks_.push_back(HookEntry{id, stage, std::move(hook)});
    return id;
}

void TControl::RemoveHook(int id)
{
    hooks_.erase(std::remove_if(hooks_.begin(), hooks_.end(), [id](const HookEntry& h) { return h.id == id; }),
                 hooks_.end());
}

TControl* TControl::FromWidget(QWidget* widget)
{
    return dynamic_cast<TControl*>(widget);
}

// The search starts at the widget itself, so a control is its own answer; a widget with no control
// above it, or null, gives null.
TControl* TControl::Owning(QWidget* widget)
{
    for (; widget; widget = widget->parentWidget())
        if (TControl* c = FromWidget(widget))
            return c;
    return nullptr;
}

// ---- TControl: Qt events ---------------------------------------------------------

namespace {

bool IsMouseButtonOrMove(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove;
}

// The wheel and the menu request are kept out of IsMouseButtonOrMove because MouseForward must
// leave them to the widget, while a greyed control has to pass on the whole set.
bool IsMouseInput(QEvent::Type type)
{
    return IsMouseButtonOrMove(type) || type == QEvent::Wheel || type == QEvent::ContextMenu;
}

} // namespace

// Enter, Leave, Move and Resize are told as messages first and then still go on to Qt, whatever
// the handlers answered. Other input goes through TranslateEvent, and Qt's own handling is skipped
// when that reports the event as handled.
bool TControl::event(QEvent* e)
{
    // While the object is being taken apart a handler could reach members of a derived class that
    // no longer exist, so events go straight to Qt.
    if (Destroying())
        return QWidget::event(e);
    switch (e->type()) {
    case QEvent::Enter:
        Perform(CM_MOUSEENTER);
        break;
    case QEvent::Leave:
        Perform(CM_MOUSELEAVE);
        break;
    case QEvent::Move:
        Perform(WM_MOVE, 0, MAKELPARAM(x(), y()));
        break;
    case QEvent::Resize:
        Perform(WM_SIZE, SIZE_RESTORED, MAKELPARAM(width(), height()));
        break;
    default:
        break;
    }
    // For a graphic control CM_MOUSELEAVE above was all there is to tell; a windowed control's
    // leave goes on to be translated.
    if (e->type() == QEvent::Leave && !Windowed())
        return QWidget::event(e);
    // A greyed control hears no mouse at all (no button, no wheel, no
    // request for a menu): Qt hands it to the parent.
    if (!isEnabled() && IsMouseInput(e->type()))
        return QWidget::event(e);
    gui::TranslateOptions options;
    options.hwnd = MessageHandle();
    options.doubleClicks = (controlStyle_ & csDoubleClicks) != 0;
    const gui::Translated t = gui::TranslateEvent(
        this, e, [this](UINT m, WPARAM w, LPARAM l) { return Perform(m, w, l); }, options);
    if (t == gui::Translated::Handled)
        return true;
    return QWidget::event(e);
}

// The canvas borrows a painter that lives for this call, so canvas_.End() must come before the
// painter goes out of scope. While inPaint_ is set, Invalidate and InvalidateRect just leave a
// note in repaintAfterPaint_.
void TControl::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    p.setClipRegion(e->region());
    canvas_.BeginOn(&p);
    inPaint_ = true;
    PaintVia(canvas_, true);
    inPaint_ = false;
    canvas_.End();
    if (repaintAfterPaint_) {
        // Made invalid while painting: paint again once this paint is done.
        repaintAfterPaint_ = false;
        // The control is the timer's context object, so nothing fires if the control is deleted
        // first.
        QTimer::singleShot(0, this, [this] { update(); });
    }
}

// The background goes first, as WM_PAINT draws over it. A canvas that is not the control's own
// travels as a handle in wParam, and 0 tells WMPaint to use canvas_, on which paintEvent has
// already begun.
void TControl::PaintVia(TCanvas& canvas, bool erase)
{
    const HDC dc = canvas.Handle();
    const bool own = &canvas == &canvas_;
    if (erase)
        Perform(WM_ERASEBKGND, WPARAM(dc), LPARAM(dc));
    Perform(WM_PAINT, own ? 0 : WPARAM(dc), 0);
}

// Paint() draws on canvas_ in both cases. For a foreign canvas canvas_ is set on that canvas's
// painter for the length of the call; otherwise it has to be active already, which it is during
// paintEvent.
void TControl::WMPaint(Message& m)
{
    TCanvas* other = m.wParam ? TCanvas::FromHandle(HDC(m.wParam)) : nullptr;
    if (other && other != &canvas_) {
        if (!other->Painter())
            return;
        canvas_.BeginOn(other->Painter());
    } else if (!canvas_.Active()) {
        return;  // nothing to paint on outside a paint
    }
    // Each paint begins with the control's own font and colour, so nothing a former Paint() set
    // carries over.
    canvas_.Font().Assign(font_);
    canvas_.Brush().SetColor(color_);
    canvas_.Brush().SetStyle(bsSolid);
    Paint();
    // Ends just the borrowing begun above; for the control's own canvas paintEvent does it.
    if (other && other != &canvas_)
        canvas_.End();
}

void TControl::WMEraseBkgnd(Message& m)
{
    // A windowed control fills its client area with its colour unless its
    // parent shows through; a graphic control has no background of its own.
    const bool fill = Windowed() ? !(controlStyle_ & csParentBackground) : (controlStyle_ & csOpaque) != 0;
    TCanvas* c = TCanvas::FromHandle(HDC(m.wParam));
    // Result 0 says that nothing was filled, 1 that the area is covered. The colour clNone counts
    // as no background at all.
    if (!fill || color_ == clNone || !c) {
        m.result = 0;
        return;
    }
    // The canvas may belong to a caller such as PaintTo, so its brush is put back afterwards; -1
    // restores the state saved last.
    c->SaveDC();
    c->Brush().SetColor(color_);
    c->Brush().SetStyle(bsSolid);
    c->FillRect(ClientRect());
    c->RestoreDC(-1);
    m.result = 1;
}

// Draws this control alone, by its own erase and paint messages, on a canvas that must already be
// active; on an inactive one nothing happens. The clip is set after the origin has moved, so it is
// measured in the control's coordinates, and RestoreDC undoes both.
void TControl::PaintTo(TCanvas& canvas, int x, int y)
{
    if (!canvas.Active())
        return;
    canvas.SaveDC();
    canvas.MoveWindowOrg(-x, -y);
    canvas.IntersectClipRect(RECT{0, 0, Width(), Height()});
    PaintVia(canvas, true);
    canvas.RestoreDC(-1);
}

// A message is offered to MouseActivate, then NonClientMouse, then DragMouse, and the first to
// take it ends it, without Inherited. What is left becomes the control's mouse events. csClicked
// is set by a left press and read by the release, which is how the two together make a click.
void TControl::MouseMessage(Message& m)
{
    const int x = GET_X_LPARAM(m.lParam);
    const int y = GET_Y_LPARAM(m.lParam);
    TShiftState shift = KeysToShiftState(m.wParam);
    // Double clicks count as presses here, since Windows sends one in place of the second
    // button-down.
    const bool press = m.msg != WM_MOUSEMOVE && m.msg != WM_LBUTTONUP && m.msg != WM_RBUTTONUP &&
                       m.msg != WM_MBUTTONUP;
    if (press && MouseActivate(m)) {
        m.result = 1;  // eaten: the press reaches nothing
        return;
    }
    if (NonClientMouse(m))
        return;
    if (DragMouse(m)) {
        controlState_ &= ~(csLButtonDown | csClicked);  // a drag is no click
        m.result = 1;
        return;
    }
    const bool clickEvents = (controlStyle_ & csClickEvents) != 0;
    // A left double click arrives as down, up, double click, up and gives OnMouseDown, OnClick,
    // OnMouseUp, OnDblClick, OnMouseDown with ssDouble, OnMouseUp.
    switch (m.msg) {
    // A double click is a click, then the double click with the second
    // press, which marks no click: one OnClick and one OnDblClick.
    case WM_LBUTTONDOWN:
        controlState_ |= csLButtonDown;
        if (clickEvents)
            controlState_ |= csClicked;
        MouseDown(mbLeft, shift, x, y);
        break;
    case WM_LBUTTONDBLCLK:
        controlState_ |= csLButtonDown;
        if (clickEvents)
            DblClick();
        MouseDown(mbLeft, shift | ssDouble, x, y);
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        MouseDown(mbRight, shift | (m.msg == WM_RBUTTONDBLCLK ? ssDouble : 0), x, y);
        break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        MouseDown(mbMiddle, shift | (m.msg == WM_MBUTTONDBLCLK ? ssDouble : 0), x, y);
        break;
    case WM_LBUTTONUP: {
        // The click comes before the release's OnMouseUp.
        const bool clicked = (controlState_ & csClicked) != 0;
        // Cleared before Click() runs: a handler may open a dialog or perform more messages, and
        // these must not find a click still pending.
        controlState_ &= ~(csLButtonDown | csClicked);
        const RECT r = ClientRect();
        // A press dragged off the control and let go outside is no click, though OnMouseUp still
        // comes. With a client width of 75, x from 0 to 74 counts as inside.
        if (clicked && x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            Click();
        MouseUp(mbLeft, shift, x, y);
        break;
    }
    case WM_RBUTTONUP: MouseUp(mbRight, shift, x, y); break;
    case WM_MBUTTONUP: MouseUp(mbMiddle, shift, x, y); break;
    case WM_MOUSEMOVE: MouseMove(shift, x, y); break;
    default: break;
    }
    Inherited(m);
}

namespace {

// Hands a wrapped widget's mouse to the control first (ForwardMouse).
class MouseForward : public QObject {
public:
    // The widget becomes the filter's QObject parent, so the filter goes when the widget goes.
    MouseForward(TControl* control, QWidget* inner, bool releaseToWidgetFirst)
        : QObject(inner), control_(control), inner_(inner), releaseToWidgetFirst_(releaseToWidgetFirst)
    {
        inner->setMouseTracking(true);  // the control hears moves with no button held too
        inner->installEventFilter(this);
    }

protected:
    // The control hears an event first, and the widget gets it if the control did not take it.
    // With releaseToWidgetFirst_ a release goes the other way, so the widget has already acted on
    // it when the control's click handlers run. Each path that handles the event returns true,
    // because Deliver has done by hand what Qt would do after the filter.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched != inner_ || e == delivering_ || !IsMouseButtonOrMove(e->type()) || !inner_->isEnabled())
            return false;
        // A drag the control runs keeps the release from the widget.
        if (releaseToWidgetFirst_ && e->type() == QEvent::MouseButtonRelease && !control_->Dragging()) {
            // The widget's answer to a release may delete the widget and this filter with it;
            // after that no member may be touched, just the event.
            const QPointer<QWidget> alive(inner_);
            Deliver(e);
            if (alive)
                Perform(e);
            e->accept();
            return true;
        }
        if (Perform(e))
            return true;
        // The control heard it already: what the widget leaves goes to no
        // parent, neither now nor once this filter returns.
        Deliver(e);
        e->accept();
        return true;
    }

private:
    // The control hears the event's messages in its client coordinates;
    // true when it took them (or the widget went meanwhile).
    bool Perform(QEvent* e)
    {
        // A handler of the control may delete the widget in the middle of the event; the remaining
        // messages are then dropped.
        const QPointer<QWidget> alive(inner_);
        bool taken = false;
        gui::TranslateOptions options;
        options.doubleClicks = (control_->ControlStyle() & csDoubleClicks) != 0;
        gui::TranslateEvent(
            inner_, e,
            [&](UINT msg, WPARAM w, LPARAM l) -> LRESULT {
                // The cursor question is not passed on, so the widget keeps the say over its own
                // cursor.
                if (msg == WM_SETCURSOR || !alive)
                    return 0;
                // Message coordinates are the widget's and go by way of the screen to the
                // control's client area. With the widget at (10, 5) in a control that has no
                // client offset, a press at (3, 4) arrives as (13, 9).
                const QPoint global = inner_->mapToGlobal(QPoint(GET_X_LPARAM(l), GET_Y_LPARAM(l)));
                const POINT at = control_->ScreenToClient(POINT{global.x(), global.y()});
                // Perform stands on the left of the || so that the control hears every message of
                // the event, even after it has taken an earlier one.
                taken = control_->Perform(msg, w, MAKELPARAM(at.x, at.y)) != 0 || taken;
                return 0;
            },
            options);
        // A widget that is gone counts as taken, which keeps the caller from delivering to it.
        return taken || !alive;
    }
    // The widget handles the event; what it leaves goes to no parent.
    void Deliver(QEvent* e)
    {
        // sendEvent comes back through eventFilter, which lets this event pass because it equals
        // delivering_. The former value is kept for deliveries that nest, as when the widget's
        // handler runs an event loop of its own. The propagation attribute stops Qt from offering
        // an ignored mouse event to the parent, and it returns to what it was.
        const QPointer<QWidget> alive(inner_);
        QEvent* outer = delivering_;
        const bool stops = inner_->testAttribute(Qt::WA_NoMousePropagation);
        delivering_ = e;
        inner_->setAttribute(Qt::WA_NoMousePropagation);
        QCoreApplication::sendEvent(inner_, e);
        if (alive) {
            inner_->setAttribute(Qt::WA_NoMousePropagation, stops);
            delivering_ = outer;
        }
    }

    // A plain pointer: the control must still exist while the widget gets mouse events.
    TControl* control_;
    QPointer<QWidget> inner_;
    bool releaseToWidgetFirst_;
    QEvent* delivering_ = nullptr;
};

} // namespace

// The filter belongs to the widget, so there is nothing to delete. Each call adds another one, so
// call it once for a widget.
void TControl::ForwardMouse(QWidget* inner, bool releaseToWidgetFirst)
{
    new MouseForward(this, inner, releaseToWidgetFirst);
}

void TControl::WMSize(Message& m)
{
    Resize();
    Inherited(m);
}

// OnClick comes before the action: a control that has both runs the handler alone, which may
// execute the action itself.
void TControl::Click()
{
    if (OnClick)
        OnClick(this);
    else if (TBasicAction* action = Action())
        action->Execute();
}

void TControl::DblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseDown)
        OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseUp)
        OnMouseUp(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y)
{
    if (OnMouseMove)
        OnMouseMove(this, shift, x, y);
}

void TControl::Resize()
{
    if (OnResize)
        OnResize(this);
}

void TControl::CMMouseEnter(Message& m)
{
    if (OnMouseEnter)
        OnMouseEnter(this);
    Inherited(m);
}

void TControl::CMMouseLeave(Message& m)
{
    if (OnMouseLeave)
        OnMouseLeave(this);
    Inherited(m);
}

// ---- TControl: parent, bounds, looks --------------------------------------------

void TControl::SetParentWidget(TWinControl* parent)
{
    // Qt hides a widget when its parent changes, so one that is meant to be visible has to be
    // shown again. Without a parent it stays hidden, since it would otherwise appear as a window
    // of its own.
    QWidget::setParent(parent);
    if (parent && visibleFlag_)
        QWidget::setVisible(true);
}

// The order matters. The old parent drops the control first; parent_ is set before InsertControl,
// because placing the control reads the parent's client offset through it; and ParentChanged comes
// last, when the control is in its new place and can take over the parent's looks.
void TControl::SetParent(TWinControl* parent)
{
    if (parent == parent_)
        return;
    if (parent == this)
        throw EConvertError("A control cannot be its own parent");
    if (parent_)
        parent_->RemoveControl(this);
    parent_ = parent;
    SetParentWidget(parent);
    if (parent_)
        parent_->InsertControl(this);
    ParentChanged();
}

// Each look that still follows the parent is refreshed by the message the parent itself would send
// on a change, so both ways share one handler. Without a parent the control keeps what it has.
void TControl::ParentChanged()
{
    if (!parent_)
        return;
    if (parentColor_)
        Perform(CM_PARENTCOLORCHANGED);
    if (parentFont_)
        Perform(CM_PARENTFONTCHANGED);
    if (parentShowHint_)
        Perform(CM_PARENTSHOWHINTCHANGED);
    if (parentBiDiMode_)
        Perform(CM_PARENTBIDIMODECHANGED);
}

void TWinControl::ParentChanged()
{
    TControl::ParentChanged();
    if (parentCtl3D_)
        Perform(CM_PARENTCTL3DCHANGED);
}

// Qt's geometry counts from the corner of the parent widget, Left from the parent's client area.
// With a client offset of 2 a geometry x of 10 is Left 8, and SetBounds adds the 2 again.
int TControl::Left() const
{
    return geometry().x() - (parent_ ? parent_->ClientOffset().x : 0);
}

int TControl::Top() const
{
    return geometry().y() - (parent_ ? parent_->ClientOffset().y : 0);
}

// Sets the bounds in the parent's client coordinates. CheckNewSize may change the size or refuse
// it, in which case the position does not change either.
void TControl::SetBounds(int left, int top, int width, int height)
{
    width = std::max(0, width);
    height = std::max(0, height);
    if (!CheckNewSize(width, height))
        return;  // refused: the control stays where it is
    const POINT o = parent_ ? parent_->ClientOffset() : POINT{0, 0};
    setGeometry(left + o.x, top + o.y, width, height);
    // The new place and the parent's size at this moment become the base from which AnchorChildren
    // measures later changes of the parent.
    anchorBase_ = geometry();
    anchorParent_ = parent_ ? QSize(parent_->ClientWidth(), parent_->ClientHeight()) : QSize();
    // Other children are affected if this one takes part in the alignment, or if the parent takes
    // its size from its children.
    if (parent_ && (align_ != alNone || parent_->AutoSize()))
        parent_->Realign();
}

// The size passes three stages: auto size, the OnCanResize handler, then the limits. As the limits
// come last, neither of the others can go past them: an auto size of 500 with a maximum of 300
// gives 300. On refusal the arguments stay as they were, since the work is done on copies.
bool TControl::CheckNewSize(int& width, int& height)
{
    int w = width, h = height;
    if (autoSize_)
        CanAutoSize(w, h);
    if (!CanResize(w, h))
        return false;
    // The handler gets copies of the limits, so what it changes holds for this one resize and
    // leaves the constraints alone.
    int minWidth = constraints_->MinWidth(), minHeight = constraints_->MinHeight();
    int maxWidth = constraints_->MaxWidth(), maxHeight = constraints_->MaxHeight();
    ConstrainedResize(minWidth, minHeight, maxWidth, maxHeight);
    const QSize size =
        TSizeConstraints::Constrain(QSize(std::max(0, w), std::max(0, h)), minWidth, minHeight, maxWidth, maxHeight);
    width = size.width();
    height = size.height();
    return true;
}

// Used by the parent's alignment, in widget coordinates with the client offset already added.
// Unlike SetBounds it asks for no new alignment, and a refused size still lets the control move.
void TControl::PlaceAligned(int left, int top, int width, int height)
{
    width = std::max(0, width);
    height = std::max(0, height);
    setGeometry(QRect(QPoint(left, top), CheckNewSize(width, height) ? QSize(width, height) : size()));
    anchorBase_ = geometry();
}

bool TControl::CanAutoSize(int&, int&)
{
    return true;
}

bool TControl::CanResize(int& newWidth, int& newHeight)
{
    bool resize = true;
    if (OnCanResize)
        OnCanResize(this, newWidth, newHeight, resize);
    return resize;
}

void TControl::ConstrainedResize(int& minWidth, int& minHeight, int& maxWidth, int& maxHeight)
{
    if (OnConstrainedResize)
        OnConstrainedResize(this, minWidth, minHeight, maxWidth, maxHeight);
}

// Switching it off keeps the present size, as AdjustSize then returns at once.
void TControl::SetAutoSize(bool on)
{
    if (on == autoSize_)
        return;
    autoSize_ = on;
    AdjustSize();
}

// AdjustSize does nothing while Loading(), so the size held back until then is worked out here.
void TControl::Loaded()
{
    TComponent::Loaded();
    AdjustSize();
}

// Setting the bounds to what they are is enough: CheckNewSize asks CanAutoSize for the size that
// is needed. The flag breaks the circle in which SetBounds leads to Realign, which calls
// AdjustSize again.
void TControl::AdjustSize()
{
    if (!autoSize_ || adjustingSize_ || Loading())
        return;
    adjustingSize_ = true;
    SetBounds(Left(), Top(), Width(), Height());
    adjustingSize_ = false;
}

RECT TControl::ClientRect() const
{
    return RECT{0, 0, Width(), Height()};
}

int TControl::ClientWidth() const
{
    const RECT r = ClientRect();
    return r.right - r.left;
}

int TControl::ClientHeight() const
{
    const RECT r = ClientRect();
    return r.bottom - r.top;
}

// The frame, Width() less ClientWidth(), is added to the width asked for. A control 110 wide with
// 100 of client area becomes 210 wide for w = 200.
void TControl::SetClientWidth(int w)
{
    SetWidth(Width() - ClientWidth() + w);
}

void TControl::SetClientHeight(int h)
{
    SetHeight(Height() - ClientHeight() + h);
}

POINT TControl::ClientOrigin() const
{
    return ClientToScreen(POINT{0, 0});
}

// Client coordinates become widget ones by the offset before Qt maps them; ScreenToClient takes
// the same steps backwards.
POINT TControl::ClientToScreen(POINT p) const
{
    const POINT o = ClientOffset();
    const QPoint g = mapToGlobal(QPoint(p.x + o.x, p.y + o.y));
    return POINT{g.x(), g.y()};
}

POINT TControl::ScreenToClient(POINT p) const
{
    const POINT o = ClientOffset();
    const QPoint c = mapFromGlobal(QPoint(p.x, p.y));
    return POINT{c.x() - o.x, c.y() - o.y};
}

void TControl::SetAlign(TAlign a)
{
    if (int(a) == align_)
        return;
    align_ = int(a);
    if (parent_)
        parent_->Realign();
}

// The base is taken anew, so the new anchors answer to later changes of the parent and not to
// those that happened under the old ones.
void TControl::SetAnchors(TAnchors a)
{
    anchors_ = a;
    anchorBase_ = geometry();
    anchorParent_ = parent_ ? QSize(parent_->ClientWidth(), parent_->ClientHeight()) : QSize();
}

// Setting a colour ends the following of the parent even when the colour is the same as before,
// hence the flag is cleared ahead of the comparison.
void TControl::SetColor(TColor c)
{
    parentColor_ = false;
    if (c == color_)
        return;
    color_ = c;
    Perform(CM_COLORCHANGED);
}

void TControl::SetParentColor(bool on)
{
    parentColor_ = on;
    if (on && parent_)
        Perform(CM_PARENTCOLORCHANGED);
}

void TControl::SetParentFont(bool on)
{
    parentFont_ = on;
    if (on && parent_)
        Perform(CM_PARENTFONTCHANGED);
}

// Each child that follows takes the colour and performs its own CM_COLORCHANGED, so the change
// runs down the tree. It stops at a child with a colour of its own or one that has this colour
// already.
void TControl::CMColorChanged(Message& m)
{
    Invalidate();
    if (auto* self = dynamic_cast<TWinControl*>(this)) {
        Message notify{CM_PARENTCOLORCHANGED, 0, 0, 0};
        for (TControl* c : self->controls_)
            c->Perform(notify);
    }
    Inherited(m);
}

// The font reports each change through OnChange without saying where it came from. inFontFollow_
// marks those that come from the parent; without that mark a change is the control's own and ends
// ParentFont.
void TControl::CMFontChanged(Message& m)
{
    if (!inFontFollow_)
        parentFont_ = false;
    Invalidate();
    if (auto* self = dynamic_cast<TWinControl*>(this)) {
        for (TControl* c : self->controls_)
            c->Perform(CM_PARENTFONTCHANGED);
    }
    Inherited(m);
}

void TControl::CMParentColorChanged(Message& m)
{
    if (parentColor_ && parent_ && parent_->color_ != color_) {
        color_ = parent_->color_;
        Perform(CM_COLORCHANGED);
        parentColor_ = true;  // following the parent keeps ParentColor
    }
    Inherited(m);
}

void TControl::CMParentFontChanged(Message& m)
{
    if (parentFont_ && parent_) {
        // Assign reports the change while it runs, so the mark needs to stand just around this
        // call.
        inFontFollow_ = true;
        font_.Assign(parent_->font_);
        inFontFollow_ = false;
    }
    Inherited(m);
}

void TControl::SetCaption(const QString& text)
{
    if (text == caption_)
        return;
    caption_ = text;
    if (isWindow())
        setWindowTitle(text);
    UpdateAccessibleName(*this);
    Perform(CM_TEXTCHANGED);
}

void TControl::SetCursor(TCursor c)
{
    cursor_ = c;
    // With its own cursor unset a widget shows its parent's.
    if (c == crDefault)
        unsetCursor();
    else
        setCursor(CursorTable::Instance().Cursor(c));
    Perform(CM_CURSORCHANGED);
}

namespace {

// The widget Tab would move the focus to from inside control, passing over
// control's own widgets; null when the focus is not inside it or nothing
// else in its window takes the focus.
QWidget* NextFocusOutside(QWidget* control)
{
    QWidget* window = control->window();
    QWidget* focus = window->focusWidget();
    if (!focus || window == control || (focus != control && !control->isAncestorOf(focus)))
        return nullptr;
    // The focus chain is a ring, so the walk ends when it is back at the start. A widget with a
    // focus proxy is passed over because it would hand the focus on to another widget.
    for (QWidget* w = focus->nextInFocusChain(); w && w != focus; w = w->nextInFocusChain()) {
        const bool inside = w == control || control->isAncestorOf(w);
        if (!inside && w->window() == window && w != window && (w->focusPolicy() & Qt::TabFocus) &&
            !w->focusProxy() && w->isEnabled() && w->isVisibleTo(window))
            return w;
    }
    return nullptr;
}

} // namespace

// The flag is the control's own wish and says nothing of a greyed parent.
void TControl::SetEnabled(bool on)
{
    if (on == enabledFlag_)
        return;
    enabledFlag_ = on;
    // The focus of a control that goes grey moves on as Tab would move it:
    // the window keeps a focused control for the next key.
    QWidget* next = on ? nullptr : NextFocusOutside(this);
    // The next widget is looked up before this call, because Qt moves or drops the focus of a
    // widget it disables and the starting point would be lost.
    QWidget::setEnabled(on);
    if (next) {
        QWidget* focus = window()->focusWidget();
        // If the focus has already settled on a widget outside this control, it is left there.
        if (!focus || focus == this || isAncestorOf(focus))
            next->setFocus(Qt::TabFocusReason);
    }
    Perform(CM_ENABLEDCHANGED);
}

// Greys the controls for as long as the object lives. Null entries are allowed. Pass controls that
// are enabled, since the destructor enables each one that still exists.
TGreyedWhileBusy::TGreyedWhileBusy(std::initializer_list<TControl*> controls)
{
    for (TControl* c : controls)
        if (c) {
            // Noted for the first control before any is greyed, as SetEnabled(false) moves the
            // focus away.
            if (!focus_)
                focus_ = c->window()->focusWidget();
            controls_.emplace_back(c);
        }
    for (TControl* c : controls)
        if (c)
            c->SetEnabled(false);
}

TGreyedWhileBusy::~TGreyedWhileBusy()
{
    for (const QPointer<TControl>& c : controls_)
        if (c)
            c->SetEnabled(true);
    // This follows the enabling, because a focus widget inside one of the controls counts as
    // disabled until then.
    if (focus_ && focus_->isEnabled() && focus_->isVisible())
        focus_->setFocus(Qt::OtherFocusReason);
}

// visibleFlag_ holds the wish, which may differ from what is on screen. A control without a parent
// is not shown yet; SetParentWidget does that later from the flag. The parent aligns again because
// AlignChildren leaves hidden children out.
void TControl::SetVisible(bool on)
{
    if (on == visibleFlag_)
        return;
    VisibleChanging(on);
    visibleFlag_ = on;
    if (parent_ || !on)
        QWidget::setVisible(on);
    Perform(CM_VISIBLECHANGED, on ? TRUE : FALSE);
    if (parent_ && align_ != alNone)
        parent_->Realign();
}

// True when the control and the parents above it are shown, whereas the visible flag can be set
// inside a hidden parent.
bool TControl::Showing() const
{
    return isVisible();
}

void TControl::SetControlStyle(TControlStyle s)
{
    controlStyle_ = s;
    // With this attribute Qt draws no background under the widget, so a control with csOpaque has
    // to paint its whole area.
    setAttribute(Qt::WA_OpaquePaintEvent, (s & csOpaque) != 0);
}

void TControl::Invalidate()
{
    if (inPaint_)
        repaintAfterPaint_ = true;
    else
        update();
}

void TControl::InvalidateRect(const RECT& r)
{
    // During a paint the rectangle is not kept: the whole control is painted once more afterwards.
    if (inPaint_)
        repaintAfterPaint_ = true;
    else
        update(ToQRect(r));
}

void TControl::Repaint()
{
    // Qt's repaint() paints at once, so calling it from within the control's own paint would
    // recurse.
    if (!inPaint_)
        repaint();
}

void TControl::Update()
{
    if (!inPaint_ && isVisible())
        repaint(visibleRegion());
}

void TControl::ScaleBy(int m, int d)
{
    ChangeScale(m, d);
}

// Scales by m / d with MulDiv, which rounds: from 96 to 120 a Left of 8 becomes 10 and a Width of
// 75 becomes 94 (93.75). Equal values or a zero divisor change nothing.
void TControl::ChangeScale(int m, int d)
{
    if (m == d || d == 0)
        return;
    SetBounds(::MulDiv(Left(), m, d), ::MulDiv(Top(), m, d), ::MulDiv(Width(), m, d),
              ::MulDiv(Height(), m, d));
    // A font that follows the parent gets its new size from the parent's font; scaling it here as
    // well would count the change twice.
    if (!parentFont_) {
        inFontFollow_ = true;
        font_.SetHeight(::MulDiv(font_.Height(), m, d));
        inFontFollow_ = false;
    }
}

// ---- TWinControl ----------------------------------------------------------------

namespace {

// Qt orders a widget in the tab chain only while it takes the focus somehow
// (QWidget::setTabOrder passes over Qt::NoFocus). A windowed control that
// takes it neither by Tab nor by a click has this policy: Qt's Tab, click
// and wheel tests find no focus in it, and it keeps its place in the chain.
constexpr Qt::FocusPolicy kInChainOnly = Qt::FocusPolicy(Qt::StrongFocus & ~(Qt::TabFocus | Qt::ClickFocus));

} // namespace

TWinControl::TWinControl(TComponent* owner) : TControl(owner)
{
    // No focus by a click or by Tab until the class or TabStop says so.
    setFocusPolicy(kInChainOnly);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Messages sent to the handle end in Perform like those from Qt. The lambda holds this, so the
    // destructor takes the registration back.
    handle_ = RegisterWindowHandle(this, [this](HWND, UINT m, WPARAM w, LPARAM l) {
        return Perform(m, w, l);
    });
    OnMessage(WM_SETREDRAW, &TWinControl::WMSetRedraw);
    OnMessage(CM_PARENTCTL3DCHANGED, &TWinControl::CMParentCtl3DChanged);
    OnMessage(CM_DOCKCLIENT, &TWinControl::CMDockClient);
    OnMessage(CM_UNDOCKCLIENT, &TWinControl::CMUnDockClient);
    // When the mouse leaves the widget from its frame no further move arrives by which
    // NonClientMouse could notice, so the frame is told here. The flag goes down first, which
    // keeps the message from being sent twice.
    SetHandler(CM_MOUSELEAVE, [this](Message& m) {
        if (inNonClient_) {
            inNonClient_ = false;
            Perform(WM_NCMOUSELEAVE);
        }
        Inherited(m);
    });
    padding_ = new TPadding(this);
    InstallInputHandlers();
}

// Children and docked controls may be destroyed later, the children by Qt along with this widget.
// Their pointers back are cleared here, otherwise their destructors would call RemoveControl or
// RemoveDockClient on an object already taken apart.
TWinControl::~TWinControl()
{
    BeginDestroy();
    SetDockSite(false);
    for (TControl* c : dockClients_)
        c->hostDockSite_ = nullptr;
    dockClients_.clear();
    UnregisterWindowHandle(handle_);
    handle_ = nullptr;
    for (TControl* c : controls_)
        c->parent_ = nullptr;
    controls_.clear();
}

TWinControl* TWinControl::FromHandle(HWND hwnd)
{
    return dynamic_cast<TWinControl*>(WindowTarget(hwnd));
}

// A control contains itself; null is contained in nothing.
bool TWinControl::ContainsControl(const TControl* control) const
{
    for (const TControl* c = control; c; c = c->Parent())
        if (c == this)
            return true;
    return false;
}

// A windowed child goes to the end of the tab order: with three windowed siblings it gets 3.
// Graphic children are not counted, as they take no focus.
void TWinControl::InsertControl(TControl* c)
{
    controls_.push_back(c);
    if (auto* w = dynamic_cast<TWinControl*>(c)) {
        int order = 0;
        for (TControl* other : controls_)
            if (other != c && dynamic_cast<TWinControl*>(other))
                ++order;
        w->tabOrder_ = order;
    }
    c->anchorBase_ = c->geometry();
    c->anchorParent_ = QSize(ClientWidth(), ClientHeight());
    if (c->align_ != alNone)
        Realign();
}

// Resetting the child's parent_ is up to the caller. The space of an aligned child is given to the
// others, except while this control is itself being destroyed.
void TWinControl::RemoveControl(TControl* c)
{
    controls_.erase(std::remove(controls_.begin(), controls_.end(), c), controls_.end());
    if (!Destroying() && c->align_ != alNone)
        Realign();
}

// Stops at the first child that sets a result. The loop runs over a copy because a child's handler
// may change the list of children.
void TWinControl::Broadcast(Message& m)
{
    const auto children = controls_;
    for (TControl* c : children) {
        c->Perform(m);
        if (m.result != 0)
            return;
    }
}

// The lock is a count, so blocks may nest and the last one to end aligns once for all. A call too
// many does nothing.
void TWinControl::EnableAlign()
{
    if (alignLock_ > 0 && --alignLock_ == 0)
        Realign();
}

void TWinControl::Realign()
{
    if (alignLock_ > 0 || Destroying())
        return;
    if (aligning_) {
        alignAgain_ = true;  // a child moved while being placed: once more afterwards
        return;
    }
    aligning_ = true;
    // The limit of three passes ends the work even if the children keep moving one another.
    for (int pass = 0; pass < 3; ++pass) {
        alignAgain_ = false;
        AlignChildren();
        if (!alignAgain_)
            break;
    }
    aligning_ = false;
    // Stands after aligning_ is down: if the size changes here, the Realign that follows has to
    // run rather than just set alignAgain_.
    AdjustSize();
}

// Takes border and padding off the four sides. A client area 200 wide with a border of 2 and a
// left padding of 5 leaves 7 to 198.
void TWinControl::AdjustClientRect(RECT& rect) const
{
    rect.left += borderWidth_ + padding_->Left();
    rect.top += borderWidth_ + padding_->Top();
    rect.right -= borderWidth_ + padding_->Right();
    rect.bottom -= borderWidth_ + padding_->Bottom();
}

// Widget coordinates: the client offset is in them.
void TWinControl::AlignChildren()
{
    // The rectangle rem is the room still free, and each aligned child cuts its strip from it. In
    // 200 x 100 a top child 20 high gets the full width, a left child 50 wide then gets 50 x 80,
    // and a client child gets the 150 x 80 at (50, 20).
    RECT rem = ClientRect();
    AdjustClientRect(rem);
    const POINT o = ClientOffset();
    rem = RECT{rem.left + o.x, rem.top + o.y, rem.right + o.x, rem.bottom + o.y};
    auto placeAll = [&](int align, auto order, auto place) {
        std::vector<TControl*> list;
        for (TControl* c : controls_)
            if (c->align_ == align && c->visibleFlag_)
                list.push_back(c);
        // Sorting by present position keeps the order seen on screen, and children at the same
        // position stay in the order of controls_.
        std::stable_sort(list.begin(), list.end(), order);
        for (TControl* c : list)
            place(c);
    };
    placeAll(alTop, [](TControl* a, TControl* b) { return a->Top() < b->Top(); }, [&](TControl* c) {
        c->PlaceAligned(rem.left, rem.top, rem.right - rem.left, c->Height());
        // The height is read again after placing, because limits or a handler may have changed it.
        rem.top += c->Height();
    });
    // Sorted by the lower edge, the lowest first, since the strips are cut from the bottom
    // upwards; alRight does the same from the right.
    placeAll(alBottom, [](TControl* a, TControl* b) { return a->Top() + a->Height() > b->Top() + b->Height(); },
             [&](TControl* c) {
                 c->PlaceAligned(rem.left, rem.bottom - c->Height(), rem.right - rem.left, c->Height());
                 rem.bottom -= c->Height();
             });
    placeAll(alLeft, [](TControl* a, TControl* b) { return a->Left() < b->Left(); }, [&](TControl* c) {
        c->PlaceAligned(rem.left, rem.top, c->Width(), rem.bottom - rem.top);
        rem.left += c->Width();
    });
    placeAll(alRight, [](TControl* a, TControl* b) { return a->Left() + a->Width() > b->Left() + b->Width(); },
             [&](TControl* c) {
                 c->PlaceAligned(rem.right - c->Width(), rem.top, c->Width(), rem.bottom - rem.top);
                 rem.right -= c->Width();
             });
    // The room is not reduced here, so several client children lie on top of each other in the
    // same rectangle.
    placeAll(alClient, [](TControl*, TControl*) { return false; },
             [&](TControl* c) { c->PlaceAligned(rem.left, rem.top, rem.right - rem.left, rem.bottom - rem.top); });
    AlignCustom(rem);
    if (dockManager_)
        dockManager_->ResetBounds();
}

// alCustom children in the order OnAlignInsertBefore gives (each goes
// before the first it is to precede), where OnAlignPosition puts them.
void TWinControl::AlignCustom(RECT& rect)
{
    std::vector<TControl*> list;
    for (TControl* c : controls_) {
        if (c->align_ != alCustom || !c->visibleFlag_)
            continue;
        auto at = list.begin();
        // Without a handler the answer stays false, so each child goes to the end and the list
        // keeps the order of controls_.
        while (at != list.end()) {
            bool before = false;
            if (OnAlignInsertBefore)
                OnAlignInsertBefore(this, c, *at, before);
            if (before)
                break;
            ++at;
        }
        list.insert(at, c);
    }
    const POINT o = ClientOffset();
    for (TControl* c : list) {
        int left = c->Left(), top = c->Top(), width = c->Width(), height = c->Height();
        // The handler sees client coordinates. What it leaves in clientRect is turned back into
        // widget coordinates and is the room the next child gets.
        RECT clientRect{rect.left - o.x, rect.top - o.y, rect.right - o.x, rect.bottom - o.y};
        if (OnAlignPosition)
            OnAlignPosition(this, c, left, top, width, height, clientRect);
        rect = RECT{clientRect.left + o.x, clientRect.top + o.y, clientRect.right + o.x, clientRect.bottom + o.y};
        c->PlaceAligned(left + o.x, top + o.y, width, height);
    }
}

// What the visible children need: the right and bottom edges of the
// placed ones and the widths (heights) of those aligned left or right (top
// or bottom), with the margins aligned children keep.
bool TWinControl::CanAutoSize(int& newWidth, int& newHeight)
{
    // The size of a client-aligned control is what its parent has left over, so its children have
    // no say in it.
    const TAlign own = GetAlign();
    if (own == vcl::alClient)
        return true;
    RECT margins{0, 0, 0, 0};
    // Starting from an empty rectangle yields the margins themselves: a border of 2 and a padding
    // of 5 all round give 7, 7, -7, -7. Subtracting the right and bottom values below therefore
    // adds space.
    AdjustClientRect(margins);  // left and top positive, right and bottom negative
    int placedRight = 0, placedBottom = 0, sideWidths = 0, bandHeights = 0;
    bool horizontal = false, vertical = false;
    for (TControl* c : controls_) {
        if (!c->visibleFlag_)
            continue;
        switch (c->align_) {
        case alNone:
        case alCustom:
            // No left margin is added, as Left() already counts from the edge of the client area.
            // A child at 10, 75 wide, with a right margin of 5 needs 90.
            placedRight = std::max(placedRight, c->Left() + c->Width() - margins.right);
            placedBottom = std::max(placedBottom, c->Top() + c->Height() - margins.bottom);
            horizontal = vertical = true;
            break;
        case alLeft:
        case alRight:
            sideWidths += c->Width();
            horizontal = true;
            break;
        case alTop:
        case alBottom:
            bandHeights += c->Height();
            vertical = true;
            break;
        // Client-aligned children take whatever room there is and so ask for none.
        default:
            break;
        }
    }
    const int frameWidth = Width() - ClientWidth();
    const int frameHeight = Height() - ClientHeight();
    // The larger need wins, and the frame is added to it. Width is left alone when the parent's
    // alignment sets it (alTop, alBottom) or no child bears on it; the same goes for height below.
    if (horizontal && own != vcl::alTop && own != vcl::alBottom)
        newWidth = frameWidth + std::max(placedRight, sideWidths + margins.left - margins.right);
    if (vertical && own != vcl::alLeft && own != vcl::alRight)
        newHeight = frameHeight + std::max(placedBottom, bandHeights + margins.top - margins.bottom);
    return true;
}

// Works out each place from the base that SetBounds recorded, not from the last result, so halves
// lost in rounding and widths cut off at 0 do not add up over many resizes. If the parent grows
// from 200 to 260, a child anchored left and right gets 60 wider, one anchored right moves by 60,
// and one with neither moves by 30.
void TWinControl::AnchorChildren()
{
    const QSize now(ClientWidth(), ClientHeight());
    for (TControl* c : controls_) {
        // The size is invalid if the base was taken while the control had no parent, and then
        // there is nothing to measure against.
        if (c->align_ != alNone || !c->anchorParent_.isValid())
            continue;
        const int dx = now.width() - c->anchorParent_.width();
        const int dy = now.height() - c->anchorParent_.height();
        QRect g = c->anchorBase_;
        const TAnchors a = c->anchors_;
        if ((a & akLeft) && (a & akRight))
            g.setWidth(std::max(0, g.width() + dx));
        else if (a & akRight)
            g.moveLeft(g.left() + dx);
        else if (!(a & akLeft))
            g.moveLeft(g.left() + dx / 2);
        if ((a & akTop) && (a & akBottom))
            g.setHeight(std::max(0, g.height() + dy));
        else if (a & akBottom)
            g.moveTop(g.top() + dy);
        else if (!(a & akTop))
            g.moveTop(g.top() + dy / 2);
        int w = g.width(), h = g.height();
        g.setSize(c->CheckNewSize(w, h) ? QSize(w, h) : c->size());
        c->setGeometry(g);  // the base stays: anchors measure from where the control was put
    }
}

void TWinControl::SetBounds(int left, int top, int width, int height)
{
    TControl::SetBounds(left, top, width, height);
    ClientSizeChanged();  // a hidden widget hears of its new size only when shown
}

// Both SetBounds and resizeEvent come here, and the size kept from last time makes the second call
// do nothing. Anchored children move first, because Realign ends in AdjustSize, which measures
// where they are.
void TWinControl::ClientSizeChanged()
{
    const QSize now(ClientWidth(), ClientHeight());
    if (now == lastClientSize_)
        return;
    lastClientSize_ = now;
    AnchorChildren();
    Realign();
}

void TWinControl::ShiftChildren(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return;
    for (TControl* c : controls_) {
        c->move(c->x() + dx, c->y() + dy);
        // The base moves along, otherwise the next AnchorChildren would put the child back where
        // it was before the shift.
        c->anchorBase_.translate(dx, dy);
    }
}

void TWinControl::resizeEvent(QResizeEvent* e)
{
    ClientSizeChanged();
    TControl::resizeEvent(e);
}

void TWinControl::childEvent(QChildEvent* e)
{
    TControl::childEvent(e);
}

void TWinControl::DefaultHandler(Message& m)
{
    switch (m.msg) {
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        // Not taken here: the parent may scroll.
        if (Parent())
            m.result = Parent()->Perform(m.msg, m.wParam, m.lParam);
        break;
    case WM_GETDLGCODE:
        m.result = 0;
        break;
    case WM_NCHITTEST:
        // The whole control is client area unless a handler for WM_NCHITTEST answers otherwise,
        // and that answer is what NonClientMouse goes by.
        m.result = HTCLIENT;
        break;
    case WM_SYSCHAR:
        // Alt with a key goes up to the window that owns the system menu.
        if (Parent())
            m.result = Parent()->Perform(m.msg, m.wParam, m.lParam);
        break;
    case WM_SYSKEYDOWN:
        // Alt+F4 closes the window wherever the focus is.
        if (m.wParam == VK_F1 + 3 && Parent())
            m.result = Parent()->Perform(m.msg, m.wParam, m.lParam);
        break;
    default:
        break;
    }
}

namespace {

// The mouse buttons a mouse message says are held.
WPARAM HeldButtons(WPARAM keys)
{
    // Shift and Ctrl travel in the same flags and would otherwise look like a held button.
    return keys & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_XBUTTON1 | MK_XBUTTON2);
}

// A press's button as MK_* (0 for other messages).
WPARAM PressedButton(UINT msg)
{
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return MK_LBUTTON;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: return MK_RBUTTON;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: return MK_MBUTTON;
    default: return 0;
    }
}

// WM_MOUSEMOVE is 0x200 and WM_NCMOUSEMOVE 0xA0, a distance of 0x160; WM_LBUTTONDOWN, 0x201, thus
// becomes 0xA1, which is WM_NCLBUTTONDOWN.
UINT NonClientMessage(UINT msg)
{
    // The non-client mouse messages lie WM_MOUSEMOVE - WM_NCMOUSEMOVE below
    // their client ones, in the same order.
    return msg - (WM_MOUSEMOVE - WM_NCMOUSEMOVE);
}

} // namespace

// Decides whether a mouse message belongs to the frame, and if so performs its non-client form.
// The first button pressed settles this for the whole gesture: a drag begun on the frame stays
// with the frame while it crosses the client area, up to the last release.
bool TWinControl::NonClientMouse(Message& m)
{
    const POINT screen = ClientToScreen(POINT{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)});
    const LPARAM at = MAKELPARAM(screen.x, screen.y);
    const LRESULT hit = Perform(WM_NCHITTEST, 0, at);
    const bool outside = hit != HTCLIENT;
    const WPARAM held = HeldButtons(m.wParam);
    const WPARAM pressed = PressedButton(m.msg);
    // True when no button other than the new one is held. If the left is down and the right
    // follows, held without the right still has the left in it, so the gesture stays as it was.
    if (pressed && !(held & ~pressed))
        gesture_ = outside ? MouseGesture::NonClient : MouseGesture::Client;  // the first button down
    else if (!held && m.msg == WM_MOUSEMOVE)
        gesture_ = MouseGesture::None;  // a move with no button held (a release went elsewhere)
    // Read before gesture_ is reset below, so that the last release still counts to the gesture it
    // ends.
    const bool nonClient = gesture_ == MouseGesture::None ? outside : gesture_ == MouseGesture::NonClient;
    if (!held && !pressed)
        gesture_ = MouseGesture::None;  // the last button let go
    if (!nonClient) {
        if (inNonClient_ && m.msg == WM_MOUSEMOVE) {
            inNonClient_ = false;
            Perform(WM_NCMOUSELEAVE);
        }
        return false;
    }
    if (m.msg == WM_MOUSEMOVE)
        inNonClient_ = true;
    // As in Windows, the non-client message carries the hit code in wParam and screen coordinates
    // in lParam.
    Perform(NonClientMessage(m.msg), WPARAM(hit), at);
    return true;
}

void TWinControl::WMSetRedraw(Message& m)
{
    const bool on = m.wParam != 0;
    setUpdatesEnabled(on);
    // What changed while updates were off was not painted, so the whole control is.
    if (on)
        update();
    Inherited(m);
}

// Locks nest: the message goes out for the first lock and the last unlock, and an unlock without a
// lock is ignored.
void TWinControl::LockRedraw()
{
    if (redrawLock_++ == 0)
        Perform(WM_SETREDRAW, FALSE);
}

void TWinControl::UnlockRedraw()
{
    if (redrawLock_ > 0 && --redrawLock_ == 0)
        Perform(WM_SETREDRAW, TRUE);
}

int TWinControl::TabOrder() const
{
    return tabOrder_;
}

// Takes the control out of its siblings' order, puts it in at the new place and numbers them all
// from 0. With A, B and C at 0, 1 and 2, setting C to 0 gives C 0, A 1, B 2; a number past the end
// means last.
void TWinControl::SetTabOrder(int order)
{
    TWinControl* p = Parent();
    if (!p) {
        tabOrder_ = order;
        return;
    }
    std::vector<TWinControl*> siblings;
    for (TControl* c : p->controls_)
        if (auto* w = dynamic_cast<TWinControl*>(c); w && w != this)
            siblings.push_back(w);
    std::stable_sort(siblings.begin(), siblings.end(),
                     [](TWinControl* a, TWinControl* b) { return a->tabOrder_ < b->tabOrder_; });
    order = std::clamp(order, 0, int(siblings.size()));
    siblings.insert(siblings.begin() + order, this);
    for (size_t i = 0; i < siblings.size(); ++i)
        siblings[i]->tabOrder_ = int(i);
    // Qt's own Tab chain is linked pair by pair, each sibling behind the one before it.
    for (size_t i = 1; i < siblings.size(); ++i)
        QWidget::setTabOrder(siblings[i - 1], siblings[i]);
}

void TWinControl::SetTabStop(bool on)
{
    tabStop_ = on;
    // Whether a click focuses the control stays the class's.
    const bool click = (focusPolicy() & Qt::ClickFocus) != 0;
    // With neither Tab nor click the policy is kInChainOnly and not Qt::NoFocus, so that the order
    // set by SetTabOrder holds if TabStop comes on later.
    setFocusPolicy(on ? (click ? Qt::StrongFocus : Qt::TabFocus) : (click ? Qt::ClickFocus : kInChainOnly));
    Perform(CM_TABSTOPCHANGED);
}

bool TWinControl::Focused() const
{
    return hasFocus();
}

// A hidden or greyed parent keeps the focus from everything inside it, so the whole line of
// parents is asked.
bool TWinControl::CanFocus() const
{
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Enabled() || !c->Visible())
            return false;
    return true;
}

void TWinControl::SetFocus()
{
    setFocus(Qt::OtherFocusReason);
}

void TWinControl::SetParentBackground(bool on)
{
    SetControlStyle(on ? (ControlStyle() | csParentBackground) : (ControlStyle() & ~csParentBackground));
    Invalidate();
}

// Alignment waits until the control and its children have their new sizes; EnableAlign then places
// them in one go, unless an outer lock is still held.
void TWinControl::ChangeScale(int m, int d)
{
    DisableAlign();
    TControl::ChangeScale(m, d);
    for (TControl* c : controls_)
        c->ChangeScale(m, d);
    EnableAlign();
}

// ---- the plain classes ------------------------------------------------------------

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner) {}

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner)
{
    setFocusPolicy(Qt::NoFocus);
}

TPanelControl::TPanelControl(TComponent* owner) : TCustomControl(owner)
{
    SetControlStyle(ControlStyle() | csAcceptsControls);
}

// ---- the hook chain of a wrapped Qt widget ------------------------------------------

MessageFilter::MessageFilter(QWidget* target) : QObject(target), target_(target)
{
    // The target is also the filter's parent, so the filter lives as long as the widget it
    // watches.
    target->installEventFilter(this);
}

int MessageFilter::AddHook(HookStage stage, MessageHook hook)
{
    const int id = nextHook_++;
    hooks_.push_back(HookEntry{id, stage, std::move(hook)});
    return id;
}

void MessageFilter::RemoveHook(int id)
{
    hooks_.erase(std::remove_if(hooks_.begin(), hooks_.end(), [id](const HookEntry& h) { return h.id == id; }),
                 hooks_.end());
}

// Returns true when a Before hook took the message, and the hooks after it then do not hear it. A
// hook that throws counts as not having taken it and the next one still runs, unlike in
// TControl::Perform, where a throw ends the message.
bool MessageFilter::Run(HookStage stage, Message& m)
{
    const auto hooks = hooks_;
    for (const HookEntry& h : hooks) {
        if (h.stage != stage)
            continue;
        try {
            if (h.hook(m) && stage == HookStage::Before)
                return true;
        } catch (...) {
            // No exception leaves a message handler.
        }
    }
    return false;
}

namespace {

// What a wrapped widget asks for of the keys a window keeps as its dialog
// keys: Tab only where the widget takes it itself (a text that keeps tabs,
// a view that moves between its items by Tab).
LRESULT DialogCodeOf(const QWidget* widget)
{
    // A read-only text has no use for a tab character, so Tab moves the focus out of it.
    if (auto* text = qobject_cast<const QPlainTextEdit*>(widget))
        return !text->tabChangesFocus() && !text->isReadOnly() ? DLGC_WANTTAB : 0;
    if (auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->tabChangesFocus() && !text->isReadOnly() ? DLGC_WANTTAB : 0;
    if (auto* view = qobject_cast<const QAbstractItemView*>(widget))
        return view->tabKeyNavigation() ? DLGC_WANTTAB : 0;
    return 0;
}

} // namespace

// Runs the event's messages past the Before hooks, lets the widget handle the event, then runs the
// After hooks. The widget gets the Qt event as it came: what a hook writes into a message reaches
// the later hooks and the translation, not the widget.
bool MessageFilter::eventFilter(QObject* watched, QEvent* e)
{
    if (watched != target_ || delivering_ || hooks_.empty() || e->type() == QEvent::Close)
        return false;
    // The messages of this event, each past the hooks before the widget.
    // Tab is the window's unless the widget asks for it (a hook may answer
    // for it): then it moves the focus, and no hook hears it as a key.
    bool taken = false;
    std::vector<Message> messages;
    gui::TranslateOptions options;
    options.hwnd = WindowHandleOf(target_);
    const gui::Translated t = gui::TranslateEvent(
        target_, e,
        [&](UINT msg, WPARAM w, LPARAM l) -> LRESULT {
            Message m{msg, w, l, msg == WM_GETDLGCODE ? DialogCodeOf(target_) : 0};
            // WM_GETDLGCODE is a question and not input, so a hook that answers it has not taken
            // the event from the widget.
            if (Run(HookStage::Before, m) && msg != WM_GETDLGCODE)
                taken = true;
            // One event can give several messages. They are kept as the hooks left them, for the
            // After stage.
            messages.push_back(m);
            return m.result;
        },
        options);
    if (t == gui::Translated::No)
        return false;
    if (taken)
        return true;
    // The widget handles it now; then the hooks after it see the messages
    // (unless the widget went with this filter meanwhile).
    const QPointer<MessageFilter> alive(this);
    // sendEvent passes through this filter again, and the flag lets the event through to the
    // widget. Other events the widget gets in the meantime pass unheard as well. The event has
    // been delivered by then, hence the true at the end.
    delivering_ = true;
    QCoreApplication::sendEvent(target_, e);
    if (!alive)
        return true;
    delivering_ = false;
    for (Message& m : messages)
        Run(HookStage::After, m);
    return true;
}

} // namespace vcl
