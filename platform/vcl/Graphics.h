// Colours, pens, brushes, fonts, the canvas, bitmaps and regions of the
// class library, with the GDI's meaning, over QPainter, QImage and QRegion.
//
// Coordinates are logical pixels; a canvas on a widget or a bitmap with a
// device pixel ratio of 2 draws every logical pixel as 2 x 2 device pixels,
// so drawing stays sharp. Rectangles leave out their right and bottom edges
// as the GDI does: FillRect(0, 0, 4, 2) fills 4 x 2 pixels, Rectangle draws
// its outline on the outermost of them, LineTo leaves out the end point.
#pragma once
#include "GuiTypes.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRegion>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QPaintDevice;

namespace vcl {

// A colour of the class library: an RGB value (red in the low byte), a
// system colour (high byte 0xFF, low byte a COLOR_* index), clNone or clDefault.
using TColor = int32_t;

constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// System colour indices.
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_INACTIVEBORDER = 11;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;
constexpr int COLOR_HOTLIGHT = 26;
constexpr int COLOR_GRADIENTACTIVECAPTION = 27;
constexpr int COLOR_GRADIENTINACTIVECAPTION = 28;
constexpr int COLOR_MENUHILIGHT = 29;
constexpr int COLOR_MENUBAR = 30;
constexpr int COLOR_COUNT = 31;

constexpr TColor SysColor(int index) { return TColor(0xFF000000u | unsigned(index)); }

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;

constexpr TColor clScrollBar = SysColor(COLOR_SCROLLBAR);
constexpr TColor clBackground = SysColor(COLOR_BACKGROUND);
constexpr TColor clActiveCaption = SysColor(COLOR_ACTIVECAPTION);
constexpr TColor clInactiveCaption = SysColor(COLOR_INACTIVECAPTION);
constexpr TColor clMenu = SysColor(COLOR_MENU);
constexpr TColor clWindow = SysColor(COLOR_WINDOW);
constexpr TColor clWindowFrame = SysColor(COLOR_WINDOWFRAME);
constexpr TColor clMenuText = SysColor(COLOR_MENUTEXT);
constexpr TColor clWindowText = SysColor(COLOR_WINDOWTEXT);
constexpr TColor clCaptionText = SysColor(COLOR_CAPTIONTEXT);
constexpr TColor clActiveBorder = SysColor(COLOR_ACTIVEBORDER);
constexpr TColor clInactiveBorder = SysColor(COLOR_INACTIVEBORDER);
constexpr TColor clAppWorkSpace = SysColor(COLOR_APPWORKSPACE);
constexpr TColor clHighlight = SysColor(COLOR_HIGHLIGHT);
constexpr TColor clHighlightText = SysColor(COLOR_HIGHLIGHTTEXT);
constexpr TColor clBtnFace = SysColor(COLOR_BTNFACE);
constexpr TColor clBtnShadow = SysColor(COLOR_BTNSHADOW);
constexpr TColor clGrayText = SysColor(COLOR_GRAYTEXT);
constexpr TColor clBtnText = SysColor(COLOR_BTNTEXT);
constexpr TColor clInactiveCaptionText = SysColor(COLOR_INACTIVECAPTIONTEXT);
constexpr TColor clBtnHighlight = SysColor(COLOR_BTNHIGHLIGHT);
constexpr TColor cl3DDkShadow = SysColor(COLOR_3DDKSHADOW);
constexpr TColor cl3DLight = SysColor(COLOR_3DLIGHT);
constexpr TColor clInfoText = SysColor(COLOR_INFOTEXT);
constexpr TColor clInfoBk = SysColor(COLOR_INFOBK);
constexpr TColor clHotLight = SysColor(COLOR_HOTLIGHT);
constexpr TColor clGradientActiveCaption = SysColor(COLOR_GRADIENTACTIVECAPTION);
constexpr TColor clGradientInactiveCaption = SysColor(COLOR_GRADIENTINACTIVECAPTION);
constexpr TColor clMenuHighlight = SysColor(COLOR_MENUHILIGHT);
constexpr TColor clMenuBar = SysColor(COLOR_MENUBAR);

// The RGB value of a colour: system colours through the services' palette
// table; any other value keeps its low three bytes (so clNone reads as
// white: callers test for it first).
COLORREF ColorToRGB(TColor colour);
QColor ToQColor(TColor colour);
TColor FromQColor(const QColor& colour);
// GetSysColor: the palette table's entry (0 for an index out of range).
COLORREF GetSysColor(int index);

// Pen, brush and text styles; the numbers are the GDI's.
enum TPenStyle : uint8_t {
    psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame, psUserStyle, psAlternate
};
enum TBrushStyle : uint8_t {
    bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross
};
enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = uint8_t;
enum TCopyMode : uint32_t { cmSrcCopy = 0x00CC0020 };

// DrawText flags.
constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_EXPANDTABS = 0x0040;
constexpr UINT DT_TABSTOP = 0x0080;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_EXTERNALLEADING = 0x0200;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;
constexpr UINT DT_INTERNAL = 0x1000;
constexpr UINT DT_EDITCONTROL = 0x2000;
constexpr UINT DT_PATH_ELLIPSIS = 0x4000;
constexpr UINT DT_END_ELLIPSIS = 0x8000;
constexpr UINT DT_MODIFYSTRING = 0x10000;
constexpr UINT DT_RTLREADING = 0x20000;
constexpr UINT DT_WORD_ELLIPSIS = 0x40000;
constexpr UINT DT_HIDEPREFIX = 0x100000;
constexpr UINT DT_PREFIXONLY = 0x200000;

// Region combination modes.
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;

// Rectangles of the class library are RECTs; helpers to move between them and Qt.
QRect ToQRect(const RECT& r);
RECT FromQRect(const QRect& r);
inline RECT Rect(LONG left, LONG top, LONG right, LONG bottom) { return RECT{left, top, right, bottom}; }
inline RECT Bounds(LONG left, LONG top, LONG width, LONG height)
{
    return RECT{left, top, left + width, top + height};
}
inline bool IsRectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// A graphics object that tells its owner when it changes.
class TGraphicsObject {
public:
    virtual ~TGraphicsObject() = default;
    std::function<void()> OnChange;

protected:
    void Changed()
    {
        if (OnChange)
            OnChange();
    }
    // Sets a field and tells the owner, only when the value differs.
    template <class T, class V>
    void Update(T& field, const V& value)
    {
        if (field != value) {
            field = value;
            Changed();
        }
    }
};

class TPen : public TGraphicsObject {
public:
    TColor Color() const { return color_; }
    void SetColor(TColor c);
    TPenStyle Style() const { return style_; }
    void SetStyle(TPenStyle s);
    int Width() const { return width_; }
    void SetWidth(int w);
    void Assign(const TPen& other);

private:
    TColor color_ = clBlack;
    TPenStyle style_ = psSolid;
    int width_ = 1;
};

class TBrush : public TGraphicsObject {
public:
    TColor Color() const { return color_; }
    void SetColor(TColor c);
    TBrushStyle Style() const { return style_; }
    void SetStyle(TBrushStyle s);
    void Assign(const TBrush& other);

private:
    TColor color_ = clWhite;
    TBrushStyle style_ = bsSolid;
};

class TFont : public TGraphicsObject {
public:
    TFont();
    QString Name() const { return name_; }
    void SetName(const QString& n);
    // Points (positive) at the font's pixels per inch; Height is the pixel
    // height, negative for the character height as the GDI has it.
    int Size() const { return size_; }
    void SetSize(int points);
    int Height() const;
    void SetHeight(int pixels);
    TColor Color() const { return color_; }
    void SetColor(TColor c);
    TFontStyles Style() const { return style_; }
    void SetStyle(TFontStyles s);
    uint8_t Charset() const { return charset_; }
    void SetCharset(uint8_t c);
    // Pixels per inch the size is measured at (96 unless scaled).
    int PixelsPerInch() const { return ppi_; }
    void SetPixelsPerInch(int ppi);
    void Assign(const TFont& other);
    // The Qt font of these settings, in logical pixels.
    QFont ToQFont() const;

private:
    QString name_;
    int size_ = 8;
    TColor color_ = clWindowText;
    TFontStyles style_ = 0;
    uint8_t charset_ = 1;  // default charset
    int ppi_ = 96;
};

class TBitmap;
class TRegion;

// A canvas draws with the GDI's meaning through a QPainter on a widget, a
// bitmap or any paint device. Its Handle is the device context that
// messages (WM_PAINT, WM_ERASEBKGND, WM_PRINT) carry in wParam.
class TCanvas {
public:
    TCanvas();
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    // Starts drawing on a device (ended by End or by the canvas going).
    // Nested Begin calls stack: End returns to the previous device.
    void Begin(QPaintDevice* device);
    // Draws through a painter that someone else owns (a paint event's).
    void BeginOn(QPainter* painter);
    void End();
    bool Active() const;
    QPainter* Painter();
    double DevicePixelRatio() const;

