/*
 * Checks the video and audio processors laid over a file decoder. A video test makes a small clip
 * of known samples, opens a Chain on it, changes settings through the PC functions, seeks, and
 * compares single pixels or pixel counts with values worked out beforehand. The audio tests pull
 * chunks until the decoder ends and look at the sample at a chosen time. A processor reads from
 * the decoder it was made over, so it is destroyed first. A picture is asked for again after a
 * setting changes, because the settings take effect when the picture is rendered.
 */
#include "QZ_DataProcess.h"
#include "QZ_DecMgr.h"
#include "QZ_ImageProc.h"
#include "QZ_Text.h"
#include "TestClips.h"
#include "VideoProcessor.h"

#include "TestSupport.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>

extern "C" {
#include <libswscale/swscale.h>
}

using testclips::Wide;

// Joins command-line argument lists, so that a clip's input arguments can be followed by its
// codec's. The left list is taken by value and extended, so neither operand at the call is
// changed.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

namespace {

// A file decoder and a processor over it, freed in the right order.
struct Chain {
    VideoDecoder* dec = nullptr;
    VideoDecoder* proc = nullptr;
    // A decoder that does not open leaves proc null, which is why tests assert proc before using
    // it. Zoom 0, the default, keeps the source's aspect and so may leave black bars.
    Chain(const std::filesystem::path& clip, int w, int h, double fps, int zoom = 0, int mode = 2)
    {
        dec = QVDCreate(Wide(clip).c_str(), 0, nullptr, nullptr);
        PCVideoParam p{w, h, mode, zoom};
        proc = dec ? PCCreate(dec, &p, fps) : nullptr;
    }
    ~Chain()
    {
        // The processor goes first because it still points to the decoder.
        PCDestroy(proc);
        QVDDestroy(dec);
    }
    // Seeks and then renders with the settings of the moment. The picture stays the property of
    // the chain, so callers neither free it nor use it after the chain is gone.
    const MediaFrame* Frame(double t = 0)
    {
        proc->Seek(t, 1);
        return proc->GetFrame();
    }
};

// Luma at a pixel of the picture. Rows lie strideY bytes apart, which may be more than the width.
int Y(const MediaFrame* f, int x, int y)
{
    return f->video.y[y * f->video.strideY + x];
}
// Takes pixel coordinates and halves them, since 4:2:0 keeps one chroma sample for two by two
// pixels: pixel (30, 20) reads sample 15 of chroma row 10.
int U(const MediaFrame* f, int x, int y)
{
    return f->video.u[(y / 2) * f->video.strideU + x / 2];
}
int V(const MediaFrame* f, int x, int y)
{
    return f->video.v[(y / 2) * f->video.strideV + x / 2];
}

// Lossless 64x48 clips of a known picture.
std::filesystem::path Solid(const std::string& name, const std::string& geq)
{
    // FFV1 is lossless and the format is already planar 4:2:0, so the samples written by the
    // expression come back exactly and tests can compare for equality. At 25 pictures a second,
    // 0.4 seconds give 10 pictures.
    return testclips::Make(name, testclips::Lavfi("nullsrc=s=64x48:r=25:d=0.4,geq=" + geq +
                                                  ",format=yuv420p")
                                     + std::vector<std::string>{"-c:v", "ffv1"});
}

std::filesystem::path Grey()
{
    // Both chroma values lie off the neutral 128, Cb 32 above and Cr 38 below, so a change of
    // saturation, a negative or a swap of the two planes shows up in the numbers.
    return Solid("grey.mkv", "lum=100:cb=160:cr=90");
}

// Left half white (235), right half black (16).
std::filesystem::path Halves()
{
    // The commas inside the expression are escaped because a bare comma would end the filter in
    // the graph's syntax.
    return Solid("halves.mkv", "lum='if(lt(X\\,32)\\,235\\,16)':cb=128:cr=128");
}

// Rows alternate 50 (rows 0, 2, ...) and 200.
std::filesystem::path Stripes()
{
    // Each field is one flat value, so after deinterlacing a single sample tells which field was
    // kept.
    return Solid("stripes.mkv", "lum='if(mod(Y\\,2)\\,200\\,50)':cb=128:cr=128");
}

} // namespace

