// The parser: a recursive descent over the node classes. The document's
// content parser reads the children of one parent; each child, created
// through the document's factories and appended first, reads the rest of its
// own markup. Every syntax error raises EXMLException, which the load turns
// into its parse error. The input may not end inside any construct: a cut
// file or download fails to load rather than loading as a partial tree.
#include "XmlChars.h"
#include "XmlDocument.h"
#include "XmlException.h"
#include "XmlLists.h"
#include "XmlNode.h"

namespace {

// Parse codes of an input that ends too early, by construct.
constexpr int32_t kEndInElement = 52;
constexpr int32_t kEndInPI = 51;
constexpr int32_t kEndInEndTag = 53;
constexpr int32_t kEndInLiteral = 54;
constexpr int32_t kEndInComment = 55;
constexpr int32_t kEndInDeclaration = 56;
constexpr int32_t kEndInCDATA = 58;
constexpr int32_t kUnexpectedEnd = 47;

[[noreturn]] void Fail(int32_t code, std::initializer_list<std::u16string_view> args = {})
{
    throw EXMLException(code, XML_DOM_INVALID_CHARACTER, args);
}

inline void Next(IXMLTextStream* s, char16_t& c, int32_t endCode)
{
    if (!s->ReadChar(c))
        Fail(endCode);
}

inline void AppendRef(IXMLTextStream* s)
{
    char32_t ch = XMLDecodeCharRef(s);
    if (ch > 0xFFFF) {
        ch -= 0x10000;
        s->AppendChar(char16_t(0xD800 + (ch >> 10)));
        s->AppendChar(char16_t(0xDC00 + (ch & 0x3FF)));
    } else {
        s->AppendChar(char16_t(ch));
    }
}

bool IsElement(TXMLNode* node) { return node->GetNodeType() == ELEMENT_NODE; }

// The encoding named by the data of an XML declaration: "encoding=" directly
// followed by a quote, up to the same quote; empty when it is not so written.
std::u16string DeclEncoding(std::u16string_view data)
{
    std::u16string lower = XMLLowerCase(data);
    size_t at = lower.find(u"encoding=");
    if (at == std::u16string::npos)
        return {};
    size_t open = at + 9;
    if (open >= lower.size() || (lower[open] != u'"' && lower[open] != u'\''))
        return {};
    size_t close = lower.find(lower[open], open + 1);
    if (close == std::u16string::npos)
        return {};
    return lower.substr(open + 1, close - open - 1);
}

} // namespace

// ---- the content parser --------------------------------------------------------------

void TXMLDocument::ReadNode(IXMLTextStream* stream, IXMLNode* parentNode)
{
    TXMLNode* parent = From(parentNode);
    const bool inElement = IsElement(parent);
    char16_t c;
    for (;;) {
        if (!stream->ReadChar(c)) {
            if (inElement)
                Fail(kEndInElement);
            return;
        }
        if (XMLIsWhiteSpace(c))
            continue;
        if (c == u'<') {
            if (ParseMarkup(stream, parent))
                return;
            continue;
        }
        stream->UndoRead();
        IntfPtr<IXMLText> text = CreateTextNode(u"");
        parent->ChildList()->Add(text.get());
        parent->AdoptChild(text.get());
        From(text.get())->ReadNode(stream, parentNode);
    }
}

// After "<"; true when it was the end tag of the parent.
bool TXMLDocument::ParseMarkup(IXMLTextStream* stream, TXMLNode* parent)
{
    char16_t c;
    do
        Next(stream, c, kUnexpectedEnd);
    while (XMLIsWhiteSpace(c));
    IntfPtr<IXMLNode> node;
    switch (c) {
    case u'!':
        ParseDeclaration(stream, parent);
        return false;
    case u'/':
        ParseEndTag(stream, parent);
        return true;
    case u'?':
        node = IntfPtr<IXMLNode>(CreateProcessingInstruction(u"", u""));
        break;
    default:
        if (!XMLIsLetter(c) && c != u'_')
            Fail(9);
        stream->ClearOutput();
        stream->AppendChar(c);
        node = IntfPtr<IXMLNode>(CreateElement(u""));
    }
    parent->ChildList()->Add(node.get());
    parent->AdoptChild(node.get());
    From(node.get())->ReadNode(stream, static_cast<IXMLNode*>(parent));
    return false;
}

// The end tag must name the element being read exactly (white space before
// its ">" aside); at the top level no end tag is expected.
void TXMLDocument::ParseEndTag(IXMLTextStream* stream, TXMLNode* parent)
{
    char16_t c;
    stream->ClearOutput();
    for (;;) {
        Next(stream, c, kEndInEndTag);
        if (c == u'>')
            break;
        stream->AppendChar(c);
    }
    std::u16string name = stream->TakeOutput();
    while (!name.empty() && XMLIsWhiteSpace(name.back()))
        name.pop_back();
    const std::u16string parentName = parent->GetNodeName();
    if (!IsElement(parent) || name != parentName)
        throw EXMLException(67, XML_DOM_HIERARCHY_REQUEST, {name, parentName});
}

