/*
 * Draws skin states, which are pictures cut into nine pieces or simple shapes, and offers helpers
 * for greying, copying, regions and progress bars. TSkinItemState::Draw paints shadows first, then
 * sends a picture state through DrawPicture, which greys, centres or tiles it, and on to
 * DrawSkinBitmap, which stretches the single pieces. The pixel form for each transparency mode is
 * built on first use and kept in the picture. Rectangles are in logical units and are multiplied
 * by the image's device pixel ratio where pixels are touched.
 */
#include "SkinDraw.h"

#include "SkinText.h"

#include <QPainterPath>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

int RoundEven(double v) { return int(std::nearbyint(v)); }  // default rounding: ties to even

QRgb KeyRgb(TColor key)
{
    // TColor keeps red in the low byte and QRgb keeps it in bits 16 to 23, so the bytes change
    // places: 0x0000FF becomes qRgb(255, 0, 0). Callers mask off the alpha that qRgb adds.
    const TColor c = ColorToRGB(key);
    return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

QImage KeyedForm(const QImage& src, TColor key)
{
    // The comparison needs plain colours, so premultiplying waits until after the loop. Pixels of
    // the key colour become fully transparent and the rest fully opaque, whatever alpha the source
    // had.
    QImage out = src.convertToFormat(QImage::Format_ARGB32);
    const QRgb k = KeyRgb(key) & 0xFFFFFF;
    for (int y = 0; y < out.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            row[x] = (row[x] & 0xFFFFFF) == k ? 0 : (row[x] | 0xFF000000u);
    }
    out = out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(src.devicePixelRatio());
    return out;
}

// A logical rectangle of a picture in its own pixels.
QRect DeviceRect(const QImage& image, const QRect& r)
{
    // Fractions are cut off, not rounded. At a ratio of 2, the rectangle 3,4 sized 10x5 becomes
    // 6,8 sized 20x10.
    const qreal d = image.devicePixelRatio();
    return QRect(int(r.x() * d), int(r.y() * d), int(r.width() * d), int(r.height() * d));
}

bool Has32Bits(const QImage& image)
{
    return image.depth() == 32;
}

QImage MakeForm(const QImage& src, uint8_t mode, TColor key)
{
    QImage out;
    if (mode == tmMask)
        out = KeyedForm(src, key);
    else if (mode == tmAlpha)
        out = src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    else
        out = src.convertToFormat(QImage::Format_RGB32);
    out.setDevicePixelRatio(src.devicePixelRatio());
    return out;
}

// The form of the picture a mode draws (opaque pixels, straight alpha, or
// key-coloured pixels left out), at twice the size for a target that has
// the detail.
const QImage& DrawingForm(const TSkinPicture& p, uint8_t mode, TColor key, qreal targetDpr)
{
    const bool hi = targetDpr > 1.0 && !p.hiDpi.isNull();
    const QImage& src = hi ? p.hiDpi : p.image;
    // The forms are a cache inside the picture and are built only while null. After a change of
    // image or hiDpi they have to be cleared, or the old pixels are drawn.
    QImage& form = mode == tmMask ? (hi ? p.keyed2 : p.keyed) : mode == tmAlpha ? (hi ? p.alpha2 : p.alpha)
                                                                               : (hi ? p.opaque2 : p.opaque);
    // Keyed forms hold for one key colour. form may refer to one of the two cleared here, and the
    // null test below then rebuilds it.
    if (mode == tmMask && p.keyedColor != key) {
        p.keyed = QImage();
        p.keyed2 = QImage();
        p.keyedColor = key;
    }
    if (form.isNull())
        form = MakeForm(src, mode, key);
    return form;
}

// One piece: the source rectangle (logical) stretched into the target.
bool Piece(QPainter& p, const QImage& img, int x, int y, int w, int h, int sx, int sy, int sw, int sh)
{
    // Empty pieces are normal: a margin of 0 or a squeezed middle leaves nothing to draw.
    if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0)
        return false;
    const qreal r = img.devicePixelRatio();
    p.drawImage(QRectF(x, y, w, h), img, QRectF(sx * r, sy * r, sw * r, sh * r));
    return true;
}

// right and bottom lie just outside the area, so a width is right - left.
struct PieceArea {
    int left, top, right, bottom;
};

// The kind selects pieces of the three by three grid: 0 is all nine, 1 the border without the
// centre, 2 the centre alone, 3 to 5 the left, middle and right column, 6 to 8 the top, middle and
// bottom row. Only the outer columns and rows narrow the area; the others use the whole target.
PieceArea AreaOf(uint8_t kind, int w, int h, int dL, int dR, int dT, int dB)
{
    switch (kind) {
    case 3: return {0, 0, dL, h};
    case 5: return {w - dR, 0, w, h};
    case 6: return {0, 0, w, dT};
    case 8: return {0, h - dB, w, h};
    default: return {0, 0, w, h};
    }
}

