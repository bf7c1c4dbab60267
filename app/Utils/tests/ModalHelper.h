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

// Acts on the next shown top-level window of class W, however it is made
// modal (the forms' own modal loop included); windows of other classes are
// passed over.
template <class W>
void WhenWindowShows(std::function<void(W*)> act, int attempts = 500)
{
    QTimer::singleShot(10, [act = std::move(act), attempts]() mutable {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* window = dynamic_cast<W*>(w); window && window->isVisible())
                return act(window);
        if (attempts > 0)
            WhenWindowShows<W>(std::move(act), attempts - 1);
    });
}
