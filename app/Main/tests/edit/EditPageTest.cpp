// The edit page on real generated clips: loading through the open dialog
// and drops on the window, the source cache across a restart, the titleset
// timelines (adding sources, drops on a timeline, adding and removing
// titlesets), the clip edit round trip, the menu's titles and the pages
// refused while a titleset is empty.
#include "MainTestKeys.h"
#include "MainTestSupport.h"

#include "ClipEditUser.h"

#include "ClipShelfWrapper.h"
#include "DataProcessLib.h"
#include "DecoderLib.h"
#include "DragDrop.h"
#include "GuiWindows.h"
#include "Menu.h"
#include "PhotoView.h"
#include "MediaTaskMgr.h"
#include "ProjectFiles.h"
#include "StoryboardClips.h"
#include "PlayerLib.h"
#include "PlayerTestHooks.h"
#include "QZ_Timeline.h"
#include "RKButton.h"
#include "RKComboBox.h"
#include "RKImage.h"
#include "RKLabel.h"
#include "RKPanel.h"
#include "MessageBoxes.h"
#include "RKTreeView.h"
#include "RKSkinButton.h"
#include "RKTrackBar.h"
#include "TestClips.h"
#include "VideoEditForm.h"
#include "ChapterRoll.h"
#include "ErrorInfo.h"
#include "WhenShown.h"
#include "Properties.h"
#include "RKSkinButton.h"
#include "RKToolBar.h"
#include "AboutForm.h"
#include "OptionsForm.h"
#include "ModalAnswer.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QTreeWidget>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <map>
#include <set>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A clip of the given length in seconds, 64x48 at 25 frames a second.
fs::path Clip(const std::string& name, int seconds)
{
    auto args = testclips::Lavfi("testsrc=s=64x48:r=25:d=" + std::to_string(seconds));
    args.insert(args.end(), {"-c:v", "ffv1"});
    return testclips::Make(name, args);
}

std::u16string Wide(const fs::path& p)
{
    return p.u16string();
}

// Drags the data over the widget to the point and drops it there.
void DropAt(QWidget* widget, QMimeData* data, QPoint at)
{
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &drop);
}

// A right click on a point of a list as Qt's test input gives it: the press
// and release, then the context menu request the window system sends.
void RightClick(QWidget* widget, QPoint at)
{
    QTest::mouseClick(widget, Qt::RightButton, {}, at);
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &request);
}

class EditPageTest : public maintest::MediaWindowTest {
protected:
    void SetUp() override
    {
        MediaWindowTest::SetUp();
        showFailedInWindow = form->ShowFailedFiles;
        Answer(form.get());
    }
    void Answer(TMainForm* f)
    {
        f->ChooseSourceFiles = [this] { return chosen; };
        f->ShowFailedFiles = [this](const QStringList& names) { failed << names; };
        f->AskRemoveTitleset = [] { return IDYES; };
        askRemoveAllClips = f->AskRemoveAllClips;
        f->AskRemoveAllClips = [] { return IDYES; };
    }
    // The program's own question before every clip of a titleset goes.
    std::function<int()> askRemoveAllClips;
    // A new main window over the same home, started.
    void Restart()
    {
        form.reset();
        form = std::make_unique<TMainForm>();
        form->ShowInfoMessage = [this](const QString& text) { messages << text; };
        Answer(form.get());
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_TRUE(testsupport::pumpUntil([&] { return form->StartupDone(); }, std::chrono::seconds(5)));
    }
    void Load(const std::vector<fs::path>& files)
    {
        chosen.clear();
        for (const fs::path& f : files)
            chosen.push_back(Wide(f));
        QTest::mouseClick(form->btnLoadFile, Qt::LeftButton);
    }
    TRKPhotoList* Sources() const { return form->pvReelpress->Photos(); }
    bool ThumbnailsDone() const { return maintest::ThumbnailsDone(form->pvReelpress); }
    TimelineTrack* Track(int titleset) const
    {
        return TDGetTrack(GetTimelineDoc(form->Timelines.at(size_t(titleset))), kTrackMainVideo, 0);
    }
    std::vector<std::u16string> ClipFiles(int titleset) const
    {
        std::vector<std::u16string> files;
        for (int i = 0; i < TTGetClipCount(Track(titleset)); ++i)
            files.push_back(TCGetFileName(TTGetClip(Track(titleset), i)));
        return files;
    }
    QWidget* TimelineWidget() const { return gui::WidgetOf(GetTimelineHwnd(form->CurrentTimeline())); }
    QStringList TitlesetNames() const
    {
        QStringList names;
        QTreeWidgetItem* root = form->tvStoryBoard->Tree()->topLevelItem(0);
        for (int i = 0; i < root->childCount(); ++i)
            names << root->child(i)->text(0);
        return names;
    }
    std::vector<std::u16string> chosen;
    QStringList failed;
    // The window's own way of showing failed files (the error list window).
    std::function<void(const QStringList&)> showFailedInWindow;
};

TEST_F(EditPageTest, DialogAndDroppedFilesShowThumbnailsWithLengthsAndComeBackAfterARestart)
{
    const fs::path a = Clip("one.mkv", 1), b = Clip("two.mkv", 2), c = Clip("three.mkv", 1);
    const fs::path d = Clip("four.mkv", 2), e = Clip("Été à Nice.mkv", 1);
    Load({a, b, c});
    EXPECT_EQ(Sources()->Count(), 3);
    // The last loaded source is selected and described.
    EXPECT_EQ(form->SelectedSourceIndexes(), std::vector<int>{2});
    EXPECT_TRUE(form->pvReelpress->isVisible());
    EXPECT_FALSE(form->pnlStart->isVisible());

    // Two files dropped on the window (one of them twice, one already loaded).
    QMimeData drop;
    drop.setUrls({QUrl::fromLocalFile(QString::fromStdU16String(Wide(d))),
                  QUrl::fromLocalFile(QString::fromStdU16String(Wide(e))),
                  QUrl::fromLocalFile(QString::fromStdU16String(Wide(a)))});
    DropAt(form.get(), &drop, QPoint(300, 200));
    ASSERT_EQ(Sources()->Count(), 5);
    EXPECT_TRUE(failed.isEmpty()) << failed.join(',').toStdString();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return ThumbnailsDone(); }, std::chrono::seconds(10)));

    const struct {
        fs::path file;
        const char* length;
    } expected[] = {{a, "00:00:01"}, {b, "00:00:02"}, {c, "00:00:01"}, {d, "00:00:02"}, {e, "00:00:01"}};
    auto* length = C<TRKLabel>("lblLength");
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Sources()->Item(i)->Caption().toStdU16String(), expected[i].file.filename().u16string());
        EXPECT_TRUE(fs::exists(fs::path(Sources()->Item(i)->FileName())));
        EXPECT_FALSE(Sources()->Item(i)->LoadFailed);
        form->SelectSourceItem(i);
        EXPECT_EQ(length->Caption(), expected[i].length);
        EXPECT_EQ(C<TRKLabel>("lblReso")->Caption(), "64 * 48");
    }

    // A file the filter refuses, one shorter than a second and one that
    // cannot be decoded are listed as failed, once, after the load.
    const fs::path text = testclips::Folder() / "notes.txt";
    std::ofstream(text) << "not a video";
    const fs::path broken = testclips::Folder() / "broken.mkv";
    std::ofstream(broken) << "not a video either";
    auto args = testclips::Lavfi("testsrc=s=64x48:r=25:d=0.9");
    args.insert(args.end(), {"-c:v", "ffv1"});
    const fs::path shorter = testclips::Make("short.mkv", args);
    Load({text, shorter, broken});
    EXPECT_EQ(failed, (QStringList{"notes.txt: not a kind of video file the program opens",
                                   "short.mkv: it lasts less than one second",
                                   "broken.mkv: not a video file, or a damaged one"}));
    EXPECT_EQ(Sources()->Count(), 5);

    Restart();
    ASSERT_EQ(Sources()->Count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Sources()->Item(i)->Caption().toStdU16String(), expected[i].file.filename().u16string());
    EXPECT_EQ(form->ClipShelf->GetFilePath(4), Wide(e));
    EXPECT_TRUE(form->pnlVideoInfo->isVisible());
}