bool Has(uint8_t kind, std::initializer_list<int> kinds)
{
    for (int k : kinds) {
        if (k == kind)
            return true;
    }
    return false;
}

} // namespace

SqueezedSpan SqueezeSpan(int srcWidth, int sL, int sR, int dstWidth, int dL, int dR)
{
    // Shrinks both margins by the same share when they do not fit the target. It needs dL + dR
    // above 0 and above dstWidth. With margins of 6 on both sides, a source of 12 and a target of
    // 9, r is 0.25 and 1.5 rounds to 2, leaving 4 and 4; the missing pixel makes the left piece 5
    // in target and source. Heights use it too, with top as left.
    const double r = double(dL + dR - dstWidth) / double(dL + dR);
    SqueezedSpan s{sL - RoundEven(sL * r), sR - RoundEven(sR * r), dL - RoundEven(dL * r), dR - RoundEven(dR * r)};
    // A pixel lost to rounding goes to the left piece, in the source only
    // while the source still has it.
    if (s.dL + s.dR < dstWidth) {
        ++s.dL;
        if (s.sL + s.sR < srcWidth)
            ++s.sL;
    }
    // The two source pieces must neither leave the source nor overlap; the left one is served
    // first.
    s.sL = std::min(s.sL, srcWidth);
    s.sR = std::min(s.sR, srcWidth - s.sL);
    return s;
}

bool StretchBltKeyed(QPainter& painter, const QRect& target, const QImage& source, const QRect& sourceRect,
                     TColor key)
{
    if (target.width() <= 0 || target.height() <= 0 || sourceRect.width() <= 0 || sourceRect.height() <= 0 ||
        source.isNull())
        return false;
    // The key is removed before scaling, and smoothing is off, so no key-coloured fringe can be
    // mixed into neighbouring pixels.
    const QImage piece = KeyedForm(source.copy(DeviceRect(source, sourceRect)), key);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(target, piece);
    painter.restore();
    return true;
}