    HDC Handle();
    static TCanvas* FromHandle(HDC dc);

    TPen& Pen() { return pen_; }
    TBrush& Brush() { return brush_; }
    TFont& Font() { return font_; }

    // GDI drawing.
    void FillRect(const RECT& r);                  // brush
    void FrameRect(const RECT& r);                 // brush, one pixel
    void Rectangle(const RECT& r);                 // pen outline, brush inside
    void Rectangle(int l, int t, int r, int b) { Rectangle(RECT{l, t, r, b}); }
    void RoundRect(const RECT& r, int cornerW, int cornerH);
    void Ellipse(const RECT& r);
    void MoveTo(int x, int y);
    void LineTo(int x, int y);                     // end point left out
    POINT PenPos() const { return penPos_; }
    void Polyline(const std::vector<POINT>& points);
    void Polygon(const std::vector<POINT>& points);
    void DrawFocusRect(const RECT& r);
    void FillRegion(const TRegion& region);
    void FrameRegion(const TRegion& region, int width, int height);
    TColor Pixel(int x, int y);
    void SetPixel(int x, int y, TColor c);

    // Text: TextOut at the top-left corner; Brush style bsClear draws no
    // background (the GDI's TRANSPARENT background mode).
    void TextOut(int x, int y, const QString& text);
    void TextRect(const RECT& r, int x, int y, const QString& text);
    // DrawText with the DT_ flags; with DT_CALCRECT only r is set. Returns
    // the text's height.
    int DrawText(const QString& text, RECT& r, UINT flags);
    int TextWidth(const QString& text);
    int TextHeight(const QString& text);
    SIZE TextExtent(const QString& text);

