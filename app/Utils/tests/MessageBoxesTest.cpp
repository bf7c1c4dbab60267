/*
 * Drives real message boxes, folder dialogs and file dialogs with simulated keys and clicks, and
 * checks what they show and what they answer. The calls under test block until their dialog
 * closes, so a callback is set up first with whenModalShows; it runs while the dialog is up,
 * copies what is on screen into the test's local variables and then closes it. The expectations on
 * those copies run after the call has returned. Caption choice, filter conversion and burn results
 * are plain function calls and need no window.
 */
#include "MessageBoxes.h"

#include "MessageBoxLook.h"
#include "WhenShown.h"
#include "FileDialogListing.h"
#include "TestSupport.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The button flags share the value with the icon flag and must not change the caption. With no
// icon flag at all, as in plain MB_OK, the caption falls back to "Information".
TEST(MessageBoxTest, CaptionFollowsTheIcon)
{
    struct Case {
        uint32_t type;
        const char* caption;
    };
    const Case cases[] = {
        {MB_ICONWARNING | MB_OK, "Warning"},
        {MB_ICONQUESTION | MB_YESNO, "Confirm"},
        {MB_ICONINFORMATION, "Information"},
        {MB_ICONERROR | MB_RETRYCANCEL, "Error"},
        {MB_OK, "Information"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageBoxCaption(c.type), c.caption) << c.type;
}

// Shows a real box, checks what it shows and presses one of its buttons.
struct Pressed {
    QString caption;
    QString text;
    QStringList buttons;
};

// The return value carries what the box showed, so the box's own answer goes out through the
// reference. Passing NoButton as the button to press means closing the box with Escape.
Pressed PressButton(uint32_t type, QMessageBox::StandardButton press, const std::string& text, int& answer)
{
    Pressed seen;
    testsupport::whenModalShows([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        seen.caption = box->windowTitle();
        // Qt gives the label with the message this object name, which tells it apart from the
        // icon's label.
        seen.text = box->findChild<QLabel*>("qt_msgbox_label")->text();
        // Button texts carry a mnemonic mark, so "&Yes" is recorded as "Yes".
        for (QAbstractButton* b : box->buttons())
            seen.buttons << b->text().remove('&');
        if (press == QMessageBox::NoButton)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            QTest::mouseClick(box->button(press), Qt::LeftButton);
    });
    // Returns once the callback above has closed the box, so the callback has to be in place
    // before this call.
    answer = ShowMessageBox(nullptr, text, type);
    return seen;
}

TEST(MessageBoxTest, AnswersTheButtonPressed)
{
    struct Case {
        uint32_t type;
        QMessageBox::StandardButton press;
        int answer;
    };
    // Escape answers IDCANCEL where the box has a Cancel button; a box with OK alone answers IDOK.
    const Case cases[] = {
        {MB_OK | MB_ICONWARNING, QMessageBox::Ok, IDOK},
        {MB_OKCANCEL | MB_ICONINFORMATION, QMessageBox::Cancel, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, QMessageBox::Yes, IDYES},
        {MB_YESNO | MB_ICONQUESTION, QMessageBox::No, IDNO},
        {MB_RETRYCANCEL | MB_ICONINFORMATION, QMessageBox::Retry, IDRETRY},
        {MB_YESNOCANCEL, QMessageBox::NoButton, IDCANCEL},  // Esc
        {MB_OKCANCEL, QMessageBox::NoButton, IDCANCEL},
        {MB_OK, QMessageBox::NoButton, IDOK},
    };
    for (const Case& c : cases) {
        // Zero is none of the expected answers, so a value left unset would show up as a failure.
        int answer = 0;
        const Pressed seen = PressButton(c.type, c.press, "Go on?", answer);
        EXPECT_EQ(answer, c.answer) << c.type << " " << c.press;
        EXPECT_EQ(seen.caption.toStdString(), MessageBoxCaption(c.type));
    }
}

TEST(MessageBoxTest, TextIsShownAsItIs)
{
    int answer = 0;
    // The message holds a tag, a printf placeholder, a percent sign and a backslash (one at run
    // time), all of which must reach the label unchanged.
    const std::string text = "Cannot write <b>%s</b> to 100% of C:\\DVD";
    const Pressed seen = PressButton(MB_ICONERROR, QMessageBox::Ok, text, answer);
    EXPECT_EQ(seen.text.toStdString(), text);
    EXPECT_EQ(seen.caption, "Error");
}

// The icon is drawn for the box's screen, at the style's icon size.
TEST(MessageBoxTest, IconIsDrawnForTheScreen)
{
    const BoxLook look = ShowAndLook(MB_YESNO | MB_ICONQUESTION, "Delete the title \"Holiday\"?");
    EXPECT_EQ(look.kind, QMessageBox::Question);
    ASSERT_FALSE(look.icon.isNull());
    EXPECT_DOUBLE_EQ(look.icon.devicePixelRatio(), 1.0);
    // A pixmap's size counts device pixels, so it equals the style's logical icon size only
    // because the ratio checked above is 1.0.
    EXPECT_EQ(look.icon.size(), QSize(look.iconSize, look.iconSize));
    EXPECT_TRUE(MatchesReference(look.picture, "message-box-question"));
}

// The folder argument goes both ways: it names the starting choice on entry and holds the result
// afterwards. The three parts run in order, and the last relies on the empty folder the second
// leaves behind.
TEST(SelectDirectoryTest, AnswersTheChosenFolderClearsAMissingOneAndOpensAtHomeWithoutAPlace)
{
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir / "Output");
    std::string folder = (dir / "Output").string();
    // Return accepts the dialog as it opens, so the result shows that the folder passed in was
    // already selected.
    testsupport::whenModalShows([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Return); });
    EXPECT_TRUE(SelectDirectory(nullptr, "Choose", dir.path().string(), sdNewUI, folder));
    EXPECT_EQ(folder, (dir / "Output").string());

    // This folder is never created. Cancelling returns false and also empties the variable, so the
    // caller is not left with a path that does not exist.
    folder = (dir / "Missing").string();
    testsupport::whenModalShows([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    EXPECT_FALSE(SelectDirectory(nullptr, "Choose", dir.path().string(), 0, folder));
    EXPECT_EQ(folder, "");

    // With neither a folder nor a root it opens at home, not in the
    // program's working folder.
    const QByteArray home = qgetenv("HOME");
    // Qt takes the home folder from HOME on Unix. Pointing it at the temporary folder gives a
    // known place to compare with; the old value is put back before the check.
    qputenv("HOME", QByteArray::fromStdString(dir.path().string()));
    QString shown;
    testsupport::whenModalShows([&](QWidget* modal) {
        shown = qobject_cast<QFileDialog*>(modal)->directory().absolutePath();
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    EXPECT_FALSE(SelectDirectory(nullptr, "Choose", "", 0, folder));
    qputenv("HOME", home);
    EXPECT_EQ(shown.toStdString(), dir.path().string());
}

// The language file's filters ("text|patterns", patterns separated by ";")
// become the dialog's own ("text (patterns)"), which lists the files.
TEST(FileDialogTest, FiltersOfTheLanguageFileBecomeTheDialogsOwn)
{
    // For "Audio files|*.mp3; *.wav" the semicolon and the blank after it become a single space,
    // giving "Audio files (*.mp3 *.wav)". Patterns already repeated in the text are not doubled,
    // several pairs are joined with ";;", and an empty text leaves the bare pattern.
    const struct {
        const char* given;
        const char* listed;
    } cases[] = {
        {"Pictures (*.jpg;*.jpeg;*.bmp;*.png;*.gif;*.tif;*.tiff)|*.jpg;*.jpeg;*.bmp;*.png;*.gif;*.tif;*.tiff",
         "Pictures (*.jpg *.jpeg *.bmp *.png *.gif *.tif *.tiff)"},
        {"ISO File(*.iso)|*.iso", "ISO File (*.iso)"},
        {"Reelpress project (*.rlp)|*.rlp", "Reelpress project (*.rlp)"},
        {"Audio files|*.mp3; *.wav", "Audio files (*.mp3 *.wav)"},
        {"Videos|*.avi;*.mkv|All files|*", "Videos (*.avi *.mkv);;All files (*)"},
        {"|*.iso", "*.iso"},
        // already in the dialog's form, or half of it
        {"Pictures (*.png *.jpg)", "Pictures (*.png *.jpg)"},
        {"Pictures (*.png;*.jpg)", "Pictures (*.png *.jpg)"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DialogNameFilters(QString::fromUtf8(c.given)).toStdString(), c.listed) << c.given;
}

// Each file dialog lists the files its filter names, and only those.
TEST(FileDialogTest, TheDialogsListTheFilesOfTheirFilter)
{
    testsupport::TempDir dir;
    // The upper-case extension of b.PNG checks that the pattern *.png matches whatever the case.
    for (const char* name : {"a.jpg", "b.PNG", "c.iso", "d.txt"})
        testsupport::writeFile(dir / name, "x");
    const QString folder = QString::fromStdString(dir.path().string());
    QStringList listed;
    testsupport::whenModalShows([&](QWidget* modal) {
        listed = testsupport::FileDialogListing(modal, folder, 2);
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    // A cancelled dialog answers with an empty string.
    EXPECT_EQ(OpenFileDialog(nullptr, "Picture", "Pictures (*.jpg;*.png)|*.jpg;*.png", folder), QString());
    EXPECT_EQ(listed, QStringList({"a.jpg", "b.PNG"}));
    testsupport::whenModalShows([&](QWidget* modal) {
        listed = testsupport::FileDialogListing(modal, folder, 1);
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    // The suggested new.iso is not created by a cancelled dialog, so c.iso remains the one match.
    EXPECT_EQ(SaveFileDialog(nullptr, "Image", "ISO File(*.iso)|*.iso", folder + "/new.iso"), QString());
    EXPECT_EQ(listed, QStringList({"c.iso"}));
}

// Negative and positive codes both count as failure, so a test for less than zero would not be
// enough.
TEST(CheckBurnResultTest, OnlyZeroIsSuccess)
{
    EXPECT_TRUE(CheckBurnResult(0));
    EXPECT_FALSE(CheckBurnResult(-3));
    EXPECT_FALSE(CheckBurnResult(0x1234));
}

} // namespace
