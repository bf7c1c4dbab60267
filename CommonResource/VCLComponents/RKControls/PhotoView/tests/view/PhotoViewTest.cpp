// The photo view in a form: thumbnails built on the loader appear as the
// view shows its rows; the missing file shows the error placeholder;
// clearing and destroying while the loader waits; reordering by drags and
// dropping files; the look against its reference.
#include "PhotoViewTestSupport.h"
#include "TypeInto.h"
#include "XMLReader.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDropEvent>
#include <QContextMenuEvent>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QUrl>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using pvtest::Files;

// Loads the skin before each test, since the views are drawn with it. UseDefaultSkin sets the
// folder again only when it differs.
class PhotoView : public ::testing::Test {
protected:
    void SetUp() override { pvtest::UseDefaultSkin(); }
};

QImage DecorationOf(TRKCustomPhotoView& view, int index)
{
    // Asks the model, as the list widget does when it paints, so this is the picture a user would
    // see and not merely the one stored. Without a picture the result is a null image.
    const QVariant v = view.ItemView()->model()->index(index, 0).data(Qt::DecorationRole);
    return v.value<QPixmap>().toImage();
}

QStringList Captions(TRKCustomPhotoView& view)
{
    QStringList captions;
    for (int i = 0; i < view.Photos()->Count(); ++i) {
        // Row i must belong to photo i. The check sits here, so each test that compares captions
        // also checks that the two lists are in the same order.
        EXPECT_EQ(view.Items()->Item(i), view.RowOf(view.Photos()->Item(i))) << "row order at " << i;
        captions << view.Photos()->Item(i)->Caption();
    }
    return captions;
}

TEST_F(PhotoView, ThumbnailsBuiltOnTheLoaderAppearAsTheViewShowsItsRows)
{
    pvtest::ViewForm f;
    TRKPhotoList& photos = *f.view->Photos();
    // The missing file takes row 0 and the clip row 1, so picture n stands in row n + 2. The
    // colour check below subtracts the 2 again.
    TRKPhotoItem* missing = photos.AddFile("gone", Files::Get().Missing());
    TRKPhotoItem* video = photos.AddFile("clip", Files::Get().Video());
    for (int i = 0; i < Files::kPictures; ++i)
        photos.AddFile(QString("p%1").arg(i), Files::Get().Picture(i));
    ASSERT_EQ(f.view->Items()->Count(), Files::kPictures + 2);
    EXPECT_EQ(f.view->ThumbBox(), QSize(42, 42));
    // The box is 42 x 42, and 17 and 34 are added to it, which gives a spacing of 59 x 76.
    EXPECT_EQ(f.view->ItemSpacing(), QSize(42 + 17, 42 + 34));

    // Showing the form makes the view paint its rows, and it is this that asks for their
    // thumbnails. No request is made by the test.
    f.Show(600, 400);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return pvtest::VisibleRowsBuilt(*f.view); }, 60s));

    // The missing file shows the error placeholder, the clip its file icon.
    EXPECT_EQ(missing->ImageIndex(), 0);
    EXPECT_TRUE(missing->LoadFailed);
    // Images compare equal only in the same format, and the way through a pixmap may change it, so
    // the stored one is converted first.
    EXPECT_EQ(DecorationOf(*f.view, 0), photos.Images().Image(0).convertToFormat(DecorationOf(*f.view, 0).format()));
    EXPECT_GE(video->ImageIndex(), 2);
    EXPECT_TRUE(video->Built);

    // Only the rows shown were asked for; each shows its own thumbnail.
    int built = 0;
    for (int i = 2; i < photos.Count(); ++i) {
        TRKPhotoItem* photo = photos.Item(i);
        // Rows that were not in sight have no thumbnail yet and are passed over. The count below
        // makes sure that enough were looked at.
        if (photo->ImageIndex() < 2)
            continue;
        ++built;
        const QImage shown = DecorationOf(*f.view, i);
        ASSERT_EQ(shown.size(), QSize(42, 42)) << i;
        EXPECT_EQ(shown.pixelColor(0, 0), QColor(0xCA, 0xD4, 0xEE)) << i;
        // A point near the left edge, half way down the 42 pixels. Only its hue is compared, as
        // brightness plays no part in telling the pictures apart here.
        const QColor field = shown.pixelColor(4, 21);
        EXPECT_NEAR(field.hue(), Files::ColourOf(i - 2).hue(), 8) << i;
    }
    // The lower limit shows that the visible rows were served, the upper one that the rows out of
    // sight were not asked for.
    EXPECT_GT(built, 20);
    EXPECT_LT(built, Files::kPictures);

    // Scrolled to the end, the last rows get theirs.
    f.view->ItemView()->scrollToBottom();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return pvtest::VisibleRowsBuilt(*f.view); }, 60s));
    EXPECT_GE(photos.Item(photos.Count() - 1)->ImageIndex(), 2);

    // Clear keeps the error placeholder only.
    photos.Clear();
    // Clearing the photos has to empty the rows too, since both lists describe the same items.
    EXPECT_EQ(f.view->Items()->Count(), 0);
    EXPECT_EQ(photos.Images().Count(), 1);
    EXPECT_FALSE(photos.HasLoader());
}

// The loader waits for the GUI thread in every thumbnail event; clearing the
// list or destroying the form then must neither deadlock nor wait long.
TEST_F(PhotoView, ClearAndDestroyWhileTheLoaderWaitsNeverHang)
{
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < 100; ++round) {
        auto f = std::make_unique<pvtest::ViewForm>();
        int events = 0;
        // Setting this handler is what makes the loader call into the GUI thread for each build.
        // Without it there would be no such wait to break.
        f->view->OnBeforeBuildThumb = [&](TRKPhotoItem*, QPainter*, QRect&, bool&) { ++events; };
        for (int i = 0; i < 40; ++i)
            f->view->Photos()->AddFile(QString("p%1").arg(i), Files::Get().Picture((i + round) % Files::kPictures));
        f->Show(300, 200);
        // The wait ends after 1, 2 or 3 events in turn. Together with the even and odd rounds this
        // gives six different moments for the stop, repeated through the 100 rounds.
        ASSERT_TRUE(testsupport::pumpUntil([&] { return events >= 1 + round % 3; }, 20s)) << round;
        // From here on, not before: how long the loader takes to get going
        // is the machine's speed, not a hang.
        const auto roundStart = std::chrono::steady_clock::now();
        // Even rounds clear, fill the list again and then destroy the form. Odd rounds destroy it
        // straight away.
        if (round % 2 == 0) {
            // Cleared while the loader waits for its next event's call.
            f->view->Photos()->Clear();
            // Checked at once after Clear, before any event is served, so the loader must be let
            // go within the call itself.
            EXPECT_FALSE(f->view->Photos()->HasLoader());
            // New items after a clear get the view to ask again, so the form is destroyed with
            // fresh work under way and not with an empty list.
            for (int i = 0; i < 10; ++i)
                f->view->Photos()->AddFile(QString("q%1").arg(i), Files::Get().Picture(i));
            QApplication::processEvents();
        }
        f.reset(); // destroyed with the loader at work or waiting
        EXPECT_LT(std::chrono::steady_clock::now() - roundStart, 5s) << round;
    }
    // Destroyed while the loader waits idle for work.
    auto f = std::make_unique<pvtest::ViewForm>();
    for (int i = 0; i < 5; ++i)
        f->view->Photos()->AddFile(QString("p%1").arg(i), Files::Get().Picture(i));
    f->Show(300, 200);
    // Once the visible rows are built there is no work left, so the loader meets the destruction
    // while it sleeps and has to be woken to end.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return pvtest::VisibleRowsBuilt(*f->view); }));
    const auto idleStart = std::chrono::steady_clock::now();
    f.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - idleStart, 2s);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 120s);
}

