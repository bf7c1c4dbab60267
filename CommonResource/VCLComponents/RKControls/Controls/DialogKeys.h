// The window's dialog keys for the skinned buttons, push buttons and
// picture buttons alike: Enter clicks the window's `Default` button unless
// the focused widget takes Enter itself (a button, a multi-line text that
// can be edited, a link label; a check box, a radio button or a read-only
// text does not); Esc clicks the `Cancel` button. Held Shift, Ctrl or Alt
// leave both keys to the focused widget. One filter on the application,
// installed by the first button.
#pragma once

class QAbstractButton;
class QKeyEvent;
class QWidget;

void InstallDialogKeys();
// Whether the widget with the focus handles Enter itself.
bool TakesEnter(QWidget* focus);
// The first visible, enabled button of the window marked Default (Cancel
// when cancel is true): push buttons before picture buttons.
QAbstractButton* DialogButton(QWidget* window, bool cancel);
// A focused button's Enter: a plain Enter (the keypad's too) clicks it;
// false for any other key.
bool ClickOnEnter(QAbstractButton* button, const QKeyEvent* key);
