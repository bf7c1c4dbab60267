/*
 * Holds a list view's items with their sub-items and keeps the view informed of changes. Item
 * setters store a value and report it, but an item that is outside a list or being destroyed
 * reports nothing. Items enter and leave the list through AddItem and Remove, which update the
 * vector and call the view around it. When the view works with owner data the vector is bypassed:
 * the count is a stored number and one spare item stands for whichever row is asked for.
 * BeginUpdate and EndUpdate must be paired; between them sorting and redrawing are suspended.
 */
#include "ListItems.h"

#include "RKListView.h"

#include <QAbstractItemView>
#include <algorithm>
#include <cstring>

// ---- TSubItems

int TSubItems::Add(const QString& text)
{
    texts_.append(text);
    // texts_ and images_ run in parallel, so whatever adds or removes an entry in one must do the
    // same in the other. A new sub-item starts with image -1.
    images_.push_back(-1);
    Refresh(Count() - 1);
    return Count() - 1;
}

void TSubItems::Insert(int index, const QString& text)
{
    // An index out of range moves to the nearest end: with three sub-items, 10 inserts at 3 and -5
    // at 0.
    index = std::clamp(index, 0, Count());
    texts_.insert(index, text);
    images_.insert(images_.begin() + index, -1);
    Refresh(index);
}

void TSubItems::Put(int index, const QString& text)
{
    if (index < 0 || index >= Count() || texts_[index] == text)
        return;
    texts_[index] = text;
    Refresh(index);
}

void TSubItems::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    texts_.removeAt(index);
    images_.erase(images_.begin() + index);
    Refresh(index);
}

void TSubItems::Clear()
{
    if (texts_.isEmpty())
        return;
    texts_.clear();
    images_.clear();
    Refresh(0);
}

void TSubItems::SetImage(int index, int image)
{
    if (index < 0 || index >= Count() || images_[size_t(index)] == image)
        return;
    images_[size_t(index)] = image;
    owner_->Changed(ctImage);
}

void TSubItems::Assign(const TSubItems& other)
{
    texts_ = other.texts_;
    images_ = other.images_;
    Refresh(0);
}

void TSubItems::Refresh(int)
{
    owner_->Changed(ctText);
}

// ---- TRKListItem

TRKListItem::TRKListItem(TRKListItems* owner) : owner_(owner), subItems_(this) {}

TRKListItem::~TRKListItem()
{
    // Must be set before Remove calls the view: from here on Changed stays silent and Delete will
    // not destroy the item a second time.
    destroying_ = true;
    if (owner_ && inView_)
        owner_->Remove(this, false);
}

TRKCustomListView* TRKListItem::ListView() const
{
    return owner_ ? owner_->Owner() : nullptr;
}

int TRKListItem::GetIndex() const
{
    // Outside a list this is the last known position, which Remove leaves behind in cachedIndex_.
    if (!owner_ || !inView_)
        return cachedIndex_;
    return owner_->IndexOf(this);
}

QRect TRKListItem::DisplayRect(TDisplayCode code) const
{
    TRKCustomListView* view = ListView();
    return view && inView_ ? view->ItemRect(this, code) : QRect();
}

void TRKListItem::Changed(int what)
{
    TRKCustomListView* view = ListView();
    if (view && inView_ && !destroying_)
        view->ItemChanged(this, TItemChange(what));
}

void TRKListItem::SetCaption(const QString& text)
{
    if (caption_ == text)
        return;
    caption_ = text;
    Changed(ctText);
    // Comes after Changed, so the view knows the new text before it may reorder the items.
    if (TRKCustomListView* view = ListView(); view && inView_)
        view->SortIfNeeded(true, false);
}

void TRKListItem::SetData(intptr_t data)
{
    if (data_ == data)
        return;
    data_ = data;
    if (TRKCustomListView* view = ListView(); view && inView_)
        view->SortIfNeeded(false, true);
}

void TRKListItem::SetImageIndex(int index)
{
    // The exchange stores the new index and returns the old one in a single atomic step, so when
    // two threads set the same index only one of them reports a change.
    if (imageIndex_.exchange(index) != index)
        Changed(ctImage);
}

