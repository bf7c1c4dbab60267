// The reference-counted interfaces of the XML document model. Everything
// outside the model holds documents, nodes and lists only through these; the
// operations of each interface are declared in their contract order.
//
// Lifetime: an interface reference (IntfPtr) counts; an object frees itself
// when its last counted reference goes. A parent holds its children and
// attributes, a list its items. A node's parent and owner-document references
// are not counted: a node that a caller still holds outlives its document and
// then reports no owner document (and, once its parent is gone, no parent).
#pragma once
#include "RKGuid.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// Results of QueryInterface.
constexpr int32_t XML_S_OK = 0;
// The literal is larger than the greatest int32_t, so the cast turns it into a negative number,
// -2147467262. The callers here test for XML_S_OK, not for this one code.
constexpr int32_t XML_E_NOINTERFACE = int32_t(0x80004002u);

// The base of every interface: query, add a reference, release a reference.
class IInterface {
public:
    // The same value as the identifier of COM's IUnknown.
    static constexpr TGUID IID = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    // On success obj receives the address of exactly the interface asked for, already counted once
    // for the caller. The caller must cast the void pointer to that interface and no other,
    // because the interfaces of one object can lie at different addresses.
    virtual int32_t QueryInterface(const TGUID& iid, void** obj) = 0;
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;

protected:
    // Protected, so that a delete through an interface pointer does not compile; holders give an
    // object up through Release.
    virtual ~IInterface() = default;
};

