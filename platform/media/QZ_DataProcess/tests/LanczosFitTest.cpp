// The encode's fit against libswscale's exactly rounded lanczos, the fit it
// stands in for: the same pictures within rounding, studio range out of
// every range in, fields kept apart, and a picture it cannot take refused
// untouched.
#include "LanczosFit.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using FramePtr = std::unique_ptr<AVFrame, void (*)(AVFrame*)>;

// The deleter is a plain function pointer, so the lambda must capture nothing. A failed buffer is
// reported by EXPECT because ASSERT returns without a value and cannot stand in a function that
// returns a frame.
FramePtr NewFrame(AVPixelFormat format, int w, int h)
{
    FramePtr f(av_frame_alloc(), [](AVFrame* p) { av_frame_free(&p); });
    f->format = format;
    f->width = w;
    f->height = h;
    EXPECT_GE(av_frame_get_buffer(f.get(), 64), 0);
    return f;
}

// Detail at every scale: rings, a fine grating and a little noise, at the
// format's own depth; value(x, y, plane) in 0..1 when given.
void Paint(AVFrame* f, double (*value)(int, int, int) = nullptr)
{
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(f->format));
    // The largest code at the format's depth, 255 for 8 bits and 1023 for 10, so one value in 0..1
    // paints the same shade at either depth.
    const int top = (1 << d->comp[0].depth) - 1;
    // The fixed seed repeats the same noise on every call, so a result can be reproduced.
    std::srand(7);
    for (int plane = 0; plane < 3; ++plane) {
        const int w = plane ? AV_CEIL_RSHIFT(f->width, d->log2_chroma_w) : f->width;
        const int h = plane ? AV_CEIL_RSHIFT(f->height, d->log2_chroma_h) : f->height;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // The default pattern stays between 0.5 - 0.3 - 0.1 = 0.1 and 0.9 + 0.0792 =
                // 0.979, so the clamp never flattens its detail.
                double v = value ? value(x, y, plane)
                                 : 0.5 + 0.3 * std::sin((x * x + y * y) * 0.0007 + plane) +
                                       0.1 * std::sin(x * 0.9) + (std::rand() % 100) * 0.0008;
                const int level = std::clamp(int(std::lround(v * top)), 0, top);
                uint8_t* row = f->data[plane] + ptrdiff_t(y) * f->linesize[plane];
                if (d->comp[0].depth > 8)
                    reinterpret_cast<uint16_t*>(row)[x] = uint16_t(level);
                else
                    row[x] = uint8_t(level);
            }
        }
    }
}

// The picture borrows the frame's planes and copies no samples, so the frame has to outlive it.
// The range is passed apart from the format because a plain 4:2:0 frame may be marked full range
// too.
media::PlanarPicture PictureOf(const AVFrame* f, bool fullRange)
{
    media::PlanarPicture p;
    p.format = AVPixelFormat(f->format);
    for (int i = 0; i < 3; ++i) {
        p.data[i] = f->data[i];
        p.stride[i] = f->linesize[i];
    }
    p.width = f->width;
    p.height = f->height;
    p.fullRange = fullRange;
    return p;
}

media::PlanarTarget TargetOf(AVFrame* f)
{
    media::PlanarTarget t;
    for (int i = 0; i < 3; ++i) {
        t.data[i] = f->data[i];
        t.stride[i] = f->linesize[i];
    }
    t.width = f->width;
    t.height = f->height;
    return t;
}

struct Difference {
    double mean = 0;
    int largest = 0;
};