TEST(DataProcess, GeometryOfEachZoomMode)
{
    // The last three members have defaults, so rows about pictures of square pixels and
    // progressive sources can leave them out.
    struct Case {
        const char* what;
        int inW, inH, ax, ay;
        RECT crop;
        int zoom, outW, outH;
        dataprocess::Geometry want;
        int outAx = 0, outAy = 0, rowStep = 2;  // the picture's display aspect; field rows
    };
    // Anamorphic 16:9: 720 columns need 405 rows, made even as 406, and the top (480 - 406) / 2 =
    // 37 becomes 36. Odd corner: left 101 moves out to 100 and the right edge 421 stays, giving
    // width 321. Portrait: 270 x 480 in a 4:3 picture of 720 x 480, whose pixels are 0.889 wide,
    // takes 480 x 0.5625 / 0.889 = 303.75 columns, so 304 with 208 before them. Interlaced crop:
    // top 6 drops to 4, leaving 572 rows.
    const Case cases[] = {
        {"16:9 kept in 4:3", 1280, 720, 16, 9, {}, 0, 640, 480, {0, 0, 1280, 720, 0, 60, 640, 360}},
        {"4:3 kept in 16:9", 640, 480, 4, 3, {}, 0, 640, 360, {0, 0, 640, 480, 80, 0, 480, 360}},
        {"stretched", 640, 480, 4, 3, {}, 1, 640, 360, {0, 0, 640, 480, 0, 0, 640, 360}},
        {"4:3 shown as 16:9", 640, 480, 4, 3, {}, 2, 640, 480, {0, 0, 640, 480, 0, 60, 640, 360}},
        {"16:9 shown as 4:3", 1280, 720, 16, 9, {}, 3, 640, 360, {0, 0, 1280, 720, 80, 0, 480, 360}},
        {"letter box", 1280, 720, 16, 9, {}, 4, 640, 480, {0, 0, 1280, 720, 0, 60, 640, 360}},
        {"pan and scan", 1280, 720, 16, 9, {}, 5, 640, 480, {160, 0, 960, 720, 0, 0, 640, 480}},
        {"anamorphic 16:9", 720, 576, 16, 9, {}, 0, 720, 480, {0, 0, 720, 576, 0, 36, 720, 406}},
        {"crop, odd corner", 640, 480, 0, 0, {101, 51, 421, 291}, 1, 320, 240,
         {100, 50, 321, 241, 0, 0, 320, 240}},
        {"crop kept", 640, 480, 0, 0, {0, 0, 320, 480}, 0, 640, 480, {0, 0, 320, 480, 160, 0, 320, 480}},
        {"empty crop is whole", 640, 480, 0, 0, {10, 10, 10, 10}, 1, 64, 48, {0, 0, 640, 480, 0, 0, 64, 48}},
        // DVD pictures: 720 pixels wide whatever their display aspect.
        {"16:9 in a 4:3 NTSC title", 1280, 720, 16, 9, {}, 0, 720, 480,
         {0, 0, 1280, 720, 0, 60, 720, 360}, 4, 3},
        {"16:9 fills a 16:9 PAL title", 1280, 720, 16, 9, {}, 0, 720, 576,
         {0, 0, 1280, 720, 0, 0, 720, 576}, 16, 9},
        {"DV 4:3 in a 16:9 PAL title", 720, 576, 4, 3, {}, 0, 720, 576,
         {0, 0, 720, 576, 90, 0, 540, 576}, 16, 9},
        {"portrait in a 4:3 title", 270, 480, 0, 0, {}, 0, 720, 480,
         {0, 0, 270, 480, 208, 0, 304, 480}, 4, 3},
        {"pan and scan into a 4:3 title", 1280, 720, 16, 9, {}, 5, 720, 480,
         {160, 0, 960, 720, 0, 0, 720, 480}, 4, 3},
        {"4:3 shown as 16:9 in a 16:9 title", 640, 480, 4, 3, {}, 2, 720, 480,
         {0, 0, 640, 480, 0, 0, 720, 480}, 16, 9},
        {"interlaced letter box", 720, 576, 16, 9, {}, 0, 720, 576,
         {0, 0, 720, 576, 0, 72, 720, 432}, 4, 3, 4},
        {"interlaced crop in steps of four", 720, 576, 4, 3, {0, 6, 720, 576}, 1, 720, 480,
         {0, 4, 720, 572, 0, 0, 720, 480}, 4, 3, 4},
    };
    for (const Case& c : cases) {
        dataprocess::Geometry g =
            dataprocess::ComputeGeometry(c.inW, c.inH, c.ax, c.ay, c.crop, c.zoom, c.outW, c.outH,
                                         c.outAx, c.outAy, c.rowStep);
        // The numbers are written out by hand so that a failing row shows the rectangle it got.
        EXPECT_EQ(g, c.want) << c.what << ": got src " << g.srcX << "," << g.srcY << " " << g.srcW
                             << "x" << g.srcH << " dst " << g.dstX << "," << g.dstY << " " << g.dstW
                             << "x" << g.dstH;
    }
}

TEST(DataProcess, PicturesFitTheDisplayAspectAndKeepTheirFields)
{
    // DV of 4:3 (interlaced, bottom field first) into a 16:9 PAL picture:
    // bars left and right, fields and their order kept.
    auto dv = testclips::Make("dv43.dv", testclips::Lavfi("color=c=0xE0E0E0:s=720x576:r=25:d=0.2") +
                                             std::vector<std::string>{"-c:v", "dvvideo", "-pix_fmt",
                                                                      "yuv420p", "-aspect", "4:3",
                                                                      "-f", "dv"});
    Chain c(dv, 720, 576, 25);
    ASSERT_TRUE(c.proc);
    const MediaFrame* f = c.Frame();
    ASSERT_NE(f, nullptr);
    // As 5:4 in square pixels, the picture is narrower than the 4:3 source, which therefore fills
    // the width and leaves its bars above and below. Column 20 is thus inside the source.
    EXPECT_GT(Y(f, 20, 288), 150) << "square pixels of the picture until told otherwise";
    EXPECT_EQ(f->flags, kPictureInterlaced) << "two fields, bottom first";
    // The part the picture fills: 4:3 in square pixels, between bars above
    // and below (rows in steps of four, for the fields).
    RECT part{};
    ASSERT_TRUE(PCGetPictureRect(c.proc, &part));
    // 720 columns at 4:3 need 540 rows. The bar of (576 - 540) / 2 = 18 rows goes down to 16, a
    // multiple of four, so the part ends at 16 + 540 = 556.
    EXPECT_EQ(std::vector<LONG>({part.left, part.top, part.right, part.bottom}), std::vector<LONG>({0, 16, 720, 556}));
    PCSetDisplayAspect(c.proc, 16, 9);
    f = c.Frame();
    // A 4:3 source takes three quarters of a 16:9 picture: 540 of 720 columns, from 90 to 630.
    // Columns 80 and 640 are therefore bar, at luma 16 for black, while 100 and 620 are source.
    EXPECT_EQ(Y(f, 80, 288), 16);
    EXPECT_GT(Y(f, 100, 288), 150);
    EXPECT_GT(Y(f, 620, 288), 150);
    EXPECT_EQ(Y(f, 640, 288), 16);
    EXPECT_EQ(f->flags, kPictureInterlaced);
    // At 16:9, between the bars left and right, as drawn.
    ASSERT_TRUE(PCGetPictureRect(c.proc, &part));
    EXPECT_EQ(std::vector<LONG>({part.left, part.top, part.right, part.bottom}), std::vector<LONG>({90, 0, 630, 576}));
    // The reported rectangle must agree with the drawn one to the column: 89 is still bar, 90 is
    // source, and the right edge 630 is exclusive.
    EXPECT_EQ(Y(f, part.left - 1, 288), 16);
    EXPECT_GT(Y(f, part.left, 288), 150);
    EXPECT_GT(Y(f, part.right - 1, 288), 150);
    EXPECT_EQ(Y(f, part.right, 288), 16);
    // Upside down, the bottom field's rows lead.
    PCSetFlipFlag(c.proc, 2);
    // With 576 rows, row 575 of the bottom field becomes row 0, so the field that was first in
    // time now lies on the even rows and the flag has to change with it.
    EXPECT_EQ(c.Frame()->flags, kPictureInterlaced | kPictureTopFieldFirst);
    PCSetFlipFlag(c.proc, 0);
    // Deinterlaced, it is one picture.
    PCSetVideoDeintelace(c.proc, 3);
    // Neither field flag may survive, or a later stage would still treat the single picture as two
    // fields.
    EXPECT_EQ(c.Frame()->flags, 0);
    // Square pixels again.
    PCSetVideoDeintelace(c.proc, 0);
    PCSetDisplayAspect(c.proc, 0, 0);
    // Column 20 was bar at 16:9, so bright luma here shows that 0:0 undid the aspect.
    EXPECT_GT(Y(c.Frame(), 20, 288), 150);
}