bool DrawSkinBitmap(QPainter& painter, const QRect& D, const TSkinPicture& picture, const QRect& S,
                    const TBorderMargins& sm, const TBorderMargins& dm, uint8_t mode, TColor keyRGB, uint8_t kind,
                    const QRect* clip)
{
    if (D.width() <= 0 || D.height() <= 0 || mode > tmAlpha)
        return false;
    const QImage& img = DrawingForm(picture, mode, keyRGB, painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Undoes the save above on every way out, including the early return for pictures without
    // margins.
    struct Restore {
        QPainter& p;
        ~Restore() { p.restore(); }
    } restore{painter};

    if (kind == 0 && sm.IsZero())
        return Piece(painter, img, D.x(), D.y(), D.width(), D.height(), S.x(), S.y(), S.width(), S.height());

    int sL = sm.Left, sR = sm.Right, sT = sm.Top, sB = sm.Bottom;
    int dL = dm.Left, dR = dm.Right, dT = dm.Top, dB = dm.Bottom;
    const int w = D.width(), h = D.height();
    // Only kinds that hold both a left and a right piece are squeezed. The column kinds 3 to 5
    // keep their margins, because Tile passes targets as narrow as one tile and a squeeze would
    // move the source columns. The height test treats the row kinds 6 to 8 likewise.
    if (w - dL - dR < 0 && dL + dR > 0 && Has(kind, {0, 1, 6, 7, 8})) {
        const SqueezedSpan s = SqueezeSpan(S.width(), sL, sR, w, dL, dR);
        sL = s.sL; sR = s.sR; dL = s.dL; dR = s.dR;
    }
    if (h - dT - dB < 0 && dT + dB > 0 && Has(kind, {0, 1, 3, 4, 5})) {
        const SqueezedSpan s = SqueezeSpan(S.height(), sT, sB, h, dT, dB);
        sT = s.sL; sB = s.sR; dT = s.dL; dB = s.dR;
    }
    const int sMW = std::max(0, S.width() - sL - sR), sMH = std::max(0, S.height() - sT - sB);

    // The clip is in the same coordinates as D, so it has to be set before the translation.
    if (clip)
        painter.setClipRect(*clip, Qt::IntersectClip);
    painter.translate(D.topLeft());
    const PieceArea A = AreaOf(kind, w, h, dL, dR, dT, dB);
    const int sx = S.x(), sy = S.y();
    // These are the borders that the stretched pieces must leave free. The corners set them as
    // they are drawn; for kind 2 they stay 0, so the centre fills the whole target.
    int fl = 0, ft = 0, fr = 0, fb = 0;
    bool ok = false;
    auto piece = [&](int x, int y, int pw, int ph, int px, int py, int psw, int psh) {
        // Each piece overwrites ok, so the function returns the result of the last piece it tried.
        ok = Piece(painter, img, x, y, pw, ph, sx + px, sy + py, psw, psh);
    };
    if (Has(kind, {0, 1, 3, 6})) {
        piece(A.left, A.top, dL, dT, 0, 0, sL, sT);
        fl = dL; ft = dT;
    }
    if (Has(kind, {0, 1, 5, 6})) {
        piece(A.right - dR, A.top, dR, dT, sL + sMW, 0, sR, sT);
        ft = dT; fr = dR;
    }
    if (Has(kind, {0, 1, 3, 8})) {
        piece(A.left, A.bottom - dB, dL, dB, 0, sT + sMH, sL, sB);
        fl = dL; fb = dB;
    }
    if (Has(kind, {0, 1, 5, 8})) {
        piece(A.right - dR, A.bottom - dB, dR, dB, sL + sMW, sT + sMH, sR, sB);
        fb = dB; fr = dR;
    }
    // The middle column and middle row have no corners, so their borders are set by hand.
    if (kind == 4) { ft = dT; fb = dB; }
    if (kind == 7) { fl = dL; fr = dR; }
    const int aw = A.right - A.left, ah = A.bottom - A.top;
    // With a target 100 wide and margins of 10, the middle is 80 wide for kind 0 but 100 for kind
    // 4, which reserves nothing at the sides.
    const int mw = std::max(0, aw - fl - fr), mh = std::max(0, ah - ft - fb);
    if (Has(kind, {0, 2, 4, 7}))
        piece(A.left + fl, A.top + ft, mw, mh, sL, sT, sMW, sMH);
    if (Has(kind, {0, 1, 4, 6}))
        piece(A.left + fl, A.top, mw, dT, sL, 0, sMW, sT);
    if (Has(kind, {0, 1, 3, 7}))
        piece(A.left, A.top + ft, dL, mh, 0, sT, sL, sMH);
    if (Has(kind, {0, 1, 5, 7}))
        piece(A.right - dR, A.top + ft, dR, mh, sL + sMW, sT, sR, sMH);
    if (Has(kind, {0, 1, 4, 8}))
        piece(A.left + fl, A.bottom - dB, mw, dB, sL, sT + sMH, sMW, sB);
    return ok;
}

// ---- greyed pictures ----

void GrayscaleBitmap(QImage& image, TColor keepColor)
{
    // The loop needs 32-bit pixels with colours that are not premultiplied, so other formats are
    // converted and the caller's image changes its format.
    if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const bool keep = keepColor != clNone;
    const QRgb k = KeyRgb(keepColor) & 0xFFFFFF;
    for (int y = 0; y < image.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = row[x];
            // Key-coloured pixels keep their colour, so a later keyed drawing still finds them and
            // leaves them out.
            if (keep && (c & 0xFFFFFF) == k)
                continue;
            // The weights add up to 256 and the 128 rounds: white stays 255 and pure red becomes
            // 77.
            const int g = (qRed(c) * 77 + qGreen(c) * 150 + qBlue(c) * 29 + 128) >> 8;
            row[x] = qRgba(g, g, g, qAlpha(c));
        }
    }
}

namespace {

QImage GreyCopy(const QImage& src, const QRect& rect, uint8_t mode, TColor keyColor)
{
    QImage copy;
    CopyBitmapRect(src, rect, copy);
    const qreal r = copy.devicePixelRatio();
    // Outside alpha mode the alpha channel is dropped, since opaque and keyed drawing do not use
    // it. In alpha mode no colour is kept, because the key plays no part there.
    if (mode != tmAlpha)
        copy = copy.convertToFormat(QImage::Format_RGB32);
    GrayscaleBitmap(copy, mode == tmAlpha ? clNone : keyColor);
    copy.setDevicePixelRatio(r);
    return copy;
}

} // namespace

QImage MakeGreyedBitmap(const TSkinPicture& picture, const QRect& rect, uint8_t mode, TColor keyColor)
{
    return picture.image.isNull() ? QImage() : GreyCopy(picture.image, rect, mode, keyColor);
}

// ---- state drawing ----

