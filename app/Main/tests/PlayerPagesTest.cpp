// The main window's players and menu pages with real clips, real menu
// templates and real input: a timeline clip and a source play in the edit
// page's player; the menu page's templates, text and music; the menu
// preview plays the title clicked and comes back to the menu.
#include "MainTestKeys.h"
#include "MainTestSupport.h"

#include "FileDialogListing.h"
#include "RealDisplay.h"

#include "DibImageData.h"
#include "GuiWindows.h"
#include "Hints.h"
#include "LiveUpdateCheck.h"
#include "Menu.h"
#include "MediaTask.h"
#include "MediaTaskMgr.h"
#include "MessageBoxes.h"
#include "PhotoView.h"
#include "PlayerTestHooks.h"
#include "PreviewControls.h"
#include "QZ_Timeline.h"
#include "RKButton.h"
#include "RKButtonEdit.h"
#include "RKComboBox.h"
#include "RKEdit.h"
#include "RKGaugeBar.h"
#include "RKSpinEdit.h"
#include "RKLabel.h"
#include "RKPanel.h"
#include "RKCheckBox.h"
#include "RKSkinButton.h"
#include "RKTrackBar.h"
#include "RKTreeView.h"
#include "SysConfigs.h"
#include "TestClips.h"
#include "TypeInto.h"
#include "Fadeworks.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCryptographicHash>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>
#include <QFile>
#include <QKeySequence>
#include <QStringDecoder>
#include <QRegularExpression>

namespace {

namespace fs = std::filesystem;
using testsupport::pumpUntil;

// A clip of one colour with a tone, seconds long.
fs::path ColourClip(const std::string& name, const std::string& colour, int seconds = 2)
{
    const std::string d = std::to_string(seconds);
    auto args = testclips::Lavfi("color=c=" + colour + ":size=320x240:rate=25:duration=" + d);
    auto tone = testclips::Lavfi("sine=f=440:r=48000:d=" + d);
    args.insert(args.end(), tone.begin(), tone.end());
    args.insert(args.end(), {"-c:v", "mpeg4", "-q:v", "2", "-c:a", "pcm_s16le", "-ac", "2", "-shortest"});
    return testclips::Make(name, args);
}

// Sound alone, seconds long (small: 8 kHz mono, 8 bits).
fs::path Music(const std::string& name, int seconds)
{
    auto args = testclips::Lavfi("sine=f=330:r=8000:d=" + std::to_string(seconds));
    args.insert(args.end(), {"-c:a", "pcm_u8", "-ac", "1"});
    return testclips::Make(name, args);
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
    TimelineTrack* track = TDGetTrack(doc, kTrackMainVideo, 0);
    TTInsertClipIndex(track, clip, -1);
    TCRelease(clip);
    return TTGetClip(track, TTGetClipCount(track) - 1);
}

QRgb Centre(QWidget* w)
{
    const QImage shot = w->grab().toImage();
    return shot.pixel(shot.width() / 2, shot.height() / 2);
}

// The media libraries are bound at the start, as the program binds them:
// what a test sees never depends on whether an earlier test of the process
// happened to bind one by playing.
class PlayerPagesTest : public maintest::MediaWindowTest {
protected:
    static void SetUpTestSuite()
    {
        MediaWindowTest::SetUpTestSuite();
        TMInitFadeworks();
    }

    void SetUp() override
    {
        MediaWindowTest::SetUp();
        PrepareForm();
    }
    void PrepareForm()
    {
        form->ShowInfoKey = [this](const char16_t* key) { infos << QString::fromUtf16(key); };
        // The templates beside the program (the test program lives elsewhere).
        const std::u16string templates = testclips::Wide(maintest::ProgramFolder() / "templates") + u"/";
        form->Menu->SetTemplatesFolder(templates);
        ASSERT_TRUE(form->Menu->SetTemplatePath(templates + TMenu::kDefaultTemplate));
    }
    // The program closed and started again: a new window, nothing loaded.
    void Restart()
    {
        docs.clear();
        form.reset();
        form = std::make_unique<TMainForm>();
        form->ShowInfoMessage = [this](const QString& text) { messages << text; };
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_TRUE(pumpUntil([&] { return form->StartupDone(); }, std::chrono::seconds(5)));
        PrepareForm();
    }
    void TearDown() override
    {
        MediaWindowTest::TearDown();
        for (TimelineDocument* d : owned)
            TDDestroy(d);
    }

    // Titlesets holding one clip each, made through the storyboard; the
    // clips go onto their timelines through the document model.
    void MakeTitlesets(const std::vector<fs::path>& clips)
    {
        for (size_t i = 0; i < clips.size(); ++i) {
            if (int(i) >= form->TitlesetCount())
                form->acAddSlideExecute();
            ASSERT_LT(i, form->Timelines.size());
            docs.push_back(GetTimelineDoc(form->Timelines[i]));
            AddClip(docs.back(), clips[i], 0, 2.0);
        }
        // One menu title per titleset.
        while (form->Menu->TitleCount() < form->TitlesetCount())
            form->Menu->InsertTitle(0);
        form->CurrentTimelineDoc = docs[0];
    }

    void Click(QWidget* w)
    {
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }

    // 16:9 chosen on the output page by a click, as the user does.
    void ChooseWideDisc()
    {
        form->ShowPage(mpOutput, true);
        QApplication::processEvents();
        auto* wide = form->Control<TRKRadioButton>("rb169");
        ASSERT_TRUE(wide->Button()->isVisible());
        QTest::mouseClick(wide->Button(), Qt::LeftButton);
        ASSERT_TRUE(wide->Checked());
    }
    TRKVideoTrackBar* Track(const char* name) const { return form->Control<TRKVideoTrackBar>(name); }
    TRKLabel* Label(const char* name) const { return form->Control<TRKLabel>(name); }
    TRKSkinButton* Button(const char* name) const { return form->Control<TRKSkinButton>(name); }

    std::vector<TimelineDocument*> docs;   // the titlesets' documents
    std::vector<TimelineDocument*> owned;  // documents of the test's own
    QStringList infos;
};

// ---- the edit page's player ----

TEST_F(PlayerPagesTest, ATimelineClipPlaysAndThePositionBarAndTimeFollowToItsEnd)
{
    // The menu holds a title for each titleset from the start.
    EXPECT_EQ(form->Menu->TitleCount(), 1);
    EXPECT_EQ(form->TitlesetCount(), 1);
    MakeTitlesets({ColourClip("red.mkv", "0xE03030")});
    TimelineClip* clip = AddClip(docs[0], ColourClip("blue.mkv", "0x3050E0"), 2.0, 2.0);
    form->CurrentClip = clip;
    form->SelectionKind = 0;

    form->PlayClip(clip);
    EXPECT_EQ(form->PlayState, 1);
    EXPECT_EQ(form->PreviewKind, 2);
    EXPECT_EQ(Track("VCTrack")->Max(), 2);
    EXPECT_EQ(Label("lblPlaytimeinfo")->Caption(), QStringLiteral("00:00:00 / 00:00:02"));
    EXPECT_FALSE(Button("btnPlayer")->Visible());
    EXPECT_TRUE(Button("btnPause")->Visible());
    // The second clip's stretch of the timeline: its blue shows.
    EXPECT_TRUE(pumpUntil([&] {
        const QRgb c = Centre(form->pnlVideoPlayer);
        return qBlue(c) > 150 && qRed(c) < 120;
    }));
    EXPECT_TRUE(pumpUntil([&] { return Track("VCTrack")->Position() >= 1; }, std::chrono::seconds(5)));
    EXPECT_TRUE(pumpUntil([&] { return Label("lblPlaytimeinfo")->Caption() == QStringLiteral("00:00:01 / 00:00:02"); },
                          std::chrono::seconds(5)));
    // The end of the stretch stops the preview and resets its controls.
    ASSERT_TRUE(pumpUntil([&] { return form->PlayState == 4; }, std::chrono::seconds(8)));
    EXPECT_EQ(Label("lblPlaytimeinfo")->Caption(), QStringLiteral("00:00:00 / 00:00:00"));
    EXPECT_EQ(Track("VCTrack")->Position(), 0);
    EXPECT_TRUE(Button("btnPlayer")->Visible());
    EXPECT_FALSE(form->PositionTimerRunning(maintimer::kPlayerPosition));
}

TEST_F(PlayerPagesTest, ASourcePlaysAndTheStopButtonEndsIt)
{
    TMediaTask* item = form->MediaTasks()->List().Add(testclips::Wide(ColourClip("source.mkv", "0x30C050")), 0);
    ASSERT_TRUE(item->LoadMediaInfo());
    form->PlaySource(*item);
    EXPECT_EQ(form->PlayState, 1);
    EXPECT_EQ(form->PreviewKind, 1);
    EXPECT_TRUE(pumpUntil([&] { return Track("VCTrack")->Position() >= 1; }, std::chrono::seconds(5)));
    ASSERT_TRUE(Button("btnStop")->Enabled());
    Click(Button("btnStop"));
    EXPECT_EQ(form->PlayState, 4);
    EXPECT_EQ(Label("lblPlaytimeinfo")->Caption(), QStringLiteral("00:00:00 / 00:00:00"));
    EXPECT_FALSE(Button("btnStop")->Enabled());

    // A clip whose file is gone says so and plays nothing.
    TimelineDocument* doc = TDCreate();
    owned.push_back(doc);
    form->CurrentTimelineDoc = doc;
    TimelineClip* gone = AddClip(doc, home.home() / "gone.mkv", 0, 2.0);
    form->PlayClip(gone);
    EXPECT_EQ(form->PlayState, 4);
    EXPECT_EQ(infos, QStringList{QStringLiteral("INF_Video_File_Exist")});
}

// Full screen chosen by its button (a click, or Space with the keys) and
// left by Esc: the button is drawn as a button the pointer is not on, not
// down and not lit, once the window is back.
void TheFullScreenButtonComesBackUp(TMainForm& form, TRKSkinButton* button,
                                    const std::function<void()>& press)
{
    QTest::mouseMove(form.windowHandle(), QPoint(5, form.height() - 5));
    button->Button()->clearFocus();
    QApplication::processEvents();
    const QImage before = button->grab().toImage();
    press();
    TPreviewControls* controls = form.PreviewControls();
    ASSERT_TRUE(pumpUntil([&] { return controls->FullScreen(); }));
    QWidget* full = gui::WidgetOf(controls->FullScreenWindow());
    ASSERT_NE(full, nullptr);
    // The pointer is on the full-screen picture now (the window system
    // tells the window under it; offscreen the test moves it there), and
    // goes elsewhere meanwhile.
    if (testsupport::onRealDisplay()) {
        // The key goes to the window that has the keyboard: the full-screen
        // one, once the window system has given it.
        ASSERT_TRUE(pumpUntil([&] { return full->isActiveWindow(); }));
        EXPECT_TRUE(testsupport::x11::move(form.mapToGlobal(QPoint(5, form.height() - 5))));
        maintest::Press(Qt::Key_Escape);
    } else {
        QTest::mouseMove(full->windowHandle(), QPoint(50, 50));
        QTest::keyClick(full->windowHandle(), Qt::Key_Escape);
    }
    ASSERT_TRUE(pumpUntil([&] { return !controls->FullScreen(); }));
    if (!testsupport::onRealDisplay())
        QTest::mouseMove(form.windowHandle(), QPoint(5, form.height() - 5));
    TRKCustomSkinButton* face = button->Button();
    EXPECT_TRUE(pumpUntil([&] { return !face->isDown() && !face->Hot() && !face->Fade().Running(); }))
        << "down " << face->isDown() << ", lit " << face->Hot();
    face->clearFocus();
    EXPECT_EQ(button->grab().toImage(), before) << "drawn as before";
}

TEST_F(PlayerPagesTest, TheFullScreenButtonIsNotLeftDownAfterEsc)
{
    TMediaTask* item = form->MediaTasks()->List().Add(testclips::Wide(ColourClip("full.mkv", "0x30C050", 6)), 0);
    ASSERT_TRUE(item->LoadMediaInfo());
    form->PlaySource(*item);
    TRKSkinButton* button = Button("btnFullScreen");
    ASSERT_TRUE(button->Enabled());
    TheFullScreenButtonComesBackUp(*form, button, [&] {
        QTest::mouseMove(form->windowHandle(), button->mapTo(form.get(), button->rect().center()));
        Click(button);
    });
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    if (form->PlayState != 1)
        form->PlaySource(*item);
    TheFullScreenButtonComesBackUp(*form, button, [&] {
        button->Button()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button->Button(), Qt::Key_Space);
    });
}

TEST_F(PlayerPagesTest, TheFullScreenButtonIsNotLeftDownAfterEscOnARealDisplay)
{
    if (!testsupport::onRealDisplay())
        return testsupport::runOnRealDisplay();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    TMediaTask* item = form->MediaTasks()->List().Add(testclips::Wide(ColourClip("full.mkv", "0x30C050", 6)), 0);
    ASSERT_TRUE(item->LoadMediaInfo());
    form->PlaySource(*item);
    TRKSkinButton* button = Button("btnFullScreen");
    TheFullScreenButtonComesBackUp(*form, button, [&] {
        EXPECT_TRUE(testsupport::x11::click(button->mapToGlobal(button->rect().center())));
    });
}

// ---- titleset play ----

