// The output page: the disc estimate and its labels, the volume label and
// copies fields, the burner list and disc check through the disc library,
// and the checks of the start button.
#include "MainTestKeys.h"
#include "MainTestSupport.h"

#include "MessageBoxes.h"
#include "ModalAnswer.h"
#include "SettingsNotice.h"

#include "QZ_DiscScribe.h"
#include "QZ_Timeline.h"
#include "RKButton.h"
#include "RKButtonEdit.h"
#include "RKCheckBox.h"
#include "RKComboBox.h"
#include "RKEdit.h"
#include "RKGaugeBar.h"
#include "RKGroupBox.h"
#include "RKLabel.h"
#include "RKSpinEdit.h"
#include "WinMessages.h"

#include <QClipboard>
#include <QDesktopServices>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

// Takes the desktop's opening of file addresses: records them.
class FolderOpenings : public QObject {
    Q_OBJECT
public:
    FolderOpenings() { QDesktopServices::setUrlHandler("file", this, "Open"); }
    ~FolderOpenings() override { QDesktopServices::unsetUrlHandler("file"); }
    QStringList urls;
public slots:
    void Open(const QUrl& url) { urls << url.toLocalFile(); }
};

namespace {

using namespace std::chrono_literals;
using maintest::English;

// The main window with every outside dialog of the output page recorded.
class OutputPageTest : public maintest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        form->MessageBox = [this](const QString& text, const QString&, uint32_t) {
            boxes << text;
            return boxAnswer;
        };
        form->ResetPathDialog = [this](int status, double tempNeed, double outputNeed) {
            resetPaths.push_back({status, tempNeed, outputNeed});
            return false;
        };
        form->ShowMissingFiles = [this](const QStringList& files, const QString&) { missing << files; };
        form->RunConverter = [this](std::vector<TimelineDocument*> docs, int64_t bytes, int copies,
                                    const TBurnInfo& info) {
            jobs.push_back({std::move(docs), bytes, copies, info});
            return true;
        };
        const auto temp = home.home() / ".cache" / "work";
        std::filesystem::create_directories(temp);
        SysConfig.WriteString(u"System", u"TempPath", win::ToUtf16(temp.string() + "/"));
        form->ShowPage(mpOutput, true);
    }
    void Click(TRKRadioButton* rb) { QTest::mouseClick(rb->Button(), Qt::LeftButton); }
    // A clip of that many seconds in the first titleset, so that a start has
    // something to make (the job itself is recorded, not run).
    void AddClip(double seconds)
    {
        const auto clip = home.home() / "clip.mkv";
        std::ofstream(clip) << "x";
        TimelineClip* c = TCCreate(kClipVideo);
        TCSetFileName(c, win::ToUtf16(clip.string()).c_str());
        TCSetBeginTime(c, 0, seconds);
        TCSetPhysicalLength(c, seconds);
        TTInsertClipIndex(TDGetTrack(GetTimelineDoc(form->Timelines[0]), kTrackMainVideo, 0), c, -1);
        TCRelease(c);
    }
    void PressStart() { QTest::mouseClick(form->btnStart, Qt::LeftButton); }
    // A folder of the home the (normal) user may read but not write.
    std::filesystem::path LockedFolder()
    {
        const auto locked = home.home() / "Locked";
        std::filesystem::create_directories(locked);
        std::filesystem::permissions(locked, std::filesystem::perms(0555), std::filesystem::perm_options::replace);
        return locked;
    }
    // Waits for what the start brings (the job start, the burner answers,
    // all posted) to have come, then lets anything that would follow it
    // arrive, for the checks that nothing more comes.
    bool Settle(const std::function<bool()>& came = [] { return true; })
    {
        const bool ok = testsupport::pumpUntil(came);
        testsupport::pumpUntil([] { return false; }, 300ms);
        return ok;
    }

    struct ResetPath {
        int status;
        double tempNeed, outputNeed;
    };
    struct Job {
        std::vector<TimelineDocument*> docs;
        int64_t bytes;
        int copies;
        TBurnInfo info;
    };
    QStringList boxes;
    int boxAnswer = IDOK;
    std::vector<ResetPath> resetPaths;
    QStringList missing;
    std::vector<Job> jobs;
};

TEST_F(OutputPageTest, TheTimeLabelShowsTheDiscMinutesOfEachQualityAndDiscType)
{
    struct Case {
        int discType, quality, minutes;
    };
    const Case cases[] = {{0, 0, 122}, {0, 1, 83}, {0, 2, 62}, {1, 0, 221}, {1, 1, 151}, {1, 2, 112}};
    for (const Case& c : cases) {
        form->cbDVDType->SetItemIndex(c.discType);
        form->cbVideoquality->SetItemIndex(c.quality);
        form->cbDVDTypeChange();
        EXPECT_EQ(form->lblTimerInfo->Caption(),
                  QStringLiteral("0/%1 ").arg(c.minutes) + English(u"LBL_Time_Tag"))
            << c.discType << " " << c.quality;
    }
}

