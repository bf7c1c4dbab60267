#include "PageFixture.h"
#include "QZMenuPage.h"

#include <chrono>
#include <gtest/gtest.h>

using namespace pagetest;
using testsupport::TempDir;

namespace {

struct Page {
    explicit Page(int maxFrames = 2)
        : page(new QZMenuPage(maxFrames))
    {
        page->SetNotifier(&recorder);
    }
    ~Page() { page->Release(); }
    QZMenuPage* operator->() { return page; }
    QZMenuPage* page;
    Recorder recorder;
};

TEST(Template, LoadsFramesWithTheirNameTexts)
{
    TempDir dir;
    Page page;
    const auto folder = WriteTemplate(dir / "t", 3, "bkgnd_color=255\nfill_color=True\n",
                                      "text_num=2\ntext0_content=A\ntext1_content=B\ntext1_font_bold=1\n"
                                      "text1_param=10,20,30,40\ntext1_font_color=4278190335\n");
    page->LoadTemplate(U(folder / "template.ini"));
    auto& items = page->TemplateItems();
    ASSERT_EQ(items.size(), 1u + 6u + 2u + 3u);
    auto* background = dynamic_cast<QZRegionBkg*>(items[0].get());
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->picturePath, U(folder / "bg.png"));
    EXPECT_EQ(background->previewPath, U(folder / "preview.png"));
    EXPECT_EQ(background->colour, 255u);
    EXPECT_EQ(background->fill, 0) << "only exactly \"true\" fills";
    const auto frames = RegionsOf<QZRegionFrame>(items);
    const auto names = RegionsOf<QZRegionFrameText>(items);
    ASSERT_EQ(frames.size(), 3u);
    ASSERT_EQ(names.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(frames[k]->pageRect.left, 20 + 110 * k);
        EXPECT_EQ(frames[k]->pageRect.right, 120 + 110 * k) << "left,top,width,height";
        EXPECT_EQ(frames[k]->isVisible, 0);
        EXPECT_EQ(names[k]->content, win::ToUtf16("Name " + std::to_string(k)));
        EXPECT_EQ(names[k]->isVisible, 0);
        EXPECT_EQ(names[k]->remeasure, 0);
    }
    std::vector<QZRegionText*> free;
    for (auto* text : RegionsOf<QZRegionText>(items))
        if (!dynamic_cast<QZRegionFrameText*>(text))
            free.push_back(text);
    ASSERT_EQ(free.size(), 2u);
    EXPECT_EQ(free[0]->content, u"A");
    EXPECT_EQ(free[0]->style, 0u);
    EXPECT_EQ(free[0]->isVisible, 1);
    EXPECT_EQ(free[1]->style, 1u);
    EXPECT_EQ(free[1]->colour, 0xFFu) << "masked to 24 bits";
    EXPECT_EQ(free[1]->pageRect.right, 40);
    EXPECT_EQ(free[1]->pageRect.bottom, 60);
    const auto buttons = RegionsOf<QZRegionBtn>(items);
    ASSERT_EQ(buttons.size(), 3u);
    const int types[] = {kButtonPrev, kButtonNext, kButtonPlay};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(buttons[i]->type, types[i]);
        EXPECT_EQ(buttons[i]->imagePath, U(folder / "btn.png"));
        EXPECT_EQ(buttons[i]->isVisible, 0);
    }
}

TEST(Template, MissingFolderGivesABareTemplate)
{
    TempDir dir;
    Page page(4);
    for (int i = 0; i < 2; ++i)
        page->AddFrame();
    EXPECT_EQ(page->SetTemplatePath(U(dir / "nowhere").c_str()), 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));
    auto& items = page->TemplateItems();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(RegionsOf<QZRegionBtn>(items).size(), 3u);
    EXPECT_EQ(page->MaxFrameCount(), 0);
    EXPECT_EQ(RegionsOf<QZRegionFrame>(page->Items()).size(), 0u) << "the page's frames went";
    EXPECT_EQ(page->TemplatePath(), U(dir / "nowhere"));
}

TEST(Template, ApplyKeepsWhatTheUserShowedSelectedAndTyped)
{
    TempDir dir;
    Page page;
    page->SetTemplatePath(U(WriteTemplate(dir / "one", 3)).c_str());
    page->AddFrame();
    page->ShowButton(kButtonPlay, true);
    page->Button(kButtonPlay)->isSel = page->Button(kButtonPlay)->isFocus = 1;
    auto names = RegionsOf<QZRegionFrameText>(page->Items());
    names[0]->content = u"Typed";
    page.recorder.calls.clear();

    const auto other = WriteTemplate(dir / "two", 2);
    page->SetTemplatePath(U(other).c_str());
    EXPECT_EQ(page.recorder.calls, (std::vector<std::pair<int, int>>{{0, 0}}));
    EXPECT_EQ(page->Frame(0)->isVisible, 1);
    EXPECT_EQ(page->Frame(0)->framePath, U(other / "frame.png"));
    EXPECT_EQ(page->Button(kButtonPlay)->isVisible, 1);
    EXPECT_EQ(page->Button(kButtonPlay)->isSel, 1);
    EXPECT_EQ(page->Button(kButtonPlay)->imagePath, U(other / "btn.png"));
    names = RegionsOf<QZRegionFrameText>(page->Items());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0]->content, u"Typed");
    EXPECT_EQ(page->Background()->picturePath, U(other / "bg.png"));
}