TEST(DataProcess, TurnedAndFullRangeSourcesAreFittedAsShown)
{
    // Losslessly stored test pictures, turned by display matrices or stored
    // over the full range of their samples, fitted (stretched) into a larger
    // picture whole and cropped: each fit must be the picture as shown (the
    // decoder's presented picture, of the same clip or of its 16-235 twin),
    // scaled there, up to what one filter differs from another.
    // Smooth enough that two filters' fits differ by little.
    const std::string pictures = "testsrc=s=32x24:r=25:d=0.4,format=yuv420p,scale=64:48:flags=bilinear";
    // A quantiser of 0 makes x264 lossless for these 8-bit pictures, so any difference found comes
    // from fitting and not from coding.
    const std::vector<std::string> lossless = {"-c:v", "libx264", "-qp", "0", "-preset", "ultrafast"};
    const auto plain = testclips::Make("fit_plain.mp4", testclips::Lavfi(pictures + ",format=yuv420p") + lossless);
    const auto jpeg = testclips::Make(
        "fit_yuvj.mp4", testclips::Lavfi(pictures + ",scale=out_range=full,format=yuvj420p") + lossless);
    const auto vp9 = testclips::Make("fit_vp9_full.webm",
                                     testclips::Lavfi(pictures + ",scale=out_range=full,format=yuv420p") +
                                         std::vector<std::string>{"-c:v", "libvpx-vp9", "-lossless", "1",
                                                                  "-color_range", "pc"});
    ASSERT_FALSE(plain.empty() || jpeg.empty() || vp9.empty());
    struct Case {
        const char* what;
        // An empty shown means the clip's own presented picture is the reference. The full-range
        // clips name the plain clip instead, so the conversion to 16-235 is checked against a
        // picture that never needed it.
        std::filesystem::path clip, shown;  // shown: the clip whose presented picture it must be
    } cases[] = {
        {"rotate=90", testclips::Rotated(plain, "fit_rot90.mp4", 90), {}},
        {"rotate=180", testclips::Rotated(plain, "fit_rot180.mp4", 180), {}},
        {"rotate=270", testclips::Rotated(plain, "fit_rot270.mp4", 270), {}},
        {"mirrored left to right", testclips::WithDisplayMatrix(plain, "fit_mirror_x.mp4", -1, 0, 0, 1), {}},
        {"mirrored top to bottom", testclips::WithDisplayMatrix(plain, "fit_mirror_y.mp4", 1, 0, 0, -1), {}},
        {"transposed", testclips::WithDisplayMatrix(plain, "fit_transposed.mp4", 0, 1, 1, 0), {}},
        {"turned the other way and mirrored", testclips::WithDisplayMatrix(plain, "fit_anti.mp4", 0, -1, -1, 0), {}},
        {"full range, JPEG format", jpeg, plain},
        {"full range, VP9 that says so", vp9, plain},
    };
    // A zero right edge marks the uncropped case. The other rectangle, 32 x 28, fits both the
    // upright 64 x 48 picture and the turned 48 x 64 one, and its even corner falls on whole
    // chroma samples.
    const RECT crops[] = {{0, 0, 0, 0}, {6, 8, 38, 36}};
    constexpr int kW = 96, kH = 72;
    for (const Case& c : cases) {
        for (const RECT& crop : crops) {
            const std::string what = std::string(c.what) + (crop.right ? ", cropped" : ", whole");
            // Stretching fills the whole picture, so there are no bars and each output pixel has a
            // counterpart in the reference.
            Chain chain(c.clip, kW, kH, 25, kZoomFull);
            ASSERT_TRUE(chain.proc) << what;
            // The crop is given in the coordinates of the picture as shown, after turning; the
            // reference below cuts the same rectangle out of the presented picture.
            PCSetCropRectEx(chain.proc, crop.right ? &crop : nullptr, kZoomFull);
            const MediaFrame* fitted = chain.Frame(0.2);
            ASSERT_NE(fitted, nullptr) << what;

            VideoDecoder* shown = QVDCreate(Wide(c.shown.empty() ? c.clip : c.shown).c_str(), 0, nullptr, nullptr);
            ASSERT_NE(shown, nullptr) << what;
            // Picture 5 at 25 a second begins at 0.2 seconds, the time asked of the chain above.
            shown->SeekFrame(5, 1);
            const MediaFrame* s = shown->GetFrame();
            ASSERT_NE(s, nullptr) << what;
            const int x = crop.right ? crop.left : 0, y = crop.right ? crop.top : 0;
            const int w = crop.right ? crop.right - crop.left : s->video.width;
            const int h = crop.right ? crop.bottom - crop.top : s->video.height;
            // Only the cropped region is handed to the scaler, so its filter cannot draw on pixels
            // outside the crop.
            SwsContext* sws = sws_getContext(w, h, AV_PIX_FMT_YUV420P, kW, kH, AV_PIX_FMT_YUV420P, SWS_BICUBIC,
                                             nullptr, nullptr, nullptr);
            std::vector<uint8_t> ref(size_t(kW) * kH * 3 / 2);
            // The crop's corner (6, 8) becomes luma row 8, column 6 and chroma row 4, column 3.
            const uint8_t* in[4] = {s->video.y + y * s->video.strideY + x,
                                    s->video.u + y / 2 * s->video.strideU + x / 2,
                                    s->video.v + y / 2 * s->video.strideV + x / 2, nullptr};
            const int inStride[4] = {s->video.strideY, s->video.strideU, s->video.strideV, 0};
            // The three planes lie one behind the other: 6912 bytes of luma, then Cb at 6912 and
            // Cr at 6912 x 5 / 4 = 8640, each 1728 bytes long.
            uint8_t* out[4] = {ref.data(), ref.data() + kW * kH, ref.data() + kW * kH * 5 / 4, nullptr};
            const int outStride[4] = {kW, kW / 2, kW / 2, 0};
            sws_scale(sws, in, inStride, 0, h, out, outStride);
            sws_freeContext(sws);
            // The scaler read straight from this decoder's picture, so the decoder had to live
            // until the scaling was done.
            QVDDestroy(shown);

            // The mean difference of each plane.
            double diff[3] = {0, 0, 0};
            for (int yy = 0; yy < kH; ++yy)
                for (int xx = 0; xx < kW; ++xx) {
                    diff[0] += std::abs(Y(fitted, xx, yy) - out[0][yy * kW + xx]);
                    // Taking chroma only at even pixels counts each of its samples once, 48 x 36 =
                    // 1728 of them, which is the kW * kH / 4 divided by below.
                    if (xx % 2 == 0 && yy % 2 == 0) {
                        diff[1] += std::abs(U(fitted, xx, yy) - out[1][yy / 2 * kW / 2 + xx / 2]);
                        diff[2] += std::abs(V(fitted, xx, yy) - out[2][yy / 2 * kW / 2 + xx / 2]);
                    }
                }
            // A mean is used because two filters differ at single pixels near edges.
            EXPECT_LT(diff[0] / (kW * kH), 2.0) << what << ": luma";
            EXPECT_LT(diff[1] / (kW * kH / 4), 2.0) << what << ": Cb";
            EXPECT_LT(diff[2] / (kW * kH / 4), 2.0) << what << ": Cr";
        }
    }
}

