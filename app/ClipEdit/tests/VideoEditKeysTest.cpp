// The clip edit dialog by keyboard alone, with keys sent through its
// window: every control of every page on the Tab round in reading order,
// each showing the focus; Ctrl+Tab, Ctrl+Shift+Tab and the arrows on the
// tabs choosing the pages.
#include "ClipEditKeys.h"
#include "VideoEditFixture.h"

#include "RKSpinEdit.h"
#include "RKTrackBar.h"

namespace {

using cliptest::FocusedControlName;
using cliptest::Key;
using cliptest::TabTo;
using cliptest::VideoEditFormTest;
using testsupport::pumpUntil;

// The controls above the pages, in reading order: the two views, the
// position bar, the player's buttons, the volume, then the tabs.
const QStringList kTop = {"PlayWindow",  "OutputWindow", "vtbPlayer",   "btnPlay",     "btnNextFrame",
                          "btnPlaySect", "btnCutStart",  "btnCutEnd",   "btnHorzFlip", "btnVertFlip",
                          "btnResetCut", "btnVolume",    "tbVolume",    "PgControl"};

class VideoEditKeysTest : public VideoEditFormTest {
protected:
    void OpenEverythingInUse() { VideoEditFormTest::OpenEverythingInUse(dir); }
    testsupport::TempDir dir;
};

TEST_F(VideoEditKeysTest, EveryControlOfEveryPageIsATabStopInReadingOrder)
{
    OpenEverythingInUse();
    const std::pair<TRKTabSheet*, QStringList> pages[] = {
        {form->TabCrop, {"cbZoom", "seCropLeft", "seCropTop", "seCropWidth", "seCropHeight", "btnResetCrop"}},
        {form->TabEffect,
         {"tbBrightness", "tbContrast", "tbSaturation", "cbEffect", "cbInterlacing", "chbApplyEffect",
          "btnResetEffect"}},
        {form->TabTrim, {"meCutStart", "btnSetCutStart", "meCutEnd", "btnSetCutEnd", "meCutLength", "btnResetTrim"}},
        {form->TabWatermark,
         // the picture's field, then its "..." button
         {"chbWatermark", "rbImageWM", "edtMarkImage", "edtMarkImage", "sedMarkImageWidth", "sedMarkImageHeight", "tbMarkTrans",
          "sedMarkTrans", "tbMarkTop", "sedMarkTop", "tbMarkLeft", "sedMarkLeft", "chbApplyWatermark",
          "btnResetWatermark"}},
        {form->TabSubtitle,
         {"chbSubTitle", "cbSubTitle", "chbSubTitleUserStyle", "btnSubTitleFont", "tbSubTitleX", "sedSubTitleX",
          "tbSubTitleY", "sedSubTitleY", "tbSubTitleTrans", "sedSubTitleTrans", "btnSubTitleReset"}},
    };
    for (const auto& [page, controls] : pages) {
        SCOPED_TRACE(page->objectName().toStdString());
        // The page is chosen from its tab by the arrow key; the round starts at OK.
        if (page != form->TabCrop) {
            ASSERT_TRUE(TabTo(form.get(), "PgControl"));
            Key(form.get(), Qt::Key_Right);
        }
        ASSERT_EQ(form->PgControl->ActivePage(), page);
        ASSERT_TRUE(TabTo(form.get(), "btnOk"));
        const auto round = cliptest::TabRound(form.get());
        EXPECT_EQ(cliptest::Names(round), (QStringList({"btnOk", "btnCancel"}) + kTop + controls).join(", ").toStdString());
        EXPECT_EQ(cliptest::StopsThatHideTheFocus(round), "") << "each stop shows the focus";
    }
}

// Ctrl+Tab and Ctrl+Shift+Tab are the window's own keys, as a tabbed
// dialog's: they change the page wherever the focus is, from the view the
// window opens on to OK.
void CtrlTabChangesThePageWherever(TVideoEditForm* form)
{
    EXPECT_EQ(FocusedControlName(), "PlayWindow") << "the window opens on the original view";
    const struct {
        const char* focus;
        bool forward;
        TRKTabSheet* page;
    } steps[] = {
        {"PlayWindow", true, form->TabEffect},  {"OutputWindow", true, form->TabTrim},
        {"vtbPlayer", false, form->TabEffect},  {"btnPlay", true, form->TabTrim},
        {"tbVolume", true, form->TabWatermark}, {"btnOk", true, form->TabSubtitle},
        {"btnCancel", false, form->TabWatermark},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.focus);
        ASSERT_TRUE(TabTo(form, step.focus));
        if (step.forward)
            Key(form, Qt::Key_Tab, Qt::ControlModifier);
        else
            Key(form, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(form->PgControl->ActivePage(), step.page) << step.page->objectName().toStdString();
        EXPECT_EQ(FocusedControlName(), step.focus) << "the focus stays where it was";
    }
}

TEST_F(VideoEditKeysTest, CtrlTabChangesThePageWhereverTheFocusIs)
{
    Open(AddItem(cliptest::SplitClip()));
    CtrlTabChangesThePageWherever(form.get());
}

TEST_F(VideoEditKeysTest, CtrlTabChangesThePageWhereverTheFocusIsOnARealDisplay)
{
    if (!testsupport::onRealDisplay())
        return testsupport::runOnRealDisplay();
    Open(AddItem(cliptest::SplitClip()));
    CtrlTabChangesThePageWherever(form.get());
}

TEST_F(VideoEditKeysTest, CtrlTabAndTheArrowsOnTheTabsChooseThePages)
{
    OpenEverythingInUse();
    ASSERT_TRUE(TabTo(form.get(), "cbZoom"));
    // From a control of the page, and from the tabs themselves.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        TRKTabSheet* page;
    } steps[] = {
        {Qt::Key_Tab, Qt::ControlModifier, form->TabEffect},
        {Qt::Key_Tab, Qt::ControlModifier, form->TabTrim},
        {Qt::Key_Tab, Qt::ControlModifier, form->TabWatermark},
        {Qt::Key_Tab, Qt::ControlModifier, form->TabSubtitle},
        {Qt::Key_Tab, Qt::ControlModifier, form->TabCrop},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, form->TabSubtitle},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, form->TabWatermark},
    };
    for (const auto& step : steps) {
        Key(form.get(), step.key, step.mods);
        EXPECT_EQ(form->PgControl->ActivePage(), step.page) << step.page->objectName().toStdString();
    }
    ASSERT_TRUE(TabTo(form.get(), "PgControl"));
    for (auto [key, page] : {std::pair{Qt::Key_Left, form->TabTrim}, {Qt::Key_Left, form->TabEffect},
                             {Qt::Key_Down, form->TabTrim}, {Qt::Key_Right, form->TabWatermark}}) {
        Key(form.get(), key);
        EXPECT_EQ(form->PgControl->ActivePage(), page) << page->objectName().toStdString();
        EXPECT_EQ(FocusedControlName(), "PgControl") << "the tabs keep the focus";
    }
}

