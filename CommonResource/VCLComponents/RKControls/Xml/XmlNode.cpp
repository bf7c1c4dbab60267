/*
 * Implements the common behaviour of a node in an XML tree: navigation, values, editing of
 * children and attributes, copying, and wrapping nodes in registered classes. Lists hold counted
 * references to their items, while parent, master and view pointers are not counted, so the
 * destructor clears the ones that still point at a dying node. A node is either plain, a wrapper
 * with lists built from another node, or a view that shares the lists of its master. Registering a
 * class only marks the child list stale, and ChildList() rebuilds it at the next use, so methods
 * that need the current children go through ChildList() and ChildCount(). A move checks the new
 * child, takes it from its old parent, lists it and then adopts it.
 */
#include "XmlNode.h"

#include "XmlChars.h"
#include "XmlDocument.h"
#include "XmlException.h"
#include "XmlLists.h"
#include "XmlTextStream.h"

#include <algorithm>

// The result points to a literal, so it is never null and need not be freed; a type outside the
// list gives an empty string.
const char16_t* XMLNodeTypeName(uint8_t nodeType)
{
    switch (nodeType) {
    case ELEMENT_NODE:
        return u"ELEMENT";
    case ATTRIBUTE_NODE:
        return u"ATTRIBUTE";
    case TEXT_NODE:
        return u"TEXT";
    case CDATA_SECTION_NODE:
        return u"CDATA_SECTION";
    case ENTITY_REFERENCE_NODE:
        return u"ENTITY_REFERENCE";
    case ENTITY_NODE:
        return u"ENTITY_NODE";
    case PROCESSING_INSTRUCTION_NODE:
        return u"PROCESSING_INSTRUCTION";
    case COMMENT_NODE:
        return u"COMMENT";
    case DOCUMENT_NODE:
        return u"DOCUMENT";
    case DOCUMENT_TYPE_NODE:
        return u"DOCUMENT_TYPE";
    case DOCUMENT_FRAGMENT_NODE:
        return u"DOCUMENT_FRAGMENT";
    case NOTATION_NODE:
        return u"NOTATION";
    default:
        return u"";
    }
}

// ---- construction and lifetime ----------------------------------------------

TXMLNode::TXMLNode() = default;

TXMLNode::TXMLNode(TXMLDocument* ownerDocument, uint8_t nodeType, std::u16string_view name,
                   std::u16string_view value)
    : FNodeType(nodeType), FName(name), FValue(value)
{
    // Takes a count on the document's link, which the destructor gives back; a null document
    // leaves the node without a link.
    SetOwnerDocumentOnly(ownerDocument);
}

TXMLNode::~TXMLNode()
{
    IXMLNode* self = static_cast<IXMLNode*>(this);
    FParent = nullptr;
    for (TXMLCustomList* list : {static_cast<TXMLCustomList*>(FChildNodes.get()),
                                 static_cast<TXMLCustomList*>(FAttributes.get())}) {
        // A view holds the list of its master, so only lists owned by this node are dismantled
        // here.
        if (!list || list->Owner() != this)
            continue;
        for (size_t i = 0; i < list->Count(); ++i) {
            TXMLNode* n = From(list->At(i));
            // Children can outlive this node when someone else holds them, and their parent
            // pointer is not counted. A child that already has another parent keeps it.
            if (n && n->FParent == self)
                n->FParent = nullptr;
        }
        // The list itself may also be held from outside, so it must not keep a pointer to the dead
        // owner.
        list->ForgetOwner();
    }
    // Views and their master know each other by uncounted pointers, so each side unhooks itself
    // from the other when it goes.
    for (TXMLNode* view : Views())
        view->FExtras->Master = nullptr;
    if (Master())
        std::erase(Master()->FExtras->Views, this);
    SetOwnerDocumentOnly(nullptr);
}

TXMLNode* TXMLNode::From(IXMLNode* node)
{
    void* object = nullptr;
    // The pointer comes back without a reference, so callers must not release it and must keep the
    // node alive by other means.
    if (!node || node->QueryInterface(XML_IID_NODE_OBJECT, &object) != XML_S_OK)
        return nullptr;
    return static_cast<TXMLNode*>(object);
}

int32_t TXMLNode::QueryInterface(const TGUID& iid, void** obj)
{
    // Stores exactly a TXMLNode*, because From() casts the void pointer back to that type; with
    // several base classes an interface pointer could have another address.
    if (iid == XML_IID_NODE_OBJECT) {
        *obj = this;
        return XML_S_OK;
    }
    return TXMLInterfacedObject::QueryInterface(iid, obj);
}

TXMLNode::TXMLNodeExtras& TXMLNode::Extras()
{
    // Allocated at the first write. Code that only reads uses Wrapped(), Master(), NodeClasses()
    // and Views(), which cope with a missing record and so keep plain nodes small.
    if (!FExtras)
        FExtras = std::make_unique<TXMLNodeExtras>();
    return *FExtras;
}