namespace {

uint8_t ModeOf(const TSkinItemState& s)
{
    return (!s.Part || s.Part->Opaque) ? uint8_t(tmOpaque) : s.Part->TransparentMode;
}

TColor KeyOf(const TSkinItemState& s)
{
    return ColorToRGB(s.Part ? s.Part->TransparentColor : 0xFF00FF);
}

bool Tile(QPainter& p, const QRect& target, const TSkinPicture& pic, const QRect& src, TSkinItemState& s,
          uint8_t mode, uint8_t kind, const QRect* clip)
{
    const int W = src.width(), H = src.height();
    if (W <= 0 || H <= 0)
        return false;
    const uint8_t fill = s.Part ? s.Part->FillMode : uint8_t(fmUnset);
    const TColor key = KeyOf(s);
    p.save();
    p.setClipRect(target, Qt::IntersectClip);  // the last tiles end at the target's edge
    struct Restore {
        QPainter& p;
        ~Restore() { p.restore(); }
    } restore{p};
    if (fill == fmTile) {
        bool ok = true;
        // The count includes the partly visible tile at the end: a target of 100 with tiles of 30
        // gets tiles at 0, 30, 60 and 90. At an exact multiple the extra tile falls wholly outside
        // the clip.
        for (int c = 0; c <= target.width() / W; ++c)
            for (int r = 0; r <= target.height() / H; ++r)
                ok = DrawSkinBitmap(p, QRect(target.x() + c * W, target.y() + r * H, W, H), pic, src, s.Margins,
                                    s.Margins2, mode, key, kind, clip) && ok;
        return ok;
    }
    // Any fill other than fmTile and fmHCenterTile is tiled vertically here. The fixed start piece
    // comes first, then the repeated middle, then the fixed end piece.
    const bool horizontal = fill == fmHCenterTile;
    bool ok = DrawSkinBitmap(p, target, pic, src, s.Margins, s.Margins2, mode, key, horizontal ? 3 : 6, clip);
    const int tile = horizontal ? W - s.Margins.Left - s.Margins.Right : H - s.Margins.Top - s.Margins.Bottom;
    if (tile > 0) {
        const int start = horizontal ? s.Margins2.Left : s.Margins2.Top;
        const int span = horizontal ? target.width() - s.Margins2.Left - s.Margins2.Right
                                    : target.height() - s.Margins2.Top - s.Margins2.Bottom;
        // The last tile may run into the end margin: with a target of 100, margins of 10 and tiles
        // of 30 they start at 10, 40 and 70, and the third reaches 100.
        for (int i = 0; i <= span / tile; ++i) {
            const QRect r = horizontal ? QRect(target.x() + start + i * tile, target.y(), tile, target.height())
                                       : QRect(target.x(), target.y() + start + i * tile, target.width(), tile);
            ok = DrawSkinBitmap(p, r, pic, src, s.Margins, s.Margins2, mode, key, horizontal ? 4 : 7, clip);
        }
    }
    // Drawn last so that the end piece covers what the last tile put into its margin.
    return DrawSkinBitmap(p, target, pic, src, s.Margins, s.Margins2, mode, key, horizontal ? 5 : 8, clip) && ok;
}

bool DrawPicture(TSkinItemState& s, QPainter& p, const QRect& target, int frame, uint8_t kind, const QRect* clip,
                 bool center, bool noShrink)
{
    const int W = s.GetWidth(), H = s.GetHeight();
    if (W <= 0 && H <= 0)
        return false;
    const uint8_t mode = ModeOf(s);
    const TSkinPicture* shared = s.GetBitmap();
    if (!shared)
        return false;
    QRect src = s.Animation.GetFrameRect(frame, s.GetRect());
    TSkinPicture greyed;
    const TSkinPicture* pic = shared;
    if (s.Greyed) {
        const TColor key = s.Part ? s.Part->TransparentColor : 0xFF00FF;
        // The grey copy is made anew for each drawing and holds just the one frame, so the source
        // rectangle moves to 0,0 afterwards. The doubled picture is greyed too, or a detailed
        // target would show the coloured one.
        greyed.image = MakeGreyedBitmap(*shared, src, mode, key);
        if (!shared->hiDpi.isNull())
            greyed.hiDpi = GreyCopy(shared->hiDpi, src, mode, key);
        src.moveTo(0, 0);
        pic = &greyed;
    }
    const uint8_t fill = s.Part ? s.Part->FillMode : uint8_t(fmUnset);
    QRect placed = target;
    if (center || fill == fmCenter) {
        // A picture that fits keeps its size. Half pixels round to even: a width of 16 in 21
        // leaves 5, and 2.5 puts it at 2. One that does not fit is either left out or squeezed
        // into the target less one pixel on each side.
        if (target.width() >= W && target.height() >= H)
            placed = QRect(target.x() + RoundEven((target.width() - W) / 2.0),
                           target.y() + RoundEven((target.height() - H) / 2.0), W, H);
        else if (noShrink)
            return false;
        else
            placed = target.adjusted(1, 1, -1, -1);
    } else if (fill == fmTile || fill == fmHCenterTile || fill == fmVCenterTile) {
        return Tile(p, target, *pic, s.Greyed ? src : s.GetRect(), s, mode, kind, clip);
    }
    return DrawSkinBitmap(p, placed, *pic, src, s.Margins, s.Margins2, mode, KeyOf(s), kind, clip);
}

Qt::PenStyle PenStyleOf(uint8_t style)
{
    switch (style) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    case 5: return Qt::NoPen;
    case 8: return Qt::DotLine;
    default: return Qt::SolidLine;
    }
}

