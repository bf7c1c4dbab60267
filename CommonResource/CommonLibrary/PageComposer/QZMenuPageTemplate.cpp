// Menu templates: loading a folder's "template.ini" into the page's template
// items and carrying the template's look over to the page's own items.
#include "QZMenuPage.h"

#include "Picture.h"
#include "TemplateIni.h"
#include "ValueScan.h"
#include "WinSystem.h"
#include "WinText.h"

#include <algorithm>
#include <cstdio>

namespace {

// "l,t,w,h" in page pixels as a rectangle.
RECT ReadBox(const TemplateIni& ini, const char* section, const std::string& key)
{
    // A number the scan doesn't find stays 0, so an entry holding only "10,20" gives an empty box
    // at 10,20.
    int l = 0, t = 0, w = 0, h = 0;
    int* values[] = {&l, &t, &w, &h};
    valuescan::ScanInts(ini.ReadString(section, key.c_str()), values, 4);
    // Position and size come from a file, so they are added in 64 bits and clamped; a plain int
    // sum could overflow. With l = 2147483647 and w = 10 the right edge stays 2147483647.
    auto sum = [](int a, int b) {
        return LONG(std::clamp<long long>((long long)a + b, INT32_MIN, INT32_MAX));
    };
    // The ini holds a width and a height, but a RECT holds edges: "10,20,100,50" becomes
    // 10,20,110,70.
    return RECT{l, t, sum(l, w), sum(t, h)};
}

// Fills a text from the "text<k>_" keys of the section. Frame captions come from "main" and free
// texts from "items", so the same key names serve both. Visibility is left to the caller.
void ReadText(const TemplateIni& ini, const char* section, int k, QZRegionText& text)
{
    const std::string p = "text" + std::to_string(k) + "_";
    text.pageRect = ReadBox(ini, section, p + "param");
    text.content = ini.ReadString(section, (p + "content").c_str());
    text.fontName = ini.ReadString(section, (p + "font_name").c_str());
    text.fontSize = float(ini.ReadInt(section, (p + "font_size").c_str()));
    // The mask keeps the low 24 bits, so a stray top byte in the file is dropped: -1 gives
    // 0xFFFFFF.
    text.colour = COLORREF(ini.ReadInt(section, (p + "font_color").c_str())) & 0xFFFFFF;
    // Each nonzero switch sets one bit, so bold with italic gives 3. SetTextStyle changes the same
    // four bits through its codes 0 to 3, and the page XML saves the sum as one number.
    DWORD style = 0;
    style |= ini.ReadInt(section, (p + "font_bold").c_str()) ? 1 : 0;
    style |= ini.ReadInt(section, (p + "font_italic").c_str()) ? 2 : 0;
    style |= ini.ReadInt(section, (p + "font_underline").c_str()) ? 4 : 0;
    style |= ini.ReadInt(section, (p + "font_strikeout").c_str()) ? 8 : 0;
    text.style = style;
    text.remeasure = 0;
}

// The picture is under the button's name and the box under the name with "_parm", spelt
// differently from the "param" of the texts.
std::unique_ptr<QZRegionBtn> ReadButton(const TemplateIni& ini, int type, const char* name)
{
    auto button = std::make_unique<QZRegionBtn>(type);
    button->pageRect = ReadBox(ini, "buttons", std::string(name) + "_parm");
    button->imagePath = ini.ReadPath("buttons", name);
    button->isVisible = 0;
    return button;
}

// Compares exact types, because a frame's caption is also a QZRegionText and a dynamic_cast would
// count it among the free texts. The place in the result is the text's number, which pairs page
// texts with template texts. The list still owns the regions, so the pointers last only as long as
// they stay in it.
template <class Kind>
std::vector<Kind*> Exactly(RegionList& list)
{
    std::vector<Kind*> out;
    for (auto& region : list)
        if (typeid(*region) == typeid(Kind))
            out.push_back(static_cast<Kind*>(region.get()));
    return out;
}

// Erasing also destroys the region, so the caller's pointer is dead afterwards. The loop returns
// at once because the erase invalidates the iterator.
void Remove(RegionList& list, QZRegion* region)
{
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == region) {
            list.erase(it);
            return;
        }
}

// Only the address is used: it tells win::ModulePath which loaded module holds this code.
void MarkerFunction() {}