// Six small pictures, i0 to i5, in a view that allows reordering, with counters for the drag
// events. The pictures come from memory, so the order can be tested without waiting for files.
class PhotoViewDrag : public PhotoView {
protected:
    void SetUp() override
    {
        PhotoView::SetUp();
        for (int i = 0; i < 6; ++i) {
            QImage picture(30, 20, QImage::Format_RGB32);
            picture.fill(Files::ColourOf(i));
            f.view->Photos()->AddBitmap(QString("i%1").arg(i), picture);
        }
        // Set before the form is shown. The tests read the new order from Captions and the number
        // of changes from the counter.
        f.view->SetCanChangeOrder(true);
        f.view->OnOrderChange = [this](QObject*) { ++orderChanges; };
        f.view->OnDragDrop = [this](QObject*, QObject*, const QMimeData*, int, int) { ++drops; };
        f.view->OnStartDrag = [this](QObject*) { ++starts; };
        // 600 pixels leave room beyond the last item, which the drop past the end needs.
        f.Show(600, 200);
    }

    // Presses on the row, drags past the threshold and lets go: the view
    // starts a drag of its selection (which ends at once offscreen); answers
    // the data such a drag carries.
    QMimeData* Gesture(int index)
    {
        // Remembered so that the check below counts this gesture alone. A gesture that starts no
        // drag would otherwise pass unseen.
        const int before = starts;
        QWidget* vp = f.view->Viewport();
        // RowPoint answers in the view's coordinates while the mouse events go to its viewport, so
        // the point has to be converted.
        const QPoint at = pvtest::ToViewport(*f.view, pvtest::RowPoint(*f.view, index));
        QTest::mousePress(vp, Qt::LeftButton, {}, at);
        // The first move already passes Qt's drag threshold and the second goes a little further,
        // still with the button down. A single press and release would only select the item.
        QTest::mouseMove(vp, at + QPoint(QApplication::startDragDistance() + 5, 0));
        QTest::mouseMove(vp, at + QPoint(QApplication::startDragDistance() + 12, 0));
        // The drag takes the release (it ends elsewhere).
        QTest::mouseRelease(f.form.get(), Qt::LeftButton, {}, QPoint(1, 1));
        EXPECT_EQ(starts, before + 1) << "no drag started";
        // The view makes new data for the selection as it is now. The fixture owns it, so the
        // pointer returned here is valid until the next Gesture replaces it.
        data.reset(f.view->DragData());
        return data.get();
    }
    // 12 pixels to the right of the row's point puts the insert mark after the item, and 12 to the
    // left puts it before. The half of the item that is hit decides.
    QPoint After(int index) { return pvtest::RowPoint(*f.view, index, 12); }
    QPoint Before(int index) { return pvtest::RowPoint(*f.view, index, -12); }

    pvtest::ViewForm f;
    std::unique_ptr<QMimeData> data;
    int orderChanges = 0, drops = 0, starts = 0;
};

TEST_F(PhotoViewDrag, ReordersTheSelectedItemToTheInsertMark)
{
    // Index 1 dropped with the mark after index 3 goes to index 3.
    QMimeData* drag = Gesture(1);
    // The press itself selected the item, so the drag carries index 1 without any call to select
    // it.
    EXPECT_TRUE(f.view->Items()->Item(1)->Selected());
    // With false the drag only hovers over the view, so the mark can be examined while nothing has
    // moved yet.
    ASSERT_TRUE(pvtest::DragAndDrop(*f.view, *drag, After(3), false));
    EXPECT_EQ(f.view->InsertMarkIndex(), 3);
    EXPECT_TRUE(f.view->InsertMarkAfter());
    // The photo view's mark is red, whatever the selection colour.
    const QImage look = f.view->Viewport()->grab().toImage();
    // The mark's rectangle is in the view's coordinates and the picture is of the viewport, so the
    // viewport's offset is taken off. The pixel ratio then turns the point into pixels of the
    // image.
    const QPoint mid = f.view->InsertMarkRect().translated(-f.view->Viewport()->mapTo(f.view, QPoint())).center();
    EXPECT_EQ(look.pixelColor(mid * look.devicePixelRatio()), QColor(Qt::red));
    QDragLeaveEvent leave;
    // A drag that leaves without dropping must take its mark away and change nothing.
    QApplication::sendEvent(f.view->Viewport(), &leave);
    EXPECT_EQ(f.view->InsertMarkIndex(), -1);
    ASSERT_TRUE(pvtest::DragAndDrop(*f.view, *drag, After(3)));
    // Taking i1 out moves i3 from index 2 of what is left to just before the gap: i0, i2, i3, then
    // i1 at index 3.
    EXPECT_EQ(Captions(*f.view), QStringList({"i0", "i2", "i3", "i1", "i4", "i5"}));
    // Selection and focus travel with the item. They must not stay behind at index 1, where i2 now
    // stands.
    EXPECT_TRUE(f.view->Items()->Item(3)->Selected());
    EXPECT_TRUE(f.view->Items()->Item(3)->Focused());
    EXPECT_EQ(f.view->GetSelCount(), 1);
    EXPECT_EQ(f.view->InsertMarkIndex(), -1);
    // The hovering above counted neither as a drop nor as a change of order, so each counter
    // stands at 1.
    EXPECT_EQ(orderChanges, 1);
    EXPECT_EQ(drops, 1);

    // Index 3 dropped with the mark before index 1 goes to index 1.
    drag = Gesture(3);
    // Index 3 holds i1 by now, so dropping it before index 1 restores the first order. When moving
    // towards the front the target index needs no correction for the gap.
    ASSERT_TRUE(pvtest::DragAndDrop(*f.view, *drag, Before(1)));
    EXPECT_EQ(Captions(*f.view), QStringList({"i0", "i1", "i2", "i3", "i4", "i5"}));
    EXPECT_TRUE(f.view->Items()->Item(1)->Selected());
    EXPECT_TRUE(f.view->Items()->Item(1)->Focused());

    // Past the last item: after it, to the end.
    drag = Gesture(1);
    // 40 pixels to the right of the last item there is no item to hit, so the drop is taken as
    // after the last one.
    const QRect last = f.view->ItemRect(f.view->Items()->Item(5), drBounds);
    ASSERT_TRUE(pvtest::DragAndDrop(*f.view, *drag, QPoint(last.right() + 40, last.center().y())));
    EXPECT_EQ(Captions(*f.view), QStringList({"i0", "i2", "i3", "i4", "i5", "i1"}));
    EXPECT_TRUE(f.view->Items()->Item(5)->Selected());
    // Three drops changed the order, one for each part of this test.
    EXPECT_EQ(orderChanges, 3);
}