void TRKListItem::SetListImageIndex(int index)
{
    if (listImageIndex_ == index)
        return;
    listImageIndex_ = index;
    Changed(ctImage);
}

void TRKListItem::SetOverlayIndex(int index)
{
    if (overlayIndex_ == index)
        return;
    overlayIndex_ = index;
    Changed(ctImage);
}

void TRKListItem::SetStateIndex(int index)
{
    if (stateIndex_ == index)
        return;
    stateIndex_ = index;
    Changed(ctState);
}

void TRKListItem::SetIndent(int indent)
{
    if (indent_ == indent)
        return;
    indent_ = indent;
    Changed(ctText);
}

void TRKListItem::SetGroupID(int id)
{
    if (groupId_ == id)
        return;
    groupId_ = id;
    if (TRKCustomListView* view = ListView(); view && inView_)
        view->GroupsChanged();
}

void TRKListItem::SetShowCheckBox(bool on)
{
    if (showCheckBox_ == on)
        return;
    showCheckBox_ = on;
    Changed(ctState);
}

// The item keeps its check state itself, so an item without a check box
// image (state image 0) reads unchecked.
void TRKListItem::SetChecked(bool on)
{
    if (checked_ == on)
        return;
    checked_ = on;
    Changed(ctState);
}

int TRKListItem::DisplayImageIndex() const
{
    TRKCustomListView* view = ListView();
    // A list image index of -1 means none is set; the ordinary image index then serves these
    // styles too.
    if (view && view->ViewStyle() != rvsIcon && listImageIndex_ != -1)
        return listImageIndex_;
    return imageIndex_.load();
}

static uint32_t StateFlagBit(int flag)
{
    // The position in the table is the flag's number, so the order matters: flag 3 gives
    // LVIS_SELECTED. A number out of range gives 0, which GetState reads as off and SetState
    // ignores.
    static const uint32_t bits[] = {LVIS_CUT, LVIS_DROPHILITED, LVIS_FOCUSED, LVIS_SELECTED, LVIS_ACTIVATING};
    return flag >= 0 && flag < 5 ? bits[flag] : 0;
}

bool TRKListItem::GetState(int flag) const
{
    return ListView() && inView_ && (stateBits_ & StateFlagBit(flag)) != 0;
}

void TRKListItem::SetState(int flag, bool on)
{
    TRKCustomListView* view = ListView();
    const uint32_t bit = StateFlagBit(flag);
    if (!view || !inView_ || !bit)
        return;
    view->SetItemStateBits(this, bit, on);
}

void TRKListItem::MakeVisible(bool)
{
    if (TRKCustomListView* view = ListView(); view && inView_) {
        const int row = view->RowOf(this);
        if (row >= 0)
            view->ItemView()->scrollTo(view->ItemView()->model()->index(row, 0));
    }
}

void TRKListItem::Update()
{
    Changed(ctState);
}

void TRKListItem::Delete()
{
    // Lets code that runs during the item's destruction call Delete without a second delete.
    // Otherwise the object is gone when this returns.
    if (!destroying_)
        delete this;
}

bool TRKListItem::EditCaption()
{
    TRKCustomListView* view = ListView();
    return view && inView_ && view->EditItem(this);
}

void TRKListItem::CancelEdit()
{
    if (TRKCustomListView* view = ListView(); view && view->EditingItem() == this)
        view->CancelEdit();
}

void TRKListItem::Assign(const TRKListItem& source)
{
    // Only a hint: IndexOf checks it against the list, so a value that does not fit this item
    // costs a search but gives no wrong index.
    cachedIndex_ = source.cachedIndex_;
    SetCaption(source.caption_);
    SetData(source.data_);
    SetImageIndex(source.ImageIndex());
    SetIndent(source.indent_);
    SetOverlayIndex(source.overlayIndex_);
    SetStateIndex(source.stateIndex_);
    subItems_.Assign(source.subItems_);
    SetChecked(source.checked_);
    SetGroupID(source.groupId_);
}

// ---- TRKListItems

TRKListItems::TRKListItems(TRKCustomListView* view, bool ownsItems) : view_(view), ownsItems_(ownsItems) {}

