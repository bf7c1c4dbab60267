// The mask edit with real keys: the trim time fields' mask, input-method
// text, Backspace and paste through the mask, and the validation on leaving
// a field whose required positions are not all filled.
#include "EditsFixture.h"
#include "RKMaskEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>

using namespace vcl;

namespace {

const QString kTime = "!99:99:99;1;0";

class MaskEditTest : public EditsFixture {
protected:
    void SetUp() override
    {
        EditsFixture::SetUp();
        edit = new TRKMaskEdit(&form);
        edit->SetParent(&form);
        edit->SetBounds(10, 10, 100, 23);
        edit->OnValidateError = [this](QObject*, const QString& message) { errors << message; };
    }
    void Home() { QTest::keyClick(edit->Field(), Qt::Key_Home); }

    TRKMaskEdit* edit = nullptr;
    QStringList errors;
};

TEST_F(MaskEditTest, ATimeTypedAsDigitsReadsBackWithItsColons)
{
    edit->SetEditMask(kTime);
    EXPECT_EQ(edit->MaxLength(), 8);
    EXPECT_EQ(edit->EditText(), "00:00:00");
    Show(edit->Field());
    Home();
    QTest::keyClicks(edit->Field(), "012345");
    EXPECT_EQ(edit->Text(), "01:23:45");
    EXPECT_EQ(edit->Field()->cursorPosition(), 8);
    QTest::keyClicks(edit->Field(), "7x");
    EXPECT_EQ(edit->Text(), "01:23:45") << "nothing fits past the end";
}

TEST_F(MaskEditTest, InputMethodTextBackspaceAndPasteGoThroughTheMask)
{
    edit->SetEditMask(kTime);
    Show(edit->Field());
    Home();
    QInputMethodEvent commit;
    commit.setCommitString("0935");
    QApplication::sendEvent(edit->Field(), &commit);
    EXPECT_EQ(edit->Text(), "09:35:00");
    QTest::keyClick(edit->Field(), Qt::Key_Backspace);
    EXPECT_EQ(edit->Text(), "09:30:00") << "the digit before the caret, past the colon";
    EXPECT_EQ(edit->Field()->cursorPosition(), 4);

    QApplication::clipboard()->setText("1:2a:59");
    edit->Field()->selectAll();
    QTest::keyClick(edit->Field(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->Text(), "12:59:00") << "pasted literals and letters are not typed";
    edit->Field()->setSelection(3, 2);
    QTest::keyClick(edit->Field(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "59");
    EXPECT_EQ(edit->Text(), "12:00:00");
}

TEST_F(MaskEditTest, TheTimeFieldTakesAPartTimeAsIsItsBlanksAreDigits)
{
    edit->SetEditMask(kTime);
    Show(edit->Field());
    Home();
    QTest::keyClicks(edit->Field(), "01");
    FocusOther();
    EXPECT_TRUE(errors.isEmpty()) << "9 marks optional digits";
    EXPECT_EQ(edit->Text(), "01:00:00");
}

TEST_F(MaskEditTest, LeavingWithARequiredPositionEmptyKeepsTheFocusAndEscRestores)
{
    edit->SetEditMask("!00:00:00;1;_");
    edit->SetText("01:02:03");
    Show(edit->Field());
    Home();
    QTest::keyClick(edit->Field(), Qt::Key_Delete);  // the caret stays
    QTest::keyClick(edit->Field(), Qt::Key_Right);
    QTest::keyClick(edit->Field(), Qt::Key_Delete);
    EXPECT_EQ(edit->EditText(), "__:02:03");
    FocusOther();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], "Invalid input value.  Use escape key to abandon changes");
    EXPECT_TRUE(QTest::qWaitFor([&] { return edit->Field()->hasFocus(); })) << "the focus comes back";
    EXPECT_EQ(edit->Field()->cursorPosition(), 0) << "at the first missing position";
    QTest::keyClick(edit->Field(), Qt::Key_Escape);
    EXPECT_EQ(edit->Text(), "01:02:03") << "Esc brings back the text of entry";
    FocusOther();
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(other->hasFocus());
}

TEST_F(MaskEditTest, ANewMaskReformatsTheTextAndFixesMaxLength)
{
    edit->SetText("12:34");
    edit->SetMaxLength(5);
    edit->SetEditMask("00:00:00;0;_");
    EXPECT_EQ(edit->EditText(), "12:34:__");
    EXPECT_EQ(edit->Text(), "1234__") << "literals left out";
    edit->SetMaxLength(20);
    EXPECT_EQ(edit->MaxLength(), 8) << "fixed by the mask";
    edit->SetEditMask("");
    EXPECT_EQ(edit->MaxLength(), 0);
    EXPECT_EQ(edit->Text(), "1234__");
    edit->SetDesigning(true);
    edit->SetEditMask("00;1;_");
    EXPECT_THROW(edit->SetText("x1"), EMaskError) << "at design time a value must fit";
}

} // namespace
