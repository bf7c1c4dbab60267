// The picture controls: where a skin picture goes, the skin image's skin
// reading and auto size, and the picture viewer's zoom, rotation, scrolling
// and panning under real mouse input.
#include "ControlsTestSupport.h"
#include "RKImage.h"
#include "Services.h"
#include "SkinEngine.h"
#include "TestSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QTest>
#include <atomic>

namespace {

TEST(SkinImageRectTest, PlacesThePictureByItsFlags)
{
    struct Case {
        const char* what;
        QSize image;
        bool tile, stretch, proportional, center;
        QRect expected;
    };
    const QSize client(100, 50);
    // Worked examples: centring 40 x 20 in 100 x 50 gives left (100 - 40) / 2 = 30 and top 15. The
    // 120 x 100 picture fitted to the width would be 83 high, too tall, so the height rules: 50
    // high, 120 * 50 / 100 = 60 wide, left 20. The 20 x 80 picture becomes 12.5 wide, taken as 12,
    // hence left 44. Tiling wins over centring, and without stretch a small proportional picture
    // isn't enlarged.
    const Case cases[] = {
        {"natural size, centred", {40, 20}, false, false, false, true, {30, 15, 40, 20}},
        {"natural size at the corner", {40, 20}, false, false, false, false, {0, 0, 40, 20}},
        {"tiled: the whole client area", {40, 20}, true, false, false, true, {0, 0, 100, 50}},
        {"no size: the whole client area", {0, 20}, false, false, false, true, {0, 0, 100, 50}},
        {"stretched", {40, 20}, false, true, false, true, {0, 0, 100, 50}},
        {"wide, proportional, width first then height", {200, 50}, false, false, true, false, {0, 0, 100, 25}},
        {"wide but height-bound", {120, 100}, false, true, true, true, {20, 0, 60, 50}},
        {"tall, height first", {20, 80}, false, false, true, true, {44, 0, 12, 50}},
        {"proportional and small: natural size", {40, 20}, false, false, true, false, {0, 0, 40, 20}},
        {"larger than the client, centred without stretch", {140, 70}, false, false, false, true, {-20, -10, 140, 70}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SkinImageRect(client, c.image, c.tile, c.stretch, c.proportional, c.center), c.expected);
    }
}

class SkinImageTest : public ::testing::Test {
protected:
    void SetUp() override { ctltest::UseDefaultSkin(); }
};

TEST_F(SkinImageTest, ReadsItsPartAndSizesToIt)
{
    TRKSkinImage image(nullptr);
    EXPECT_EQ(image.SkinPart(), nullptr);  // no name, no part: transparent and empty
    EXPECT_TRUE(image.Transparent());
    EXPECT_TRUE(image.Center());
    // Painting without a skin part has to work too; the grab forces a paint while SkinPart() is
    // still null.
    image.grab();

    // Auto size is on before the skin is named here, while the banner below does it the other way
    // round: both orders must end at the part's 48 pixels.
    image.SetAutoSize(true);
    image.SetSkinName("Logo(0)");
    // The state number 0 is split off the name, so "Logo(0)" reads back as "Logo".
    EXPECT_EQ(image.SkinName(), "Logo");
    ASSERT_NE(image.SkinPart(), nullptr);
    EXPECT_EQ(QSize(image.Width(), image.Height()), QSize(48, 48));
    EXPECT_TRUE(image.Transparent());

    // Aligned to the top, the width stays the control's.
    TRKSkinImage banner(nullptr);
    banner.SetBounds(0, 0, 300, 10);
    banner.SetAlign(vcl::alTop);
    banner.SetSkinName("Logo");
    banner.SetAutoSize(true);
    EXPECT_EQ(banner.Height(), 48);
    // The picture keeps its own size and is centred in the wider control: at a width of 300 the
    // left edge is (300 - 48) / 2 = 126.
    EXPECT_EQ(banner.TargetRect(), QRect((banner.Width() - 48) / 2, 0, 48, 48));
}

// A clock that moves only when the test changes now, so animation steps don't depend on real time.
// The value is atomic, so it may be read on one thread while another changes it.
class TestClock : public vcl::PlatformServices {
public:
    DWORD TickCount() override { return now; }
    std::atomic<DWORD> now{1000};
};

TEST(SkinImageAnimationTest, AStateOfSeveralFramesAnimates)
{
    testsupport::TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string());
    // Three frames of 10 x 10 side by side, each in one plain colour, so a single pixel tells
    // which frame is shown. PNG is lossless, so the colours can be compared exactly.
    QImage strip(30, 10, QImage::Format_RGB32);
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    for (int i = 0; i < 3; ++i)
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                strip.setPixelColor(i * 10 + x, y, colours[i]);
    ASSERT_TRUE(strip.save(folder + "/strip.png"));
    QFile xml(folder + "/Strip.xml");
    ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
    // The state's rectangle covers just the first frame; the other two lie to the right of it in
    // the strip.
    xml.write("<?xml version=\"1.0\"?><Skin><Item name=\"Strip\"><Graphic Name=\"strip.png\"/><Part>"
              "<State Left=\"0\" Top=\"0\" Width=\"10\" Height=\"10\"><Animation FrameCount=\"3\" "
              "FrameDelay=\"100\"/></State></Part></Item></Skin>");
    // Closing writes out what is still buffered, before the engine reads the folder.
    xml.close();
    auto clock = std::make_shared<TestClock>();
    vcl::ScopedServices services(clock);
    SkinEngine().SetSkinPath(folder);
    {
        // The inner block destroys the window and its image before the skin path changes again
        // below.
        vcl::TPanelControl window(nullptr);
        window.SetBounds(40, 40, 60, 60);
        auto* image = new TRKSkinImage(&window);
        image->SetParent(&window);
        image->SetBounds(0, 0, 10, 10);
        image->SetSkinName("Strip");
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        auto frame = [&] {
            // Pixel (5, 5) lies inside the 10 x 10 image at the window's corner, also when the
            // grab has twice the pixels.
            const QColor c(window.grab().toImage().pixel(5, 5));
            for (int i = 0; i < 3; ++i)
                if (c == colours[i])
                    return i;
            // Some colour outside the strip, for example before the image has been painted.
            return -1;
        };
        // The animator's first tick steps at once (the clock stands far past
        // the animation's start); after it, one frame per delay of the
        // clock, round and round.
        ASSERT_TRUE(testsupport::pumpUntil([&] { return frame() == 1; }, std::chrono::seconds(30)))
            << "the first step";
        int at = frame();
        for (int i = 0; i < 3; ++i) {
            const int next = (at + 1) % 3;
            // Exactly one FrameDelay, so one step is due: starting from frame 1 the loop expects
            // 2, 0 and 1, which includes the wrap from the last frame to the first.
            clock->now += 100;
            EXPECT_TRUE(testsupport::pumpUntil([&] { return frame() == next; })) << "frame " << next;
            at = next;
        }
    }
    // The temporary folder is deleted with dir, so the engine must not go on pointing at it.
    SkinEngine().SetSkinPath(QString());
}

