/*
 * Builds, loads, edits and saves the XML document at the root of a node tree. Every load ends in
 * LoadFromBytes, which empties the child list, wraps the bytes in a text stream and hands it to
 * ReadNode; a parse failure comes back as false with the details in the parse error object, while
 * a file that cannot be read raises an exception. Saving goes the other way: WriteNode fills a
 * text stream whose code page comes from the XML declaration, and Flush follows. That declaration
 * is the first child, a processing instruction whose text is parsed on each read and rebuilt on
 * each change.
 */
#include "XmlDocument.h"

#include "RKStreams.h"
#include "WideFileUtils.h"
#include "XmlChars.h"
#include "XmlException.h"
#include "XmlLists.h"
#include "XmlStreamIO.h"
#include "XmlTextStream.h"

void* TXMLParseError::FindInterface(const TGUID& iid)
{
    // The cast matters: with several base classes the interface part lies at its own address, and
    // a bare this turned into void* could point callers at the wrong one. Other ids go to the base
    // class.
    if (iid == IXMLParseError::IID)
        return static_cast<IXMLParseError*>(this);
    return TXMLInterfacedObject::FindInterface(iid);
}

TXMLDocument::TXMLDocument() : TXMLNode(nullptr, DOCUMENT_NODE, u"#document")
{
    XMLInitCharClasses();
    // The link is a separate heap object, not a plain pointer to the document, so that it can
    // still be consulted after the document has gone.
    FOwnerLink = new TXMLOwnerLink{this, 1};
    FParseError = IntfPtr<TXMLParseError>(new TXMLParseError());
}

// Every node this document still owns, in its tree or held elsewhere,
// forgets it before it goes.
TXMLDocument::~TXMLDocument()
{
    // Runs before the members and the base class are torn down, so nodes released by that teardown
    // already see a null document.
    FOwnerLink->Document = nullptr;
}

void* TXMLDocument::FindInterface(const TGUID& iid)
{
    if (iid == IXMLDocument::IID)
        return static_cast<IXMLDocument*>(this);
    return TXMLNode::FindInterface(iid);
}

std::u16string TXMLDocument::GetText() { return GetDocumentElement()->GetText(); }

IntfPtr<IXMLElement> TXMLDocument::FindDocumentElement()
{
    size_t n = ChildCount();
    for (size_t i = 0; i < n; ++i)
        if (IntfPtr<IXMLElement> element = Supports<IXMLElement>(ChildList()->At(i)))
            return element;
    return {};
}

IntfPtr<IXMLElement> TXMLDocument::GetDocumentElement()
{
    if (IntfPtr<IXMLElement> element = FindDocumentElement())
        return element;
    IntfPtr<IXMLElement> element = CreateElement(u"");
    AppendChild(element.get());
    return element;
}

void TXMLDocument::SetDocumentElement(IXMLElement* element)
{
    if (!element)
        return;
    auto firstElement = [this]() -> int32_t {
        for (size_t i = 0; i < ChildCount(); ++i)
            if (ChildList()->At(i)->GetNodeType() == ELEMENT_NODE)
                return int32_t(i);
        return -1;
    };
    int32_t index = firstElement();
    if (index < 0) {
        AppendChild(element);
        return;
    }
    TXMLNodeList* list = ChildList();
    if (list->At(size_t(index)) == static_cast<IXMLNode*>(element))
        return;
    CheckNewChild(element);
    IntfPtr<IXMLNode> keep(element);
    TakeChild(element);
    // Searched again because TakeChild may have changed this same list. With children [pi, old]
    // the index is 1: inserting gives [pi, new, old], and deleting index 2 removes the old
    // element, so the new one takes its place.
    index = firstElement();
    list->Insert(index, element);
    list->Delete(index + 1);
    AdoptChild(element);
}

// ---- factories ---------------------------------------------------------------------

IntfPtr<IXMLAttr> TXMLDocument::CreateAttribute(std::u16string_view name)
{
    return IntfPtr<IXMLAttr>(new TXMLAttr(this, name));
}

IntfPtr<IXMLCDATASection> TXMLDocument::CreateCDATASection(std::u16string_view data)
{
    return IntfPtr<IXMLCDATASection>(new TXMLCDATASection(this, data));
}

