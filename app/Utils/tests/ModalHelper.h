// Acts on the next modal window the code under test shows (from inside its
// event loop).
#pragma once
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

inline void WhenModalShows(std::function<void(QWidget*)> act, int attempts = 500)
{
    QTimer::singleShot(10, [act = std::move(act), attempts]() mutable {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible())
            act(modal);
        else if (attempts > 0)
            WhenModalShows(std::move(act), attempts - 1);
    });
}