// A free text hidden with its words kept: a template's own text put aside
// by a template with fewer texts. (A text the user removes is emptied.)
bool IsSetAside(const QZRegionText& text)
{
    return !text.isVisible && !text.content.empty();
}

} // namespace

std::u16string QZMenuPage::DefaultTemplateFolder()
{
    // The templates lie beside the program, which is this library's folder.
    const auto folder = win::ModulePath(reinterpret_cast<const void*>(&MarkerFunction)).parent_path();
    return win::ToUtf16((folder / "templates" / "Cartoon" / "cartoon grass").string() + "/");
}

// Rebuilds the template's own list and leaves the page's items alone; ApplyTemplate then carries
// the result over to them.
void QZMenuPage::LoadTemplate(const std::u16string& iniPath)
{
    // This destroys the old template's texts, so SetTemplatePath copies their words before it
    // calls here.
    templateItems_.clear();
    const TemplateIni ini(iniPath);

    auto background = std::make_unique<QZRegionBkg>();
    background->picturePath = ini.ReadPath("main", "bkgnd");
    background->colour = DWORD(ini.ReadInt("main", "bkgnd_color"));
    // Only the exact word "true" turns the fill on; "True" or "1" gives 0.
    background->fill = ini.ReadString("main", "fill_color") == u"true" ? 1 : 0;
    background->previewPath = ini.ReadPath("main", "preview");
    templateItems_.push_back(std::move(background));

    const int frames = ini.ReadInt("main", "frame_num");
    // Each pass adds one frame and one caption, so frame k and caption k belong together by their
    // place within their own kind, not by their place in the list. A count of 0 or less adds none.
    for (int k = 0; k < frames; ++k) {
        const std::string key = "frame" + std::to_string(k);
        auto frame = std::make_unique<QZRegionFrame>();
        frame->framePath = ini.ReadPath("main", (key + "_image").c_str());
        frame->pageRect = ReadBox(ini, "main", key);
        frame->isVisible = 0;
        ini.ReadString("main", (key + "_name_visible").c_str());
        templateItems_.push_back(std::move(frame));
        auto name = std::make_unique<QZRegionFrameText>();
        ReadText(ini, "main", k, *name);
        name->isVisible = 0;
        templateItems_.push_back(std::move(name));
    }

    const int texts = ini.ReadInt("items", "text_num");
    for (int k = 0; k < texts; ++k) {
        auto text = std::make_unique<QZRegionText>();
        ReadText(ini, "items", k, *text);
        text->isVisible = 1;
        templateItems_.push_back(std::move(text));
    }

    templateItems_.push_back(ReadButton(ini, kButtonPrev, "prevbtn"));
    templateItems_.push_back(ReadButton(ini, kButtonNext, "nextbtn"));
    templateItems_.push_back(ReadButton(ini, kButtonPlay, "playbtn"));
    KeepNameTextsLast(templateItems_);
}

