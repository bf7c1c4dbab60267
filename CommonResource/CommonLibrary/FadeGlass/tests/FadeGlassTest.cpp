// The transition preview in a window under Qt's offscreen platform, with the
// program folder's transitions.
#include "DibImage.h"
#include "FadeGlass.h"
#include "Fadeworks.h"
#include "GuiWindows.h"
#include "QZPlayer.h"
#include "QZ_ImageProc.h"

#include "TestSupport.h"

#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include <vector>

namespace {

class FadeGlassTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(TMInitFadeworks(), 1); }
    static void TearDownTestSuite() { TMUninitFadeworks(); }

    void SetUp() override
    {
        static bool registered = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = DefWindowProcW;
            wc.lpszClassName = u"FadeGlass Test Parent";
            return RegisterClassW(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        parent_ = CreateWindowExW(0, u"FadeGlass Test Parent", u"main", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
        RECT r{20, 10, 180, 130};
        preview_ = TPCreate(parent_, &r);
        ASSERT_NE(preview_, nullptr);
    }
    void TearDown() override
    {
        TPDestroy(preview_);
        gui::DestroyWindow(parent_);
    }

    // The colour at the middle of what the preview shows.
    QColor Shown()
    {
        QWidget* w = gui::WidgetOf(TPGetHwnd(preview_));
        QImage img = w->grab().toImage();
        return img.pixelColor(img.width() / 2, img.height() / 2);
    }
    // One step of the preview, as its timer gives it.
    void Tick() { SendMessage(TPGetHwnd(preview_), WM_TIMER, 1000, 0); }

    HWND parent_ = nullptr;
    TransView* preview_ = nullptr;
};

// A bottom-up 24-bit picture of one colour.
struct Dib {
    BITMAPINFOHEADER header{};
    std::vector<uint8_t> bits;
    Dib(int w, int h, uint8_t r, uint8_t g, uint8_t b, int bitCount = 24)
    {
        const int bytes = bitCount / 8, stride = ((w * bitCount + 31) / 32) * 4;
        header = BITMAPINFOHEADER{40, w, h, 1, WORD(bitCount), 0, DWORD(stride * h), 0, 0, 0, 0};
        bits.assign(size_t(stride) * h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = bits.data() + size_t(y) * stride + x * bytes;
                p[0] = b;
                p[1] = g;
                p[2] = r;
            }
    }
};

bool Near(const QColor& a, const QColor& b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

const QColor kRed(200, 40, 40), kBlue(40, 60, 200);

} // namespace

TEST_F(FadeGlassTest, AWindowInsideTheParentShowingNothingAtFirst)
{
    HWND hwnd = TPGetHwnd(preview_);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(GetParent(hwnd), parent_);
    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 160);
    EXPECT_EQ(client.bottom, 120);
    EXPECT_EQ(Shown(), QColor(0, 0, 0));
    Tick();  // no pictures yet: nothing to show
    EXPECT_EQ(Shown(), QColor(0, 0, 0));
    EXPECT_EQ(TPGetHwnd(nullptr), nullptr);
    EXPECT_EQ(TPPlay(nullptr), 0);
    TPStop(nullptr);
    TPSetTransID(nullptr, "Fade", 1);
}

TEST_F(FadeGlassTest, OnlyTwoTwentyFourBitPicturesOfOneSizeAreTaken)
{
    Dib a(8, 6, 200, 40, 40), b(8, 6, 40, 60, 200), small(4, 6, 0, 0, 0), deep(8, 6, 0, 0, 0, 32);
    EXPECT_EQ(TPSetImage(preview_, &deep.header, deep.bits.data(), &deep.header, deep.bits.data()), 0);
    EXPECT_EQ(TPSetImage(preview_, &a.header, a.bits.data(), &small.header, small.bits.data()), 0);
    EXPECT_EQ(TPSetImage(preview_, &a.header, a.bits.data(), &deep.header, deep.bits.data()), 0);
    EXPECT_EQ(TPSetImage(preview_, nullptr, nullptr, &b.header, b.bits.data()), 0);
    EXPECT_EQ(TPSetImage(nullptr, &a.header, a.bits.data(), &b.header, b.bits.data()), 0);
    EXPECT_EQ(Shown(), QColor(0, 0, 0));
    EXPECT_EQ(TPSetImage(preview_, &a.header, a.bits.data(), &b.header, b.bits.data()), 1);
    EXPECT_TRUE(Near(Shown(), kRed)) << Shown().name().toStdString();
    // Pictures of odd size are taken too.
    Dib oddA(7, 5, 200, 40, 40), oddB(7, 5, 40, 60, 200);
    EXPECT_EQ(TPSetImage(preview_, &oddA.header, oddA.bits.data(), &oddB.header, oddB.bits.data()), 1);
}

