// The skin button: latching alone and in groups, clicks only on a release
// inside, and the glyph part switched by SetSkinItem.
#include "ControlsTestSupport.h"
#include "RKButton.h"
#include "RKSkinButton.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>


namespace {

class SkinButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ctltest::UseDefaultSkin();
        for (int i = 0; i < 3; ++i) {
            b[i] = new TRKCustomSkinButton(&window);
            b[i]->setGeometry(10 + i * 40, 10, 32, 24);
            QObject::connect(b[i], &QAbstractButton::clicked, [this, i] { ++clicks[i]; });
        }
        ctltest::ShowActive(window, 200, 60);
    }
    void Click(int i) { QTest::mouseClick(b[i], Qt::LeftButton, {}, QPoint(10, 10)); }
    bool DownStates(bool d0, bool d1, bool d2) const
    {
        return b[0]->Down() == d0 && b[1]->Down() == d1 && b[2]->Down() == d2;
    }

    QWidget window;
    TRKCustomSkinButton* b[3] = {};
    int clicks[3] = {};
};

TEST_F(SkinButtonTest, ExclusiveGroupLatchesLikeRadioButtons)
{
    for (auto* x : b) {
        x->SetExclusive(true);
        x->SetGroupIndex(1);
    }
    Click(0);
    EXPECT_TRUE(DownStates(true, false, false));
    Click(1);
    EXPECT_TRUE(DownStates(false, true, false));
    Click(1);  // the latched one stays latched
    EXPECT_TRUE(DownStates(false, true, false));
    EXPECT_EQ(clicks[1], 2);

    // Down in code releases the others; up in code tells nobody.
    b[2]->SetDown(true);
    EXPECT_TRUE(DownStates(false, false, true));
    b[2]->SetDown(false);
    EXPECT_TRUE(DownStates(false, false, false));

    // Another group or another parent is not touched.
    QWidget other;
    auto* stranger = new TRKCustomSkinButton(&other);
    stranger->SetExclusive(true);
    stranger->SetGroupIndex(1);
    stranger->SetDown(true);
    b[0]->SetGroupIndex(2);
    b[0]->SetDown(true);
    b[1]->SetDown(true);
    EXPECT_TRUE(b[0]->Down());
    EXPECT_TRUE(stranger->Down());
}

TEST_F(SkinButtonTest, AllowAllUpIsKeptEqualAcrossTheGroup)
{
    for (auto* x : b)
        x->SetGroupIndex(3);
    b[1]->SetAllowAllUp(true);
    EXPECT_TRUE(b[0]->AllowAllUp());
    EXPECT_TRUE(b[2]->AllowAllUp());
}

