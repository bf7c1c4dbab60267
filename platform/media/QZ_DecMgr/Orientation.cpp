#include "Orientation.h"

#include "MediaTypes.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace decmgr {

namespace {

// Side lengths of the blocks a transposing copy walks, so that the stored
// rows it reads stay in the cache.
constexpr int kBlock = 32;

// Eight shown rows of eight pixels from a transposed plane: shown pixel
// (x, y) of the tile is stored at first + x * rowStep + y (or - y when the
// stored columns run backwards). Eight stored runs of eight bytes are
// transposed as an 8x8 byte matrix in registers.
static_assert(std::endian::native == std::endian::little, "tiles are read as little-endian words");

void TurnTile(const uint8_t* first, ptrdiff_t rowStep, bool backwards, uint8_t* dst, ptrdiff_t dstStride)
{
    uint64_t a[8];
    for (int k = 0; k < 8; ++k) {
        const uint8_t* run = first + k * rowStep - (backwards ? 7 : 0);
        std::memcpy(&a[k], run, 8);
        if (backwards)
            a[k] = __builtin_bswap64(a[k]);
    }
    // Byte j of a[k] is tile pixel (k, j); swap the off-diagonal 4x4, 2x2
    // and 1x1 blocks.
    for (int i = 0; i < 4; ++i) {
        const uint64_t t = ((a[i] >> 32) ^ a[i + 4]) & 0x00000000FFFFFFFFull;
        a[i] ^= t << 32;
        a[i + 4] ^= t;
    }
    for (int i : {0, 1, 4, 5}) {
        const uint64_t t = ((a[i] >> 16) ^ a[i + 2]) & 0x0000FFFF0000FFFFull;
        a[i] ^= t << 16;
        a[i + 2] ^= t;
    }
    for (int i = 0; i < 8; i += 2) {
        const uint64_t t = ((a[i] >> 8) ^ a[i + 1]) & 0x00FF00FF00FF00FFull;
        a[i] ^= t << 8;
        a[i + 1] ^= t;
    }
    for (int y = 0; y < 8; ++y)
        std::memcpy(dst + y * dstStride, &a[y], 8);
}

} // namespace

int32_t Orientation::ShownFlags(int32_t flags, int height) const
{
    if (transposed)
        return 0;
    if (reverseRows && (flags & kPictureInterlaced) && height % 2 == 0)
        flags ^= kPictureTopFieldFirst;
    return flags;
}

// A display matrix maps a stored point (x, y), y counted downwards, to the
// shown point (a x + c y + tx, b x + d y + ty), with a, b, c, d the first two
// values of its first two rows.
Orientation OrientationOfMatrix(const int32_t* m)
{
    Orientation o;
    if (!m)
        return o;
    const int64_t a = m[0], b = m[1], c = m[3], d = m[4];
    // Anything smaller than a thousandth of the scale counts as zero.
    const int64_t scale = std::max({std::llabs(a), std::llabs(b), std::llabs(c), std::llabs(d)});
    auto zero = [&](int64_t v) { return std::llabs(v) * 1000 < scale; };
    if (scale == 0)
        return o;
    if (zero(b) && zero(c) && !zero(a) && !zero(d)) {
        o.reverseColumns = a < 0;
        o.reverseRows = d < 0;
    } else if (zero(a) && zero(d) && !zero(b) && !zero(c)) {
        // Shown X follows stored y (through c), shown Y stored x (through b).
        o.transposed = true;
        o.reverseColumns = b < 0;
        o.reverseRows = c < 0;
    }
    return o;
}

Orientation StreamOrientation(const AVStream* stream)
{
    if (!stream)
        return {};
#if LIBAVCODEC_VERSION_INT >= AV_VERSION_INT(60, 31, 102)
    const AVPacketSideData* sd =
        av_packet_side_data_get(stream->codecpar->coded_side_data, stream->codecpar->nb_coded_side_data,
                                AV_PKT_DATA_DISPLAYMATRIX);
    if (!sd || sd->size < 9 * sizeof(int32_t))
        return {};
    const uint8_t* data = sd->data;
#else
    size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!data || size < 9 * sizeof(int32_t))
        return {};
#endif
    int32_t matrix[9];
    std::memcpy(matrix, data, sizeof(matrix));
    return OrientationOfMatrix(matrix);
}

void TurnPlane(const uint8_t* src, ptrdiff_t srcStride, int width, int height, uint8_t* dst,
               ptrdiff_t dstStride, const Orientation& o)
{
    if (width <= 0 || height <= 0)
        return;
    // Where shown pixel (0, 0) is stored, and how far apart in the stored
    // plane the shown pixel's right and lower neighbours lie.
    const uint8_t* origin = src + (o.reverseColumns ? width - 1 : 0) +
                            (o.reverseRows ? (height - 1) * srcStride : 0);
    const ptrdiff_t nextColumn = o.reverseColumns ? -1 : 1;
    const ptrdiff_t nextRow = o.reverseRows ? -srcStride : srcStride;
    const ptrdiff_t stepX = o.transposed ? nextRow : nextColumn;
    const ptrdiff_t stepY = o.transposed ? nextColumn : nextRow;
    const int shownW = o.ShownWidth(width, height), shownH = o.ShownHeight(width, height);
    if (!o.transposed) {
        for (int y = 0; y < shownH; ++y) {
            const uint8_t* s = origin + y * stepY;
            uint8_t* d = dst + y * dstStride;
            if (stepX == 1)
                std::memcpy(d, s, size_t(shownW));
            else
                for (int x = 0; x < shownW; ++x)
                    d[x] = s[-x];
        }
        return;
    }
    for (int by = 0; by < shownH; by += kBlock) {
        const int ey = std::min(shownH, by + kBlock);
        for (int bx = 0; bx < shownW; bx += kBlock) {
            const int ex = std::min(shownW, bx + kBlock);
            for (int ty = by; ty < ey; ty += 8)
                for (int tx = bx; tx < ex; tx += 8) {
                    if (ty + 8 <= ey && tx + 8 <= ex) {
                        TurnTile(origin + tx * stepX + ty * stepY, stepX, stepY < 0, dst + ty * dstStride + tx,
                                 dstStride);
                        continue;
                    }
                    for (int y = ty; y < std::min(ey, ty + 8); ++y)
                        for (int x = tx; x < std::min(ex, tx + 8); ++x)
                            dst[y * dstStride + x] = origin[x * stepX + y * stepY];
                }
        }
    }
}

} // namespace decmgr
