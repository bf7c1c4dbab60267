// The node classes of the XML document model.
#pragma once
#include "XmlIntf.h"

#include <memory>
#include <string>
#include <vector>

class TXMLDocument;
class TXMLNodeList;
class TXMLNamedNodeMap;

// The link between a document and the nodes it owns.
struct TXMLOwnerLink {
    TXMLDocument* Document;
    int32_t Count;
};

struct TNodeClassInfo {
    std::u16string TagName;
    TXMLNodeClass NodeClass;
};
using TNodeClassArray = std::vector<TNodeClassInfo>;

// A node class for the registry from a descendant of TXMLNode that can be
// made without arguments.
template <class T>
TXMLNode* XMLNodeClassOf()
{
    return new T();
}

// The type name of a node type, as messages give it ("ELEMENT", ...).
const char16_t* XMLNodeTypeName(uint8_t nodeType);

// Asked of a node's QueryInterface, this identifier gives the TXMLNode
// behind an interface of the model, without counting a reference.
constexpr TGUID XML_IID_NODE_OBJECT = {0x5B0F3C2A, 0x7D41, 0x4E8B, {0x9A, 0x6E, 0x21, 0xC4, 0x8F, 0x03, 0xB7, 0x5D}};

class TXMLNode : public TXMLInterfacedObject, public IXMLNodeAccess {
public:
    int32_t QueryInterface(const TGUID& iid, void** obj) override;
    // A node of a registered class, made empty; CreateWrapper fills it in.
    TXMLNode();
    // A node owned by ownerDocument (none makes a free node).
    TXMLNode(TXMLDocument* ownerDocument, uint8_t nodeType, std::u16string_view name = {},
             std::u16string_view value = {});
    ~TXMLNode() override;
    TXMLNode(const TXMLNode&) = delete;
    TXMLNode& operator=(const TXMLNode&) = delete;

    // IXMLNode
    IntfPtr<IXMLNamedNodeMap> GetAttributes() override;
    IntfPtr<IXMLNodeList> GetChildNodes() override;
    IntfPtr<IXMLNode> GetFirstChild() override;
    IntfPtr<IXMLNode> GetLastChild() override;
    IntfPtr<IXMLNode> GetNextSibling() override;
    std::u16string GetNodeName() override;
    uint8_t GetNodeType() override;
    std::u16string GetNodeValue() override;
    IntfPtr<IXMLDocument> GetOwnerDocument() override;
    IntfPtr<IXMLNode> GetParentNode() override;
    IntfPtr<IXMLNode> GetPreviousSibling() override;
    void SetNodeValue(std::u16string_view value) override;
    void SetParentNode(IXMLNode* node) override;
    IntfPtr<IXMLNode> InsertBefore(IXMLNode* newChild, IXMLNode* refChild) override;
    IntfPtr<IXMLNode> ReplaceChild(IXMLNode* newChild, IXMLNode* oldChild) override;
    IntfPtr<IXMLNode> RemoveChild(IXMLNode* oldChild) override;
    IntfPtr<IXMLNode> AppendChild(IXMLNode* newChild) override;
    bool HasChildNodes() override;
    bool IsTextElement() override;
    IntfPtr<IXMLNode> CloneNode(bool deep) override;
    IntfPtr<IXMLNode> CloneNodeTo(IXMLDocument* target, bool deep) override;
    std::u16string GetAttribute(std::u16string_view name) override;
    void SetAttribute(std::u16string_view name, std::u16string_view value) override;
    void RemoveAttribute(std::u16string_view name) override;
    IntfPtr<IXMLAttr> GetAttributeNode(std::u16string_view name) override;
    void SetAttributeNode(IXMLAttr* attr) override;
    void RemoveAttributeNode(IXMLAttr* attr) override;
    IntfPtr<IXMLNodeList> GetElementsByTagName(std::u16string_view name) override;
    std::u16string GetText() override;
    void SetText(std::u16string_view text) override;
    std::u16string GetXML() override;
    void WriteToStream(IXMLTextStream* stream) override;
    bool IsEmpty() override;
    IntfPtr<IXMLNode> GetDOMNode() override;
    IntfPtr<IXMLNode> SelectSingleNode(std::u16string_view path) override;
    IntfPtr<IXMLNodeList> SelectNodes(std::u16string_view path) override;
    std::u16string GetChildValue(std::u16string_view name) override;
    void SetChildValue(std::u16string_view name, std::u16string_view value) override;
    IntfPtr<IXMLNode> AddChild(std::u16string_view name) override;
    IntfPtr<IXMLNode> AppendElement(std::u16string_view name) override;
    IntfPtr<IXMLNode> ForceChild(std::u16string_view name) override;
    IntfPtr<IXMLAttr> ForceAttribute(std::u16string_view name, std::u16string_view value) override;