TEST_F(EditPageTest, TheErrorWindowGivesEachFileThatCannotBeOpenedItsReason)
{
    auto make = [](const std::string& name, const std::string& graph, double seconds,
                   std::vector<std::string> codec) {
        auto args = testclips::Lavfi(graph + ":d=" + std::to_string(seconds));
        args.insert(args.end(), codec.begin(), codec.end());
        return testclips::Make(name, args);
    };
    const fs::path sound = make("sound_only.mkv", "sine=f=440", 2, {"-c:a", "flac"});
    const fs::path shorter = make("brief.mkv", "testsrc=s=64x48:r=25", 0.9, {"-c:v", "ffv1"});
    const fs::path empty = testclips::Folder() / "empty.mp4";
    std::ofstream{empty};
    const fs::path letter = testclips::Folder() / "letter.avi";
    std::ofstream(letter) << "Dear reader, this is no film.";
    const fs::path folder = testclips::Folder() / "holiday.mpg";
    fs::create_directories(folder);
    const fs::path text = testclips::Folder() / "readme.txt";
    std::ofstream(text) << "words";
    std::vector<fs::path> files{sound, shorter, empty, letter, folder, text};
    QStringList reasons{"sound_only.mkv: it holds no video stream",
                        "brief.mkv: it lasts less than one second",
                        "empty.mp4: the file is empty",
                        "letter.avi: not a video file, or a damaged one",
                        "holiday.mpg: it is not a plain file (a folder, a device or a pipe)",
                        "readme.txt: not a kind of video file the program opens"};
    // Permissions hold back every user but the superuser.
    if (geteuid() != 0) {
        const fs::path locked = Clip("locked.mkv", 1);
        fs::permissions(locked, fs::perms::none);
        files.push_back(locked);
        reasons << "locked.mkv: the file cannot be read (no permission)";
    }
    QString heading, list;
    form->ShowFailedFiles = showFailedInWindow;
    testsupport::whenWindowShows<TErrorInfoForm>([&](TErrorInfoForm* window) {
        auto* label = dynamic_cast<TRKLabel*>(window->FindComponent(QStringLiteral("lblErrorInfo")));
        auto* ok = dynamic_cast<TRKSkinButton*>(window->FindComponent(QStringLiteral("btnOK")));
        ASSERT_TRUE(label && ok);
        heading = label->Caption();
        list = window->ListText();
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    Load(files);
    EXPECT_EQ(heading, maintest::English(u"INF_Decoder_FailedList"));
    EXPECT_EQ(list.toStdString(), TErrorInfoForm::NumberedLines(reasons).join('\n').toStdString());
    EXPECT_EQ(Sources()->Count(), 0);
    if (geteuid() != 0)
        fs::permissions(files.back(), fs::perms::owner_all);
}

TEST_F(EditPageTest, PropertiesTellTheFactsOfASilentVariableRateClipAndAPhoneClip)
{
    // 100 pictures in about 3 s, at 60 a second at first and then at 20;
    // no sound.
    auto vfr = testclips::Lavfi("testsrc=s=64x48:r=60:d=3");
    vfr.insert(vfr.end(), {"-vf", "select='lt(n\\,60)+not(mod(n\\,3))'", "-vsync", "vfr", "-c:v", "ffv1"});
    const fs::path uneven = testclips::Make("uneven.mkv", vfr);
    // A phone clip: stored 320x180, a dark block in the stored top-left
    // corner, shown turned clockwise (portrait).
    auto phone = testclips::Lavfi("color=c=0xE0E0E0:s=320x180:r=30:d=2,drawbox=x=0:y=0:w=80:h=45:c=black:t=fill");
    phone.insert(phone.end(), {"-c:v", "libx264", "-pix_fmt", "yuv420p"});
    const fs::path turned = testclips::Rotated(testclips::Make("phone_stored.mp4", phone), "phone.mp4", 270);
    ASSERT_FALSE(uneven.empty() || turned.empty());
    Load({uneven, turned});
    ASSERT_EQ(Sources()->Count(), 2);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return ThumbnailsDone(); }, std::chrono::seconds(10)));

    struct Case {
        int source;
        const char *resolution, *frames, *rate, *sampleRate, *channels;
    } cases[] = {
        {0, "64*48", "100", "Variable, 33.7 fps on average", "No sound", "No sound"},
        {1, "180*320", "60", "30 fps", "No sound", "No sound"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        QTest::mouseClick(form->pvReelpress->ItemView()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          form->pvReelpress->ItemView()->visualRect(
                              form->pvReelpress->ItemView()->model()->index(c.source, 0)).center());
        ASSERT_EQ(form->SelectedSourceIndexes(), std::vector<int>{c.source});
        QMap<QString, QString> shown;
        testsupport::whenWindowShows<TPropertiesForm>([&](TPropertiesForm* properties) {
            for (const char* field : {"edtReso", "edtVBitrate", "edtFRate", "edtSRate", "edtChannel"})
                shown[field] = properties->Value(field);
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : properties, Qt::Key_Return);
        });
        QTest::mouseClick(C<TRKButton>("btnFileInfo"), Qt::LeftButton);
        EXPECT_EQ(shown["edtReso"].toStdString(), c.resolution);
        EXPECT_EQ(shown["edtVBitrate"].toStdString(), c.frames);
        EXPECT_EQ(shown["edtFRate"].toStdString(), c.rate);
        EXPECT_EQ(shown["edtSRate"].toStdString(), c.sampleRate);
        EXPECT_EQ(shown["edtChannel"].toStdString(), c.channels);
    }
    // The phone clip's thumbnail stands upright: portrait, the dark block
    // top right.
    const QImage thumbnail(QString::fromStdU16String(form->ClipShelf->GetThumbnailName(1)));
    ASSERT_FALSE(thumbnail.isNull());
    EXPECT_LT(thumbnail.width(), thumbnail.height());
    EXPECT_LT(qGray(thumbnail.pixel(thumbnail.width() * 7 / 8, thumbnail.height() / 16)), 60);
    EXPECT_GT(qGray(thumbnail.pixel(thumbnail.width() / 8, thumbnail.height() / 16)), 150);
    EXPECT_EQ(C<TRKLabel>("lblReso")->Caption().toStdString(), "180 * 320");
}

// Files dropped on the window end as files loaded through the open dialog:
// the titleset that played stops, and the last new source is selected and
// described in the source panel.
TEST_F(EditPageTest, ADropEndsLikeALoadThroughTheDialog)
{
    const fs::path onBoard = Clip("on-board.mkv", 4);
    const fs::path first = Clip("first-new.mkv", 1), last = Clip("last-new.mkv", 2);
    Load({onBoard});
    QTest::mouseClick(C<TRKButton>("btnAddall"), Qt::LeftButton);
    ASSERT_EQ(TTGetClipCount(Track(0)), 1);
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(QString::fromStdU16String(Wide(first))),
                     QUrl::fromLocalFile(QString::fromStdU16String(Wide(last)))});
    const struct {
        const char* route;
        std::function<void()> load;
    } routes[] = {
        {"the open dialog", [&] { Load({first, last}); }},
        {"a drop on the window", [&] { DropAt(form.get(), &dropped, QPoint(300, 200)); }},
    };
    for (const auto& route : routes) {
        SCOPED_TRACE(route.route);
        QTest::mouseClick(C<TRKButton>("btnClearall"), Qt::LeftButton);
        ASSERT_TRUE(form->pnlLeadInfo->isVisible());
        QTreeWidget* tree = form->tvStoryBoard->Tree();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          tree->visualItemRect(tree->topLevelItem(0)->child(0)).center());
        QTest::mouseClick(C<TRKButton>("btnPreviewslide"), Qt::LeftButton);
        ASSERT_EQ(form->PlayState, 1);
        ASSERT_TRUE(form->pnlSlideEditInfo->isVisible());

        route.load();
        ASSERT_EQ(Sources()->Count(), 2);
        EXPECT_EQ(form->PlayState, 4);
        EXPECT_EQ(form->SelectedSourceIndexes(), std::vector<int>{1});
        EXPECT_EQ(form->PreviewKind, 1);
        EXPECT_TRUE(form->pvReelpress->isVisible());
        EXPECT_FALSE(form->pnlStart->isVisible());
        EXPECT_TRUE(form->pnlVideoInfo->isVisible());
        EXPECT_TRUE(form->pnlSubVideoInfo->isVisible());
        EXPECT_FALSE(form->pnlSubTipsInfo->isVisible());
        EXPECT_TRUE(C<vcl::TControl>("imgVideo")->isVisible());
        EXPECT_EQ(form->lblSlideInfo->Caption(), QStringLiteral("last-new.mkv"));
        EXPECT_EQ(C<vcl::TControl>("edtFileName")->property("Text").toString().toStdU16String(), Wide(last));
        EXPECT_EQ(C<TRKLabel>("lblLength")->Caption(), QStringLiteral("00:00:02"));
        EXPECT_EQ(C<TRKLabel>("lblReso")->Caption(), QStringLiteral("64 * 48"));
    }
}

