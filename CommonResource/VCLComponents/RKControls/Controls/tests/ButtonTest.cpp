// The skinned push button under real Qt input: clicks, keys, dialog keys,
// mnemonics, accessibility, modal results and skin reading.
#include "ControlsTestSupport.h"
#include "RKButton.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A window with two buttons and an edit, plus counters for the clicks. GoogleTest builds a new
// fixture for every test, so the counters start at 0 and no default or cancel role carries over.
// The window is the parent of the widgets and deletes them.
class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ctltest::UseDefaultSkin();
        ok = new TRKCustomButton(&window);
        ok->setText("&OK");
        ok->setGeometry(10, 10, 75, 25);
        cancel = new TRKCustomButton(&window);
        cancel->setText("Cancel");
        cancel->setGeometry(100, 10, 75, 25);
        edit = new QLineEdit(&window);
        edit->setGeometry(10, 50, 120, 22);
        // The window must be active before a test starts, because focus and Alt shortcuts work
        // only there.
        ctltest::ShowActive(window, 200, 90);
        QObject::connect(ok, &QAbstractButton::clicked, [this] { ++okClicks; });
        QObject::connect(cancel, &QAbstractButton::clicked, [this] { ++cancelClicks; });
    }

    QWidget window;
    TRKCustomButton* ok = nullptr;
    TRKCustomButton* cancel = nullptr;
    QLineEdit* edit = nullptr;
    int okClicks = 0;
    int cancelClicks = 0;
};

TEST_F(ButtonTest, MouseClickIsPressAndReleaseInside)
{
    // The button is 75 by 25, so (20, 12) is inside it and (150, 12) further down is past its
    // right edge.
    QTest::mouseClick(ok, Qt::LeftButton, {}, QPoint(20, 12));
    EXPECT_EQ(okClicks, 1);
    EXPECT_TRUE(ok->hasFocus());

    // Released outside: no click, and the button is up again.
    QTest::mousePress(ok, Qt::LeftButton, {}, QPoint(20, 12));
    EXPECT_TRUE(ok->isDown());
    QTest::mouseMove(ok, QPoint(150, 12));
    EXPECT_FALSE(ok->isDown());
    QTest::mouseRelease(ok, Qt::LeftButton, {}, QPoint(150, 12));
    EXPECT_EQ(okClicks, 1);

    // Coming back while held shows down again and the release there clicks.
    QTest::mousePress(ok, Qt::LeftButton, {}, QPoint(20, 12));
    QTest::mouseMove(ok, QPoint(150, 12));
    QTest::mouseMove(ok, QPoint(30, 12));
    EXPECT_TRUE(ok->isDown());
    QTest::mouseRelease(ok, Qt::LeftButton, {}, QPoint(30, 12));
    EXPECT_EQ(okClicks, 2);
    EXPECT_FALSE(ok->isDown());
}

TEST_F(ButtonTest, SpacePressesAndItsReleaseClicks)
{
    // Space acts in two halves: the press only shows the button down, and the click is counted on
    // the release.
    ok->setFocus();
    QTest::keyPress(ok, Qt::Key_Space);
    EXPECT_TRUE(ok->isDown());
    EXPECT_EQ(okClicks, 0);
    QTest::keyRelease(ok, Qt::Key_Space);
    EXPECT_FALSE(ok->isDown());
    EXPECT_EQ(okClicks, 1);
}

TEST_F(ButtonTest, DialogKeys)
{
    ok->SetDefault(true);
    cancel->SetCancel(true);
    // One row for each key: which widget has the focus, what is pressed and how many clicks each
    // button should get.
    struct Case {
        const char* what;
        QWidget* focus;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int okClicks, cancelClicks;
    };
    const Case cases[] = {
        {"Enter in an edit clicks the default button", edit, Qt::Key_Return, {}, 1, 0},
        {"keypad Enter too", edit, Qt::Key_Enter, Qt::KeypadModifier, 1, 0},
        {"Enter on another button clicks that one", cancel, Qt::Key_Return, {}, 0, 1},
        {"Enter on the default button clicks it once", ok, Qt::Key_Return, {}, 1, 0},
        {"Esc clicks the cancel button", edit, Qt::Key_Escape, {}, 0, 1},
        {"Esc on the default button clicks the cancel button", ok, Qt::Key_Escape, {}, 0, 1},
        {"Esc with Ctrl is no click", edit, Qt::Key_Escape, Qt::ControlModifier, 0, 0},
        {"Enter with Shift is no click", edit, Qt::Key_Return, Qt::ShiftModifier, 0, 0},
        {"Enter with Alt is no click", edit, Qt::Key_Return, Qt::AltModifier, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All rows share one window, so the counts of the row before must go, or every row after
        // the first click would fail.
        okClicks = cancelClicks = 0;
        c.focus->setFocus();
        // Ends the test if the focus did not arrive, since the row would then not test the case it
        // names.
        ASSERT_TRUE(c.focus->hasFocus());
        QTest::keyClick(c.focus, c.key, c.mods);
        EXPECT_EQ(okClicks, c.okClicks);
        EXPECT_EQ(cancelClicks, c.cancelClicks);
    }
}

TEST_F(ButtonTest, DialogKeysSkipDisabledHiddenAndOtherWindows)
{
    ok->SetDefault(true);
    cancel->SetCancel(true);
    edit->setFocus();
    // Each button keeps its role but cannot be used, one by being disabled and the other by being
    // hidden, so neither key may click.
    ok->setEnabled(false);
    cancel->hide();
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(okClicks + cancelClicks, 0);

    // A default button of another window is not this window's.
    QWidget other;
    // The button ok is still disabled, so the edit's window has no default button that could
    // answer Enter and a click on far could only come from a search across windows. The other
    // window is shown, so that being hidden cannot be the reason for no click.
    auto* far = new TRKCustomButton(&other);
    far->SetDefault(true);
    int farClicks = 0;
    QObject::connect(far, &QAbstractButton::clicked, [&] { ++farClicks; });
    other.show();
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(farClicks, 0);
}

TEST_F(ButtonTest, MultiLineTextKeepsEnter)
{
    ok->SetDefault(true);
    // A QPlainTextEdit uses Enter for its own line break, unlike the QLineEdit in DialogKeys,
    // where the key reaches the default button.
    auto* memo = new QPlainTextEdit(&window);
    memo->setGeometry(10, 75, 120, 40);
    memo->show();
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_EQ(okClicks, 0);
    EXPECT_EQ(memo->toPlainText(), "\n");
}

TEST_F(ButtonTest, MnemonicClicks)
{
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_O, Qt::AltModifier);
    // The click may come after the key event has returned, so this polls for up to two seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return okClicks == 1; }, 2000));
    // A letter without Alt goes to the edit.
    QTest::keyClick(edit, Qt::Key_O);
    // Proving that nothing happens needs a fixed wait, or a late click would be missed.
    QTest::qWait(200);
    EXPECT_EQ(okClicks, 1);
}

