/*
 * Wraps pugixml in Document and Node values that take and return UTF-16 text. A Node pairs a raw
 * pugixml pointer with a shared reference to the DocumentData that owns the tree, so it keeps that
 * tree alive even after its Document has loaded something else. Load and LoadXml turn their input
 * into UTF-8 and meet in Parse, which builds a new DocumentData and puts it in place only when
 * everything succeeded. Most Node methods answer a null Node, false, zero or empty text on a null
 * Node, so calls can be chained without checks.
 */
#include "MsXml.h"

#include "DocumentBytes.h"
#include "WinText.h"

#include <array>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <pugixml.hpp>
#include <sstream>

namespace msxml {

// Members are destroyed in reverse order, so text, declared first, outlives the tree that points
// into it.
struct DocumentData {
    // The parsed text: the document's names and values point into it.
    std::string text;
    pugi::xml_document doc;
    // Nodes created but not yet appended. pugixml has no parentless nodes, so
    // appending one copies it into the tree: callers go on with the node that
    // the append returns.
    pugi::xml_document limbo;

    // A null pugixml node becomes a Node with neither pointer set, so all null results compare
    // equal.
    static Node Make(const std::shared_ptr<DocumentData>& data, pugi::xml_node n)
    {
        Node result;
        if (n) {
            result.doc_ = data;
            result.node_ = n.internal_object();
        }
        return result;
    }
};

namespace {

using pugi::xml_node;

std::u16string FromUtf8(const char* s)
{
    return win::ToUtf16(s ? s : "");
}
std::string ToUtf8(std::u16string_view s)
{
    return win::ToUtf8(s);
}

xml_node Raw(void* p)
{
    return xml_node(static_cast<pugi::xml_node_struct*>(p));
}

// The encoding a document declares in its leading processing instruction.
bool DeclaresUtf16(const pugi::xml_document& doc)
{
    // The declaration has two forms: a parsed one is a node_declaration with attributes, while one
    // made by CreateProcessingInstruction is a node_pi whose value is plain text to be searched.
    // The first of either kind decides.
    for (xml_node n = doc.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_pi && std::string(n.name()) == "xml") {
            std::string value = n.value();
            for (auto& c : value)
                c = char(std::toupper((unsigned char)c));
            return value.find("UTF-16") != std::string::npos;
        }
        if (n.type() == pugi::node_declaration) {
            std::string enc = n.attribute("encoding").value();
            for (auto& c : enc)
                c = char(std::toupper((unsigned char)c));
            return enc == "UTF-16";
        }
    }
    return false;
}

struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

// Raw output adds no indentation or line breaks. The second flag only stops pugixml from adding a
// declaration of its own; one that is in the tree is still written.
constexpr unsigned kSaveFlags = pugi::format_raw | pugi::format_no_declaration;
// pugixml drops declarations and processing instructions by default. They are kept so that they
// survive a save and DeclaresUtf16 can find them.
constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_declaration | pugi::parse_pi;

// Splits "item[2]" into the name "item" and the zero-based index 2; a plain "item" means index 0.
// An empty name, as in "[0]", is refused.
bool ParseQuery(std::u16string_view query, std::string& name, int& index)
{
    index = 0;
    name = ToUtf8(query);
    size_t open = name.find('[');
    if (open == std::string::npos)
        return !name.empty();
    if (name.back() != ']')
        return false;
    // For "item[2]" the bracket is at 4 and the size is 7, so 7 - 4 - 2 = 1 digit is taken.
    std::string digits = name.substr(open + 1, name.size() - open - 2);
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    // from_chars stops at the first character it cannot use and accepts a minus sign, so "2x" and
    // "-1" need these checks; empty brackets fail through ec.
    if (ec != std::errc() || p != digits.data() + digits.size() || index < 0)
        return false;
    name.resize(open);
    return !name.empty();
}

bool Matches(xml_node n, const std::string& name)
{
    return n.type() == pugi::node_element && (name == "*" || name == n.name());
}

// The texts below n in document order, walked without recursion.
void CollectText(xml_node n, std::string& out)
{
    xml_node c = n.first_child();
    while (c) {
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            out += c.value();
        else if (c.type() == pugi::node_element && c.first_child()) {
            // Goes down without the sibling step below, which would skip this first child.
            c = c.first_child();
            continue;
        }
        // Climbs until a node has a next sibling, but never above n, so text after n is not
        // collected. In <a>x<b>y</b>z</a> the walk takes x, goes down to y, climbs to b, moves on
        // to z, then climbs to a and stops: "xyz".
        while (c && !c.next_sibling() && c != n)
            c = c.parent();
        if (!c || c == n)
            break;
        c = c.next_sibling();
    }
}

// Whether elements nest deeper than the limit anywhere below the document.
bool NestsTooDeep(const pugi::xml_document& doc)
{
    struct DepthWalker : pugi::xml_tree_walker {
        bool tooDeep = false;
        bool for_each(xml_node& n) override
        {
            // depth() is 0 for the document's own children.
            if (n.type() == pugi::node_element && depth() + 1 > kMaxNesting)
                tooDeep = true;
            // Returning false ends the traversal at the first element that is too deep.
            return !tooDeep;
        }
    } walker;
    // traverse is not a const method, but this walker changes nothing in the tree.
    const_cast<pugi::xml_document&>(doc).traverse(walker);
    return walker.tooDeep;
}

bool IsAncestorOrSelf(xml_node candidate, xml_node of)
{
    for (xml_node n = of; n; n = n.parent())
        if (n == candidate)
            return true;
    return false;
}

} // namespace

