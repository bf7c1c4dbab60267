// The photo list with its thumbnail loader on real files: 200 generated
// pictures, a missing file and a short video clip; batching on the injected
// tick clock; the idle end; stopping the loader while it waits for the GUI
// thread, from outside and from inside its own thumbnail events.
#include "PhotoList.h"
#include "Services.h"
#include "TestSupport.h"
#include "HeldFile.h"

#include <QApplication>
#include <QProcess>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The tick clock the loader times its builds with; each read moves it on by
// the step. Counts reads by thread.
class TestClock : public vcl::PlatformServices {
public:
    // The new value is returned, so with a step of 300 the first two reads give 1300 and 1600, a
    // build of 300 ms. With the step left at 0 each read gives 1000 and builds seem to take no
    // time.
    DWORD TickCount() override
    {
        if (QThread::currentThread() == qApp->thread())
            ++guiReads;
        else
            ++workerReads;
        return now += step;
    }
    // Atomic, because the loader reads the clock on its own thread while the test sets the step
    // and reads the counters on the GUI thread.
    std::atomic<DWORD> now{1000};
    std::atomic<DWORD> step{0};
    std::atomic<int> guiReads{0};
    std::atomic<int> workerReads{0};
};

// Stands in for the view: it hands the list its settings, counts what the list reports and passes
// the two thumbnail events on to handlers a test may set.
class TestSite : public IPhotoViewSite {
public:
    TThumbSettings ThumbSettings() const override { return settings; }
    int ItemsPerLine() const override { return itemsPerLine; }
    void PhotoItemAdded(TRKPhotoItem*) override { ++added; }
    void PhotoItemRemoved(TRKPhotoItem*) override { ++removed; }
    void PhotoItemChanged(TRKPhotoItem*) override { ++changed; }
    void PhotoViewInvalidate() override { ++invalidated; }
    void BeforeBuildThumb(TRKPhotoItem* item, QPainter* canvas, QRect& rect, bool& defaultDraw) override
    {
        // The loader builds on its own thread but must raise this event on the GUI thread, where
        // handlers may touch the list.
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        // Calling an empty std::function throws, so a test that sets no handler must be passed
        // over here.
        if (before)
            before(item, canvas, rect, defaultDraw);
    }
    void AfterBuildThumb(TRKPhotoItem* item, QPainter*, const QRect&) override
    {
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        ++afterEvents;
        if (after)
            after(item);
    }

    // Tests change these fields directly, and the list sees the change at its next call of
    // ThumbSettings. No notice is sent, so a change has to come before the request that depends on
    // it.
    TThumbSettings settings;
    int itemsPerLine = 10;
    int added = 0, removed = 0, changed = 0, invalidated = 0, afterEvents = 0;
    std::function<void(TRKPhotoItem*, QPainter*, QRect&, bool&)> before;
    std::function<void(TRKPhotoItem*)> after;
};

// The colour follows from the index, so a test can work out what a thumbnail should show without
// opening the file. Index 100 gives hue 700 % 360 = 340 and value 80 + 100 = 180.
QColor ColourOf(int i) { return QColor::fromHsv((i * 7) % 360, 200, 80 + i % 150); }

// The files every test uses, written once.
class Files {
public:
    // The local static is built at the first call and shared by later tests of the same run, so
    // the pictures and the clip are made once. Tests must leave these files as they are.
    static Files& Get()
    {
        static Files files;
        return files;
    }
    std::u16string Picture(int i) const { return (dir.path() / Name(i)).u16string(); }
    // The constructor does not write this name, which is what makes the file a missing one.
    std::u16string Missing() const { return (dir.path() / "gone.png").u16string(); }
    std::u16string Video() const { return (dir.path() / "clip.mpg").u16string(); }
    static constexpr int kPictures = 200;

private:
    Files()
    {
        for (int i = 0; i < kPictures; ++i) {
            // Widths run from 24 to 40 and heights from 18 to 28, so each picture fits the default
            // 40 x 40 box without being reduced.
            QImage image(24 + i % 17, 18 + i % 11, QImage::Format_RGB32);
            image.fill(ColourOf(i));
            // Quality 100 keeps the JPEG half of the pictures close to their fill colour, which
            // the tests compare within a small tolerance.
            image.save(QString::fromStdString((dir.path() / Name(i)).string()), nullptr, 100);
        }
        // The tests need ffmpeg on the search path. 0.2 seconds at 25 frames a second make a clip
        // of 5 frames. The call waits for the program to end and gives a negative result if it
        // cannot be started.
        const int rc = QProcess::execute("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                                    "testsrc=size=64x48:rate=25", "-t", "0.2",
                                                    QString::fromStdString((dir.path() / "clip.mpg").string())});
        // EXPECT and not ASSERT: a fatal assertion returns from the function, which a constructor
        // does not allow.
        EXPECT_EQ(rc, 0);
    }
    // Even numbers are PNG and odd ones JPEG. The test of the system icon indexes relies on this
    // when it compares items 0, 1 and 2.
    static std::string Name(int i) { return "picture" + std::to_string(i) + (i % 2 ? ".jpg" : ".png"); }
    testsupport::TempDir dir;
};

