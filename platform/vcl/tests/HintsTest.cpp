// The hint manager: a hint after the initial pause over a control, the next
// one after the short pause, hidden after the hide pause or by a click or a
// key; the form answers for the parts of its frame (caption buttons) with
// its own text, rectangle and hint window class.
#include "Forms.h"
#include "Hints.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>

using namespace vcl;

namespace {

class TFancyHint : public THintWindow {
public:
    explicit TFancyHint(TComponent* owner) : THintWindow(owner) {}
    bool IsHintMsg(const Message& m) const override
    {
        return m.msg != WM_NCMOUSEMOVE && THintWindow::IsHintMsg(m);
    }
};

// A form whose caption has a "button" with a hint of its own.
class THinted : public TForm {
public:
    THinted()
    {
        SetShowHint(true);
        SetHandler(CM_HINTSHOW, [this](Message& m) {
            auto* info = reinterpret_cast<THintInfo*>(m.lParam);
            ++asked;
            const RECT button{200, -ClientOffset().y, 240, 0};  // in the caption, client coordinates
            if (info->HintControl == this && info->CursorPos.x >= button.left && info->CursorPos.x < button.right &&
                info->CursorPos.y < 0) {
                info->HintStr = QStringLiteral("Close");
                info->CursorRect = button;
                info->HintWindowClass = HintWindowClassOf<TFancyHint>();
                m.result = 0;
                return;
            }
            Inherited(m);
        });
    }
    int asked = 0;
};

struct HintTimes {
    HintTimes()
    {
        THintManager& h = THintManager::Instance();
        h.SetHintPause(150);
        h.SetHintShortPause(10);
        h.SetHintHidePause(5000);
        h.CancelHint();
    }
    ~HintTimes()
    {
        THintManager& h = THintManager::Instance();
        h.CancelHint();
        h.SetHintPause(500);
        h.SetHintShortPause(50);
        h.SetHintHidePause(2500);
    }
};

} // namespace

TEST(Hints, ShowAfterThePauseBelowTheCursorAndEndOnAClick)
{
    HintTimes times;
    THintManager& hm = THintManager::Instance();
    THinted f;
    f.SetHint(QStringLiteral("The form|long help"));
    TPanelControl panel(&f);
    panel.SetParent(&f);
    panel.SetBounds(10, 10, 100, 60);
    panel.SetHint(QStringLiteral("A panel"));
    f.SetBounds(100, 100, 300, 200);
    f.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));

    QElapsedTimer clock;
    clock.start();
    QTest::mouseMove(&panel, QPoint(20, 20));
    QTest::qWait(15);
    if (clock.elapsed() < 140) {  // a busy machine may hold the wait past the pause
        EXPECT_FALSE(hm.HintShowing()) << "not before the pause";
    }
    QTest::mouseMove(&panel, QPoint(25, 22));  // moving inside the control does not start over
    QTRY_VERIFY_WITH_TIMEOUT(hm.HintShowing(), 2000);
    EXPECT_GE(clock.elapsed(), 145);
    EXPECT_EQ(hm.HintControl(), &panel) << "a child of a form that shows hints";
    ASSERT_NE(hm.HintWindow(), nullptr);
    EXPECT_EQ(hm.HintWindow()->Caption(), QStringLiteral("A panel"));
    const QPoint cursor = panel.mapToGlobal(QPoint(25, 22));
    EXPECT_EQ(hm.HintWindow()->geometry().topLeft(), cursor + QPoint(0, 20));
    EXPECT_TRUE(hm.HintWindow()->isVisible());

    // Onto the form's own client area: the next hint after the short pause,
    // the short part of the form's hint.
    QTest::mouseMove(&f, QPoint(f.ClientOffset().x + 200, f.ClientOffset().y + 150));
    EXPECT_FALSE(hm.HintShowing());
    QTRY_VERIFY_WITH_TIMEOUT(hm.HintShowing(), 2000);
    EXPECT_EQ(hm.HintWindow()->Caption(), QStringLiteral("The form"));

    QTest::mouseClick(&f, Qt::LeftButton, {}, QPoint(f.ClientOffset().x + 200, f.ClientOffset().y + 150));
    EXPECT_FALSE(hm.HintShowing()) << "a click ends the hint";
}

TEST(Hints, TheFormAnswersForItsCaptionButtonsWithItsOwnWindowClass)
{
    HintTimes times;
    THintManager& hm = THintManager::Instance();
    THinted f;
    f.SetBounds(100, 100, 300, 200);
    f.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    const int captionY = f.NonClientMargins().top + 3;
    const int buttonX = f.ClientOffset().x + 210;

    QTest::mouseMove(&f, QPoint(buttonX, captionY));
    QTRY_VERIFY_WITH_TIMEOUT(hm.HintShowing(), 2000);
    EXPECT_EQ(hm.HintWindow()->Caption(), QStringLiteral("Close"));
    EXPECT_NE(dynamic_cast<TFancyHint*>(hm.HintWindow()), nullptr) << "the class the form named";
    const int asked = f.asked;
    QTest::mouseMove(&f, QPoint(buttonX + 20, captionY + 2));
    QTest::qWait(30);
    EXPECT_TRUE(hm.HintShowing()) << "moving over the frame inside the button keeps the hint";
    EXPECT_EQ(f.asked, asked) << "and asks for nothing new";

    // Off the button, still on the caption: the form has no hint of its own there.
    QTest::mouseMove(&f, QPoint(f.ClientOffset().x + 20, captionY));
    EXPECT_TRUE(testsupport::pumpUntil([&] { return !hm.HintShowing() && f.asked > asked; }))
        << "showing " << hm.HintShowing() << ", asked " << f.asked - asked << " more";

    // A press on the caption ends a caption hint.
    QTest::mouseMove(&f, QPoint(buttonX, captionY));
    QTRY_VERIFY_WITH_TIMEOUT(hm.HintShowing(), 2000);
    QTest::mousePress(&f, Qt::LeftButton, {}, QPoint(buttonX, captionY));
    EXPECT_FALSE(hm.HintShowing());
    QTest::mouseRelease(&f, Qt::LeftButton, {}, QPoint(buttonX, captionY));
}

TEST(Hints, HideAfterTheHidePauseAndNotAgainWhileTheMouseStays)
{
    HintTimes times;
    THintManager& hm = THintManager::Instance();
    hm.SetHintHidePause(50);
    TForm f;
    f.SetShowHint(true);
    f.SetHint(QStringLiteral("Form"));
    f.SetBounds(100, 100, 300, 200);
    f.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QTest::mouseMove(&f, QPoint(150, 100));
    QTRY_VERIFY_WITH_TIMEOUT(hm.HintShowing(), 2000);
    QTRY_VERIFY_WITH_TIMEOUT(!hm.HintShowing(), 2000);
    QTest::mouseMove(&f, QPoint(152, 101));
    QTest::qWait(hm.HintPause() + 100);
    EXPECT_FALSE(hm.HintShowing()) << "no new hint inside the same rectangle";

    f.SetShowHint(false);
    hm.CancelHint();
    QTest::mouseMove(&f, QPoint(160, 110));
    QTest::qWait(hm.HintPause() + 100);
    EXPECT_FALSE(hm.HintShowing()) << "a form that shows no hints";
}
