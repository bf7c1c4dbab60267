// The skinned edit: real typing, input-method text and the clipboard reach
// the wrapped field; the skin gives the frame, colour and font; the height
// follows the font; the frame picture shows behind the text only while the
// edit is not focused.
#include "EditsFixture.h"
#include "FieldStyle.h"
#include "PictureMatch.h"
#include "RKButtonEdit.h"
#include "RKEdit.h"
#include "RKMaskEdit.h"
#include "RKSpinEdit.h"
#include "RegisterEdits.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>

using namespace vcl;

namespace {

class EditTest : public EditsFixture {};

void Commit(QWidget* field, const QString& text)
{
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(field, &e);
}

TEST_F(EditTest, TypingAndInputMethodTextReachTheFieldAndTellOnChange)
{
    auto* edit = new TRKEdit(&form);
    edit->SetParent(&form);
    int changes = 0;
    edit->OnChange = [&](QObject*) { ++changes; };
    Show(edit->Field());
    QTest::keyClicks(edit->Field(), "Disc 1");
    EXPECT_EQ(edit->Text(), "Disc 1");
    Commit(edit->Field(), QString::fromUtf8(" – 光盘"));
    EXPECT_EQ(edit->Text(), QString::fromUtf8("Disc 1 – 光盘"));
    EXPECT_EQ(changes, 7) << "six typed characters and one commit";
    QTest::keyClick(edit->Field(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(edit->Text(), QString::fromUtf8("Disc 1 – 光盘")) << "the field's own undo";
}

TEST_F(EditTest, CopyAndPasteGoThroughTheClipboard)
{
    auto* from = new TRKEdit(&form);
    from->SetParent(&form);
    auto* to = new TRKEdit(&form);
    to->SetParent(&form);
    to->SetTop(40);
    from->SetText("C:/Videos/holiday.mpg");
    Show(from->Field());
    from->SelectAll();
    QTest::keyClick(from->Field(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "C:/Videos/holiday.mpg");
    to->Field()->setFocus();
    QTest::keyClicks(to->Field(), ">");
    QTest::keyClick(to->Field(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(to->Text(), ">C:/Videos/holiday.mpg");
}

TEST_F(EditTest, NumberOnlyRefusesTypedNonDigits)
{
    auto* edit = new TRKEdit(&form);
    edit->SetParent(&form);
    edit->SetNumberOnly(true);
    Show(edit->Field());
    QTest::keyClicks(edit->Field(), "1a2-3");
    EXPECT_EQ(edit->Text(), "123");
    QTest::keyClick(edit->Field(), Qt::Key_Backspace);
    EXPECT_EQ(edit->Text(), "12");
}

// Keys carrying any character, as a keyboard layout sends them.
void Type(QWidget* field, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

TEST_F(EditTest, TypedAndPastedTextTakesTheEditsCaseCodePageAndLimits)
{
    struct Oem850 : PlatformServices {
        UINT OemCodePage() override { return 850; }
    };
    ScopedServices services{std::make_shared<Oem850>()};
    struct Row {
        const char* what;
        TRKCustomEdit* edit;
        QString typed, pasted, text;
    };
    auto place = [&](TRKCustomEdit* e, int top) {
        e->SetParent(&form);
        e->SetBounds(10, top, 160, e->Height());
        return e;
    };
    auto* upper = static_cast<TRKEdit*>(place(new TRKEdit(&form), 10));
    upper->SetText("Disc ");
    upper->SetCharCase(TRKCustomEdit::ecUpperCase);
    EXPECT_EQ(upper->Text(), "DISC ") << "the text there is converted";
    auto* lower = place(new TRKEdit(&form), 40);
    lower->SetCharCase(TRKCustomEdit::ecLowerCase);
    auto* oem = place(new TRKButtonEdit(&form), 70);
    oem->SetOEMConvert(true);
    auto* digits = place(new TRKMaskEdit(&form), 100);
    digits->SetNumberOnly(true);
    auto* shortSpin = place(new TRKSpinEdit(&form), 130);
    shortSpin->SetMaxLength(2);
    const Row rows[] = {
        {"upper case", upper, QString::fromUtf8("é1"), "ab", QString::fromUtf8("DISC É1AB")},
        {"lower case", lower, "AB", "Cd", "abcd"},
        // Through the OEM set: the slashed O is in it, the double acute
        // becomes the plain o, the euro sign none. Pasted text is not typed.
        {"OEM characters", oem, QString::fromUtf8("Øő€é"), QString::fromUtf8("ő"), QString::fromUtf8("Øo?éő")},
        {"digits only", digits, "1a2", "", "12"},
        {"at most two characters", shortSpin, "345", "", "03"},
    };
    Show();
    for (const Row& r : rows) {
        r.edit->Field()->setFocus();
        QTest::keyClick(r.edit->Field(), Qt::Key_End);
        Type(r.edit->Field(), r.typed);
        if (!r.pasted.isEmpty()) {
            QApplication::clipboard()->setText(r.pasted);
            QTest::keyClick(r.edit->Field(), Qt::Key_V, Qt::ControlModifier);
        }
        EXPECT_EQ(r.edit->Text(), r.text) << r.what;
    }
}

TEST_F(EditTest, EnteringAnEditSelectsItsTextOnlyWithAutoSelect)
{
    auto* edit = new TRKEdit(&form);
    edit->SetParent(&form);
    edit->SetText("holiday");
    Show();
    for (const bool autoSelect : {true, false}) {
        FocusOther();
        edit->Field()->deselect();
        edit->SetAutoSelect(autoSelect);
        QTest::keyClick(other, Qt::Key_Tab);
        ASSERT_TRUE(QTest::qWaitFor([&] { return edit->Field()->hasFocus(); }));
        EXPECT_EQ(edit->Field()->selectedText(), autoSelect ? "holiday" : "") << "AutoSelect " << autoSelect;
    }
}

TEST_F(EditTest, APasswordCharacterHidesTheTextButKeepsIt)
{
    auto* edit = new TRKEdit(&form);
    edit->SetParent(&form);
    edit->SetPasswordChar(QChar('#'));
    Show(edit->Field());
    QTest::keyClicks(edit->Field(), "secret");
    EXPECT_EQ(edit->Field()->displayText(), "######");
    EXPECT_EQ(edit->Text(), "secret");
    edit->SetPasswordChar(QChar());
    EXPECT_EQ(edit->Field()->displayText(), "secret");
}

TEST_F(EditTest, TheSkinGivesFrameColourFontAndTransparency)
{
    TRKEdit edit(nullptr);
    ASSERT_NE(edit.SkinItem(), nullptr);
    EXPECT_FALSE(edit.FrameLayout());
    EXPECT_EQ(edit.Color(), TColor(0x0027221F)) << "the frame's colour";
    EXPECT_EQ(edit.Font().Name(), "DejaVu Sans");
    EXPECT_TRUE(edit.Transparent()) << "the frame picture has alpha";
    EXPECT_FALSE(edit.SkinNameStored());

    edit.SetSkinName("Edit(4)");
    EXPECT_EQ(edit.SkinName(), "Edit") << "the part id is dropped";
    edit.SetSkinName("NoSuchItem");
    EXPECT_EQ(edit.SkinItem(), nullptr);
    EXPECT_TRUE(edit.SkinNameStored());
    EXPECT_FALSE(edit.grab().isNull()) << "the platform's border without an item";

    TRKButtonEdit buttonEdit(nullptr);
    ASSERT_NE(buttonEdit.SkinItem(), nullptr);
    EXPECT_TRUE(buttonEdit.FrameLayout()) << "button first, frame third";
}

TEST_F(EditTest, TheHeightFollowsTheFontWhileAutoSizeIsOn)
{
    TRKEdit edit(nullptr);
    EXPECT_EQ(edit.Height(), QFontMetrics(edit.Font().ToQFont()).height() + 8);
    edit.Font().SetSize(16);
    const int tall = QFontMetrics(edit.Font().ToQFont()).height() + 8;
    EXPECT_EQ(edit.Height(), tall);
    EXPECT_GT(tall, 30);
    edit.SetAutoSize(false);
    edit.Font().SetSize(8);
    EXPECT_EQ(edit.Height(), tall) << "a fixed height stays";
    EXPECT_EQ(edit.Field()->geometry(), edit.FieldRect());
    EXPECT_EQ(edit.FieldRect(), QRect(2, 2, edit.Width() - 4, tall - 4));
}

TEST_F(EditTest, TheFramePictureShowsBehindTheTextOnlyWhileNotFocused)
{
    auto* edit = new TRKEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(10, 10, 120, 24);
    edit->SetColor(TColor(0x000000C0));  // a red of its own
    Show();
    const QPoint inside = edit->FieldRect().center() + QPoint(40, 0);
    EXPECT_EQ(edit->grab().toImage().pixelColor(inside), QColor(0x1F, 0x22, 0x27)) << "the frame's well";
    edit->Field()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->Field()->hasFocus(); }));
    EXPECT_EQ(edit->grab().toImage().pixelColor(inside), QColor(0xC0, 0, 0)) << "the edit's colour";
}

TEST_F(EditTest, ABorderlessTransparentEditShowsItsParentUnlessFocused)
{
    struct Case {
        bool transparent;
        bool focused;
        QColor behindText;
    };
    const QColor parent(0x2B, 0x2F, 0x36), own(0xC0, 0, 0);
    const Case cases[] = {{true, false, parent}, {true, true, own}, {false, false, own}, {false, true, own}};
    auto* edit = new TRKEdit(&form);
    edit->SetParent(&form);
    edit->SetSkinName("NoSuchItem");
    edit->SetBorderStyle(TRKCustomEdit::bsNone);
    edit->SetBounds(10, 10, 120, 24);
    edit->SetColor(TColor(0x000000C0));
    Show();
    for (const Case& c : cases) {
        edit->SetTransparent(c.transparent);
        if (c.focused)
            edit->Field()->setFocus();
        else
            other->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return edit->Field()->hasFocus() == c.focused; }));
        EXPECT_EQ(edit->grab().toImage().pixelColor(100, 12), c.behindText)
            << "transparent " << c.transparent << ", focused " << c.focused;
    }
}

TEST_F(EditTest, TheHotMarkFollowsTheMouseOverTextAndBorder)
{
    auto* edit = new TRKEdit(&form);
    edit->SetParent(&form);
    Show();
    QTest::mouseMove(edit->Field(), QPoint(5, 5));
    EXPECT_TRUE(QTest::qWaitFor([&] { return edit->Hot(); }));
    QTest::mouseMove(&form, QPoint(380, 10));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !edit->Hot(); }));
}