// Within `border` samples of the edges the two scalers reach past the
// picture differently (zimg mirrors it, libswscale moves its taps inward).
Difference Compare(const AVFrame* a, const AVFrame* b, int plane, int border = 0)
{
    // Both frames must be 8-bit 4:2:0 of one size: chroma is halved each way and a sample is one
    // byte. The border counts samples of the plane compared, so 4 on chroma covers 8 luma pixels.
    const int w = plane ? a->width / 2 : a->width, h = plane ? a->height / 2 : a->height;
    Difference d;
    for (int y = border; y < h - border; ++y) {
        for (int x = border; x < w - border; ++x) {
            const int e = std::abs(a->data[plane][y * a->linesize[plane] + x] - b->data[plane][y * b->linesize[plane] + x]);
            d.mean += e;
            d.largest = std::max(d.largest, e);
        }
    }
    d.mean /= double(w - 2 * border) * (h - 2 * border);
    return d;
}

// The reference takes libswscale's accurate rounding and full chroma paths; with the faster ones,
// the limit of one level would measure their error as well.
constexpr int kLanczos = SWS_LANCZOS | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP;

struct FitCase {
    const char* name;
    AVPixelFormat format;
    bool fullRange;
    int srcW, srcH, dstW, dstH;
};

const FitCase kFitCases[] = {
    {"HD to NTSC", AV_PIX_FMT_YUV420P, false, 1280, 720, 720, 480},
    {"phone, full range, to a pillar", AV_PIX_FMT_YUVJ420P, true, 1080, 1920, 270, 480},
    {"plain 4:2:0 marked full range", AV_PIX_FMT_YUV420P, true, 640, 360, 720, 404},
    {"10 bits to PAL", AV_PIX_FMT_YUV420P10LE, false, 1920, 1080, 720, 576},
    {"4:2:2 up from CIF", AV_PIX_FMT_YUV422P, false, 352, 288, 720, 576},
};

TEST(LanczosFitTest, FitsAsTheExactlyRoundedLanczosOfLibswscaleDoes)
{
    for (const FitCase& c : kFitCases) {
        SCOPED_TRACE(c.name);
        FramePtr src = NewFrame(c.format, c.srcW, c.srcH);
        Paint(src.get());
        // Both targets are 8-bit 4:2:0 whatever the source, so the 10-bit and 4:2:2 cases also
        // test the change of depth and chroma layout.
        FramePtr ours = NewFrame(AV_PIX_FMT_YUV420P, c.dstW, c.dstH), theirs = NewFrame(AV_PIX_FMT_YUV420P, c.dstW, c.dstH);
        dataprocess::LanczosFit fit;
        ASSERT_TRUE(fit.Scale(PictureOf(src.get(), c.fullRange), TargetOf(ours.get()), false));
        SwsContext* sws = nullptr;
        ASSERT_TRUE(media::ScalePicture(&sws, PictureOf(src.get(), c.fullRange), TargetOf(theirs.get()), kLanczos, false));
        sws_freeContext(sws);
        for (int plane = 0; plane < 3; ++plane) {
            const Difference d = Compare(ours.get(), theirs.get(), plane, 4);
            // With no sample more than one level off, the mean is the share of samples that
            // differ: just under 0.35 lets about a third round the other way.
            EXPECT_LT(d.mean, 0.35) << "plane " << plane;
            EXPECT_LE(d.largest, 1) << "plane " << plane;
        }
    }
}