TEST_F(PhotoViewDrag, SeveralSelectedItemsMoveTogetherAndAllSelectedMoveNothing)
{
    // Multiple selection must be on before the second item is selected, or selecting it would let
    // go of the first.
    f.view->SetMultiSelect(true);
    f.view->Items()->Item(0)->SetSelected(true);
    f.view->Items()->Item(2)->SetSelected(true);
    // Dragging a selected item keeps the selection.
    QMimeData* drag = Gesture(2);
    // The press fell on an item already selected. Had it selected that item alone, the drag would
    // carry one item and not two.
    ASSERT_EQ(f.view->GetSelCount(), 2);
    ASSERT_TRUE(pvtest::DragAndDrop(*f.view, *drag, After(4)));
    // Without i0 and i2 the list is i1, i3, i4, i5. The two go in after i4 and keep their own
    // order, which puts them at indexes 3 and 4.
    EXPECT_EQ(Captions(*f.view), QStringList({"i1", "i3", "i4", "i0", "i2", "i5"}));
    EXPECT_EQ(orderChanges, 1);

    // With each item being dragged there is none left to place them against, so the order stays
    // and OnOrderChange is not raised again.
    f.view->SelectAll();
    drag = Gesture(1);
    ASSERT_TRUE(pvtest::DragAndDrop(*f.view, *drag, After(4)));
    EXPECT_EQ(Captions(*f.view), QStringList({"i1", "i3", "i4", "i0", "i2", "i5"}));
    EXPECT_EQ(orderChanges, 1);
    EXPECT_EQ(drops, 2); // the drop event fires all the same
}

TEST_F(PhotoViewDrag, WithoutChangeOrderOwnItemsAreNotTakenAndOtherDataIsRefused)
{
    f.view->SetCanChangeOrder(false);
    // Dragging photos out is allowed while reordering is not, so the gesture still starts a drag.
    // What is refused is dropping it back on the same view.
    f.view->SetCanDragPhoto(true);
    QMimeData* drag = Gesture(1);
    EXPECT_FALSE(pvtest::DragAndDrop(*f.view, *drag, After(3)));
    QMimeData text;
    text.setText("words");
    // Plain text is neither the view's own items nor files, so it is turned down whatever the
    // settings for those are.
    EXPECT_FALSE(pvtest::DragAndDrop(*f.view, text, After(3)));
    EXPECT_EQ(Captions(*f.view), QStringList({"i0", "i1", "i2", "i3", "i4", "i5"}));
    EXPECT_EQ(orderChanges, 0);
}

TEST_F(PhotoView, DroppedFilesWithUnicodeNamesAreAddedAndShown)
{
    // Both the folder and the file names hold letters beyond ASCII, so a conversion to a narrow
    // code page along the way would lose the file.
    const std::filesystem::path dir = Files::Get().Dir() / "Dropped ünïcødé";
    std::filesystem::create_directories(dir);
    const QString picture = QString::fromStdU16String((dir / u"Фото 写真 ①.png").u16string());
    const QString text = QString::fromStdU16String((dir / u"Notiz ß.txt").u16string());
    // QFile::copy does not overwrite, so the folder must not hold the picture from before. The
    // result is checked because the rest depends on the file.
    ASSERT_TRUE(QFile::copy(QString::fromStdU16String(Files::Get().Picture(4)), picture));
    testsupport::writeFile(std::filesystem::path(text.toStdU16String()), "not a picture");

    pvtest::ViewForm f;
    std::vector<std::u16string> asked;
    // Called once for each dropped file, with the view as the sender. Answering false for .txt
    // keeps that file out of the list.
    f.view->OnCheckAddFile = [&](QObject* sender, const std::u16string& name) {
        EXPECT_EQ(sender, f.view);
        asked.push_back(name);
        return !QString::fromStdU16String(name).endsWith(".txt");
    };
    f.Show(400, 200);
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(picture), QUrl::fromLocalFile(text)});

    // Refused until the view takes files.
    EXPECT_FALSE(pvtest::DragAndDrop(*f.view, files, QPoint(50, 50)));
    // AcceptDropFiles is off at first, and the same data dropped at the same place is taken once
    // it is on, so the property alone makes the difference.
    f.view->SetAcceptDropFiles(true);
    ASSERT_TRUE(pvtest::DragAndDrop(*f.view, files, QPoint(50, 50)));

    // Two names and not four: the drop refused earlier did not even ask the handler.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], picture.toStdU16String());
    ASSERT_EQ(f.view->Photos()->Count(), 1);
    TRKPhotoItem* photo = f.view->Photos()->Item(0);
    EXPECT_EQ(photo->Caption(), QString::fromStdU16String(u"Фото 写真 ①.png"));
    EXPECT_EQ(photo->FileName(), picture.toStdU16String());
    // The row takes over the photo's caption, so both lists show the file's name.
    EXPECT_EQ(f.view->Items()->Item(0)->Caption(), photo->Caption());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return photo->ImageIndex() >= 2; }));
    EXPECT_TRUE(photo->Built);
    EXPECT_NEAR(DecorationOf(*f.view, 0).pixelColor(4, 21).hue(), Files::ColourOf(4).hue(), 8);
}

