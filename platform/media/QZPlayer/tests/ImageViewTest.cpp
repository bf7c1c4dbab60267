/*
 * Checks an image view through its exported calls by reading back the pixel at the middle of its
 * window. A single test takes one view through its life: black when new, then an RGB picture, two
 * planar ones, a clear, a refused format and finally destruction. Each picture is a single colour,
 * so the middle pixel stands for the whole of it, but row order and exact placement are not
 * covered.
 */
#include "QZPlayer.h"

#include "GuiWindows.h"

#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include <vector>

namespace {

HWND MakeParent(int w, int h)
{
    // The static makes registration happen once per process; registering the same class name again
    // would fail.
    static bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"ImageView Test Parent";
        return RegisterClassW(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    return CreateWindowExW(0, u"ImageView Test Parent", u"parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                           0, 0, w, h, nullptr, nullptr, nullptr, nullptr);
}

// grab() paints the widget into a picture there and then, so no event loop has to run between
// showing and checking.
QColor Centre(HIMAGEVIEW view)
{
    QWidget* w = gui::WidgetOf(EVGetHwnd(view));
    QImage img = w->grab().toImage();
    return img.pixelColor(img.width() / 2, img.height() / 2);
}

// A bottom-up 24-bit picture of one colour.
struct Dib24 {
    BITMAPINFOHEADER header{};
    std::vector<uint8_t> bits;
    Dib24(int w, int h, uint8_t r, uint8_t g, uint8_t b)
    {
        // Rows are padded to a multiple of 4 bytes: 3 pixels take 9 bytes and are stored in 12.
        const int stride = ((w * 24 + 31) / 32) * 4;
        header = BITMAPINFOHEADER{40, w, h, 1, 24, 0, DWORD(stride * h), 0, 0, 0, 0};
        bits.assign(size_t(stride) * h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = bits.data() + size_t(y) * stride + x * 3;
                // Pixels of a 24-bit DIB are stored blue, green, red.
                p[0] = b;
                p[1] = g;
                p[2] = r;
            }
    }
};

} // namespace

TEST(ImageView, ShowsPicturesStretchedAndClearsToBlack)
{
    HWND parent = MakeParent(200, 150);
    ASSERT_NE(parent, nullptr);
    RECT r{10, 10, 170, 130};
    HIMAGEVIEW view = EVCreate(parent, &r);
    ASSERT_NE(view, nullptr);
    HWND hwnd = EVGetHwnd(view);
    EXPECT_EQ(GetParent(hwnd), parent);
    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 160);
    EXPECT_EQ(client.bottom, 120);
    EXPECT_EQ(Centre(view), QColor(0, 0, 0));

    Dib24 red(4, 3, 255, 0, 0);
    ASSERT_TRUE(EVShowDib(view, &red.header, red.bits.data()));
    EXPECT_EQ(Centre(view), QColor(255, 0, 0));

    // A planar picture: Y, V, U of mid grey with a blue tint.
    const int w = 8, h = 6;
    // 48 luma bytes, then two chroma planes of 4 x 3, 72 bytes in all.
    std::vector<uint8_t> yv12(w * h + 2 * 4 * 3);
    std::fill(yv12.begin(), yv12.begin() + w * h, 100);
    std::fill(yv12.begin() + w * h, yv12.begin() + w * h + 12, 128);  // V
    std::fill(yv12.begin() + w * h + 12, yv12.end(), 200);            // U
    BITMAPINFOHEADER yh{40, w, h, 1, 12, MakeFourCC('Y', 'V', '1', '2'), DWORD(yv12.size()), 0, 0, 0, 0};
    ASSERT_TRUE(EVShowDib(view, &yh, yv12.data()));
    QColor c = Centre(view);
    // Fails when the chroma planes are swapped, as the tint would then be red.
    EXPECT_GT(c.blue(), c.red() + 60);

    MediaFrame frame{};
    SetVideoFrameHeader(frame);
    std::vector<uint8_t> planes(w * h + 2 * 12, 128);
    // Luma 235 with neutral chroma 128 is white in video range.
    std::fill(planes.begin(), planes.begin() + w * h, 235);
    frame.video = MediaVideoPlanes{planes.data(), planes.data() + w * h, planes.data() + w * h + 12,
                                   nullptr, w, h, w, 4, 4, {0, 0}};
    ASSERT_TRUE(EVShowYUVImage(view, &frame));
    EXPECT_GE(Centre(view).green(), 250);

    EXPECT_TRUE(EVShowDib(view, nullptr, nullptr));
    EXPECT_EQ(Centre(view), QColor(0, 0, 0));

    // 8 bits per pixel is not among the accepted formats, so the call must answer false.
    BITMAPINFOHEADER eight{40, 2, 2, 1, 8, 0, 0, 0, 0, 0, 0};
    uint8_t bits[16] = {};
    EXPECT_FALSE(EVShowDib(view, &eight, bits));

    EVDestroy(view);
    EXPECT_FALSE(IsWindow(hwnd));
    // The old handle must be recognised as gone: it has no window and shows nothing.
    EXPECT_EQ(EVGetHwnd(view), nullptr);
    EXPECT_FALSE(EVShowDib(view, nullptr, nullptr));
    EVDestroy(nullptr);
    gui::DestroyWindow(parent);
}
