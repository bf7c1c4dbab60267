/*
 * Wraps a QComboBox in a VCL-style control, turning its popup and selection activity into the
 * combo events. The QComboBox holds the only copy of the items; the string list classes reach
 * through the control to it and keep just the state of an update bracket. User choices come in
 * through the activated signal and end in OnSelect or OnChange, while selections made by code go
 * through SelectQuietly and raise neither. Opening and closing the list come back through two
 * callbacks of the wrapped widget, which also maintain the dropped-down flag. While the control is
 * loading, the index is only stored, and Loaded applies it.
 */
#include "RKCustomCombo.h"

#include "RKLists.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <algorithm>

using namespace vcl;

namespace {

// The role under which an item's object pointer is kept, apart from Qt::UserRole, the default role
// for item data.
constexpr int kObjectRole = Qt::UserRole + 1;

void CheckIndex(int index, int count)
{
    if (index < 0 || index >= count)
        TList::Error("List index out of bounds (%d)", index);
}

} // namespace

// ---- the wrapped widget ---------------------------------------------------------

void TComboWidget::showPopup()
{
    // Told before the popup opens, so an OnDropDown handler can still fill the list and the row
    // limit is set by the time Qt sizes it.
    if (ListShown)
        ListShown();
    QComboBox::showPopup();
}

void TComboWidget::hidePopup()
{
    QComboBox::hidePopup();
    if (ListHidden)
        ListHidden();
}

// ---- item lists -----------------------------------------------------------------

int TRKCustomComboBoxStrings::Count() const
{
    return combo_->combo_->count();
}

QString TRKCustomComboBoxStrings::Get(int index) const
{
    return combo_->combo_->itemText(index);
}

void* TRKCustomComboBoxStrings::Objects(int index) const
{
    CheckIndex(index, Count());
    // An item that never got an object holds an empty QVariant, which reads back as a null
    // pointer.
    return combo_->combo_->itemData(index, kObjectRole).value<void*>();
}

void TRKCustomComboBoxStrings::SetObject(int index, void* object)
{
    CheckIndex(index, Count());
    combo_->combo_->setItemData(index, QVariant::fromValue(object), kObjectRole);
}

void TRKCustomComboBoxStrings::Clear()
{
    // Read before clearing, since QComboBox::clear empties the edit field too. Without an edit
    // field the shown text belongs to the selected item and goes with it.
    const QString text = combo_->ComboText();
    combo_->combo_->clear();
    if (combo_->combo_->isEditable())
        combo_->combo_->setEditText(text);
    combo_->combo_->update();
}

void TRKCustomComboBoxStrings::Delete(int index)
{
    CheckIndex(index, Count());
    combo_->combo_->removeItem(index);
}

