// The rows of a list view: TRKListItem with its sub-items (TSubItems) and the
// item collection TRKListItems, which also reads and writes the stored item
// stream ("ItemData").
#pragma once
#include "ListViewTypes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <vector>

class TRKListItems;
namespace listview { class TLVSelectionModel; }

// A row's further column texts, each with an image index (-1 for none).
class TSubItems {
public:
    explicit TSubItems(TRKListItem* owner) : owner_(owner) {}
    int Count() const { return int(texts_.size()); }
    QString operator[](int index) const { return Strings(index); }
    QString Strings(int index) const { return texts_.value(index); }
    int Add(const QString& text);
    void Insert(int index, const QString& text);
    void Put(int index, const QString& text);
    void Delete(int index);
    void Clear();
    int Image(int index) const { return index >= 0 && index < int(images_.size()) ? images_[size_t(index)] : -1; }
    void SetImage(int index, int image);
    const QStringList& Texts() const { return texts_; }
    void Assign(const TSubItems& other);

private:
    void Refresh(int first);
    TRKListItem* owner_;
    QStringList texts_;
    std::vector<int> images_;
};

class TRKListItem {
public:
    explicit TRKListItem(TRKListItems* owner);
    virtual ~TRKListItem();
    TRKListItem(const TRKListItem&) = delete;
    TRKListItem& operator=(const TRKListItem&) = delete;

    TRKListItems* Owner() const { return owner_; }
    TRKCustomListView* ListView() const;
    TSubItems& SubItems() { return subItems_; }
    const TSubItems& SubItems() const { return subItems_; }

    virtual int GetStateIndex() const { return stateIndex_; }
    virtual int GetIndex() const;
    virtual QRect DisplayRect(TDisplayCode code) const;
    int Index() const { return GetIndex(); }

    QString Caption() const { return caption_; }
    void SetCaption(const QString& text);
    intptr_t Data() const { return data_; }
    void SetData(intptr_t data);
    int ImageIndex() const { return imageIndex_.load(); }
    void SetImageIndex(int index);
    // Stores the image index only (safe from a worker thread; the view repaints later).
    void SetImageIndexQuiet(int index) { imageIndex_.exchange(index); }
    int ListImageIndex() const { return listImageIndex_; }
    void SetListImageIndex(int index);
    int OverlayIndex() const { return overlayIndex_; }
    void SetOverlayIndex(int index);
    int StateIndex() const { return stateIndex_; }
    void SetStateIndex(int index);
    int Indent() const { return indent_; }
    void SetIndent(int indent);
    int GroupID() const { return groupId_; }
    void SetGroupID(int id);
    bool ShowCheckBox() const { return showCheckBox_; }
    void SetShowCheckBox(bool on);
    bool Checked() const { return checked_; }
    void SetChecked(bool on);
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }
    int SubItemImages(int index) const { return subItems_.Image(index); }
    void SetSubItemImages(int index, int image) { subItems_.SetImage(index, image); }
    int DisplayImageIndex() const;

    // One state flag: 0 cut, 1 drop-highlighted, 2 focused, 3 selected, 4 activating.
    bool GetState(int flag) const;
    void SetState(int flag, bool on);
    bool Selected() const { return GetState(3); }
    void SetSelected(bool on) { SetState(3, on); }
    bool Focused() const { return GetState(2); }
    void SetFocused(bool on) { SetState(2, on); }
    bool Cut() const { return GetState(0); }
    void SetCut(bool on) { SetState(0, on); }
    bool DropTarget() const { return GetState(1); }
    void SetDropTarget(bool on) { SetState(1, on); }

    void MakeVisible(bool partialOK);
    void Update();
    void Delete();
    // Starts editing the caption in the view.
    bool EditCaption();
    void CancelEdit();
    void Assign(const TRKListItem& source);

    // The window state bits (LVIS_*); kept by the item.
    uint32_t StateBits() const { return stateBits_; }

private:
    friend class TRKListItems;
    friend class TSubItems;
    friend class TRKCustomListView;
    friend class listview::TLVSelectionModel;
    void Changed(int what);

    TRKListItems* owner_;
    TSubItems subItems_;
    intptr_t data_ = 0;
    mutable int cachedIndex_ = -1;
    std::atomic<int> imageIndex_{-1};
    int listImageIndex_ = -1;
    int overlayIndex_ = -1;
    int stateIndex_ = -1;
    int indent_ = 0;
    QString caption_;
    bool destroying_ = false;
    bool deleted_ = false;
    bool checked_ = false;
    int groupId_ = 0;
    bool showCheckBox_ = true;
    int tag_ = 0;
    uint32_t stateBits_ = 0;
    bool inView_ = false;
};

class TRKListItems {
public:
    TRKListItems(TRKCustomListView* view, bool ownsItems);
    virtual ~TRKListItems();
    TRKListItems(const TRKListItems&) = delete;
    TRKListItems& operator=(const TRKListItems&) = delete;

    TRKCustomListView* Owner() const { return view_; }
    TRKListItem* Add() { return AddItem(nullptr, -1); }
    TRKListItem* AddItem(TRKListItem* item, int index);
    TRKListItem* Insert(int index) { return AddItem(nullptr, index); }
    int Count() const;
    // Owner-data views: the number of rows the view shows.
    void SetCount(int count);
    TRKListItem* Item(int index) const;
    TRKListItem* operator[](int index) const { return Item(index); }
    int IndexOf(const TRKListItem* item) const;
    void Delete(int index);
    // Takes the item out of the view; the object survives (the caller owns it).
    void Extract(TRKListItem* item);
    void Clear();
    void Move(int curIndex, int newIndex);
    void MoveSelected(int index);
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }
    bool Finishing() const { return finishing_; }
    void Assign(const TRKListItems& source);
    bool NotificationsSuppressed() const { return noNotify_ > 0; }

    // The stored item stream: the current format is written; both the
    // current and the first version are read. A stream that cannot be read
    // leaves the collection empty.
    QByteArray WriteItemData() const;
    bool ReadItemData(const QByteArray& bytes);
    // The oldest stored form ("Data"): 8-bit texts.
    bool ReadOldData(const QByteArray& bytes);

    const std::vector<TRKListItem*>& List() const { return items_; }

private:
    friend class TRKListItem;
    friend class TRKCustomListView;
    void Remove(TRKListItem* item, bool free);
    void Sort(const std::function<bool(TRKListItem*, TRKListItem*)>& less);

    TRKCustomListView* view_;
    bool ownsItems_;
    std::vector<TRKListItem*> items_;
    int ownerDataCount_ = 0;
    int updateCount_ = 0;
    int noNotify_ = 0;
    bool finishing_ = false;
    int savedSortType_ = stNone;
};