TEST_F(EditPageTest, AddAllAndDropsFillTheTimelineAndTitlesetsAreRenumbered)
{
    const fs::path a = Clip("one.mkv", 1), b = Clip("two.mkv", 2), c = Clip("three.mkv", 1);
    const fs::path d = Clip("four.mkv", 2);
    Load({a, b, c});
    QTest::mouseClick(C<TRKButton>("btnAddall"), Qt::LeftButton);
    EXPECT_EQ(ClipFiles(0), (std::vector<std::u16string>{Wide(a), Wide(b), Wide(c)}));
    EXPECT_DOUBLE_EQ(form->TitlesetLength(0), 4.0);
    EXPECT_TRUE(C<TRKButton>("btnAddall")->Enabled());

    // The source list's drag payload dropped after the clips: a fourth clip,
    // its file entered into the source list.
    std::unique_ptr<QMimeData> data(TFileDrop::Files({Wide(d)}).CreateMimeData());
    DropAt(TimelineWidget(), data.get(), QPoint(TimelineWidget()->width() - 20, 60));
    EXPECT_EQ(ClipFiles(0), (std::vector<std::u16string>{Wide(a), Wide(b), Wide(c), Wide(d)}));
    EXPECT_EQ(Sources()->Count(), 4);
    // A missing file is refused with the message.
    std::unique_ptr<QMimeData> gone(TFileDrop::Files({u"/nowhere/gone.mkv"}).CreateMimeData());
    DropAt(TimelineWidget(), gone.get(), QPoint(TimelineWidget()->width() - 20, 60));
    EXPECT_EQ(TTGetClipCount(Track(0)), 4);
    EXPECT_EQ(messages, QStringList{maintest::English(u"INF_Video_File_Exist")});

    // Three titlesets; removing the first leaves the other two, renamed.
    QTest::mouseClick(C<vcl::TControl>("btnAddSlide"), Qt::LeftButton);
    QTest::mouseClick(C<vcl::TControl>("btnAddSlide"), Qt::LeftButton);
    EXPECT_EQ(TitlesetNames(), (QStringList{"Titleset1", "Titleset2", "Titleset3"}));
    EXPECT_EQ(form->CurrentTitleset, 2);
    EXPECT_TRUE(C<vcl::TControl>("btnDelSlide")->Enabled());
    TimelineWindow* second = form->Timelines[1];
    TimelineWindow* third = form->Timelines[2];
    EXPECT_FALSE(IsWindowVisible(GetTimelineHwnd(form->Timelines[0])));
    form->SelectTitlesetNode(0);
    EXPECT_EQ(form->CurrentTitleset, 0);
    EXPECT_TRUE(IsWindowVisible(GetTimelineHwnd(form->Timelines[0])));
    QTest::mouseClick(C<vcl::TControl>("btnDelSlide"), Qt::LeftButton);
    EXPECT_EQ(TitlesetNames(), (QStringList{"Titleset1", "Titleset2"}));
    EXPECT_EQ(form->Timelines, (std::vector<TimelineWindow*>{second, third}));
    EXPECT_EQ(form->CurrentTitleset, 0);
    EXPECT_EQ(form->tvStoryBoard->Selected()->text(0), "Titleset1");
    EXPECT_TRUE(IsWindowVisible(GetTimelineHwnd(second)));
    EXPECT_FALSE(IsWindowVisible(GetTimelineHwnd(third)));
    EXPECT_EQ(form->TitlesetLength(0), 0);

    // The last of two goes too; the one left cannot be removed.
    form->SelectTitlesetNode(1);
    QTest::mouseClick(C<vcl::TControl>("btnDelSlide"), Qt::LeftButton);
    EXPECT_EQ(TitlesetNames(), QStringList{"Titleset1"});
    EXPECT_EQ(form->Timelines, std::vector<TimelineWindow*>{second});
    EXPECT_FALSE(C<vcl::TControl>("btnDelSlide")->Enabled());

    // A disc holds at most twenty titlesets.
    messages.clear();
    for (int i = 1; i < 20; ++i)
        form->acAddSlideExecute();
    ASSERT_EQ(form->TitlesetCount(), 20);
    EXPECT_TRUE(messages.isEmpty());
    QTest::mouseClick(C<vcl::TControl>("btnAddSlide"), Qt::LeftButton);
    EXPECT_EQ(form->TitlesetCount(), 20);
    EXPECT_EQ(form->Timelines.size(), 20u);
    EXPECT_EQ(TitlesetNames().back(), "Titleset20");
    EXPECT_EQ(messages, QStringList{maintest::English(u"INF_NoAddSlideShow")});
}

TEST_F(EditPageTest, AddedClipsGetTransitionsOfTheListWithTheirPictures)
{
    // One transition in the list (the effect page fills it from the
    // program's transitions).
    const fs::path picture = maintest::ProgramFolder() / "Transitions" / "Thumbnail" / "BlindsHorizontal.bmp";
    ASSERT_TRUE(fs::exists(picture));
    form->PVEffect->Photos()->AddFile("BlindsHorizontal", picture.u16string());
    form->ProgramFolder = maintest::ProgramFolder();
    Load({Clip("two.mkv", 2), Clip("four.mkv", 2)});
    QTest::mouseClick(C<TRKButton>("btnAddall"), Qt::LeftButton);
    ASSERT_EQ(TTGetClipCount(Track(0)), 2);
    TimelineClip* trans = TCGetClipTailTrans(TTGetClip(Track(0), 0));
    ASSERT_NE(trans, nullptr);
    EXPECT_EQ(std::u16string(TRGetTransID(trans)), u"BlindsHorizontal");
    // The timeline asks for the transition's picture; an unknown one has none.
    EXPECT_EQ(TMainForm::TimelineQueryCallback(form.get(), kTimelineQueryPicture, 0, trans), 1);
    TRSetTransID(trans, u"NoSuchTransition");
    const bool shared = fs::exists(picture.parent_path() / kTransitionDefaultPicture);
    EXPECT_EQ(TMainForm::TimelineQueryCallback(form.get(), kTimelineQueryPicture, 0, trans), shared ? 1 : 0);
    // A random identifier fits the engine's buffer with its closing zero.
    char16_t id[kTimelineTransIdCapacity];
    ASSERT_EQ(TMainForm::TimelineQueryCallback(form.get(), kTimelineQueryRandomTransition, 0, id), 1);
    EXPECT_EQ(std::u16string(id), u"BlindsHorizontal");
}

// Without a mouse: videos loaded with the Load button, put on the timeline
// with Add All, clips chosen and removed on the timeline, a transition
// chosen and given to every joint, and a titleset added from the tree.
TEST_F(EditPageTest, TheEditPageWorksByKeyboardAlone)
{
    using maintest::Press;
    using maintest::TabTo;
    const fs::path pictures = maintest::ProgramFolder() / "Transitions" / "Thumbnail";
    for (const char* id : {"BlindsHorizontal", "BlindsVertical"})
        form->PVEffect->Photos()->AddFile(id, (pictures / (std::string(id) + ".bmp")).u16string());
    form->ProgramFolder = maintest::ProgramFolder();
    const fs::path a = Clip("key-a.mkv", 1), b = Clip("key-b.mkv", 1), c = Clip("key-c.mkv", 1);
    chosen = {Wide(a), Wide(b), Wide(c)};
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));

    ASSERT_TRUE(TabTo("btnLoadFile"));
    Press(Qt::Key_Return);
    ASSERT_EQ(Sources()->Count(), 3);
    // The loading window came and went; the window manager hands the keys
    // back to the main window, to the control that had them.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_EQ(maintest::FocusedControlName(), "btnLoadFile");
    ASSERT_TRUE(TabTo("btnAddall"));
    Press(Qt::Key_Space);
    ASSERT_EQ(ClipFiles(0), (std::vector<std::u16string>{Wide(a), Wide(b), Wide(c)}));

    // On the timeline: the first clip, the transition after it, the second
    // clip; Delete takes the second away.
    ASSERT_TRUE(TabTo("StoryBoardReelpress"));
    Press(Qt::Key_Right);
    EXPECT_EQ(form->CurrentClip, TTGetClip(Track(0), 0));
    EXPECT_TRUE(C<TRKPanel>("pnlClipEditInfo")->isVisible());
    Press(Qt::Key_Right);
    EXPECT_EQ(form->CurrentTransClip, TCGetClipTailTrans(TTGetClip(Track(0), 0)));
    Press(Qt::Key_Right);
    EXPECT_EQ(form->CurrentClip, TTGetClip(Track(0), 1));
    Press(Qt::Key_Delete);
    EXPECT_EQ(ClipFiles(0), (std::vector<std::u16string>{Wide(a), Wide(c)}));

    // The effect page: the second transition of the list to every joint.
    ASSERT_TRUE(TabTo("btnEffect"));
    Press(Qt::Key_Return);
    ASSERT_TRUE(form->PVEffect->isVisible());
    ASSERT_TRUE(TabTo("PVEffect"));
    Press(Qt::Key_Home);
    Press(Qt::Key_Right);
    // The second transition chosen, its preview started.
    ASSERT_TRUE(testsupport::pumpUntil([&] {
        return form->SelectedTransitionId() == u"BlindsVertical" &&
               C<TRKLabel>("lblSlideInfo")->Caption() == QStringLiteral("BlindsVertical");
    }, std::chrono::seconds(30)));
    // Offscreen no window manager hands the keys back once the transition's
    // preview has had them.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ASSERT_TRUE(TabTo("btnAppallTrans"));
    Press(Qt::Key_Return);
    for (int i = 0; i + 1 < TTGetClipCount(Track(0)); ++i)
        EXPECT_EQ(std::u16string(TRGetTransID(TCGetClipTailTrans(TTGetClip(Track(0), i)))), u"BlindsVertical");

    // A second titleset from the tree.
    ASSERT_TRUE(TabTo("tvStoryBoard"));
    Press(Qt::Key_Insert);
    EXPECT_EQ(TitlesetNames(), (QStringList{"Titleset1", "Titleset2"}));
}

// After a load the last video is the list's chosen item and its current
// one (where the keys go on from): Home goes to the first, and Add adds
// the one the keys chose. On the timeline End goes to the last clip, not to
// the transition after it, and the page stays the edit page.
TEST_F(EditPageTest, TheVideoListHasOneCurrentItemAndEndGoesToTheLastClip)
{
    const fs::path a = Clip("end-a.mkv", 1), b = Clip("end-b.mkv", 1), c = Clip("end-c.mkv", 1);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    Load({a, b, c});
    QAbstractItemView* list = form->pvReelpress->ItemView();
    ASSERT_EQ(Sources()->Count(), 3);
    EXPECT_EQ(form->SelectedSourceIndexes(), std::vector<int>{2});
    EXPECT_EQ(list->currentIndex().row(), 2) << "the chosen item is the current one";
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ASSERT_TRUE(maintest::TabTo("pvReelpress"));
    maintest::Press(Qt::Key_Home);
    EXPECT_EQ(list->currentIndex().row(), 0);
    EXPECT_EQ(form->SelectedSourceIndexes(), std::vector<int>{0});
    ASSERT_TRUE(maintest::TabTo("btnAddSShow"));
    maintest::Press(Qt::Key_Space);
    EXPECT_EQ(ClipFiles(0), std::vector<std::u16string>{Wide(a)}) << "Add added the item the keys chose";
    form->acAddAllSShowExecute();
    ASSERT_EQ(TTGetClipCount(Track(0)), 4);
    TimelineClip* last = TTGetClip(Track(0), 3);

    ASSERT_TRUE(maintest::TabTo("StoryBoardReelpress"));
    maintest::Press(Qt::Key_End);
    EXPECT_EQ(form->CurrentClip, last);
    EXPECT_EQ(form->SelectionKind, 0) << "a clip, not a transition";
    EXPECT_FALSE(form->PVEffect->isVisible()) << "still the edit page";
    EXPECT_TRUE(C<TRKPanel>("pnlClipEditInfo")->isVisible());
    maintest::Press(Qt::Key_Home);
    EXPECT_EQ(form->CurrentClip, TTGetClip(Track(0), 0));
}