TEST(DataProcess, PicturesComeAtTheAskedSizeAndRate)
{
    auto clip = testclips::Numbered("num25.mp4", 160, 120, "25", 1.0,
                                    {"-c:v", "libx264", "-g", "12", "-crf", "8"});
    // The 160 x 120 source is scaled to 640 x 480 and leaves 40 black columns on each side. The
    // centre, read below for the picture number, lies in the source, and column 2 lies in a bar.
    Chain c(clip, 720, 480, 30000.0 / 1001);
    ASSERT_TRUE(c.proc);
    QZVideoInfo* info = PCGetVideoInfo(c.proc);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->width, 720);
    EXPECT_EQ(info->height, 480);
    EXPECT_NEAR(info->frame_rate, 29.97, 0.001);
    // One second at 29.97 pictures a second is 29.97 pictures, counted as 30.
    EXPECT_EQ(info->total_frames, 30);
    const double fps = 30000.0 / 1001;
    // The order runs forward, jumps to the end and then goes back twice, so seeking in both
    // directions is covered.
    for (int k : {0, 1, 5, 6, 29, 12, 3}) {
        c.proc->SeekFrame(k, 1);
        const MediaFrame* f = c.proc->GetFrame();
        ASSERT_NE(f, nullptr) << k;
        EXPECT_EQ(f->video.width, 720);
        // An output picture shows the source picture that is current at its time. Output 6 lies at
        // 0.2002 seconds, or 5.005 source pictures, so it shows 5; output 29 gives 24.19 and shows
        // 24. The small addition keeps a product just under a whole number from being cut to the
        // one before.
        int source = int(k / fps * 25 + 1e-3);
        EXPECT_EQ(testclips::FrameOfLuma(Y(f, 360, 240)), source % 28) << "output frame " << k;
        // Timestamps count units of 100 nanoseconds on the output's grid, not the source's: output
        // 1 is at 333666, cut down from 333666.67.
        EXPECT_EQ(f->timestamp, int64_t(k / fps * 1e7));
    }
    // Stepping walks the output grid.
    c.proc->SeekFrame(0, 1);
    // Step counts output pictures. Ten of them are 0.334 seconds, or 8.34 source pictures, hence
    // source picture 8 below.
    c.proc->Step(10);
    EXPECT_EQ(c.proc->GetFrameNo(), 10);
    EXPECT_EQ(testclips::FrameOfLuma(Y(c.proc->GetFrame(), 360, 240)), 8);
    // 4:3 into 720x480 keeps its aspect: bars left and right are black.
    EXPECT_EQ(Y(c.proc->GetFrame(), 2, 240), 16);
    // The clip lasts one second. A seek past its end returns -1 and leaves no current picture, so
    // the one shown before must not come back.
    EXPECT_EQ(c.proc->Seek(3.0, 1), -1.0);
    EXPECT_EQ(c.proc->GetFrame(), nullptr);
}