TEST_F(EditTest, WithoutHideSelectionTheSelectionOutlivesTheFocus)
{
    for (const bool hide : {true, false}) {
        auto* edit = new TRKEdit(&form);
        edit->SetParent(&form);
        edit->SetText("holiday.mpg");
        edit->SetHideSelection(hide);
        Show(edit->Field());
        edit->Field()->setSelection(0, 7);
        FocusOther();
        ASSERT_FALSE(edit->Field()->hasFocus());
        EXPECT_EQ(edit->Field()->selectedText(), hide ? QString() : QString("holiday")) << "hide " << hide;
        delete edit;
    }
}

TEST_F(EditTest, ABevelTakesItsRoomOutsideTheBorderOnItsSides)
{
    auto* edit = new TRKEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(10, 10, 120, 30);
    const QRect plain = edit->FieldRect();
    struct Case {
        TRKCustomEdit::TBevelKind kind;
        TRKCustomEdit::TBevelCut inner, outer;
        int width;
        TRKCustomEdit::TBevelEdges edges;
        QMargins room;  // left, top, right, bottom
    };
    const TRKCustomEdit::TBevelEdges all =
        TRKCustomEdit::beLeft | TRKCustomEdit::beTop | TRKCustomEdit::beRight | TRKCustomEdit::beBottom;
    const Case cases[] = {
        {TRKCustomEdit::bkNone, TRKCustomEdit::bvRaised, TRKCustomEdit::bvLowered, 1, all, {0, 0, 0, 0}},
        {TRKCustomEdit::bkTile, TRKCustomEdit::bvRaised, TRKCustomEdit::bvLowered, 1, all, {2, 2, 2, 2}},
        {TRKCustomEdit::bkFlat, TRKCustomEdit::bvNone, TRKCustomEdit::bvSpace, 3, all, {3, 3, 3, 3}},
        {TRKCustomEdit::bkSoft, TRKCustomEdit::bvLowered, TRKCustomEdit::bvNone, 2,
         TRKCustomEdit::beLeft | TRKCustomEdit::beTop, {2, 2, 0, 0}},
    };
    for (const Case& c : cases) {
        edit->SetBevelKind(c.kind);
        edit->SetBevelInner(c.inner);
        edit->SetBevelOuter(c.outer);
        edit->SetBevelWidth(c.width);
        edit->SetBevelEdges(c.edges);
        EXPECT_EQ(edit->BevelInnerRect(), QRect(0, 0, 120, 30).marginsRemoved(c.room)) << "kind " << c.kind;
        EXPECT_EQ(edit->FieldRect(), plain.marginsRemoved(QMargins(c.room.left(), c.room.top(), 0, 0))
                                         .adjusted(0, 0, -c.room.right(), -c.room.bottom()))
            << "the text field moves in with the border, kind " << c.kind;
        EXPECT_EQ(edit->Field()->geometry(), edit->FieldRect());
    }
    // A lowered tile bevel: the shadow above and left, the light below and right.
    edit->SetBevelKind(TRKCustomEdit::bkTile);
    edit->SetBevelInner(TRKCustomEdit::bvNone);
    edit->SetBevelOuter(TRKCustomEdit::bvLowered);
    edit->SetBevelWidth(1);
    edit->SetBevelEdges(all);
    Show();
    const QImage look = edit->grab().toImage();
    EXPECT_EQ(look.pixelColor(0, 15), vcl::ToQColor(clBtnShadow));
    EXPECT_EQ(look.pixelColor(60, 0), vcl::ToQColor(clBtnShadow));
    EXPECT_EQ(look.pixelColor(119, 15), vcl::ToQColor(clBtnHighlight));
    EXPECT_EQ(look.pixelColor(60, 29), vcl::ToQColor(clBtnHighlight));
}

