// The preview player and its controls on a small form, offscreen, with a
// real player, real track sources and generated clips, driven by real
// clicks and drags.
#include "PreviewTestForm.h"

#include "FadeGlass.h"
#include "Fadeworks.h"
#include "GuiWindows.h"
#include "MediaTaskMgr.h"
#include "PlayerTestHooks.h"
#include "QZ_Timeline.h"
#include "SkinEngine.h"
#include "SnapshotFiles.h"
#include "SteadyPicture.h"

#include <QDesktopServices>
#include <QUrl>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

// Takes the folders the program asks the desktop to open.
class DesktopRecorder : public QObject {
    Q_OBJECT
public:
    QStringList folders;
public slots:
    void Open(const QUrl& url) { folders << url.toLocalFile(); }
};
using previewtest::PreviewTestForm;
using previewtest::TestHome;
using testsupport::pumpUntil;

namespace {

// One picture of the preview's rate.
constexpr double kFrame = 1001.0 / 30000.0;

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// 320 x 240 at 25 frames a second with a tone: the left half dark, the
// right half light; seconds long.
fs::path SplitClip(const std::string& name, int seconds, const char* light)
{
    const std::string d = std::to_string(seconds);
    return testclips::Make(name, testclips::Lavfi("color=c=0x202020:size=320x240:rate=25:duration=" + d +
                                                  ",drawbox=x=160:y=0:w=160:h=240:color=" + light + ":t=fill") +
                                     testclips::Lavfi("sine=f=440:r=48000:d=" + d) +
                                     std::vector<std::string>{"-c:v", "mpeg4", "-q:v", "2", "-c:a", "pcm_s16le",
                                                              "-ac", "2", "-shortest"});
}

TimelineClip* AddClip(TimelineDocument* doc, const fs::path& file, double begin, double length)
{
    TimelineClip* clip = TCCreate(kClipVideo);
    TCSetFileName(clip, testclips::Wide(file).c_str());
    TCSetClipVideoWidth(clip, 320);
    TCSetClipVideoHeight(clip, 240);
    TCSetBeginTime(clip, begin, length);
    TCSetPhysicalBegin(clip, 0);
    TCSetPhysicalLength(clip, length);
    TTInsertClipIndex(TDGetTrack(doc, kTrackMainVideo, 0), clip, -1);
    TCRelease(clip);
    return TTGetClip(TDGetTrack(doc, kTrackMainVideo, 0), TTGetClipCount(TDGetTrack(doc, kTrackMainVideo, 0)) - 1);
}

class PreviewPlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        VPTestForceSilent(TRUE);
        TMInitFadeworks();
        const QString skin = QString::fromStdString((testsupport::programDir() / "Skin" / "Default").string());
        SkinEngine().SetSkinPath(skin);
        for (const char16_t* f : {u"Controls", u"VideoEditForm"})
            SkinEngine().LoadSkinFile(f);
    }

    void SetUp() override
    {
        form = std::make_unique<PreviewTestForm>();
        doc = TDCreate();
        first = AddClip(doc, SplitClip("red.mkv", 1, "0xE03030"), 0, 1.0);
        second = AddClip(doc, SplitClip("blue.mkv", 1, "0x3050E0"), 1.0, 1.0);
        form->controls->CurrentTitleset = [this] { return doc; };
        form->controls->CurrentClip = [this] { return clip; };
    }

    void TearDown() override
    {
        form.reset();
        TDDestroy(doc);
    }

    TMediaTask* AddItem(const fs::path& file)
    {
        TMediaTask* item = mgr.List().Add(testclips::Wide(file), 0);
        EXPECT_TRUE(item->LoadMediaInfo());
        return item;
    }

    int State() const { return form->controls->PreviewState(); }

    bool WaitState(int state, int ms = 8000) { return pumpUntil([&] { return State() == state; }, std::chrono::milliseconds(ms)); }

    // Played time as the player tells it.
    double Played() const { return form->player->GetPlayedTime(); }

    TestHome home;
    TMediaTaskMgr mgr;
    std::unique_ptr<PreviewTestForm> form;
    TimelineDocument* doc = nullptr;
    TimelineClip* first = nullptr;
    TimelineClip* second = nullptr;
    TimelineClip* clip = nullptr;
};