// Pairs template and page items by kind and by number within the kind: the third template frame
// styles the third page frame. Where the page has too few, it gets a clone. The old words must be
// passed in, because templateItems_ already holds the new template.
void QZMenuPage::ApplyTemplate(const std::vector<std::u16string>& oldTemplateTexts)
{
    // Kept for the removal loop below, since maxFrames_ is overwritten after it.
    const int oldMax = maxFrames_;
    int frameNo = 0, nameNo = 0, freeNo = 0;
    for (auto& entry : templateItems_) {
        QZRegion* model = entry.get();
        if (auto* background = dynamic_cast<QZRegionBkg*>(model)) {
            // The background is replaced whole by a clone, and only the first one found; a page
            // without one gets none here.
            for (auto it = items_.begin(); it != items_.end(); ++it)
                if (dynamic_cast<QZRegionBkg*>(it->get())) {
                    *it = background->Clone();
                    break;
                }
        } else if (auto* button = dynamic_cast<QZRegionBtn*>(model)) {
            // Buttons are matched by type instead of number, and a page lacking that type is not
            // given one.
            if (QZRegionBtn* own = Button(button->type))
                own->CopyLook(*button);
        } else if (dynamic_cast<QZRegionFrame*>(model)) {
            // Collected anew for each model, so frames cloned in earlier passes are counted. With
            // 2 page frames and 4 in the template, the first two take the look and the last two
            // are added.
            auto own = RegionsOf<QZRegionFrame>(items_);
            if (size_t(frameNo) < own.size())
                own[frameNo]->CopyLook(*model);
            else
                items_.push_back(model->Clone());
            ++frameNo;
        } else if (dynamic_cast<QZRegionFrameText*>(model)) {
            auto own = Exactly<QZRegionFrameText>(items_);
            if (size_t(nameNo) < own.size())
                own[nameNo]->CopyLook(*model);
            else
                items_.push_back(model->Clone());
            ++nameNo;
        } else if (auto* text = dynamic_cast<QZRegionText*>(model)) {
            // Only free texts reach this branch: captions are QZRegionText too, so their test has
            // to come first.
            auto own = Exactly<QZRegionText>(items_);
            if (size_t(freeNo) < own.size()) {
                QZRegionText* page = own[freeNo];
                // The old template's word is no text of the user's, nor is
                // one put aside by an earlier template: the new template's
                // word replaces it, shown.
                const bool aside = IsSetAside(*page);
                // If the old template's text 0 said "Title" and the page's still does, the new
                // word replaces it; if the user made it "Holiday", that stays and only the look
                // changes.
                const bool templates = aside || (size_t(freeNo) < oldTemplateTexts.size() &&
                                                 page->content == oldTemplateTexts[freeNo]);
                page->CopyLook(*model);
                if (templates)
                    page->content = text->content;
                if (aside)
                    page->isVisible = 1;
            } else {
                items_.push_back(model->Clone());
            }
            ++freeNo;
        }
    }
    // The texts the new template has no place for stay where they are: what
    // the user typed or added shows as it did, and the old template's own
    // words are put aside (hidden, keeping the texts' numbers) until a
    // template with a place for them comes.
    auto own = Exactly<QZRegionText>(items_);
    // Starts at the first text the new template has no partner for. With 3 old texts and 1 new
    // one, texts 1 and 2 are checked. Texts numbered beyond the old template's are the user's
    // additions and are not touched.
    for (size_t k = size_t(freeNo); k < oldTemplateTexts.size() && k < own.size(); ++k)
        if (own[k]->isVisible && own[k]->content == oldTemplateTexts[k])
            own[k]->isVisible = own[k]->isSel = own[k]->isFocus = 0;
    const int t = frameNo;
    // The index stays at t because each removal moves the next frame and caption down into that
    // place. Going from 6 frames to 4 makes two passes, both removing number 4; going to more
    // frames makes none.
    for (int i = t; i < oldMax; ++i) {
        if (QZRegionFrame* frame = Frame(t))
            Remove(items_, frame);
        if (QZRegionFrameText* name = NameText(t))
            Remove(items_, name);
    }
    maxFrames_ = t;
    KeepNameTextsLast(items_);
    // The template's texts stand at their own width in the template's boxes.
    for (QZRegionText* text : RegionsOf<QZRegionText>(items_))
        if (TemplateTextOf(text))
            FitText(text);
    // A frame shown before its name text existed (a page's first frames come
    // before its first template) shows the name the template gives it.
    ShowNamesOfShownFrames();
    // The old picture is dropped first, so a page without a background ends with none. A
    // background whose file can't be loaded gets a blank picture of page size instead.
    pagePicture_.reset();
    if (QZRegionBkg* background = Background()) {
        QImage loaded;
        if (pagepix::Load(background->picturePath, loaded))
            pagePicture_ = loaded;
        else
            pagePicture_ = pagepix::Blank(kPageWidth, kPageHeight);
    }
    Notify(kNotifyChanged, kKindPage);
}

// A null or empty folder selects the default one. The old template's words are gathered first,
// then the new template is loaded, then applied; loading first would lose the words that tell the
// user's texts from the template's.
int QZMenuPage::SetTemplatePath(const WCHAR* folder)
{
    std::u16string path = folder ? std::u16string(folder) : std::u16string();
    if (path.empty())
        path = DefaultTemplateFolder();
    templatePath_ = path;
    std::u16string ini = path;
    // The path can't be empty here, as the default folder ends in a slash, so back() has a
    // character to read. A slash added here goes to the ini path only, and templatePath_ keeps the
    // folder as given.
    if (ini.back() != u'/' && ini.back() != u'\\')
        ini += u'/';
    ini += u"template.ini";
    std::vector<std::u16string> oldTemplateTexts;
    for (QZRegionText* text : Exactly<QZRegionText>(templateItems_))
        oldTemplateTexts.push_back(text->content);
    LoadTemplate(ini);
    ApplyTemplate(oldTemplateTexts);
    RescaleItems();
    return 1;
}

