// The skin model: items made of numbered parts, parts made of drawing states,
// and the small value classes they are described with. Files and the reader
// are in SkinReader.h, the engine in SkinEngine.h, drawing in SkinDraw.h.
#pragma once
#include "SkinColors.h"

#include <QImage>
#include <QRect>
#include <QRegion>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TRKSkinEngine;
class TSkinFile;
class TSkinItem;
class TSkinItemPart;
class TSkinItemState;
class TSkinItemSlice;
namespace vcl {
class TBitmap;
}
class QWidget;

// Four widths in the order left, right, top, bottom.
struct TBorderMargins {
    int32_t Left = 0, Right = 0, Top = 0, Bottom = 0;
    bool Scale = false;
    bool ScaleDefault = false;

    explicit TBorderMargins(bool scaleDefault = false) : ScaleDefault(scaleDefault) {}
    bool IsZero() const { return Left == 0 && Right == 0 && Top == 0 && Bottom == 0; }
};

struct TSkinItemPos {
    uint8_t RelPos = 9;
    int32_t X = 0, Y = 0, X2 = 0, Y2 = 0, Width = 0, Height = 0;
    bool Scale = false;

    bool IsSet() const { return RelPos < 9 || X || Y || X2 || Y2 || Width || Height; }
    QRect CalcRect(const QRect& owner) const;
    // Moves and sizes a control inside its parent; a rule 0 to 8 also sets
    // the control's anchors.
    void ApplyToControl(QWidget* control) const;
};

enum TSkinFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

struct TSkinFont {
    bool HasStyle = false;
    std::u16string Name;
    int32_t Size = 0;
    TColor Color = clNone;
    uint8_t Charset = 0;
    bool Loaded = false;
    uint8_t Style = 0;

    void SetStyle(uint8_t style) { Style = style; HasStyle = true; }
    // Sets the fields this font sets on a widget font and colour.
    void AssignToFont(class QFont& font, TColor* color) const;
};

struct TSkinPen {
    uint8_t Style = 0;  // 0 solid .. 8 alternate (the platform's pen styles)
    int32_t Width = 1;
    TColor Color = clNone;
    bool IsVisible() const { return Color != clNone || Style != 0; }
};

struct TSkinBrush {
    TColor Color = clNone;
    uint8_t Style = 0;  // 0 solid, 1 clear, 2..7 hatches
    bool IsVisible() const { return Color != clNone; }
};

struct TSkinFrames {
    bool Left = true, Top = true, Right = true, Bottom = true;
    bool IsFull() const { return Left && Top && Right && Bottom; }
};

struct TSkinShadow {
    int32_t X = 0, Y = 0, X2 = 0, Y2 = 0;
    TColor Color = clNone, Color2 = clNone;
    uint8_t Style = 0;  // 0 none, 1 offset, 2 double
    bool IsVisible() const { return Style != 0 && (X != 0 || Y != 0); }
};

struct TSkinControlShape {
    int32_t Width = 0, Height = 0;
    uint8_t Type = 0;  // 0 none, 1 Rect, 2 RoundRect, 3 Ellipse, 4 Auto
};

struct TSkinAnimation {
    int32_t FrameCount = 1;
    int32_t FrameDelay = 10;
    bool Arrange = false;  // false: frames side by side; true: one below the other
    QRect GetFrameRect(int index, const QRect& base) const;
};

// The kinds of picture a reference asks for: a bitmap to cut states from,
// or a picture as the file holds it. Both are read through Qt's image
// readers; the cache keeps one kind per name.
enum TSkinPictureKind : uint8_t { pkBitmap = 1, pkPicture = 2 };

// A picture the cache hands out: a bitmap, or the first frame of an
// animated picture (kept as such so that it is read once).
struct TSkinPicture {
    QImage image;   // at its own size: logical pixels
    QImage hiDpi;   // the same at twice the size (device pixel ratio 2), when the skin has it
    bool animated = false;
    uint8_t kind = pkBitmap;
    // Drawing forms of the picture, made on first need; the picture itself
    // is never changed.
    mutable QImage opaque, alpha, keyed, opaque2, alpha2, keyed2;
    mutable TColor keyedColor = clNone;
};

