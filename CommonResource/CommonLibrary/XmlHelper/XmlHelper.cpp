/*
 * Writes and reads XML files over an msxml document: XMLMake builds one and saves it, XMLParse
 * loads one and answers queries. Both pass nodes out as heap copies that the caller owns and gives
 * back through CloseElement or ReleaseNode, which also clear the caller's pointer. A null pointer
 * stands for a node that was not found or not made. Elements should be closed from the inside out,
 * since closing also places the end tag.
 */
#include "XmlHelper.h"

#include "WinText.h"

namespace {

std::u16string_view V(const WCHAR* s)
{
    return win::View(s);
}

// Turns an empty node into null, so that callers need to test the pointer only.
XmlNode* Hand(const XmlNode& n)
{
    return n ? new XmlNode(n) : nullptr;
}

} // namespace

// Counts the ancestors, with the document as the topmost one: the document has depth 0, the root
// element 1 and its children 2.
int GetNodeDepth(const XmlNode* node)
{
    if (!node || node->IsNull())
        return 0;
    int depth = 0;
    for (XmlNode n = node->Parent(); n; n = n.Parent())
        ++depth;
    return depth;
}

// Gives an empty node if the file does not load, the root has another name, or the version is
// missing or different. The version is compared as text, so 1 does not match 1.0. The reader drops
// its earlier document even when this fails.
XmlNode LoadVersionedRoot(XMLParse& reader, const WCHAR* path, const WCHAR* rootName, std::u16string_view version)
{
    if (!reader.Load(path))
        return {};
    XmlNode* handle = reader.SelectNode(nullptr, rootName, 0);
    if (!handle)
        return {};
    // The node is copied out first because the handle is deleted on the next line.
    XmlNode root = *handle;
    reader.ReleaseNode(handle);
    std::u16string value;
    if (!reader.GetAttribute(&root, u"version", value) || value != version)
        return {};
    return root;
}

// ---- XMLMake ----

XMLMake::XMLMake(int indent, const WCHAR* encoding) : indent_(indent)
{
    document_ = new msxml::Document;
    // A null or empty encoding means UTF-16.
    std::u16string enc = encoding && *encoding ? std::u16string(encoding) : u"UTF-16";
    XmlNode pi = document_->CreateProcessingInstruction(u"xml", u"version='1.0' encoding='" + enc + u"'");
    // The declaration goes in before any element, as XML requires it at the very start.
    document_->AsNode().InsertFirst(pi);
}

XMLMake::~XMLMake()
{
    delete document_;
}

void XMLMake::AppendTextNode(XmlNode* parent, const std::u16string& text)
{
    parent->AppendText(text);
}

// Before a child goes into parent: a line break and one tab per level above it.
void XMLMake::IndentStep(XmlNode* parent)
{
    // An element placed directly in the document has no parent here and gets no line break.
    if (!indent_ || !parent || parent->IsNull())
        return;
    AppendTextNode(parent, u"\r\n");
    // A child of the root gets one tab, as the root has depth 1; a grandchild gets two.
    for (int i = GetNodeDepth(parent); i > 0; --i)
        AppendTextNode(parent, u"\t");
}

XmlNode* XMLMake::CreateElement(XmlNode* parent, const WCHAR* name)
{
    if (!document_ || !name)
        return nullptr;
    IndentStep(parent);
    // A null parent means the document itself, which is how the root element is made. The caller
    // has to pass the result to CloseElement.
    XmlNode target = parent ? *parent : document_->AsNode();
    return Hand(target.AppendElement(V(name)));
}

int XMLMake::AddTextElement(XmlNode* parent, const WCHAR* name, const WCHAR* text)
{
    // A parent is required here, unlike in CreateElement. No handle is passed out, so there is
    // nothing to close.
    if (!document_ || !parent || parent->IsNull() || !name)
        return 0;
    IndentStep(parent);
    XmlNode element = parent->AppendElement(V(name));
    if (!element)
        return 0;
    element.SetText(V(text));
    return 1;
}

int XMLMake::SetAttribute(XmlNode* element, const WCHAR* name, const WCHAR* value)
{
    if (!document_ || !element || !name)
        return 0;
    return element->SetAttribute(V(name), V(value)) ? 1 : 0;
}

int XMLMake::SetText(XmlNode* element, const WCHAR* text)
{
    if (!document_ || !element || !text)
        return 0;
    return element->SetText(V(text)) ? 1 : 0;
}

int XMLMake::AppendNode(XmlNode* parent, XmlNode* node)
{
    if (!document_ || !node || node->IsNull())
        return 0;
    // Directly under the document the node is added without indentation.
    if (!parent)
        return document_->AsNode().AppendChild(*node) ? 1 : 0;
    IndentStep(parent);
    return parent->AppendChild(*node) ? 1 : 0;
}