// The keys of the controls that were out of the keyboard's reach: the
// player's buttons play, step and flip, the bars move, and the original
// view's frame moves with Ctrl and the arrows.
TEST_F(VideoEditKeysTest, ThePlayerFlipAndVolumeControlsWorkByKeys)
{
    OpenEverythingInUse();
    ASSERT_TRUE(TabTo(form.get(), "btnHorzFlip"));
    Key(form.get(), Qt::Key_Space);
    EXPECT_EQ(form->FlipBits(), 1);
    ASSERT_TRUE(TabTo(form.get(), "tbVolume"));
    Key(form.get(), Qt::Key_Home);
    EXPECT_EQ(form->tbVolume->Position(), 0);
    ASSERT_TRUE(TabTo(form.get(), "PlayWindow"));
    const RECT whole = form->PlayWindow->CropControl()->FrameRect();
    for (int i = 0; i < 4; ++i)
        Key(form.get(), Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_LT(form->PlayWindow->CropControl()->FrameRect().right, whole.right) << "Shift+Left narrows the frame";
    Key(form.get(), Qt::Key_Right, Qt::ControlModifier);
    Key(form.get(), Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(form->PlayWindow->CropControl()->FrameRect().left, whole.left + 2) << "Ctrl+Right moves it";
    EXPECT_GT(form->seCropLeft->Value(), 0) << "and the numbers follow";
    ASSERT_TRUE(TabTo(form.get(), "btnPlay"));
    Key(form.get(), Qt::Key_Space);
    EXPECT_EQ(form->Player()->State(), kPlayerPlaying);
}

} // namespace