const TNodeClassArray& TXMLNode::NodeClasses() const
{
    // One shared empty array answers for the nodes without extras, so a lookup allocates nothing
    // per node.
    static const TNodeClassArray none;
    return FExtras ? FExtras->NodeClasses : none;
}

const std::vector<TXMLNode*>& TXMLNode::Views() const
{
    static const std::vector<TXMLNode*> none;
    return FExtras ? FExtras->Views : none;
}

void* TXMLNode::FindInterface(const TGUID& iid)
{
    if (iid == IXMLNode::IID)
        return static_cast<IXMLNode*>(this);
    if (iid == IXMLNodeAccess::IID)
        return static_cast<IXMLNodeAccess*>(this);
    // From here on dynamic_cast decides by the concrete class and gives null where the interface
    // is not implemented. A class answers for its bases too: a CDATA section is also found as
    // IXMLText.
    if (iid == IXMLElement::IID)
        return dynamic_cast<IXMLElement*>(this);
    if (iid == IXMLAttr::IID)
        return dynamic_cast<IXMLAttr*>(this);
    if (iid == IXMLProcessingInstruction::IID)
        return dynamic_cast<IXMLProcessingInstruction*>(this);
    if (iid == IXMLCharacterData::IID)
        return dynamic_cast<IXMLCharacterData*>(this);
    if (iid == IXMLText::IID)
        return dynamic_cast<IXMLText*>(this);
    if (iid == IXMLComment::IID)
        return dynamic_cast<IXMLComment*>(this);
    if (iid == IXMLCDATASection::IID)
        return dynamic_cast<IXMLCDATASection*>(this);
    if (iid == IXMLDocumentType::IID)
        return dynamic_cast<IXMLDocumentType*>(this);
    if (iid == IXMLDocumentFragment::IID)
        return dynamic_cast<IXMLDocumentFragment*>(this);
    if (iid == IXMLDocument::IID)
        return dynamic_cast<IXMLDocument*>(this);
    return TXMLInterfacedObject::FindInterface(iid);
}

// A document refers to itself and keeps doing so.
void TXMLNode::SetOwnerDocumentOnly(TXMLDocument* document)
{
    if (FNodeType == DOCUMENT_NODE && OwnerDoc() == static_cast<TXMLNode*>(this))
        return;
    TXMLOwnerLink* link = document ? document->FOwnerLink : nullptr;
    if (link == FOwnerLink)
        return;
    // The link is shared by its holders and is deleted by whichever of them drops the last count.
    if (link)
        ++link->Count;
    if (FOwnerLink && --FOwnerLink->Count == 0)
        delete FOwnerLink;
    FOwnerLink = link;
}

void TXMLNode::SetOwnerDocumentTree(TXMLDocument* document)
{
    // A document that owns itself stops the walk here, before its children are reached.
    if (FNodeType == DOCUMENT_NODE && OwnerDoc() == static_cast<TXMLNode*>(this))
        return;
    SetOwnerDocumentOnly(document);
    // Works on the fields and not on ChildList() or AttributeMap(), so changing the document
    // neither creates nor rebuilds a list.
    for (TXMLCustomList* list : {static_cast<TXMLCustomList*>(FChildNodes.get()),
                                 static_cast<TXMLCustomList*>(FAttributes.get())}) {
        if (!list)
            continue;
        for (size_t i = 0; i < list->Count(); ++i)
            if (TXMLNode* n = From(list->At(i)))
                n->SetOwnerDocumentTree(document);
    }
}

void TXMLNode::ClearOwnerDocument() { SetOwnerDocumentTree(nullptr); }

// ---- lists ----------------------------------------------------------------------

TXMLNodeList* TXMLNode::ChildList()
{
    // A view keeps no list of its own up to date; the master decides whether to build. The
    // returned pointer is not counted, and a rebuild after a registration can free the list behind
    // it.
    if (Master())
        return Master()->ChildList();
    // With nothing to wrap and no classes registered there is nothing to convert, so an empty list
    // is enough.
    if (!FChildNodes && !Wrapped() && NodeClasses().empty()) {
        SetChildList(new TXMLNodeList(this));
        return FChildNodes.get();
    }
    if (!FChildNodes || FChildListStale) {
        // The old list is held until the end of the block, because SetChildList drops the node's
        // own reference to it and its items are still needed below.
        IntfPtr<TXMLNodeList> old = FChildNodes;
        IntfPtr<TXMLNodeList> fresh(BuildChildList());
        FChildListStale = false;
        SetChildList(fresh.get());
        if (old) {
            IXMLNode* self = static_cast<IXMLNode*>(this);
            for (size_t i = 0; i < old->Count(); ++i) {
                TXMLNode* n = From(old->At(i));
                // An item that a wrapper has replaced is no longer a child here, so it loses its
                // parent. Items carried over into the new list, or since moved to another parent,
                // keep theirs.
                if (n && fresh->IndexOf(old->At(i)) < 0 && n->FParent == self)
                    n->FParent = nullptr;
            }
        }
    }
    return FChildNodes.get();
}