// The whole titleset plays from each control that starts it: the
// storyboard's play button, the toolbar's play button, a double click on
// the titleset's node, and the player's play button once the node is
// clicked (after a clip of it played). Red, the transition, then blue; the
// bar and the time run over the titleset's whole length, and its end
// resets the controls.
TEST_F(PlayerPagesTest, TheWholeTitlesetPlaysFromEachControlThatStartsIt)
{
    MakeTitlesets({ColourClip("red.mkv", "0xE03030")});
    AddClip(docs[0], ColourClip("blue.mkv", "0x3050E0"), 2.0, 2.0);
    TimelineTrack* main = TDGetTrack(docs[0], kTrackMainVideo, 0);
    TimelineClip* red = TTGetClip(main, 0);
    ASSERT_NE(TTSetClipTailTransID(main, red, u"BlindsHorizontal", 1.0), nullptr);
    // The transition overlaps the two clips by its second.
    ASSERT_DOUBLE_EQ(TDGetLength(docs[0]), 3.0);
    QTreeWidget* tree = form->tvStoryBoard->Tree();
    const QPoint node = tree->visualItemRect(tree->topLevelItem(0)->child(0)).center();
    auto centreIs = [&](auto test) {
        return pumpUntil([&] { return test(Centre(form->pnlVideoPlayer)); }, std::chrono::seconds(5));
    };
    const struct {
        const char* control;
        std::function<void()> press;
    } routes[] = {
        {"btnPreviewslide", [&] { Click(form->Control<TRKButton>("btnPreviewslide")); }},
        {"btnPreSlide", [&] { Click(Button("btnPreSlide")); }},
        {"a double click on the node",
         [&] {
             // A user's double click: a click, then the press that makes
             // the double click, and its release.
             QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, node);
             QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, node);
             QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, node);
             QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, node);
         }},
        {"btnPlayer after a click on the node",
         [&] {
             form->CurrentClip = red;
             form->SelectionKind = 0;
             form->PlayClip(red);
             Click(Button("btnStop"));
             QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, node);
             Click(Button("btnPlayer"));
         }},
    };
    for (const auto& route : routes) {
        SCOPED_TRACE(route.control);
        route.press();
        ASSERT_EQ(form->PlayState, 1);
        EXPECT_EQ(form->PreviewKind, 4);
        EXPECT_EQ(form->lblSlideInfo->Caption(), QStringLiteral("Titleset1"));
        EXPECT_EQ(Track("VCTrack")->Max(), 3);
        EXPECT_EQ(Label("lblPlaytimeinfo")->Caption(), QStringLiteral("00:00:00 / 00:00:03"));
        EXPECT_FALSE(Button("btnPlayer")->Visible());
        EXPECT_TRUE(Button("btnPause")->Visible());
        EXPECT_TRUE(Button("btnStop")->Enabled());
        EXPECT_TRUE(centreIs([](QRgb c) { return qRed(c) > 150 && qBlue(c) < 120; })) << "the red clip";
        EXPECT_TRUE(pumpUntil([&] { return Label("lblPlaytimeinfo")->Caption() == QStringLiteral("00:00:01 / 00:00:03"); },
                              std::chrono::seconds(5)));
        EXPECT_TRUE(pumpUntil([&] { return Track("VCTrack")->Position() >= 2; }, std::chrono::seconds(5)));
        EXPECT_TRUE(centreIs([](QRgb c) { return qBlue(c) > 150 && qRed(c) < 120; })) << "the blue clip";
        ASSERT_TRUE(pumpUntil([&] { return form->PlayState == 4; }, std::chrono::seconds(8)));
        EXPECT_EQ(Label("lblPlaytimeinfo")->Caption(), QStringLiteral("00:00:00 / 00:00:00"));
        EXPECT_EQ(Track("VCTrack")->Position(), 0);
        EXPECT_TRUE(Button("btnPlayer")->Visible());
        EXPECT_FALSE(Button("btnStop")->Enabled());
        EXPECT_FALSE(form->PositionTimerRunning(maintimer::kPlayerPosition));
    }
}

// Pressed again while it plays, the titleset starts over; the stop button
// ends it. An empty titleset and one whose file is gone are told, not
// played.
TEST_F(PlayerPagesTest, TheTitlesetStartsOverStopsAndRefusesWhatCannotPlay)
{
    MakeTitlesets({ColourClip("red.mkv", "0xE03030")});
    AddClip(docs[0], ColourClip("blue.mkv", "0x3050E0"), 2.0, 2.0);
    Click(Button("btnPreSlide"));
    ASSERT_TRUE(pumpUntil([&] { return Track("VCTrack")->Position() >= 1; }, std::chrono::seconds(5)));
    Click(Button("btnPreSlide"));
    EXPECT_EQ(form->PlayState, 1);
    EXPECT_EQ(Track("VCTrack")->Position(), 0);
    EXPECT_EQ(Label("lblPlaytimeinfo")->Caption(), QStringLiteral("00:00:00 / 00:00:04"));
    EXPECT_TRUE(pumpUntil([&] { return Track("VCTrack")->Position() >= 1; }, std::chrono::seconds(5)));
    Click(Button("btnStop"));
    EXPECT_EQ(form->PlayState, 4);
    EXPECT_EQ(Track("VCTrack")->Position(), 0);
    EXPECT_EQ(Label("lblPlaytimeinfo")->Caption(), QStringLiteral("00:00:00 / 00:00:00"));
    EXPECT_FALSE(Button("btnStop")->Enabled());
    QTest::qWait(300);
    EXPECT_EQ(Track("VCTrack")->Position(), 0) << "the stopped play moved the bar";

    QStringList missing;
    form->ShowMissingFiles = [&](const QStringList& files, const QString& heading) {
        missing << heading << files;
    };
    form->acAddSlideExecute();
    ASSERT_EQ(form->CurrentTitleset, 1);
    Click(form->Control<TRKButton>("btnPreviewslide"));
    EXPECT_EQ(form->PlayState, 4);
    EXPECT_EQ(infos, QStringList{QStringLiteral("Info_NoVideo")});
    const fs::path gone = home.home() / "gone.mkv";
    AddClip(GetTimelineDoc(form->Timelines[1]), gone, 0, 2.0);
    Click(form->Control<TRKButton>("btnPreviewslide"));
    EXPECT_EQ(form->PlayState, 4);
    EXPECT_EQ(missing, (QStringList{maintest::English(u"INF_No_Exist_List"), QString::fromStdString(gone.string())}));
    EXPECT_EQ(infos.size(), 1);
}

// ---- the menu page ----

class MenuPageTest : public PlayerPagesTest {
protected:
    void OpenMenuPage(int titles)
    {
        std::vector<fs::path> clips(titles, ColourClip("red.mkv", "0xE03030"));
        MakeTitlesets(clips);
        form->ShowPage(mpMenu, true);
        form->OpenMenuPage();
        QApplication::processEvents();
    }
    // Titlesets filled as the user fills them: the clip loaded into the
    // video library and added from there to each titleset; the menu page
    // entered by its button.
    void FillFromTheLibraryAndOpenMenuPage(int titles)
    {
        const std::u16string clip = testclips::Wide(ColourClip("red.mkv", "0xE03030"));
        form->ChooseSourceFiles = [clip] { return std::vector<std::u16string>{clip}; };
        Click(form->btnLoadFile);
        for (int i = 0; i < titles; ++i) {
            if (i > 0)
                form->acAddSlideExecute();
            Click(form->Control<TRKButton>("btnAddSShow"));
        }
        ASSERT_EQ(form->Menu->TitleCount(), titles);
        Click(form->btnMenu);
        QApplication::processEvents();
    }
    // Save Project As writes the project to the file; every message box
    // answered No, its text kept in boxes.
    void SaveProjectAs(const fs::path& project)
    {
        AnswerBoxesNo();
        form->ChooseSaveFile = [project](const QString&, const QString&, const QString&) {
            return QString::fromStdString(project.string());
        };
        form->miSaveProjAsClick();
    }
    // The program started again opens the project by Open Project.
    void RestartAndOpen(const fs::path& project)
    {
        Restart();
        AnswerBoxesNo();
        form->ChooseOpenFile = [project](const QString&, const QString&, const QString&) {
            return QString::fromStdString(project.string());
        };
        form->acLoadProjExecute();
    }
    void AnswerBoxesNo()
    {
        form->MessageBox = [this](const QString& text, const QString&, uint32_t) {
            boxes << text;
            return IDNO;
        };
    }
    QStringList boxes;
    // How many of the menu's titles have their picture.
    int TitlesWithPictures() const
    {
        int shown = 0;
        for (int t = 0; t < form->Menu->TitleCount(); ++t)
            shown += TLGetTitleThumbnail(form->Menu->TitleList(), t) != nullptr;
        return shown;
    }
    // The template list shown, as its item of the list combo shows it.
    void ShowTemplateList()
    {
        auto* combo = form->Control<TRKComboBox>("cbTemplates");
        combo->SetItemIndex(0);
        form->cbTemplatesChange();
        ASSERT_TRUE(pumpUntil([&] { return form->MenuTemplateKind() == int(mlTemplates) && Templates()->isVisible(); }));
    }
    TRKPhotoView* Templates() const { return form->Control<TRKPhotoView>("pvMenu"); }
    QWidget* Designer() const { return gui::WidgetOf(MGGetMDHwnd(form->Menu->PageHost())); }
    // The current page's page XML.
    QString PageXml() const
    {
        MDPageHandle page = form->Menu->CurrentPage();
        const int length = MDGetXmlText(page, nullptr, 0);
        std::u16string text(size_t(std::max(length, 1)), u'\0');
        MDGetXmlText(page, reinterpret_cast<WCHAR*>(text.data()), length);
        return QString::fromStdU16String(text.c_str());
    }
    // The page's texts of one element kind ("Text" or "FrameText"), each as
    // its content and "shown" or "hidden".
    QStringList Texts(const QString& element) const
    {
        QStringList out;
        const QRegularExpression item(QStringLiteral("<%1>(.*?)</%1>").arg(element),
                                      QRegularExpression::DotMatchesEverythingOption);
        const QString xml = PageXml();
        const QString page = xml.left(xml.indexOf(QStringLiteral("<QZMenuPageTemplate")));
        for (auto m = item.globalMatch(page); m.hasNext();) {
            const QString body = m.next().captured(1);
            const QString content = QRegularExpression(QStringLiteral("<TextContent>(.*?)</TextContent>")).match(body).captured(1);
            const bool shown = body.contains(QStringLiteral("<IsVisible>1</IsVisible>"));
            out << content + (shown ? QStringLiteral(" shown") : QStringLiteral(" hidden"));
        }
        return out;
    }
    std::u16string TemplatePath() const
    {
        WCHAR path[1024] = {};
        MDGetTemplatePath(form->Menu->CurrentPage(), path, 1024);
        return path;
    }
    // Double-clicks the template list's item whose picture lies in the folder.
    void PickTemplate(const QString& folder)
    {
        ASSERT_TRUE(maintest::PickMenuTemplate(*form, folder)) << folder.toStdString();
    }
    // The text list chosen: the designer selects the page's title.
    void SelectTitleText()
    {
        auto* combo = form->Control<TRKComboBox>("cbTemplates");
        combo->SetItemIndex(3);
        form->cbTemplatesChange();
        ASSERT_TRUE(pumpUntil([&] { return form->Control<TRKPanel>("pnlTextEdit")->isVisible(); }));
    }
    void Type(vcl::TControl* control, const QString& text) { testsupport::typeInto(control, text); }
    // Clicks the index-th item of the page XML's element kind ("FrameText"
    // for a title button's caption, "Text" for a free text) in the designer.
    void ClickItem(const QString& element, int index)
    {
        const QString xml = PageXml();
        const QString page = xml.left(xml.indexOf(QStringLiteral("<QZMenuPageTemplate")));
        const QRegularExpression item(
            QStringLiteral("<%1>.*?<TextRect>(-?\\d+),(-?\\d+),(-?\\d+),(-?\\d+)</TextRect>").arg(element),
            QRegularExpression::DotMatchesEverythingOption);
        auto it = item.globalMatch(page);
        for (int i = 0; i < index && it.hasNext(); ++i)
            it.next();
        ASSERT_TRUE(it.hasNext()) << element.toStdString() << " " << index;
        const auto m = it.next();
        QWidget* designer = Designer();
        // The page shown is painted, as the user sees it before a click.
        designer->repaint();
        const double x = (m.captured(1).toInt() + m.captured(3).toInt()) / 2.0 / 768;
        const double y = (m.captured(2).toInt() + m.captured(4).toInt()) / 2.0 / 576;
        QTest::mouseClick(designer, Qt::LeftButton, {}, QPoint(int(x * designer->width()), int(y * designer->height())));
        QApplication::processEvents();
    }
    // Every page of the menu, first to last: its title buttons' captions,
    // its free texts, and the picture of it the store holds for the disc.
    struct PageLook {
        QStringList captions;
        QStringList texts;
        QByteArray picture;
    };
    std::vector<PageLook> EveryPage()
    {
        while (form->Menu->PrevPage()) {
        }
        QApplication::processEvents();
        std::vector<PageLook> pages;
        int p = 0;
        do {
            pages.push_back({Texts("FrameText").filter(QStringLiteral(" shown")), Texts("Text"), StorePicture(p++)});
        } while (form->Menu->NextPage());
        return pages;
    }
    // The store's picture of the page, as the disc's menu is made from it.
    QImage DiscPicture(int page) const
    {
        const BITMAPINFOHEADER* h = MTGetMenuPagePicture(MTGetMenuPage(form->Menu->MenuData(), page));
        return h ? imageproc::ToQImage(h, reinterpret_cast<const uint8_t*>(h) + h->biSize) : QImage();
    }
    // The box of the pixels that differ between two pictures of one size.
    static QRect Changed(const QImage& a, const QImage& b)
    {
        QRect box;
        for (int y = 0; y < a.height() && y < b.height(); ++y)
            for (int x = 0; x < a.width() && x < b.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 24)
                    box |= QRect(x, y, 1, 1);
            }
        return box;
    }
    QString Content() const { return form->Control<TRKEdit>("edtSlideText")->Text(); }
    QByteArray StorePicture(int page) const
    {
        const BITMAPINFOHEADER* h = MTGetMenuPagePicture(MTGetMenuPage(form->Menu->MenuData(), page));
        if (!h)
            return {};
        const int bytes = int(h->biSizeImage ? h->biSizeImage : ((h->biWidth * h->biBitCount + 31) / 32) * 4 * std::abs(h->biHeight));
        return QCryptographicHash::hash(QByteArray(reinterpret_cast<const char*>(h), int(sizeof(*h)) + bytes),
                                        QCryptographicHash::Md5);
    }
};

TEST_F(MenuPageTest, ATemplatePickedByDoubleClickChangesTheDesigner)
{
    OpenMenuPage(2);
    ASSERT_NE(Designer(), nullptr);
    EXPECT_EQ(form->btnMenu->Tag, 1);
    auto* view = Templates();
    ASSERT_GE(view->Photos()->Count(), 2) << "the template list is filled on the first visit";
    const QImage before = Designer()->grab().toImage();

    // The template whose picture differs from the one the menu starts with.
    TRKPhotoItem* other = nullptr;
    for (int i = 0; i < view->Photos()->Count() && !other; ++i)
        if (!QString::fromStdU16String(view->Photos()->Item(i)->FileName()).contains(QStringLiteral("sea1")))
            other = view->Photos()->Item(i);
    ASSERT_NE(other, nullptr);
    const QRect r = view->ItemRect(view->RowOf(other), drBounds);
    QWidget* port = view->ItemView()->viewport();
    const QPoint at = port->mapFrom(view, r.center());
    QTest::mouseClick(port, Qt::LeftButton, {}, at);
    QTest::mouseDClick(port, Qt::LeftButton, {}, at);
    ASSERT_TRUE(pumpUntil([&] { return Designer()->grab().toImage() != before; }))
        << "the designer shows the new template";
    // Its page buttons follow the template.
    EXPECT_FALSE(Button("btnPrevMenuPage")->Enabled());
}