TEST_F(PreviewPlayerTest, ASourcePlaysTheTimeAndTheBarFollowAndItsEndStopsThePreview)
{
    TMediaTask* item = AddItem(SplitClip("source.mkv", 2, "0xE0E0E0"));
    form->lblSlideInfo->SetCaption(QStringLiteral("source.mkv"));
    form->controls->PlaySource(*item);
    EXPECT_EQ(State(), kPreviewPlaying);
    EXPECT_DOUBLE_EQ(form->controls->PreviewLength(), 2.0);
    EXPECT_EQ(form->VCTrack->Max(), 2);
    EXPECT_EQ(form->controls->PreviewCaption(), QStringLiteral("source.mkv"));
    EXPECT_FALSE(form->btnPlayer->Visible());
    EXPECT_TRUE(form->btnPause->Visible());
    EXPECT_TRUE(form->btnStop->Enabled());
    // The view's window takes no input while it plays.
    EXPECT_FALSE(gui::WidgetOf(form->player->GetPlayerHwnd())->isEnabled());

    // Position ticks reach the window: the text moves, the timer moves the bar.
    EXPECT_TRUE(pumpUntil([&] { return form->Time() == QStringLiteral("00:00:01 / 00:00:02"); }, std::chrono::milliseconds(5000)))
        << form->Time().toStdString();
    EXPECT_TRUE(pumpUntil([&] { return form->VCTrack->Position() >= 1; }, std::chrono::milliseconds(5000)));
    EXPECT_GT(form->notifications, 0);

    // The end of the range stops the preview and resets its controls.
    ASSERT_TRUE(WaitState(kPreviewStopped));
    EXPECT_EQ(form->Time(), QStringLiteral("00:00:00 / 00:00:00"));
    EXPECT_EQ(form->VCTrack->Position(), 0);
    EXPECT_TRUE(form->btnPlayer->Visible());
    EXPECT_FALSE(form->btnStop->Enabled());
    EXPECT_FALSE(form->btnCapture->Enabled());
    EXPECT_EQ(form->player->VideoProcessor(), nullptr);
    EXPECT_TRUE(form->infos.empty());
}

TEST_F(PreviewPlayerTest, TheTitlesetPlaysAsOneTitleOfItsWholeLength)
{
    ASSERT_DOUBLE_EQ(TDGetLength(doc), 2.0);
    form->controls->SetPreviewKind(kPreviewTitleset);
    form->lblSlideInfo->SetCaption(QStringLiteral("Titleset1"));
    form->Click(form->btnPlayer);
    ASSERT_EQ(State(), kPreviewPlaying);
    EXPECT_EQ(form->controls->PreviewKind(), kPreviewTitleset);
    EXPECT_EQ(form->VCTrack->Max(), 2);
    EXPECT_EQ(form->Time(), QStringLiteral("00:00:00 / 00:00:02"));
    // The track sources at the player panel's size, played directly.
    ASSERT_NE(form->player->VideoSource(), nullptr);
    ASSERT_NE(form->player->AudioSource(), nullptr);
    EXPECT_NE(form->player->VideoProcessor(), nullptr);
    EXPECT_NE(form->player->AudioProcessor(), nullptr);
    EXPECT_NEAR(form->player->GetMovieLength(), 2.0, kFrame);

    // It plays through the second clip to its end.
    EXPECT_TRUE(pumpUntil([&] { return Played() > 1.2; }, std::chrono::milliseconds(5000))) << Played();
    ASSERT_TRUE(WaitState(kPreviewStopped));
    VPPresentation shown[400];
    const int count = VPTestPresentations(form->player->Player(), shown, 400);
    double last = 0;
    for (int i = 0; i < std::min(count, 400); ++i)
        if (shown[i].kind == 2)
            last = std::max(last, shown[i].mediaTime);
    EXPECT_GT(last, 1.8);
}

