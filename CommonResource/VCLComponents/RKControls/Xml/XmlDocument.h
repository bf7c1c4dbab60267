// The document: root of a tree, factory of its nodes, loader, declaration
// and writer; and the two loaders the rest of the program obtains documents
// from.
#pragma once
#include "XmlNode.h"

#include <string>
#include <string_view>

// Elements may nest this deep; deeper input is refused with a parse error
// (XML_ERR_NESTED_TOO_DEEP) instead of exhausting the stack.
constexpr int32_t XML_MAX_NESTING = 1000;

class TXMLParseError : public TXMLInterfacedObject, public IXMLParseError {
public:
    int32_t GetErrorCode() override { return FErrorCode; }
    int32_t GetFilePos() override { return FFilePos; }
    int32_t GetLine() override { return FLine; }
    int32_t GetLinePos() override { return FLinePos; }
    std::string GetReason() override { return FReason; }
    std::u16string GetSrcText() override { return FSrcText; }
    std::string GetURL() override { return FURL; }

protected:
    void* FindInterface(const TGUID& iid) override;

private:
    friend class TXMLDocument;
    int32_t FErrorCode = 0;
    int32_t FFilePos = 0;
    int32_t FLine = 0;
    int32_t FLinePos = 0;
    std::string FReason;
    std::u16string FSrcText;
    std::string FURL;
};

class TXMLTextStream;
class EXMLException;

class TXMLDocument : public TXMLNode, public IXMLDocument {
public:
    enum DeclKind { DeclVersion, DeclEncoding, DeclStandalone };

    TXMLDocument();
    ~TXMLDocument() override;

    // As a node
    IntfPtr<IXMLDocument> GetOwnerDocument() override { return {}; }
    std::u16string GetText() override;
    void WriteNode(IXMLTextStream* stream) override;
    // The content parser, with the document itself or another node as parent.
    void ReadNode(IXMLTextStream* stream, IXMLNode* parent) override;

    // IXMLDocument
    IntfPtr<IXMLDocumentType> GetDocType() override { return FDocType; }
    IntfPtr<IXMLElement> GetDocumentElement() override;
    void SetDocumentElement(IXMLElement* element) override;
    bool GetPreserveWhiteSpace() override { return FPreserveWhiteSpace; }
    void SetPreserveWhiteSpace(bool value) override { FPreserveWhiteSpace = value; }
    IntfPtr<IXMLAttr> CreateAttribute(std::u16string_view name) override;
    IntfPtr<IXMLCDATASection> CreateCDATASection(std::u16string_view data) override;
    IntfPtr<IXMLComment> CreateComment(std::u16string_view data) override;
    IntfPtr<IXMLDocumentType> CreateDocType(std::u16string_view content) override;
    IntfPtr<IXMLDocumentFragment> CreateDocumentFragment() override;
    IntfPtr<IXMLElement> CreateElement(std::u16string_view tagName) override;
    IntfPtr<IXMLNode> CreateEntityReference(std::u16string_view name) override;
    IntfPtr<IXMLProcessingInstruction> CreateProcessingInstruction(std::u16string_view target,
                                                                   std::u16string_view data) override;
    IntfPtr<IXMLText> CreateTextNode(std::u16string_view data) override;
    bool Load(std::u16string_view fileName) override;
    bool LoadFromStream(TStream& stream, uint16_t defaultCodePage) override;
    void Save(std::u16string_view fileName, uint8_t outputFormat, uint16_t defaultCodePage) override;
    void SaveToStream(TStream& stream, uint8_t outputFormat, uint16_t defaultCodePage) override;
    bool LoadXML(std::u16string_view text) override;
    IntfPtr<IXMLElement> GetDocBinding(std::u16string_view tagName, TXMLNodeClass nodeClass) override;
    IntfPtr<IXMLParseError> GetParseError() override;
    std::u16string GetVersion() override { return GetDeclValue(DeclVersion, u""); }
    std::u16string GetEncoding() override { return GetDeclValue(DeclEncoding, u""); }
    std::u16string GetStandalone() override { return GetDeclValue(DeclStandalone, u""); }
    void SetVersion(std::u16string_view value) override { SetDeclValue(value, DeclVersion); }
    void SetEncoding(std::u16string_view value) override { SetDeclValue(value, DeclEncoding); }
    void SetStandalone(std::u16string_view value) override { SetDeclValue(value, DeclStandalone); }

    // Loads from bytes in memory (startPos: the stream position of the first
    // byte); the same as LoadFromStream over a stream holding them.
    bool LoadFromBytes(std::string bytes, uint16_t defaultCodePage, int64_t startPos = 0);
    // The bytes SaveToStream would write.
    std::string SaveToBytes(uint8_t outputFormat, uint16_t defaultCodePage);

    // The first child that is an element, or none (GetDocumentElement makes one).
    IntfPtr<IXMLElement> FindDocumentElement();
    TXMLProcessingInstruction* GetXMLDeclaration();
    std::u16string GetDeclValue(DeclKind kind, std::u16string_view defaultValue);
    void SetDeclValue(std::u16string_view value, DeclKind kind);
    uint16_t SaveCodePage(uint16_t defaultCodePage);

    // Parser state shared by the node readers.
    void EnterElement();
    void LeaveElement() { --FParseDepth; }

protected:
    void* FindInterface(const TGUID& iid) override;

private:
    friend class TXMLNode;
    bool ParseFrom(TXMLTextStream& stream);
    void FillParseError(TXMLTextStream& stream, const EXMLException& error);
    bool ParseMarkup(IXMLTextStream* stream, TXMLNode* parent);
    void ParseDeclaration(IXMLTextStream* stream, TXMLNode* parent);
    void ParseEndTag(IXMLTextStream* stream, TXMLNode* parent);
    void WriteChildren(IXMLTextStream* stream, bool breakBetween);

    IntfPtr<IXMLDocumentType> FDocType;
    IntfPtr<TXMLParseError> FParseError;
    bool FPreserveWhiteSpace = true;
    std::string FFileName;
    int32_t FParseDepth = 0;
};

// A document loaded from a file; none when the file is missing or is a
// directory. A failed load still gives the document, with the nodes read
// before the error and the details in its parse error object. The object is
// handed out with reference count 0: take an IntfPtr at once, or never take
// one to the document itself and delete it explicitly.
TXMLDocument* XMLDocumentFromFile(std::u16string_view fileName);
// A document parsed from bytes (UTF-8 unless a byte-order mark or the XML
// declaration says otherwise); given back whether the parse succeeded or not,
// with reference count 0 as above.
TXMLDocument* XMLDocumentFromString(std::string_view text);
