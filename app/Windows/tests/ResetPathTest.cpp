// The reset-path dialog: which rows the status shows, the folders it takes
// or refuses, and what OK writes to the settings.
#include "RKButton.h"
#include "RKButtonEdit.h"
#include "RKImage.h"
#include "RKLabel.h"
#include "ResetPath.h"
#include "WindowsTestSupport.h"

#include <FileDialogListing.h>
#include <ModalAnswer.h>
#include <WhenShown.h>
#include <QDir>
#include <QFileDialog>
#include <QTest>
#include <QTimer>

namespace {

// Holds the two static hooks through which the dialog asks for a folder or a file, so that a test
// can put in a lambda with its own answer. The settings come from the base fixture.
class ResetPath : public wintest::WindowTest {
protected:
    // The base runs first because it points SysConfig at a file in the test's temporary folder;
    // the writes below then land there. The name written here is also the front part of the
    // ReelpressTemp subfolder that a later test expects.
    void SetUp() override
    {
        wintest::WindowTest::SetUp();
        SysConfig.WriteString(u"System", u"TempPath", u"/old/temp/");
        SysConfig.WriteString(u"System", u"DVDFolderOutPath", u"/old/dvd");
        SysConfig.WriteString(u"System", u"ISOOutPath", u"/old/iso");
        SysConfig.WriteString(u"System", u"name", u"Reelpress");
        savedFolder = TResetPathForm::ChooseFolder;
        savedSave = TResetPathForm::ChooseSaveFile;
    }
    // The hooks are static and outlive a test, while the lambdas put into them capture the test's
    // locals. Without this step the next test would call into variables that are gone.
    void TearDown() override
    {
        TResetPathForm::ChooseFolder = savedFolder;
        TResetPathForm::ChooseSaveFile = savedSave;
        wintest::WindowTest::TearDown();
    }
    // The name must be that of a TRKLabel on the form: the result of the cast is used unchecked.
    static QString Text(TResetPathForm& f, const char* name)
    {
        return dynamic_cast<TRKLabel*>(f.FindComponent(name))->Caption();
    }
    // Asks for the control's own Visible property, which the table test reads before it shows the
    // form.
    static bool Shown(TResetPathForm& f, const char* name)
    {
        return dynamic_cast<vcl::TControl*>(f.FindComponent(name))->Visible();
    }
    static int Top(TResetPathForm& f, const char* name)
    {
        return dynamic_cast<vcl::TControl*>(f.FindComponent(name))->Top();
    }
    // A real click on an edit's browse button.
    static void Browse(TResetPathForm& f, const char* name)
    {
        // The click goes to the edit itself, in the edit's coordinates, so the point has to lie
        // within ButtonRect to count as the browse button.
        auto* edit = dynamic_cast<TRKButtonEdit*>(f.FindComponent(name));
        QTest::mouseClick(edit, Qt::LeftButton, {}, edit->ButtonRect().center());
    }
    std::string Setting(const char16_t* key) { return win::ToUtf8(SysConfig.ReadString(u"System", key, u"")); }
    TResetPathForm::TChooseFolder savedFolder;
    TResetPathForm::TChooseSaveFile savedSave;
};

TEST_F(ResetPath, TheStatusDecidesTheRowsAndTheNote)
{
    // The expected rows follow a pattern: 256 brings in the temporary row, and 1 or 2 added to it
    // brings in the output row with that kind. So 257 is 256 + 1, both rows with a DVD folder, and
    // 256 alone gives kind 0.
    struct Case {
        int status;
        bool temp, output;
        int kind;
        const char* note;
        const char* outputLabel;
        const char* picture;
    } cases[] = {
        {1, false, true, 1, "There is not enough free space for the output. Please choose another place for it.",
         "DVD folder:", "reset-path-1"},
        {2, false, true, 2, "There is not enough free space for the output. Please choose another place for it.",
         "Image file:", nullptr},
        {256, true, false, 0, "There is not enough free space in the temporary folder. Please choose another one.",
         "Output path:", "reset-path-256"},
        {257, true, true, 1,
         "There is not enough free space in the temporary folder and for the output. Please choose other places.",
         "DVD folder:", "reset-path-257"},
        {258, true, true, 2,
         "There is not enough free space in the temporary folder and for the output. Please choose other places.",
         "Image file:", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        TResetPathForm f;
        // The sizes are chosen to show that the labels give 0.01 MB more than was passed in: 1024
        // is expected as 1024.01 and 4.5 as 4.51, also in a row that is hidden.
        f.ResetPathInit(c.status, 1024, 4.5);
        EXPECT_EQ(f.Caption(), "Information");
        
        EXPECT_EQ(f.TempInUse(), c.temp);
        EXPECT_EQ(f.OutputKind(), c.kind);
        // A row is four controls, the heading, the edit and two labels for the space needed, and
        // they have to appear or vanish together.
        for (const char* name : {"lbltemp", "btnTempPathEdt", "lblTempNeed", "lblNeedTmpSz"})
            EXPECT_EQ(Shown(f, name), c.temp) << name;
        for (const char* name : {"lbloutput", "btnFolderEdt", "lblOutputNeed", "lblNeedoutSz"})
            EXPECT_EQ(Shown(f, name), c.output) << name;
        EXPECT_EQ(Text(f, "lblNote"), c.note);
        auto* note = dynamic_cast<TRKSkinImage*>(f.FindComponent("img1"));
        ASSERT_NE(note, nullptr);
        EXPECT_NE(note->SkinPart(), nullptr) << "the Default skin's NoteImage";
        EXPECT_EQ(Text(f, "lbloutput"), c.outputLabel);
        EXPECT_EQ(Text(f, "lblNeedTmpSz"), "1024.01 MB");
        EXPECT_EQ(Text(f, "lblNeedoutSz"), "4.51 MB");
        EXPECT_EQ(f.TempPathText(), "/old/temp/");
        // Kind 0, status 256, has no output row, so there is no path to compare.
        if (c.kind) {
            EXPECT_EQ(f.OutputPathText(), c.kind == 1 ? "/old/dvd" : "/old/iso");
        }
        // Without the temporary row the output row takes its place.
        const bool moved = !c.temp && c.output;
        // Compares two truths, so it also fails when a row moves that should stay. For status 2
        // the tops must be equal; for 256 and 257 moved is false and they must differ.
        EXPECT_EQ(Top(f, "lbloutput") == Top(f, "lbltemp"), moved);
        EXPECT_EQ(Top(f, "btnFolderEdt") == Top(f, "btnTempPathEdt"), moved);
        // The image file cases carry no picture and are checked through their controls alone,
        // without showing the form.
        if (c.picture) {
            f.Show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
            EXPECT_TRUE(wintest::MatchesReference(wintest::Look(f), c.picture));
        }
    }
}

// A folder in which the temporary folder cannot be made (nothing can be
// written below /proc) is refused when chosen; the row keeps its folder.
TEST_F(ResetPath, ATemporaryFolderThatTakesNoFilesIsRefused)
{
    TResetPathForm::ChooseFolder = [](QWidget*, const QString&, const QString&) { return QStringLiteral("/proc"); };
    // Answers the message box with OK and keeps its text in seen; the click below could not return
    // while a modal box waited for a user.
    testsupport::ModalAnswer boxes(QMessageBox::Ok);
    TResetPathForm f;
    f.ResetPathInit(256, 10, 0);
    f.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    Browse(f, "btnTempPathEdt");
    // Asserted, not just expected, because the next line reads the first element.
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, "The folder does not exist.");
    EXPECT_EQ(f.TempPathText(), "/old/temp/");
}

TEST_F(ResetPath, FoldersAreCheckedAndOkStoresThem)
{
    const QString picked = Path("new temp");
    const QString dvd = Path("dvd");
    QDir().mkpath(dvd);
    // One answer for each Browse click on f, taken in this order: the first for the temporary row,
    // the other three for the output row. A further click would call takeFirst on an empty list,
    // so clicks and answers must be added together.
    QStringList answers = {picked, "/", Path("missing"), dvd};
    TResetPathForm::ChooseFolder = [&](QWidget*, const QString&, const QString&) { return answers.takeFirst(); };
    testsupport::ModalAnswer boxes(QMessageBox::Ok);

    TResetPathForm f;
    f.ResetPathInit(257, 10, 20);
    f.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // The temporary folder is made when missing and gets the program's own subfolder.
    Browse(f, "btnTempPathEdt");
    EXPECT_TRUE(QDir(picked).exists());
    EXPECT_EQ(f.TempPathText(), picked + "/ReelpressTemp/");
    // The root folder is refused and the stored folder comes back.
    Browse(f, "btnFolderEdt");
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, "Please choose another folder.");
    EXPECT_EQ(f.OutputPathText(), "/old/dvd");
    // A folder that does not exist is refused.
    Browse(f, "btnFolderEdt");
    ASSERT_EQ(boxes.seen.size(), 2u);
    EXPECT_EQ(boxes.seen[1].text, "The folder does not exist.");
    Browse(f, "btnFolderEdt");
    EXPECT_EQ(f.OutputPathText(), dvd);
    EXPECT_EQ(Setting(u"DVDFolderOutPath"), "/old/dvd") << "nothing stored before OK";
    f.hide();

