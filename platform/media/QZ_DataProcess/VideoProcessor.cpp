#include "VideoProcessor.h"

#include "DecSubtitles.h"
#include "DecodedPicture.h"
#include "DibImageData.h"
#include "PictureScale.h"

#include "WinFile.h"
#include "WinNewNames.h"
#include "WinSystem.h"
#include "WinText.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace dataprocess {

namespace {

// Rows start on 64 bytes, as the vector code of the fit reads them.
constexpr int kAlign = 64;

int AlignUp(int v)
{
    return (v + kAlign - 1) / kAlign * kAlign;
}

// The nearest multiple of step, at least step.
int Align(double v, int step)
{
    return std::max(step, int(std::lround(v / step)) * step);
}

media::PlanarPicture PlanarOf(const Planes& p)
{
    media::PlanarPicture in;
    for (int i = 0; i < 3; ++i) {
        in.data[i] = p.p[i];
        in.stride[i] = p.stride[i];
    }
    in.width = p.width;
    in.height = p.height;
    return in;
}

Planes PlanesOf(const MediaFrame& f)
{
    Planes p;
    p.p[0] = f.video.y;
    p.p[1] = f.video.u;
    p.p[2] = f.video.v;
    p.stride[0] = f.video.strideY;
    p.stride[1] = f.video.strideU;
    p.stride[2] = f.video.strideV;
    p.width = f.video.width;
    p.height = f.video.height;
    return p;
}

// A picture turned upside down swaps its fields when it has an even number
// of rows: the top field's rows become the bottom field's.
int32_t FlagsAfterFlip(int32_t flags, int flip, int height)
{
    if ((flip & 2) && height % 2 == 0)
        flags ^= kPictureTopFieldFirst;
    return flags;
}

} // namespace

Geometry ComputeGeometry(int inW, int inH, int ax, int ay, const RECT& crop, int zoom, int outW,
                         int outH, int outAx, int outAy, int rowStep)
{
    Geometry g;
    const int step = rowStep == 4 ? 4 : 2;
    int l = std::clamp<int>(crop.left, 0, inW), t = std::clamp<int>(crop.top, 0, inH);
    int r = std::clamp<int>(crop.right, 0, inW), b = std::clamp<int>(crop.bottom, 0, inH);
    if (r - l < 2 || b - t < step) {
        l = t = 0;
        r = inW;
        b = inH;
    }
    l &= ~1;
    t -= t % step;
    g.srcX = l;
    g.srcY = t;
    g.srcW = r - l;
    g.srcH = step == 4 ? std::max(step, (b - t) / step * step) : b - t;
    // Pixel aspect of the source from its display aspect.
    double par = ax > 0 && ay > 0 ? (double(ax) / ay) / (double(inW) / inH) : 1.0;
    double srcAspect = double(g.srcW) / g.srcH * par;
    if (zoom == kZoom16x9)
        srcAspect = 16.0 / 9.0;
    else if (zoom == kZoom4x3)
        srcAspect = 4.0 / 3.0;
    // The picture's display aspect: as asked, else square pixels.
    const double outAspect =
        outAx > 0 && outAy > 0 ? double(outAx) / outAy : double(outW) / outH;
    g.dstW = outW;
    g.dstH = outH;
    if (zoom == kZoomFull) {
        // stretched over the whole picture
    } else if (zoom == kZoomPanScan) {
        if (srcAspect > outAspect) {
            int w = std::min(g.srcW, Align(g.srcW * outAspect / srcAspect, 2));
            g.srcX += ((g.srcW - w) / 2) & ~1;
            g.srcW = w;
        } else {
            int h = std::min(g.srcH, Align(g.srcH * srcAspect / outAspect, step));
            g.srcY += (g.srcH - h) / 2 / step * step;
            g.srcH = h;
        }
    } else if (srcAspect > outAspect) {
        g.dstH = std::min(outH, Align(outH * outAspect / srcAspect, step));
    } else {
        g.dstW = std::min(outW, Align(outW * srcAspect / outAspect, 2));
    }
    g.dstX = ((outW - g.dstW) / 2) & ~1;
    g.dstY = (outH - g.dstH) / 2 / step * step;
    return g;
}

