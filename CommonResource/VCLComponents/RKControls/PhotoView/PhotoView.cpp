/*
 * Shows a photo list as list view rows, one row for each photo item, tied by the row's photo
 * pointer and the rows_ map. Changes run both ways: the photo list reports added, removed and
 * moved items, which change the rows, while rows that are deleted, sorted or renamed in the view
 * change the photo items. Painting asks for a picture, which queues a thumbnail request; the
 * loader's result later repaints the row. Setters that alter how thumbnails look stop the loader
 * or rebuild, and those that alter the box also renew the layout sizes.
 */
#include "PhotoView.h"

#include "Messages.h"

#include <QAbstractItemView>
#include <QListView>
#include <QMimeData>
#include <QPainter>
#include <QShowEvent>

using namespace vcl;

namespace {

// What the thumbnail style adds to the box between two items' origins.
constexpr QSize kThumbSpacing(17, 34);

} // namespace

TRKCustomPhotoView::TRKCustomPhotoView(TComponent* owner) : TRKCustomListView(owner)
{
    photos_ = std::make_unique<TRKPhotoList>(this);
    SetBorderSelect(true);
    SetHideSelection(false);
    SetDoubleBuffered(true);
    SetInsertMarkColor(vcl::clRed);
    TRKIconOptions options = IconOptions();
    options.AutoArrange = true;
    SetIconOptions(options);
    SetHandler(CM_VISIBLECHANGED, [this](Message& m) {
        Inherited(m);
        if (OnShowHide)
            OnShowHide(this);
    });
    SetHandler(CM_COLORCHANGED, [this](Message& m) {
        Inherited(m);
        Viewport()->update();
    });
    // The qualified call sets the base's style alone, without the captions and the rebuild that
    // this class's SetViewStyle adds.
    TRKCustomListView::SetViewStyle(rvsIcon);
    UpdateViewStyles();
    UpdateDragEnabled();
}

// The view's window comes into being as it is first shown: OnGetDropTarget
// may then hand a drop target of its own.
void TRKCustomPhotoView::showEvent(QShowEvent* e)
{
    TRKCustomListView::showEvent(e);
    if (dropTargetAsked_)
        return;
    // Set before the question, so the handler is asked once, whatever it answers.
    dropTargetAsked_ = true;
    QObject* target = nullptr;
    // A target counts only when the handler returns 0 and sets it. It is installed as an event
    // filter, which does not take ownership of it.
    if (!OnGetDropTarget || OnGetDropTarget(this, nullptr, target) != 0 || !target)
        return;
    for (QAbstractItemView* v : ItemViews())
        v->viewport()->installEventFilter(target);
}

TRKCustomPhotoView::~TRKCustomPhotoView()
{
    // The loader stops first, so that no result reaches a view being taken apart. The rows then
    // forget their photos, which are freed below, and PhotoRowGone has nothing left to do for
    // them.
    photos_->StopLoader();
    for (auto& [photo, row] : rows_)
        row->photo_ = nullptr;
    rows_.clear();
    photos_.reset();
}

// ---- rows and photo items

TRKPhotoItem* TRKCustomPhotoView::PhotoOf(const TRKListItem* row) const
{
    auto* photoRow = dynamic_cast<const TRKPhotoRow*>(row);
    return photoRow ? photoRow->Photo() : nullptr;
}

TRKPhotoRow* TRKCustomPhotoView::RowOf(const TRKPhotoItem* photo) const
{
    auto found = rows_.find(photo);
    return found == rows_.end() ? nullptr : found->second;
}

std::vector<TRKPhotoItem*> TRKCustomPhotoView::SelectedPhotos() const
{
    // Walks the photo list and not the selection, because DropReorder expects the items in list
    // order.
    std::vector<TRKPhotoItem*> selected;
    for (int i = 0; i < photos_->Count(); ++i) {
        TRKPhotoItem* photo = photos_->Item(i);
        if (TRKPhotoRow* row = RowOf(photo); row && (row->StateBits() & LVIS_SELECTED))
            selected.push_back(photo);
    }
    return selected;
}

// PhotoItemAdded casts the result to TRKPhotoRow unchecked, so an override must return that class
// too.
TRKListItem* TRKCustomPhotoView::CreateListItem()
{
    return new TRKPhotoRow(Items());
}

