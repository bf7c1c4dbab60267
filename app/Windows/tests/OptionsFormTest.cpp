// The options dialog over a settings file of the test's own: what it shows
// of [System], what OK stores and Cancel does not, the defaults, the
// folder dialog loop and the snapshot folder opened through the desktop.
#include "Folders.h"
#include "ModalAnswer.h"
#include "OptionsForm.h"
#include "RKButton.h"
#include "RKButtonEdit.h"
#include "RKComboBox.h"
#include "SysConfigs.h"
#include "WindowsTestSupport.h"
#include "WhenShown.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <sys/stat.h>

namespace {

// Chooses the folder in the file dialog by typing its path, as a user does:
// choosing it in the list would wait for the dialog's folder model, which
// reads the disk at its own pace (until then the choice is the folder shown).
void ChooseTyped(QFileDialog* files, const QString& path)
{
    // Qt's own file dialog gives its name field this object name. If it is not found, the
    // assertion leaves just this function, and the dialog stays unanswered.
    auto* name = files->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText(path);
    // accept is protected in QFileDialog but public in QDialog. The call is virtual, so the file
    // dialog's own handling of the typed path still runs.
    static_cast<QDialog*>(files)->accept();
}


std::u16string Stored(const char16_t* key)
{
    return SysConfig.ReadString(u"System", key, u"<none>");
}

std::string U8(const std::u16string& s)
{
    return QString::fromStdU16String(s).toStdString();
}

class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override { wintest::UseProgramFolder(); }
    void TearDown() override { wintest::LeaveProgramFolder(); }

    // Shows the dialog modally, runs act once it is up and answers how it closed.
    int RunModal(TOptionForm& dialog, const std::function<void(TOptionForm&)>& act)
    {
        // Set up before ShowModal, which does not return until the dialog closes. Visibility alone
        // is not enough: the window must also be exposed, so that act works on a dialog that is
        // really on the screen.
        testsupport::whenReady(
            [&] { return dialog.isVisible() && dialog.windowHandle() && dialog.windowHandle()->isExposed(); },
            [&] { act(dialog); });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        // If act leaves the dialog open, this ends it after ten seconds with mrAbort. A test that
        // expects mrOk or mrCancel then fails instead of hanging.
        QObject::connect(&watchdog, &QTimer::timeout, &dialog, [&] { dialog.SetModalResult(vcl::mrAbort); });
        watchdog.start(10000);
        return dialog.ShowModal();
    }
    static void Click(TRKButton* b) { QTest::mouseClick(b->Button(), Qt::LeftButton); }
};

TEST_F(OptionsTest, ShowsTheStoredSettingsInTheLanguageOfTheProgram)
{
    wintest::TestSettings settings("[System]\nSnapshotPath=/home/viewer/Snaps\nTempPath=/var/tmp/reel/\n"
                                   "SnapshotFormat=BMP\nUpdatePeriod=30\n");
    TOptionForm dialog;
    EXPECT_EQ(dialog.Caption(), "Options");
    EXPECT_EQ(dialog.PhotoDirEdit()->Text(), "/home/viewer/Snaps");
    EXPECT_EQ(dialog.TempPathEdit()->Text(), "/var/tmp/reel/");
    // Position 1 puts the cursor behind the leading slash of the path.
    EXPECT_EQ(dialog.PhotoDirEdit()->Field()->cursorPosition(), 1);
    EXPECT_EQ(dialog.TempPathEdit()->Field()->cursorPosition(), 1);
    EXPECT_TRUE(dialog.TempPathEdit()->ReadOnly());
    EXPECT_EQ(dialog.FormatCombo()->ItemTexts(), QStringList({"(*.jpg)", "(*.bmp)"}));
    EXPECT_EQ(dialog.FormatCombo()->ItemIndex(), 1);
    EXPECT_EQ(dialog.PeriodCombo()->ItemTexts(), QStringList({"Never", "Every Day", "Every Week", "Every Month"}));
    EXPECT_EQ(dialog.PeriodCombo()->ItemIndex(), 3);
    EXPECT_EQ(dialog.BrowseButton()->Caption(), "Open folder");
    EXPECT_EQ(dialog.TempPathEdit()->Hint(), "Choose a folder (Alt+Down)");
    EXPECT_TRUE(dialog.CancelButton()->Cancel());
}

