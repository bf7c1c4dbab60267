// The window's dialog keys for the skinned buttons: Enter clicks the
// window's default button unless the focused widget takes Enter itself (a
// push button, a multi-line text; a check box or radio button does not); Esc clicks the cancel button. Held Shift, Ctrl
// or Alt leave both keys to the focused widget. One filter on the
// application, installed by the first button.
#pragma once

class QAbstractButton;
class QKeyEvent;
class QWidget;

void InstallDialogKeys();
// Whether the widget with the focus handles Enter itself.
bool TakesEnter(QWidget* focus);
// A focused button's Enter: a plain Enter (the keypad's too) clicks it;
// false for any other key.
bool ClickOnEnter(QAbstractButton* button, const QKeyEvent* key);
