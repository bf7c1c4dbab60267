/*
 * Blends rows of 32-bit pixels and applies them to rectangles of two QImages. The row routines are
 * picked once, during static initialisation, and published as HasMMX, BlendRow and BlendRowMaster.
 * SoftAlphaBlend decodes its blend value, clips, and hands each row to one of the routines;
 * unequal sizes or other pixel formats detour through StretchRoute, which makes equal-sized 32-bit
 * copies, calls SoftAlphaBlend on them and writes the result back. AlphaBlendBitmap is the direct
 * way, with neither stretching nor conversion.
 */
#include "ColorBlend.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

namespace colorblend {

namespace {

// The weighted pixel of p by w, two channels at a time; keepAlpha false drops
// the alpha byte.
inline uint32_t Weighted(uint32_t p, uint32_t w, bool keepAlpha)
{
    const uint32_t highMask = keepAlpha ? 0xFF00FF00u : 0x0000FF00u;
    // Two channels share one multiplication: a product plus the rounding 128 is at most 255 * 255
    // + 128 = 65153, below 65536, so nothing spills into the neighbouring channel.
    const uint32_t low = (((p & 0x00FF00FFu) * w + 0x00800080u) & 0xFF00FF00u) >> 8;
    const uint32_t high = ((((p & highMask) >> 8) * w + 0x00800080u) & 0xFF00FF00u);
    return low | high;
}

// The weights add up to 256, so equal channels stay equal: f = d = 200 gives (51200 + 128) >> 8 =
// 200.
inline uint32_t PackedChannel(uint32_t f, uint32_t d, uint32_t w) { return (f * w + d * (256 - w) + 128) >> 8; }

inline uint32_t PackedPixel(uint32_t f, uint32_t d, uint32_t w)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
        result |= PackedChannel((f >> shift) & 0xFF, (d >> shift) & 0xFF, w) << shift;
    return result;
}

} // namespace

void BlendRowPlain(const uint32_t* source, uint32_t* dest, int count)
{
    for (int i = 0; i < count; ++i) {
        const uint32_t f = source[i];
        const uint32_t a = f >> 24;
        if (a == 0)
            continue;
        // Weight 255 would turn a channel of 255 into 65153 >> 8 = 254, so opaque pixels are
        // copied instead.
        if (a == 255) {
            dest[i] = f;
            continue;
        }
        // The weights total 255, which keeps each channel's sum within its byte, so the plain
        // addition cannot carry. At alpha 128, 200 over 100 gives 100 + 50 = 150.
        dest[i] = Weighted(f, a, true) + Weighted(dest[i], 255 - a, true);
    }
}

void BlendRowMasterPlain(const uint32_t* source, uint32_t* dest, int count, int master)
{
    for (int i = 0; i < count; ++i) {
        const uint32_t f = source[i];
        const uint32_t a = f >> 24;
        if (a == 0)
            continue;
        // Master 255 leaves the weight at a, master 0 makes it 0. Master must stay within 0-255: a
        // weight above 255 would make 255 - w wrap round.
        const uint32_t w = ((uint32_t(master) + 1) * a) >> 8;
        if (w == 0)
            continue;
        // A blended pixel ends with alpha 0, unlike in BlendRowPlain; skipped pixels keep theirs.
        dest[i] = Weighted(f, w, false) + Weighted(dest[i], 255 - w, false);
    }
}

void BlendRowPacked(const uint32_t* source, uint32_t* dest, int count)
{
    for (int i = 0; i < count; ++i) {
        const uint32_t f = source[i];
        const uint32_t a = f >> 24;
        if (a == 0)
            continue;
        dest[i] = a == 255 ? f : PackedPixel(f, dest[i], a);
    }
}

void BlendRowMasterPacked(const uint32_t* source, uint32_t* dest, int count, int master)
{
    for (int i = 0; i < count; ++i) {
        const uint32_t f = source[i];
        const uint32_t a = f >> 24;
        if (a == 0)
            continue;
        // The + 1 is on the source alpha here but on master in the plain variant, so weights can
        // differ: a = 1 with master 128 gives 256 >> 8 = 1 here and 129 >> 8 = 0 there.
        const uint32_t w = ((a + 1) * uint32_t(master)) >> 8;
        if (w != 0)
            dest[i] = PackedPixel(f, dest[i], w);
    }
}

