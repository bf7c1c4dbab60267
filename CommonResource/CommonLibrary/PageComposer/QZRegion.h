// The regions of a menu page: the background, title frames with the title's
// thumbnail inside, the previous/play/next buttons, free texts and the name
// text of each frame. Each keeps its rectangle on the 768 x 576 page and in
// designer-window pixels with eight grab handles, builds and caches its own
// picture and draws itself into the page picture.
#pragma once
#include "WinTypes.h"

#include <QImage>
#include <memory>
#include <optional>
#include <string>

constexpr int kPageWidth = 768;
constexpr int kPageHeight = 576;

// What every television shows of the page, whatever it cuts off at its
// edges: the page less a tenth of its width and of its height on each side.
constexpr RECT kTitleSafe = {77, 58, 691, 518};

// Layer codes.
constexpr int kLayerBackground = 0;
constexpr int kLayerItem = 1;
constexpr int kLayerText = 2;

// Button types.
constexpr int kButtonPrev = 1;
constexpr int kButtonPlay = 2;
constexpr int kButtonNext = 3;

// Sizes are never negative; a rectangle turned inside out still has one.
inline int SpanOf(LONG a, LONG b)
{
    const long long span = (long long)b - a;
    const long long size = span < 0 ? -span : span;
    return int(size > INT32_MAX ? INT32_MAX : size);
}
inline int RectWidth(const RECT& r) { return SpanOf(r.left, r.right); }
inline int RectHeight(const RECT& r) { return SpanOf(r.top, r.bottom); }
// Left and top edges inside, right and bottom edges outside.
inline bool RectHolds(const RECT& r, int x, int y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}
inline bool RectIsZero(const RECT& r) { return !r.left && !r.top && !r.right && !r.bottom; }
// Half of v, rounded down (also for a negative v).
inline long long FloorHalf(long long v)
{
    return v >= 0 ? v / 2 : -((1 - v) / 2);
}

class QZRegion {
public:
    QZRegion() = default;
    virtual ~QZRegion() = default;
    QZRegion& operator=(const QZRegion&) = default;

    // A new region of the same kind with the same fields; the base makes none.
    virtual std::unique_ptr<QZRegion> Clone() { return nullptr; }
    // 1 when both regions lie in the frame-and-button layer.
    virtual int SameLayer(const QZRegion& other) const;
    virtual int BuildImage(int force) { return 1; }
    virtual void FreeImage() {}
    virtual int Draw(QImage& target, int mode) { return 1; }
    virtual int CopyLook(const QZRegion& source);

    void UpdateWindowRect(double scaleX, double scaleY);
    void UpdatePageRect(double scaleX, double scaleY);
    void UpdateHandles();
    // 1..8 a grab handle, 9 inside the item, 0 missed.
    int HitTest(int x, int y) const;

    RECT handles[8] = {};
    RECT hitRect = {};
    RECT hitRectGrown = {};
    RECT windowRect = {};
    RECT pageRect = {};
    int halfSize = 3;
    int isVisible = 0;
    int layer = kLayerItem;

protected:
    QZRegion(const QZRegion&) = default;
};

// The items that can be selected and moved.
class QZRegionEx : public QZRegion {
public:
    int CopyLook(const QZRegion& source) override { return 0; }
    void SaveRect() { savedRect = pageRect; }
    void RestoreRect() { pageRect = savedRect; }

    int isSel = 0;
    int isFocus = 0;
    int rebuild = 0;
    RECT savedRect = {};

protected:
    QZRegionEx() = default;
    QZRegionEx(const QZRegionEx&) = default;
};

class QZRegionBkg : public QZRegion {
public:
    QZRegionBkg();
    std::unique_ptr<QZRegion> Clone() override;
    int BuildImage(int force) override;
    void FreeImage() override { picture.reset(); }

    std::u16string picturePath;
    std::u16string xmlPicturePath;
    std::u16string previewPath;
    DWORD colour = 0xFFFFFF;
    int fill = 0;
    std::optional<QImage> picture;
};

class QZRegionBtn : public QZRegionEx {
public:
    explicit QZRegionBtn(int type = kButtonPlay);
    std::unique_ptr<QZRegion> Clone() override;
    int BuildImage(int force) override;
    void FreeImage() override { picture.reset(); }
    int Draw(QImage& target, int mode) override;
    int CopyLook(const QZRegion& source) override;

    std::u16string imagePath;
    int type = kButtonPlay;
    std::optional<QImage> picture;
};

class QZRegionFrame : public QZRegionEx {
public:
    QZRegionFrame();
    std::unique_ptr<QZRegion> Clone() override;
    int BuildImage(int force) override;
    void FreeImage() override;
    int Draw(QImage& target, int mode) override;
    int CopyLook(const QZRegion& source) override;

    void ComputeThumbnailRect();
    // Takes the title's thumbnail from a packed picture; false when the
    // block is not a readable picture.
    bool SetThumbnail(const BITMAPINFOHEADER* packed);

    std::u16string framePath;
    std::u16string thumbnailPath;
    RECT thumbRect = {};
    int marginLeft = 0;
    int marginRight = 0;
    int marginTop = 0;
    int marginBottom = 0;
    std::optional<QImage> picture;
    std::optional<QImage> thumbnail;
};

class QZRegionText : public QZRegionEx {
public:
    QZRegionText();
    std::unique_ptr<QZRegion> Clone() override;
    // The content stretched to the box; a box placed by FitCentred too
    // narrow for all of it to stay readable shows its start, cut short with
    // "…".
    int BuildImage(int force) override;
    void FreeImage() override { picture.reset(); }
    int Draw(QImage& target, int mode) override;
    int CopyLook(const QZRegion& source) override;

    void Remeasure(float size);
    // The box becomes the content's measured size (25 for a side measured
    // 0) about the box's centre, so that a caption stays centred where its
    // template placed it and is drawn at its own width, within area: a text
    // wider than the room between its centre and area's nearer side is
    // drawn narrower about its centre, down to half area's width but never
    // narrower than it stays readable (textrender::ReadableWidth); one that
    // would need narrowing further moves in instead, as does a text whose
    // centre lies outside area or that reaches past area's top or bottom.
    // A text too wide for area even so takes area's width and is drawn cut
    // short (BuildImage). An empty content keeps the box.
    void FitCentred(const RECT& area);

    std::u16string content;
    std::u16string fontName;
    float fontSize = 30.0f;
    COLORREF colour = 0;
    DWORD style = 0;
    int remeasure = 1;
    // 1 while the box is the one FitCentred placed; a box the user sizes in
    // the designer is 0.
    int fitted = 0;
    std::optional<QImage> picture;
};

// The name text of one frame; the user cannot delete it.
class QZRegionFrameText : public QZRegionText {
public:
    QZRegionFrameText() = default;
    std::unique_ptr<QZRegion> Clone() override;
};

// Blank picture size of a button or frame whose picture did not load.
constexpr int kBlankItemWidth = 40;
constexpr int kBlankItemHeight = 30;