TEST_F(PreviewPlayerTest, AClipPlaysItsStretchOfTheTitleset)
{
    clip = second;
    form->controls->SetPreviewKind(kPreviewClip);
    form->lblSlideInfo->SetCaption(QStringLiteral("Titleset1 : blue.mkv"));
    form->Click(form->btnPlayer);
    ASSERT_EQ(State(), kPreviewPlaying);
    EXPECT_DOUBLE_EQ(form->controls->PreviewLength(), 1.0);
    EXPECT_EQ(form->VCTrack->Max(), 1);
    ASSERT_TRUE(WaitState(kPreviewStopped));
    // Only the second clip's stretch showed: from 1 s of the titleset, less
    // the cut at its end.
    VPPresentation shown[200];
    const int count = std::min(VPTestPresentations(form->player->Player(), shown, 200), 200);
    int pictures = 0;
    for (int i = 0; i < count; ++i) {
        if (shown[i].kind != 2)
            continue;
        ++pictures;
        EXPECT_GE(shown[i].mediaTime, 1.0 - kFrame);
        EXPECT_LT(shown[i].mediaTime, 2.0 - kClipTailCut + 1e-6);
    }
    EXPECT_GT(pictures, 0);
}

TEST_F(PreviewPlayerTest, ATransitionClipPlaysItsStretchAfterTheWindowShowsIt)
{
    TimelineTrack* track = TDGetTrack(doc, kTrackMainVideo, 0);
    TimelineClip* trans = TTSetClipTailTransID(track, first, u"Fade", 0.5);
    ASSERT_NE(trans, nullptr);
    ASSERT_GT(TCGetLength(trans), 0);
    form->controls->CurrentTransitionClip = [&] { return trans; };
    std::vector<std::pair<TimelineClip*, bool>> shown;
    form->controls->ShowTransitionClipPanels = [&](TimelineClip* t, bool fromButton) {
        shown.emplace_back(t, fromButton);
        form->lblSlideInfo->SetCaption(QStringLiteral("Titleset1 : Fade"));
    };
    int menuStops = 0;
    form->controls->MenuPlaybackStopped = [&] { ++menuStops; };
    form->controls->SetPreviewKind(kPreviewTransition);
    form->Click(form->btnPlayer);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], std::make_pair(trans, true));
    EXPECT_EQ(State(), kPreviewPlaying);
    EXPECT_DOUBLE_EQ(form->controls->PreviewLength(), TCGetLength(trans));
    EXPECT_EQ(form->controls->PreviewCaption(), QStringLiteral("Titleset1 : Fade"));
    EXPECT_EQ(form->controls->SnapshotBaseNameOfCaption(), u"Fade");
    // Its end resets the menu preview's playback too.
    ASSERT_TRUE(WaitState(kPreviewStopped));
    EXPECT_EQ(menuStops, 1);
}

TEST_F(PreviewPlayerTest, PageMusicPlaysAsSoundAlone)
{
    const fs::path music = testclips::Make("music.wav", testclips::Lavfi("sine=f=330:r=48000:d=2") +
                                                            std::vector<std::string>{"-ac", "2"});
    EXPECT_NEAR(TVideoPlayer::GetAudioFileLength(testclips::Wide(music), nullptr), 2.0, 0.01);
    EXPECT_EQ(TVideoPlayer::GetAudioFileLength(testclips::Wide(home.Home() / "none.wav"), nullptr), 0.0);

    form->controls->PlayAudioFile(testclips::Wide(music));
    EXPECT_EQ(State(), kPreviewPlaying);
    EXPECT_EQ(form->player->VideoSource(), nullptr);
    EXPECT_NE(form->player->AudioProcessor(), nullptr);
    EXPECT_TRUE(pumpUntil([&] { return Played() > 0.3; }, std::chrono::milliseconds(5000))) << Played();
    form->player->Close();

    // A file that opens nothing leaves the player without a source.
    double length = 1.0;
    EXPECT_FALSE(form->player->OpenFile(testclips::Wide(home.Home() / "none.mkv"), nullptr, length, false));
    EXPECT_EQ(form->player->VideoSource(), nullptr);
    EXPECT_EQ(form->player->AudioSource(), nullptr);
}

