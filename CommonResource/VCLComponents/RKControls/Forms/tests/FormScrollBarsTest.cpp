// The skinned standard scroll bars of a skin form's own window: they take
// their room between the client area and the frame, answer the hit test,
// are painted with the frame and are dragged by their thumb.
#include "FormTestSupport.h"

#include "ScrollBars.h"

#include <QPainter>
#include <QTimer>

using namespace vcl;
using formtest::HitAt;
using formtest::ShowAt;

namespace {

// A form over 100 lines, 10 to a page, noting every vertical scroll message.
class ScrollingForm : public TSkinForm {
public:
    // Notes each WM_VSCROLL as a pair of scroll code (low word of wParam) and position (high
    // word). Thumb tracking is only noted; the position is stored when SB_THUMBPOSITION arrives,
    // so GetScrollPos() changes here only at the end of a drag.
    ScrollingForm()
    {
        SetHandler(WM_VSCROLL, [this](Message& m) {
            scrolls.push_back({LOWORD(m.wParam), HIWORD(m.wParam)});
            if (LOWORD(m.wParam) == SB_THUMBPOSITION)
                vcl::SetScrollPos(Handle(), SB_VERT, HIWORD(m.wParam), TRUE);
        });
    }
    void ShowLines()
    {
        // A range of 0 to 99 with a page of 10 makes 99 - 10 + 1 = 90 the last position the thumb
        // can reach, the figure the drag test expects.
        SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
        vcl::SetScrollInfo(Handle(), SB_VERT, &si, TRUE);
    }
    std::vector<std::pair<int, int>> scrolls;  // code, position
};

class FormScrollBars : public ::testing::Test {
protected:
    // The skin engine is shared by all tests, so the skin is put in place again before each one.
    void SetUp() override { formtest::UseDefaultSkin(); }
};

} // namespace

