// The menu wrapper over the real page host, title list, menu data store and
// picture library: titles, their thumbnails, pages, music, texts, and what
// destroying the wrapper lets go of.
#include "MenuFixture.h"

#include <QImage>

using namespace menutest;

namespace {

// A picture file of that size and colour, in the format its extension names.
std::u16string Picture(const testsupport::TempDir& dir, const std::string& name, int width, int height,
                       QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    const std::filesystem::path path = dir / name;
    EXPECT_TRUE(image.save(QString::fromStdString(path.string())));
    return Wide(path);
}

const BITMAPINFOHEADER* Thumbnail(const TMenu& menu, int title)
{
    return TLGetTitleThumbnail(menu.TitleList(), title);
}

} // namespace

TEST_F(MenuTest, TitlesFollowInsertsAndRemovalsWithTheirThumbnailPaths)
{
    for (int i = 0; i < 6; ++i)
        menu->InsertTitle(i);
    EXPECT_EQ(menu->TitleCount(), 6);
    // The default template has four frames a page: the store holds two pages.
    EXPECT_EQ(StoreTitleButtons(), (std::vector<int>{4, 2}));

    for (int i = 0; i < 6; ++i)
        TLSetTitleThumbnailPath(menu->TitleList(), i, (u"/thumbs/t" + std::u16string(1, char16_t(u'0' + i))).c_str());
    menu->RemoveTitle(1);
    EXPECT_EQ(menu->TitleCount(), 5);
    EXPECT_EQ(StoreTitleButtons(), (std::vector<int>{4, 1}));
    // The later titles keep their own thumbnail paths.
    EXPECT_EQ(Slot(0), u"/thumbs/t0");
    EXPECT_EQ(Slot(1), u"/thumbs/t2");
    EXPECT_EQ(Slot(4), u"/thumbs/t5");
    EXPECT_EQ(Slot(5), u" ");
    EXPECT_EQ(Slot(19), u" ");

    menu->RemoveTitle(4);
    menu->RemoveTitle(0);
    menu->InsertTitle(-1);
    EXPECT_EQ(menu->TitleCount(), 4);
    EXPECT_EQ(StoreTitleButtons(), (std::vector<int>{4}));
    for (int i = 0; i < 4; ++i)
        menu->RemoveTitle(0);
    EXPECT_EQ(menu->TitleCount(), 0);
    EXPECT_EQ(MTGetMenuPageCount(menu->MenuData()), 1) << "an empty menu keeps one page";
}

TEST_F(MenuTest, TitleThumbnailsComeFromTheirPictureFiles)
{
    testsupport::TempDir dir;
    menu->InsertTitle(0);
    menu->InsertTitle(1);
    const std::u16string png = Picture(dir, "card.png", 64, 48, Qt::red);
    const std::u16string bmp = Picture(dir, "card.bmp", 40, 30, Qt::blue);
    const std::u16string chosen = Picture(dir, "chosen.jpg", 80, 60, Qt::green);

    // Through the picture library, and through the bitmap reader.
    ASSERT_TRUE(menu->SetTitleThumbnail(0, png));
    ASSERT_TRUE(menu->SetTitleThumbnail(1, bmp));
    ASSERT_NE(Thumbnail(*menu, 0), nullptr);
    EXPECT_EQ(Thumbnail(*menu, 0)->biWidth, 64);
    EXPECT_EQ(std::abs(Thumbnail(*menu, 0)->biHeight), 48);
    ASSERT_NE(Thumbnail(*menu, 1), nullptr);
    EXPECT_EQ(Thumbnail(*menu, 1)->biWidth, 40);
    EXPECT_EQ(Thumbnail(*menu, 1)->biHeight, 30);

    // A picture the user chose for the title (its slot) wins over the clip's.
    TLSetTitleThumbnailPath(menu->TitleList(), 0, chosen.c_str());
    ASSERT_TRUE(menu->SetTitleThumbnail(0, png));
    EXPECT_EQ(Thumbnail(*menu, 0)->biWidth, 80);
    // A slot naming a file that is gone does not.
    TLSetTitleThumbnailPath(menu->TitleList(), 1, (dir.path().u16string() + u"/gone.png").c_str());
    ASSERT_TRUE(menu->SetTitleThumbnail(1, png));
    EXPECT_EQ(Thumbnail(*menu, 1)->biWidth, 64);

    // Nothing changes for a file that does not load or a title that is not there.
    EXPECT_FALSE(menu->SetTitleThumbnail(1, Wide(dir / "missing.png")));
    EXPECT_FALSE(menu->SetTitleThumbnail(1, Wide(dir / "missing.bmp")));
    EXPECT_FALSE(menu->SetTitleThumbnail(2, png));
    EXPECT_EQ(Thumbnail(*menu, 1)->biWidth, 64);
}

