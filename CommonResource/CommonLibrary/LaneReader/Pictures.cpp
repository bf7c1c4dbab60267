/*
 * Makes, copies and blends planar 4:2:0 pictures in memory. A made picture keeps its three planes
 * in one buffer, with the frame header pointing into it. Copying and blending go through each
 * plane's own stride, so they also take pictures whose rows are padded. A transition frame is only
 * a view of the same planes: writing through it changes the picture.
 */
#include "Pictures.h"

#include <algorithm>
#include <cstring>

namespace lanereader {

void OwnedPicture::Make(int width, int height)
{
    const int cw = ChromaWidth(width), ch = ChromaHeight(height);
    const size_t ySize = size_t(width) * height, cSize = size_t(cw) * ch;
    // Y, U and V lie one after another: 64x48 takes 3072 + 768 + 768 = 4608 bytes.
    buffer_.assign(ySize + 2 * cSize, 128);
    std::memset(buffer_.data(), 0, ySize);
    frame_ = MediaFrame{};
    SetVideoFrameHeader(frame_);
    frame_.video.y = buffer_.data();
    frame_.video.u = buffer_.data() + ySize;
    frame_.video.v = buffer_.data() + ySize + cSize;
    frame_.video.width = width;
    frame_.video.height = height;
    frame_.video.strideY = width;
    frame_.video.strideU = frame_.video.strideV = cw;
}

void CopyPlanes(MediaFrame& dst, const MediaFrame& src)
{
    const MediaVideoPlanes& s = src.video;
    MediaVideoPlanes& d = dst.video;
    // The smaller of both sizes keeps the copy inside both pictures; whatever dst has beyond it
    // stays as it was.
    const int w = std::min(d.width, s.width), h = std::min(d.height, s.height);
    const int cw = ChromaWidth(w), ch = ChromaHeight(h);
    for (int r = 0; r < h; ++r)
        std::memcpy(d.y + size_t(r) * d.strideY, s.y + size_t(r) * s.strideY, size_t(w));
    for (int r = 0; r < ch; ++r) {
        std::memcpy(d.u + size_t(r) * d.strideU, s.u + size_t(r) * s.strideU, size_t(cw));
        std::memcpy(d.v + size_t(r) * d.strideV, s.v + size_t(r) * s.strideV, size_t(cw));
    }
}

void BlendOverlay(MediaFrame& mix, const MediaFrame& overlay)
{
    const MediaVideoPlanes& o = overlay.video;
    MediaVideoPlanes& m = mix.video;
    const int w = std::min(m.width, o.width), h = std::min(m.height, o.height);
    for (int y = 0; y < h; ++y) {
        uint8_t* my = m.y + size_t(y) * m.strideY;
        const uint8_t* oy = o.y + size_t(y) * o.strideY;
        const uint8_t* oa = o.alpha ? o.alpha + size_t(y) * o.strideY : nullptr;
        for (int x = 0; x < w; ++x) {
            const int a = oa ? oa[x] : 255;
            // Each product is cut to a whole number on its own: 200 over 100 at alpha 128 gives
            // 100 + 49 = 149. Alpha 255 yields the overlay exactly and alpha 0 leaves the mix
            // unchanged.
            my[x] = uint8_t(oy[x] * a / 255 + my[x] * (255 - a) / 255);
            // Runs once per chroma sample. At an odd width of 5 the last hit is x = 4, the third
            // and last chroma column.
            if ((y & 1) == 0 && (x & 1) == 0) {
                const size_t cm = size_t(y / 2) * m.strideU + x / 2;
                const size_t co = size_t(y / 2) * o.strideU + x / 2;
                m.u[cm] = uint8_t(o.u[co] * a / 255 + m.u[cm] * (255 - a) / 255);
                const size_t vm = size_t(y / 2) * m.strideV + x / 2;
                const size_t vo = size_t(y / 2) * o.strideV + x / 2;
                m.v[vm] = uint8_t(o.v[vo] * a / 255 + m.v[vm] * (255 - a) / 255);
            }
        }
    }
}

TransFrame TransFrameOf(MediaFrame& picture)
{
    MediaVideoPlanes& p = picture.video;
    return TransFrame{kTransFrameYUV420, p.y, p.u, p.v, nullptr, p.width, p.height,
                      p.strideY, p.strideU, p.strideV};
}

} // namespace lanereader