    // IXMLNodeAccess
    void ClearOwnerDocument() override;
    void ClearParent() override { FParent = nullptr; }
    void RegisterChildNode(std::u16string_view tagName, TXMLNodeClass nodeClass) override;
    void RegisterChildNodes(const std::vector<std::u16string>& tagNames,
                            const std::vector<TXMLNodeClass>& nodeClasses) override;
    IntfPtr<IXMLNode> CreateView(TXMLNodeClass nodeClass, const TXMLViewRecord& record,
                                 std::u16string_view text) override;
    void SetTag(void* tag) override { Extras().Tag = tag; }

    // The node behind an interface of the model (null for another implementation).
    static TXMLNode* From(IXMLNode* node);
    TXMLDocument* OwnerDocumentObject() const { return OwnerDoc(); }
    IXMLNode* ParentObject() const { return FParent; }
    // The child list, made or rebuilt when needed.
    TXMLNodeList* ChildList();
    TXMLNamedNodeMap* AttributeMap();
    size_t ChildCount();
    size_t AttributeCount();
    // The node's own name (a wrapper answers its wrapped node's through GetNodeName).
    const std::u16string& NameRef() const { return FName; }
    bool IsWrapper() const { return Wrapped() != nullptr; }

    // Writes the node's markup; parses it (the parent given).
    virtual void WriteNode(IXMLTextStream* stream);
    virtual void ReadNode(IXMLTextStream* stream, IXMLNode* parent);

protected:
    void* FindInterface(const TGUID& iid) override;
    virtual void SetChildList(TXMLNodeList* list);

    // Moves a node under this one: refuses this node and its ancestors,
    // takes the node out of its former parent, sets parent and owner document.
    void CheckNewChild(IXMLNode* newChild);
    void TakeChild(IXMLNode* newChild);
    void AdoptChild(IXMLNode* child);
    void SetOwnerDocumentTree(TXMLDocument* document);
    void SetOwnerDocumentOnly(TXMLDocument* document);
    std::u16string ElementValue();
    IntfPtr<IXMLNode> NewChildElement(std::u16string_view name);
    IntfPtr<IXMLNode> NewTextNode(std::u16string_view value);
    IntfPtr<IXMLAttr> NewAttribute(std::u16string_view name);
    IntfPtr<IXMLNode> CloneSelf(IXMLDocument* target);
    TXMLNodeList* BuildChildList();
    TXMLNamedNodeMap* BuildAttributeMap();
    IntfPtr<IXMLNode> WrapChild(IXMLNode* child);
    static TXMLNode* CreateWrapper(TXMLNodeClass nodeClass, IXMLNode* wrapped, TXMLDocument* document,
                                   IXMLNode* parent);
    void CollectElements(std::u16string_view name, TXMLNodeList* into);

    // The owner document through the document's link (counted by the link,
    // not the document): a document going away clears its link once, and
    // every node still holding the link then reports no owner document.
    TXMLOwnerLink* FOwnerLink = nullptr;
    TXMLDocument* OwnerDoc() const { return FOwnerLink ? FOwnerLink->Document : nullptr; }
    uint8_t FNodeType = ELEMENT_NODE;
    IntfPtr<TXMLNamedNodeMap> FAttributes;
    IntfPtr<TXMLNodeList> FChildNodes;
    IXMLNode* FParent = nullptr;
    std::u16string FName;
    std::u16string FValue;
    bool FChildListStale = false;

    // What only wrappers, views and nodes with registrations have: the node
    // wrapped (counted), the node-class registry, the master of a view (not
    // counted), the opaque reference of SetTag and the views of a master.
    struct TXMLNodeExtras {
        IntfPtr<IXMLNode> WrappedNode;
        TNodeClassArray NodeClasses;
        TXMLNode* Master = nullptr;
        void* Tag = nullptr;
        std::vector<TXMLNode*> Views;
    };
    std::unique_ptr<TXMLNodeExtras> FExtras;
    TXMLNodeExtras& Extras();
    IXMLNode* Wrapped() const { return FExtras ? FExtras->WrappedNode.get() : nullptr; }
    TXMLNode* Master() const { return FExtras ? FExtras->Master : nullptr; }
    const TNodeClassArray& NodeClasses() const;
    const std::vector<TXMLNode*>& Views() const;

private:
    friend class TXMLDocument;
    friend class TXMLCustomList;
};

class TXMLElement : public TXMLNode, public IXMLElement {
public:
    TXMLElement() = default;
    TXMLElement(TXMLDocument* ownerDocument, std::u16string_view tagName)
        : TXMLNode(ownerDocument, ELEMENT_NODE, tagName)
    {
    }
    void SetTagName(std::u16string_view name) override { FName = name; }
    void WriteNode(IXMLTextStream* stream) override;
    void ReadNode(IXMLTextStream* stream, IXMLNode* parent) override;

private:
    void ReadAttributes(IXMLTextStream* stream);
    void ReadEmptyTagEnd(IXMLTextStream* stream);
};