class ThumbLoader : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock = std::make_shared<TestClock>();
        // The clock is put in place before the list exists, so a loader cannot start with another
        // one.
        services = std::make_unique<vcl::ScopedServices>(clock);
        list = std::make_unique<TRKPhotoList>(&site);
    }
    void TearDown() override
    {
        // The list goes first, because its loader may still be reading the clock on its own
        // thread. Only then are the services taken away.
        list.reset();
        services.reset();
    }

    void AddPictures(int count)
    {
        for (int i = 0; i < count; ++i)
            list->AddFile(QString("p%1").arg(i), Files::Get().Picture(i));
    }
    void RequestAll()
    {
        for (int i = 0; i < list->Count(); ++i)
            list->RequestThumbnail(list->Item(i), true);
    }
    bool AllBuilt() const
    {
        // -1 means no picture yet. Index 0, the error placeholder, counts as built, so a missing
        // file does not keep this waiting. An empty list answers true.
        for (int i = 0; i < list->Count(); ++i) {
            if (list->Item(i)->ImageIndex() == -1)
                return false;
        }
        return true;
    }

    std::shared_ptr<TestClock> clock;
    std::unique_ptr<vcl::ScopedServices> services;
    // Declared before the list, which holds its address, so that it is destroyed after it.
    TestSite site;
    std::unique_ptr<TRKPhotoList> list;
};

} // namespace

TEST_F(ThumbLoader, BuildsEveryThumbnailOnTheWorkerInRowBatches)
{
    AddPictures(Files::kPictures);
    TRKPhotoItem* missing = list->AddFile("gone", Files::Get().Missing());
    TRKPhotoItem* video = list->AddFile("clip", Files::Get().Video());
    EXPECT_EQ(list->Images().Count(), 2); // the two placeholders, made with the first item
    RequestAll();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return AllBuilt(); }, 60s));

    for (int i = 0; i < Files::kPictures; ++i) {
        const TRKPhotoItem* item = list->Item(i);
        // Entries 0 and 1 are the placeholders, so an item with a thumbnail of its own has an
        // index of 2 or more.
        ASSERT_GE(item->ImageIndex(), 2) << i;
        EXPECT_TRUE(item->Built) << i;
        const QImage& thumb = list->Images().Image(item->ImageIndex());
        EXPECT_EQ(thumb.size(), QSize(42, 42));
        // The picture is drawn centred, the frame around the box.
        const QColor centre = thumb.pixelColor(21, 21);
        // The tolerance of 12 is for the JPEG files, whose colours come back slightly changed.
        EXPECT_NEAR(centre.red(), ColourOf(i).red(), 12) << i;
        EXPECT_NEAR(centre.green(), ColourOf(i).green(), 12) << i;
        EXPECT_EQ(thumb.pixelColor(0, 0), site.settings.BorderColor);
    }
    // The missing file shows the error placeholder; the video its file icon.
    EXPECT_EQ(missing->ImageIndex(), 0);
    EXPECT_TRUE(missing->LoadFailed);
    EXPECT_GE(video->ImageIndex(), 2);
    EXPECT_TRUE(video->Built);
    EXPECT_FALSE(video->LoadFailed);
    ASSERT_TRUE(list->HasLoader());
    // The clip is the one item that needed a file icon. The missing file takes the error
    // placeholder instead and renders nothing.
    EXPECT_EQ(list->Loader()->IconRenders(), 1);
    // Two placeholders, 200 pictures and the clip's icon make 203. The missing file adds no entry,
    // because it shares entry 0.
    EXPECT_EQ(list->Images().Count(), 2 + Files::kPictures + 1);
    EXPECT_EQ(list->ItemPicture(*missing, true), list->Images().Image(0));
    EXPECT_EQ(list->ItemPicture(*video, true), list->Images().Image(video->ImageIndex()));

    // Timed on the worker only, twice per item.
    EXPECT_EQ(clock->guiReads, 0);
    // One read before and one after each build: 202 items give 404 reads, and the missing file and
    // the clip are timed like the rest.
    EXPECT_EQ(clock->workerReads, 2 * list->Count());
    // Quick builds: one redraw of the whole view per row of 10, none per item.
    EXPECT_EQ(site.changed, 0);
    // 202 / 10 is 20, so between 20 and 23 redraws are accepted. The last two items do not fill a
    // row, and their redraw comes on top of the 20.
    EXPECT_GE(site.invalidated, list->Count() / 10);
    EXPECT_LE(site.invalidated, list->Count() / 10 + 3);

    // Asking again queues nothing: every item has its thumbnail.
    for (int i = 0; i < list->Count(); ++i)
        EXPECT_FALSE(list->RequestThumbnail(list->Item(i), true)) << i;
}