// A view of 100 x 80 with a picture of 80 x 60, which fits at 100% zoom. The scroll offsets and
// ranges expected in the tests follow from these numbers.
class ImageViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.SetBounds(40, 40, 200, 200);
        view = new TRKImage(&window);
        view->SetParent(&window);
        view->SetBounds(0, 0, 100, 80);
        picture = QImage(80, 60, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        view->SetPicture(picture);
        view->OnScroll = [this](QObject*) { ++scrolls; };
    }

    vcl::TPanelControl window{nullptr};
    TRKImage* view = nullptr;
    QImage picture;
    int scrolls = 0;
};

TEST_F(ImageViewTest, RotationTakesNegativeAnglesOnce)
{
    struct Case {
        // A negative angle gets one full turn added and no more: -90 becomes 270, but -400 only
        // reaches -40. Angles of 360 and above stay as given.
        double set, expected;
    } const cases[] = {{-90, 270}, {450, 450}, {-400, -40}, {0, 0}};
    for (const Case& c : cases) {
        view->SetRotation(c.set);
        EXPECT_FLOAT_EQ(view->Rotation(), c.expected) << c.set;
    }
}

TEST_F(ImageViewTest, ZoomedSizeRoundsHalvesToEven)
{
    view->SetPicture(QImage(5, 7, QImage::Format_RGB32));
    view->SetZoom(50);  // 2.5 and 3.5
    // Each half goes to its even neighbour: 2.5 down to 2, 3.5 up to 4. Rounding halves up would
    // give 3 for the width.
    EXPECT_EQ(view->ZoomedSize(), QSize(2, 4));
}

