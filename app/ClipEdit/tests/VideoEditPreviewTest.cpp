// The clip edit dialog's previews follow its numbers at once, also while
// the player is still: after the clip has played to its end the frame stays
// and the time and the bar tell the picture shown; typed crop values and
// zoom presets change the picture; a trim point set on the Trim page shows
// its picture, also when it is the one the field already shows.
#include "ClipEditKeys.h"
#include "VideoEditFixture.h"

#include "RKButton.h"
#include "RKComboBox.h"
#include "RKMaskEdit.h"
#include "RKSkinButton.h"
#include "RKSpinEdit.h"
#include "RKTrackBar.h"

#include <cmath>

namespace {

using cliptest::MeanGray;
using cliptest::VideoEditFormTest;
using testsupport::pumpUntil;

class VideoEditPreviewTest : public VideoEditFormTest {
protected:
    // The frame number the original view shows: the split clip's right half
    // tells it as luma 100 + n (grey (Y - 16) * 255 / 219 on the screen).
    int ShownFrame()
    {
        const QImage shot = form->PlayWindow->grab().toImage();
        const int grey = qGray(shot.pixel(shot.width() * 3 / 4, shot.height() / 2));
        return int(std::lround(grey * 219.0 / 255.0 + 16.0)) - 100;
    }
    std::string Time() { return form->btnProgInfo->Button()->text().toStdString(); }
    bool BarsAboveTheEditedPicture()
    {
        const QImage shot = form->OutputWindow->grab().toImage();
        return qGray(shot.pixel(shot.width() / 2, 6)) < 20;
    }
};

TEST_F(VideoEditPreviewTest, AfterTheEndTheFrameStaysAndChangesShowAtOnce)
{
    // 320 x 240 on a 4:3 disc: the whole picture fills the edit preview.
    Open(AddItem(cliptest::SplitClip()), SIZE{4, 3});
    ASSERT_TRUE(pumpUntil([&] { return form->Player()->State() == kPlayerStopped; }, std::chrono::seconds(8)));
    EXPECT_TRUE(form->PlayWindow->IsCropVisible()) << "the crop frame stays on the last picture";
    EXPECT_EQ(form->vtbPlayer->Position(), form->vtbPlayer->Max());
    EXPECT_EQ(Time(), "00:00:04/00:00:04") << "the time of the last picture";
    EXPECT_NEAR(ShownFrame(), 99, 2);
    ASSERT_FALSE(BarsAboveTheEditedPicture());

    // A crop typed in: the edited picture keeps only the bright right half.
    const double whole = MeanGray(form->OutputWindow->grab().toImage());
    Type(form->seCropLeft, "160");
    EXPECT_TRUE(pumpUntil([&] { return MeanGray(form->OutputWindow->grab().toImage()) > whole + 30; }))
        << "the typed crop shows without Play";
    EXPECT_EQ(form->PlayWindow->GetCropRect().left, 160);

    // The 16:9 preset chosen by keys: the picture takes bars above and below.
    QWidget* zoom = form->cbZoom->focusProxy() ? form->cbZoom->focusProxy() : form->cbZoom;
    zoom->setFocus();
    cliptest::Key(form.get(), Qt::Key_Home);
    cliptest::Key(form.get(), Qt::Key_Down);
    cliptest::Key(form.get(), Qt::Key_Down);
    ASSERT_EQ(form->cbZoom->ItemIndex(), 2);
    EXPECT_TRUE(pumpUntil([&] { return BarsAboveTheEditedPicture(); })) << "the preset shows without Play";
    EXPECT_TRUE(form->PlayWindow->IsCropVisible());
    EXPECT_EQ(form->Player()->State(), kPlayerStopped);
}

// Start and end set by their fields and OK: the bar, the time and the
// picture go to the point, whether it changed or is the one already shown.
TEST_F(VideoEditPreviewTest, ATrimPointSetByItsFieldShowsItsPicture)
{
    Open(AddItem(cliptest::SplitClip()));
    Pause();
    ShowPage(form->TabTrim);
    const struct {
        TRKMaskEdit* field;
        TRKButton* ok;
        const char* text;
        int second;
    } cases[] = {
        {form->meCutStart, form->btnSetCutStart, "00:00:01", 1},
        {form->meCutEnd, form->btnSetCutEnd, "00:00:03", 3},
        {form->meCutStart, form->btnSetCutStart, "00:00:01", 1},  // as shown
        {form->meCutEnd, form->btnSetCutEnd, "00:00:03", 3},      // as shown
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field->objectName().toStdString() + " " + c.text);
        Type(c.field, QString::fromLatin1(c.text).remove(':'));
        ASSERT_EQ(c.field->Text(), c.text);
        Click(c.ok);
        EXPECT_EQ(form->vtbPlayer->Position(), c.second);
        EXPECT_EQ(Time(), "00:00:0" + std::to_string(c.second) + "/00:00:04");
        EXPECT_TRUE(pumpUntil([&] { return std::abs(ShownFrame() - 25 * c.second) <= 2; }))
            << "shows frame " << ShownFrame();
        EXPECT_EQ(form->Player()->State(), kPlayerPaused);
    }
    EXPECT_DOUBLE_EQ(form->TrimStart(), 1.0);
    EXPECT_DOUBLE_EQ(form->TrimEnd(), 3.0);
}

} // namespace