TEST_F(OutputPageTest, OneHourAtTheFirstQualityFillsTheGaugeTo2250MB)
{
    form->cbDVDType->SetItemIndex(0);
    form->cbVideoquality->SetItemIndex(0);
    // The menu music counts into the program's length, and the bytes asked
    // of the converting window follow from it.
    form->MenuMusicLength = 3600;
    form->RefreshUsageGauge();
    EXPECT_EQ(form->gbDVDVolume->Position(), 2250);
    EXPECT_TRUE(form->lblTimerInfo->Caption().startsWith(QStringLiteral("60/122 ")));
    EXPECT_DOUBLE_EQ(form->TotalProgramSeconds(), 3600);
    EXPECT_EQ(TMainForm::JobBytesNeeded(form->TotalProgramSeconds(), 0), int64_t(3600) * 5120 * 1024 / 8);
    // A higher quality index asks for more room.
    EXPECT_LT(TMainForm::JobBytesNeeded(3600, 0), TMainForm::JobBytesNeeded(3600, 2));
}

// The space an image needs is the program's length at the quality's
// estimate rate; twice that when the image goes onto the file system of the
// temporary folder, which holds the DVD folder while the image is written.
TEST_F(OutputPageTest, TheNeededSpaceFollowsTheEstimateRateAndDoublesBesideTheTemporaryFolder)
{
    const std::filesystem::path elsewhere = "/dev/shm";
    struct stat home_ {}, other {};
    if (::stat(home.home().c_str(), &home_) != 0 || ::stat(elsewhere.c_str(), &other) != 0 ||
        home_.st_dev == other.st_dev)
        GTEST_SKIP() << "no second file system at " << elsewhere;
    form->MenuMusicLength = 64;
    Click(form->rbISO);
    struct Case {
        std::filesystem::path folder;
        int quality;
        const char* needed;
    };
    // 64 s x 5120 kbit/s = 40 MB; 64 s x 10112 kbit/s = 79 MB.
    const Case cases[] = {{elsewhere, 0, "40.00M"},
                          {home.home(), 0, "80.00M"},
                          {elsewhere, 2, "79.00M"},
                          {home.home(), 2, "158.00M"}};
    for (const Case& c : cases) {
        form->cbVideoquality->SetItemIndex(c.quality);
        form->edtISOFileName->SetText(QString::fromStdString((c.folder / "disc.iso").string()));
        form->RefreshSpaceLabels();
        EXPECT_EQ(form->lblISONeedDisk->Caption(), QLatin1String(c.needed)) << c.folder << " " << c.quality;
    }
}

TEST_F(OutputPageTest, TheVolumeLabelTakesOnlyLettersDigitsAndSpacesUpTo32)
{
    TRKEdit* edit = form->edtLV;
    EXPECT_EQ(edit->Text(), QStringLiteral("My DVD"));
    edit->Field()->setFocus();
    edit->Field()->end(false);
    QTest::keyClicks(edit->Field(), QStringLiteral("-_!"));
    QTest::sendKeyEvent(QTest::Click, edit->Field(), Qt::Key_Eacute, QStringLiteral("é"), Qt::NoModifier);
    EXPECT_EQ(edit->Text(), QStringLiteral("My DVD"));
    QTest::keyClicks(edit->Field(), QStringLiteral(" 2 x"));
    EXPECT_EQ(edit->Text(), QStringLiteral("My DVD 2 x"));
    edit->SetText({});
    QTest::keyClicks(edit->Field(), QString(40, QLatin1Char('a')));
    EXPECT_EQ(edit->Text(), QString(32, QLatin1Char('a')));
}

// "Vacances à Nice" typed: the "à" is refused, and the hint beside the field
// says what a label holds; pasted text keeps only those characters too.
TEST_F(OutputPageTest, ACharacterALabelCannotHoldIsRefusedWithAHint)
{
    TRKEdit* edit = form->edtLV;
    auto* hint = C<TRKLabel>("lblLVInfo");
    ASSERT_NE(hint, nullptr);
    EXPECT_FALSE(hint->Visible());
    edit->SetText({});
    edit->Field()->setFocus();
    QTest::keyClicks(edit->Field(), QStringLiteral("Vacances "));
    EXPECT_FALSE(hint->Visible()) << "nothing refused yet";
    QTest::sendKeyEvent(QTest::Click, edit->Field(), Qt::Key_Agrave, QStringLiteral("à"), Qt::NoModifier);
    EXPECT_TRUE(hint->isVisible()) << "the refusal is told as it happens";
    QTest::keyClicks(edit->Field(), QStringLiteral(" Nice"));
    EXPECT_EQ(edit->Text(), QStringLiteral("Vacances  Nice"));
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->Caption(), English(u"INF_VolumeLabelChars"));

    hint->SetVisible(false);
    edit->SetText({});
    QApplication::clipboard()->setText(QStringLiteral("Été 2024!"));
    QTest::keyClick(edit->Field(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->Text(), QStringLiteral("t 2024"));
    EXPECT_TRUE(hint->isVisible());
}