TEST_F(PhotoView, SettingsChangeTheBoxAndRebuild)
{
    pvtest::ViewForm f;
    int sizeChanges = 0;
    // Counts changes of the size setting. Turning off the border changes the box too but is not
    // expected to raise this event.
    f.view->OnThumbSizeChange = [&](QObject*) { ++sizeChanges; };
    for (int i = 0; i < 4; ++i)
        f.view->Photos()->AddFile(QString("p%1").arg(i), Files::Get().Picture(i));
    f.Show(500, 300);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return pvtest::VisibleRowsBuilt(*f.view); }));

    f.view->SetThumbBorder(false);
    // The frame took one pixel on each side, so the box shrinks from 42 to 40 and the thumbnails
    // made for the old box no longer fit.
    EXPECT_EQ(f.view->ThumbBox(), QSize(40, 40));
    EXPECT_EQ(f.view->Photos()->Item(0)->ImageIndex(), -1); // a full rebuild
    ASSERT_TRUE(testsupport::pumpUntil([&] { return pvtest::VisibleRowsBuilt(*f.view); }));
    EXPECT_EQ(DecorationOf(*f.view, 0).size(), QSize(40, 40));

    f.view->SetThumbnailSize(TThumbnailSize(9)); // past the last: custom
    // The value 9 does not stay as it is: the view reads back tsCustom and reports a single
    // change.
    EXPECT_EQ(f.view->ThumbnailSize(), tsCustom);
    EXPECT_EQ(sizeChanges, 1);
    // No custom size yet: no box, no thumbnails.
    EXPECT_FALSE(f.view->ThumbSettings().HasBox());
    QApplication::processEvents();
    EXPECT_FALSE(f.view->Photos()->HasLoader());
    // Width and height are set one after the other. The box is usable only after the second call,
    // and the spacing then becomes 64 + 17 = 81 by 48 + 34 = 82.
    f.view->SetCustomThumbWidth(64);
    f.view->SetCustomThumbHeight(48);
    EXPECT_EQ(f.view->ItemSpacing(), QSize(64 + 17, 48 + 34));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return pvtest::VisibleRowsBuilt(*f.view); }));
    EXPECT_EQ(DecorationOf(*f.view, 0).size(), QSize(64, 48));

    f.view->SetThumbQuality(8);
    // A quality of 8 is not kept: the property reads 0 afterwards, which is also its default.
    EXPECT_EQ(f.view->ThumbQuality(), 0);

    // Hidden labels: the rows show no caption; the photo items keep theirs.
    f.view->SetHideLabels(true);
    // Read through the model, as the rows are painted from it. The caption itself must survive, or
    // showing the labels again would bring back empty ones.
    EXPECT_EQ(f.view->ItemView()->model()->index(1, 0).data(Qt::DisplayRole).toString(), QString());
    EXPECT_EQ(f.view->Photos()->Item(1)->Caption(), "p1");
    f.view->SetHideLabels(false);
    EXPECT_EQ(f.view->ItemView()->model()->index(1, 0).data(Qt::DisplayRole).toString(), "p1");

    // Other styles show the file-type icon.
    f.view->SetViewStyle(rvsReport);
    // In the report style the item uses its index in the system image list, not its thumbnail's
    // index, so that is what the wait looks at.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return f.view->Photos()->Item(0)->ListImageIndex() >= 0; }));
    // The index and the row's picture are waited for separately. Reports show the small icon,
    // hence 16 x 16.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !DecorationOf(*f.view, 0).isNull(); }));
    EXPECT_EQ(DecorationOf(*f.view, 0).size(), QSize(16, 16));
}

TEST_F(PhotoView, TheListViewsOwnOperationsKeepThePhotoItemsInStep)
{
    pvtest::ViewForm f;
    int showHide = 0;
    // The handler is in place before the form is first shown. As the count is 2 after one hide and
    // one show, that first showing does not raise the event.
    f.view->OnShowHide = [&](QObject* sender) {
        EXPECT_EQ(sender, f.view);
        ++showHide;
    };
    for (int i = 0; i < 5; ++i)
        f.view->Photos()->AddFile(QString("p%1").arg(i), Files::Get().Picture(i));
    f.Show(400, 200);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return pvtest::VisibleRowsBuilt(*f.view); }));

    f.view->SetMultiSelect(true);
    f.view->Items()->Item(1)->SetSelected(true);
    f.view->Items()->Item(3)->SetSelected(true);
    // Rows 1 and 3 go, and with them p1 and p3. Deleting the first shifts the second to index 2,
    // so a deletion by the old indexes would take p4 instead.
    f.view->DeleteSelected();
    EXPECT_EQ(Captions(*f.view), QStringList({"p0", "p2", "p4"}));
    // Deleting through the row list must remove the photo as well, because a photo without a row
    // would put the later rows out of step.
    f.view->Items()->Delete(0);
    EXPECT_EQ(Captions(*f.view), QStringList({"p2", "p4"}));

    // Moved by the photo list, the rows follow.
    f.view->Photos()->Move(0, 1);
    EXPECT_EQ(Captions(*f.view), QStringList({"p4", "p2"}));

    f.view->Hide();
    f.view->Show();
    EXPECT_EQ(showHide, 2);

    // The last way round: emptying the rows empties the photo list.
    f.view->Items()->Clear();
    EXPECT_EQ(f.view->Photos()->Count(), 0);
}

TEST_F(PhotoView, ASortPutsThePhotoListInTheViewsOrderAndSaysSoWhenDone)
{
    pvtest::ViewForm f;
    int finished = 0;
    // The order is checked inside the handler, so the photo list must already be sorted when the
    // event comes. The handler expects exactly these three names and has to be taken off before a
    // fourth is added.
    f.view->OnSortFinished = [&](QObject* sender) {
        EXPECT_EQ(sender, f.view);
        EXPECT_EQ(Captions(*f.view), QStringList({"beach", "garden", "holiday"})) << "in order when told";
        ++finished;
    };
    // The names are added out of order, and their images are empty, since the sort looks at the
    // text alone.
    for (const char* name : {"holiday", "beach", "garden"})
        f.view->Photos()->AddBitmap(name, QImage());
    f.Show(300, 200);
    f.view->AlphaSort();
    // One sort gives one event, however many items it had to move.
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(f.view->Photos()->Item(0)->Caption(), "beach");

    // Sorted by text, a new item takes its place in both.
    f.view->OnSortFinished = nullptr;
    // From here on the view keeps itself sorted. autumn is added at the end and has to move to the
    // front in the rows and the photo list alike.
    f.view->SetSortType(stText);
    f.view->Photos()->AddBitmap("autumn", QImage());
    EXPECT_EQ(Captions(*f.view), QStringList({"autumn", "beach", "garden", "holiday"}));
}

TEST_F(PhotoView, ItemsOfAFormFileBecomePhotoItems)
{
    // The reader makes components from the class names in the file, so the classes have to be
    // registered before it runs.
    RegisterPhotoViewClasses();
    // The item data is made by the list's own writer and not typed in by hand, so the test follows
    // the format the view really reads.
    TRKListItems stored(nullptr, true);
    for (const char* name : {"Intro", "Zoë"})
        stored.Add()->SetCaption(QString::fromUtf8(name));
    QString hex;
    for (const char byte : stored.WriteItemData())
        hex += QString::asprintf("%02X", uint8_t(byte));
    testsupport::TempDir dir;
    // The file is named after its root element's class, and the root object passed to the reader
    // below is of that class too.
    const auto path = dir / "TPanelControl.xfm";
    testsupport::writeFile(path, "<xform><TPanelControl Name='page'><TRKPhotoView Name='photos'>"
                                 "<Items.ItemData>" + hex.toStdString() + "</Items.ItemData>"
                                 "</TRKPhotoView></TPanelControl></xform>");
    vcl::TPanelControl page(nullptr);
    ASSERT_TRUE(formkit::ReadXMLFormFile(QString::fromStdString(path.string()), &page));
    // The view was made by the reader and is found by the name the file gives it. The cast gives
    // null if it is of another class.
    auto* view = dynamic_cast<TRKPhotoView*>(page.FindComponent("photos"));
    ASSERT_NE(view, nullptr);
    // The file holds plain list items, and loading them must create the matching photo items, or
    // the view would have rows with no photo behind them.
    ASSERT_EQ(view->Photos()->Count(), 2);
    EXPECT_EQ(Captions(*view), QStringList({"Intro", QString::fromUtf8("Zoë")}));
}

