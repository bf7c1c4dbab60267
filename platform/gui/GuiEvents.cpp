/*
 * Turns Qt events into window messages and hands them to the caller's MessageSink. TranslateEvent
 * first notes the modifier keys, which ModifierKeyState reads later, then picks the messages or a
 * helper by event type. The helpers work out wParam and lParam and send in the order a receiver
 * relies on. The answer tells what becomes of the event: No where nothing was translated, PassOn
 * where Qt should go on with it as well, Handled where it ends here.
 */
#include "GuiEvents.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

namespace gui {
namespace {

struct Button {
    UINT down, up, dblclk;
    WPARAM extra;  // high word of wParam (the extra buttons)
};

// The two extra buttons share their messages and are told apart by extra. Other buttons answer
// false and leave out unchanged.
bool ButtonMessages(Qt::MouseButton b, Button& out)
{
    switch (b) {
    case Qt::LeftButton: out = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, 0}; return true;
    case Qt::RightButton: out = {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, 0}; return true;
    case Qt::MiddleButton: out = {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK, 0}; return true;
    case Qt::BackButton: out = {WM_XBUTTONDOWN, WM_XBUTTONUP, WM_XBUTTONDBLCLK, XBUTTON1}; return true;
    case Qt::ForwardButton: out = {WM_XBUTTONDOWN, WM_XBUTTONUP, WM_XBUTTONDBLCLK, XBUTTON2}; return true;
    default: return false;
    }
}

// Each coordinate takes 16 bits, x in the low word: (-5, 20) becomes 0x0014FFFB, so receivers must
// read the words as signed.
LPARAM PointParam(QPoint p) { return MAKELPARAM(p.x(), p.y()); }

Translated Mouse(QMouseEvent* e, const MessageSink& send, const TranslateOptions& o)
{
    const WPARAM keys = MouseKeyFlags(e->buttons(), e->modifiers());
    const LPARAM at = PointParam(e->position().toPoint());
    if (e->type() == QEvent::MouseMove) {
        // Sent ahead of the move so that the cursor is settled first; the high word names the
        // message that follows.
        send(WM_SETCURSOR, WPARAM(o.hwnd), MAKELPARAM(int(HTCLIENT), int(WM_MOUSEMOVE)));
        send(WM_MOUSEMOVE, keys, at);
        return Translated::Handled;
    }
    Button b{};
    if (!ButtonMessages(e->button(), b))
        return Translated::Handled;
    const WPARAM w = keys | (b.extra << 16);
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        send(WM_SETCURSOR, WPARAM(o.hwnd), MAKELPARAM(int(HTCLIENT), int(b.down)));
        send(b.down, w, at);
        break;
    case QEvent::MouseButtonDblClick:
        // Qt reports the second press of a double click as this event instead of a press, so a
        // window that takes no double clicks gets a plain press and does not miss one.
        send(o.doubleClicks ? b.dblclk : b.down, w, at);
        break;
    default:
        send(b.up, w, at);
        break;
    }
    return Translated::Handled;
}

// Unlike the mouse messages, the position is in screen coordinates. A diagonal scroll sends both
// messages.
Translated Wheel(QWidget* widget, QWheelEvent* e, const MessageSink& send)
{
    const QPoint angle = e->angleDelta();
    const QPoint global = e->globalPosition().toPoint();
    const WPARAM keys = MouseKeyFlags(e->buttons(), e->modifiers());
    // Qt's eighths of a degree are the system's units: 120 a notch.
    if (angle.y() != 0)
        send(WM_MOUSEWHEEL, MAKEWPARAM(int(keys), angle.y()), PointParam(global));
    // Qt counts scrolling to the left as positive and the message counts right, so -120 becomes
    // 120.
    if (angle.x() != 0)
        send(WM_MOUSEHWHEEL, MAKEWPARAM(int(keys), -angle.x()), PointParam(global));
    return Translated::Handled;
}

// Alt together with Ctrl does not count, so that characters typed with AltGr, which can arrive as
// both, go out as WM_CHAR.
bool AltDown(const QKeyEvent* e)
{
    const auto mods = e->modifiers();
    return (mods & Qt::AltModifier) && !(mods & Qt::ControlModifier);
}

