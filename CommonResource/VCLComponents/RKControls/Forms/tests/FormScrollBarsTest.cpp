// The skinned standard scroll bars of a skin form's own window: they take
// their room between the client area and the frame, answer the hit test,
// are painted with the frame and are dragged by their thumb.
#include "FormTestSupport.h"

#include "ScrollBars.h"

#include <QTimer>

using namespace vcl;
using formtest::HitAt;
using formtest::ShowAt;

namespace {

// A form over 100 lines, 10 to a page, noting every vertical scroll message.
class ScrollingForm : public TSkinForm {
public:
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
        SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
        vcl::SetScrollInfo(Handle(), SB_VERT, &si, TRUE);
    }
    std::vector<std::pair<int, int>> scrolls;  // code, position
};

class FormScrollBars : public ::testing::Test {
protected:
    void SetUp() override { formtest::UseDefaultSkin(); }
};

} // namespace

TEST_F(FormScrollBars, BarTakesRoomInsideTheFrameAndIsPaintedWithIt)
{
    ScrollingForm f;
    ShowAt(f, 100, 100, 320, 240);
    const int clientWidth = f.ClientWidth();
    const QImage before = f.grab().toImage();
    f.ShowLines();
    ASSERT_TRUE(f.Style() & WS_VSCROLL);
    ASSERT_TRUE(f.NCScrollBar().Active());
    EXPECT_EQ(f.ClientWidth(), clientWidth - GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(f.ClientOffset().x, f.NCMetrics().Left()) << "the client area keeps its left edge";

    f.NCScrollBar().Layout();
    const QRect bar = f.NCScrollBar().VertBarRect();
    EXPECT_EQ(bar.left(), f.ClientOffset().x + f.ClientWidth());
    EXPECT_EQ(bar.right(), 320 - f.NCMetrics().Right() - 1) << "the frame side stays right of the bar";
    EXPECT_EQ(bar.top(), f.ClientOffset().y);
    EXPECT_EQ(bar.height(), f.ClientHeight());
    EXPECT_EQ(HitAt(f, bar.center()), HTVSCROLL);
    EXPECT_EQ(HitAt(f, QPoint(319, 150)), HTRIGHT) << "the frame still sizes";
    EXPECT_EQ(HitAt(f, QPoint(bar.left() - 1, 150)), HTCLIENT);

    // The bar is drawn where the client area was; the frame beside it is as before.
    const QImage after = f.grab().toImage();
    const int dpr = int(after.devicePixelRatio());
    auto px = [dpr](const QImage& i, QPoint p) { return i.pixel(p * dpr); };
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
    ScrollingForm f;
    ShowAt(f, 100, 100, 320, 240);
    f.ShowLines();
    f.NCScrollBar().Layout();
    const QRect bar = f.NCScrollBar().VertBarRect();
    const QPoint grab(bar.center().x(), bar.top() + GetSystemMetrics(SM_CYVSCROLL) + 5);
    bool draggingMidway = false;
    QTimer::singleShot(50, [&] { QTest::mouseMove(&f, grab + QPoint(0, 30)); });
    QTimer::singleShot(100, [&] {
        draggingMidway = f.NCScrollBar().Dragging();
        QTest::mouseMove(&f, grab + QPoint(0, 400));  // past the end
    });
    QTimer::singleShot(150, [&] { QTest::mouseRelease(&f, Qt::LeftButton, {}, grab + QPoint(0, 400)); });
    QTest::mousePress(&f, Qt::LeftButton, {}, grab);  // runs the drag until the release
    EXPECT_TRUE(draggingMidway);
    EXPECT_FALSE(f.NCScrollBar().Dragging());
    std::vector<int> codes;
    for (const auto& s : f.scrolls)
        codes.push_back(s.first);
    ASSERT_EQ(codes, (std::vector<int>{SB_THUMBTRACK, SB_THUMBTRACK, SB_THUMBPOSITION, SB_ENDSCROLL}));
    EXPECT_GT(f.scrolls[0].second, 0);
    EXPECT_LT(f.scrolls[0].second, 90);
    EXPECT_EQ(f.scrolls[1].second, 90);
    EXPECT_EQ(vcl::GetScrollPos(f.Handle(), SB_VERT), 90);
    EXPECT_EQ(f.Left(), 100) << "a press on the bar neither moves";
    EXPECT_EQ(f.Width(), 320) << "nor sizes the form";
}