// The error placeholder shows the view's own resource picture "PhotoError"
// (an 80 x 80 PNG, a crossed-out picture) fitted into the box; the empty
// frame beside it shows none.
TEST_F(ThumbLoader, TheErrorPlaceholderShowsTheViewsResourcePicture)
{
    // The same resource is loaded here directly, to learn what the placeholder ought to show
    // before looking at the placeholder itself.
    TPNGImage error;
    error.LoadFromResourceName(nullptr, u"PhotoError", RT_RCDATA);
    ASSERT_EQ(QSize(error.Width(), error.Height()), QSize(80, 80));
    QImage picture;
    error.AssignTo(picture);
    const QColor cross = picture.pixelColor(40, 40);
    EXPECT_GT(cross.red(), 180);
    EXPECT_LT(cross.green(), 100);

    // Adding the first item is enough to make both placeholders. Nothing is requested in this
    // test, so no loader is needed.
    list->AddFile("gone", Files::Get().Missing());
    ASSERT_EQ(list->Images().Count(), 2);
    const QImage placeholder = list->Images().Image(0);
    const QImage frame = list->Images().Image(1);
    ASSERT_EQ(placeholder.size(), QSize(42, 42));
    // The limits are wider than the 180 and 100 used on the source, since reducing 80 x 80 pixels
    // to fit the box can blend the cross with what lies beside it.
    EXPECT_GT(placeholder.pixelColor(21, 21).red(), 150);
    EXPECT_LT(placeholder.pixelColor(21, 21).green(), 120);
    // The empty frame shows the plain background at the point where the other placeholder has its
    // cross, which tells the two entries apart.
    EXPECT_EQ(frame.pixelColor(21, 21), site.settings.Color);
    EXPECT_EQ(placeholder.pixelColor(0, 0), site.settings.BorderColor);
}

TEST_F(ThumbLoader, SlowBuildsOnTheInjectedClockAreRedrawnOneByOne)
{
    clock->step = 300; // each build takes 300 ms on the clock
    AddPictures(30);
    RequestAll();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return AllBuilt(); }, 30s));
    // The reverse of the quick case: 30 slow builds give 30 single redraws and none of the whole
    // view, so a thumbnail does not wait for its row to fill.
    EXPECT_EQ(site.changed, 30);
    EXPECT_EQ(site.invalidated, 0);
}

TEST_F(ThumbLoader, AnIdleLoaderEndsAndTheNextRequestStartsAnother)
{
    // The time is cut to 150 ms so that the loader gives up soon. It is set before the first
    // request, which is what starts the loader.
    list->LoaderIdleTime = 150;
    AddPictures(5);
    RequestAll();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return AllBuilt(); }));
    ASSERT_TRUE(list->HasLoader());
    // No request is made while waiting, so the loader has to end on its own and the list has to
    // notice that it has.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return !list->HasLoader(); }, 5s));

    TRKPhotoItem* late = list->AddFile("late", Files::Get().Picture(7));
    // True means the item was queued. With the old loader gone this same call must start a new
    // one, which the next line checks at once, before any event is served.
    EXPECT_TRUE(list->RequestThumbnail(late, true));
    EXPECT_TRUE(list->HasLoader());
    EXPECT_TRUE(testsupport::pumpUntil([&] { return late->ImageIndex() >= 2; }));
}