TEST(DataProcess, PictureAdjustmentsAndEffects)
{
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*apply)(VideoDecoder*);
        int y, u, v;
    };
    // Contrast and saturation scale the distance from 128: contrast +50 gives 128 - 28 x 1.5 = 86,
    // saturation +50 gives 128 + 32 x 1.5 = 176 and 128 - 38 x 1.5 = 71, and -100 leaves 128.
    // Brightness is added, and may go below video black to 0. The negative mirrors luma within
    // 16-235, 251 - 100 = 151, and chroma around 128, 256 - 160 = 96. Emboss finds no edges in a
    // flat picture and gives mid-grey.
    const Case cases[] = {
        {"none", [](VideoDecoder*) {}, 100, 160, 90},
        {"brightness +50", [](VideoDecoder* p) { PCSetVideoBrightness(p, 50); }, 150, 160, 90},
        {"brightness -100", [](VideoDecoder* p) { PCSetVideoBrightness(p, -100); }, 0, 160, 90},
        {"contrast -100", [](VideoDecoder* p) { PCSetContrast(p, -100); }, 128, 160, 90},
        {"contrast +50", [](VideoDecoder* p) { PCSetContrast(p, 50); }, 86, 160, 90},
        {"saturation -100", [](VideoDecoder* p) { PCSetVideoSaturation(p, -100); }, 100, 128, 128},
        {"saturation +50", [](VideoDecoder* p) { PCSetVideoSaturation(p, 50); }, 100, 176, 71},
        {"gray", [](VideoDecoder* p) { PCSetExFilterFlag(p, kEffectGray); }, 100, 128, 128},
        {"negative", [](VideoDecoder* p) { PCSetExFilterFlag(p, kEffectNegative); }, 151, 96, 166},
        {"emboss", [](VideoDecoder* p) { PCSetExFilterFlag(p, kEffectEmboss); }, 128, 128, 128},
    };
    for (const Case& c : cases) {
        // A fresh chain for each case keeps one setting from adding to the next.
        Chain chain(Grey(), 64, 48, 25);
        ASSERT_TRUE(chain.proc);
        c.apply(chain.proc);
        const MediaFrame* f = chain.Frame();
        ASSERT_NE(f, nullptr) << c.what;
        EXPECT_EQ(Y(f, 30, 20), c.y) << c.what;
        EXPECT_EQ(U(f, 30, 20), c.u) << c.what;
        EXPECT_EQ(V(f, 30, 20), c.v) << c.what;
    }
    // Old film tints and darkens the corners.
    Chain film(Grey(), 64, 48, 25);
    PCSetExFilterFlag(film.proc, kEffectOldFilm);
    const MediaFrame* f = film.Frame();
    EXPECT_NE(U(f, 32, 24), 160);
    // The source is flat, so a corner darker than the centre can only come from the effect.
    EXPECT_LT(Y(f, 0, 0), Y(f, 32, 24));
}

TEST(DataProcess, FlipsCropAndDeinterlacing)
{
    {
        Chain c(Halves(), 64, 48, 25);
        PCSetFlipFlag(c.proc, 1);
        const MediaFrame* f = c.Frame();
        // Mirrored, column 5 comes from column 58 in the black half and column 60 from column 3 in
        // the white half.
        EXPECT_EQ(Y(f, 5, 10), 16);
        EXPECT_EQ(Y(f, 60, 10), 235);
    }
    {
        // The left half, stretched over the whole picture, is all white.
        Chain c(Halves(), 64, 48, 25);
        RECT left{0, 0, 32, 48};
        PCSetCropRectEx(c.proc, &left, kZoomFull);
        const MediaFrame* f = c.Frame();
        EXPECT_EQ(Y(f, 0, 0), 235);
        // The last column is the telling one: a filter that read past the crop's edge at column 32
        // would mix in black there.
        EXPECT_EQ(Y(f, 63, 47), 235);
        // PCSetCropRect keeps the zoom mode set before.
        RECT right{32, 0, 64, 48};
        PCSetCropRect(c.proc, &right);
        EXPECT_EQ(Y(c.Frame(), 40, 40), 16);
    }
    struct Case {
        int mode, row0, row1;
    };
    // Rows 10 and 11 belong to different fields. Mode 0 leaves both as they were; modes 1 and 3
    // give the even rows' 50 to both, modes 2 and 4 the odd rows' 200.
    for (Case k : {Case{0, 50, 200}, Case{1, 50, 50}, Case{2, 200, 200}, Case{3, 50, 50},
                   Case{4, 200, 200}}) {
        Chain c(Stripes(), 64, 48, 25);
        PCSetVideoDeintelace(c.proc, k.mode);
        const MediaFrame* f = c.Frame();
        EXPECT_EQ(Y(f, 10, 10), k.row0) << "mode " << k.mode;
        EXPECT_EQ(Y(f, 10, 11), k.row1) << "mode " << k.mode;
        // The decoder's own picture is not touched.
        if (k.mode) {
            // Seeking the decoder directly also moves it beneath the processor, so this is done
            // last, once the chain's own picture has been checked. Rows 10 and 11 must still hold
            // different values there.
            c.dec->SeekFrame(0, 1);
            const MediaFrame* raw = c.dec->GetFrame();
            EXPECT_EQ(raw->video.y[11 * raw->video.strideY + 10], 200);
            EXPECT_EQ(raw->video.y[10 * raw->video.strideY + 10], 50);
        }
    }
}

