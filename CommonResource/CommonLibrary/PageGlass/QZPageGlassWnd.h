// The preview window of the disc menu.
#pragma once
#include "QZ_DVDMenuData.h"
#include "W32Wnd.h"

#include <QImage>
#include <array>
#include <vector>

// One page of the store as the preview shows it.
struct PageView {
    static constexpr int kTitleButtons = 12;

    struct Button {
        bool present = false;
        MTRect rect = {0, 0, 0, 0};
    };

    QImage display;                              // the page picture with at most one highlight
    std::array<Button, 3> nav;                   // previous, play, next
    QImage picture;                              // a clean copy of the store's picture
    std::array<QImage, 3> navHighlight;
    std::array<MTRect, kTitleButtons> titles{};
    std::array<QImage, kTitleButtons> titleHighlight;
    int titleCount = 0;                          // as the store gives it

    PageView();
    void Load(HMENUPAGE page);
    // The rectangle in picture pixels: x0, y0, x1, y1.
    QRect PixelRect(const MTRect& rect) const;
    void Highlight(const QImage& highlight, const MTRect& rect);
};

class QZPageGlassWnd final : public W32SubView {
public:
    QZPageGlassWnd();
    ~QZPageGlassWnd();

    HWND Create(HWND parent, int left, int top, int right, int bottom);
    HWND Hwnd() const { return m_hWnd; }
    void SetWindow(HWND window) { window_ = window; }
    void SetMenuData(HMENUDATA store);
    int ShowPage(int index);

    int OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result, int flag) override;

    // Hit test in client pixels: 0..2 a navigation button, 10 + j title button j, -1 none.
    int HitTest(int x, int y) const;

private:
    void OnPaint(HDC dc);
    void OnPress(int x, int y);
    void OnMove(int x, int y);
    // The keys, as a remote control: the arrows walk the buttons of the page
    // (the titles, then the navigation buttons), Enter or Space presses the
    // lit one.
    bool OnKey(WPARAM key);
    // The page's buttons in key order (hit codes): the titles, then the
    // navigation buttons.
    std::vector<int> Buttons() const;
    // Presses a button by its hit code.
    void Activate(int hit);
    // Lights a button by its hit code; false when it already was.
    bool Light(int hit);
    int Lit() const;
    void Post(WPARAM wParam, LPARAM lParam);
    void SetCursor(LPCWSTR cursor);
    void Invalidate(bool erase);

    QImage backBuffer_;
    HMENUDATA store_ = nullptr;
    PageView view_;
    HWND window_ = nullptr;
    int hoveredNav_ = -1;
    int hoveredTitle_ = -1;
    int current_ = 0;
    int firstTitle_ = 0;
    bool focused_ = false;  // the window has the keyboard focus: its frame shows it
};