TEST_F(PreviewPlayerTest, TheTimeTextRoundsHalvesToEven)
{
    TMediaTask* item = AddItem(SplitClip("long.mkv", 3, "0xE0E0E0"));
    form->controls->PlaySource(*item);
    form->Click(form->btnPause);
    const std::pair<double, const char*> cases[] = {
        {0.0, "00:00:00 / 00:00:03"}, {0.49, "00:00:00 / 00:00:03"}, {0.5, "00:00:00 / 00:00:03"},
        {1.5, "00:00:02 / 00:00:03"}, {2.5, "00:00:02 / 00:00:03"}, {2.51, "00:00:03 / 00:00:03"},
        {3725.0, "01:02:05 / 00:00:03"}, {-1.0, "00:00:00 / 00:00:03"},
    };
    for (const auto& [seconds, text] : cases) {
        form->controls->ShowPreviewTime(seconds);
        EXPECT_EQ(form->Time(), QString::fromLatin1(text)) << seconds;
    }
    form->Click(form->btnStop);
}

TEST_F(PreviewPlayerTest, MissingFilesAndEmptyTitlesetsAreToldNotPlayed)
{
    TimelineDocument* empty = TDCreate();
    form->controls->CurrentTitleset = [&] { return empty; };
    form->controls->acPlaySildeExecute();
    TimelineClip* gone = AddClip(doc, home.Home() / "gone.mkv", 2.0, 1.0);
    form->controls->PlayClip(gone);
    form->controls->SetPreviewKind(kPreviewNothing);
    form->controls->acPlayExecute();
    const std::vector<QString> expected{"Info_NoVideo", "INF_Video_File_Exist", "INF_SelectPhotoViewFile"};
    EXPECT_EQ(form->infos, expected);
    EXPECT_EQ(State(), kPreviewIdle);
    TDDestroy(empty);
}

TEST_F(PreviewPlayerTest, AnEndNoticeLeftFromAnEarlierPlayNeverStopsTheNextPlay)
{
    clip = first;
    form->controls->SetPreviewKind(kPreviewClip);
    form->Click(form->btnPlayer);
    ASSERT_EQ(State(), kPreviewPlaying);
    form->Click(form->btnStop);
    // The first play's end notice comes in just as the play button starts
    // the next: it is still queued when that play has begun.
    form->controls->CurrentClip = [this] {
        PostMessage(form->player->NotifyWindow(), WM_QZPLAYER_NOTIFY, 2, 0);
        return second;
    };
    form->Click(form->btnPlayer);
    ASSERT_EQ(State(), kPreviewPlaying);
    QTest::qWait(300);
    EXPECT_EQ(State(), kPreviewPlaying) << "the earlier play's end stopped this one";
    EXPECT_TRUE(form->btnPause->Visible());
    // This one ends by itself.
    EXPECT_TRUE(WaitState(kPreviewStopped));
}

TEST_F(PreviewPlayerTest, PauseResumeAndStopFollowTheButtons)
{
    TMediaTask* item = AddItem(SplitClip("long.mkv", 3, "0xE0E0E0"));
    form->controls->PlaySource(*item);
    ASSERT_TRUE(pumpUntil([&] { return Played() > 0.3; }, std::chrono::milliseconds(5000)));

    form->Click(form->btnPause);
    EXPECT_EQ(State(), kPreviewPaused);
    EXPECT_TRUE(form->btnPlayer->Visible());
    EXPECT_FALSE(form->btnPause->Visible());
    const double pausedAt = Played();
    QTest::qWait(300);
    EXPECT_NEAR(Played(), pausedAt, 0.05);

    form->Click(form->btnPlayer);
    EXPECT_EQ(State(), kPreviewPlaying);
    EXPECT_TRUE(form->btnPause->Visible());
    EXPECT_TRUE(pumpUntil([&] { return Played() > pausedAt + 0.2; }, std::chrono::milliseconds(3000)));

    form->Click(form->btnStop);
    EXPECT_EQ(State(), kPreviewStopped);
    EXPECT_EQ(form->Time(), QStringLiteral("00:00:00 / 00:00:00"));
    EXPECT_FALSE(form->btnStop->Enabled());
    EXPECT_FALSE(form->btnCapture->Enabled());
    EXPECT_EQ(form->player->VideoSource(), nullptr);
    // A stop again is nothing more.
    form->controls->acStopExecute();
    EXPECT_EQ(State(), kPreviewStopped);
}

