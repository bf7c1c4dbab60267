// The clip edit dialog on a real player with generated clips, driven by
// real mouse and key input, offscreen: trim marks and the crop frame under
// the mouse, the effect sliders in the edited picture, mute, section play,
// OK and Cancel, the watermark's bounds, and the look of its five pages.
#include "VideoEditForm.h"

#include "ClipEditClips.h"
#include "ClipEditUser.h"
#include "VideoEditFixture.h"
#include "SteadyPicture.h"
#include "MediaTaskMgr.h"
#include "Phrasery.h"
#include "RKButton.h"
#include "RKButtonEdit.h"
#include "RKCheckBox.h"
#include "RKComboBox.h"
#include "RKMaskEdit.h"
#include "RKPageControl.h"
#include "RKSkinButton.h"
#include "RKSpinEdit.h"
#include "SkinEngine.h"
#include "WatermarkBounds.h"

#include "GuiWindows.h"
#include "PlayerTestHooks.h"
#include "TestClips.h"
#include "FileDialogListing.h"
#include "TestSupport.h"
#include "TypeInto.h"

#include <QApplication>
#include <QClipboard>
#include <QScreen>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

using cliptest::BoxAnswer;
using cliptest::MeanGray;
using cliptest::StillClip;
using cliptest::VideoEditFormTest;
using testsupport::pumpUntil;

// The settings go on the item before Open, because the dialog is handed the item when it is built
// and the test reads what the controls then show. The clip lasts 4 seconds, so marks at 1 and 3
// leave a bar running to 4 and a length field of 3 - 1 = 2 seconds.
TEST_F(VideoEditFormTest, OpensWithTheItemsSettingsAndTheLanguagesTexts)
{
    TMediaTask* item = AddItem(cliptest::SplitClip());
    item->TrimStart = 1;
    item->TrimEnd = 3;
    item->Brightness = 40;
    // The item's effect number is not the index in the list: 4 is shown here as index 3, and
    // OkWritesTheItemBack sees index 4 written back as 32. A change to the list's order has to
    // keep both directions in step.
    item->Effect = 4;
    item->Volume = 80;
    Open(item);
    EXPECT_EQ(form->vtbPlayer->Max(), 4);
    EXPECT_EQ(form->vtbPlayer->CutStartPos(), 1);
    EXPECT_EQ(form->vtbPlayer->CutEndPos(), 3);
    EXPECT_EQ(form->meCutStart->Text(), "00:00:01");
    EXPECT_EQ(form->meCutLength->Text(), "00:00:02");
    EXPECT_EQ(form->tbBrightness->Position(), 40);
    EXPECT_EQ(form->cbEffect->ItemIndex(), 3);
    EXPECT_EQ(form->tbVolume->Position(), 80);
    EXPECT_EQ(form->seCropWidth->Value(), 320) << "no crop shows the whole picture";
    EXPECT_EQ(form->PgControl->ActivePage(), form->TabCrop);
    // Every page's caption is the language's, none the stored mixed defaults.
    EXPECT_EQ(form->Caption(), "Video Edit");
    EXPECT_EQ(form->TabWatermark->Caption(), "Watermark");
    EXPECT_EQ(form->chbWatermark->Caption(), "Add a watermark");
    EXPECT_EQ(form->rbImageWM->Caption(), "Picture");
    EXPECT_EQ(Caption("lblMarkTop"), "Vertical position:");
    EXPECT_EQ(Caption("lblMarkImageSize"), "Picture size:");
    EXPECT_EQ(Caption("lblSubTitleTrans"), "Transparency:");
    EXPECT_EQ(form->cbZoom->ItemTexts().value(0), "Keep original");
    EXPECT_FALSE(form->chbSubTitle->Enabled()) << "the clip has no subtitle tracks";
}

// The views and pages have fixed sizes, so the window keeps its size: it
// has no maximise box, no maximise in its system menu, and a double click on
// its caption leaves it as it is.
TEST_F(VideoEditFormTest, TheWindowKeepsItsSizeAndOffersNoMaximise)
{
    Open(AddItem(cliptest::SplitClip()));
    const QSize size = form->size();
    EXPECT_FALSE(form->MaxButton()->Visible());
    EXPECT_FALSE(form->RestoreButton()->Visible());
    EXPECT_TRUE(form->CloseButton()->Visible());
    // Half of the client area's top offset is a point midway down the caption strip, and half the
    // width keeps it away from the buttons at the ends. The hit test below takes this point in
    // screen coordinates, the double click in window coordinates.
    const QPoint caption(form->width() / 2, form->ClientOffset().y / 2);
    const QPoint at = form->mapToGlobal(caption);
    // This is asserted before the double click so that the unchanged size further down proves
    // something: a click that missed the caption would leave the window as it is too.
    ASSERT_EQ(form->Perform(WM_NCHITTEST, 0, MAKELPARAM(at.x(), at.y())), LRESULT(HTCAPTION));
    QTest::mouseDClick(Window(), Qt::LeftButton, {}, caption);
    QApplication::processEvents();
    EXPECT_EQ(form->WindowState(), vcl::wsNormal);
    EXPECT_EQ(form->size(), size);
    // The last pixel of the window is at width - 1 and height - 1. One further would lie outside
    // it, and the check for a sizing corner would pass without testing anything.
    const QPoint corner = form->mapToGlobal(QPoint(form->width() - 1, form->height() - 1));
    EXPECT_NE(form->Perform(WM_NCHITTEST, 0, MAKELPARAM(corner.x(), corner.y())), LRESULT(HTBOTTOMRIGHT))
        << "no sizing corner";
}

