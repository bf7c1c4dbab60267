// The page XML: a page saved as a small document and read back.
#include "QZMenuPage.h"

#include "Picture.h"
#include "TemplateIni.h"
#include "ValueScan.h"
#include "WinText.h"
#include "XmlHelper.h"

#include <filesystem>

namespace {

// Writes the four edges, not a size as in the template ini: a box from 10,20 to 110,70 is saved as
// "10,20,110,70". ListReader::Rect expects this order.
std::u16string RectText(const RECT& r)
{
    return win::Format("%d,%d,%d,%d", int(r.left), int(r.top), int(r.right), int(r.bottom));
}

std::u16string IntText(long long v) { return win::Format("%lld", v); }
// Colours and styles are unsigned, so a value with the top bit set is written as 4294967295 and
// not as -1; ListReader::Unsigned reads it back.
std::u16string UnsignedText(DWORD v) { return win::Format("%u", unsigned(v)); }

// Writes one region list under its element.
class ListWriter {
public:
    // Opens the three sub-lists at once and keeps them open, so Write can send each region to its
    // own one in whatever order the regions come.
    ListWriter(XMLMakeEx& xml, XmlNode* root, const WCHAR* name, int maxFrames, const std::u16string& audio)
        : xml_(xml)
    {
        list_ = xml_.CreateElement(root, name);
        frames_ = xml_.CreateElement(list_, u"FrameList");
        xml_.SetAttribute(frames_, u"MaxCount", IntText(maxFrames).c_str());
        buttons_ = xml_.CreateElement(list_, u"ButtonList");
        texts_ = xml_.CreateElement(list_, u"TextList");
        xml_.AddTextElement(list_, u"BkgAudio", audio.c_str());
    }

    // Closes the sub-lists before the list that holds them. The writer must be destroyed before
    // its parent element is closed.
    ~ListWriter()
    {
        xml_.CloseElement(frames_);
        xml_.CloseElement(buttons_);
        xml_.CloseElement(texts_);
        xml_.CloseElement(list_);
    }

    // Regions keep their order within each kind. That order has to last, because frames, captions
    // and texts are matched to the template by number and no number is saved.
    void Write(RegionList& regions)
    {
        bool background = false;
        for (auto& region : regions) {
            if (auto* b = dynamic_cast<QZRegionBkg*>(region.get())) {
                // Only the first background is written, as the reader looks for just one.
                if (!background)
                    WriteBackground(*b);
                background = true;
            } else if (auto* f = dynamic_cast<QZRegionFrame*>(region.get())) {
                WriteFrame(*f);
            } else if (auto* btn = dynamic_cast<QZRegionBtn*>(region.get())) {
                WriteButton(*btn);
            } else if (auto* t = dynamic_cast<QZRegionText*>(region.get())) {
                // A caption passes the QZRegionText test too, so a second cast picks its element
                // name; the reader needs it to build the right type again.
                WriteText(*t, dynamic_cast<QZRegionFrameText*>(t) ? u"FrameText" : u"Text");
            }
        }
    }

private:
    // The reader takes these three in the same order, and its shared scratch text makes that order
    // matter.
    void Flags(XmlNode* element, const QZRegionEx& r)
    {
        xml_.AddTextElement(element, u"IsVisible", IntText(r.isVisible).c_str());
        xml_.AddTextElement(element, u"IsFocus", IntText(r.isFocus).c_str());
        xml_.AddTextElement(element, u"IsSel", IntText(r.isSel).c_str());
    }

    void WriteBackground(const QZRegionBkg& b)
    {
        XmlNode* e = xml_.CreateElement(list_, u"Background");
        xml_.AddTextElement(e, u"BackgroundImagePath", b.picturePath.c_str());
        xml_.AddTextElement(e, u"PreviewImagePath", b.previewPath.c_str());
        xml_.CloseElement(e);
    }