TEST_F(ThumbLoader, ClearAndDestroyWhileTheLoaderWaitsForTheGuiThreadDoNotDeadlock)
{
    site.settings.HasBeforeBuildThumb = true; // every build waits for the GUI thread
    const auto started = std::chrono::steady_clock::now();
    int stoppedWhileWaiting = 0;
    // Odd rounds clear the list and even rounds destroy it, so both ways of stopping a loader are
    // tried 100 times each.
    for (int round = 0; round < 200; ++round) {
        AddPictures(12);
        RequestAll();
        // Without serving the GUI thread, until the loader waits for it.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        // No events are processed in this loop, so the loader's call cannot be answered and it
        // stays waiting once it gets there. The 5 seconds keep a loader that does not arrive from
        // blocking the test.
        while (!list->Loader()->WaitingForGui() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(100us);
        // The flag adds 1 or 0. The sum of 200 checked at the end proves that each stop really met
        // a waiting loader and was not just lucky in its timing.
        stoppedWhileWaiting += list->Loader()->WaitingForGui();
        const auto stop = std::chrono::steady_clock::now();
        if (round % 2) {
            list->Clear();
            EXPECT_EQ(list->Count(), 0);
            // Entry 0 remains and the empty frame goes. The frame is made again for the next
            // items, as the following rounds show by working.
            EXPECT_EQ(list->Images().Count(), 1); // only the error placeholder stays
            EXPECT_FALSE(list->HasLoader());
        } else {
            // The new list is made first and the old one is destroyed by the assignment, so for a
            // moment two lists share the site while the old loader still waits.
            list = std::make_unique<TRKPhotoList>(&site);
        }
        // The GUI thread is the one doing the stopping, so it cannot also serve the loader's call.
        // Stopping has to release the loader by other means, and 2 seconds tell that from a
        // deadlock.
        EXPECT_LT(std::chrono::steady_clock::now() - stop, 2s) << round;
        // Calls the loader left behind are dropped, not run on a later list.
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(stoppedWhileWaiting, 200);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 120s);
}

TEST_F(ThumbLoader, AThumbnailEventMayClearTheListOrDeleteItsItem)
{
    site.settings.HasBeforeBuildThumb = true;
    site.settings.HasAfterBuildThumb = true;
    for (int round = 0; round < 50; ++round) {
        AddPictures(6);
        int seen = 0;
        // The third event clears the whole list from inside the loader's call.
        site.before = [&](TRKPhotoItem*, QPainter*, QRect&, bool&) {
            // Clearing frees the item whose event is running, so the handler must not touch it
            // afterwards, and neither may the code that called the handler.
            if (++seen == 3)
                list->Clear();
        };
        RequestAll();
        // Both must hold: the list stays empty, with no late thumbnail bringing anything back, and
        // its loader is gone.
        ASSERT_TRUE(testsupport::pumpUntil([&] { return list->Count() == 0 && !list->HasLoader(); }));

        // Deleting the item being built: its thumbnail is dropped.
        AddPictures(6);
        site.before = [&](TRKPhotoItem* item, QPainter*, QRect&, bool&) {
            // p2 is the third of six, so there are builds both before and after the deleted one.
            // The placeholders' own events have an empty caption and pass by.
            if (item->Caption() == "p2")
                list->Delete(list->IndexOf(item));
        };
        RequestAll();
        // Five items are left, and each must still get its picture although the build between them
        // was thrown away.
        ASSERT_TRUE(testsupport::pumpUntil([&] { return list->Count() == 5 && AllBuilt(); })) << round;
        for (int i = 0; i < list->Count(); ++i)
            EXPECT_NE(list->Item(i)->Caption(), "p2");
        // The handler is taken off before the next round puts its own in place.
        site.before = nullptr;
        list->Clear();
    }
    // Let the loaders that were let go end by themselves.
    QCoreApplication::processEvents();
}

TEST_F(ThumbLoader, AnEventWhileThePlaceholdersAreMadeMayClearTheList)
{
    for (int round = 0; round < 20; ++round) {
        // The first item added makes the placeholders at once. With the event off this passes
        // quietly, and the event is met later, when the loader's first result makes them again.
        site.settings.HasBeforeBuildThumb = false;
        AddPictures(8);
        list->Rebuild(true); // the placeholders are made again with the first thumbnail stored
        site.settings.HasBeforeBuildThumb = true;
        site.before = [&](TRKPhotoItem* item, QPainter*, QRect&, bool&) {
            // The real items are called p0 to p7, so an empty caption singles out the event raised
            // for a placeholder. The clear then comes while the image list is half made.
            if (item->Caption().isEmpty()) // the placeholders' stand-in item
                list->Clear();
        };
        RequestAll();
        ASSERT_TRUE(testsupport::pumpUntil([&] { return list->Count() == 0 && !list->HasLoader(); }));
        site.before = nullptr;
        list->Clear();
    }
}

TEST_F(ThumbLoader, WithoutDefaultDrawingOnlyTheFrameAndTheHandlersDrawingShow)
{
    // 80 pixels plus the border make an 82 x 82 thumbnail, which puts its centre at (41, 41).
    site.settings.Size = ts80x60;
    site.settings.HasBeforeBuildThumb = true;
    QImage red(50, 50, QImage::Format_RGB32);
    red.fill(Qt::red);
    // AddBitmap gives the item its picture from memory, so no file takes part in this test.
    TRKPhotoItem* item = list->AddBitmap("red", red);
    site.before = [&](TRKPhotoItem*, QPainter* canvas, QRect& rect, bool& defaultDraw) {
        // A 4 x 4 square starting at the centre of the rect covers pixel (41, 41), which is read
        // below.
        canvas->fillRect(QRect(rect.center(), QSize(4, 4)), Qt::green);
        defaultDraw = false;
    };
    EXPECT_TRUE(list->RequestThumbnail(item, true));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return item->ImageIndex() >= 2; }));
    EXPECT_TRUE(item->Built);
    const QImage& thumb = list->Images().Image(item->ImageIndex());
    // Pure red appears in this thumbnail only if the source picture was drawn, so a count of 0
    // proves that the default drawing was left out.
    int redPixels = 0;
    for (int y = 0; y < thumb.height(); ++y)
        for (int x = 0; x < thumb.width(); ++x)
            redPixels += thumb.pixel(x, y) == qRgb(255, 0, 0);
    EXPECT_EQ(redPixels, 0);
    EXPECT_EQ(thumb.pixelColor(41, 41), QColor(Qt::green));

    // Drawn normally, the picture shows at its own size, centred.
    site.before = nullptr;
    list->InvalidateThumbnail(item);
    EXPECT_TRUE(list->RequestThumbnail(item, true));
    // The item may still have its old index, so waiting for an index would end too early.
    // RebuildWanted drops once the new thumbnail is stored.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !item->RebuildWanted; }));
    // The 50 x 50 picture starts at (82 - 50) / 2 = 16. Pixel 41 therefore lies inside it and
    // pixel 15 is the last white one before its edge.
    EXPECT_EQ(list->Images().Image(item->ImageIndex()).pixel(41, 41), qRgb(255, 0, 0));
    EXPECT_EQ(list->Images().Image(item->ImageIndex()).pixel(15, 15), qRgb(255, 255, 255));
}

