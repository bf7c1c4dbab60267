// The skinned hint window: its look from the Hint item, its place on the
// desktop, when it animates, and a caption-button hint of a form.
#include "FormKitTestSupport.h"
#include "Forms.h"
#include "Modal.h"
#include "RKHintWindow.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

using namespace formkit;
using namespace vcl;

namespace {

// The skin goes into the engine SkinEngine() returns, loaded once for the whole suite and freed
// after its last test.
class SkinnedHint : public ::testing::Test {
protected:
    static void SetUpTestSuite() { formkittest::LoadDefaultSkin(SkinEngine()); }
    static void TearDownTestSuite() { FreeSkinEngine(); }
};

// Only the size of the calculated rectangle is used, for a text width of at most 400; the place
// comes from x and y.
RECT HintRect(TRKHintWindow& w, const QString& text, int x, int y)
{
    const RECT r = w.CalcHintRect(400, text);
    return Bounds(x, y, r.right - r.left, r.bottom - r.top);
}

TEST_F(SkinnedHint, DrawsFromTheHintItem)
{
    TRKHintWindow w;
    const QString text = QStringLiteral("Burn the disc");
    w.ActivateHint(HintRect(w, text, 40, 40), text);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QImage img(w.size(), QImage::Format_ARGB32_Premultiplied);
    // Filled first, so that pixels the hint leaves transparent compare against a known white.
    img.fill(Qt::white);
    w.render(&img);
    EXPECT_TRUE(formkittest::MatchesReference(img, "hint-burn-the-disc"));
    EXPECT_EQ(w.height(), w.CalcHintRect(400, text).bottom + 4) << "4 pixels taller than the text asks";
}

TEST_F(SkinnedHint, StaysOnTheDesktop)
{
    TRKHintWindow w;
    const QString text = QStringLiteral("Near the edge");
    const RECT desk = MonitorFromPoint(POINT{0, 0}).bounds;
    // Only 10 by 5 pixels are left to the corner, so the hint cannot fit where it is asked for and
    // has to be moved back.
    w.ActivateHint(HintRect(w, text, desk.right - 10, desk.bottom - 5), text);
    // QRect's bottom() and right() name the last pixel inside, while the desktop's edges lie one
    // past it, hence the + 1.
    EXPECT_EQ(w.geometry().bottom() + 1, desk.bottom);
    EXPECT_EQ(w.geometry().right() + 1, desk.right);
    w.ReleaseHandle();
    w.ActivateHint(HintRect(w, text, desk.left - 30, 40), text);
    EXPECT_EQ(w.geometry().left(), desk.left);
}

// The order of the three activations matters. The second follows the first without a pause, to
// fall within the 250 ms; the third waits 300 ms to be clear of that limit, so that the length of
// its text alone can stop the animation.
TEST_F(SkinnedHint, AnimatesUnlessShownAgainSoonOrLong)
{
    TRKHintWindow w;
    const QString text = QStringLiteral("Short");
    w.ActivateHint(HintRect(w, text, 40, 40), text);
    EXPECT_EQ(w.LastAnimation(), DWORD(AW_BLEND | AW_SLIDE)) << "a fade while the fade setting is on";
    w.ReleaseHandle();
    w.ActivateHint(HintRect(w, text, 40, 40), text);
    EXPECT_EQ(w.LastAnimation(), 0u) << "a second hint within 250 ms shows at once";
    w.ReleaseHandle();
    QTest::qWait(300);
    const QString longText(100, QChar('x'));
    w.ActivateHint(HintRect(w, longText, 40, 40), longText);
    EXPECT_EQ(w.LastAnimation(), 0u) << "100 characters never animate";
}

// IsHintMsg answers whether a message ends the hint: false for moves in the frame or the client
// area, true for buttons and keys. Only the msg field is set.
TEST_F(SkinnedHint, FrameMovesKeepItAndFrameClicksEndIt)
{
    TRKHintWindow w;
    Message m;
    for (UINT msg : {UINT(WM_NCMOUSEMOVE), UINT(WM_MOUSEMOVE)}) {
        m.msg = msg;
        EXPECT_FALSE(w.IsHintMsg(m)) << std::hex << msg;
    }
    for (UINT msg : {UINT(WM_NCLBUTTONDOWN), UINT(WM_NCRBUTTONUP), UINT(0x00AC), UINT(WM_LBUTTONDOWN), UINT(WM_KEYDOWN)}) {
        m.msg = msg;
        EXPECT_TRUE(w.IsHintMsg(m)) << std::hex << msg;
    }
}

// A form with a caption "button" that has a hint of its own.
class TFkCaptionForm : public TForm {
public:
    TFkCaptionForm()
    {
        SetShowHint(true);
        SetHandler(CM_HINTSHOW, [this](Message& m) {
            auto* info = reinterpret_cast<THintInfo*>(m.lParam);
            // In client coordinates the caption lies above y = 0, so the button reaches from minus
            // the client offset down to 0 and covers x from 200 to 239.
            const RECT button{200, -ClientOffset().y, 240, 0};
            if (info->CursorPos.x >= button.left && info->CursorPos.x < button.right && info->CursorPos.y < 0) {
                info->HintStr = QStringLiteral("Close");
                info->CursorRect = button;
                // A result of 0 lets the hint show with the text and rectangle just filled in.
                m.result = 0;
                return;
            }
            // Positions outside the button keep the form's usual handling.
            Inherited(m);
        });
    }
};

TEST_F(SkinnedHint, ACaptionButtonHintShowsAfterItsPause)
{
    // The manager is a single shared object, so what this test changes on it is put back at the
    // end.
    THintManager& hm = THintManager::Instance();
    InstallSkinnedHints();
    hm.CancelHint();
    hm.SetHintPause(200);
    TFkCaptionForm f;
    f.SetBounds(100, 100, 300, 200);
    f.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // The mouse is sent in coordinates of the whole window. Client offset plus 210 is client x
    // 210, inside the button's 200 to 240; the later move by 20 gives 230, still inside.
    const int captionY = f.NonClientMargins().top + 3;
    const int buttonX = f.ClientOffset().x + 210;

    QElapsedTimer clock;
    clock.start();
    QTest::mouseMove(&f, QPoint(buttonX, captionY));
    QTest::qWait(50);
    if (clock.elapsed() < 180) {  // a busy machine may hold the wait past the pause
        EXPECT_FALSE(hm.HintShowing()) << "not before the pause";
    }
    QTRY_VERIFY_WITH_TIMEOUT(hm.HintShowing(), 3000);
    // The pause is 200 ms; 5 % early would be 190, and 180 leaves some room below that.
    EXPECT_GE(clock.elapsed(), 180) << "after the pause (timers may run 5 % early)";
    ASSERT_NE(dynamic_cast<TRKHintWindow*>(hm.HintWindow()), nullptr);
    EXPECT_EQ(hm.HintWindow()->Caption(), QStringLiteral("Close"));
    QTest::mouseMove(&f, QPoint(buttonX + 20, captionY + 2));
    QTest::qWait(30);
    EXPECT_TRUE(hm.HintShowing()) << "moving over the caption keeps the hint";
    QTest::mousePress(&f, Qt::LeftButton, {}, QPoint(buttonX + 20, captionY + 2));
    EXPECT_FALSE(hm.HintShowing()) << "a click in the caption ends it";
    QTest::mouseRelease(&f, Qt::LeftButton, {}, QPoint(buttonX + 20, captionY + 2));
    hm.CancelHint();
    // Without these resets later users of the manager would get the skinned window and the short
    // pause.
    hm.SetHintWindowClass(nullptr);
    hm.SetHintPause(500);
}

} // namespace