TEST_F(PhotoView, LooksAsItsReference)
{
    pvtest::ViewForm f;
    pvtest::ShowLook(f);
    const QImage look = f.view->grab().toImage();
    // The size is checked before the look, so a wrong scale is told apart from a wrong drawing. At
    // scale 2 the same scene measures 940 x 720.
    EXPECT_EQ(look.size(), QSize(470, 360));
    EXPECT_TRUE(pvtest::MatchesReference(look, "photoview"));
}

// A form whose handlers the form file binds: each tells what it heard. Its
// drop target hears the drags over the view first.
class TPhotoForm : public vcl::TForm {
    Q_OBJECT
public:
    // The form file's root element carries the same name, Form.
    TPhotoForm() { SetName("Form"); }
    // The reader finds a handler by its name through Qt's meta-object, so Q_INVOKABLE is needed,
    // and the name must be pv followed by the event's name. The stage goes into the text, so that
    // each stage can be expected separately.
    Q_INVOKABLE void pvAdvancedCustomDraw(QObject*, const QRect&, vcl::TCustomDrawStage stage, bool&)
    {
        Tell(QString("AdvancedCustomDraw %1").arg(int(stage)));
    }
    Q_INVOKABLE void pvAdvancedCustomDrawItem(QObject*, TRKListItem*, vcl::TCustomDrawState,
                                              vcl::TCustomDrawStage stage, bool&)
    {
        Tell(QString("AdvancedCustomDrawItem %1").arg(int(stage)));
    }
    Q_INVOKABLE void pvAdvancedCustomDrawSubItem(QObject*, TRKListItem*, int, vcl::TCustomDrawState,
                                                 vcl::TCustomDrawStage stage, bool&)
    {
        Tell(QString("AdvancedCustomDrawSubItem %1").arg(int(stage)));
    }
    Q_INVOKABLE void pvChange(QObject*, TRKListItem*, TItemChange) { Tell("Change"); }
    Q_INVOKABLE void pvChanging(QObject*, TRKListItem*, TItemChange, bool&) { Tell("Changing"); }
    Q_INVOKABLE void pvColumnClick(QObject*, TRKListColumn* column) { Tell("ColumnClick " + column->Caption()); }
    Q_INVOKABLE void pvColumnDragged(QObject*) { Tell("ColumnDragged"); }
    Q_INVOKABLE void pvColumnRightClick(QObject*, TRKListColumn* column, QPoint)
    {
        Tell("ColumnRightClick " + column->Caption());
    }
    // The sort takes its answer from this parameter. Comparing the captions gives the same order
    // as a sort by text.
    Q_INVOKABLE void pvCompare(QObject*, TRKListItem* a, TRKListItem* b, int, int& compare)
    {
        Tell("Compare");
        compare = QString::compare(a->Caption(), b->Caption());
    }
    Q_INVOKABLE void pvCustomDraw(QObject*, const QRect&, bool&) { Tell("CustomDraw"); }
    Q_INVOKABLE void pvCustomDrawItem(QObject*, TRKListItem*, vcl::TCustomDrawState, bool&) { Tell("CustomDrawItem"); }
    Q_INVOKABLE void pvCustomDrawSubItem(QObject*, TRKListItem*, int, vcl::TCustomDrawState, bool&)
    {
        Tell("CustomDrawSubItem");
    }
    // With owner data the view has no captions of its own and asks for them row by row. Each one
    // starts with row, which gives the typed search its letter.
    Q_INVOKABLE void pvData(QObject*, TRKListItem* item)
    {
        Tell("Data");
        item->SetCaption(QString("row %1").arg(item->Index()));
    }
    // Answers index 5 whatever is looked for. The case that uses it checks that the question was
    // asked, not that the search is right.
    Q_INVOKABLE void pvDataFind(QObject*, TItemFind, const QString&, QPoint, void*, int, TSearchDirection, bool,
                                int& index)
    {
        Tell("DataFind");
        index = 5;
    }
    Q_INVOKABLE void pvDataHint(QObject*, int, int) { Tell("DataHint"); }
    Q_INVOKABLE void pvDataStateChange(QObject*, int first, int last, TRKItemStates, TRKItemStates)
    {
        Tell(QString("DataStateChange %1-%2").arg(first).arg(last));
    }
    Q_INVOKABLE void pvDeletion(QObject*, TRKListItem* item) { Tell("Deletion " + item->Caption()); }
    Q_INVOKABLE void pvDrawItem(QObject*, TRKListItem*, const QRect&, vcl::TCustomDrawState) { Tell("DrawItem"); }
    Q_INVOKABLE void pvEdited(QObject*, TRKListItem*, QString& text) { Tell("Edited " + text); }
    Q_INVOKABLE void pvEditing(QObject*, TRKListItem*, bool&) { Tell("Editing"); }
    Q_INVOKABLE void pvGetImageIndex(QObject*, TRKListItem*) { Tell("GetImageIndex"); }
    Q_INVOKABLE void pvGetSubItemImage(QObject*, TRKListItem*, int, int&) { Tell("GetSubItemImage"); }
    // Null means that the form offers no edit control. A QLineEdit then appears in the viewport,
    // and the editing case types into that.
    Q_INVOKABLE QWidget* pvGetEditControl(QObject*)
    {
        Tell("GetEditControl");
        return nullptr;
    }
    Q_INVOKABLE void pvInfoTip(QObject*, TRKListItem*, QString&) { Tell("InfoTip"); }
    Q_INVOKABLE void pvInsert(QObject*, TRKListItem* item) { Tell("Insert " + item->Caption()); }
    Q_INVOKABLE void pvSelectItem(QObject*, TRKListItem*, bool selected) { Tell(QString("SelectItem %1").arg(selected)); }
    Q_INVOKABLE void pvEmptyLabelClick(QObject*) { Tell("EmptyLabelClick"); }
    // Accepts each file, so the dropped picture goes on to be inserted.
    Q_INVOKABLE bool pvCheckAddFile(QObject*, const std::u16string&)
    {
        Tell("CheckAddFile");
        return true;
    }
    Q_INVOKABLE void pvBeforeBuildThumb(TRKPhotoItem*, QPainter*, QRect&, bool&) { Tell("BeforeBuildThumb"); }
    Q_INVOKABLE void pvAfterBuildThumb(TRKPhotoItem*, QPainter*, const QRect&) { Tell("AfterBuildThumb"); }
    Q_INVOKABLE void pvThumbSizeChange(QObject*) { Tell("ThumbSizeChange"); }
    Q_INVOKABLE void pvOrderChange(QObject*) { Tell("OrderChange"); }
    Q_INVOKABLE void pvShowHide(QObject*) { Tell("ShowHide"); }
    // Gives the view an object that is to hear drags first. It is a member of the form, so it
    // lives as long as the form does.
    Q_INVOKABLE long pvGetDropTarget(QObject*, QObject* given, QObject*& target)
    {
        Tell(given ? "GetDropTarget given" : "GetDropTarget");
        target = &dropTarget;
        return 0;
    }
    Q_INVOKABLE void pvSortFinished(QObject*) { Tell("SortFinished"); }
    Q_INVOKABLE void pvStartDrag(QObject*) { Tell("StartDrag"); }
    Q_INVOKABLE void pvDragOver(QObject*, QObject*, const QMimeData*, int, int, vcl::TDragState, bool&)
    {
        Tell("DragOver");
    }
    Q_INVOKABLE void pvDragDrop(QObject*, QObject*, const QMimeData*, int, int) { Tell("DragDrop"); }
    Q_INVOKABLE void pvEndDrag(QObject*, bool) { Tell("EndDrag"); }