TEST_F(ThumbLoader, RebuildsReplaceOrRenewTheThumbnails)
{
    AddPictures(3);
    RequestAll();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return AllBuilt(); }));
    const int first = list->Item(0)->ImageIndex();

    // Partial: each item is built again into its own entry.
    list->Rebuild(false);
    // A partial rebuild also stops the loader, so the requests that follow start afresh.
    EXPECT_FALSE(list->HasLoader());
    RequestAll();
    // The indexes stay as they were during a partial rebuild, so AllBuilt would be true at once.
    // The wait looks at RebuildWanted instead.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !list->Item(2)->RebuildWanted && !list->Item(0)->RebuildWanted; }));
    EXPECT_EQ(list->Item(0)->ImageIndex(), first);
    // Two placeholders and three thumbnails: the second build added no entries.
    EXPECT_EQ(list->Images().Count(), 5);

    // Full: a new image list, placeholders made again with the first thumbnail.
    list->Rebuild(true);
    // Here the old indexes would point into an image list that is gone, so each item goes back to
    // -1 and AllBuilt can be used again.
    EXPECT_EQ(list->Images().Count(), 0);
    EXPECT_EQ(list->Item(0)->ImageIndex(), -1);
    RequestAll();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return AllBuilt(); }));
    EXPECT_EQ(list->Images().Count(), 5);
    EXPECT_GE(list->Item(0)->ImageIndex(), 2);
}