TEST_F(FormScrollBars, BarTakesRoomInsideTheFrameAndIsPaintedWithIt)
{
    ScrollingForm f;
    ShowAt(f, 100, 100, 320, 240);
    const int clientWidth = f.ClientWidth();
    // Taken before there is a bar, so the same points can be compared once the bar is shown.
    const QImage before = f.grab().toImage();
    f.ShowLines();
    ASSERT_TRUE(f.Style() & WS_VSCROLL);
    ASSERT_TRUE(f.NCScrollBar().Active());
    // The window stays 320 wide, so the bar's width comes out of the client area alone.
    EXPECT_EQ(f.ClientWidth(), clientWidth - GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(f.ClientOffset().x, f.NCMetrics().Left()) << "the client area keeps its left edge";

    // Each test here that reads VertBarRect() calls Layout() first, so that the rectangle belongs
    // to the current size and styles.
    f.NCScrollBar().Layout();
    const QRect bar = f.NCScrollBar().VertBarRect();
    EXPECT_EQ(bar.left(), f.ClientOffset().x + f.ClientWidth());
    // QRect::right() is the last column inside the rectangle, hence the extra 1: with a right
    // frame of 6 pixels the bar ends at column 320 - 6 - 1 = 313, and 314 to 319 stay frame.
    EXPECT_EQ(bar.right(), 320 - f.NCMetrics().Right() - 1) << "the frame side stays right of the bar";
    EXPECT_EQ(bar.top(), f.ClientOffset().y);
    EXPECT_EQ(bar.height(), f.ClientHeight());
    EXPECT_EQ(HitAt(f, bar.center()), HTVSCROLL);
    EXPECT_EQ(HitAt(f, QPoint(319, 150)), HTRIGHT) << "the frame still sizes";
    EXPECT_EQ(HitAt(f, QPoint(bar.left() - 1, 150)), HTCLIENT);

    // The bar is drawn where the client area was; the frame beside it is as before.
    const QImage after = f.grab().toImage();
    // The grabbed picture is in device pixels, while all points here are in window units; px()
    // multiplies by the ratio to bridge the two.
    const int dpr = int(after.devicePixelRatio());
    auto px = [dpr](const QImage& i, QPoint p) { return i.pixel(p * dpr); };
    // A point 10 pixels above the lower arrow button. The position is 0, so the thumb is at the
    // top and this point shows the bare track.
    const QPoint track(bar.center().x(), bar.bottom() - GetSystemMetrics(SM_CYVSCROLL) - 10);
    EXPECT_NE(px(after, track), px(before, track));
    EXPECT_EQ(px(after, QPoint(318, 150)), px(before, QPoint(318, 150)));

    // Hiding the bar gives the room back.
    ShowScrollBar(f.Handle(), SB_VERT, FALSE);
    EXPECT_FALSE(f.Style() & WS_VSCROLL);
    EXPECT_EQ(f.ClientWidth(), clientWidth);
}

TEST_F(FormScrollBars, ThumbDragOnTheFormScrollsItsWindow)
{
    // A press on the thumb does not return until the button is released, so the rest of the drag
    // has to be queued beforehand: a move at 50 ms, a second move at 100 ms and the release at 150
    // ms.
    ScrollingForm f;
    ShowAt(f, 100, 100, 320, 240);
    f.ShowLines();
    f.NCScrollBar().Layout();
    const QRect bar = f.NCScrollBar().VertBarRect();
    // Five pixels below the upper arrow button lies on the thumb, since the position is still 0.
    const QPoint grab(bar.center().x(), bar.top() + GetSystemMetrics(SM_CYVSCROLL) + 5);
    bool draggingMidway = false;
    QTimer::singleShot(50, [&] { QTest::mouseMove(&f, grab + QPoint(0, 30)); });
    QTimer::singleShot(100, [&] {
        // Read before the second move, while the press further down is still running its loop.
        draggingMidway = f.NCScrollBar().Dragging();
        // 400 pixels down is far below the 240 pixel window, so the position has to be held at the
        // end of the range.
        QTest::mouseMove(&f, grab + QPoint(0, 400));  // past the end
    });
    // Without this release the press would never return. It happens at the point of the last move,
    // so no further SB_THUMBTRACK is expected.
    QTimer::singleShot(150, [&] { QTest::mouseRelease(&f, Qt::LeftButton, {}, grab + QPoint(0, 400)); });
    QTest::mousePress(&f, Qt::LeftButton, {}, grab);  // runs the drag until the release
    EXPECT_TRUE(draggingMidway);
    EXPECT_FALSE(f.NCScrollBar().Dragging());
    std::vector<int> codes;
    for (const auto& s : f.scrolls)
        codes.push_back(s.first);
    // One SB_THUMBTRACK for each move, then the final position and the end of scrolling. This is
    // an ASSERT because the checks below index into the list and need its entries to exist.
    ASSERT_EQ(codes, (std::vector<int>{SB_THUMBTRACK, SB_THUMBTRACK, SB_THUMBPOSITION, SB_ENDSCROLL}));
    EXPECT_GT(f.scrolls[0].second, 0);
    EXPECT_LT(f.scrolls[0].second, 90);
    EXPECT_EQ(f.scrolls[1].second, 90);
    // 90 is stored because the form's handler passed the SB_THUMBPOSITION value on to
    // SetScrollPos().
    EXPECT_EQ(vcl::GetScrollPos(f.Handle(), SB_VERT), 90);
    EXPECT_EQ(f.Left(), 100) << "a press on the bar neither moves";
    EXPECT_EQ(f.Width(), 320) << "nor sizes the form";
}

// A print of the form (the picture its animations and docking slide show)
// holds its bars as the screen does, not the frame under them.
TEST_F(FormScrollBars, APrintOfTheFormShowsItsBars)
{
    ScrollingForm f;
    ShowAt(f, 100, 100, 320, 240);
    f.ShowLines();
    f.NCScrollBar().Layout();
    const QRect bar = f.NCScrollBar().VertBarRect();
    const QImage shown = f.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QImage printed(320, 240, QImage::Format_ARGB32);
    // Magenta marks whatever the print leaves unpainted, so a missing bar counts as a difference
    // too.
    printed.fill(Qt::magenta);
    {
        // The block ends the painter before the picture's pixels are read.
        QPainter p(&printed);
        TCanvas canvas;
        canvas.BeginOn(&p);
        // The canvas handle travels in wParam, so the message must be sent between BeginOn() and
        // End().
        f.Perform(WM_PRINT, WPARAM(canvas.Handle()), PRF_NONCLIENT | PRF_ERASEBKGND | PRF_CLIENT | PRF_CHILDREN);
        canvas.End();
    }
    const int dpr = int(shown.devicePixelRatio());
    int differing = 0;
    // Every third row is enough to find a wrong bar; each comparison adds 0 or 1. The print has
    // one pixel per window unit, so only the grabbed picture needs the ratio.
    for (int y = bar.top(); y <= bar.bottom(); y += 3)
        for (int x = bar.left(); x <= bar.right(); ++x)
            differing += printed.pixel(x, y) != shown.pixel(x * dpr, y * dpr);
    EXPECT_EQ(differing, 0) << "the print has the frame where the bar is";
}

// The frame paints within the window's shape and leaves the bars' room to
// the bars, which are drawn after it.
TEST_F(FormScrollBars, TheFramePaintsWithinTheShapeLessTheBars)
{
    ScrollingForm f;
    ShowAt(f, 100, 100, 320, 240);
    f.ShowLines();
    // The shape is the whole window without a 12 x 12 square at its top left corner.
    f.SetWindowShape(TRegion(QRegion(0, 0, 320, 240).subtracted(QRegion(0, 0, 12, 12))));
    f.NCScrollBar().Layout();
    const QRect bar = f.NCScrollBar().VertBarRect();
    QImage painted(320, 240, QImage::Format_ARGB32);
    painted.fill(Qt::magenta);
    // Copied while still plain magenta, so both pictures start the same. Pixels the bar leaves
    // alone stay magenta in both, and frame paint under the bar would show up as a difference.
    QImage barOnly = painted;
    auto paint = [](QImage& image, auto draw) {
        QPainter p(&image);
        TCanvas canvas;
        canvas.BeginOn(&p);
        draw(canvas);
        canvas.End();
    };
    paint(painted, [&](TCanvas& c) { f.Perform(WM_NCPAINT, WPARAM(c.Handle()), 0); });
    // The bar alone, without the frame, is the measure for the bar's area in the full frame paint
    // above.
    paint(barOnly, [&](TCanvas& c) { f.NCScrollBar().PaintTo(*c.Painter()); });
    // (4, 4) lies in the square cut from the shape; (20, 4) is to the right of it, still in the
    // top frame.
    EXPECT_EQ(painted.pixel(4, 4), QColor(Qt::magenta).rgba()) << "outside the shape";
    EXPECT_NE(painted.pixel(20, 4), QColor(Qt::magenta).rgba()) << "the frame inside it";
    int differing = 0;
    for (int y = bar.top(); y <= bar.bottom(); y += 3)
        for (int x = bar.left(); x <= bar.right(); ++x)
            differing += painted.pixel(x, y) != barOnly.pixel(x, y);
    EXPECT_EQ(differing, 0) << "the frame shows under a bar";
}

// The bars' rectangles and the region and clip without them.
TEST_F(FormScrollBars, TheBarsRectanglesComeOutOfRegionsClipsAndTheShape)
{
    ScrollingForm f;
    ShowAt(f, 100, 100, 320, 240);
    const QRect client(f.ClientOffset().x, f.ClientOffset().y, f.ClientWidth(), f.ClientHeight());
    // Filled with non-empty values first, so the check below proves that the function clears them
    // when there is no bar.
    QRect horz(1, 1, 1, 1), vert(2, 2, 2, 2), box(3, 3, 3, 3);
    ASSERT_TRUE(formkit::GetScrollBarRects(&f, horz, vert, box));
    EXPECT_TRUE(horz.isEmpty() && vert.isEmpty() && box.isEmpty()) << "no bars: all empty";

    f.ShowLines();
    const QRect c1(f.ClientOffset().x, f.ClientOffset().y, f.ClientWidth(), f.ClientHeight());
    ASSERT_TRUE(formkit::GetScrollBarRects(&f, horz, vert, box));
    const int vw = GetSystemMetrics(SM_CXVSCROLL);
    EXPECT_EQ(vert, QRect(c1.right() + 1, c1.top(), vw, c1.height()));
    EXPECT_TRUE(horz.isEmpty() && box.isEmpty()) << "the others stay as they were";

    ShowScrollBar(f.Handle(), SB_HORZ, TRUE);
    // The client area is measured again because the horizontal bar has taken height from it, which
    // shortens the vertical bar as well.
    const QRect c2(f.ClientOffset().x, f.ClientOffset().y, f.ClientWidth(), f.ClientHeight());
    ASSERT_TRUE(formkit::GetScrollBarRects(&f, horz, vert, box));
    const int hh = GetSystemMetrics(SM_CYHSCROLL);
    EXPECT_EQ(horz, QRect(c2.left(), c2.bottom() + 1, c2.width(), hh));
    EXPECT_EQ(vert, QRect(c2.right() + 1, c2.top(), vw, c2.height()));
    // The box is the corner where the bars meet: each bar ends with the client area, and neither
    // covers it.
    EXPECT_EQ(box, QRect(c2.right() + 1, c2.bottom() + 1, vw, hh));

    TRegion whole(RECT{0, 0, 320, 240});
    ASSERT_TRUE(formkit::SubtractScrollBars(&f, whole, false));
    for (const QRect& r : {horz, vert, box})
        EXPECT_FALSE(whole.Intersects(FromQRect(r)));
    EXPECT_TRUE(whole.Contains(client.left(), client.top()));
    // The same 320 x 240 window in screen coordinates: placed at (100, 100), it ends at (420,
    // 340). The last argument, true, asks for the rectangles in that system.
    TRegion screen(RECT{100, 100, 420, 340});
    formkit::SubtractScrollBars(&f, screen, true);
    const QPoint onScreen = f.mapToGlobal(vert.center());
    EXPECT_FALSE(screen.Contains(onScreen.x(), onScreen.y())) << "in screen coordinates";

    QImage picture(320, 240, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    {
        QPainter p(&picture);
        TCanvas canvas;
        canvas.BeginOn(&p);
        // The clip is set before the fill, so black reaches everything but the bars and the corner
        // between them.
        formkit::ExcludeScrollBarsClip(&f, canvas);
        canvas.Brush().SetColor(clBlack);
        canvas.FillRect(RECT{0, 0, 320, 240});
        canvas.End();
    }
    EXPECT_EQ(picture.pixel(vert.center()), qRgb(255, 255, 255)) << "the bars stay out of the clip";
    EXPECT_EQ(picture.pixel(box.center()), qRgb(255, 255, 255));
    EXPECT_EQ(picture.pixel(client.center()), qRgb(0, 0, 0));

    // Returns the shape the form had before, for the caller to put back. Here that is an empty
    // region, and setting it below leaves the form without a shape again.
    const TRegion before = formkit::ClipOutScrollBars(&f);
    EXPECT_TRUE(before.Empty()) << "the form had no shape";
    EXPECT_FALSE(f.WindowShape().Contains(vert.center().x(), vert.center().y()));
    EXPECT_TRUE(f.WindowShape().Contains(client.center().x(), client.center().y()));
    f.SetWindowShape(before);
    EXPECT_FALSE(f.HasWindowShape());
}