size_t TXMLNode::ChildCount()
{
    // Answers for a plain node without creating a list. A wrapper or a node with registrations has
    // to go through ChildList(), as its children may not be built yet.
    if (!Master() && !FChildNodes && !Wrapped() && NodeClasses().empty())
        return 0;
    return ChildList()->Count();
}

void TXMLNode::SetChildList(TXMLNodeList* list)
{
    FChildNodes = list;
    // Only the owner marks the list as a child list; a view receiving the same list from its
    // master is not the owner.
    if (list && list->Owner() == this)
        list->SetIsChildList(true);
    // Passing the list on keeps master and views on one list, so a child added through one shows
    // in the others.
    for (TXMLNode* view : Views())
        view->SetChildList(list);
}

TXMLNamedNodeMap* TXMLNode::AttributeMap()
{
    if (Master())
        return Master()->AttributeMap();
    if (!FAttributes)
        FAttributes = IntfPtr<TXMLNamedNodeMap>(new TXMLNamedNodeMap(this));
    return FAttributes.get();
}

IntfPtr<IXMLNamedNodeMap> TXMLNode::GetAttributes() { return IntfPtr<IXMLNamedNodeMap>(AttributeMap()); }

IntfPtr<IXMLNodeList> TXMLNode::GetChildNodes() { return IntfPtr<IXMLNodeList>(ChildList()); }

IntfPtr<IXMLNode> TXMLNode::GetFirstChild()
{
    if (ChildCount() == 0)
        return {};
    return IntfPtr<IXMLNode>(ChildList()->At(0));
}

IntfPtr<IXMLNode> TXMLNode::GetLastChild()
{
    size_t n = ChildCount();
    if (n == 0)
        return {};
    return IntfPtr<IXMLNode>(ChildList()->At(n - 1));
}

IntfPtr<IXMLNode> TXMLNode::GetNextSibling()
{
    TXMLNode* parent = From(FParent);
    if (!parent || parent->ChildCount() == 0)
        return {};
    TXMLNodeList* list = parent->ChildList();
    IXMLNode* self = static_cast<IXMLNode*>(this);
    // Stops one short of the end, so the last item finds no match and gets null: with three items
    // only indexes 0 and 1 are compared. Each call searches from the start, which makes walking a
    // long list by siblings slow.
    for (size_t i = 0; i + 1 < list->Count(); ++i)
        if (list->At(i) == self)
            return IntfPtr<IXMLNode>(list->At(i + 1));
    return {};
}

IntfPtr<IXMLNode> TXMLNode::GetPreviousSibling()
{
    TXMLNode* parent = From(FParent);
    if (!parent || parent->ChildCount() == 0)
        return {};
    TXMLNodeList* list = parent->ChildList();
    IXMLNode* self = static_cast<IXMLNode*>(this);
    // The count was found to be above zero, so the unsigned subtraction cannot wrap. Index 0 is
    // not compared, since the first item has nothing before it.
    for (size_t i = list->Count() - 1; i >= 1; --i)
        if (list->At(i) == self)
            return IntfPtr<IXMLNode>(list->At(i - 1));
    return {};
}

// ---- names and values -----------------------------------------------------------

std::u16string TXMLNode::GetNodeName() { return Wrapped() ? Wrapped()->GetNodeName() : FName; }

uint8_t TXMLNode::GetNodeType() { return Wrapped() ? Wrapped()->GetNodeType() : FNodeType; }

// Joins the values of the direct children, leaving out elements and comments: for
// <a>x<b>y</b>z</a> the result is "xz".
std::u16string TXMLNode::ElementValue()
{
    std::u16string value;
    size_t n = ChildCount();
    for (size_t i = 0; i < n; ++i) {
        IXMLNode* child = ChildList()->At(i);
        uint8_t type = child->GetNodeType();
        if (type != ELEMENT_NODE && type != COMMENT_NODE)
            value += child->GetNodeValue();
    }
    return value;
}

std::u16string TXMLNode::GetNodeValue()
{
    if (Wrapped())
        return Wrapped()->GetNodeValue();
    return FNodeType == ELEMENT_NODE ? ElementValue() : FValue;
}

