// The menu XML of all pages: root "Menus" with one "Menu" per page, each
// holding that page's page XML document element.
#include "PageHostObject.h"

#include "ChapterRoll.h"
#include "QZLog.h"
#include "WinText.h"
#include "XmlHelper.h"

#include <cstring>
#include <vector>

namespace {

const char kInvalidXml[] = "Invalid xml text : \r\n======================================================\r\n";

std::u16string PageXml(MDPageHandle page)
{
    const int length = MDGetXmlText(page, nullptr, 0);
    if (length <= 0)
        return {};
    std::vector<WCHAR> text(size_t(length) + 8, 0);
    MDGetXmlText(page, text.data(), int(text.size()));
    return std::u16string(text.data());
}

int Fail(int error)
{
    qzlog::Format("SetMenuXml failed with error[%d]", error);
    return 0;
}

} // namespace

int PageHost::SetXml(const WCHAR* xml)
{
    const int result = [&] {
        if (!xml)
            return Fail(1);
        XMLParseEx parser;
        if (!parser.LoadXml(xml)) {
            qzlog::Line(kInvalidXml);
            return Fail(2);
        }
        XmlNode* root = parser.GetRootElement();
        if (!root)
            return Fail(3);
        std::u16string name;
        parser.GetNodeName(root, name);
        if (name != u"Menus") {
            parser.ReleaseNode(root);
            return Fail(4);
        }
        const int count = parser.CountNodes(root, u"Menu");
        if (count > 0) {
            data->ReleasePages();
            for (int i = 0; i < count; ++i)
                data->pages.push_back(MDCreatePage());
        } else {
            qzlog::Format("ReCreateMenuPage::Error Param[%d]", count);
        }
        current = 0;
        ShowCurrent();
        for (int i = 0; i < count; ++i) {
            XmlNode* menu = parser.SelectNode(root, u"Menu", i);
            XmlNode* element = menu ? parser.SelectNode(menu, u"*", 0) : nullptr;
            if (element) {
                XMLMakeEx page;
                page.AppendNode(nullptr, element);
                std::u16string text;
                page.GetXml(text);
                MDSetXmlText(data->pages[i], text.c_str());
            }
            parser.ReleaseNode(element);
            parser.ReleaseNode(menu);
        }
        parser.ReleaseNode(root);
        for (int i = 0; i < int(data->pages.size()); ++i) {
            WritePage(i, 2);
            WritePage(i, 8);
            TakeFrameNames(i);
        }
        RefreshThumbnails();
        NameFrames();
        return 1;
    }();
    Repaint();
    return result;
}

int PageHost::GetXml(WCHAR* buffer, int capacity)
{
    long long sum = 0;
    for (MDPageHandle page : data->pages)
        sum += std::max(0, MDGetXmlText(page, nullptr, 0));
    const long long bound = 4 * sum;
    if (!buffer || capacity < bound)
        return int(std::min<long long>(bound, 0x7FFFFFFF));

    XMLMakeEx menus;
    XmlNode* root = menus.CreateElement(nullptr, u"Menus");
    for (MDPageHandle page : data->pages) {
        XmlNode* menu = menus.CreateElement(root, u"Menu");
        XMLParseEx parser;
        // A page whose text does not read still keeps its place, so that
        // no page after it goes missing.
        if (parser.LoadXml(PageXml(page).c_str())) {
            XmlNode* element = parser.GetRootElement();
            menus.AppendNode(menu, element);
            parser.ReleaseNode(element);
        } else {
            qzlog::Line(kInvalidXml);
        }
        menus.CloseElement(menu);
    }
    menus.CloseElement(root);
    std::u16string text;
    menus.GetXml(text);
    const int needed = int(text.size()) + 1;
    if (needed > capacity)
        buffer[0] = 0;
    else
        std::memcpy(buffer, text.c_str(), size_t(needed) * sizeof(WCHAR));
    return needed;
}