// However a source is chosen in the list (a click on it, the arrows after a
// clip of the timeline was chosen, the pop-up menu's Play), the label under
// the player names it, the panel shows its facts with Properties, the
// player plays it and its overlay shows; the timeline's answer to losing
// its choice undoes none of it. A click on the list's empty space chooses
// nothing: the panel says how to choose, and Play says so too.
TEST_F(EditPageTest, EveryWayOfChoosingASourceShowsIt)
{
    Load({Clip("choose-a.mkv", 1), Clip("choose-b.mkv", 1), Clip("choose-c.mkv", 1)});
    ASSERT_EQ(Sources()->Count(), 3);
    QTest::mouseClick(C<TRKButton>("btnAddall"), Qt::LeftButton);
    ASSERT_EQ(TTGetClipCount(Track(0)), 3);
    QStringList said;
    form->ShowInfoKey = [&](const char16_t* key) { said << QString::fromUtf16(key); };
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QAbstractItemView* list = form->pvReelpress->ItemView();
    QWidget* port = list->viewport();
    auto itemAt = [&](int row) { return list->visualRect(list->model()->index(row, 0)).center(); };
    auto clickItem = [&](int row) { QTest::mouseClick(port, Qt::LeftButton, {}, itemAt(row)); };
    auto chooseClip = [&] {
        QTest::mouseClick(TimelineWidget(), Qt::LeftButton, {}, QPoint(20, 60));
        ASSERT_NE(form->CurrentClip, nullptr);
        ASSERT_TRUE(form->pnlClipEditInfo->isVisible());
    };
    const struct {
        const char* way;
        std::function<void()> choose;
        const char* label;  // empty: nothing chosen
    } ways[] = {
        {"a click on an item", [&] { clickItem(0); }, "choose-a.mkv"},
        {"a click after a clip of the timeline",
         [&] {
             chooseClip();
             clickItem(2);
         },
         "choose-c.mkv"},
        {"a click on the empty space", [&] { QTest::mouseClick(port, Qt::LeftButton, {}, QPoint(port->width() - 4, port->height() - 4)); }, ""},
        {"an arrow after a clip of the timeline",
         [&] {
             clickItem(0);
             chooseClip();
             ASSERT_TRUE(form->SelectedSourceIndexes().empty());
             list->setFocus(Qt::TabFocusReason);
             maintest::Press(Qt::Key_Right);
         },
         "choose-b.mkv"},
        {"the pop-up menu's Play",
         [&] {
             chooseClip();
             RightClick(port, itemAt(2));
             QMenu* menu = form->PopupMenu("pmPhotoView");
             ASSERT_TRUE(testsupport::pumpUntil([&] { return menu->isVisible(); }, std::chrono::seconds(2)));
             form->MenuItem("miPlayFile")->trigger();
             menu->hide();
         },
         "choose-c.mkv"},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        form->StopPreview();
        said.clear();
        ASSERT_NO_FATAL_FAILURE(w.choose());
        QApplication::processEvents();
        const bool chosen = *w.label != 0;
        EXPECT_EQ(form->lblSlideInfo->Caption().toStdString(), w.label);
        EXPECT_TRUE(form->pnlVideoInfo->isVisible());
        EXPECT_EQ(form->pnlSubVideoInfo->isVisible(), chosen) << "the source's facts";
        EXPECT_EQ(form->pnlSubTipsInfo->isVisible(), !chosen) << "how to choose one";
        EXPECT_EQ(form->PreviewKind, chosen ? 1 : 0);
        EXPECT_EQ(form->imgVideo->isVisible(), chosen) << "the source's overlay";
        EXPECT_FALSE(form->pnlClipEditInfo->isVisible()) << "no clip is chosen any more";
        EXPECT_EQ(form->CurrentClip, nullptr);
        if (chosen) {
            // Properties tells the facts of the source named.
            QString name;
            testsupport::whenWindowShows<TPropertiesForm>([&](TPropertiesForm* properties) {
                name = properties->Value("edtFileName");
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : properties, Qt::Key_Return);
            });
            QTest::mouseClick(C<TRKButton>("btnFileInfo"), Qt::LeftButton);
            EXPECT_EQ(name.toStdString(), w.label);
        } else {
            QTest::mouseClick(C<TRKSkinButton>("btnPlayer")->Button(), Qt::LeftButton);
            EXPECT_EQ(said, QStringList{"INF_SelectPhotoViewFile"}) << "Play has nothing to play";
        }
    }
}

TEST_F(EditPageTest, TheClipEditDialogTrimsTheClipOnTheTimeline)
{
    const fs::path a = Clip("two.mkv", 2), b = Clip("four.mkv", 2);
    Load({a, b});
    QTest::mouseClick(C<TRKButton>("btnAddall"), Qt::LeftButton);
    TimelineClip* first = TTGetClip(Track(0), 0);
    TimelineClip* second = TTGetClip(Track(0), 1);
    ASSERT_DOUBLE_EQ(TCGetBeginTime(second), 2.0);

    // A click on the first clip selects it and shows its panel.
    QTest::mouseClick(TimelineWidget(), Qt::LeftButton, {}, QPoint(30, 60));
    ASSERT_EQ(form->CurrentClip, first);
    EXPECT_TRUE(form->pnlClipEditInfo->isVisible());
    EXPECT_EQ(C<TRKLabel>("lblClipLength")->Caption(), "00:00:02");

    // A right click on it offers the clip's commands.
    QTest::mouseClick(TimelineWidget(), Qt::RightButton, {}, QPoint(30, 60));
    QMenu* popup = form->PopupMenu("pmSlide");
    EXPECT_TRUE(testsupport::pumpUntil([&] { return popup->isVisible(); }, std::chrono::seconds(2)));
    EXPECT_TRUE(form->MenuItem("NEditClip")->isEnabled());
    EXPECT_TRUE(form->MenuItem("NRemoveClip")->isEnabled());
    popup->hide();
    ASSERT_EQ(form->CurrentClip, first);

    // The user waits for the picture, sets the trim start to one second and
    // presses OK.
    cliptest::ClipEditUser user([](TVideoEditForm* dialog) { dialog->SetCutStart(1.0); });
    QTest::mouseClick(C<TRKButton>("btnClipEdit"), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(TCGetPhysicalBegin(first), 1.0);
    EXPECT_DOUBLE_EQ(TCGetLength(first), 1.0);
    EXPECT_DOUBLE_EQ(TCGetBeginTime(second), 1.0);
    EXPECT_EQ(C<TRKLabel>("lblClipLength")->Caption(), "00:00:01");
}

// The menu page's Edit Button opens the clip edit window for the clip
// chosen on the storyboard, as Edit Clip does.
TEST_F(EditPageTest, TheMenuPagesEditButtonEditsTheChosenClip)
{
    Load({Clip("menu-edit.mkv", 3)});
    QTest::mouseClick(C<TRKButton>("btnAddall"), Qt::LeftButton);
    TimelineClip* clip = TTGetClip(Track(0), 0);
    QTest::mouseClick(TimelineWidget(), Qt::LeftButton, {}, QPoint(30, 60));
    ASSERT_EQ(form->CurrentClip, clip);
    QTest::mouseClick(form->btnMenu, Qt::LeftButton);
    auto* editButton = C<TRKButton>("btnEditBtn");
    ASSERT_TRUE(testsupport::pumpUntil([&] { return editButton->isVisible(); }));

    cliptest::ClipEditUser user([](TVideoEditForm* dialog) { dialog->SetCutStart(1.0); });
    QTest::mouseClick(editButton, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(TCGetPhysicalBegin(clip), 1.0);
    EXPECT_DOUBLE_EQ(TCGetLength(clip), 2.0);
}

// By keyboard: the clip chosen on the timeline, its pop-up menu's Edit, OK;
// the keys are the timeline's again, and only it shows the focus.
TEST_F(EditPageTest, TheClipEditDialogGivesTheFocusBackToTheClip)
{
    using maintest::Press;
    Load({Clip("focus-a.mkv", 2), Clip("focus-b.mkv", 2)});
    QTest::mouseClick(C<TRKButton>("btnAddall"), Qt::LeftButton);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ASSERT_TRUE(maintest::TabTo("StoryBoardReelpress"));
    Press(Qt::Key_Right);
    ASSERT_EQ(form->CurrentClip, TTGetClip(Track(0), 0));

    Press(Qt::Key_F10, Qt::ShiftModifier);
    QMenu* popup = form->PopupMenu("pmSlide");
    ASSERT_TRUE(testsupport::pumpUntil([&] { return popup->isVisible(); }, std::chrono::seconds(2)));
    bool edited = false;
    cliptest::ClipEditUser user([&](TVideoEditForm*) { edited = true; });
    QTest::keyClick(popup, Qt::Key_Down);
    ASSERT_EQ(popup->activeAction(), form->MenuItem("NEditClip"));
    QTest::keyClick(popup, Qt::Key_Return);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return edited && !QApplication::activeModalWidget(); }));
    // Offscreen no window manager hands the keys back to the main window.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_EQ(maintest::FocusedControlName().toStdString(), "StoryBoardReelpress");
    EXPECT_EQ(GetFocus(), GetTimelineHwnd(form->CurrentTimeline())) << "the timeline draws the focus";
    Press(Qt::Key_Right);
    EXPECT_EQ(form->CurrentTransClip, TCGetClipTailTrans(TTGetClip(Track(0), 0))) << "the arrows reach the clips";

    // Once the focus is elsewhere the timeline no longer reads as focused.
    form->btnEdit->setFocus();
    EXPECT_NE(GetFocus(), GetTimelineHwnd(form->CurrentTimeline()));
}