    // Pictures. Draw honours the bitmap's colour-key transparency;
    // StretchDraw and CopyRect stretch with nearest neighbour (no smoothing).
    void Draw(int x, int y, const TBitmap& bitmap);
    void Draw(int x, int y, const QImage& image);
    void StretchDraw(const RECT& dest, const TBitmap& bitmap);
    void CopyRect(const RECT& dest, TCanvas& source, const RECT& src);
    void CopyRect(const RECT& dest, const TBitmap& source, const RECT& src);
    // Stretch with colour-key transparency: source pixels of key are left out.
    void StretchDrawKeyed(const RECT& dest, const TBitmap& source, const RECT& src, TColor key);
    // Straight-alpha blend of a 32-bit source at constant alpha (0..255).
    void AlphaDraw(const RECT& dest, const TBitmap& source, const RECT& src, int alpha);

    // Device-context state: SaveDC/RestoreDC (origin, clip, pen, brush,
    // font), the window origin (SetWindowOrg(x, y) makes (x, y) the top left)
    // and the clip.
    int SaveDC();
    bool RestoreDC(int saved);     // negative: relative (-1 the last)
    POINT WindowOrg() const { return origin_; }
    POINT SetWindowOrg(int x, int y);
    void MoveWindowOrg(int dx, int dy);
    void IntersectClipRect(const RECT& r);
    void ExcludeClipRect(const RECT& r);
    void SelectClipRegion(const TRegion* region);  // null: no clip
    void IntersectClipRegion(const TRegion& region); // device units, as SelectClipRegion
    RECT ClipRect() const;                         // logical, window coordinates
    bool HasClip() const;

