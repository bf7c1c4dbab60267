// The photo view in a form: thumbnails built on the loader appear as the
// view shows its rows; the missing file shows the error placeholder;
// clearing and destroying while the loader waits; reordering by drags and
// dropping files; the look against its reference.
#include "PhotoViewTestSupport.h"
#include "XMLReader.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QScrollBar>
#include <QTest>
#include <QUrl>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using pvtest::Files;

class PhotoView : public ::testing::Test {
protected:
    void SetUp() override { pvtest::UseDefaultSkin(); }
};

QImage DecorationOf(TRKCustomPhotoView& view, int index)
{
    const QVariant v = view.ItemView()->model()->index(index, 0).data(Qt::DecorationRole);
    return v.value<QPixmap>().toImage();
}

QStringList Captions(TRKCustomPhotoView& view)
{
    QStringList captions;
    for (int i = 0; i < view.Photos()->Count(); ++i) {
        EXPECT_EQ(view.Items()->Item(i), view.RowOf(view.Photos()->Item(i))) << "row order at " << i;
        captions << view.Photos()->Item(i)->Caption();
    }
    return captions;
}

TEST_F(PhotoView, ThumbnailsBuiltOnTheLoaderAppearAsTheViewShowsItsRows)
{
    pvtest::ViewForm f;
    TRKPhotoList& photos = *f.view->Photos();
    TRKPhotoItem* missing = photos.AddFile("gone", Files::Get().Missing());
    TRKPhotoItem* video = photos.AddFile("clip", Files::Get().Video());
    for (int i = 0; i < Files::kPictures; ++i)
        photos.AddFile(QString("p%1").arg(i), Files::Get().Picture(i));
    ASSERT_EQ(f.view->Items()->Count(), Files::kPictures + 2);
    EXPECT_EQ(f.view->ThumbBox(), QSize(42, 42));
    EXPECT_EQ(f.view->ItemSpacing(), QSize(42 + 17, 42 + 34));

    f.Show(600, 400);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return pvtest::VisibleRowsBuilt(*f.view); }, 60s));

    // The missing file shows the error placeholder, the clip its file icon.
    EXPECT_EQ(missing->ImageIndex(), 0);
    EXPECT_TRUE(missing->LoadFailed);
    EXPECT_EQ(DecorationOf(*f.view, 0), photos.Images().Image(0).convertToFormat(DecorationOf(*f.view, 0).format()));
    EXPECT_GE(video->ImageIndex(), 2);
    EXPECT_TRUE(video->Built);

    // Only the rows shown were asked for; each shows its own thumbnail.
    int built = 0;
    for (int i = 2; i < photos.Count(); ++i) {
        TRKPhotoItem* photo = photos.Item(i);
        if (photo->ImageIndex() < 2)
            continue;
        ++built;
        const QImage shown = DecorationOf(*f.view, i);
        ASSERT_EQ(shown.size(), QSize(42, 42)) << i;
        EXPECT_EQ(shown.pixelColor(0, 0), QColor(0xCA, 0xD4, 0xEE)) << i;
        const QColor field = shown.pixelColor(4, 21);
        EXPECT_NEAR(field.hue(), Files::ColourOf(i - 2).hue(), 8) << i;
    }
    EXPECT_GT(built, 20);
    EXPECT_LT(built, Files::kPictures);

    // Scrolled to the end, the last rows get theirs.
    f.view->ItemView()->scrollToBottom();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return pvtest::VisibleRowsBuilt(*f.view); }, 60s));
    EXPECT_GE(photos.Item(photos.Count() - 1)->ImageIndex(), 2);

    // Clear keeps the error placeholder only.
    photos.Clear();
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
        f->view->OnBeforeBuildThumb = [&](TRKPhotoItem*, QPainter*, QRect&, bool&) { ++events; };
        for (int i = 0; i < 40; ++i)
            f->view->Photos()->AddFile(QString("p%1").arg(i), Files::Get().Picture((i + round) % Files::kPictures));
        f->Show(300, 200);
        ASSERT_TRUE(testsupport::pumpUntil([&] { return events >= 1 + round % 3; }, 20s)) << round;
        // From here on, not before: how long the loader takes to get going
        // is the machine's speed, not a hang.
        const auto roundStart = std::chrono::steady_clock::now();
        if (round % 2 == 0) {
            // Cleared while the loader waits for its next event's call.
            f->view->Photos()->Clear();
            EXPECT_FALSE(f->view->Photos()->HasLoader());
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
    ASSERT_TRUE(testsupport::pumpUntil([&] { return pvtest::VisibleRowsBuilt(*f->view); }));
    const auto idleStart = std::chrono::steady_clock::now();
    f.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - idleStart, 2s);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 120s);
}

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
        f.view->SetCanChangeOrder(true);
        f.view->OnOrderChange = [this](QObject*) { ++orderChanges; };
        f.view->OnDragDrop = [this](QObject*, QObject*, const QMimeData*, int, int) { ++drops; };
        f.view->OnStartDrag = [this](QObject*) { ++starts; };
        f.Show(600, 200);
    }

    // Presses on the row, drags past the threshold and lets go: the view
    // starts a drag of its selection (which ends at once offscreen); answers
    // the data such a drag carries.
    QMimeData* Gesture(int index)
    {
        const int before = starts;
        QWidget* vp = f.view->Viewport();
        const QPoint at = pvtest::ToViewport(*f.view, pvtest::RowPoint(*f.view, index));
        QTest::mousePress(vp, Qt::LeftButton, {}, at);
        QTest::mouseMove(vp, at + QPoint(QApplication::startDragDistance() + 5, 0));
        QTest::mouseMove(vp, at + QPoint(QApplication::startDragDistance() + 12, 0));
        // The drag takes the release (it ends elsewhere).
        QTest::mouseRelease(f.form.get(), Qt::LeftButton, {}, QPoint(1, 1));
        EXPECT_EQ(starts, before + 1) << "no drag started";
        data.reset(f.view->DragData());
        return data.get();
    }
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
    EXPECT_TRUE(f.view->Items()->Item(1)->Selected());
    ASSERT_TRUE(pvtest::DragAndDrop(*f.view, *drag, After(3), false));
    EXPECT_EQ(f.view->InsertMarkIndex(), 3);
    EXPECT_TRUE(f.view->InsertMarkAfter());
    // The photo view's mark is red, whatever the selection colour.
    const QImage look = f.view->Viewport()->grab().toImage();
    const QPoint mid = f.view->InsertMarkRect().translated(-f.view->Viewport()->mapTo(f.view, QPoint())).center();
    EXPECT_EQ(look.pixelColor(mid * look.devicePixelRatio()), QColor(Qt::red));
    QDragLeaveEvent leave;
    QApplication::sendEvent(f.view->Viewport(), &leave);
    EXPECT_EQ(f.view->InsertMarkIndex(), -1);
    ASSERT_TRUE(pvtest::DragAndDrop(*f.view, *drag, After(3)));
    EXPECT_EQ(Captions(*f.view), QStringList({"i0", "i2", "i3", "i1", "i4", "i5"}));
    EXPECT_TRUE(f.view->Items()->Item(3)->Selected());
    EXPECT_TRUE(f.view->Items()->Item(3)->Focused());
    EXPECT_EQ(f.view->GetSelCount(), 1);
    EXPECT_EQ(f.view->InsertMarkIndex(), -1);
    EXPECT_EQ(orderChanges, 1);
    EXPECT_EQ(drops, 1);

    // Index 3 dropped with the mark before index 1 goes to index 1.
    drag = Gesture(3);
    ASSERT_TRUE(pvtest::DragAndDrop(*f.view, *drag, Before(1)));
    EXPECT_EQ(Captions(*f.view), QStringList({"i0", "i1", "i2", "i3", "i4", "i5"}));
    EXPECT_TRUE(f.view->Items()->Item(1)->Selected());
    EXPECT_TRUE(f.view->Items()->Item(1)->Focused());

    // Past the last item: after it, to the end.
    drag = Gesture(1);
    const QRect last = f.view->ItemRect(f.view->Items()->Item(5), drBounds);
    ASSERT_TRUE(pvtest::DragAndDrop(*f.view, *drag, QPoint(last.right() + 40, last.center().y())));
    EXPECT_EQ(Captions(*f.view), QStringList({"i0", "i2", "i3", "i4", "i5", "i1"}));
    EXPECT_TRUE(f.view->Items()->Item(5)->Selected());
    EXPECT_EQ(orderChanges, 3);
}

