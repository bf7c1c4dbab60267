// Scaling and converting planar pictures with libswscale, keeping the two
// fields of an interlaced picture apart: each field is scaled on its own, so
// no output row mixes rows of both fields. Only for the media layers that
// link FFmpeg.
#pragma once
#include <cstdint>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace media {

struct PlanarPicture {
    AVPixelFormat format = AV_PIX_FMT_YUV420P;
    const uint8_t* data[4] = {nullptr, nullptr, nullptr, nullptr};
    int stride[4] = {0, 0, 0, 0};
    int width = 0, height = 0;
};

struct PlanarTarget {
    uint8_t* data[4] = {nullptr, nullptr, nullptr, nullptr};
    int stride[4] = {0, 0, 0, 0};
    int width = 0, height = 0;
};

// Scales src into dst (planar 4:2:0) through the cached context. With fields,
// the even rows and the odd rows are scaled separately; the field heights are
// then taken down to even numbers so that each field's chroma rows stay
// inside the planes (a row pair at the bottom may be left as it was).
inline bool ScalePicture(SwsContext** cache, const PlanarPicture& src, const PlanarTarget& dst,
                         int flags, bool fields)
{
    if (!fields) {
        *cache = sws_getCachedContext(*cache, src.width, src.height, src.format, dst.width,
                                      dst.height, AV_PIX_FMT_YUV420P, flags, nullptr, nullptr,
                                      nullptr);
        if (!*cache)
            return false;
        sws_scale(*cache, src.data, src.stride, 0, src.height, dst.data, dst.stride);
        return true;
    }
    const int sh = (src.height / 2) & ~1, dh = (dst.height / 2) & ~1;
    if (sh < 2 || dh < 2)
        return ScalePicture(cache, src, dst, flags, false);
    *cache = sws_getCachedContext(*cache, src.width, sh, src.format, dst.width, dh,
                                  AV_PIX_FMT_YUV420P, flags, nullptr, nullptr, nullptr);
    if (!*cache)
        return false;
    for (int field = 0; field < 2; ++field) {
        const uint8_t* s[4] = {};
        int ss[4] = {};
        uint8_t* d[4] = {};
        int ds[4] = {};
        for (int i = 0; i < 4; ++i) {
            if (src.data[i]) {
                s[i] = src.data[i] + field * src.stride[i];
                ss[i] = 2 * src.stride[i];
            }
            if (dst.data[i]) {
                d[i] = dst.data[i] + field * dst.stride[i];
                ds[i] = 2 * dst.stride[i];
            }
        }
        sws_scale(*cache, s, ss, 0, sh, d, ds);
    }
    return true;
}

} // namespace media