void BlendRowConstant(const uint32_t* source, uint32_t* dest, int count, int alpha)
{
    const uint32_t c = uint32_t(alpha);
    for (int i = 0; i < count; ++i) {
        const uint32_t f = source[i];
        const uint32_t d = dest[i];
        uint32_t result = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const uint32_t fc = (f >> shift) & 0xFF;
            const uint32_t dc = (d >> shift) & 0xFF;
            // The source's alpha byte is blended like a colour, not used as a weight. Alpha 0
            // keeps the destination exactly, while 255 is not quite a copy: 255 over 0 gives 65025
            // >> 8 = 254.
            result |= ((fc * c + dc * (256 - c)) >> 8) << shift;
        }
        dest[i] = result;
    }
}

} // namespace colorblend

namespace {

struct Routines {
    bool packed;
    TBlendRowProc row;
    TBlendRowMasterProc master;
};

Routines Select()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    // AVX2 is asked for first because processors that have it also have SSE2; the other order
    // would never reach it.
    if (colorblend::HasAVX2())
        return {true, colorblend::BlendRowAVX2, colorblend::BlendRowMasterAVX2};
    if (__builtin_cpu_supports("sse2"))
        return {true, colorblend::BlendRowSSE2, colorblend::BlendRowMasterSSE2};
#endif
    return {false, colorblend::BlendRowPlain, colorblend::BlendRowMasterPlain};
}

// Must stay above HasMMX, BlendRow and BlendRowMaster, which are initialised from it in order of
// definition. Static initialisers in other source files must not blend, as they may run before
// this.
const Routines selected = Select();

// Only formats stored as 0xAARRGGBB words qualify, not every format of 32 bits. A null picture has
// an invalid format and gives false.
bool Is32Bit(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: return true;
    default: return false;
    }
}

// A 32-bit copy of an area: the bytes as they are for a 32-bit picture,
// converted otherwise. Null when it cannot be made.
QImage Copy32(const QImage& image, const QRect& area)
{
    if (Is32Bit(image)) {
        QImage copy = image.copy(area);
        copy.reinterpretAsFormat(QImage::Format_ARGB32);
        return copy;
    }
    return image.copy(area).convertToFormat(QImage::Format_ARGB32);
}

// Puts a 32-bit picture into an area of dest, bytes as they are when dest
// has 32 bits per pixel.
bool Put32(QImage& dest, const QImage& picture, const QPoint& at)
{
    if (dest.isNull() || picture.isNull())
        return false;
    if (Is32Bit(dest)) {
        // With at.x() = -3 and a picture 10 wide, area.left() is 0 and 7 pixels are copied from
        // picture column 3. Without overlap the loop does not run, and the result is still true.
        const QRect area = QRect(at, picture.size()).intersected(dest.rect());
        for (int y = area.top(); y <= area.bottom(); ++y)
            std::memcpy(dest.scanLine(y) + area.left() * 4,
                        picture.constScanLine(y - at.y()) + (area.left() - at.x()) * 4, size_t(area.width()) * 4);
        return true;
    }
    // A picture without 32 bits takes the colours as they are, as a copy of
    // the bits would: the alpha byte has no place there.
    QImage colours = picture;
    colours.reinterpretAsFormat(QImage::Format_RGB32);
    QPainter painter(&dest);
    // QPainter cannot paint on some formats, such as indexed colours.
    if (!painter.isActive())
        return false;
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(at, colours);
    return true;
}

// The part [lo, hi) of 0..count that stays inside both pictures' ranges.
void ClipSpan(int count, int destStart, int destLimit, int sourceStart, int sourceLimit, int& lo, int& hi)
{
    // Count 10, destination start -3 of 100 and source start 5 of 12 give lo = 3 and hi = 7.
    // Without overlap hi can be at or below lo, so callers must test for that.
    lo = std::max({0, -destStart, -sourceStart});
    hi = std::min({count, destLimit - destStart, sourceLimit - sourceStart});
}