    void WriteFrame(const QZRegionFrame& f)
    {
        XmlNode* e = xml_.CreateElement(frames_, u"Frame");
        xml_.AddTextElement(e, u"FrameRect", RectText(f.pageRect).c_str());
        xml_.AddTextElement(e, u"FrameImagePath", f.framePath.c_str());
        Flags(e, f);
        xml_.AddTextElement(e, u"ThumbnailPath", f.thumbnailPath.c_str());
        xml_.CloseElement(e);
    }

    void WriteButton(const QZRegionBtn& b)
    {
        XmlNode* e = xml_.CreateElement(buttons_, u"Button");
        xml_.AddTextElement(e, u"ButtonRect", RectText(b.pageRect).c_str());
        xml_.AddTextElement(e, u"ButtonImagePath", b.imagePath.c_str());
        xml_.AddTextElement(e, u"ButtonType", IntText(b.type).c_str());
        Flags(e, b);
        xml_.CloseElement(e);
    }

    void WriteText(const QZRegionText& t, const WCHAR* name)
    {
        XmlNode* e = xml_.CreateElement(texts_, name);
        xml_.AddTextElement(e, u"TextRect", RectText(t.pageRect).c_str());
        xml_.AddTextElement(e, u"TextContent", t.content.c_str());
        Flags(e, t);
        XmlNode* font = xml_.CreateElement(e, u"FontProperty");
        xml_.AddTextElement(font, u"FontName", t.fontName.c_str());
        // The size is saved as a whole number, so 12.5 is written as 12.
        xml_.AddTextElement(font, u"FontSize", IntText((long long)t.fontSize).c_str());
        xml_.AddTextElement(font, u"FontColor", UnsignedText(t.colour).c_str());
        xml_.AddTextElement(font, u"FontStyle", UnsignedText(t.style).c_str());
        xml_.CloseElement(font);
        xml_.CloseElement(e);
    }

    XMLMakeEx& xml_;
    XmlNode* list_ = nullptr;
    XmlNode* frames_ = nullptr;
    XmlNode* buttons_ = nullptr;
    XmlNode* texts_ = nullptr;
};

// Reads one region list. Numbers go through one shared scratch text, and the
// four numbers of a rectangle through shared scratch values, so a number
// that is missing keeps the value last read.
class ListReader {
public:
    explicit ListReader(XMLParse& xml)
        : xml_(xml)
    {
    }