// The lowest rate (the first item, the default) plays longest; every item
// names the minutes a disc of the chosen type holds at its rate, as the time
// label does when it is chosen. Chosen by keyboard, as a user would.
TEST_F(OutputPageTest, TheQualityItemsSayHowLongADiscPlaysAtTheirRates)
{
    struct Case {
        int discType;
        int minutes[3];
    };
    const Case cases[] = {{0, {122, 83, 62}}, {1, {221, 151, 112}}};
    QComboBox* type = form->cbDVDType->ComboWidget();
    QComboBox* quality = form->cbVideoquality->ComboWidget();
    for (const Case& c : cases) {
        type->setFocus();
        QTest::keyClick(type, c.discType == 0 ? Qt::Key_Home : Qt::Key_End);
        ASSERT_EQ(form->cbDVDType->ItemIndex(), c.discType);
        const QStringList names = form->cbVideoquality->ItemTexts();
        ASSERT_EQ(names.size(), 3);
        EXPECT_EQ(names[0], QStringLiteral("Long play (%1 min)").arg(c.minutes[0]));
        EXPECT_EQ(names[1], QStringLiteral("Standard (%1 min)").arg(c.minutes[1]));
        EXPECT_EQ(names[2], QStringLiteral("Best quality (%1 min)").arg(c.minutes[2]));
        quality->setFocus();
        QTest::keyClick(quality, Qt::Key_Home);
        for (int i = 0; i < 3; ++i) {
            if (i > 0)
                QTest::keyClick(quality, Qt::Key_Down);
            ASSERT_EQ(form->cbVideoquality->ItemIndex(), i);
            EXPECT_TRUE(form->lblTimerInfo->Caption().startsWith(QStringLiteral("0/%1 ").arg(c.minutes[i])))
                << form->lblTimerInfo->Caption().toStdString();
            EXPECT_EQ(form->cbVideoquality->ComboText(), names[i]);
        }
    }
}

TEST_F(OutputPageTest, TheImageOptionsLookFinished)
{
    EXPECT_TRUE(maintest::MatchesReference(maintest::ImageOptionsLook(*form), "page-output-image"));
}

TEST_F(OutputPageTest, CopiesOutsideOneToAHundredPutTheLastNumberBack)
{
    TRKSpinEdit* copies = form->SEdtBurnTime;
    copies->SetText(QStringLiteral("5"));
    EXPECT_EQ(form->Copies(), 5);
    for (const char* bad : {"0", "101", "007", "-3", "x"}) {
        copies->SetText(QString::fromLatin1(bad));
        EXPECT_EQ(copies->Text(), QStringLiteral("5")) << bad;
        EXPECT_EQ(form->Copies(), 5) << bad;
    }
    copies->SetText(QStringLiteral("100"));
    EXPECT_EQ(form->Copies(), 100);
}

TEST_F(OutputPageTest, EachOutputKindShowsItsOwnGroup)
{
    Click(form->rbDVDFolder);
    EXPECT_TRUE(form->gbDVDFolder->Visible());
    EXPECT_FALSE(form->gbDVDOptions->Visible());
    // The folder defaults to the documents folder's DVD folder, made.
    const QString folder = form->beDVDOutDir->Text();
    EXPECT_TRUE(folder.endsWith(QStringLiteral("/Documents/Reelpress/DVD"))) << folder.toStdString();
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(form->lblDVDSpareDisk->Caption().endsWith('M'));

    Click(form->rbISO);
    EXPECT_TRUE(form->gbISOOptions->Visible());
    EXPECT_FALSE(form->gbDVDFolder->Visible());
    EXPECT_TRUE(form->edtISOFileName->Text().endsWith(QStringLiteral(".iso")));

    Click(form->rbDVD);
    EXPECT_TRUE(form->gbDVDOptions->Visible());
    EXPECT_FALSE(form->gbISOOptions->Visible());
}