void TXMLNode::SetNodeValue(std::u16string_view value)
{
    if (Wrapped()) {
        Wrapped()->SetNodeValue(value);
        return;
    }
    if (FNodeType != ELEMENT_NODE) {
        FValue = value;
        return;
    }
    size_t n = ChildCount();
    // Past this check an element has either no child or exactly one text or CDATA child, so a
    // value never overwrites elements or mixed content.
    if (n > 0 && !IsTextElement())
        throw EXMLException(89, XML_DOM_NO_MODIFICATION, {XMLNodeTypeName(ELEMENT_NODE)});
    if (n == 1) {
        ChildList()->At(0)->SetNodeValue(value);
        return;
    }
    // The new text has no parent yet, so it is listed and adopted directly, without the checks of
    // AppendChild. An empty value also adds a text node here, unlike in SetText.
    IntfPtr<IXMLNode> text = NewTextNode(value);
    ChildList()->Add(text.get());
    AdoptChild(text.get());
}

IntfPtr<IXMLDocument> TXMLNode::GetOwnerDocument() { return IntfPtr<IXMLDocument>(OwnerDoc()); }

IntfPtr<IXMLNode> TXMLNode::GetParentNode() { return IntfPtr<IXMLNode>(FParent); }

// Sets only the uncounted back pointer. No child list changes, so a real move has to go through
// AppendChild, InsertBefore or ReplaceChild.
void TXMLNode::SetParentNode(IXMLNode* node) { FParent = node; }

bool TXMLNode::HasChildNodes() { return ChildCount() > 0; }

bool TXMLNode::IsTextElement()
{
    if (GetNodeType() != ELEMENT_NODE || ChildCount() != 1)
        return false;
    uint8_t type = ChildList()->At(0)->GetNodeType();
    return type == TEXT_NODE || type == CDATA_SECTION_NODE;
}

bool TXMLNode::IsEmpty() { return ChildCount() == 0 && AttributeCount() == 0; }

size_t TXMLNode::AttributeCount()
{
    if (!Master() && !FAttributes)
        return 0;
    return AttributeMap()->Count();
}

std::u16string TXMLNode::GetText()
{
    std::u16string value = GetNodeValue();
    // A node without an owner document is trimmed as well, as there is no setting to ask.
    if (OwnerDoc() && OwnerDoc()->GetPreserveWhiteSpace())
        return value;
    return XMLTrimText(value);
}

void TXMLNode::SetText(std::u16string_view text)
{
    // Clears any kind of content first, so this also works where SetNodeValue refuses, such as on
    // an element with child elements.
    while (ChildCount() > 0)
        RemoveChild(ChildList()->At(ChildCount() - 1));
    if (!text.empty())
        AppendChild(NewTextNode(text).get());
}

// Null for a node that wraps nothing; WrapChild relies on this to tell the two apart.
IntfPtr<IXMLNode> TXMLNode::GetDOMNode() { return IntfPtr<IXMLNode>(Wrapped()); }

// ---- factories through the owner document ---------------------------------------

IntfPtr<IXMLNode> TXMLNode::NewTextNode(std::u16string_view value)
{
    // The factories here work without a document too: the node is then made free, and AdoptChild
    // gives it a document when it is put under a parent that has one.
    if (OwnerDoc())
        return IntfPtr<IXMLNode>(OwnerDoc()->CreateTextNode(value));
    return IntfPtr<IXMLNode>(new TXMLText(nullptr, value));
}

IntfPtr<IXMLNode> TXMLNode::NewChildElement(std::u16string_view name)
{
    if (OwnerDoc())
        return IntfPtr<IXMLNode>(OwnerDoc()->CreateElement(name));
    return IntfPtr<IXMLNode>(new TXMLElement(nullptr, name));
}

IntfPtr<IXMLAttr> TXMLNode::NewAttribute(std::u16string_view name)
{
    if (OwnerDoc())
        return OwnerDoc()->CreateAttribute(name);
    return IntfPtr<IXMLAttr>(new TXMLAttr(nullptr, name));
}

// ---- children ----------------------------------------------------------------------

// A node cannot go under itself or under one of its own descendants.
void TXMLNode::CheckNewChild(IXMLNode* newChild)
{
    TXMLNode* candidate = From(newChild);
    // Climbs from this node to the root. If b lies under a, then b->AppendChild(a) meets a at the
    // second step and is refused; otherwise the tree would contain a loop.
    for (TXMLNode* a = this; a; a = From(a->FParent))
        if (a == candidate)
            throw EXMLException(89, XML_DOM_HIERARCHY_REQUEST, {XMLNodeTypeName(newChild->GetNodeType())});
}

// Takes a node out of the child list of the parent it has, so that it is
// moved rather than listed twice. The caller holds a reference to it.
void TXMLNode::TakeChild(IXMLNode* newChild)
{
    TXMLNode* n = From(newChild);
    if (!n || !n->FParent)
        return;
    if (TXMLNode* old = From(n->FParent))
        old->ChildList()->Remove(newChild);
    // Cleared here as well, because the list does so only for an item whose parent is the list's
    // owner, and the parent may also be a view or another implementation.
    n->FParent = nullptr;
}

