/*
 * Turns a QImage into separate Y, Cb, Cr and alpha planes once, so that laying it over many video
 * pictures costs just a blend. ToYuva does the colour conversion, works the opacity into the alpha
 * and halves the chroma; Blend clips the result to the target and mixes plane by plane. The two
 * rely on the same layout: rows without padding, chroma sizes rounded up and an even place.
 */
#include "Overlay.h"

#include <algorithm>

namespace dataprocess {

namespace {

uint8_t Luma(int r, int g, int b)
{
    // Fixed point with 16 fraction bits; 32768 is the half that rounds. Black gives 16 and white
    // 235.
    return uint8_t((16829 * r + 33039 * g + 6416 * b + (16 << 16) + 32768) >> 16);
}

uint8_t Cb(int r, int g, int b)
{
    // The three weights add up to 0, so greys land on 128. The same goes for Cr.
    return uint8_t((-9714 * r - 19070 * g + 28784 * b + (128 << 16) + 32768) >> 16);
}

uint8_t Cr(int r, int g, int b)
{
    return uint8_t((28784 * r - 24103 * g - 4681 * b + (128 << 16) + 32768) >> 16);
}

inline uint8_t Mix(int over, int under, int a)
{
    // The 127 rounds to the nearest level. Alpha 255 gives over and 0 gives under exactly; 200
    // over 100 at alpha 128 gives 150.
    return uint8_t((over * a + under * (255 - a) + 127) / 255);
}

} // namespace

YuvaPicture ToYuva(const QImage& picture, int x, int y, int opacity)
{
    YuvaPicture out;
    if (picture.isNull())
        return out;
    // This format has straight alpha, so the colours read below are not yet multiplied by it, and
    // Blend has to do that once.
    QImage img = picture.convertToFormat(QImage::Format_ARGB32);
    opacity = std::clamp(opacity, 0, 100);
    // An even place puts the picture's chroma samples right on the target's. Clearing the lowest
    // bit rounds down for negatives too: 5 becomes 4 and -3 becomes -4.
    out.x = x & ~1;
    out.y = y & ~1;
    out.width = img.width();
    out.height = img.height();
    const int w = out.width, h = out.height, cw = (w + 1) / 2, ch = (h + 1) / 2;
    out.luma.resize(size_t(w) * h);
    out.alpha.resize(size_t(w) * h);
    out.cb.resize(size_t(cw) * ch);
    out.cr.resize(size_t(cw) * ch);
    out.chromaAlpha.resize(size_t(cw) * ch);
    for (int j = 0; j < h; ++j) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(j));
        for (int i = 0; i < w; ++i) {
            QRgb px = row[i];
            out.luma[size_t(j) * w + i] = Luma(qRed(px), qGreen(px), qBlue(px));
            out.alpha[size_t(j) * w + i] = uint8_t(qAlpha(px) * opacity / 100);
        }
    }
    for (int j = 0; j < ch; ++j) {
        for (int i = 0; i < cw; ++i) {
            int r = 0, g = 0, b = 0, a = 0, n = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    int px = 2 * i + dx, py = 2 * j + dy;
                    // At an odd width or height the last block has fewer than four pixels, and n
                    // counts those that exist.
                    if (px >= w || py >= h)
                        continue;
                    QRgb c = reinterpret_cast<const QRgb*>(img.constScanLine(py))[px];
                    // Colour weighted by alpha, so transparent edges do not tint.
                    int ca = qAlpha(c);
                    r += qRed(c) * ca;
                    g += qGreen(c) * ca;
                    b += qBlue(c) * ca;
                    a += ca;
                    ++n;
                }
            size_t k = size_t(j) * cw + i;
            // One opaque red pixel among three clear ones keeps its full red here, while the alpha
            // below becomes 255 / 4 = 63. The colour stays true and just its weight drops.
            if (a > 0) {
                out.cb[k] = Cb(r / a, g / a, b / a);
                out.cr[k] = Cr(r / a, g / a, b / a);
            } else {
                out.cb[k] = out.cr[k] = 128;
            }
            out.chromaAlpha[k] = uint8_t(a / std::max(n, 1) * opacity / 100);
        }
    }
    return out;
}

void Blend(const Planes& dst, const YuvaPicture& over)
{
    if (over.Empty())
        return;
    // A picture may hang over any side; the part outside the target is skipped. At x -4 with width
    // 10, target columns 0 to 5 are touched, starting from source column 4.
    const int x0 = std::max(over.x, 0), y0 = std::max(over.y, 0);
    const int x1 = std::min(over.x + over.width, dst.width);
    const int y1 = std::min(over.y + over.height, dst.height);
    for (int y = y0; y < y1; ++y) {
        uint8_t* row = dst.p[0] + size_t(y) * dst.stride[0];
        const size_t src = size_t(y - over.y) * over.width;
        for (int x = x0; x < x1; ++x) {
            int a = over.alpha[src + (x - over.x)];
            if (a)
                row[x] = Mix(over.luma[src + (x - over.x)], row[x], a);
        }
    }
    const int cw = (over.width + 1) / 2;
    const int cx0 = x0 / 2, cy0 = y0 / 2;
    // Rounded up, so a chroma sample half covered by the last luma column is blended as well.
    const int cx1 = std::min((x1 + 1) / 2, dst.ChromaW()), cy1 = std::min((y1 + 1) / 2, dst.ChromaH());
    for (int y = cy0; y < cy1; ++y) {
        uint8_t* u = dst.p[1] + size_t(y) * dst.stride[1];
        uint8_t* v = dst.p[2] + size_t(y) * dst.stride[2];
        const size_t src = size_t(y - over.y / 2) * cw;
        for (int x = cx0; x < cx1; ++x) {
            // The halving is exact because ToYuva leaves the place even, also below zero: at x -4,
            // target column 0 reads chroma column 2.
            size_t k = src + (x - over.x / 2);
            int a = over.chromaAlpha[k];
            if (a) {
                u[x] = Mix(over.cb[k], u[x], a);
                v[x] = Mix(over.cr[k], v[x], a);
            }
        }
    }
}

} // namespace dataprocess