// By keyboard alone: each radio group is one tab stop, and the arrows
// choose within it as a click does (the output kind shows its group).
TEST_F(OutputPageTest, TheArrowsChooseWithinEachRadioGroup)
{
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    auto checked = [](std::initializer_list<TRKRadioButton*> group) {
        QStringList on;
        for (TRKRadioButton* r : group)
            if (r->Checked())
                on << r->objectName();
        return on.join(',');
    };
    ASSERT_TRUE(maintest::TabTo("rbDVD"));
    const struct {
        Qt::Key key;
        const char* focused;
        vcl::TControl* shown;
    } steps[] = {
        {Qt::Key_Right, "rbDVDFolder", form->gbDVDFolder},
        {Qt::Key_Down, "rbISO", form->gbISOOptions},
        {Qt::Key_Right, "rbDVD", form->gbDVDOptions},
        {Qt::Key_Left, "rbISO", form->gbISOOptions},
        {Qt::Key_Up, "rbDVDFolder", form->gbDVDFolder},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.focused);
        maintest::Press(s.key);
        EXPECT_EQ(maintest::FocusedControlName(), s.focused);
        EXPECT_EQ(checked({form->rbDVD, form->rbDVDFolder, form->rbISO}), s.focused);
        EXPECT_TRUE(s.shown->Visible()) << "as a click on it";
    }
    for (auto [first, second] : {std::pair{"rbNTSC", "rbPAL"}, std::pair{"rb43", "rb169"}}) {
        SCOPED_TRACE(first);
        ASSERT_TRUE(maintest::TabTo(first)) << "the next group is the next tab stop";
        maintest::Press(Qt::Key_Right);
        EXPECT_EQ(maintest::FocusedControlName(), second);
        maintest::PressTab();
        EXPECT_NE(maintest::FocusedControlName(), first) << "Tab leaves the group";
    }
    EXPECT_EQ(checked({form->rbNTSC, form->rbPAL}), "rbPAL");
    EXPECT_EQ(checked({form->rb43, form->rb169}), "rb169");
}

// With the settings' disk full, choosing the DVD folder neither ends the
// program nor loses the choice: the folder shows and is what the settings
// answer, the user is told once what could not be saved and why, and the
// settings file keeps what it had.
TEST_F(OutputPageTest, ASettingsWriteOnAFullDiskIsToldOnceAndTheChoiceIsKept)
{
    if (testsupport::smallDisk().empty())
        return testsupport::runOnSmallDisk(home.home(), "64k");
    const std::filesystem::path disk = testsupport::smallDisk();
    const std::filesystem::path file = disk / "reelpress.ini";
    const std::string stored = "[System]\nFullName=Norvale Reelpress Studio\nname=Reelpress\n";
    testsupport::writeFile(file, stored);
    SysConfig.Init(win::ToUtf16(file.string()));
    settingsnotice::Install();
    {
        const int fd = ::open((disk / "filler").c_str(), O_WRONLY | O_CREAT, 0600);
        const std::string block(4096, 'x');
        while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
    }
    testsupport::ModalAnswer answer(QMessageBox::Ok);
    Click(form->rbDVDFolder);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !answer.seen.empty(); })) << "nothing was told";
    const QString folder = form->beDVDOutDir->Text();
    EXPECT_TRUE(folder.endsWith(QStringLiteral("/Documents/Reelpress/DVD"))) << folder.toStdString();
    EXPECT_EQ(QString::fromStdU16String(SysConfig.ReadString(u"System", u"DVDFolderOutPath", u"")), folder);
    EXPECT_TRUE(answer.seen[0].text.startsWith(QString::fromStdString(
        "Your settings could not be saved in " + file.string() + ". No space left on device.\n")))
        << answer.seen[0].text.toStdString();
    EXPECT_EQ(answer.seen[0].icon, QMessageBox::Warning);

    Click(form->rbISO);
    Click(form->rbDVDFolder);
    Settle();
    EXPECT_EQ(form->beDVDOutDir->Text(), folder);
    EXPECT_EQ(answer.seen.size(), 1u);
    EXPECT_EQ(testsupport::readFile(file), stored);
}

TEST_F(OutputPageTest, TheFolderDialogRefusesTheRootAndMissingFolders)
{
    Click(form->rbDVDFolder);
    const QString before = form->beDVDOutDir->Text();
    const QString picked = QString::fromStdString((home.home() / "Videos").string());
    std::filesystem::create_directories(home.home() / "Videos");
    QStringList answers = {QStringLiteral("/no/such/folder"), QStringLiteral("/")};
    form->ChooseFolder = [&](const QString&, const QString&) { return answers.takeFirst(); };
    form->beDVDOutDirButtonClick();
    EXPECT_EQ(boxes, QStringList({English(u"INF_Folder_UnExists"), English(u"INF_InvalidFolder")}));
    EXPECT_EQ(form->beDVDOutDir->Text(), before);

    answers = {picked};
    form->beDVDOutDirButtonClick();
    EXPECT_EQ(form->beDVDOutDir->Text(), picked);
    EXPECT_EQ(QString::fromStdU16String(SysConfig.ReadString(u"System", u"DVDFolderOutPath", u"")), picked);
}

