/*
 * Gives Windows-style drawing on top of Qt: colours, pens, brushes, fonts, a canvas, bitmaps and
 * regions. A canvas keeps a stack of targets, opened by Begin or BeginOn and closed by End, and
 * drawing goes to the QPainter of the last one, with the pen, brush and font converted to Qt
 * objects at the time of the call. A bitmap's canvas opens a painter on the bitmap's pixels at the
 * first drawing call, and the bitmap ends that painter through Flush before its pixels are read,
 * copied or replaced. Rectangles arrive as RECT, whose right and bottom edges are exclusive, and
 * pass through ToQRect on the way to Qt.
 */
#include "Graphics.h"

#include "Services.h"
#include "WinSystem.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPaintDevice>
#include <mutex>
#include <unordered_set>

namespace vcl {

// ---- colours and rectangles -------------------------------------------------

COLORREF ColorToRGB(TColor colour)
{
    // A top byte of FF marks a system colour whose index is the low byte: 0xFF000005 asks for
    // system colour 5. In other values the top byte is dropped, so 0x020000FF becomes 0x0000FF,
    // plain red.
    const uint32_t c = uint32_t(colour);
    if ((c & 0xFF000000u) == 0xFF000000u)
        return Services().SystemColor(int(c & 0xFF));
    return c & 0x00FFFFFFu;
}

COLORREF GetSysColor(int index)
{
    return Services().SystemColor(index);
}

QColor ToQColor(TColor colour)
{
    const COLORREF c = ColorToRGB(colour);
    // A COLORREF holds red in its lowest byte, the reverse of Qt's QRgb, so the channels are taken
    // apart one by one instead of passing the number on.
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

TColor FromQColor(const QColor& colour)
{
    return TColor(RGB(BYTE(colour.red()), BYTE(colour.green()), BYTE(colour.blue())));
}

QRect ToQRect(const RECT& r)
{
    // Built from width and height because QRect counts its last pixel as inside: a RECT from 10 to
    // 20 becomes a QRect of width 10 whose right() is 19.
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

RECT FromQRect(const QRect& r)
{
    // Uses left plus width, not right(), which is one less than the exclusive edge a RECT needs.
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// ---- pen, brush, font ------------------------------------------------------

void TPen::SetColor(TColor c)
{
    Update(color_, c);
}

void TPen::SetStyle(TPenStyle s)
{
    Update(style_, s);
}

void TPen::SetWidth(int w)
{
    Update(width_, w);
}

void TPen::Assign(const TPen& o)
{
    // The fields are set directly and Changed is called once at the end, so a listener sees the
    // complete new pen and not a half-copied one. It is called even when the values were equal.
    color_ = o.color_;
    style_ = o.style_;
    width_ = o.width_;
    Changed();
}

void TBrush::SetColor(TColor c)
{
    // Giving a colour, even the same one, makes a clear brush solid.
    if (c == color_ && style_ != bsClear)
        return;
    // Order matters to callers: setting the colour after bsClear turns the brush solid again, so a
    // clear brush with a new colour needs SetColor first and SetStyle(bsClear) second.
    color_ = c;
    if (style_ == bsClear)
        style_ = bsSolid;
    Changed();
}

void TBrush::SetStyle(TBrushStyle s)
{
    Update(style_, s);
}

void TBrush::Assign(const TBrush& o)
{
    color_ = o.color_;
    style_ = o.style_;
    Changed();
}

TFont::TFont() = default;

void TFont::SetName(const QString& n)
{
    Update(name_, n);
}

void TFont::SetSize(int points)
{
    Update(size_, points);
}

// The height is negative by the Windows convention for character height without internal leading.
// Nine points at 96 pixels per inch give MulDiv(9, 96, 72) = 12, so the result is -12.
int TFont::Height() const
{
    return -MulDiv(size_, ppi_, 72);
}

// Inverse of Height: -12 at 96 pixels per inch is stored as 9 points. A positive height ends up as
// a negative size, which ToQFont accepts because it takes the absolute value. Fractions of a point
// are rounded away.
void TFont::SetHeight(int pixels)
{
    SetSize(-MulDiv(pixels, 72, ppi_));
}

void TFont::SetColor(TColor c)
{
    Update(color_, c);
}

void TFont::SetStyle(TFontStyles s)
{
    Update(style_, s);
}

// ToQFont does not read the charset, and setting it announces no change.
void TFont::SetCharset(uint8_t c)
{
    charset_ = c;
}

void TFont::SetPixelsPerInch(int ppi)
{
    // The point size stays and the pixel height follows the resolution: 9 points are 12 pixels at
    // 96 and 18 at 144. Zero and negative values are refused because SetHeight divides by ppi_.
    if (ppi > 0 && ppi != ppi_) {
        ppi_ = ppi;
        Changed();
    }
}

void TFont::Assign(const TFont& o)
{
    name_ = o.name_;
    size_ = o.size_;
    color_ = o.color_;
    style_ = o.style_;
    charset_ = o.charset_;
    ppi_ = o.ppi_;
    Changed();
}

// Starts from the application font, so an empty name keeps the application's family. The size is
// set in pixels, already scaled by ppi_, so that Qt does not apply a screen resolution of its own;
// the floor of 1 is there because Qt rejects a pixel size of zero.
QFont TFont::ToQFont() const
{
    QFont f = QApplication::font();
    if (!name_.isEmpty())
        f.setFamily(name_);
    const int px = std::abs(Height());
    f.setPixelSize(std::max(1, px));
    f.setBold(style_ & fsBold);
    f.setItalic(style_ & fsItalic);
    f.setUnderline(style_ & fsUnderline);
    f.setStrikeOut(style_ & fsStrikeOut);
    return f;
}

// ---- canvas ----------------------------------------------------------------

namespace {

// Guards the set of live canvases, not the canvases themselves: drawing takes no lock.
std::mutex g_canvasMutex;
std::unordered_set<const TCanvas*>& LiveCanvases()
{
    // Allocated once and never freed, so a canvas destroyed during program shutdown can still
    // remove itself from the set.
    static auto* set = new std::unordered_set<const TCanvas*>;
    return *set;
}

Qt::BrushStyle QtBrushStyle(TBrushStyle s)
{
    switch (s) {
    case bsClear: return Qt::NoBrush;
    case bsHorizontal: return Qt::HorPattern;
    case bsVertical: return Qt::VerPattern;
    case bsFDiagonal: return Qt::FDiagPattern;
    case bsBDiagonal: return Qt::BDiagPattern;
    case bsCross: return Qt::CrossPattern;
    case bsDiagCross: return Qt::DiagCrossPattern;
    default: return Qt::SolidPattern;
    }
}

// psSolid and psInsideFrame both take the default branch, and psAlternate shares the dotted line.
Qt::PenStyle QtPenStyle(TPenStyle s)
{
    switch (s) {
    case psDash: return Qt::DashLine;
    case psDot:
    case psAlternate: return Qt::DotLine;
    case psDashDot: return Qt::DashDotLine;
    case psDashDotDot: return Qt::DashDotDotLine;
    case psClear: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}

// For a rectangle covering pixels 0 to 9 this gives a path from 0.5 to 9.5, so a one-pixel pen
// centred on it covers pixels 0 and 9 and stays within the rectangle.
QRectF Inner(const QRect& r)
{
    // The centre line of one-pixel outlines drawn with a Qt pen.
    return QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
}

} // namespace

// Holds two stacks that must move together. Each entry in saved matches one save() on the painter
// that was current at the time, and savedBase tells End how many entries belong to the target it
// closes.
struct TCanvas::Impl {
    struct Target {
        // Set by Begin, which creates the painter, and null after BeginOn, where the caller keeps
        // ownership. End uses this to decide whether the painter must be restored.
        std::unique_ptr<QPainter> own;
        QPainter* painter = nullptr;
        QPaintDevice* device = nullptr;
        // The transform the painter had when the target was opened, before a window origin was
        // applied. Clip regions given in device units are set under it.
        QTransform base;
        POINT origin{0, 0};    // the previous target's origin
        size_t savedBase = 0;  // saved states below this belong to earlier targets
    };
    std::vector<Target> targets;  // the last is current
    // The state that QPainter's own save() does not cover, since pen, brush, font, origin and pen
    // position live in the canvas.
    struct Saved {
        POINT origin;
        POINT penPos;
        TPen pen;
        TBrush brush;
        TFont font;
    };
    std::vector<Saved> saved;
    // A bitmap's canvas draws on its pixels again whenever it is used.
    QImage* autoImage = nullptr;
    // Lets P() call Begin on the canvas, which also resets the origin.
    TCanvas* owner = nullptr;

    // The entry point for drawing: it opens autoImage when no target is active, and may still
    // return null, so callers check the result. T() returns the current target without opening
    // one.
    QPainter* P()
    {
        if (targets.empty() && autoImage && !autoImage->isNull())
            owner->Begin(autoImage);
        return targets.empty() ? nullptr : targets.back().painter;
    }
    Target* T() { return targets.empty() ? nullptr : &targets.back(); }
};

TCanvas::TCanvas() : impl_(std::make_unique<Impl>())
{
    impl_->owner = this;
    // Registers the address so that FromHandle can recognise it later.
    std::lock_guard lock(g_canvasMutex);
    LiveCanvases().insert(this);
}

TCanvas::~TCanvas()
{
    // Closes leftover targets before the canvas goes. A painter passed to BeginOn must therefore
    // still exist here if its End has not been called, because End calls restore() on it.
    while (Active())
        End();
    std::lock_guard lock(g_canvasMutex);
    LiveCanvases().erase(this);
}

// Targets nest: the new one starts with origin (0, 0), and the previous origin is kept in it until
// End. The device must outlive the target, and Qt allows one active painter on a device at a time.
void TCanvas::Begin(QPaintDevice* device)
{
    Impl::Target t;
    t.own = std::make_unique<QPainter>(device);
    t.painter = t.own.get();
    t.device = device;
    t.base = t.painter->worldTransform();
    t.origin = origin_;
    t.savedBase = impl_->saved.size();
    impl_->targets.push_back(std::move(t));
    origin_ = POINT{0, 0};
}

void TCanvas::BeginOn(QPainter* painter)
{
    Impl::Target t;
    t.painter = painter;
    t.device = painter->device();
    // Paired with the last restore() in End, which hands the painter back with the caller's
    // transform, clip and pen.
    painter->save();
    t.base = painter->worldTransform();
    t.origin = origin_;
    t.savedBase = impl_->saved.size();
    impl_->targets.push_back(std::move(t));
    origin_ = POINT{0, 0};
}

// Closes the last target and brings back the origin that was in force before it. The canvas pen,
// brush and font keep their present values, even when saved states are dropped. Without a target
// it does nothing.
void TCanvas::End()
{
    if (impl_->targets.empty())
        return;
    Impl::Target& t = impl_->targets.back();
    // Saved states of this target go with it.
    while (impl_->saved.size() > t.savedBase) {
        impl_->saved.pop_back();
        // A borrowed painter needs one restore() for each SaveDC left open. An owned painter is
        // destroyed along with its target, so its saved states need no unwinding.
        if (!t.own)
            t.painter->restore();
    }
    if (!t.own)
        t.painter->restore();
    // Must come before pop_back, since t refers to the element being removed.
    origin_ = t.origin;
    impl_->targets.pop_back();
}

bool TCanvas::Active() const
{
    return !impl_->targets.empty();
}

QPainter* TCanvas::Painter()
{
    return impl_->P();
}

double TCanvas::DevicePixelRatio() const
{
    if (impl_->targets.empty() || !impl_->targets.back().device)
        return 1.0;
    return impl_->targets.back().device->devicePixelRatioF();
}

// The handle is the canvas address in another type, not a system device context, so it has meaning
// for FromHandle alone.
HDC TCanvas::Handle()
{
    return reinterpret_cast<HDC>(this);
}

TCanvas* TCanvas::FromHandle(HDC dc)
{
    // The address is looked up before anyone uses it as a canvas, so a handle whose canvas is gone
    // gives null instead of a dangling pointer.
    std::lock_guard lock(g_canvasMutex);
    auto* c = reinterpret_cast<TCanvas*>(dc);
    return LiveCanvases().count(c) ? c : nullptr;
}

void TCanvas::FillRect(const RECT& r)
{
    QPainter* p = impl_->P();
    if (!p || brush_.Style() == bsClear || IsRectEmpty(r))
        return;
    p->fillRect(ToQRect(r), QBrush(ToQColor(brush_.Color()), QtBrushStyle(brush_.Style())));
    if (OnChange)
        OnChange();
}

// Draws a border one pixel wide in the brush colour. The pen is not used and the brush style is
// ignored, so even a clear brush leaves a frame.
void TCanvas::FrameRect(const RECT& r)
{
    QPainter* p = impl_->P();
    if (!p || IsRectEmpty(r))
        return;
    const QColor c = ToQColor(brush_.Color());
    const QRect q = ToQRect(r);
    p->fillRect(QRect(q.left(), q.top(), q.width(), 1), c);
    p->fillRect(QRect(q.left(), q.bottom(), q.width(), 1), c);
    p->fillRect(QRect(q.left(), q.top(), 1, q.height()), c);
    p->fillRect(QRect(q.right(), q.top(), 1, q.height()), c);
}

void TCanvas::Rectangle(const RECT& r)
{
    QPainter* p = impl_->P();
    if (!p || IsRectEmpty(r))
        return;
    const QRect q = ToQRect(r);
    if (brush_.Style() != bsClear)
        p->fillRect(q, QBrush(ToQColor(brush_.Color()), QtBrushStyle(brush_.Style())));
    if (pen_.Style() == psClear)
        return;
    const QColor c = ToQColor(pen_.Color());
    const int w = std::max(1, pen_.Width());
    // Windows applies dash patterns to pens of width 1, so a wider pen is drawn as a solid outline
    // whatever its style. The code below this branch is left with one-pixel patterned pens.
    if (pen_.Style() == psSolid || pen_.Style() == psInsideFrame || w > 1) {
        // The outline lies on the outermost pixels of the rectangle.
        p->fillRect(QRect(q.left(), q.top(), q.width(), std::min(w, q.height())), c);
        p->fillRect(QRect(q.left(), q.bottom() - w + 1, q.width(), std::min(w, q.height())), c);
        p->fillRect(QRect(q.left(), q.top(), std::min(w, q.width()), q.height()), c);
        p->fillRect(QRect(q.right() - w + 1, q.top(), std::min(w, q.width()), q.height()), c);
        return;
    }
    p->save();
    QPen pen(c, 1, QtPenStyle(pen_.Style()), Qt::FlatCap, Qt::MiterJoin);
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    p->drawRect(Inner(q));
    p->restore();
}

// The corner sizes are the full width and height of the corner ellipse, while Qt expects radii,
// hence the halving: a corner of 8 gives a radius of 4.
void TCanvas::RoundRect(const RECT& r, int cornerW, int cornerH)
{
    QPainter* p = impl_->P();
    if (!p || IsRectEmpty(r))
        return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setPen(pen_.Style() == psClear ? QPen(Qt::NoPen)
                                      : QPen(ToQColor(pen_.Color()), std::max(1, pen_.Width()),
                                             QtPenStyle(pen_.Style())));
    p->setBrush(brush_.Style() == bsClear ? QBrush(Qt::NoBrush)
                                          : QBrush(ToQColor(brush_.Color()), QtBrushStyle(brush_.Style())));
    p->drawRoundedRect(Inner(ToQRect(r)), cornerW / 2.0, cornerH / 2.0);
    p->restore();
}

void TCanvas::Ellipse(const RECT& r)
{
    QPainter* p = impl_->P();
    if (!p || IsRectEmpty(r))
        return;
    p->save();
    p->setPen(pen_.Style() == psClear ? QPen(Qt::NoPen)
                                      : QPen(ToQColor(pen_.Color()), std::max(1, pen_.Width()),
                                             QtPenStyle(pen_.Style())));
    p->setBrush(brush_.Style() == bsClear ? QBrush(Qt::NoBrush)
                                          : QBrush(ToQColor(brush_.Color()), QtBrushStyle(brush_.Style())));
    p->drawEllipse(Inner(ToQRect(r)));
    p->restore();
}

void TCanvas::MoveTo(int x, int y)
{
    penPos_ = POINT{x, y};
}

void TCanvas::LineTo(int x, int y)
{
    QPainter* p = impl_->P();
    // The pen position moves before the early return, so a clear pen or a missing painter still
    // advances it and the next LineTo starts from the right place.
    const POINT from = penPos_;
    penPos_ = POINT{x, y};
    if (!p || pen_.Style() == psClear || (from.x == x && from.y == y))
        return;
    const QColor c = ToQColor(pen_.Color());
    const int w = std::max(1, pen_.Width());
    if (pen_.Style() == psSolid && (from.x == x || from.y == y)) {
        // Straight lines as pixel runs: the end point is left out.
        if (from.y == y) {
            // From 2 to 6 the run starts at 2 and covers 2 to 5. From 6 to 2 it starts at 3 and
            // covers 3 to 6. Either way the start pixel is drawn and the end pixel is not. A width
            // of 3 covers the rows y-1 to y+1.
            const int len = std::abs(x - from.x);
            p->fillRect(QRect(from.x < x ? from.x : x + 1, y - (w - 1) / 2, len, w), c);
        } else {
            const int len = std::abs(y - from.y);
            p->fillRect(QRect(x - (w - 1) / 2, from.y < y ? from.y : y + 1, w, len), c);
        }
        return;
    }
    p->save();
    p->setPen(QPen(c, w, QtPenStyle(pen_.Style()), Qt::FlatCap));
    // Stop one pixel short along the longer axis.
    const double dx = x - from.x, dy = y - from.y;
    // Cannot be zero, as equal points returned earlier. From (0,0) to (4,2) there are 4 steps, and
    // the line ends at 0.5 + 4*3/4 = 3.5 across and 0.5 + 2*3/4 = 2.0 down. The flat cap keeps Qt
    // from lengthening it again.
    const double steps = std::max(std::abs(dx), std::abs(dy));
    const QPointF a(from.x + 0.5, from.y + 0.5);
    const QPointF b(from.x + 0.5 + dx * (steps - 1) / steps, from.y + 0.5 + dy * (steps - 1) / steps);
    p->drawLine(a, b);
    p->restore();
}

void TCanvas::Polyline(const std::vector<POINT>& points)
{
    if (points.empty())
        return;
    // Each segment leaves out its end point and the next one draws it as its start, so joints are
    // covered and the very last point stays unpainted. The pen position ends at the last point; an
    // empty list leaves it alone.
    MoveTo(points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i)
        LineTo(points[i].x, points[i].y);
}

// Qt closes the outline and fills self-crossing shapes by the odd-even rule. Half a pixel is added
// to put the path on pixel centres. The pen position is not moved.
void TCanvas::Polygon(const std::vector<POINT>& points)
{
    QPainter* p = impl_->P();
    if (!p || points.size() < 2)
        return;
    QPolygonF poly;
    for (const POINT& pt : points)
        poly << QPointF(pt.x + 0.5, pt.y + 0.5);
    p->save();
    p->setPen(pen_.Style() == psClear ? QPen(Qt::NoPen)
                                      : QPen(ToQColor(pen_.Color()), std::max(1, pen_.Width()),
                                             QtPenStyle(pen_.Style())));
    p->setBrush(brush_.Style() == bsClear ? QBrush(Qt::NoBrush)
                                          : QBrush(ToQColor(brush_.Color()), QtBrushStyle(brush_.Style())));
    p->drawPolygon(poly);
    p->restore();
}

void TCanvas::DrawFocusRect(const RECT& r)
{
    QPainter* p = impl_->P();
    if (!p || IsRectEmpty(r))
        return;
    // A dotted outline that inverts what lies below: drawn twice it is gone.
    p->save();
    p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const QRect q = ToQRect(r);
    // Dots are counted from the rectangle's own left edge, not from the canvas, so a second call
    // with the same rectangle hits the same pixels and undoes the first.
    for (int x = q.left(); x <= q.right(); ++x) {
        if ((x - q.left()) % 2 == 0) {
            p->fillRect(QRect(x, q.top(), 1, 1), Qt::white);
            // With a height of 1 the top and bottom rows are the same, and drawing both would
            // cancel the inversion. The width test below does the same for columns.
            if (q.height() > 1)
                p->fillRect(QRect(x, q.bottom(), 1, 1), Qt::white);
        }
    }
    // Leaves out the top and bottom rows, whose corner pixels have been handled above; inverting
    // them again would erase them.
    for (int y = q.top() + 1; y < q.bottom(); ++y) {
        if ((y - q.top()) % 2 == 0) {
            p->fillRect(QRect(q.left(), y, 1, 1), Qt::white);
            if (q.width() > 1)
                p->fillRect(QRect(q.right(), y, 1, 1), Qt::white);
        }
    }
    p->restore();
}

// The region is taken in logical coordinates here and moves with the window origin, unlike the one
// given to SelectClipRegion.
void TCanvas::FillRegion(const TRegion& region)
{
    QPainter* p = impl_->P();
    if (!p || brush_.Style() == bsClear)
        return;
    const QBrush b(ToQColor(brush_.Color()), QtBrushStyle(brush_.Style()));
    for (const QRect& r : region.ToQRegion())
        p->fillRect(r, b);
}

void TCanvas::FrameRegion(const TRegion& region, int width, int height)
{
    QPainter* p = impl_->P();
    if (!p)
        return;
    // A pixel is inside when the pixels width to its left and right and height above and below it
    // also belong to the region; what remains is the border. For columns 0 to 9 and a width of 1,
    // the shifted copies leave 1 to 8, so columns 0 and 9 are painted. The brush gives the colour,
    // and its style is ignored.
    const QRegion& r = region.ToQRegion();
    const QRegion inner = r & r.translated(width, 0) & r.translated(-width, 0) &
                          r.translated(0, height) & r.translated(0, -height);
    const QColor c = ToQColor(brush_.Color());
    for (const QRect& part : r - inner)
        p->fillRect(part, c);
}

TColor TCanvas::Pixel(int x, int y)
{
    Impl::Target* t = impl_->T();
    auto* image = t ? dynamic_cast<QImage*>(t->device) : nullptr;
    if (!image)
        return TColor(-1);  // CLR_INVALID: the device cannot be read
    const QPointF d = t->painter->worldTransform().map(QPointF(x + 0.5, y + 0.5));
    const QPoint px(int(d.x()), int(d.y()));
    if (!image->rect().contains(px))
        return TColor(-1);
    return FromQColor(image->pixelColor(px));
}

void TCanvas::SetPixel(int x, int y, TColor c)
{
    if (QPainter* p = impl_->P())
        p->fillRect(QRect(x, y, 1, 1), ToQColor(c));
}

// ---- text ------------------------------------------------------------------

namespace {

// Translates DrawText flags to Qt's. As on Windows, vertical centring and bottom alignment count
// with DT_SINGLELINE alone; other text starts at the top, and word wrapping applies just there.
int QtTextFlags(UINT dt)
{
    int f = 0;
    if (dt & DT_CENTER)
        f |= Qt::AlignHCenter;
    else if (dt & DT_RIGHT)
        f |= Qt::AlignRight;
    else
        f |= Qt::AlignLeft;
    if (dt & DT_SINGLELINE) {
        f |= Qt::TextSingleLine;
        if (dt & DT_VCENTER)
            f |= Qt::AlignVCenter;
        else if (dt & DT_BOTTOM)
            f |= Qt::AlignBottom;
        else
            f |= Qt::AlignTop;
    } else {
        f |= Qt::AlignTop;
        if (dt & DT_WORDBREAK)
            f |= Qt::TextWordWrap;
    }
    if (dt & DT_EXPANDTABS)
        f |= Qt::TextExpandTabs;
    // Unless DT_NOPREFIX is given, an ampersand marks the access key: "&File" is drawn with F
    // underlined, or with DT_HIDEPREFIX as File without the line.
    if (!(dt & DT_NOPREFIX))
        f |= (dt & DT_HIDEPREFIX) ? Qt::TextHideMnemonic : Qt::TextShowMnemonic;
    if (dt & DT_NOCLIP)
        f |= Qt::TextDontClip;
    return f;
}

// Path ellipsis wins when several flags are set and cuts the middle, which keeps the end of a path
// visible. The other two cut at the right.
QString Elided(const QString& text, const QFontMetrics& m, UINT dt, int width)
{
    if (dt & DT_PATH_ELLIPSIS)
        return m.elidedText(text, Qt::ElideMiddle, width);
    if (dt & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS))
        return m.elidedText(text, Qt::ElideRight, width);
    return text;
}

} // namespace

// y is the top of the text, whereas Qt places text by its baseline, so the ascent is added. The
// background is filled behind the text alone, in the plain brush colour without its pattern.
void TCanvas::TextOut(int x, int y, const QString& text)
{
    QPainter* p = impl_->P();
    if (!p)
        return;
    const QFont f = font_.ToQFont();
    const QFontMetrics m(f);
    const int w = m.horizontalAdvance(text);
    if (brush_.Style() != bsClear)
        p->fillRect(QRect(x, y, w, m.height()), ToQColor(brush_.Color()));
    p->save();
    p->setFont(f);
    p->setPen(ToQColor(font_.Color()));
    p->drawText(QPoint(x, y + m.ascent()), text);
    p->restore();
    // Leaves the pen position at the right end of the text, so output can continue from there.
    // TextRect does not do this.
    penPos_ = POINT{x + w, y};
}

// Fills the whole rectangle, not just the area behind the text, and clips to it. The text itself
// may start outside the rectangle. The clip goes away with restore().
void TCanvas::TextRect(const RECT& r, int x, int y, const QString& text)
{
    QPainter* p = impl_->P();
    if (!p)
        return;
    p->save();
    p->setClipRect(ToQRect(r), Qt::IntersectClip);
    if (brush_.Style() != bsClear)
        p->fillRect(ToQRect(r), ToQColor(brush_.Color()));
    const QFont f = font_.ToQFont();
    p->setFont(f);
    p->setPen(ToQColor(font_.Color()));
    p->drawText(QPoint(x, y + QFontMetrics(f).ascent()), text);
    p->restore();
}

// Has two modes. With DT_CALCRECT it measures the full text without an ellipsis, changes r and
// draws nothing, so no painter is needed. Otherwise it draws within r and returns the height of
// the text, or 0 without a painter.
int TCanvas::DrawText(const QString& text, RECT& r, UINT dt)
{
    const QFont f = font_.ToQFont();
    const QFontMetrics m(f);
    const int flags = QtTextFlags(dt);
    const QRect box = ToQRect(r);
    const QString shown = (dt & DT_SINGLELINE) ? Elided(text, m, dt, box.width()) : text;
    if (dt & DT_CALCRECT) {
        // Wrapped text is measured at the width of the box. Other text gets a width of 1 << 20 so
        // that it does not wrap by accident. Alignment is masked out below because the size alone
        // is used.
        const int width = (dt & DT_WORDBREAK) && !(dt & DT_SINGLELINE) ? std::max(1, box.width()) : 1 << 20;
        const QRect need = m.boundingRect(QRect(box.left(), box.top(), width, 1 << 20),
                                          flags & ~(Qt::AlignHCenter | Qt::AlignRight | Qt::AlignVCenter |
                                                    Qt::AlignBottom),
                                          text);
        // One line takes the full line height of the font rather than the measured box. Empty text
        // also counts as one line high, with a width of 0.
        const bool oneLine = (dt & DT_SINGLELINE) || (!text.contains('\n') && !(dt & DT_WORDBREAK));
        const int h = text.isEmpty() || oneLine ? m.height() : need.height();
        const int w = text.isEmpty() ? 0 : need.width();
        // Wrapped text may narrow the rectangle but not widen it. In a box 100 wide, text needing
        // 60 gives 60, and a long word needing 130 gives 100. A box without width takes the
        // measured one.
        if (!(dt & DT_WORDBREAK) || (dt & DT_SINGLELINE))
            r.right = r.left + w;
        else
            r.right = r.left + std::min(w, box.width() > 0 ? box.width() : w);
        r.bottom = r.top + h;
        return h;
    }
    QPainter* p = impl_->P();
    if (!p)
        return 0;
    // The area the text takes up inside the box. The background covers this area, not the whole
    // box.
    const QRect drawn = m.boundingRect(box, flags, shown);
    p->save();
    if (!(dt & DT_NOCLIP))
        p->setClipRect(box, Qt::IntersectClip);
    if (brush_.Style() != bsClear)
        p->fillRect(drawn, ToQColor(brush_.Color()));
    p->setFont(f);
    p->setPen(ToQColor(font_.Color()));
    p->drawText(box, flags, shown);
    p->restore();
    return drawn.height();
}

int TCanvas::TextWidth(const QString& text)
{
    return QFontMetrics(font_.ToQFont()).horizontalAdvance(text);
}

// The line height depends on the font and not on the text, so an empty string has the same height
// as a full one.
int TCanvas::TextHeight(const QString& text)
{
    return QFontMetrics(font_.ToQFont()).height();
}

SIZE TCanvas::TextExtent(const QString& text)
{
    const QFontMetrics m(font_.ToQFont());
    return SIZE{m.horizontalAdvance(text), m.height()};
}

// ---- pictures ----------------------------------------------------------------

namespace {

// The pixels of a bitmap as they are drawn: alpha only when it means something.
QImage Drawable(const TBitmap& b)
{
    // Image() flushes the bitmap's own canvas first, so drawing done through it is in the pixels.
    const QImage& img = b.Image();
    if (b.PixelFormat() == pf32bit && b.AlphaFormat() != afIgnored)
        return img;
    if (img.format() == QImage::Format_ARGB32) {
        // Views the same memory as RGB32, in which the alpha byte is ignored, without copying the
        // pixels. The result is valid while the bitmap keeps its buffer, so it must be used at
        // once and not stored.
        QImage opaque(img.constBits(), img.width(), img.height(), img.bytesPerLine(),
                      QImage::Format_RGB32);
        opaque.setDevicePixelRatio(img.devicePixelRatio());
        return opaque;
    }
    return img;
}

QRectF DeviceRect(const RECT& r, double dpr)
{
    // Source rectangles are given in logical units, but Qt expects image pixels: at a ratio of
    // 1.5, a width of 10 becomes 15.
    return QRectF(r.left * dpr, r.top * dpr, (r.right - r.left) * dpr, (r.bottom - r.top) * dpr);
}

} // namespace

// A transparent bitmap goes through the colour key, any other through CopyRect, where per-pixel
// alpha can apply. StretchDraw makes the same choice.
void TCanvas::Draw(int x, int y, const TBitmap& bitmap)
{
    if (bitmap.Empty())
        return;
    const RECT all{0, 0, bitmap.Width(), bitmap.Height()};
    const RECT dest = Bounds(x, y, bitmap.Width(), bitmap.Height());
    if (bitmap.Transparent())
        StretchDrawKeyed(dest, bitmap, all, bitmap.TransparentColor());
    else
        CopyRect(dest, bitmap, all);
}

void TCanvas::Draw(int x, int y, const QImage& image)
{
    if (QPainter* p = impl_->P())
        p->drawImage(QPoint(x, y), image);
}

void TCanvas::StretchDraw(const RECT& dest, const TBitmap& bitmap)
{
    if (bitmap.Empty())
        return;
    const RECT all{0, 0, bitmap.Width(), bitmap.Height()};
    if (bitmap.Transparent())
        StretchDrawKeyed(dest, bitmap, all, bitmap.TransparentColor());
    else
        CopyRect(dest, bitmap, all);
}

void TCanvas::CopyRect(const RECT& dest, const TBitmap& source, const RECT& src)
{
    QPainter* p = impl_->P();
    if (!p || IsRectEmpty(dest) || IsRectEmpty(src))
        return;
    const QImage img = Drawable(source);
    p->save();
    // Scaling picks the nearest pixel, so enlarged bitmaps keep hard edges and no mixed colours
    // appear.
    p->setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (img.hasAlphaChannel())
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->drawImage(QRectF(ToQRect(dest)), img, DeviceRect(src, source.DevicePixelRatio()));
    p->restore();
}

void TCanvas::CopyRect(const RECT& dest, TCanvas& source, const RECT& src)
{
    Impl::Target* t = source.impl_->T();
    auto* image = t ? dynamic_cast<QImage*>(t->device) : nullptr;
    QPainter* p = impl_->P();
    if (!image || !p || IsRectEmpty(dest) || IsRectEmpty(src))
        return;
    // Read through the source's own transform (its origin) in device pixels.
    const QRectF from = t->painter->worldTransform().mapRect(QRectF(ToQRect(src)));
    if (t->own)
        t->own->end();
    // The pixels are copied out before drawing, so source and destination may be the same canvas
    // and may overlap.
    const QImage copy = image->copy(from.toRect());
    if (t->own) {
        t->own->begin(image);
        t->own->setWorldTransform(t->base);
        t->own->translate(-source.origin_.x, -source.origin_.y);
    }
    p->save();
    p->setRenderHint(QPainter::SmoothPixmapTransform, false);
    p->drawImage(QRectF(ToQRect(dest)), copy, QRectF(copy.rect()));
    p->restore();
}

void TCanvas::StretchDrawKeyed(const RECT& dest, const TBitmap& source, const RECT& src, TColor key)
{
    QPainter* p = impl_->P();
    if (!p || IsRectEmpty(dest) || IsRectEmpty(src))
        return;
    // Pixels of the key colour become fully transparent; the others opaque.
    QImage piece = source.Image()
                       .copy(DeviceRect(src, source.DevicePixelRatio()).toRect())
                       .convertToFormat(QImage::Format_ARGB32);
    // Only the colour bits are compared, as the source's alpha byte may hold anything. With key
    // FF00FF, the pixel 0xFFFF00FF becomes 0 and 0x00123456 becomes 0xFF123456. Keying is done on
    // a private copy before scaling, so the bitmap itself is unchanged.
    const QRgb keyRgb = ToQColor(key).rgb() & 0xFFFFFF;
    for (int y = 0; y < piece.height(); ++y) {
        // The cast relies on the conversion to ARGB32 above, which gives four bytes a pixel.
        auto* line = reinterpret_cast<QRgb*>(piece.scanLine(y));
        for (int x = 0; x < piece.width(); ++x)
            line[x] = (line[x] & 0xFFFFFF) == keyRgb ? 0 : (line[x] | 0xFF000000u);
    }
    p->save();
    p->setRenderHint(QPainter::SmoothPixmapTransform, false);
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->drawImage(QRectF(ToQRect(dest)), piece, QRectF(piece.rect()));
    p->restore();
}

void TCanvas::AlphaDraw(const RECT& dest, const TBitmap& source, const RECT& src, int alpha)
{
    QPainter* p = impl_->P();
    if (!p || IsRectEmpty(dest) || IsRectEmpty(src) || alpha <= 0)
        return;
    const QImage img = Drawable(source);
    p->save();
    p->setRenderHint(QPainter::SmoothPixmapTransform, false);
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Applies on top of the image's own alpha. 255 and above mean full strength, and 128 gives
    // about half; zero and below returned earlier.
    p->setOpacity(std::min(alpha, 255) / 255.0);
    p->drawImage(QRectF(ToQRect(dest)), img, DeviceRect(src, source.DevicePixelRatio()));
    p->restore();
}

// ---- device-context state ------------------------------------------------------

int TCanvas::SaveDC()
{
    QPainter* p = impl_->P();
    if (!p)
        return 0;
    p->save();
    impl_->saved.push_back(Impl::Saved{origin_, penPos_, {}, {}, {}});
    auto& s = impl_->saved.back();
    s.pen.Assign(pen_);
    s.brush.Assign(brush_);
    s.font.Assign(font_);
    return int(impl_->saved.size());
}

bool TCanvas::RestoreDC(int level)
{
    QPainter* p = impl_->P();
    const int depth = int(impl_->saved.size());
    // Positive levels are absolute and negative ones count back from the newest. At depth 3, -1
    // gives level 3 and undoes one save, while level 1 undoes all three. Level 0 is refused.
    const int target = level < 0 ? depth + level + 1 : level;  // the level to return to
    if (!p || target < 1 || target > depth)
        return false;
    while (int(impl_->saved.size()) >= target) {
        // Copied out first, because pop_back destroys the entry before its values are applied.
        const Impl::Saved s = [&] {
            Impl::Saved copy{impl_->saved.back().origin, impl_->saved.back().penPos, {}, {}, {}};
            copy.pen.Assign(impl_->saved.back().pen);
            copy.brush.Assign(impl_->saved.back().brush);
            copy.font.Assign(impl_->saved.back().font);
            return copy;
        }();
        impl_->saved.pop_back();
        p->restore();
        // Set directly and not through SetWindowOrg: restore() has already brought back the
        // transform, and shifting it again would move the drawing twice.
        origin_ = s.origin;
        penPos_ = s.penPos;
        pen_.Assign(s.pen);
        brush_.Assign(s.brush);
        font_.Assign(s.font);
    }
    return true;
}

// Moves the transform by the difference to the old origin. Going from (0,0) to (10,0) shifts by
// -10, so logical x 10 lands on device x 0. The old origin is returned so that the caller can put
// it back.
POINT TCanvas::SetWindowOrg(int x, int y)
{
    const POINT old = origin_;
    origin_ = POINT{x, y};
    if (Impl::Target* t = impl_->T()) {
        QTransform m = t->painter->worldTransform();
        m.translate(old.x - x, old.y - y);
        t->painter->setWorldTransform(m);
    }
    return old;
}

void TCanvas::MoveWindowOrg(int dx, int dy)
{
    SetWindowOrg(origin_.x + dx, origin_.y + dy);
}

// The rectangle is logical and follows the window origin. Without a clip there is nothing to
// intersect, so the rectangle becomes the clip.
void TCanvas::IntersectClipRect(const RECT& r)
{
    if (QPainter* p = impl_->P())
        p->setClipRect(ToQRect(r), p->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

void TCanvas::ExcludeClipRect(const RECT& r)
{
    QPainter* p = impl_->P();
    if (!p)
        return;
    // Without a clip, a square from -(1 << 20) to 1 << 20 stands for the whole plane, so there is
    // something to cut the hole from.
    QRegion current = p->hasClipping() ? p->clipRegion() : QRegion(-(1 << 20), -(1 << 20), 1 << 21, 1 << 21);
    p->setClipRegion(current - QRegion(ToQRect(r)));
}

void TCanvas::SelectClipRegion(const TRegion* region)
{
    Impl::Target* t = impl_->T();
    if (!t)
        return;
    if (!region) {
        t->painter->setClipping(false);
        return;
    }
    // A selected region is in device units: the window origin does not move it.
    const QTransform now = t->painter->worldTransform();
    // The region must be set while the base transform is in force, and the working transform put
    // back afterwards, or later drawing would lose the window origin. A borrowed painter's base
    // includes the transform its owner had set.
    t->painter->setWorldTransform(t->base);
    t->painter->setClipRegion(region->ToQRegion());
    t->painter->setWorldTransform(now);
}

void TCanvas::IntersectClipRegion(const TRegion& region)
{
    Impl::Target* t = impl_->T();
    if (!t)
        return;
    // Same exchange of transforms as in SelectClipRegion, so both read regions in the same units.
    const QTransform now = t->painter->worldTransform();
    t->painter->setWorldTransform(t->base);
    t->painter->setClipRegion(region.ToQRegion(), t->painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    t->painter->setWorldTransform(now);
}

RECT TCanvas::ClipRect() const
{
    // The cast is needed because P() may open the bitmap's painter, which changes the canvas.
    auto* self = const_cast<TCanvas*>(this);
    QPainter* p = self->impl_->P();
    if (!p)
        return RECT{0, 0, 0, 0};
    // A clip of several parts is reported as its bounding box, with fractions rounded outwards.
    if (p->hasClipping())
        return FromQRect(p->clipBoundingRect().toAlignedRect());
    const QPaintDevice* d = p->device();
    const QRect all = d ? QRect(0, 0, d->width(), d->height()) : QRect();
    // Without a clip, the device area is mapped back to logical units: with origin (10,0), a
    // device 100 wide gives 10 to 110.
    return FromQRect(p->worldTransform().inverted().mapRect(all));
}

bool TCanvas::HasClip() const
{
    auto* self = const_cast<TCanvas*>(this);
    QPainter* p = self->impl_->P();
    return p && p->hasClipping();
}

// ---- bitmap ------------------------------------------------------------------

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int width, int height, double dpr) : dpr_(dpr > 0 ? dpr : 1.0)
{
    // Relies on dpr_ being set by the initialiser, since the pixel size is computed from it.
    SetSize(width, height);
}

TBitmap::~TBitmap()
{
    // The canvas may hold a painter open on image_, so it has to go before the image does.
    canvas_.reset();
}

TBitmap::TBitmap(const TBitmap& o)
{
    Assign(o);
}

TBitmap& TBitmap::operator=(const TBitmap& o)
{
    if (this != &o)
        Assign(o);
    return *this;
}

// Ends painting on image_; the next drawing call opens a new painter. Since the target is closed,
// a clip, window origin or saved state set on the canvas is lost whenever a method here flushes,
// so set them again after reading pixels.
void TBitmap::Flush() const
{
    if (canvas_)
        while (canvas_->Active())
            canvas_->End();
}

void TBitmap::Reformat()
{
    Flush();
    // The default has four bytes a pixel with alpha ignored. pf24bit uses BGR888, the blue, green,
    // red byte order of Windows bitmaps.
    QImage::Format f = QImage::Format_RGB32;
    if (format_ == pf32bit)
        f = QImage::Format_ARGB32;
    else if (format_ == pf24bit)
        f = QImage::Format_BGR888;
    // Width and height are logical, and the image is stored in device pixels: 15 at a ratio of 1.5
    // is 22.5, rounded to 23. A size of zero gives a null image.
    const QSize want(std::max(0, int(std::lround(width_ * dpr_))), std::max(0, int(std::lround(height_ * dpr_))));
    if (image_.size() == want && image_.format() == f && image_.devicePixelRatio() == dpr_)
        return;
    QImage fresh(want, f);
    if (!fresh.isNull()) {
        // Pixels not covered by the old content start out transparent with an alpha format and
        // white otherwise.
        fresh.fill(f == QImage::Format_ARGB32 ? QColor(0, 0, 0, 0) : QColor(Qt::white));
        if (!image_.isNull()) {
            // Keep what fits, pixel for pixel.
            const QImage old = image_.convertToFormat(f);
            for (int y = 0; y < std::min(old.height(), fresh.height()); ++y)
                memcpy(fresh.scanLine(y), old.constScanLine(y),
                       size_t(std::min(old.bytesPerLine(), fresh.bytesPerLine())));
        }
    }
    fresh.setDevicePixelRatio(dpr_);
    // Replaces the contents of the member, not its address, so the canvas's autoImage pointer
    // remains valid.
    image_ = fresh;
}

void TBitmap::SetSize(int width, int height)
{
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    Reformat();
}

void TBitmap::SetDevicePixelRatio(double dpr)
{
    if (dpr <= 0 || dpr == dpr_)
        return;
    // Painting must end before image_ is replaced below; the Flush in Reformat would come too
    // late.
    Flush();
    dpr_ = dpr;
    image_ = QImage();  // a new ratio means new pixels
    Reformat();
}

void TBitmap::SetPixelFormat(TPixelFormat f)
{
    // One-bit and eight-bit bitmaps are not kept as such: they are stored as pfDevice, so their
    // scan lines have four bytes a pixel.
    if (f == pf1bit || f == pf8bit)
        f = pfDevice;
    format_ = f;
    Reformat();
}

TColor TBitmap::TransparentColor() const
{
    // clDefault means no colour was chosen, and then the bottom left pixel decides, as is usual
    // for Windows bitmaps. The answer can therefore change as the bitmap is drawn on.
    if (transparentColor_ != clDefault)
        return transparentColor_;
    if (Empty())
        return clWhite;
    Flush();
    return FromQColor(image_.pixelColor(0, image_.height() - 1));
}

// The canvas is created on first use and points at image_ of this bitmap, which also owns it. No
// painter is opened until something is drawn.
TCanvas& TBitmap::Canvas()
{
    if (!canvas_) {
        canvas_ = std::make_unique<TCanvas>();
        canvas_->impl_->autoImage = &image_;
    }
    return *canvas_;
}

// Row 0 is the top. A row out of range gives null. Fetch the pointer again after resizing or
// changing the format, as these can replace the buffer.
uint8_t* TBitmap::ScanLine(int row)
{
    Flush();
    return row >= 0 && row < image_.height() ? image_.scanLine(row) : nullptr;
}

const uint8_t* TBitmap::ScanLine(int row) const
{
    Flush();
    return row >= 0 && row < image_.height() ? image_.constScanLine(row) : nullptr;
}

const QImage& TBitmap::Image() const
{
    Flush();
    return image_;
}

// The caller may change the image through this reference, but width_, height_, dpr_ and format_ do
// not follow such changes.
QImage& TBitmap::Image()
{
    Flush();
    return image_;
}

void TBitmap::Assign(const TBitmap& o)
{
    Flush();
    // The source is flushed as well, so that its pending drawing is in the pixels being copied.
    o.Flush();
    width_ = o.width_;
    height_ = o.height_;
    dpr_ = o.dpr_;
    format_ = o.format_;
    alpha_ = o.alpha_;
    transparent_ = o.transparent_;
    transparentColor_ = o.transparentColor_;
    // A deep copy, so the two bitmaps share no pixel memory. The canvas is not copied; each bitmap
    // keeps its own.
    image_ = o.image_.copy();
    image_.setDevicePixelRatio(dpr_);
}

void TBitmap::LoadFromImage(const QImage& image)
{
    Flush();
    dpr_ = image.devicePixelRatio();
    // Converts device pixels back to logical size: 30 pixels at a ratio of 2 give 15.
    width_ = int(std::lround(image.width() / dpr_));
    height_ = int(std::lround(image.height() / dpr_));
    // Format and alpha mode are set together because Drawable checks both before it lets alpha
    // through.
    format_ = image.hasAlphaChannel() ? pf32bit : pf24bit;
    alpha_ = image.hasAlphaChannel() ? afDefined : afIgnored;
    image_ = image.convertToFormat(format_ == pf32bit ? QImage::Format_ARGB32 : QImage::Format_BGR888);
    image_.setDevicePixelRatio(dpr_);
}

bool TBitmap::LoadFromFile(const QString& path)
{
    QImage img(path);
    // A file that cannot be read leaves the present contents untouched.
    if (img.isNull())
        return false;
    LoadFromImage(img);
    return true;
}

bool TBitmap::SaveToFile(const QString& path) const
{
    Flush();
    return image_.save(path);
}

// ---- region ------------------------------------------------------------------

TRegion::TRegion(const RECT& r) : region_(IsRectEmpty(r) ? QRegion() : QRegion(ToQRect(r))) {}

// Overlapping rectangles merge and empty ones add nothing, so an empty list gives an empty region.
TRegion TRegion::FromRects(const std::vector<RECT>& rects)
{
    QRegion r;
    for (const RECT& rc : rects)
        if (!IsRectEmpty(rc))
            r += ToQRect(rc);
    return TRegion(r);
}

TRegion TRegion::Elliptic(const RECT& r)
{
    return IsRectEmpty(r) ? TRegion() : TRegion(QRegion(ToQRect(r), QRegion::Ellipse));
}

TRegion TRegion::RoundRect(const RECT& r, int cornerW, int cornerH)
{
    if (IsRectEmpty(r))
        return TRegion();
    const QRect q = ToQRect(r);
    // The corner sizes are full ellipse widths, limited to the rectangle. Below 2 there is no
    // curve to make, and a plain rectangle is returned.
    const int w = std::min(cornerW, q.width());
    const int h = std::min(cornerH, q.height());
    if (w < 2 || h < 2)
        return TRegion(r);
    // The cross between the corners, then the four corner ellipses.
    QRegion out = QRegion(q.adjusted(w / 2, 0, -(w / 2), 0)) | QRegion(q.adjusted(0, h / 2, 0, -(h / 2)));
    // For columns 0 to 19 and a corner of 8, the upright bar of the cross covers 4 to 15, the left
    // ellipses 0 to 7 and the right ones start at 19 - 8 + 1 = 12.
    for (const QPoint& at : {q.topLeft(), QPoint(q.right() - w + 1, q.top()), QPoint(q.left(), q.bottom() - h + 1),
                             QPoint(q.right() - w + 1, q.bottom() - h + 1)})
        out |= QRegion(QRect(at, QSize(w, h)), QRegion::Ellipse);
    return TRegion(out);
}

// Returns the Windows code for the kind of result. The new region is computed before it is stored,
// so a or b may be this object. An unknown mode returns 0 and changes nothing, and RGN_COPY
// ignores b.
int TRegion::Combine(const TRegion& a, const TRegion& b, int mode)
{
    switch (mode) {
    case RGN_AND: region_ = a.region_ & b.region_; break;
    case RGN_OR: region_ = a.region_ | b.region_; break;
    case RGN_XOR: region_ = a.region_ ^ b.region_; break;
    case RGN_DIFF: region_ = a.region_ - b.region_; break;
    case RGN_COPY: region_ = a.region_; break;
    default: return 0;  // ERROR
    }
    if (region_.isEmpty())
        return NULLREGION;
    return region_.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

void TRegion::Offset(int dx, int dy)
{
    region_.translate(dx, dy);
}

bool TRegion::Contains(int x, int y) const
{
    return region_.contains(QPoint(x, y));
}

bool TRegion::Intersects(const RECT& r) const
{
    return !IsRectEmpty(r) && region_.intersects(ToQRect(r));
}

RECT TRegion::Box() const
{
    // An empty region gives a zero rectangle, whatever position it had.
    return region_.isEmpty() ? RECT{0, 0, 0, 0} : FromQRect(region_.boundingRect());
}

// The rectangles do not overlap, so they can be painted or summed without counting a pixel twice.
std::vector<RECT> TRegion::Rects() const
{
    std::vector<RECT> out;
    for (const QRect& r : region_)
        out.push_back(FromQRect(r));
    return out;
}

} // namespace vcl
