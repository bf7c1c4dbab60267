#include "PageFixture.h"
#include "QZMenuPage.h"
#include "TextRender.h"

#include <gtest/gtest.h>

using namespace pagetest;

namespace {

struct Page {
    Page()
        : page(new QZMenuPage(2))
    {
        page->SetNotifier(&recorder);
    }
    ~Page() { page->Release(); }
    QZMenuPage* operator->() { return page; }
    QZMenuPage* page;
    Recorder recorder;
};

using Calls = std::vector<std::pair<int, int>>;

TEST(PageText, AddTextItemOnAFreshPage)
{
    Page page;
    EXPECT_EQ(page->AddTextItem(), 0);
    auto* text = dynamic_cast<QZRegionText*>(page->Focused());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->content, u"new text");
    EXPECT_EQ(text->fontName, u"Arial");
    EXPECT_EQ(text->fontSize, 40.0f);
    EXPECT_EQ(text->pageRect.left, 38);
    EXPECT_EQ(text->pageRect.top, 38);
    const auto size = textrender::Measure(u"Arial", 40, 0, u"new text");
    EXPECT_EQ(text->pageRect.right, 38 + size.width);
    EXPECT_EQ(text->isVisible, 1);
    EXPECT_EQ(text->isSel, 1);
    // Added and chosen: whoever shows the chosen text's settings hears of it.
    EXPECT_EQ(page.recorder.calls, (Calls{{0, kKindText}, {2, kKindText}}));
    EXPECT_EQ(page->AddTextItem(), 1);
    EXPECT_EQ(page->TextItemCount(), 2);
}

TEST(PageText, SettersWorkOnTheFocusedTextOnly)
{
    Page page;
    EXPECT_EQ(page->SetTextColor(RGB(1, 2, 3)), 0);
    EXPECT_EQ(page->SetTextStyle(0, 1), 0);
    EXPECT_EQ(page->SetTextFontSize(20), 0);
    EXPECT_TRUE(page.recorder.calls.empty());
    page->AddTextItem();
    auto* text = dynamic_cast<QZRegionText*>(page->Focused());
    page.recorder.calls.clear();

    page->SetTextStyle(0, 1);
    page->SetTextStyle(2, 1);
    page->SetTextStyle(0, 0);
    EXPECT_EQ(text->style, 4u);
    page->SetTextStyle(4, 1);
    EXPECT_EQ(text->style, 4u) << "code 4 changes nothing";
    EXPECT_EQ(page.recorder.calls.size(), 4u) << "but notifies";

    // The box follows the font: the text is drawn at its own width, not
    // stretched into the old font's box.
    page->SetTextFont(u"DejaVu Serif");
    EXPECT_EQ(text->fontName, u"DejaVu Serif");
    EXPECT_EQ(text->pageRect.right - text->pageRect.left,
              textrender::Measure(u"DejaVu Serif", 40, 4, u"new text").width);

    page.recorder.calls.clear();
    page->SetTextContent(u"Holiday");
    page->SetTextContent(u"Holiday");
    EXPECT_EQ(page.recorder.calls.size(), 1u);
    const auto measured = textrender::Measure(u"DejaVu Serif", 40, 4, u"Holiday");
    EXPECT_EQ(text->pageRect.right - text->pageRect.left, measured.width);

    page->SetTextFontSize(20);
    EXPECT_EQ(text->fontSize, 20.0f);
    EXPECT_LT(text->pageRect.right - text->pageRect.left, measured.width);
}

TEST(PageText, NameTextsCannotBeRemoved)
{
    Page page;
    page->Items().push_back(std::make_unique<QZRegionFrameText>());
    auto* name = static_cast<QZRegionFrameText*>(page->Items().back().get());
    name->isFocus = 1;
    EXPECT_EQ(page->RemoveCurrentTextItem(), -1);
    EXPECT_EQ(RegionsOf<QZRegionFrameText>(page->Items()).size(), 1u);
    name->isFocus = 0;
    page->AddTextItem();
    page.recorder.calls.clear();
    EXPECT_EQ(page->RemoveCurrentTextItem(), 0);
    EXPECT_EQ(page.recorder.calls, (Calls{{0, kKindText}}));
    EXPECT_EQ(page->TextItemCount(), 1);
    EXPECT_EQ(page->RemoveCurrentTextItem(), -1) << "nothing focused";
}

TEST(PageText, CurrentTextItemRecord)
{
    Page page;
    MDTextItemInfo info;
    std::fill(std::begin(info.content), std::end(info.content), u'z');
    page->ShowButton(kButtonPlay, true);
    page->Button(kButtonPlay)->isFocus = 1;
    EXPECT_EQ(page->GetCurrentTextItem(&info), 1);
    EXPECT_EQ(info.content[0], u'z') << "untouched for a button";
    page->AddTextItem();
    page->SetTextContent(std::u16string(300, u'x'));
    page->SetTextStyle(1, 1);
    page->SetTextStyle(3, 1);
    page->SetTextColor(RGB(10, 20, 30));
    EXPECT_EQ(page->GetCurrentTextItem(&info), 1);
    EXPECT_EQ(std::u16string(info.content), std::u16string(255, u'x'));
    EXPECT_EQ(std::u16string(info.fontName), u"Arial");
    EXPECT_EQ(info.fontSize, 40);
    EXPECT_EQ(info.colour, RGB(10, 20, 30));
    EXPECT_EQ(info.bold, 0);
    EXPECT_EQ(info.italic, 2);
    EXPECT_EQ(info.underline, 0);
    EXPECT_EQ(info.strikeout, 8);
}

} // namespace