// Sets the parent of a node just put into the child list, and makes it and
// its subtree belong to this node's document.
void TXMLNode::AdoptChild(IXMLNode* child)
{
    TXMLNode* n = From(child);
    if (!n)
        return;
    n->FParent = static_cast<IXMLNode*>(this);
    // Only the child's own document is compared, so a subtree is taken to share one document
    // throughout, and a move within a document skips the walk.
    if (n->OwnerDoc() != OwnerDoc())
        n->SetOwnerDocumentTree(OwnerDoc());
}

IntfPtr<IXMLNode> TXMLNode::AppendChild(IXMLNode* newChild)
{
    if (!newChild)
        return {};
    if (GetNodeType() == ELEMENT_NODE && newChild->GetNodeType() == ATTRIBUTE_NODE)
        throw EXMLException(89, XML_DOM_HIERARCHY_REQUEST, {XMLNodeTypeName(ATTRIBUTE_NODE)});
    // Checked before anything is changed, so a refused child stays where it was.
    CheckNewChild(newChild);
    // Taking the node out drops the old list's reference. Without this one it could be destroyed
    // before the new list holds it.
    IntfPtr<IXMLNode> keep(newChild);
    // Also applies within the same parent: appending a to [a, b, c] gives [b, c, a].
    TakeChild(newChild);
    ChildList()->Add(newChild);
    AdoptChild(newChild);
    return keep;
}

IntfPtr<IXMLNode> TXMLNode::InsertBefore(IXMLNode* newChild, IXMLNode* refChild)
{
    if (!refChild)
        return AppendChild(newChild);
    if (!newChild)
        return {};
    // An unknown reference node raises an error here, whereas ReplaceChild answers null for an
    // unknown old child.
    if (ChildList()->IndexOf(refChild) < 0)
        throw EXMLException(0, XML_DOM_NOT_FOUND, {u"Invalid RefChild"});
    IntfPtr<IXMLNode> keep(newChild);
    // Must come before TakeChild, which would remove the reference node itself and leave no
    // position to insert at.
    if (newChild == refChild)
        return keep;
    CheckNewChild(newChild);
    TakeChild(newChild);
    TXMLNodeList* list = ChildList();
    // The position is looked up after TakeChild, because removing an earlier sibling shifts it.
    // Putting a before c in [a, b, c] leaves [b, c], finds c at 1 and gives [b, a, c]; the former
    // index 2 would have put a last.
    list->Insert(list->IndexOf(refChild), newChild);
    AdoptChild(newChild);
    return keep;
}

IntfPtr<IXMLNode> TXMLNode::ReplaceChild(IXMLNode* newChild, IXMLNode* oldChild)
{
    if (!newChild || ChildList()->IndexOf(oldChild) < 0)
        return {};
    IntfPtr<IXMLNode> keepOld(oldChild);
    if (newChild == oldChild)
        return keepOld;
    CheckNewChild(newChild);
    IntfPtr<IXMLNode> keepNew(newChild);
    TakeChild(newChild);
    TXMLNodeList* list = ChildList();
    // The old child marks the place until the new one is in. Replacing a by c in [a, b, c] goes
    // through [a, b] and [c, a, b] to [c, b].
    list->Insert(list->IndexOf(oldChild), newChild);
    list->Remove(oldChild);
    AdoptChild(newChild);
    return keepOld;
}

IntfPtr<IXMLNode> TXMLNode::RemoveChild(IXMLNode* oldChild)
{
    if (ChildCount() == 0)
        return {};
    TXMLNodeList* list = ChildList();
    int32_t index = list->IndexOf(oldChild);
    if (index < 0)
        return {};
    // The list may hold the last reference, so the child is kept before it is deleted from the
    // list and handed to the caller.
    IntfPtr<IXMLNode> keep(oldChild);
    list->Delete(index);
    return keep;
}

std::u16string TXMLNode::GetChildValue(std::u16string_view name)
{
    if (ChildCount() == 0)
        return {};
    IntfPtr<IXMLNode> child = ChildList()->FindNode(name);
    // A missing child and a child with an empty value look the same to the caller.
    return child ? child->GetNodeValue() : std::u16string();
}

void TXMLNode::SetChildValue(std::u16string_view name, std::u16string_view value)
{
    IntfPtr<IXMLNode> child = ChildCount() ? ChildList()->FindNode(name) : IntfPtr<IXMLNode>();
    if (child) {
        // Follows the rules of SetNodeValue, so a child element with mixed content raises an
        // error.
        child->SetNodeValue(value);
        return;
    }
    IntfPtr<IXMLNode> element = AppendElement(name);
    IntfPtr<IXMLNode> text = NewTextNode(value);
    TXMLNode* e = From(element.get());
    e->ChildList()->Add(text.get());
    e->AdoptChild(text.get());
}

IntfPtr<IXMLNode> TXMLNode::AddChild(std::u16string_view name)
{
    // Adds a new element even if one of that name exists; ForceChild is the variant that reuses
    // the first one found.
    IntfPtr<IXMLNode> element = NewChildElement(name);
    AppendChild(element.get());
    return element;
}

