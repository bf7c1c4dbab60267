// A picture of what a widget shows once it stands still: the events the code
// under test has posted (layouts, posted messages, repaints, timers that are
// due) are handled between two grabs until two grabs in a row agree. A test
// that compares a picture waits for the picture, never for a time: a fixed
// pause is too short on a busy machine, and a caret or a timer may have moved
// on after a long one. Header only, for the test programs that link Qt's
// test library.
#pragma once
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QRect>
#include <QWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace testsupport {

// What grab returns once two grabs in a row, with the pending events handled
// between them, give the same picture. After `patience` without that the
// test fails and the last picture is returned.
inline QImage steadyPicture(const std::function<QImage()>& grab,
                            std::chrono::milliseconds patience = std::chrono::seconds(30))
{
    QElapsedTimer clock;
    clock.start();
    QCoreApplication::processEvents();
    QImage last = grab();
    for (;;) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QImage now = grab();
        if (now == last)
            return now;
        if (clock.elapsed() > patience.count()) {
            ADD_FAILURE() << "the picture still changed after " << patience.count() << " ms";
            return now;
        }
        last = std::move(now);
    }
}

// The widget's own picture (or the part of it in rect) once it stands still.
inline QImage steadyGrab(QWidget* widget, const QRect& rect = QRect(QPoint(0, 0), QSize(-1, -1)))
{
    return steadyPicture([widget, rect] { return widget->grab(rect).toImage(); });
}

} // namespace testsupport