VideoProcessor::VideoProcessor(VideoDecoder* source, const PCVideoParam& param, double frameRate)
    : source_(source)
{
    const QZVideoInfo* in = source->GetVideoInfo();
    srcFps_ = in && in->frame_rate > 0 ? in->frame_rate : 25.0;
    fps_ = frameRate > 0 ? frameRate : srcFps_;
    outW_ = param.width > 0 ? param.width : (in ? in->width : 0);
    outH_ = param.height > 0 ? param.height : (in ? in->height : 0);
    mode_ = param.mode;
    zoom_ = param.resizeStyle;
    info_.width = outW_;
    info_.height = outH_;
    info_.frame_rate = fps_;
    info_.total_frames = in ? int(in->total_frames / srcFps_ * fps_ + 0.5) : 0;
    if (outW_ > 0 && outH_ > 0) {
        out_.width = outW_;
        out_.height = outH_;
        out_.stride[0] = AlignUp(outW_);
        out_.stride[1] = out_.stride[2] = AlignUp(out_.ChromaW());
        // A spare row after each plane: the scaler may write a little past
        // the end of a row.
        size_t ySize = size_t(out_.stride[0]) * (outH_ + 1);
        size_t cSize = size_t(out_.stride[1]) * (out_.ChromaH() + 1);
        buffer_ = static_cast<uint8_t*>(av_malloc(ySize + 2 * cSize));
        if (buffer_) {
            out_.p[0] = buffer_;
            out_.p[1] = buffer_ + ySize;
            out_.p[2] = buffer_ + ySize + cSize;
        }
    }
}

VideoProcessor::~VideoProcessor()
{
    Close();
}

void VideoProcessor::Close()
{
    std::lock_guard<std::mutex> g(lock_);
    source_ = nullptr;
    sws_freeContext(sws_);
    sws_ = nullptr;
    av_freep(&buffer_);
    out_ = Planes{};
    subtitles_.reset();
    watermark_ = QImage();
}

double VideoProcessor::Seek(double seconds, int flag)
{
    std::lock_guard<std::mutex> g(lock_);
    if (!source_)
        return -1.0;
    if (seconds < 0)
        seconds = 0;
    // The pictures from here on lie at the time asked and whole frames after
    // it, wherever that falls on the frame grid of the source's start: a clip
    // cut at 2 s shows the picture of 2 s, not the one of the grid's frame
    // before (59 / 29.97 s). The frame number stays the nearest of that grid.
    origin_ = seconds;
    frameNo_ = originFrame_ = int(std::floor(seconds * fps_ + 0.5));
    // The position moves even where the source has nothing; the pictures
    // there are null.
    if (info_.total_frames > 0 && frameNo_ >= info_.total_frames) {
        // Ask the source: a length from the container may be a little short.
        if (source_->Seek(seconds, flag) < 0)
            return -1.0;
    }
    return seconds;
}

int VideoProcessor::SeekFrame(int frame, int flag)
{
    double reached = Seek(frame / fps_, flag);
    return reached < 0 ? -1 : int(reached * fps_ + 0.5);
}

int VideoProcessor::GetFrameNo()
{
    std::lock_guard<std::mutex> g(lock_);
    return frameNo_;
}

int VideoProcessor::Step(int n)
{
    std::lock_guard<std::mutex> g(lock_);
    frameNo_ = std::max(0, frameNo_ + n);
    return frameNo_;
}

MediaFrame* VideoProcessor::GetFrame()
{
    std::lock_guard<std::mutex> g(lock_);
    return Render();
}

bool VideoProcessor::NeedsWork(const MediaFrame* in, const Geometry& g) const
{
    // The source's picture as it is fills the output only when the
    // geometry takes all of it to all of the output.
    const Geometry whole{0, 0, outW_, outH_, 0, 0, outW_, outH_};
    return in->video.width != outW_ || in->video.height != outH_ || !(g == whole) ||
           brightness_ || contrast_ || saturation_ || deinterlace_ || effects_ || flip_ ||
           !watermark_.isNull() || subtitleStyle_;
}

double VideoProcessor::Time() const
{
    return std::max(0.0, origin_ + (frameNo_ - originFrame_) / fps_);
}

void VideoProcessor::SetCut(double seconds)
{
    std::lock_guard<std::mutex> g(lock_);
    // A picture that begins less than this part of a frame before the cut
    // counts as beginning at it (the cut's time rounded).
    constexpr double kCutSlack = 0.05;
    notBefore_ = seconds > 0 ? seconds - kCutSlack / srcFps_ : -1;
}

