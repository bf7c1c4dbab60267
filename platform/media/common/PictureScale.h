// Scaling and converting planar pictures with libswscale, keeping the two
// fields of an interlaced picture apart: each field is scaled on its own, so
// no output row mixes rows of both fields. Only for the media layers that
// link FFmpeg.
#pragma once
#include <cstdint>

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace media {

struct PlanarPicture {
    AVPixelFormat format = AV_PIX_FMT_YUV420P;
    const uint8_t* data[4] = {nullptr, nullptr, nullptr, nullptr};
    int stride[4] = {0, 0, 0, 0};
    int width = 0, height = 0;
    bool fullRange = false;  // samples over the whole range (0-255), not 16-235
};

// Whether pictures of that format and range use the whole range of their
// samples: the JPEG formats always, the others when their frames say so.
inline bool FullRange(AVPixelFormat format, AVColorRange range)
{
    return range == AVCOL_RANGE_JPEG || format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P ||
           format == AV_PIX_FMT_YUVJ444P || format == AV_PIX_FMT_YUVJ440P || format == AV_PIX_FMT_YUVJ411P;
}

// A scaler from src's format, size and range to dst's (planar 4:2:0, studio
// range 16-235): `cached` when it is one, else a new one (`cached` freed).
// The range is given before the scaler is made: one made for pictures of the
// same size and format copies them, whatever range it is told afterwards.
inline SwsContext* ScalerFor(SwsContext* cached, int srcW, int srcH, AVPixelFormat format, bool fullRange,
                             int dstW, int dstH, int flags)
{
    // The JPEG formats are their plain twins in full range (the scaler would
    // take them so, and then no longer know them by the format asked).
    switch (format) {
    case AV_PIX_FMT_YUVJ420P: format = AV_PIX_FMT_YUV420P; break;
    case AV_PIX_FMT_YUVJ422P: format = AV_PIX_FMT_YUV422P; break;
    case AV_PIX_FMT_YUVJ444P: format = AV_PIX_FMT_YUV444P; break;
    case AV_PIX_FMT_YUVJ440P: format = AV_PIX_FMT_YUV440P; break;
    case AV_PIX_FMT_YUVJ411P: format = AV_PIX_FMT_YUV411P; break;
    default: break;
    }
    const int64_t wanted[] = {srcW, srcH, format, dstW, dstH, AV_PIX_FMT_YUV420P, flags, fullRange, 0};
    static const char* const kNames[] = {"srcw",       "srch",      "src_format", "dstw",     "dsth",
                                         "dst_format", "sws_flags", "src_range",  "dst_range"};
    constexpr int kCount = sizeof kNames / sizeof kNames[0];
    if (cached) {
        int same = 0;
        for (int64_t value = 0; same < kCount && av_opt_get_int(cached, kNames[same], 0, &value) >= 0 &&
                                value == wanted[same];)
            ++same;
        if (same == kCount)
            return cached;
        sws_freeContext(cached);
    }
    SwsContext* scaler = sws_alloc_context();
    bool ok = scaler != nullptr;
    for (int i = 0; ok && i < kCount; ++i)
        ok = av_opt_set_int(scaler, kNames[i], wanted[i], 0) >= 0;
    if (!ok || sws_init_context(scaler, nullptr, nullptr) < 0) {
        sws_freeContext(scaler);
        return nullptr;
    }
    return scaler;
}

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
        *cache = ScalerFor(*cache, src.width, src.height, src.format, src.fullRange, dst.width, dst.height, flags);
        if (!*cache)
            return false;
        sws_scale(*cache, src.data, src.stride, 0, src.height, dst.data, dst.stride);
        return true;
    }
    const int sh = (src.height / 2) & ~1, dh = (dst.height / 2) & ~1;
    if (sh < 2 || dh < 2)
        return ScalePicture(cache, src, dst, flags, false);
    *cache = ScalerFor(*cache, src.width, sh, src.format, src.fullRange, dst.width, dh, flags);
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