TEST_F(PhotoViewDrag, SeveralSelectedItemsMoveTogetherAndAllSelectedMoveNothing)
{
    f.view->SetMultiSelect(true);
    f.view->Items()->Item(0)->SetSelected(true);
    f.view->Items()->Item(2)->SetSelected(true);
    // Dragging a selected item keeps the selection.
    QMimeData* drag = Gesture(2);
    ASSERT_EQ(f.view->GetSelCount(), 2);
    ASSERT_TRUE(pvtest::DragAndDrop(*f.view, *drag, After(4)));
    EXPECT_EQ(Captions(*f.view), QStringList({"i1", "i3", "i4", "i0", "i2", "i5"}));
    EXPECT_EQ(orderChanges, 1);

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
    f.view->SetCanDragPhoto(true);
    QMimeData* drag = Gesture(1);
    EXPECT_FALSE(pvtest::DragAndDrop(*f.view, *drag, After(3)));
    QMimeData text;
    text.setText("words");
    EXPECT_FALSE(pvtest::DragAndDrop(*f.view, text, After(3)));
    EXPECT_EQ(Captions(*f.view), QStringList({"i0", "i1", "i2", "i3", "i4", "i5"}));
    EXPECT_EQ(orderChanges, 0);
}

TEST_F(PhotoView, DroppedFilesWithUnicodeNamesAreAddedAndShown)
{
    const std::filesystem::path dir = Files::Get().Dir() / "Dropped ünïcødé";
    std::filesystem::create_directories(dir);
    const QString picture = QString::fromStdU16String((dir / u"Фото 写真 ①.png").u16string());
    const QString text = QString::fromStdU16String((dir / u"Notiz ß.txt").u16string());
    ASSERT_TRUE(QFile::copy(QString::fromStdU16String(Files::Get().Picture(4)), picture));
    testsupport::writeFile(std::filesystem::path(text.toStdU16String()), "not a picture");

    pvtest::ViewForm f;
    std::vector<std::u16string> asked;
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
    f.view->SetAcceptDropFiles(true);
    ASSERT_TRUE(pvtest::DragAndDrop(*f.view, files, QPoint(50, 50)));

    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], picture.toStdU16String());
    ASSERT_EQ(f.view->Photos()->Count(), 1);
    TRKPhotoItem* photo = f.view->Photos()->Item(0);
    EXPECT_EQ(photo->Caption(), QString::fromStdU16String(u"Фото 写真 ①.png"));
    EXPECT_EQ(photo->FileName(), picture.toStdU16String());
    EXPECT_EQ(f.view->Items()->Item(0)->Caption(), photo->Caption());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return photo->ImageIndex() >= 2; }));
    EXPECT_TRUE(photo->Built);
    EXPECT_NEAR(DecorationOf(*f.view, 0).pixelColor(4, 21).hue(), Files::ColourOf(4).hue(), 8);
}