    // OK through the dialog's own modal run.
    TResetPathForm::ChooseFolder = [&](QWidget*, const QString&, const QString&) { return dvd; };
    // Has to be set up before ShowResetPathDialog, which does not return until the dialog closes.
    // The hook above now gives the same folder each time, since the list of answers is used up.
    testsupport::whenWindowShows<TResetPathForm>([](TResetPathForm* form) {
        Browse(*form, "btnFolderEdt");
        QTest::mouseClick(dynamic_cast<TRKButton*>(form->FindComponent("btn1"))->Button(), Qt::LeftButton);
    });
    // Status 1 has only the output row, so OK must store the DVD folder and leave TempPath as
    // SetUp wrote it.
    EXPECT_TRUE(ShowResetPathDialog(nullptr, 1, 0, 20));
    EXPECT_EQ(Setting(u"DVDFolderOutPath"), dvd.toStdString());
    EXPECT_EQ(Setting(u"TempPath"), "/old/temp/") << "the temporary row was not in use";

    // Closed without OK: nothing changes.
    testsupport::whenWindowShows<TResetPathForm>([](TResetPathForm* form) { form->Close(); });
    EXPECT_FALSE(ShowResetPathDialog(nullptr, 256, 5, 0));
    EXPECT_EQ(Setting(u"TempPath"), "/old/temp/");
}

