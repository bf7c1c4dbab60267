/*
 * Scales planar YUV pictures to 8-bit 4:2:0 through zimg filter graphs that are kept between
 * calls. Scale checks the planes, sums up the shapes in a Key and has Prepare build graphs for it,
 * or reuse the last ones, then runs one graph for a whole picture or one for each field. Describe
 * decides which source formats are taken. Graphs and working memory belong to the object, so one
 * LanczosFit must not scale on two threads at once.
 */
#include "LanczosFit.h"

#include <zimg.h>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstdint>

namespace dataprocess {

namespace {

// zimg's vector code reads and writes whole 64-byte lines.
constexpr uintptr_t kAlign = 64;

// The source's layout as zimg describes it, false when zimg does not take it.
bool Describe(const media::PlanarPicture& src, zimg_image_format& f)
{
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(src.format);
    constexpr uint64_t kRefused = AV_PIX_FMT_FLAG_BE | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL |
                                  AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_ALPHA |
                                  AV_PIX_FMT_FLAG_FLOAT;
    if (!d || !(d->flags & AV_PIX_FMT_FLAG_PLANAR) || (d->flags & kRefused) || d->nb_components != 3 ||
        d->log2_chroma_w > 2 || d->log2_chroma_h > 2)
        return false;
    const int depth = d->comp[0].depth;
    // Each component must fill a plane of its own, with samples packed from the first byte and the
    // lowest bit. NV12 fails here because its Cr lies in the plane of Cb, and P010 because its
    // bits are shifted up.
    for (int c = 0; c < 3; ++c) {
        const AVComponentDescriptor& comp = d->comp[c];
        if (comp.plane != c || comp.offset != 0 || comp.shift != 0 || comp.depth != depth ||
            comp.step != (depth > 8 ? 2 : 1))
            return false;
    }
    if (depth > 16)
        return false;
    zimg_image_format_default(&f, ZIMG_API_VERSION);
    f.width = unsigned(src.width);
    f.height = unsigned(src.height);
    // Samples deeper than 8 bits are 16-bit words to zimg, with the true depth told apart: a
    // 10-bit picture is WORD with depth 10.
    f.pixel_type = depth > 8 ? ZIMG_PIXEL_WORD : ZIMG_PIXEL_BYTE;
    f.subsample_w = d->log2_chroma_w;
    f.subsample_h = d->log2_chroma_h;
    f.color_family = ZIMG_COLOR_YUV;
    f.depth = unsigned(depth);
    f.pixel_range = src.fullRange ? ZIMG_RANGE_FULL : ZIMG_RANGE_LIMITED;
    // Chroma between its luma samples, as libswscale places it: the fit
    // agrees with the preview's and every other scaler of the program.
    f.chroma_location = ZIMG_CHROMA_CENTER;
    return true;
}

bool Aligned(const void* p, ptrdiff_t stride)
{
    // A negative stride, for a picture stored bottom up, passes too when it is a multiple of 64,
    // since the cast wraps at a power of two.
    return reinterpret_cast<uintptr_t>(p) % kAlign == 0 && uintptr_t(stride) % kAlign == 0;
}

} // namespace

LanczosFit::~LanczosFit()
{
    Release();
}

// Leaves the object as if new. Resetting key_ along with the graphs keeps Prepare from matching a
// key whose graphs are gone.
void LanczosFit::Release()
{
    for (zimg_filter_graph*& g : graphs_) {
        zimg_filter_graph_free(g);
        g = nullptr;
    }
    av_freep(&temp_);
    key_ = Key{};
}

bool LanczosFit::Prepare(const Key& key)
{
    // Pictures of one stream share a key, so the costly build runs once for them. The graph is
    // tested as well because an empty object has a key but no graph.
    if (key == key_ && graphs_[0])
        return true;
    Release();
    media::PlanarPicture shape;
    shape.format = AVPixelFormat(key.format);
    shape.width = key.srcW;
    shape.height = key.srcH;
    shape.fullRange = key.fullRange;
    zimg_image_format in, out;
    if (!Describe(shape, in))
        return false;
    zimg_image_format_default(&out, ZIMG_API_VERSION);
    out.width = unsigned(key.dstW);
    out.height = unsigned(key.dstH);
    out.pixel_type = ZIMG_PIXEL_BYTE;
    out.subsample_w = out.subsample_h = 1;
    out.color_family = ZIMG_COLOR_YUV;
    out.depth = 8;
    out.pixel_range = ZIMG_RANGE_LIMITED;
    out.chroma_location = in.chroma_location;
    zimg_graph_builder_params params;
    zimg_graph_builder_params_default(&params, ZIMG_API_VERSION);
    params.resample_filter = params.resample_filter_uv = ZIMG_RESIZE_LANCZOS;
    params.filter_param_a = params.filter_param_a_uv = 3;
    params.dither_type = ZIMG_DITHER_NONE;
    params.cpu_type = ZIMG_CPU_AUTO_64B;
    size_t temp = 0;
    for (int parity = 0; parity < (key.fields ? 2 : 1); ++parity) {
        // The parity tells zimg where a field's rows lie within the frame, so top and bottom
        // fields need graphs of their own.
        in.field_parity = out.field_parity =
            !key.fields ? ZIMG_FIELD_PROGRESSIVE : parity == 0 ? ZIMG_FIELD_TOP : ZIMG_FIELD_BOTTOM;
        size_t size = 0;
        graphs_[parity] = zimg_filter_graph_build(&in, &out, &params);
        if (!graphs_[parity] || zimg_filter_graph_get_tmp_size(graphs_[parity], &size) != ZIMG_ERROR_SUCCESS) {
            Release();
            return false;
        }
        // The fields run one after the other, so a single block of the larger size serves both
        // graphs.
        temp = std::max(temp, size);
    }
    if (!(temp_ = av_malloc(std::max<size_t>(temp, 1)))) {
        Release();
        return false;
    }
    // Set last, when everything is built: a failure on the way leaves the empty key, and the next
    // call tries again.
    key_ = key;
    return true;
}

bool LanczosFit::Scale(const media::PlanarPicture& src, const media::PlanarTarget& dst, bool fields)
{
    // Field heights in whole chroma rows of both pictures.
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(src.format);
    const int step = d ? 1 << d->log2_chroma_h : 1;
    // A field must hold whole chroma rows. With 4:2:0 on both sides, 486 rows give fields of 243,
    // rounded down to 242.
    const int sh = src.height / 2 / step * step, dh = (dst.height / 2) & ~1;
    // A picture too low for two usable fields is scaled whole instead.
    fields = fields && sh >= 2 && dh >= 2;
    for (int i = 0; i < 3; ++i) {
        // Checked before anything is written, so the caller can still turn to another scaler.
        // Aligned strides also keep the second field's start, one row down, aligned.
        if (!Aligned(src.data[i], src.stride[i]) || !Aligned(dst.data[i], dst.stride[i]))
            return false;
    }
    const Key key{int(src.format), src.width, fields ? sh : src.height, dst.width, fields ? dh : dst.height,
                  src.fullRange, fields};
    if (!Prepare(key))
        return false;
    const int rows = fields ? 2 : 1;
    for (int field = 0; field < rows; ++field) {
        zimg_image_buffer_const in{};
        zimg_image_buffer out{};
        in.version = out.version = ZIMG_API_VERSION;
        for (int i = 0; i < 3; ++i) {
            // Field 0 starts at row 0 and field 1 at row 1, both with doubled strides, so each
            // graph sees one field as a picture of its own. ZIMG_BUFFER_MAX says that the plane is
            // a whole one and not a ring of lines.
            in.plane[i] = {src.data[i] + field * src.stride[i], ptrdiff_t(rows) * src.stride[i], ZIMG_BUFFER_MAX};
            out.plane[i] = {dst.data[i] + field * dst.stride[i], ptrdiff_t(rows) * dst.stride[i], ZIMG_BUFFER_MAX};
        }
        if (zimg_filter_graph_process(graphs_[field], &in, &out, temp_, nullptr, nullptr, nullptr, nullptr) !=
            ZIMG_ERROR_SUCCESS)
            return false;
    }
    return true;
}

} // namespace dataprocess