TEST_F(EditTest, PrintingDrawsTheEditAsItShowsIntoTheGivenCanvas)
{
    auto* edit = new TRKEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(10, 10, 140, 24);
    edit->SetText("Printed text");
    auto* secret = new TRKEdit(&form);
    secret->SetParent(&form);
    secret->SetBounds(10, 50, 140, 24);
    secret->SetText("hidden");
    secret->SetPasswordChar('*');
    Show();
    for (TRKEdit* e : {edit, secret}) {
        QImage printed(e->size(), QImage::Format_ARGB32_Premultiplied);
        printed.fill(Qt::black);
        TCanvas canvas;
        canvas.Begin(&printed);
        EXPECT_EQ(e->Perform(WM_PRINT, WPARAM(canvas.Handle()), PRF_CLIENT | PRF_NONCLIENT), 1);
        canvas.End();
        EXPECT_TRUE(testsupport::picturesMatch(printed, e->grab().toImage(), "printed-edit"))
            << e->Text().toStdString();
    }
}

TEST_F(EditTest, TheFormFilesKnowEveryTextControl)
{
    RegisterEditClasses();
    for (const char* name : {"TRKEdit", "TRKButtonEdit", "TRKSpinEdit", "TRKMaskEdit", "TRKMemo"})
        EXPECT_TRUE(IsClassRegistered(name)) << name;
    std::unique_ptr<TComponent> c(CreateComponent("TRKEdit", nullptr));
    ASSERT_TRUE(SetPublishedProperty(c.get(), "Text", QString("abc")));
    EXPECT_EQ(static_cast<TRKEdit*>(c.get())->Text(), "abc");
}

} // namespace
