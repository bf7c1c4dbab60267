// The one translator of Qt events into window messages, shared by the
// windows of this layer and the controls of platform/vcl: mouse (all five
// buttons, double clicks, the wheel, leaving), keys (Alt combinations as
// system keys, text as characters, input-method commits as characters),
// focus, activation, the context menu, showing, enabling and closing.
// Geometry and painting are the caller's own.
#pragma once
#include "GuiTypes.h"

#include <functional>

class QEvent;
class QWidget;

namespace gui {

// Sends one message to the window or control; returns the answer.
using MessageSink = std::function<LRESULT(UINT msg, WPARAM wParam, LPARAM lParam)>;

struct TranslateOptions {
    // The handle WM_SETCURSOR and WM_CONTEXTMENU carry (may be null).
    HWND hwnd = nullptr;
    // Double clicks arrive as *BUTTONDBLCLK (else as a second *BUTTONDOWN).
    bool doubleClicks = true;
    // Ask WM_GETDLGCODE before Tab moves the focus; DLGC_WANTTAB or
    // DLGC_WANTALLKEYS keeps Tab as keys for the window.
    bool askDialogCode = true;
};

enum class Translated {
    No,        // not an event this translator turns into messages
    Handled,   // the messages were sent; the event is consumed
    PassOn,    // the messages were sent; Qt's own handling should run as well
};

// Turns e into messages for send. Call it first in QWidget::event().
Translated TranslateEvent(QWidget* widget, QEvent* e, const MessageSink& send,
                          const TranslateOptions& options);
// GetKeyState's answer for Shift, Ctrl and Alt: as the last input event
// translated had them.
int16_t ModifierKeyState(int virtualKey);

// The virtual-key code of a Qt key (0 when it has none), the MK_* flags of
// the buttons and modifiers, and the lParam of a key message.
WPARAM VirtualKey(int qtKey);
WPARAM MouseKeyFlags(unsigned qtButtons, unsigned qtModifiers);
LPARAM KeyData(bool autoRepeat, bool alt, bool release);

} // namespace gui
