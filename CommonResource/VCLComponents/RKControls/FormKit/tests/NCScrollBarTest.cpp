// The skinned scroll bars on a scrolling control: auto-repeat of a held
// arrow, thumb dragging, the redirected scroll functions and the looks.
#include "FormKitTestSupport.h"
#include "NCScrollBar.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace formkit;
using namespace vcl;

namespace {

// Fixes the caret blink time at 300 ms, so that the delay before a held arrow starts to repeat is
// known and can be checked.
class BlinkServices : public PlatformServices {
public:
    UINT CaretBlinkTime() override { return 300; }
};

// A memo-like control: a vertical scroll bar right of its client area over
// 100 lines, 10 to a page; it scrolls on the line codes and notes every
// scroll message with the track position GetScrollInfo reports.
class TFkMemo : public TCustomControl {
    Q_OBJECT
public:
    struct Scroll {
        int code;
        int pos;
        int trackPos;
        // Milliseconds since the clock was started or last restarted.
        qint64 ms;
    };

    explicit TFkMemo(TComponent* owner) : TCustomControl(owner)
    {
        SetStyle(Style() | WS_VSCROLL);
        SetBounds(0, 0, 120, 200);
        // The fields are size, mask, minimum, maximum, page, position and track position. With 0
        // to 99 and a page of 10 the highest position is 99 - 10 + 1 = 90.
        SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
        vcl::SetScrollInfo(Handle(), SB_VERT, &si, TRUE);
        SetHandler(WM_VSCROLL, [this](Message& m) {
            // Asked for while the message is being handled, because the track position belongs to
            // the drag in progress.
            SCROLLINFO info{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
            vcl::GetScrollInfo(Handle(), SB_VERT, &info);
            const int code = LOWORD(m.wParam);
            scrolls.push_back({code, HIWORD(m.wParam), info.nTrackPos, clock.elapsed()});
            // Thumb codes are noted but do not move the position; only a line down adds 1, which
            // lets a test compare the position with the number of scrolls.
            if (code == SB_LINEDOWN)
                vcl::SetScrollPos(Handle(), SB_VERT, vcl::GetScrollPos(Handle(), SB_VERT) + 1, TRUE);
        });
        clock.start();
    }
    // Room for the bars the style shows.
    RECT ClientRect() const override
    {
        // With a 17 pixel scroll bar the client width is 120 - 17 = 103, the left edge the tests
        // expect for the vertical bar.
        return RECT{0, 0, Width() - (Style() & WS_VSCROLL ? GetSystemMetrics(SM_CXVSCROLL) : 0),
                    Height() - (Style() & WS_HSCROLL ? GetSystemMetrics(SM_CYHSCROLL) : 0)};
    }

    std::vector<Scroll> scrolls;
    QElapsedTimer clock;
};

class SkinnedScrollBars : public ::testing::Test {
protected:
    // The skin is loaded and the window exposed before the bar is attached, so each test starts
    // with an active, skinned bar.
    void SetUp() override
    {
        formkittest::LoadDefaultSkin(engine);
        memo.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo));
        bar.AttachControl(&memo, true);
    }
    // A point 4 pixels inside the upper or lower end of the vertical bar. It reads the bar's
    // current rectangle, so the tests call Layout() first.
    QPoint Arrow(bool down) const
    {
        const QRect r = bar.VertBarRect();
        return down ? QPoint(r.center().x(), r.bottom() - 4) : QPoint(r.center().x(), r.top() + 4);
    }

    // The order of these members matters: the services are in place before the control and the bar
    // are built, and the bar is destroyed first, while the control and engine it points to still
    // exist.
    ScopedServices services{std::make_shared<BlinkServices>()};
    TRKSkinEngine engine;
    TFkMemo memo{nullptr};
    TNCScrollBar bar{&memo, &engine};
};

