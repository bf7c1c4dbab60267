// The clip edit dialog on a screen at scale 2: the Watermark page as it
// looks, and the focus shown by every Tab stop of every page.
#include "VideoEditForm.h"

#include "ClipEditKeys.h"
#include "VideoEditFixture.h"

#include "MediaTaskMgr.h"
#include "Phrasery.h"
#include "RKPageControl.h"
#include "RKTrackBar.h"
#include "SkinEngine.h"

#include "PlayerTestHooks.h"
#include "TestClips.h"
#include "TestSupport.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Chosen before the test program's application starts.
const int g_scale = (setenv("QT_SCALE_FACTOR", "2", 1), 0);

// The page is captured only once the clip is paused at its start and both views show its colour,
// so that neither playback nor a late frame changes the picture compared.
TEST(EditPageScale2, TheWatermarkPageMatchesItsReferenceAtScaleTwo)
{
    const auto pattern = (testsupport::programDir() / "Languages" / "*.dat").u16string();
    ASSERT_GE(MLInit(pattern.c_str()), 1);
    // A fixed font and size, set before the form exists: text of other widths would not match the
    // reference picture.
    QApplication::setFont(QFont("DejaVu Sans", 9));
    SkinEngine().SetSkinPath(QString::fromStdString((testsupport::programDir() / "Skin" / "Default").string()));
    for (const char16_t* f : {u"Controls", u"SkinForm"})
        ASSERT_TRUE(SkinEngine().LoadSkinFile(f));
    VPTestForceSilent(TRUE);

    // One flat colour, so any frame and any point of a view will do: 0x30C050 is red 48, green
    // 192, well inside the limits of green() below even after lossy coding.
    auto args = testclips::Lavfi("color=c=0x30C050:size=320x240:rate=25:duration=2");
    args.insert(args.end(), {"-c:v", "mpeg4", "-q:v", "2"});
    TMediaTaskMgr mgr;
    TMediaTask* item = mgr.List().Add(testclips::Wide(testclips::Make("still.mkv", args)), 0);
    ASSERT_TRUE(item->LoadMediaInfo());
    {
        // The inner block destroys the form before silent mode ends and before mgr, declared
        // outside it, goes.
        TVideoEditForm form(nullptr, item);
        form.SetBounds(20, 20, form.Width(), form.Height());
        form.Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        ASSERT_TRUE(testsupport::pumpUntil([&] { return form.Player() && form.Player()->State() == kPlayerPlaying; }));
        form.PauseIfPlaying();
        ASSERT_TRUE(testsupport::pumpUntil([&] { return form.Player()->State() == kPlayerPaused; }));
        form.vtbPlayer->SetPosition(0);
        form.PgControl->SetActivePage(form.TabWatermark);
        form.btnOk->SetFocus();
        auto green = [&](QWidget* view) {
            const QImage shot = form.grab().toImage();
            // mapTo counts in logical pixels, the grabbed image in device pixels: a centre at
            // (100, 80) is read at (200, 160).
            const QPoint at = view->mapTo(&form, view->rect().center()) * 2;
            const QColor c = shot.pixelColor(at);
            return c.green() > 150 && c.red() < 100;
        };
        // The paused state alone does not prove that the views have been painted, hence the wait
        // on their pixels.
        ASSERT_TRUE(testsupport::pumpUntil([&] { return green(form.PlayWindow) && green(form.OutputWindow); }));
        const QImage look = form.grab().toImage();
        EXPECT_DOUBLE_EQ(look.devicePixelRatio(), 2.0);
        EXPECT_TRUE(testsupport::matchesReferencePicture(
            look, CLIPEDIT_TEST_DATA "/edit-page-watermark-scale2.png", "REEL_WRITE_CLIPEDIT_REFERENCES"));
    }
    VPTestForceSilent(FALSE);
}

// Each control shows the focus when Tab brings it there, on every page.
class VideoEditScale2Test : public cliptest::VideoEditFormTest {};

TEST_F(VideoEditScale2Test, EveryTabStopShowsTheFocus)
{
    testsupport::TempDir dir;
    OpenEverythingInUse(dir);
    ASSERT_TRUE(cliptest::TabTo(form.get(), "cbZoom"));
    // The counter only limits the rounds; Ctrl+Tab at the end of each turns the page.
    for (int page = 0; page < 5; ++page) {
        SCOPED_TRACE(form->PgControl->ActivePage()->objectName().toStdString());
        const auto round = cliptest::TabRound(form.get());
        // Must stop the test here, as front() on an empty round is undefined.
        ASSERT_FALSE(round.empty());
        EXPECT_DOUBLE_EQ(round.front().shot.devicePixelRatio(), 2.0);
        // Compared as text, so a failure prints what was returned.
        EXPECT_EQ(cliptest::StopsThatHideTheFocus(round), "");
        cliptest::Key(form.get(), Qt::Key_Tab, Qt::ControlModifier);
    }
}

} // namespace