// Two different reasons end in different looks. A flagged item loses the whole trim page and has
// its bar and cut buttons disabled, while an item of no length keeps the page and only hides the
// marks. Neither case needs a picture, so the dialogs are built directly and never shown or waited
// for.
TEST_F(VideoEditFormTest, ItemsThatCannotBeTrimmedShowNoTrim)
{
    TMediaTask* capped = AddItem(cliptest::SplitClip());
    // The flag is set after AddItem, which loads the media info; set earlier, it could be
    // overwritten by the loading.
    capped->VideoInfo.flags = 1;
    form = std::make_unique<TVideoEditForm>(nullptr, capped);
    EXPECT_FALSE(form->TabTrim->TabVisible());
    EXPECT_EQ(form->PgControl->TabCount(), 4);
    EXPECT_FALSE(form->vtbPlayer->Enabled());
    EXPECT_FALSE(form->btnCutStart->Enabled());
    EXPECT_FALSE(form->btnCutEnd->Enabled());

    TMediaTask* endless = AddItem(cliptest::SplitClip());
    endless->Duration = 0;
    // The new dialog is fully built before the assignment destroys the old one, so for a moment
    // both exist, each over its own item.
    form = std::make_unique<TVideoEditForm>(nullptr, endless);
    EXPECT_TRUE(form->TabTrim->TabVisible());
    EXPECT_FALSE(form->vtbPlayer->ShowCuts) << "no length, no trim marks";
    // Saving without any user action must leave both trim values at 0, so that an item of unknown
    // length does not come back with a trim made up from an empty bar.
    form->SaveToItem();
    EXPECT_EQ(endless->TrimStart, 0);
    EXPECT_EQ(endless->TrimEnd, 0);
}

// The two drags build on each other. The end mark goes from 4 to 2 first; only then does a start
// mark aimed at 2 meet it and have to stop at 1. PartRect gives the rectangle of a part for a
// value: part 2 is the start mark and part 3 the end mark.
TEST_F(VideoEditFormTest, TrimMarksFollowTheMouseAndNeverMeet)
{
    Open(AddItem(cliptest::SplitClip()));
    auto* bar = form->vtbPlayer;
    const QRect end = bar->PartRect(3, bar->CutEndPos());
    const QRect twoSeconds = bar->PartRect(3, 2);
    // Only x is taken from the rectangle at two seconds. The y stays that of the mark's own
    // centre, so the drag is level and the press is sure to land on the mark.
    Drag(bar, end.center(), QPoint(twoSeconds.center().x(), end.center().y()));
    EXPECT_EQ(bar->CutEndPos(), 2);
    EXPECT_DOUBLE_EQ(form->TrimEnd(), 2.0);
    EXPECT_EQ(form->meCutEnd->Text(), "00:00:02");
    EXPECT_EQ(form->meCutLength->Text(), "00:00:02");

    // The start mark dragged onto the end mark stays a second before it.
    const QRect start = bar->PartRect(2, bar->CutStartPos());
    Drag(bar, start.center(), QPoint(bar->PartRect(2, 2).center().x(), start.center().y()));
    EXPECT_EQ(bar->CutStartPos(), 1);
    EXPECT_DOUBLE_EQ(form->TrimStart(), 1.0);
    EXPECT_EQ(form->meCutStart->Text(), "00:00:01");
}

// Each case presses one Set button with a text that breaks one rule on a clip of 4 seconds: an end
// equal to the start, an end at 5, and a start on the end mark at 4. A refusal leaves the marks at
// 0 and 4, so the cases can share one dialog, and the refused field goes back to its mark's time.
TEST_F(VideoEditFormTest, WrongTrimTextsAreRefusedAndTheMarksStay)
{
    Open(AddItem(cliptest::SplitClip()));
    ShowPage(form->TabTrim);
    struct Case {
        const char* start;
        const char* end;
        bool setEnd;
        const char* message;
    };
    const Case cases[] = {
        {"00:00:00", "00:00:00", true, "The end point must lie after the start point."},
        {"00:00:00", "00:00:05", true, "The end point lies beyond the end of the video."},
        {"00:00:04", "00:00:04", false, "The start point must lie before the end point."},
    };
    for (const Case& c : cases) {
        form->meCutStart->SetText(c.start);
        form->meCutEnd->SetText(c.end);
        // The answer has to exist before the click. The message box runs its own event loop inside
        // the click, and only a timer already started can press the button there; otherwise the
        // test would hang.
        BoxAnswer answer(QMessageBox::Ok);
        Click(c.setEnd ? form->btnSetCutEnd : form->btnSetCutStart);
        EXPECT_EQ(answer.text, c.message);
        EXPECT_EQ(form->vtbPlayer->CutStartPos(), 0);
        EXPECT_EQ(form->vtbPlayer->CutEndPos(), 4);
        EXPECT_EQ((c.setEnd ? form->meCutEnd : form->meCutStart)->Text(), c.setEnd ? "00:00:04" : "00:00:00");
    }
}