// ---- Node ----

bool Node::IsNull() const
{
    return !doc_ || !node_;
}

NodeType Node::Type() const
{
    if (IsNull())
        return NodeType::Null;
    // Plain text and CDATA are both Text, and a declaration counts as a processing instruction.
    switch (Raw(node_).type()) {
    case pugi::node_document: return NodeType::Document;
    case pugi::node_element: return NodeType::Element;
    case pugi::node_pcdata:
    case pugi::node_cdata: return NodeType::Text;
    case pugi::node_pi:
    case pugi::node_declaration: return NodeType::ProcessingInstruction;
    default: return NodeType::Other;
    }
}

std::u16string Node::Name() const
{
    if (IsNull())
        return {};
    xml_node n = Raw(node_);
    if (n.type() == pugi::node_pcdata)
        return u"#text";
    if (n.type() == pugi::node_document)
        return u"#document";
    return FromUtf8(n.name());
}

std::u16string Node::Text() const
{
    if (IsNull())
        return {};
    xml_node n = Raw(node_);
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
        return FromUtf8(n.value());
    // For other kinds of node the text is that of all descendants joined; a node without children
    // gives an empty string.
    std::string out;
    CollectText(n, out);
    return win::ToUtf16(out);
}

bool Node::SetText(std::u16string_view text)
{
    if (IsNull())
        return false;
    xml_node n = Raw(node_);
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
        return n.set_value(ToUtf8(text).c_str());
    if (n.type() != pugi::node_element)
        return false;
    // All children go, elements included. pugixml frees them, so Node values held for them must
    // not be used afterwards.
    while (n.first_child())
        n.remove_child(n.first_child());
    // Empty text leaves the element without children instead of adding an empty text node.
    if (text.empty())
        return true;
    return n.append_child(pugi::node_pcdata).set_value(ToUtf8(text).c_str());
}

bool Node::GetAttribute(std::u16string_view name, std::u16string& value) const
{
    if (IsNull())
        return false;
    pugi::xml_attribute a = Raw(node_).attribute(ToUtf8(name).c_str());
    // A missing attribute answers false and leaves value untouched, while one that is present but
    // empty answers true.
    if (!a)
        return false;
    value = FromUtf8(a.value());
    return true;
}

bool Node::SetAttribute(std::u16string_view name, std::u16string_view value)
{
    if (IsNull() || Raw(node_).type() != pugi::node_element || name.empty())
        return false;
    xml_node n = Raw(node_);
    std::string key = ToUtf8(name);
    pugi::xml_attribute a = n.attribute(key.c_str());
    // An existing attribute keeps its place and gets the new value; a new one goes to the end.
    if (!a)
        a = n.append_attribute(key.c_str());
    return a.set_value(ToUtf8(value).c_str());
}

int Node::AttributeCount() const
{
    if (IsNull())
        return 0;
    int n = 0;
    for (auto a = Raw(node_).first_attribute(); a; a = a.next_attribute())
        ++n;
    return n;
}

bool Node::AttributeAt(int index, std::u16string& name, std::u16string& value) const
{
    if (IsNull() || index < 0)
        return false;
    auto a = Raw(node_).first_attribute();
    // Attributes form a linked list, so reaching an index means walking to it; an index past the
    // end finds null and answers false.
    for (int i = 0; a && i < index; ++i)
        a = a.next_attribute();
    if (!a)
        return false;
    name = FromUtf8(a.name());
    value = FromUtf8(a.value());
    return true;
}

