// The base of the skinned combo box: a windowed control that wraps a
// QComboBox filling its client area (the focus goes to it), with its item
// list and the combo events. The shared routines recognise it: like an
// edit, it takes the window colour while enabled and its parent's colour
// while disabled.
//
// Different from a plain combo box: the selected index survives a
// BeginUpdate / EndUpdate bracket of the item list, and the base keeps no
// canvas of its own.
#pragma once
#include "Controls.h"

#include <QComboBox>
#include <functional>
#include <memory>

class TRKCustomCombo;

// The wrapped combo widget: tells its owner when its list opens and closes.
class TComboWidget : public QComboBox {
public:
    explicit TComboWidget(QWidget* parent) : QComboBox(parent) {}
    std::function<void()> ListShown;
    std::function<void()> ListHidden;
    void showPopup() override;
    void hidePopup() override;
};

// The item list of a combo, kept in its QComboBox. Objects are opaque
// pointers stored beside the texts.
class TRKCustomComboBoxStrings {
public:
    explicit TRKCustomComboBoxStrings(TRKCustomCombo* combo) : combo_(combo) {}
    virtual ~TRKCustomComboBoxStrings() = default;

    int Count() const;
    QString Get(int index) const;   // "" outside the list
    QString operator[](int index) const { return Get(index); }
    // Raises EListError "List index out of bounds (%d)" outside 0..Count-1.
    void* Objects(int index) const;
    void SetObject(int index, void* object);
    // Keeps the combo's text.
    void Clear();
    void Delete(int index);
    // Exact, case-insensitive; -1 when none.
    int IndexOf(const QString& text) const;
    QStringList ToStringList() const;
    // The combo's selected index is kept over the bracket; painting waits
    // for its end.
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return updating_; }

protected:
    TRKCustomCombo* combo_;

private:
    friend class TRKCustomCombo;

// The wrapped combo widget: tells its owner when its list opens and closes.
class TComboWidget : public QComboBox {
public:
    explicit TComboWidget(QWidget* parent) : QComboBox(parent) {}
    std::function<void()> ListShown;
    std::function<void()> ListHidden;
    void showPopup() override;
    void hidePopup() override;
};
    int savedIndex_ = -1;
    int updating_ = 0;
};

class TRKComboBoxStrings : public TRKCustomComboBoxStrings {
public:
    using TRKCustomComboBoxStrings::TRKCustomComboBoxStrings;
    // At the end, or at its sorted place in a sorted combo; the index it got.
    int Add(const QString& text, void* object = nullptr);
    void AddStrings(const QStringList& texts);
    // Raises EListError outside 0..Count.
    void Insert(int index, const QString& text);
};

class TRKCustomCombo : public vcl::TWinControl {
public:
    explicit TRKCustomCombo(vcl::TComponent* owner);
    ~TRKCustomCombo() override;

    TComboWidget* ComboWidget() const { return combo_; }
    TRKComboBoxStrings& Items() { return *items_; }

    int ItemIndex() const;
    // While loading only remembered; otherwise selects (the text follows)
    // and becomes the index a running update bracket restores.
    void SetItemIndex(int index);
    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int height);
    int DropDownCount() const { return dropDownCount_; }
    void SetDropDownCount(int count);
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int length);
    bool DroppedDown() const { return droppedDown_; }
    void SetDroppedDown(bool on);
    bool Sorted() const { return sorted_; }

    // The text shown: the edit's text, or the selected item's.
    QString ComboText() const;
    void SetComboText(const QString& text);

    void AddItem(const QString& text, void* object);
    // Text emptied, items cleared, no item selected.
    void Clear();
    void ClearSelection() { SetItemIndex(-1); }
    void CopySelection(TRKCustomCombo* destination);
    void DeleteSelected();
    int GetCount() const { return items_->Count(); }
    void SelectAll();
    // The focus lies on the control or inside it.
    bool ComboFocused() const;

    vcl::TNotifyEvent OnChange;
    vcl::TNotifyEvent OnSelect;
    vcl::TNotifyEvent OnDropDown;
    vcl::TNotifyEvent OnCloseUp;

    void Loaded() override;

protected:
    // The derived class gives the QComboBox it draws; the base makes a
    // plain one otherwise.
    TRKCustomCombo(vcl::TComponent* owner, TComboWidget* widget);
    virtual void Change();
    virtual void Select();
    virtual void DropDown();
    virtual void CloseUp();
    // The user chose an item from the list.
    virtual void ItemChosen(int index);
    void SetSorted(bool on);
    // Selects without telling anyone; the edit text stays for index -1.
    void SelectQuietly(int index);
    void InsertItem(int index, const QString& text);
    void ListShown();
    void ListHidden();
    void resizeEvent(QResizeEvent* e) override;
    // Where the QComboBox lies in the control.
    virtual QRect WidgetRect() const { return rect(); }
    void PlaceWidget();

private:
    TComboWidget* combo_;
    std::unique_ptr<TRKComboBoxStrings> items_;
    int itemHeight_ = 16;
    int dropDownCount_ = 8;
    int maxLength_ = 0;
    int loadingIndex_ = -1;
    bool droppedDown_ = false;
    bool sorted_ = false;
    bool selecting_ = false;
    friend class TRKCustomComboBoxStrings;
    friend class TRKComboBoxStrings;
};