// The template chosen by a click in the list is framed in the highlight
// colour, and no empty caption's block is lit under its picture.
TEST_F(MenuPageTest, TheChosenTemplateShowsNoEmptyCaptionBlock)
{
    OpenMenuPage(1);
    auto* view = Templates();
    TRKPhotoItem* sea = nullptr;
    for (int i = 0; i < view->Photos()->Count() && !sea; ++i)
        if (QString::fromStdU16String(view->Photos()->Item(i)->FileName()).contains(QStringLiteral("sea1")))
            sea = view->Photos()->Item(i);
    ASSERT_NE(sea, nullptr);
    view->ItemView()->scrollTo(view->ItemView()->model()->index(view->Photos()->IndexOf(sea), 0));
    const QRect cell = view->ItemRect(view->RowOf(sea), drBounds);
    QWidget* port = view->ItemView()->viewport();
    QTest::mouseClick(port, Qt::LeftButton, {}, port->mapFrom(view, cell.center()));
    ASSERT_TRUE(pumpUntil([&] { return view->SelectedPhotos() == std::vector<TRKPhotoItem*>{sea}; }));
    const QImage shot = testsupport::steadyGrab(view);
    const QColor lit = port->palette().color(QPalette::Highlight);
    auto litIn = [&](const QRect& area) {
        int count = 0;
        for (int y = std::max(0, area.top()); y <= area.bottom() && y < shot.height(); ++y)
            for (int x = std::max(0, area.left()); x <= area.right() && x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                count += std::abs(c.red() - lit.red()) + std::abs(c.green() - lit.green()) +
                             std::abs(c.blue() - lit.blue()) < 40;
            }
        return count;
    };
    const QSize box = view->ThumbBox();
    const int boxBottom = cell.top() + 2 + box.height() + 1;
    EXPECT_GT(litIn(QRect(cell.left(), boxBottom, cell.width(), 1)), box.width() / 2) << "the picture is framed";
    EXPECT_EQ(litIn(QRect(cell.left(), boxBottom + 2, cell.width(), cell.bottom() - boxBottom - 1)), 0)
        << "nothing lit under it";
}

TEST_F(MenuPageTest, TheTitleTextEditedOnThePageReachesTheMenu)
{
    OpenMenuPage(1);
    auto* combo = form->Control<TRKComboBox>("cbTemplates");
    // The text list: the designer focuses a text item and says so.
    combo->SetItemIndex(3);
    form->cbTemplatesChange();
    ASSERT_TRUE(pumpUntil([&] { return form->Control<TRKPanel>("pnlTextEdit")->isVisible(); }))
        << "the designer's text selection shows the text controls";
    EXPECT_FALSE(form->Control<TRKPanel>("pnlMenuEdit")->isVisible());
    EXPECT_EQ(form->MenuTemplateKind(), int(mlText));
    auto* fonts = form->Control<TRKComboBox>("cmbFontName");
    EXPECT_GT(fonts->Items().Count(), 0);
    const QByteArray before = StorePicture(0);

    auto* edit = form->Control<TRKEdit>("edtSlideText");
    edit->SetText({});
    QWidget* field = edit->focusProxy() ? edit->focusProxy() : edit;
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("Summer 2026"));
    QApplication::processEvents();
    const MDTextItemInfo item = form->Menu->GetCurrentTextItem();
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(item.content)), QStringLiteral("Summer 2026"));
    EXPECT_TRUE(pumpUntil([&] { return StorePicture(0) != before; })) << "the stored page shows the text";

    // A size above 200 becomes 200.
    auto* size = form->Control<TRKSpinEdit>("ComFontSize");
    QWidget* sizeField = size->focusProxy() ? size->focusProxy() : size;
    sizeField->setFocus();
    QTest::keyClick(sizeField, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(sizeField, QStringLiteral("250"));
    QApplication::processEvents();
    EXPECT_EQ(size->Text(), QStringLiteral("200"));
    EXPECT_EQ(form->Menu->GetCurrentTextItem().fontSize, 200);

    // Bold turns the other way, then back again (the template's title is bold).
    const bool bold = form->Menu->GetCurrentTextItem().bold != 0;
    Click(Button("btnBold"));
    EXPECT_EQ(form->Menu->GetCurrentTextItem().bold != 0, !bold);
    Click(Button("btnBold"));
    EXPECT_EQ(form->Menu->GetCurrentTextItem().bold != 0, bold);
}

// Every title button shows the name its template gives it, with one
// titleset and with two; typing the page's title changes the title only.
TEST_F(MenuPageTest, EveryTitleShowsItsNameAndTheTitleIsItsOwnText)
{
    OpenMenuPage(1);
    EXPECT_EQ(Texts("FrameText").value(0), QStringLiteral("Chapter 1 shown"));
    form->acAddSlideExecute();
    while (form->Menu->TitleCount() < form->TitlesetCount())
        form->Menu->InsertTitle(-1);
    QApplication::processEvents();
    EXPECT_EQ(Texts("FrameText").mid(0, 2), (QStringList{QStringLiteral("Chapter 1 shown"), QStringLiteral("Chapter 2 shown")}));

    SelectTitleText();
    Type(form->Control<TRKEdit>("edtSlideText"), QStringLiteral("Our Summer"));
    EXPECT_EQ(Texts("Text"), QStringList{QStringLiteral("Our Summer shown")});
    EXPECT_EQ(Texts("FrameText").mid(0, 2), (QStringList{QStringLiteral("Chapter 1 shown"), QStringLiteral("Chapter 2 shown")}));
}

// With more titlesets than a page holds, every title button on every page
// shows its own title's caption, turned to with the page buttons, also after
// another template goes to every page.
TEST_F(MenuPageTest, EveryPageShowsItsOwnTitlesCaptions)
{
    OpenMenuPage(9);
    auto shownCaptions = [&] {
        while (Button("btnPrevMenuPage")->Enabled())
            Click(Button("btnPrevMenuPage"));
        QStringList shown;
        for (;;) {
            for (const QString& t : Texts("FrameText"))
                if (t.endsWith(QStringLiteral(" shown")))
                    shown << t.chopped(6);
            if (!Button("btnNextMenuPage")->Enabled())
                return shown;
            Click(Button("btnNextMenuPage"));
        }
    };
    auto numbered = [](const QString& word) {
        QStringList names;
        for (int t = 1; t <= 9; ++t)
            names << word + QString::number(t);
        return names;
    };
    EXPECT_EQ(shownCaptions(), numbered(QStringLiteral("Chapter ")));
    PickTemplate(QStringLiteral("film strip"));
    EXPECT_EQ(shownCaptions(), numbered(QStringLiteral("Reel ")));
}

// The text panel shows the selected item's own face and colour; the colour
// comes from the colour dialog; typing the content keeps both.
TEST_F(MenuPageTest, TheTextPanelShowsAndKeepsTheItemsFaceAndColour)
{
    OpenMenuPage(1);
    SelectTitleText();
    const MDTextItemInfo title = form->Menu->GetCurrentTextItem();
    const QString face = QString::fromUtf16(reinterpret_cast<const char16_t*>(title.fontName));
    EXPECT_EQ(face, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(form->Control<TRKComboBox>("cmbFontName")->ComboText(), face);
    auto* colour = form->Control<TRKButtonEdit>("ceFontColor");
    EXPECT_EQ(colour->Text(), QColor(GetRValue(title.colour), GetGValue(title.colour), GetBValue(title.colour)).name().toUpper());
    EXPECT_TRUE(maintest::MatchesReference(testsupport::steadyGrab(form->Control<TRKPanel>("pnlTextEdit")), "menu-text-panel"));

    COLORREF offered = 1;
    form->ChooseColour = [&](COLORREF& c) {
        offered = c;
        c = RGB(200, 30, 40);
        return true;
    };
    QTest::mouseClick(colour, Qt::LeftButton, {}, colour->ButtonRect().center());
    EXPECT_EQ(offered, COLORREF(title.colour)) << "the dialog opens at the text's colour";
    EXPECT_EQ(form->Menu->GetCurrentTextItem().colour, RGB(200, 30, 40));
    EXPECT_EQ(colour->Text(), QStringLiteral("#C81E28"));
    EXPECT_EQ(form->Control<TRKPanel>("pnlFontColor")->Color(), vcl::TColor(RGB(200, 30, 40))) << "the swatch shows it";

    Type(form->Control<TRKEdit>("edtSlideText"), QStringLiteral("Beach"));
    const MDTextItemInfo typed = form->Menu->GetCurrentTextItem();
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(typed.content)), QStringLiteral("Beach"));
    EXPECT_EQ(typed.colour, RGB(200, 30, 40));
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(typed.fontName)), face);
    EXPECT_EQ(typed.italic, title.italic);
    EXPECT_EQ(typed.bold, title.bold);
}

// A template picked on the second of three pages goes to every page; the old
// template's own texts are no longer shown, the title typed stays, and the
// user stays on the page they were on.
TEST_F(MenuPageTest, ATemplateGoesToEveryPage)
{
    OpenMenuPage(9);
    PickTemplate(QStringLiteral("film strip"));
    const int pages = MTGetMenuPageCount(form->Menu->MenuData());
    ASSERT_GE(pages, 3);
    SelectTitleText();
    Type(form->Control<TRKEdit>("edtSlideText"), QStringLiteral("Holidays"));
    Click(Button("btnNextMenuPage"));
    auto* combo = form->Control<TRKComboBox>("cbTemplates");
    combo->SetItemIndex(0);
    form->cbTemplatesChange();
    ASSERT_TRUE(pumpUntil([&] { return form->MenuTemplateKind() == int(mlTemplates); }));
    PickTemplate(QStringLiteral("cartoon grass"));

    EXPECT_TRUE(Button("btnPrevMenuPage")->Enabled()) << "still on the second page";
    while (form->Menu->PrevPage()) {
    }
    int page = 0;
    do {
        EXPECT_TRUE(QString::fromStdU16String(TemplatePath()).contains(QStringLiteral("cartoon grass"))) << page;
        const QStringList texts = Texts("Text").filter(QStringLiteral(" shown"));
        EXPECT_EQ(texts.size(), 1) << page << " " << texts.join(',').toStdString();
        EXPECT_FALSE(texts.join(',').contains(QStringLiteral("now showing"))) << page;
        if (page == 0) {
            EXPECT_EQ(texts.value(0), QStringLiteral("Holidays shown"));
        }
        ++page;
    } while (form->Menu->NextPage());
    EXPECT_EQ(page, 2) << "nine titles fill two pages of six";
}

// The project's menu XML: the Menus element of the file as it stands.
QString SavedMenuXml(const fs::path& project)
{
    QFile file(QString::fromStdString(project.string()));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QString text = QStringDecoder(QStringDecoder::Utf16)(bytes);
    const qsizetype from = text.indexOf(QStringLiteral("<Menus"));
    return from < 0 ? QString() : text.mid(from, text.indexOf(QStringLiteral("</Menus>")) + 8 - from);
}

// A caption typed on page two and the titles of templates applied from
// later pages: saved, the program closed, the project opened again, every
// page reads as it did, every title has its clip's picture again and the
// disc gets the same pages; the next save keeps them too.
TEST_F(MenuPageTest, TypedCaptionsAndTheTitleComeBackWithTheProject)
{
    FillFromTheLibraryAndOpenMenuPage(9);
    EXPECT_EQ(TitlesWithPictures(), 9);
    PickTemplate(QStringLiteral("cartoon grass"));
    Click(Button("btnNextMenuPage"));
    PickTemplate(QStringLiteral("film strip"));
    ClickItem(QStringLiteral("FrameText"), 0);
    auto* content = form->Control<TRKEdit>("edtSlideText");
    ASSERT_TRUE(pumpUntil([&] { return form->Control<TRKPanel>("pnlTextEdit")->isVisible(); }));
    EXPECT_EQ(content->Text(), QStringLiteral("Reel 4"));
    Type(content, QStringLiteral("Beach day"));

    const std::vector<PageLook> saved = EveryPage();
    ASSERT_EQ(saved.size(), 3u) << "nine titles, three a page";
    EXPECT_EQ(saved[1].captions.value(0), QStringLiteral("Beach day shown"));
    for (size_t p = 0; p < saved.size(); ++p)
        EXPECT_EQ(saved[p].texts, (QStringList{QStringLiteral("Feature Presentation shown"), QStringLiteral("now showing shown")}))
            << "one title on page " << p;

    const fs::path project = home.home() / "beach.rlp", again = home.home() / "beach-again.rlp";
    SaveProjectAs(project);
    ASSERT_TRUE(fs::exists(project)) << boxes.join('|').toStdString();
    ASSERT_TRUE(SavedMenuXml(project).contains(QStringLiteral("Beach day")));

    RestartAndOpen(project);
    ASSERT_EQ(form->TitlesetCount(), 9) << boxes.join('|').toStdString();
    Click(form->btnMenu);
    EXPECT_EQ(TitlesWithPictures(), 9);
    const std::vector<PageLook> opened = EveryPage();
    ASSERT_EQ(opened.size(), saved.size());
    for (size_t p = 0; p < saved.size(); ++p) {
        EXPECT_EQ(opened[p].captions, saved[p].captions) << "page " << p;
        EXPECT_EQ(opened[p].texts, saved[p].texts) << "page " << p;
        EXPECT_EQ(opened[p].picture, saved[p].picture) << "the disc's page " << p;
    }

    SaveProjectAs(again);
    EXPECT_EQ(SavedMenuXml(again), SavedMenuXml(project)) << "the next save writes the same menu";
}

// Every page keeps its own texts: a heading typed on each of two pages and
// a text added on the second stand on their own page only; saved, the
// program closed and the project opened again, every page reads as it did,
// in the menu area and in the picture the disc is made from.
TEST_F(MenuPageTest, EveryPageKeepsItsOwnTextsThroughSaveAndOpen)
{
    FillFromTheLibraryAndOpenMenuPage(5);
    auto toPage = [&](int page) {
        while (Button("btnPrevMenuPage")->Enabled())
            Click(Button("btnPrevMenuPage"));
        for (int p = 0; p < page; ++p)
            Click(Button("btnNextMenuPage"));
    };
    auto typeTitle = [&](int page, const QString& text) {
        toPage(page);
        ClickItem(QStringLiteral("Text"), 0);
        ASSERT_TRUE(pumpUntil([&] { return form->Control<TRKPanel>("pnlTextEdit")->isVisible(); }));
        Type(form->Control<TRKEdit>("edtSlideText"), text);
    };
    typeTitle(0, QStringLiteral("Walk Disc B"));
    typeTitle(1, QStringLiteral("Holidays"));
    Click(form->Control<QWidget>("btnAddtext"));
    ASSERT_TRUE(pumpUntil([&] { return Content() == QStringLiteral("new text"); }));
    Type(form->Control<TRKEdit>("edtSlideText"), QStringLiteral("Second page"));
    const std::vector<PageLook> typed = EveryPage();
    ASSERT_EQ(typed.size(), 2u) << "five titles, four a page";
    EXPECT_EQ(typed[0].texts, QStringList{QStringLiteral("Walk Disc B shown")});
    EXPECT_EQ(typed[1].texts, (QStringList{QStringLiteral("Holidays shown"), QStringLiteral("Second page shown")}));

    const fs::path project = home.home() / "pages.rlp";
    SaveProjectAs(project);
    ASSERT_TRUE(fs::exists(project)) << boxes.join('|').toStdString();

    RestartAndOpen(project);
    ASSERT_EQ(form->TitlesetCount(), 5) << boxes.join('|').toStdString();
    Click(form->btnMenu);
    const std::vector<PageLook> opened = EveryPage();
    ASSERT_EQ(opened.size(), typed.size());
    for (size_t p = 0; p < typed.size(); ++p) {
        EXPECT_EQ(opened[p].texts, typed[p].texts) << "page " << p;
        EXPECT_EQ(opened[p].picture, typed[p].picture) << "the disc's page " << p;
    }
}

