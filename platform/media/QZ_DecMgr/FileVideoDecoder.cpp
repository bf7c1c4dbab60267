#include "FileVideoDecoder.h"

#include "LiveHandles.h"
#include "PictureScale.h"
#include "WinSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace decmgr {

namespace {

// Beyond this distance ahead a seek is cheaper than decoding on.
constexpr double kSeekAhead = 2.0;
constexpr int kMaxSide = 16384;
// A first picture that begins less than this part of a frame before a slot
// of the grid (its time stamp rounded) lies in that slot.
constexpr double kSlotSlack = 0.05;
// How far a container's clock may round a picture's time: to half its unit,
// and Matroska's unit is the millisecond.
constexpr double kClockSlack = 0.001;
// The stream load one decoding thread carries at the pace of a title made
// on one core, in pixels per second (bits weighed as kPixelsPerBit pixels):
// a title made on n cores runs about n times as fast, so its decoder needs
// a thread for every kThreadLoad / n of the stream's load.
constexpr double kThreadLoad = 300e6;
constexpr double kPixelsPerBit = 3;
constexpr double kHevcLoad = 1.4;

int Gcd(int a, int b)
{
    while (b) {
        int t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// Whether a picture holds two fields and which comes first: from the picture
// itself, else from the stream's field order.
int32_t PictureFlags(const AVFrame* f, AVFieldOrder order)
{
    if (f->interlaced_frame)
        return kPictureInterlaced | (f->top_field_first ? kPictureTopFieldFirst : 0);
    switch (order) {
    case AV_FIELD_TT:
    case AV_FIELD_TB: return kPictureInterlaced | kPictureTopFieldFirst;
    case AV_FIELD_BB:
    case AV_FIELD_BT: return kPictureInterlaced;
    default: return 0;
    }
}

// How many threads decode the stream. Decoding on threads of its own, the
// decoder hands every picture between them and copies its state along,
// which costs more than a light stream's own decoding: a 720p H.264 stream
// at 30 pictures/s made into a title took 16 % less CPU decoded on the
// caller's thread than on the five threads FFmpeg chooses on four cores, and
// the title was no later, its encoder setting the pace. A heavier stream
// (more pixels, more bits, HEVC) gets threads as the title's pace asks: a
// 1080p stream at 30 pictures/s two on four cores, and an HEVC stream of
// 4K as many as FFmpeg gives it.
int DecodeThreads(const AVFormatContext* fmt, const AVStream* st)
{
    const AVCodecParameters* par = st->codecpar;
    const double bits = par->bit_rate > 0 ? double(par->bit_rate) : double(std::max<int64_t>(fmt->bit_rate, 0));
    const double pixels = double(par->width) * par->height * StreamFrameRate(st);
    const double load = (par->codec_id == AV_CODEC_ID_HEVC ? kHevcLoad : 1.0) * (pixels + kPixelsPerBit * bits);
    const int cores = win::CoresGiven();
    // Clamped before it becomes a count: a file may state any bit rate.
    return int(std::clamp(std::ceil(load * cores / kThreadLoad), 1.0, double(cores + 1)));
}

} // namespace

FileVideoDecoder* FileVideoDecoder::Create(const std::string& utf8Path, const DecoderParam& param,
                                           int* error)
{
    FileVideoDecoder* decoder = CreateOpened<FileVideoDecoder>(utf8Path, param, error);
    // Live file decoders are listed for the subtitle lookup by handle.
    return decoder ? Live<FileVideoDecoder>().Add(decoder) : nullptr;
}

bool FileVideoDecoder::Init(const std::string& utf8Path, const DecoderParam& param)
{
    path_ = utf8Path;
    param_ = param;
    fmt_ = OpenInput(utf8Path);
    if (!fmt_)
        return false;
    stream_ = PickStream(fmt_, AVMEDIA_TYPE_VIDEO, 0);
    if (stream_ < 0)
        return false;
    AVStream* st = fmt_->streams[stream_];
    if (st->disposition & AV_DISPOSITION_ATTACHED_PIC)
        return false;
    const AVCodecParameters* par = st->codecpar;
    if (par->width <= 0 || par->height <= 0 || par->width > kMaxSide || par->height > kMaxSide)
        return false;
    dec_ = OpenDecoder(fmt_, stream_, DecodeThreads(fmt_, st));
    packet_ = av_packet_alloc();
    if (!dec_ || !packet_)
        return false;
    dec_->opaque = this;
    dec_->get_buffer2 = &FileVideoDecoder::GetBuffer;
    for (unsigned i = 0; i < fmt_->nb_streams; ++i)
        fmt_->streams[i]->discard = int(i) == stream_ ? AVDISCARD_DEFAULT : AVDISCARD_ALL;

    timeBase_ = av_q2d(st->time_base);
    fps_ = StreamFrameRate(st);
    // Frame k lies k frames after the file's time origin. The first picture
    // takes the slot it begins in: one that begins a part of a frame after
    // the sound (whose codec padded its start) is shown from that slot on,
    // one that begins seconds later from the slot of its time.
    const StreamStarts starts = StartsOf(utf8Path, fmt_);
    origin_ = starts.origin;
    if (const double first = starts.begins[stream_]; std::isfinite(first))
        origin_ = first - std::floor((first - starts.origin) * fps_ + kSlotSlack) / fps_;
    duration_ = LengthFrom(fmt_, starts.origin);

    codedW_ = par->width;
    codedH_ = par->height;
    orientation_ = StreamOrientation(st);
    info_.width = orientation_.ShownWidth(codedW_, codedH_);
    info_.height = orientation_.ShownHeight(codedW_, codedH_);
    info_.frame_rate = fps_;
    info_.total_frames = int(duration_ * fps_ + 0.5);
    AVRational sar = av_guess_sample_aspect_ratio(fmt_, st, nullptr);
    if (sar.num <= 0 || sar.den <= 0)
        sar = AVRational{1, 1};
    int64_t ax = int64_t(par->width) * sar.num, ay = int64_t(par->height) * sar.den;
    while (ax > INT32_MAX || ay > INT32_MAX) {
        ax /= 2;
        ay /= 2;
    }
    int g = Gcd(int(ax), int(ay));
    info_.aspect_x = g ? int(ax) / g : 0;
    info_.aspect_y = g ? int(ay) / g : 0;
    if (orientation_.transposed)
        std::swap(info_.aspect_x, info_.aspect_y);
    return true;
}

FileVideoDecoder::~FileVideoDecoder()
{
    Live<FileVideoDecoder>().Remove(this);
    Close();
}

void FileVideoDecoder::Close()
{
    DropFrames();
    for (AVFrame*& f : spare_)
        av_frame_free(&f);
    spare_.clear();
    av_packet_free(&packet_);
    avcodec_free_context(&dec_);
    avformat_close_input(&fmt_);
    sws_freeContext(sws_);
    sws_ = nullptr;
    converted_.clear();
    turned_.clear();
    presented_ = nullptr;
}

double FileVideoDecoder::Seek(double seconds, int)
{
    if (!fmt_)
        return -1.0;
    if (seconds < 0)
        seconds = 0;
    // The position moves even past the end, where nothing is to be had.
    frameNo_ = int(std::floor(seconds * fps_ + 1e-3));
    exact_ = -1;
    if (duration_ > 0 && seconds >= duration_)
        return -1.0;
    return frameNo_ / fps_;
}

int FileVideoDecoder::SeekFrame(int frame, int flag)
{
    double reached = Seek(frame / fps_, flag);
    return reached < 0 ? -1 : frameNo_;
}

int FileVideoDecoder::Step(int n)
{
    frameNo_ = std::max(0, frameNo_ + n);
    exact_ = -1;
    return frameNo_;
}

// On the frame grid a stream of varying rate (a phone's, whose pictures come
// a frame apart, then two) is shown a slot's width off: the slots of its
// average rate fall anywhere between its pictures. Its own times place each
// picture where it belongs.
double FileVideoDecoder::ShowAt(double seconds, double notBefore)
{
    if (!fmt_)
        return -1.0;
    seconds = std::max(0.0, seconds);
    frameNo_ = int(std::floor(seconds * fps_ + 1e-3));
    exact_ = seconds;
    if (notBefore != notBefore_)
        cutPicture_ = -HUGE_VAL;
    notBefore_ = notBefore;
    return Advance(exact_) ? curTime_ : -1.0;
}

MediaFrame* FileVideoDecoder::GetFrame()
{
    if (!fmt_)
        return nullptr;
    const double target = Target();
    if (!Advance(target))
        return nullptr;
    MediaFrame* frame = Present();
    if (frame) {
        frame->timestamp = frame->timestamp2 = int64_t(target * 10000000.0);
        frame->duration = int32_t(10000000.0 / fps_);
    }
    return frame;
}

DecodedPicture FileVideoDecoder::Decoded()
{
    if (!fmt_ || !Advance(Target()) || cur_->width != codedW_ || cur_->height != codedH_)
        return {};
    const int32_t flags = PictureFlags(cur_, fmt_->streams[stream_]->codecpar->field_order);
    return {cur_, orientation_, orientation_.ShownFlags(flags, codedH_)};
}

bool FileVideoDecoder::Advance(double target)
{
    // A picture a quarter frame late still holds its slot of the grid; at a
    // time of its own it is on show from that time (FrameTime has put a
    // rounded time back on its slot).
    const bool exact = exact_ >= 0;
    const double tol = (exact ? 1e-3 : 0.25) / fps_;
    // Before its first picture a file shows that one, and before the first
    // picture from the cut on, that one.
    const bool held = (fromStart_ && curTime_ <= firstTime_) || (exact && curTime_ == cutPicture_);
    bool behind = cur_ && target < curTime_ - tol && !held;
    bool farAhead = cur_ && target > curTime_ + kSeekAhead && (!next_ || target > nextTime_);
    if (behind || farAhead)
        SeekTo(target);
    if (!cur_) {
        cur_ = DecodeNext();
        if (!cur_)
            return false;
        curTime_ = FrameTime(cur_);
        if (fromStart_ && firstTime_ < 0)
            firstTime_ = curTime_;
    }
    for (;;) {
        if (!next_) {
            next_ = DecodeNext();
            if (!next_)
                break;
            nextTime_ = FrameTime(next_);
        }
        if (nextTime_ > target + tol)
            break;
        Recycle(cur_);
        cur_ = next_;
        curTime_ = nextTime_;
        next_ = nullptr;
    }
    // Past the last picture: it keeps showing for its own frame and up to the
    // file's length, then nothing lies there.
    if (!next_ && target > std::max(curTime_ + 1.5 / fps_, duration_))
        return false;
    if (exact)
        PassCut();
    return true;
}

void FileVideoDecoder::PassCut()
{
    while (curTime_ < notBefore_) {
        if (!next_ && (next_ = DecodeNext()))
            nextTime_ = FrameTime(next_);
        if (!next_)
            return;  // nothing after the cut: the last picture stays
        Recycle(cur_);
        cur_ = next_;
        curTime_ = nextTime_;
        next_ = nullptr;
        cutPicture_ = curTime_;
    }
}

void FileVideoDecoder::SeekTo(double target)
{
    // A demuxer may land after the key frame before the target; step back
    // further until the first picture is not later than the target.
    const double tol = 0.25 / fps_;
    for (double back : {0.0, 1.0, 3.0, 10.0, 1e9}) {
        double from = std::max(0.0, target - back);
        DropFrames();
        int64_t ts = int64_t((from + origin_) / timeBase_);
        if (from <= 0) {
            ts = fmt_->streams[stream_]->start_time;
            if (ts == AV_NOPTS_VALUE)
                ts = 0;
        }
        av_seek_frame(fmt_, stream_, ts, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(dec_);
        demuxEnded_ = decoderEnded_ = false;
        lastTime_ = -1;
        fromStart_ = from <= 0;
        cur_ = DecodeNext();
        if (!cur_)
            return;
        curTime_ = FrameTime(cur_);
        if (fromStart_) {
            if (firstTime_ < 0)
                firstTime_ = curTime_;
            return;
        }
        if (curTime_ <= target + tol)
            return;
    }
}

void FileVideoDecoder::DropFrames()
{
    Recycle(cur_);
    Recycle(next_);
    presented_ = nullptr;
}

void FileVideoDecoder::Recycle(AVFrame*& frame)
{
    if (!frame)
        return;
    if (frame == presented_)
        presented_ = nullptr;
    av_frame_unref(frame);
    spare_.push_back(frame);
    frame = nullptr;
}

AVFrame* FileVideoDecoder::DecodeNext()
{
    if (decoderEnded_)
        return nullptr;
    AVFrame* frame = nullptr;
    if (!spare_.empty()) {
        frame = spare_.back();
        spare_.pop_back();
    } else {
        frame = av_frame_alloc();
    }
    for (;;) {
        int r = avcodec_receive_frame(dec_, frame);
        if (r == 0) {
            if (frame->best_effort_timestamp != AV_NOPTS_VALUE) {
                lastDecoded_ = frame->best_effort_timestamp * timeBase_ - origin_;
                lastLasts_ = frame->pkt_duration > 0 ? frame->pkt_duration * timeBase_ : 1.0 / fps_;
            }
            return frame;
        }
        if (r != AVERROR(EAGAIN) || demuxEnded_) {
            // The end, or draining already asked for: nothing more will come.
            if (r != AVERROR(EAGAIN) && r != AVERROR_EOF)
                NoteDecodeError(r);
            EndDecoding();
            spare_.push_back(frame);
            return nullptr;
        }
        r = av_read_frame(fmt_, packet_);
        if (r < 0) {
            readFailed_ |= r != AVERROR_EOF;
            demuxEnded_ = true;
            avcodec_send_packet(dec_, nullptr);
            continue;
        }
        // A damaged packet is passed over; a decoder out of memory is noted,
        // as what it leaves out is then no damage of the file's.
        if (packet_->stream_index == stream_ && avcodec_send_packet(dec_, packet_) == AVERROR(ENOMEM))
            NoteDecodeError(AVERROR(ENOMEM));
        av_packet_unref(packet_);
    }
}

int FileVideoDecoder::GetBuffer(AVCodecContext* context, AVFrame* frame, int flags)
{
    const int got = avcodec_default_get_buffer2(context, frame, flags);
    if (got < 0)
        static_cast<FileVideoDecoder*>(context->opaque)->outOfMemory_ = true;
    return got;
}

void FileVideoDecoder::NoteDecodeError(int error)
{
    if (decodeError_ != 0)
        return;
    decodeError_ = outOfMemory_ ? AVERROR(ENOMEM) : error;
    errorAt_ = std::max(0.0, lastDecoded_);
}

std::string FileVideoDecoder::DecodeError() const
{
    if (decodeError_ == 0 && !outOfMemory_)
        return {};
    const std::string size = std::to_string(info_.width) + " x " + std::to_string(info_.height);
    if (decodeError_ == AVERROR(ENOMEM) || outOfMemory_)
        return "there is not enough memory to decode its pictures of " + size + " pixels";
    char reason[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(decodeError_, reason, sizeof reason);
    char at[32];
    std::snprintf(at, sizeof at, "%.1f", errorAt_);
    return std::string("its pictures cannot be decoded past ") + at + " s (" + reason + ")";
}

// A file that stops on a read error, or well before the length its video
// stream states (a file cut short behind its index), is marked failed, so that
// its missing pictures are not taken for a frozen or black stretch of the clip.
void FileVideoDecoder::EndDecoding()
{
    decoderEnded_ = true;
    if (readFailed_ || EndsEarly())
        info_.flags |= kSourceFailedFlag;
}

bool FileVideoDecoder::EndsEarly() const
{
    const AVStream* st = fmt_->streams[stream_];
    if (st->duration == AV_NOPTS_VALUE || st->duration <= 0 || lastDecoded_ < 0)
        return false;
    const double start = st->start_time == AV_NOPTS_VALUE ? 0.0 : st->start_time * timeBase_ - origin_;
    const double stated = start + st->duration * timeBase_;
    // The last picture shows until the next would come: at a few pictures a
    // second it starts well before the stated end and still reaches it.
    return lastDecoded_ + lastLasts_ < stated - std::max(0.5, 0.05 * stated);
}

double FileVideoDecoder::FrameTime(const AVFrame* frame)
{
    int64_t pts = frame->best_effort_timestamp;
    double t = pts == AV_NOPTS_VALUE ? (lastTime_ < 0 ? 0.0 : lastTime_ + 1.0 / fps_)
                                     : pts * timeBase_ - origin_;
    // A time the container's clock rounded lies on its slot of the frame
    // grid: a 29.97 stream's picture 6 (200.2 ms) is stored at 200 ms in
    // Matroska, and shown from 200.2 ms like the rest of its stream. A
    // picture of a varying rate's stream keeps its own time.
    const double slot = std::round(t * fps_) / fps_;
    if (std::abs(t - slot) <= std::min(timeBase_ / 2, kClockSlack) + 1e-9)
        t = slot;
    lastTime_ = t;
    return t;
}

// Planes of a 4:2:0 picture of width x height in `buffer`: rows rounded up to
// 32 bytes, and a spare row after each plane (the scaler may write a little
// past the end of a row).
void FileVideoDecoder::AllocatePlanes(std::vector<uint8_t>& buffer, int w, int h, MediaVideoPlanes& p)
{
    const int cw = ChromaWidth(w), ch = ChromaHeight(h);
    const int sy = (w + 31) & ~31, sc = (cw + 31) & ~31;
    const size_t ySize = size_t(sy) * (h + 1), cSize = size_t(sc) * (ch + 1);
    buffer.resize(ySize + 2 * cSize);
    p.y = buffer.data();
    p.u = p.y + ySize;
    p.v = p.u + cSize;
    p.strideY = sy;
    p.strideU = p.strideV = sc;
    p.width = w;
    p.height = h;
}

// The current picture as stored, planar 4:2:0 at the stream's own size.
bool FileVideoDecoder::StoredPlanes(const AVFrame* f, bool fields, MediaVideoPlanes& p)
{
    const bool full = media::FullRange(AVPixelFormat(f->format), f->color_range);
    if (f->format == AV_PIX_FMT_YUV420P && !full && f->width == codedW_ && f->height == codedH_) {
        p.y = f->data[0];
        p.u = f->data[1];
        p.v = f->data[2];
        p.strideY = f->linesize[0];
        p.strideU = f->linesize[1];
        p.strideV = f->linesize[2];
        p.width = codedW_;
        p.height = codedH_;
        return true;
    }
    AllocatePlanes(converted_, codedW_, codedH_, p);
    media::PlanarPicture src;
    src.format = AVPixelFormat(f->format);
    for (int i = 0; i < 4; ++i) {
        src.data[i] = f->data[i];
        src.stride[i] = f->linesize[i];
    }
    src.width = f->width;
    src.height = f->height;
    src.fullRange = full;
    media::PlanarTarget dst;
    dst.data[0] = p.y;
    dst.data[1] = p.u;
    dst.data[2] = p.v;
    dst.stride[0] = p.strideY;
    dst.stride[1] = p.strideU;
    dst.stride[2] = p.strideV;
    dst.width = codedW_;
    dst.height = codedH_;
    // The fields of an interlaced picture are converted apart: its chroma
    // rows belong to one field each.
    return media::ScalePicture(&sws_, src, dst, SWS_BICUBIC | SWS_FULL_CHR_H_INP, fields);
}

MediaFrame* FileVideoDecoder::Present()
{
    SetVideoFrameHeader(out_);
    MediaVideoPlanes& p = out_.video;
    p.width = info_.width;
    p.height = info_.height;
    p.alpha = nullptr;
    if (presented_ == cur_)
        return &out_;
    const int32_t flags = PictureFlags(cur_, fmt_->streams[stream_]->codecpar->field_order);
    MediaVideoPlanes stored{};
    if (!StoredPlanes(cur_, (flags & kPictureInterlaced) != 0, stored))
        return nullptr;
    if (orientation_.Upright()) {
        p = stored;
    } else {
        // Turned as the stream's display matrix says.
        AllocatePlanes(turned_, info_.width, info_.height, p);
        TurnPlane(stored.y, stored.strideY, codedW_, codedH_, p.y, p.strideY, orientation_);
        const int cw = ChromaWidth(codedW_), ch = ChromaHeight(codedH_);
        TurnPlane(stored.u, stored.strideU, cw, ch, p.u, p.strideU, orientation_);
        TurnPlane(stored.v, stored.strideV, cw, ch, p.v, p.strideV, orientation_);
    }
    p.alpha = nullptr;
    out_.flags = orientation_.ShownFlags(flags, codedH_);
    presented_ = cur_;
    return &out_;
}

} // namespace decmgr
