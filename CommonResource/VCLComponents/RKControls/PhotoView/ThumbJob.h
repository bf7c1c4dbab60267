// What the thumbnail loader works on and hands back: copies of what it needs
// of an item, never the item itself, so that the GUI thread may change or
// free items while the loader works.
#pragma once
#include "PictureFiles.h"
#include "RKSysUtils.h"

#include <QColor>
#include <QImage>
#include <QMargins>
#include <QPainter>
#include <QRect>

#include <cstdint>
#include <string>
#include <vector>

// The view settings a thumbnail is built with; the loader takes a copy when
// it starts (every change of them stops it).
struct TThumbSettings {
    bool ThumbnailStyle = true;
    TThumbnailSize Size = ts40x30;
    int CustomWidth = 0;
    int CustomHeight = 0;
    bool Border = true;
    QColor BorderColor = QColor(0xCA, 0xD4, 0xEE); // $EED4CA
    QColor Color = QColor(Qt::white);
    QMargins Margins;
    int Quality = 0;
    bool HasBeforeBuildThumb = false;
    bool HasAfterBuildThumb = false;
    // The view's device pixel ratio: thumbnails carry it, drawn in the box's
    // logical size with as many more pixels.
    qreal PixelRatio = 1;

    QSize Box() const { return ThumbBoxSize(Size, CustomWidth, CustomHeight, Border); }
    // A new picture of the box for drawing in logical pixels.
    QImage NewSurface() const
    {
        QImage image(Box() * PixelRatio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(PixelRatio);
        return image;
    }
    bool HasBox() const { return Box().width() > 0 && Box().height() > 0; }
};

// One item's request: its serial (how the GUI thread finds the item again),
// its file and a copy of its picture.
struct TThumbJob {
    uint64_t Serial = 0;
    std::u16string FileName;
    QImage Picture;
    bool HasPicture = false;
};

struct TThumbResult {
    enum Outcome {
        Thumbnail,  // Image is the item's new thumbnail (Built says whether a picture was drawn)
        Failed,     // the error placeholder
        Unchanged,  // the file could not be opened now: the item keeps what it shows
        ListIcon,   // ListImageIndex is the item's system image list index
        Nothing,    // no box to draw into
    };
    uint64_t Serial = 0;
    Outcome What = Nothing;
    QImage Image;
    bool Built = false;
    bool LoadFailed = false;
    int ListImageIndex = -1;
};

// What the loader asks of its list. Every call comes on the GUI thread.
class IThumbSink {
public:
    virtual ~IThumbSink() = default;
    // A batch of results; invalidateView: redraw the whole view once, else
    // redraw each item of the batch.
    virtual void ThumbnailsBuilt(std::vector<TThumbResult>& results, bool invalidateView) = 0;
    // The thumbnail events for the item with the serial (none when it is gone).
    virtual void BeforeBuildThumb(uint64_t serial, QPainter* canvas, QRect& rect, bool& defaultDraw) = 0;
    virtual void AfterBuildThumb(uint64_t serial, QPainter* canvas, const QRect& rect) = 0;
    // The loader ended by itself (idle); the sink frees it.
    virtual void LoaderEnded(class TThumbThread* loader) = 0;
};
