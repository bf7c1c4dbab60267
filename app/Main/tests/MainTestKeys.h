// Keyboard helpers of the main window's tests: keys pressed (through the X
// server on a real display), and Tab pressed until a control has the focus.
#pragma once
#include <QApplication>
#include <QTest>
#include <QWidget>

#include "FocusRound.h"
#include "RealDisplay.h"

#include <gtest/gtest.h>

namespace maintest {

using testsupport::FocusedControlName;

// Where a typed key goes: the focused widget, or the active window itself
// while none of its controls has the focus.
inline QWidget* KeyTarget()
{
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus : QApplication::activeWindow();
}

// Presses the key: through the X server on a real display (as a user
// types it), else as Qt's test input to where it goes.
inline void Press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    if (testsupport::onRealDisplay()) {
        EXPECT_TRUE(testsupport::x11::press(key, mods)) << "the key reached the program";
        return;
    }
    if (QWidget* target = KeyTarget())
        QTest::keyClick(target, key, mods);
}

// Presses Tab (Shift+Tab when back).
inline void PressTab(bool back = false)
{
    Press(back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
}

// Presses Tab until the named control has the focus; false when a whole
// round of the chain never reaches it.
inline bool TabTo(const QString& name)
{
    for (int i = 0; i < 80; ++i) {
        if (FocusedControlName() == name)
            return true;
        PressTab();
    }
    return false;
}

} // namespace maintest