    // Replaces the regions with those under the list element. A null list is allowed: Child and
    // Text then do nothing, which leaves one plain background, no other regions, an empty audio
    // path and maxFrames as it was.
    void Read(XmlNode* list, RegionList& regions, int& maxFrames, std::u16string& audio)
    {
        regions.clear();
        XmlNode* frames = Child(list, u"FrameList", 0);
        // Without the attribute, maxFrames keeps the caller's value.
        if (frames && xml_.GetAttribute(frames, u"MaxCount", scratch_))
            maxFrames = int(valuescan::LeadingInt(scratch_));
        audio.clear();
        Text(list, u"BkgAudio", audio);

        auto background = std::make_unique<QZRegionBkg>();
        if (XmlNode* b = Child(list, u"Background", 0)) {
            Text(b, u"BackgroundImagePath", background->picturePath);
            Text(b, u"PreviewImagePath", background->previewPath);
            xml_.ReleaseNode(b);
        }
        // Added even when the element is missing, so a list that was read has exactly one
        // background, at its front. ApplyTemplate relies on finding one to replace.
        regions.push_back(std::move(background));

        // Frames beyond the ones present are skipped, so the walk ends with them.
        const int present = frames ? xml_.CountNodes(frames, u"Frame") : 0;
        // Both limits hold: MaxCount 6 with 2 frames present reads 2, and MaxCount 2 with 5
        // present reads the first 2.
        for (int k = 0; k < maxFrames && k < present; ++k)
            if (XmlNode* f = Child(frames, u"Frame", k)) {
                auto frame = std::make_unique<QZRegionFrame>();
                frame->pageRect = Rect(f, u"FrameRect");
                Text(f, u"FrameImagePath", frame->framePath);
                Flags(f, *frame);
                Text(f, u"ThumbnailPath", frame->thumbnailPath);
                regions.push_back(std::move(frame));
                xml_.ReleaseNode(f);
            }
        xml_.ReleaseNode(frames);

        XmlNode* buttons = Child(list, u"ButtonList", 0);
        // Buttons have no saved count, so the walk stops at the first index with no element.
        for (int k = 0;; ++k) {
            XmlNode* b = Child(buttons, u"Button", k);
            if (!b)
                break;
            // The type is read first because the constructor needs it.
            auto button = std::make_unique<QZRegionBtn>(int(Number(b, u"ButtonType")));
            button->pageRect = Rect(b, u"ButtonRect");
            Text(b, u"ButtonImagePath", button->imagePath);
            Flags(b, *button);
            regions.push_back(std::move(button));
            xml_.ReleaseNode(b);
        }
        xml_.ReleaseNode(buttons);

        XmlNode* texts = Child(list, u"TextList", 0);
        // Free texts are read before captions, so the captions stand last in the list whatever
        // their order in the document.
        ReadTexts<QZRegionText>(texts, u"Text", regions);
        ReadTexts<QZRegionFrameText>(texts, u"FrameText", regions);
        xml_.ReleaseNode(texts);
    }

private:
    // Passing a null parent through as null lets the loops above end at once when a whole sub-list
    // is missing. A node obtained here is released by the caller.
    XmlNode* Child(XmlNode* parent, const WCHAR* name, int index)
    {
        return parent ? xml_.SelectNode(parent, name, index) : nullptr;
    }

    // With no parent, the output keeps what it held.
    void Text(XmlNode* parent, const WCHAR* name, std::u16string& out)
    {
        if (parent)
            xml_.GetNodeText(parent, name, out);
    }

    long long Number(XmlNode* parent, const WCHAR* name)
    {
        Text(parent, name, scratch_);
        return valuescan::LeadingInt(scratch_);
    }

    // For values above 2147483647, which a signed 32-bit number could not hold.
    uint32_t Unsigned(XmlNode* parent, const WCHAR* name)
    {
        Text(parent, name, scratch_);
        return valuescan::LeadingUnsigned(scratch_);
    }

    // The text is local but the numbers are not: after "10,20,110,70", a rectangle holding only
    // "5,6" comes out as 5,6,110,70.
    RECT Rect(XmlNode* parent, const WCHAR* name)
    {
        std::u16string text;
        Text(parent, name, text);
        int* values[] = {&rect_[0], &rect_[1], &rect_[2], &rect_[3]};
        valuescan::ScanInts(text, values, 4);
        return RECT{rect_[0], rect_[1], rect_[2], rect_[3]};
    }

    void Flags(XmlNode* e, QZRegionEx& r)
    {
        // A missing flag takes the number read just before it: with IsVisible 1 and no IsFocus,
        // isFocus becomes 1. Changing the order of these lines changes what incomplete documents
        // load as.
        r.isVisible = int(Number(e, u"IsVisible"));
        r.isFocus = int(Number(e, u"IsFocus"));
        r.isSel = int(Number(e, u"IsSel"));
    }