IntfPtr<IXMLComment> TXMLDocument::CreateComment(std::u16string_view data)
{
    return IntfPtr<IXMLComment>(new TXMLComment(this, data));
}

IntfPtr<IXMLDocumentType> TXMLDocument::CreateDocType(std::u16string_view content)
{
    // Unlike the other factories this one also remembers its node, so GetDocType answers the
    // latest one created even if it was never put into the tree.
    FDocType = IntfPtr<IXMLDocumentType>(new TXMLDocumentType(this, content));
    return FDocType;
}

IntfPtr<IXMLDocumentFragment> TXMLDocument::CreateDocumentFragment()
{
    return IntfPtr<IXMLDocumentFragment>(new TXMLDocumentFragment(this));
}

IntfPtr<IXMLElement> TXMLDocument::CreateElement(std::u16string_view tagName)
{
    return IntfPtr<IXMLElement>(new TXMLElement(this, tagName));
}

IntfPtr<IXMLNode> TXMLDocument::CreateEntityReference(std::u16string_view)
{
    throw EXMLNotImplemented("NYI - CreateEntityReference");
}

IntfPtr<IXMLProcessingInstruction> TXMLDocument::CreateProcessingInstruction(std::u16string_view target,
                                                                             std::u16string_view data)
{
    return IntfPtr<IXMLProcessingInstruction>(new TXMLProcessingInstruction(this, target, data));
}

IntfPtr<IXMLText> TXMLDocument::CreateTextNode(std::u16string_view data)
{
    return IntfPtr<IXMLText>(new TXMLText(this, data));
}

IntfPtr<IXMLParseError> TXMLDocument::GetParseError() { return IntfPtr<IXMLParseError>(FParseError.get()); }

IntfPtr<IXMLElement> TXMLDocument::GetDocBinding(std::u16string_view tagName, TXMLNodeClass nodeClass)
{
    RegisterChildNode(tagName, nodeClass);
    // Looks for an element by hand because GetDocumentElement would add one with an empty name. An
    // element already there is returned whatever its name; tagName is not compared.
    bool hasElement = false;
    for (size_t i = 0; i < ChildCount() && !hasElement; ++i)
        hasElement = ChildList()->At(i)->GetNodeType() == ELEMENT_NODE;
    if (!hasElement)
        AppendChild(CreateElement(tagName).get());
    return GetDocumentElement();
}

// ---- loading -----------------------------------------------------------------------

bool TXMLDocument::Load(std::u16string_view fileName)
{
    FFileName = XMLToUtf8(fileName);
    std::string bytes;
    try {
        bytes = XMLReadFileBytes(std::u16string(fileName));
    } catch (...) {
        FFileName.clear();
        throw;
    }
    return LoadFromBytes(std::move(bytes), XML_CP_UTF8);
}

bool TXMLDocument::LoadFromStream(TStream& stream, uint16_t defaultCodePage)
{
    int64_t start = 0;
    std::string bytes = XMLReadStreamBytes(stream, start);
    return LoadFromBytes(std::move(bytes), defaultCodePage, start);
}

bool TXMLDocument::LoadXML(std::u16string_view text)
{
    // The text is passed on as UTF-16 little-endian bytes behind a byte-order mark: u'A' (0x0041)
    // becomes 41 00. The mark fixes the encoding, so an encoding named in the text's own
    // declaration cannot switch the decoding.
    std::string bytes("\xFF\xFE", 2);
    bytes.reserve(2 + text.size() * 2);
    for (char16_t c : text) {
        bytes.push_back(char(c & 0xFF));
        bytes.push_back(char(c >> 8));
    }
    return LoadFromBytes(std::move(bytes), XML_CP_UTF16LE);
}

