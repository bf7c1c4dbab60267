#include "PageFixture.h"
#include "QZMenuPage.h"
#include "TextRender.h"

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

// A template with fewer texts of its own puts the old template's extra
// texts aside; the text the user added and the title typed stay.
TEST(Template, TheOldTemplatesOwnTextsGoTheUsersStay)
{
    TempDir dir;
    Page page;
    page->SetTemplatePath(
        U(WriteTemplate(dir / "two", 2, {}, "text_num=2\ntext0_content=Title\ntext1_content=now showing\n")).c_str());
    auto free = [&] {
        std::vector<std::u16string> contents;
        for (auto& r : page->Items())
            if (typeid(*r) == typeid(QZRegionText) && r->isVisible)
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
        EXPECT_EQ(page->GetTemplateText(0, own), c.own.empty() ? 0 : 1);
        EXPECT_EQ(own, c.own);
    }
}

// A template text set by its number shows the text given (an empty one
// too), or the template's own word for none; it stands at its own width,
// centred in the template's box.
TEST(Template, ATemplateTextIsSetByItsNumber)
{
    TempDir dir;
    Page page;
    page->SetTemplatePath(U(WriteTemplate(dir / "sea", 2, {},
                                          "text_num=1\ntext0_content=Seaside\ntext0_param=264,18,240,48\n"
                                          "text0_font_name=DejaVu Serif\ntext0_font_size=40\ntext0_font_bold=1\n"))
                              .c_str());
    auto* heading = static_cast<QZRegionText*>(page->FindByKind(6, 0));
    page.recorder.calls.clear();
    const std::u16string holidays = u"Holidays", emptied;
    const struct {
        const std::u16string* set;  // null: the template's own word
        int result;
        std::u16string shown;
        int typed;                  // what the page answers of it
    } steps[] = {{&holidays, 1, u"Holidays", 1},
                 {&holidays, 0, u"Holidays", 1},
                 {&emptied, 1, u"", 1},
                 {nullptr, 1, u"Seaside", 0}};
    for (const auto& s : steps) {
        SCOPED_TRACE(QString::fromStdU16String(s.shown).toStdString());
        EXPECT_EQ(page->SetTemplateText(0, s.set), s.result);
        EXPECT_EQ(heading->content, s.shown);
        std::u16string own = u"?";
        EXPECT_EQ(page->GetTemplateText(0, own), s.typed);
        EXPECT_EQ(own, s.typed ? s.shown : u"");
        if (s.shown.empty())
            continue;
        const auto measured = textrender::Measure(u"DejaVu Serif", 40, textrender::kBold, s.shown);
        EXPECT_EQ(heading->pageRect.right - heading->pageRect.left, measured.width);
        EXPECT_EQ((heading->pageRect.left + heading->pageRect.right) / 2, 264 + 240 / 2);
    }
    EXPECT_EQ(page.recorder.calls, (std::vector<std::pair<int, int>>{{0, 6}, {0, 6}, {0, 6}})) << "each change told";
    std::u16string none;
    EXPECT_EQ(page->SetTemplateText(1, &holidays), -1) << "the template has one text";
    EXPECT_EQ(page->GetTemplateText(1, none), -1);
}