Node Node::AppendChild(const Node& child)
{
    if (IsNull() || child.IsNull())
        return {};
    xml_node parent = Raw(node_);
    xml_node c = Raw(child.node_);
    xml_node added;
    // Different roots mean that c must be copied, and c itself stays where it was. Two nodes that
    // both still wait in limbo share a root, so putting B under A there moves B, and appending A
    // to the document then copies both.
    if (c.root() != parent.root()) {
        added = parent.append_copy(c); // from another document, or not yet appended
    } else if (IsAncestorOrSelf(c, parent)) {
        return {}; // no cycles
    } else {
        // Within one tree the node itself moves, so the caller's child still refers to it.
        added = parent.append_move(c);
    }
    return DocumentData::Make(doc_, added);
}

Node Node::InsertFirst(const Node& child)
{
    if (IsNull() || child.IsNull())
        return {};
    xml_node parent = Raw(node_);
    xml_node c = Raw(child.node_);
    xml_node added;
    if (c.root() != parent.root())
        added = parent.prepend_copy(c);
    else if (!IsAncestorOrSelf(c, parent))
        added = parent.prepend_move(c);
    return DocumentData::Make(doc_, added);
}


Node Node::AppendElement(std::u16string_view name)
{
    if (IsNull() || name.empty())
        return {};
    xml_node parent = Raw(node_);
    // The document node is allowed too, as that is how a root element is added. The element is
    // made in place, so no later append or copy is needed.
    if (parent.type() != pugi::node_element && parent.type() != pugi::node_document)
        return {};
    return DocumentData::Make(doc_, parent.append_child(ToUtf8(name).c_str()));
}

Node Node::AppendText(std::u16string_view text)
{
    if (IsNull() || Raw(node_).type() != pugi::node_element)
        return {};
    // Always adds a new text node, even right after another one; existing children stay, unlike in
    // SetText.
    xml_node n = Raw(node_).append_child(pugi::node_pcdata);
    n.set_value(ToUtf8(text).c_str());
    return DocumentData::Make(doc_, n);
}

Node Node::Parent() const
{
    return IsNull() ? Node() : DocumentData::Make(doc_, Raw(node_).parent());
}

int Node::ChildNodeCount() const
{
    if (IsNull())
        return 0;
    int n = 0;
    // Counts children of every kind, text and processing instructions included; CountChildElements
    // counts elements only.
    for (xml_node c = Raw(node_).first_child(); c; c = c.next_sibling())
        ++n;
    return n;
}

Node Node::FirstChild() const
{
    return IsNull() ? Node() : DocumentData::Make(doc_, Raw(node_).first_child());
}

Node Node::NextSibling() const
{
    return IsNull() ? Node() : DocumentData::Make(doc_, Raw(node_).next_sibling());
}

Node Node::SelectSingleNode(std::u16string_view query) const
{
    std::string name;
    int index = 0;
    if (IsNull() || !ParseQuery(query, name, index))
        return {};
    for (xml_node c = Raw(node_).first_child(); c; c = c.next_sibling())
        if (Matches(c, name) && index-- == 0)
            return DocumentData::Make(doc_, c);
    return {};
}

int Node::CountChildElements(std::u16string_view name) const
{
    if (IsNull())
        return 0;
    // An empty name counts all child elements, just as "*" does.
    std::string n = name.empty() ? std::string("*") : ToUtf8(name);
    int count = 0;
    for (xml_node c = Raw(node_).first_child(); c; c = c.next_sibling())
        if (Matches(c, n))
            ++count;
    return count;
}

bool Node::operator==(const Node& other) const
{
    // Equality means the same node of the same tree, not equal content.
    return doc_ == other.doc_ && node_ == other.node_;
}

// ---- Document ----

Document::Document() : data_(std::make_shared<DocumentData>()) {}

Node Document::AsNode() const
{
    return DocumentData::Make(data_, data_->doc);
}

Node Document::DocumentElement() const
{
    return DocumentData::Make(data_, data_->doc.document_element());
}

// New nodes wait, parentless, in a holding area of the document until they are
// appended; they are moved out of it on append.
Node Document::CreateElement(std::u16string_view name)
{
    if (name.empty())
        return {};
    return DocumentData::Make(data_, data_->limbo.append_child(ToUtf8(name).c_str()));
}

Node Document::CreateTextNode(std::u16string_view text)
{
    xml_node n = data_->limbo.append_child(pugi::node_pcdata);
    n.set_value(ToUtf8(text).c_str());
    return DocumentData::Make(data_, n);
}

