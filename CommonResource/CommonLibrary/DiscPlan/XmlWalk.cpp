/*
 * Looks up child elements by name and renders a subtree as XML text, only reading the nodes. The
 * text is put together from start tags with their attributes, escaped character data and end tags;
 * nodes of other kinds are skipped. A failed lookup gives a null node, which the callers can test
 * or pass on.
 */
#include "XmlWalk.h"

namespace {

// An empty text counts as layout too. Only the four whitespace characters of XML do, so a no-break
// space is content.
bool IsLayout(const std::u16string& text)
{
    return text.find_first_not_of(u" \t\r\n") == std::u16string::npos;
}

void AppendEscaped(std::u16string& out, const std::u16string& text, bool attribute)
{
    for (char16_t c : text) {
        switch (c) {
        case u'&': out += u"&amp;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        // Attribute values are written between double quotes, so a quote inside must be escaped;
        // in element text it can stand as it is.
        case u'"':
            if (attribute) {
                out += u"&quot;";
                break;
            }
            [[fallthrough]];
        default: out += c;
        }
    }
}

bool HasChildElements(const XmlNode& element)
{
    for (XmlNode c = element.FirstChild(); c; c = c.NextSibling())
        if (c.Type() == msxml::NodeType::Element)
            return true;
    return false;
}

void AppendStartTag(std::u16string& out, const XmlNode& element)
{
    out += u'<';
    out += element.Name();
    std::u16string name, value;
    for (int i = 0; element.AttributeAt(i, name, value); ++i) {
        out += u' ';
        out += name;
        out += u"=\"";
        AppendEscaped(out, value, true);
        out += u'"';
    }
    out += u'>';
}

void AppendEndTag(std::u16string& out, const XmlNode& element)
{
    out += u"</";
    out += element.Name();
    out += u'>';
}

// The element and everything below it, walked with a list of the open
// elements rather than by recursion. Text that only lays out the child
// elements of an element is left out.
void AppendElement(std::u16string& out, const XmlNode& element)
{
    // Whether an element has child elements is worked out once, when it is opened, so its texts
    // need no new scan of the siblings.
    struct Open {
        XmlNode element;
        bool mixed;
    };
    AppendStartTag(out, element);
    std::vector<Open> open{{element, HasChildElements(element)}};
    XmlNode c = element.FirstChild();
    while (!open.empty()) {
        // A null node means the innermost open element has no more children: it is closed and the
        // walk goes on with its next sibling. Once the list is empty the walk ends, so siblings of
        // the starting element are never written.
        if (!c) {
            XmlNode done = open.back().element;
            open.pop_back();
            AppendEndTag(out, done);
            if (!open.empty())
                c = done.NextSibling();
            continue;
        }
        if (c.Type() == msxml::NodeType::Element) {
            AppendStartTag(out, c);
            open.push_back({c, HasChildElements(c)});
            // For an element without children this is null, so the next turn closes it: an empty
            // element comes out as a start and an end tag, however the source wrote it.
            c = c.FirstChild();
            continue;
        }
        if (c.Type() == msxml::NodeType::Text) {
            std::u16string text = c.Text();
            // Whitespace is dropped only beside child elements. In an element holding nothing but
            // text, a single space is its value and is kept.
            if (!(open.back().mixed && IsLayout(text)))
                AppendEscaped(out, text, false);
        }
        c = c.NextSibling();
    }
}

} // namespace

std::vector<XmlNode> ChildElements(const XmlNode& parent, std::u16string_view name)
{
    std::vector<XmlNode> found;
    for (XmlNode c = parent.FirstChild(); c; c = c.NextSibling())
        if (c.Type() == msxml::NodeType::Element && c.Name() == name)
            found.push_back(c);
    return found;
}

XmlNode ChildElement(const XmlNode& parent, std::u16string_view name)
{
    for (XmlNode c = parent.FirstChild(); c; c = c.NextSibling())
        if (c.Type() == msxml::NodeType::Element && c.Name() == name)
            return c;
    return {};
}

std::u16string ChildText(const XmlNode& parent, std::u16string_view name)
{
    return ChildElement(parent, name).Text();
}

std::u16string ElementXml(const XmlNode& element)
{
    std::u16string out;
    if (element.Type() == msxml::NodeType::Element)
        AppendElement(out, element);
    return out;
}