// A counted interface reference.
template <class T>
class IntfPtr {
public:
    IntfPtr() = default;
    IntfPtr(std::nullptr_t) {}
    // Turns a plain pointer into a counted reference. A fresh object goes from count 0 to 1 and is
    // freed with this reference unless another one was taken meanwhile.
    IntfPtr(T* p) : p_(p)
    {
        if (p_)
            p_->AddRef();
    }
    // Accepts a pointer to a derived interface. The cast comes before the pointer is stored, since
    // a virtual base can have a different address from the interface derived from it.
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    IntfPtr(U* p) : IntfPtr(static_cast<T*>(p))
    {
    }
    IntfPtr(const IntfPtr& o) : IntfPtr(o.p_) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    IntfPtr(const IntfPtr<U>& o) : IntfPtr(static_cast<T*>(o.get()))
    {
    }
    // Takes the pointer over without touching the count; the source is left null, so its
    // destructor releases nothing.
    IntfPtr(IntfPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ~IntfPtr()
    {
        if (p_)
            p_->Release();
    }
    // The new reference is counted before the old one is released. Assigning a reference to itself
    // therefore moves a count of 1 to 2 and back to 1, never through 0.
    IntfPtr& operator=(const IntfPtr& o)
    {
        IntfPtr(o).swap(*this);
        return *this;
    }
    // The temporary carries the old object away and releases it at the end of the statement. A
    // move onto itself also works: the pointer goes into the temporary and the swap brings it
    // back.
    IntfPtr& operator=(IntfPtr&& o) noexcept
    {
        IntfPtr(std::move(o)).swap(*this);
        return *this;
    }
    IntfPtr& operator=(std::nullptr_t)
    {
        reset();
        return *this;
    }
    // The member is already null when the old object is released, so a destructor that runs then
    // and looks at this reference finds it empty.
    void reset() { IntfPtr().swap(*this); }
    void swap(IntfPtr& o) noexcept { std::swap(p_, o.p_); }
    // The pointer is not counted for the caller; it stays valid only while some counted reference
    // holds the object.
    T* get() const { return p_; }
    // No null check here or in operator*; test the reference first where it may be empty.
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

    // The interface U of the same object, or none when it does not offer it.
    template <class U>
    IntfPtr<U> as() const
    {
        void* obj = nullptr;
        // An empty reference gives an empty result, without a query.
        if (!p_ || p_->QueryInterface(U::IID, &obj) != XML_S_OK)
            return {};
        // With this as the only reference, the query raises the count to 2, r raises it to 3 and
        // the Release below brings it back to 2: one for this and one for r.
        IntfPtr<U> r(static_cast<U*>(obj));
        static_cast<U*>(obj)->Release(); // QueryInterface counted once already
        return r;
    }

private:
    T* p_ = nullptr;
};

// Compares addresses, not content. The two interface types must be convertible to one another,
// such as IXMLElement and IXMLNode; for unrelated ones, query both for a common interface first.
template <class T, class U>
bool operator==(const IntfPtr<T>& a, const IntfPtr<U>& b)
{
    return a.get() == b.get();
}
template <class T>
bool operator==(const IntfPtr<T>& a, std::nullptr_t)
{
    return a.get() == nullptr;
}

// Node types (GetNodeType).
constexpr uint8_t ELEMENT_NODE = 1;
// The numbers 1 to 12 are the nodeType values of the W3C DOM, so they must not be renumbered.
constexpr uint8_t ATTRIBUTE_NODE = 2;
constexpr uint8_t TEXT_NODE = 3;
constexpr uint8_t CDATA_SECTION_NODE = 4;
constexpr uint8_t ENTITY_REFERENCE_NODE = 5;
constexpr uint8_t ENTITY_NODE = 6;
constexpr uint8_t PROCESSING_INSTRUCTION_NODE = 7;
constexpr uint8_t COMMENT_NODE = 8;
constexpr uint8_t DOCUMENT_NODE = 9;
constexpr uint8_t DOCUMENT_TYPE_NODE = 10;
constexpr uint8_t DOCUMENT_FRAGMENT_NODE = 11;
constexpr uint8_t NOTATION_NODE = 12;

// Output formats of the writer.
constexpr uint8_t XML_FORMAT_FLAT = 0;
constexpr uint8_t XML_FORMAT_LINES = 1;
constexpr uint8_t XML_FORMAT_INDENT = 2;

// The interfaces refer to each other, so the names must be known ahead. A method can be declared
// to return IntfPtr of a type that is still incomplete; the full type is needed only where the
// method is called or implemented.
class TStream;
class TXMLNode;
class IXMLNode;
class IXMLAttr;
class IXMLElement;
class IXMLDocument;
class IXMLDocumentType;
class IXMLDocumentFragment;
class IXMLCDATASection;
class IXMLComment;
class IXMLProcessingInstruction;
class IXMLText;
class IXMLNodeList;
class IXMLNamedNodeMap;
class IXMLNodeEnumerator;
class IXMLParseError;
class IXMLTextStream;

// A node class for the registry: makes a fresh, empty instance of a caller's
// descendant of TXMLNode (for example XMLNodeClassOf<TMyElement>).
using TXMLNodeClass = TXMLNode* (*)();

// The extra record a view is made with.
struct TXMLViewRecord {
    int32_t Values[4];
};
// Four values of 4 bytes each. A change of the record's size stops the build here.
static_assert(sizeof(TXMLViewRecord) == 16);

// Like the other interfaces, this one inherits virtually, so an object that offers several of them
// has one IInterface part and one set of counting methods. The price is that static_cast cannot go
// from IInterface down to a derived interface; as() and Supports() make that step through
// QueryInterface.
class IXMLParseError : public virtual IInterface {
public:
    // The key that as() and Supports() pass to QueryInterface. It must be unique: with a shared
    // value a query could return the address of a different interface, and the cast from void*
    // would not notice.
    static constexpr TGUID IID = {0x546E9AE4, 0x4E1E, 0x4014, {0xB0, 0xB8, 0x4F, 0x02, 0x4C, 0x79, 0x75, 0x44}};
    virtual int32_t GetErrorCode() = 0;
    virtual int32_t GetFilePos() = 0;
    virtual int32_t GetLine() = 0;
    virtual int32_t GetLinePos() = 0;
    virtual std::string GetReason() = 0;
    virtual std::u16string GetSrcText() = 0;
    virtual std::string GetURL() = 0;
};

// The common base of the document and of every node kind below. Nodes are passed in as plain
// pointers and come back as counted references, so a result can be kept without a further AddRef.
class IXMLNode : public virtual IInterface {
public:
    static constexpr TGUID IID = {0xF4D7D3DE, 0xC6EC, 0x4191, {0x8E, 0x35, 0xF6, 0x52, 0xC2, 0x70, 0x5E, 0x81}};
    virtual IntfPtr<IXMLNamedNodeMap> GetAttributes() = 0;
    virtual IntfPtr<IXMLNodeList> GetChildNodes() = 0;
    virtual IntfPtr<IXMLNode> GetFirstChild() = 0;
    virtual IntfPtr<IXMLNode> GetLastChild() = 0;
    virtual IntfPtr<IXMLNode> GetNextSibling() = 0;
    virtual std::u16string GetNodeName() = 0;
    virtual uint8_t GetNodeType() = 0;
    virtual std::u16string GetNodeValue() = 0;
    virtual IntfPtr<IXMLDocument> GetOwnerDocument() = 0;
    virtual IntfPtr<IXMLNode> GetParentNode() = 0;
    virtual IntfPtr<IXMLNode> GetPreviousSibling() = 0;
    // Text goes in as a view, which need not end in a null character but must stay valid during
    // the call.
    virtual void SetNodeValue(std::u16string_view value) = 0;
    // The parent is not counted. A parent already holds its children, so a counted link back would
    // keep both alive for good.
    virtual void SetParentNode(IXMLNode* node) = 0;
    virtual IntfPtr<IXMLNode> InsertBefore(IXMLNode* newChild, IXMLNode* refChild) = 0;
    virtual IntfPtr<IXMLNode> ReplaceChild(IXMLNode* newChild, IXMLNode* oldChild) = 0;
    // The result is a counted reference: whoever keeps it keeps the node alive, even when no list
    // holds the node any more.
    virtual IntfPtr<IXMLNode> RemoveChild(IXMLNode* oldChild) = 0;
    virtual IntfPtr<IXMLNode> AppendChild(IXMLNode* newChild) = 0;
    virtual bool HasChildNodes() = 0;
    virtual bool IsTextElement() = 0;
    virtual IntfPtr<IXMLNode> CloneNode(bool deep) = 0;
    virtual IntfPtr<IXMLNode> CloneNodeTo(IXMLDocument* target, bool deep) = 0;
    // A plain string has no separate state for an absent attribute; the reference that
    // GetAttributeNode returns can be empty.
    virtual std::u16string GetAttribute(std::u16string_view name) = 0;
    virtual void SetAttribute(std::u16string_view name, std::u16string_view value) = 0;
    virtual void RemoveAttribute(std::u16string_view name) = 0;
    virtual IntfPtr<IXMLAttr> GetAttributeNode(std::u16string_view name) = 0;
    virtual void SetAttributeNode(IXMLAttr* attr) = 0;
    virtual void RemoveAttributeNode(IXMLAttr* attr) = 0;
    virtual IntfPtr<IXMLNodeList> GetElementsByTagName(std::u16string_view name) = 0;
    virtual std::u16string GetText() = 0;
    virtual void SetText(std::u16string_view text) = 0;
    virtual std::u16string GetXML() = 0;
    virtual void WriteToStream(IXMLTextStream* stream) = 0;
    virtual bool IsEmpty() = 0;
    virtual IntfPtr<IXMLNode> GetDOMNode() = 0;
    virtual IntfPtr<IXMLNode> SelectSingleNode(std::u16string_view path) = 0;
    virtual IntfPtr<IXMLNodeList> SelectNodes(std::u16string_view path) = 0;
    virtual std::u16string GetChildValue(std::u16string_view name) = 0;
    virtual void SetChildValue(std::u16string_view name, std::u16string_view value) = 0;
    virtual IntfPtr<IXMLNode> AddChild(std::u16string_view name) = 0;
    virtual IntfPtr<IXMLNode> AppendElement(std::u16string_view name) = 0;
    virtual IntfPtr<IXMLNode> ForceChild(std::u16string_view name) = 0;
    virtual IntfPtr<IXMLAttr> ForceAttribute(std::u16string_view name, std::u16string_view value) = 0;
};

// The model's internal view of a node.
class IXMLNodeAccess : public virtual IXMLNode {
public:
    static constexpr TGUID IID = {0xCFE0CB93, 0xAA1A, 0x45AF, {0x9C, 0x0F, 0x43, 0x39, 0x61, 0x20, 0x85, 0x9A}};
    // The link to the document is not counted, so it has to be cleared before the document goes;
    // otherwise a node that a caller still holds would point to freed memory.
    virtual void ClearOwnerDocument() = 0;
    // The same need exists for the parent. TXMLCustomList::Released calls ClearParent on a dropped
    // node whose parent is still the owner of the list.
    virtual void ClearParent() = 0;
    virtual void RegisterChildNode(std::u16string_view tagName, TXMLNodeClass nodeClass) = 0;
    virtual void RegisterChildNodes(const std::vector<std::u16string>& tagNames,
                                    const std::vector<TXMLNodeClass>& nodeClasses) = 0;
    // A TXMLNodeClass takes no arguments, so the data of a single view has to travel beside it,
    // here as record and text.
    virtual IntfPtr<IXMLNode> CreateView(TXMLNodeClass nodeClass, const TXMLViewRecord& record,
                                         std::u16string_view text) = 0;
    virtual void SetTag(void* tag) = 0;
};

// Adds only the change of name. Attribute and child operations are on IXMLNode, so code can use
// them without querying for an element.
class IXMLElement : public virtual IXMLNode {
public:
    static constexpr TGUID IID = {0xC858C4E1, 0xFB3F, 0x4C98, {0x8B, 0xDE, 0x67, 0x1E, 0x06, 0x0D, 0x17, 0xB9}};
    virtual void SetTagName(std::u16string_view name) = 0;
};

// An attribute is a node as well, which lets a named node map hold it as an IXMLNode and find it
// by its node name.
class IXMLAttr : public virtual IXMLNode {
public:
    static constexpr TGUID IID = {0x10796B8E, 0xFBAC, 0x4ADF, {0xBD, 0xD8, 0xE4, 0xBB, 0xC5, 0xA5, 0x19, 0x6F}};
    virtual std::u16string GetName() = 0;
    virtual bool GetSpecified() = 0;
    virtual std::u16string GetValue() = 0;
    virtual void SetValue(std::u16string_view value) = 0;
};

class IXMLProcessingInstruction : public virtual IXMLNode {
public:
    static constexpr TGUID IID = {0xAF449E32, 0x2615, 0x4EF7, {0x82, 0xB6, 0xB2, 0xE9, 0xDC, 0xCE, 0x9F, 0xC3}};
    virtual std::u16string GetData() = 0;
    virtual std::u16string GetTarget() = 0;
};

// Text travels as UTF-16, where a character above U+FFFF takes two units; U+1F600, for example, is
// D83D DE00. Keep this in mind when working out an offset or a count from characters.
class IXMLCharacterData : public virtual IXMLNode {
public:
    static constexpr TGUID IID = {0x613A6538, 0xA0DC, 0x49BC, {0xAF, 0xA6, 0xD8, 0xE6, 0x11, 0x17, 0x6B, 0x86}};
    virtual std::u16string GetData() = 0;
    virtual int32_t GetLength() = 0;
    virtual void SetData(std::u16string_view data) = 0;
    virtual std::u16string SubstringData(int32_t offset, int32_t count) = 0;
    virtual void AppendData(std::u16string_view data) = 0;
    virtual void InsertData(int32_t offset, std::u16string_view data) = 0;
    virtual void DeleteData(int32_t offset, int32_t count) = 0;
    virtual void ReplaceData(int32_t offset, int32_t count, std::u16string_view data) = 0;
};

class IXMLText : public virtual IXMLCharacterData {
public:
    static constexpr TGUID IID = {0x0EC46ED2, 0xAB58, 0x4DC9, {0xB9, 0x64, 0x96, 0x56, 0x15, 0x24, 0x85, 0x64}};
    virtual IntfPtr<IXMLText> SplitText(int32_t offset) = 0;
};

// Has no operations of its own. The separate identifier is what lets a query tell a comment from
// other character data.
class IXMLComment : public virtual IXMLCharacterData {
public:
    static constexpr TGUID IID = {0xB094A54C, 0x039F, 0x4ED7, {0x93, 0x31, 0xF7, 0xCF, 0x5A, 0x71, 0x1E, 0xDA}};
};

// Converts to IXMLText without a query, so code that takes text also accepts CDATA sections. Where
// the difference matters, compare the node type: CDATA_SECTION_NODE is 4, TEXT_NODE is 3.
class IXMLCDATASection : public virtual IXMLText {
public:
    static constexpr TGUID IID = {0xCF58778D, 0x775D, 0x4299, {0x88, 0x4C, 0xF1, 0xDC, 0x61, 0x92, 0x5D, 0x54}};
};

// Derives from IXMLText too, so holding an IXMLText does not prove that the node is ordinary text.
class IXMLDocumentType : public virtual IXMLText {
public:
    static constexpr TGUID IID = {0xE956F945, 0xE8F6, 0x4589, {0xBF, 0x8D, 0xD4, 0xDC, 0x23, 0xDE, 0x10, 0x89}};
};

class IXMLDocumentFragment : public virtual IXMLNode {
public:
    static constexpr TGUID IID = {0xA21A11BF, 0xE489, 0x4416, {0x96, 0x07, 0x17, 0x2E, 0xFA, 0x2C, 0xFE, 0x45}};
};

// A document is itself a node, so child access, path selection and text output come from IXMLNode.
// This interface adds the creation of nodes, loading and saving, and the values of the XML
// declaration.
class IXMLDocument : public virtual IXMLNode {
public:
    static constexpr TGUID IID = {0x59A76970, 0x451C, 0x4343, {0x94, 0x7C, 0x24, 0x2E, 0xFF, 0x17, 0x41, 0x3C}};
    virtual IntfPtr<IXMLDocumentType> GetDocType() = 0;
    virtual IntfPtr<IXMLElement> GetDocumentElement() = 0;
    virtual void SetDocumentElement(IXMLElement* element) = 0;
    virtual bool GetPreserveWhiteSpace() = 0;
    virtual void SetPreserveWhiteSpace(bool value) = 0;
    virtual IntfPtr<IXMLAttr> CreateAttribute(std::u16string_view name) = 0;
    virtual IntfPtr<IXMLCDATASection> CreateCDATASection(std::u16string_view data) = 0;
    virtual IntfPtr<IXMLComment> CreateComment(std::u16string_view data) = 0;
    virtual IntfPtr<IXMLDocumentType> CreateDocType(std::u16string_view content) = 0;
    virtual IntfPtr<IXMLDocumentFragment> CreateDocumentFragment() = 0;
    virtual IntfPtr<IXMLElement> CreateElement(std::u16string_view tagName) = 0;
    virtual IntfPtr<IXMLNode> CreateEntityReference(std::u16string_view name) = 0;
    virtual IntfPtr<IXMLProcessingInstruction> CreateProcessingInstruction(std::u16string_view target,
                                                                           std::u16string_view data) = 0;
    virtual IntfPtr<IXMLText> CreateTextNode(std::u16string_view data) = 0;
    // The loaders return a bool that the caller has to test. Code, position and reason of an error
    // have an interface of their own, reached through GetParseError.
    virtual bool Load(std::u16string_view fileName) = 0;
    virtual bool LoadFromStream(TStream& stream, uint16_t defaultCodePage) = 0;
    virtual void Save(std::u16string_view fileName, uint8_t outputFormat, uint16_t defaultCodePage) = 0;
    virtual void SaveToStream(TStream& stream, uint8_t outputFormat, uint16_t defaultCodePage) = 0;
    virtual bool LoadXML(std::u16string_view text) = 0;
    virtual IntfPtr<IXMLElement> GetDocBinding(std::u16string_view tagName, TXMLNodeClass nodeClass) = 0;
    virtual IntfPtr<IXMLParseError> GetParseError() = 0;
    virtual std::u16string GetVersion() = 0;
    virtual std::u16string GetEncoding() = 0;
    virtual std::u16string GetStandalone() = 0;
    virtual void SetVersion(std::u16string_view value) = 0;
    virtual void SetEncoding(std::u16string_view value) = 0;
    virtual void SetStandalone(std::u16string_view value) = 0;
};

class IXMLCustomList : public virtual IInterface {
public:
    static constexpr TGUID IID = {0x6520A0BC, 0x8738, 0x4E40, {0x8C, 0xDB, 0x33, 0x71, 0x3D, 0xED, 0x32, 0xED}};
    virtual int32_t GetLength() = 0;
    // Valid indexes run from 0 to GetLength() - 1; TXMLCustomList throws EListError for others.
    virtual IntfPtr<IXMLNode> GetItem(int32_t index) = 0;
    // Throws when no node has the name. Use FindNode where a missing node is normal, as it returns
    // an empty reference.
    virtual IntfPtr<IXMLNode> GetNode(std::u16string_view name) = 0;
    // Returns the index of the new item, so the first Add to an empty list gives 0.
    virtual int32_t Add(IXMLNode* node) = 0;
    virtual int32_t IndexOf(IXMLNode* node) = 0;
    // The index may equal the length, which appends: with 3 items, 0 to 3 are valid.
    virtual void Insert(int32_t index, IXMLNode* node) = 0;
    // Returns the index the node had, or -1 when it was not in the list, which is then unchanged.
    // DeleteNode does the same for a name.
    virtual int32_t Remove(IXMLNode* node) = 0;
    virtual void Delete(int32_t index) = 0;
    virtual void Clear() = 0;
    virtual IntfPtr<IXMLNode> FindNode(std::u16string_view name) = 0;
    virtual int32_t IndexOfName(std::u16string_view name) = 0;
    virtual int32_t DeleteNode(std::u16string_view name) = 0;
    virtual IntfPtr<IXMLNodeEnumerator> GetEnumerator() = 0;
};

// Adds a read position that belongs to the list, so all holders of the list share it. For nested
// or independent loops take an enumerator each, which counts its own position.
class IXMLNodeList : public virtual IXMLCustomList {
public:
    static constexpr TGUID IID = {0x66AF674E, 0x4697, 0x4356, {0xAC, 0xCC, 0x42, 0x58, 0xDA, 0x13, 0x8E, 0xA1}};
    // Appends like Add but returns the node in place of its index.
    virtual IntfPtr<IXMLNode> AddNode(IXMLNode* node) = 0;
    virtual void Reset() = 0;
    virtual IntfPtr<IXMLNode> NextNode() = 0;
};

class IXMLNamedNodeMap : public virtual IXMLCustomList {
public:
    static constexpr TGUID IID = {0x87964B1D, 0xF6CC, 0x46D2, {0xA6, 0x02, 0x67, 0xE1, 0x98, 0xC8, 0xBF, 0xF5}};
    virtual IntfPtr<IXMLNode> GetNamedItem(std::u16string_view name) = 0;
    // Replaces an item of the same name at its position and otherwise appends; a null node is
    // ignored.
    virtual void SetNamedItem(IXMLNode* node) = 0;
    virtual IntfPtr<IXMLNode> RemoveNamedItem(std::u16string_view name) = 0;
};

// Handed out only by IXMLCustomList::GetEnumerator; it has no identifier to
// query for.
class IXMLNodeEnumerator : public virtual IInterface {
public:
    virtual IntfPtr<IXMLNode> GetCurrent() = 0;
    // Steps first and then tests, so a loop calls it before each GetCurrent, the first included.
    virtual bool MoveNext() = 0;
};

// The reader and writer that nodes parse from and write to.
class IXMLTextStream : public virtual IInterface {
public:
    static constexpr TGUID IID = {0xF3ECA11F, 0xEA18, 0x491C, {0xB5, 0x9A, 0x42, 0x03, 0xD5, 0xDC, 0x8C, 0xCA}};
    virtual uint16_t GetCodePage() = 0;
    virtual void SetCodePage(uint16_t codePage) = 0;
    virtual uint8_t GetOutputFormat() = 0;
    virtual void SetOutputFormat(uint8_t format) = 0;
    // The indent level is state of the stream, shared by the nodes that write to it, so each
    // IncIndent needs its DecIndent.
    virtual void IncIndent() = 0;
    virtual void DecIndent() = 0;
    virtual void WriteLineBreak(bool forced) = 0;
    virtual void UndoRead() = 0;
    virtual bool ReadChar(char16_t& ch) = 0;
    virtual bool ReadChars(std::u16string& text, int32_t count) = 0;
    virtual void AppendChar(char16_t ch) = 0;
    virtual std::u16string TakeOutput() = 0;
    virtual int32_t GetOutputLength() = 0;
    virtual void ClearOutput() = 0;
    virtual bool WriteString(std::u16string_view text) = 0;
};

// The interface T of an object, or none.
template <class T>
IntfPtr<T> Supports(IInterface* obj)
{
    void* found = nullptr;
    // T cannot be deduced and must be named by the caller, as in Supports<IXMLNode>(obj). A null
    // object gives an empty result.
    if (!obj || obj->QueryInterface(T::IID, &found) != XML_S_OK)
        return {};
    // Must come before the Release below. For an object with count 0, the query makes it 1, r
    // makes it 2 and the Release leaves 1; without r the Release would reach 0 and delete the
    // object.
    IntfPtr<T> r(static_cast<T*>(found));
    static_cast<T*>(found)->Release(); // QueryInterface counted once already
    return r;
}

// The reference-counting base of the model's classes; the count is 0 after
// construction.
class TXMLInterfacedObject : public virtual IInterface {
public:
    int32_t QueryInterface(const TGUID& iid, void** obj) override;
    // Returns the new count.
    int32_t AddRef() override { return ++FRefCount; }
    int32_t Release() override;
    int32_t RefCount() const { return FRefCount; }
    ~TXMLInterfacedObject() override = default;

protected:
    // The interface that answers iid, or null.
    virtual void* FindInterface(const TGUID& iid);
    // Drops a reference taken to keep the object alive during an operation,
    // without freeing it at 0 (for objects handed out with count 0).
    void ReleaseKeep() { --FRefCount; }

private:
    // Starts at 0, so the first IntfPtr makes it 1. It is a plain integer, so references to one
    // object must be taken and dropped by one thread at a time.
    int32_t FRefCount = 0;
};