void TRKCustomPhotoView::PhotoItemAdded(TRKPhotoItem* item)
{
    auto* row = static_cast<TRKPhotoRow*>(CreateListItem());
    // The row and the map are tied before AddItem, so that a picture asked for while the row is
    // added finds its photo.
    row->photo_ = item;
    rows_[item] = row;
    row->SetCaption(ShownCaption(item));
    Items()->AddItem(row, -1);
    // A view sorted by text sorts it in.
    SortIfNeeded(true, false);
}

void TRKCustomPhotoView::PhotoItemRemoved(TRKPhotoItem* item)
{
    TRKPhotoRow* row = RowOf(item);
    if (!row)
        return;
    // The tie is cut before the row is deleted. Its destructor calls PhotoRowGone, which would
    // otherwise delete the photo item a second time while the photo list is still removing it.
    rows_.erase(item);
    row->photo_ = nullptr;
    removingPhoto_ = true;
    delete row;
    removingPhoto_ = false;
}

// A row the list view removes by its own operations takes its photo item
// along: one it takes out and frees (Clear) is still a row here; one freed
// first (DeleteSelected, Items()->Delete) tells from its destructor.
void TRKCustomPhotoView::Delete(TRKListItem* item)
{
    TRKCustomListView::Delete(item);
    if (auto* row = dynamic_cast<TRKPhotoRow*>(item); row && !Items()->NotificationsSuppressed())
        PhotoRowGone(row);
}

void TRKCustomPhotoView::PhotoRowGone(TRKPhotoRow* row)
{
    // Both Delete and the row's destructor lead here; the first to come clears the photo, and the
    // second finds nothing to do.
    if (!row->photo_ || removingPhoto_)
        return;
    TRKPhotoItem* photo = row->photo_;
    row->photo_ = nullptr;
    // The map entry goes before the photo item, so that PhotoItemRemoved, called back from the
    // photo list, finds no row and does not delete this one again.
    rows_.erase(photo);
    photos_->Delete(photos_->IndexOf(photo));
}

TRKPhotoRow::~TRKPhotoRow()
{
    // The cast gives null for a row without a photo view, and also once the view's own destructor
    // has finished and only its base is left.
    if (auto* view = dynamic_cast<TRKCustomPhotoView*>(ListView()))
        view->PhotoRowGone(this);
}

// The rows follow the photo list's order.
void TRKCustomPhotoView::PhotoItemsMoved()
{
    Items()->BeginUpdate();
    // The rows before this place are already right, so each row is only ever pulled forward. With
    // photos B C A and rows A B C, B moves from 1 to 0, then C from 2 to 1, and A already fits.
    int place = 0;
    for (int i = 0; i < photos_->Count(); ++i) {
        TRKPhotoRow* row = RowOf(photos_->Item(i));
        if (!row)
            continue;
        const int at = Items()->IndexOf(row);
        if (at >= 0 && at != place)
            Items()->Move(at, place);
        ++place;
    }
    Items()->EndUpdate();
}

void TRKCustomPhotoView::ItemsSorted()
{
    std::vector<TRKPhotoItem*> order;
    for (int i = 0; i < Items()->Count(); ++i)
        if (TRKPhotoItem* photo = PhotoOf(Items()->Item(i)))
            order.push_back(photo);
    // Here the photo list follows the rows. Arrange does not tell the view, so this does not come
    // back as PhotoItemsMoved.
    photos_->Arrange(order);
    if (OnSortFinished)
        OnSortFinished(this);
}

void TRKCustomPhotoView::ReadStoredItems(const QByteArray& data, bool oldest)
{
    if (OwnerData())
        return;
    // The data is read into a separate list first, so unreadable data leaves the present photos
    // untouched. Only the captions are taken over; the new items have neither file nor picture.
    TRKListItems stored(nullptr, true);
    if (!(oldest ? stored.ReadOldData(data) : stored.ReadItemData(data)))
        return;
    photos_->Clear();
    for (int i = 0; i < stored.Count(); ++i)
        photos_->AddBitmap(stored.Item(i)->Caption(), QImage());
}

