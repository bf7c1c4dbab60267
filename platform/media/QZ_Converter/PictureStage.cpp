#include "PictureStage.h"

#include "PictureScale.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/macros.h>
#include <libswscale/swscale.h>
}

namespace qzconv {
namespace {

// Pictures the stage may run ahead of the encoder: enough to hide the
// uneven cost of decoding (a key frame, a new clip), few enough to keep the
// memory of several encodes side by side small.
constexpr size_t kAhead = 4;

// The row length at which the MPEG-2 encoder keeps its own pictures (the
// picture with an edge of 16 pixels each side, rounded up until luma and
// chroma rows are multiples of 64 bytes, as its buffer pool does). A picture
// handed over in that shape is encoded where it lies; any other is first
// copied into one of the encoder's own.
int EncoderRowBytes(int width)
{
    int w = FFALIGN(width + 32, 16);
    while (w % 64 || (w / 2) % 64)
        w += w & -w;
    return w;
}

} // namespace

PicturePool::PicturePool(int width, int height)
    : width_(width), height_(height), rowY_(EncoderRowBytes(width)), rowC_(rowY_ / 2)
{
    const size_t size = size_t(rowY_) * height_ + 2 * size_t(rowC_) * ((height_ + 1) / 2) + 64;
    pool_ = av_buffer_pool_init(size, nullptr);
}

PicturePool::~PicturePool()
{
    // Buffers still held (by the encoder or a queued picture) free the pool
    // when they come back.
    av_buffer_pool_uninit(&pool_);
}

AVFrame* PicturePool::Get()
{
    AVFrame* f = pool_ ? av_frame_alloc() : nullptr;
    if (!f)
        return nullptr;
    f->buf[0] = av_buffer_pool_get(pool_);
    if (!f->buf[0]) {
        av_frame_free(&f);
        return nullptr;
    }
    f->format = AV_PIX_FMT_YUV420P;
    f->width = width_;
    f->height = height_;
    f->linesize[0] = rowY_;
    f->linesize[1] = f->linesize[2] = rowC_;
    f->data[0] = f->buf[0]->data;
    f->data[1] = f->data[0] + size_t(rowY_) * height_;
    f->data[2] = f->data[1] + size_t(rowC_) * ((height_ + 1) / 2);
    return f;
}

void FillBlack(AVFrame* f, int x, int y, int w, int h)
{
    for (int r = y; r < y + h; ++r)
        std::memset(f->data[0] + ptrdiff_t(r) * f->linesize[0] + x, 16, size_t(w));
    for (int r = y / 2; r < (y + h + 1) / 2; ++r) {
        std::memset(f->data[1] + ptrdiff_t(r) * f->linesize[1] + x / 2, 128, size_t((w + 1) / 2));
        std::memset(f->data[2] + ptrdiff_t(r) * f->linesize[2] + x / 2, 128, size_t((w + 1) / 2));
    }
}

PictureFit::~PictureFit()
{
    sws_freeContext(scaler_);
}

bool PictureFit::Fill(const MediaFrame* frame, AVFrame* target)
{
    const int w = settings_.width, h = settings_.height;
    const bool usable = frame && frame->kind == kMediaFrameVideo && frame->video.y && frame->video.u &&
                        frame->video.v && frame->video.width > 0 && frame->video.height > 0;
    if (!usable) {
        FillBlack(target, 0, 0, w, h);
        return true;
    }
    const MediaVideoPlanes& src = frame->video;
    if (src.width == w && src.height == h) {
        av_image_copy_plane(target->data[0], target->linesize[0], src.y, src.strideY, w, h);
        av_image_copy_plane(target->data[1], target->linesize[1], src.u, src.strideU, (w + 1) / 2, (h + 1) / 2);
        av_image_copy_plane(target->data[2], target->linesize[2], src.v, src.strideV, (w + 1) / 2, (h + 1) / 2);
        return true;
    }
    // Another size: stretch, or fit inside black borders keeping the picture's shape.
    int dw = w, dh = h;
    if (settings_.resizeStyle == 1) {
        const double display = av_q2d(settings_.displayAspect);
        const double source = double(src.width) / src.height;
        if (source > display)
            dh = std::max(2, int(h * display / source + 0.5) & ~1);
        else
            dw = std::max(2, int(w * source / display + 0.5) & ~1);
        FillBlack(target, 0, 0, w, h);
    }
    // Rows in steps of four keep the fields of an interlaced picture and
    // their chroma rows in place.
    const bool fields = (frame->flags & kPictureInterlaced) != 0;
    const int x = ((w - dw) / 2) & ~1, y = fields ? (h - dh) / 2 / 4 * 4 : ((h - dh) / 2) & ~1;
    media::PlanarPicture in;
    in.data[0] = src.y;
    in.data[1] = src.u;
    in.data[2] = src.v;
    in.stride[0] = src.strideY;
    in.stride[1] = src.strideU;
    in.stride[2] = src.strideV;
    in.width = src.width;
    in.height = src.height;
    media::PlanarTarget out;
    out.data[0] = target->data[0] + ptrdiff_t(y) * target->linesize[0] + x;
    out.data[1] = target->data[1] + ptrdiff_t(y / 2) * target->linesize[1] + x / 2;
    out.data[2] = target->data[2] + ptrdiff_t(y / 2) * target->linesize[2] + x / 2;
    for (int i = 0; i < 3; ++i)
        out.stride[i] = target->linesize[i];
    out.width = dw;
    out.height = dh;
    return media::ScalePicture(&scaler_, in, out, settings_.scaleFlags, fields && src.height != dh);
}

PictureStage::PictureStage(VideoDecoder* video, const DvdSettings& settings, int64_t span, int base,
                           double srcRate)
    : video_(video), settings_(settings), span_(span), base_(base), srcRate_(srcRate), fit_(settings),
      pool_(settings.width, settings.height)
{
    thread_ = std::thread([this] { Run(); });
}

PictureStage::~PictureStage()
{
    Stop();
}

void PictureStage::Stop()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        cond_.notify_all();
    }
    if (thread_.joinable())
        thread_.join();
    std::lock_guard lock(mutex_);
    for (StagePicture& p : queue_)
        av_frame_free(&p.frame);
    queue_.clear();
}