// A document handed out with count 0 must not free itself when an operation
// takes and drops a reference to it on the way.
bool TXMLDocument::LoadFromBytes(std::string bytes, uint16_t defaultCodePage, int64_t startPos)
{
    struct KeepAlive {
        TXMLDocument* doc;
        explicit KeepAlive(TXMLDocument* d) : doc(d) { doc->AddRef(); }
        ~KeepAlive()
        {
            // Runs after the return value is settled, so both error paths have copied FFileName
            // into FURL before it is cleared.
            doc->ReleaseKeep();
            doc->FFileName.clear();
        }
    } keep(this);
    ChildList()->Clear();
    IntfPtr<TXMLTextStream> stream;
    try {
        stream = IntfPtr<TXMLTextStream>(new TXMLTextStream(std::move(bytes), defaultCodePage, startPos));
    } catch (const EXMLException& error) {
        // No stream exists here to ask for a line or position, so just the code, reason and URL
        // are set.
        FParseError->FErrorCode = error.ParseErrorCode;
        FParseError->FReason = XMLParseMessage(error.ParseErrorCode);
        FParseError->FURL = FFileName;
        return false;
    }
    return ParseFrom(*stream);
}

bool TXMLDocument::ParseFrom(TXMLTextStream& stream)
{
    // An aborted parse can leave the depth above zero, which would make the next one hit the
    // nesting limit early.
    FParseDepth = 0;
    try {
        ReadNode(&stream, static_cast<IXMLNode*>(this));
        return true;
    } catch (const EXMLException& error) {
        FillParseError(stream, error);
        return false;
    }
}

void TXMLDocument::FillParseError(TXMLTextStream& stream, const EXMLException& error)
{
    TXMLParseError& pe = *FParseError;
    pe.FErrorCode = error.ParseErrorCode;
    pe.FFilePos = int32_t(stream.GetPosition());
    pe.FLine = stream.GetLineNumber() + 1;
    pe.FLinePos = stream.GetLinePosition();
    pe.FReason = XMLParseMessage(error.ParseErrorCode);
    pe.FSrcText = stream.GetLastLine();
    if (pe.FSrcText.empty())
        pe.FSrcText = stream.GetPreviousOutput();
    if (pe.FSrcText.empty()) {
        try {
            char16_t c = stream.GetPreviousChar();
            if (c != 0)
                pe.FSrcText.assign(1, c);
        } catch (const EXMLException&) {
            // nothing was read at all
        }
    }
    pe.FURL = FFileName;
}

void TXMLDocument::EnterElement()
{
    // Counts before it compares, so level 1000 passes and level 1001 throws.
    if (++FParseDepth > XML_MAX_NESTING)
        throw EXMLException(XML_ERR_NESTED_TOO_DEEP, XML_DOM_INVALID_CHARACTER);
}

// ---- saving ------------------------------------------------------------------------

uint16_t TXMLDocument::SaveCodePage(uint16_t defaultCodePage)
{
    uint16_t codePage = defaultCodePage;
    XMLLookupCodePage(XMLToUtf8(GetEncoding()), codePage);
    return codePage;
}

void TXMLDocument::SaveToStream(TStream& stream, uint8_t outputFormat, uint16_t defaultCodePage)
{
    IntfPtr<TXMLTextStream> text(new TXMLTextStream(stream, SaveCodePage(defaultCodePage), TXMLTextStream::WriteMode));
    text->SetOutputFormat(outputFormat);
    WriteNode(text.get());
    text->Flush();
}

void TXMLDocument::Save(std::u16string_view fileName, uint8_t outputFormat, uint16_t defaultCodePage)
{
    TWideFileStream file(std::u16string(fileName), fmCreate);
    SaveToStream(file, outputFormat, defaultCodePage);
}

std::string TXMLDocument::SaveToBytes(uint8_t outputFormat, uint16_t defaultCodePage)
{
    IntfPtr<TXMLTextStream> text(new TXMLTextStream(SaveCodePage(defaultCodePage)));
    text->SetOutputFormat(outputFormat);
    WriteNode(text.get());
    text->Flush();
    return text->WrittenBytes();
}

// ---- the XML declaration ----------------------------------------------------------

TXMLProcessingInstruction* TXMLDocument::GetXMLDeclaration()
{
    // A declaration counts only as the first child. The returned pointer holds no reference, so it
    // is good only while that node lives.
    if (ChildCount() == 0)
        return nullptr;
    auto* pi = dynamic_cast<TXMLProcessingInstruction*>(ChildList()->At(0));
    return pi && pi->GetTarget() == u"xml" ? pi : nullptr;
}

