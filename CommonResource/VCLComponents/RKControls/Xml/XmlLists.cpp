/*
 * Keeps ordered lists of counted node references, with a node list that adds a read position and a
 * map that replaces items by name. Lookups by name go through IndexOfName, whose -1 means no
 * match. Items that are deleted, cleared or replaced pass through Released, which unlinks them
 * from the owner of a child list. They are taken out of FItems first, so the list no longer shows
 * them at that point.
 */
#include "XmlLists.h"

#include "RKSysUtils.h"
#include "XmlChars.h"
#include "XmlException.h"
#include "XmlNode.h"

void* TXMLCustomList::FindInterface(const TGUID& iid)
{
    if (iid == IXMLCustomList::IID)
        return static_cast<IXMLCustomList*>(this);
    return TXMLInterfacedObject::FindInterface(iid);
}

// The limit is exclusive. GetItem and Delete pass the size, Insert the size plus 1: with 3 items,
// index 3 is an error for the first two and appends for Insert.
void TXMLCustomList::CheckIndex(int32_t index, size_t limit) const
{
    if (index < 0 || size_t(index) >= limit)
        throw EListError(Format("List index out of bounds (%d)", index));
}

void TXMLCustomList::Released(IXMLNode* node)
{
    if (!FIsChildList || !FOwner)
        return;
    TXMLNode* n = TXMLNode::From(node);
    // A node that has meanwhile been given another parent keeps it; only a link to this list's
    // owner is cleared.
    if (n && n->ParentObject() == static_cast<IXMLNode*>(FOwner))
        n->ClearParent();
}

IntfPtr<IXMLNode> TXMLCustomList::GetItem(int32_t index)
{
    CheckIndex(index, FItems.size());
    return FItems[size_t(index)];
}

IntfPtr<IXMLNode> TXMLCustomList::GetNode(std::u16string_view name)
{
    IntfPtr<IXMLNode> node = FindNode(name);
    if (!node)
        throw EXMLException(XMLFormatMessage("Node \"%s\" not found", {XMLToUtf8(name)}));
    return node;
}

int32_t TXMLCustomList::Add(IXMLNode* node)
{
    if (FItems.empty())
        FItems.reserve(4);
    FItems.emplace_back(node);
    return int32_t(FItems.size()) - 1;
}

int32_t TXMLCustomList::IndexOf(IXMLNode* node)
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == node)
            return int32_t(i);
    return -1;
}

void TXMLCustomList::Insert(int32_t index, IXMLNode* node)
{
    CheckIndex(index, FItems.size() + 1);
    FItems.emplace(FItems.begin() + index, node);
}

int32_t TXMLCustomList::Remove(IXMLNode* node)
{
    int32_t index = IndexOf(node);
    if (index >= 0)
        Delete(index);
    return index;
}

void TXMLCustomList::Delete(int32_t index)
{
    CheckIndex(index, FItems.size());
    // Holds the node across the erase, which could otherwise free it before Released reads it.
    IntfPtr<IXMLNode> item = std::move(FItems[size_t(index)]);
    FItems.erase(FItems.begin() + index);
    Released(item.get());
}

void TXMLCustomList::Clear()
{
    std::vector<IntfPtr<IXMLNode>> items;
    // The list is already empty while nodes are unlinked and freed, so code reached from there
    // finds no half-cleared items.
    items.swap(FItems);
    for (auto& item : items)
        Released(item.get());
}

IntfPtr<IXMLNode> TXMLCustomList::FindNode(std::u16string_view name)
{
    int32_t index = IndexOfName(name);
    return index < 0 ? IntfPtr<IXMLNode>() : FItems[size_t(index)];
}

int32_t TXMLCustomList::IndexOfName(std::u16string_view name)
{
    for (size_t i = 0; i < FItems.size(); ++i) {
        TXMLNode* n = TXMLNode::From(FItems[i].get());
        // Wrappers and nodes that From does not recognise are asked for their name through the
        // interface. The first match wins, so a later item of the same name is not found.
        bool same = n && !n->IsWrapper() ? XMLSameName(n->NameRef(), name)
                                         : XMLSameName(FItems[i]->GetNodeName(), name);
        if (same)
            return int32_t(i);
    }
    return -1;
}

int32_t TXMLCustomList::DeleteNode(std::u16string_view name)
{
    int32_t index = IndexOfName(name);
    if (index >= 0)
        Delete(index);
    return index;
}

IntfPtr<IXMLNodeEnumerator> TXMLCustomList::GetEnumerator()
{
    return IntfPtr<IXMLNodeEnumerator>(new TXMLNodeListEnumerator(this));
}

void* TXMLNodeList::FindInterface(const TGUID& iid)
{
    if (iid == IXMLNodeList::IID)
        return static_cast<IXMLNodeList*>(this);
    return TXMLCustomList::FindInterface(iid);
}

IntfPtr<IXMLNode> TXMLNodeList::AddNode(IXMLNode* node)
{
    Add(node);
    return IntfPtr<IXMLNode>(node);
}

IntfPtr<IXMLNode> TXMLNodeList::NextNode()
{
    if (FNextNode < 0 || size_t(FNextNode) >= FItems.size())
        return {};
    return FItems[size_t(FNextNode++)];
}

void* TXMLNamedNodeMap::FindInterface(const TGUID& iid)
{
    if (iid == IXMLNamedNodeMap::IID)
        return static_cast<IXMLNamedNodeMap*>(this);
    return TXMLCustomList::FindInterface(iid);
}

void TXMLNamedNodeMap::SetNamedItem(IXMLNode* node)
{
    if (!node)
        return;
    int32_t index = IndexOfName(node->GetNodeName());
    if (index < 0) {
        Add(node);
        return;
    }
    IntfPtr<IXMLNode> old = std::move(FItems[size_t(index)]);
    FItems[size_t(index)] = IntfPtr<IXMLNode>(node);
    // Setting the node that is already there must not cut it off from its parent.
    if (old.get() != node)
        Released(old.get());
}

IntfPtr<IXMLNode> TXMLNamedNodeMap::RemoveNamedItem(std::u16string_view name)
{
    int32_t index = IndexOfName(name);
    if (index < 0)
        return {};
    // This second reference keeps the node alive through Delete, so it can be returned.
    IntfPtr<IXMLNode> item = FItems[size_t(index)];
    Delete(index);
    return item;
}

bool TXMLNodeListEnumerator::MoveNext()
{
    // The length is read anew on each call, so items appended during a loop are visited too.
    ++FPosition;
    return FPosition < FList->GetLength();
}