// Every text of the template's (the captions and the template's own free
// texts) stands at its own width, centred where the template centres its
// box, in the template's style: as the template shows it, as a title's name
// or a typed text shows it, and after its font, size or style changed; a
// caption wider than its frame is drawn as wide as the frame. A text the
// user added grows from its left.
TEST(Template, TheTemplatesTextsStandAtTheirOwnWidthCentredInTheirBoxes)
{
    TempDir dir;
    Page page(3);
    page->SetTemplatePath(U(WriteTemplate(dir / "curtain", 3, {},
                                          "text_num=1\ntext0_content=Feature\ntext0_param=200,20,300,50\n"
                                          "text0_font_name=DejaVu Serif\ntext0_font_size=36\ntext0_font_bold=1\n",
                                          100))
                              .c_str());
    for (int k = 0; k < 3; ++k)
        ASSERT_EQ(page->AddFrame(), k);
    auto names = [&] { return RegionsOf<QZRegionFrameText>(page->Items()); };
    auto heading = [&] { return static_cast<QZRegionText*>(page->FindByKind(6, 0)); };
    // Each text against its template box: its own measured width (or the
    // width given) and height, the box's centre (rounded down) its centre.
    auto expectNatural = [](const QZRegionText* text, const RECT& box, const char* what, int width = 0) {
        SCOPED_TRACE(what);
        const auto measured = textrender::Measure(text->fontName, text->fontSize, text->style, text->content);
        EXPECT_EQ(text->pageRect.right - text->pageRect.left, width ? width : measured.width);
        EXPECT_EQ(text->pageRect.bottom - text->pageRect.top, measured.height);
        EXPECT_EQ((text->pageRect.left + text->pageRect.right) / 2, (box.left + box.right) / 2);
        EXPECT_EQ((text->pageRect.top + text->pageRect.bottom) / 2, (box.top + box.bottom) / 2);
    };
    auto captionBox = [](int k) { return RECT{100 + 110 * k, 190, 200 + 110 * k, 214}; };
    const RECT headingBox{200, 20, 500, 70};

    expectNatural(names()[0], captionBox(0), "the template's caption");
    expectNatural(heading(), headingBox, "the template's title");
    page->SetFrameName(1, 2, u"A");
    page->SetFrameName(2, 3, u"A caption far longer than its box");
    expectNatural(names()[1], captionBox(1), "a short name");
    expectNatural(names()[2], captionBox(2), "a long name, as wide as its frame", 100);
    EXPECT_LT(names()[1]->pageRect.right - names()[1]->pageRect.left, 100) << "narrower than the box";

    // Typed, and its font, size and style changed, a caption keeps the
    // template's style and its place.
    page->Choose(names()[0]);
    page->SetTextContent(u"Beach day");
    expectNatural(names()[0], captionBox(0), "typed");
    EXPECT_EQ(names()[0]->fontName, u"DejaVu Sans");
    EXPECT_EQ(names()[0]->fontSize, 18.0f);
    page->SetTextFont(u"DejaVu Serif");
    expectNatural(names()[0], captionBox(0), "another font");
    page->SetTextFontSize(26);
    page->SetTextStyle(0, 1);
    EXPECT_GT(textrender::Measure(names()[0]->fontName, names()[0]->fontSize, names()[0]->style, u"Beach day").width, 100);
    expectNatural(names()[0], captionBox(0), "bold and larger, as wide as its frame", 100);
    // Typed again and again, a caption does not walk aside.
    for (const char16_t* typed : {u"B", u"Be", u"Bea", u"Beac", u"Beach", u"Beac", u"Bea"})
        page->SetTextContent(typed);
    expectNatural(names()[0], captionBox(0), "typed letter by letter");

    page->Choose(heading());
    page->SetTextContent(u"Our Summer");
    expectNatural(heading(), headingBox, "the title typed");
    EXPECT_EQ(heading()->style, textrender::kBold);

    page->AddTextItem();
    auto* added = dynamic_cast<QZRegionText*>(page->Focused());
    ASSERT_NE(added, nullptr);
    const LONG left = added->pageRect.left;
    page->SetTextContent(u"a longer text of the user's");
    EXPECT_EQ(added->pageRect.left, left) << "the user's text grows from its left";
}