// However a chosen clip goes (the Delete key, Remove, the pop-up menu's
// Remove, Clear All), its panel goes with it and Edit Clip is greyed.
TEST_F(EditPageTest, ADeletedClipLeavesNoPanelBehind)
{
    Load({Clip("gone-a.mkv", 1), Clip("gone-b.mkv", 1)});
    auto* edit = C<TRKButton>("btnClipEdit");
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"Delete", [&] { QTest::keyClick(TimelineWidget(), Qt::Key_Delete); }},
        {"Remove", [&] { QTest::mouseClick(C<TRKSkinButton>("btnRemoveSlide")->Button(), Qt::LeftButton); }},
        {"pop-up Remove",
         [&] {
             QTest::mouseClick(TimelineWidget(), Qt::RightButton, {}, QPoint(20, 60));
             QMenu* popup = form->PopupMenu("pmSlide");
             ASSERT_TRUE(testsupport::pumpUntil([&] { return popup->isVisible(); }, std::chrono::seconds(2)));
             form->MenuItem("NRemoveClip")->trigger();
             popup->hide();
         }},
        {"Clear All", [&] { QTest::mouseClick(C<TRKSkinButton>("btnClearSlide")->Button(), Qt::LeftButton); }},
    };
    for (const auto& [way, remove] : ways) {
        SCOPED_TRACE(way);
        QTest::mouseClick(C<TRKButton>("btnAddall"), Qt::LeftButton);
        QTest::mouseClick(TimelineWidget(), Qt::LeftButton, {}, QPoint(20, 60));
        ASSERT_NE(form->CurrentClip, nullptr);
        ASSERT_TRUE(form->pnlClipEditInfo->isVisible());
        ASSERT_TRUE(edit->Enabled());
        remove();
        EXPECT_EQ(form->CurrentClip, nullptr);
        EXPECT_FALSE(form->pnlClipEditInfo->isVisible()) << "the panel of the clip goes";
        EXPECT_FALSE(edit->Enabled()) << "Edit Clip has no clip to edit";
        EXPECT_EQ(C<TRKLabel>("lblClipname")->Caption().toStdString(), "");
        QTest::mouseClick(C<TRKSkinButton>("btnClearSlide")->Button(), Qt::LeftButton);
    }
}

// The timeline's pop-up menu, opened by its key on each item in turn,
// offers Edit Clip and Remove Clip on a clip and neither on a transition,
// where neither acts.
TEST_F(EditPageTest, TheTimelinesPopUpOffersTheClipCommandsOnClipsOnly)
{
    form->PVEffect->Photos()->AddFile("BlindsHorizontal",
                                      (maintest::ProgramFolder() / "Transitions" / "Thumbnail" / "BlindsHorizontal.bmp").u16string());
    form->ProgramFolder = maintest::ProgramFolder();
    Load({Clip("popup-a.mkv", 5), Clip("popup-b.mkv", 5)});
    QTest::mouseClick(C<TRKButton>("btnAddall"), Qt::LeftButton);
    ASSERT_EQ(TTGetClipCount(Track(0)), 2);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ASSERT_TRUE(maintest::TabTo("StoryBoardReelpress"));
    QMenu* popup = form->PopupMenu("pmSlide");
    for (const bool clip : {true, false, true}) {
        SCOPED_TRACE(clip ? "a clip" : "a transition");
        maintest::Press(Qt::Key_Right);
        ASSERT_EQ(form->SelectionKind, clip ? 0 : 1);
        maintest::Press(Qt::Key_F10, Qt::ShiftModifier);
        ASSERT_TRUE(testsupport::pumpUntil([&] { return popup->isVisible(); }, std::chrono::seconds(2)));
        EXPECT_EQ(form->MenuItem("NEditClip")->isEnabled(), clip);
        EXPECT_EQ(form->MenuItem("NRemoveClip")->isEnabled(), clip);
        QTest::keyClick(popup, Qt::Key_Escape);
        ASSERT_TRUE(testsupport::pumpUntil([&] { return !popup->isVisible(); }));
    }
}

// Counts the paints of the widgets inside one widget (the storyboard's
// timelines, say) while it lives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* within) : within_(within) { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            if (auto* w = qobject_cast<QWidget*>(watched); w && within_->isAncestorOf(w))
                ++paints;
        return false;
    }

private:
    QWidget* within_;
};

// A project of a few thousand clips, each with a transition, opens with its
// timeline drawn a few times, not once for every clip placed; its titleset,
// longer than a disc holds at the output page's quality, is named.
TEST_F(EditPageTest, AProjectOfThousandsOfClipsOpensWithAFewTimelinePaints)
{
    constexpr int kClips = 2000;
    Load({Clip("many-a.mkv", 6), Clip("many-b.mkv", 6), Clip("many-c.mkv", 6)});
    // The project as the window saves one: the clips of the library in
    // turn, each with a transition of 2 s.
    TimelineDocument* doc = TDCreate();
    std::vector<int> indexes(kClips);
    for (int i = 0; i < kClips; ++i)
        indexes[size_t(i)] = i % 3;
    ASSERT_EQ(AddLibrarySources(doc, form->MediaTasks()->List(), *form->ClipShelf, indexes,
                                [] { return std::u16string(u"Fade"); }, {}),
              kClips);
    TProjectWork work;
    work.titlesets = [doc](int i) { return i == 0 ? doc : nullptr; };
    work.menuManager = form->Menu->PageHost();
    work.output = form->OutputSettings();
    const fs::path project = home.home() / "many.rlp";
    const bool saved = SaveProject(work, project.u16string()).Saved();
    TDDestroy(doc);
    ASSERT_TRUE(saved);

    QStringList boxes;
    form->MessageBox = [&](const QString& text, const QString&, uint32_t) {
        boxes << text;
        return IDNO;
    };
    PaintCounter counter(form->StoryBoardReelpress);
    ASSERT_TRUE(form->OpenProject(project.u16string()));
    QApplication::processEvents();
    ASSERT_EQ(TTGetClipCount(Track(0)), kClips);
    EXPECT_GT(counter.paints, 0) << "drawn once open";
    EXPECT_LE(counter.paints, 4) << "not drawn for each clip placed";
    // 2000 clips of 6 s joined by 2 s: 8002 s, longer than the 122 minutes
    // of the first disc kind at the first quality.
    ASSERT_EQ(form->cbDVDType->ItemIndex(), 0);
    ASSERT_EQ(form->cbVideoquality->ItemIndex(), 0);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("A disc of this kind holds 122 minutes at this quality, and these "
                                                "titlesets last longer: Titleset1 (02:13:22). Shorten them, or "
                                                "choose a lower quality or a larger disc on the Burn page.")});
}

// Remove All Clips of the timeline's pop-up asks first, by keys and by
// mouse. On a transition, where Edit and Remove Clip are greyed, the menu
// key, Down and Enter choose it: Enter on the question (its default, No)
// keeps every clip, Y (Yes) removes them. A click on the item asks the
// same: a click on No keeps them, on Yes removes them. Delete on one clip
// removes it and asks nothing.
TEST_F(EditPageTest, RemoveAllClipsAsksFirst)
{
    form->AskRemoveAllClips = askRemoveAllClips;
    form->PVEffect->Photos()->AddFile("BlindsHorizontal",
        (maintest::ProgramFolder() / "Transitions" / "Thumbnail" / "BlindsHorizontal.bmp").u16string());
    form->ProgramFolder = maintest::ProgramFolder();
    Load({Clip("all-a.mkv", 5), Clip("all-b.mkv", 5)});
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QMenu* popup = form->PopupMenu("pmSlide");
    const QString question = maintest::English(u"INF_ClearSlideClips");
    ASSERT_EQ(question, QStringLiteral("Remove all clips of this titleset?"));

    const struct {
        const char* way;
        int key;  // the key that answers; 0: a click
        QMessageBox::StandardButton click;
        int clipsLeft;
    } ways[] = {
        {"keys, Enter", Qt::Key_Return, QMessageBox::NoButton, 2},
        {"keys, Y", Qt::Key_Y, QMessageBox::NoButton, 0},
        {"mouse, No", 0, QMessageBox::No, 2},
        {"mouse, Yes", 0, QMessageBox::Yes, 0},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        if (TTGetClipCount(Track(0)) == 0)
            QTest::mouseClick(C<TRKButton>("btnAddall"), Qt::LeftButton);
        ASSERT_EQ(TTGetClipCount(Track(0)), 2);
        testsupport::ModalAnswer answer(w.click);
        if (w.key)
            answer.SetKey(Qt::Key(w.key));
        if (w.key) {
            // The offscreen platform gives no window the focus back when a
            // box closes; a window manager gives it to the main window.
            form->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
            ASSERT_TRUE(maintest::TabTo("StoryBoardReelpress"));
            maintest::Press(Qt::Key_Home);
            maintest::Press(Qt::Key_Right);
            ASSERT_EQ(form->SelectionKind, 1) << "a transition";
            maintest::Press(Qt::Key_Menu);
            ASSERT_TRUE(testsupport::pumpUntil([&] { return popup->isVisible(); }, std::chrono::seconds(2)));
            QTest::keyClick(popup, Qt::Key_Down);
            ASSERT_EQ(popup->activeAction(), form->MenuItem("NClearClip"));
            QTest::keyClick(popup, Qt::Key_Return);
        } else {
            QTest::mouseClick(TimelineWidget(), Qt::RightButton, {}, QPoint(20, 60));
            ASSERT_TRUE(testsupport::pumpUntil([&] { return popup->isVisible(); }, std::chrono::seconds(2)));
            QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(form->MenuItem("NClearClip")).center());
        }
        ASSERT_TRUE(testsupport::pumpUntil([&] { return !answer.seen.empty() && !QApplication::activeModalWidget(); }));
        QStringList seen;
        for (const auto& box : answer.seen)
            seen << box.text;
        EXPECT_EQ(seen, QStringList{question});
        EXPECT_EQ(TTGetClipCount(Track(0)), w.clipsLeft);
        if (popup->isVisible())
            popup->hide();
    }

    // Delete on one clip removes it without a question.
    QTest::mouseClick(C<TRKButton>("btnAddall"), Qt::LeftButton);
    ASSERT_EQ(TTGetClipCount(Track(0)), 2);
    testsupport::ModalAnswer answer(QMessageBox::No);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ASSERT_TRUE(maintest::TabTo("StoryBoardReelpress"));
    maintest::Press(Qt::Key_Home);
    ASSERT_EQ(form->SelectionKind, 0) << "a clip";
    maintest::Press(Qt::Key_Delete);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return TTGetClipCount(Track(0)) == 1; }));
    EXPECT_TRUE(answer.seen.empty());
}