void TRKCustomPhotoView::PhotoItemChanged(TRKPhotoItem* item)
{
    if (TRKPhotoRow* row = RowOf(item))
        row->Update();
}

void TRKCustomPhotoView::PhotoViewInvalidate()
{
    Viewport()->update();
}

void TRKCustomPhotoView::BeforeBuildThumb(TRKPhotoItem* item, QPainter* canvas, QRect& rect, bool& defaultDraw)
{
    if (OnBeforeBuildThumb)
        OnBeforeBuildThumb(item, canvas, rect, defaultDraw);
}

void TRKCustomPhotoView::AfterBuildThumb(TRKPhotoItem* item, QPainter* canvas, const QRect& rect)
{
    if (OnAfterBuildThumb)
        OnAfterBuildThumb(item, canvas, rect);
}

// ---- pictures

// A request may measure a row (the loader's row length), which asks for an
// item's picture again: that inner ask requests nothing.
void TRKCustomPhotoView::GetImageIndex(TRKListItem* item)
{
    TRKPhotoItem* photo = PhotoOf(item);
    // The flag is shared by all rows: while one request runs, no other row can start one either.
    if (photo && !requesting_) {
        requesting_ = true;
        photos_->RequestThumbnail(photo, !OwnerData());
        requesting_ = false;
    }
    TRKCustomListView::GetImageIndex(item);
}

QPixmap TRKCustomPhotoView::ItemPicture(TRKListItem* item, int column)
{
    // Only the first column shows the photo; sub-items keep the base's pictures.
    TRKPhotoItem* photo = column == 0 ? PhotoOf(item) : nullptr;
    if (!photo)
        return TRKCustomListView::ItemPicture(item, column);
    // Queues a thumbnail if one is needed, but does not wait for it: what is drawn now is the
    // picture already there, or none.
    GetImageIndex(item);
    const QImage picture = photos_->ItemPicture(*photo, style_ == rvsThumbnail || style_ == rvsIcon);
    const QPixmap shown = picture.isNull() ? QPixmap() : QPixmap::fromImage(picture);
    return style_ == rvsThumbnail ? WithStateCorner(item, shown) : WithStatePicture(item, shown);
}

// A thumbnail wears its state picture (StateImages) in its top left corner,
// inside the box.
QPixmap TRKCustomPhotoView::WithStateCorner(TRKListItem* item, const QPixmap& thumbnail) const
{
    const QPixmap state = StateImages() ? StateImages()->Image(item->StateIndex()) : QPixmap();
    // With only one of the two pictures that one is shown alone, and with neither the result is
    // null.
    if (state.isNull() || thumbnail.isNull())
        return thumbnail.isNull() ? state : thumbnail;
    // Painting detaches this copy, so the caller's thumbnail stays without the state picture.
    QPixmap both = thumbnail;
    QPainter p(&both);
    // One pixel further in when there is a border, so that the state picture does not cover it.
    const int inset = thumbBorder_ ? 2 : 1;
    p.drawPixmap(inset, inset, state);
    return both;
}

TThumbSettings TRKCustomPhotoView::ThumbSettings() const
{
    // A snapshot of the present values. The loader gets it when it is made and does not see later
    // changes, which is why the setters stop it.
    TThumbSettings settings;
    settings.ThumbnailStyle = style_ == rvsThumbnail;
    settings.Size = thumbnailSize_;
    settings.CustomWidth = customThumbWidth_;
    settings.CustomHeight = customThumbHeight_;
    settings.Border = thumbBorder_;
    settings.BorderColor = vcl::ToQColor(thumbBorderColor_);
    settings.Color = vcl::ToQColor(const_cast<TRKCustomPhotoView*>(this)->Color());
    settings.Margins = iconMargins_;
    settings.Quality = thumbQuality_;
    settings.HasBeforeBuildThumb = bool(OnBeforeBuildThumb);
    settings.HasAfterBuildThumb = bool(OnAfterBuildThumb);
    settings.PixelRatio = devicePixelRatioF();
    return settings;
}

QSize TRKCustomPhotoView::ThumbBox() const
{
    return ThumbBoxSize(thumbnailSize_, customThumbWidth_, customThumbHeight_, thumbBorder_);
}