TEST_F(PreviewPlayerTest, ThePositionBarSeeksWhilePlayingAndStaysPutOtherwise)
{
    TRKVideoTrackBar* bar = form->VCTrack;
    auto xOf = [&](int value) { return bar->PartRect(1, value).center(); };
    // Nothing plays: a press does not move the bar.
    bar->SetMax(3);
    QTest::mousePress(form->Window(), Qt::LeftButton, {}, form->In(bar, xOf(2)));
    QTest::mouseRelease(form->Window(), Qt::LeftButton, {}, form->In(bar, xOf(2)));
    EXPECT_EQ(bar->Position(), 0);
    EXPECT_FALSE(form->controls->Dragging());

    TMediaTask* item = AddItem(SplitClip("long.mkv", 3, "0xE0E0E0"));
    form->controls->PlaySource(*item);
    ASSERT_TRUE(pumpUntil([&] { return Played() > 0.2; }, std::chrono::milliseconds(5000)));
    // A drag pauses and seeks, the text shows where; the release resumes
    // half a second later.
    const QPoint from = form->In(bar, xOf(bar->Position()));
    QTest::mousePress(form->Window(), Qt::LeftButton, {}, from);
    EXPECT_EQ(State(), kPreviewPaused);
    EXPECT_TRUE(form->controls->Dragging());
    QTest::mouseMove(form->Window(), form->In(bar, xOf(2)));
    EXPECT_EQ(bar->Position(), 2);
    EXPECT_EQ(form->Time(), QStringLiteral("00:00:02 / 00:00:03"));
    EXPECT_TRUE(pumpUntil([&] { return std::abs(Played() - 2.0) < 0.2; }, std::chrono::milliseconds(3000))) << Played();
    QTest::mouseRelease(form->Window(), Qt::LeftButton, {}, form->In(bar, xOf(2)));
    EXPECT_EQ(State(), kPreviewPlaying);
    EXPECT_FALSE(form->controls->Dragging());
    EXPECT_TRUE(pumpUntil([&] { return Played() > 2.2; }, std::chrono::milliseconds(3000))) << Played();
    form->Click(form->btnStop);
}

TEST_F(PreviewPlayerTest, TheTransitionPreviewRunsBetweenTheSamplePictures)
{
    form->pnlTransPlayer->SetVisible(true);
    ASSERT_NE(form->player->TransitionPreview(), nullptr);
    EXPECT_FALSE(form->player->SetTransitionImages(u"/nonexistent/a.jpg", u"/nonexistent/b.jpg"));
    ASSERT_TRUE(form->player->PlayTransition("Fade"));
    QWidget* view = gui::WidgetOf(TPGetHwnd(form->player->TransitionPreview()));
    ASSERT_NE(view, nullptr);
    auto centre = [&] {
        const QImage shot = view->grab().toImage();
        return QColor(shot.pixel(shot.width() / 2, shot.height() / 2));
    };
    // The from picture for half a second, then the fade towards the to
    // picture and the to picture, round and round: wherever the preview
    // stands when the test first looks, its centre changes.
    const QColor start = centre();
    EXPECT_TRUE(pumpUntil([&] { return centre() != start; }, std::chrono::seconds(30)));
    form->player->StopTransition();
}