    // One walk serves both kinds: Kind sets the type that is built and name the element that is
    // looked for.
    template <class Kind>
    void ReadTexts(XmlNode* texts, const WCHAR* name, RegionList& regions)
    {
        for (int k = 0;; ++k) {
            XmlNode* t = Child(texts, name, k);
            if (!t)
                break;
            auto text = std::make_unique<Kind>();
            text->pageRect = Rect(t, u"TextRect");
            Text(t, u"TextContent", text->content);
            Flags(t, *text);
            text->remeasure = 0;
            // Without a font element the text keeps the font, size, colour and style it was
            // constructed with.
            if (XmlNode* font = Child(t, u"FontProperty", 0)) {
                Text(font, u"FontName", text->fontName);
                text->fontSize = float(Number(font, u"FontSize"));
                text->colour = Unsigned(font, u"FontColor");
                text->style = Unsigned(font, u"FontStyle");
                xml_.ReleaseNode(font);
            }
            regions.push_back(std::move(text));
            xml_.ReleaseNode(t);
        }
    }

    XMLParse& xml_;
    std::u16string scratch_;
    int rect_[4] = {0, 0, 0, 0};
};

bool IsAbsolute(const std::u16string& path) { return !path.empty() && path.front() == u'/'; }

// A picture path read from the page XML: a relative one is a file of the
// template folder and may not lead out of it; an absolute one stays as the
// user chose it, unless it is a template's own picture, which must lie in the
// template folder.
std::u16string ResolvePicture(const std::u16string& folder, const std::u16string& path, bool templatePicture)
{
    // An empty path means no picture, so it must not be joined to the folder and turned into a
    // path.
    if (path.empty())
        return path;
    if (!IsAbsolute(path))
        return templatepath::Inside(folder, path);
    if (templatePicture && !templatepath::IsInside(folder, path))
        return {};
    return path;
}

// The folder should end in a slash, as SetXml arranges. Texts carry no picture path, and a frame's
// thumbnail path is left as read.
void ResolvePictures(RegionList& regions, const std::u16string& folder, bool templateList)
{
    for (auto& region : regions) {
        if (auto* b = dynamic_cast<QZRegionBkg*>(region.get())) {
            b->picturePath = ResolvePicture(folder, b->picturePath, templateList);
            b->previewPath = ResolvePicture(folder, b->previewPath, templateList);
        } else if (auto* f = dynamic_cast<QZRegionFrame*>(region.get())) {
            f->framePath = ResolvePicture(folder, f->framePath, templateList);
        } else if (auto* btn = dynamic_cast<QZRegionBtn*>(region.get())) {
            btn->imagePath = ResolvePicture(folder, btn->imagePath, templateList);
        }
    }
}

// The error code overload makes a path that can't be examined count as no file instead of
// throwing.
bool IsFile(const std::u16string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(win::ToUtf8(path), ec);
}

} // namespace

// Writes the page's items and then the template's, in two lists of the same form. Returns an empty
// text if the root element can't be made.
std::u16string QZMenuPage::GetXml()
{
    XMLMakeEx xml;
    XmlNode* root = xml.CreateElement(nullptr, u"MenuPageInfo");
    if (!root)
        return {};
    xml.SetAttribute(root, u"version", u"1.0");
    xml.AddTextElement(root, u"TemplatePath", templatePath_.c_str());
    {
        // The inner block ends the writer's life here, which closes this list before the next one
        // is opened and before the root is closed.
        ListWriter page(xml, root, u"QZMenuPage", maxFrames_, audioPath_);
        page.Write(items_);
    }
    {
        // The frame count and audio path are the page's, written again because both lists share
        // one form.
        ListWriter model(xml, root, u"QZMenuPageTemplate", maxFrames_, audioPath_);
        model.Write(templateItems_);
    }
    xml.CloseElement(root);
    std::u16string text;
    xml.GetXml(text);
    return text;
}

