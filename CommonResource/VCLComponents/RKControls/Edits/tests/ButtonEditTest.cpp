// The button edit: a click on its button, Alt+Up and Alt+Down click it; a
// click in the text does not, except in button mode, where the whole edit
// is the button and the field shows no text cursor.
#include "EditsFixture.h"
#include "FieldStyle.h"
#include "RKButtonEdit.h"

#include <QAbstractButton>
#include <QKeySequence>

using namespace vcl;

namespace {

class ButtonEditTest : public EditsFixture {
protected:
    void SetUp() override
    {
        EditsFixture::SetUp();
        edit = new TRKButtonEdit(&form);
        edit->SetParent(&form);
        edit->SetBounds(10, 10, 160, 23);
        edit->SetButtonCaption("...");
        edit->OnButtonClick = [this](QObject* sender) {
            EXPECT_EQ(sender, edit);
            ++clicks;
        };
        edit->OnButtonMouseDown = [this](QObject*, TMouseButton, TShiftState, int, int) { ++downs; };
        edit->OnButtonMouseUp = [this](QObject*, TMouseButton, TShiftState, int, int) { ++ups; };
    }

    TRKButtonEdit* edit = nullptr;
    int clicks = 0, downs = 0, ups = 0;
};

TEST_F(ButtonEditTest, TheButtonSitsInsideTheRightEdgeAndTheTextBesideIt)
{
    EXPECT_EQ(edit->ButtonRect(), QRect(160 - 22, 1, 21, 21));
    EXPECT_EQ(edit->FieldRect(), QRect(2, 2, 160 - 4 - 20, 19));
    edit->SetButtonWidth(30);
    EXPECT_EQ(edit->Field()->width(), 160 - 4 - 30);
}

TEST_F(ButtonEditTest, AClickOnTheButtonClicksItAndTakesTheFocus)
{
    Show();
    const QPoint onButton = edit->ButtonRect().center();
    QTest::mouseMove(edit, onButton);
    EXPECT_TRUE(edit->ButtonHot());
    QTest::mousePress(edit, Qt::LeftButton, {}, onButton);
    EXPECT_TRUE(edit->ButtonPressed());
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(clicks, 0) << "the release clicks";
    QTest::mouseRelease(edit, Qt::LeftButton, {}, onButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(ups, 1);
    EXPECT_FALSE(edit->ButtonPressed());
    EXPECT_TRUE(QTest::qWaitFor([&] { return edit->Field()->hasFocus(); }));

    QTest::mousePress(edit, Qt::LeftButton, {}, onButton);
    QTest::mouseRelease(edit, Qt::LeftButton, {}, QPoint(20, 10));  // let go off the button
    EXPECT_EQ(clicks, 1);
    QTest::mouseClick(edit->Field(), Qt::LeftButton, {}, QPoint(10, 8));
    EXPECT_EQ(clicks, 1) << "a click in the text is the text's";
}

TEST_F(ButtonEditTest, AltUpAndAltDownClickTheButtonWithoutTheMouse)
{
    edit->SetText("folder");
    Show(edit->Field());
    QTest::keyClick(edit->Field(), Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(clicks, 1);
    QTest::keyClick(edit->Field(), Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(clicks, 2);
    QTest::keyClick(edit->Field(), Qt::Key_Down);
    EXPECT_EQ(clicks, 2) << "Down alone moves nothing but the caret";
    EXPECT_EQ(edit->Text(), "folder");
}

// The button is the next stop of Tab after the text: Space, Enter, Alt+Up
// and Alt+Down there click it, a frame shows its focus, and Space held
// draws it down. The next Tab leaves the edit.
TEST_F(ButtonEditTest, TheButtonIsAStopOfTabWhoseKeysClickIt)
{
    edit->SetText("/home/viewer/Videos");
    edit->SetReadOnly(true);
    Show(edit->Field());
    QAbstractButton* stop = edit->ButtonStop();
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->geometry(), edit->ButtonRect());
    const QImage onText = edit->grab().toImage();
    QTest::keyClick(edit->Field(), Qt::Key_Tab);
    ASSERT_TRUE(stop->hasFocus());
    EXPECT_NE(edit->grab().toImage(), onText) << "the focus shows on the button";
    int expected = 0;
    for (const auto& [key, mods] : {std::pair{Qt::Key_Space, Qt::KeyboardModifiers()}, {Qt::Key_Return, {}},
                                    {Qt::Key_Enter, Qt::KeypadModifier}, {Qt::Key_Down, Qt::AltModifier},
                                    {Qt::Key_Up, Qt::AltModifier}}) {
        QTest::keyClick(stop, key, mods);
        EXPECT_EQ(clicks, ++expected) << QKeySequence(key | mods).toString().toStdString();
    }
    const QImage up = edit->grab().toImage();
    QTest::keyPress(stop, Qt::Key_Space);
    EXPECT_NE(edit->grab().toImage(), up) << "held down, the button is drawn down";
    QTest::keyRelease(stop, Qt::Key_Space);
    EXPECT_EQ(clicks, ++expected);
    QTest::keyClick(stop, Qt::Key_Tab);
    EXPECT_TRUE(other->hasFocus()) << "the next Tab leaves the edit";
    // The mouse still goes to the edit: a click on the button is one click.
    QTest::mouseClick(edit, Qt::LeftButton, {}, edit->ButtonRect().center());
    EXPECT_EQ(clicks, ++expected);
    // The stop lies on the button wherever a change of the frame moves it.
    const std::pair<const char*, std::function<void()>> frameChanges[] = {
        {"no border", [&] { edit->SetBorderStyle(TRKCustomEdit::bsNone); }},
        {"a border again", [&] { edit->SetBorderStyle(TRKCustomEdit::bsSingle); }},
        {"flat", [&] { edit->SetCtl3D(false); }},
        {"a bevel", [&] { edit->SetBevelKind(vcl::TBevel::bkFlat); }},
    };
    for (const auto& [what, change] : frameChanges) {
        const QRect before = edit->ButtonRect();
        change();
        EXPECT_NE(edit->ButtonRect(), before) << what << ": the change moves the button";
        EXPECT_EQ(stop->geometry(), edit->ButtonRect()) << what;
    }
    // In button mode the edit itself is the button's stop.
    edit->SetButtonMode(true);
    EXPECT_EQ(stop->focusPolicy(), Qt::NoFocus);
}

TEST_F(ButtonEditTest, InButtonModeAClickAnywhereClicksAndTheFieldHasNoCursor)
{
    edit->SetButtonMode(true);
    EXPECT_TRUE(edit->ButtonLook());
    EXPECT_FALSE(edit->AutoSelect());
    EXPECT_EQ(edit->Field()->style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, edit->Field()), 0);
    Show();
    // Where the text lies the field lets the mouse through to the control.
    EXPECT_TRUE(edit->Field()->testAttribute(Qt::WA_TransparentForMouseEvents));
    const QPoint inText = edit->FieldRect().center();
    QTest::mouseMove(edit, inText);
    EXPECT_TRUE(edit->ButtonHot());
    QTest::mouseClick(edit, Qt::LeftButton, {}, inText);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return edit->Field()->hasFocus(); }));

    edit->SetButtonMode(false);
    EXPECT_TRUE(edit->ButtonLook()) << "switching back leaves the look";
    EXPECT_FALSE(edit->Field()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(ButtonEditTest, TheDefaultSkinNameIsNotWrittenToTheFormFile)
{
    EXPECT_EQ(edit->SkinName(), "ButtonEdit");
    EXPECT_FALSE(edit->SkinNameStored());
    edit->SetSkinName("Edit");
    EXPECT_TRUE(edit->SkinNameStored());
}

} // namespace
