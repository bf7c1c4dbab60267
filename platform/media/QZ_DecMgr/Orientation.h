// How a video stream's pictures are to be shown: a phone stores its
// pictures as the sensor sees them and a display matrix telling how to turn
// them (a quarter or half turn, possibly mirrored). The decoders present
// the picture turned, so that everything downstream sees it upright.
#pragma once
#include <cstddef>
#include <cstdint>

struct AVStream;

namespace decmgr {

// Shown pixel (X, Y) is stored pixel (x, y) with x = X, y = Y, or x = Y,
// y = X when transposed; a reversed axis then counts from its far end
// (x = width - 1 - x, y = height - 1 - y).
struct Orientation {
    bool transposed = false;      // stored rows become shown columns
    bool reverseColumns = false;  // stored x counted from the right
    bool reverseRows = false;     // stored y counted from the bottom

    bool Upright() const { return !transposed && !reverseColumns && !reverseRows; }
    int ShownWidth(int width, int height) const { return transposed ? height : width; }
    int ShownHeight(int width, int height) const { return transposed ? width : height; }
    // The picture flags (kPicture*) of a stored picture of that height once
    // turned: a turned picture has no fields left; rows read from the
    // bottom swap the fields' order when the height is even.
    int32_t ShownFlags(int32_t flags, int height) const;
};

// The orientation a display matrix (nine 32-bit values, 16.16 fixed point
// in the first two columns) asks for. Only quarter turns and mirrors are
// taken; any other matrix leaves the picture as stored.
Orientation OrientationOfMatrix(const int32_t* matrix);
// The orientation of a stream from its display matrix; upright without one.
Orientation StreamOrientation(const AVStream* stream);

// Writes the shown form of one stored plane (width x height samples) to dst.
void TurnPlane(const uint8_t* src, ptrdiff_t srcStride, int width, int height, uint8_t* dst,
               ptrdiff_t dstStride, const Orientation& orientation);

} // namespace decmgr