TEST_F(FadeGlassTest, OneCycleShowsFromThenTheTransitionThenTo)
{
    Dib a(16, 12, 200, 40, 40), b(16, 12, 40, 60, 200);
    TPSetTransID(preview_, "Fade", 1.0);
    // The picture setting renders position -0.5 (shown as 0): the from picture.
    ASSERT_EQ(TPSetImage(preview_, &a.header, a.bits.data(), &b.header, b.bits.data()), 1);
    EXPECT_TRUE(Near(Shown(), kRed));
    // Renders k = 1, 2, ... show position -0.5 + k / 30.
    for (int k = 1; k < 15; ++k)
        Tick();
    EXPECT_TRUE(Near(Shown(), kRed)) << "still before the transition";
    for (int k = 15; k <= 30; ++k)
        Tick();
    // Position 0.5 of a 1 s fade: halfway between the two colours.
    const QColor half((200 + 40) / 2, (40 + 60) / 2, (40 + 200) / 2);
    EXPECT_TRUE(Near(Shown(), half, 8)) << Shown().name().toStdString();
    for (int k = 31; k <= 60; ++k)
        Tick();
    EXPECT_TRUE(Near(Shown(), kBlue)) << "position 1.5, shown as 1.0";
    // 61 positions make a cycle; the next render is -0.5 again.
    Tick();
    EXPECT_TRUE(Near(Shown(), kRed));

    // A null identifier and a duration of 0 keep the transition: the cycle
    // again reaches its middle after 30 more steps.
    TPSetTransID(preview_, nullptr, 0);
    for (int k = 0; k < 30; ++k)
        Tick();
    EXPECT_TRUE(Near(Shown(), half, 8));
    // A transition nobody offers leaves the last frame showing.
    TPSetTransID(preview_, "NoSuchTransition", 0);
    Tick();
    Tick();
    EXPECT_TRUE(Near(Shown(), half, 8));
    // Another transition takes over from the position reached.
    TPSetTransID(preview_, "WipeRight", 0);
    Tick();
    QWidget* w = gui::WidgetOf(TPGetHwnd(preview_));
    QImage img = w->grab().toImage();
    EXPECT_TRUE(Near(img.pixelColor(5, img.height() / 2), kBlue));
    EXPECT_TRUE(Near(img.pixelColor(img.width() - 5, img.height() / 2), kRed));
}

TEST_F(FadeGlassTest, PlayingStepsOnTheTimerAndStoppingClearsTheView)
{
    Dib a(16, 12, 200, 40, 40), b(16, 12, 40, 60, 200);
    TPSetTransID(preview_, "Fade", 0.2);
    ASSERT_EQ(TPSetImage(preview_, &a.header, a.bits.data(), &b.header, b.bits.data()), 1);
    ASSERT_EQ(TPPlay(preview_), 1);
    // Within a cycle of 1.2 s the to picture shows.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return Near(Shown(), kBlue); }, std::chrono::seconds(5)));
    TPStop(preview_);
    EXPECT_EQ(Shown(), QColor(0, 0, 0));
    // Playing again resumes: pictures come back without setting them again.
    ASSERT_EQ(TPPlay(preview_), 1);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return Shown() != QColor(0, 0, 0); }, std::chrono::seconds(5)));
    TPStop(preview_);
}

TEST_F(FadeGlassTest, ResizingTheWindowResizesTheView)
{
    HWND hwnd = TPGetHwnd(preview_);
    MoveWindow(hwnd, 0, 0, 100, 80, TRUE);
    QWidget* inner = nullptr;
    for (QObject* child : gui::WidgetOf(hwnd)->children())
        if (auto* w = qobject_cast<QWidget*>(child))
            inner = w;
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return inner->size() == QSize(100, 80); }));
}

TEST_F(FadeGlassTest, TheProgramsSamplePicturesPlay)
{
    // As the main window previews a transition: the two sample pictures of
    // the program folder loaded as pictures, the transition for 2 s.
    const auto folder = testsupport::programDir() / "Transitions";
    HDIIMAGE from = DICreate(), to = DICreate();
    auto wide = [](const std::filesystem::path& p) {
        std::string s = p.string();
        return std::u16string(s.begin(), s.end());
    };
    ASSERT_TRUE(DILoadImage(from, wide(folder / "TrFrom.jpg").c_str()));
    ASSERT_TRUE(DILoadImage(to, wide(folder / "TrTo.jpg").c_str()));
    TPSetTransID(preview_, "Iris", 2.0);
    EXPECT_EQ(TPSetImage(preview_, DIGetBitmapInfo(from), DIGetBits(from), DIGetBitmapInfo(to),
                         DIGetBits(to)),
              1);
    DIDestroy(from);
    DIDestroy(to);
    QColor first = Shown();
    for (int k = 0; k < 50; ++k)
        Tick();
    // Past the middle of the iris the centre shows the to picture (blue sky).
    QColor later = Shown();
    EXPECT_GT(first.red(), first.blue());
    EXPECT_GT(later.blue(), later.red());
}

TEST(DibImageBuffer, YV12OfOddSizeHasRoundedUpChroma)
{
    DibImage image;
    ASSERT_EQ(image.CreateYV12(7, 5), 1);
    const BITMAPINFOHEADER* h = image.header();
    EXPECT_EQ(h->biBitCount, 12);
    EXPECT_EQ(h->biCompression, MakeFourCC('Y', 'V', '1', '2'));
    EXPECT_EQ(h->biSizeImage, 7u * 5 + 2 * 4 * 3);
    EXPECT_EQ(image.bits()[35], 128);
    EXPECT_EQ(image.bits()[35 + 23], 128);
    EXPECT_EQ(image.bits()[34], 0);
    // A plain picture: rows padded to four bytes, kept when asked again.
    DibImage rgb;
    ASSERT_EQ(rgb.Create(3, 2, 24), 1);
    EXPECT_EQ(rgb.stride(), 12);
    uint8_t* bits = rgb.bits();
    EXPECT_EQ(rgb.Create(3, 2, 24), 1);
    EXPECT_EQ(rgb.bits(), bits);
    DibImage palette;
    ASSERT_EQ(palette.Create(4, 4, 8), 1);
    EXPECT_EQ(palette.stride(), 4);
}