QSize TRKCustomPhotoView::IconSpacing() const
{
    // A box of 100 by 100 gives 117 by 134; the other styles answer -1 for no spacing of their
    // own.
    return style_ == rvsThumbnail ? ThumbBox() + kThumbSpacing : QSize(-1, -1);
}

// In the thumbnail style a cell is the box and its label; the item view
// adds its own spacing around it, so that items lie IconSpacing apart.
QSize TRKCustomPhotoView::IconCellSize() const
{
    if (style_ != rvsThumbnail)
        return TRKCustomListView::IconCellSize();
    const auto* icons = qobject_cast<const QListView*>(ItemView());
    // The item view's spacing lies on both sides of a cell, so it is taken off twice. With a
    // spacing of 5, a box of 100 by 100 gives a cell of 107 by 124.
    const int gap = icons ? 2 * icons->spacing() : 0;
    const QSize box = ThumbBox();
    // A box without a size still gets a cell, made of the spacing alone.
    if (box.width() <= 0 || box.height() <= 0)
        return QSize(kThumbSpacing.width() - gap, kThumbSpacing.height() - gap);
    return IconSpacing() - QSize(gap, gap);
}

void TRKCustomPhotoView::UpdateViewStyles()
{
    const QSize box = ThumbBox();
    // The large image size is what makes room for the box. It is kept to at least one pixel each
    // way, as a custom size may be zero.
    largeSizes_.Size = style_ == rvsThumbnail ? box.expandedTo(QSize(1, 1)) : QSize(32, 32);
    smallSizes_.Size = QSize(16, 16);
    // Small images of the program's (SmallImages) stay: they give the
    // sub-items their pictures.
    if (!SmallImages() || SmallImages() == &smallSizes_)
        SetSmallImages(&smallSizes_);
    SetLargeImages(&largeSizes_);
}

void TRKCustomPhotoView::UpdateDragEnabled()
{
    // Either setting needs the item views to start drags, so they are switched off only when both
    // are off.
    const bool on = canChangeOrder_ || canDragPhoto_;
    for (QAbstractItemView* view : findChildren<QAbstractItemView*>(Qt::FindDirectChildrenOnly))
        view->setDragEnabled(on);
}

// ---- settings

void TRKCustomPhotoView::SetViewStyle(TRKViewStyle style)
{
    if (style == style_ || style < rvsIcon || style > rvsThumbnail)
        return;
    // Set before the rest, because ShownCaption, ThumbSettings and UpdateViewStyles all read it.
    style_ = style;
    for (auto& [photo, row] : rows_)
        row->SetCaption(ShownCaption(photo));
    // The base draws thumbnails as icons with a larger picture, so it is given the icon style for
    // them.
    TRKCustomListView::SetViewStyle(style == rvsThumbnail ? rvsIcon : style);
    // A partial rebuild keeps the thumbnails, so a return to the thumbnail style has the old ones
    // to show until new ones arrive.
    photos_->Rebuild(false);
    UpdateViewStyles();
    UpdateDragEnabled();
}

void TRKCustomPhotoView::SetThumbnailSize(TThumbnailSize size)
{
    if (size > tsCustom)
        size = tsCustom;
    if (size == thumbnailSize_)
        return;
    thumbnailSize_ = size;
    // The handler runs after the new size is set and before the layout and rebuild, so custom
    // sizes it sets are taken into account by both.
    if (OnThumbSizeChange)
        OnThumbSizeChange(this);
    UpdateViewStyles();
    photos_->Rebuild(true);
}

void TRKCustomPhotoView::SetThumbQuality(int quality)
{
    // Quality runs from 0 to 7; anything else is ignored and not clamped.
    if (quality < 0 || quality > 7 || quality == thumbQuality_)
        return;
    thumbQuality_ = quality;
    // Clear leaves one entry in the image list, so only a second one calls for a rebuild. The box
    // stays the same, and the thumbnails can be replaced in place.
    if (photos_->Images().Count() > 1)
        photos_->Rebuild(false);
    else
        photos_->StopLoader(); // the next loader builds with the new quality
}

void TRKCustomPhotoView::SetThumbBorder(bool on)
{
    if (on == thumbBorder_)
        return;
    thumbBorder_ = on;
    UpdateViewStyles(); // the box grows or shrinks by the frame
    photos_->Rebuild(true);
}

