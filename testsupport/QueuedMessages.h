// Looks into a window's queue while the test deliberately handles none of
// its messages (the window is "busy"): the messages of one number are taken
// out to look at and posted back as they were, in their order. Header only,
// for the test programs that link the window layer.
#pragma once
#include "WinMessages.h"

#include <chrono>
#include <functional>
#include <thread>

namespace testsupport {

// Waits, without handling the window's messages, until a message msg queued
// for it is one that wanted takes; false after `patience` without one.
inline bool queuedFor(HWND window, UINT msg, const std::function<bool(const PostedMessage&)>& wanted,
                      std::chrono::milliseconds patience = std::chrono::seconds(30))
{
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        bool found = false;
        for (const PostedMessage& m : TakePostedMessages(window, msg, msg)) {
            PostMessage(window, m.msg, m.wParam, m.lParam);
            found = found || wanted(m);
        }
        if (found)
            return true;
    }
    return false;
}

} // namespace testsupport