TEST_F(PhotoView, SettingsChangeTheBoxAndRebuild)
{
    pvtest::ViewForm f;
    int sizeChanges = 0;
    f.view->OnThumbSizeChange = [&](QObject*) { ++sizeChanges; };
    for (int i = 0; i < 4; ++i)
        f.view->Photos()->AddFile(QString("p%1").arg(i), Files::Get().Picture(i));
    f.Show(500, 300);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return pvtest::VisibleRowsBuilt(*f.view); }));

    f.view->SetThumbBorder(false);
    EXPECT_EQ(f.view->ThumbBox(), QSize(40, 40));
    EXPECT_EQ(f.view->Photos()->Item(0)->ImageIndex(), -1); // a full rebuild
    ASSERT_TRUE(testsupport::pumpUntil([&] { return pvtest::VisibleRowsBuilt(*f.view); }));
    EXPECT_EQ(DecorationOf(*f.view, 0).size(), QSize(40, 40));

    f.view->SetThumbnailSize(TThumbnailSize(9)); // past the last: custom
    EXPECT_EQ(f.view->ThumbnailSize(), tsCustom);
    EXPECT_EQ(sizeChanges, 1);
    // No custom size yet: no box, no thumbnails.
    EXPECT_FALSE(f.view->ThumbSettings().HasBox());
    QApplication::processEvents();
    EXPECT_FALSE(f.view->Photos()->HasLoader());
    f.view->SetCustomThumbWidth(64);
    f.view->SetCustomThumbHeight(48);
    EXPECT_EQ(f.view->ItemSpacing(), QSize(64 + 17, 48 + 34));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return pvtest::VisibleRowsBuilt(*f.view); }));
    EXPECT_EQ(DecorationOf(*f.view, 0).size(), QSize(64, 48));

    f.view->SetThumbQuality(8);
    EXPECT_EQ(f.view->ThumbQuality(), 0);

    // Hidden labels: the rows show no caption; the photo items keep theirs.
    f.view->SetHideLabels(true);
    EXPECT_EQ(f.view->ItemView()->model()->index(1, 0).data(Qt::DisplayRole).toString(), QString());
    EXPECT_EQ(f.view->Photos()->Item(1)->Caption(), "p1");
    f.view->SetHideLabels(false);
    EXPECT_EQ(f.view->ItemView()->model()->index(1, 0).data(Qt::DisplayRole).toString(), "p1");

    // Other styles show the file-type icon.
    f.view->SetViewStyle(rvsReport);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return f.view->Photos()->Item(0)->ListImageIndex() >= 0; }));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !DecorationOf(*f.view, 0).isNull(); }));
    EXPECT_EQ(DecorationOf(*f.view, 0).size(), QSize(16, 16));
}