TRKListItems::~TRKListItems()
{
    ++noNotify_;
    for (TRKListItem* item : items_) {
        // Cleared before the delete so that the item's destructor does not call Remove, which
        // would erase from the vector this loop is walking.
        item->inView_ = false;
        if (ownsItems_)
            delete item;
    }
    items_.clear();
}

int TRKListItems::Count() const
{
    if (view_ && view_->OwnerData())
        return ownerDataCount_;
    return int(items_.size());
}

void TRKListItems::SetCount(int count)
{
    // The count can be set only with owner data; otherwise it follows from the items held.
    if (!view_ || !view_->OwnerData() || count < 0 || count == ownerDataCount_)
        return;
    ownerDataCount_ = count;
    view_->ItemsReset();
}

TRKListItem* TRKListItems::AddItem(TRKListItem* item, int index)
{
    if (!item)
        item = view_ ? view_->CreateListItem() : new TRKListItem(this);
    item->owner_ = this;
    // A negative index or one past the end appends.
    if (index < 0 || index > int(items_.size()))
        index = int(items_.size());
    items_.insert(items_.begin() + index, item);
    item->inView_ = true;
    item->cachedIndex_ = index;
    // An item taken from another place may still carry these bits. Callers that want the selection
    // kept must set it again after the insertion, as Move and MoveSelected do.
    item->stateBits_ &= ~(LVIS_SELECTED | LVIS_FOCUSED | LVIS_DROPHILITED);
    if (view_)
        view_->ItemInserted(item, index);
    return item;
}

TRKListItem* TRKListItems::Item(int index) const
{
    if (view_ && view_->OwnerData()) {
        if (index < 0 || index >= ownerDataCount_)
            return nullptr;
        // The same object is returned for every row, so the next call overwrites it. Callers must
        // not keep the pointer or hold two rows at once.
        TRKListItem* spare = view_->spareItem_.get();
        // Set before the fetch, so the view can tell from the item which row to fill in.
        spare->cachedIndex_ = index;
        view_->OwnerDataFetch(spare);
        return spare;
    }
    if (index < 0 || index >= int(items_.size()))
        return nullptr;
    TRKListItem* item = items_[size_t(index)];
    item->cachedIndex_ = index;
    return item;
}

int TRKListItems::IndexOf(const TRKListItem* item) const
{
    if (!item)
        return -1;
    // The cached position counts only if the vector still has the item there. After an insertion
    // at 0, an item cached at 4 stands at 5; the test fails and the search below stores the new
    // position.
    const int cached = item->cachedIndex_;
    if (cached >= 0 && cached < int(items_.size()) && items_[size_t(cached)] == item)
        return cached;
    const auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end())
        return -1;
    item->cachedIndex_ = int(it - items_.begin());
    return item->cachedIndex_;
}

void TRKListItems::Delete(int index)
{
    // With owner data Item returns the view's spare item, which must not be deleted.
    if (TRKListItem* item = Item(index); item && !(view_ && view_->OwnerData()))
        item->Delete();
}

// Takes the item out of the list; free tells the view to let it go.
void TRKListItems::Remove(TRKListItem* item, bool free)
{
    const int index = IndexOf(item);
    if (index < 0)
        return;
    // Called while the item is still in the vector and its index holds; ItemRemoved follows once
    // it has gone.
    if (view_)
        view_->ItemRemoving(item, index);
    items_.erase(items_.begin() + index);
    item->inView_ = false;
    item->cachedIndex_ = index;
    if (view_)
        view_->ItemRemoved();
    // inView_ is already false, so the destructor will not call Remove again. The destroying_ test
    // covers the call that comes from the destructor itself.
    if (free && ownsItems_ && !item->destroying_)
        delete item;
}

void TRKListItems::Extract(TRKListItem* item)
{
    ++noNotify_;
    // The item is not deleted even if the list owns its items; keeping or deleting it is now up to
    // the caller.
    Remove(item, false);
    --noNotify_;
}

void TRKListItems::Clear()
{
    if (items_.empty())
        return;
    BeginUpdate();
    // Works from the back, so no erase has to shift the remaining items, and looks at the vector
    // afresh on each pass.
    while (!items_.empty()) {
        TRKListItem* item = items_.back();
        Remove(item, false);
        if (ownsItems_ && !item->destroying_)
            delete item;
    }
    EndUpdate();
}

