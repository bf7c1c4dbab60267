// Acts on what the code under test shows modally, from inside its modal
// loop: a timer polls until it is there, however late a busy machine brings
// it, and then acts once. A test waits for a state, never for a time: a
// one-shot timer that looks for a window once misses a window that comes
// later, and nothing then closes it.
#pragma once
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace testsupport {

// Runs act once ready() holds, polling every 10 ms in whatever event loop
// runs (a modal window's own included). After `patience` without it the
// test fails and act never runs.
inline void whenReady(std::function<bool()> ready, std::function<void()> act,
                      std::chrono::milliseconds patience = std::chrono::seconds(60))
{
    auto* timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, patience, ready = std::move(ready),
                                               act = std::move(act)] {
        const bool now = ready();
        if (!now && clock->elapsed() < patience.count())
            return;
        timer->stop();
        timer->deleteLater();
        if (now)
            act();
        else
            ADD_FAILURE() << "what the test waited for did not come in " << patience.count() << " ms";
    });
    timer->start(10);
}

// Acts on the active modal widget once one is shown.
inline void whenModalShows(std::function<void(QWidget*)> act)
{
    whenReady([] { QWidget* m = QApplication::activeModalWidget(); return m && m->isVisible(); },
              [act = std::move(act)] { act(QApplication::activeModalWidget()); });
}

// The first shown top-level window of class W, if any.
template <class W>
W* shownWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = dynamic_cast<W*>(w); window && window->isVisible())
            return window;
    return nullptr;
}

// Acts on the next shown top-level window of class W, however it is made
// modal (the forms' own modal loop included).
template <class W>
void whenWindowShows(std::function<void(W*)> act)
{
    whenReady([] { return shownWindow<W>() != nullptr; }, [act = std::move(act)] { act(shownWindow<W>()); });
}

// Acts on the window once it is shown and active (a modal form's own loop
// has begun).
inline void whenActive(QWidget* window, std::function<void()> act)
{
    whenReady([window] { return window->isVisible() && window->isActiveWindow(); }, std::move(act));
}

} // namespace testsupport
