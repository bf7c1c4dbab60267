// One DVD menu page: a 768 x 576 canvas with a background, the title frames
// of its template, the previous/play/next buttons, free texts and a name text
// per frame, and a background audio file. It keeps the page's own items and
// the items of the template it was made from, composes its picture, answers
// where frames and buttons stand as fractions of the page, and reports every
// change to the designer window that shows it.
#pragma once
#include "PageComposer.h"
#include "QZRegion.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

using RegionList = std::vector<std::unique_ptr<QZRegion>>;

// Item kinds, as focus kinds and as the lParam of a change notification.
enum ItemKind : int {
    kKindPage = 0,
    kKindBackground = 1,
    kKindFrame = 2,
    kKindPrevButton = 3,
    kKindPlayButton = 4,
    kKindNextButton = 5,
    kKindText = 6,
    kKindThumbnail = 7,
    kKindAudio = 8,
};

// wParam of a notification.
constexpr WPARAM kNotifyChanged = 0;
constexpr WPARAM kNotifyDoubleClicked = 1;
constexpr WPARAM kNotifySelected = 2;

// The kind code of a region (background 1, frame 2, buttons 3/4/5, texts 6);
// -1 for a region of no known kind.
int KindOf(const QZRegion* region);

// Who hears of a page's changes: the designer window that shows it.
class PageNotifier {
public:
    virtual void Notify(UINT message, WPARAM wParam, LPARAM lParam) = 0;

protected:
    ~PageNotifier() = default;
};

class QZMenuPage {
public:
    explicit QZMenuPage(int maxFrames);
    ~QZMenuPage();
    QZMenuPage(const QZMenuPage&) = delete;
    QZMenuPage& operator=(const QZMenuPage&) = delete;

    int AddRef() { return ++refCount_; }
    // Drops a reference; the page is destroyed at 0 (and 0 returned).
    int Release();

    // ---- composing and positions
    void Compose(int mode);
    const BITMAPINFOHEADER* GetPagePix();
    const std::optional<QImage>& PagePicture() const { return pagePicture_; }
    int BackgroundRect(RECT& out);
    int GetFramePos(int index, double pos[4]);
    int GetButtonPos(int type, double pos[4]);
    void SetScale(double x, double y);
    void RescaleItems() { SetScale(scaleX_, scaleY_); }
    double ScaleX() const { return scaleX_; }
    double ScaleY() const { return scaleY_; }

    // ---- selection and hit testing (designer window)
    int HitItem(int x, int y, QZRegionEx** item, RECT* windowRect);
    int SelectAt(int x, int y);
    void ClearSelection();
    int FocusedRect(RECT& out);
    QZRegionEx* Focused();
    int Overlaps(const QZRegion* item);
    void ResetToTemplate();
    // Focus kind and index of the focused item (see the designer's GetFocus).
    int GetFocus(int* kind, int* index);
    // Selects an item by kind and index; false when it does not exist.
    QZRegionEx* FindByKind(int kind, int index);
    // The shown items in the order a reader takes them: the free texts (the
    // page's title first), each shown frame followed by its caption, then
    // the previous, play and next buttons.
    std::vector<QZRegionEx*> ReadingOrder();
    // Makes the item the selected and focused one (as a click on it does).
    void Choose(QZRegionEx* item);

    // ---- frames and thumbnails
    int MaxFrameCount() const { return maxFrames_; }
    int FrameCount();
    int AddFrame();
    int RemoveFrame();
    int RemoveFrameByIndex(int index);
    void ShowNameText(int k, bool show);
    int SetFrameImage(int index, const std::u16string& path);
    QZRegionFrame* Frame(int index);
    QZRegionFrame* ThumbnailFrame(int index);
    int SetThumbnailImage(int index, const BITMAPINFOHEADER* packed);
    int SetThumbnailPath(int index, const std::u16string& path);
    // The name text of frame index shows name; with an empty name, the
    // template's caption of that frame numbered for title (counted from 1).
    // 1 when the text changed, 0 when it showed that already, -1 without a
    // name text.
    int SetFrameName(int index, int title, const std::u16string& name);
    // The frame's own name: its name text, or empty while that shows the
    // template's caption numbered for title; false without a name text.
    bool GetFrameName(int index, int title, std::u16string& name);

    // ---- buttons (types 1 previous, 2 play, 3 next)
    QZRegionBtn* Button(int type);
    int ShowButton(int type, bool show);
    void GetButtonState(int state[3]);
    int SetButtonImage(int type, const std::u16string& path);