TEST_F(SkinButtonTest, NonExclusiveButtonComesBackUp)
{
    b[0]->SetGroupIndex(1);
    QTest::mousePress(b[0], Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(b[0]->ShownDown());
    QTest::mouseRelease(b[0], Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(b[0]->ShownDown());
    EXPECT_FALSE(b[0]->Down());
    EXPECT_EQ(clicks[0], 1);
}

TEST_F(SkinButtonTest, ToggleWithoutGroupAndReleaseOutside)
{
    b[0]->SetExclusive(true);
    Click(0);
    EXPECT_TRUE(b[0]->Down());
    Click(0);
    EXPECT_FALSE(b[0]->Down());
    Click(0);
    // Pressed, dragged off and released outside: no click, and it drops.
    QTest::mousePress(b[0], Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(b[0], QPoint(10, 40));
    QTest::mouseRelease(b[0], Qt::LeftButton, {}, QPoint(10, 40));
    EXPECT_FALSE(b[0]->Down());
    EXPECT_EQ(clicks[0], 3);

    // The row just below the button still counts as on it; the next one
    // is outside.
    QTest::mousePress(b[1], Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(b[1], QPoint(10, 24));
    EXPECT_TRUE(b[1]->ShownDown());
    QTest::mouseRelease(b[1], Qt::LeftButton, {}, QPoint(10, 24));
    EXPECT_EQ(clicks[1], 1);
    QTest::mousePress(b[1], Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(b[1], QPoint(10, 25));
    EXPECT_FALSE(b[1]->ShownDown());
    QTest::mouseRelease(b[1], Qt::LeftButton, {}, QPoint(10, 25));
    EXPECT_EQ(clicks[1], 1);
    // Right of the button is outside from the first column past it.
    QTest::mousePress(b[1], Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(b[1], Qt::LeftButton, {}, QPoint(32, 10));
    EXPECT_EQ(clicks[1], 1);
}

TEST_F(SkinButtonTest, NeverTakesTheFocusAndDisabledTakesNoClick)
{
    Click(0);
    EXPECT_FALSE(b[0]->hasFocus());
    b[1]->setEnabled(false);
    Click(1);
    EXPECT_EQ(clicks[1], 0);
    EXPECT_FALSE(b[1]->Hot());
}

// Placed on the tab chain by its form, the button is reached by Tab (a click
// still gives it no focus), shows the focus frame, and Space or Enter
// clicks it.
TEST(HostedSkinButtonTest, OnTheTabChainTabReachesItAndSpaceOrEnterClicks)
{
    ctltest::UseDefaultSkin();
    vcl::TPanelControl form(nullptr);
    auto* before = new QPushButton(QStringLiteral("Before"), &form);
    before->setGeometry(10, 10, 60, 24);
    auto* host = new TRKSkinButton(&form);
    host->SetParent(&form);
    host->SetBounds(80, 10, 32, 28);
    host->SetSkinName(QStringLiteral("Button"));
    EXPECT_FALSE(host->TabStop()) << "off the chain unless the form asks";
    host->SetTabStop(true);
    // The form's default button never takes an Enter meant for it.
    auto* ok = new TRKButton(&form);
    ok->SetParent(&form);
    ok->SetBounds(120, 10, 60, 28);
    ok->SetDefault(true);
    int clicks = 0, okClicks = 0;
    QObject::connect(host->Button(), &QAbstractButton::clicked, [&] { ++clicks; });
    QObject::connect(ok->Button(), &QAbstractButton::clicked, [&] { ++okClicks; });
    ctltest::ShowActive(form, 200, 60);
    const QImage unfocused = host->Button()->grab().toImage();

    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(host->Button()->hasFocus());
    EXPECT_NE(host->Button()->grab().toImage(), unfocused) << "the focus frame shows";
    struct Case {
        const char* key;
        Qt::Key code;
    };
    for (const Case& c : {Case{"Space", Qt::Key_Space}, Case{"Enter", Qt::Key_Return}, Case{"keypad Enter", Qt::Key_Enter}}) {
        SCOPED_TRACE(c.key);
        const int was = clicks;
        QTest::keyClick(host->Button(), c.code);
        EXPECT_EQ(clicks, was + 1);
    }
    EXPECT_EQ(okClicks, 0);
    before->setFocus();
    QTest::mouseClick(host->Button(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(host->Button()->hasFocus()) << "a click takes no focus";
}

// A picture button marked Default or Cancel takes the window's Enter and
// Esc as a push button does, also from a text that cannot be edited; a
// push button marked Default goes first.
TEST_F(SkinButtonTest, MarkedDefaultOrCancelItTakesTheWindowsEnterAndEsc)
{
    b[0]->SetDefault(true);
    b[1]->SetCancel(true);
    auto* edit = new QLineEdit(&window);
    auto* list = new QPlainTextEdit(QStringLiteral("1. a.mpg"), &window);
    list->setReadOnly(true);
    for (QWidget* w : {static_cast<QWidget*>(edit), static_cast<QWidget*>(list)})
        w->show();
    const struct {
        const char* what;
        QWidget* focus;
        Qt::Key key;
        int defaultClicks, cancelClicks;
    } cases[] = {
        {"Enter in an edit", edit, Qt::Key_Return, 1, 0},
        {"Esc in an edit", edit, Qt::Key_Escape, 0, 1},
        {"Enter in a read-only list", list, Qt::Key_Return, 1, 0},
        {"the keypad's Enter there", list, Qt::Key_Enter, 1, 0},
        {"Esc there", list, Qt::Key_Escape, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clicks[0] = clicks[1] = 0;
        c.focus->setFocus();
        QTest::keyClick(c.focus, c.key);
        EXPECT_EQ(clicks[0], c.defaultClicks);
        EXPECT_EQ(clicks[1], c.cancelClicks);
    }

    auto* push = new TRKCustomButton(&window);
    push->SetDefault(true);
    push->show();
    int pushClicks = 0;
    QObject::connect(push, &QAbstractButton::clicked, [&] { ++pushClicks; });
    clicks[0] = 0;
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(pushClicks, 1);
    EXPECT_EQ(clicks[0], 0);
}

TEST_F(SkinButtonTest, SetSkinItemSwitchesTheGlyph)
{
    b[0]->SetSkinName("Button");
    b[0]->SetSkinItem("ScrollBar", 4);
    EXPECT_EQ(b[0]->GlyphSkinName(), "ScrollBar(4)");
    b[0]->SetSkinItem("ScrollBar", 5);
    EXPECT_EQ(b[0]->GlyphSkinName(), "ScrollBar(5)");
    b[0]->grab();
}

// Placed by forms, the buttons stand under their parent as hosted controls:
// the group is still the parent's buttons of the same index, wherever else
// buttons of that index are.
TEST(HostedSkinButtonTest, GroupsAreTheButtonsUnderTheSameParent)
{
    ctltest::UseDefaultSkin();
    vcl::TPanelControl form(nullptr);
    auto* left = new vcl::TPanelControl(&form);
    left->SetParent(&form);
    auto* right = new vcl::TPanelControl(&form);
    right->SetParent(&form);
    auto make = [&](vcl::TWinControl* parent) {
        auto* b = new TRKSkinButton(&form);
        b->SetParent(parent);
        b->SetExclusive(true);
        b->SetGroupIndex(2);
        return b;
    };
    TRKSkinButton* a = make(left);
    TRKSkinButton* b = make(left);
    TRKSkinButton* other = make(right);
    other->SetDown(true);
    a->SetDown(true);
    b->SetDown(true);
    EXPECT_FALSE(a->Down());
    EXPECT_TRUE(b->Down());
    EXPECT_TRUE(other->Down());
    int clicks = 0;
    a->OnClick = [&](QObject* sender) {
        EXPECT_EQ(sender, a);
        ++clicks;
    };
    a->Button()->click();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(a->Down());
    EXPECT_FALSE(b->Down());
    EXPECT_TRUE(other->Down());
}

} // namespace