    // Tells of changes (a control repaints when drawing outside a paint).
    std::function<void()> OnChange;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    TPen pen_;
    TBrush brush_;
    TFont font_;
    POINT penPos_{0, 0};
    POINT origin_{0, 0};
    friend class TBitmap;
};

enum TPixelFormat { pfDevice, pf1bit, pf8bit, pf24bit, pf32bit };
enum TAlphaFormat { afIgnored, afDefined, afPremultiplied };

// A picture in memory with a canvas. Its size is logical; its pixels are
// size x device pixel ratio, so that a bitmap made for a widget at scale 2
// is sharp there. ScanLine reads and writes the device pixels in the
// system's layout: pf32bit 4 bytes a pixel (blue, green, red, straight
// alpha), pf24bit 3 bytes (blue, green, red), pfDevice 4 bytes (alpha
// ignored). pf1bit and pf8bit are kept as pfDevice pixels.
class TBitmap {
public:
    TBitmap();
    TBitmap(int width, int height, double devicePixelRatio = 1.0);
    ~TBitmap();
    TBitmap(const TBitmap& other);
    TBitmap& operator=(const TBitmap& other);

    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetSize(int width, int height);
    void SetWidth(int w) { SetSize(w, height_); }
    void SetHeight(int h) { SetSize(width_, h); }
    bool Empty() const { return width_ <= 0 || height_ <= 0; }
    double DevicePixelRatio() const { return dpr_; }
    void SetDevicePixelRatio(double dpr);

    TPixelFormat PixelFormat() const { return format_; }
    void SetPixelFormat(TPixelFormat f);
    TAlphaFormat AlphaFormat() const { return alpha_; }
    void SetAlphaFormat(TAlphaFormat a) { alpha_ = a; }

    bool Transparent() const { return transparent_; }
    void SetTransparent(bool t) { transparent_ = t; }
    // clDefault: the bottom-left pixel's colour.
    TColor TransparentColor() const;
    void SetTransparentColor(TColor c) { transparentColor_ = c; }

    TCanvas& Canvas();
    // Device pixels, rows top first.
    uint8_t* ScanLine(int deviceRow);
    const uint8_t* ScanLine(int deviceRow) const;
    int DeviceWidth() const { return image_.width(); }
    int DeviceHeight() const { return image_.height(); }

    // The pixels (drawing through Canvas is finished first).
    const QImage& Image() const;
    QImage& Image();
    void Assign(const TBitmap& other);
    void LoadFromImage(const QImage& image);
    bool LoadFromFile(const QString& path);
    bool SaveToFile(const QString& path) const;

private:
    void Reformat();
    void Flush() const;  // ends the canvas's painter on the pixels
    int width_ = 0;
    int height_ = 0;
    double dpr_ = 1.0;
    TPixelFormat format_ = pfDevice;
    TAlphaFormat alpha_ = afIgnored;
    bool transparent_ = false;
    TColor transparentColor_ = clDefault;
    QImage image_;
    mutable std::unique_ptr<TCanvas> canvas_;
};

// A region with the GDI's combination rules, in logical pixels.
class TRegion {
public:
    TRegion() = default;
    explicit TRegion(const RECT& r);
    explicit TRegion(const QRegion& r) : region_(r) {}
    static TRegion FromRects(const std::vector<RECT>& rects);
    // An elliptic region inside r, as the GDI's CreateEllipticRgnIndirect.
    static TRegion Elliptic(const RECT& r);
    // A rectangle with rounded corners, each a quarter of a w x h ellipse
    // (CreateRoundRectRgn).
    static TRegion RoundRect(const RECT& r, int cornerW, int cornerH);

    // CombineRgn: this := a op b. Returns NULLREGION(1), SIMPLEREGION(2) or COMPLEXREGION(3).
    int Combine(const TRegion& a, const TRegion& b, int mode);
    void Offset(int dx, int dy);
    bool Contains(int x, int y) const;
    bool Intersects(const RECT& r) const;
    RECT Box() const;
    bool Empty() const { return region_.isEmpty(); }
    std::vector<RECT> Rects() const;
    bool operator==(const TRegion& o) const { return region_ == o.region_; }

    const QRegion& ToQRegion() const { return region_; }

private:
    QRegion region_;
};

constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;

} // namespace vcl
