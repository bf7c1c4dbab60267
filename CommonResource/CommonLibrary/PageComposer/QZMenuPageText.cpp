// Texts of a page: adding a free text and editing the focused one.
#include "QZMenuPage.h"

#include "TextRender.h"

#include <algorithm>
#include <cstring>

namespace {

void CopyField(WCHAR (&field)[256], const std::u16string& text)
{
    const size_t n = std::min<size_t>(text.size(), 255);
    std::memcpy(field, text.data(), n * sizeof(WCHAR));
    field[n] = 0;
    field[255] = 0;
}

} // namespace

QZRegionText* QZMenuPage::FocusedText()
{
    return dynamic_cast<QZRegionText*>(Focused());
}

int QZMenuPage::TextItemCount()
{
    int count = 0;
    for (auto* text : RegionsOf<QZRegionText>(items_))
        count += text->isVisible ? 1 : 0;
    return count;
}

int QZMenuPage::AddTextItem()
{
    auto text = std::make_unique<QZRegionText>();
    text->isVisible = 1;
    text->fontName = u"Arial";
    text->fontSize = 40;
    text->content = u"new text";
    text->colour = 0;
    text->style = 0;
    RECT bg;
    BackgroundRect(bg);
    const LONG at = LONG(RectWidth(bg) * 0.05);
    text->pageRect.left = text->pageRect.top = at;
    ClearSelection();
    text->isSel = text->isFocus = 1;
    const auto size = textrender::Measure(text->fontName, text->fontSize, text->style, text->content);
    text->pageRect.right = at + size.width;
    text->pageRect.bottom = at + size.height;
    text->remeasure = 1;
    text->UpdateWindowRect(scaleX_, scaleY_);
    items_.push_back(std::move(text));
    KeepNameTextsLast(items_);
    Notify(kNotifyChanged, kKindText);
    // The new text is the chosen one: whoever shows the chosen item's
    // settings hears of it as of a click.
    Notify(kNotifySelected, kKindText);
    return TextItemCount() - 1;
}

int QZMenuPage::RemoveCurrentTextItem()
{
    QZRegionText* text = FocusedText();
    if (!text || dynamic_cast<QZRegionFrameText*>(text))
        return -1;
    text->isVisible = 0;
    // A text of the template's (the menu's title, say) keeps its place,
    // emptied and hidden, so that the page's texts still stand for the
    // template's own and the pages can follow it.
    if (TemplateTextOf(text)) {
        text->content.clear();
        text->isSel = text->isFocus = 0;
        text->picture.reset();
        Notify(kNotifyChanged, kKindText);
        return 0;
    }
    Notify(kNotifyChanged, kKindText);
    auto at = std::find_if(items_.begin(), items_.end(), [&](auto& r) { return r.get() == text; });
    if (at != items_.end())
        items_.erase(at);
    return 0;
}

int QZMenuPage::SetTextStyle(int code, int on)
{
    QZRegionText* text = FocusedText();
    if (!text)
        return 0;
    if (code >= 0 && code <= 3) {
        const DWORD bit = DWORD(1) << code;
        text->style = on ? (text->style | bit) : (text->style & ~bit);
        FitText(text);
    }
    Notify(kNotifyChanged, kKindText);
    return 1;
}

int QZMenuPage::SetTextColor(COLORREF colour)
{
    QZRegionText* text = FocusedText();
    if (!text)
        return 0;
    text->colour = colour;
    Notify(kNotifyChanged, kKindText);
    return 1;
}

int QZMenuPage::SetTextFontSize(int size)
{
    QZRegionText* text = FocusedText();
    if (!text)
        return 0;
    text->fontSize = float(size);
    FitText(text);
    Notify(kNotifyChanged, kKindText);
    return 1;
}

int QZMenuPage::SetTextFont(const std::u16string& name)
{
    if (QZRegionText* text = FocusedText()) {
        text->fontName = name;
        FitText(text);
        Notify(kNotifyChanged, kKindText);
    }
    return 0;
}

int QZMenuPage::SetTextContent(const std::u16string& content)
{
    QZRegionText* text = FocusedText();
    if (!text || text->content == content)
        return 0;
    text->content = content;
    // Typed into a text that was removed (a template's, kept hidden), it
    // shows again.
    if (!content.empty())
        text->isVisible = 1;
    FitText(text);
    Notify(kNotifyChanged, kKindText);
    return 0;
}

int QZMenuPage::GetCurrentTextItem(MDTextItemInfo* info)
{
    QZRegionText* text = FocusedText();
    if (!text || !info)
        return 1;
    CopyField(info->content, text->content);
    CopyField(info->fontName, text->fontName);
    info->fontSize = int(text->fontSize);
    info->colour = text->colour;
    info->bold = int(text->style & textrender::kBold);
    info->italic = int(text->style & textrender::kItalic);
    info->underline = int(text->style & textrender::kUnderline);
    info->strikeout = int(text->style & textrender::kStrikeout);
    return 1;
}