// A new page's first frame is shown before any template names it (the
// menu's first title comes first); the template then shows that frame's
// name, and only the names of shown frames.
TEST(Template, AFrameShownBeforeTheFirstTemplateShowsItsName)
{
    TempDir dir;
    Page page;
    ASSERT_EQ(page->AddFrame(), 0);
    page->SetTemplatePath(U(WriteTemplate(dir / "four", 4)).c_str());
    const auto names = RegionsOf<QZRegionFrameText>(page->Items());
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0]->isVisible, 1);
    EXPECT_EQ(names[0]->content, u"Name 0");
    for (int k = 1; k < 4; ++k)
        EXPECT_EQ(names[k]->isVisible, 0) << k;
    ASSERT_EQ(page->AddFrame(), 1);
    EXPECT_EQ(names[1]->isVisible, 1);
}

// A template with fewer texts of its own takes the old template's extra
// texts away; the text the user added and the title typed stay.
TEST(Template, TheOldTemplatesOwnTextsGoTheUsersStay)
{
    TempDir dir;
    Page page;
    page->SetTemplatePath(
        U(WriteTemplate(dir / "two", 2, {}, "text_num=2\ntext0_content=Title\ntext1_content=now showing\n")).c_str());
    auto free = [&] {
        std::vector<std::u16string> contents;
        for (auto& r : page->Items())
            if (typeid(*r) == typeid(QZRegionText))
                contents.push_back(static_cast<QZRegionText*>(r.get())->content);
        return contents;
    };
    ASSERT_EQ(free(), (std::vector<std::u16string>{u"Title", u"now showing"}));
    static_cast<QZRegionText*>(page->FindByKind(6, 0))->content = u"Holidays";
    page->AddTextItem();
    page->SetTemplatePath(U(WriteTemplate(dir / "one", 2, {}, "text_num=1\ntext0_content=Seaside\n")).c_str());
    EXPECT_EQ(free(), (std::vector<std::u16string>{u"Holidays", u"new text"}));
}