Translated KeyPress(QKeyEvent* e, const MessageSink& send, const TranslateOptions& o)
{
    const bool alt = AltDown(e);
    const WPARAM vk = VirtualKey(e->key());
    const bool tab = e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab;
    // Tab and Shift+Tab may be meant to move the focus, so the receiver is asked first. Unless it
    // wants the key, no key message follows.
    if (tab && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && o.askDialogCode) {
        const LRESULT code = send(WM_GETDLGCODE, vk, 0);
        if (!(code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)))
            return Translated::PassOn;  // Qt moves the focus along the tab chain
    }
    const bool system = alt || e->key() == Qt::Key_F10;
    const LPARAM data = KeyData(e->isAutoRepeat(), alt, false);
    // A key that VirtualKey does not know, such as the full stop, sends no key message, but its
    // text still goes out below.
    if (vk)
        send(system ? WM_SYSKEYDOWN : WM_KEYDOWN, e->key() == Qt::Key_Backtab ? VK_TAB : vk, data);
    QString text = e->text();
    // Alt can leave the event without text; Alt+F then still gives WM_SYSCHAR with 'f'.
    if (alt && text.isEmpty() && vk >= 'A' && vk <= 'Z')
        text = QChar(QChar::fromLatin1(char(vk)).toLower());
    for (QChar c : text)
        if (c.unicode() != 0x7F)  // Delete is a key, not a character
            send(alt ? WM_SYSCHAR : WM_CHAR, c.unicode(), data);
    return Translated::Handled;
}

Translated KeyRelease(QKeyEvent* e, const MessageSink& send)
{
    const WPARAM vk = VirtualKey(e->key());
    if (!vk)
        return Translated::Handled;
    // Alt is tested as a key too, because the modifiers of its own release may no longer include
    // it.
    const bool system = AltDown(e) || e->key() == Qt::Key_Alt || e->key() == Qt::Key_F10;
    send(system ? WM_SYSKEYUP : WM_KEYUP, vk, KeyData(false, AltDown(e), true));
    return Translated::Handled;
}

Translated InputMethod(QInputMethodEvent* e, const MessageSink& send)
{
    // A commit is text typed through the input method: characters, as the
    // system's default handling of the composition gives them.
    for (QChar c : e->commitString())
        send(WM_CHAR, c.unicode(), 1);
    return Translated::Handled;
}

Translated ContextMenu(QWidget* widget, QContextMenuEvent* e, const MessageSink& send,
                       const TranslateOptions& o)
{
    // A menu opened from the keyboard has no pointer position, which (-1, -1) tells the receiver;
    // otherwise these are screen coordinates.
    const LPARAM at = e->reason() == QContextMenuEvent::Keyboard
                          ? MAKELPARAM(-1, -1)
                          : PointParam(e->globalPos());
    send(WM_CONTEXTMENU, WPARAM(o.hwnd), at);
    return Translated::Handled;
}

Translated Activation(QWidget* widget, const MessageSink& send)
{
    // Child widgets get the change as well, but only a top-level window reports it.
    if (!widget->isWindow())
        return Translated::PassOn;
    const bool active = widget->isActiveWindow();
    send(WM_NCACTIVATE, active ? TRUE : FALSE, 0);
    send(WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0);
    return Translated::PassOn;
}

} // namespace

// Zero means the key has no counterpart here, and the key handlers then send no key message.
WPARAM VirtualKey(int key)
{
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return WPARAM(key);  // same codes
    // Both sides number these keys in sequence, so F5 becomes VK_F1 + 4.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VK_F1 + WPARAM(key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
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
    case Qt::Key_Meta: return VK_LWIN;
    case Qt::Key_Menu: return VK_APPS;
    default: return 0;
    }
}