// Long captions keep to their own frames' columns and to the title-safe
// area, in the menu area (the page as the sea template shows four titles
// with long captions typed) and on the disc: in the store's picture of the
// page, the ink of each caption (found by turning it black through the
// colour field's button) lies within its frame's column and the
// title-safe area, and no two captions' ink meet. A caption typed on the
// first template stands at its own width in the template's style.
TEST_F(MenuPageTest, CaptionsKeepToTheirFramesColumnsOnThePageAndOnTheDisc)
{
    const QImage page = maintest::TypedCaptionsLook(*form);
    ASSERT_FALSE(page.isNull());
    EXPECT_TRUE(maintest::MatchesReference(page, "menu-captions"));

    form->ChooseColour = [](COLORREF& colour) {
        colour = RGB(0, 0, 0);
        return true;
    };
    auto* colour = form->Control<TRKButtonEdit>("ceFontColor");
    const QRect safe(77, 58, 691 - 77, 518 - 58);
    const int columns[][2] = {{112, 352}, {416, 656}, {112, 352}, {416, 656}};
    std::vector<QRect> inks;
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(maintest::kTypedCaptions[k].typed);
        const QImage before = DiscPicture(0);
        ClickItem(QStringLiteral("FrameText"), k);
        ASSERT_TRUE(pumpUntil([&] { return Content() == QString::fromLatin1(maintest::kTypedCaptions[k].typed); }));
        QTest::mouseClick(colour, Qt::LeftButton, {}, colour->ButtonRect().center());
        ASSERT_TRUE(pumpUntil([&] { return DiscPicture(0) != before; }));
        const QRect ink = Changed(before, DiscPicture(0));
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_TRUE(safe.contains(ink)) << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
        EXPECT_GE(ink.left(), columns[k][0]);
        EXPECT_LT(ink.right(), columns[k][1]);
        for (const QRect& other : inks)
            EXPECT_FALSE(ink.intersects(other));
        inks.push_back(ink);
    }

    Restart();
    OpenMenuPage(3);
    PickTemplate(QStringLiteral("cartoon grass"));
    ClickItem(QStringLiteral("FrameText"), 0);
    ASSERT_TRUE(pumpUntil([&] { return form->Control<TRKEdit>("edtSlideText")->Text() == QStringLiteral("Title 1"); }));
    Type(form->Control<TRKEdit>("edtSlideText"), QStringLiteral("Beach Day"));
    const QImage shot = testsupport::steadyGrab(Designer());
    const int top = 232 * Designer()->height() / 576, bottom = 276 * Designer()->height() / 576;
    EXPECT_TRUE(maintest::MatchesReference(shot.copy(0, top, shot.width(), bottom - top), "menu-captions-first"));
}

// Add Text: the text panel shows the new text's own content, face, size,
// colour and styles, not those of the item chosen before.
TEST_F(MenuPageTest, AddTextShowsTheNewTextsOwnSettings)
{
    OpenMenuPage(1);
    SelectTitleText();
    auto* content = form->Control<TRKEdit>("edtSlideText");
    ASSERT_EQ(content->Text(), QStringLiteral("Seaside"));
    ASSERT_NE(form->Control<TRKButtonEdit>("ceFontColor")->Text(), QStringLiteral("#000000"));
    Click(form->Control<QWidget>("btnAddtext"));
    ASSERT_TRUE(pumpUntil([&] { return content->Text() == QStringLiteral("new text"); }));
    EXPECT_EQ(form->Control<TRKComboBox>("cmbFontName")->ComboText(), QStringLiteral("Arial"));
    EXPECT_EQ(form->Control<TRKSpinEdit>("ComFontSize")->Value(), 40);
    EXPECT_EQ(form->Control<TRKButtonEdit>("ceFontColor")->Text(), QStringLiteral("#000000"));
    EXPECT_EQ(Button("btnBold")->Tag, 0) << "Bold turns the new text bold";
    // The panel's changes go to the new text.
    Type(content, QStringLiteral("Extra"));
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(form->Menu->GetCurrentTextItem().content)),
              QStringLiteral("Extra"));
    EXPECT_EQ(Texts("Text").value(0), QStringLiteral("Seaside shown")) << "the title stays";
}

// The text panel speaks for the text chosen on the page shown: turned back
// to a page whose caption was chosen, it shows that caption, and what is
// typed there goes to it, not to the text chosen on the other page.
TEST_F(MenuPageTest, AfterAPageTurnTheTextPanelShowsTheChosenTextOfThePageShown)
{
    OpenMenuPage(5);
    auto* content = form->Control<TRKEdit>("edtSlideText");
    ClickItem(QStringLiteral("FrameText"), 2);
    ASSERT_TRUE(pumpUntil([&] { return content->isVisible() && content->Text() == QStringLiteral("Chapter 3"); }));
    Type(content, QStringLiteral("Sunset"));
    const MDTextItemInfo caption = form->Menu->GetCurrentTextItem();
    Click(Button("btnNextMenuPage"));
    ClickItem(QStringLiteral("Text"), 0);
    ASSERT_TRUE(pumpUntil([&] { return content->Text() == QStringLiteral("Seaside"); }));
    Type(content, QStringLiteral("Trip"));
    ASSERT_NE(form->Control<TRKSpinEdit>("ComFontSize")->Value(), caption.fontSize);

    Click(Button("btnPrevMenuPage"));
    QApplication::processEvents();
    EXPECT_EQ(content->Text(), QStringLiteral("Sunset"));
    EXPECT_EQ(form->Control<TRKSpinEdit>("ComFontSize")->Value(), caption.fontSize);
    EXPECT_EQ(form->Control<TRKComboBox>("cmbFontName")->ComboText(),
              QString::fromUtf16(reinterpret_cast<const char16_t*>(caption.fontName)));
    Type(content, QStringLiteral("Sunset at sea"));
    EXPECT_TRUE(Texts(QStringLiteral("FrameText")).contains(QStringLiteral("Sunset at sea shown")));
    EXPECT_EQ(Texts(QStringLiteral("Text")).value(0), QStringLiteral("Seaside shown"))
        << "the first page keeps its own title";

    Click(Button("btnNextMenuPage"));
    QApplication::processEvents();
    EXPECT_EQ(content->Text(), QStringLiteral("Trip")) << "the title chosen on the second page";
}

// A text chosen on a page (its handles shown) has the text panel whenever
// that page is shown, and a page without one the lists: after a page turn,
// after the menu page is left and entered again, and after a project opens.
TEST_F(MenuPageTest, TheTextPanelShowsExactlyWhenThePageShownHasAChosenText)
{
    OpenMenuPage(5);  // two pages
    auto everyPageAgrees = [&] {
        while (Button("btnPrevMenuPage")->Enabled())
            Click(Button("btnPrevMenuPage"));
        for (int page = 0;; ++page) {
            QApplication::processEvents();
            const bool chosen = form->Menu->HasCurrentTextItem();
            EXPECT_EQ(form->Control<TRKPanel>("pnlTextEdit")->isVisible(), chosen) << "page " << page;
            EXPECT_EQ(form->Control<TRKPanel>("pnlMenuEdit")->isVisible(), !chosen) << "page " << page;
            if (chosen) {
                EXPECT_EQ(Content(), QString::fromUtf16(reinterpret_cast<const char16_t*>(form->Menu->GetCurrentTextItem().content)));
            }
            if (!Button("btnNextMenuPage")->Enabled())
                break;
            Click(Button("btnNextMenuPage"));
        }
    };
    Click(Button("btnNextMenuPage"));
    ClickItem(QStringLiteral("Text"), 0);
    ASSERT_TRUE(form->Menu->HasCurrentTextItem());
    {
        SCOPED_TRACE("pages turned");
        everyPageAgrees();
    }
    {
        SCOPED_TRACE("the menu page entered again");
        Click(form->btnEdit);
        Click(form->btnMenu);
        everyPageAgrees();
    }
    {
        SCOPED_TRACE("a project opened");
        const fs::path project = home.home() / "chosen.rlp";
        form->MessageBox = [&](const QString&, const QString&, uint32_t) { return IDNO; };
        form->ChooseSaveFile = [&](const QString&, const QString&, const QString&) {
            return QString::fromStdString(project.string());
        };
        form->miSaveProjAsClick();
        form->ChooseOpenFile = form->ChooseSaveFile;
        form->acLoadProjExecute();
        ASSERT_EQ(form->TitlesetCount(), 5);
        Click(form->btnMenu);
        everyPageAgrees();
    }
}

// A template that holds more titles tried and left again: the second page
// comes back with the text and the music put on it, the music counting in
// the gauge again and removable there. So it does when its titleset goes
// and a titleset is added again.
TEST_F(MenuPageTest, ATemplateTriedAndLeftGivesBackWhatWasOnTheOtherPage)
{
    OpenMenuPage(4);
    PickTemplate(QStringLiteral("film strip"));
    ASSERT_TRUE(Button("btnNextMenuPage")->Enabled()) << "three titles a page: two pages";
    Click(Button("btnNextMenuPage"));
    Click(form->Control<QWidget>("btnAddtext"));
    ASSERT_TRUE(pumpUntil([&] { return Content() == QStringLiteral("new text"); }));
    Type(form->Control<TRKEdit>("edtSlideText"), QStringLiteral("Second page"));
    const fs::path tune = Music("second.wav", 90);
    form->ChooseFile = [&](const QString&) { return testclips::Wide(tune); };
    Click(form->Control<QWidget>("btnChangeMusic"));
    ASSERT_NEAR(form->MenuMusicLength, 90, 0.5);
    const QString minutes = form->lblTimerInfo->Caption();

    ShowTemplateList();
    PickTemplate(QStringLiteral("cartoon grass"));
    EXPECT_FALSE(Button("btnNextMenuPage")->Enabled()) << "six titles a page: one page";
    EXPECT_EQ(form->MenuMusicLength, 0) << "the disc has no second page";
    EXPECT_EQ(form->Control<TRKEdit>("edtMusic")->Text(), QStringLiteral("...")) << "the first page, shown now, has none";
    EXPECT_FALSE(form->Control<QWidget>("btnclearMusic")->isEnabled());
    PickTemplate(QStringLiteral("film strip"));
    ASSERT_TRUE(Button("btnNextMenuPage")->Enabled());
    EXPECT_NEAR(form->MenuMusicLength, 90, 0.5) << "its music counts again";
    EXPECT_EQ(form->lblTimerInfo->Caption(), minutes);
    Click(Button("btnNextMenuPage"));
    EXPECT_TRUE(Texts(QStringLiteral("Text")).contains(QStringLiteral("Second page shown")));
    EXPECT_EQ(form->Control<TRKEdit>("edtMusic")->Text(), QString::fromStdU16String(testclips::Wide(tune)));

    form->AskRemoveTitleset = [] { return IDYES; };
    QTreeWidget* tree = form->tvStoryBoard->Tree();
    tree->setCurrentItem(tree->topLevelItem(0)->child(3));
    Click(form->Control<QWidget>("btnDelSlide"));
    ASSERT_EQ(form->TitlesetCount(), 3);
    EXPECT_EQ(form->MenuMusicLength, 0) << "the page went with its titleset";
    Click(form->Control<QWidget>("btnAddSlide"));
    ASSERT_EQ(form->TitlesetCount(), 4);
    EXPECT_NEAR(form->MenuMusicLength, 90, 0.5) << "back with a titleset";
    EXPECT_EQ(form->lblTimerInfo->Caption(), minutes);

    form->ShowPage(mpMenu, true);
    form->OpenMenuPage();
    Click(Button("btnNextMenuPage"));
    EXPECT_TRUE(Texts(QStringLiteral("Text")).contains(QStringLiteral("Second page shown")));
    auto* remove = form->Control<QWidget>("btnclearMusic");
    ASSERT_TRUE(remove->isEnabled());
    Click(remove);
    EXPECT_EQ(form->MenuMusicLength, 0);
}

