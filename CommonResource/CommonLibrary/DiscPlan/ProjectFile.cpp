/*
 * Saving turns a DiscPlan into one XML tree, built from the root down and handed to a
 * file-replacing writer. Loading finds the same elements by name, fills a second DiscPlan through
 * the field tables and moves it over the caller's as the last step. File names are written as the
 * project holds them and made whole only on load: a clip's names once its record is read, the
 * menus' names inside the parsed tree before that tree is turned back into text.
 */
#include "ProjectFile.h"

#include "ProjectFields.h"
#include "XmlWalk.h"

#include "WinFileReplace.h"
#include "WinText.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Save writes this pair and load hands the same pair to LoadVersionedRoot, so a change here also
// touches files already saved.
const char16_t kRoot[] = u"Reelpress";
const char16_t kVersion[] = u"1.0";

// Appends the root element of an XML text under parent; a text that is empty
// or does not parse is left out.
void AppendXmlText(XMLMake& writer, XmlNode* parent, const std::u16string& text)
{
    if (text.empty())
        return;
    XMLParse reader;
    if (!reader.LoadXml(text.c_str()))
        return;
    XmlNode* root = reader.GetRootElement();
    if (root)
        writer.AppendNode(parent, root);
    reader.ReleaseNode(root);
}

void WriteTitle(XMLMake& writer, XmlNode* panel, const Slideshow& title)
{
    XmlNode* show = writer.CreateElement(panel, u"Slideshow");
    if (!show)
        return;
    XmlNode* param = writer.CreateElement(show, u"EncodeParam");
    if (param) {
        WriteFields(writer, param, EncodeParamFields(), &title.param);
        writer.CloseElement(param);
    }
    // Clips go out in vector order and ChildElements returns them in document order, so the order
    // of the timeline survives a save and a load.
    for (const ClipInfo& clip : title.clips) {
        XmlNode* element = writer.CreateElement(show, u"ClipInfo");
        if (!element)
            continue;
        WriteFields(writer, element, ClipInfoFields(), &clip);
        writer.CloseElement(element);
    }
    writer.CloseElement(show);
}

bool WriteProject(const DiscPlan& project, const std::u16string& path)
{
    XMLMakeEx writer;
    XmlNode* root = writer.CreateElement(nullptr, kRoot);
    if (!root)
        return false;
    writer.SetAttribute(root, u"version", kVersion);
    XmlNode* disc = writer.CreateElement(root, u"DiscScribeParam");
    if (disc) {
        WriteFields(writer, disc, DiscScribeParamFields(), &project.disc);
        writer.CloseElement(disc);
    }
    // LoadProjectFile refuses a file without a StoryPanel, so the element is written even for a
    // project with no titles, and failing to create it fails the save.
    XmlNode* panel = writer.CreateElement(root, u"StoryPanel");
    if (!panel) {
        writer.CloseElement(root);
        return false;
    }
    for (const Slideshow& title : project.titles)
        WriteTitle(writer, panel, title);
    writer.CloseElement(panel);
    AppendXmlText(writer, root, project.menuXml);
    AppendXmlText(writer, root, project.settingXml);
    writer.CloseElement(root);
    return writer.Save(path.c_str()) != 0;
}

// The element copied into a fresh document, as that document's whole text.
std::u16string DocumentText(XmlNode element)
{
    // A failed copy gives an empty text, which AppendXmlText leaves out on the next save.
    XMLMakeEx writer;
    std::u16string text;
    if (!writer.AppendNode(nullptr, &element) || !writer.GetXml(text))
        return {};
    return text;
}

// A relative file name given in a project names a file beside the project:
// it is made whole with the project's folder (leading "./" dropped). Blank
// and whole names stay as they are.
std::u16string Beside(const fs::path& folder, std::u16string name)
{
    // all_of is true for an empty name, so front() is never called on one. Control characters
    // count as blank too.
    if (std::all_of(name.begin(), name.end(), [](char16_t c) { return c <= u' '; }) || name.front() == u'/')
        return name;
    // Each turn drops one dot and every slash after it: "././/a.mpg" becomes ".//a.mpg", then
    // "a.mpg". A name starting with "../" does not match and keeps its dots.
    while (name.rfind(u"./", 0) == 0)
        name.erase(0, name.find_first_not_of(u'/', 1));
    return (folder / fs::path(name)).u16string();
}