// After "<!": a comment, a DOCTYPE or a CDATA section; any other declaration
// is refused rather than skipped with the content after it.
void TXMLDocument::ParseDeclaration(IXMLTextStream* stream, TXMLNode* parent)
{
    char16_t c;
    Next(stream, c, kEndInDeclaration);
    IntfPtr<IXMLNode> node;
    std::u16string word;
    if (c == u'-') {
        Next(stream, c, kEndInComment);
        if (c != u'-')
            Fail(8);
        node = IntfPtr<IXMLNode>(CreateComment(u""));
    } else if (c == u'D') {
        if (!stream->ReadChars(word, 6))
            Fail(kEndInDeclaration);
        if (word != u"OCTYPE")
            Fail(59);
        stream->ClearOutput();
        FDocType = IntfPtr<IXMLDocumentType>(new TXMLDocumentType(this, u""));
        node = IntfPtr<IXMLNode>(FDocType);
    } else if (c == u'[') {
        if (!stream->ReadChars(word, 6))
            Fail(kEndInCDATA);
        if (word != u"CDATA[")
            Fail(59);
        stream->ClearOutput();
        node = IntfPtr<IXMLNode>(CreateCDATASection(u""));
    } else {
        Fail(59);
    }
    parent->ChildList()->Add(node.get());
    parent->AdoptChild(node.get());
    From(node.get())->ReadNode(stream, static_cast<IXMLNode*>(parent));
}

// ---- elements and attributes ---------------------------------------------------------

// The first character of the name is already in the output buffer.
void TXMLElement::ReadNode(IXMLTextStream* stream, IXMLNode*)
{
    if (!OwnerDoc())
        Fail(23, {u"element without document"});
    char16_t c;
    for (;;) {
        Next(stream, c, kEndInElement);
        if (!XMLIsNameChar(c))
            break;
        stream->AppendChar(c);
    }
    SetTagName(stream->TakeOutput());
    if (XMLIsWhiteSpace(c)) {
        ReadAttributes(stream);
    } else if (c == u'/') {
        ReadEmptyTagEnd(stream);
    } else if (c == u'>') {
        OwnerDoc()->EnterElement();
        OwnerDoc()->ReadNode(stream, static_cast<IXMLNode*>(this));
        OwnerDoc()->LeaveElement();
    } else {
        Fail(10);
    }
}

void TXMLElement::ReadAttributes(IXMLTextStream* stream)
{
    char16_t c;
    for (;;) {
        Next(stream, c, kEndInElement);
        if (XMLIsWhiteSpace(c))
            continue;
        if (c == u'/') {
            ReadEmptyTagEnd(stream);
            return;
        }
        if (c == u'>') {
            OwnerDoc()->EnterElement();
            OwnerDoc()->ReadNode(stream, static_cast<IXMLNode*>(this));
            OwnerDoc()->LeaveElement();
            return;
        }
        if (!XMLIsLetter(c) && c != u'_')
            Fail(9);
        stream->ClearOutput();
        stream->AppendChar(c);
        IntfPtr<IXMLAttr> attr = OwnerDoc()->CreateAttribute(u"");
        AttributeMap()->Add(attr.get());
        From(attr.get())->ReadNode(stream, static_cast<IXMLNode*>(this));
    }
}

void TXMLElement::ReadEmptyTagEnd(IXMLTextStream* stream)
{
    char16_t c;
    Next(stream, c, kEndInElement);
    if (c == u'>')
        return;
    Fail(XMLIsWhiteSpace(c) ? 24 : 15);
}

// The first character of the name is already in the output buffer. The
// value is kept as written (references decoded).
void TXMLAttr::ReadNode(IXMLTextStream* stream, IXMLNode*)
{
    char16_t c;
    for (;;) {
        Next(stream, c, kEndInElement);
        if (!XMLIsNameChar(c))
            break;
        stream->AppendChar(c);
    }
    FName = stream->TakeOutput();
    if (!XMLIsWhiteSpace(c) && c != u'=')
        Fail(10);
    while (XMLIsWhiteSpace(c))
        Next(stream, c, kEndInElement);
    if (c != u'=')
        Fail(4);
    do
        Next(stream, c, kEndInElement);
    while (XMLIsWhiteSpace(c));
    if (c != u'"' && c != u'\'')
        Fail(7);
    const char16_t quote = c;
    for (;;) {
        Next(stream, c, kEndInLiteral);
        if (c == quote)
            break;
        if (c == u'&')
            AppendRef(stream);
        else if (c == u'<')
            Fail(11);
        else
            stream->AppendChar(c);
    }
    FValue = stream->TakeOutput();
}