TEST(DataProcess, WatermarkPictureAtItsPlacementAndOpacity)
{
    HDIIMAGE red = DICreate();
    testsupport::TempDir dir;
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(QColor(255, 0, 0));
    auto path = dir / "red.png";
    ASSERT_TRUE(img.save(QString::fromStdString(path.string())));
    ASSERT_TRUE(DILoadImage(red, Wide(path).c_str()));

    // Left, top, right and bottom as fractions of the picture: on 64 x 48 this is columns 32 to 63
    // and rows 24 to 47.
    const float lowerRight[4] = {0.5f, 0.5f, 1.0f, 1.0f};
    Chain c(Grey(), 64, 48, 25);
    PCSetWatermarkImage(c.proc, DIGetBitmapInfo(red), DIGetBits(red), lowerRight, 100);
    const MediaFrame* f = c.Frame();
    // Pure red is luma 81 and Cr 240 in 16-235 video; the one level of tolerance is for rounding.
    EXPECT_NEAR(Y(f, 50, 40), 81, 1);
    EXPECT_NEAR(V(f, 50, 40), 240, 1);
    EXPECT_EQ(Y(f, 10, 10), 100);
    // The last pixel diagonally outside the watermark must be untouched, so scaling the 8 x 8
    // image up may not bleed over its corner.
    EXPECT_EQ(Y(f, 31, 23), 100);

    // The last two arguments come in the other order than in PCSetWatermarkImage: opacity first,
    // then placement.
    PCSetUserWatermarkImage(c.proc, DIGetBitmapInfo(red), DIGetBits(red), 50, lowerRight);
    f = c.Frame();
    // Half opacity gives the mean of watermark and picture, about 90.
    EXPECT_NEAR(Y(f, 50, 40), (81 + 100) / 2, 1);
    // A null header removes the watermark, and the grey beneath returns.
    PCSetWatermarkImage(c.proc, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(Y(c.Frame(), 50, 40), 100);
    DIDestroy(red);  // the processor keeps its own copy
    PCSetWatermarkImage(c.proc, nullptr, nullptr, nullptr, 100);
}

TEST(DataProcess, TextWatermarkFromTheTextRenderer)
{
    auto request = std::make_unique<TextRenderRequest>();
    // Zeroing the whole request also ends the text, as only its four characters are copied in
    // below, two bytes each.
    std::memset(request.get(), 0, sizeof(TextRenderRequest));
    std::u16string text = u"MARK";
    std::memcpy(request->text, text.data(), text.size() * 2);
    request->pointSize = 40;
    request->color = RGB(255, 255, 255);
    HDIIMAGE mark = GenerateNormalTextEx(request.get(), 0, 0, 0);
    ASSERT_NE(mark, nullptr);
    // The upper half of the picture, rows 0 to 23.
    const float top[4] = {0.0f, 0.0f, 1.0f, 0.5f};
    Chain c(Grey(), 64, 48, 25);
    PCSetWatermarkImage(c.proc, DIGetBitmapInfo(mark), DIGetBits(mark), top, 100);
    const MediaFrame* f = c.Frame();
    int bright = 0, bottomChanged = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            if (y < 24 && Y(f, x, y) > 200)
                ++bright;
            // Counting starts at row 26, two rows below the placement's edge, so only a mark that
            // clearly leaves its half is counted.
            if (y >= 26 && Y(f, x, y) != 100)
                ++bottomChanged;
        }
    EXPECT_GT(bright, 30);
    EXPECT_EQ(bottomChanged, 0);
    DIDestroy(mark);
}

TEST(DataProcess, SubtitleTrackDrawnInDefaultAndUserStyle)
{
    auto srt = testclips::Folder() / "sub.srt";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the clip is made from it. The cue runs from 0.2 to 0.6 seconds.
    std::ofstream(srt) << "1\n00:00:00,200 --> 00:00:00,600\nWWWW\n\n";
    auto clip = testclips::Make(
        "subbed.mkv", testclips::Lavfi("nullsrc=s=320x240:r=25:d=1,geq=lum=40:cb=128:cr=128") +
                          std::vector<std::string>{"-i", srt.string(), "-c:v", "ffv1", "-pix_fmt",
                                                   "yuv420p", "-c:s", "srt"});
    MediaFileInfo* info = DecGetFileInfo(Wide(clip).c_str(), 0);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->titles[0].subtitleCount, 1);
    // The track number is copied out because the information it sits in is freed on the next line.
    int track = info->titles[0].subtitles[0].trackId;
    DecFreeFileInfo(info);

    // The background has luma 40, so anything above 180 is light text. The right and bottom edges
    // are exclusive.
    auto countBright = [](const MediaFrame* f, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += Y(f, x, y) > 180;
        return n;
    };
    Chain c(clip, 320, 240, 25);
    SubtitleStyle style{};
    style.trackId = track;
    style.defaultStyle = -1;
    PCSetUserSubPicture(c.proc, &style, 100);
    // The three times lie before, within and after the cue, so text must appear and also go away
    // again.
    EXPECT_EQ(countBright(c.Frame(0.1), 0, 0, 320, 240), 0);
    const MediaFrame* f = c.Frame(0.4);
    EXPECT_GT(countBright(f, 0, 160, 320, 240), 50);  // white text low in the picture
    EXPECT_EQ(countBright(f, 0, 0, 320, 120), 0);
    EXPECT_EQ(countBright(c.Frame(0.8), 0, 0, 320, 240), 0);

    // User style: red text at the top left.
    style.defaultStyle = 0;
    std::u16string face = u"DejaVu Sans";
    // The style was zeroed when it was made, so the copied name is followed by a terminator.
    std::memcpy(style.faceName, face.data(), face.size() * 2);
    style.pointSize = 18;
    style.color = RGB(255, 0, 0);
    style.x = 10;
    style.y = 10;
    PCSetUserSubPicture(c.proc, &style, 100);
    f = c.Frame(0.4);
    int red = 0;
    // Steps of two visit each chroma sample once. Red text is recognised by Cr, near 240, since
    // its luma of about 81 is too dark for countBright.
    for (int y = 10; y < 50; y += 2)
        for (int x = 10; x < 150; x += 2)
            red += V(f, x, y) > 200;
    EXPECT_GT(red, 10);
    // No white text may remain where the default style drew it.
    EXPECT_EQ(countBright(f, 0, 160, 320, 240), 0);

    PCSetUserSubPicture(c.proc, nullptr, 100);
    EXPECT_EQ(countBright(c.Frame(0.4), 0, 0, 320, 240), 0);

    // Text keeps its shape in pictures of wide pixels: in a 16:9 picture of
    // 720 x 480 it takes three quarters of the columns it takes at 4:3.
    auto textWidth = [&](int ax, int ay) {
        Chain dvd(clip, 720, 480, 25);
        PCSetDisplayAspect(dvd.proc, ax, ay);
        SubtitleStyle look{};
        look.trackId = track;
        look.defaultStyle = -1;
        PCSetUserSubPicture(dvd.proc, &look, 100);
        const MediaFrame* shown = dvd.Frame(0.4);
        // The bounds start crossed, so a picture without text gives -720, which the check on
        // narrow below rejects.
        int left = 720, right = 0;
        for (int y = 300; y < 480; ++y)
            for (int x = 0; x < 720; ++x)
                if (Y(shown, x, y) > 180)
                    left = std::min(left, x), right = std::max(right, x + 1);
        return right - left;
    };
    const int narrow = textWidth(4, 3), wide = textWidth(16, 9);
    ASSERT_GT(narrow, 40);
    // A pixel of the 720 x 480 picture is 0.889 wide at 4:3 and 1.185 at 16:9. Their ratio is
    // 0.75, so text of the same shape needs three quarters of the columns.
    EXPECT_NEAR(double(wide) / narrow, 0.75, 0.05);
}