// The source picture on show at t, never one from before the cut: a file's
// found by the pictures' own times, another source's by its frame number.
// Answers which one it is, its time or its number.
double VideoProcessor::ShowSource(double t)
{
    if (const std::optional<double> shown = decmgr::ShowAt(source_, t, notBefore_))
        return *shown;
    const int first = int(std::ceil(notBefore_ * srcFps_));
    const int wanted = std::max(first, int(std::floor(t * srcFps_ + 1e-3)));
    const int at = source_->GetFrameNo();
    if (wanted > at)
        source_->Step(wanted - at);
    else if (wanted < at)
        source_->SeekFrame(wanted, 1);
    return wanted;
}

MediaFrame* VideoProcessor::Render()
{
    if (!source_ || !buffer_)
        return nullptr;
    const double t = Time();
    const double wanted = ShowSource(t);
    // A file decoder's picture that is to be scaled is taken as it was
    // decoded: converted, scaled and turned in one pass (Fitted), not
    // converted and turned whole first.
    decmgr::DecodedPicture decoded = deinterlace_ ? decmgr::DecodedPicture{} : decmgr::DecodedPictureOf(source_);
    MediaFrame* in = nullptr;
    Shape shape;
    if (decoded.frame) {
        shape = {decoded.orientation.ShownWidth(decoded.frame->width, decoded.frame->height),
                 decoded.orientation.ShownHeight(decoded.frame->width, decoded.frame->height), decoded.flags};
    } else {
        if (!(in = Presented()))
            return nullptr;
        shape = {in->video.width, in->video.height, in->flags};
    }

    // Two fields stay two fields unless deinterlaced: rows are moved and
    // scaled field by field.
    const bool fields = !deinterlace_ && (shape.flags & kPictureInterlaced);
    lastFields_ = fields;
    const Geometry g = GeometryFor(shape.width, shape.height, fields);
    media::PlanarPicture fitted;
    if (decoded.frame && !Fitted(decoded, g, fields, fitted)) {
        // The same picture presented: of the decoded one's shape.
        decoded = {};
        if (!(in = Presented()))
            return nullptr;
    }
    const decmgr::SubtitleCue* cue = subtitles_ ? subtitles_->At(t) : nullptr;
    const int64_t stamp = int64_t(t * 10000000.0);
    if (in && !NeedsWork(in, g)) {
        frame_ = *in;
        frame_.timestamp = frame_.timestamp2 = stamp;
        frame_.duration = int32_t(10000000.0 / fps_);
        haveFrame_ = false;  // the picture is the source's, not ours
        return &frame_;
    }
    if (haveFrame_ && wanted == lastSource_ && version_ == lastVersion_ && cue == lastCue_) {
        frame_.timestamp = frame_.timestamp2 = stamp;
        return &frame_;
    }

    PrepareOutput(g);
    if (decoded.frame)
        Scale(fitted, decoded.orientation, g, fields);
    else
        Scale(PlanarOf(Deinterlaced(PlanesOf(*in).Region(g.srcX, g.srcY, g.srcW, g.srcH))), decmgr::Orientation{},
              g, fields);
    Planes pic = out_.Region(g.dstX, g.dstY, g.dstW, g.dstH);
    Flip(pic, flip_);
    Adjust(pic, brightness_, contrast_, saturation_);
    ApplyEffects(pic, effects_, frameNo_);
    if (cue)
        Blend(out_, CuePicture(cue, g, shape.width, shape.height));
    if (!watermark_.isNull())
        Blend(out_, WatermarkPicture(g));

    SetVideoFrameHeader(frame_);
    frame_.video.y = out_.p[0];
    frame_.video.u = out_.p[1];
    frame_.video.v = out_.p[2];
    frame_.video.alpha = nullptr;
    frame_.video.width = outW_;
    frame_.video.height = outH_;
    frame_.video.strideY = out_.stride[0];
    frame_.video.strideU = out_.stride[1];
    frame_.video.strideV = out_.stride[2];
    frame_.timestamp = frame_.timestamp2 = stamp;
    frame_.duration = int32_t(10000000.0 / fps_);
    frame_.flags = fields ? FlagsAfterFlip(shape.flags, flip_, g.dstH) : 0;
    lastSource_ = wanted;
    lastVersion_ = version_;
    lastCue_ = cue;
    haveFrame_ = true;
    return &frame_;
}

