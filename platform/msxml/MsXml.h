// The XML DOM that the libraries' XML wrapper classes stand on, over pugixml.
// Names are compared exactly (case counts), as the DOM's queries do. Queries
// take a bare element name ("Title", first child of that name), "*" (any
// child element), or "Name[i]" where i counts from 0.
#pragma once
#include "WinTypes.h"

#include <memory>
#include <string>

namespace msxml {

struct DocumentData;

// Elements nest at most this deep in a document that loads; a deeper one is
// refused (LoadError code 131) before anything walks its tree.
inline constexpr int kMaxNesting = 1000;

// Why the last load failed; code 0 when it did not. The codes are the XML
// parser's own where one applies: 68 an encoding this system cannot decode,
// 13 bytes that are not text in the document's encoding, 25 input that ends
// inside a character, 131 elements nested deeper than kMaxNesting;
// kEndsEarly a text that ends before its document is complete (no root
// element, or the text breaks off inside it); -1 any other error that makes
// the text not well-formed, -2 a file that cannot be read.
inline constexpr int kEndsEarly = -3;
struct LoadError {
    int code = 0;
    std::string reason;
};

enum class NodeType { Null, Document, Element, Text, ProcessingInstruction, Other };

// A node of a document; the document lives while any of its nodes does.
class Node {
public:
    Node() = default;
    bool IsNull() const;
    explicit operator bool() const { return !IsNull(); }
    NodeType Type() const;
    std::u16string Name() const;

    // The concatenated text of every text node below, as the DOM's text property.
    std::u16string Text() const;
    // Replaces the children by one text node.
    bool SetText(std::u16string_view text);

    bool GetAttribute(std::u16string_view name, std::u16string& value) const;
    bool SetAttribute(std::u16string_view name, std::u16string_view value);
    int AttributeCount() const;
    bool AttributeAt(int index, std::u16string& name, std::u16string& value) const;

    // Appends child as the last child. A node of another document, or one
    // created and not yet appended, is copied in (deeply): go on with the
    // returned node. A node already in this tree is moved; appending an
    // ancestor is refused. Returns the appended node (null on failure).
    Node AppendChild(const Node& child);
    Node InsertFirst(const Node& child);
    // A new element or text node made straight in place as the last child.
    Node AppendElement(std::u16string_view name);
    Node AppendText(std::u16string_view text);
    Node Parent() const;
    int ChildNodeCount() const;
    Node FirstChild() const;
    Node NextSibling() const;

    Node SelectSingleNode(std::u16string_view query) const;
    // Number of child elements of the name ("*" or empty: every child element).
    int CountChildElements(std::u16string_view name) const;

    // Nodes of one document compare equal when they are the same node.
    bool operator==(const Node& other) const;

private:
    friend class Document;
    friend struct DocumentData;
    std::shared_ptr<DocumentData> doc_;
    void* node_ = nullptr; // pugi::xml_node_struct*
};

// A DOM document. Loading decodes the bytes in the encoding that a byte-order
// mark or else the declaration names (UTF-8 when none is named); bytes that are
// not text in that encoding fail the load, nothing is replaced. Saving writes
// in the encoding named by the leading processing instruction ("UTF-16" with a
// byte-order mark, else UTF-8).
class Document {
public:
    Document();
    Node AsNode() const;
    Node DocumentElement() const;
    Node CreateElement(std::u16string_view name);
    Node CreateTextNode(std::u16string_view text);
    Node CreateProcessingInstruction(std::u16string_view target, std::u16string_view data);

    // Replace the document's content; false leaves the document empty.
    bool Load(const std::u16string& path);
    bool LoadXml(std::u16string_view text);
    const LoadError& LastLoadError() const { return error_; }
    bool Save(const std::u16string& path) const;
    std::u16string Xml() const;

private:
    bool Parse(std::string utf8);
    bool Fail(int code, std::string reason);

    std::shared_ptr<DocumentData> data_;
    LoadError error_;
};

} // namespace msxml
