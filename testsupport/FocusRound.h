// Whether every stop of Tab shows where the focus is: Tab is pressed round a
// window, a picture of the window is taken at each stop, and a stop whose
// control looks the same with the focus as after the focus moved on hides
// it. Header only, for the test programs that link Qt's test library.
#pragma once
#include <QApplication>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// The control a widget belongs to: its nearest named ancestor inside the
// window (null for the window itself).
inline QWidget* NamedControlOf(QWidget* w)
{
    for (; w && !w->isWindow(); w = w->parentWidget())
        if (!w->objectName().isEmpty())
            return w;
    return nullptr;
}

inline QString FocusedControlName()
{
    QWidget* c = NamedControlOf(QApplication::focusWidget());
    return c ? c->objectName() : QStringLiteral("(window)");
}

// One stop of a round: the control, the window's picture while it had the
// focus, and where the control's look lies in that picture.
struct TabStop {
    QString name;
    QImage shot;
    QRect area;
};

// Where a stop's look lies: by default the focused control's rectangle.
using StopArea = std::function<QRect(QWidget* window, QWidget* control)>;

inline QRect ControlArea(QWidget* window, QWidget* control)
{
    return control ? QRect(control->mapTo(window, QPoint(0, 0)), control->size()) : QRect();
}

// The stops Tab (pressed by `tab`) visits from the focused control round
// to it again, each with the window as it showed.
inline std::vector<TabStop> TabRound(QWidget* window, const std::function<void()>& tab,
                                     const StopArea& areaOf = ControlArea, int most = 120)
{
    std::vector<TabStop> round;
    QWidget* first = QApplication::focusWidget();
    for (int i = 0; i < most; ++i) {
        QWidget* control = NamedControlOf(QApplication::focusWidget());
        QApplication::processEvents();
        round.push_back(TabStop{FocusedControlName(), window->grab().toImage(), areaOf(window, control)});
        tab();
        if (QApplication::focusWidget() == first)
            break;
    }
    return round;
}

// The stops' names, one text for the test's messages.
inline std::string StopNames(const std::vector<TabStop>& round)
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

} // namespace testsupport