    // ---- background and audio
    QZRegionBkg* Background();
    int SetBackgndPicture(const std::u16string& path);
    const std::u16string& BackgndAudio() const { return audioPath_; }
    void SetBackgndAudio(const std::u16string& path);

    // ---- texts
    int AddTextItem();
    // The focused free text goes (one of the template's is emptied and kept
    // hidden in its place); -1 for a name text or nothing focused.
    int RemoveCurrentTextItem();
    int TextItemCount();
    int SetTextStyle(int code, int on);
    int SetTextColor(COLORREF colour);
    int SetTextFontSize(int size);
    int SetTextFont(const std::u16string& name);
    int SetTextContent(const std::u16string& text);
    int GetCurrentTextItem(MDTextItemInfo* info);

    // ---- templates
    static std::u16string DefaultTemplateFolder();
    int SetTemplatePath(const WCHAR* folder);
    const std::u16string& TemplatePath() const { return templatePath_; }
    void LoadTemplate(const std::u16string& iniPath);
    // oldTemplateTexts: the words of the free texts the page's previous
    // template had. The page's first free texts are those: one that still
    // reads the old template's word takes the new template's, or is put
    // aside (hidden) when the new template has fewer; what the user typed
    // stays, shown.
    void ApplyTemplate(const std::vector<std::u16string>& oldTemplateTexts = {});
    // The template's free text k (the page's title, say) shows text (an
    // empty one too); none shows the template's own word. The text stands
    // centred in the template's place. 1 when it changed (told as a text
    // change), 0 when it read so already, -1 when the template has no free
    // text k.
    int SetTemplateText(int k, const std::u16string* text);
    // What the user typed into the template's free text k: 1 with the text
    // (empty when they emptied it), 0 while it reads the template's own word
    // (text emptied), -1 when the template has no free text k.
    int GetTemplateText(int k, std::u16string& text);

    // ---- page XML
    // The page XML; empty when the document could not be made.
    std::u16string GetXml();
    // 0 on success, -1 when the text is refused (the page is then unchanged).
    int SetXml(const WCHAR* text);
    bool LoadedFromXml() const { return loadedFromXml_; }

    // ---- designer window
    void SetNotifier(PageNotifier* notifier) { notifier_ = notifier; }
    PageNotifier* Notifier() const { return notifier_; }
    void Notify(WPARAM wParam, LPARAM lParam);

    RegionList& Items() { return items_; }
    RegionList& TemplateItems() { return templateItems_; }

private:
    // Free texts stand before the frames' name texts in the item lists, the
    // order in which page XML is read back, so that saving and loading a page
    // keeps its texts' order and numbering.
    static void KeepNameTextsLast(RegionList& list);
    QZRegionText* FocusedText();
    QZRegionFrame* FrameOrFocused(int index);
    QZRegionFrameText* NameText(int k);
    // The template's caption of frame k as title (counted from 1) shows it.
    std::u16string TitleCaption(int k, int title);
    // The page's free text k and the template's (null when either is missing).
    QZRegionText* FreeText(int k);
    QZRegionText* TemplateFreeText(int k);
    // The template's text that a page text stands for (a caption's, or one of
    // the template's own free texts); null for a text the user added.
    QZRegionText* TemplateTextOf(QZRegionText* text);
    // The text's box after a change of its content or font: its measured
    // size, about its centre for a text of the template's (drawn at its own
    // width, centred where the template centres it, within its TextArea),
    // from its left and top for a text the user added.
    void FitText(QZRegionText* text);
    // Where a text of the template's stays: a caption within the title-safe
    // area, and within its frame's column while it stands under its frame;
    // any other within the page.
    RECT TextArea(QZRegionText* text);
    void ShowNamesOfShownFrames();

    std::u16string templatePath_;
    std::u16string audioPath_;
    int maxFrames_ = 2;
    int refCount_ = 1;
    double scaleX_ = 0;
    double scaleY_ = 0;
    RegionList items_;
    RegionList templateItems_;
    std::optional<QImage> pagePicture_;
    std::vector<uint8_t> packed_;
    PageNotifier* notifier_ = nullptr;
    bool loadedFromXml_ = false;
};

// Regions of one kind in list order.
template <class Kind>
std::vector<Kind*> RegionsOf(RegionList& list)
{
    std::vector<Kind*> out;
    for (auto& region : list)
        if (auto* r = dynamic_cast<Kind*>(region.get()))
            out.push_back(r);
    return out;
}