TEST_F(SkinnedScrollBars, AttachingRedirectsTheScrollFunctionsAndMarksTheWindow)
{
    EXPECT_TRUE(bar.Active());
    EXPECT_TRUE(ScrollFunctionsRedirected());
    ASSERT_NE(ScrollBarPropOf(memo.Handle()), nullptr);
    EXPECT_EQ(ScrollBarPropOf(memo.Handle())->Owner, &bar);
    bar.Layout();
    EXPECT_EQ(bar.VertBarRect(), QRect(103, 0, 17, 200));
}

// The hooks are installed again at the end, so the functions are left redirected as they were
// found.
TEST_F(SkinnedScrollBars, RemovedHooksLeaveTheScrollFunctionsTheirOwnUntilTheNextInstall)
{
    EXPECT_TRUE(RemoveScrollBarHooks());
    EXPECT_FALSE(ScrollFunctionsRedirected());
    EXPECT_FALSE(RemoveScrollBarHooks()) << "nothing left to remove";
    EXPECT_TRUE(InstallScrollBarHooks());
    EXPECT_TRUE(ScrollFunctionsRedirected());
}

// The square is 17 by 17: the control's height of 200 leaves 200 - 17 = 183 for the vertical bar,
// whether the grid or a horizontal bar takes the rest.
TEST_F(SkinnedScrollBars, TheSizeBoxSitsBetweenTwoBarsOrIsCutFromTheVerticalOne)
{
    bar.SetAddSizeGrid(true);
    bar.Layout();
    EXPECT_EQ(bar.VertBarRect(), QRect(103, 0, 17, 183)) << "a vertical bar alone gives up a square";
    EXPECT_EQ(bar.SizeBoxRect(), QRect(103, 183, 17, 17));
    bar.SetAddSizeGrid(false);
    memo.SetStyle(memo.Style() | WS_HSCROLL);
    bar.Layout();
    EXPECT_EQ(bar.VertBarRect(), QRect(103, 0, 17, 183));
    EXPECT_EQ(bar.HorzBarRect(), QRect(0, 183, 103, 17));
    EXPECT_EQ(bar.SizeBoxRect(), QRect(103, 183, 17, 17));
    memo.SetExStyle(WS_EX_LEFTSCROLLBAR);
    bar.Layout();
    // The rectangle counts from the client area's origin, so a bar on the left side gets a
    // negative x.
    EXPECT_EQ(bar.VertBarRect(), QRect(-17, 0, 17, 183)) << "left of the client area";
}

TEST_F(SkinnedScrollBars, AHeldArrowRepeatsAfterTheCaretBlinkTimeThenEvery50ms)
{
    bar.Layout();
    // Restarted just before the press, so that the noted times count from it.
    memo.clock.restart();
    QTest::mousePress(&memo, Qt::LeftButton, {}, Arrow(true));
    EXPECT_EQ(bar.PressedZone(), zDownArrow);
    // Held until the repeat has scrolled a few times.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return memo.scrolls.size() >= 4; }, std::chrono::seconds(30)));
    QTest::mouseRelease(&memo, Qt::LeftButton, {}, Arrow(true));
    // Copied before the wait of 150 ms, which is three repeat intervals; a repeat that outlived
    // the release would make the two sizes differ.
    const auto held = memo.scrolls;
    QTest::qWait(150);
    EXPECT_EQ(memo.scrolls.size(), held.size()) << "the repeat stops with the release";
    EXPECT_EQ(bar.PressedZone(), zNone);
    ASSERT_GE(held.size(), 4u);
    for (const auto& s : held)
        EXPECT_EQ(s.code, SB_LINEDOWN);
    EXPECT_LT(held[0].ms, 100) << "the first scroll comes with the press";
    // 5 % off 300 ms is 285, so 280 leaves a little room; in the same way 50 ms may shrink to 47.5
    // and is checked against 45.
    EXPECT_GE(held[1].ms - held[0].ms, 280) << "then after the caret blink time (timers may run 5 % early)";
    for (size_t i = 2; i < held.size(); ++i)
        EXPECT_GE(held[i].ms - held[i - 1].ms, 45) << "then every 50 ms";
    EXPECT_EQ(vcl::GetScrollPos(memo.Handle(), SB_VERT), int(held.size()));
}

