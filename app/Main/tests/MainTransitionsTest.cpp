// The transitions page: the catalogue in the list, applying the selected
// transition to one transition clip or to all, random ones to all from a
// seeded generator, and the drag of a transition onto a timeline.
#include "MainTestSupport.h"

#include "RealDisplay.h"

#include "DragDrop.h"
#include "Fadeworks.h"
#include "PhotoView.h"
#include "QZ_Timeline.h"
#include "RKButton.h"
#include "RKLabel.h"
#include "StoryboardClips.h"

#include <QAction>
#include <QAbstractItemView>

namespace {

using maintest::MainWindowTest;

std::u16string Str(const WCHAR* s)
{
    return s ? std::u16string(reinterpret_cast<const char16_t*>(s)) : std::u16string(u"<null>");
}

std::vector<std::u16string> Catalogue()
{
    std::vector<std::u16string> ids;
    for (int type = 0; type < TMGetTransTypeCount(); ++type)
        for (int i = 0; i < TMGetTransCount(type); ++i)
            ids.push_back(win::ToUtf16(TMGetTransID(type, i)));
    return ids;
}

class TransitionsPageTest : public MainWindowTest {
protected:
    static void SetUpTestSuite() { TMInitFadeworks(); }
    static void TearDownTestSuite() { TMUninitFadeworks(); }

    void SetUp() override
    {
        MainWindowTest::SetUp();
        doc = form->GetCurrentTimelineDoc();
        ASSERT_NE(doc, nullptr);
        track = TDGetTrack(doc, kTrackMainVideo, 0);
        // Four clips; the first three lead into the next through "Fade",
        // the last has no tail transition.
        for (int i = 0; i < 4; ++i) {
            TimelineClip* clip = TCCreate(kClipVideo);
            TCSetBeginTime(clip, 0, 3.0);
            TTInsertClipIndex(track, clip, -1);
            TCRelease(clip);
            clips.push_back(clip);
        }
        for (int i = 0; i < 3; ++i)
            TTSetClipTailTransID(track, clips[size_t(i)], reinterpret_cast<const WCHAR*>(u"Fade"), 1.0);
        form->acEffectExecute();
        list = form->PVEffect;
        ASSERT_GT(list->Items()->Count(), 3);
    }