TEST(DataProcess, SnapshotsAsJpegAndBmp)
{
    testsupport::TempDir dir;
    Chain c(Halves(), 64, 48, 25);
    c.Frame();
    for (auto [name, jpeg] : {std::pair{"snap.jpg", TRUE}, std::pair{"snap.bmp", FALSE}}) {
        auto path = dir / name;
        ASSERT_TRUE(PCSaveSnapshot(c.proc, Wide(path).c_str(), 0, jpeg)) << name;
        QImage back(QString::fromStdString(path.string()));
        ASSERT_EQ(back.width(), 64) << name;
        // Luma 235 becomes full white and 16 full black in the saved image; the margins of 15
        // leave room for JPEG loss.
        EXPECT_GT(qGray(back.pixel(5, 5)), 240) << name;
        EXPECT_LT(qGray(back.pixel(60, 5)), 15) << name;
    }
    EXPECT_FALSE(PCSaveSnapshot(c.proc, nullptr, 0, TRUE));
}

TEST(DataProcess, StrayHandlesAreIgnored)
{
    VideoDecoder* dec = QVDCreate(Wide(Grey()).c_str(), 0, nullptr, nullptr);
    ASSERT_NE(dec, nullptr);
    // A decoder is passed where a processor is expected. The call has to notice this and change
    // nothing.
    PCSetVideoBrightness(dec, 50);
    PCDestroy(dec);  // not a processor: left alone
    EXPECT_EQ(PCGetVideoInfo(dec), nullptr);
    // Reading from the decoder shows that it is still alive and that its size is unchanged.
    EXPECT_EQ(dec->GetVideoInfo()->width, 64);
    EXPECT_EQ(PCCreate(nullptr, nullptr, 25), nullptr);
    // A null parameter block keeps the source's size.
    VideoDecoder* same = PCCreate(dec, nullptr, 0);
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(PCGetVideoInfo(same)->width, 64);
    // A rate of 0 takes over the source's 25.
    EXPECT_EQ(PCGetVideoInfo(same)->frame_rate, 25.0);
    // Without settings the source's own picture passes through.
    EXPECT_EQ(same->GetFrame()->video.y, dec->GetFrame()->video.y);
    PCDestroy(same);
    QVDDestroy(dec);
}

namespace {

// A sound of `channels` channels at 8 kHz, silent but for a constant level in
// one of them, as a PCM track whose channels have no stated places (more
// channels than any layout names, which the lavfi sources cannot make).
std::filesystem::path OneLoudChannel(const std::string& name, int channels, int loud, double level)
{
    const std::filesystem::path raw = testclips::Folder() / (name + ".raw");
    // One second of interleaved 16-bit samples, all silent.
    std::vector<int16_t> samples(size_t(8000) * channels, 0);
    // Starts at the loud channel and advances by one sample of each channel: channel 150 of 200 is
    // at 150, 350, 550 and so on. The level must stay below 1, because 32768 does not fit 16 bits.
    for (size_t i = size_t(loud); i < samples.size(); i += size_t(channels))
        samples[i] = int16_t(level * 32768);
    // The temporary stream closes here, so the raw file is complete before it is read back.
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * 2));
    return testclips::Make(name, {"-f", "s16le", "-ar", "8000", "-ac", std::to_string(channels), "-i", raw.string(),
                                  "-c:a", "pcm_s16le"});
}

// The sample of each of the first two channels half a second in, at 48 kHz
// stereo (or the source's own format with wanted 0), and the sample of
// channel `probe` there.
struct Heard {
    // The -1 values and the count of 0 remain when no sample was reached, so a file that fails to
    // open also fails the comparisons.
    int left = -1, right = -1, probe = -1, channels = 0;
};
Heard Hear(const std::filesystem::path& file, int wanted, int probe = 0)
{
    Heard heard;
    AudioDecoder* dec = QADCreate(Wide(file).c_str(), 0, nullptr, nullptr);
    // With wanted 0 the rate, channels, bits and last argument are all 0, which asks for the
    // source's own format.
    AudioDecoder* proc = dec ? PCAudioCreate(dec, wanted ? 48000 : 0, wanted, wanted ? 16 : 0, wanted ? 1 : 0) : nullptr;
    long at = 0;
    // Reads on to the end even after the sample is found, so that the check for a failed source
    // below covers the whole file.
    while (const MediaFrame* chunk = proc ? proc->GetChunk() : nullptr) {
        // Samples per channel: the bytes divided by two for each 16-bit sample and by the
        // channels.
        const int n = chunk->audio.length / (2 * chunk->channels);
        const long middle = chunk->sampleRate / 2;
        // The chunk's range excludes its end, so the middle falls into exactly one chunk: sample
        // 24000 at 48 kHz, 4000 at 8 kHz.
        if (at <= middle && middle < at + n) {
            const auto* s = reinterpret_cast<const int16_t*>(chunk->audio.samples) + (middle - at) * chunk->channels;
            // The channel indexes are limited to the last channel, so mono sound or a probe too
            // high never reads past the sample's own channels.
            heard = {s[0], s[std::min(1, chunk->channels - 1)], s[std::min(probe, chunk->channels - 1)], chunk->channels};
        }
        at += n;
    }
    // A null chunk ends the loop at the end of the file and on an error alike; this tells the two
    // apart.
    EXPECT_FALSE(proc && SourceFailed(PCGetAudioInfo(proc))) << file;
    PCAudioDestroy(proc);
    QADDestroy(dec);
    return heard;
}

} // namespace