// The folder and image fields' own buttons look like buttons (a folder on
// them, a hint) and choose by mouse or by Alt+Down from the keyboard; the
// buttons beside them open the folder and say so when nothing can show it.
TEST_F(OutputPageTest, TheFieldButtonsChooseAndTheOpenFolderButtonsOpenOrTell)
{
    const QString picked = QString::fromStdString((home.home() / "Videos").string());
    std::filesystem::create_directories(home.home() / "Videos");
    QStringList asked;
    form->ChooseFolder = [&](const QString& title, const QString&) {
        asked << title;
        return picked;
    };
    form->ChooseSaveFile = [&](const QString&, const QString& filter, const QString&) {
        asked << filter;
        return picked + "/holiday";
    };
    struct Case {
        TRKRadioButton* kind;
        TRKButtonEdit* field;
        const char* openButton;
        const char16_t* hint;
        QString chosen, asked, opened;
    };
    const Case cases[] = {
        {form->rbDVDFolder, form->beDVDOutDir, "btnDVDOutDir", u"HINT_ChooseFolder", picked,
         English(u"INF_Select_Folder"), picked},
        {form->rbISO, form->edtISOFileName, "btnISOOutDir", u"HINT_ChooseISOFile", picked + "/holiday.iso",
         QStringLiteral("ISO File(*.iso)|*.iso"), picked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.openButton);
        Click(c.kind);
        EXPECT_EQ(c.field->SkinName(), QStringLiteral("FolderEdit"));
        EXPECT_TRUE(c.field->ButtonCaption().isEmpty()) << "a folder glyph, not a text";
        EXPECT_EQ(c.field->Hint(), English(c.hint));
        // By mouse on the button.
        asked.clear();
        c.field->SetText(QStringLiteral("/elsewhere/x"));
        QTest::mouseClick(c.field, Qt::LeftButton, {}, c.field->ButtonRect().center());
        EXPECT_EQ(asked, QStringList{c.asked});
        EXPECT_EQ(c.field->Text(), c.chosen);
        // By keyboard.
        asked.clear();
        c.field->SetText(QStringLiteral("/elsewhere/x"));
        c.field->Field()->setFocus();
        QTest::keyClick(c.field->Field(), Qt::Key_Down, Qt::AltModifier);
        EXPECT_EQ(asked, QStringList{c.asked});
        EXPECT_EQ(c.field->Text(), c.chosen);

        auto* open = C<TRKButton>(c.openButton);
        EXPECT_EQ(open->Caption(), English(u"BTN_DVDOutDir_Caption"));
        {
            FolderOpenings desktop;
            QTest::mouseClick(open->Button(), Qt::LeftButton);
            EXPECT_EQ(desktop.urls, QStringList{c.opened});
            EXPECT_TRUE(boxes.isEmpty());
        }
        // Nothing on this machine can show a folder: the user is told.
        const QByteArray path = qgetenv("PATH");
        testsupport::TempDir nothing;
        qputenv("PATH", QByteArray::fromStdString(nothing.path().string()));
        QTest::mouseClick(open->Button(), Qt::LeftButton);
        qputenv("PATH", path);
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0], English(u"INF_NoFileManager") + "\n" + c.opened);
        boxes.clear();
    }
}

TEST_F(OutputPageTest, LowSpaceOpensTheResetPathDialogAndNothingStarts)
{
    // Far more program than any file system holds.
    form->MenuMusicLength = 1e9;
    Click(form->rbDVDFolder);
    const QString folder = form->beDVDOutDir->Text();
    PressStart();
    ASSERT_TRUE(Settle([&] { return !resetPaths.empty(); }));
    ASSERT_EQ(resetPaths.size(), 1u);
    EXPECT_NE(resetPaths[0].status & 0xFFFF, 0);
    EXPECT_GT(resetPaths[0].tempNeed, 1e6);
    EXPECT_TRUE(jobs.empty());
    EXPECT_EQ(form->beDVDOutDir->Text(), folder);

    Click(form->rbISO);
    PressStart();
    ASSERT_TRUE(Settle([&] { return resetPaths.size() >= 2; }));
    EXPECT_EQ(resetPaths.size(), 2u);
    EXPECT_EQ(resetPaths[1].status & 0xFF, 2);
    EXPECT_TRUE(jobs.empty());
    // The image field holds an image file name in the stored image folder.
    const QString iso = form->edtISOFileName->Text();
    EXPECT_TRUE(iso.endsWith(QStringLiteral(".iso")));
    EXPECT_TRUE(iso.startsWith(QString::fromStdU16String(SysConfig.ReadString(u"System", u"ISOOutPath", u"")) + '/'))
        << iso.toStdString();
}

