// Windows of this layer on a screen at scale 2: pictures carry the device
// pixel ratio, so one logical pixel is two by two sharp device pixels.
#include "GuiDraw.h"
#include "GuiWindows.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QWidget>
#include <cstdlib>

namespace {

// Chosen before the test program's application starts.
const int g_scale = (setenv("QT_SCALE_FACTOR", "2", 1), 0);

LRESULT ScaleProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT all{0, 0, 40, 30};
        FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
        RECT dot{10, 10, 11, 11};
        FillRect(dc, &dot, HBRUSH(GetStockObject(BLACK_BRUSH)));
        // A memory picture made for this context is as sharp as it.
        HDC mem = CreateCompatibleDC(dc);
        HBITMAP bmp = CreateCompatibleBitmap(dc, 4, 4);
        HGDIOBJ old = SelectObject(mem, bmp);
        RECT mAll{0, 0, 4, 4};
        FillRect(mem, &mAll, HBRUSH(GetStockObject(WHITE_BRUSH)));
        RECT mDot{1, 1, 2, 2};
        FillRect(mem, &mDot, HBRUSH(GetStockObject(BLACK_BRUSH)));
        BitBlt(dc, 20, 20, 4, 4, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteObject(bmp);
        DeleteDC(mem);
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProcW(h, m, w, l);
}

TEST(GuiScale2, PicturesCarryTheDevicePixelRatio)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = ScaleProc;
    wc.lpszClassName = u"Scale View";
    RegisterClassW(&wc);
    HWND top = CreateWindowExW(0, u"Scale View", u"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 40, 30,
                               nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(top, nullptr);
    QWidget* w = gui::WidgetOf(top);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    ASSERT_EQ(w->devicePixelRatioF(), 2.0);
    HDC dc = GetDC(top);
    ASSERT_NE(gui::DcImage(dc), nullptr);
    EXPECT_EQ(gui::DcImage(dc)->devicePixelRatio(), 2.0);
    EXPECT_EQ(gui::DcImage(dc)->width(), 80);
    ReleaseDC(top, dc);

    const QImage shot = w->grab().toImage();
    ASSERT_EQ(shot.width(), 80);
    // The one-pixel dot at (10, 10): exactly device pixels 20..21, nothing blurred.
    for (int d : {20, 21})
        EXPECT_EQ(shot.pixelColor(d, d), QColor(0, 0, 0)) << d;
    for (int d : {19, 22})
        EXPECT_EQ(shot.pixelColor(d, d), QColor(255, 255, 255)) << d;
    // The copied memory picture: its dot at (21, 21) is device pixels 42..43.
    EXPECT_EQ(shot.pixelColor(42, 42), QColor(0, 0, 0));
    EXPECT_EQ(shot.pixelColor(43, 43), QColor(0, 0, 0));
    EXPECT_EQ(shot.pixelColor(44, 44), QColor(255, 255, 255));
    EXPECT_EQ(shot.pixelColor(41, 41), QColor(255, 255, 255));
    gui::DestroyWindow(top);
}

} // namespace