Qt::BrushStyle BrushStyleOf(uint8_t style)
{
    static constexpr Qt::BrushStyle kHatches[] = {Qt::HorPattern, Qt::VerPattern, Qt::BDiagPattern,
                                                  Qt::FDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    if (style == 0)
        return Qt::SolidPattern;
    if (style == 1)
        return Qt::NoBrush;
    // Styles 2 to 7 index the hatches, so 4 gives Qt::BDiagPattern; 0 and 1 are dealt with above,
    // which keeps the index from going negative.
    return style - 2 < 6 ? kHatches[style - 2] : Qt::SolidPattern;
}

// A line without its end point, as the platform draws lines.
void Line(QPainter& p, int x1, int y1, int x2, int y2)
{
    const int dx = (x2 > x1) - (x2 < x1), dy = (y2 > y1) - (y2 < y1);
    if (dx == 0 && dy == 0)
        return;
    // QPainter paints the end point as well, so the end is moved back by one: from 0 to 10 the
    // last pixel is 9. A line without length draws nothing.
    p.drawLine(x1, y1, x2 - dx, y2 - dy);
}

// The shape path: a shape state, or a shadow pass (colour given).
void DrawShape(TSkinItemState& s, QPainter& p, QRect r, bool extendRight, bool extendBottom, const TColor* shadow)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    // A shadow pass uses the same pen and brush styles but puts its own colour into both. The
    // width is at least 1.
    if (s.Pen.IsVisible() && s.Pen.Style != 5)
        p.setPen(QPen(ToQColor(shadow ? *shadow : s.Pen.Color), std::max(1, s.Pen.Width), PenStyleOf(s.Pen.Style)));
    else
        p.setPen(Qt::NoPen);
    if (s.Brush.IsVisible())
        p.setBrush(QBrush(ToQColor(shadow ? *shadow : s.Brush.Color), BrushStyleOf(s.Brush.Style)));
    else
        p.setBrush(Qt::NoBrush);
    int l = r.left(), t = r.top(), ri = r.left() + r.width(), b = r.top() + r.height();
    const int cr = ri + (extendRight ? 1 : 0), cb = b + (extendBottom ? 1 : 0);
    // For a left edge of 10 and a width of 20, a one-pixel outline covers 10 to 29, or 10 to 30
    // when extended to the right, because drawRect with a pen covers one pixel more than its
    // width.
    const QRect closed(l, t, cr - l - 1, cb - t - 1);  // outline on l..cr-1; fill without pen l..cr-2
    switch (s.StateType) {
    case stImage:
    case stBox:
        if (s.Frames.IsFull()) {
            p.drawRect(closed);
        } else {
            // With some sides missing, the area is filled without an outline and each side is then
            // drawn as its own line.
            if (s.Brush.IsVisible() && s.Brush.Style != 1)
                p.fillRect(r, p.brush());
            if (s.Frames.Left) Line(p, l, b - 1, l, t - 1);
            if (s.Frames.Top) Line(p, l, t, ri, t);
            if (s.Frames.Right) Line(p, ri - 1, t, ri - 1, b);
            if (s.Frames.Bottom) Line(p, ri - 1, b - 1, l - 1, b - 1);
        }
        break;
    case stRoundRect:
        // The state's own rectangle gives the size of the corner ellipse, so half of it is the
        // radius.
        p.drawRoundedRect(closed, s.GetRect().width() / 2.0, s.GetRect().height() / 2.0);
        break;
    case stEllipse:
        p.drawEllipse(closed);
        break;
    case stHorzLine:
        Line(p, l, t, ri, t);
        break;
    case stVertLine:
        Line(p, l, t, l, b);
        break;
    }
    p.restore();
}

bool DrawStateUnguarded(TSkinItemState& s, QPainter& p, const QRect& rect, int frame, uint8_t kind,
                        const QRect* clip, bool center, bool noShrink)
{
    bool extendRight = true, extendBottom = true;
    if (s.Shadow.IsVisible()) {
        auto pass = [&](int x, int y, TColor color) {
            // The values of the last shadow pass stay in force for the shape itself: a shadow
            // shifted right or down leaves the shape at its exact size in that direction, and
            // without a shadow it is extended both ways.
            extendRight = x <= 0;
            extendBottom = y <= 0;
            DrawShape(s, p, rect.translated(x, y), extendRight, extendBottom, &color);
        };
        if (s.Shadow.Style == 1)
            pass(s.Shadow.X, s.Shadow.Y, s.Shadow.Color);
        else if (s.Shadow.Style == 2) {
            // The second shadow goes first, so the first one and then the state lie over it.
            if (s.Shadow.X2 || s.Shadow.Y2)
                pass(s.Shadow.X2, s.Shadow.Y2, s.Shadow.Color2);
            pass(s.Shadow.X, s.Shadow.Y, s.Shadow.Color);
        }
    }
    if (s.StateType == stImage)
        return DrawPicture(s, p, rect, frame, kind, clip, center, noShrink);
    DrawShape(s, p, rect, extendRight, extendBottom, nullptr);
    // Shapes return false even though they were drawn; true comes only from pictures.
    return false;
}

} // namespace

