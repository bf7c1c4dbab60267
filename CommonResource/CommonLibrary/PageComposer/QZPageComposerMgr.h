// The one manager of PageComposer: every live designer window object and
// every page reference handed out at the exports, so that each export can
// refuse a handle that is no longer live instead of following it.
#pragma once
#include <vector>

class QZMenuPage;
class QZPageComposerWnd;

class QZPageComposerMgr {
public:
    static QZPageComposerMgr& Instance();

    void AddWindow(QZPageComposerWnd* wnd) { windows_.push_back(wnd); }
    // False when the window is not listed.
    bool RemoveWindow(QZPageComposerWnd* wnd);
    bool IsWindow(const void* handle) const;

    // One entry per reference taken through the exports.
    void AddPage(QZMenuPage* page) { pages_.push_back(page); }
    // Removes the first entry of the page.
    void RemovePage(QZMenuPage* page);
    bool IsPage(const void* handle) const;

    // Control id of the next designer window (1111, 1112, ...).
    int NextControlId() { return nextId_++; }

private:
    std::vector<QZPageComposerWnd*> windows_;
    std::vector<QZMenuPage*> pages_;
    int nextId_ = 1111;
};