// Hidden texts are counted too, so removing or putting aside a template's text doesn't renumber
// those after it.
QZRegionText* QZMenuPage::FreeText(int k)
{
    const auto texts = Exactly<QZRegionText>(items_);
    return k >= 0 && size_t(k) < texts.size() ? texts[size_t(k)] : nullptr;
}

QZRegionText* QZMenuPage::TemplateFreeText(int k)
{
    const auto texts = Exactly<QZRegionText>(templateItems_);
    return k >= 0 && size_t(k) < texts.size() ? texts[size_t(k)] : nullptr;
}

// Finds the template text with the same number among captions or among free texts. Null means the
// text has no partner, such as a third free text on a page whose template has two; callers then
// treat it as the page's own.
QZRegionText* QZMenuPage::TemplateTextOf(QZRegionText* text)
{
    if (!text)
        return nullptr;
    if (dynamic_cast<QZRegionFrameText*>(text)) {
        const auto own = RegionsOf<QZRegionFrameText>(items_);
        const auto models = RegionsOf<QZRegionFrameText>(templateItems_);
        for (size_t k = 0; k < own.size() && k < models.size(); ++k)
            if (own[k] == text)
                return models[k];
        return nullptr;
    }
    const auto own = Exactly<QZRegionText>(items_);
    for (size_t k = 0; k < own.size(); ++k)
        if (own[k] == text)
            return TemplateFreeText(int(k));
    return nullptr;
}

RECT QZMenuPage::TextArea(QZRegionText* text)
{
    const auto captions = RegionsOf<QZRegionFrameText>(items_);
    const auto at = std::find(captions.begin(), captions.end(), text);
    if (at == captions.end())
        return RECT{0, 0, kPageWidth, kPageHeight};
    RECT area = kTitleSafe;
    // A caption under its frame keeps to the frame's column.
    const QZRegionFrame* frame = Frame(int(at - captions.begin()));
    // This is twice the centre, compared with doubled frame edges to avoid halves and overflow. A
    // caption from 100 to 200 gives 300, which lies within 240 to 440 for a frame from 120 to 220.
    const long long centre = (long long)text->pageRect.left + text->pageRect.right;
    if (frame && centre >= 2LL * frame->pageRect.left && centre < 2LL * frame->pageRect.right) {
        // The frame can only narrow the title-safe area, never widen it, and top and bottom stay
        // as they were.
        area.left = std::max(area.left, frame->pageRect.left);
        area.right = std::min(area.right, frame->pageRect.right);
    }
    return area;
}

// Call this after a change of words, font, size or style. The drawn picture is dropped as out of
// date, and the window box is worked out last because it follows from the new page box.
void QZMenuPage::FitText(QZRegionText* text)
{
    if (TemplateTextOf(text))
        text->FitCentred(TextArea(text));
    else
        text->Remeasure(text->fontSize);
    text->picture.reset();
    text->UpdateWindowRect(scaleX_, scaleY_);
}

// A null text asks for the template's own word, while an empty one removes the text. Returns -1 if
// page or template lacks number k, 0 if the words already match, and 1 after a change.
int QZMenuPage::SetTemplateText(int k, const std::u16string* text)
{
    QZRegionText* model = TemplateFreeText(k);
    QZRegionText* own = FreeText(k);
    if (!model || !own)
        return -1;
    const std::u16string& shown = text ? *text : model->content;
    if (own->content == shown)
        return 0;
    own->content = shown;
    // Emptied (removed on another page), it goes from this page too: hidden,
    // and no longer the chosen item.
    own->isVisible = shown.empty() ? 0 : 1;
    if (shown.empty())
        own->isSel = own->isFocus = 0;
    FitText(own);
    Notify(kNotifyChanged, kKindText);
    return 1;
}

// Returns 0 with an empty text when the page still has the template's word, and 1 with the page's
// words otherwise. An empty text with 1 therefore means the user removed it.
int QZMenuPage::GetTemplateText(int k, std::u16string& text)
{
    QZRegionText* model = TemplateFreeText(k);
    QZRegionText* own = FreeText(k);
    if (!model || !own)
        return -1;
    if (own->content == model->content) {
        text.clear();
        return 0;
    }
    text = own->content;
    return 1;
}
