// Where the program's message boxes stand on a real display, with a window
// manager placing windows: centred over the window that asked, the main
// window's boxes over the main window and a dialog's over the dialog.
#include "MainTestSupport.h"

#include "MessageBoxes.h"
#include "OptionsForm.h"
#include "QZ_Timeline.h"
#include "RKMaskEdit.h"
#include "RKPageControl.h"
#include "RealDisplay.h"
#include "TestClips.h"
#include "VideoEditForm.h"
#include "WhenShown.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QWindow>

#include <functional>
#include <string>
#include <utility>

namespace {

namespace fs = std::filesystem;

class MessageBoxPlaceTest : public maintest::MediaWindowTest {
protected:
    // The flag is set in the constructor because GoogleTest runs SetUp, where the base fixture
    // prepares its window, only afterwards.
    MessageBoxPlaceTest() { programBoxes = true; }
};

// A box and the window that asked for it, both framed, as the X server
// holds them: Qt's own idea of a frame lags while a window manager frames a
// window, and on a busy machine the window manager takes its time to move a
// box where the program asked. Looked at until the box has stood centred for
// a few looks in a row, or for ten seconds (then as it stands).
class PlacedBox {
public:
    // The ten seconds run from here, the first sight of the box, so they include any time it takes
    // to be exposed and framed.
    PlacedBox(QMessageBox* box, QWidget* asker) : box_(box), asker_(asker) { clock_.start(); }
    // Each call is one look and changes the count, so it has to be polled from the event loop. It
    // measures both frames afresh every time.
    bool Settled()
    {
        QWindow* w = box_->windowHandle();
        // The asker is null when no such window was showing as the box was first seen, or once it
        // has been destroyed. The box then never settles, not even after ten seconds.
        if (!box_->isVisible() || !w || !w->isExposed() || !asker_)
            return false;
        box = Frame(box_);
        over = Frame(asker_);
        // A frame equal to the box's own geometry means the title bar and borders are not around
        // it yet, so its position does not count.
        const bool framed = !box.isEmpty() && !over.isEmpty() && box != box_->geometry();
        // One look off centre starts the count again: centred, centred, off, centred counts 1, 2,
        // 0, 1.
        centred_ = framed && Centred() ? centred_ + 1 : 0;
        // When the time is up, a framed box is taken where it stands, so that the test fails with
        // both rectangles in its message instead of a bare timeout.
        return centred_ >= 5 || (framed && clock_.hasExpired(10000));
    }
    // Allows 4 pixels each way for rounding. Over an 800x600 window at 0,0, whose centre is
    // 399,299, a 300x120 box at 254,240 has its centre at 403,299 and passes; at 255,240 it is 5
    // off and fails.
    bool Centred() const
    {
        const QPoint off = box.center() - over.center();
        return std::abs(off.x()) <= 4 && std::abs(off.y()) <= 4;
    }
    // The rectangles of the last look, still readable after the box has closed.
    QRect box, over;

private:
    static QRect Frame(QWidget* window) { return testsupport::x11::frame(testsupport::x11::windowOf(window)); }
    QMessageBox* box_;
    QPointer<QWidget> asker_;
    QElapsedTimer clock_;
    int centred_ = 0;
};

QMessageBox* ShownBox()
{
    return testsupport::shownWindow<QMessageBox>();
}

TEST_F(MessageBoxPlaceTest, EveryBoxStandsCentredOverTheWindowThatAsked)
{
    if (!testsupport::onRealDisplay())
        return testsupport::runOnRealDisplay();
    form->SetBounds(120, 90, form->Width(), form->Height());
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const fs::path clip = [] {
        auto args = testclips::Lavfi("testsrc=s=64x48:r=25:d=3");
        args.insert(args.end(), {"-c:v", "ffv1"});
        return testclips::Make("box-place.mkv", args);
    }();

    // The dialogs' cases act inside the dialog once it is up, then close it.
    const auto inOptions = [this](const std::function<void(TOptionForm*)>& act) {
        // Arranged before the dialog opens, as a modal dialog keeps the call that opens it from
        // returning. The callback holds its own copy of act, since the reference may not outlive
        // this call.
        testsupport::whenWindowShows<TOptionForm>([act](TOptionForm* d) {
            act(d);
            d->SetModalResult(vcl::mrCancel);
        });
        form->acOptionsExecute();
    };
    const auto inClipEdit = [this](const std::function<void(TVideoEditForm*)>& act) {
        testsupport::whenReady(
            [] {
                auto* d = testsupport::shownWindow<TVideoEditForm>();
                // Being shown is not enough: act runs only once the preview plays, so its clicks
                // meet a loaded clip.
                return d && d->Player() && d->Player()->State() == kPlayerPlaying;
            },
            [act] {
                auto* d = testsupport::shownWindow<TVideoEditForm>();
                act(d);
                d->SetModalResult(vcl::mrCancel);
            });
        QTest::mouseClick(form->Control<TRKButton>("btnClipEdit"), Qt::LeftButton);
    };
    // The text serves as both trace and expected wording. The asker is a function because the
    // dialogs do not exist yet when the table is built.
    const struct Case {
        const char* text;
        std::function<void()> ask;
        std::function<QWidget*()> asker;
    } cases[] = {
        {"Select a video first.", [this] { form->acRemovePhotoExecute(); }, [this] { return form.get(); }},
        {"The folder does not exist or cannot be written to.",
         [&] {
             inOptions([](TOptionForm* d) {
                 d->PhotoDirEdit()->SetText(QStringLiteral("/no/such/folder"));
                 QTest::mouseClick(d->BrowseButton()->Button(), Qt::LeftButton);
             });
         },
         [] { return testsupport::shownWindow<TOptionForm>(); }},
        {"The end point lies beyond the end of the video.",
         [&] {
             inClipEdit([](TVideoEditForm* d) {
                 d->PgControl->SetActivePage(d->TabTrim);
                 // The clip lasts 3 seconds, so an end at 9 seconds lies beyond it.
                 d->meCutEnd->SetText(QStringLiteral("00:00:09"));
                 QTest::mouseClick(d->btnSetCutEnd->Button(), Qt::LeftButton);
             });
         },
         [] { return testsupport::shownWindow<TVideoEditForm>(); }},
        {"Apply these settings to every clip?",
         [&] {
             inClipEdit([](TVideoEditForm* d) {
                 // The dialog is moved first: a box centred on its old place would be 200 and 150
                 // pixels off, far past the 4 allowed.
                 d->SetBounds(d->Left() + 200, d->Top() + 150, d->Width(), d->Height());
                 d->PgControl->SetActivePage(d->TabEffect);
                 QTest::mouseClick(d->chbApplyEffect->Button(), Qt::LeftButton, {}, QPoint(5, 5));
             });
         },
         [] { return testsupport::shownWindow<TVideoEditForm>(); }},
        {"Remove this titleset and its clips?",
         [this] {
             form->acAddSlideExecute();
             // The question is answered No below, so the added titleset stays; the next case fills
             // up from whatever count it finds.
             form->acDelSlideExecute();
         },
         [this] { return form.get(); }},
        {"A disc holds at most 20 titlesets.",
         [this] {
             while (form->TitlesetCount() < 20)
                 form->acAddSlideExecute();
             form->acAddSlideExecute();
         },
         [this] { return form.get(); }},
    };

    // A source on the storyboard, chosen, for the clip edit dialog.
    form->ChooseSourceFiles = [&] { return std::vector<std::u16string>{clip.u16string()}; };
    QTest::mouseClick(form->btnLoadFile, Qt::LeftButton);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return form->pvReelpress->Items()->Count() == 1; }));
    QTest::mouseClick(form->Control<TRKButton>("btnAddall"), Qt::LeftButton);
    QWidget* timeline = gui::WidgetOf(GetTimelineHwnd(form->CurrentTimeline()));
    QTest::mouseClick(timeline, Qt::LeftButton, {}, QPoint(30, 60));
    ASSERT_NE(form->CurrentClip, nullptr);
    // With nothing selected in the source list, the first case's remove command has to ask for a
    // video.
    form->pvReelpress->ClearSelection();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QString text;
        std::shared_ptr<PlacedBox> placed;
        testsupport::whenReady(
            [&] {
                QMessageBox* shown = ShownBox();
                // Made once per case, so that the clock and the count carry on from look to look.
                if (shown && !placed)
                    placed = std::make_shared<PlacedBox>(shown, c.asker());
                return shown && placed->Settled();
            },
            [&] {
                QMessageBox* shown = ShownBox();
                // Read before the click closes the box. A filled text also tells the wait below
                // that the box was seen and answered.
                text = shown->text();
                // Questions get No, so that no case changes the clips or titlesets the later ones
                // use; a plain message gets its first button.
                QAbstractButton* answer = shown->button(QMessageBox::No) ? shown->button(QMessageBox::No)
                                                                         : shown->buttons().value(0);
                QTest::mouseClick(answer, Qt::LeftButton);
            });
        c.ask();
        // Waiting for the box to go keeps the next case from finding this one. The text is set
        // only after placed is, so placed can be read from here on.
        ASSERT_TRUE(testsupport::pumpUntil([&] { return !text.isEmpty() && !ShownBox(); }));
        EXPECT_EQ(text.toStdString(), c.text);
        const QRect box = placed->box, over = placed->over;
        const auto where = [](QRect r) {
            return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
                   std::to_string(r.height());
        };
        EXPECT_TRUE(placed->Centred()) << "box " << where(box) << " over " << where(over);
        // The rectangle includes the title bar and borders, so these must fit in the area left
        // free by panels too.
        EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(box)) << "the box is whole on screen";
    }
}

} // namespace