// A temporary folder where nothing can be written has no room: the reset-
// path dialog shows and nothing starts; once the user chose a folder with
// room there, the next Start goes on (here to find there is nothing to make).
TEST_F(OutputPageTest, TheNextStartGoesOnOnceTheResetPathDialogFoundRoom)
{
    const auto good = home.home() / ".cache" / "work";
    SysConfig.WriteString(u"System", u"TempPath", u"/proc/ReelpressTemp/");
    form->MenuMusicLength = 60;
    form->ResetPathDialog = [&](int status, double tempNeed, double outputNeed) {
        resetPaths.push_back({status, tempNeed, outputNeed});
        SysConfig.WriteString(u"System", u"TempPath", win::ToUtf16(good.string() + "/"));
        return true;
    };
    Click(form->rbDVDFolder);
    PressStart();
    ASSERT_TRUE(Settle([&] { return !resetPaths.empty(); }));
    ASSERT_EQ(resetPaths.size(), 1u);
    EXPECT_EQ(resetPaths[0].status & 0x100, 0x100) << "the temporary folder lacks room";
    EXPECT_TRUE(boxes.isEmpty()) << "the job never starts from the dialog";
    PressStart();
    ASSERT_TRUE(Settle([&] { return !boxes.isEmpty(); }));
    EXPECT_EQ(resetPaths.size(), 1u);
    EXPECT_EQ(boxes, QStringList{English(u"INF_NOResource")}) << "the next start went on";
}

// A made image keeps its file: the next job's image gets a fresh name.
TEST_F(OutputPageTest, AFinishedImageJobLeavesAFreshNameForTheNext)
{
    AddClip(5);
    Click(form->rbISO);
    const QString first = QString::fromStdString((home.home() / "first.iso").string());
    form->edtISOFileName->SetText(first);
    PressStart();
    ASSERT_TRUE(Settle([&] { return !jobs.empty(); }));
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(QString::fromStdU16String(jobs[0].info.ISOFile), first);
    const QString next = form->edtISOFileName->Text();
    EXPECT_NE(next, first);
    EXPECT_TRUE(next.endsWith(QStringLiteral(".iso"))) << next.toStdString();
}

// A folder that cannot be made stops the start with a message naming the
// folder and the system's cause; one that can be made is, before any job.
TEST_F(OutputPageTest, AnOutputFolderThatCannotBeMadeStopsTheStartAndOneThatCanIsMade)
{
    AddClip(5);
    // A folder below a file cannot be made.
    const auto file = home.home() / "plain-file";
    std::ofstream(file) << "x";
    const QString below = QString::fromStdString((file / "DVD").string());
    struct Case {
        TRKRadioButton* kind;
        TRKButtonEdit* field;
        QString bad, good;  // the field's text: a folder, or an image file in it
        QString badFolder;
    } cases[] = {
        {form->rbDVDFolder, form->beDVDOutDir, below, QString::fromStdString((home.home() / "new" / "DVD").string()),
         below},
        {form->rbISO, form->edtISOFileName, below + "/disc.iso",
         QString::fromStdString((home.home() / "later" / "ISO" / "disc.iso").string()), below},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bad.toStdString());
        boxes.clear();
        jobs.clear();
        Click(c.kind);
        c.field->SetText(c.bad);
        PressStart();
        ASSERT_TRUE(Settle([&] { return !boxes.isEmpty(); }));
        EXPECT_EQ(boxes, QStringList{"The folder " + c.badFolder + " cannot be used: Not a directory."});
        EXPECT_TRUE(resetPaths.empty());
        EXPECT_TRUE(jobs.empty());

        boxes.clear();
        c.field->SetText(c.good);
        PressStart();
        ASSERT_TRUE(Settle([&] { return !jobs.empty(); }));
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_TRUE(QFileInfo(c.kind == form->rbISO ? QFileInfo(c.good).path() : c.good).isDir());
    }
}