bool TSkinItemState::Draw(QPainter& painter, const QRect& rect, int frameIndex, uint8_t kind, const QRect* clip,
                          bool center, bool noShrink)
{
    // Drawing happens inside paint handlers: a failure draws nothing and is
    // reported once per item.
    try {
        return DrawStateUnguarded(*this, painter, rect, frameIndex, kind, clip, center, noShrink);
    } catch (const std::exception& e) {
        static QSet<const TSkinItem*> reported;
        // Items are told apart by address, so states without an item share a single report.
        if (!reported.contains(Item)) {
            reported.insert(Item);
            qWarning("skin item %s cannot be drawn: %s", Item ? qPrintable(ToQString(Item->Name)) : "?", e.what());
        }
        return false;
    }
}

bool TSkinItemState::Draw(vcl::TCanvas& canvas, const QRect& rect, int frameIndex, uint8_t kind, const QRect* clip,
                          bool center, bool noShrink)
{
    QPainter* painter = canvas.Painter();
    return painter && Draw(*painter, rect, frameIndex, kind, clip, center, noShrink);
}

bool TSkinItemState::DrawAt(QPainter& painter, int x, int y, int frameIndex, uint8_t kind, const QRect* clip)
{
    return Draw(painter, QRect(x, y, GetWidth(), GetHeight()), frameIndex, kind, clip);
}

// ---- pictures ----

void SetBitmapAlpha(QImage& image, uint8_t alpha)
{
    SetBitmapAlphaRect(image, QRect(QPoint(0, 0), LogicalSize(image)), alpha);
}

void SetBitmapAlphaRect(QImage& image, const QRect& rect, uint8_t alpha)
{
    if (!image.hasAlphaChannel() || !Has32Bits(image))
        return;
    // With straight alpha the top byte can be replaced without rescaling the colours. The caller's
    // image stays in this format afterwards.
    if (image.format() != QImage::Format_ARGB32) {
        const qreal d = image.devicePixelRatio();
        image = image.convertToFormat(QImage::Format_ARGB32);
        image.setDevicePixelRatio(d);
    }
    const QRect r = DeviceRect(image, rect).intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = r.left(); x <= r.right(); ++x)
            row[x] = (row[x] & 0xFFFFFFu) | (QRgb(alpha) << 24);
    }
}

bool CopyBitmapRows32(const QImage& source, QImage& target, const QRect& rect, int column, int row)
{
    if (!Has32Bits(source) || !Has32Bits(target))
        return false;
    // Both sides must have the same pixel layout, since the rows are copied as raw bytes.
    const QImage from = source.format() == target.format() ? source : source.convertToFormat(target.format());
    const QRect s = DeviceRect(from, rect).intersected(from.rect());
    const qreal d = target.devicePixelRatio();
    const QPoint at(int(column * d), int(row * d));
    for (int y = 0; y < s.height() && at.y() + y < target.height(); ++y) {
        // Rows are cut at the right edge of the target, while a negative column skips them
        // completely. The result is true even when nothing was copied; false only reports a depth
        // other than 32 bits.
        const int n = std::min(s.width(), target.width() - at.x());
        if (n > 0 && at.x() >= 0 && at.y() + y >= 0)
            std::memcpy(target.scanLine(at.y() + y) + at.x() * 4, from.constScanLine(s.y() + y) + s.x() * 4,
                        size_t(n) * 4);
    }
    return true;
}

bool CopyBitmapPixels(QImage& target, const QImage& source)
{
    if (target.size() != source.size() || target.format() != source.format() || source.isNull())
        return false;
    // The target takes over the pixels but keeps its own device pixel ratio.
    const qreal d = target.devicePixelRatio();
    target = source.copy();
    target.setDevicePixelRatio(d);
    return true;
}

bool CopyBitmapRect(const QImage& source, const QRect& rect, QImage& target)
{
    // On failure the target keeps what it had.
    if (source.isNull())
        return false;
    target = source.copy(DeviceRect(source, rect));
    target.setDevicePixelRatio(source.devicePixelRatio());
    return true;
}

void DrawBitmapToDC(const QImage& image, QPainter& painter, const QRect& rect)
{
    painter.drawImage(rect, image);
}