Node Document::CreateProcessingInstruction(std::u16string_view target, std::u16string_view data)
{
    // A target of "xml" still makes a node_pi here, not a pugixml declaration, which is why
    // DeclaresUtf16 looks for both.
    xml_node n = data_->limbo.append_child(pugi::node_pi);
    n.set_name(ToUtf8(target).c_str());
    n.set_value(ToUtf8(data).c_str());
    return DocumentData::Make(data_, n);
}

bool Document::Fail(int code, std::string reason)
{
    // After a failed load the document is empty and does not keep its former content; Nodes taken
    // earlier still hold the old tree. Code 0 says that the decoder has already filled in error_.
    data_ = std::make_shared<DocumentData>();
    if (code != 0)
        error_ = {code, std::move(reason)};
    return false;
}

bool Document::Parse(std::string utf8)
{
    auto data = std::make_shared<DocumentData>();
    // The text has to be in its final place before parsing, because the in-place parser writes
    // into this buffer and the tree keeps pointers to it. It must not be changed afterwards.
    data->text = std::move(utf8);
    pugi::xml_parse_result r = data->doc.load_buffer_inplace(data->text.data(), data->text.size(), kParseFlags,
                                                             pugi::encoding_utf8);
    // A text whose fault no markup follows breaks off before the document
    // ends (a file cut short: whatever was open when it broke off, a tag, an
    // attribute, a comment or a section, would have closed with a ">"); it is
    // told apart from a text that is wrong on the way.
    if (!r && r.offset >= 0 && data->text.find('>', size_t(r.offset) + 1) == std::string::npos)
        return Fail(kEndsEarly, "The document ends before it is complete.");
    if (!r)
        return Fail(-1, r.description());
    if (!data->doc.document_element())
        return Fail(kEndsEarly, "The document ends before its root element.");
    if (NestsTooDeep(data->doc))
        return Fail(131, "Elements are nested too deeply.");
    // Reached only when all checks passed, so a rejected tree is never visible through data_.
    data_ = std::move(data);
    return true;
}

bool Document::Load(const std::u16string& path)
{
    // Cleared first, so that no error of an earlier load remains after a successful one.
    error_ = {};
    std::ifstream in(win::ToUtf8(path), std::ios::binary);
    // Read in blocks: a large project is read in a moment, not byte by byte.
    std::string bytes;
    std::error_code sizeError;
    // The size only saves reallocations; if it cannot be had, reading goes on without it.
    if (const auto size = std::filesystem::file_size(win::ToUtf8(path), sizeError); !sizeError)
        bytes.reserve(size_t(size));
    // The last, short block makes read fail but still has a gcount, so it is kept: 70000 bytes
    // arrive as 65536 and then 4464, and the next read gets 0 and ends the loop.
    for (std::array<char, 1 << 16> block; in.read(block.data(), block.size()) || in.gcount() > 0;)
        bytes.append(block.data(), size_t(in.gcount()));
    // A file that did not open also ends up here, since reading from it simply yields nothing.
    if (!in.is_open() || in.bad())
        return Fail(-2, "The file cannot be read.");
    std::string utf8;
    if (!DecodeDocumentBytes(bytes, utf8, error_))
        return Fail(0, {});
    return Parse(std::move(utf8));
}

bool Document::LoadXml(std::u16string_view text)
{
    error_ = {};
    std::string utf8;
    // The input is known to be UTF-16, so an encoding named inside the text plays no part.
    if (!DecodeUtf16Text(text, utf8, error_))
        return Fail(0, {});
    return Parse(std::move(utf8));
}

bool Document::Save(const std::u16string& path) const
{
    StringWriter w;
    bool utf16 = DeclaresUtf16(data_->doc);
    // The byte-order mark lets Load recognise the UTF-16 file by its first two bytes.
    unsigned flags = kSaveFlags | (utf16 ? pugi::format_write_bom : 0);
    data_->doc.save(w, "", flags, utf16 ? pugi::encoding_utf16_le : pugi::encoding_utf8);
    // Opening truncates the file, so this comes after the whole text has been built in memory.
    std::ofstream out(win::ToUtf8(path), std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(w.out.data(), std::streamsize(w.out.size()));
    // Closing writes out what is still buffered, so a failure at that point shows in the state
    // returned below.
    out.close();
    return bool(out);
}

std::u16string Document::Xml() const
{
    StringWriter w;
    // Goes through UTF-8 whatever encoding the document declares, and the string gets no
    // byte-order mark.
    data_->doc.save(w, "", kSaveFlags, pugi::encoding_utf8);
    return win::ToUtf16(w.out);
}

} // namespace msxml