// The size of a picture in logical pixels.
inline QSize LogicalSize(const QImage& image) { return image.deviceIndependentSize().toSize(); }

// Names a picture file; the picture itself lives in the engine's cache.
class TSkinImageRef {
public:
    std::u16string Name;
    std::u16string Type;
    std::u16string Folder;
    bool Shared = false;
    TRKSkinEngine* Engine = nullptr;

    bool IsSet() const { return !Name.empty(); }
    void Assign(const TSkinImageRef& src) { Name = src.Name; Type = src.Type; Folder = src.Folder; Shared = false; }
    // The shared picture of the reference, or none. Never raises.
    const TSkinPicture* GetPicture(uint8_t kind = pkBitmap);
};

enum TSkinStateType : uint8_t { stImage = 0, stBox, stRoundRect, stEllipse, stHorzLine, stVertLine };
enum TSkinTransparentMode : uint8_t { tmOpaque = 0, tmMask = 1, tmAlpha = 2 };
enum TSkinFillMode : uint8_t { fmUnset = 0, fmNone, fmStretch, fmCenter, fmTile, fmHCenterTile, fmVCenterTile };

class TSkinItemState {
public:
    TSkinItemState(TSkinItem* item, TSkinItemPart* part);

    TSkinItem* Item;
    TSkinItemPart* Part;
    TBorderMargins Margins{false};
    TBorderMargins Margins2{true};
    TBorderMargins Spaces{true};
    TSkinFont Font;
    TSkinPen Pen;
    TSkinBrush Brush;
    TSkinFrames Frames;
    TSkinShadow Shadow;
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool RectChecked = false;
    TColor Color = clNone;
    uint8_t Alignment = 0;
    uint8_t StateType = stImage;
    bool Greyed = false;
    std::vector<QRect> RegionData;  // cached region of the source rectangle
    bool RegionCached = false;
    TSkinAnimation Animation;

    // The source rectangle, checked against the picture first.
    QRect GetRect();
    int GetWidth() { return GetRect().width(); }
    int GetHeight() { return GetRect().height(); }
    bool IsEmpty();
    TSkinImageRef* GetImageRef();
    // The picture behind the state (checks the rectangle once), or none.
    const TSkinPicture* GetBitmap();
    void Assign(const TSkinItemState& src);
    // Draws the state into a rectangle (SkinDraw.cpp); true when the last
    // picture transfer succeeded.
    bool Draw(class QPainter& painter, const QRect& rect, int frameIndex = 0, uint8_t kind = 0,
              const QRect* clip = nullptr, bool center = false, bool noShrink = false);
    bool DrawAt(class QPainter& painter, int x, int y, int frameIndex = 0, uint8_t kind = 0,
                const QRect* clip = nullptr);
    bool Draw(vcl::TCanvas& canvas, const QRect& rect, int frameIndex = 0, uint8_t kind = 0,
              const QRect* clip = nullptr, bool center = false, bool noShrink = false);
    // A window region for a window of width by height, or an empty region.
    QRegion GetRegion(int width, int height);
};

class TSkinItemPart {
public:
    explicit TSkinItemPart(TSkinItem* item);

    TSkinItem* Item;
    std::vector<std::unique_ptr<TSkinItemState>> States;
    TBorderMargins Margins{true};
    std::unique_ptr<TSkinItemState> GreyedState;
    TSkinItemPos Position;
    TSkinFont Font;
    int32_t Id = 0;
    std::u16string Name;
    bool Enabled = true;
    bool Visible = true;
    uint8_t FillMode = fmUnset;
    uint8_t TransparentMode = tmOpaque;
    TColor TransparentColor = 0xFF00FF;
    int32_t LangID = 0;
    bool IsPlaceholder = true;
    TSkinImageRef ImageRef;
    TSkinControlShape Shape;
    TBorderMargins Padding{true};
    uint8_t KeepingSize = 0;
    bool Opaque = false;