int TRKCustomComboBoxStrings::IndexOf(const QString& text) const
{
    for (int i = 0; i < Count(); ++i)
        if (Get(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QStringList TRKCustomComboBoxStrings::ToStringList() const
{
    QStringList list;
    for (int i = 0; i < Count(); ++i)
        list << Get(i);
    return list;
}

void TRKCustomComboBoxStrings::BeginUpdate()
{
    // Brackets nest: only the outermost one saves the index and stops painting.
    if (updating_++ == 0) {
        savedIndex_ = combo_->ItemIndex();
        combo_->combo_->setUpdatesEnabled(false);
    }
}

void TRKCustomComboBoxStrings::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate does nothing, and inner ones only count down.
    if (updating_ == 0 || --updating_ > 0)
        return;
    combo_->combo_->setUpdatesEnabled(true);
    // What is restored is the position, not the item. If the list has become shorter than that,
    // SelectQuietly selects nothing.
    if (combo_->ItemIndex() != savedIndex_)
        combo_->SelectQuietly(savedIndex_);
    combo_->combo_->update();
}

int TRKComboBoxStrings::Add(const QString& text, void* object)
{
    int at = Count();
    if (combo_->Sorted()) {
        at = 0;
        // Passes equal texts too, so duplicates stay in the order they were added. Adding "B" to
        // "a", "b", "c" gives index 2. The search relies on the list being in order already.
        while (at < Count() && Get(at).compare(text, Qt::CaseInsensitive) <= 0)
            ++at;
    }
    combo_->InsertItem(at, text);
    if (object)
        SetObject(at, object);
    return at;
}

void TRKComboBoxStrings::AddStrings(const QStringList& texts)
{
    BeginUpdate();
    for (const QString& t : texts)
        Add(t);
    EndUpdate();
}

void TRKComboBoxStrings::Insert(int index, const QString& text)
{
    // An index equal to Count is allowed and appends.
    if (index < 0 || index > Count())
        TList::Error("List index out of bounds (%d)", index);
    combo_->InsertItem(index, text);
}

// ---- the combo base -------------------------------------------------------------

TRKCustomCombo::TRKCustomCombo(TComponent* owner) : TRKCustomCombo(owner, nullptr) {}

TRKCustomCombo::TRKCustomCombo(TComponent* owner, TComboWidget* widget)
    : TWinControl(owner), combo_(widget ? widget : new TComboWidget(nullptr)),
      items_(std::make_unique<TRKComboBoxStrings>(this))
{
    // The control becomes the Qt parent and so owns the widget, whether it was passed in or made
    // here.
    combo_->setParent(this);
    // Keeps Qt from adding typed text to the items when Enter is pressed in an editable combo.
    combo_->setInsertPolicy(QComboBox::NoInsert);
    combo_->setMaxVisibleItems(dropDownCount_);
    combo_->ListShown = [this] { ListShown(); };
    combo_->ListHidden = [this] { ListHidden(); };
    // QComboBox emits activated for choices by the user only, so setting the index from code does
    // not reach ItemChosen.
    QObject::connect(combo_, &QComboBox::activated, this, [this](int index) { ItemChosen(index); });
    setFocusProxy(combo_);
    setFocusPolicy(Qt::ClickFocus);  // a click focuses the combo
    SetTabStop(true);
    SetParentColor(false);
    SetColor(clWindow);
    SetBounds(0, 0, 145, 25);
    combo_->show();
}

TRKCustomCombo::~TRKCustomCombo()
{
    // The widget is a child and outlives this body; the base destructor deletes it after the
    // members here are gone. A late popup call must not reach them.
    combo_->ListShown = nullptr;
    combo_->ListHidden = nullptr;
}

void TRKCustomCombo::resizeEvent(QResizeEvent* e)
{
    TWinControl::resizeEvent(e);
    PlaceWidget();
}

void TRKCustomCombo::PlaceWidget()
{
    combo_->setGeometry(WidgetRect());
}

int TRKCustomCombo::ItemIndex() const
{
    if (Loading())
        return loadingIndex_;
    return combo_->currentIndex();
}

void TRKCustomCombo::SetItemIndex(int index)
{
    if (Loading()) {
        loadingIndex_ = index;
        return;
    }
    if (index != ItemIndex())
        SelectQuietly(index);
    // Stored even when the selection did not change, so that the end of a running bracket brings
    // back this index and not the one from its start.
    items_->savedIndex_ = index;
}

void TRKCustomCombo::SelectQuietly(int index)
{
    if (index < 0 || index >= combo_->count())
        index = -1;
    // Setting the index to -1 empties the edit field, so the typed text is put back afterwards.
    if (index < 0 && combo_->isEditable()) {
        const QString text = combo_->currentText();
        combo_->setCurrentIndex(-1);
        combo_->setEditText(text);
    } else {
        combo_->setCurrentIndex(index);
    }
}

void TRKCustomCombo::Loaded()
{
    // The base goes first: as long as Loading() holds, SetItemIndex would merely store the index
    // again.
    TWinControl::Loaded();
    if (loadingIndex_ != -1)
        SetItemIndex(loadingIndex_);
}

void TRKCustomCombo::SetItemHeight(int height)
{
    if (height > 0 && height != itemHeight_) {
        itemHeight_ = height;
        combo_->update();
    }
}

void TRKCustomCombo::SetDropDownCount(int count)
{
    dropDownCount_ = count;
    combo_->setMaxVisibleItems(std::max(1, count));
}

void TRKCustomCombo::SetMaxLength(int length)
{
    maxLength_ = std::max(0, length);
    // Zero means no limit and is turned into 32767, the default of QLineEdit. Without an edit
    // field the length is only remembered.
    if (QLineEdit* edit = combo_->lineEdit())
        edit->setMaxLength(maxLength_ > 0 ? maxLength_ : 32767);
}

void TRKCustomCombo::SetDroppedDown(bool on)
{
    if (on == droppedDown_)
        return;
    // The flag is not set here; ListShown and ListHidden do that when the widget calls back.
    if (on)
        combo_->showPopup();
    else
        combo_->hidePopup();
    combo_->update();
}

void TRKCustomCombo::SetSorted(bool on)
{
    sorted_ = on;
    if (!on || combo_->count() < 2)
        return;
    struct Entry {
        QString text;
        QVariant object;
        bool selected;
    };
    std::vector<Entry> entries;
    const int selected = combo_->currentIndex();
    for (int i = 0; i < combo_->count(); ++i)
        entries.push_back({combo_->itemText(i), combo_->itemData(i, kObjectRole), i == selected});
    // Sorts copies that carry text, object and selected mark together. The mark lets the selection
    // follow its own item even among equal texts: with "b", "A" and "b" selected, newIndex becomes
    // 1.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.text.compare(b.text, Qt::CaseInsensitive) < 0;
    });
    const QString text = ComboText();
    const QSignalBlocker block(combo_);
    combo_->clear();
    int newIndex = -1;
    for (size_t i = 0; i < entries.size(); ++i) {
        combo_->addItem(entries[i].text);
        combo_->setItemData(int(i), entries[i].object, kObjectRole);
        if (entries[i].selected)
            newIndex = int(i);
    }
    // Needed even for -1, because adding to the emptied combo has made Qt select the first item.
    SelectQuietly(newIndex);
    if (combo_->isEditable())
        combo_->setEditText(text);
}

