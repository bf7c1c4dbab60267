// The designer window: shows one menu page stretched to the window, outlines
// the item under the mouse, marks the focused item with eight grab handles,
// and lets the user select, move and resize frames, buttons and texts and
// delete a free text; by keyboard the user chooses an item, and a frame
// shows that the window has the keyboard focus. Every change and selection
// goes to the callbacks registered with the window.
#pragma once
#include "PageComposer.h"
#include "QZMenuPage.h"
#include "W32Wnd.h"

#include <QImage>
#include <utility>
#include <vector>

class QZPageComposerWnd final : public W32SubView, public PageNotifier {
public:
    QZPageComposerWnd() = default;
    ~QZPageComposerWnd();

    // Creates the child window at (left, top, right, bottom) of parent with
    // the given control id; null on failure.
    HWND Create(HWND parent, int left, int top, int right, int bottom, int controlId);
    HWND Hwnd() const { return m_hWnd; }

    void SetPage(QZMenuPage* page);
    // The shown page, with a reference added for the caller when asked.
    QZMenuPage* GetPage(bool addRef);
    void Update(int mode);
    int GetFocus(int* kind, int* index);
    int SetFocus(int kind, int index);
    int RegisterCallback(void* context, MDCallBack function);

    void Notify(UINT message, WPARAM wParam, LPARAM lParam) override;
    void NotifyItem(UINT message, WPARAM wParam, const QZRegion* region);

    int OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result, int flag) override;

    // Grab code of a drag that moves the whole item.
    static constexpr int kGrabMove = 20;

private:
    void OnPress(int x, int y);
    void OnDrag(int x, int y);
    void OnRelease();
    void OnHover(int x, int y);
    void OnDoubleClick(int x, int y);
    // Delete removes the chosen free text; the arrows, Home and End choose
    // an item; Return acts as a double click on the chosen one.
    void OnKey(WPARAM key);
    void ChooseByKey(WPARAM key);
    void OnSize(int width, int height);
    void OnPaint(HDC dc);
    bool Rescale(int width, int height);
    bool MoveInsideWindow(QZRegionEx* item, int dx, int dy);
    void Invalidate();
    void SetCursor(LPCWSTR cursor);

    int rescale_ = 0;
    QZRegionEx* hovered_ = nullptr;
    int modified_ = 0;
    std::vector<std::pair<void*, MDCallBack>> callbacks_;
    QZMenuPage* page_ = nullptr;
    int composeMode_ = 0;
    QImage pageCopy_;
    QImage backBuffer_;
    QZRegionEx* grabbed_ = nullptr;
    POINT press_ = {0, 0};
    int grab_ = 0;
    bool focused_ = false;  // the window has the keyboard focus: its frame shows it
};