// A titleset removed by the keys (Delete in the tree, Yes) while one of its
// clips was chosen: the panel under the list goes back to the titleset view
// of the titleset chosen now, and Edit Clip is no stop of Tab.
TEST_F(EditPageTest, ARemovedTitlesetLeavesNoClipPanelBehind)
{
    Load({Clip("set-a.mkv", 1)});
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->tvStoryBoard->Tree()->setFocus();
    maintest::Press(Qt::Key_Insert);
    ASSERT_EQ(form->CurrentTitleset, 1);
    QTest::mouseClick(C<TRKButton>("btnAddall"), Qt::LeftButton);
    QTest::mouseClick(TimelineWidget(), Qt::LeftButton, {}, QPoint(20, 60));
    ASSERT_NE(form->CurrentClip, nullptr);
    ASSERT_TRUE(form->pnlClipEditInfo->isVisible());

    form->tvStoryBoard->Tree()->setFocus();
    maintest::Press(Qt::Key_Delete);
    ASSERT_EQ(TitlesetNames(), QStringList{"Titleset1"});
    EXPECT_FALSE(form->pnlClipEditInfo->isVisible()) << "the removed clip's panel goes";
    EXPECT_TRUE(C<TRKPanel>("pnlSlideEditInfo")->isVisible());
    EXPECT_EQ(C<TRKLabel>("lblSlidename")->Caption(), QStringLiteral("Titleset1"));
    EXPECT_FALSE(maintest::TabTo("btnClipEdit")) << "Edit Clip is no stop of Tab";
}

TEST_F(EditPageTest, TheMenuHoldsOneTitlePerTitlesetAndLaterPagesWaitForEmptyTitlesets)
{
    TMenu* m = form->Menu;
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->TitleCount(), 1);
    QTest::mouseClick(C<vcl::TControl>("btnAddSlide"), Qt::LeftButton);
    QTest::mouseClick(C<vcl::TControl>("btnAddSlide"), Qt::LeftButton);
    EXPECT_EQ(m->TitleCount(), 3);
    Load({Clip("one.mkv", 1)});
    QTest::mouseClick(C<TRKButton>("btnAddall"), Qt::LeftButton);
    ASSERT_EQ(TTGetClipCount(Track(2)), 1);
    // The third titleset's first clip gives the third title its picture:
    // empty titlesets keep their titles.
    EXPECT_EQ(TLGetTitleThumbnail(m->TitleList(), 0), nullptr);
    EXPECT_EQ(TLGetTitleThumbnail(m->TitleList(), 1), nullptr);
    EXPECT_NE(TLGetTitleThumbnail(m->TitleList(), 2), nullptr);

    const QString refusal = maintest::English(u"INF_AllowLeaveEdit_Caption")
                                .replace("%d", "2")
                                .replace("%s", "Titleset1,Titleset2");
    for (const char* page : {"btnMenu", "btnBurn", "btnPreview"}) {
        SCOPED_TRACE(page);
        messages.clear();
        form->SelectTitlesetNode(2);
        QTest::mouseClick(C<TRKButton>(page), Qt::LeftButton);
        EXPECT_EQ(messages, QStringList{refusal});
        EXPECT_EQ(form->CurrentPage, mpEdit);
        EXPECT_TRUE(form->pnlEditView->isVisible());
        EXPECT_EQ(form->CurrentTitleset, 0);
    }

    // Removing a titleset removes its title.
    form->SelectTitlesetNode(1);
    QTest::mouseClick(C<vcl::TControl>("btnDelSlide"), Qt::LeftButton);
    EXPECT_EQ(m->TitleCount(), 2);
    EXPECT_EQ(form->TitlesetCount(), 2);
}

TEST_F(EditPageTest, RemovedSourcesTakeOnlyTheirOwnThumbnailsAlong)
{
    const fs::path a = Clip("one.mkv", 1), b = Clip("two.mkv", 2), c = Clip("three.mkv", 1);
    Load({a, b, c});
    ASSERT_EQ(Sources()->Count(), 3);
    const fs::path thumbA(form->ClipShelf->GetThumbnailName(0)), thumbB(form->ClipShelf->GetThumbnailName(1));
    ASSERT_TRUE(fs::exists(thumbA));
    ASSERT_TRUE(fs::exists(thumbB));
    // The third item names a picture outside the thumbnail folder (as a
    // changed source cache could): removing the source leaves it alone.
    const fs::path outside = home.home() / "keep.jpg";
    fs::copy_file(thumbA, outside);
    form->ClipShelf->SetCurrent(2);
    ASSERT_TRUE(form->ClipShelf->SetThumbnailName(outside.u16string()));

    form->SelectSourceItem(1);
    QTest::mouseClick(C<TRKButton>("btnRmvVidFile"), Qt::LeftButton);
    EXPECT_FALSE(fs::exists(thumbB));
    ASSERT_EQ(Sources()->Count(), 2);
    EXPECT_EQ(form->ClipShelf->GetFilePath(0), Wide(a));
    EXPECT_EQ(form->ClipShelf->GetFilePath(1), Wide(c));
    EXPECT_EQ(Sources()->Item(1)->Caption(), "three.mkv");
    EXPECT_EQ(form->SelectedSourceIndexes(), std::vector<int>{0});

    // Delete in the list removes the selected source.
    form->SelectSourceItem(0);
    QTest::keyClick(form->pvReelpress->ItemView(), Qt::Key_Delete);
    ASSERT_EQ(Sources()->Count(), 1);
    EXPECT_EQ(form->ClipShelf->GetFilePath(0), Wide(c));
    EXPECT_FALSE(fs::exists(thumbA));

    QTest::mouseClick(C<TRKButton>("btnClearall"), Qt::LeftButton);
    EXPECT_EQ(Sources()->Count(), 0);
    EXPECT_EQ(form->ClipShelf->GetCount(), 0);
    EXPECT_FALSE(fs::exists(thumbA));
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(form->pnlStart->isVisible());
    EXPECT_TRUE(form->pnlLeadInfo->isVisible());

    // Nothing selected: the user is told.
    messages.clear();
    QTest::mouseClick(C<TRKButton>("btnRmvVidFile"), Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{maintest::English(u"INF_SelectPhotoViewFile")});
}

TEST_F(EditPageTest, ClearingTheSourcesKeepsTheThumbnailsTheStoryboardShows)
{
    const fs::path kept = Clip("on-storyboard.mkv", 1), dropped = Clip("only-listed.mkv", 1);
    Load({kept, dropped});
    ASSERT_EQ(Sources()->Count(), 2);
    const fs::path thumbKept(form->ClipShelf->GetThumbnailName(0)), thumbDropped(form->ClipShelf->GetThumbnailName(1));
    form->SelectSourceItem(0);
    QTest::mouseClick(C<TRKButton>("btnAddSShow"), Qt::LeftButton);
    ASSERT_EQ(ClipFiles(0), std::vector<std::u16string>{Wide(kept)});

    // More files come in, and the list is cleared at once.
    Load({Clip("later1.mkv", 1), Clip("later2.mkv", 1)});
    QTest::mouseClick(C<TRKButton>("btnClearall"), Qt::LeftButton);
    EXPECT_EQ(Sources()->Count(), 0);
    EXPECT_TRUE(fs::exists(thumbKept)) << "the storyboard's clip lost its picture";
    EXPECT_EQ(fs::path(TCGetThumbnailPath(TTGetClip(Track(0), 0))), thumbKept);
    EXPECT_FALSE(fs::exists(thumbDropped));
}

