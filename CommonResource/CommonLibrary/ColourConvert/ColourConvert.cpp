/*
 * Converts pictures between 32-bit pixels stored as B, G, R, A and separate luma and chroma planes
 * with one chroma sample per 2 x 2 block, and turns 24- and 32-bit bitmaps into such planes. The
 * 32-bit converters check their arguments, then run one shared body built for the baseline or for
 * AVX2; they leave an odd last row or column unwritten and report it in the result. The bitmap
 * path has its own arithmetic, reads the row order from the header and covers odd edges. Callers
 * supply every buffer, and strides count bytes.
 */
#include "ColourConvert.h"

#include <algorithm>
#include <cpuid.h>
#include <cstdlib>
#include <cstring>

int ProcessorLevel = 0;

namespace {

// Needed because luma and chroma can combine to values outside a byte: luma 255 with neutral
// chroma comes to 278, which a plain cast would wrap to 22.
inline uint8_t Clamp255(int v) { return uint8_t(std::clamp(v, 0, 255)); }

// The converters work through a row in pieces of this many pixels (even), on
// the stack: a transition converts three pictures a frame and allocates none.
constexpr int kPiece = 256;

// Converts complete 2 x 2 blocks; the plain reference arithmetic. Each row
// of a pair gives its luma and adds its blue, green and red into per-column
// sums in one flat loop; the chroma row then takes the sums pair by pair.
[[gnu::always_inline]] inline void ToYUVBody(const uint8_t* src, int srcStride, uint8_t* y, uint8_t* u, uint8_t* v,
                        int strideY, int strideU, int strideV, int width, int height)
{
    int32_t sb[kPiece], sg[kPiece], sr[kPiece];
    uint32_t px[kPiece];
    // A row without a partner is skipped, since a chroma row needs both rows of its pair.
    for (int row = 0; row + 1 < height; row += 2) {
        uint8_t* pu = u + ptrdiff_t(row / 2) * strideU;
        uint8_t* pv = v + ptrdiff_t(row / 2) * strideV;
        for (int x0 = 0; x0 + 1 < width; x0 += kPiece) {
            // Rounded down to even, so a chroma sample never lacks its second column. With width
            // 259 the second piece has 3 pixels left and converts 2.
            const int n = std::min(kPiece, width - x0) & ~1;
            for (int half = 0; half < 2; ++half) {
                // Copying into a local array puts no alignment demand on the source. The shifts
                // below rely on little-endian order, with blue in the lowest byte.
                std::memcpy(px, src + ptrdiff_t(row + half) * srcStride + ptrdiff_t(x0) * 4, size_t(n) * 4);
                uint8_t* py = y + ptrdiff_t(row + half) * strideY + x0;
                for (int x = 0; x < n; ++x) {
                    const int b = int(px[x] & 0xFF), g = int(px[x] >> 8 & 0xFF), r = int(px[x] >> 16 & 0xFF);
                    // The weights are 16-bit fractions, and 1081344 is 16 * 65536 plus a half for
                    // rounding. Black gives 16 and white 235, so no clamp is needed.
                    py[x] = uint8_t((6423 * b + 33030 * g + 16843 * r + 1081344) >> 16);
                    // The first row of the pair starts the sum afresh and the second adds to it.
                    // Without this, the arrays would be read uninitialised or carry over the
                    // previous piece.
                    sb[x] = (half ? sb[x] : 0) + b;
                    sg[x] = (half ? sg[x] : 0) + g;
                    sr[x] = (half ? sr[x] : 0) + r;
                }
            }
            for (int p = 0; p < n / 2; ++p) {
                const int b = sb[2 * p] + sb[2 * p + 1], g = sg[2 * p] + sg[2 * p + 1];
                const int r = sr[2 * p] + sr[2 * p + 1];
                // The sums hold four pixels, so the shift is 18: 16 for the fraction and 2 for the
                // division by four. The weights cancel for any grey, which gives exactly 128; pure
                // blue gives 240 and pure yellow 16.
                pu[x0 / 2 + p] = uint8_t(((28770 * b - 19071 * g - 9699 * r + 32768) >> 18) + 128);
                pv[x0 / 2 + p] = uint8_t(((28770 * r - 24117 * g - 4653 * b + 32768) >> 18) + 128);
            }
        }
    }
}

// Each pair of rows takes its chroma row's three colour terms per pixel
// first (odd pixels the mean of their chroma and the next), then every pixel
// of both rows in one flat loop the compiler turns into vector code.
[[gnu::always_inline]] inline void ToRGBBody(const uint8_t* y, const uint8_t* u, const uint8_t* v, int strideY,
                        int strideU, int strideV, uint8_t* dst, int dstStride, int width,
                        int height, uint8_t alpha)
{
    const int pairs = width / 2;
    int32_t red[kPiece], green[kPiece], blue[kPiece];
    uint32_t pixels[kPiece];
    for (int row = 0; row + 1 < height; row += 2) {
        const uint8_t* cu = u + ptrdiff_t(row / 2) * strideU;
        const uint8_t* cv = v + ptrdiff_t(row / 2) * strideV;
        for (int p0 = 0; p0 < pairs; p0 += kPiece / 2) {
            const int n = 2 * std::min(kPiece / 2, pairs - p0);
            for (int i = 0; i < n / 2; ++i) {
                // The last pair has no right neighbour and uses its own chroma twice. The test is
                // against the whole row, not the piece, so pixels at a piece boundary blend with
                // the next sample and leave no seam.
                const int p = p0 + i, last = p + 1 < pairs ? p + 1 : p;
                for (int k = 0; k < 2; ++k) {
                    const int du = (k ? (cu[p] + cu[last] + 1) >> 1 : cu[p]) - 128;
                    const int dv = (k ? (cv[p] + cv[last] + 1) >> 1 : cv[p]) - 128;
                    // The terms keep 16 fraction bits and are added to the scaled luma before the
                    // single shift, so each channel is rounded once.
                    red[2 * i + k] = 104597 * dv;
                    green[2 * i + k] = -25675 * du - 53279 * dv;
                    blue[2 * i + k] = 132201 * du;
                }
            }
            for (int half = 0; half < 2; ++half) {
                const uint8_t* py = y + ptrdiff_t(row + half) * strideY + 2 * p0;
                for (int x = 0; x < n; ++x) {
                    // Rounded to nearest, so that studio white comes out as full white.
                    const int yy = 76309 * (py[x] - 16) + 32768;
                    // Luma 235 with neutral chroma gives (76309 * 219 + 32768) >> 16 = 255. Luma
                    // below 16 goes negative here and is clamped to 0.
                    const uint32_t r = Clamp255((yy + red[x]) >> 16);
                    const uint32_t g = Clamp255((yy + green[x]) >> 16);
                    const uint32_t b = Clamp255((yy + blue[x]) >> 16);
                    pixels[x] = b | g << 8 | r << 16 | uint32_t(alpha) << 24;  // B, G, R, A in memory
                }
                // p0 counts pixel pairs, and a pair takes 8 bytes in the output.
                std::memcpy(dst + ptrdiff_t(row + half) * dstStride + ptrdiff_t(p0) * 8, pixels, size_t(n) * 4);
            }
        }
    }
}

// Each converter built twice: for the baseline processor, and for AVX2 (the
// same arithmetic in vectors twice as wide), which the converters pick where
// the processor has it.
void RGB32ToYUV420Plain(const uint8_t* src, int srcStride, uint8_t* y, uint8_t* u, uint8_t* v,
                        int strideY, int strideU, int strideV, int width, int height)
{
    ToYUVBody(src, srcStride, y, u, v, strideY, strideU, strideV, width, height);
}

// May only be called once HasAvx2 has returned true; elsewhere its instructions can fault. The
// body is always inlined, so it is compiled with this function's target.
[[gnu::target("avx2")]] void RGB32ToYUV420Avx2(const uint8_t* src, int srcStride, uint8_t* y, uint8_t* u,
                                               uint8_t* v, int strideY, int strideU, int strideV, int width,
                                               int height)
{
    ToYUVBody(src, srcStride, y, u, v, strideY, strideU, strideV, width, height);
}

void YUV420ToRGB32Plain(const uint8_t* y, const uint8_t* u, const uint8_t* v, int strideY, int strideU,
                        int strideV, uint8_t* dst, int dstStride, int width, int height, uint8_t alpha)
{
    ToRGBBody(y, u, v, strideY, strideU, strideV, dst, dstStride, width, height, alpha);
}

[[gnu::target("avx2")]] void YUV420ToRGB32Avx2(const uint8_t* y, const uint8_t* u, const uint8_t* v, int strideY,
                                               int strideU, int strideV, uint8_t* dst, int dstStride, int width,
                                               int height, uint8_t alpha)
{
    ToRGBBody(y, u, v, strideY, strideU, strideV, dst, dstStride, width, height, alpha);
}

bool HasAvx2()
{
    // A static local is initialised once, even when several threads arrive together, so later
    // calls only read the stored answer.
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

using ToYUVFn = decltype(&RGB32ToYUV420Plain);
using ToRGBFn = decltype(&YUV420ToRGB32Plain);

// Every level uses the plain arithmetic: it is the reference, and the
// compiler vectorises it well for our picture sizes.
ToYUVFn ToYUVFor(int) { return HasAvx2() ? &RGB32ToYUV420Avx2 : &RGB32ToYUV420Plain; }
// The level argument has no influence; HasAvx2 alone decides. Both builds give the same pixels
// because they share one integer body.
ToRGBFn ToRGBFor(int) { return HasAvx2() ? &YUV420ToRGB32Avx2 : &YUV420ToRGB32Plain; }

// Luma and the two chroma terms of one pixel of the 24/32-bit bitmap path.
struct Yuv {
    // y already contains its offset of 16, while u and v are still centred on zero. Whoever
    // averages them must add 128 per sample.
    int y, u, v;
};
inline Yuv PixelTerms(const uint8_t* px)
{
    const int b = px[0], g = px[1], r = px[2];
    // These weights are 14-bit fractions: white gives 219 + 16 = 235. Only the first three bytes
    // are read, so the same code serves both pixel sizes.
    return {((1606 * b + 8258 * g + 4211 * r) >> 14) + 16, (7193 * b - 4768 * g - 2425 * r) >> 14,
            (7193 * r - 1163 * b - 6029 * g) >> 14};
}

void BitmapToYV12(const BITMAPINFOHEADER* header, uint8_t* y, uint8_t* u, uint8_t* v,
                  int strideY, int strideU, int strideV, const uint8_t* bits, int bytesPerPixel)
{
    if (!header || !y || !u || !v || !bits)
        return;
    const int width = header->biWidth;
    // A positive biHeight marks a bitmap stored bottom row first, a negative one top row first.
    const bool bottomUp = header->biHeight > 0;
    const int height = std::abs(header->biHeight);
    if (width <= 0 || height <= 0)
        return;
    // Rows of 24-bit bitmaps are padded to a multiple of four bytes: width 5 has 15 bytes of
    // pixels and a row of 16. 32-bit rows need no padding.
    const int rowBytes = bytesPerPixel == 3 ? ((width * 24 + 31) / 8) & ~3 : width * 4;
    auto rowPtr = [&](int pictureRow) {
        // In a bottom-up bitmap of height 4, picture row 0 is memory row 3. The planes therefore
        // always come out top row first.
        const int memoryRow = bottomUp ? height - 1 - pictureRow : pictureRow;
        return bits + ptrdiff_t(memoryRow) * rowBytes;
    };
    auto pixel = [&](int row, int col) { return PixelTerms(rowPtr(row) + col * bytesPerPixel); };

    const int evenW = width & ~1, evenH = height & ~1;
    for (int row = 0; row < evenH; row += 2) {
        uint8_t* y0 = y + ptrdiff_t(row) * strideY;
        uint8_t* y1 = y0 + strideY;
        uint8_t* pu = u + ptrdiff_t(row / 2) * strideU;
        uint8_t* pv = v + ptrdiff_t(row / 2) * strideV;
        for (int col = 0; col < evenW; col += 2) {
            const Yuv a = pixel(row, col), b = pixel(row, col + 1);
            const Yuv c = pixel(row + 1, col), d = pixel(row + 1, col + 1);
            y0[col] = uint8_t(a.y);
            y0[col + 1] = uint8_t(b.y);
            y1[col] = uint8_t(c.y);
            y1[col + 1] = uint8_t(d.y);
            // 512 is four times the 128 offset, added before the shift so that the sum cannot be
            // negative: four terms of -112 give (-448 + 512) >> 2 = 16.
            pu[col / 2] = uint8_t((a.u + b.u + c.u + d.u + 512) >> 2);
            pv[col / 2] = uint8_t((a.v + b.v + c.v + d.v + 512) >> 2);
        }
        if (width & 1) {  // last column in vertical pairs
            const int col = width - 1;
            const Yuv a = pixel(row, col), c = pixel(row + 1, col);
            y0[col] = uint8_t(a.y);
            y1[col] = uint8_t(c.y);
            // Two samples are averaged here, so the offset is 2 * 128. With width 5 this writes
            // chroma column 2, so the chroma planes need (width + 1) / 2 columns.
            pu[col / 2] = uint8_t((a.u + c.u + 256) >> 1);
            pv[col / 2] = uint8_t((a.v + c.v + 256) >> 1);
        }
    }
    if (height & 1) {  // last picture row in horizontal pairs
        // An odd height makes this row number even, so row / 2 is a chroma row that the loop above
        // has not written. The chroma planes need (height + 1) / 2 rows.
        const int row = height - 1;
        uint8_t* py = y + ptrdiff_t(row) * strideY;
        uint8_t* pu = u + ptrdiff_t(row / 2) * strideU;
        uint8_t* pv = v + ptrdiff_t(row / 2) * strideV;
        for (int col = 0; col < evenW; col += 2) {
            const Yuv a = pixel(row, col), b = pixel(row, col + 1);
            py[col] = uint8_t(a.y);
            py[col + 1] = uint8_t(b.y);
            pu[col / 2] = uint8_t((a.u + b.u + 256) >> 1);
            pv[col / 2] = uint8_t((a.v + b.v + 256) >> 1);
        }
        if (width & 1) {  // the corner sample: its own pixel
            const int col = width - 1;
            const Yuv a = pixel(row, col);
            py[col] = uint8_t(a.y);
            pu[col / 2] = uint8_t(a.u + 128);
            pv[col / 2] = uint8_t(a.v + 128);
        }
    }
}

} // namespace

// An odd size is not refused: a 5 x 5 picture has its 4 x 4 part converted and returns
// kColourOddSize. Row offsets are computed as signed values, so a negative stride walks upwards
// from the pointer given.
int RGB32ToYUV420(const uint8_t* src, int srcStride, uint8_t* y, uint8_t* u, uint8_t* v,
                  int strideY, int strideU, int strideV, int width, int height)
{
    if (!src || !y || !u || !v)
        return kColourNullPointer;
    if (width < 2 || height < 2)
        return kColourBadSize;
    ToYUVFor(ProcessorLevel)(src, srcStride, y, u, v, strideY, strideU, strideV, width, height);
    return (width & 1) || (height & 1) ? kColourOddSize : kColourOk;
}

int YUV420ToRGB32(const uint8_t* y, const uint8_t* u, const uint8_t* v, int strideY,
                  int strideU, int strideV, uint8_t* dst, int dstStride, int width, int height,
                  uint8_t alpha)
{
    if (!y || !u || !v || !dst)
        return kColourNullPointer;
    // Unlike the opposite direction, a width or height of 1 passes this check; no complete pair
    // exists then, so nothing is written and the result is kColourOddSize.
    if (width < 1 || height < 1)
        return kColourBadSize;
    ToRGBFor(ProcessorLevel)(y, u, v, strideY, strideU, strideV, dst, dstStride, width, height,
                             alpha);
    return (width & 1) || (height & 1) ? kColourOddSize : kColourOk;
}

// The chroma planes come as separate pointers, so their order in memory is up to the caller. Null
// pointers or an empty size return without writing and without any report.
void RGB24ToYV12(const BITMAPINFOHEADER* header, uint8_t* y, uint8_t* u, uint8_t* v,
                 int strideY, int strideU, int strideV, const uint8_t* bits)
{
    BitmapToYV12(header, y, u, v, strideY, strideU, strideV, bits, 3);
}

void RGB32ToYV12(const BITMAPINFOHEADER* header, uint8_t* y, uint8_t* u, uint8_t* v,
                 int strideY, int strideU, int strideV, const uint8_t* bits)
{
    BitmapToYV12(header, y, u, v, strideY, strideU, strideV, bits, 4);
}

// Depends only on its arguments, so it can be tried with feature bits of any processor. The
// highest feature is tested first and the first match wins.
int ProcessorLevelFromFeatures(bool isIntel, unsigned family, uint32_t edx, uint32_t ecx)
{
    int level = 0;
    if (ecx & (1u << 9))
        level = 4;  // SSSE3
    else if (ecx & (1u << 0))
        level = 3;  // SSE3
    else if (edx & (1u << 26))
        level = 2;  // SSE2
    else if (edx & (1u << 25))
        level = 1;  // SSE
    // Comes after the feature tests because it overrides them: an Intel processor of family 7 gets
    // level 1 even with the SSSE3 bit set.
    if (isIntel && (family == 7 || (family == 15 && !(edx & (1u << 26)))))
        level = 1;
    return level;
}

int DetectProcessorLevel()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // __get_cpuid returns 0 when the leaf is not supported. The level is then reset to 0, so an
    // earlier value does not survive.
    if (!__get_cpuid(0, &eax, &ebx, &ecx, &edx)) {
        ProcessorLevel = 0;
        return 0;
    }
    // "GenuineIntel": ebx "Genu", edx "ineI", ecx "ntel".
    const bool intel = ebx == 0x756e6547 && edx == 0x49656e69 && ecx == 0x6c65746e;
    // This call overwrites all four registers, so the vendor has to be worked out before it.
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        ProcessorLevel = 0;
        return 0;
    }
    // Bits 8 to 11 of eax hold the base family: 0x306C3 gives 6.
    ProcessorLevel = ProcessorLevelFromFeatures(intel, (eax >> 8) & 0xF, edx, ecx);
    return ProcessorLevel;
}