MediaFrame* VideoProcessor::Presented()
{
    MediaFrame* in = source_->GetFrame();
    return in && in->kind == kMediaFrameVideo && in->video.width > 0 && in->video.height > 0 ? in : nullptr;
}

Planes VideoProcessor::Deinterlaced(const Planes& src)
{
    if (!deinterlace_)
        return src;
    // Work on a copy of the region: the source's picture is read only.
    Planes copy;
    copy.width = src.width;
    copy.height = src.height;
    copy.stride[0] = src.width;
    copy.stride[1] = copy.stride[2] = copy.ChromaW();
    work_.resize(size_t(copy.stride[0]) * copy.height + 2 * size_t(copy.stride[1]) * copy.ChromaH());
    copy.p[0] = work_.data();
    copy.p[1] = copy.p[0] + size_t(copy.stride[0]) * copy.height;
    copy.p[2] = copy.p[1] + size_t(copy.stride[1]) * copy.ChromaH();
    Copy(copy, src);
    Deinterlace(copy, deinterlace_);
    return copy;
}

void VideoProcessor::PrepareOutput(const Geometry& g)
{
    // The bars around the picture are painted once per geometry; effects
    // touch only the picture's own region.
    if (geometryValid_ && g == geometry_)
        return;
    Fill(out_, 16, 128, 128);
    geometry_ = g;
    geometryValid_ = true;
}

int VideoProcessor::ScaleFlags() const
{
    // The preview scales fast; the encode with lanczos, rounded exactly,
    // chroma at its full resolution (LanczosFit; these flags for a picture
    // it does not take): what the title's pictures keep of the source's
    // detail shows at every rate the encoder is given.
    return mode_ == 1 ? SWS_FAST_BILINEAR | SWS_ACCURATE_RND
                      : SWS_LANCZOS | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP;
}

bool VideoProcessor::Fitted(const decmgr::DecodedPicture& d, const Geometry& g, bool fields,
                            media::PlanarPicture& region) const
{
    const AVFrame* f = d.frame;
    const AVPixelFormat format = AVPixelFormat(f->format);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    // Only pictures that are scaled anyway, of a planar format the scaler reads.
    if (g.srcW == g.dstW && g.srcH == g.dstH)
        return false;
    if (!desc || !(desc->flags & AV_PIX_FMT_FLAG_PLANAR) ||
        (desc->flags & (AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM)) ||
        !sws_isSupportedInput(format))
        return false;
    // The shown region as the file stores it.
    const decmgr::Orientation& o = d.orientation;
    const int w = o.transposed ? g.srcH : g.srcW, h = o.transposed ? g.srcW : g.srcH;
    int x = o.transposed ? g.srcY : g.srcX, y = o.transposed ? g.srcX : g.srcY;
    if (o.reverseColumns)
        x = f->width - x - w;
    if (o.reverseRows)
        y = f->height - y - h;
    const int alignX = 1 << desc->log2_chroma_w, alignY = (1 << desc->log2_chroma_h) * (fields ? 2 : 1);
    if (x < 0 || y < 0 || x % alignX || y % alignY || x + w > f->width || y + h > f->height)
        return false;
    region = media::PlanarPicture{};
    region.format = format;
    region.width = w;
    region.height = h;
    region.fullRange = media::FullRange(format, f->color_range);
    for (int plane = 0; plane < 4 && f->data[plane]; ++plane) {
        int c = 0;
        while (c < desc->nb_components && desc->comp[c].plane != plane)
            ++c;
        if (c == desc->nb_components)
            return false;
        const bool chroma = (c == 1 || c == 2) && !(desc->flags & AV_PIX_FMT_FLAG_RGB);
        const int cx = chroma ? x >> desc->log2_chroma_w : x, cy = chroma ? y >> desc->log2_chroma_h : y;
        region.data[plane] = f->data[plane] + ptrdiff_t(cy) * f->linesize[plane] + ptrdiff_t(cx) * desc->comp[c].step;
        region.stride[plane] = f->linesize[plane];
    }
    return true;
}