void TRKListItems::BeginUpdate()
{
    // Calls may be nested: only the outermost saves the sort type, so an inner call cannot
    // overwrite it with stNone.
    if (updateCount_++ == 0 && view_) {
        savedSortType_ = view_->SortType();
        view_->sortType_ = stNone;
        view_->SetRedraw(false);
    }
}

void TRKListItems::EndUpdate()
{
    // A call without a matching BeginUpdate is ignored, and inner calls only count down.
    if (updateCount_ == 0 || --updateCount_ > 0 || !view_)
        return;
    finishing_ = true;
    // Restored through the setter while redrawing is still off; finishing_ is set for the length
    // of both calls.
    view_->SetSortType(TSortType(savedSortType_));
    view_->SetRedraw(true);
    finishing_ = false;
}

void TRKListItems::Move(int curIndex, int newIndex)
{
    if (curIndex == newIndex || !Item(curIndex))
        return;
    view_->SetRedraw(false);
    ++noNotify_;
    // Undoes the two settings above on every way out of the function, an exception included.
    struct Restore {
        TRKListItems* self;
        ~Restore()
        {
            --self->noNotify_;
            self->view_->SetRedraw(true);
        }
    } restore{this};
    TRKListItem* item = items_[size_t(curIndex)];
    // Read before the item is taken out, because AddItem clears the selection bit.
    const uint32_t bits = item->stateBits_;
    Remove(item, false);
    // The index is applied after the removal, so it is the item's final place: in A B C D, moving
    // 0 to 2 leaves B C D and then gives B C A D.
    newIndex = std::clamp(newIndex, 0, int(items_.size()));
    AddItem(item, newIndex);
    if (bits & LVIS_SELECTED)
        item->SetSelected(true);
}

void TRKListItems::MoveSelected(int index)
{
    if (!view_)
        return;
    // The selected items are gathered first, since clearing the selection and removing items would
    // upset the walk with GetNextItem.
    std::vector<TRKListItem*> moved;
    for (TRKListItem* item = view_->GetNextItem(nullptr, sdAll, 1u << isSelected); item;
         item = view_->GetNextItem(item, sdAll, 1u << isSelected))
        moved.push_back(item);
    BeginUpdate();
    ++noNotify_;
    struct Restore {
        TRKListItems* self;
        ~Restore()
        {
            --self->noNotify_;
            self->EndUpdate();
        }
    } restore{this};
    if (moved.empty())
        return;
    const bool append = index == -1 || index > int(items_.size()) - 1;
    const int target = index;
    // Each moved item that stands before the target shifts it down by one. In A B C D E with A and
    // C selected and index 3, index becomes 1; B D E remain and the result is B A C D E, with the
    // items just before D. target keeps the original index for the comparison.
    for (TRKListItem* item : moved)
        if (!append && IndexOf(item) < target)
            --index;
    view_->ClearSelection();
    for (TRKListItem* item : moved)
        Remove(item, false);
    if (append) {
        for (TRKListItem* item : moved)
            AddItem(item, -1);
    } else {
        // Inserting at one fixed index pushes earlier insertions back, so going in reverse keeps
        // the items in their order.
        for (auto it = moved.rbegin(); it != moved.rend(); ++it)
            AddItem(*it, index);
    }
    for (TRKListItem* item : moved)
        item->SetSelected(true);
}

void TRKListItems::Assign(const TRKListItems& source)
{
    BeginUpdate();
    Clear();
    // Adds a new item for each source item and copies into it, so the two lists share no items.
    for (TRKListItem* item : source.items_)
        Add()->Assign(*item);
    EndUpdate();
}

void TRKListItems::Sort(const std::function<bool(TRKListItem*, TRKListItem*)>& less)
{
    // Items that compare equal keep their order. less must be a strict ordering, false for two
    // equal items.
    std::stable_sort(items_.begin(), items_.end(), less);
    // Refreshes the cached positions so that IndexOf finds each item at once after the reordering.
    for (size_t i = 0; i < items_.size(); ++i)
        items_[i]->cachedIndex_ = int(i);
    if (view_)
        view_->ItemsReset();
}
