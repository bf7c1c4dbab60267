// Pictures laid over video pictures: an RGBA picture turned into Y, U, V and
// alpha once, then blended onto each planar 4:2:0 picture.
#pragma once
#include "PictureFilters.h"

#include <QImage>

#include <vector>

namespace dataprocess {

struct YuvaPicture {
    int x = 0, y = 0;  // place on the target picture (even)
    int width = 0, height = 0;
    std::vector<uint8_t> luma, alpha;                // width x height
    std::vector<uint8_t> cb, cr, chromaAlpha;        // ((w + 1) / 2) x ((h + 1) / 2)
    bool Empty() const { return width <= 0 || height <= 0; }
};

// Converts a picture (any format; straight or premultiplied alpha) to studio
// range BT.601 with its alpha scaled by opacity (0 to 100). x and y are
// rounded down to even values.
YuvaPicture ToYuva(const QImage& picture, int x, int y, int opacity);

// Blends the picture onto dst at its place, clipped to dst.
void Blend(const Planes& dst, const YuvaPicture& over);

} // namespace dataprocess