// A text too long for its place: a caption keeps within its frame's column
// and the title-safe area, narrower about its centre where it can stay
// readable, moved in where its centre leaves too little room, and as wide as
// its room where even that is too narrow; the template's own text keeps
// within the page the same way. Short again it has its own width.
TEST(Template, ATextTooWideForItsPlaceStaysWithinItsArea)
{
    TempDir dir;
    Page page(3);
    // The first frame (20..120) reaches past the title-safe area's left side.
    page->SetTemplatePath(U(WriteTemplate(dir / "edges", 3, {},
                                          "text_num=1\ntext0_content=Corner\ntext0_param=700,20,60,50\n"
                                          "text0_font_name=DejaVu Serif\ntext0_font_size=36\n"))
                              .c_str());
    for (int k = 0; k < 3; ++k)
        ASSERT_EQ(page->AddFrame(), k);
    const auto captions = RegionsOf<QZRegionFrameText>(page->Items());
    // The third caption dragged low, beyond the title-safe area's bottom.
    captions[2]->pageRect = RECT{270, 530, 310, 560};
    const std::u16string longText = u"A caption far too long to stand whole beside the page's edge";
    const struct {
        const char* what;
        QZRegionText* text;
        RECT area;      // where it stays
        int width;      // drawn so wide
        int centre;     // about this centre
    } cases[] = {
        {"a caption whose template centres it beyond the title-safe side", captions[0], {77, 58, 120, 518}, 43, 98},
        {"a caption in its frame's column", captions[1], {130, 58, 230, 518}, 100, 180},
        {"a caption dragged low", captions[2], {240, 58, 340, 518}, 100, 290},
        {"the template's text at the page's right", static_cast<QZRegionText*>(page->FindByKind(6, 0)),
         {0, 0, kPageWidth, kPageHeight}, kPageWidth, kPageWidth / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.text, nullptr);
        page->Choose(c.text);
        page->SetTextContent(longText);
        const RECT& r = c.text->pageRect;
        EXPECT_GE(r.left, c.area.left);
        EXPECT_LE(r.right, c.area.right);
        EXPECT_GE(r.top, c.area.top);
        EXPECT_LE(r.bottom, c.area.bottom);
        EXPECT_EQ(r.right - r.left, c.width);
        EXPECT_EQ((r.left + r.right) / 2, c.centre);
        EXPECT_EQ(r.bottom - r.top, textrender::Measure(c.text->fontName, c.text->fontSize, c.text->style, longText).height);
        page->SetTextContent(u"Hi");
        EXPECT_EQ(r.right - r.left, textrender::Measure(c.text->fontName, c.text->fontSize, c.text->style, u"Hi").width);
        EXPECT_EQ((r.left + r.right) / 2, c.centre) << "it stays where it came to";
    }
}

// A caption is never drawn narrower than four fifths of its own width: one
// a little wider than its frame's column is drawn narrower as it is, a
// longer one is cut short with "…" to what stays readable there; its ink
// keeps within the column on the page.
TEST(Template, ACaptionStaysReadableInItsColumn)
{
    TempDir dir;
    Page page(3);
    // Frames (and columns) 100..200, 210..310, 320..420; white captions.
    page->SetTemplatePath(U(WriteTemplate(dir / "three", 3, "text1_font_color=16777215\n", {}, 100)).c_str());
    for (int k = 0; k < 3; ++k)
        ASSERT_EQ(page->AddFrame(), k);
    QZRegionFrameText* caption = RegionsOf<QZRegionFrameText>(page->Items())[1];
    const RECT column{210, 0, 310, kPageHeight};
    const int room = column.right - column.left;
    const struct {
        const char* name;
        std::u16string text;
        bool narrower;  // drawn narrower than its own width
        bool cut;
    } cases[] = {
        {"a short name", u"Zoo", false, false},
        {"a little too wide", u"Sunny picnics", true, false},
        {"far too wide", u"Holiday at the seaside with grandma and grandpa in Cornwall", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        page->SetFrameName(1, 2, c.text);
        const int natural = textrender::Measure(caption->fontName, caption->fontSize, caption->style, c.text).width;
        const int width = caption->pageRect.right - caption->pageRect.left;
        EXPECT_EQ(width, c.narrower ? room : natural);
        const std::u16string drawn =
            textrender::Readable(caption->fontName, caption->fontSize, caption->style, c.text, width);
        if (c.cut) {
            ASSERT_EQ(drawn.back(), u'…');
            EXPECT_EQ(c.text.substr(0, drawn.size() - 1), drawn.substr(0, drawn.size() - 1)) << "its start";
            EXPECT_GT(drawn.size(), 8u) << "as much as stays readable";
        } else {
            EXPECT_EQ(drawn, c.text);
        }
        const int drawnNatural = textrender::Measure(caption->fontName, caption->fontSize, caption->style, drawn).width;
        EXPECT_GE(width * 5, drawnNatural * 4) << "at least four fifths of its own width";

        page->Compose(1);
        const QImage& picture = *page->PagePicture();
        int left = kPageWidth, right = -1;
        for (int y = caption->pageRect.top; y < caption->pageRect.bottom; ++y)
            for (int x = 0; x < kPageWidth; ++x)
                if (qGray(picture.pixel(x, y)) > 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        ASSERT_GE(right, left) << "the caption is drawn";
        EXPECT_GE(left, column.left);
        EXPECT_LT(right, column.right);
    }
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