WPARAM MouseKeyFlags(unsigned buttons, unsigned mods)
{
    WPARAM w = 0;
    if (buttons & Qt::LeftButton)
        w |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        w |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        w |= MK_MBUTTON;
    if (buttons & Qt::BackButton)
        w |= MK_XBUTTON1;
    if (buttons & Qt::ForwardButton)
        w |= MK_XBUTTON2;
    if (mods & Qt::ShiftModifier)
        w |= MK_SHIFT;
    if (mods & Qt::ControlModifier)
        w |= MK_CONTROL;
    return w;
}

// The count stays 1 for repeats, since each repeat is its own message. A first press gives 1, a
// repeat 0x40000001, and a release with Alt held adds bits 29, 30 and 31.
LPARAM KeyData(bool autoRepeat, bool alt, bool release)
{
    LPARAM l = 1;                 // repeat count
    if (alt)
        l |= LPARAM(1) << 29;     // context code: Alt held
    if (autoRepeat || release)
        l |= LPARAM(1) << 30;     // previous key state: down
    if (release)
        l |= LPARAM(1) << 31;     // transition: released
    return l;
}

namespace {

// The modifier keys of the last input event translated (GetKeyState).
Qt::KeyboardModifiers g_modifiers;

} // namespace

// Tells the state at the last translated input event, not that of the keyboard now. A held key
// gives 0x8000, which is negative as int16_t; keys other than these three give 0.
int16_t ModifierKeyState(int virtualKey)
{
    Qt::KeyboardModifier m;
    switch (virtualKey) {
    case int(VK_SHIFT): m = Qt::ShiftModifier; break;
    case int(VK_CONTROL): m = Qt::ControlModifier; break;
    case int(VK_MENU): m = Qt::AltModifier; break;
    default: return 0;
    }
    return (g_modifiers & m) ? int16_t(0x8000) : int16_t(0);
}

Translated TranslateEvent(QWidget* widget, QEvent* e, const MessageSink& send,
                          const TranslateOptions& o)
{
    // Stored before anything is sent, so that a receiver asking ModifierKeyState sees the keys of
    // this very event. Events that are not input leave the last state alone.
    if (auto* input = dynamic_cast<QInputEvent*>(e))
        g_modifiers = input->modifiers();
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return Mouse(static_cast<QMouseEvent*>(e), send, o);
    case QEvent::Wheel:
        return Wheel(widget, static_cast<QWheelEvent*>(e), send);
    case QEvent::Leave:
        send(WM_MOUSELEAVE, 0, 0);
        return Translated::PassOn;
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
        // Qt sends this ahead of the key press itself; translating both would deliver the key
        // twice.
        if (e->type() == QEvent::ShortcutOverride)
            return Translated::No;
        return KeyPress(static_cast<QKeyEvent*>(e), send, o);
    case QEvent::KeyRelease:
        return KeyRelease(static_cast<QKeyEvent*>(e), send);
    case QEvent::InputMethod:
        return InputMethod(static_cast<QInputMethodEvent*>(e), send);
    case QEvent::FocusIn:
        send(WM_SETFOCUS, 0, 0);
        return Translated::PassOn;
    case QEvent::FocusOut:
        send(WM_KILLFOCUS, 0, 0);
        return Translated::PassOn;
    case QEvent::ContextMenu:
        return ContextMenu(widget, static_cast<QContextMenuEvent*>(e), send, o);
    case QEvent::ActivationChange:
        return Activation(widget, send);
    case QEvent::Show:
        send(WM_SHOWWINDOW, TRUE, 0);
        return Translated::PassOn;
    case QEvent::Hide:
        send(WM_SHOWWINDOW, FALSE, 0);
        return Translated::PassOn;
    case QEvent::EnabledChange:
        send(WM_ENABLE, widget->isEnabled() ? TRUE : FALSE, 0);
        return Translated::PassOn;
    case QEvent::Close:
        // Close events arrive accepted, and Qt would hide the widget after an accepted one
        // whatever the receiver of WM_CLOSE chose.
        e->ignore();  // the receiver decides (the default handling destroys)
        send(WM_CLOSE, 0, 0);
        return Translated::Handled;
    default:
        return Translated::No;
    }
}

} // namespace gui