IntfPtr<IXMLNode> TXMLNode::AppendElement(std::u16string_view name) { return AddChild(name); }

IntfPtr<IXMLNode> TXMLNode::ForceChild(std::u16string_view name)
{
    IntfPtr<IXMLNode> child = ChildCount() ? ChildList()->FindNode(name) : IntfPtr<IXMLNode>();
    return child ? child : AddChild(name);
}

void TXMLNode::CollectElements(std::u16string_view name, TXMLNodeList* into)
{
    size_t n = ChildCount();
    for (size_t i = 0; i < n; ++i) {
        IXMLNode* child = ChildList()->At(i);
        // A match is added before its descendants are searched, so the result is in document
        // order, and matches nested in matches are included.
        if (child->GetNodeType() == ELEMENT_NODE && XMLSameName(child->GetNodeName(), name))
            into->Add(child);
        if (TXMLNode* c = From(child))
            c->CollectElements(name, into);
    }
}

IntfPtr<IXMLNodeList> TXMLNode::GetElementsByTagName(std::u16string_view name)
{
    // The list is filled once, so later changes to the tree do not show in it. This node itself is
    // not tested, only what lies below it.
    IntfPtr<TXMLNodeList> list(new TXMLNodeList(this));
    CollectElements(name, list.get());
    return IntfPtr<IXMLNodeList>(list.get());
}

// ---- attributes ----------------------------------------------------------------------

IntfPtr<IXMLAttr> TXMLNode::GetAttributeNode(std::u16string_view name)
{
    // Looking up an attribute does not create a map on a node that has none.
    if (!Master() && !FAttributes)
        return {};
    return AttributeMap()->FindNode(name).as<IXMLAttr>();
}

std::u16string TXMLNode::GetAttribute(std::u16string_view name)
{
    if (!Master() && !FAttributes)
        return {};
    IntfPtr<IXMLNode> attr = AttributeMap()->FindNode(name);
    return attr ? attr->GetNodeValue() : std::u16string();
}

void TXMLNode::SetAttribute(std::u16string_view name, std::u16string_view value)
{
    TXMLNamedNodeMap* map = AttributeMap();
    IntfPtr<IXMLNode> attr = map->FindNode(name);
    if (!attr)
        attr = NewAttribute(name);
    // The value is set before the map receives the attribute, so if setting it raises an error a
    // new attribute is not left behind.
    attr->SetNodeValue(value);
    map->SetNamedItem(attr.get());
}

IntfPtr<IXMLAttr> TXMLNode::ForceAttribute(std::u16string_view name, std::u16string_view value)
{
    TXMLNamedNodeMap* map = AttributeMap();
    IntfPtr<IXMLNode> attr = map->FindNode(name);
    if (!attr) {
        attr = NewAttribute(name);
        map->Add(attr.get());
    }
    // An empty value means "leave as it is": forcing x with "" on an element with x="1" keeps "1".
    if (!value.empty())
        attr->SetNodeValue(value);
    return attr.as<IXMLAttr>();
}

void TXMLNode::RemoveAttribute(std::u16string_view) { throw EXMLNotImplemented("NYI - RemoveAttribute"); }

void TXMLNode::SetAttributeNode(IXMLAttr*) {}

void TXMLNode::RemoveAttributeNode(IXMLAttr*) { throw EXMLNotImplemented("NYI - RemoveAttributeNode"); }

// ---- copies --------------------------------------------------------------------------

IntfPtr<IXMLNode> TXMLNode::CloneSelf(IXMLDocument* target)
{
    // Type, name and value come through the getters, so the copy of a wrapper is a plain node with
    // the data of the node it wraps.
    const uint8_t type = GetNodeType();
    const std::u16string name = GetNodeName();
    // Collecting the value of an element would be wasted work, as no branch below uses it.
    const std::u16string value = type == ELEMENT_NODE ? std::u16string() : GetNodeValue();
    if (target) {
        switch (type) {
        case ELEMENT_NODE:
            // Elements and attributes are made here by name only; CloneNodeTo fills in values,
            // attributes and children.
            return IntfPtr<IXMLNode>(target->CreateElement(name));
        case ATTRIBUTE_NODE:
            return IntfPtr<IXMLNode>(target->CreateAttribute(name));
        case TEXT_NODE:
            return IntfPtr<IXMLNode>(target->CreateTextNode(value));
        case CDATA_SECTION_NODE:
            return IntfPtr<IXMLNode>(target->CreateCDATASection(value));
        case PROCESSING_INSTRUCTION_NODE:
            return IntfPtr<IXMLNode>(target->CreateProcessingInstruction(name, value));
        case COMMENT_NODE:
            return IntfPtr<IXMLNode>(target->CreateComment(value));
        case DOCUMENT_FRAGMENT_NODE:
            return IntfPtr<IXMLNode>(target->CreateDocumentFragment());
        }
        return {};
    }
    switch (type) {
    case ELEMENT_NODE:
        return IntfPtr<IXMLNode>(new TXMLElement(nullptr, name));
    case ATTRIBUTE_NODE:
        return IntfPtr<IXMLNode>(new TXMLAttr(nullptr, name));
    case TEXT_NODE:
        return IntfPtr<IXMLNode>(new TXMLText(nullptr, value));
    case CDATA_SECTION_NODE:
        return IntfPtr<IXMLNode>(new TXMLCDATASection(nullptr, value));
    case PROCESSING_INSTRUCTION_NODE:
        return IntfPtr<IXMLNode>(new TXMLProcessingInstruction(nullptr, name, value));
    case COMMENT_NODE:
        return IntfPtr<IXMLNode>(new TXMLComment(nullptr, value));
    case DOCUMENT_FRAGMENT_NODE:
        return IntfPtr<IXMLNode>(new TXMLDocumentFragment(nullptr));
    }
    return {};
}

