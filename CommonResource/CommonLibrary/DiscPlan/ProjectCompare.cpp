#include "ProjectCompare.h"

#include "ProjectFile.h"
#include "XmlWalk.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

using Names = std::initializer_list<const char16_t*>;

bool SameTexts(const XmlNode& a, const XmlNode& b, Names names)
{
    for (const char16_t* name : names)
        if (ChildText(a, name) != ChildText(b, name))
            return false;
    return true;
}

// The children named name of both lists pair up in order and match by the
// texts of the given elements.
bool SameItems(const XmlNode& listA, const XmlNode& listB, const char16_t* name, Names texts)
{
    std::vector<XmlNode> a = ChildElements(listA, name);
    std::vector<XmlNode> b = ChildElements(listB, name);
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!SameTexts(a[i], b[i], texts))
            return false;
    return true;
}

// The children named name hold the same XML texts, in whatever order.
bool SameItemsAnyOrder(const XmlNode& listA, const XmlNode& listB, const char16_t* name)
{
    auto texts = [name](const XmlNode& list) {
        std::vector<std::u16string> out;
        for (const XmlNode& item : ChildElements(list, name))
            out.push_back(ElementXml(item));
        std::sort(out.begin(), out.end());
        return out;
    };
    return texts(listA) == texts(listB);
}

bool SamePage(const XmlNode& menuA, const XmlNode& menuB)
{
    XmlNode infoA = ChildElement(menuA, u"MenuPageInfo");
    XmlNode infoB = ChildElement(menuB, u"MenuPageInfo");
    if (ChildText(infoA, u"TemplatePath") != ChildText(infoB, u"TemplatePath"))
        return false;
    XmlNode pageA = ChildElement(infoA, u"QZMenuPage");
    XmlNode pageB = ChildElement(infoB, u"QZMenuPage");
    XmlNode textsA = ChildElement(pageA, u"TextList");
    XmlNode textsB = ChildElement(pageB, u"TextList");
    return SameItems(ChildElement(pageA, u"FrameList"), ChildElement(pageB, u"FrameList"), u"Frame",
                     {u"FrameRect", u"FrameImagePath", u"IsVisible", u"IsFocus", u"IsSel", u"ThumbnailPath"}) &&
           SameItems(ChildElement(pageA, u"ButtonList"), ChildElement(pageB, u"ButtonList"), u"Button",
                     {u"ButtonRect", u"ButtonImagePath", u"ButtonType", u"IsVisible", u"IsFocus", u"IsSel"}) &&
           SameItemsAnyOrder(textsA, textsB, u"Text") && SameItemsAnyOrder(textsA, textsB, u"FrameText") &&
           ChildText(pageA, u"BkgAudio") == ChildText(pageB, u"BkgAudio") &&
           ElementXml(ChildElement(pageA, u"Background")) == ElementXml(ChildElement(pageB, u"Background"));
}

bool SameMenus(const XmlNode& menusA, const XmlNode& menusB)
{
    std::vector<XmlNode> a = ChildElements(menusA, u"Menu");
    std::vector<XmlNode> b = ChildElements(menusB, u"Menu");
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!SamePage(a[i], b[i]))
            return false;
    return true;
}

template <typename Record> bool SameBytes(const Record& a, const Record& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The titles as a load gives them to the program: a clip's file named
// relative to one project's folder and whole in the other is the same file.
// Two documents that are no projects hold no titles alike.
bool SameTitles(const std::u16string& pathA, const std::u16string& pathB)
{
    DiscPlan a, b;
    if (LoadProjectFile(a, pathA) != LoadProjectFile(b, pathB) || a.titles.size() != b.titles.size())
        return false;
    for (size_t i = 0; i < a.titles.size(); ++i) {
        const Slideshow &ta = a.titles[i], &tb = b.titles[i];
        if (!SameBytes(ta.param, tb.param) || ta.clips.size() != tb.clips.size() ||
            !std::equal(ta.clips.begin(), ta.clips.end(), tb.clips.begin(), SameBytes<ClipInfo>))
            return false;
    }
    return true;
}

XmlNode ProjectRoot(XMLParse& reader)
{
    XmlNode* handle = reader.SelectNode(nullptr, u"Reelpress", 0);
    XmlNode root = handle ? *handle : XmlNode();
    reader.ReleaseNode(handle);
    return root;
}

} // namespace

bool ProjectFilesMatch(const std::u16string& pathA, const std::u16string& pathB)
{
    XMLParse readerA, readerB;
    if (!readerA.Load(pathA.c_str()) || !readerB.Load(pathB.c_str()))
        return false;
    XmlNode rootA = ProjectRoot(readerA);
    XmlNode rootB = ProjectRoot(readerB);
    // The menus as a load gives them to the program.
    ResolveMenuFiles(ChildElement(rootA, u"Menus"), ProjectFolder(pathA));
    ResolveMenuFiles(ChildElement(rootB, u"Menus"), ProjectFolder(pathB));
    // The image file name is left out: the output page makes a fresh one
    // whenever image output is chosen. So is the temporary folder: it is the
    // setting of whoever saved the file (another user's, another machine's),
    // not a part of the work, and a load never reads it back.
    return SameTexts(ChildElement(rootA, u"DiscScribeParam"), ChildElement(rootB, u"DiscScribeParam"),
                     {u"DvdFolder", u"VolumeLabel", u"IsBurnToIso",
                      u"IsSaveDvdFolder", u"BurnDriver", u"BurnEngine", u"Norm", u"Aspect", u"DiskType",
                      u"Quality"}) &&
           SameTitles(pathA, pathB) && SameMenus(ChildElement(rootA, u"Menus"), ChildElement(rootB, u"Menus"));
}