class TXMLAttr : public TXMLNode, public IXMLAttr {
public:
    TXMLAttr() : TXMLNode(nullptr, ATTRIBUTE_NODE) {}
    TXMLAttr(TXMLDocument* ownerDocument, std::u16string_view name)
        : TXMLNode(ownerDocument, ATTRIBUTE_NODE, name)
    {
    }
    std::u16string GetName() override { return GetNodeName(); }
    bool GetSpecified() override { return FSpecified; }
    std::u16string GetValue() override { return GetNodeValue(); }
    void SetValue(std::u16string_view value) override { SetNodeValue(value); }
    void SetNodeValue(std::u16string_view value) override;
    std::u16string GetText() override;
    void WriteNode(IXMLTextStream* stream) override;
    void ReadNode(IXMLTextStream* stream, IXMLNode* parent) override;

private:
    bool FSpecified = true;
};

class TXMLProcessingInstruction : public TXMLNode, public IXMLProcessingInstruction {
public:
    TXMLProcessingInstruction(TXMLDocument* ownerDocument, std::u16string_view target, std::u16string_view data)
        : TXMLNode(ownerDocument, PROCESSING_INSTRUCTION_NODE, target), FData(data)
    {
    }
    std::u16string GetData() override { return FData; }
    std::u16string GetTarget() override { return FName; }
    std::u16string GetNodeValue() override;
    void SetNodeValue(std::u16string_view value) override;
    void WriteNode(IXMLTextStream* stream) override;
    void ReadNode(IXMLTextStream* stream, IXMLNode* parent) override;

private:
    std::u16string FData;
};

class TXMLCharacterData : public TXMLNode, public virtual IXMLCharacterData {
public:
    // A CDATA section stores its value unchanged; the other kinds normalise
    // its line ends.
    TXMLCharacterData(TXMLDocument* ownerDocument, uint8_t nodeType, std::u16string_view name,
                      std::u16string_view value);
    std::u16string GetData() override { return GetNodeValue(); }
    int32_t GetLength() override { return int32_t(GetNodeValue().size()); }
    void SetData(std::u16string_view data) override { SetRawData(data); }
    std::u16string SubstringData(int32_t offset, int32_t count) override;
    void AppendData(std::u16string_view data) override;
    void InsertData(int32_t offset, std::u16string_view data) override;
    void DeleteData(int32_t offset, int32_t count) override;
    void ReplaceData(int32_t offset, int32_t count, std::u16string_view data) override;
    void SetNodeValue(std::u16string_view value) override;
    void WriteNode(IXMLTextStream* stream) override;
    void ReadNode(IXMLTextStream* stream, IXMLNode* parent) override {}

protected:
    virtual void SetRawData(std::u16string_view data) { FValue = data; }
};

class TXMLText : public TXMLCharacterData, public virtual IXMLText {
public:
    TXMLText(TXMLDocument* ownerDocument, std::u16string_view data)
        : TXMLCharacterData(ownerDocument, TEXT_NODE, u"#text", data)
    {
    }
    IntfPtr<IXMLText> SplitText(int32_t offset) override;
    void ReadNode(IXMLTextStream* stream, IXMLNode* parent) override;

protected:
    TXMLText(TXMLDocument* ownerDocument, uint8_t nodeType, std::u16string_view name, std::u16string_view data)
        : TXMLCharacterData(ownerDocument, nodeType, name, data)
    {
    }
};

class TXMLComment : public TXMLCharacterData, public IXMLComment {
public:
    TXMLComment(TXMLDocument* ownerDocument, std::u16string_view data)
        : TXMLCharacterData(ownerDocument, COMMENT_NODE, u"#comment", data)
    {
    }
    void WriteNode(IXMLTextStream* stream) override;
    void ReadNode(IXMLTextStream* stream, IXMLNode* parent) override;
};

class TXMLCDATASection : public TXMLText, public IXMLCDATASection {
public:
    // Raises EXMLException (parse code 50) for data holding "]]>".
    TXMLCDATASection(TXMLDocument* ownerDocument, std::u16string_view data);
    void SetNodeValue(std::u16string_view value) override;
    void WriteNode(IXMLTextStream* stream) override;
    void ReadNode(IXMLTextStream* stream, IXMLNode* parent) override;

protected:
    void SetRawData(std::u16string_view data) override;
};

class TXMLDocumentType : public TXMLText, public IXMLDocumentType {
public:
    TXMLDocumentType(TXMLDocument* ownerDocument, std::u16string_view content)
        : TXMLText(ownerDocument, DOCUMENT_TYPE_NODE, u"#doctype", content)
    {
    }
    void WriteNode(IXMLTextStream* stream) override;
    void ReadNode(IXMLTextStream* stream, IXMLNode* parent) override;
};

class TXMLDocumentFragment : public TXMLNode, public IXMLDocumentFragment {
public:
    explicit TXMLDocumentFragment(TXMLDocument* ownerDocument)
        : TXMLNode(ownerDocument, DOCUMENT_FRAGMENT_NODE, u"#document-fragment")
    {
    }
    void ReadNode(IXMLTextStream* stream, IXMLNode* parent) override;
};
