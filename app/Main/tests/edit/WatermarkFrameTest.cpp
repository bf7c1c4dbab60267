// The clip edit window's watermark frame outlines the mark where the mark is
// drawn, for clips that fill the disc's picture and for clips that lie
// between bars in it (a phone's portrait clip, a 16:9 clip on a 4:3 disc),
// before and after the frame is dragged; and the mark lands on the disc's
// picture where the window showed it. Through the main window as the user
// goes: the clip added to the storyboard, Edit Clip, the Watermark page.
#include "MainTestSupport.h"

#include "ClipEditUser.h"

#include "LaneReader.h"
#include "MessageBoxes.h"
#include "PhotoView.h"
#include "QZ_Timeline.h"
#include "RKButton.h"
#include "RKButtonEdit.h"
#include "RKCheckBox.h"
#include "RKPageControl.h"
#include "RKSkinButton.h"
#include "TestClips.h"
#include "VideoEditForm.h"

namespace {

namespace fs = std::filesystem;
using testsupport::pumpUntil;

// An even light picture, 4 s.
fs::path LightClip(const std::string& name, const std::string& size)
{
    auto args = testclips::Lavfi("color=c=0xC0C0C0:size=" + size + ":rate=25:duration=4");
    args.insert(args.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    return testclips::Make(name, args);
}

struct ClipShape {
    const char* name;
    fs::path (*make)();
};

const ClipShape kShapes[] = {
    {"4:3", [] { return LightClip("mark-43.mp4", "320x240"); }},
    {"16:9", [] { return LightClip("mark-169.mp4", "320x180"); }},
    {"phone, rotate tag",
     [] { return testclips::Rotated(LightClip("mark-phone-stored.mp4", "320x180"), "mark-phone.mp4", 90); }},
};

// The box of the red mark in a shot of the window (empty when none shows).
QRect RedBox(const QImage& shot)
{
    QRect box;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb c = shot.pixel(x, y);
            if (qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 90)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

// The box of the red mark in a 4:2:0 picture: its chroma samples with a
// high V, in picture pixels.
QRect RedBox(const MediaFrame* f)
{
    QRect box;
    const MediaVideoPlanes& p = f->video;
    for (int y = 0; y < (p.height + 1) / 2; ++y)
        for (int x = 0; x < (p.width + 1) / 2; ++x)
            if (p.v[size_t(y) * p.strideV + x] > 200)
                box |= QRect(2 * x, 2 * y, 2, 2);
    return box;
}

// Where box lies within area, as fractions of it.
QRectF Within(const QRectF& box, const QRectF& area)
{
    return QRectF((box.x() - area.x()) / area.width(), (box.y() - area.y()) / area.height(),
                  box.width() / area.width(), box.height() / area.height());
}

std::string Text(const QRectF& r)
{
    return QStringLiteral("(%1, %2) %3 x %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

bool Near(const QRectF& a, const QRectF& b, double slack)
{
    return std::abs(a.left() - b.left()) <= slack && std::abs(a.top() - b.top()) <= slack &&
           std::abs(a.right() - b.right()) <= slack && std::abs(a.bottom() - b.bottom()) <= slack;
}

class WatermarkFrameTest : public maintest::MediaWindowTest {
protected:
    void SetUp() override
    {
        MediaWindowTest::SetUp();
        QImage red(40, 30, QImage::Format_RGB32);
        red.fill(Qt::red);
        mark = home.home() / "mark.png";
        ASSERT_TRUE(red.save(QString::fromStdString(mark.string())));
        std::vector<std::u16string> files;
        for (const ClipShape& s : kShapes)
            files.push_back(testclips::Wide(s.make()));
        form->ChooseSourceFiles = [files] { return files; };
        form->AskRemoveAllClips = [] { return IDYES; };
        QTest::mouseClick(form->btnLoadFile, Qt::LeftButton);
        ASSERT_EQ(form->pvReelpress->Photos()->Count(), 3);
    }

    // The titleset holds source i alone, chosen on the timeline.
    void ChooseClipOf(int source)
    {
        QTest::mouseClick(form->Control<TRKSkinButton>("btnClearSlide")->Button(), Qt::LeftButton);
        QAbstractItemView* list = form->pvReelpress->ItemView();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(source, 0)).center());
        QTest::mouseClick(form->Control<TRKButton>("btnAddSShow"), Qt::LeftButton);
        QWidget* timeline = gui::WidgetOf(GetTimelineHwnd(form->CurrentTimeline()));
        QTest::mouseClick(timeline, Qt::LeftButton, {}, QPoint(30, 60));
        ASSERT_NE(form->CurrentClip, nullptr);
    }

    // In the dialog: the watermark turned on with the red picture, the
    // picture paused; the frame checked against the mark, dragged, checked
    // again. Answers where the mark lies in the disc's picture of the edit
    // preview.
    QRectF PlaceTheMark(TVideoEditForm* d, double disc)
    {
        auto click = [d](QWidget* w, QPoint at) {
            QTest::mouseClick(d->windowHandle(), Qt::LeftButton, {}, w->mapTo(d, at));
        };
        d->ChoosePicture = [this](QWidget*, std::u16string& file) {
            file = testclips::Wide(mark);
            return true;
        };
        d->PgControl->SetActivePage(d->TabWatermark);
        QApplication::processEvents();
        click(d->chbWatermark, d->chbWatermark->rect().center());
        EXPECT_TRUE(d->chbWatermark->Checked());
        click(d->edtMarkImage, d->edtMarkImage->ButtonRect().center());
        click(d->btnPlay, d->btnPlay->rect().center());
        EXPECT_TRUE(pumpUntil([&] { return d->Player()->State() == kPlayerPaused; }));
        TMediaPlayerView* out = d->OutputWindow;
        // The frame's rectangle (its right and bottom are its last pixels).
        auto frame = [out] {
            const RECT f = out->CropControl()->FrameRect();
            return QRectF(f.left, f.top, f.right - f.left + 1, f.bottom - f.top + 1);
        };
        auto frameOnMark = [&](const char* when) {
            QRect box;
            const bool on = pumpUntil([&] {
                box = RedBox(out->grab().toImage());
                return !box.isEmpty() && Near(box, frame(), 2);
            });
            EXPECT_TRUE(on) << when << ": the mark at " << Text(box) << ", the frame at " << Text(frame());
            return box;
        };
        const QRect before = frameOnMark("as it opens");
        // The frame dragged by its inside, right and down.
        const QPoint from = before.center(), to = from + QPoint(24, 16);
        QTest::mousePress(d->windowHandle(), Qt::LeftButton, {}, out->mapTo(d, from));
        for (int i = 1; i <= 8; ++i)
            QTest::mouseMove(d->windowHandle(), out->mapTo(d, from + (to - from) * i / 8));
        QTest::mouseRelease(d->windowHandle(), Qt::LeftButton, {}, out->mapTo(d, to));
        const QRect after = frameOnMark("dragged");
        EXPECT_NE(after.topLeft(), before.topLeft()) << "the mark moved with the frame";
        // The disc's picture in the edit preview: its shape, centred.
        const QSizeF view(out->width(), out->height());
        const QSizeF shown = view.width() > view.height() * disc ? QSizeF(view.height() * disc, view.height())
                                                                 : QSizeF(view.width(), view.width() / disc);
        const QRectF picture(QPointF((view.width() - shown.width()) / 2, (view.height() - shown.height()) / 2), shown);
        return Within(after, picture);
    }

    // Where the mark lands on the disc's picture: the titleset's track
    // source as the encode makes it, half a second in.
    QRectF MarkOnTheDisc(bool wide)
    {
        VideoDecoder* video = MTDVideoCreate(form->GetCurrentTimelineDoc(), 720, 480, 30000.0 / 1001.0, 1);
        EXPECT_NE(video, nullptr);
        if (!video)
            return {};
        EXPECT_EQ(MTDVideoSetAspect(video, wide ? kAspect16x9 : kAspect4x3), 1);
        video->Seek(0.5, 1);
        const MediaFrame* f = video->GetFrame();
        const QRectF box = f ? Within(RedBox(f), QRectF(0, 0, 720, 480)) : QRectF();
        MTDVideoDestroy(video);
        return box;
    }

    fs::path mark;
};

TEST_F(WatermarkFrameTest, TheFrameOutlinesTheMarkWhereItIsDrawnAndTheDiscDrawsItThere)
{
    for (const bool wide : {false, true}) {
        ASSERT_NO_FATAL_FAILURE(maintest::ChooseDiscAspect(*form, wide));
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(std::string(kShapes[i].name) + (wide ? " clip on a 16:9 disc" : " clip on a 4:3 disc"));
            ChooseClipOf(i);
            QRectF inWindow;
            cliptest::ClipEditUser user([&](TVideoEditForm* d) { inWindow = PlaceTheMark(d, wide ? 16.0 / 9 : 4.0 / 3); });
            QTest::mouseClick(form->Control<TRKButton>("btnClipEdit"), Qt::LeftButton);
            ASSERT_TRUE(pumpUntil([] { return !QApplication::activeModalWidget(); }));
            const QRectF onDisc = MarkOnTheDisc(wide);
            EXPECT_TRUE(Near(inWindow, onDisc, 0.02))
                << "the window shows the mark at " << Text(inWindow) << " of the picture, the disc at " << Text(onDisc);
        }
    }
}

} // namespace
