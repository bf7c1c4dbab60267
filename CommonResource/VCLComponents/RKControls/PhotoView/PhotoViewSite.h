// What the photo list asks of the view that shows it. The photo view
// implements it; every call comes on the GUI thread (the loader's results
// arrive there through queued calls).
#pragma once
#include "ThumbJob.h"

class TRKPhotoItem;

class IPhotoViewSite {
public:
    virtual ~IPhotoViewSite() = default;

    // The settings thumbnails are built with (read when a loader starts:
    // the view rebuilds, which stops the loader, whenever they change).
    virtual TThumbSettings ThumbSettings() const = 0;
    // Items in one row of the view (at least 1): a row's worth of quick
    // thumbnails is redrawn at once.
    virtual int ItemsPerLine() const = 0;
    // Owner-data mode: requests go to the head of the queue.
    virtual bool OwnerData() const { return false; }

    virtual void PhotoItemAdded(TRKPhotoItem* item) = 0;
    // Before the item is freed (or, with every item, before Clear frees them).
    virtual void PhotoItemRemoved(TRKPhotoItem* item) = 0;
    // Items changed places (Move, MoveItems): show them in the list's order.
    virtual void PhotoItemsMoved() {}
    // The item's thumbnail or icon changed: redraw it.
    virtual void PhotoItemChanged(TRKPhotoItem* item) = 0;
    // A batch of thumbnails was stored: redraw the whole view once.
    virtual void PhotoViewInvalidate() = 0;

    // The thumbnail events (called only when the settings say a handler is
    // assigned). The canvas paints on the loader's surface while the loader
    // waits for the handler.
    virtual void BeforeBuildThumb(TRKPhotoItem*, QPainter*, QRect&, bool&) {}
    virtual void AfterBuildThumb(TRKPhotoItem*, QPainter*, const QRect&) {}
};