// The menu's music counts in the disc gauge from when it is chosen, through
// the page buttons and the main window's pages, and after the project is
// opened again; a page that goes with its music takes it out.
TEST_F(MenuPageTest, TheMenusMusicCountsInTheGaugeWhileTheMenuHasIt)
{
    OpenMenuPage(9);
    const QString lengthOfTitles = QStringLiteral("0/");  // nine titles of 2 s
    auto minutes = [&] { return form->lblTimerInfo->Caption().section('/', 0, 0); };
    ASSERT_EQ(minutes() + "/", lengthOfTitles);
    // The music on the last page, which holds the ninth title alone.
    Click(Button("btnNextMenuPage"));
    Click(Button("btnNextMenuPage"));
    ASSERT_FALSE(Button("btnNextMenuPage")->Enabled());
    const fs::path tune = Music("ninety.wav", 90);
    form->ChooseFile = [&](const QString&) { return testclips::Wide(tune); };
    Click(form->Control<QWidget>("btnChangeMusic"));
    ASSERT_NEAR(form->MenuMusicLength, 90, 0.5);
    EXPECT_EQ(minutes(), QStringLiteral("2")) << "18 s of titles and 90 s of music";
    const int gauge = form->gbDVDVolume->Position();
    EXPECT_GT(gauge, 0);

    Click(Button("btnPrevMenuPage"));
    EXPECT_EQ(minutes(), QStringLiteral("2")) << "after a page button";
    QTest::mouseClick(form->btnEdit, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(minutes(), QStringLiteral("2")) << "on the edit page";
    QTest::mouseClick(form->btnBurn, Qt::LeftButton);
    QApplication::processEvents();
    QWidget* discType = form->cbDVDType->ComboWidget();
    discType->setFocus();
    QTest::keyClick(discType, Qt::Key_Down);
    QTest::keyClick(discType, Qt::Key_Up);
    ASSERT_EQ(form->cbDVDType->ItemIndex(), 0);
    EXPECT_EQ(minutes(), QStringLiteral("2")) << "after another disc type and back";
    EXPECT_EQ(form->gbDVDVolume->Position(), gauge);

    const fs::path project = home.home() / "music.rlp";
    SaveProjectAs(project);
    ASSERT_TRUE(fs::exists(project));
    RestartAndOpen(project);
    ASSERT_EQ(form->TitlesetCount(), 9);
    EXPECT_NEAR(form->MenuMusicLength, 90, 0.5);
    EXPECT_EQ(minutes(), QStringLiteral("2")) << "the project opened again";

    // The ninth titleset goes, and with it the page that held its music.
    form->AskRemoveTitleset = [] { return IDYES; };
    QTreeWidget* tree = form->tvStoryBoard->Tree();
    tree->setCurrentItem(tree->topLevelItem(0)->child(8));
    QApplication::processEvents();
    Click(form->Control<QWidget>("btnDelSlide"));
    ASSERT_EQ(form->TitlesetCount(), 8);
    EXPECT_EQ(form->MenuMusicLength, 0);
    EXPECT_EQ(minutes() + "/", lengthOfTitles);
}

// Play and Stop of the menu music share one place: a click that comes before
// the hint leaves the hint to the button shown, which says what a click now
// does.
TEST_F(MenuPageTest, TheMusicButtonsHintFollowsItsState)
{
    OpenMenuPage(1);
    const fs::path tune = Music("hinted.wav", 4);
    form->ChangeMenuMusic(testclips::Wide(tune));
    auto* play = Button("btnMusicPlay");
    auto* stop = Button("btnMusicStop");
    ASSERT_TRUE(play->Enabled());
    vcl::THintManager& hints = vcl::THintManager::Instance();
    const struct {
        TRKSkinButton* clicked;
        TRKSkinButton* shown;
    } steps[] = {{play, stop}, {stop, play}};
    for (const auto& step : steps) {
        QTest::mouseMove(step.clicked, step.clicked->rect().topLeft() + QPoint(2, 2));
        QTest::mouseMove(step.clicked, step.clicked->rect().center());
        ASSERT_TRUE(pumpUntil([&] { return hints.HintControl() == step.clicked; }, std::chrono::milliseconds(300)))
            << "the mouse is over the button";
        Click(step.clicked);
        ASSERT_TRUE(step.shown->isVisible());
        ASSERT_TRUE(pumpUntil([&] { return hints.HintShowing(); }));
        EXPECT_EQ(hints.HintControl(), step.shown) << step.shown->Hint().toStdString();
        hints.CancelHint();
    }
}

// The menu music plays on while the mouse goes over the page (the buttons'
// hints coming and going) until Stop is pressed, also when the end of an
// earlier play still waits for the window as Play is clicked.
TEST_F(MenuPageTest, TheMusicPlaysOnWhileTheMouseMoves)
{
    OpenMenuPage(1);
    form->ChangeMenuMusic(testclips::Wide(Music("long.wav", 6)));
    auto* play = Button("btnMusicPlay");
    auto* stop = Button("btnMusicStop");
    QTest::mouseMove(play, play->rect().center());
    ASSERT_NE(form->VideoPlayer, nullptr);
    PostMessage(form->VideoPlayer->NotifyWindow(), WM_QZPLAYER_NOTIFY, kPlayerNotifyEnd, 0);
    Click(play);
    ASSERT_TRUE(stop->isVisible());
    QWidget* top = form.get();
    const QPoint from = stop->mapTo(top, stop->rect().center());
    const QPoint to = Designer()->mapTo(top, Designer()->rect().center());
    for (int i = 0; i <= 30; ++i) {
        QTest::mouseMove(top, from + (to - from) * i / 30);
        QTest::qWait(40);
        ASSERT_TRUE(stop->isVisible()) << "after move " << i;
    }
    EXPECT_TRUE(pumpUntil([&] { return form->VideoPlayer->GetPlayedTime() > 0.8; }, std::chrono::seconds(30)))
        << "the music goes on";
    EXPECT_EQ(form->PreviewControls()->PreviewState(), kPreviewPlaying);
    Click(stop);
    EXPECT_TRUE(play->isVisible());
}

// "More menus" without an address says so.
TEST_F(MenuPageTest, TheMoreMenusLinkWithoutAnAddressSaysSo)
{
    OpenMenuPage(1);
    QString opened;
    form->OpenAddress = [&](const std::u16string& a) { opened = QString::fromStdU16String(a); };
    Click(form->Control<QWidget>("lbldownloadmenu"));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(infos, QStringList{QStringLiteral("INF_NoMenuAddress")});
}

// The hidden Down button opens the page of free menus the settings name
// (or says that none is set); shown and clicked, it works.
TEST_F(MenuPageTest, TheHiddenDownButtonOpensTheFreeMenusPage)
{
    OpenMenuPage(1);
    auto* down = form->Control<QWidget>("btnDownload");
    ASSERT_FALSE(down->isVisible()) << "hidden as the form has it";
    down->setVisible(true);
    const struct {
        const char* settings;  // [HTTP] FreeMenusPage, scrambled; none for no setting
        QString opened;
        QStringList told;
    } cases[] = {{nullptr, {}, {QStringLiteral("INF_NoMenuAddress")}},
                 {"https://menus.example.org/free", QStringLiteral("https://menus.example.org/free"), {}}};
    for (const auto& c : cases) {
        SysConfig.WriteString(u"System", u"CodeKey2", u"k3y");
        SysConfig.WriteString(u"HTTP", u"FreeMenusPage",
                              c.settings ? win::ToUtf16(ScrambleConfigValue(c.settings, "k3y")) : std::u16string());
        QString opened;
        infos.clear();
        form->OpenAddress = [&](const std::u16string& a) { opened = QString::fromStdU16String(a); };
        Click(down);
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(infos, c.told);
    }
}

// The hidden colour button and its edit: the colour chosen in the dialog
// colours the edit and the chosen text, and the colour field shows it.
TEST_F(MenuPageTest, TheHiddenColourButtonColoursItsEditAndTheText)
{
    OpenMenuPage(1);
    SelectTitleText();
    auto* button = form->Control<TRKSkinButton>("RKSkinButton1");
    auto* edit = form->Control<TRKEdit>("RKEdit1");
    ASSERT_FALSE(button->isVisible());
    button->SetVisible(true);
    edit->SetVisible(true);
    const COLORREF before = COLORREF(form->Menu->GetCurrentTextItem().colour);
    const struct {
        bool confirmed;
        COLORREF colour;  // what the text has afterwards
    } cases[] = {{false, before}, {true, RGB(10, 200, 30)}};
    for (const auto& c : cases) {
        COLORREF offered = 1;
        form->ChooseColour = [&](COLORREF& colour) {
            offered = colour;
            colour = RGB(10, 200, 30);
            return c.confirmed;
        };
        Click(button);
        EXPECT_EQ(offered, before) << "the dialog opens at the text's colour";
        EXPECT_EQ(COLORREF(form->Menu->GetCurrentTextItem().colour), c.colour);
    }
    EXPECT_EQ(edit->Color(), vcl::TColor(RGB(10, 200, 30)));
    EXPECT_EQ(form->Control<TRKButtonEdit>("ceFontColor")->Text(), QStringLiteral("#0AC81E"));
}

TEST_F(MenuPageTest, PageButtonsStepThroughThePagesAndEachKeepsItsMusic)
{
    OpenMenuPage(5);  // two pages
    ASSERT_EQ(MTGetMenuPageCount(form->Menu->MenuData()), 2);
    auto* music = form->Control<TRKEdit>("edtMusic");
    EXPECT_FALSE(Button("btnPrevMenuPage")->Enabled());
    ASSERT_TRUE(Button("btnNextMenuPage")->Enabled());
    EXPECT_EQ(music->Text(), QStringLiteral("..."));

    const fs::path tune = Music("tune.wav", 2);
    form->ChooseFile = [&](const QString&) { return testclips::Wide(tune); };
    form->Control<vcl::TControl>("btnChangeMusic")->setFocus();
    Click(form->Control<QWidget>("btnChangeMusic"));
    EXPECT_EQ(music->Text(), QString::fromStdU16String(testclips::Wide(tune)));
    EXPECT_NEAR(form->MenuMusicLength, 2.0, 0.05);
    EXPECT_TRUE(form->Control<QWidget>("btnclearMusic")->isEnabled());

    Click(Button("btnNextMenuPage"));
    EXPECT_EQ(music->Text(), QStringLiteral("..."));
    EXPECT_TRUE(Button("btnPrevMenuPage")->Enabled());
    EXPECT_FALSE(Button("btnNextMenuPage")->Enabled());
    const fs::path other = Music("other.wav", 1);
    form->ChooseFile = [&](const QString&) { return testclips::Wide(other); };
    Click(form->Control<QWidget>("btnChangeMusic"));
    EXPECT_NEAR(form->MenuMusicLength, 3.0, 0.05) << "both pages' music counts";

    Click(Button("btnPrevMenuPage"));
    EXPECT_EQ(music->Text(), QString::fromStdU16String(testclips::Wide(tune)));
    Click(form->Control<QWidget>("btnclearMusic"));
    EXPECT_EQ(music->Text(), QStringLiteral("..."));
    EXPECT_NEAR(form->MenuMusicLength, 1.0, 0.05);
    EXPECT_FALSE(form->Control<QWidget>("btnclearMusic")->isEnabled());
    EXPECT_EQ(form->Menu->GetPageMusic(0), u"");
    EXPECT_EQ(form->Menu->GetPageMusic(1), testclips::Wide(other));

    // Playing without music says so (its button is greyed then, and a click
    // on it does nothing); a file without sound is refused.
    EXPECT_FALSE(Button("btnMusicPlay")->Enabled());
    Click(Button("btnMusicPlay"));
    EXPECT_TRUE(infos.isEmpty());
    form->btnMusicPlayClick();
    EXPECT_EQ(infos.value(0), QStringLiteral("INF_NOMusic"));
    const fs::path silent = testclips::Make("silent.mkv", [] {
        auto a = testclips::Lavfi("color=c=black:size=64x48:rate=25:duration=1");
        a.insert(a.end(), {"-c:v", "mpeg4"});
        return a;
    }());
    form->ChangeMenuMusic(testclips::Wide(silent));
    EXPECT_EQ(infos.value(1), QStringLiteral("Info_MusicError"));
    EXPECT_EQ(form->Menu->GetPageMusic(0), u"");
}

// The menu page entered again shows its first page: the music field and
// its Remove and Play buttons speak for that page, whichever page had music
// and was shown when the user left (a titleset added and removed meanwhile).
TEST_F(MenuPageTest, TheMusicButtonsSpeakForThePageShownWhenThePageIsEnteredAgain)
{
    OpenMenuPage(5);  // two pages
    const fs::path tune = Music("left-tune.wav", 1);
    form->ChooseFile = [&](const QString&) { return testclips::Wide(tune); };
    form->AskRemoveTitleset = [] { return IDYES; };
    auto* music = form->Control<TRKEdit>("edtMusic");
    auto* remove = form->Control<QWidget>("btnclearMusic");
    for (const int musicPage : {1, 0}) {
        SCOPED_TRACE(musicPage == 0 ? "music on the first page" : "music on the second page");
        for (int page = 0; page < 2; ++page) {
            if (page == 1)
                Click(Button("btnNextMenuPage"));
            if (page == musicPage)
                Click(form->Control<QWidget>("btnChangeMusic"));
            else if (remove->isEnabled())
                Click(remove);
        }
        ASSERT_EQ(form->Menu->GetPageMusic(musicPage), testclips::Wide(tune));

        Click(form->btnEdit);
        Click(form->Control<QWidget>("btnAddSlide"));
        QTreeWidget* tree = form->tvStoryBoard->Tree();
        tree->setCurrentItem(tree->topLevelItem(0)->child(5));
        Click(form->Control<QWidget>("btnDelSlide"));
        ASSERT_EQ(form->TitlesetCount(), 5);
        Click(form->btnMenu);

        const bool has = musicPage == 0;
        EXPECT_EQ(music->Text(), has ? QString::fromStdU16String(testclips::Wide(tune)) : QStringLiteral("..."));
        EXPECT_EQ(remove->isEnabled(), has);
        EXPECT_EQ(Button("btnMusicPlay")->Enabled(), has);
    }
    Click(remove);
    EXPECT_EQ(form->Menu->GetPageMusic(0), u"");
    EXPECT_EQ(form->MenuMusicLength, 0);
}

// The size check counts the music of every page, the new file in place of
// the current page's: at the highest quality 820 s fit, 840 s do not, and
// 500 s beside another page's 500 s do not either.
TEST_F(MenuPageTest, TheMusicSizeCheckCountsEveryPagesMusic)
{
    OpenMenuPage(5);
    form->cbVideoquality->SetItemIndex(2);
    const struct {
        int page;
        int seconds;
        bool accepted;
    } cases[] = {{0, 840, false}, {0, 820, true}, {0, 500, true}, {1, 500, false}, {1, 300, true}};
    for (const auto& c : cases) {
        while (c.page == 0 && form->Menu->PrevPage()) {
        }
        while (c.page == 1 && form->Menu->NextPage()) {
        }
        infos.clear();
        const std::u16string file = testclips::Wide(Music("long" + std::to_string(c.seconds) + ".wav", c.seconds));
        form->ChangeMenuMusic(file);
        EXPECT_EQ(form->Menu->GetCurrentPageMusic() == file, c.accepted) << c.page << " " << c.seconds;
        EXPECT_EQ(infos.contains(QStringLiteral("Info_CreateMenuFailed")), !c.accepted) << c.seconds;
    }
    EXPECT_NEAR(form->MenuMusicLength, 800.0, 0.5);
}

// The style buttons show the chosen text's styles by staying down: the
// bold heading, then an italic caption; a press turns a style on and shows
// it, another turns it off; a text added has none.
TEST_F(MenuPageTest, TheStyleButtonsShowTheChosenTextsStyles)
{
    OpenMenuPage(1);
    auto downs = [&] {
        QString shown;
        for (const char* name : {"btnBold", "btnItalic", "btnUnderline", "btnStrikeout"})
            shown += Button(name)->Down() ? QChar(name[3]) : QChar('-');
        return shown;
    };
    ClickItem(QStringLiteral("Text"), 0);
    ASSERT_TRUE(pumpUntil([&] { return Content() == QStringLiteral("Seaside"); }));
    EXPECT_EQ(downs(), QStringLiteral("B---")) << "the heading is bold";
    ClickItem(QStringLiteral("FrameText"), 0);
    ASSERT_TRUE(pumpUntil([&] { return Content() == QStringLiteral("Chapter 1"); }));
    EXPECT_EQ(downs(), QStringLiteral("-I--")) << "the caption is italic";
    Click(Button("btnUnderline"));
    EXPECT_EQ(downs(), QStringLiteral("-IU-"));
    EXPECT_NE(form->Menu->GetCurrentTextItem().underline, 0);
    Click(Button("btnItalic"));
    EXPECT_EQ(downs(), QStringLiteral("--U-"));
    EXPECT_EQ(form->Menu->GetCurrentTextItem().italic, 0);
    ClickItem(QStringLiteral("Text"), 0);
    ASSERT_TRUE(pumpUntil([&] { return Content() == QStringLiteral("Seaside"); }));
    EXPECT_EQ(downs(), QStringLiteral("B---"));
    Click(form->Control<QWidget>("btnAddtext"));
    ASSERT_TRUE(pumpUntil([&] { return Content() == QStringLiteral("new text"); }));
    EXPECT_EQ(downs(), QStringLiteral("----"));
}

// The designer's selections pick the list: a kind already listed changes
// nothing, a text item shows the text controls.
TEST_F(MenuPageTest, TheDesignersSelectionPicksTheListShown)
{
    OpenMenuPage(1);
    auto* combo = form->Control<TRKComboBox>("cbTemplates");
    const struct {
        int kind;
        int listMode;
        int combo;
        bool textControls;
    } steps[] = {{mkPlayButton, mlPlayButtons, 2, false}, {mkNextButton, mlNextButtons, 2, false},
                 {mkFrame, mlFrames, 1, false},          {mkText, mlText, 3, true},
                 {mkBackground, mlTemplates, 0, false}};
    for (const auto& step : steps) {
        form->Perform(mainmsg::kPageComposerNotify, 2, step.kind);
        EXPECT_EQ(form->MenuTemplateKind(), step.listMode) << step.kind;
        EXPECT_EQ(combo->ItemIndex(), step.combo) << step.kind;
        EXPECT_EQ(form->Control<TRKPanel>("pnlTextEdit")->Visible(), step.textControls) << step.kind;
        EXPECT_EQ(form->Control<QWidget>("btnAddThumb")->isEnabled(), step.combo == 1) << step.kind;
    }
    // The next button's pictures; asked again, the list stays as it is.
    form->Perform(mainmsg::kPageComposerNotify, 2, mkNextButton);
    auto* view = Templates();
    ASSERT_GT(view->Photos()->Count(), 0);
    EXPECT_TRUE(QString::fromStdU16String(view->Photos()->Item(0)->FileName()).contains(QStringLiteral("next")));
    TRKPhotoItem* first = view->Photos()->Item(0);
    form->Perform(mainmsg::kPageComposerNotify, 2, mkNextButton);
    EXPECT_EQ(view->Photos()->Item(0), first);
}

// ---- the file dialogs ----

// Every file dialog of the window over one folder that holds one file of
// each kind any of them lists (every pattern of its filter) and a text file
// none lists: each lists exactly the files of its own kind.
class FileDialogsTest : public MenuPageTest {
protected:
    // The file names for every pattern of a language filter ("*.mp3" gives a.mp3).
    static QStringList FilesFor(const char16_t* key)
    {
        QStringList names;
        const QString filter = maintest::English(key);
        for (const QString& pattern : filter.mid(filter.indexOf(u'|') + 1).split(u';', Qt::SkipEmptyParts))
            names << QStringLiteral("a") + pattern.trimmed().mid(1);
        names.sort();
        return names;
    }
    // What the dialog that act opens lists in the folder; it is cancelled.
    QStringList Listed(const std::function<void()>& act, int expected)
    {
        return testsupport::ListedByTheDialogOf(act, folder, expected);
    }
    void EveryDialogListsItsKind()
    {
        folder = QString::fromStdString((home.home() / "Mixed").string());
        const QStringList videos = FilesFor(u"VF_VideoFilter"), pictures = FilesFor(u"BF_PictureFilter"),
                          sounds = FilesFor(u"VF_AudioFilter");
        ASSERT_GE(videos.size(), 20);
        ASSERT_EQ(pictures.size(), 7);
        ASSERT_GE(sounds.size(), 5);
        fs::create_directories(folder.toStdString());
        for (const QString& name : videos + pictures + sounds + QStringList{"a.rlp", "a.iso", "notes.txt"})
            testsupport::writeFile(fs::path(folder.toStdString()) / name.toStdString(), "x");

        // With nothing on the storyboard yet (an open asks nothing first).
        EXPECT_EQ(Listed([&] { Click(form->btnLoadFile); }, int(videos.size())), videos) << "Load videos";
        EXPECT_EQ(Listed([&] { form->MenuItem(QStringLiteral("miLoadProj"))->trigger(); }, 1),
                  QStringList{"a.rlp"})
            << "Open project";

        OpenMenuPage(2);
        EXPECT_EQ(Listed([&] { Click(form->Control<QWidget>("btnChangeMusic")); }, int(sounds.size())), sounds)
            << "Change background music";
        EXPECT_EQ(Listed([&] { Click(form->Control<QWidget>("btnAddPicture")); }, 7), pictures) << "Background...";
        EXPECT_EQ(Listed([&] { form->btnAddThumbClick(); }, 7), pictures) << "Set Thumbnail";
        EXPECT_EQ(Listed([&] { form->miSaveProjAsClick(); }, 1), QStringList{"a.rlp"}) << "Save project as";
        form->ShowPage(mpOutput, true);
        QTest::mouseClick(form->rbISO->Button(), Qt::LeftButton);
        TRKButtonEdit* iso = form->edtISOFileName;
        EXPECT_EQ(Listed([&] { QTest::mouseClick(iso, Qt::LeftButton, {}, iso->ButtonRect().center()); }, 1),
                  QStringList{"a.iso"})
            << "the image file";
    }
    QString folder;
};

TEST_F(FileDialogsTest, EveryDialogListsTheFilesOfItsKind)
{
    EveryDialogListsItsKind();
}

// Each file dialog of the window opens, the first time (nothing chosen in
// one of its kind yet), in the user's folder of its kind as the XDG user
// folders name it (videos, pictures, music), or at home where that folder
// is missing or the kind has none; never in the program's working folder.
// Once a file was chosen, dialogs of that kind come back to its folder.
TEST_F(FileDialogsTest, EachDialogFirstOpensInTheFolderOfItsKind)
{
    const fs::path h = home.home();
    // Videos under a name of the user's own; no music folder at all.
    fs::create_directories(h / ".config");
    std::ofstream(h / ".config" / "user-dirs.dirs") << "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n";
    fs::create_directories(h / "Filme");
    fs::create_directories(h / "Pictures");
    auto at = [](const fs::path& p) { return p.string(); };
    auto opensIn = [](const std::function<void()>& act) { return testsupport::FolderOfTheDialogOf(act).toStdString(); };
    ASSERT_NE(QDir::currentPath().toStdString(), at(h));

    auto loadVideos = [&] { Click(form->btnLoadFile); };
    auto pictureDialog = [&] { Click(form->Control<QWidget>("btnAddPicture")); };
    EXPECT_EQ(opensIn(loadVideos), at(h / "Filme")) << "Load videos";
    EXPECT_EQ(opensIn([&] { form->MenuItem(QStringLiteral("miLoadProj"))->trigger(); }), at(h)) << "Open project";
    OpenMenuPage(2);
    EXPECT_EQ(opensIn([&] { Click(form->Control<QWidget>("btnChangeMusic")); }), at(h)) << "Change background music";
    EXPECT_EQ(opensIn(pictureDialog), at(h / "Pictures")) << "Background...";
    EXPECT_EQ(opensIn([&] { form->btnAddThumbClick(); }), at(h / "Pictures")) << "Set Thumbnail";
    EXPECT_EQ(opensIn([&] { form->miSaveProjAsClick(); }), at(h)) << "Save project as";

    // A video chosen from a folder of its own: the next video dialog opens
    // there, the picture dialog still in the pictures folder.
    const fs::path clip = ColourClip("chosen.mkv", "0x30C050");
    QTimer choose;
    QObject::connect(&choose, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (!name || !dialog->isVisible())
            return;
        choose.stop();
        name->setText(QString::fromStdString(at(clip)));
        QTest::keyClick(name, Qt::Key_Return);
    });
    form->ShowPage(mpEdit, true);
    choose.start(20);
    Click(form->btnLoadFile);
    ASSERT_FALSE(choose.isActive()) << "the dialog took the file";
    EXPECT_EQ(opensIn(loadVideos), at(clip.parent_path())) << "Load videos again";
    OpenMenuPage(2);
    EXPECT_EQ(opensIn(pictureDialog), at(h / "Pictures")) << "Background... again";
}