IntfPtr<IXMLNode> TXMLNode::CloneNode(bool deep)
{
    // The copy belongs to the same document as the original and has no parent; a free node gives a
    // free copy.
    return CloneNodeTo(OwnerDoc() ? static_cast<IXMLDocument*>(OwnerDoc()) : nullptr, deep);
}

// The copy of an element gets the element's value as a text only when its
// children are not copied (a deep copy carries the text in its children).
IntfPtr<IXMLNode> TXMLNode::CloneNodeTo(IXMLDocument* target, bool deep)
{
    const uint8_t type = GetNodeType();
    IntfPtr<IXMLNode> copy;
    switch (type) {
    case NOTATION_NODE:
        throw EXMLException("Invalid operation: cannot clone Notation node");
    case ENTITY_REFERENCE_NODE:
    case ENTITY_NODE:
    case DOCUMENT_TYPE_NODE:
        throw EXMLNotImplemented("NYI - CloneNode");
    case DOCUMENT_NODE:
        copy = IntfPtr<IXMLNode>(static_cast<IXMLDocument*>(new TXMLDocument()));
        break;
    default:
        if (type == 0 || type > NOTATION_NODE)
            return {};
        copy = CloneSelf(target);
    }
    if (!copy)
        return {};
    if (type == ELEMENT_NODE) {
        if (!deep && !IsTextElement()) {
            std::u16string value = GetNodeValue();
            if (!value.empty())
                copy->SetNodeValue(value);
        }
    } else {
        // Attributes need this step, since CloneSelf made them without a value.
        copy->SetNodeValue(GetNodeValue());
    }
    TXMLNode* c = From(copy.get());
    // Attributes are copied for shallow and deep copies alike.
    for (size_t i = 0, n = AttributeCount(); i < n; ++i) {
        IntfPtr<IXMLNode> attr = AttributeMap()->At(i)->CloneNodeTo(target, deep);
        c->AttributeMap()->Add(attr.get());
        if (TXMLNode* a = From(attr.get()); a && a->OwnerDoc() != c->OwnerDoc())
            a->SetOwnerDocumentTree(c->OwnerDoc());
    }
    if (deep) {
        size_t n = ChildCount();
        for (size_t i = 0; i < n; ++i) {
            IntfPtr<IXMLNode> child = ChildList()->At(i)->CloneNodeTo(target, deep);
            // A child that yields no copy is left out, and the rest are still copied.
            if (!child)
                continue;
            c->ChildList()->Add(child.get());
            // Also corrects the document: when a document is copied, the children are made through
            // target, which may be the source document, and move to the new one here.
            c->AdoptChild(child.get());
        }
    }
    return copy;
}

// ---- node-class registry and views -----------------------------------------------

void TXMLNode::RegisterChildNode(std::u16string_view tagName, TXMLNodeClass nodeClass)
{
    // The registry is kept at the master, so registering through a view affects the master and all
    // its views.
    if (Master()) {
        Master()->RegisterChildNode(tagName, nodeClass);
        return;
    }
    TNodeClassArray& classes = Extras().NodeClasses;
    auto it = std::find_if(classes.begin(), classes.end(),
                           [&](const TNodeClassInfo& info) { return info.TagName == tagName; });
    // A new tag is appended, a known one gets the new class, and null removes a known one. Null
    // for an unknown tag is stored as an entry, which WrapChild reads as "do not wrap".
    if (it == classes.end())
        classes.push_back({std::u16string(tagName), nodeClass});
    else if (nodeClass)
        it->NodeClass = nodeClass;
    else
        classes.erase(it);
    // Nothing is wrapped yet. Several registrations in a row thus cost one rebuild, at the next
    // call of ChildList().
    FChildListStale = true;
}