void VideoProcessor::Scale(const media::PlanarPicture& in, const decmgr::Orientation& turn, const Geometry& g,
                           bool fields)
{
    Planes dst = out_.Region(g.dstX, g.dstY, g.dstW, g.dstH);
    const bool turned = !turn.Upright();
    if (!turned && in.format == AV_PIX_FMT_YUV420P && !in.fullRange && in.width == dst.width &&
        in.height == dst.height) {
        Planes src;
        for (int i = 0; i < 3; ++i) {
            src.p[i] = const_cast<uint8_t*>(in.data[i]);
            src.stride[i] = in.stride[i];
        }
        src.width = in.width;
        src.height = in.height;
        Copy(dst, src);
        return;
    }
    // A turned picture is scaled as stored into a picture of the turned
    // size, then turned. A region narrower than the picture is scaled into a
    // buffer of its own first: the scaler may write a little past the end of
    // a row, which would reach the bars beside the region.
    Planes target = dst;
    target.width = turn.transposed ? dst.height : dst.width;
    target.height = turn.transposed ? dst.width : dst.height;
    if (turned || dst.width != outW_) {
        target.stride[0] = AlignUp(target.width);
        target.stride[1] = target.stride[2] = AlignUp(target.ChromaW());
        const size_t ySize = size_t(target.stride[0]) * (target.height + 1);
        const size_t cSize = size_t(target.stride[1]) * (target.ChromaH() + 1);
        scratch_.resize(ySize + 2 * cSize + kAlign);
        target.p[0] = scratch_.data() + (kAlign - reinterpret_cast<uintptr_t>(scratch_.data()) % kAlign) % kAlign;
        target.p[1] = target.p[0] + ySize;
        target.p[2] = target.p[1] + cSize;
    }
    media::PlanarTarget out;
    for (int i = 0; i < 3; ++i) {
        out.data[i] = target.p[i];
        out.stride[i] = target.stride[i];
    }
    out.width = target.width;
    out.height = target.height;
    // Only a change of height would mix the fields.
    const bool byFields = fields && in.height != target.height;
    const bool fitted = mode_ != 1 && lanczos_.Scale(in, out, byFields);
    if (!fitted && !media::ScalePicture(&sws_, in, out, ScaleFlags(), byFields))
        return;
    if (turned) {
        for (int i = 0; i < 3; ++i)
            decmgr::TurnPlane(target.p[i], target.stride[i], target.PlaneW(i), target.PlaneH(i), dst.p[i],
                              dst.stride[i], turn);
    } else if (target.p[0] != dst.p[0]) {
        Copy(dst, target);
    }
}

const YuvaPicture& VideoProcessor::WatermarkPicture(const Geometry& g)
{
    if (watermarkVersion_ == version_ && watermarkFor_ == g)
        return watermarkYuva_;
    const float* p = placement_;
    int x = g.dstX + int(std::lround(p[0] * g.dstW));
    int y = g.dstY + int(std::lround(p[1] * g.dstH));
    int w = int(std::lround((p[2] - p[0]) * g.dstW));
    int h = int(std::lround((p[3] - p[1]) * g.dstH));
    if (w <= 0 || h <= 0) {
        // Without a placement the picture keeps its own size, top left.
        x = g.dstX;
        y = g.dstY;
        w = std::min(watermark_.width(), g.dstW);
        h = std::min(watermark_.height(), g.dstH);
    }
    QImage scaled = watermark_.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    watermarkYuva_ = ToYuva(scaled, x, y, watermarkOpacity_);
    watermarkFor_ = g;
    watermarkVersion_ = version_;
    return watermarkYuva_;
}