// Sound of any layout reaches the disc's two channels: channels with known
// places mix by them, channels of no known place sound evenly in both, so no
// channel's sound is lost and the sum of all cannot clip.
TEST(DataProcess, SoundOfEveryLayoutIsMixedToStereo)
{
    auto lavfi = [](const std::string& name, const std::string& graph) {
        return testclips::Make(name, testclips::Lavfi(graph) + std::vector<std::string>{"-c:a", "pcm_s16le"});
    };
    // swr's 5.1 mix: front 1, centre and sides 0.707 each, normalised so
    // that no sum clips (1 + 0.707 + 0.707).
    const double front = 1 / 2.4142, centre = 0.7071 / 2.4142;
    const struct {
        const char* what;
        std::filesystem::path file;
        double left, right;  // of full scale
    } rows[] = {
        {"5.1, front left", lavfi("fl51.wav", "aevalsrc=0.5|0|0|0|0|0:c=5.1:s=8000:d=1"), 0.5 * front, 0},
        {"5.1, centre", lavfi("fc51.wav", "aevalsrc=0|0|0.5|0|0|0:c=5.1:s=8000:d=1"), 0.5 * centre, 0.5 * centre},
        {"6 channels of no place, the fourth", lavfi("six.mkv", "aevalsrc=0|0|0|0.6|0|0:c=6c:s=8000:d=1"),
         0.6 / 6, 0.6 / 6},
        {"200 channels, the 151st", OneLoudChannel("twohundred.mkv", 200, 150, 0.5), 0.5 / 200, 0.5 / 200},
    };
    for (const auto& row : rows) {
        const Heard heard = Hear(row.file, 2);
        EXPECT_EQ(heard.channels, 2) << row.what;
        // The tolerance is two steps and about one percent of the expected value: 0.1 of full
        // scale, 3277, may be off by 35, while an expected silence may be off by only 2.
        EXPECT_NEAR(heard.left, row.left * 32768, 2 + row.left * 330) << row.what;
        EXPECT_NEAR(heard.right, row.right * 32768, 2 + row.right * 330) << row.what;
    }
    // Asked for the source's own format, all 200 channels pass unchanged.
    const Heard own = Hear(rows[3].file, 0, 150);
    EXPECT_EQ(own.channels, 200);
    // Without conversion the level must be exact: half of 32768, in the 151st channel, whose index
    // is 150.
    EXPECT_EQ(own.probe, 16384);
    EXPECT_EQ(own.left, 0);
}

TEST(DataProcess, AudioResampledRemixedAndAtVolume)
{
    auto path = testclips::Make(
        "dc22k.wav", testclips::Lavfi("aevalsrc=0.25:s=22050:d=1") +
                         std::vector<std::string>{"-c:a", "pcm_s16le"});
    struct Case {
        int volume;
        int expect;
    };
    // Volume is in percent and 0.25 of full scale is 8192, so 50 halves it and 200 doubles it to
    // 16384, still below clipping.
    for (Case k : {Case{100, 8192}, Case{50, 4096}, Case{0, 0}, Case{200, 16384}}) {
        AudioDecoder* dec = QADCreate(Wide(path).c_str(), 0, nullptr, nullptr);
        ASSERT_NE(dec, nullptr);
        AudioDecoder* proc = PCAudioCreate(dec, 48000, 2, 16, 1);
        ASSERT_NE(proc, nullptr);
        QZAudioInfo* info = PCGetAudioInfo(proc);
        EXPECT_EQ(info->sample_rate, 48000);
        EXPECT_EQ(info->channels, 2);
        // 48000 samples of two channels, two bytes each.
        EXPECT_EQ(info->bytespersecond, 192000);
        PCSetVolum(proc, k.volume);
        EXPECT_EQ(proc->Seek(0.25), 0.25);
        long samples = 0;
        int mid = -1;
        while (const MediaFrame* chunk = proc->GetChunk()) {
            EXPECT_EQ(chunk->sampleRate, 48000);
            EXPECT_EQ(chunk->channels, 2);
            const auto* s = reinterpret_cast<const int16_t*>(chunk->audio.samples);
            int n = chunk->audio.length / 4;
            // Takes the left sample 12000 samples after the seek, a quarter of a second in and
            // well away from both ends of the sound. If the chunk begins at 11500, that is index 2
            // x 500.
            if (samples < 12000 && samples + n > 12000)
                mid = s[2 * (12000 - samples)];
            samples += n;
        }
        // From 0.25 to 1 second at 48 kHz is 36000 samples; the resampler may give slightly more
        // or fewer.
        EXPECT_NEAR(samples, 36000, 64) << k.volume;
        EXPECT_NEAR(mid, k.expect, 8) << k.volume;  // resampling ripple
        EXPECT_NEAR(proc->GetPos(), 1.0, 0.002);
        // The sound lasts one second, so this seek fails, and afterwards no chunk may come from
        // the old position.
        EXPECT_EQ(proc->Seek(5.0), -1.0);
        EXPECT_EQ(proc->GetChunk(), nullptr);
        PCAudioDestroy(proc);
        QADDestroy(dec);
    }
}
