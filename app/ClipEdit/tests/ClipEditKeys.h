// Keys through a window as the keyboard sends them: the control that has
// the focus, the round Tab makes, and how each stop of it looks with and
// without the focus.
#pragma once
#include "RKPageControl.h"

#include <QApplication>
#include <QImage>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <string>
#include <vector>

namespace cliptest {

// The control a widget belongs to: its nearest named ancestor inside the
// window ("(window)" for the window itself).
inline QWidget* ControlWidgetOf(QWidget* w)
{
    for (; w && !w->isWindow(); w = w->parentWidget())
        if (!w->objectName().isEmpty())
            return w;
    return nullptr;
}

inline QString FocusedControl()
{
    QWidget* c = ControlWidgetOf(QApplication::focusWidget());
    return c ? c->objectName() : QStringLiteral("(window)");
}

inline void Key(QWidget* window, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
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
        if (FocusedControl() == name)
            return true;
        Tab(window);
    }
    return false;
}

// One stop of a Tab round: the control, the window's picture while it has
// the focus, and where the control's own look lies in that picture (for
// the page control, its selected tab).
struct TabStop {
    QString name;
    QImage shot;
    QRect area;
};

// The stops Tab visits from the focused control round to it again, each
// with the window as it showed.
inline std::vector<TabStop> TabRound(QWidget* window)
{
    std::vector<TabStop> round;
    const QString first = FocusedControl();
    for (int i = 0; i < 120; ++i) {
        QWidget* control = ControlWidgetOf(QApplication::focusWidget());
        QRect area = control ? QRect(control->mapTo(window, QPoint(0, 0)), control->size()) : QRect();
        if (auto* tabs = dynamic_cast<TRKPageControl*>(control))
            area = tabs->TabRect(tabs->TabIndex()).translated(area.topLeft());
        QApplication::processEvents();
        round.push_back(TabStop{FocusedControl(), window->grab().toImage(), area});
        Tab(window);
        if (FocusedControl() == first)
            break;
    }
    return round;
}

// The stops' names, one text for the test's messages.
inline std::string Names(const std::vector<TabStop>& round)
{
    QStringList names;
    for (const TabStop& s : round)
        names << s.name;
    return names.join(", ").toStdString();
}

// The stops of a round whose look is the same with the focus as after the
// focus has moved on.
inline std::string StopsThatHideTheFocus(const std::vector<TabStop>& round)
{
    QStringList hidden;
    for (size_t i = 0; i < round.size(); ++i) {
        const TabStop& stop = round[i];
        const QImage& after = round[(i + 1) % round.size()].shot;
        const qreal scale = stop.shot.devicePixelRatio();
        const QRect pixels(stop.area.topLeft() * scale, stop.area.size() * scale);
        if (stop.shot.copy(pixels) == after.copy(pixels))
            hidden << stop.name;
    }
    return hidden.join(", ").toStdString();
}

} // namespace cliptest