TEST_F(OptionsTest, TheStoredPeriodAndFormatChooseTheItems)
{
    struct Case {
        const char* stored;  // nullptr: no key
        int period;
        const char* after;
    };
    // A missing or empty period is written back as 7 and shows item 2. "weekly" and -1 show item 2
    // as well but stay in the file as they are. 5 is a number without an item of its own, so
    // nothing is selected (-1), and it stays too.
    const Case periods[] = {
        {nullptr, 2, "7"}, {"", 2, "7"}, {"0", 0, "0"}, {"1", 1, "1"}, {"7", 2, "7"},
        {"30", 3, "30"}, {"weekly", 2, "weekly"}, {"-1", 2, "-1"}, {"5", -1, "5"},
    };
    for (const Case& c : periods) {
        SCOPED_TRACE(c.stored ? c.stored : "(absent)");
        // The settings must be in place before the dialog is made, because its constructor reads
        // them. Each pass makes both anew, so no value carries over from the case before.
        wintest::TestSettings settings(c.stored ? std::string("[System]\nUpdatePeriod=") + c.stored + "\n" : "");
        TOptionForm dialog;
        EXPECT_EQ(dialog.PeriodCombo()->ItemIndex(), c.period);
        // The dialog was neither shown nor closed here, so the value can come only from its
        // construction.
        EXPECT_EQ(U8(Stored(u"UpdatePeriod")), c.after) << "written at once, whatever the user does";
    }
    // Only the exact text BMP chooses the second item. Lower case "bmp" and the unknown "PNG" fall
    // to the first, as JPG does.
    const std::pair<const char*, int> formats[] = {{"JPG", 0}, {"BMP", 1}, {"bmp", 0}, {"PNG", 0}};
    for (const auto& [stored, index] : formats) {
        SCOPED_TRACE(stored);
        wintest::TestSettings settings(std::string("[System]\nSnapshotFormat=") + stored + "\n");
        TOptionForm dialog;
        EXPECT_EQ(dialog.FormatCombo()->ItemIndex(), index);
    }
}

TEST_F(OptionsTest, OkStoresTheChoicesAndMakesTheTemporaryFolder)
{
    testsupport::TempDir work;
    // The test does not make "jobs" itself, so finding the folder at the end shows that OK made
    // it.
    const QString temp = QString::fromStdString((work / "jobs").string()) + "/";
    wintest::TestSettings settings("[System]\nSnapshotPath=/home/viewer/Snaps\nTempPath=" + temp.toStdString() +
                                   "\nSnapshotFormat=JPG\nUpdatePeriod=7\n");
    TOptionForm dialog;
    const int result = RunModal(dialog, [](TOptionForm& d) {
        // Both choices differ from the stored JPG and 7, so BMP and 1 in the file can only come
        // from OK. The two paths are left alone and must come back unchanged.
        d.FormatCombo()->SetItemIndex(1);
        d.PeriodCombo()->SetItemIndex(1);
        Click(d.OkButton());
    });
    EXPECT_EQ(result, vcl::mrOk);
    EXPECT_EQ(U8(Stored(u"SnapshotFormat")), "BMP");
    EXPECT_EQ(U8(Stored(u"UpdatePeriod")), "1");
    EXPECT_EQ(U8(Stored(u"SnapshotPath")), "/home/viewer/Snaps");
    EXPECT_EQ(QString::fromStdU16String(Stored(u"TempPath")), temp);
    EXPECT_TRUE(QDir(temp).exists());
}