void DrawGraphicGrayed(QPainter& painter, const QImage& graphic, const QRect& rect)
{
    QImage grey = graphic.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            const QRgb c = row[x];
            // This rounds the exact weights, so it can differ by one from GrayscaleBitmap: pure
            // green gives 150 here and 149 there. No key colour is spared.
            const int g = std::clamp(int(std::lround(0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c))), 0, 255);
            row[x] = qRgba(g, g, g, qAlpha(c));
        }
    }
    grey.setDevicePixelRatio(graphic.devicePixelRatio());
    painter.drawImage(rect, grey);
}

// ---- regions ----

QRegion CreateRegionFromBitmap(const QImage& image, const QRect& rect, TColor key)
{
    if (image.isNull() || rect.isEmpty())
        return {};
    // Without a key colour, alpha decides, and only pixels with alpha 0 count as transparent. An
    // image with neither key nor alpha has no transparent pixels.
    const bool alphaTest = image.hasAlphaChannel() && key == clNone;
    const QRgb k = KeyRgb(key) & 0xFFFFFF;
    const qreal dpr = image.devicePixelRatio();
    QRegion region(0, 0, rect.width() + 1, rect.height() + 1);
    auto transparent = [&](int x, int y) {
        // One image pixel is sampled for each logical one: at a ratio of 2, column 3 reads pixel
        // 6.
        const QRgb c = image.pixel(int((rect.x() + x) * dpr), int((rect.y() + y) * dpr));
        return alphaTest ? qAlpha(c) == 0 : (key != clNone && (c & 0xFFFFFF) == k);
    };
    for (int y = 0; y < rect.height(); ++y) {
        int x = 0;
        while (x < rect.width()) {
            if (!transparent(x, y)) {
                ++x;
                continue;
            }
            // A run of transparent pixels is removed as one strip: columns 2 to 4 take away a
            // rectangle at 2 with width 3.
            const int a = x;
            while (x < rect.width() && transparent(x, y))
                ++x;
            region -= QRect(a, y, x - a, 1);
        }
    }
    return region;
}

std::vector<QRect> GetRegionDataFromBitmap(const QImage& image, const QRect& rect, TColor key)
{
    const QRegion region = CreateRegionFromBitmap(image, rect, key);
    return {region.begin(), region.end()};
}

namespace {

// Maps coordinates of one axis from the source span to the target span.
struct AxisMap {
    int sL, sMid, sR, dL, dMid, dR;
    double left, mid, right;

    AxisMap(int srcSize, int sl, int sr, int dstSize, int dl, int dr)
    {
        // The same squeeze as in DrawSkinBitmap, so that a region follows the picture it was made
        // from.
        if (dstSize - dl - dr < 0 && dl + dr > 0) {
            const SqueezedSpan s = SqueezeSpan(srcSize, sl, sr, dstSize, dl, dr);
            sl = s.sL; sr = s.sR; dl = s.dL; dr = s.dR;
        }
        sL = sl; sR = sr; dL = dl; dR = dr;
        sMid = std::max(0, srcSize - sl - sr);
        dMid = std::max(0, dstSize - dl - dr);
        // An empty section gets the factor 1, which avoids a division by zero.
        left = sL ? double(dL) / sL : 1;
        mid = sMid ? double(dMid) / sMid : 1;
        right = sR ? double(dR) / sR : 1;
    }
    int operator()(int x) const
    {
        // The last section is measured back from the far edge, so the ends meet exactly. From 20
        // to 40 with margins of 5, the middle factor is 3: 4 stays 4, 10 becomes 20 and 20 becomes
        // 40.
        if (x < sL)
            return RoundEven(x * left);
        if (x < sL + sMid)
            return RoundEven((x - sL) * mid) + dL;
        return dL + dMid + dR - RoundEven((sL + sMid + sR - x) * right);
    }
};

} // namespace

void StretchRegionData(std::vector<QRect>& rects, const QRect& source, const TBorderMargins& sm,
                       const TBorderMargins& dm, int width, int height)
{
    const AxisMap h(source.width(), sm.Left, sm.Right, width, dm.Left, dm.Right);
    const AxisMap v(source.height(), sm.Top, sm.Bottom, height, dm.Top, dm.Bottom);
    for (QRect& r : rects) {
        // Edges are mapped rather than sizes, so rectangles that touched before still touch. left
        // + width is used because QRect::right() is one less.
        const int l = h(r.left()), ri = h(r.left() + r.width()), t = v(r.top()), b = v(r.top() + r.height());
        r = QRect(l, t, ri - l, b - t);
    }
}