// The end tag goes under the start tag when the element holds more than its text.
void XMLMake::CloseElement(XmlNode*& element)
{
    if (!element)
        return;
    // An element with nothing but its text has one child node, and its end tag stays on the same
    // line. An indented child brings its line break along and so takes the count above 1.
    if (indent_ && document_ && element->ChildNodeCount() > 1) {
        AppendTextNode(element, u"\r\n");
        // One tab fewer than the children get: an element at depth 2 has one tab before its start
        // tag and now one before its end tag.
        for (int i = GetNodeDepth(element) - 1; i > 0; --i)
            AppendTextNode(element, u"\t");
    }
    // Only the handle is deleted; the element stays in the document. With the pointer cleared, a
    // second close does nothing.
    delete element;
    element = nullptr;
}

int XMLMake::Save(const WCHAR* path)
{
    if (!document_ || !path)
        return 0;
    return document_->Save(std::u16string(V(path))) ? 1 : 0;
}

// Indentation on and the default encoding, UTF-16.
XMLMakeEx::XMLMakeEx() : XMLMake(1, nullptr) {}

int XMLMakeEx::GetXml(std::u16string& xml)
{
    if (!document_)
        return 0;
    xml = document_->Xml();
    return 1;
}

// ---- XMLParse ----

XMLParse::XMLParse() = default;

XMLParse::~XMLParse()
{
    delete document_;
}

int XMLParse::Load(const WCHAR* path)
{
    // The old document goes before the path is even looked at, so after a failed load the reader
    // is empty and does not keep its earlier content.
    delete document_;
    document_ = nullptr;
    if (!path)
        return 0;
    auto* doc = new msxml::Document;
    // document_ is set only after success, so the other methods can take a non-null pointer to
    // mean a loaded document.
    if (!doc->Load(std::u16string(V(path)))) {
        delete doc;
        return 0;
    }
    document_ = doc;
    return 1;
}

int XMLParse::LoadXml(const WCHAR* text)
{
    // As in Load, a failure leaves the reader without a document.
    delete document_;
    document_ = nullptr;
    if (!text)
        return 0;
    auto* doc = new msxml::Document;
    if (!doc->LoadXml(V(text))) {
        delete doc;
        return 0;
    }
    document_ = doc;
    return 1;
}

XmlNode* XMLParse::GetRootElement()
{
    return document_ ? Hand(document_->DocumentElement()) : nullptr;
}

XmlNode* XMLParse::SelectNode(XmlNode* parent, const WCHAR* name, int index)
{
    if (!document_ || !name)
        return nullptr;
    // Without a parent the search starts at the document and index is ignored.
    if (!parent)
        return Hand(document_->AsNode().SelectSingleNode(V(name)));
    if (index <= 0)
        return Hand(parent->SelectSingleNode(V(name)));
    // Positions in the query count from 1: Item with index 2 becomes Item[2], the second match.
    // Index 0 and index 1 therefore both give the first.
    std::u16string query = std::u16string(V(name)) + u"[" + win::ToUtf16(std::to_string(index)) + u"]";
    return Hand(parent->SelectSingleNode(query));
}

int XMLParse::CountNodes(XmlNode* parent, const WCHAR* name)
{
    if (!document_ || !parent)
        return 0;
    // A null name counts the child elements of any name.
    return parent->CountChildElements(name ? V(name) : u"*");
}

int XMLParse::GetNodeText(XmlNode* parent, const WCHAR* name, std::u16string& text)
{
    if (!document_ || !name)
        return 0;
    XmlNode base = parent ? *parent : document_->AsNode();
    XmlNode child = base.SelectSingleNode(V(name));
    // On failure text keeps its old value, so a caller can fill in a default beforehand.
    if (!child)
        return 0;
    text = child.Text();
    return 1;
}

int XMLParse::GetAttribute(XmlNode* element, const WCHAR* name, std::u16string& value)
{
    if (!document_ || !element || !name)
        return 0;
    // Read into a local first, so that value changes only on success.
    std::u16string v;
    if (!element->GetAttribute(V(name), v))
        return 0;
    value = v;
    return 1;
}

int XMLParse::GetNodeName(XmlNode* node, std::u16string& name)
{
    if (!node || node->IsNull())
        return 0;
    name = node->Name();
    return 1;
}

int XMLParse::GetText(XmlNode* node, std::u16string& text)
{
    if (!node || node->IsNull())
        return 0;
    text = node->Text();
    return 1;
}

int XMLParse::GetAttributeCount(XmlNode* node)
{
    return node ? node->AttributeCount() : 0;
}

int XMLParse::GetAttributeByIndex(XmlNode* node, int index, std::u16string& name, std::u16string& value)
{
    if (!node)
        return 0;
    std::u16string n, v;
    // An attribute whose name and value are both empty counts as not found, and neither output is
    // touched.
    if (!node->AttributeAt(index, n, v) || (n.empty() && v.empty()))
        return 0;
    name = n;
    value = v;
    return 1;
}

// Takes the pointer by reference to clear it, so releasing the same variable twice, or one that is
// null, does no harm.
void XMLParse::ReleaseNode(XmlNode*& node)
{
    delete node;
    node = nullptr;
}
