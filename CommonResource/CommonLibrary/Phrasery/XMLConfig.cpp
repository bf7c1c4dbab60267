/*
 * Loads an XML file into a tree of named nodes, answers path queries on it and writes it back.
 * Load fills a separate tree and puts it in place only once the file has been read, while Save
 * builds a new document from the tree and replaces the file with it. Queries and changes meet in
 * one path walk, which either stops at a missing node or creates it. Because nodes are keyed by
 * name, repeated sibling elements become one node and are written back as one, in name order.
 */
#include "XMLConfig.h"

#include "WinFileReplace.h"
#include "WinText.h"
#include "XmlHelper.h"

#include <algorithm>
#include <vector>

namespace {

const char16_t kDefaultRoot[] = u"config_root";

// The view points into rootName or the constant, so Load and Save copy it into a string of their
// own before asking for c_str().
std::u16string_view RootNameOr(const WCHAR* rootName)
{
    std::u16string_view name = win::View(rootName);
    return name.empty() ? std::u16string_view(kDefaultRoot) : name;
}

// Splits a path at "/" after skipping one leading "/".
std::vector<std::u16string_view> SplitPath(std::u16string_view path)
{
    std::vector<std::u16string_view> segments;
    if (!path.empty() && path.front() == u'/')
        path.remove_prefix(1);
    while (!path.empty()) {
        size_t slash = path.find(u'/');
        segments.push_back(path.substr(0, slash));
        if (slash == std::u16string_view::npos)
            break;
        path.remove_prefix(slash + 1);
        // A trailing slash counts as one more, empty segment: "a/b/" gives "a", "b" and "", while
        // "/" and an empty path give no segments and so mean the root.
        if (path.empty())
            segments.emplace_back();
    }
    return segments;
}

// Fills node from element: its attributes, then its child elements merged by
// name, and its text only when it has no child elements. The tree is walked
// with a list of pending elements in document order, not by recursion.
void Fill(XMLParse& reader, XmlNode* element, XMLConfigNode& node)
{
    std::vector<std::pair<XmlNode, XMLConfigNode*>> pending{{*element, &node}};
    while (!pending.empty()) {
        // Copied out rather than referenced, because pop_back and the later emplace_back would
        // leave a reference into the list dangling.
        auto [source, target] = pending.back();
        pending.pop_back();
        int attributes = reader.GetAttributeCount(&source);
        for (int i = 0; i < attributes; ++i) {
            std::u16string name, value;
            if (reader.GetAttributeByIndex(&source, i, name, value))
                target->attributes[name] = value;
        }
        size_t firstChild = pending.size();
        for (XmlNode child = source.FirstChild(); child; child = child.NextSibling()) {
            if (child.Type() != msxml::NodeType::Element)
                continue;
            // A repeated name finds the slot already made, so both elements fill one node: the
            // later one wins for an equal attribute, and its text replaces the earlier only when
            // not empty. The target pointers in the list stay good while the map grows, since each
            // node has its own heap allocation.
            auto& slot = target->children[child.Name()];
            if (!slot)
                slot = std::make_unique<XMLConfigNode>();
            pending.emplace_back(child, slot.get());
        }
        // No growth since firstChild means no child elements were queued; comments and text nodes
        // do not count.
        if (pending.size() == firstChild) {
            std::u16string text;
            if (reader.GetText(&source, text) && !text.empty())
                target->text = text;
        }
        // The first child is taken next, so elements are filled in document order.
        std::reverse(pending.begin() + std::ptrdiff_t(firstChild), pending.end());
    }
}

void Write(XMLMake& writer, XmlNode* element, const XMLConfigNode& node)
{
    if (!node.text.empty())
        writer.SetText(element, node.text.c_str());
    for (const auto& [name, value] : node.attributes)
        writer.SetAttribute(element, name.c_str(), value.c_str());
    for (const auto& [name, child] : node.children) {
        XmlNode* childElement = writer.CreateElement(element, name.c_str());
        if (!childElement)
            continue;
        Write(writer, childElement, *child);
        writer.CloseElement(childElement);
    }
}

} // namespace

// The children are held by unique_ptr, which cannot be copied, so each one is cloned, and its own
// children in turn. The defaulted copying of XMLConfig relies on this.
XMLConfigNode::XMLConfigNode(const XMLConfigNode& other) : text(other.text), attributes(other.attributes)
{
    for (const auto& [name, child] : other.children)
        children.emplace(name, std::make_unique<XMLConfigNode>(*child));
}

XMLConfigNode& XMLConfigNode::operator=(const XMLConfigNode& other)
{
    if (this != &other) {
        // The full copy comes first, so a failed allocation leaves this node as it was, and
        // assigning a node from one of its own descendants works although the old children are
        // then freed. Load's assignment also arrives here, as the type declares no move
        // assignment.
        XMLConfigNode copy(other);
        text = std::move(copy.text);
        children = std::move(copy.children);
        attributes = std::move(copy.attributes);
    }
    return *this;
}

void XMLConfigNode::Clear()
{
    text.clear();
    children.clear();
    attributes.clear();
}