TEST_F(FileDialogsTest, EveryDialogListsTheFilesOfItsKindOnARealDisplay)
{
    if (!testsupport::onRealDisplay())
        return testsupport::runOnRealDisplay();
    EveryDialogListsItsKind();
}

// ---- the menu page by keyboard ----

class MenuKeysTest : public MenuPageTest {
protected:
    void SetUp() override
    {
        MenuPageTest::SetUp();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    // The menu page with two titles, and Tab pressed until the menu area has the focus.
    void TabToTheMenuArea()
    {
        OpenMenuPage(2);
        form->btnMenu->setFocus();
        ASSERT_TRUE(maintest::TabTo(QStringLiteral("pnlMenu")));
        ASSERT_EQ(QApplication::focusWidget(), Designer());
    }
    // A key pressed and the window's answer (the designer's choice is posted) let through.
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        maintest::Press(key, mods);
        QApplication::processEvents();
        QApplication::processEvents();
    }
    bool TextPanelShows() const { return form->Control<TRKPanel>("pnlTextEdit")->isVisible(); }
};

// Tab reaches the menu area between the lists on its left and the buttons
// under it; the arrows choose its items in reading order (the page's title,
// each title button and its caption, the navigation buttons), each as a
// click would; Return edits the chosen caption and Return in the field goes
// back to the menu area.
TEST_F(MenuKeysTest, TheMenuAreaIsATabStopAndTheArrowsChooseItsItems)
{
    TabToTheMenuArea();
    EXPECT_TRUE(maintest::MatchesReference(testsupport::steadyGrab(form->pnlMenu), "menu-area-focused"))
        << "a frame shows the menu area has the keys";
    maintest::PressTab();
    EXPECT_EQ(maintest::FocusedControlName(), QStringLiteral("btnEditBtn")) << "the buttons under the menu come next";
    maintest::PressTab(true);
    ASSERT_EQ(QApplication::focusWidget(), Designer());

    const struct {
        Qt::Key key;
        int kind;           // what the designer chose
        QString content;    // the text panel's content for a text, else empty
        int title;          // the focused title for a frame, else -1
    } steps[] = {{Qt::Key_Right, mkText, QStringLiteral("Seaside"), -1},
                 {Qt::Key_Down, mkFrame, {}, 0},
                 {Qt::Key_Right, mkText, QStringLiteral("Chapter 1"), -1},
                 {Qt::Key_Right, mkFrame, {}, 1},
                 {Qt::Key_End, mkPlayButton, {}, -1},
                 {Qt::Key_Right, mkPlayButton, {}, -1},
                 {Qt::Key_Left, mkText, QStringLiteral("Chapter 2"), -1},
                 {Qt::Key_Home, mkText, QStringLiteral("Seaside"), -1},
                 {Qt::Key_Up, mkText, QStringLiteral("Seaside"), -1}};
    for (const auto& step : steps) {
        Key(step.key);
        SCOPED_TRACE(QKeySequence(step.key).toString().toStdString());
        ASSERT_EQ(QApplication::focusWidget(), Designer()) << "the arrows stay in the menu area";
        EXPECT_EQ(TextPanelShows(), step.kind == mkText);
        if (step.kind == mkText) {
            EXPECT_EQ(Content(), step.content);
        }
        EXPECT_EQ(form->Menu->GetFocusedTitleIndex(), step.title);
        if (step.kind == mkFrame) {
            EXPECT_TRUE(form->Control<QWidget>("btnAddThumb")->isEnabled()) << "the frame list is shown";
        }
        if (step.kind == mkPlayButton) {
            EXPECT_EQ(form->MenuTemplateKind(), int(mlPlayButtons));
        }
    }

    // Return edits the chosen caption; Return in the field comes back.
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    ASSERT_EQ(Content(), QStringLiteral("Chapter 1"));
    Key(Qt::Key_Return);
    EXPECT_EQ(maintest::FocusedControlName(), QStringLiteral("edtSlideText"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Beach"));
    QApplication::processEvents();
    EXPECT_EQ(Texts("FrameText").value(0), QStringLiteral("Beach shown")) << "typing replaced the caption";
    Key(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), Designer());
    Key(Qt::Key_Right);
    EXPECT_EQ(form->Menu->GetFocusedTitleIndex(), 1) << "the choice went on from the caption";
}

// The "More Holiday DVD Menus..." link is the stop of Tab after the
// template list; it shows the focus, and Enter (the keypad's too) opens the
// page of menus as a click does.
TEST_F(MenuKeysTest, TheMoreMenusLinkIsATabStopThatEnterOpens)
{
    OpenMenuPage(2);
    SysConfig.WriteString(u"System", u"CodeKey2", u"k3y");
    SysConfig.WriteString(u"HTTP", u"DownMenusURL", win::ToUtf16(ScrambleConfigValue("https://menus.example.org", "k3y")));
    QStringList opened;
    form->OpenAddress = [&](const std::u16string& a) { opened << QString::fromStdU16String(a); };
    auto* link = form->Control<QWidget>("lbldownloadmenu");
    const QImage plain = link->grab().toImage();
    form->btnMenu->setFocus();
    ASSERT_TRUE(maintest::TabTo(QStringLiteral("lbldownloadmenu")));
    maintest::PressTab(true);
    EXPECT_EQ(maintest::FocusedControlName(), QStringLiteral("pvMenu")) << "after the template list";
    maintest::PressTab();
    ASSERT_EQ(QApplication::focusWidget(), link);
    EXPECT_TRUE(pumpUntil([&] { return link->grab().toImage() != plain; }, std::chrono::seconds(30))) << "the focus shows";
    Key(Qt::Key_Return);
    Key(Qt::Key_Enter);
    EXPECT_EQ(opened, (QStringList{"https://menus.example.org", "https://menus.example.org"}));
    EXPECT_EQ(QApplication::focusWidget(), link);
    EXPECT_TRUE(infos.isEmpty());
}

// With a text chosen in the menu area, every control of its panel is a Tab
// stop before the menu area, in reading order, and acts on that text: Bold
// pressed by Space makes it bold.
TEST_F(MenuKeysTest, TheChosenTextsPanelIsReachedByTab)
{
    TabToTheMenuArea();
    Key(Qt::Key_Home);
    ASSERT_TRUE(TextPanelShows());
    QStringList chain;
    for (int i = 0; i < 12; ++i) {
        maintest::PressTab(true);
        if (QApplication::focusWidget() == Designer() || maintest::FocusedControlName() == QStringLiteral("cbTemplates"))
            break;
        chain.prepend(maintest::FocusedControlName());
    }
    chain.removeDuplicates();
    EXPECT_EQ(chain, (QStringList{QStringLiteral("btnAddtext"), QStringLiteral("edtSlideText"), QStringLiteral("cmbFontName"),
                                  QStringLiteral("ceFontColor"), QStringLiteral("ComFontSize"), QStringLiteral("btnBold"),
                                  QStringLiteral("btnItalic"), QStringLiteral("btnUnderline"), QStringLiteral("btnStrikeout")}));
    ASSERT_TRUE(maintest::TabTo(QStringLiteral("btnBold")));
    const bool bold = form->Menu->GetCurrentTextItem().bold != 0;
    Key(Qt::Key_Space);
    EXPECT_EQ(form->Menu->GetCurrentTextItem().bold != 0, !bold) << "the chosen text's weight changed";
    EXPECT_EQ(Content(), QStringLiteral("Seaside"));
}

// The text panel's colour field cannot be typed in: while it has the keys
// the line under it says how to change it; its "..." is the next stop of
// Tab, where Space and Enter open the colour dialog (Alt+Down in the field
// too), and the colour chosen goes to the chosen text.
TEST_F(MenuKeysTest, TheColourFieldIsChangedByItsButtonsStop)
{
    TabToTheMenuArea();
    Key(Qt::Key_Home);
    ASSERT_TRUE(TextPanelShows());
    auto* field = form->Control<TRKButtonEdit>("ceFontColor");
    auto* keys = form->Control<TRKLabel>("lblFontColorKeys");
    ASSERT_NE(keys, nullptr);
    EXPECT_FALSE(keys->isVisible());
    int asked = 0;
    form->ChooseColour = [&](COLORREF& c) {
        c = RGB(10, 20, 30 + ++asked);
        return true;
    };
    ASSERT_TRUE(maintest::TabTo(QStringLiteral("ceFontColor")));
    ASSERT_FALSE(field->ButtonStop()->hasFocus()) << "the field first";
    EXPECT_TRUE(keys->isVisible()) << "the field says how to change it";
    EXPECT_TRUE(keys->Caption().contains(QStringLiteral("Alt+Down")));
    maintest::PressTab();
    EXPECT_TRUE(field->ButtonStop()->hasFocus()) << "its button is the next stop";
    EXPECT_TRUE(keys->isVisible());
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        const int before = asked;
        Key(key);
        EXPECT_EQ(asked, before + 1) << QKeySequence(key).toString().toStdString();
        EXPECT_EQ(form->Menu->GetCurrentTextItem().colour, RGB(10, 20, 30 + asked));
        EXPECT_TRUE(field->ButtonStop()->hasFocus()) << "the focus comes back to the button";
    }
    maintest::PressTab(true);
    ASSERT_FALSE(field->ButtonStop()->hasFocus());
    ASSERT_EQ(maintest::FocusedControlName(), QStringLiteral("ceFontColor"));
    Key(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(asked, 3) << "Alt+Down in the field asks too";
    EXPECT_EQ(field->Text(), QStringLiteral("#0A1421"));
    maintest::PressTab();
    maintest::PressTab();
    EXPECT_EQ(maintest::FocusedControlName(), QStringLiteral("ComFontSize"));
    EXPECT_FALSE(keys->isVisible());
}

// The heading deleted by Delete in the menu area goes from its page only:
// there a click where it stood chooses nothing and no frame shows; the
// other page, where it had been chosen before, keeps its own heading, which
// a click chooses.
TEST_F(MenuKeysTest, ADeletedHeadingGoesFromItsPageOnly)
{
    OpenMenuPage(5);  // two pages
    auto framed = [&] {
        const QImage shot = Designer()->grab().toImage();
        int red = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QRgb p = shot.pixel(x, y);
                red += qRed(p) > 200 && qGreen(p) < 40 && qBlue(p) < 40;
            }
        return red;
    };
    Click(Button("btnNextMenuPage"));
    ClickItem(QStringLiteral("Text"), 0);
    ASSERT_TRUE(pumpUntil([&] { return TextPanelShows() && Content() == QStringLiteral("Seaside"); }));
    ASSERT_GT(framed(), 0) << "the chosen heading is framed";
    Click(Button("btnPrevMenuPage"));
    ClickItem(QStringLiteral("Text"), 0);
    ASSERT_TRUE(pumpUntil([&] { return TextPanelShows() && Content() == QStringLiteral("Seaside"); }));
    Designer()->setFocus(Qt::MouseFocusReason);
    Key(Qt::Key_Delete);
    ASSERT_TRUE(pumpUntil([&] { return !TextPanelShows(); }));
    QApplication::processEvents();
    EXPECT_EQ(Texts(QStringLiteral("Text")), QStringList{QStringLiteral(" hidden")});
    EXPECT_EQ(framed(), 0) << "no frame where the heading was";
    ClickItem(QStringLiteral("Text"), 0);
    EXPECT_FALSE(form->Menu->HasCurrentTextItem()) << "a click where it stood chooses nothing";
    EXPECT_FALSE(TextPanelShows());
    EXPECT_EQ(framed(), 0);

    Click(Button("btnNextMenuPage"));
    QApplication::processEvents();
    EXPECT_EQ(Texts(QStringLiteral("Text")), QStringList{QStringLiteral("Seaside shown")}) << "the other page keeps its own";
    ClickItem(QStringLiteral("Text"), 0);
    EXPECT_TRUE(pumpUntil([&] { return TextPanelShows() && Content() == QStringLiteral("Seaside"); }));
}