TEST_F(OptionsTest, ASettingsFileThatCannotBeWrittenIsToldAndTheDialogStays)
{
    testsupport::TempDir dir;
    // SysConfig is shared by the whole test program, so it is copied here and put back once the
    // dialog has closed.
    const TConfig saved = SysConfig;
    // The folder "missing" is not made, so the settings file cannot be created in it.
    SysConfig.Init(QString::fromStdString((dir / "missing" / "Reelpress.ini").string()).toStdU16String());
    testsupport::ModalAnswer answer(QMessageBox::Ok);
    TOptionForm dialog;  // the period's first write fails too: the dialog opens all the same
    EXPECT_EQ(dialog.PeriodCombo()->ItemIndex(), 2);
    const int result = RunModal(dialog, [&](TOptionForm& d) {
        Click(d.OkButton());
        // Exactly one box: the write that failed while the dialog was being made was not reported,
        // and the one at OK was. A failed assertion leaves just this lambda, so Cancel is not
        // clicked and the watchdog closes the dialog.
        ASSERT_EQ(answer.seen.size(), 1u);
        EXPECT_EQ(answer.seen[0].caption, "Reelpress Studio");
        EXPECT_TRUE(answer.seen[0].text.startsWith("Unable to write to ")) << answer.seen[0].text.toStdString();
        EXPECT_EQ(answer.seen[0].icon, QMessageBox::Warning);
        EXPECT_TRUE(d.isVisible());
        Click(d.CancelButton());
    });
    SysConfig = saved;
    EXPECT_EQ(result, vcl::mrCancel);
}