// The press does not return until the button is released, since the drag runs inside it. The moves
// and the release are therefore queued as timers before the press is sent.
TEST_F(SkinnedScrollBars, ThumbDragSendsTrackOnlyOnChangeThenPositionAndEnd)
{
    bar.Layout();
    const QRect r = bar.VertBarRect();
    // At position 0 the thumb starts right below the upper arrow, so this point is 5 pixels into
    // the thumb.
    const QPoint grab(r.center().x(), r.top() + GetSystemMetrics(SM_CYVSCROLL) + 5);
    std::vector<int> trackDuringDrag;
    QTimer::singleShot(50, [&] { QTest::mouseMove(&memo, grab + QPoint(0, 20)); });
    // Three pixels sideways at the same height leave the position as it is, so this move must add
    // no SB_THUMBTRACK: three moves, two track messages.
    QTimer::singleShot(100, [&] { QTest::mouseMove(&memo, grab + QPoint(3, 20)); });  // same position
    QTimer::singleShot(150, [&] {
        EXPECT_TRUE(bar.Dragging());
        QTest::mouseMove(&memo, grab + QPoint(0, 400));  // past the end
    });
    QTimer::singleShot(200, [&] { QTest::mouseRelease(&memo, Qt::LeftButton, {}, grab + QPoint(0, 400)); });
    QTest::mousePress(&memo, Qt::LeftButton, {}, grab);  // runs the drag until the release
    EXPECT_FALSE(bar.Dragging());
    std::vector<int> codes;
    for (const auto& s : memo.scrolls)
        codes.push_back(s.code);
    ASSERT_EQ(codes, (std::vector<int>{SB_THUMBTRACK, SB_THUMBTRACK, SB_THUMBPOSITION, SB_ENDSCROLL}));
    const auto& s = memo.scrolls;
    EXPECT_GT(s[0].pos, 0);
    EXPECT_LT(s[0].pos, 90);
    EXPECT_EQ(s[0].trackPos, s[0].pos) << "GetScrollInfo reports the dragged position";
    EXPECT_EQ(s[1].pos, 90) << "the last position a page of 10 leaves";
    EXPECT_EQ(s[1].trackPos, 90);
    EXPECT_EQ(s[2].pos, 90);
    EXPECT_EQ(bar.PressedZone(), zNone);
}

// The range 0 to 9 holds 10 positions and the page covers all 10, so there is nowhere to scroll
// and a click on the arrow must send no message.
TEST_F(SkinnedScrollBars, APageCoveringTheRangeSwallowsPresses)
{
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 9, 10, 0, 0};
    vcl::SetScrollInfo(memo.Handle(), SB_VERT, &si, TRUE);
    memo.SetStyle(memo.Style() | WS_VSCROLL);
    bar.Layout();
    QTest::mouseClick(&memo, Qt::LeftButton, {}, Arrow(true));
    EXPECT_TRUE(memo.scrolls.empty());
}

TEST_F(SkinnedScrollBars, HoverMakesTheArrowHotAndLooksMatchTheReference)
{
    bar.Layout();
    QTest::mouseMove(&memo, Arrow(false));
    EXPECT_EQ(bar.HotZone(), zUpArrow);
    QImage img(memo.size(), QImage::Format_ARGB32_Premultiplied);
    // A known background keeps partly transparent pixels of the skin the same from run to run.
    img.fill(Qt::white);
    // Drawn while the pointer is still over the arrow; after the move into the client area the hot
    // look would be gone.
    memo.render(&img);
    const QImage strip = img.copy(bar.VertBarRect());
    EXPECT_TRUE(formkittest::MatchesReference(strip, "scrollbar-hot-up"));
    QTest::mouseMove(&memo, QPoint(20, 20));
    EXPECT_EQ(bar.HotZone(), zNone) << "the client area makes nothing hot";
}

} // namespace

#include "NCScrollBarTest.moc"