TEST_F(EditPageTest, UndecodableFilesDroppedOnATimelineAreListedOnceAfterTheDrop)
{
    const fs::path a = Clip("one.mkv", 1), b = Clip("two.mkv", 2);
    const fs::path broken = testclips::Folder() / "broken.mkv";
    std::ofstream(broken) << "not a video";
    const fs::path text = testclips::Folder() / "notes.txt";
    std::ofstream(text) << "not a video";
    std::unique_ptr<QMimeData> data(TFileDrop::Files({Wide(a), Wide(broken), Wide(text), Wide(b)}).CreateMimeData());
    DropAt(TimelineWidget(), data.get(), QPoint(100, 60));
    EXPECT_EQ(ClipFiles(0), (std::vector<std::u16string>{Wide(a), Wide(b)}));
    EXPECT_EQ(failed, QStringList{"broken.mkv: not a video file, or a damaged one"});
    EXPECT_EQ(Sources()->Count(), 2);
    EXPECT_TRUE(messages.isEmpty());
    // The first clips of an empty titleset ask for a new menu picture.
    EXPECT_TRUE(TTGetIsMenuThumbnail(Track(0)));
}

TEST_F(EditPageTest, TheEditPageWithClipsOnTheTimelineLooksFinished)
{
    Load({Clip("one.mkv", 1), Clip("two.mkv", 2), Clip("three.mkv", 1)});
    QTest::mouseClick(C<TRKButton>("btnAddall"), Qt::LeftButton);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return ThumbnailsDone(); }, std::chrono::seconds(10)));
    // No source selected: the picture holds no path of the test's folder.
    form->pvReelpress->ClearSelection();
    form->pvReelpressClick();
    UpdateTimeline(form->CurrentTimeline());
    form->Perform(WM_NCACTIVATE, TRUE, 0);
    EXPECT_TRUE(maintest::MatchesReference(testsupport::steadyGrab(form.get()), "edit-page-clips"));
}

} // namespace

namespace {

TEST_F(EditPageTest, DoubleClicksPlayTheSourceAndTheTimelineClipAndASecondClickEditsNoCaption)
{
    // A clip name of its own: clips are kept by name across the tests.
    Load({Clip("played.mkv", 2)});
    ASSERT_EQ(Sources()->Count(), 1);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return ThumbnailsDone(); }, std::chrono::seconds(5)));
    auto* track = C<TRKVideoTrackBar>("VCTrack");
    auto* time = C<TRKLabel>("lblPlaytimeinfo");

    // The source list: a double click on the thumbnail plays the source.
    QAbstractItemView* list = form->pvReelpress->ItemView();
    QWidget* port = list->viewport();
    const QPoint at = list->visualRect(list->model()->index(0, 0)).center();
    QTest::mouseDClick(port, Qt::LeftButton, {}, at);
    EXPECT_EQ(track->Max(), 2);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return track->Position() >= 1; }, std::chrono::seconds(5)));
    EXPECT_TRUE(time->Caption().endsWith(QStringLiteral(" / 00:00:02"))) << time->Caption().toStdString();
    form->acStopExecute();
    // A second click on the chosen source opens no editor on its caption.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(port, Qt::LeftButton, {}, at);
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    const QList<QWidget*> editors = port->findChildren<QWidget*>();
    EXPECT_FALSE(std::any_of(editors.begin(), editors.end(), [](QWidget* w) { return w->isVisible(); }));

    // The timeline: a double click on the clip plays the clip.
    QTest::mouseClick(C<TRKButton>("btnAddall"), Qt::LeftButton);
    ASSERT_EQ(TTGetClipCount(Track(0)), 1);
    EXPECT_EQ(track->Position(), 0);
    QTest::mouseDClick(TimelineWidget(), Qt::LeftButton, {}, QPoint(20, 50));
    EXPECT_EQ(form->CurrentClip, TTGetClip(Track(0), 0));
    EXPECT_TRUE(testsupport::pumpUntil([&] { return track->Position() >= 1; }, std::chrono::seconds(5)));
    form->acStopExecute();
}

} // namespace

namespace {

// What a menu item that shows a window of class W must do: the window
// shows (and Esc closes it).
template <class W>
std::function<void(const std::function<void()>&)> ShowsWindow(const char* what)
{
    return [what](const std::function<void()>& choose) {
        bool shown = false;
        testsupport::whenWindowShows<W>([&shown](W* window) {
            shown = true;
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Escape);
        });
        choose();
        EXPECT_TRUE(shown) << what;
    };
}

// The window's menus and pop-up menus, as the user opens them.
class MenuItemsTest : public EditPageTest {
protected:
    void SetUp() override
    {
        EditPageTest::SetUp();
        source = Clip("menu-items-6s.mkv", 6);
        form->ProgramFolder = maintest::ProgramFolder();
        // The program's transitions (clips added to a titleset are joined
        // by transitions of the list).
        const fs::path pictures = maintest::ProgramFolder() / "Transitions" / "Thumbnail";
        for (const char* id : {"BlindsHorizontal", "BlindsVertical", "Fade"})
            form->PVEffect->Photos()->AddFile(id, (pictures / (std::string(id) + ".bmp")).u16string());
        const std::u16string templates =
            QString::fromStdString((maintest::ProgramFolder() / "templates").string() + "/").toStdU16String();
        form->Menu->SetTemplatesFolder(templates);
        form->Menu->SetTemplatePath(templates + TMenu::kDefaultTemplate);
    }
    // One titleset of two clips of the one source, which is selected; the
    // edit page, nothing playing.
    void Reset()
    {
        form->StopPreview();
        while (form->TitlesetCount() > 1) {
            form->SelectTitlesetNode(form->TitlesetCount() - 1);
            form->acDelSlideExecute();
        }
        form->acEditExecute();
        if (Sources()->Count() == 0)
            Load({source});
        form->SelectSourceItem(0);
        if (TTGetClipCount(Track(0)) != 2) {
            form->btnClearSlideClick();
            form->acAddSShowExecute();
            form->acAddSShowExecute();
        }
        ASSERT_EQ(form->TitlesetCount(), 1);
        ASSERT_EQ(Sources()->Count(), 1);
        ASSERT_EQ(TTGetClipCount(Track(0)), 2);
    }
    QPoint SourceAt(int row) const
    {
        QAbstractItemView* list = form->pvReelpress->ItemView();
        return list->visualRect(list->model()->index(row, 0)).center();
    }
    QPoint TransitionAt(int row) const
    {
        QAbstractItemView* list = form->PVEffect->ItemView();
        return list->visualRect(list->model()->index(row, 0)).center();
    }
    QPoint TitlesetAt(int index) const
    {
        QTreeWidget* tree = form->tvStoryBoard->Tree();
        return tree->visualItemRect(tree->topLevelItem(0)->child(index)).center();
    }
    // The first clip on the timeline (its start: the transition to the
    // next clip lies over its end).
    static QPoint FirstClip() { return QPoint(30, 60); }
    // The transition between the two clips.
    TimelineClip* TransitionClip() const { return TCGetClipTailTrans(TTGetClip(Track(0), 0)); }
    fs::path source;
};