// Returns -1 with the page untouched if the text is null, doesn't parse, or lacks the root or the
// expected version. From the template path onwards the members are overwritten in place. Returns 0
// once the page is loaded.
int QZMenuPage::SetXml(const WCHAR* text)
{
    if (!text)
        return -1;
    XMLParse xml;
    if (!xml.LoadXml(text))
        return -1;
    XmlNode* root = xml.SelectNode(nullptr, u"MenuPageInfo", 0);
    if (!root)
        return -1;
    std::u16string version;
    // The version must match exactly; "1" or "1.1" is refused. The root is released here because
    // this path leaves early.
    if (!xml.GetAttribute(root, u"version", version) || version != u"1.0") {
        xml.ReleaseNode(root);
        return -1;
    }
    xml.GetNodeText(root, u"TemplatePath", templatePath_);

    // One reader serves both lists, so the scratch numbers it keeps carry over from the page's
    // list into the template's.
    ListReader reader(xml);
    XmlNode* pageList = xml.SelectNode(root, u"QZMenuPage", 0);
    reader.Read(pageList, items_, maxFrames_, audioPath_);
    xml.ReleaseNode(pageList);
    XmlNode* templateList = xml.SelectNode(root, u"QZMenuPageTemplate", 0);
    // Uses the same count and audio members as the page's list, so the values from this second
    // list are the ones that last.
    reader.Read(templateList, templateItems_, maxFrames_, audioPath_);
    xml.ReleaseNode(templateList);
    xml.ReleaseNode(root);

    std::u16string folder = templatePath_;
    // An empty folder stays empty; adding a slash would turn it into the root of the file system.
    // Only this local copy changes, not templatePath_.
    if (!folder.empty() && folder.back() != u'/')
        folder += u'/';
    ResolvePictures(items_, folder, false);
    ResolvePictures(templateItems_, folder, true);

    if (QZRegionBkg* background = Background()) {
        // Remembers the path the document gave, since the next lines may put the template's
        // picture in its place.
        background->xmlPicturePath = background->picturePath;
        if (!IsFile(background->picturePath))
            if (auto model = RegionsOf<QZRegionBkg>(templateItems_); !model.empty())
                background->picturePath = model.front()->picturePath;
    }
    // Pages saved while a shown frame's name was hidden show it again.
    ShowNamesOfShownFrames();
    // Pages saved while the template's texts stood from the left of the
    // template's boxes (filling them, stretched or squeezed, or at their own
    // width once typed) show them centred in those boxes at their own width;
    // texts centred there (a long caption reaching over its neighbour's
    // column) are fitted again.
    auto centre = [](const RECT& r) {
        // Centres are compared in whole pixels, because a box with an odd spare pixel can't stand
        // exactly in the middle. The sums are made in 64 bits so that large edges from the
        // document can't overflow.
        return std::pair(FloorHalf((long long)r.left + r.right), FloorHalf((long long)r.top + r.bottom));
    };
    for (QZRegionText* text : RegionsOf<QZRegionText>(items_)) {
        // Needs both lists, so it runs after they are read. A text with no partner in the template
        // keeps its saved box.
        const QZRegionText* model = TemplateTextOf(text);
        if (!model)
            continue;
        const bool fromLeft = text->pageRect.left == model->pageRect.left && text->pageRect.top == model->pageRect.top;
        if (fromLeft || centre(text->pageRect) == centre(model->pageRect)) {
            // Fitting has to start from the template's box, not from the saved one, which may be
            // stretched or off centre.
            text->pageRect = model->pageRect;
            FitText(text);
        } else {
            // A box that fitting leaves where it is was placed by fitting (a
            // caption held in by its column's edge); one the user sized is not.
            auto probe = std::unique_ptr<QZRegionText>(static_cast<QZRegionText*>(text->Clone().release()));
            // The fitting is tried on a copy, so the user's box is not moved. The area is asked
            // for with the original text, because TextArea looks the caption up by its address in
            // items_; the copy isn't there and would get the whole page.
            probe->FitCentred(TextArea(text));
            const RECT& a = probe->pageRect;
            const RECT& b = text->pageRect;
            // All four edges must agree; a box that differs by one pixel counts as sized by the
            // user.
            text->fitted = a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
        }
    }
    loadedFromXml_ = true;
    // Runs last, when paths, names and text boxes are settled.
    Compose(1);
    return 0;
}
