// TRKCustomPhotoView: a list view that shows files and pictures as
// thumbnails in a grid of equal boxes (the thumbnail style), or as the list
// view's other styles with file-type icons. Its items are photo items in a
// photo list (Photos()); each has one row of the list view, which keeps its
// selection, focus and place. Thumbnails are built by the list's loader
// thread while the view stays usable. The view takes files dropped on it,
// lets the user reorder its items by dragging them inside it and can start a
// drag of its items to other controls.
#pragma once
#include "PhotoList.h"
#include "RKListView.h"
#include "XMLReader.h"

#include <QMargins>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

class TRKCustomPhotoView;

// One row of the photo view: the list view's item for a photo item.
class TRKPhotoRow : public TRKListItem {
public:
    using TRKListItem::TRKListItem;
    // A row freed by the list view's own operations takes its photo item along.
    ~TRKPhotoRow() override;
    // Null for a row made without a photo item (through Items() directly).
    TRKPhotoItem* Photo() const { return photo_; }

private:
    friend class TRKCustomPhotoView;
    TRKPhotoItem* photo_ = nullptr;
};

using TCheckAddFileEvent = std::function<bool(QObject* sender, const std::u16string& fileName)>;
// Asked once, when the view is first shown, with no drop target: a handler
// that answers 0 and hands back a target makes it the view's drop target,
// which takes the drag and drop events over the view before the view does
// (an event filter on the item views' viewports).
using TGetDropTargetEvent = std::function<long(QObject* sender, QObject* dropTarget, QObject*& target)>;
using TBeforeBuildThumbEvent = std::function<void(TRKPhotoItem* item, QPainter* canvas, QRect& rect, bool& defaultDraw)>;
using TAfterBuildThumbEvent = std::function<void(TRKPhotoItem* item, QPainter* canvas, const QRect& rect)>;

class TRKCustomPhotoView : public TRKCustomListView, public IPhotoViewSite {
    Q_OBJECT
    friend class TRKPhotoRow;
public:
    explicit TRKCustomPhotoView(vcl::TComponent* owner);
    // Stops the loader first.
    ~TRKCustomPhotoView() override;

    // The photo items, in the order the view shows them.
    TRKPhotoList* Photos() const { return photos_.get(); }
    TRKPhotoItem* PhotoOf(const TRKListItem* row) const;
    TRKPhotoRow* RowOf(const TRKPhotoItem* photo) const;
    // The selected photo items in their order.
    std::vector<TRKPhotoItem*> SelectedPhotos() const;

    // The style: the list view's four and the thumbnail style.
    TRKViewStyle ViewStyle() const { return style_; }
    void SetViewStyle(TRKViewStyle style) override;
    TThumbnailSize ThumbnailSize() const { return thumbnailSize_; }
    void SetThumbnailSize(TThumbnailSize size);
    int ThumbQuality() const { return thumbQuality_; }
    // 0..7 (the interpolation); other values are ignored.
    void SetThumbQuality(int quality);
    bool ThumbBorder() const { return thumbBorder_; }
    void SetThumbBorder(bool on);
    vcl::TColor ThumbBorderColor() const { return thumbBorderColor_; }
    // Thumbnails already built keep their frame until they are rebuilt.
    void SetThumbBorderColor(vcl::TColor color);
    bool HideLabels() const { return hideLabels_; }
    // Thumbnail style: the rows show no captions (the photo items keep theirs).
    void SetHideLabels(bool on);
    QMargins IconMargins() const { return iconMargins_; }
    void SetIconMargins(const QMargins& margins);
    bool CanChangeOrder() const { return canChangeOrder_; }
    void SetCanChangeOrder(bool on);
    bool CanDragPhoto() const { return canDragPhoto_; }
    void SetCanDragPhoto(bool on);
    bool AcceptDropFiles() const { return acceptDropFiles_; }
    void SetAcceptDropFiles(bool on) { acceptDropFiles_ = on; }
    int CustomThumbWidth() const { return customThumbWidth_; }
    void SetCustomThumbWidth(int width);
    int CustomThumbHeight() const { return customThumbHeight_; }
    void SetCustomThumbHeight(int height);

    // The thumbnail box (image list cells) and the distance between items.
    QSize ThumbBox() const;
    QSize IconSpacing() const;

    // IPhotoViewSite
    TThumbSettings ThumbSettings() const override;
    int ItemsPerLine() const override { return TRKCustomListView::ItemsPerLine(); }
    bool OwnerData() const override { return TRKCustomListView::OwnerData(); }

    TCheckAddFileEvent OnCheckAddFile;
    TGetDropTargetEvent OnGetDropTarget;
    TBeforeBuildThumbEvent OnBeforeBuildThumb;
    TAfterBuildThumbEvent OnAfterBuildThumb;
    vcl::TNotifyEvent OnThumbSizeChange;
    vcl::TNotifyEvent OnOrderChange;
    vcl::TNotifyEvent OnShowHide;
    // After a sort: the photo list is in the view's new order.
    vcl::TNotifyEvent OnSortFinished;

    // The list view's operations the photo view takes over.
    TRKListItem* CreateListItem() override;
    void GetImageIndex(TRKListItem* item) override;
    QPixmap ItemPicture(TRKListItem* item, int column) override;
    QPixmap WithStateCorner(TRKListItem* item, const QPixmap& thumbnail) const;
    QSize IconCellSize() const override;
    void Delete(TRKListItem* item) override;
    void DragOver(QObject* source, const QMimeData* data, int x, int y, TDragState state, bool& accept) override;
    void DragDrop(QObject* source, const QMimeData* data, int x, int y) override;
    void DoEndDrag(bool dropped) override;