TEST_F(ResetPath, AnImageFileLeavesItsFolderInTheSettings)
{
    const QString iso = Path("out/disc.iso");
    QDir().mkpath(Path("out"));
    TResetPathForm::ChooseSaveFile = [&](QWidget*, const QString& start) {
        // The dialog is offered a place inside the stored folder: "/old/iso" from the settings has
        // to arrive with a slash and may be followed by a file name.
        EXPECT_TRUE(start.startsWith("/old/iso/"));
        return iso;
    };
    TResetPathForm f;
    f.ResetPathInit(2, 0, 700);
    Browse(f, "btnFolderEdt");
    EXPECT_EQ(f.OutputPathText(), iso);
    EXPECT_EQ(Setting(u"ISOOutPath"), Path("out").toStdString()) << "stored at once";
    // Browse has already stored the folder, so the last check would pass even if ResetPathApply
    // did nothing. Another value in between proves that it writes the folder itself.
    SysConfig.WriteString(u"System", u"ISOOutPath", u"/elsewhere");
    f.ResetPathApply();
    EXPECT_EQ(Setting(u"ISOOutPath"), Path("out").toStdString()) << "the folder, not the file";
}

// The image's save dialog lists the images of a folder, nothing else.
TEST_F(ResetPath, TheImageDialogListsTheImages)
{
    QDir().mkpath(Path("mixed"));
    for (const char* name : {"a.iso", "b.ISO", "c.img", "d.txt"})
        testsupport::writeFile((Path("mixed") + "/" + name).toStdString(), "x");
    TResetPathForm f;
    f.ResetPathInit(2, 0, 700);
    // ChooseSaveFile is left as it is here, so the click opens the dialog the program itself uses.
    // The b.ISO entry shows that the filter ignores case.
    const QStringList listed = testsupport::ListedByTheDialogOf([&] { Browse(f, "btnFolderEdt"); }, Path("mixed"), 2);
    EXPECT_EQ(listed, QStringList({"a.iso", "b.ISO"}));
}

} // namespace