QRegion TSkinItemState::GetRegion(int width, int height)
{
    const QRect rect = GetRect();
    if (rect.isEmpty())
        return {};
    // The cache holds the rectangles at the source size, so all target sizes share it. While there
    // is no picture it stays unset and the next call tries again.
    if (!RegionCached) {
        const TSkinPicture* pic = GetBitmap();
        const TColor key = (Part && Part->TransparentMode == tmAlpha) ? clNone
                                                                      : (Part ? Part->TransparentColor : 0xFF00FF);
        RegionData = pic ? GetRegionDataFromBitmap(pic->image, rect, key) : std::vector<QRect>{};
        RegionCached = pic != nullptr;
    }
    if (RegionData.empty())
        return {};
    // A copy, because StretchRegionData changes its rectangles in place.
    std::vector<QRect> rects = RegionData;
    if (width != rect.width() || height != rect.height())
        StretchRegionData(rects, rect, Margins, Margins2, width, height);
    QRegion region;
    region.setRects(rects.data(), int(rects.size()));
    return region;
}

// ---- progress bar ----

void DrawProgressBar(QPainter& p, const QRect& R, TSkinItemState* track, TSkinItemState* bar, int position,
                     int minimum, int maximum, bool showText)
{
    // The difference of two ints may not fit an int, hence 64 bits. An empty or reversed range
    // shows 0%, and positions outside the range are clamped to its ends.
    const int64_t n = int64_t(maximum) - minimum;
    const int64_t pos = n > 0 ? std::clamp<int64_t>(int64_t(position) - minimum, 0, n) : 0;
    const int64_t range = n > 0 ? n : 1;
    // Rounds to the nearest percent: 1 of 3 gives 203 / 6 = 33 and 2 of 3 gives 403 / 6 = 67.
    const QString text = QString::number((pos * 200 + range) / (2 * range)) + u'%';
    const int w = R.width();
    auto drawText = [&](const QRect& clipRect, const QColor& color) {
        p.save();
        // The text is centred on the whole bar and clipped to one part, so the two differently
        // coloured halves join into one text.
        p.setClipRect(clipRect, Qt::IntersectClip);
        p.setPen(color);
        p.drawText(R, Qt::AlignCenter, text);
        p.restore();
    };
    if (!track || !bar) {
        // The plain bar has a frame of one pixel. With a width of 102 at half way, a is 50: the
        // filled part covers offsets 1 to 50 and the rest 51 to 100, without gap or overlap.
        const int a = int((2 * int64_t(w - 2) * pos + range) / (2 * range));
        p.save();
        p.setPen(ToQColor(clWindowFrame));
        p.setBrush(Qt::NoBrush);
        p.drawRect(R.adjusted(0, 0, -1, -1));
        const QRect filled = QRect(R.left(), R.top(), a + 2, R.height()).adjusted(1, 1, -1, -1);
        const QRect rest = QRect(R.left() + a, R.top(), w - a, R.height()).adjusted(1, 1, -1, -1);
        if (filled.width() > 0 && filled.height() > 0) {
            p.fillRect(filled, ToQColor(0xFF0000));
            if (showText)
                drawText(filled, Qt::white);
        }
        if (rest.width() > 0 && rest.height() > 0) {
            p.fillRect(rest, Qt::white);
            if (showText)
                drawText(rest, Qt::black);
        }
        p.restore();
        return;
    }
    if (w < track->GetWidth() || w < bar->GetWidth())
        return;
    // The border between the parts moves from the track's left space to the bar's right space.
    // With a width of 200 and spaces of 4 and 6, half way is 95 + 4 = 99.
    const int b = RoundEven(double(w - track->Spaces.Left - bar->Spaces.Right) * pos / range) + track->Spaces.Left;
    const QRect filled(R.left(), R.top(), b, R.height()), rest(R.left() + b, R.top(), w - b, R.height());
    for (auto [state, area] : {std::pair{bar, filled}, std::pair{track, rest}}) {
        if (area.width() <= 0)
            continue;
        p.save();
        p.setClipRect(area, Qt::IntersectClip);
        // Each state is drawn over the full rectangle and only clipped to its part, so its margins
        // and pattern do not shift as the position moves.
        state->Draw(p, R);
        p.restore();
        if (showText) {
            p.save();
            QFont f = p.font();
            TColor color = clBlack;
            state->Font.AssignToFont(f, &color);
            p.setFont(f);
            drawText(area, ToQColor(color));
            p.restore();
        }
    }
}

void DrawSkinProgress(QPainter& p, const QRect& rect, TSkinItemPart* part, int position, int minimum, int maximum,
                      bool showText)
{
    // State 0 is the track and state 1 the bar; without a part both are null and the plain bar is
    // drawn.
    DrawProgressBar(p, rect, part ? part->GetStateByIndex(0) : nullptr, part ? part->GetStateByIndex(1) : nullptr,
                    position, minimum, maximum, showText);
}
