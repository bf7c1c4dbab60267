// Keys through a window as the keyboard sends them: the control that has
// the focus, the round Tab makes, and how each stop of it looks with and
// without the focus.
#pragma once
#include "RKPageControl.h"
#include "FocusRound.h"
#include "RealDisplay.h"

#include <QApplication>
#include <QImage>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cliptest {

using testsupport::FocusedControlName;

// Through the X server on a real display, as a user types the key.
inline void Key(QWidget* window, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    if (testsupport::onRealDisplay())
        EXPECT_TRUE(testsupport::x11::press(key, mods)) << "the key reached the program";
    else
        QTest::keyClick(window->windowHandle(), key, mods);
}

inline void Tab(QWidget* window, bool back = false)
{
    Key(window, back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
}

// Tab until the named control has the focus; false when a whole round
// never reaches it.
inline bool TabTo(QWidget* window, const QString& name)
{
    for (int i = 0; i < 120; ++i) {
        if (FocusedControlName() == name)
            return true;
        Tab(window);
    }
    return false;
}

// The stops Tab visits from the focused control round to it again, each
// with the window as it showed (for the page control, its look is its
// selected tab).
inline std::vector<testsupport::TabStop> TabRound(QWidget* window)
{
    return testsupport::TabRound(window, [window] { Tab(window); }, [](QWidget* w, QWidget* control) {
        QRect area = testsupport::ControlArea(w, control);
        if (auto* tabs = dynamic_cast<TRKPageControl*>(control))
            area = tabs->TabRect(tabs->TabIndex()).translated(area.topLeft());
        return area;
    });
}

inline std::string Names(const std::vector<testsupport::TabStop>& round)
{
    return testsupport::StopNames(round);
}

using testsupport::StopsThatHideTheFocus;

} // namespace cliptest