TEST_F(MenuTest, PagesMusicBackgroundAndButtonsFollowTheStore)
{
    for (int i = 0; i < 5; ++i)
        menu->InsertTitle(-1);
    ASSERT_EQ(MTGetMenuPageCount(menu->MenuData()), 2);
    EXPECT_EQ(menu->GetButtonState(), (std::array<int, 3>{0, 1, 1}));
    EXPECT_FALSE(menu->PrevPage());

    menu->SetPageMusic(u"/music/first.mp3");
    EXPECT_EQ(menu->GetCurrentPageMusic(), u"/music/first.mp3");
    ASSERT_TRUE(menu->NextPage());
    EXPECT_EQ(menu->GetButtonState(), (std::array<int, 3>{1, 1, 0}));
    EXPECT_EQ(menu->GetCurrentPageMusic(), u"");
    menu->SetPageMusic(u"/music/second.ogg");
    EXPECT_FALSE(menu->NextPage());

    EXPECT_EQ(menu->GetPageMusic(0), u"/music/first.mp3");
    EXPECT_EQ(menu->GetPageMusic(1), u"/music/second.ogg");
    EXPECT_EQ(menu->GetPageMusic(2), u"");
    menu->SetPageMusic(u"");
    EXPECT_EQ(menu->GetPageMusic(1), u"");
    ASSERT_TRUE(menu->PrevPage());
    EXPECT_EQ(menu->GetCurrentPageMusic(), u"/music/first.mp3");

    // A background picture for the current page; an empty path changes nothing.
    testsupport::TempDir dir;
    const std::u16string sky = Picture(dir, "sky.png", 72, 58, Qt::cyan);
    auto background = [&] {
        WCHAR path[MAX_PATH + 1] = {};
        MDGetBackgndPicture(menu->CurrentPage(), path, MAX_PATH);
        return std::u16string(path);
    };
    menu->SetBackground(sky);
    EXPECT_EQ(background(), sky);
    menu->SetBackground(u"");
    EXPECT_EQ(background(), sky);

    // Every page of the store has its picture.
    for (int i = 0; i < 2; ++i)
        EXPECT_NE(MTGetMenuPagePicture(MTGetMenuPage(menu->MenuData(), i)), nullptr) << "page " << i;
}

TEST_F(MenuTest, TextItemsTakeOnlyUsableValues)
{
    menu->AddText();
    MDTextItemInfo info = menu->GetCurrentTextItem();
    ASSERT_GT(info.fontSize, 0) << "the new text item is current";

    menu->SetTextContent(u"Holiday");
    menu->SetTextFont(u"DejaVu Serif");
    menu->SetTextFontSize(30);
    menu->SetTextColor(0x0000FF);
    menu->SetTextStyle(0, -1);
    menu->SetTextStyle(2, -1);
    menu->SetTextStyle(2, 0);
    info = menu->GetCurrentTextItem();
    EXPECT_EQ(std::u16string(info.content), u"Holiday");
    EXPECT_EQ(std::u16string(info.fontName), u"DejaVu Serif");
    EXPECT_EQ(info.fontSize, 30);
    EXPECT_EQ(info.colour, COLORREF(0x0000FF));
    EXPECT_NE(info.bold, 0);
    EXPECT_EQ(info.underline, 0);

    // An empty font name and a size of 0 change nothing.
    menu->SetTextFont(u"");
    menu->SetTextFontSize(0);
    menu->SetTextFontSize(-3);
    info = menu->GetCurrentTextItem();
    EXPECT_EQ(std::u16string(info.fontName), u"DejaVu Serif");
    EXPECT_EQ(info.fontSize, 30);

    ASSERT_GT(TMenu::GetFontCount(), 0);
    bool dejaVu = false;
    for (int i = 0; i < TMenu::GetFontCount(); ++i)
        dejaVu = dejaVu || TMenu::GetFontName(i) == u"DejaVu Sans";
    EXPECT_TRUE(dejaVu);
    EXPECT_EQ(TMenu::GetFontName(TMenu::GetFontCount()), u"");
}

TEST_F(MenuTest, DestroyingLetsGoOfEveryHandle)
{
    for (int i = 0; i < 3; ++i)
        menu->InsertTitle(-1);
    menu->CreateDesigner(designerPanel, notify);
    menu->CreatePreviewer(previewPanel, notify);
    menu->SetPreviewMenuData();
    Settle();
    const HWND designer = MGGetMDHwnd(menu->PageHost());
    const HWND preview = MPGetPreviwerHwnd(menu->Previewer());
    ASSERT_TRUE(IsWindow(designer));
    ASSERT_TRUE(IsWindow(preview));
    ASSERT_NE(menu->Player(), nullptr);
    // References of the test's own, to see what is left after the wrapper.
    const HMENUDATA store = MTAddRefMenuData(menu->MenuData());
    const TLHANDLE titles = TLGetSafeHandle(menu->TitleList());
    ASSERT_NE(store, nullptr);
    ASSERT_NE(titles, nullptr);

    menu.reset();
    Settle();
    EXPECT_FALSE(IsWindow(designer));
    EXPECT_FALSE(IsWindow(preview));
    EXPECT_EQ(TLGetTitleCount(titles), 3) << "the test's reference keeps the list";
    TLRlease(titles);
    EXPECT_EQ(TLGetSafeHandle(titles), nullptr) << "the wrapper and the page host let go of the list";
    EXPECT_EQ(MTReleaseMenuData(store), 0) << "the wrapper, page host and preview let go of the store";
}