// Every item of the window's menus and pop-up menus, each chosen as a user
// chooses it (its menu opened by the tool bar or a right click, the item
// clicked), on one titleset of two clips and one source: what it does.
// The items no command stands behind are not offered.
TEST_F(MenuItemsTest, EveryItemDoesItsCommand)
{
    testsupport::ModalAnswer boxes(QMessageBox::Ok);
    auto barButton = [&](int index) {
        return [&, index] {
            QTest::mouseClick(form->tbMenu, Qt::LeftButton, {}, form->tbMenu->ButtonRect(index).center());
        };
    };
    const std::map<QString, std::function<void()>> openers = {
        {"miFile", barButton(0)},
        {"miOptions", barButton(1)},
        {"miHelp", barButton(2)},
        {"pmPhotoView", [&] { RightClick(form->pvReelpress->ItemView()->viewport(), SourceAt(0)); }},
        {"pmTrans",
         [&] {
             form->acEffectExecute();
             RightClick(form->PVEffect->ItemView()->viewport(), TransitionAt(2));
         }},
        {"pmTvStb", [&] { RightClick(form->tvStoryBoard->Tree()->viewport(), TitlesetAt(0)); }},
        {"pmSlide", [&] { QTest::mouseClick(TimelineWidget(), Qt::RightButton, {}, FirstClip()); }},
    };
    // Opens the item's menu and clicks the item.
    auto choose = [&](QAction* item) {
        auto* menu = qobject_cast<QMenu*>(item->parent());
        ASSERT_TRUE(menu && openers.count(menu->objectName())) << item->objectName().toStdString();
        openers.at(menu->objectName())();
        ASSERT_TRUE(testsupport::pumpUntil([&] { return menu->isVisible(); }, std::chrono::seconds(2)))
            << menu->objectName().toStdString() << " opens";
        ASSERT_TRUE(item->isEnabled()) << item->objectName().toStdString();
        const QPoint at = menu->actionGeometry(item).center();
        QTest::mouseMove(menu, at);
        QTest::mouseClick(menu, Qt::LeftButton, {}, at);
        QApplication::processEvents();
    };
    // The project file named in the save dialog is written.
    auto savesTo = [&](const fs::path& file) {
        return [&, file](const std::function<void()>& choose) {
            form->ChooseSaveFile = [file](const QString&, const QString&, const QString&) {
                return QString::fromStdString(file.string());
            };
            choose();
            EXPECT_TRUE(fs::exists(file));
        };
    };
    struct Row {
        const char* item;
        // Chooses the item with `choose` and checks what it did; none: not
        // offered.
        std::function<void(const std::function<void()>& choose)> does;
    };
    const Row rows[] = {
        // File, Options, Help.
        {"miLoadFiles",
         [&](auto& choose) {
             int asked = 0;
             form->ChooseSourceFiles = [&] {
                 ++asked;
                 return std::vector<std::u16string>{};
             };
             choose();
             EXPECT_EQ(asked, 1) << "the open dialog";
             Answer(form.get());
         }},
        {"miLoadProj",
         [&](auto& choose) {
             int asked = 0;
             form->ChooseOpenFile = [&](const QString&, const QString&, const QString&) {
                 ++asked;
                 return QString();
             };
             choose();
             EXPECT_EQ(asked, 1) << "the project to open is asked for";
         }},
        {"miexit",
         [&](auto& choose) {
             choose();
             EXPECT_EQ(saveQuestions, 1) << "the close asks to save the work first";
             EXPECT_TRUE(form->isVisible()) << "Cancel keeps the window";
         }},
        {"miSaveProj", savesTo(home.home() / "menu-items.rlp")},
        {"miSaveProjAs", savesTo(home.home() / "menu-items-as.rlp")},
        {"miPrefer", ShowsWindow<TOptionForm>("the options dialog")},
        {"miOnline", [&](auto& choose) { choose(); EXPECT_EQ(messages.size(), 1) << "no address: said so"; }},
        {"miSupport", [&](auto& choose) { choose(); EXPECT_EQ(messages.size(), 1) << "no address: said so"; }},
        {"miProducePage", [&](auto& choose) { choose(); EXPECT_EQ(messages.size(), 1) << "no address: said so"; }},
        {"miContent",
         [&](auto& choose) {
             QString opened;
             form->OpenDocument = [&](const QString& path) {
                 opened = path;
                 return true;
             };
             choose();
             EXPECT_TRUE(opened.endsWith("User Guide.pdf")) << opened.toStdString();
         }},
        {"miUpdate",
         [&](auto& choose) {
             choose();
             ASSERT_EQ(boxes.seen.size(), 1u);
             EXPECT_EQ(boxes.seen[0].text, "The LiveUpdate.ini config file is incorrect.") << "no update address";
             boxes.seen.clear();
         }},
        {"miAbout", ShowsWindow<TAboutForm>("the about window")},
        {"miAddFiles", nullptr},
        // The source list.
        {"miPlayFile",
         [&](auto& choose) {
             choose();
             EXPECT_EQ(form->PreviewKind, 1);
             EXPECT_EQ(form->PlayState, 1) << "the source plays";
         }},
        {"miAddtoSlideShow", [&](auto& choose) { choose(); EXPECT_EQ(TTGetClipCount(Track(0)), 3); }},
        {"miAddAlltoSlideShow", [&](auto& choose) { choose(); EXPECT_EQ(TTGetClipCount(Track(0)), 3); }},
        {"miRemovePhotoView", [&](auto& choose) { choose(); EXPECT_EQ(Sources()->Count(), 0); }},
        {"miClearPhotoView", [&](auto& choose) { choose(); EXPECT_EQ(Sources()->Count(), 0); }},
        {"miDelfiles", nullptr},
        {"miPhotoViewProperty",
         [&](auto& choose) {
             QString name;
             testsupport::whenWindowShows<TPropertiesForm>([&](TPropertiesForm* properties) {
                 name = properties->Value("edtFileName");
                 QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : properties, Qt::Key_Return);
             });
             choose();
             EXPECT_EQ(name, "menu-items-6s.mkv") << "the source's properties";
         }},
        // The transitions list (its third transition chosen by the right click).
        {"miApplyTrans",
         [&](auto& choose) {
             TRSetTransID(TransitionClip(), u"none");
             TCSetSelected(TransitionClip(), TRUE);
             form->SelectionKind = 1;
             choose();
             EXPECT_EQ(std::u16string(TRGetTransID(TransitionClip())), form->SelectedTransitionId());
         }},
        {"miApplyAllTrans",
         [&](auto& choose) {
             TRSetTransID(TransitionClip(), u"none");
             choose();
             EXPECT_EQ(std::u16string(TRGetTransID(TransitionClip())), form->SelectedTransitionId());
         }},
        {"miRandomAllTrans",
         [&](auto& choose) {
             TRSetTransID(TransitionClip(), u"none");
             choose();
             const QString id = QString::fromStdU16String(TRGetTransID(TransitionClip()));
             bool listed = false;
             for (int i = 0; i < form->PVEffect->Items()->Count(); ++i)
                 listed = listed || form->PVEffect->Items()->Item(i)->Caption() == id;
             EXPECT_TRUE(listed) << id.toStdString();
         }},
        // The titleset tree.
        {"NAddSlideShow", [&](auto& choose) { choose(); EXPECT_EQ(form->TitlesetCount(), 2); }},
        {"NRemoveSlideShow",
         [&](auto& choose) {
             form->acAddSlideExecute();
             choose();
             EXPECT_EQ(form->TitlesetCount(), 1);
         }},
        {"NPlaySideShow",
         [&](auto& choose) {
             choose();
             EXPECT_EQ(form->PreviewKind, 4);
             EXPECT_EQ(form->PlayState, 1) << "the titleset plays";
         }},
        // The timeline (its first clip chosen by the right click).
        {"NEditClip",
         [&](auto& choose) {
             bool edited = false;
             cliptest::ClipEditUser user([&](TVideoEditForm*) { edited = true; });
             choose();
             EXPECT_TRUE(testsupport::pumpUntil([&] { return edited && !QApplication::activeModalWidget(); }))
                 << "the clip edit window";
         }},
        {"NRemoveClip", [&](auto& choose) { choose(); EXPECT_EQ(TTGetClipCount(Track(0)), 1); }},
        {"NClearClip", [&](auto& choose) { choose(); EXPECT_EQ(TTGetClipCount(Track(0)), 0); }},
    };
    std::set<QString> listed;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.item);
        listed.insert(row.item);
        QAction* item = form->MenuItem(row.item);
        ASSERT_NE(item, nullptr);
        if (!row.does) {
            EXPECT_FALSE(item->isVisible()) << "not offered";
            continue;
        }
        ASSERT_NO_FATAL_FAILURE(Reset());
        messages.clear();
        EXPECT_TRUE(item->isVisible());
        row.does([&] { choose(item); });
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* menu = qobject_cast<QMenu*>(w))
                menu->hide();
    }
    // The table holds every item of every menu.
    for (const char* name : {"miFile", "miOptions", "miHelp", "pmAdd", "pmPhotoView", "pmTrans", "pmTvStb", "pmSlide"})
        for (QAction* a : form->PopupMenu(name)->actions())
            EXPECT_TRUE(listed.count(a->objectName())) << a->objectName().toStdString() << " of " << name;
}

} // namespace

namespace {

// A real right click on each list of the window opens that list's own menu,
// and only it; the menu page's template list has none.
TEST_F(MenuItemsTest, ARightClickOnEachListOpensItsMenuOnARealDisplay)
{
    if (!testsupport::onRealDisplay())
        return testsupport::runOnRealDisplay();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ASSERT_NO_FATAL_FAILURE(Reset());
    auto* templates = form->Control<TRKPhotoView>("pvMenu");
    auto sources = [&]() -> QWidget* { return form->pvReelpress->ItemView()->viewport(); };
    const struct {
        const char* list;
        std::function<void()> page;
        std::function<QWidget*()> widget;
        std::function<QPoint()> at;
        const char* menu;  // none: the list has no menu
    } rows[] = {
        {"source list, a thumbnail", [&] { form->acEditExecute(); }, sources, [&] { return SourceAt(0); },
         "pmPhotoView"},
        {"source list, where no thumbnail is", [&] { form->acEditExecute(); }, sources,
         [&] { return sources()->rect().bottomRight() - QPoint(10, 10); }, "pmPhotoView"},
        {"transitions list", [&] { form->acEffectExecute(); }, [&] { return form->PVEffect->ItemView()->viewport(); },
         [&] { return TransitionAt(1); }, "pmTrans"},
        {"titleset tree", [&] { form->acEditExecute(); }, [&] { return form->tvStoryBoard->Tree()->viewport(); },
         [&] { return TitlesetAt(0); }, "pmTvStb"},
        {"timeline", [&] { form->acEditExecute(); }, [&] { return TimelineWidget(); }, [&] { return FirstClip(); },
         "pmSlide"},
        {"menu page's template list", [&] { form->acMenuExecute(); }, [&] { return templates->ItemView()->viewport(); },
         [&] {
             QAbstractItemView* list = templates->ItemView();
             return list->visualRect(list->model()->index(0, 0)).center();
         },
         nullptr},
    };
    auto shownMenus = [] {
        QStringList shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMenu*>(w) && w->isVisible())
                shown << w->objectName();
        return shown;
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.list);
        row.page();
        QApplication::processEvents();
        QWidget* widget = row.widget();
        ASSERT_TRUE(widget && widget->isVisible());
        ASSERT_TRUE(testsupport::x11::rightClick(widget->mapToGlobal(row.at())));
        if (row.menu) {
            EXPECT_TRUE(testsupport::pumpUntil([&] { return !shownMenus().isEmpty(); }, std::chrono::seconds(3)));
            EXPECT_EQ(shownMenus(), QStringList{row.menu});
        } else {
            QTest::qWait(300);
            EXPECT_EQ(shownMenus(), QStringList{});
        }
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMenu*>(w))
                w->hide();
        EXPECT_TRUE(testsupport::pumpUntil([&] { return shownMenus().isEmpty() && !QApplication::activePopupWidget(); }));
    }
}

} // namespace