    void Edit(TRKListItem* item, QString& text) override;

protected:
    void Resize() override;
    void showEvent(QShowEvent* e) override;
    void PaintOverlay(QPainter& painter) override;
    void ItemsSorted() override;
    // Items of the stored item stream (a form file's) become photo items
    // with their captions, in place of the present ones.
    void ReadStoredItems(const QByteArray& data, bool oldest);

private:
    // IPhotoViewSite
    void PhotoItemAdded(TRKPhotoItem* item) override;
    void PhotoItemRemoved(TRKPhotoItem* item) override;
    void PhotoItemsMoved() override;
    void PhotoItemChanged(TRKPhotoItem* item) override;
    void PhotoViewInvalidate() override;
    void BeforeBuildThumb(TRKPhotoItem* item, QPainter* canvas, QRect& rect, bool& defaultDraw) override;
    void AfterBuildThumb(TRKPhotoItem* item, QPainter* canvas, const QRect& rect) override;

    // The sizes the item views lay out by; the list's spacing follows.
    void UpdateViewStyles();
    void UpdateDragEnabled();
    // The row's photo item goes with it (unless the photo list removes it).
    void PhotoRowGone(TRKPhotoRow* row);
    // The caption a row shows: none with the labels hidden.
    QString ShownCaption(const TRKPhotoItem* photo) const;
    void ReorderByDrop(int x, int y);

    std::unique_ptr<TRKPhotoList> photos_;
    std::unordered_map<const TRKPhotoItem*, TRKPhotoRow*> rows_;
    vcl::TImageList largeSizes_;
    vcl::TImageList smallSizes_;
    TRKViewStyle style_ = rvsThumbnail;
    TThumbnailSize thumbnailSize_ = ts40x30;
    int thumbQuality_ = 0;
    bool thumbBorder_ = true;
    vcl::TColor thumbBorderColor_ = 0xEED4CA;
    bool hideLabels_ = false;
    QMargins iconMargins_;
    bool canChangeOrder_ = false;
    bool canDragPhoto_ = false;
    bool acceptDropFiles_ = false;
    int customThumbWidth_ = 0;
    int customThumbHeight_ = 0;
    bool removingPhoto_ = false;
    bool dropTargetAsked_ = false;
    bool requesting_ = false;
};

// IconMargins as form files name them (IconMargins.Left): each side
// changes the view's margins.
class TRKIconMarginsProperties : public vcl::TMarginsProperties {
    Q_OBJECT
public:
    explicit TRKIconMarginsProperties(TRKCustomPhotoView* view) : TMarginsProperties(view), view_(view) {}
    QMargins Margins() const override { return view_->IconMargins(); }
    void SetMargins(const QMargins& margins) override { view_->SetIconMargins(margins); }

private:
    TRKCustomPhotoView* view_;
};

// Publishes the photo view for form files: the list view's table (which it
// inherits) and its own; the items come as the stored item stream
// ("Items.ItemData", or the oldest "Items.Data").
class TRKPhotoView : public TRKCustomPhotoView, public formkit::IXmlCustomProperties {
    Q_OBJECT
    Q_PROPERTY(ViewStyle ViewStyle READ GetViewStyleProp WRITE SetViewStyleProp)
    Q_PROPERTY(ThumbnailSize ThumbnailSize READ GetThumbnailSizeProp WRITE SetThumbnailSizeProp)
    Q_PROPERTY(int ThumbQuality READ ThumbQuality WRITE SetThumbQuality)
    Q_PROPERTY(bool ThumbBorder READ ThumbBorder WRITE SetThumbBorder)
    Q_PROPERTY(int ThumbBorderColor READ ThumbBorderColor WRITE SetThumbBorderColor)
    Q_PROPERTY(bool HideLabels READ HideLabels WRITE SetHideLabels)
    Q_PROPERTY(TRKIconMarginsProperties* IconMargins READ IconMarginsProperties)
    Q_PROPERTY(bool CanChangeOrder READ CanChangeOrder WRITE SetCanChangeOrder)
    Q_PROPERTY(bool CanDragPhoto READ CanDragPhoto WRITE SetCanDragPhoto)
    Q_PROPERTY(bool AcceptDropFiles READ AcceptDropFiles WRITE SetAcceptDropFiles)

public:
    enum ViewStyle { rvsIcon = ::rvsIcon, rvsSmallIcon = ::rvsSmallIcon, rvsList = ::rvsList,
                     rvsReport = ::rvsReport, rvsThumbnail = ::rvsThumbnail };
    Q_ENUM(ViewStyle)
    enum ThumbnailSize { ts40x30 = ::ts40x30, ts80x60 = ::ts80x60, ts120x90 = ::ts120x90,
                         ts160x120 = ::ts160x120, ts320x240 = ::ts320x240, tsCustom = ::tsCustom };
    Q_ENUM(ThumbnailSize)
    explicit TRKPhotoView(vcl::TComponent* owner);
    void DefineProperties(formkit::TXmlFiler& filer) override;

private:
    ViewStyle GetViewStyleProp() const { return ViewStyle(TRKCustomPhotoView::ViewStyle()); }
    void SetViewStyleProp(ViewStyle s) { SetViewStyle(TRKViewStyle(s)); }
    ThumbnailSize GetThumbnailSizeProp() const { return ThumbnailSize(TRKCustomPhotoView::ThumbnailSize()); }
    void SetThumbnailSizeProp(ThumbnailSize s) { SetThumbnailSize(TThumbnailSize(s)); }
    TRKIconMarginsProperties* IconMarginsProperties() const { return iconMargins_; }
    TRKIconMarginsProperties* iconMargins_;
};

// Registers the photo view classes for form files.
void RegisterPhotoViewClasses();