TEST_F(ThumbLoader, AFileHeldOpenByAnotherProgramIsTriedAgainLater)
{
    testsupport::TempDir dir;
    const std::u16string name = (dir / "held.png").u16string();
    // The pixels are left unset, because this test looks at whether the file is read and not at
    // what it shows.
    QImage(10, 10, QImage::Format_RGB32).save(QString::fromStdU16String(name));
    HeldFile held(name);
    ASSERT_TRUE(held.Held());
    // Checked first, because if the file were not really locked the loader could read it and the
    // rest would test nothing.
    ASSERT_TRUE(HeldFile::Locked(name));
    TRKPhotoItem* item = list->AddFile("held", name);
    EXPECT_TRUE(list->RequestThumbnail(item, true));
    // A loader that waits for work has finished with the held file. The pointer is tested first,
    // since there may be no loader yet.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return list->Loader() && list->Loader()->Waiting(); }));
    QCoreApplication::processEvents();
    // Nothing stored and nothing redrawn: no stale surface, no error picture.
    EXPECT_EQ(item->ImageIndex(), -1);
    EXPECT_FALSE(item->LoadFailed);
    EXPECT_EQ(site.invalidated + site.changed, 0);

    held.Release();
    // The request must be accepted once more. Had the failed try been remembered, the item would
    // stay without its thumbnail.
    EXPECT_TRUE(list->RequestThumbnail(item, true));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return item->ImageIndex() >= 2; }));
    EXPECT_TRUE(item->Built);
}

TEST_F(ThumbLoader, ACustomSizeOfZeroBuildsNothing)
{
    // The custom width and height are left as they are. The border is off as well, because a frame
    // adds two pixels to a box, as 40 becoming 42 shows.
    site.settings.Size = tsCustom;
    site.settings.Border = false;
    AddPictures(3);
    // With no box there is nothing to draw a placeholder in, so even those are not made.
    EXPECT_EQ(list->Images().Count(), 0);
    RequestAll();
    EXPECT_FALSE(list->HasLoader());
}

TEST_F(ThumbLoader, OtherStylesGetSystemImageListIndexes)
{
    site.settings.ThumbnailStyle = false;
    AddPictures(4);
    list->AddFile("clip", Files::Get().Video());
    list->AddFile("gone", Files::Get().Missing());
    RequestAll();
    // Item 4 was asked for after items 0 to 3. Item 5 cannot be waited for, as -1 is both its
    // starting value and its expected result.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return list->Item(4)->ListImageIndex() != -1; }));
    EXPECT_EQ(list->Item(0)->ListImageIndex(), list->Item(2)->ListImageIndex()); // both PNG
    EXPECT_NE(list->Item(0)->ListImageIndex(), list->Item(1)->ListImageIndex()); // PNG and JPEG
    EXPECT_NE(list->Item(4)->ListImageIndex(), list->Item(0)->ListImageIndex());
    EXPECT_EQ(list->Item(5)->ListImageIndex(), -1);
    EXPECT_EQ(list->Images().Count(), 0);
    // Every style but thumbnails shows the file-type icon, the icon style in
    // its large size.
    EXPECT_EQ(list->ItemPicture(*list->Item(4), true).size(), QSize(32, 32));
    EXPECT_EQ(list->ItemPicture(*list->Item(4), false).size(), QSize(16, 16));
    EXPECT_TRUE(list->ItemPicture(*list->Item(5), true).isNull());
}