// ---- text and the other node kinds -------------------------------------------------

void TXMLText::ReadNode(IXMLTextStream* stream, IXMLNode* parentNode)
{
    TXMLNode* parent = From(parentNode);
    stream->ClearOutput();
    char16_t c;
    for (;;) {
        if (!stream->ReadChar(c)) {
            if (IsElement(parent))
                Fail(kEndInElement);
            break;
        }
        if (c == u'<') {
            stream->UndoRead();
            break;
        }
        if (c == u'&')
            AppendRef(stream);
        else
            stream->AppendChar(c);
    }
    std::u16string text = stream->TakeOutput();
    if (!text.empty() && OwnerDoc() && !OwnerDoc()->GetPreserveWhiteSpace())
        text = XMLTrimText(text);
    if (!text.empty())
        SetNodeValue(text);
    if (FValue.empty())
        parent->RemoveChild(static_cast<IXMLNode*>(this));
}

// After "<?": the target, white space, the data up to the first "?>". An XML
// declaration that names a known encoding switches the input to it.
void TXMLProcessingInstruction::ReadNode(IXMLTextStream* stream, IXMLNode*)
{
    char16_t c;
    Next(stream, c, kEndInPI);
    if (!XMLIsNameStart(c, true))
        Fail(9);
    stream->ClearOutput();
    stream->AppendChar(c);
    for (;;) {
        Next(stream, c, kEndInPI);
        if (XMLIsWhiteSpace(c))
            break;
        if (!XMLIsNameChar(c))
            Fail(10);
        stream->AppendChar(c);
    }
    FName = stream->TakeOutput();
    do
        Next(stream, c, kEndInPI);
    while (XMLIsWhiteSpace(c));
    for (;;) {
        if (c == u'?') {
            Next(stream, c, kEndInPI);
            if (c == u'>')
                break;
            stream->AppendChar(u'?');
            continue; // c is handled as data (a further "?" comes back here)
        }
        if (!XMLIsChar(c))
            Fail(10);
        stream->AppendChar(c);
        Next(stream, c, kEndInPI);
    }
    FData = stream->TakeOutput();
    if (XMLSameName(FName, u"xml")) {
        uint16_t codePage;
        if (XMLLookupCodePage(XMLToUtf8(DeclEncoding(FData)), codePage))
            stream->SetCodePage(codePage);
    }
}

// After "<!--": the text up to "--", then everything up to the next ">".
void TXMLComment::ReadNode(IXMLTextStream* stream, IXMLNode*)
{
    stream->ClearOutput();
    char16_t c;
    for (;;) {
        Next(stream, c, kEndInComment);
        if (c != u'-') {
            stream->AppendChar(c);
            continue;
        }
        Next(stream, c, kEndInComment);
        if (c == u'-')
            break;
        stream->AppendChar(u'-');
        stream->AppendChar(c);
    }
    do
        Next(stream, c, kEndInComment);
    while (c != u'>');
    SetNodeValue(stream->TakeOutput());
}

// After "<![CDATA[": everything up to the first "]]>", kept unchanged.
void TXMLCDATASection::ReadNode(IXMLTextStream* stream, IXMLNode*)
{
    std::u16string data;
    char16_t c;
    for (;;) {
        Next(stream, c, kEndInCDATA);
        data.push_back(c);
        size_t n = data.size();
        if (c == u'>' && n >= 3 && data[n - 2] == u']' && data[n - 3] == u']') {
            data.erase(n - 3);
            break;
        }
    }
    FValue = std::move(data);
}

// After "<!DOCTYPE": the raw declaration up to a ">" outside quotes and
// brackets; nothing of it is interpreted.
void TXMLDocumentType::ReadNode(IXMLTextStream* stream, IXMLNode*)
{
    stream->ClearOutput();
    char16_t c;
    do
        Next(stream, c, kEndInDeclaration);
    while (XMLIsWhiteSpace(c));
    int depth = 0;
    char16_t quote = 0;
    for (;;) {
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'[') {
            ++depth;
        } else if (c == u']') {
            --depth;
        } else if (c == u'>' && depth <= 0) {
            break;
        }
        stream->AppendChar(c);
        Next(stream, c, kEndInDeclaration);
    }
    SetNodeValue(stream->TakeOutput());
}

void TXMLDocumentFragment::ReadNode(IXMLTextStream* stream, IXMLNode*)
{
    if (OwnerDoc())
        OwnerDoc()->ReadNode(stream, static_cast<IXMLNode*>(this));
}

// A plain node has no markup of its own to read.
void TXMLNode::ReadNode(IXMLTextStream*, IXMLNode*) {}