TEST_F(PreviewPlayerTest, SnapshotsGoToTheSnapshotFolderWithNumberedNames)
{
    // No snapshot folder set: the documents folder's, remembered.
    TMediaTask* item = AddItem(SplitClip("source.mkv", 2, "0xE0E0E0"));
    form->lblSlideInfo->SetCaption(QStringLiteral("holiday.mkv"));
    form->controls->SetPreviewKind(kPreviewSource);
    form->controls->PlaySource(*item);
    ASSERT_TRUE(pumpUntil([&] { return Played() > 0.3; }, std::chrono::milliseconds(5000)));
    form->Click(form->btnPause);
    ASSERT_LT(Played(), 0.5);
    // Named after the caption and the position, numbered when taken again.
    const fs::path folder = home.Documents() / "Reelpress" / "Snapshot";
    form->Click(form->btnCapture);
    EXPECT_EQ(form->controls->LastSnapshot(), testclips::Wide(folder / "holiday_00-00-00.jpg"));
    form->Click(form->btnCapture);
    EXPECT_EQ(form->controls->LastSnapshot(), testclips::Wide(folder / "holiday_00-00-00_2.jpg"));
    SysConfig.WriteString(u"System", u"SnapshotFormat", u"BMP");
    form->Click(form->btnCapture);
    EXPECT_EQ(form->controls->LastSnapshot(), testclips::Wide(folder / "holiday_00-00-00_3.bmp"));
    for (const char* name : {"holiday_00-00-00.jpg", "holiday_00-00-00_2.jpg", "holiday_00-00-00_3.bmp"})
        EXPECT_GT(fs::file_size(folder / name), 1000u) << name;
    EXPECT_EQ(SysConfig.ReadString(u"System", u"SnapshotPath", u""), testclips::Wide(folder) + u"/");
    QImage shot(QString::fromStdString((folder / "holiday_00-00-00.jpg").string()));
    EXPECT_EQ(shot.size(), QSize(320, 240));
    EXPECT_TRUE(form->infos.empty());
    // Each one tells where it went.
    ASSERT_EQ(form->texts.size(), 3u);
    EXPECT_EQ(form->texts[2], QStringLiteral("The snapshot was saved as:\n") +
                                  QString::fromStdString((folder / "holiday_00-00-00_3.bmp").string()));

    // The folder button opens that folder, never the program's.
    DesktopRecorder desktop;
    QDesktopServices::setUrlHandler("file", &desktop, "Open");
    form->Click(form->btnOpen);
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(desktop.folders.size(), 1);
    EXPECT_TRUE(desktop.folders[0].startsWith(QString::fromStdString(folder.string()))) << desktop.folders[0].toStdString();
}

TEST_F(PreviewPlayerTest, ASnapshotWithoutACaptionIsNamedAfterWhatPlaysAndWhere)
{
    // A selection elsewhere cleared the caption while the source plays.
    TMediaTask* item = AddItem(SplitClip("beach.mkv", 3, "0x3060E0"));
    form->lblSlideInfo->SetCaption({});
    form->controls->SetPreviewKind(kPreviewSource);
    form->controls->PlaySource(*item);
    ASSERT_TRUE(pumpUntil([&] { return Played() > 1.2; }, std::chrono::milliseconds(5000)));
    form->Click(form->btnPause);
    ASSERT_LT(Played(), 1.5);
    form->Click(form->btnCapture);
    const fs::path file = home.Documents() / "Reelpress" / "Snapshot" / "beach_00-00-01.jpg";
    EXPECT_EQ(form->controls->LastSnapshot(), testclips::Wide(file));
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(form->texts, std::vector<QString>{QStringLiteral("The snapshot was saved as:\n") +
                                                QString::fromStdString(file.string())});
}

TEST_F(PreviewPlayerTest, ASnapshotWithoutAPictureIsTold)
{
    form->controls->btnCaptureClick();
    EXPECT_EQ(form->texts, std::vector<QString>{"The snapshot could not be taken.\nnothing is playing"});
    EXPECT_TRUE(form->controls->LastSnapshot().empty());
}