    std::vector<std::u16string> TransIds() const
    {
        std::vector<std::u16string> ids;
        for (int i = 0; i < TTGetTransClipCount(track); ++i)
            ids.push_back(Str(TRGetTransID(TTGetTransClip(track, i))));
        return ids;
    }
    // The clips stay what they were: four video clips, the last without a
    // tail transition.
    void ExpectClipsUntouched() const
    {
        ASSERT_EQ(TTGetClipCount(track), 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(TCGetType(TTGetClip(track, i)), kClipVideo) << i;
        EXPECT_EQ(TCGetClipTailTrans(clips[3]), nullptr);
        EXPECT_EQ(TTGetTransClipCount(track), 3);
    }
    QPoint ItemCentre(int index) const
    {
        return list->Viewport()->mapFrom(list, list->ItemRect(list->Items()->Item(index), drBounds).center());
    }
    void ClickItem(int index)
    {
        QTest::mouseClick(list->Viewport(), Qt::LeftButton, {}, ItemCentre(index));
        QApplication::processEvents();
        ASSERT_EQ(form->SelectedTransitionId(), list->Items()->Item(index)->Caption().toStdU16String());
    }
    void Press(const char* button)
    {
        auto* b = C<TRKButton>(button);
        ASSERT_TRUE(b->Enabled()) << button;
        QTest::mouseClick(b, Qt::LeftButton);
        QApplication::processEvents();
    }

    TimelineDocument* doc = nullptr;  // the first titleset's
    TimelineTrack* track = nullptr;
    std::vector<TimelineClip*> clips;
    TRKPhotoView* list = nullptr;
};

TEST_F(TransitionsPageTest, TheListHoldsTheCatalogueInOrderWithItsPictures)
{
    const std::vector<std::u16string> ids = Catalogue();
    ASSERT_EQ(list->Photos()->Count(), int(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i) {
        TRKPhotoItem* item = list->Photos()->Item(int(i));
        EXPECT_EQ(item->Caption().toStdU16String(), ids[i]);
        const QImage own = LoadPictureFile(TransitionPictureFile(maintest::ProgramFolder(), ids[i]));
        ASSERT_FALSE(own.isNull()) << win::ToUtf8(ids[i]);
        ASSERT_NE(item->Picture(), nullptr);
        EXPECT_EQ(item->Picture()->Width(), own.width());
    }
    // A transition without a picture of its own takes the shared one.
    EXPECT_EQ(TransitionPictureFile(maintest::ProgramFolder(), u"NoSuchTransition").filename(),
              kTransitionDefaultPicture);
}

// The list is filled while hidden and wraps its pictures in rows; once its
// bar shows, every column lies clear of it.
TEST_F(TransitionsPageTest, TheListsColumnsLieClearOfItsScrollBar)
{
    ASSERT_TRUE(list->Style() & WS_VSCROLL) << "more rows than the list shows";
    QAbstractItemView* view = list->ItemView();
    EXPECT_TRUE(testsupport::pumpUntil([&] {
        int right = 0;
        for (int i = 0; i < list->Items()->Count(); ++i)
            right = std::max(right, view->visualRect(view->model()->index(i, 0)).right());
        return right < view->viewport()->width();
    })) << "a column under the bar";
}

// Right after the page is chosen by its button, the first click on a
// transition chooses it: the list shows it chosen, the label names it.
void TheFirstClickChooses(TMainForm& form, TRKPhotoView* list, const std::function<void(QWidget*, QPoint)>& click)
{
    form.acEditExecute();
    QApplication::processEvents();
    click(form.btnEffect, form.btnEffect->rect().center());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return list->isVisible(); }));
    auto* label = form.Control<TRKLabel>("lblSlideInfo");
    for (int index : {5, 2}) {
        SCOPED_TRACE(index);
        const QRect r = list->ItemRect(list->Items()->Item(index), drBounds);
        const QRect inViewport(list->Viewport()->mapFrom(list, r.topLeft()), r.size());
        click(list->Viewport(), inViewport.center());
        const QString id = list->Items()->Item(index)->Caption();
        EXPECT_TRUE(testsupport::pumpUntil([&] {
            return form.SelectedTransitionId() == id.toStdU16String() && label->Caption() == id;
        })) << "chosen: " << win::ToUtf8(form.SelectedTransitionId()) << ", named: " << label->Caption().toStdString();
        // Drawn chosen: the selection's colour on the item.
        const QImage look = list->Viewport()->grab().toImage();
        const QColor chosen = list->ItemView()->palette().color(QPalette::Highlight);
        int marked = 0;
        for (int y = inViewport.top(); y <= inViewport.bottom(); ++y)
            for (int x = inViewport.left(); x <= inViewport.right(); ++x)
                marked += look.pixelColor(QPoint(x, y) * look.devicePixelRatio()) == chosen;
        EXPECT_GT(marked, 50) << "drawn chosen";
    }
}

TEST_F(TransitionsPageTest, TheFirstClickAfterThePageSwitchChoosesTheTransition)
{
    TheFirstClickChooses(*form, list, [](QWidget* w, QPoint at) { QTest::mouseClick(w, Qt::LeftButton, {}, at); });
}

TEST_F(TransitionsPageTest, TheFirstClickAfterThePageSwitchChoosesTheTransitionOnARealDisplay)
{
    if (!testsupport::onRealDisplay())
        return testsupport::runOnRealDisplay();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    TheFirstClickChooses(*form, list, [](QWidget* w, QPoint at) {
        EXPECT_TRUE(testsupport::x11::clickTaken(w->mapToGlobal(at)));
    });
}