// A folder whose disk lacks the room the estimate asks is refused when it is
// chosen, with what it has and what the job needs, and the dialog comes back.
TEST_F(OutputPageTest, AFolderWithoutRoomForTheJobIsRefusedWhenChosen)
{
    if (testsupport::smallDisk().empty())
        return testsupport::runOnSmallDisk(home.home(), "1m");
    const QString disk = QString::fromStdString(testsupport::smallDisk().string());
    form->MenuMusicLength = 600;  // 600 s at 5120 kbit/s: 375 MB
    form->cbVideoquality->SetItemIndex(0);
    Click(form->rbDVDFolder);
    const QString before = form->beDVDOutDir->Text();
    QStringList folders = {disk, QString()};
    QStringList starts;
    form->ChooseFolder = [&](const QString&, const QString& start) {
        starts << start;
        return folders.takeFirst();
    };
    QTest::mouseClick(form->beDVDOutDir, Qt::LeftButton, {}, form->beDVDOutDir->ButtonRect().center());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("The folder " + disk + " cannot be used: it has ")) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].endsWith(", the job needs about 375.00M there.")) << boxes[0].toStdString();
    EXPECT_EQ(starts, (QStringList{before, disk})) << "the dialog came back at the refused folder";
    EXPECT_EQ(form->beDVDOutDir->Text(), before);
}

// As a user: a folder that takes no files (mode 555) is refused when it is
// chosen, and at Start, with its name and the system's cause, before any
// encoding; the field keeps what it held.
TEST_F(OutputPageTest, AFolderThatTakesNoFilesIsRefusedWhenChosenAndAtStart)
{
    if (!testsupport::normalUser())
        return testsupport::runAsNormalUser();
    AddClip(5);
    const auto locked = LockedFolder();
    const QString folder = QString::fromStdString(locked.string());
    const QString told = "The folder " + folder + " cannot be used: Permission denied.";
    QStringList folders = {folder, QString()};
    form->ChooseFolder = [&](const QString&, const QString&) { return folders.takeFirst(); };
    form->ChooseSaveFile = [&](const QString&, const QString&, const QString&) { return folder + "/disc.iso"; };
    struct Case {
        TRKRadioButton* kind;
        TRKButtonEdit* field;
        QString text;  // what the field would hold
    } cases[] = {
        {form->rbDVDFolder, form->beDVDOutDir, folder},
        {form->rbISO, form->edtISOFileName, folder + "/disc.iso"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        Click(c.kind);
        const QString before = c.field->Text();
        boxes.clear();
        QTest::mouseClick(c.field, Qt::LeftButton, {}, c.field->ButtonRect().center());
        EXPECT_EQ(boxes, QStringList{told});
        EXPECT_EQ(c.field->Text(), before);
        boxes.clear();
        c.field->SetText(c.text);
        PressStart();
        ASSERT_TRUE(Settle([&] { return !boxes.isEmpty(); }));
        EXPECT_EQ(boxes, QStringList{told});
        EXPECT_TRUE(jobs.empty());
        EXPECT_TRUE(resetPaths.empty());
    }
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
}

TEST_F(OutputPageTest, TheDiscAndImageOutputsNeverMakeTheFolderOfTheFolderOutput)
{
    Click(form->rbDVDFolder);
    const auto unused = home.home() / "never-made";
    form->beDVDOutDir->SetText(QString::fromStdString(unused.string()));
    Click(form->rbISO);
    PressStart();
    Settle();
    EXPECT_FALSE(std::filesystem::exists(unused));
}

TEST_F(OutputPageTest, NoTitlesetWithContentTellsThereIsNothingToMake)
{
    Click(form->rbDVDFolder);
    PressStart();
    ASSERT_TRUE(Settle([&] { return !boxes.isEmpty(); }));
    EXPECT_TRUE(resetPaths.empty());
    EXPECT_EQ(boxes, QStringList{English(u"INF_NOResource")});
    EXPECT_TRUE(jobs.empty());
}

TEST_F(OutputPageTest, AnImageFileThatExistsIsReplacedOnlyAfterYes)
{
    Click(form->rbISO);
    const auto iso = home.home() / "old.iso";
    std::ofstream(iso) << "x";
    form->edtISOFileName->SetText(QString::fromStdString(iso.string()));
    boxAnswer = IDNO;
    PressStart();
    ASSERT_TRUE(Settle([&] { return !boxes.isEmpty(); }));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QString::fromStdString(iso.string())));
    boxAnswer = IDYES;
    boxes.clear();
    PressStart();
    ASSERT_TRUE(Settle([&] { return boxes.size() >= 2; }));
    // Asked again, then the job start ran (nothing to make here).
    EXPECT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes.last(), English(u"INF_NOResource"));
}