TEST_F(ImageViewTest, ZoomKeepsTheMiddleOfTheView)
{
    EXPECT_FALSE(view->CanScroll());
    int zoomChanges = 0;
    view->OnZoomChange = [&](QObject*) { ++zoomChanges; };
    // A picture that fits: the enlarged one is centred.
    view->SetZoom(200);
    EXPECT_EQ(view->ZoomedSize(), QSize(160, 120));
    // The range is the enlarged picture less the view: 160 - 100 and 120 - 80. The centred offsets
    // below are half of it.
    EXPECT_EQ(view->MaxScroll(), QPoint(60, 40));
    EXPECT_EQ(view->ScrollPos(), QPoint(30, 20));
    EXPECT_EQ(zoomChanges, 1);
    // Larger still: the same middle, scaled.
    view->SetZoom(400);
    // The middle of the view lies at 50 + 30 = 80 across the picture at 200%; at 400% that point
    // is at 160, and less half the view the offset is 110. Downwards it is 60 * 2 - 40 = 80.
    EXPECT_EQ(view->ScrollPos(), QPoint((50 + 30) * 2 - 50, (40 + 20) * 2 - 40));
    // Setting the zoom it already has must not call OnZoomChange, so the count stays at 2.
    view->SetZoom(400);
    EXPECT_EQ(zoomChanges, 2);
    // Back to fitting: no scrolling.
    view->SetZoom(100);
    EXPECT_EQ(view->ScrollPos(), QPoint(0, 0));
    EXPECT_FALSE(view->CanScroll());
}

TEST_F(ImageViewTest, ScrollingStaysInsideTheRange)
{
    view->SetZoom(200);
    // Zooming moves the offsets too, so counting starts afresh here.
    scrolls = 0;
    view->ScrollBy(-100, 5);
    // From (30, 20): 30 - 100 stops at 0, while 20 + 5 = 25 is inside the range.
    EXPECT_EQ(view->ScrollPos(), QPoint(0, 25));
    view->ScrollBy(1000, 1000);
    EXPECT_EQ(view->ScrollPos(), QPoint(60, 40));
    EXPECT_EQ(scrolls, 2);
    view->ScrollBy(1, 1);  // nothing left to scroll
    EXPECT_EQ(scrolls, 2);
    // A smaller view keeps the offsets inside the new range.
    view->SetBounds(0, 0, 150, 110);
    // 160 - 150 and 120 - 110. The offsets stood at (60, 40) and are pulled back to the new limit.
    EXPECT_EQ(view->MaxScroll(), QPoint(10, 10));
    EXPECT_EQ(view->ScrollPos(), QPoint(10, 10));
}

TEST_F(ImageViewTest, DraggingPansAndTurnsBackAtOnceAfterAnEdge)
{
    window.show();
    // The window has to be on screen before the mouse events below are sent to the view.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    view->SetZoom(200);  // offsets (30, 20), up to (60, 40)
    const vcl::TCursor up = TRKImage::HandUpCursor();
    EXPECT_EQ(view->cursor().shape(), vcl::CursorTable::Instance().Cursor(up).shape());

    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(50, 40));
    EXPECT_TRUE(view->Dragging());
    EXPECT_EQ(view->cursor().shape(), Qt::ClosedHandCursor);
    QTest::mouseMove(view, QPoint(40, 40));
    // The picture follows the hand: 10 pixels to the left raise the offset by 10, from 30 to 40.
    EXPECT_EQ(view->ScrollPos(), QPoint(40, 20));
    // Far past the right edge of the picture...
    QTest::mouseMove(view, QPoint(0, 40));
    // 40 pixels more would make 80, but the offset stops at 60.
    EXPECT_EQ(view->ScrollPos(), QPoint(60, 20));
    // ...and the first step back moves the picture again.
    QTest::mouseMove(view, QPoint(5, 40));
    // Each move counts from the mouse's last place, so 5 pixels back give 60 - 5 = 55. Counted
    // from the press at x = 50, the offset would be 30 + 45 = 75, still held at 60, and the
    // picture would seem stuck.
    EXPECT_EQ(view->ScrollPos(), QPoint(55, 20));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(5, 40));
    EXPECT_FALSE(view->Dragging());
    EXPECT_EQ(view->cursor().shape(), Qt::OpenHandCursor);
    EXPECT_GT(scrolls, 0);
}