namespace {

const char* DeclName(TXMLDocument::DeclKind kind)
{
    switch (kind) {
    case TXMLDocument::DeclVersion:
        return "version";
    case TXMLDocument::DeclEncoding:
        return "encoding";
    default:
        return "standalone";
    }
}

// The value of a pseudo-attribute of the declaration's data: the text between
// the first quote after the name and the next quote of either kind.
bool DeclPseudoAttr(const std::string& data, const char* name, std::string& value)
{
    // With version="1.0" encoding="UTF-8" and the name encoding, at is 14, the search for a quote
    // starts at 22 and finds 23, and the value is the 5 characters from 24 up to the closing quote
    // at 29.
    size_t at = data.find(name);
    if (at == std::string::npos)
        return false;
    value.clear();
    size_t open = data.find_first_of("\"'", at + std::char_traits<char>::length(name));
    // A name without a quoted value still counts as present, with an empty value, so the caller's
    // default is not used.
    if (open == std::string::npos)
        return true;
    size_t start = open + 1;
    size_t close = data.find_first_of("\"'", start);
    if (close == std::string::npos)
        close = data.empty() ? 0 : data.size() - 1;
    if (close > start)
        value = data.substr(start, close - start);
    return true;
}

} // namespace

std::u16string TXMLDocument::GetDeclValue(DeclKind kind, std::u16string_view defaultValue)
{
    TXMLProcessingInstruction* decl = GetXMLDeclaration();
    if (!decl)
        return std::u16string(defaultValue);
    std::string value;
    if (!DeclPseudoAttr(XMLToUtf8(decl->GetData()), DeclName(kind), value))
        return std::u16string(defaultValue);
    return XMLFromUtf8(value);
}

void TXMLDocument::SetDeclValue(std::u16string_view value, DeclKind kind)
{
    TXMLProcessingInstruction* decl = GetXMLDeclaration();
    // The slots are indexed by DeclKind, whose order is also the order written: version, encoding,
    // standalone, as XML demands. The data is rebuilt from these three alone, so anything else in
    // the old declaration is dropped.
    std::u16string values[3] = {u"1.0", u"", u""};
    if (decl) {
        values[DeclVersion] = GetDeclValue(DeclVersion, u"1.0");
        values[DeclEncoding] = GetDeclValue(DeclEncoding, u"");
        values[DeclStandalone] = GetDeclValue(DeclStandalone, u"");
    }
    values[kind] = value;
    std::u16string data;
    for (int k = DeclVersion; k <= DeclStandalone; ++k) {
        // Setting an empty value therefore removes the pseudo-attribute. On a document without a
        // declaration, SetEncoding with UTF-8 yields version="1.0" encoding="UTF-8".
        if (values[k].empty())
            continue;
        if (!data.empty())
            data += u' ';
        data += XMLFromUtf8(DeclName(DeclKind(k))) + u"=\"" + values[k] + u"\"";
    }
    IntfPtr<IXMLProcessingInstruction> pi = CreateProcessingInstruction(u"xml", data);
    if (decl) {
        ReplaceChild(pi.get(), static_cast<IXMLNode*>(decl));
        return;
    }
    // Goes in front, not at the end, because GetXMLDeclaration looks at the first child alone.
    ChildList()->Insert(0, pi.get());
    AdoptChild(pi.get());
}

// ---- loaders -----------------------------------------------------------------------

TXMLDocument* XMLDocumentFromFile(std::u16string_view fileName)
{
    std::u16string name(fileName);
    if (!WideFileExists(name))
        return nullptr;
    auto* document = new TXMLDocument();
    try {
        // A parse error only makes Load return false, and the document is still handed out. The
        // catch serves exceptions such as a failed read, where no reference exists yet that would
        // free the object.
        document->Load(name);
    } catch (...) {
        delete document;
        throw;
    }
    return document;
}

TXMLDocument* XMLDocumentFromString(std::string_view text)
{
    auto* document = new TXMLDocument();
    try {
        document->LoadFromBytes(std::string(text), XML_CP_UTF8);
    } catch (...) {
        delete document;
        throw;
    }
    return document;
}