// A snapshot the system refuses says why in its words: a snapshot folder on
// a read-only file system, one that cannot be made for a file in its way.
TEST_F(PreviewPlayerTest, ASnapshotTheSystemRefusesSaysWhy)
{
    if (testsupport::smallDisk().empty())
        return testsupport::runOnReadOnlyDisk(home.Documents());
    TMediaTask* item = AddItem(SplitClip("beach.mkv", 3, "0x3060E0"));
    form->controls->SetPreviewKind(kPreviewSource);
    form->controls->PlaySource(*item);
    ASSERT_TRUE(pumpUntil([&] { return Played() > 1.2; }, std::chrono::milliseconds(5000)));
    form->Click(form->btnPause);
    ASSERT_LT(Played(), 1.5);
    testsupport::writeFile(home.Documents() / "in-the-way", "a file");
    const struct {
        fs::path folder;
        std::string why;
    } cases[] = {
        {testsupport::smallDisk(), (testsupport::smallDisk() / "beach_00-00-01.jpg").string() +
                                       " cannot be written: Read-only file system."},
        {home.Documents() / "in-the-way" / "Snapshot",
         "the folder " + (home.Documents() / "in-the-way" / "Snapshot").string() + " cannot be made: Not a directory."},
    };
    for (const auto& c : cases) {
        form->texts.clear();
        SysConfig.WriteString(u"System", u"SnapshotPath", testclips::Wide(c.folder));
        form->Click(form->btnCapture);
        ASSERT_EQ(form->texts.size(), 1u);
        EXPECT_EQ(form->texts[0].toStdString(), "The snapshot could not be taken.\n" + c.why);
        EXPECT_TRUE(form->controls->LastSnapshot().empty());
    }
}

TEST_F(PreviewPlayerTest, FullScreenTakesTheViewAndGivesItBack)
{
    clip = first;
    form->controls->SetPreviewKind(kPreviewClip);
    form->Click(form->btnPlayer);
    form->Click(form->btnPause);
    HWND view = form->player->GetPlayerHwnd();
    form->Click(form->btnFullScreen);
    ASSERT_TRUE(form->controls->FullScreen());
    QWidget* full = gui::WidgetOf(form->controls->FullScreenWindow());
    EXPECT_EQ(gui::WidgetOf(view)->parentWidget(), full);
    // Escape leaves it; the view fills the player panel again.
    QTest::keyClick(full->windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(pumpUntil([&] { return !form->controls->FullScreen(); }, std::chrono::milliseconds(2000)));
    EXPECT_EQ(gui::WidgetOf(view)->parentWidget(), gui::WidgetOf(form->pnlVideoPlayer->Handle()));
    EXPECT_EQ(gui::WidgetOf(view)->size(), QSize(350, 270));
    // A double click on the picture toggles it while something is loaded.
    QWidget* panel = gui::WidgetOf(form->pnlVideoPlayer->Handle());
    QTest::mouseDClick(form->Window(), Qt::LeftButton, {}, form->In(panel, QPoint(100, 100)));
    EXPECT_TRUE(pumpUntil([&] { return form->controls->FullScreen(); }, std::chrono::milliseconds(2000)));
    full = gui::WidgetOf(form->controls->FullScreenWindow());
    QTest::mouseDClick(full->windowHandle(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_TRUE(pumpUntil([&] { return !form->controls->FullScreen(); }, std::chrono::milliseconds(2000)));
    form->Click(form->btnStop);
}

TEST_F(PreviewPlayerTest, ThePlayerPanelLooksRight)
{
    clip = first;
    form->controls->SetPreviewKind(kPreviewClip);
    form->lblSlideInfo->SetCaption(QStringLiteral("Titleset1 : red.mkv"));
    form->Click(form->btnPlayer);
    ASSERT_TRUE(pumpUntil([&] { return Played() > 0.3; }, std::chrono::milliseconds(5000)));
    form->Click(form->btnPause);
    form->controls->ShowPreviewTime(0);
    const QImage shot = testsupport::steadyGrab(form->window.get());
    EXPECT_TRUE(testsupport::matchesReferencePicture(shot, PREVIEW_TEST_DATA "/player-panel.png",
                                                     "REEL_WRITE_PREVIEW_REFERENCES"));
    form->Click(form->btnStop);
}

} // namespace

#include "PreviewPlayerTest.moc"