TEST_F(OptionsTest, DefaultShowsTheDefaultsAndCancelStoresNothing)
{
    // The file is compared byte for byte at the end. UpdatePeriod has to be in it, since a missing
    // one would be filled in as soon as the dialog is made.
    const std::string ini = "[System]\nName=Reelpress\nSnapshotPath=/home/viewer/Snaps\nTempPath=/var/tmp/reel/\n"
                            "SnapshotFormat=JPG\nUpdatePeriod=30\n";
    wintest::TestSettings settings(ini);
    TOptionForm dialog;
    const int result = RunModal(dialog, [](TOptionForm& d) {
        Click(d.DefaultButton());
        EXPECT_EQ(d.PhotoDirEdit()->Text(), QString::fromStdString(GetMyDocumentsFolder()) + "Reelpress/Snapshot");
        // The user's own, never the temporary folder all users share.
        EXPECT_EQ(d.TempPathEdit()->Text(), QString::fromStdString(UserCacheFolder()) + "/ReelpressTemp/");
        // Items 1 and 2 differ from the stored JPG (item 0) and 30 (item 3), so the Default button
        // must have set them.
        EXPECT_EQ(d.FormatCombo()->ItemIndex(), 1);
        EXPECT_EQ(d.PeriodCombo()->ItemIndex(), 2);
        // Escape has to act as Cancel: the defaults are on show by now, and none of them may reach
        // the file.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    EXPECT_EQ(result, vcl::mrCancel);
    EXPECT_EQ(testsupport::readFile(settings.Path()), ini);
}

TEST_F(OptionsTest, ShowOptionsDialogAnswersWhetherItClosedWithOk)
{
    wintest::TestSettings settings("[System]\nUpdatePeriod=7\n");
    const std::pair<const char*, bool> cases[] = {{"btnOK", true}, {"btnCancel", false}};
    for (const auto& [button, answer] : cases) {
        SCOPED_TRACE(button);
        // ShowOptionsDialog makes its own dialog and blocks until it closes, so the click has to
        // be arranged before the call.
        testsupport::whenWindowShows<TOptionForm>([button = button](TOptionForm* shown) {
            Click(qobject_cast<TRKButton*>(shown->FindComponent(button)->Object()));
        });
        EXPECT_EQ(ShowOptionsDialog(nullptr), answer);
    }
}

TEST_F(OptionsTest, TheFolderButtonsPickAnExistingFolderForTheJobsAndTheSnapshots)
{
    testsupport::TempDir work;
    const QString chosen = QString::fromStdString(work.path().string());
    struct Case {
        const char* edit;
        QString shown;
    };
    // For the jobs, "/ReelpressTemp/" is added to the chosen folder, so they get a folder of their
    // own below it. The snapshot folder is taken just as chosen.
    const Case cases[] = {{"beTemppath", chosen + "/ReelpressTemp/"}, {"bePhotoDir", chosen}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        wintest::TestSettings settings("[System]\nName=Reelpress\nTempPath=/var/tmp/reel/\nSnapshotPath=/srv/snaps\n");
        TOptionForm dialog;
        const int result = RunModal(dialog, [&](TOptionForm& d) {
            // The click below does not return until the folder dialog has closed, so its answer is
            // arranged first. Until that dialog opens, the active modal widget is the options
            // dialog; the cast then gives null and the wait goes on.
            testsupport::whenReady([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); }, [&] {
                auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                EXPECT_EQ(files->windowTitle(), "Select a folder");
                ChooseTyped(files, chosen);
            });
            auto* edit = qobject_cast<TRKButtonEdit*>(d.FindComponent(c.edit)->Object());
            // The click must land on the button inside the edit, not on its text, to open the
            // folder dialog.
            QTest::mouseClick(edit, Qt::LeftButton, {}, edit->ButtonRect().center());
            EXPECT_EQ(edit->Text(), c.shown);
            Click(d.CancelButton());
        });
        EXPECT_EQ(result, vcl::mrCancel);
        // The new folder was shown in the edit, but Cancel followed, so the file keeps the old
        // paths.
        EXPECT_EQ(U8(Stored(u"TempPath")), "/var/tmp/reel/");
        EXPECT_EQ(U8(Stored(u"SnapshotPath")), "/srv/snaps");
    }
}

// "Open folder" opens only a folder, through the desktop; anything else,
// and a folder nothing can show, is told.
TEST_F(OptionsTest, OpenFolderOpensOnlyAFolderThroughTheDesktopAndTellsWhatItCannot)
{
    testsupport::TempDir snaps;
    testsupport::writeFile(snaps / "run.sh", "#!/bin/sh\n");
    const QString folder = QString::fromStdString(snaps.path().string());
    const QString missing = "The folder does not exist or cannot be written to.";
    const QString noFileManager = "No file manager could be started to show the folder:\n" + folder;
    struct Case {
        QString stored;
        bool desktop;  // the desktop can show folders
        QStringList opened;
        QString told;
    };
    // A file, a program, a missing folder and an empty path all get the same message and open
    // nothing. The second case differs from the first only in the desktop, so its message is about
    // the file manager and not the folder.
    const Case cases[] = {
        {folder, true, {QUrl::fromLocalFile(folder).toString()}, {}},
        {folder, false, {}, noFileManager},
        {folder + "/run.sh", true, {}, missing},  // a file is never started or opened
        {"/bin/sh", true, {}, missing},
        {folder + "/missing", true, {}, missing},
        {"", true, {}, missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        wintest::TestSettings settings("[System]\nSnapshotPath=" + c.stored.toStdString() + "\n");
        wintest::UrlRecorder desktop;
        const QByteArray path = qgetenv("PATH");
        testsupport::TempDir nothing;
        // With a desktop, the recorder receives the file links in place of a real program. Without
        // one, PATH names an empty folder, so no file manager can be found by its name.
        if (c.desktop)
            QDesktopServices::setUrlHandler("file", &desktop, "Open");
        else
            qputenv("PATH", QByteArray::fromStdString(nothing.path().string()));
        testsupport::ModalAnswer boxes(QMessageBox::Ok);
        TOptionForm dialog;
        dialog.Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_EQ(dialog.BrowseButton()->Caption(), "Open folder");
        Click(dialog.BrowseButton());
        // The handler is removed before the recorder goes out of scope at the end of the pass.
        // PATH is put back before the checks, because a failed assertion there returns from the
        // test at once.
        QDesktopServices::unsetUrlHandler("file");
        qputenv("PATH", path);
        EXPECT_EQ(desktop.urls, c.opened);
        if (c.told.isEmpty()) {
            EXPECT_TRUE(boxes.seen.empty());
        } else {
            ASSERT_EQ(boxes.seen.size(), 1u);
            EXPECT_EQ(boxes.seen[0].text, c.told);
        }
    }
}

// A temporary folder in which nothing can be written (here below /proc) is
// refused when chosen, the folder dialog coming back, and at OK; so is one
// no job could work in, with the reason.
TEST_F(OptionsTest, ATemporaryFolderThatTakesNoFilesIsRefusedWhenChosenAndAtOk)
{
    const QString refused = "The folder does not exist or cannot be written to.";
    wintest::TestSettings settings("[System]\nName=Reelpress\nTempPath=/var/tmp/reel/\n");
    testsupport::TempDir open;
    // chmod sets the mode exactly, whatever the umask is, so the message tested below can be
    // expected to name 0777.
    chmod(open.path().c_str(), 0777);
    testsupport::ModalAnswer boxes(QMessageBox::Ok);
    TOptionForm dialog;
    int dialogsShown = 0;
    RunModal(dialog, [&](TOptionForm& d) {
        // The folder dialog: /proc first, then cancelled when it comes back.
        QTimer poll;
        // One timer serves both folder dialogs, since the second opens while the click below is
        // still running. It keeps firing inside their nested event loops, every 20 ms.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // The shown folder dialog not answered yet, whichever window
            // the application counts as its modal one.
            QFileDialog* files = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<QFileDialog*>(w); f && f->isVisible() && !f->property("answered").toBool())
                    files = f;
            if (!files)
                return;
            // Marked before it is answered, so that a tick arriving during the answer, or before
            // the dialog has gone, does not count and answer it a second time.
            files->setProperty("answered", true);
            if (++dialogsShown == 1) {
                ChooseTyped(files, "/proc");
            } else {
                static_cast<QDialog*>(files)->reject();
            }
        });
        poll.start(20);
        auto* edit = d.TempPathEdit();
        // Returns after both folder dialogs are done: the first names /proc and is refused, the
        // second is cancelled. The edit must then still show the folder it began with.
        QTest::mouseClick(edit, Qt::LeftButton, {}, edit->ButtonRect().center());
        poll.stop();
        EXPECT_EQ(dialogsShown, 2) << "the dialog comes back after the refusal";
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].text, refused);
        EXPECT_EQ(edit->Text(), "/var/tmp/reel/");

        // A stored folder of that kind is refused at OK; the dialog stays.
        edit->SetText("/proc/ReelpressTemp/");
        // Text set directly in the edit has not passed the check made when choosing, so OK has to
        // make its own.
        Click(d.OkButton());
        ASSERT_EQ(boxes.seen.size(), 2u);
        EXPECT_EQ(boxes.seen[1].text, refused);
        EXPECT_TRUE(d.isVisible());
        // So is one anyone may write into, with its owner and mode.
        edit->SetText(QString::fromStdString(open.path().string()) + "/");
        Click(d.OkButton());
        ASSERT_EQ(boxes.seen.size(), 3u);
        EXPECT_TRUE(boxes.seen[2].text.contains(" with mode 0777: ")) << boxes.seen[2].text.toStdString();
        EXPECT_TRUE(d.isVisible());
        Click(d.CancelButton());
    });
    // Two refused OKs and a Cancel must leave the stored folder as it was.
    EXPECT_EQ(U8(Stored(u"TempPath")), "/var/tmp/reel/");
}

TEST_F(OptionsTest, LooksAsItsReference)
{
    // All four settings are fixed, because the paths and items shown are part of the picture
    // compared below.
    wintest::TestSettings settings("[System]\nSnapshotPath=/home/viewer/Pictures/Snapshots\n"
                                   "TempPath=/home/viewer/.cache/ReelpressTemp/\nSnapshotFormat=JPG\nUpdatePeriod=7\n");
    TOptionForm dialog;
    dialog.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const RECT client = dialog.ClientRect();
    EXPECT_EQ(client.right - client.left, 463);
    EXPECT_EQ(client.bottom - client.top, 331);
    EXPECT_TRUE(wintest::MatchesReference(wintest::Look(dialog), "options"));
}

} // namespace