// A page's texts that still read the old template's own words take the new
// template's; a text the user typed stays, and reads as the page's own.
TEST(Template, TheTemplatesOwnWordsFollowTheTemplateTypedOnesStay)
{
    TempDir dir;
    const auto film = WriteTemplate(dir / "film", 2, {}, "text_num=2\ntext0_content=Feature\ntext1_content=now showing\n");
    const auto sea = WriteTemplate(dir / "sea", 2, {}, "text_num=2\ntext0_content=Seaside\ntext1_content=at dusk\n");
    const struct {
        const char* name;
        std::u16string typed;  // typed into the first text; empty: nothing typed
        std::vector<std::u16string> shown;
        std::u16string own;    // what the page answers as its own first text
    } cases[] = {
        {"untouched", u"", {u"Seaside", u"at dusk"}, u""},
        {"typed", u"Holidays", {u"Holidays", u"at dusk"}, u"Holidays"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        page->SetTemplatePath(U(film).c_str());
        if (!c.typed.empty())
            static_cast<QZRegionText*>(page->FindByKind(6, 0))->content = c.typed;
        page->SetTemplatePath(U(sea).c_str());
        std::vector<std::u16string> shown;
        for (auto& r : page->Items())
            if (typeid(*r) == typeid(QZRegionText))
                shown.push_back(static_cast<QZRegionText*>(r.get())->content);
        EXPECT_EQ(shown, c.shown);
        std::u16string own = u"?";
        EXPECT_TRUE(page->GetTemplateText(0, own));
        EXPECT_EQ(own, c.own);
    }
}

// A template text set by its number shows the text given, or the
// template's own word for an empty one; it keeps the template's box.
TEST(Template, ATemplateTextIsSetByItsNumber)
{
    TempDir dir;
    Page page;
    page->SetTemplatePath(
        U(WriteTemplate(dir / "sea", 2, {}, "text_num=1\ntext0_content=Seaside\ntext0_param=264,18,240,48\n")).c_str());
    auto* heading = static_cast<QZRegionText*>(page->FindByKind(6, 0));
    page.recorder.calls.clear();
    const struct {
        std::u16string set;
        int result;
        std::u16string shown;
        std::u16string own;
    } steps[] = {{u"Holidays", 1, u"Holidays", u"Holidays"},
                 {u"Holidays", 0, u"Holidays", u"Holidays"},
                 {u"", 1, u"Seaside", u""}};
    for (const auto& s : steps) {
        EXPECT_EQ(page->SetTemplateText(0, s.set), s.result);
        EXPECT_EQ(heading->content, s.shown);
        std::u16string own;
        EXPECT_TRUE(page->GetTemplateText(0, own));
        EXPECT_EQ(own, s.own);
        EXPECT_EQ(heading->pageRect.right - heading->pageRect.left, 240);
    }
    EXPECT_EQ(page.recorder.calls, (std::vector<std::pair<int, int>>{{0, 6}, {0, 6}})) << "each change told";
    std::u16string none;
    EXPECT_EQ(page->SetTemplateText(1, u"x"), -1) << "the template has one text";
    EXPECT_FALSE(page->GetTemplateText(1, none));
}

TEST(Template, FewerFramesRemoveTheRest)
{
    TempDir dir;
    Page page;
    page->SetTemplatePath(U(WriteTemplate(dir / "four", 4)).c_str());
    EXPECT_EQ(page->MaxFrameCount(), 4);
    EXPECT_EQ(RegionsOf<QZRegionFrame>(page->Items()).size(), 4u);
    page->Frame(3)->thumbnailPath = u"/t/3.png";
    page->SetTemplatePath(U(WriteTemplate(dir / "two", 2)).c_str());
    EXPECT_EQ(page->MaxFrameCount(), 2);
    EXPECT_EQ(RegionsOf<QZRegionFrame>(page->Items()).size(), 2u);
    EXPECT_EQ(RegionsOf<QZRegionFrameText>(page->Items()).size(), 2u);
}

TEST(Template, ValuesLeadingOutOfTheFolderNameNoPicture)
{
    TempDir dir;
    const auto folder = dir / "t";
    std::filesystem::create_directories(folder);
    testsupport::writeFile(folder / "template.ini",
                           "[main]\nbkgnd=../../../../etc/hostname\nframe_num=1\nframe0_image=/etc/passwd\n"
                           "frame0=10,10,50,50\n[buttons]\nplaybtn=sub/../play.png\n");
    Page page;
    page->LoadTemplate(U(folder / "template.ini"));
    const std::u16string inside = U(folder) + u"/";
    EXPECT_EQ(RegionsOf<QZRegionBkg>(page->TemplateItems())[0]->picturePath, inside);
    EXPECT_EQ(RegionsOf<QZRegionFrame>(page->TemplateItems())[0]->framePath, inside);
    for (auto* button : RegionsOf<QZRegionBtn>(page->TemplateItems())) {
        if (button->type == kButtonPlay) {
            EXPECT_EQ(button->imagePath, inside + u"sub/../play.png");
        }
    }
}

TEST(Template, ShippedTemplatesLoad)
{
    // Cases: template folder, frames.
    const struct { const char* folder; int frames; int texts; } cases[] = {
        {"Cartoon/cartoon grass", 6, 1}, {"Landscape/sea1", 4, 1}, {"Classic/film strip", 3, 2}};
    for (const auto& c : cases) {
        const auto folder = testsupport::programDir() / "templates" / c.folder;
        ASSERT_TRUE(std::filesystem::exists(folder / "template.ini")) << c.folder;
        Page page;
        page->SetTemplatePath(U(folder).c_str());
        EXPECT_EQ(page->MaxFrameCount(), c.frames) << c.folder;
        int free = 0;
        for (auto* text : RegionsOf<QZRegionText>(page->Items()))
            free += dynamic_cast<QZRegionFrameText*>(text) ? 0 : 1;
        EXPECT_EQ(free, c.texts) << c.folder;
        for (int k = 0; k < c.frames; ++k)
            EXPECT_EQ(page->AddFrame(), k) << c.folder << ": frames must not overlap each other";
        for (int type = kButtonPrev; type <= kButtonNext; ++type) {
            page->ShowButton(type, true);
            EXPECT_EQ(page->Overlaps(page->Button(type)), 0) << c.folder << " button " << type;
        }
        QZRegionBkg* background = page->Background();
        EXPECT_EQ(background->BuildImage(1), 1) << c.folder;
        for (auto* frame : RegionsOf<QZRegionFrame>(page->Items()))
            EXPECT_EQ(frame->BuildImage(1), 1) << c.folder;
        for (auto* button : RegionsOf<QZRegionBtn>(page->Items()))
            EXPECT_EQ(button->BuildImage(1), 1) << c.folder;
    }
}

} // namespace

namespace {

TEST(Template, HugeNumbersDrawNothingAndQuickly)
{
    TempDir dir;
    const auto folder = WriteTemplate(dir / "t", 1, {}, "text_num=1\ntext0_content=Big\ntext0_param=0,0,2147483647,9\n"
                                                        "text0_font_size=2000000000\n");
    std::string ini = testsupport::readFile(folder / "template.ini");
    const std::string frame = "frame0=20,100,100,80";
    ASSERT_NE(ini.find(frame), std::string::npos);
    ini.replace(ini.find(frame), frame.size(), "frame0=2147483000,-2147483000,2147483647,2147483647");
    testsupport::writeFile(folder / "template.ini", ini);
    Page page;
    page->SetTemplatePath(U(folder).c_str());
    page->AddFrame();
    EXPECT_EQ(page->Frame(0)->pageRect.right, INT32_MAX);
    const auto start = std::chrono::steady_clock::now();
    const BITMAPINFOHEADER* pix = page->GetPagePix();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    ASSERT_NE(pix, nullptr);
    EXPECT_EQ(pix->biWidth, 768);
}

} // namespace