TEST_F(ThumbLoader, DroppedFilesPassTheCheckWithWholeUnicodeNames)
{
    testsupport::TempDir dir;
    std::filesystem::path deep = dir.path();
    // Each step adds 15 characters, the separator among them, until the folder alone has at least
    // 560. The names need more bytes than characters in UTF-8, so a limit or a count in the wrong
    // unit would show.
    while (deep.u16string().size() < 560)
        deep /= "папка-folder-ü";
    std::filesystem::create_directories(deep);
    const std::filesystem::path kept = deep / "снимок 写真.png";
    const std::filesystem::path refused = deep / "refused.png";
    QImage(4, 4, QImage::Format_RGB32).save(QString::fromStdU16String(kept.u16string()));
    QImage(4, 4, QImage::Format_RGB32).save(QString::fromStdU16String(refused.u16string()));

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdU16String(kept.u16string())),
                  QUrl::fromLocalFile(QString::fromStdU16String(refused.u16string()))});
    std::vector<std::u16string> checked;
    // The check gets the full path of each dropped file, and answering false keeps that file out.
    // The result counts the files added, not those offered.
    const int added = list->AddDroppedFiles(data, [&](const std::u16string& name) {
        checked.push_back(name);
        return name != refused.u16string();
    });
    EXPECT_EQ(added, 1);
    ASSERT_EQ(checked.size(), 2u);
    EXPECT_EQ(checked[0], kept.u16string());
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(list->Item(0)->FileName(), kept.u16string());
    // Longer than 520 characters, so a name cut at that length on its way through the drop would
    // fail here.
    EXPECT_GT(list->Item(0)->FileName().size(), 520u);
    // The caption keeps the extension, whereas FileExt is given without its dot.
    EXPECT_EQ(list->Item(0)->Caption(), QString::fromUtf8("снимок 写真.png"));
    EXPECT_EQ(list->Item(0)->FileExt(), "png");
    EXPECT_GT(list->Item(0)->FileSize, 0u);

    RequestAll();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return AllBuilt(); }));
    EXPECT_GE(list->Item(0)->ImageIndex(), 2);
    EXPECT_TRUE(list->Item(0)->Built);
}

TEST_F(ThumbLoader, MixedEditsWhileTheLoaderRunsKeepTheListWhole)
{
    // Adds, deletes, moves, clears, rebuilds and requests in a random order,
    // with thumbnail events that delete items, while the loader works.
    std::mt19937 random(20261214);
    // Answers 0 to n - 1. With n below 1 it answers 0, so on an empty list Delete and Move are
    // called with index 0, which they have to bear.
    auto pick = [&](int n) { return int(random() % unsigned(std::max(n, 1))); };
    site.settings.HasAfterBuildThumb = true;
    // Thumbnail events run on the GUI thread, so the generator is used by one thread alone. How
    // many numbers the events draw depends on timing, so the fixed seed does not repeat a run
    // exactly.
    site.after = [&](TRKPhotoItem* item) {
        if (pick(10) == 0)
            list->Delete(list->IndexOf(item));
    };
    // 30 ms is short enough for a loader to end between two steps, which mixes loader starts and
    // ends into the edits.
    list->LoaderIdleTime = 30;
    for (int step = 0; step < 600; ++step) {
        // Of the nine draws two add a picture, one adds a missing file, one deletes, one moves,
        // one may clear or rebuild, and the remaining three request.
        switch (pick(9)) {
        case 0:
        case 1: list->AddFile("f", Files::Get().Picture(pick(Files::kPictures))); break;
        case 2: list->AddFile("gone", Files::Get().Missing()); break;
        case 3: list->Delete(pick(list->Count())); break;
        // The target runs from -1 to the last index, so the value just below the range is tried as
        // well.
        case 4: list->Move(pick(list->Count()), pick(list->Count() + 1) - 1); break;
        case 5:
            // Clearing comes up in one of eight such draws, so the list has time to grow. Half of
            // the rebuilds are full and half partial.
            if (pick(8) == 0)
                list->Clear();
            else if (pick(4) == 0)
                list->Rebuild(pick(2) == 0);
            break;
        default:
            for (int i = 0; i < list->Count(); ++i)
                list->RequestThumbnail(list->Item(i), pick(2) == 0);
        }
        // Events are served in about a third of the steps, so the loader's calls pile up and
        // arrive after later edits. The odd sleep of up to 39 ms can outlast the idle time.
        if (pick(3) == 0)
            QCoreApplication::processEvents();
        else if (pick(20) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(pick(40)));
    }
    // Whatever is left gets its thumbnail.
    site.after = nullptr;
    RequestAll();
    // Each pass asks again, so an item whose earlier request was lost to a clear or rebuild still
    // gets served. For an item that has its thumbnail the call queues nothing.
    ASSERT_TRUE(testsupport::pumpUntil([&] {
        for (int i = 0; i < list->Count(); ++i)
            list->RequestThumbnail(list->Item(i), true);
        return AllBuilt();
    }, 30s));
    for (int i = 0; i < list->Count(); ++i) {
        const TRKPhotoItem* item = list->Item(i);
        ASSERT_LT(item->ImageIndex(), list->Images().Count()) << i;
        // Index 0 is the error placeholder, so an item has it exactly when its file is the missing
        // one. A thumbnail stored on the wrong item would break this in one direction or the
        // other.
        EXPECT_EQ(item->ImageIndex() == 0, item->Caption() == "gone") << i;
    }
}