// A time typed into a trim field is taken by Enter there (the dialog stays
// open), by the field's OK, or by the dialog's OK, which closes the dialog
// with it; one that cannot be taken is said so, and the dialog stays open.
// The clip lasts 4 seconds; the end mark starts at 2 where told.
TEST_F(VideoEditFormTest, ATypedTimeIsTakenByEnterByItsOkAndByTheDialogsOk)
{
    enum Way { kEnter, kFieldOk, kDialogOk };
    const struct {
        const char* name;
        int endMark;        // the end mark before typing
        const char* start;  // typed into the field, or null
        const char* end;
        Way way;
        // In the case with the end mark at 2, the typed start of 3 lies beyond that mark and would
        // be refused on its own. It is valid only together with the typed end of 4, so the
        // dialog's OK must not judge the start against the old end mark.
        std::pair<int, int> trim;  // the marks afterwards
        const char* message;       // the warning, or null
        bool closed;
    } cases[] = {
        {"Enter in End", 4, nullptr, "000003", kEnter, {0, 3}, nullptr, false},
        {"Enter in Start", 4, "000001", nullptr, kEnter, {1, 4}, nullptr, false},
        {"End's OK", 4, nullptr, "000003", kFieldOk, {0, 3}, nullptr, false},
        {"the dialog's OK, End typed", 4, nullptr, "000003", kDialogOk, {0, 3}, nullptr, true},
        {"the dialog's OK, both typed beyond the end mark", 2, "000003", "000004", kDialogOk, {3, 4}, nullptr, true},
        {"the dialog's OK, both typed within the marks", 4, "000001", "000002", kDialogOk, {1, 2}, nullptr, true},
        {"the dialog's OK, End beyond the clip", 4, nullptr, "000009", kDialogOk, {0, 4},
         "The end point lies beyond the end of the video.", false},
        {"Enter in End beyond the clip", 4, nullptr, "000009", kEnter, {0, 4},
         "The end point lies beyond the end of the video.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMediaTask* item = AddItem(cliptest::SplitClip());
        Open(item);
        Pause();
        ShowPage(form->TabTrim);
        // The earlier end mark is set the way a user does it, through the field and its button, so
        // the text typed afterwards meets a mark the dialog itself accepted. A value of 2 gives
        // the text 00:00:02.
        if (c.endMark != 4) {
            form->meCutEnd->SetText(QString::fromLatin1("00:00:0%1").arg(c.endMark));
            Click(form->btnSetCutEnd);
        }
        // Start is typed before End, and a null text leaves its field untouched. With both typed,
        // the focus therefore ends in End while Start holds a time not yet confirmed.
        for (auto [field, text] : {std::pair{form->meCutStart, c.start}, std::pair{form->meCutEnd, c.end}})
            if (text)
                Type(field, QString::fromLatin1(text));
        // Created only after the typing, so the text it keeps comes from the confirming step. If
        // no box appears the text stays empty, which is what the cases without a message compare
        // with; an unexpected box fails the case by its text and does not block the run.
        BoxAnswer answer(QMessageBox::Ok);
        TRKMaskEdit* typedInto = c.end ? form->meCutEnd : form->meCutStart;
        switch (c.way) {
        case kEnter:
            // A composite control may hand its keyboard focus to an inner widget through
            // focusProxy. Enter has to go to the widget that really receives keys, or the field
            // would not see it.
            QTest::keyClick(typedInto->focusProxy() ? typedInto->focusProxy() : typedInto, Qt::Key_Return);
            break;
        case kFieldOk:
            Click(c.end ? form->btnSetCutEnd : form->btnSetCutStart);
            break;
        case kDialogOk:
            Click(form->btnOk);
            break;
        }
        QApplication::processEvents();
        EXPECT_EQ(answer.text, c.message ? QString::fromLatin1(c.message) : QString());
        EXPECT_EQ(std::pair(form->vtbPlayer->CutStartPos(), form->vtbPlayer->CutEndPos()), c.trim);
        EXPECT_EQ(form->ModalResult(), c.closed ? vcl::mrOk : vcl::mrNone);
        if (c.closed) {
            // Only a closing OK is checked against the item; in the other cases the dialog is
            // still open and the marks on the bar are what counts.
            EXPECT_DOUBLE_EQ(item->TrimStart, c.trim.first);
            EXPECT_DOUBLE_EQ(item->TrimEnd, c.trim.second);
        } else {
            EXPECT_TRUE(form->isVisible());
            EXPECT_EQ(form->meCutEnd->Text(), QString::fromLatin1("00:00:0%1").arg(c.trim.second))
                << "the field shows the end mark";
        }
        // The dialog is destroyed before the next case opens its own, so no two windows or players
        // are alive together and no focus or typed text carries over. The items stay in the
        // manager's list.
        form.reset();
    }
}

// The frame's rectangle is in the view's pixels and the spins count picture pixels, so the drag of
// 100 by 75 is checked only against lower bounds of 60 and 40. The width must stay exactly 160,
// which tells a move from a resize.
TEST_F(VideoEditFormTest, TheCropFrameMovesWithTheMouseAndTheKeys)
{
    TMediaTask* item = AddItem(cliptest::SplitClip());
    item->CropRect = RECT{0, 0, 160, 120};
    Open(item);
    Pause();
    auto* view = form->PlayWindow;
    EXPECT_EQ(form->seCropWidth->Value(), 160);
    const RECT frame = view->CropControl()->FrameRect();
    const QPoint inside((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
    // The press lands in the middle of the frame, away from its edges, so that it moves the frame
    // and does not size it. With 25 steps each move is 4 by 3 pixels, close to how a hand drags.
    Drag(view, inside, inside + QPoint(100, 75), 25);
    EXPECT_GT(form->seCropLeft->Value(), 60) << "the frame moved right in picture pixels";
    EXPECT_GT(form->seCropTop->Value(), 40);
    EXPECT_EQ(form->seCropWidth->Value(), 160) << "a move keeps the size";
    const int left = form->seCropLeft->Value(), top = form->seCropTop->Value();

    // The keys go to the window, not straight to the view, so the dialog's own handling has to
    // bring them to the crop frame. The values kept above were read after the drag, which makes
    // each comparison about one key press only.
    QTest::keyClick(Window(), Qt::Key_Left, Qt::ControlModifier);
    EXPECT_LT(form->seCropLeft->Value(), left) << "Ctrl+Left moves the frame left";
    EXPECT_EQ(form->seCropTop->Value(), top);
    const int height = form->seCropHeight->Value();
    QTest::keyClick(Window(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_GT(form->seCropHeight->Value(), height) << "Shift+Down makes the frame taller";
    EXPECT_EQ(form->GetCropRect().left, view->GetCropRect().left) << "spins and frame agree";
    EXPECT_EQ(form->GetCropRect().bottom, view->GetCropRect().bottom);
}

// A corner typed into the crop page leaves only the rest of the picture: the
// size shown is what the frame and the rectangle used hold.
TEST_F(VideoEditFormTest, CropSizesShowWhatIsLeftOfThePicture)
{
    // The cases run in one dialog and build on each other. Left 100 leaves 320 - 100 = 220
    // columns, then top 90 leaves 240 - 90 = 150 rows. Left back at 0 keeps the width at 220: a
    // size cut down by the corner does not grow again by itself.
    const struct {
        const char* spin;
        int value;
        int width, height;
    } cases[] = {{"seCropLeft", 100, 220, 240}, {"seCropTop", 90, 220, 150}, {"seCropLeft", 0, 220, 150}};
    Open(AddItem(cliptest::SplitClip()));
    Pause();
    for (const auto& c : cases) {
        Type(dynamic_cast<TRKSpinEdit*>(form->FindComponent(QString::fromLatin1(c.spin))), QString::number(c.value));
        EXPECT_EQ(form->seCropWidth->Value(), c.width) << c.spin << " " << c.value;
        EXPECT_EQ(form->seCropHeight->Value(), c.height) << c.spin << " " << c.value;
        const RECT used = form->GetCropRect();
        EXPECT_EQ(used.right - used.left, c.width);
        EXPECT_EQ(used.bottom - used.top, c.height);
        const RECT framed = form->PlayWindow->GetCropRect();
        EXPECT_EQ(framed.right - framed.left, c.width) << "the frame agrees";
    }
}

// A wide clip on a 4:3 disc: each zoom mode places it in the disc's picture
// as the edit preview shows, paused: bars above and below where the clip
// keeps its shape, none where it fills the picture; the crop frame and its
// numbers show the part of the picture the mode uses.
TEST_F(VideoEditFormTest, ZoomModesShowInTheEditPreviewAndTheFrame)
{
    auto args = testclips::Lavfi("color=c=0x30C050:size=320x180:rate=25:duration=2");
    args.insert(args.end(), {"-c:v", "mpeg4", "-q:v", "2"});
    Open(AddItem(testclips::Make("wide.mkv", args)), SIZE{4, 3});
    Pause();
    auto* out = form->OutputWindow;
    // A point 8 pixels below the top, in the middle column, is black when there is a bar and the
    // clip's green of 192 when there is none. The limit of 60 lies well between them.
    auto barAtTop = [&] {
        const QImage shot = out->grab().toImage();
        const QColor c = shot.pixelColor(shot.width() / 2, 8);
        return c.green() < 60;
    };
    // The crop 40 to 280 is the centred 4:3 part of the clip: 180 * 4 / 3 = 240 columns, with (320
    // - 240) / 2 = 40 cut from each side. The order matters: bars and no bars alternate from row
    // to row, so each wait has to see a newly painted picture and cannot pass on the one before.
    // The crop in the row of mode 0 is not compared.
    const struct {
        int zoom;
        bool bars;
        RECT crop;
    } cases[] = {{1, false, {0, 0, 320, 180}}, {0, true, {0, 0, 320, 180}},   {5, false, {40, 0, 280, 180}},
                 {4, true, {0, 0, 320, 180}},  {3, false, {40, 0, 280, 180}}, {2, true, {0, 0, 320, 180}}};
    Type(form->seCropLeft, "100");  // a crop of the user's own, before the presets'
    auto* view = form->PlayWindow;
    QWidget* field = form->cbZoom->focusProxy() ? form->cbZoom->focusProxy() : form->cbZoom;
    for (const auto& c : cases) {
        field->setFocus();
        // Home selects the first entry and each Down goes one further, so mode 3 is reached by way
        // of 1 and 2. The checks after it therefore also show that nothing of the modes passed on
        // the way is left behind.
        QTest::keyClick(field, Qt::Key_Home);
        for (int i = 0; i < c.zoom; ++i)
            QTest::keyClick(field, Qt::Key_Down);
        ASSERT_EQ(form->cbZoom->ItemIndex(), c.zoom);
        EXPECT_TRUE(pumpUntil([&] { return barAtTop() == c.bars; })) << "zoom " << c.zoom;
        if (c.zoom == 0)
            continue;  // keep original leaves the crop as it was
        const int numbers[] = {form->seCropLeft->Value(), form->seCropTop->Value(), form->seCropWidth->Value(),
                               form->seCropHeight->Value()};
        // The spins hold a corner and a size, the table holds edges, so the edges are turned into
        // a size first: 40, 0, 280, 180 is compared as 40, 0, 240, 180.
        EXPECT_EQ(std::vector<int>(numbers, numbers + 4),
                  (std::vector<int>{int(c.crop.left), int(c.crop.top), int(c.crop.right - c.crop.left),
                                    int(c.crop.bottom - c.crop.top)}))
            << "zoom " << c.zoom;
        const RECT framed = view->GetCropRect();
        EXPECT_EQ(std::vector<LONG>({framed.left, framed.top, framed.right, framed.bottom}),
                  std::vector<LONG>({c.crop.left, c.crop.top, c.crop.right, c.crop.bottom}))
            << "the frame shows it, zoom " << c.zoom;
    }
}

// The font choice of the watermark text and the subtitle asks the colour
// too, starting at the current one; Enter confirms each dialog.
TEST_F(VideoEditFormTest, TheFontChoiceAsksTheTextsColour)
{
    // ChooseFontByDialog blocks in one modal dialog after another, so a repeating timer answers
    // them from inside their event loops. A tick between the dialogs finds no modal widget and
    // does nothing.
    TMediaFont font;
    font.Color = TMediaFont::White;
    QColor offered;
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* colours = qobject_cast<QColorDialog*>(modal)) {
            // The timer stops at the colour dialog, which makes that the last one answered. The
            // font dialog therefore has to come before it; one opened afterwards would wait for
            // ever.
            answer.stop();
            offered = colours->currentColor();
            colours->setCurrentColor(QColor(200, 30, 40));
            QTest::keyClick(colours, Qt::Key_Return);
        } else if (qobject_cast<QFontDialog*>(modal)) {
            QTest::keyClick(modal, Qt::Key_Return);
        }
    });
    answer.start();
    ASSERT_TRUE(ChooseFontByDialog(nullptr, font));
    EXPECT_EQ(offered, QColor(Qt::white));
    EXPECT_EQ(font.Color, RGB(200, 30, 40));
}

// The volume bar tells its value from the start and follows the mouse.
TEST_F(VideoEditFormTest, TheVolumeBarTellsItsValue)
{
    // A volume above 100 shows that the hint gives the item's own value, without holding it to 100
    // percent. The hint is read before any mouse input, so it must be filled when the dialog
    // opens.
    TMediaTask* item = AddItem(cliptest::SplitClip());
    item->Volume = 150;
    Open(item);
    auto* bar = form->tbVolume;
    EXPECT_EQ(bar->Hint(), QStringLiteral("150%"));
    const QRect thumb = bar->PartRect(1, bar->Position());
    Drag(bar, thumb.center(), QPoint(0, thumb.center().y()));
    EXPECT_EQ(bar->Position(), 0);
    EXPECT_EQ(bar->Hint(), QStringLiteral("0%"));
}

// A source of non-square pixels (360 x 240 shown at 4:3) lies in the
// original view with bars beside it; the crop frame lies on it, not on the
// bars.
TEST_F(VideoEditFormTest, TheCropFrameLiesOnAPictureOfNonSquarePixels)
{
    // The sample aspect 8:9 makes 360 stored columns show as 360 * 8 / 9 = 320, and 320 by 240 is
    // 4:3. A frame worked out from the stored 360 columns would be too wide and reach into the
    // bars.
    auto args = testclips::Lavfi("color=c=0x30C050:size=360x240:rate=25:duration=2,setsar=8/9");
    args.insert(args.end(), {"-c:v", "mpeg4", "-q:v", "2"});
    Open(AddItem(testclips::Make("sar89.mkv", args)));
    Pause();
    auto* view = form->PlayWindow;
    int left = -1, right = -1;
    ASSERT_TRUE(pumpUntil([&] {
        const QImage shot = view->grab().toImage();
        const int y = shot.height() / 3;  // clear of the frame's grips
        // Both edges are searched anew on every attempt. A view still black leaves left at -1, and
        // a picture without bars gives 0, so only green that starts right of the first column ends
        // the wait.
        left = right = -1;
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixelColor(x, y).green() > 150) {
                if (left < 0)
                    left = x;
                right = x;
            }
        return left > 0;
    })) << "the picture shows with bars beside it";
    const RECT frame = view->CropControl()->FrameRect();
    EXPECT_NEAR(frame.left, left, 2);
    EXPECT_NEAR(frame.right, right, 2);
}

// The page control paints its parent's look under its tabs; painted again
// on its own (as when a drop-down above it closes) that look lands under the
// tabs, and what the window shows at its top stays as drawn.
TEST_F(VideoEditFormTest, APagesRepaintLeavesTheRestOfTheWindowAlone)
{
    Open(AddItem(StillClip()));
    Pause();
    WaitForStill();
    QScreen* screen = form->screen();
    // The shot is taken from the screen, not with the widget's grab, which would draw the whole
    // window afresh and so hide anything painted in the wrong place. The fixed format makes the
    // two shots comparable pixel by pixel.
    auto shown = [&] { return screen->grabWindow(form->winId()).toImage().convertToFormat(QImage::Format_RGB32); };
    const QImage before = testsupport::steadyPicture(shown);
    // repaint draws at once, where update would only queue the painting, so the shot taken right
    // afterwards already holds its result.
    form->PgControl->repaint();
    form->PgControl->ActivePage()->repaint();
    const QImage after = shown();
    ASSERT_EQ(before.size(), after.size());
    // An area of the page control's size at the window's origin is where its painting would land
    // if its own offset in the window were lost.
    const QRect top(0, 0, form->PgControl->width(), form->PgControl->height());
    EXPECT_EQ(before.copy(top), after.copy(top)) << "the window's top is not painted over";
}

// The still clip makes the brightness means comparable, since no change of frame can move them.
// Waiting for the picture before measuring matters as well: a view still black would give a mean
// near 0, and the picture's mere arrival would then pass for the slider's work.
TEST_F(VideoEditFormTest, EffectSlidersChangeTheEditedPicture)
{
    Open(AddItem(StillClip()));
    Pause();
    WaitForStill();
    ShowPage(form->TabEffect);
    auto* out = form->OutputWindow;
    const double before = MeanGray(out->grab().toImage());
    auto* bar = form->tbBrightness;
    const QRect thumb = bar->PartRect(1, bar->Position());
    // The thumb is dragged to the bar's last column, which must give exactly the largest value,
    // 100. The picture is painted later than the slider moves, hence the wait below.
    Drag(bar, thumb.center(), QPoint(bar->width() - 1, thumb.center().y()));
    EXPECT_EQ(bar->Position(), 100);
    EXPECT_TRUE(pumpUntil([&] { return MeanGray(out->grab().toImage()) > before + 20; }))
        << "the edited picture grows brighter";
    const double original = MeanGray(form->PlayWindow->grab().toImage());
    EXPECT_LT(original, MeanGray(out->grab().toImage()) - 20) << "the original keeps its look";
}

TEST_F(VideoEditFormTest, ADoubleClickShowsTheEditedPictureFullScreenAndEscapeEndsIt)
{
    Open(AddItem(cliptest::SplitClip()));
    auto* out = form->OutputWindow;
    QTest::mouseDClick(Window(), Qt::LeftButton, {}, In(out, out->rect().center()));
    ASSERT_TRUE(out->FullScreen());
    // The full screen picture is a window of its own. Escape is sent to that window after it is
    // active, not to the dialog's, where the key could mean closing the dialog.
    QWidget* full = gui::WidgetOf(out->FullScreenWindow());
    ASSERT_NE(full, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(full));
    full->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(full));
    QTest::keyClick(full->windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(out->FullScreen());
    EXPECT_TRUE(form->isVisible()) << "Escape there does not close the dialog";
}

// Play after the clip's end keeps playing while the mouse goes over the
// dialog (and its hints come and go) until the user pauses it, also when the
// end of the play before still waits for the window as Play is clicked.
TEST_F(VideoEditFormTest, PlayGoesOnWhileTheMouseMoves)
{
    Open(AddItem(cliptest::SplitClip()));
    ASSERT_TRUE(pumpUntil([&] { return form->Player()->State() == kPlayerStopped; }, std::chrono::seconds(8)));
    // This puts a late end notice in the queue just before Play is clicked. It is delivered while
    // the new play is already running and must not be taken for the end of that one.
    PostMessage(form->PlayWindow->ViewHost(), WM_QZPLAYER_NOTIFY, kPlayerNotifyEnd, 0);
    Click(form->btnPlay);
    ASSERT_EQ(form->Player()->State(), kPlayerPlaying);
    const QPoint from = In(form->btnPlay, form->btnPlay->rect().center());
    // The moves take at least 40 * 30 ms = 1.2 seconds and the three stops below 0.6 more.
    // Together that is well inside the clip's 4 seconds, so a player that is not playing has been
    // stopped by something other than the clip's end.
    for (int i = 0; i < 40; ++i) {
        QTest::mouseMove(Window(), from + QPoint(i % 7, i % 5));
        QTest::qWait(30);
        ASSERT_EQ(form->Player()->State(), kPlayerPlaying) << "after move " << i;
    }
    for (QWidget* w : std::initializer_list<QWidget*>{form->PlayWindow, form->OutputWindow, form->vtbPlayer}) {
        MoveTo(w, w->rect().center());
        QTest::qWait(200);
        EXPECT_EQ(form->Player()->State(), kPlayerPlaying);
    }
    Click(form->btnPlay);
    EXPECT_EQ(form->Player()->State(), kPlayerPaused);
}

// The player is already running when section play is pressed, and the section from 1 to 2 ends
// well before the clip's end at 4. The limit of 2.5 seconds allows for a late stop while still
// telling it from a play that ran on to the end.
TEST_F(VideoEditFormTest, SectionPlayStopsAtTheTrimEnd)
{
    TMediaTask* item = AddItem(cliptest::SplitClip());
    item->TrimStart = 1;
    item->TrimEnd = 2;
    Open(item);
    Click(form->btnPlaySect);
    EXPECT_TRUE(form->SectionPlaying());
    ASSERT_TRUE(pumpUntil([&] { return form->Player()->State() == kPlayerStopped; }, std::chrono::seconds(5)));
    EXPECT_FALSE(form->SectionPlaying());
    EXPECT_EQ(form->vtbPlayer->Position(), 2) << "the bar shows where it stopped: the trim end";
    EXPECT_LT(form->Player()->GetPlayedTime(), 2.5);
}

TEST_F(VideoEditFormTest, OkWritesTheItemBack)
{
    TMediaTask* item = AddItem(cliptest::SplitClip());
    Open(item);
    form->tbContrast->SetPosition(-30);
    form->cbEffect->SetItemIndex(4);
    form->cbZoom->SetItemIndex(3);
    Click(form->btnHorzFlip);
    ShowPage(form->TabTrim);
    form->meCutEnd->SetText("00:00:03");
    Click(form->btnSetCutEnd);
    // The crop is set after the zoom mode because choosing a mode can replace the crop, as the
    // zoom test shows. The rectangle holds edges, so 10, 20, 170, 140 is a part of 160 by 120.
    form->SetCropSpins(RECT{10, 20, 170, 140});
    Click(form->btnOk);
    EXPECT_EQ(form->ModalResult(), vcl::mrOk);
    // The result is a set of bits, so the OK bit is masked out here and compared alone.
    EXPECT_EQ(form->Result(form->ModalResult()) & kClipEditOk, kClipEditOk);
    EXPECT_EQ(item->Contrast, -30);
    EXPECT_EQ(item->Effect, 32);
    EXPECT_EQ(item->ZoomMode, 3);
    EXPECT_TRUE(item->ZoomChanged);
    EXPECT_EQ(item->GetFlipFlags(), 1);
    EXPECT_DOUBLE_EQ(item->TrimEnd, 3.0);
    EXPECT_DOUBLE_EQ(item->GetTrimmedLength(), 3.0);
    EXPECT_EQ(item->CropRect.left, 10);
    EXPECT_EQ(item->CropRect.bottom, 140);
}

// Mute is the exception among the settings: it reaches the item while the dialog is open, and
// Cancel does not take it back. The two volume buttons stand for the two states, and just one of
// them is visible at a time.
TEST_F(VideoEditFormTest, CancelKeepsEverythingButMute)
{
    TMediaTask* item = AddItem(cliptest::SplitClip());
    Open(item);
    form->tbBrightness->SetPosition(50);
    Click(form->btnHorzFlip);
    Click(form->btnVolume);
    EXPECT_TRUE(item->AudioMute) << "mute is written at once";
    EXPECT_TRUE(form->btnNVolume->Visible());
    EXPECT_FALSE(form->btnVolume->Visible());
    Click(form->btnCancel);
    EXPECT_EQ(form->ModalResult(), vcl::mrCancel);
    EXPECT_EQ(form->Result(form->ModalResult()) & kClipEditOk, 0u);
    // The dialog is destroyed before the last checks, so that a write to the item made during its
    // destruction would be noticed too.
    form.reset();
    EXPECT_TRUE(item->AudioMute);
    EXPECT_EQ(item->Brightness, 0);
    EXPECT_EQ(item->GetFlipFlags(), 0);
}

TEST_F(VideoEditFormTest, TheModalDialogAnswersWithItsBits)
{
    TMediaTask* item = AddItem(cliptest::SplitClip());
    item->Brightness = 10;
    // The user waits for the picture, raises the brightness and presses OK.
    cliptest::ClipEditUser user([](TVideoEditForm* dialog) { dialog->tbBrightness->SetPosition(60); });
    // The whole value is compared, without a mask: a plain OK must not carry any of the
    // apply-to-all bits. The call blocks until the dialog closes, which is why the user acting on
    // it is set up beforehand.
    EXPECT_EQ(ShowClipEditDialog(nullptr, item), kClipEditOk);
    EXPECT_EQ(item->Brightness, 60);
}

TEST_F(VideoEditFormTest, ApplyToAllAnsweredNoStaysClear)
{
    Open(AddItem(cliptest::SplitClip()));
    ShowPage(form->TabEffect);
    {
        // The block ends this answer before the next one is made. Were its timer still running, it
        // could press No in the second box.
        BoxAnswer answer(QMessageBox::No);
        Click(form->chbApplyEffect);
        EXPECT_EQ(answer.text, "Apply these settings to every clip?");
    }
    EXPECT_FALSE(form->chbApplyEffect->Checked());
    EXPECT_EQ(form->Result(vcl::mrOk) & kClipEditEffectsToAll, 0u);
    BoxAnswer yes(QMessageBox::Yes);
    Click(form->chbApplyEffect);
    EXPECT_TRUE(form->chbApplyEffect->Checked());
    // Equality with this one bit also shows that the OK bit is absent after Cancel. The caller
    // thus gets the wish to apply the effects to every clip even when the dialog itself was
    // cancelled.
    EXPECT_EQ(form->Result(vcl::mrCancel), kClipEditEffectsToAll) << "kept after Cancel too";
}

TEST_F(VideoEditFormTest, TheWatermarkStaysOnThePicture)
{
    testsupport::TempDir dir;
    TMediaTask* item = AddItemWithMark(dir, SIZE{64, 48});
    Open(item);
    ShowPage(form->TabWatermark);
    const SIZE picture = item->GetVideoSize();
    // For a picture of 320 by 240 and a mark of 64 by 48 the largest position is 320 - 64 = 256
    // and 240 - 48 = 192. The mark then ends exactly on the last column and row.
    const POINT max = WatermarkMaxPos(picture, SIZE{64, 48});
    EXPECT_EQ(form->WatermarkPosLimits().x, max.x) << "the last column of the mark is the picture's last";
    EXPECT_EQ(form->sedMarkLeft->MaxValue(), picture.cx - 64);

    // Typed past the end, the position edit holds the largest left.
    form->sedMarkLeft->SetFocus();
    // Selecting everything first makes the typed digits replace the old value, where they would
    // otherwise be added to it.
    form->sedMarkLeft->Field()->selectAll();
    QTest::keyClicks(form->sedMarkLeft->Field(), "9999");
    EXPECT_EQ(form->WatermarkPos().x, max.x);

    // The frame dragged past the bottom-right corner stops there.
    Pause();
    auto* out = form->OutputWindow;
    ASSERT_TRUE(out->IsCropVisible());
    // The typing above left the mark at the right edge. Back at the top left corner the frame has
    // the whole way to go in both directions, and its rectangle is read only after that.
    out->SetCropRect(RECT{0, 0, 64, 48});
    const RECT frame = out->CropControl()->FrameRect();
    const QPoint inside((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
    Drag(out, inside, inside + QPoint(400, 300), 40);
    EXPECT_EQ(form->WatermarkPos().x, max.x);
    EXPECT_EQ(form->WatermarkPos().y, max.y);
    EXPECT_EQ(form->sedMarkTop->Value(), max.y);

    Click(form->btnOk);
    EXPECT_EQ(item->WatermarkPos.x + item->WatermarkSize.cx, picture.cx);
    EXPECT_EQ(item->WatermarkPos.y + item->WatermarkSize.cy, picture.cy);
}

// Position and transparency are kept once per kind, and the controls show those of the kind
// selected. Switching to text must show 0 and 0, and switching back must bring 100 and 30 again
// without anything being typed. The field of the kind not selected is disabled.
TEST_F(VideoEditFormTest, EachWatermarkKindKeepsItsOwnPlacement)
{
    testsupport::TempDir dir;
    TMediaTask* item = AddItemWithMark(dir, SIZE{40, 30});
    item->WatermarkPos = POINT{100, 50};
    item->WatermarkTransparency = 30;
    Open(item);
    ShowPage(form->TabWatermark);
    EXPECT_EQ(form->WatermarkPos().x, 100);
    EXPECT_EQ(form->sedMarkTrans->Value(), 30);

    Click(form->rbTextWM);
    ASSERT_TRUE(form->IsTextWatermark());
    EXPECT_EQ(form->WatermarkPos().x, 0) << "the text kind starts at its own place";
    EXPECT_EQ(form->WatermarkTransparency(), 0);
    EXPECT_EQ(form->sedMarkLeft->Value(), 0);
    EXPECT_FALSE(form->edtMarkImage->Enabled());
    EXPECT_TRUE(form->edtMarkText->Enabled());

    Click(form->rbImageWM);
    EXPECT_EQ(form->WatermarkPos().x, 100) << "and the picture kind's comes back";
    EXPECT_EQ(form->sedMarkTrans->Value(), 30);
}

// The watermark's picture dialog lists the pictures of a folder, one of
// each kind the language's filter names, and nothing else.
TEST_F(VideoEditFormTest, ThePictureDialogListsThePictures)
{
    testsupport::TempDir dir;
    const QStringList pictures = {"a.bmp", "a.gif", "a.jpeg", "a.jpg", "a.png", "a.tif", "a.tiff"};
    // The files get a folder of their own because AddItemWithMark writes mark.png into the folder
    // above, and that picture would otherwise be listed as well. Their content is a single letter,
    // so the choice can rest on the names only.
    std::filesystem::create_directories(dir / "mixed");
    for (const QString& name : pictures + QStringList{"a.mkv", "notes.txt"})
        testsupport::writeFile(dir / ("mixed/" + name.toStdString()), "x");
    const QString folder = QString::fromStdString((dir / "mixed").string());
    Open(AddItemWithMark(dir, SIZE{40, 30}));
    ShowPage(form->TabWatermark);
    ASSERT_TRUE(form->edtMarkImage->Enabled());
    // The click is passed as a function because the dialog it opens blocks until it is closed. It
    // is aimed at the button inside the edit; the fixture's Click would hit the middle of the
    // text. The lists are compared in order, so the expected names are written sorted.
    const QStringList listed = testsupport::ListedByTheDialogOf(
        [&] { QTest::mouseClick(form->edtMarkImage, Qt::LeftButton, {}, form->edtMarkImage->ButtonRect().center()); },
        folder, int(pictures.size()));
    EXPECT_EQ(listed, pictures);
}

// The item is made a text watermark before the dialog opens, since the text field is enabled only
// for that kind. Keys and a paste reach the field in different ways, and both must arrive in Text
// and, after OK, in the item.
TEST_F(VideoEditFormTest, EveryTypedCharacterOfTheTextCounts)
{
    TMediaTask* item = AddItem(cliptest::SplitClip());
    item->SetWatermarkEnabled(true);
    item->WatermarkType = kWatermarkText;
    Open(item);
    ShowPage(form->TabWatermark);
    form->edtMarkText->SetFocus();
    // Keys as fast as a paste or a key repeat brings them: none is lost.
    QTest::keyClicks(form->edtMarkText->Field(), "Reelpress");
    EXPECT_EQ(form->edtMarkText->Text(), "Reelpress");
    // The field is emptied first because the paste goes in at the cursor and would otherwise be
    // joined to the typed word.
    form->edtMarkText->Field()->clear();
    QApplication::clipboard()->setText("pasted text");
    QTest::keyClick(form->edtMarkText->Field(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(form->edtMarkText->Text(), "pasted text");
    Click(form->btnOk);
    EXPECT_EQ(item->WatermarkText, u"pasted text");
    EXPECT_EQ(item->WatermarkType, kWatermarkText);
}

TEST_F(VideoEditFormTest, SubtitleResetPlacesItByThePicturesSize)
{
    Open(AddItem(cliptest::SplitClip()));
    ShowPage(form->TabSubtitle);
    // 320 x 240: x up to 240, y up to 200.
    EXPECT_EQ(form->tbSubTitleX->Max(), 240);
    EXPECT_EQ(form->tbSubTitleY->Max(), 200);
    // The button is enabled by hand: the clip has no subtitle tracks, and a disabled button would
    // ignore the click. The reset then puts the subtitle at 80 and 180, a quarter of the width of
    // 320 and three quarters of the height of 240.
    form->btnSubTitleReset->SetEnabled(true);
    Click(form->btnSubTitleReset);
    EXPECT_EQ(form->sedSubTitleX->Value(), 80);
    EXPECT_EQ(form->sedSubTitleY->Value(), 180);
    SubtitleStyle style;
    form->FillSubtitleStyle(style);
    EXPECT_EQ(style.defaultStyle, 0) << "off: nothing filled";
    EXPECT_EQ(style.trackId, 0);
}

// The five pages as the user sees them, over a still clip, paused.
TEST_F(VideoEditFormTest, ThePagesLookAsBefore)
{
    Open(AddItem(StillClip()));
    Pause();
    // Everything that could differ between runs is fixed before the first picture: the bar goes to
    // 0, since the pause may come at a varying moment, the focus sits on OK, and both views must
    // have painted the clip.
    form->vtbPlayer->SetPosition(0);
    form->btnOk->SetFocus();
    WaitForStill();
    const std::pair<TRKTabSheet*, const char*> pages[] = {
        {form->TabCrop, "crop"},           {form->TabEffect, "effect"},     {form->TabTrim, "trim"},
        {form->TabWatermark, "watermark"}, {form->TabSubtitle, "subtitle"},
    };
    for (auto [page, name] : pages) {
        ShowPage(page);
        // Each page is compared with a stored picture named after it, such as edit-page-crop.png.
        // The comparison is an EXPECT, so one page that differs does not keep the others from
        // being checked.
        EXPECT_TRUE(testsupport::matchesReferencePicture(
            testsupport::steadyGrab(form.get()), QString(CLIPEDIT_TEST_DATA "/edit-page-%1.png").arg(name),
            "REEL_WRITE_CLIPEDIT_REFERENCES"))
            << name;
    }
}

} // namespace