TEST_F(PhotoView, TheListViewsOwnOperationsKeepThePhotoItemsInStep)
{
    pvtest::ViewForm f;
    int showHide = 0;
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
    f.view->DeleteSelected();
    EXPECT_EQ(Captions(*f.view), QStringList({"p0", "p2", "p4"}));
    f.view->Items()->Delete(0);
    EXPECT_EQ(Captions(*f.view), QStringList({"p2", "p4"}));

    // Moved by the photo list, the rows follow.
    f.view->Photos()->Move(0, 1);
    EXPECT_EQ(Captions(*f.view), QStringList({"p4", "p2"}));

    f.view->Hide();
    f.view->Show();
    EXPECT_EQ(showHide, 2);

    f.view->Items()->Clear();
    EXPECT_EQ(f.view->Photos()->Count(), 0);
}

TEST_F(PhotoView, ASortPutsThePhotoListInTheViewsOrderAndSaysSoWhenDone)
{
    pvtest::ViewForm f;
    int finished = 0;
    f.view->OnSortFinished = [&](QObject* sender) {
        EXPECT_EQ(sender, f.view);
        EXPECT_EQ(Captions(*f.view), QStringList({"beach", "garden", "holiday"})) << "in order when told";
        ++finished;
    };
    for (const char* name : {"holiday", "beach", "garden"})
        f.view->Photos()->AddBitmap(name, QImage());
    f.Show(300, 200);
    f.view->AlphaSort();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(f.view->Photos()->Item(0)->Caption(), "beach");

    // Sorted by text, a new item takes its place in both.
    f.view->OnSortFinished = nullptr;
    f.view->SetSortType(stText);
    f.view->Photos()->AddBitmap("autumn", QImage());
    EXPECT_EQ(Captions(*f.view), QStringList({"autumn", "beach", "garden", "holiday"}));
}

TEST_F(PhotoView, ItemsOfAFormFileBecomePhotoItems)
{
    RegisterPhotoViewClasses();
    TRKListItems stored(nullptr, true);
    for (const char* name : {"Intro", "Zoë"})
        stored.Add()->SetCaption(QString::fromUtf8(name));
    QString hex;
    for (const char byte : stored.WriteItemData())
        hex += QString::asprintf("%02X", uint8_t(byte));
    testsupport::TempDir dir;
    const auto path = dir / "TPanelControl.xfm";
    testsupport::writeFile(path, "<xform><TPanelControl Name='page'><TRKPhotoView Name='photos'>"
                                 "<Items.ItemData>" + hex.toStdString() + "</Items.ItemData>"
                                 "</TRKPhotoView></TPanelControl></xform>");
    vcl::TPanelControl page(nullptr);
    ASSERT_TRUE(formkit::ReadXMLFormFile(QString::fromStdString(path.string()), &page));
    auto* view = dynamic_cast<TRKPhotoView*>(page.FindComponent("photos"));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->Photos()->Count(), 2);
    EXPECT_EQ(Captions(*view), QStringList({"Intro", QString::fromUtf8("Zoë")}));
}

TEST_F(PhotoView, LooksAsItsReference)
{
    pvtest::ViewForm f;
    pvtest::ShowLook(f);
    const QImage look = f.view->grab().toImage();
    EXPECT_EQ(look.size(), QSize(470, 360));
    EXPECT_TRUE(pvtest::MatchesReference(look, "photoview"));
}

TEST_F(PhotoView, IsRegisteredForFormFiles)
{
    RegisterPhotoViewClasses();
    std::unique_ptr<vcl::TComponent> made(vcl::CreateComponent("TRKPhotoView", nullptr));
    TRKCustomPhotoView* view = dynamic_cast<TRKPhotoView*>(made.get());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->setProperty("ViewStyle", "rvsReport"));
    EXPECT_EQ(view->ViewStyle(), rvsReport);
    EXPECT_TRUE(view->setProperty("ThumbnailSize", "ts160x120"));
    EXPECT_EQ(view->ThumbnailSize(), ts160x120);
    EXPECT_TRUE(view->setProperty("IconMarginLeft", 3));
    EXPECT_EQ(view->IconMargins().left(), 3);
}

} // namespace
