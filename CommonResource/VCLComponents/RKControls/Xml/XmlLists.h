// Node lists and attribute maps, and their enumerator.
#pragma once
#include "XmlIntf.h"

#include <vector>

class TXMLNode;

class TXMLCustomList : public TXMLInterfacedObject, public virtual IXMLCustomList {
public:
    // owner: the node the list belongs to (not counted; none for a free list).
    explicit TXMLCustomList(TXMLNode* owner) : FOwner(owner) {}

    int32_t GetLength() override { return int32_t(FItems.size()); }
    IntfPtr<IXMLNode> GetItem(int32_t index) override;
    IntfPtr<IXMLNode> GetNode(std::u16string_view name) override;
    int32_t Add(IXMLNode* node) override;
    int32_t IndexOf(IXMLNode* node) override;
    void Insert(int32_t index, IXMLNode* node) override;
    int32_t Remove(IXMLNode* node) override;
    void Delete(int32_t index) override;
    void Clear() override;
    IntfPtr<IXMLNode> FindNode(std::u16string_view name) override;
    int32_t IndexOfName(std::u16string_view name) override;
    int32_t DeleteNode(std::u16string_view name) override;
    IntfPtr<IXMLNodeEnumerator> GetEnumerator() override;

    // Direct access for the model.
    IXMLNode* At(size_t index) const { return FItems[index].get(); }
    size_t Count() const { return FItems.size(); }
    TXMLNode* Owner() const { return FOwner; }
    void ForgetOwner() { FOwner = nullptr; }
    // A child list clears the parent of an item it lets go of when that
    // parent is its owner.
    void SetIsChildList(bool value) { FIsChildList = value; }

protected:
    void* FindInterface(const TGUID& iid) override;
    void CheckIndex(int32_t index, size_t limit) const;
    void Released(IXMLNode* node);

    TXMLNode* FOwner;
    std::vector<IntfPtr<IXMLNode>> FItems;
    bool FIsChildList = false;
};

class TXMLNodeList : public TXMLCustomList, public IXMLNodeList {
public:
    using TXMLCustomList::TXMLCustomList;
    IntfPtr<IXMLNode> AddNode(IXMLNode* node) override;
    void Reset() override { FNextNode = 0; }
    IntfPtr<IXMLNode> NextNode() override;

protected:
    void* FindInterface(const TGUID& iid) override;

private:
    int32_t FNextNode = 0;
};

class TXMLNamedNodeMap : public TXMLCustomList, public IXMLNamedNodeMap {
public:
    using TXMLCustomList::TXMLCustomList;
    IntfPtr<IXMLNode> GetNamedItem(std::u16string_view name) override { return FindNode(name); }
    void SetNamedItem(IXMLNode* node) override;
    IntfPtr<IXMLNode> RemoveNamedItem(std::u16string_view name) override;

protected:
    void* FindInterface(const TGUID& iid) override;
};

// Walks a list from before its first item. It holds the list, so that an
// enumerator over a list nobody else keeps (GetElementsByTagName(...)->
// GetEnumerator()) stays valid.
class TXMLNodeListEnumerator : public TXMLInterfacedObject, public IXMLNodeEnumerator {
public:
    explicit TXMLNodeListEnumerator(IXMLCustomList* list) : FList(list) {}
    IntfPtr<IXMLNode> GetCurrent() override { return FList->GetItem(FPosition); }
    bool MoveNext() override;

private:
    int32_t FPosition = -1;
    IntfPtr<IXMLCustomList> FList;
};