void TRKCustomPhotoView::SetThumbBorderColor(TColor color)
{
    if (color == thumbBorderColor_)
        return;
    thumbBorderColor_ = color;
    photos_->StopLoader(); // thumbnails still to come take the new colour
    Viewport()->update();
}

void TRKCustomPhotoView::SetHideLabels(bool on)
{
    if (on == hideLabels_)
        return;
    hideLabels_ = on;
    // Only the rows' captions change; the photo items keep theirs, so the labels can come back.
    for (auto& [photo, row] : rows_)
        row->SetCaption(ShownCaption(photo));
    UpdateViewStyles();
    Viewport()->update();
}

QString TRKCustomPhotoView::ShownCaption(const TRKPhotoItem* photo) const
{
    // Labels are hidden in the thumbnail style alone, so a change of style has to set the captions
    // anew.
    return hideLabels_ && style_ == rvsThumbnail ? QString() : photo->Caption();
}

// A label edited in the view renames the photo item.
void TRKCustomPhotoView::Edit(TRKListItem* item, QString& text)
{
    // The base goes first, as it may still change the text; the photo item takes what comes out.
    TRKCustomListView::Edit(item, text);
    if (TRKPhotoItem* photo = PhotoOf(item))
        photo->SetCaption(text);
}

// With border selection, a selected thumbnail's box is framed in the
// highlight colour.
void TRKCustomPhotoView::PaintOverlay(QPainter& painter)
{
    TRKCustomListView::PaintOverlay(painter);
    if (style_ != rvsThumbnail || !BorderSelect())
        return;
    const QSize box = ThumbBox();
    // Item rectangles are in the view's coordinates while painting uses the viewport's, so each
    // cell is shifted by this offset.
    const QPoint origin = Viewport()->mapFrom(this, QPoint(0, 0));
    painter.save();
    painter.setPen(QPen(Viewport()->palette().color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    for (TRKListItem* item : Items()->List()) {
        if (!(item->StateBits() & LVIS_SELECTED))
            continue;
        const QRect cell = ItemRect(item, drBounds).translated(origin);
        if (cell.isEmpty())
            continue;
        // The box is centred across the cell and starts two pixels down: a box 97 wide in a cell
        // 107 wide starts 5 pixels in.
        const QRect boxRect(cell.left() + (cell.width() - box.width()) / 2, cell.top() + 2, box.width(), box.height());
        // The two-pixel pen is centred on a line one pixel outside, so the frame covers the two
        // pixels around the box and none of the thumbnail.
        painter.drawRect(QRectF(boxRect).adjusted(-1, -1, 1, 1));
    }
    painter.restore();
}

void TRKCustomPhotoView::SetIconMargins(const QMargins& margins)
{
    if (margins == iconMargins_)
        return;
    iconMargins_ = margins;
    // Margins do not change the box, so a partial rebuild is enough; with no images yet, only a
    // loader with the old margins has to go.
    if (photos_->Images().Count() > 0)
        photos_->Rebuild(false);
    else
        photos_->StopLoader();
}

void TRKCustomPhotoView::SetCanChangeOrder(bool on)
{
    canChangeOrder_ = on;
    UpdateDragEnabled();
}

void TRKCustomPhotoView::SetCanDragPhoto(bool on)
{
    canDragPhoto_ = on;
    UpdateDragEnabled();
}

void TRKCustomPhotoView::SetCustomThumbWidth(int width)
{
    if (width == customThumbWidth_)
        return;
    customThumbWidth_ = width;
    UpdateViewStyles();
    // The pictures are rebuilt only while the custom size is in use; otherwise the new width waits
    // until it is chosen.
    if (thumbnailSize_ == tsCustom)
        photos_->Rebuild(true);
}

void TRKCustomPhotoView::SetCustomThumbHeight(int height)
{
    if (height == customThumbHeight_)
        return;
    customThumbHeight_ = height;
    UpdateViewStyles();
    if (thumbnailSize_ == tsCustom)
        photos_->Rebuild(true);
}

void TRKCustomPhotoView::Resize()
{
    TRKCustomListView::Resize();
    // Null once the destructor has freed the photo list, so a late resize does no harm to it.
    if (!photos_)
        return;
    // A new width changes how many items fit in a row, a number the running loader was given when
    // it was made.
    photos_->ItemsPerLineChanged();
    if (IconOptions().AutoArrange)
        Viewport()->update();
}

// ---- drags

void TRKCustomPhotoView::DoEndDrag(bool dropped)
{
    ShowInsertMark(-1, 0);
    TRKCustomListView::DoEndDrag(dropped);
}

void TRKCustomPhotoView::DragOver(QObject* source, const QMimeData* data, int x, int y, TDragState state,
                                  bool& accept)
{
    // Without an OnDragOver handler the base runs first and the rules below may overrule its
    // answer; with one it runs last and has the final word on accept.
    if (!OnDragOver)
        TRKCustomListView::DragOver(source, data, x, y, state, accept);
    const bool own = source == this;
    const QRect client = ToQRect(ClientRect());
    if (state == dsDragLeave) {
        ShowInsertMark(-1, 0);
    } else if (own && canChangeOrder_ && client.contains(x, y)) {
        bool after = false;
        int mark = GetInsertPosition(x, y, after);
        // In a gap, a mark before item 3 is shown as a mark after item 2. Both mean the same
        // place, since DropReorder adds one for after.
        if (!after && mark > 0 && !GetItemAt(x, y)) {
            --mark;
            after = true;
        }
        // The mark is hidden while the view scrolls by itself, but the drop is still accepted.
        if (AutoScrolling())
            mark = -1;
        ShowInsertMark(mark, after ? 1 : 0);
        accept = true;
    } else if (!own && acceptDropFiles_ && data && data->hasUrls()) {
        accept = true;
    }
    if (OnDragOver)
        TRKCustomListView::DragOver(source, data, x, y, state, accept);
}

void TRKCustomPhotoView::DragDrop(QObject* source, const QMimeData* data, int x, int y)
{
    // A drag from this view only reorders, even when its data carries file names.
    if (source == this) {
        ShowInsertMark(-1, 0);
        ReorderByDrop(x, y);
    } else if (acceptDropFiles_ && data && data->hasUrls()) {
        // Left empty without a handler, which makes AddDroppedFiles accept every local file.
        std::function<bool(const std::u16string&)> check;
        if (OnCheckAddFile)
            check = [this](const std::u16string& name) { return OnCheckAddFile(this, name); };
        photos_->AddDroppedFiles(*data, check);
    }
    TRKCustomListView::DragDrop(source, data, x, y);
}

void TRKCustomPhotoView::ReorderByDrop(int x, int y)
{
    if (!canChangeOrder_)
        return;
    const std::vector<TRKPhotoItem*> selected = SelectedPhotos();
    bool after = false;
    // The place is worked out again from the drop point, not taken from the mark, which may be
    // hidden.
    const int index = GetInsertPosition(x, y, after);
    bool moved = false;
    // A single photo ends up selected, focused and scrolled into view at its new place. An empty
    // selection takes the other branch, where DropReorder moves nothing.
    if (selected.size() == 1) {
        const int target = photos_->DropReorder(selected, index, after, moved);
        if (!moved)
            return;
        ClearSelection();
        if (TRKPhotoRow* row = RowOf(photos_->Item(target))) {
            row->MakeVisible(false);
            row->SetSelected(true);
            row->SetFocused(true);
        }
    } else {
        // Holds the rows' updates back until the whole group has moved.
        Items()->BeginUpdate();
        const int target = photos_->DropReorder(selected, index, after, moved);
        Items()->EndUpdate();
        if (!moved)
            return;
        // For several photos the answer is the target and not an index: a drop after the last of
        // five gives 5, so row 4 is shown, and -1 likewise means the last row.
        const int shown = target < 0 || target >= photos_->Count() ? photos_->Count() - 1 : target;
        if (TRKPhotoRow* row = RowOf(photos_->Item(shown)))
            row->MakeVisible(false);
    }
    // Reached only when DropReorder reports a move, so a drop that changes nothing raises no
    // event.
    if (OnOrderChange)
        OnOrderChange(this);
    Viewport()->update();
}