const YuvaPicture& VideoProcessor::CuePicture(const decmgr::SubtitleCue* cue, const Geometry& g,
                                              int inW, int inH)
{
    if (cueFor_ == cue && cueGeometry_ == g && cueVersion_ == version_)
        return cueYuva_;
    cueFor_ = cue;
    cueGeometry_ = g;
    cueVersion_ = version_;
    // The cue is drawn over the whole picture, then only its covered box kept.
    QImage canvas(outW_, outH_, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    const double sx = double(g.dstW) / g.srcW, sy = double(g.dstH) / g.srcH;
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        int refW = subtitles_->refWidth > 0 ? subtitles_->refWidth : inW;
        int refH = subtitles_->refHeight > 0 ? subtitles_->refHeight : inH;
        for (const decmgr::SubtitleImage& img : cue->images) {
            QImage bitmap(reinterpret_cast<const uchar*>(img.argb.data()), img.width, img.height,
                          img.width * 4, QImage::Format_ARGB32);
            double bx = double(img.x) * inW / refW, by = double(img.y) * inH / refH;
            double bw = double(img.width) * inW / refW, bh = double(img.height) * inH / refH;
            QRectF target(g.dstX + (bx - g.srcX) * sx, g.dstY + (by - g.srcY) * sy, bw * sx, bh * sy);
            painter.drawImage(target, bitmap);
        }
        if (!cue->text.empty()) {
            QString text = QString::fromUtf16(cue->text.data(), qsizetype(cue->text.size()));
            const SubtitleStyle& st = *subtitleStyle_;
            QFont font;
            QColor colour(Qt::white);
            QPointF origin;
            bool user = st.defaultStyle == 0;
            if (user) {
                size_t n = 0;
                while (n < 128 && st.faceName[n])
                    ++n;
                if (n)
                    font.setFamily(QString::fromUtf16(st.faceName, qsizetype(n)));
                int points = st.pointSize > 0 ? st.pointSize : 20;
                font.setPixelSize(std::max(6, int(std::lround(points * 96.0 / 72.0 * sy))));
                font.setBold(st.style & 1);
                font.setItalic(st.style & 2);
                font.setUnderline(st.style & 4);
                font.setStrikeOut(st.style & 8);
                colour = QColor(GetRValue(st.color), GetGValue(st.color), GetBValue(st.color));
            } else {
                font.setPixelSize(std::max(10, g.dstH / 14));
            }
            QFontMetrics metrics(font);
            QStringList lines = text.split('\n');
            QPainterPath path;
            int lineHeight = metrics.lineSpacing();
            double top = user ? g.dstY + (st.y - g.srcY) * sy
                              : g.dstY + g.dstH - g.dstH / 20.0 - lineHeight * lines.size();
            // The text is laid out in square display pixels, then narrowed or
            // widened to the picture's own pixels, so that it shows in its shape.
            const double par = PixelAspect();
            for (int i = 0; i < lines.size(); ++i) {
                double width = metrics.horizontalAdvance(lines[i]) / par;
                double left = user ? g.dstX + (st.x - g.srcX) * sx : g.dstX + (g.dstW - width) / 2;
                path.addText(QPointF(left * par, top + i * lineHeight + metrics.ascent()), font,
                             lines[i]);
            }
            path = QTransform::fromScale(1.0 / par, 1.0).map(path);
            QPen outline(QColor(0, 0, 0), std::max(2.0, font.pixelSize() / 10.0));
            outline.setJoinStyle(Qt::RoundJoin);
            painter.strokePath(path, outline);
            painter.fillPath(path, colour);
        }
    }
    // Keep the covered box only.
    QRect box;
    for (int y = 0; y < canvas.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        for (int x = 0; x < canvas.width(); ++x)
            if (qAlpha(row[x]))
                box |= QRect(x, y, 1, 1);
    }
    if (box.isEmpty()) {
        cueYuva_ = YuvaPicture{};
        return cueYuva_;
    }
    box.setLeft(box.left() & ~1);
    box.setTop(box.top() & ~1);
    cueYuva_ = ToYuva(canvas.copy(box), box.left(), box.top(), subtitleOpacity_);
    return cueYuva_;
}

double VideoProcessor::PixelAspect() const
{
    if (aspectX_ <= 0 || aspectY_ <= 0 || outW_ <= 0 || outH_ <= 0)
        return 1.0;
    return double(aspectX_) / aspectY_ * outH_ / outW_;
}

void VideoProcessor::SetDisplayAspect(int x, int y)
{
    std::lock_guard<std::mutex> g(lock_);
    const bool given = x > 0 && y > 0;
    aspectX_ = given ? x : 0;
    aspectY_ = given ? y : 0;
    Changed();
}

void VideoProcessor::SetCrop(const RECT* rect, int zoom)
{
    std::lock_guard<std::mutex> g(lock_);
    crop_ = rect ? *rect : RECT{};
    if (zoom >= 0)
        zoom_ = zoom;
    Changed();
}

RECT VideoProcessor::Crop()
{
    std::lock_guard<std::mutex> g(lock_);
    return crop_;
}

Geometry VideoProcessor::GeometryFor(int inW, int inH, bool fields) const
{
    const QZVideoInfo* srcInfo = source_->GetVideoInfo();
    return ComputeGeometry(inW, inH, srcInfo ? srcInfo->aspect_x : 0, srcInfo ? srcInfo->aspect_y : 0, crop_,
                           zoom_, outW_, outH_, aspectX_, aspectY_, fields ? 4 : 2);
}