int XMLConfig::Load(const WCHAR* path, const WCHAR* rootName)
{
    if (!path) {
        root_.Clear();
        return 0;
    }
    std::u16string root(RootNameOr(rootName));
    XMLParse reader;
    if (!reader.Load(path))
        return 0;
    XmlNode* element = reader.SelectNode(nullptr, root.c_str(), 0);
    if (!element)
        return 0;
    XMLConfigNode fresh;
    Fill(reader, element, fresh);
    reader.ReleaseNode(element);
    // The first change to the tree for a non-null path; the returns above leave the old one
    // intact. From here on, texts fetched earlier are no longer valid.
    root_ = std::move(fresh);
    return 1;
}

int XMLConfig::Save(const WCHAR* path, const WCHAR* rootName, const WCHAR* version, const WCHAR* company,
                    const WCHAR* name) const
{
    std::u16string root(RootNameOr(rootName));
    XMLMake writer(1, u"UTF-16");
    XmlNode* element = writer.CreateElement(nullptr, root.c_str());
    if (!element)
        return 0;
    writer.SetAttribute(element, u"version", version ? version : u"V1.0");
    if (company)
        writer.SetAttribute(element, u"company", company);
    if (name)
        writer.SetAttribute(element, u"name", name);
    // Must follow the three attributes above: a version read with the root then overrides the
    // "V1.0" default, where the reverse order would overwrite the file's own value.
    Write(writer, element, root_);
    writer.CloseElement(element);
    if (win::StrLen(path) == 0)
        return 0;
    // The old file stays whole until the new one is written completely.
    return win::WriteFileReplacing(win::ToUtf8(win::View(path)), [&](const std::filesystem::path& temporary) {
        return writer.Save(win::ToUtf16(temporary.string()).c_str()) != 0;
    }) ? 1 : 0;
}

// Starts at the root, so an empty path returns the root itself. With create set, only the missing
// part is made: for "a/b" where "a" exists, just "b" is added.
XMLConfigNode* XMLConfig::FindNode(const WCHAR* path, bool create)
{
    XMLConfigNode* node = &root_;
    for (std::u16string_view segment : SplitPath(win::View(path))) {
        auto it = node->children.find(std::u16string(segment));
        if (it != node->children.end()) {
            node = it->second.get();
            continue;
        }
        // An empty segment names no element, so none is made for it.
        if (!create || segment.empty())
            return nullptr;
        auto& slot = node->children[std::u16string(segment)];
        slot = std::make_unique<XMLConfigNode>();
        node = slot.get();
    }
    return node;
}

const XMLConfigNode* XMLConfig::FindNode(const WCHAR* path) const
{
    // Casting const away is sound because create is false, and without it the walk inserts
    // nothing.
    return const_cast<XMLConfig*>(this)->FindNode(path, false);
}

// An empty key means the node at the path itself. The key is one child name and is not split:
// "a/b" as a key looks for a child with a slash in its name.
const XMLConfigNode* XMLConfig::FindKey(const WCHAR* path, const WCHAR* key) const
{
    const XMLConfigNode* node = FindNode(path);
    if (!node || win::StrLen(key) == 0)
        return node;
    auto it = node->children.find(std::u16string(win::View(key)));
    return it == node->children.end() ? nullptr : it->second.get();
}

XMLConfigNode* XMLConfig::MakeKey(const WCHAR* path, const WCHAR* key)
{
    XMLConfigNode* node = FindNode(path, true);
    if (!node || win::StrLen(key) == 0)
        return node;
    auto& slot = node->children[std::u16string(win::View(key))];
    if (!slot)
        slot = std::make_unique<XMLConfigNode>();
    return slot.get();
}

// Null means there is no such node; a node without text gives an empty string.
const WCHAR* XMLConfig::GetText(const WCHAR* path, const WCHAR* key) const
{
    const XMLConfigNode* node = FindKey(path, key);
    return node ? node->text.c_str() : nullptr;
}

int XMLConfig::SetText(const WCHAR* path, const WCHAR* key, const WCHAR* text)
{
    XMLConfigNode* node = MakeKey(path, key);
    if (!node)
        return 0;
    node->text = win::View(text);
    return 1;
}

const WCHAR* XMLConfig::GetAttribute(const WCHAR* path, const WCHAR* key, const WCHAR* attribute) const
{
    const XMLConfigNode* node = FindKey(path, key);
    if (!node)
        return nullptr;
    auto it = node->attributes.find(std::u16string(win::View(attribute)));
    return it == node->attributes.end() ? u"" : it->second.c_str();
}

// An empty attribute name gives 0, as XML has no nameless attributes.
int XMLConfig::SetAttribute(const WCHAR* path, const WCHAR* key, const WCHAR* attribute, const WCHAR* value)
{
    XMLConfigNode* node = MakeKey(path, key);
    if (!node || win::StrLen(attribute) == 0)
        return 0;
    node->attributes[std::u16string(win::View(attribute))] = win::View(value);
    return 1;
}

const WCHAR* XMLConfig::GetChildByIndex(const WCHAR* path, int index, const WCHAR** name) const
{
    const XMLConfigNode* node = FindNode(path);
    if (!node || index < 0 || index >= int(node->children.size()))
        return nullptr;
    // Steps through the map from its start, so the cost grows with the index, and adding a child
    // can shift later indexes. Children "alpha", "Beta" and "Zeta" are ordered Beta, Zeta, alpha,
    // so index 1 is Zeta.
    auto it = std::next(node->children.begin(), index);
    if (name)
        *name = it->first.c_str();
    return it->second->text.c_str();
}
