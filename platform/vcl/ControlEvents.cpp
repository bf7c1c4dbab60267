// What every control publishes beyond its bounds and looks: the key, focus,
// context menu, wheel and activation events, ShowHint, BiDiMode and Ctl3D
// that follow the parent, size constraints, padding and the input method,
// and the link to an action.
#include "Controls.h"
#include "Forms.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPointer>

#include <algorithm>
#include <map>

namespace vcl {

// ---- size constraints -------------------------------------------------------------

TSizeConstraints::TSizeConstraints(TControl* control) : QObject(control), control_(control) {}

QSize TSizeConstraints::Constrain(QSize size, int minWidth, int minHeight, int maxWidth, int maxHeight)
{
    int w = std::max(size.width(), minWidth);
    int h = std::max(size.height(), minHeight);
    if (maxWidth > 0)
        w = std::min(w, std::max(maxWidth, minWidth));
    if (maxHeight > 0)
        h = std::min(h, std::max(maxHeight, minHeight));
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

// ---- padding -------------------------------------------------------------------------

TPadding::TPadding(TWinControl* control) : TMarginsProperties(control), control_(control) {}

void TPadding::SetMargins(const QMargins& margins)
{
    const QMargins kept(std::max(margins.left(), 0), std::max(margins.top(), 0), std::max(margins.right(), 0),
                        std::max(margins.bottom(), 0));
    if (kept == margins_)
        return;
    margins_ = kept;
    control_->Realign();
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
    PublishEvent(this, "OnStartDock", &OnStartDock);
    PublishEvent(this, "OnEndDock", &OnEndDock);
}

namespace {

// Handlers name a rectangle (a dock site's, the room left to align in) by
// the system's name.
void NameRect()
{
    static const bool named = (qRegisterMetaType<RECT>("RECT"), true);
    (void)named;
}

} // namespace

void TWinControl::PublishDockSiteEvents()
{
    NameRect();
    PublishEvent(this, "OnDockOver", &OnDockOver);
    PublishEvent(this, "OnDockDrop", &OnDockDrop);
    PublishEvent(this, "OnGetSiteInfo", &OnGetSiteInfo);
    PublishEvent(this, "OnUnDock", &OnUnDock);
}

void TWinControl::PublishResizeAndAlignEvents()
{
    NameRect();
    PublishEvent(this, "OnCanResize", &OnCanResize);
    PublishEvent(this, "OnConstrainedResize", &OnConstrainedResize);
    PublishEvent(this, "OnAlignInsertBefore", &OnAlignInsertBefore);
    PublishEvent(this, "OnAlignPosition", &OnAlignPosition);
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

// ---- the 3-D look, the border and the input method --------------------------------------

void TWinControl::SetCtl3D(bool on)
{
    parentCtl3D_ = false;
    ApplyCtl3D(on);
}

void TWinControl::SetParentCtl3D(bool on)
{
    if (on == parentCtl3D_)
        return;
    parentCtl3D_ = on;
    if (on)
        Perform(CM_PARENTCTL3DCHANGED);
}

void TWinControl::CMParentCtl3DChanged(Message& m)
{
    if (parentCtl3D_ && Parent())
        ApplyCtl3D(Parent()->Ctl3D());
    Inherited(m);
}

void TWinControl::ApplyCtl3D(bool on)
{
    if (on == ctl3D_)
        return;
    ctl3D_ = on;
    Invalidate();  // the frame's look changes
    Perform(CM_CTL3DCHANGED);
    for (TControl* c : controls_)
        c->Perform(CM_PARENTCTL3DCHANGED);
}

void TWinControl::SetBorderWidth(int width)
{
    width = std::max(width, 0);
    if (width == borderWidth_)
        return;
    borderWidth_ = width;
    Perform(CM_BORDERCHANGED);
    Realign();
    Invalidate();
}

namespace {

// What the input method mode changed on a widget, to be undone.
constexpr char kImeOff[] = "_vcl_imeOff";
constexpr char kImeLatin[] = "_vcl_imeLatin";

// The windowed control a widget belongs to (itself, or the nearest above).
TWinControl* OwningControl(QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (auto* c = dynamic_cast<TWinControl*>(w))
            return c;
    return nullptr;
}

} // namespace

void TWinControl::SetImeMode(TImeMode mode)
{
    imeMode_ = mode;
    ApplyImeMode(this);
    for (QWidget* w : findChildren<QWidget*>())
        if (OwningControl(w) == this)
            ApplyImeMode(w);
}

// Off: the widget takes no input method (Qt asks the focus widget); Latin
// modes: Latin hints; the others leave the widget to the desktop.
void TWinControl::ApplyImeMode(QWidget* w) const
{
    if (!w || (!w->testAttribute(Qt::WA_InputMethodEnabled) && !w->property(kImeOff).toBool()))
        return;
    const bool off = imeMode_ == vcl::imDisable || imeMode_ == vcl::imClose;
    if (off != w->property(kImeOff).toBool()) {
        w->setAttribute(Qt::WA_InputMethodEnabled, !off);
        w->setProperty(kImeOff, off);
    }
    const bool latin = imeMode_ == vcl::imSAlpha || imeMode_ == vcl::imAlpha;
    const Qt::InputMethodHints hints = w->inputMethodHints();
    if (latin && !(hints & Qt::ImhLatinOnly)) {
        w->setInputMethodHints(hints | Qt::ImhLatinOnly);
        w->setProperty(kImeLatin, true);
    } else if (!latin && w->property(kImeLatin).toBool()) {
        w->setInputMethodHints(hints & ~Qt::ImhLatinOnly);
        w->setProperty(kImeLatin, false);
    }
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

void TControl::SetPopupMenu(TPopupMenu* menu)
{
    popupMenu_ = menu;
    // A menu freed gives the widgets inside their own menus back.
    disconnect(popupMenuGone_);
    if (menu)
        popupMenuGone_ = connect(menu, &QObject::destroyed, this, [this] { SetPopupMenu(nullptr); });
    for (QWidget* w : findChildren<QWidget*>()) {
        const Qt::ContextMenuPolicy policy = w->contextMenuPolicy();
        if (Owning(w->parentWidget()) == this && !FromWidget(w) &&
            (policy == Qt::DefaultContextMenu || policy == Qt::NoContextMenu))
            w->setContextMenuPolicy(menu ? Qt::NoContextMenu : Qt::DefaultContextMenu);
    }
}

bool TControl::DoContextPopup(POINT mousePos)
{
    bool handled = false;
    if (OnContextPopup)
        OnContextPopup(this, mousePos, handled);
    return handled;
}

namespace {

// The point of a WM_CONTEXTMENU in a control's client area; (-1, -1) from the keyboard.
POINT ContextPoint(const TControl* control, LPARAM lParam)
{
    const POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    return screen.x == -1 && screen.y == -1 ? screen : control->ScreenToClient(screen);
}

} // namespace

void TControl::WMContextMenu(Message& m)
{
    const POINT screen{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
    const bool keyboard = screen.x == -1 && screen.y == -1;
    const POINT client = ContextPoint(this, m.lParam);
    const RECT r = ClientRect();
    if (!keyboard && (client.x < r.left || client.x >= r.right || client.y < r.top || client.y >= r.bottom)) {
        Inherited(m);  // over a frame: the form's own menu
        return;
    }
    if (DoContextPopup(client)) {
        m.result = 1;
        return;
    }
    if (popupMenu_ && popupMenu_->AutoPopup()) {
        const POINT at = keyboard ? ClientToScreen(POINT{ClientWidth() / 2, ClientHeight() / 2}) : screen;
        popupMenu_->SetPopupComponent(this);
        popupMenu_->Popup(at.x, at.y);
        m.result = 1;
        return;
    }
    Inherited(m);
}

void TControl::ForwardContextPopup(QWidget* field)
{
    // A greyed field's request goes on to the parent, asking no one here.
    auto ask = [this, field](const Message& m) {
        return m.msg == WM_CONTEXTMENU && field->isEnabled() &&
               field->contextMenuPolicy() == Qt::DefaultContextMenu && DoContextPopup(ContextPoint(this, m.lParam));
    };
    // A scrolling field hears the mouse on its viewport; the keyboard's
    // request (the Menu key) goes to the field itself.
    auto* area = qobject_cast<QAbstractScrollArea*>(field);
    if (area)
        (new MessageFilter(area->viewport()))->AddHook(HookStage::Before, ask);
    (new MessageFilter(field))->AddHook(HookStage::Before, [area, ask](Message& m) {
        const bool keyboard = GET_X_LPARAM(m.lParam) == -1 && GET_Y_LPARAM(m.lParam) == -1;
        return (!area || keyboard) && ask(m);
    });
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

namespace {

// Where a menu asked for by the keys shows: at the current item of a
// view, below the text cursor of a text, else in the middle of the widget
// (widget coordinates).
QPoint KeyboardMenuPoint(QWidget* widget)
{
    if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
        const QRect item = view->visualRect(view->currentIndex());
        if (item.isValid() && view->viewport()->rect().intersects(item))
            return view->viewport()->mapTo(widget, item.center());
    }
    if (widget->testAttribute(Qt::WA_InputMethodEnabled)) {
        const QRect cursor = widget->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        if (cursor.isValid() && widget->rect().contains(cursor.bottomLeft()))
            return cursor.bottomLeft();
    }
    return widget->rect().center();
}

// Shift+F10 and the Menu key ask the focused control for its menu, as the
// system's default window handling does for every window: one request at
// (-1, -1), once the key's own messages went through (Shift+F10 after its
// press, the Menu key after its release). The request a window system makes
// by itself for the Menu key, before the key arrives, is dropped.
class MenuKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::ContextMenu)
            return e->spontaneous() && static_cast<QContextMenuEvent*>(e)->reason() == QContextMenuEvent::Keyboard;
        if ((e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) || delivering_ ||
            !watched->isWidgetType())
            return false;
        auto* key = static_cast<QKeyEvent*>(e);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const bool asks = e->type() == QEvent::KeyPress
                              ? key->key() == Qt::Key_F10 && mods == Qt::ShiftModifier
                              : key->key() == Qt::Key_Menu && !key->isAutoRepeat();
        if (!asks || watched != QApplication::focusWidget())
            return false;  // a key of an open menu, or one a parent is handed
        delivering_ = true;
        QCoreApplication::sendEvent(watched, e);
        delivering_ = false;
        e->accept();  // delivered: it goes to no parent again
        // A window that showed a menu of its own for the key asks no more.
        if (QApplication::activePopupWidget())
            return true;
        if (QWidget* focus = QApplication::focusWidget()) {
            const QPoint at = KeyboardMenuPoint(focus);
            QContextMenuEvent request(QContextMenuEvent::Keyboard, at, focus->mapToGlobal(at), key->modifiers());
            QCoreApplication::sendEvent(focus, &request);
        }
        return true;
    }

private:
    bool delivering_ = false;
};

void InstallMenuKeys()
{
    static MenuKeys* keys = nullptr;
    if (keys || !qApp)
        return;
    keys = new MenuKeys(qApp);
    qApp->installEventFilter(keys);
}

} // namespace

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
    InstallMenuKeys();
    // The keys of the control itself (not those a child passes up).
    AddHook(HookStage::Before, [this](Message& m) {
        return QApplication::focusWidget() == this && DoKeyMessage(m);
    });
    SetHandler(CM_ENTER, [this](Message& m) {
        // The widget taking the focus may be new (a combo's edit): it takes the mode now.
        if (QWidget* focus = QApplication::focusWidget(); focus && OwningControl(focus) == this)
            ApplyImeMode(focus);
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