void TXMLNode::RegisterChildNodes(const std::vector<std::u16string>& tagNames,
                                  const std::vector<TXMLNodeClass>& nodeClasses)
{
    // Compared before the first registration, so a mismatch changes nothing.
    if (tagNames.size() != nodeClasses.size())
        throw EXMLException("Mismatched paramaters to RegisterChildNodes");
    for (size_t i = 0; i < tagNames.size(); ++i)
        RegisterChildNode(tagNames[i], nodeClasses[i]);
}

TXMLNodeList* TXMLNode::BuildChildList()
{
    auto* list = new TXMLNodeList(this);
    TXMLNodeList* source = nullptr;
    // A wrapper starts from the children of the wrapped node, a plain node from its own present
    // list. A wrapper round another implementation has no source and gets an empty list.
    if (TXMLNode* wrapped = From(Wrapped()))
        source = wrapped->ChildList();
    else if (!Wrapped())
        source = FChildNodes.get();
    if (source) {
        for (size_t i = 0; i < source->Count(); ++i)
            list->Add(WrapChild(source->At(i)).get());
    }
    return list; // count 0: the caller takes it
}

TXMLNamedNodeMap* TXMLNode::BuildAttributeMap()
{
    auto* map = new TXMLNamedNodeMap(this);
    TXMLNode* wrapped = From(Wrapped());
    // Reads the field so that the wrapped node gets no map just for being wrapped. The copy is
    // made once, from the attributes present at that moment.
    if (wrapped && wrapped->FAttributes) {
        for (size_t i = 0; i < wrapped->FAttributes->Count(); ++i) {
            IntfPtr<IXMLNode> attr(CreateWrapper(&XMLNodeClassOf<TXMLAttr>, wrapped->FAttributes->At(i),
                                                 OwnerDoc(), nullptr));
            map->Add(attr.get());
        }
    }
    return map;
}

IntfPtr<IXMLNode> TXMLNode::WrapChild(IXMLNode* child)
{
    if (Master())
        return Master()->WrapChild(child);
    const std::u16string name = child->GetNodeName();
    for (const TNodeClassInfo& info : NodeClasses()) {
        if (!XMLSameName(info.TagName, name))
            continue;
        if (!info.NodeClass)
            break;
        // A child that is already a wrapper is opened first, so registering another class wraps
        // the inner node again and does not stack one wrapper on another.
        IntfPtr<IXMLNode> target = child->GetDOMNode();
        if (!target)
            target = IntfPtr<IXMLNode>(child);
        return IntfPtr<IXMLNode>(CreateWrapper(info.NodeClass, target.get(), OwnerDoc(), this));
    }
    // An unregistered child is returned as it is, so a wrapper and the node it wraps can list the
    // same object.
    return IntfPtr<IXMLNode>(child);
}

TXMLNode* TXMLNode::CreateWrapper(TXMLNodeClass nodeClass, IXMLNode* wrapped, TXMLDocument* document,
                                  IXMLNode* parent)
{
    TXMLNode* node = nodeClass();
    // The wrapped node and the document have to be set before the lists are built, as both
    // builders read them and pass the document on to nested wrappers. The node is returned
    // uncounted, so the caller must take a reference.
    node->Extras().WrappedNode = wrapped;
    node->SetOwnerDocumentOnly(document);
    node->FParent = parent;
    if (wrapped) {
        node->SetChildList(node->BuildChildList());
        node->FAttributes = node->BuildAttributeMap();
    }
    return node;
}

IntfPtr<IXMLNode> TXMLNode::CreateView(TXMLNodeClass nodeClass, const TXMLViewRecord&, std::u16string_view)
{
    TXMLNode* root = this;
    // Views always attach to the outermost master, so a view of a view does not form a chain.
    while (root->Master())
        root = root->Master();
    TXMLNode* view = CreateWrapper(nodeClass, root->Wrapped(), root->OwnerDoc(), root->FParent);
    // Holds the view from here on, since the master lists it only by an uncounted pointer.
    IntfPtr<IXMLNode> result(static_cast<IXMLNode*>(view));
    view->Extras().Master = root;
    root->Extras().Views.push_back(view);
    if (FChildNodes)
        view->SetChildList(FChildNodes.get());
    return result;
}

// ---- markup ------------------------------------------------------------------------

void TXMLNode::WriteToStream(IXMLTextStream* stream) { WriteNode(stream); }

std::u16string TXMLNode::GetXML()
{
    IntfPtr<TXMLTextStream> stream(new TXMLTextStream(XML_CP_UTF16LE));
    WriteNode(stream.get());
    stream->Flush();
    const std::string& bytes = stream->WrittenBytes();
    std::u16string text;
    text.reserve(bytes.size() / 2);
    // Starts at 2, so the first two bytes of the stream are not part of the text. Bytes are paired
    // low first: 0x41 0x04 becomes 0x0441. The uint8_t casts stop a byte from 0x80 up from being
    // sign-extended into the other half.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text.push_back(char16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8)));
    return text;
}
