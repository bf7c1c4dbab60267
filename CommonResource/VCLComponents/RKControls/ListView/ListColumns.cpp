/*
 * Stores the settings of a report view's columns and passes changes on to the list view. A value
 * setter does nothing if the value is unchanged; otherwise it stores it and calls the view, which
 * it reaches through the column's collection, and without a view it just stores. Each column also
 * carries an order tag, its place in the header, which the column destructor and the collection's
 * Move keep in step. The icon options object holds no options of its own: it reads them from the
 * view and hands back a changed copy.
 */
#include "ListColumns.h"

#include "RKListView.h"

TRKListColumn::TRKListColumn(vcl::TCollection* collection) : vcl::TCollectionItem(collection)
{
    // The collection already counts the new column here, so the first column gets 0 and the third
    // gets 2.
    orderTag_ = collection ? collection->Count() - 1 : 0;
}

TRKListColumn::~TRKListColumn()
{
    TRKCustomListView* view = ListView();
    vcl::TCollection* c = Collection();
    if (!view || !c)
        return;
    // The collection tells the view once this column has left it.
    for (int i = 0; i < c->Count(); ++i) {
        auto* other = static_cast<TRKListColumn*>(c->Items(i));
        // Closes the gap in the order tags: with tags 0, 1, 2 and 3, deleting the column at 1
        // turns 2 and 3 into 1 and 2.
        if (other != this && other->orderTag_ > orderTag_)
            --other->orderTag_;
    }
}

TRKListColumns* TRKListColumn::Columns() const
{
    return static_cast<TRKListColumns*>(Collection());
}

TRKCustomListView* TRKListColumn::ListView() const
{
    return Columns() ? Columns()->Owner() : nullptr;
}

void TRKListColumn::Announce()
{
    if (TRKCustomListView* view = ListView())
        view->ColumnChanged(this);
}

void TRKListColumn::SetAlignment(int a)
{
    if (alignment_ == a)
        return;
    alignment_ = a;
    Announce();
}

void TRKListColumn::SetAutoSize(bool on)
{
    if (autoSize_ == on)
        return;
    autoSize_ = on;
    if (TRKCustomListView* view = ListView())
        view->ResizeAutoSizeColumns();
    Announce();
}

void TRKListColumn::SetCaption(const QString& text)
{
    if (caption_ == text)
        return;
    caption_ = text;
    Announce();
}

void TRKListColumn::SetImageIndex(int index)
{
    if (imageIndex_ == index)
        return;
    imageIndex_ = index;
    Announce();
}

void TRKListColumn::SetMaxWidth(int w)
{
    if (maxWidth_ == w)
        return;
    maxWidth_ = w;
    Announce();
}

void TRKListColumn::SetMinWidth(int w)
{
    if (minWidth_ == w)
        return;
    minWidth_ = w;
    Announce();
}

int TRKListColumn::Width() const
{
    // A negative width_ is an automatic code, so the last real width is returned: after
    // SetWidth(80) and SetWidth(-1) this still gives 80 as long as realWidth_ is unchanged.
    return width_ < 0 ? realWidth_ : width_;
}

void TRKListColumn::SetWidth(int w)
{
    // Only pixel widths are clamped; the negative codes pass through. A maximum of 0 means no
    // upper limit: with minimum 20 and maximum 0, 500 stays 500 and 10 becomes 20.
    if (w >= 0) {
        if (w < minWidth_)
            w = minWidth_;
        else if (maxWidth_ > 0 && w > maxWidth_)
            w = maxWidth_;
    }
    if (w == width_)
        return;
    width_ = w;
    if (w >= 0)
        realWidth_ = w;
    Announce();
}

void TRKListColumn::SetSortMark(TRKColumnSortStyle mark)
{
    if (sortMark_ == mark)
        return;
    sortMark_ = mark;
    if (TRKCustomListView* view = ListView()) {
        view->ColumnChanged(this);
        view->ColumnSortMarkChanged(this);
    }
}

void TRKListColumn::SetIndex(int index)
{
    // Goes through the collection's Move, not the base class, so that the order tags are
    // renumbered and the view is told.
    if (index == Index() || !Columns())
        return;
    Columns()->Move(Index(), index);
}

QString TRKListColumn::DisplayName() const
{
    return caption_.isEmpty() ? QStringLiteral("TRKListColumn") : caption_;
}

void TRKListColumn::Assign(const TRKListColumn& source)
{
    SetAlignment(source.alignment_);
    SetAutoSize(source.autoSize_);
    SetCaption(source.caption_);
    SetImageIndex(source.imageIndex_);
    // The limits are copied before the width because SetWidth clamps to the limits in force: an
    // old maximum of 40 would cut a copied width of 100.
    SetMaxWidth(source.maxWidth_);
    SetMinWidth(source.minWidth_);
    SetWidth(source.width_);
}

TRKListColumns::TRKListColumns(TRKCustomListView* view)
    : vcl::TCollection(vcl::TCollection::Of<TRKListColumn>(), nullptr), view_(view)
{
}

void TRKListColumns::ClearSortMarks(TRKListColumn* except)
{
    // Null for except clears every column. Columns without a mark return early from SetSortMark,
    // so the view hears only of real changes.
    for (int i = 0; i < Count(); ++i)
        if (Items(i) != except)
            Items(i)->SetSortMark(smsNone);
}

void TRKListColumns::Update(TRKListColumn* column)
{
    if (!view_)
        return;
    if (column)
        view_->ColumnChanged(column);
    else
        view_->ColumnsChanged();
}

// Collection order is the header's order: the order tags follow.
void TRKListColumns::Move(int from, int to)
{
    if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to)
        return;
    // The base class's SetIndex is named explicitly; the column's own SetIndex would call Move
    // again.
    Items(from)->vcl::TCollectionItem::SetIndex(to);
    for (int i = 0; i < Count(); ++i)
        Items(i)->orderTag_ = i;
    if (view_)
        view_->ColumnsChanged();
}

// ---- icon options

TRKIconOptionsProperties::TRKIconOptionsProperties(TRKCustomListView* view) : QObject(view), view_(view) {}

template <class T>
void TRKIconOptionsProperties::Set(T TRKIconOptions::*field, T value)
{
    // Changes one field in a copy of the options and sets the whole copy, so the other options
    // keep their values and the view gets the change through its own setter.
    TRKIconOptions o = view_->IconOptions();
    o.*field = value;
    view_->SetIconOptions(o);
}

TRKIconOptionsProperties::Arrangement TRKIconOptionsProperties::GetArrangement() const
{
    return Arrangement(view_->IconOptions().Arrangement);
}

void TRKIconOptionsProperties::SetArrangement(Arrangement a)
{
    Set(&TRKIconOptions::Arrangement, TIconArrangement(a));
}

bool TRKIconOptionsProperties::AutoArrange() const
{
    return view_->IconOptions().AutoArrange;
}

void TRKIconOptionsProperties::SetAutoArrange(bool on)
{
    Set(&TRKIconOptions::AutoArrange, on);
}

bool TRKIconOptionsProperties::WrapText() const
{
    return view_->IconOptions().WrapText;
}

void TRKIconOptionsProperties::SetWrapText(bool on)
{
    Set(&TRKIconOptions::WrapText, on);
}