TEST_F(ButtonTest, AssistiveToolsSeeAPushButtonNamedByItsCaption)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(ok);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Button);
    // The name is the caption without its mnemonic mark: "&OK" is read as "OK".
    EXPECT_EQ(a->text(QAccessible::Name), "OK");
    EXPECT_TRUE(a->actionInterface() && a->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The press action may also click later, so the count is awaited and not checked at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return okClicks == 1; }, 2000));
}

TEST_F(ButtonTest, DisabledButtonTakesNoInput)
{
    ok->SetDefault(true);
    ok->setEnabled(false);
    QTest::mouseClick(ok, Qt::LeftButton, {}, QPoint(20, 12));
    EXPECT_EQ(okClicks, 0);
    EXPECT_FALSE(ok->Hot());
}

TEST_F(ButtonTest, ClickHandsTheModalResultToTheForm)
{
    vcl::TForm form(nullptr);
    auto* b = new TRKCustomButton(&form);
    // The form is the button's parent and receives the result when the button is clicked; it also
    // deletes both buttons at the end of the test.
    b->SetModalResult(vcl::mrOk);
    b->click();
    EXPECT_EQ(form.ModalResult(), vcl::mrOk);

    auto* plain = new TRKCustomButton(&form);
    // The first click left mrOk in the form. It is reset so that the check below shows a button
    // without a result of its own leaves the form alone.
    form.SetModalResult(vcl::mrNone);
    plain->click();
    EXPECT_EQ(form.ModalResult(), vcl::mrNone);
}

TEST_F(ButtonTest, SkinNameReadsOnlyOnAChange)
{
    EXPECT_NE(ok->SkinPart(), nullptr);
    const int reads = ok->SkinReads();
    // The same name again costs no read, while SetSkinItem below reads even for the item already
    // in use.
    ok->SetSkinName("Button");
    EXPECT_EQ(ok->SkinReads(), reads);
    ok->SetSkinItem("Button", 0);
    EXPECT_EQ(ok->SkinReads(), reads + 1);
    ok->SetSkinName("NoSuchItem");
    EXPECT_EQ(ok->SkinPart(), nullptr);
    ok->grab();  // draws the themed face without a skin
}

TEST_F(ButtonTest, SpacingOnlyBetweenACaptionAndAWholeGlyph)
{
    TRKCustomButton b;
    b.resize(100, 30);
    b.SetSpacing(10);
    b.SetMargin(4);
    b.SetAlignment(0);
    b.setText("Go");
    const auto plain = b.Place();
    EXPECT_EQ(plain.glyphSize, QSize(0, 0));
    EXPECT_EQ(plain.text.x(), 4);  // margin only

    // An image 16 wide and 0 high is a null QImage. It counts as no glyph, so the text stays at
    // the margin of 4 with no spacing added.
    b.SetGlyph(QImage(16, 0, QImage::Format_ARGB32));
    EXPECT_EQ(b.Place().text.x(), 4);

    QImage glyph(16, 16, QImage::Format_ARGB32);
    glyph.fill(Qt::red);
    b.SetGlyph(glyph);
    const auto withGlyph = b.Place();
    EXPECT_EQ(withGlyph.glyph.x(), 4);
    // Margin 4, glyph 16 and spacing 10 put the text at 30.
    EXPECT_EQ(withGlyph.text.x(), 4 + 16 + 10);
}

} // namespace