TEST(LanczosFitTest, BringsEveryRangeToStudioRange)
{
    struct Case {
        AVPixelFormat format;
        bool fullRange;
        double level;
        int luma, chroma;
    };
    // Full range 0 and 255 land on 16 and on 235 for luma, 240 for chroma. Studio input keeps its
    // level: 128 stays 128, and the 10-bit 64 becomes 64 / 4 = 16.
    const Case cases[] = {
        {AV_PIX_FMT_YUVJ420P, true, 0.0, 16, 16},    {AV_PIX_FMT_YUVJ420P, true, 1.0, 235, 240},
        {AV_PIX_FMT_YUV420P, false, 128.0 / 255, 128, 128},  {AV_PIX_FMT_YUV420P10LE, false, 64.0 / 1023, 16, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(av_get_pix_fmt_name(c.format)) + (c.fullRange ? " full" : " studio") + " at " +
                     std::to_string(c.level));
        // A static needs no capture, which lets the lambda below become the plain function pointer
        // that Paint takes.
        static double level;
        level = c.level;
        FramePtr src = NewFrame(c.format, 1280, 720), dst = NewFrame(AV_PIX_FMT_YUV420P, 720, 480);
        Paint(src.get(), [](int, int, int) { return level; });
        dataprocess::LanczosFit fit;
        ASSERT_TRUE(fit.Scale(PictureOf(src.get(), c.fullRange), TargetOf(dst.get()), false));
        // The middle and the far corner, where the filter reaches past the edges.
        EXPECT_EQ(dst->data[0][240 * dst->linesize[0] + 360], c.luma);
        EXPECT_EQ(dst->data[0][479 * dst->linesize[0] + 719], c.luma);
        for (int plane = 1; plane < 3; ++plane) {
            EXPECT_EQ(dst->data[plane][120 * dst->linesize[plane] + 180], c.chroma);
            EXPECT_EQ(dst->data[plane][239 * dst->linesize[plane] + 359], c.chroma);
        }
    }
}

TEST(LanczosFitTest, ScalesTheFieldsOfAnInterlacedPictureApart)
{
    // Top field bright, bottom field dark, in luma and chroma alike.
    FramePtr src = NewFrame(AV_PIX_FMT_YUV420P, 720, 576), dst = NewFrame(AV_PIX_FMT_YUV420P, 720, 480);
    // Each field is flat by itself, 0.8 * 255 = 204 on even rows and 0.2 * 255 = 51 on odd ones. A
    // filter that mixed neighbouring rows would give levels in between and miss the tolerance of
    // 1.
    Paint(src.get(), [](int, int y, int) { return y % 2 ? 0.2 : 0.8; });
    dataprocess::LanczosFit fit;
    ASSERT_TRUE(fit.Scale(PictureOf(src.get(), false), TargetOf(dst.get()), true));
    for (int plane = 0; plane < 3; ++plane) {
        SCOPED_TRACE("plane " + std::to_string(plane));
        const int rows = plane ? 240 : 480, x = plane ? 180 : 360;
        for (int y = 4; y < rows - 4; ++y)
            ASSERT_NEAR(dst->data[plane][y * dst->linesize[plane] + x], y % 2 ? 51 : 204, 1) << "row " << y;
    }
}

TEST(LanczosFitTest, RefusesWhatItCannotTakeAndLeavesTheTargetAsItWas)
{
    FramePtr rgb = NewFrame(AV_PIX_FMT_GBRP, 640, 360), yuv = NewFrame(AV_PIX_FMT_YUV420P, 640, 360);
    Paint(rgb.get());
    Paint(yuv.get());
    media::PlanarPicture shifted = PictureOf(yuv.get(), false);
    // A crop two pixels in: off the vector unit's alignment.
    shifted.data[0] += 2;
    // One chroma sample spans two luma pixels across in 4:2:0, so the planes stay in step. The
    // width drops by the same two pixels to keep the crop inside the frame.
    shifted.data[1] += 1;
    shifted.data[2] += 1;
    shifted.width -= 2;
    const struct {
        const char* name;
        media::PlanarPicture picture;
    } cases[] = {{"planar RGB", PictureOf(rgb.get(), false)}, {"a region off the alignment", shifted}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FramePtr dst = NewFrame(AV_PIX_FMT_YUV420P, 720, 480);
        for (int plane = 0; plane < 3; ++plane)
            std::fill_n(dst->data[plane], dst->linesize[plane] * (plane ? 240 : 480), uint8_t(77));
        dataprocess::LanczosFit fit;
        EXPECT_FALSE(fit.Scale(c.picture, TargetOf(dst.get()), false));
        // The first luma sample and the last visible one of the third plane are probed, so a write
        // begun at either end of the target shows.
        EXPECT_EQ(dst->data[0][0], 77);
        EXPECT_EQ(dst->data[2][239 * dst->linesize[2] + 359], 77);
    }
}

} // namespace