    void AddState(std::unique_ptr<TSkinItemState> state);
    int GetStateCount() const { return int(States.size()); }
    bool HasStates() const { return !States.empty(); }
    TSkinItemState* GetStateByIndex(int index) const;
    static int StateIndex(bool enabled, bool hot, bool down, bool focused);
    TSkinItemState* GetStateEx(bool enabled, bool hot, bool down, bool focused);
    TSkinItemState* GetState(bool enabled, bool hot, bool down) { return GetStateEx(enabled, hot, down, false); }
    QSize GetSize();
    int GetWidth() { return GetSize().width(); }
    int GetHeight() { return GetSize().height(); }
    TColor GetColor() const;
    bool IsTransparent() const { return TransparentMode == tmMask || TransparentMode == tmAlpha; }
    TSkinImageRef* GetImageRef();
    TSkinItemState* GetGreyedState();
    void Assign(const TSkinItemPart& src);
    // Applies position, colour, enabled, visible and font to a widget.
    void ApplyToControl(QWidget* control);
};

struct TSkinMapItem {
    int32_t Id = 0, Mapto = 0, LangId = 0;
};

struct TSkinMapList {
    std::vector<TSkinMapItem> Items;
    int32_t Lookup(int32_t id, int32_t langId) const;
};

// A named rectangle of an item's picture.
class TSkinItemSlice {
public:
    explicit TSkinItemSlice(TSkinItem* item) : Item(item) {}
    TSkinItem* Item;
    std::u16string Id;
    TBorderMargins Margins{false};
    QRect Rect;
    TColor TransparentColor = clDefault;

    void Assign(const TSkinItemSlice& src);
    // A bitmap receives the slice's pixels and, when the slice has one, its
    // transparent colour; false without a picture.
    bool AssignTo(vcl::TBitmap& target) const;
    bool Equals(const TSkinItemSlice& other) const;
    bool Draw(class QPainter& painter, const QRect& target);

    int Width() const { return Rect.width(); }
    int Height() const { return Rect.height(); }
    // Move the right or the bottom edge.
    void SetWidth(int width) { Rect.setWidth(width); }
    void SetHeight(int height) { Rect.setHeight(height); }
    bool Empty() const { return Rect.isEmpty(); }
};

// The slices of an item, owned, in file order.
using TSkinSliceList = std::vector<std::unique_ptr<TSkinItemSlice>>;

class TSkinItem {
public:
    TSkinItem(TRKSkinEngine* engine, TSkinFile* file, std::u16string name);

    TRKSkinEngine* Engine;
    TSkinFile* File;
    std::u16string Name;
    std::vector<std::unique_ptr<TSkinItemPart>> Parts;
    TSkinSliceList Slices;
    std::unique_ptr<TSkinMapList> MapList;
    int32_t PartIdStart = 0;
    std::u16string InheritFrom;
    TSkinImageRef ImageRef;

    TSkinItemPart* AddPart();
    int GetPartCount() const { return int(Parts.size()); }
    TSkinItemPart* GetPartByIndex(int index) const;
    int IndexOfPartId(int32_t id) const;
    TSkinItemPart* GetPart(int32_t id) const;
    bool IsUsable() const;
    TSkinImageRef* GetImageRef();
    void MergeFrom(TSkinItem* base);
};

// Null-tolerant lookups the controls use.
TSkinItemState* GetPartState(TSkinItem* item, int32_t id, bool enabled, bool hot, bool down);
TSkinItemState* GetPartStateEx(TSkinItem* item, int32_t id, bool enabled, bool hot, bool down, bool focused);
TSkinItemState* GetPartStateAt(TSkinItem* item, int32_t id, int stateIndex);