bool StretchRoute(const TBlendDC& dest, int x, int y, int width, int height, const TBlendDC& source, int sourceX,
                  int sourceY, int sourceWidth, int sourceHeight, uint32_t blendFunction)
{
    if (!dest.Bitmap || !source.Bitmap || width <= 0 || height <= 0)
        return false;
    const QRect destArea(x - dest.WindowOrg.x(), y - dest.WindowOrg.y(), width, height);
    const QRect sourceArea(sourceX - source.WindowOrg.x(), sourceY - source.WindowOrg.y(), sourceWidth,
                           sourceHeight);
    QImage first = Copy32(*dest.Bitmap, destArea);
    QImage second = Copy32(*source.Bitmap, sourceArea);
    if (first.isNull() || second.isNull())
        return false;
    // Fast transformation picks source pixels instead of averaging neighbours.
    if (second.size() != first.size())
        second = second.scaled(first.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (second.isNull())
        return false;
    // The window origins were already taken off when the areas were computed, so the copies use
    // origin 0. Being 32-bit and of equal size, they take the row loop in SoftAlphaBlend and do
    // not come back here.
    TBlendDC a{&first, {}};
    TBlendDC b{&second, {}};
    if (!SoftAlphaBlend(a, 0, 0, width, height, b, 0, 0, width, height, blendFunction))
        return false;
    return Put32(*dest.Bitmap, first, destArea.topLeft());
}

} // namespace

const bool HasMMX = selected.packed;
const TBlendRowProc BlendRow = selected.row;
const TBlendRowMasterProc BlendRowMaster = selected.master;

bool SoftAlphaBlend(const TBlendDC& dest, int x, int y, int width, int height, const TBlendDC& source, int sourceX,
                    int sourceY, int sourceWidth, int sourceHeight, uint32_t blendFunction)
{
    if (sourceWidth <= 0 || sourceHeight <= 0)
        return false;
    if (sourceWidth != width || sourceHeight != height)
        return StretchRoute(dest, x, y, width, height, source, sourceX, sourceY, sourceWidth, sourceHeight,
                            blendFunction);
    // 0x01800000 means constant alpha 128 with per-pixel alpha.
    const int constantAlpha = int((blendFunction >> 16) & 0xFF);
    const int alphaFormat = int(blendFunction >> 24);
    // Other formats draw nothing and still report success.
    if (alphaFormat != 0 && alphaFormat != 1)
        return true;
    // Missing pictures also go this way, and StretchRoute answers them with false.
    if (!dest.Bitmap || !source.Bitmap || !Is32Bit(*dest.Bitmap) || !Is32Bit(*source.Bitmap))
        return StretchRoute(dest, x, y, width, height, source, sourceX, sourceY, sourceWidth, sourceHeight,
                            blendFunction);
    QImage& d = *dest.Bitmap;
    const QImage& s = *source.Bitmap;
    const int dx = x - dest.WindowOrg.x(), dy = y - dest.WindowOrg.y();
    const int sx = sourceX - source.WindowOrg.x(), sy = sourceY - source.WindowOrg.y();
    int col0, col1, row0, row1;
    ClipSpan(width, dx, d.width(), sx, s.width(), col0, col1);
    ClipSpan(height, dy, d.height(), sy, s.height(), row0, row1);
    const int count = col1 - col0;
    for (int i = row0; i < row1 && count > 0; ++i) {
        const auto* from = reinterpret_cast<const uint32_t*>(s.constScanLine(sy + i)) + sx + col0;
        // The non-const scanLine first detaches a shared picture, so other QImages holding the
        // same data stay unchanged.
        auto* to = reinterpret_cast<uint32_t*>(d.scanLine(dy + i)) + dx + col0;
        if (alphaFormat == 0)
            colorblend::BlendRowConstant(from, to, count, constantAlpha);
        else if (constantAlpha == 255)
            BlendRow(from, to, count);
        else
            BlendRowMaster(from, to, count, constantAlpha);
    }
    return true;
}

// Mind the parameter order: sourceY follows destX, and sourceX comes before destY after the size.
// All are int, so the compiler does not notice a swap.
bool AlphaBlendBitmap(QImage& dest, const QImage& source, int destX, int sourceY, int width, int height,
                      int sourceX, int destY, int master)
{
    if (!Is32Bit(dest) || !Is32Bit(source))
        return false;
    int col0, col1, row0, row1;
    ClipSpan(width, destX, dest.width(), sourceX, source.width(), col0, col1);
    ClipSpan(height, destY, dest.height(), sourceY, source.height(), row0, row1);
    for (int i = row0; i < row1 && col1 > col0; ++i) {
        const auto* from = reinterpret_cast<const uint32_t*>(source.constScanLine(sourceY + i)) + sourceX + col0;
        auto* to = reinterpret_cast<uint32_t*>(dest.scanLine(destY + i)) + destX + col0;
        BlendRowMaster(from, to, col1 - col0, master);
    }
    return true;
}