// The buttons under the menu act on the item chosen by keyboard: Set
// Thumbnail gives the chosen title its picture.
// Space on the "Menu" page button opens the page and leaves the focus on
// the button (the menu's pictures are made meanwhile, the page buttons
// greyed); the next Space stays on the page.
void TheMenuPageButtonKeepsTheFocus(TMainForm& form)
{
    form.acEditExecute();
    form.btnMenu->setFocus();
    ASSERT_EQ(maintest::FocusedControlName(), QStringLiteral("btnMenu"));
    maintest::Press(Qt::Key_Space);
    ASSERT_TRUE(pumpUntil([&] { return form.CurrentPage == mpMenu; }));
    // The menu's pictures were made under a small window; when it goes, the
    // window manager hands the keys back to the main window, in its own time
    // (offscreen, with no window manager, the test does it).
    if (!testsupport::onRealDisplay())
        form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(maintest::FocusedControlName(), QStringLiteral("btnMenu"));
    maintest::Press(Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_EQ(form.CurrentPage, mpMenu);
    EXPECT_EQ(maintest::FocusedControlName(), QStringLiteral("btnMenu"));
}

// The next-page button greys on the last page: the focus goes on to the
// next control, as Tab would take it, and the next Tab goes on from there.
void TheLastPagesNextButtonHandsTheFocusOn()
{
    ASSERT_TRUE(maintest::TabTo(QStringLiteral("btnNextMenuPage")));
    maintest::PressTab();
    const QString next = maintest::FocusedControlName();
    maintest::PressTab();
    const QString afterNext = maintest::FocusedControlName();
    ASSERT_TRUE(maintest::TabTo(QStringLiteral("btnNextMenuPage")));
    maintest::Press(Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_EQ(maintest::FocusedControlName(), next);
    maintest::PressTab();
    EXPECT_EQ(maintest::FocusedControlName(), afterNext) << "Tab goes on from there";
}

// From the last of two pages, the previous-page button greys on the first
// page: the focus goes to the next-page button it has just brought back, as
// Tab would take it.
void TheFirstPagesPreviousButtonHandsTheFocusToNext()
{
    ASSERT_TRUE(maintest::TabTo(QStringLiteral("btnPrevMenuPage")));
    maintest::Press(Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_EQ(maintest::FocusedControlName(), QStringLiteral("btnNextMenuPage"));
}

TEST_F(MenuKeysTest, SpaceOnTheMenuPageButtonKeepsTheFocusThere)
{
    MakeTitlesets({ColourClip("red.mkv", "0xE03030"), ColourClip("red.mkv", "0xE03030")});
    for (TimelineDocument* d : docs)
        TTSetIsMenuThumbnail(TDGetTrack(d, kTrackMainVideo, 0), -1);
    TheMenuPageButtonKeepsTheFocus(*form);
}

TEST_F(MenuKeysTest, ThePageButtonsHandTheFocusOnWhenTheyGrey)
{
    OpenMenuPage(5);  // two pages
    ASSERT_EQ(MTGetMenuPageCount(form->Menu->MenuData()), 2);
    TheLastPagesNextButtonHandsTheFocusOn();
    EXPECT_FALSE(Button("btnNextMenuPage")->Enabled());
    TheFirstPagesPreviousButtonHandsTheFocusToNext();
    EXPECT_FALSE(Button("btnPrevMenuPage")->Enabled());
}

TEST_F(MenuKeysTest, ThePageButtonsKeysOnARealDisplay)
{
    if (!testsupport::onRealDisplay())
        return testsupport::runOnRealDisplay();
    MakeTitlesets(std::vector<fs::path>(5, ColourClip("red.mkv", "0xE03030")));
    for (TimelineDocument* d : docs)
        TTSetIsMenuThumbnail(TDGetTrack(d, kTrackMainVideo, 0), -1);
    TheMenuPageButtonKeepsTheFocus(*form);
    TheLastPagesNextButtonHandsTheFocusOn();
    TheFirstPagesPreviousButtonHandsTheFocusToNext();
}

// The template list reached by Tab has its first item current, the focus
// shown on it; Enter does what a double click does, on that item: the
// first template (not the sea the menu starts with) goes to the page.
TEST_F(MenuKeysTest, EnterOnTheTemplateListUsesTheItemTheFocusShows)
{
    OpenMenuPage(1);
    auto* view = Templates();
    ASSERT_GE(view->Photos()->Count(), 2);
    const QString first = QString::fromStdU16String(view->Photos()->Item(0)->FileName());
    ASSERT_FALSE(first.contains(QStringLiteral("sea1")));
    const QImage before = Designer()->grab().toImage();
    form->btnMenu->setFocus();
    ASSERT_TRUE(maintest::TabTo(QStringLiteral("pvMenu")));
    EXPECT_EQ(view->ItemView()->currentIndex().row(), 0) << "the first item is current";
    Key(Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return Designer()->grab().toImage() != before; })) << "the first template is used";
    EXPECT_TRUE(first.contains(QFileInfo(QString::fromStdU16String(TemplatePath())).dir().dirName()))
        << QString::fromStdU16String(TemplatePath()).toStdString();
}

TEST_F(MenuKeysTest, ThePagesButtonsActOnTheChosenItem)
{
    TabToTheMenuArea();
    const fs::path picture = maintest::SquareBackground(home.home());
    form->ChooseFile = [&](const QString&) { return testclips::Wide(picture); };
    for (int i = 0; i < 4; ++i)
        Key(Qt::Key_Right);
    ASSERT_EQ(form->Menu->GetFocusedTitleIndex(), 1);
    ASSERT_TRUE(maintest::TabTo(QStringLiteral("btnAddThumb")));
    Key(Qt::Key_Space);
    WCHAR slot[MAX_PATH + 1] = {};
    TLGetTitleThumbnailPath(form->Menu->TitleList(), 1, slot);
    EXPECT_EQ(std::u16string(slot), testclips::Wide(picture)) << "the second title's picture";
}

// The page is drawn in the shape the disc's 4:3 screen gives it, in the
// middle of its panel: a square of the background stays square. A 16:9
// disc shows its menus 4:3 as well (only its titles are wide).
TEST_F(MenuPageTest, TheMenuIsDrawnInTheShapeOfTheDiscsScreen)
{
    OpenMenuPage(1);
    const fs::path square = maintest::SquareBackground(home.home());
    form->ChooseFile = [&](const QString&) { return testclips::Wide(square); };
    Click(form->Control<QWidget>("btnAddPicture"));
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "16:9 disc" : "4:3 disc");
        if (wide) {
            ChooseWideDisc();
            form->ShowPage(mpMenu, true);
            form->OpenMenuPage();
        }
        QApplication::processEvents();
        QWidget* designer = Designer();
        const QRect box = maintest::DarkBox(designer->grab().toImage());
        EXPECT_NEAR(box.width(), box.height(), 2) << box.width() << " x " << box.height();
        EXPECT_NEAR(box.height(), 240.0 * designer->height() / 576, 2);
        EXPECT_NEAR(designer->width() * 3, designer->height() * 4, 4) << designer->width() << " x " << designer->height();
        const QRect inPanel(designer->mapTo(form->pnlMenu, QPoint()), designer->size());
        EXPECT_NEAR(inPanel.center().x(), form->pnlMenu->rect().center().x(), 1);
        EXPECT_NEAR(inPanel.center().y(), form->pnlMenu->rect().center().y(), 1);
    }
}

TEST_F(MenuPageTest, LooksFinishedInTheDefaultSkin)
{
    OpenMenuPage(2);
    form->Perform(WM_NCACTIVATE, TRUE, 0);
    ASSERT_TRUE(
        pumpUntil([&] { return Templates()->Photos()->Count() > 0 && maintest::ThumbnailsDone(Templates()); }));
    QApplication::processEvents();
    EXPECT_TRUE(maintest::MatchesReference(form->grab().toImage(), "player-menu-page"));
}

// ---- the menu preview ----

class MenuPreviewTest : public PlayerPagesTest {
protected:
    void OpenPreview()
    {
        MakeTitlesets({ColourClip("red.mkv", "0xE03030"), ColourClip("blue.mkv", "0x3050E0")});
        form->ShowPage(mpPreview, false);
        form->OpenMenuPreviewPage();
        QApplication::processEvents();
    }
    // The title button's centre in the preview window.
    void ClickTitle(int title)
    {
        const HWND preview = MPGetPreviwerHwnd(form->Menu->Previewer());
        double l = 0, t = 0, r = 0, b = 0;
        ASSERT_EQ(MTGetTitleButton(MTGetMenuPage(form->Menu->MenuData(), 0), title, &l, &t, &r, &b), 0);
        RECT client{};
        GetClientRect(preview, &client);
        const QPoint at(int((l + r) / 2 * client.right), int((t + b) / 2 * client.bottom));
        QTest::mouseMove(gui::WidgetOf(preview), at);
        QTest::mouseClick(gui::WidgetOf(preview), Qt::LeftButton, {}, at);
    }
    TRKPanel* TitlePanel() const { return form->Control<TRKPanel>("pnlTitlePlay"); }
    // The menu shows again in place of the title, which no longer plays.
    void ExpectMenuBack()
    {
        EXPECT_TRUE(form->pnlPrevPlay->isVisible());
        EXPECT_FALSE(TitlePanel()->isVisible());
        EXPECT_FALSE(Label("lblMenuTime")->isVisible());
        EXPECT_FALSE(form->MenuTitlePlaying());
        EXPECT_EQ(form->Menu->PreviewVideo(), nullptr);
        QApplication::processEvents();
    }
};