TEST_F(TransitionsPageTest, TheSelectedTransitionGoesToTheSelectedTransitionClipOnly)
{
    // Nothing selected in the list: no apply buttons.
    EXPECT_FALSE(C<TRKButton>("btnAppTrans")->Enabled());
    EXPECT_FALSE(C<TRKButton>("btnAppallTrans")->Enabled());
    EXPECT_TRUE(C<TRKButton>("btnRandomall")->Enabled());

    TCSetSelected(TTGetTransClip(track, 1), TRUE);
    form->SelectionKind = 1;
    ClickItem(2);
    const std::u16string id = form->SelectedTransitionId();
    Press("btnAppTrans");
    EXPECT_EQ(TransIds(), (std::vector<std::u16string>{u"Fade", id, u"Fade"}));
    ExpectClipsUntouched();
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(TransitionsPageTest, ApplyToAllGivesEveryTransitionClipTheSelectedOne)
{
    // Without a selected transition nothing changes.
    form->acAppAllTransExecute();
    EXPECT_EQ(TransIds(), (std::vector<std::u16string>(3, u"Fade")));

    ClickItem(4);
    const std::u16string id = form->SelectedTransitionId();
    Press("btnAppallTrans");
    EXPECT_EQ(TransIds(), (std::vector<std::u16string>(3, id)));
    ExpectClipsUntouched();
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(TransitionsPageTest, RandomToAllDrawsForEachTransitionClipAndStaysInsideThem)
{
    // The draws of the generator from these seeds, one for each transition
    // clip in track order.
    const struct {
        uint32_t seed;
        std::vector<std::u16string> ids;
    } cases[] = {
        {1, {u"SlideUp", u"CheckerBoard", u"SlideRight"}},
        {7, {u"Iris", u"WipeRight", u"Dissolve"}},
        {2024, {u"WipeRight", u"PushDown", u"SlideRight"}},
    };
    for (const auto& c : cases) {
        form->SeedTransitionRandom(c.seed);
        Press("btnRandomall");
        EXPECT_EQ(TransIds(), c.ids) << c.seed;
    }
    ExpectClipsUntouched();
    // Every draw found its clip: no "select a transition" message.
    EXPECT_TRUE(messages.isEmpty());
}

// The drag starts from a press on an item not chosen before: once it is
// dropped, the preview and its label show that transition, not the one
// shown before.
TEST_F(TransitionsPageTest, APressAndMoveOnATransitionDragsItAsATimelineTransition)
{
    std::vector<TFileDrop> drags;
    form->RunTransitionDrag = [&](const TFileDrop& drop) {
        drags.push_back(drop);
        return Qt::CopyAction;
    };
    ClickItem(0);
    const QString before = list->Items()->Item(0)->Caption();
    ASSERT_EQ(form->lblSlideInfo->Caption(), before);
    const QPoint at = ItemCentre(3);
    QTest::mousePress(list->Viewport(), Qt::LeftButton, {}, at);
    QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(30, 0)), list->Viewport()->mapToGlobal(QPointF(at + QPoint(30, 0))),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(list->Viewport(), &move);
    QTest::mouseRelease(list->Viewport(), Qt::LeftButton, {}, at + QPoint(30, 0));
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_EQ(drags[0].FormatName(), QString::fromLatin1(kTimelineTransitionFormat));
    EXPECT_EQ(form->SelectedTransitionId(), list->Items()->Item(3)->Caption().toStdU16String());
    EXPECT_EQ(drags[0].Payload(), win::ToUtf8(form->SelectedTransitionId()) + std::string("\0\0", 2));
    QApplication::processEvents();
    EXPECT_EQ(form->lblSlideInfo->Caption().toStdString(), list->Items()->Item(3)->Caption().toStdString())
        << "the player's label names the transition dropped";
}

TEST_F(TransitionsPageTest, ThePopupMenuFollowsTheListAndTheStoryboard)
{
    auto enabled = [&](const char* name) { return form->MenuItem(QString::fromLatin1(name))->isEnabled(); };
    form->pmTransPopup();
    EXPECT_FALSE(enabled("miApplyTrans"));
    EXPECT_FALSE(enabled("miApplyAllTrans"));
    EXPECT_TRUE(enabled("miRandomAllTrans"));
    ClickItem(0);
    form->pmTransPopup();
    EXPECT_TRUE(enabled("miApplyTrans"));
    EXPECT_TRUE(enabled("miApplyAllTrans"));
    TDSelectAllClips(doc);
    TDDeleteSelectedClips(doc);
    form->pmTransPopup();
    EXPECT_FALSE(enabled("miApplyAllTrans"));
    EXPECT_FALSE(enabled("miRandomAllTrans"));
}

} // namespace