// The same for a clip field; a name too long for the field once made whole
// is cut as every text read is.
template <size_t N> void ResolveBeside(const fs::path& folder, WCHAR (&field)[N])
{
    // The search stops at the end of the field, so a text that fills it without a terminator is
    // still read within bounds. The name is a copy, which lets the field be cleared further down.
    const std::u16string name(field, std::find(field, field + N, u'\0'));
    const std::u16string whole = Beside(folder, name);
    if (whole == name)
        return;
    // One unit stays free for the terminator: a 512-unit field takes at most 511. Clearing the
    // whole field first supplies that zero and leaves nothing of the old name behind the new one.
    const size_t length = std::min(whole.size(), N - 1);
    std::fill(field, field + N, u'\0');
    std::copy_n(whole.data(), length, field);
}

Slideshow ReadTitle(XMLParse& reader, XmlNode show, const fs::path& folder)
{
    Slideshow title;
    // Every byte known, so that two titles read alike compare alike.
    std::memset(&title.param, 0, sizeof title.param);
    // Without an EncodeParam element the parameters stay all zero.
    XmlNode param = ChildElement(show, u"EncodeParam");
    if (param)
        ReadFields(reader, &param, EncodeParamFields(), &title.param);
    const auto elements = ChildElements(show, u"ClipInfo");
    title.clips.reserve(elements.size());
    for (XmlNode element : elements) {
        ClipInfo clip;
        // The defaults must be set before the fields are read, because ReadFields leaves a field
        // alone when its element is missing.
        InitClipInfo(clip);
        ReadFields(reader, &element, ClipInfoFields(), &clip);
        ResolveBeside(folder, clip.szFileName);
        ResolveBeside(folder, clip.WaterMark.ImgFilePath);
        title.clips.push_back(clip);
    }
    return title;
}

} // namespace

fs::path ProjectFolder(const std::u16string& path)
{
    // The current directory counts only at this moment: run in /home/u, "work/a.rlp" gives
    // "/home/u/work". With the error code a failure gives an empty path instead of an exception.
    // Dots are resolved in the text alone, so links are not followed.
    std::error_code ec;
    return fs::absolute(fs::path(win::ToUtf8(path)), ec).parent_path().lexically_normal();
}

void ResolveMenuFiles(XmlNode element, const fs::path& folder)
{
    static constexpr std::u16string_view kFiles[] = {u"BackgroundImagePath", u"PreviewImagePath", u"FrameImagePath",
                                                     u"ThumbnailPath",       u"ButtonImagePath",  u"BkgAudio"};
    // The names are changed in the document the node belongs to. An element with a listed name is
    // taken as a file name and not searched further; the others are searched at any depth.
    for (XmlNode child = element.FirstChild(); child; child = child.NextSibling()) {
        if (child.Type() != msxml::NodeType::Element)
            continue;
        if (std::find(std::begin(kFiles), std::end(kFiles), child.Name()) == std::end(kFiles)) {
            ResolveMenuFiles(child, folder);
            continue;
        }
        const std::u16string name = child.Text();
        if (const std::u16string whole = Beside(folder, name); whole != name)
            child.SetText(whole);
    }
}

bool SaveProjectFile(const DiscPlan& project, const std::u16string& path)
{
    if (path.empty())
        return false;
    return win::WriteFileReplacing(win::ToUtf8(path), [&](const std::filesystem::path& temporary) {
        return WriteProject(project, win::ToUtf16(temporary.string()));
    });
}

bool LoadProjectFile(DiscPlan& project, const std::u16string& path)
{
    XMLParse reader;
    XmlNode root = LoadVersionedRoot(reader, path.c_str(), kRoot, kVersion);
    if (!root)
        return false;

    XmlNode panel = ChildElement(root, u"StoryPanel");
    if (!panel)
        return false;

    // The disc parameters start from the caller's, so fields absent from the file keep their
    // present values. Titles, menus and settings start empty, so a file without them clears what
    // the project had.
    DiscPlan loaded;
    loaded.disc = project.disc;
    XmlNode disc = ChildElement(root, u"DiscScribeParam");
    if (disc)
        ReadFields(reader, &disc, DiscScribeParamFields(), &loaded.disc);
    const fs::path folder = ProjectFolder(path);
    for (XmlNode show : ChildElements(panel, u"Slideshow"))
        loaded.titles.push_back(ReadTitle(reader, show, folder));
    if (XmlNode menus = ChildElement(root, u"Menus")) {
        // The names must be made whole before the text is taken, since DocumentText copies the
        // tree as it stands.
        ResolveMenuFiles(menus, folder);
        loaded.menuXml = DocumentText(menus);
    }
    if (XmlNode setting = ChildElement(root, u"ProjSetting"))
        loaded.settingXml = DocumentText(setting);
    // The caller's project is changed here and nowhere earlier, so the returns above leave it as
    // it was.
    project = std::move(loaded);
    return true;
}