TEST_F(MenuPreviewTest, AClickOnTheSecondTitlePlaysTheSecondTitlesetAndBackReturnsToTheMenu)
{
    OpenPreview();
    ASSERT_TRUE(form->pnlPrevPlay->isVisible());
    ClickTitle(1);
    ASSERT_TRUE(pumpUntil([&] { return TitlePanel()->isVisible(); })) << "the title panel shows";
    EXPECT_FALSE(form->pnlPrevPlay->isVisible());
    EXPECT_TRUE(Label("lblMenuTime")->isVisible());
    EXPECT_EQ(form->MenuTitleIndex, 1);
    EXPECT_TRUE(form->MenuTitlePlaying());
    // Titleset 2's blue shows in the title panel; bar and time move.
    EXPECT_TRUE(pumpUntil([&] {
        const QRgb c = Centre(TitlePanel());
        return qBlue(c) > 150 && qRed(c) < 120;
    }));
    EXPECT_TRUE(pumpUntil([&] { return Track("MenuTrack")->Position() >= 1; }, std::chrono::seconds(5)));
    EXPECT_TRUE(pumpUntil([&] { return Label("lblMenuTime")->Caption() == QStringLiteral("00:00:01 / 00:00:02"); },
                          std::chrono::seconds(5)));
    // The last of two titles: only previous.
    EXPECT_TRUE(Button("btnPrev")->Enabled());
    EXPECT_FALSE(Button("btnNext")->Enabled());

    Click(Button("btnBack"));
    ExpectMenuBack();
    EXPECT_EQ(Track("MenuTrack")->Position(), 0);
    EXPECT_FALSE(Button("btnBack")->Enabled());
}

// While a title plays, its time and bar move, whether or not the menu's
// page had music playing when the title was chosen.
TEST_F(MenuPreviewTest, TheTitlesTimeAndBarMoveWithTheMenusMusicToo)
{
    for (const bool music : {false, true}) {
        SCOPED_TRACE(music ? "with music" : "without music");
        if (music) {
            Restart();
            MakeTitlesets({ColourClip("red.mkv", "0xE03030"), ColourClip("blue.mkv", "0x3050E0")});
            form->Menu->SetPageMusic(testclips::Wide(Music("menu-tune.wav", 20)));
            form->ShowPage(mpPreview, false);
            form->OpenMenuPreviewPage();
            QApplication::processEvents();
            ASSERT_EQ(form->PlayState, 1) << "the page's music plays";
        } else {
            OpenPreview();
        }
        ClickTitle(1);
        ASSERT_TRUE(pumpUntil([&] { return TitlePanel()->isVisible(); }));
        EXPECT_TRUE(pumpUntil([&] { return Track("MenuTrack")->Position() >= 1; }, std::chrono::seconds(5)));
        EXPECT_TRUE(pumpUntil([&] { return Label("lblMenuTime")->Caption() == QStringLiteral("00:00:01 / 00:00:02"); },
                              std::chrono::seconds(5)))
            << Label("lblMenuTime")->Caption().toStdString();
        EXPECT_NE(form->PlayState, 1) << "the music stopped for the title";
        ASSERT_TRUE(pumpUntil([&] { return !form->MenuTitlePlaying(); }, std::chrono::seconds(8)));
    }
}

TEST_F(MenuPreviewTest, PreviousPlaysTheFirstTitleAndItsEndResetsTheControls)
{
    OpenPreview();
    ClickTitle(1);
    ASSERT_TRUE(pumpUntil([&] { return TitlePanel()->isVisible() && Button("btnPrev")->Enabled(); }));
    Click(Button("btnPrev"));
    EXPECT_EQ(form->MenuTitleIndex, 0);
    EXPECT_TRUE(pumpUntil([&] { return !Button("btnPrev")->Enabled() && Button("btnNext")->Enabled(); }));
    EXPECT_TRUE(pumpUntil([&] {
        const QRgb c = Centre(TitlePanel());
        return qRed(c) > 150 && qBlue(c) < 120;
    })) << "titleset 1's red";
    // The title's end: the preview's controls go back to stopped.
    ASSERT_TRUE(pumpUntil([&] { return !form->MenuTitlePlaying(); }, std::chrono::seconds(8)));
    EXPECT_EQ(Label("lblMenuTime")->Caption(), QStringLiteral("00:00:00 / 00:00:00"));
    EXPECT_TRUE(Button("btnMenuPlay")->Visible());
    EXPECT_FALSE(Button("btnMenuPause")->Visible());
    EXPECT_FALSE(Button("btnPrev")->Enabled());
    EXPECT_FALSE(Button("btnNext")->Enabled());
    EXPECT_TRUE(pumpUntil([&] { return !form->PositionTimerRunning(maintimer::kMenuPosition); }));

    // Then a clip of the edit page: its own bar moves.
    form->PlayClip(TTGetClip(TDGetTrack(docs[0], kTrackMainVideo, 0), 0));
    EXPECT_TRUE(pumpUntil([&] { return Track("VCTrack")->Position() >= 1; }, std::chrono::seconds(5)));
}

// However the title was left, Back brings the menu back: after Stop, while
// paused; and Esc does what Back does while the title plays. (At its end
// the menu comes back by itself: the test after this one.)
TEST_F(MenuPreviewTest, BackReturnsToTheMenuWhateverBecameOfTheTitle)
{
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    OpenPreview();
    const auto byBack = [&] { Click(Button("btnBack")); };
    const auto byEsc = [&] { maintest::Press(Qt::Key_Escape); };
    const struct {
        const char* name;
        std::function<void()> leave;
        std::function<void()> back;
    } cases[] = {
        {"stopped", [&] { Click(Button("btnMenuStop")); }, byBack},
        {"paused", [&] { Click(Button("btnMenuPause")); }, byBack},
        {"playing, Esc", [] {}, byEsc},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(form->pnlPrevPlay->isVisible());
        ClickTitle(0);
        ASSERT_TRUE(pumpUntil([&] { return TitlePanel()->isVisible() && form->MenuTitlePlaying(); }));
        c.leave();
        QApplication::processEvents();
        EXPECT_TRUE(TitlePanel()->isVisible()) << "the title panel stays until Back";
        ASSERT_TRUE(Button("btnBack")->Enabled());
        c.back();
        ExpectMenuBack();
    }
}

// At a title's end the menu comes back by itself, as the disc goes back to
// its menu: on the menu's first page (the titleset's root menu, where the
// disc goes whichever page the title was chosen on), with that page's
// music, ready for the next title.
TEST_F(MenuPreviewTest, AtATitlesEndTheMenuComesBackOnItsFirstPageAsTheDiscDoes)
{
    using namespace std::chrono_literals;
    MakeTitlesets(std::vector<fs::path>(9, ColourClip("red.mkv", "0xE03030")));
    while (form->Menu->PrevPage()) {
    }
    form->Menu->SetPageMusic(testclips::Wide(Music("first-page.wav", 20)));
    ASSERT_TRUE(form->Menu->NextPage());
    form->Menu->SetPageMusic(testclips::Wide(Music("second-page.wav", 20)));
    form->ShowPage(mpPreview, false);
    form->OpenMenuPreviewPage();
    QApplication::processEvents();
    QWidget* picture = form->MenuPicture();
    // The page's picture: no button lit under the pointer, the focus frame
    // along the edges left out.
    auto look = [&] {
        QTest::mouseMove(picture, QPoint(1, 1));
        QApplication::processEvents();
        return picture->grab(picture->rect().adjusted(4, 4, -4, -4)).toImage();
    };
    const QImage firstPage = look();
    auto music = [&] { return QString::fromStdU16String(form->PreviewControls()->ItemName()); };
    ASSERT_TRUE(pumpUntil([&] { return form->PlayState == 1 && music() == QStringLiteral("first-page"); }));

    // The first title of the second page, chosen there.
    HMENUPAGE first = MTGetMenuPage(form->Menu->MenuData(), 0);
    const int onFirstPage = MTGetTitleButtonCount(first);
    MTReleaseMenuPage(first);
    ASSERT_EQ(maintest::ClickMenuPreviewTitle(*form, onFirstPage, 0), 1);
    ASSERT_TRUE(pumpUntil([&] { return TitlePanel()->isVisible() && form->MenuTitlePlaying(); }));
    EXPECT_EQ(form->MenuTitleIndex, onFirstPage);

    ASSERT_TRUE(pumpUntil([&] { return form->pnlPrevPlay->isVisible(); }, 8s)) << "the menu comes back at the end";
    ExpectMenuBack();
    EXPECT_FALSE(Button("btnBack")->Enabled());
    EXPECT_TRUE(Button("btnMenuPlay")->Visible());
    EXPECT_FALSE(Button("btnMenuPause")->Visible());
    EXPECT_EQ(Label("lblMenuTime")->Caption(), QStringLiteral("00:00:00 / 00:00:00"));
    EXPECT_TRUE(look() == firstPage) << "on the menu's first page";
    EXPECT_TRUE(pumpUntil([&] { return form->PlayState == 1 && music() == QStringLiteral("first-page"); }))
        << "with its music, not " << music().toStdString();

    // The menu works on: a title chosen there plays.
    ASSERT_EQ(maintest::ClickMenuPreviewTitle(*form, 1, 0), 0);
    EXPECT_TRUE(pumpUntil([&] { return TitlePanel()->isVisible() && form->MenuTitlePlaying(); }));
    EXPECT_EQ(form->MenuTitleIndex, 1);
}

// The menu picture is a Tab stop between the page buttons and the position
// bar, with a frame that shows it has the keys; the arrows light its
// buttons and Return presses the lit one; Esc from the title brings the
// menu back with the keys.
TEST_F(MenuPreviewTest, TheMenuPictureIsATabStopWhoseButtonsTheKeysPress)
{
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    OpenPreview();
    QWidget* picture = gui::WidgetOf(MPGetPreviwerHwnd(form->Menu->Previewer()));
    form->btnPreview->setFocus();
    ASSERT_TRUE(maintest::TabTo(QStringLiteral("pnlPrevPlay")));
    ASSERT_EQ(QApplication::focusWidget(), picture);
    EXPECT_TRUE(maintest::MatchesReference(testsupport::steadyGrab(form->pnlPrevPlay), "menu-preview-focused"));
    maintest::PressTab(true);
    EXPECT_EQ(maintest::FocusedControlName(), QStringLiteral("btnBurn")) << "the page buttons come before it";
    maintest::PressTab();
    ASSERT_EQ(QApplication::focusWidget(), picture);

    // As on a player, the menu that gets the keys has its first button lit:
    // Enter plays the first title at once; back from a title, the button
    // lit before is lit still.
    const struct {
        std::vector<Qt::Key> keys;
        int title;
    } cases[] = {{{Qt::Key_Return}, 0}, {{Qt::Key_Right, Qt::Key_Space}, 1}, {{Qt::Key_Enter}, 1},
                 {{Qt::Key_Home, Qt::Key_Return}, 0}};
    for (const auto& c : cases) {
        for (Qt::Key key : c.keys)
            maintest::Press(key);
        ASSERT_TRUE(pumpUntil([&] { return TitlePanel()->isVisible(); })) << "title " << c.title;
        EXPECT_EQ(form->MenuTitleIndex, c.title);
        maintest::Press(Qt::Key_Escape);
        ExpectMenuBack();
        EXPECT_EQ(QApplication::focusWidget(), picture) << "the menu has the keys again";
    }
}

TEST_F(MenuPreviewTest, TheNavigationStateSetsPreviousAndNext)
{
    OpenPreview();
    const struct {
        int state;
        bool prev;
        bool next;
    } table[] = {{0, true, true}, {1, false, true}, {2, true, false}, {3, false, false}};
    for (const auto& row : table) {
        form->Perform(mainmsg::kMenuNavState, WPARAM(row.state), 0);
        EXPECT_EQ(Button("btnPrev")->Enabled(), row.prev) << row.state;
        EXPECT_EQ(Button("btnNext")->Enabled(), row.next) << row.state;
        // The title counts as playing.
        EXPECT_TRUE(form->MenuTitlePlaying());
        EXPECT_FALSE(Button("btnMenuPlay")->Visible());
        EXPECT_TRUE(Button("btnMenuPause")->Visible());
        EXPECT_TRUE(Button("btnMenuStop")->Enabled());
    }
}

TEST_F(MenuPreviewTest, ThePositionBarStaysWhileTheMenuIsShown)
{
    OpenPreview();
    auto* track = Track("MenuTrack");
    track->SetMax(10);
    QTest::mouseClick(track, Qt::LeftButton, {}, QPoint(track->width() * 3 / 4, track->height() / 2));
    QApplication::processEvents();
    EXPECT_EQ(track->Position(), 0);
}

TEST_F(MenuPreviewTest, ATitleWithMissingFilesNamesThemAndDoesNotPlay)
{
    OpenPreview();
    AddClip(docs[1], home.home() / "gone.mkv", 2.0, 1.0);
    QStringList listed;
    QString heading;
    form->ShowMissingFiles = [&](const QStringList& files, const QString& head) {
        listed << files;
        heading = head;
    };
    form->Perform(mainmsg::kPageGlassNotify, 0, 1);
    ASSERT_EQ(listed.size(), 1);
    EXPECT_TRUE(listed[0].endsWith(QStringLiteral("gone.mkv")));
    EXPECT_EQ(heading, maintest::English(u"INF_No_Exist_List"));
    EXPECT_FALSE(TitlePanel()->isVisible());
    EXPECT_TRUE(form->pnlPrevPlay->isVisible());
    EXPECT_EQ(form->Menu->PreviewVideo(), nullptr);
}

// The preview shows the menu as the disc's 4:3 screen does, on a 4:3 disc
// and on a 16:9 one (whose menus are 4:3 too): a square of the background
// stays square.
TEST_F(MenuPreviewTest, TheMenuIsShownInTheShapeOfTheDiscsScreen)
{
    MakeTitlesets({ColourClip("red.mkv", "0xE03030")});
    form->ShowPage(mpMenu, true);
    form->OpenMenuPage();
    const fs::path square = maintest::SquareBackground(home.home());
    form->ChooseFile = [&](const QString&) { return testclips::Wide(square); };
    Click(form->Control<QWidget>("btnAddPicture"));
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "16:9 disc" : "4:3 disc");
        if (wide)
            ChooseWideDisc();
        form->ShowPage(mpPreview, false);
        form->OpenMenuPreviewPage();
        QApplication::processEvents();
        QWidget* preview = gui::WidgetOf(MPGetPreviwerHwnd(form->Menu->Previewer()));
        const QRect box = maintest::DarkBox(preview->grab().toImage());
        EXPECT_NEAR(box.width(), box.height(), 2) << box.width() << " x " << box.height();
        EXPECT_NEAR(preview->width() * 3, preview->height() * 4, 4) << preview->width() << " x " << preview->height();
        const QRect inPanel(preview->mapTo(form->pnlPrevPlay, QPoint()), preview->size());
        EXPECT_NEAR(inPanel.center().x(), form->pnlPrevPlay->rect().center().x(), 1);
    }
}

TEST_F(MenuPreviewTest, LooksFinishedInTheDefaultSkin)
{
    OpenPreview();
    form->Perform(WM_NCACTIVATE, TRUE, 0);
    EXPECT_TRUE(maintest::MatchesReference(testsupport::steadyGrab(form.get()), "player-preview-page"));
}

} // namespace
