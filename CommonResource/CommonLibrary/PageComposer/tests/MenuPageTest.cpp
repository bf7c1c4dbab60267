#include "PageFixture.h"
#include "Picture.h"
#include "QZMenuPage.h"
#include "TextRender.h"

#include <gtest/gtest.h>

using namespace pagetest;
using testsupport::TempDir;

namespace {

// Pages are reference counted; a test holds one reference.
struct PagePtr {
    explicit PagePtr(int maxFrames = 2)
        : page(new QZMenuPage(maxFrames))
    {
        page->SetNotifier(&recorder);
    }
    ~PagePtr() { page->Release(); }
    QZMenuPage* operator->() { return page; }
    QZMenuPage* page;
    Recorder recorder;
};

TEST(MenuPage, NewPageComposesBlank)
{
    PagePtr page;
    const BITMAPINFOHEADER* pix = page->GetPagePix();
    ASSERT_NE(pix, nullptr);
    EXPECT_EQ(pix->biWidth, 768);
    EXPECT_EQ(pix->biHeight, 576);
    EXPECT_EQ(pix->biBitCount, 32);
    EXPECT_EQ(pix->biSizeImage, 768u * 576u * 4u);
    const auto* bytes = reinterpret_cast<const uint8_t*>(pix) + pix->biSize;
    EXPECT_TRUE(std::all_of(bytes, bytes + pix->biSizeImage, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(page->FrameCount(), 0);
    int state[3];
    page->GetButtonState(state);
    EXPECT_EQ(state[0] + state[1] + state[2], 0);
}

TEST(MenuPage, ReferenceCounting)
{
    auto* page = new QZMenuPage(2);
    EXPECT_EQ(page->AddRef(), 2);
    EXPECT_EQ(page->Release(), 1);
    EXPECT_EQ(page->Release(), 0);
}

TEST(MenuPage, FramePositionsAreFractionsOfThePage)
{
    PagePtr page;
    EXPECT_EQ(page->AddFrame(), 0);
    double pos[4] = {-7, -7, -7, -7};
    ASSERT_EQ(page->GetFramePos(0, pos), 0);
    EXPECT_NEAR(pos[0], 0.0625, 1e-6);
    EXPECT_NEAR(pos[1], 0.1875, 1e-6);
    EXPECT_NEAR(pos[2], 0.3151, 1e-4);
    EXPECT_NEAR(pos[3], 0.4549, 1e-4);
    EXPECT_EQ(page->GetFramePos(1, pos), -1) << "frame 1 is hidden";
    EXPECT_EQ(page->GetFramePos(2, pos), -1) << "at the maximum";
}

TEST(MenuPage, ButtonPositionsIgnoreTheBackgroundFileSize)
{
    TempDir dir;
    PagePtr page;
    page->SetTemplatePath(U(WriteTemplate(dir / "t", 2)).c_str());
    // Right after a template the page picture is the 640 x 480 file as loaded.
    ASSERT_TRUE(page->PagePicture().has_value());
    EXPECT_EQ(page->PagePicture()->width(), 640);
    double pos[4];
    EXPECT_EQ(page->GetButtonPos(kButtonPlay, pos), -1) << "hidden";
    page->ShowButton(kButtonPlay, true);
    ASSERT_EQ(page->GetButtonPos(kButtonPlay, pos), 0);
    EXPECT_NEAR(pos[0], 560 / 768.0, 1e-6);
    EXPECT_NEAR(pos[1], 500 / 576.0, 1e-6);
    EXPECT_NEAR(pos[2], 600 / 768.0, 1e-6);
    EXPECT_NEAR(pos[3], 530 / 576.0, 1e-6);
    page->GetPagePix();
    double after[4];
    page->GetButtonPos(kButtonPlay, after);
    EXPECT_EQ(std::vector<double>(pos, pos + 4), std::vector<double>(after, after + 4));
}

TEST(MenuPage, DefaultButtonPosition)
{
    PagePtr page;
    page->ShowButton(kButtonPrev, true);
    page->GetPagePix();
    double pos[4];
    ASSERT_EQ(page->GetButtonPos(kButtonPrev, pos), 0);
    EXPECT_NEAR(pos[0], 0.514, 1e-3);
    EXPECT_NEAR(pos[1], 0.832, 1e-3);
    EXPECT_NEAR(pos[2], 0.625, 1e-3);
    EXPECT_NEAR(pos[3], 0.979, 1e-3);
}

TEST(MenuPage, AddFramesUpToTheTemplateMaximum)
{
    TempDir dir;
    PagePtr page;
    page->SetTemplatePath(U(WriteTemplate(dir / "t", 4)).c_str());
    EXPECT_EQ(page->MaxFrameCount(), 4);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(page->AddFrame(), k);
    EXPECT_EQ(page->AddFrame(), -1);
    EXPECT_EQ(page->FrameCount(), 4);
    // Every shown frame shows its name text.
    int names = 0;
    for (auto* name : RegionsOf<QZRegionFrameText>(page->Items()))
        names += name->isVisible;
    EXPECT_EQ(names, 4);
}

TEST(MenuPage, RemovingFramesGivesTheCountLeft)
{
    TempDir dir;
    PagePtr page;
    page->SetTemplatePath(U(WriteTemplate(dir / "t", 3)).c_str());
    EXPECT_EQ(page->RemoveFrame(), -1);
    page->AddFrame();
    page->AddFrame();
    page->AddFrame();
    page->Frame(2)->pageRect = RECT{0, 0, 5, 5};
    EXPECT_EQ(page->RemoveFrame(), 2);
    EXPECT_EQ(page->Frame(2)->pageRect.left, 240) << "the frame got its template place back";
    EXPECT_FALSE(page->Frame(2)->isVisible);
    EXPECT_EQ(page->RemoveFrameByIndex(0), -1);
    EXPECT_EQ(page->FrameCount(), 1);
    EXPECT_FALSE(page->Frame(0)->isVisible);
    EXPECT_TRUE(page->Frame(1)->isVisible);
}

TEST(MenuPage, ShowingAnOverlappingItemResetsToTheTemplate)
{
    TempDir dir;
    PagePtr page;
    page->SetTemplatePath(U(WriteTemplate(dir / "t", 2)).c_str());
    page->ShowButton(kButtonPlay, true);
    // Frame 1 moved onto the play button while hidden.
    page->Frame(1)->pageRect = RECT{550, 490, 650, 570};
    page->Button(kButtonNext)->pageRect = RECT{0, 0, 10, 10};
    page->AddFrame();
    EXPECT_EQ(page->Frame(1)->pageRect.left, 550) << "frame 0 overlaps nothing";
    EXPECT_EQ(page->AddFrame(), 1);
    EXPECT_EQ(page->Frame(1)->pageRect.left, 130);
    EXPECT_EQ(page->Button(kButtonNext)->pageRect.left, 620) << "every item goes back";
}

TEST(MenuPage, TouchingEdgesOverlap)
{
    PagePtr page;
    page->AddFrame();
    page->AddFrame();
    auto* a = page->Frame(0);
    auto* b = page->Frame(1);
    a->pageRect = RECT{0, 0, 100, 100};
    b->pageRect = RECT{100, 0, 200, 100};
    EXPECT_EQ(page->Overlaps(a), 1);
    b->pageRect = RECT{101, 0, 200, 100};
    EXPECT_EQ(page->Overlaps(a), 0);
    b->pageRect = RECT{0, 100, 100, 200};
    EXPECT_EQ(page->Overlaps(b), 1);
    b->isVisible = 0;
    b->pageRect = a->pageRect;
    EXPECT_EQ(page->Overlaps(a), 0) << "hidden items do not collide";
}

TEST(MenuPage, HitTheSmallestItem)
{
    PagePtr page;
    page->SetScale(1.0, 1.0);
    page->AddFrame();
    page->ShowButton(kButtonPlay, true);
    page->Frame(0)->pageRect = RECT{0, 0, 300, 300};
    page->Button(kButtonPlay)->pageRect = RECT{100, 100, 150, 150};
    page->RescaleItems();
    QZRegionEx* item = nullptr;
    RECT rect;
    EXPECT_EQ(page->HitItem(120, 120, &item, &rect), 9);
    EXPECT_EQ(item, page->Button(kButtonPlay));
    EXPECT_EQ(page->HitItem(20, 20, &item, &rect), 9);
    EXPECT_EQ(item, page->Frame(0));
    EXPECT_EQ(page->HitItem(600, 20, &item, &rect), 0);
    EXPECT_EQ(item, nullptr);
    EXPECT_EQ(page->SelectAt(120, 120), 1);
    EXPECT_EQ(page->Focused(), page->Button(kButtonPlay));
    EXPECT_EQ(page->SelectAt(600, 20), 0);
    EXPECT_EQ(page->Focused(), page->Button(kButtonPlay)) << "a miss changes nothing";
}

TEST(MenuPage, SetButtonImageGrowsASmallButtonInsideThePage)
{
    TempDir dir;
    WritePicture(dir / "b.png", 50, 50, Qt::red);
    PagePtr page;
    auto* play = page->Button(kButtonPlay);
    play->pageRect = RECT{100, 100, 110, 105};
    EXPECT_EQ(page->SetButtonImage(kButtonPlay, U(dir / "b.png")), 1);
    EXPECT_EQ(play->pageRect.right, 120);
    EXPECT_EQ(play->pageRect.bottom, 120);
    EXPECT_EQ(page.recorder.calls.back(), std::make_pair(0, int(kKindPlayButton)));
    play->pageRect = RECT{760, 570, 765, 575};
    page->SetButtonImage(kButtonPlay, U(dir / "b.png"));
    EXPECT_EQ(play->pageRect.left, 745) << "kept inside by growing up and left";
    EXPECT_EQ(play->pageRect.top, 555);
    EXPECT_EQ(page->SetButtonImage(0, U(dir / "b.png")), 0);
}

TEST(MenuPage, BackgroundPictureAndAudio)
{
    TempDir dir;
    WritePicture(dir / "bg.png", 100, 50, Qt::blue);
    PagePtr page;
    EXPECT_EQ(page->SetBackgndPicture(U(dir / "none.png")), 0);
    EXPECT_EQ(page->Background()->picturePath, U(dir / "none.png")) << "the path stays changed";
    EXPECT_TRUE(page.recorder.calls.empty());
    EXPECT_EQ(page->SetBackgndPicture(U(dir / "bg.png")), 1);
    EXPECT_EQ(page.recorder.calls.back(), std::make_pair(0, int(kKindBackground)));
    const BITMAPINFOHEADER* pix = page->GetPagePix();
    EXPECT_EQ(pix->biWidth, 768);
    const auto* rows = reinterpret_cast<const uint8_t*>(pix) + pix->biSize;
    EXPECT_EQ(rows[0], 255) << "blue, stretched over the page";
    page->SetBackgndAudio(u"/music/a.mp3");
    EXPECT_EQ(page->BackgndAudio(), u"/music/a.mp3");
    EXPECT_EQ(page.recorder.calls.back(), std::make_pair(0, int(kKindAudio)));
}

TEST(MenuPage, ThumbnailsAndTheirNotifications)
{
    PagePtr page;
    QImage image(16, 8, QImage::Format_ARGB32);
    image.fill(Qt::white);
    const auto block = pagepix::Pack(image);
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(block.data());
    EXPECT_EQ(page->SetThumbnailImage(0, header), 0);
    EXPECT_EQ(page.recorder.calls.back(), std::make_pair(0, int(kKindThumbnail)));
    EXPECT_EQ(page->SetThumbnailImage(2, header), -1) << "at the maximum";
    EXPECT_EQ(page->SetThumbnailImage(-1, header), -1) << "no focused frame";
    page.recorder.calls.clear();
    EXPECT_EQ(page->SetThumbnailPath(1, u"/t/1.png"), 0);
    EXPECT_EQ(page.recorder.calls.size(), 1u);
    page->Frame(1)->isFocus = 1;
    EXPECT_EQ(page->SetThumbnailPath(-1, u"/t/f.png"), 0);
    EXPECT_EQ(page->Frame(1)->thumbnailPath, u"/t/f.png");
    EXPECT_EQ(page.recorder.calls.size(), 1u) << "the focused frame's path does not notify";
}

} // namespace