TEST_F(OutputPageTest, TheBurnerListComesFromTheDiscLibrary)
{
    const auto disc = home.home() / "disc1.iso";
    setenv("REELPRESS_BURN_DRIVES", ("stdio:" + disc.string()).c_str(), 1);
    BNCheckBurnDriver();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return form->cbDriver->Items().Count() > 0; }, 5s));
    EXPECT_EQ(form->cbDriver->ItemTexts().last(), QString::fromStdString("stdio:" + disc.string()));
    EXPECT_FALSE(form->lblDirverInfo->Visible());

    unsetenv("REELPRESS_BURN_DRIVES");
    BNCheckBurnDriver();
    ASSERT_TRUE(testsupport::pumpUntil(
        [&] {
            const int count = BNGetBurnDriverCount();
            return form->cbDriver->Items().Count() == count && form->lblDirverInfo->Visible() == (count == 0);
        },
        5s));
    if (BNGetBurnDriverCount() == 0) {
        EXPECT_TRUE(form->lblDirverInfo->Visible());
        EXPECT_EQ(form->lblDirverInfo->Caption(), English(u"INF_NotDVDDriver"));
        Click(form->rbDVD);
        PressStart();
        ASSERT_TRUE(Settle([&] { return !boxes.isEmpty(); }));
        EXPECT_EQ(boxes, QStringList{English(u"INF_NotDVDDriver")});
    }
}

TEST_F(OutputPageTest, AUsableDiscStartsTheJobAndAnUnusableOneAnsweredNoStartsNothing)
{
    const auto disc = home.home() / "disc1.iso";
    setenv("REELPRESS_BURN_DRIVES", ("stdio:" + disc.string()).c_str(), 1);
    BNCheckBurnDriver();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return form->cbDriver->Items().Count() > 0; }, 5s));
    unsetenv("REELPRESS_BURN_DRIVES");
    form->cbDriver->SetItemIndex(form->cbDriver->Items().Count() - 1);
    Click(form->rbDVD);
    // A blank pseudo-disc: the check answers, the job start runs (and finds
    // nothing to make here).
    PressStart();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !boxes.isEmpty(); }, 10s));
    EXPECT_EQ(boxes, QStringList{English(u"INF_NOResource")});
    EXPECT_EQ(form->DiscCheckForm(), nullptr);

    // An unusable disc answered No: the waiting window goes, nothing starts.
    boxes.clear();
    boxAnswer = IDNO;
    // The answer arrives while the waiting window runs its own loop.
    PostMessage(form->Handle(), mainmsg::kShowDiscCheck, 0, 0);
    PostMessage(form->Handle(), WM_DISCSCRIBE_NOTIFY, DISCSCRIBE_DISC_CHECKED, 1);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return form->DiscCheckForm() == nullptr; }, 5s));
    ASSERT_TRUE(Settle([&] { return !boxes.isEmpty(); }));
    EXPECT_EQ(boxes, QStringList{English(u"INF_NotDVDDisk")});
}

// A burner that cannot be opened for writing (a pseudo-drive in a folder that
// does not exist, or that the user may not write) is named at Start, before
// any job, with the cause libburn gives, not taken for a disc that cannot be
// written.
TEST_F(OutputPageTest, ABurnerThatCannotBeOpenedIsNamedWithItsCause)
{
    if (!testsupport::normalUser())
        return testsupport::runAsNormalUser();
    AddClip(5);
    const auto locked = LockedFolder();
    const std::pair<std::string, QString> cases[] = {
        {"stdio:/no-such-folder/disc.img", ""},
        {"stdio:" + (locked / "disc.img").string(), "Permission denied"},
    };
    for (const auto& [drive, words] : cases) {
        SCOPED_TRACE(drive);
        boxes.clear();
        setenv("REELPRESS_BURN_DRIVES", drive.c_str(), 1);
        BNCheckBurnDriver();
        ASSERT_TRUE(testsupport::pumpUntil(
            [&] { return form->cbDriver->Items().Count() > 0 && form->cbDriver->ItemTexts().last() == drive.c_str(); },
            5s));
        unsetenv("REELPRESS_BURN_DRIVES");
        form->cbDriver->SetItemIndex(form->cbDriver->Items().Count() - 1);
        Click(form->rbDVD);
        boxAnswer = IDNO;
        PressStart();
        ASSERT_TRUE(testsupport::pumpUntil([&] { return !boxes.isEmpty(); }, 10s));
        ASSERT_TRUE(testsupport::pumpUntil([&] { return form->DiscCheckForm() == nullptr; }, 5s));
        ASSERT_EQ(boxes.size(), 1);
        const QStringList lines = boxes[0].split('\n');
        ASSERT_EQ(lines.size(), 3) << boxes[0].toStdString();
        EXPECT_EQ(lines[0], "The burner " + QString::fromStdString(drive) + " cannot be opened.");
        EXPECT_FALSE(lines[1].isEmpty()) << "libburn's words";
        EXPECT_TRUE(lines[1].contains(words)) << lines[1].toStdString();
        EXPECT_EQ(lines[2], English(u"INF_CheckAgain"));
        EXPECT_TRUE(jobs.empty());
    }
    EXPECT_TRUE(std::filesystem::is_empty(locked));
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
}

} // namespace

#include "OutputPageTest.moc"