// Reading a picture tells its progress; a JPEG reads in bands from the top,
// each shown at once while IncrementalDisplay is on, a PNG only whole.
TEST_F(ImageViewTest, ReadingAPictureTellsItsProgressAndShowsEachBandAtOnce)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // 32 rows make eight bands of four. The hue changes with each row, so a band that is misplaced
    // or left out shows up in the comparison.
    QImage source(40, 32, QImage::Format_RGB32);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixelColor(x, y, QColor::fromHsv(y * 10, 255, 255 - x * 3));
    auto encoded = [&](const char* format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        source.save(&buffer, format, 100);
        return bytes;
    };
    // Counts the paint events on their way to the view; returning false lets them through, so the
    // view still paints.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } counter;
    view->installEventFilter(&counter);
    QStringList heard;
    QString message;
    // Each call is noted as one line of text with the number of paints so far, which shows whether
    // a band was already on screen when its progress was told.
    view->OnProgress = [&](QObject* sender, TProgressStage stage, int percent, bool redrawNow, const RECT& r,
                           const QString& msg) {
        EXPECT_EQ(sender, view);
        message = msg;
        heard << QString("%1 %2% rows %3-%4 %5 painted %6")
                     .arg(stage)
                     .arg(percent)
                     .arg(r.top)
                     .arg(r.bottom)
                     .arg(redrawNow ? "now" : "later")
                     .arg(counter.paints);
    };
    // Each band of the JPEG: four rows, shown at once when incremental.
    auto bands = [](bool incremental) {
        QStringList out{"0 0% rows 0-0 later painted 0"};
        // For i = 3: 100 * 3 / 8 = 37 percent in whole numbers, rows 8-12, and 3 paints so far
        // when incremental, otherwise 0.
        for (int i = 1; i <= 8; ++i)
            out << QString("1 %1% rows %2-%3 now painted %4").arg(100 * i / 8).arg(4 * (i - 1)).arg(4 * i).arg(incremental ? i : 0);
        out << QString("2 100% rows 0-32 later painted %1").arg(incremental ? 8 : 0);
        return out;
    };
    // The PNG has no lines for stage 1: its closing report covers all 32 rows, says "now" and
    // follows a single paint.
    struct Row {
        const char* format;
        bool incremental;
        QStringList heard;
    } const rows[] = {
        {"JPEG", true, bands(true)},
        {"JPEG", false, bands(false)},
        {"PNG", true, {"0 0% rows 0-0 later painted 0", "2 100% rows 0-32 now painted 1"}},
    };
    for (const Row& r : rows) {
        // The picture is checked against a plain decoding of these same bytes, not against source,
        // because JPEG changes the pixels.
        const QByteArray bytes = encoded(r.format);
        // A paint still pending from the previous row would be counted for this one.
        QApplication::processEvents();  // nothing waits to be painted
        heard.clear();
        counter.paints = 0;
        view->SetIncrementalDisplay(r.incremental);
        ASSERT_TRUE(view->LoadPicture(bytes));
        EXPECT_EQ(heard.join("\n").toStdString(), r.heard.join("\n").toStdString())
            << r.format << (r.incremental ? " shown as read" : " shown once read");
        // The bands make the picture whole.
        EXPECT_EQ(view->Picture().convertToFormat(QImage::Format_RGB32),
                  QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32))
            << r.format;
    }
    // Readings that succeed give no message.
    EXPECT_TRUE(message.isEmpty());
    // Bytes that hold no picture end the reading with the reason.
    EXPECT_FALSE(view->LoadPicture("no picture"));
    // A failed reading also drops the picture held before it, and still closes with stage 2 at 100
    // percent, this time with a message.
    EXPECT_TRUE(view->Picture().isNull());
    EXPECT_TRUE(heard.last().startsWith("2 100%"));
    EXPECT_FALSE(message.isEmpty());
}

TEST_F(ImageViewTest, AutoSizeTakesThePictureSize)
{
    view->SetAutoSize(true);
    EXPECT_EQ(QSize(view->Width(), view->Height()), QSize(80, 60));
    view->SetPicture(QImage());  // an empty picture leaves the size
    EXPECT_EQ(QSize(view->Width(), view->Height()), QSize(80, 60));
    EXPECT_FALSE(view->CanScroll());
    // Painting with an empty picture has to work as well.
    view->grab();
}

} // namespace