    // Hears the drags before the view does, and lets them on.
    class DropTarget : public QObject {
    public:
        explicit DropTarget(TPhotoForm* form) : form_(form) {}
        // Returning false lets the event go on. If it returned true the view would not see the
        // drag, and the drop case would add no file.
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::DragEnter)
                form_->Tell("target DragEnter");
            else if (e->type() == QEvent::Drop)
                form_->Tell("target Drop");
            return false;
        }

    private:
        TPhotoForm* form_;
    } dropTarget{this};
    // Emptied before each action, so what it holds afterwards came from that action or was still
    // under way.
    QStringList heard;

private:
    // Each text is kept once, because painting repeats its events many times. The list therefore
    // tells what was heard, not how often. DropTarget can call this although it is private, as
    // nested classes may.
    void Tell(const QString& event)
    {
        if (!heard.contains(event))
            heard << event;
    }
};

// One list drives the bindings: each name becomes an event attribute and the name of its handler.
// A name added here needs a matching pv method in TPhotoForm.
const char* const kPhotoEvents[] = {
    "AdvancedCustomDraw", "AdvancedCustomDrawItem", "AdvancedCustomDrawSubItem", "Change", "Changing",
    "ColumnClick", "ColumnDragged", "ColumnRightClick", "Compare", "CustomDraw", "CustomDrawItem",
    "CustomDrawSubItem", "Data", "DataFind", "DataHint", "DataStateChange", "Deletion", "DrawItem", "Edited",
    "Editing", "GetImageIndex", "GetSubItemImage", "GetEditControl", "InfoTip", "Insert", "SelectItem",
    "EmptyLabelClick", "CheckAddFile", "BeforeBuildThumb", "AfterBuildThumb", "ThumbSizeChange", "OrderChange",
    "ShowHide", "GetDropTarget", "SortFinished", "StartDrag", "DragOver", "DragDrop", "EndDrag"};

QByteArray PhotoFormFile()
{
    QByteArray events;
    // Change, for example, gives OnChange='pvChange'.
    for (const char* e : kPhotoEvents)
        events += QByteArray(" On") + e + "='pv" + e + "'";
    // The values differ from the defaults listed in the next test, such as HeaderHeight 30 against
    // -1 and AllocBy 12 against 0. A property that the reader passed over would therefore be
    // noticed.
    return "<?xml version=\"1.0\"?><xform><TPhotoForm Name='Form'>"
           "<TImageList Name='ilSmall'/><TImageList Name='ilStates' Width='12' Height='12'/>"
           "<TRKPhotoView Name='pv' ViewStyle='rvsReport' ThumbnailSize='ts80x60' ThumbQuality='3'"
           " ThumbBorder='False' ThumbBorderColor='255' HideLabels='True' IconMargins.Left='1'"
           " IconMargins.Top='2' IconMargins.Right='3' IconMargins.Bottom='4' CanChangeOrder='True'"
           " CanDragPhoto='True' AcceptDropFiles='True' AllocBy='12' AllowColumnResize='False'"
           " Checkboxes='True' ColLines='True' RowLines='True' ColumnClick='False' FullDrag='True'"
           " GridLines='True' RowSelect='True' GroupView='True' HeaderHeight='30'"
           " HotTrackStyles='[htHandPoint,htUnderlineHot]' IconOptions.Arrangement='iaLeft'"
           " IconOptions.AutoArrange='False' IconOptions.WrapText='False' LinesColor='65280' LinesWidth='2'"
           " NoScroll='True' OwnerDraw='True' OwnerDrawHeader='False' ProgLabelCenter='False'"
           " ProgressColumn='2' ShowAnimate='True' ShowWorkAreas='True' SmallImages='ilSmall'"
           " StateImages='ilStates' SortType='stText' MultiSelect='True' ReadOnly='True'"
           " HideSelection='True' BorderSelect='False' BorderColor='32768' BorderStyle='bsNone'"
           " FlatScrollBars='True' SysDoubleBuffered='False' HotTrack='True' ShowColumnHeaders='False'"
           " HoverTime='100' DoubleBuffered='False'" + events + ">"
           "<Columns ClassName='TRKListColumns'><Item Caption='Name' Width='160'/><Item Caption='Size'"
           " Width='80'/><Item Caption='Done' Width='80'/></Columns>"
           "<Groups ClassName='TRKListGroups'><Item Header='Pictures'/></Groups>"
           "</TRKPhotoView></TPhotoForm></xform>";
}

TEST_F(PhotoView, TheDefaultsAreThoseItPublishes)
{
    // Made without a parent and never shown, so what is read here is what the constructor left.
    TRKPhotoView made(nullptr);
    TRKCustomPhotoView& view = made;
    EXPECT_EQ(view.ViewStyle(), rvsThumbnail);
    EXPECT_EQ(view.ThumbnailSize(), ts40x30);
    EXPECT_EQ(view.ThumbQuality(), 0);
    EXPECT_TRUE(view.ThumbBorder());
    // A TColor keeps blue in its highest byte, so 0xEED4CA is red CA, green D4, blue EE. The
    // thumbnail test finds this same colour in the corner pixel.
    EXPECT_EQ(view.ThumbBorderColor(), vcl::TColor(0xEED4CA));
    EXPECT_FALSE(view.HideLabels() || view.CanChangeOrder() || view.CanDragPhoto() || view.AcceptDropFiles());
    EXPECT_EQ(view.IconMargins(), QMargins());
    EXPECT_TRUE(view.BorderSelect() && view.DoubleBuffered() && view.SysDoubleBuffered());
    EXPECT_FALSE(view.HideSelection());
    EXPECT_TRUE(view.IconOptions().AutoArrange);
    // The list view's, as it sets them.
    EXPECT_EQ(view.AllocBy(), 0);
    EXPECT_TRUE(view.AllowColumnResize() && view.ColumnClick() && view.OwnerDrawHeader() && view.ProgLabelCenter());
    EXPECT_FALSE(view.Checkboxes() || view.ColLines() || view.RowLines() || view.FullDrag() || view.GridLines());
    EXPECT_FALSE(view.RowSelect() || view.GroupView() || view.NoScroll() || view.OwnerDraw() || view.ShowAnimate());
    EXPECT_FALSE(view.ShowWorkAreas());
    EXPECT_EQ(view.HeaderHeight(), -1);
    EXPECT_EQ(view.HotTrackStyles(), 0u);
    EXPECT_EQ(view.LinesColor(), vcl::TColor(15592941));
    EXPECT_EQ(view.LinesWidth(), 1);
    EXPECT_EQ(view.ProgressColumn(), -1);
    EXPECT_EQ(view.SortType(), stNone);
    EXPECT_EQ(view.StateImages(), nullptr);
    EXPECT_EQ(view.HoverTime(), -1);
}