bool VideoProcessor::PictureRect(RECT& rect)
{
    std::lock_guard<std::mutex> g(lock_);
    const QZVideoInfo* srcInfo = source_ ? source_->GetVideoInfo() : nullptr;
    if (!srcInfo || srcInfo->width <= 0 || srcInfo->height <= 0 || outW_ <= 0 || outH_ <= 0)
        return false;
    const Geometry geometry = GeometryFor(srcInfo->width, srcInfo->height, lastFields_);
    rect = RECT{geometry.dstX, geometry.dstY, geometry.dstX + geometry.dstW, geometry.dstY + geometry.dstH};
    return true;
}

#define REEL_SETTER(Name, field)                          \
    void VideoProcessor::Set##Name(int value)             \
    {                                                     \
        std::lock_guard<std::mutex> g(lock_);             \
        field = value;                                    \
        Changed();                                        \
    }
REEL_SETTER(Brightness, brightness_)
REEL_SETTER(Contrast, contrast_)
REEL_SETTER(Saturation, saturation_)
REEL_SETTER(Deinterlace, deinterlace_)
REEL_SETTER(Effects, effects_)
REEL_SETTER(Flip, flip_)
#undef REEL_SETTER

void VideoProcessor::SetWatermark(const BITMAPINFOHEADER* header, const void* bits,
                                  const float* placement, int opacity)
{
    QImage picture = imageproc::ToQImage(header, static_cast<const uint8_t*>(bits));
    std::lock_guard<std::mutex> g(lock_);
    watermark_ = picture;
    if (placement)
        std::memcpy(placement_, placement, sizeof(placement_));
    else
        std::fill(std::begin(placement_), std::end(placement_), 0.0f);
    watermarkOpacity_ = std::clamp(opacity, 0, 100);
    Changed();
}

void VideoProcessor::SetSubtitle(const SubtitleStyle* style, int opacity)
{
    std::shared_ptr<const decmgr::SubtitleTrack> track;
    std::unique_ptr<SubtitleStyle> copy;
    if (style) {
        copy = std::make_unique<SubtitleStyle>(*style);
        VideoDecoder* source = nullptr;
        {
            std::lock_guard<std::mutex> g(lock_);
            source = source_;
        }
        // Reading the track may take a while: not under the lock.
        if (source)
            track = decmgr::SubtitlesOf(source, style->trackId);
    }
    std::lock_guard<std::mutex> g(lock_);
    subtitles_ = track;
    subtitleStyle_ = track ? std::move(copy) : nullptr;
    subtitleOpacity_ = std::clamp(opacity, 0, 100);
    Changed();
}

bool VideoProcessor::SaveSnapshot(const std::u16string& fileName, bool jpeg)
{
    std::lock_guard<std::mutex> g(lock_);
    SetLastError(ERROR_SUCCESS);
    MediaFrame* f = Render();
    if (!f)
        return false;
    const int w = f->video.width, h = f->video.height;
    // Rows rounded up and a spare row: the scaler may write past a row's end.
    QImage image((w + 31) & ~31, h + 1, QImage::Format_RGB32);
    SwsContext* sws = sws_getContext(w, h, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_BGRA, SWS_BICUBIC,
                                     nullptr, nullptr, nullptr);
    if (!sws || image.isNull()) {
        sws_freeContext(sws);
        return false;
    }
    const uint8_t* s[4] = {f->video.y, f->video.u, f->video.v, nullptr};
    int ss[4] = {f->video.strideY, f->video.strideU, f->video.strideV, 0};
    uint8_t* d[4] = {image.bits(), nullptr, nullptr, nullptr};
    int ds[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(sws, s, ss, 0, h, d, ds);
    sws_freeContext(sws);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, jpeg ? "jpg" : "bmp");
    if (!writer.write(image.copy(0, 0, w, h)))
        return false;
    // Written here, not by the writer, so that a refusal keeps the system's
    // reason (the last error); a new file, never one through a link.
    const std::string path = win::ToUtf8(fileName);
    const int error = win::WriteNewFile(path, std::string_view(bytes.constData(), size_t(bytes.size())), 0644);
    if (error == 0)
        return true;
    SetLastError(win::ErrorFromErrno(error, path));
    return false;
}

} // namespace dataprocess