// A new item leaves the selection as it was: no item selected stays so
// (the widget would select the first item of an empty list).
void TRKCustomCombo::InsertItem(int index, const QString& text)
{
    const int selected = combo_->currentIndex();
    const QString shown = combo_->currentText();
    combo_->insertItem(index, text);
    if (selected < 0 && combo_->currentIndex() >= 0) {
        combo_->setCurrentIndex(-1);
        if (combo_->isEditable())
            combo_->setEditText(shown);
    }
}

QString TRKCustomCombo::ComboText() const
{
    return combo_->currentText();
}

void TRKCustomCombo::SetComboText(const QString& text)
{
    if (combo_->isEditable())
        combo_->setEditText(text);
    else
        SelectQuietly(items_->IndexOf(text));
    combo_->update();
}

void TRKCustomCombo::AddItem(const QString& text, void* object)
{
    items_->Add(text, object);
}

void TRKCustomCombo::Clear()
{
    SetComboText(QString());
    combo_->clear();
    if (combo_->isEditable())
        combo_->clearEditText();
    // Keeps a running bracket from selecting an old index again among items added later.
    items_->savedIndex_ = -1;
}

void TRKCustomCombo::CopySelection(TRKCustomCombo* destination)
{
    const int i = ItemIndex();
    if (destination && i >= 0)
        destination->AddItem(items_->Get(i), items_->Objects(i));
}

void TRKCustomCombo::DeleteSelected()
{
    const int i = ItemIndex();
    if (i >= 0)
        items_->Delete(i);
}

void TRKCustomCombo::SelectAll()
{
    if (QLineEdit* edit = combo_->lineEdit())
        edit->selectAll();
}

bool TRKCustomCombo::ComboFocused() const
{
    const QWidget* f = QApplication::focusWidget();
    // The focus proxy passes the focus to the wrapped combo, so the focused widget is normally a
    // descendant and not the control itself.
    return f && (f == this || isAncestorOf(f));
}

void TRKCustomCombo::Change()
{
    if (OnChange)
        OnChange(this);
}

void TRKCustomCombo::Select()
{
    // OnSelect takes the place of OnChange: with a handler set, Change is not called from here.
    if (OnSelect)
        OnSelect(this);
    else
        Change();
}

void TRKCustomCombo::DropDown()
{
    if (OnDropDown)
        OnDropDown(this);
}

void TRKCustomCombo::CloseUp()
{
    if (OnCloseUp)
        OnCloseUp(this);
}

void TRKCustomCombo::ItemChosen(int index)
{
    if (index < 0)
        return;
    Click();
    Select();
}

void TRKCustomCombo::ListShown()
{
    droppedDown_ = true;
    DropDown();
    // Counted after DropDown, as the handler may have changed the items. With a limit of 8, three
    // items give 3 rows and an empty list gives 1.
    combo_->setMaxVisibleItems(std::max(1, std::min(dropDownCount_, std::max(1, combo_->count()))));
}

void TRKCustomCombo::ListHidden()
{
    // Qt may call hidePopup when no list is open; the flag makes OnCloseUp run once per opening.
    if (!droppedDown_)
        return;
    droppedDown_ = false;
    CloseUp();
}