// The published table of the photo view (the list view's and its own),
// every event bound by name, and each event fired by what the user (or,
// where no user acts, the program) does.
TEST_F(PhotoView, AFormFileSetsItsPublishedTableAndItsEventsFireAsTheUserActs)
{
    // Needed before the file is read, since the view is created from its class name.
    RegisterPhotoViewClasses();
    TPhotoForm form;
    formkit::TXMLReader reader;
    ASSERT_TRUE(reader.LoadFromData(PhotoFormFile()));
    // The form exists already and the reader fills it in, so the handlers of this very object are
    // the ones bound.
    ASSERT_NE(reader.ReadRootComponent(&form), nullptr);
    TRKCustomPhotoView* view = dynamic_cast<TRKPhotoView*>(form.FindComponent("pv"));
    ASSERT_NE(view, nullptr);

    EXPECT_EQ(view->ViewStyle(), rvsReport);
    EXPECT_EQ(view->ThumbnailSize(), ts80x60);
    EXPECT_EQ(view->ThumbQuality(), 3);
    EXPECT_FALSE(view->ThumbBorder());
    EXPECT_EQ(view->ThumbBorderColor(), vcl::TColor(255));
    EXPECT_TRUE(view->HideLabels());
    // The file gives the margins one by one as 1, 2, 3, 4. Four different values would show two
    // sides that had been swapped.
    EXPECT_EQ(view->IconMargins(), QMargins(1, 2, 3, 4));
    EXPECT_TRUE(view->CanChangeOrder() && view->CanDragPhoto() && view->AcceptDropFiles());
    EXPECT_EQ(view->AllocBy(), 12);
    EXPECT_FALSE(view->AllowColumnResize());
    EXPECT_TRUE(view->Checkboxes());
    EXPECT_TRUE(view->ColLines() && view->RowLines());
    EXPECT_FALSE(view->ColumnClick());
    EXPECT_TRUE(view->FullDrag() && view->GridLines() && view->RowSelect() && view->GroupView());
    EXPECT_EQ(view->HeaderHeight(), 30);
    EXPECT_EQ(view->HotTrackStyles(), TListHotTrackStyles(htHandPoint | htUnderlineHot));
    // Arrangement, AutoArrange and WrapText are set by separate attributes but compared as one
    // value.
    EXPECT_EQ(view->IconOptions(), (TRKIconOptions{iaLeft, false, false}));
    EXPECT_EQ(view->LinesColor(), vcl::TColor(65280));
    EXPECT_EQ(view->LinesWidth(), 2);
    EXPECT_TRUE(view->NoScroll());
    EXPECT_TRUE(view->OwnerDraw());
    EXPECT_FALSE(view->OwnerDrawHeader());
    EXPECT_FALSE(view->ProgLabelCenter());
    EXPECT_EQ(view->ProgressColumn(), 2);
    EXPECT_TRUE(view->ShowAnimate() && view->ShowWorkAreas());
    // The file names the image lists by their component names, and the view must end up with the
    // very objects the form owns.
    EXPECT_EQ(view->SmallImages(), form.FindComponent("ilSmall"));
    EXPECT_EQ(view->StateImages(), form.FindComponent("ilStates"));
    EXPECT_EQ(view->SortType(), stText);
    EXPECT_TRUE(view->MultiSelect() && view->ReadOnly() && view->HideSelection() && view->HotTrack());
    EXPECT_FALSE(view->BorderSelect() || view->BorderSingle() || view->SysDoubleBuffered());
    EXPECT_FALSE(view->ShowColumnHeaders() || view->DoubleBuffered());
    EXPECT_TRUE(view->FlatScrollBars());
    EXPECT_EQ(view->BorderColor(), vcl::TColor(32768));
    EXPECT_EQ(view->HoverTime(), 100);
    ASSERT_EQ(view->Columns()->Count(), 3);
    EXPECT_EQ(view->Column(0)->Width(), 160);
    ASSERT_EQ(view->Groups()->Count(), 1);
    EXPECT_EQ(view->Groups()->Items(0)->Header(), "Pictures");
    EXPECT_TRUE(view->OnEmptyLabelClick) << "bound (nothing fires it)";

    // The view as the actions need it.
    view->SetNoScroll(false);
    // The file turned on settings that the actions below cannot do with. They are put back one at
    // a time, after the check that they were read.
    view->SetShowAnimate(false);
    view->SetGroupView(false);
    // The header has to be visible and clickable for the three column cases, and the file had both
    // turned off.
    view->SetShowColumnHeaders(true);
    view->SetColumnClick(true);
    view->SetHotTrack(false);
    view->SetCheckboxes(false);
    view->SetProgressColumn(-1);
    // Editing and the drawing of captions need labels, which the file had hidden.
    view->SetHideLabels(false);
    for (int i = 0; i < 4; ++i) {
        view->Photos()->AddFile(QString("p%1").arg(i), Files::Get().Picture(i));
        // Without a sub-item text the report would have nothing in its second column to raise the
        // sub-item events for.
        view->Items()->Item(i)->SubItems().Add("12 KB");
    }
    view->SetBounds(0, 0, 460, 300);
    const std::filesystem::path dropped = Files::Get().Dir() / "a dropped picture.png";
    // A copy left from before is overwritten, because copy_file would otherwise throw.
    std::filesystem::copy_file(std::filesystem::path(Files::Get().Picture(5)), dropped,
                               std::filesystem::copy_options::overwrite_existing);
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdU16String(dropped.u16string()))});
    // Holds the drag's data for as long as the cases run. The actions reach it by reference, so it
    // has to be declared outside them.
    std::unique_ptr<QMimeData> own;
    QHeaderView* header = view->Header();
    // Worked out at each call and not once, because the columns change places during the cases.
    auto section = [&](int i) {
        return QPoint(header->sectionViewportPosition(i) + header->sectionSize(i) / 2, header->height() / 2);
    };
    auto row = [&](int i) { return view->ItemView()->visualRect(view->ItemView()->model()->index(i, 0)).center(); };
    // The editor exists only while an item is being edited, so it is looked up when needed. The
    // answer is null at other times.
    auto editor = [&] { return view->Viewport()->findChild<QLineEdit*>(); };

    // The cases run in this order and build on one another: F2 opens the editor that the next case
    // types into, and the later ones need the style the earlier ones set. The expected texts are
    // those that must be heard, and others may come as well.
    const struct {
        const char* action;
        std::function<void()> act;
        QStringList heard;
    } cases[] = {
        {"show (owner drawn)",
         [&] {
             // The view is still owner drawn here, as the file asks, so DrawItem is heard and not
             // the custom draw events for items.
             form.SetBounds(40, 40, 460, 300);
             form.Show();
             ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
         },
         {"GetDropTarget", "CustomDraw", "AdvancedCustomDraw 0", "DrawItem", "AdvancedCustomDraw 1"}},
        {"drawn by the view", [&] { view->SetOwnerDraw(false); },
         {"CustomDrawItem", "AdvancedCustomDrawItem 0", "AdvancedCustomDrawItem 1", "CustomDrawSubItem",
          "AdvancedCustomDrawSubItem 0", "GetImageIndex", "GetSubItemImage"}},
        {"click the second item", [&] { QTest::mouseClick(view->Viewport(), Qt::LeftButton, {}, row(1)); },
         {"Changing", "Change", "SelectItem 1"}},
        {"click a column", [&] { QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, section(1)); },
         {"ColumnClick Size"}},
        {"right-click a column (the menu request it makes)",
         [&] {
             // The event is sent straight to the header, with the same point given in its own and
             // in screen coordinates.
             QContextMenuEvent menu(QContextMenuEvent::Mouse, section(0), header->viewport()->mapToGlobal(section(0)));
             QApplication::sendEvent(header->viewport(), &menu);
         },
         {"ColumnRightClick Name"}},
        {"drag a column to the end",
         [&] {
             const QPoint from = section(0), to = section(2);
             QTest::mousePress(header->viewport(), Qt::LeftButton, {}, from);
             // Eight moves, the last of which lands exactly on the target, so the header sees a
             // drag and not one jump.
             for (int step = 1; step <= 8; ++step)
                 QTest::mouseMove(header->viewport(), from + (to - from) * step / 8);
             QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, to);
         },
         {"ColumnDragged"}},
        {"rest on an item",
         [&] {
             // Resting the mouse is stood in for by the tooltip request that Qt would send after a
             // delay.
             QHelpEvent help(QEvent::ToolTip, row(2), view->Viewport()->mapToGlobal(row(2)));
             QApplication::sendEvent(view->Viewport(), &help);
         },
         {"InfoTip"}},
        {"F2",
         [&] {
             // The file made the view read-only, and F2 opens no editor until that is lifted. The
             // key goes to the item view, so this must have the focus.
             view->SetReadOnly(false);
             view->ItemView()->setFocus();
             QTest::keyClick(view->ItemView(), Qt::Key_F2);
         },
         {"GetEditControl", "Editing"}},
        {"type and Enter",
         [&] { ASSERT_TRUE(testsupport::editInPlace(editor, "beach")); },
         {"Edited beach"}},
        {"drop a file", [&] { ASSERT_TRUE(pvtest::DragAndDrop(*view, files, QPoint(60, 120))); },
         {"target DragEnter", "target Drop", "CheckAddFile", "Insert a dropped picture.png", "Compare",
          "SortFinished"}},
        {"the thumbnail style", [&] { view->SetViewStyle(rvsThumbnail); }, {"BeforeBuildThumb", "AfterBuildThumb"}},
        {"drag an item to another place",
         [&] {
             // Single selection makes sure that the drag carries one item, whatever the earlier
             // cases left selected.
             view->SetMultiSelect(false);
             QWidget* vp = view->Viewport();
             const QPoint at = pvtest::ToViewport(*view, pvtest::RowPoint(*view, 0));
             QTest::mousePress(vp, Qt::LeftButton, {}, at);
             QTest::mouseMove(vp, at + QPoint(QApplication::startDragDistance() + 5, 0));
             QTest::mouseMove(vp, at + QPoint(QApplication::startDragDistance() + 12, 0));
             // The release goes to the form, as in a real drag the view does not get it.
             QTest::mouseRelease(&form, Qt::LeftButton, {}, QPoint(1, 1));
             // Taken after the gesture, when the pressed item is the selection that the data
             // describes.
             own.reset(view->DragData());
             ASSERT_TRUE(pvtest::DragAndDrop(*view, *own, pvtest::RowPoint(*view, 3, 12)));
         },
         {"StartDrag", "DragOver", "DragDrop", "OrderChange", "EndDrag"}},
        {"another size", [&] { view->SetThumbnailSize(ts120x90); }, {"ThumbSizeChange"}},
        {"hide", [&] { view->SetVisible(false); }, {"ShowHide"}},
        {"show again", [&] { view->SetVisible(true); }, {"ShowHide"}},
        {"delete an item",
         [&] {
             // The drop, the sort and the drag have changed the order by now, so p2 is looked for
             // by its caption and not by an index.
             for (int i = 0; i < view->Photos()->Count(); ++i)
                 if (view->Photos()->Item(i)->Caption() == "p2")
                     view->Photos()->Delete(i);
         },
         {"Deletion p2"}},
        {"owner data", [&] {
             // The report style comes first, since the cases that follow click on rows and type in
             // that style.
             view->SetViewStyle(rvsReport);
             view->SetOwnerData(true);
         },
         {"Data", "DataHint"}},
        {"type to find",
         [&] {
             view->ItemView()->setFocus();
             // The key has to start a search in the rows. With owner data the view cannot search
             // by itself and asks the form.
             QTest::keyClicks(view->ItemView(), "r");
         },
         {"DataFind"}},
        {"select a range",
         [&] {
             // Turned on again because the drag case had turned it off.
             view->SetMultiSelect(true);
             QTest::mouseClick(view->Viewport(), Qt::LeftButton, {}, row(1));
             // The first click selects row 1 and the shift click extends the selection to row 4.
             // Row 1 was selected already, so the change reported is 2-4 and not 1-4.
             QTest::mouseClick(view->Viewport(), Qt::LeftButton, Qt::ShiftModifier, row(4));
         },
         {"DataStateChange 2-4"}},
    };
    for (const auto& c : cases) {
        // Emptied before the action, so that an event from an earlier case cannot satisfy this
        // one.
        form.heard.clear();
        c.act();
        // Painting, thumbnails and sorting come later, through the event loop, so each text is
        // waited for and not merely looked up. The order in which they come does not matter.
        for (const QString& event : c.heard)
            EXPECT_TRUE(testsupport::pumpUntil([&] { return form.heard.contains(event); }))
                << c.action << ": " << event.toStdString() << " in " << form.heard.join(", ").toStdString();
    }
    // The file set AllocBy to 12. The photos added before no longer count once the owner supplies
    // the rows.
    EXPECT_EQ(view->Items()->Count(), 12) << "owner data: AllocBy items";
    EXPECT_EQ(form.heard.filter("EmptyLabelClick").size(), 0);
}

} // namespace

#include "PhotoViewTest.moc"