StagePicture PictureStage::Next()
{
    std::unique_lock lock(mutex_);
    cond_.wait(lock, [this] { return !queue_.empty() || end_ != End::Running || stop_; });
    if (queue_.empty())
        return {};
    StagePicture p = queue_.front();
    queue_.pop_front();
    cond_.notify_all();
    return p;
}

PictureStage::End PictureStage::Why()
{
    std::lock_guard lock(mutex_);
    return end_;
}

bool PictureStage::Push(const StagePicture& picture)
{
    std::unique_lock lock(mutex_);
    cond_.wait(lock, [this] { return queue_.size() < kAhead || stop_; });
    if (stop_)
        return false;
    queue_.push_back(picture);
    cond_.notify_all();
    return true;
}

void PictureStage::Finish(End why)
{
    std::lock_guard lock(mutex_);
    end_ = why;
    cond_.notify_all();
}

void PictureStage::Run()
{
    const double fps = av_q2d(settings_.frameRate);
    int current = base_;
    for (int64_t k = 0;; ++k) {
        {
            std::lock_guard lock(mutex_);
            if (stop_)
                return;
        }
        if (span_ > 0 && k >= span_)
            return Finish(End::Ended);
        const int wanted = base_ + int(std::floor(k * srcRate_ / fps + 1e-6));
        if (wanted > current) {
            const int reached = video_->Step(wanted - current);
            if (reached <= current)
                return Finish(End::Ended);
            current = reached;
        }
        const MediaFrame* source = video_->GetFrame();
        if (SourceFailed(video_->GetVideoInfo()))
            return Finish(End::SourceFailed);
        if (!source)
            return Finish(End::Ended);
        AVFrame* frame = pool_.Get();
        if (!frame || !fit_.Fill(source, frame)) {
            av_frame_free(&frame);
            return Finish(End::FitFailed);
        }
        frame->pts = k;
        if (!Push({frame, source->flags})) {
            av_frame_free(&frame);
            return;
        }
    }
}

} // namespace qzconv
