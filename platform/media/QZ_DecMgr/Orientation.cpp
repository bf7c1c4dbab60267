#include "Orientation.h"

#include "MediaTypes.h"

#include <algorithm>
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
    if (!o.transposed && stepX == 1) {
        for (int y = 0; y < shownH; ++y)
            std::memcpy(dst + y * dstStride, origin + y * stepY, size_t(shownW));
        return;
    }
    for (int by = 0; by < shownH; by += kBlock) {
        const int ey = std::min(shownH, by + kBlock);
        for (int bx = 0; bx < shownW; bx += kBlock) {
            const int n = std::min(shownW, bx + kBlock) - bx;
            for (int y = by; y < ey; ++y) {
                const uint8_t* s = origin + y * stepY + bx * stepX;
                uint8_t* d = dst + y * dstStride + bx;
                for (int i = 0; i < n; ++i, s += stepX)
                    d[i] = *s;
            }
        }
    }
}

} // namespace decmgr
