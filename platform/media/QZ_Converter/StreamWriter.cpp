#include "StreamWriter.h"

#include "PictureStage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace qzconv {
namespace {

std::string AvError(int err)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, text, sizeof text);
    return text;
}

// MPEG-2's standard quantiser matrices, row by row.
constexpr uint8_t kIntraMatrix[64] = {
    8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37, 19, 22, 26, 27, 29, 34, 34, 38,
    22, 22, 26, 27, 29, 34, 37, 40, 22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32, 35, 40, 48, 58,
    26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83};
constexpr uint8_t kNonIntraWeight = 16;
// The highest quantiser code the encoder takes on the non-linear scale.
constexpr int kNonLinearQMax = 28;
// The first code of the wide scale whose step (2 x 32 = 64) lies beyond the
// linear scale's coarsest (62).
constexpr int kBeyondLinearCode = 18;
// The code a stretch made with the wide scale starts at (step 2 x 40 = 80).
// It ran the buffer dry at the linear scale's coarsest step; the encoder's
// rate control, which guesses each picture's size from the pictures before,
// would try each of its pictures at finer steps one by one, each try a whole
// picture's work. Measured on Dissolves and noise: the large pictures of
// such a stretch settle at codes 17 to 20; starting at 18 still took about
// 140 tries more than pictures over a 2-s Dissolve, starting at 20 about 30.
constexpr int kWideFirstCode = 20;
// B-pictures between two anchors (a DVD takes two at most).
constexpr int kBPictures = 2;
// Where the B-pictures' prediction error (the encoder's motion search score,
// squared per macroblock) stands this many times above the anchors' own
// detail (their pixels' variance), each picture brings mostly new noise and
// B-pictures do not pay. Measured at the three qualities: grain 32 to 33,
// noise 41 to 42, a cellular pattern that blinks (where the B-pictures win
// 0.4 dB) 19 to 21, pans, zooms, fast motion, cartoons and stills 5 at most.
constexpr double kNoiseLikeError = 26;
// And where the P-pictures code at least this share of their macroblocks
// afresh (those of I-pictures a GOP does not start with counted whole): a
// pattern that changes everywhere but keeps most of itself from picture to
// picture is predicted, and B-pictures pay there. Measured at the first
// GOP: grain and noise 0.65 and 0.68 (0.5 to 1 after), the encoder tests'
// grain 0.40; a cellular automaton's chaotic start, whose B-pictures'
// error stands 35 times its anchors' detail, 0.20 (made without
// B-pictures, its first second cost 0.11 to 0.15 dB over the 8-s clip).
constexpr double kNoiseLikeIntra = 0.3;
// The encoder's scene-cut threshold where it makes B-pictures: none, for in
// grain and noise it would take every picture for a cut. In a noise-like
// stretch its own threshold (0) stands: there a picture predicted from one
// that carries noise of its own bears both pictures' noise, and an
// I-picture wherever that costs more than the picture alone comes out
// better (grain: up to 0.13 dB, at less CPU).
constexpr int kNoSceneCuts = 1000000000;

int SceneCutThreshold(bool anchorsOnly)
{
    return anchorsOnly ? 0 : kNoSceneCuts;
}

// Motion searched from the previous picture's vectors too (a fast scroll
// gains up to 0.4 dB), but only on one thread: the search reads the
// previous picture's vectors two rows either side, where the slices of
// other threads are writing the new picture's at the same time, so that the
// same pictures would make another title on every run. Nor in a noise-like
// stretch: there those vectors follow the noise and make a P-picture's
// prediction look better than it is, so that the encoder keeps P-pictures
// where I-pictures come out better (grain on one thread: 0.03 dB).
int LastPredictors(int threads, bool anchorsOnly)
{
    return threads == 1 && !anchorsOnly ? 2 : 0;
}

// The motion search's diamond (OpenVideoCodec).
constexpr int kDiamond = 2;

// GOPs held before they go into the program stream: the one being made and
// the one before, which a GOP made again may need made again too.
constexpr size_t kHeldGops = 2;

// A matrix of the encoder's own (it frees it with the context): the
// standard one twice over, the intra DC weight left at the 8 a decoder
// expects.
uint16_t* DoubledMatrix(bool intra)
{
    auto* m = static_cast<uint16_t*>(av_malloc(64 * sizeof(uint16_t)));
    if (m)
        for (int i = 0; i < 64; ++i)
            m[i] = intra && i == 0 ? kIntraMatrix[0] : 2 * (intra ? kIntraMatrix[i] : kNonIntraWeight);
    return m;
}

AVSampleFormat PcmFormat(int bits)
{
    switch (bits) {
    case 8: return AV_SAMPLE_FMT_U8;
    case 16: return AV_SAMPLE_FMT_S16;
    case 32: return AV_SAMPLE_FMT_S32;
    default: return AV_SAMPLE_FMT_NONE;
    }
}

} // namespace

StreamWriter::~StreamWriter()
{
    Close();
}

bool StreamWriter::Fail(const std::string& what, int err)
{
    error_ = err ? what + ": " + AvError(err) : what;
    // FFmpeg gives a system error as its negative number; its own errors
    // are tags far below.
    systemError_ = err < 0 && err > -4096 ? -err : 0;
    return false;
}

std::string StreamWriter::Open(const std::string& path, const DvdSettings& settings)
{
    settings_ = settings;
    path_ = path;
    int err = avformat_alloc_output_context2(&format_, nullptr, "dvd", path.c_str());
    if (err < 0 || !format_)
        return Fail("no DVD program-stream muxer", err), error_;
    if (settings.video) {
        if (std::string e = OpenVideo(); !e.empty())
            return e;
    }
    if (settings.audio) {
        if (std::string e = OpenAudio(); !e.empty())
            return e;
    }
    packet_ = av_packet_alloc();
    if (!packet_)
        return Fail("out of memory"), error_;
    if ((err = avio_open(&format_->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0)
        return Fail("cannot write " + path, err), error_;
    opened_ = true;
    return {};
}

// The stream header goes out with the first packet: the first picture may
// still turn the video interlaced.
bool StreamWriter::WriteHeader()
{
    if (headerWritten_)
        return true;
    if (!opened_)
        return Fail("the stream was never started");
    if (videoStream_) {
        AVCodecContext* c = videoCodec_;
        videoStream_->time_base = c->time_base;
        videoStream_->avg_frame_rate = c->framerate;
        videoStream_->sample_aspect_ratio = c->sample_aspect_ratio;
        avcodec_parameters_from_context(videoStream_->codecpar, c);
        // The muxer sizes the video buffer of the system header from these.
        for (int i = 0; i < c->nb_coded_side_data; ++i) {
            const AVPacketSideData& sd = c->coded_side_data[i];
            if (uint8_t* dst = av_stream_new_side_data(videoStream_, sd.type, sd.size))
                std::memcpy(dst, sd.data, sd.size);
        }
    }
    format_->max_delay = 700000;
    AVDictionary* options = nullptr;
    av_dict_set_int(&options, "muxrate", kMuxRate, 0);
    av_dict_set_int(&options, "packetsize", kPackSize, 0);
    av_dict_set_int(&options, "preload", 500000, 0);
    const int err = avformat_write_header(format_, &options);
    av_dict_free(&options);
    if (err < 0)
        return Fail("cannot start the program stream", err);
    headerWritten_ = true;
    return true;
}

std::string StreamWriter::OpenVideo()
{
    if (std::string e = OpenVideoCodec(settings_.interlaced, true); !e.empty())
        return e;
    videoStream_ = avformat_new_stream(format_, nullptr);
    if (!videoStream_)
        return Fail("out of memory"), error_;
    picture_ = av_frame_alloc();
    if (!picture_)
        return Fail("out of memory"), error_;
    picture_->format = videoCodec_->pix_fmt;
    picture_->width = videoCodec_->width;
    picture_->height = videoCodec_->height;
    if (int err = av_frame_get_buffer(picture_, 0); err < 0)
        return Fail("out of memory", err), error_;
    FillBlack(picture_, 0, 0, settings_.width, settings_.height);
    return {};
}

std::string StreamWriter::OpenVideoCodec(bool interlaced, bool topFirst, bool wide, int64_t first,
                                         double bufferBits)
{
    avcodec_free_context(&videoCodec_);
    interlaced_ = interlaced;
    topFirst_ = topFirst;
    wide_ = wide;
    encoderFirst_ = first;
    lastPts_ = sentPts_ = first - 1;
    widestCode_ = 0;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG2VIDEO);
    if (!codec || !(videoCodec_ = avcodec_alloc_context3(codec)))
        return Fail("no MPEG-2 video encoder"), error_;
    AVCodecContext* c = videoCodec_;
    c->width = settings_.width;
    c->height = settings_.height;
    c->framerate = settings_.frameRate;
    c->time_base = av_inv_q(settings_.frameRate);
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->gop_size = settings_.gop;
    // Two B-pictures between anchors, trellis quantisation, each
    // macroblock's coding (intra, predicted from either side or both,
    // skipped) chosen by weighing its bits against its distortion, and no
    // I-picture forced where the pictures change wholly but in noise-like
    // stretches (SceneCutThreshold). Measured at equal size,
    // the same peak and buffer on pans, fast motion, turned and scaled clips,
    // cellular patterns, a cartoon, stills, noise and grain at the three
    // qualities: well above I- and P-pictures decided by the plain
    // prediction error; deciding by bits and distortion instead of by the
    // Hadamard-transformed prediction error gains a few hundredths of a dB on
    // most clips and about 0.4 dB on flat colours with sharp edges (a
    // cartoon), for about 1.4 times the CPU; a transition's pictures, two
    // seconds in a title, are decided by that error alone (SendPicture: the
    // encoder reads the setting at every picture), which costs them 0.2 dB
    // on average (from +0.2 to -0.6 over five kinds) and saves 8 to 12 % of
    // a title's CPU with a transition. Where each picture brings new
    // noise (film grain, pure noise) the B-pictures, a step coarser than the
    // anchors, lose more than they save: there I- and P-pictures alone come
    // out 0.1 to 0.2 dB better, so such stretches are made without them
    // (ChoosePictureType), from the encoder's own statistics of each
    // picture (kept for a first pass of two; they change nothing in the
    // stream).
    // A stretch made with the wide scale is noise-like: there B-pictures,
    // and P-pictures that predict noise from noise, come out larger than
    // I-pictures, more than the peak brings in for them; and trellis
    // quantisation, whose rate weight follows the code and not the wide
    // step, keeps more coefficients than it saves. Without them, and with an
    // I-picture wherever prediction fails, the pictures fit. There each
    // macroblock's coding is still decided by its Hadamard-transformed
    // prediction error, as when the wide scale was measured: weighing bits
    // against distortion would make a title's hardest stretch, encoded twice
    // when it runs the buffer dry, dearer still (a 2-s Dissolve at the
    // lowest quality: 1.13 times the plain cut's CPU instead of about 1.05).
    c->max_b_frames = wide ? 0 : kBPictures;
    c->trellis = wide ? 0 : 1;
    c->mb_decision = wide ? FF_MB_DECISION_SIMPLE : FF_MB_DECISION_RD;
    c->mb_cmp = FF_CMP_SATD;
    // The motion search's diamond two steps wide: the smallest one stops at
    // the first local minimum, and where a picture's slices are searched
    // side by side each slice's first row starts without the vectors above
    // it, so that a fast scroll's motion is lost row after row below it. A
    // fast-scrolling cellular clip at 4000 kbit/s came out 1.9 dB worse on
    // two threads and 3.5 dB worse on four than on one; with the wider
    // diamond 0.5 and 0.9 dB, and 0.8 dB better on one thread. Pans, fast
    // motion, film and a cartoon gain up to 0.17 dB, at about the same CPU
    // (fewer bits spent where the motion is found).
    if (!wide)
        c->dia_size = kDiamond;
    c->bit_rate = settings_.bitrate;
    c->rc_max_rate = settings_.maxBitrate;
    c->rc_min_rate = settings_.vbr ? 0 : settings_.bitrate;
    c->rc_buffer_size = kVbvBufferBits;
    // The encoder's own model of the decoder's buffer: three quarters full
    // at the title's start, else as the GOPs before left it.
    c->rc_initial_buffer_occupancy =
        first == 0 ? kVbvBufferBits * 3 / 4 : std::clamp(int(bufferBits), 1, kVbvBufferBits);
    AVDictionary* options = nullptr;
    av_dict_set_int(&options, "last_pred", LastPredictors(settings_.threads, !wide && anchorsOnly_), 0);
    if (!wide)
        av_dict_set_int(&options, "sc_threshold", SceneCutThreshold(anchorsOnly_), 0);
    // The GOPs' time codes go on where the encoder takes over.
    av_dict_set_int(&options, "timecode_frame_start", first, 0);
    if (wide) {
        // The non-linear scale with matrices twice the standard ones
        // quantises exactly as the linear one up to code 8 and reaches 224 at
        // code 31, where the encoder goes when a picture would not fit the
        // buffer; the linear one stops at 62. Between those codes the linear
        // scale's steps are finer, which its rate control follows better: at
        // the highest quality the wide scale costs grain and noise 0.2 to
        // 0.3 dB, so it is kept to the stretches that need it.
        c->qmin = kWideFirstCode;
        c->qmax = kNonLinearQMax;
        c->intra_matrix = DoubledMatrix(true);
        c->inter_matrix = DoubledMatrix(false);
        if (!c->intra_matrix || !c->inter_matrix)
            return Fail("out of memory"), error_;
        av_dict_set_int(&options, "non_linear_quant", 1, 0);
    }
    av_reduce(&c->sample_aspect_ratio.num, &c->sample_aspect_ratio.den,
              int64_t(settings_.displayAspect.num) * c->height,
              int64_t(settings_.displayAspect.den) * c->width, 255);
    if (interlaced) {
        c->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
        c->field_order = topFirst ? AV_FIELD_TT : AV_FIELD_BB;
    } else {
        c->field_order = AV_FIELD_PROGRESSIVE;
    }
    if (!wide)
        c->flags |= AV_CODEC_FLAG_PASS1;
    c->thread_count = settings_.threads;
    c->thread_type = FF_THREAD_SLICE;
    int err = avcodec_open2(c, codec, &options);
    const AVDictionaryEntry* refused = av_dict_get(options, "", nullptr, AV_DICT_IGNORE_SUFFIX);
    const std::string refusedName = refused ? refused->key : "";
    av_dict_free(&options);
    if (err < 0)
        return Fail("cannot open the MPEG-2 video encoder", err), error_;
    if (!refusedName.empty())
        return Fail("the MPEG-2 video encoder has no setting " + refusedName), error_;
    fullShare_ = c->rc_max_available_vbv_use;
    return {};
}

std::string StreamWriter::OpenAudio()
{
    const AVCodec* codec = avcodec_find_encoder(settings_.audioCodec);
    if (!codec || !(audioCodec_ = avcodec_alloc_context3(codec)))
        return Fail("no audio encoder"), error_;
    AVCodecContext* c = audioCodec_;
    c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    c->sample_rate = settings_.sampleRate;
    av_channel_layout_default(&c->ch_layout, settings_.channels);
    c->bit_rate = settings_.audioBitrate;
    c->time_base = {1, settings_.sampleRate};
    int err = avcodec_open2(c, codec, nullptr);
    if (err < 0)
        return Fail("cannot open the audio encoder", err), error_;
    audioStream_ = avformat_new_stream(format_, nullptr);
    if (!audioStream_)
        return Fail("out of memory"), error_;
    audioStream_->time_base = c->time_base;
    avcodec_parameters_from_context(audioStream_->codecpar, c);

    fifo_ = av_audio_fifo_alloc(c->sample_fmt, c->ch_layout.nb_channels, c->frame_size * 4);
    sound_ = av_frame_alloc();
    if (!fifo_ || !sound_)
        return Fail("out of memory"), error_;
    sound_->format = c->sample_fmt;
    sound_->nb_samples = c->frame_size;
    sound_->sample_rate = c->sample_rate;
    av_channel_layout_copy(&sound_->ch_layout, &c->ch_layout);
    if ((err = av_frame_get_buffer(sound_, 0)) < 0)
        return Fail("out of memory", err), error_;
    return {};
}

bool StreamWriter::SendSound(AVFrame* frame)
{
    if (!WriteHeader())
        return false;
    int err = avcodec_send_frame(audioCodec_, frame);
    if (err < 0 && err != AVERROR_EOF)
        return Fail("encoding failed", err);
    for (;;) {
        err = avcodec_receive_packet(audioCodec_, packet_);
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
            return true;
        if (err < 0)
            return Fail("encoding failed", err);
        av_packet_rescale_ts(packet_, audioCodec_->time_base, audioStream_->time_base);
        packet_->stream_index = audioStream_->index;
        err = av_interleaved_write_frame(format_, packet_);
        if (err < 0)
            return Fail("writing the program stream failed", err);
    }
}

// Holds the video packet in its GOP and follows the decoder's buffer: full
// when the first picture is taken out, then filled at the peak rate while
// not full, each picture taken out whole in decoding order.
bool StreamWriter::TakeVideoPacket()
{
    if ((packet_->flags & AV_PKT_FLAG_KEY) || held_.empty()) {
        // A GOP starts with the picture after the last one the GOPs before show.
        held_.push_back({lastPts_ + 1, bufferBits_, {}});
        if (held_.size() > kHeldGops && !WriteOldestGop())
            return false;
    }
    lastPts_ = std::max(lastPts_, packet_->pts);
    if (wide_) {
        size_t size = 0;
        if (const uint8_t* stats = av_packet_get_side_data(packet_, AV_PKT_DATA_QUALITY_STATS, &size); size >= 4) {
            const int lambda = int(stats[0] | stats[1] << 8 | stats[2] << 16 | uint32_t(stats[3]) << 24);
            widestCode_ = std::max(widestCode_, (lambda + FF_QP2LAMBDA / 2) / FF_QP2LAMBDA);
        }
    } else {
        NotePrediction(videoCodec_->stats_out);
    }
    if (settings_.vbr) {
        const double bits = 8.0 * packet_->size;
        if (bits > bufferBits_ && !dry_) {
            dry_ = true;
            dryAt_ = packet_->pts;
        }
        bufferBits_ = std::min(double(kVbvBufferBits), std::max(0.0, bufferBits_ - bits) +
                                                           settings_.maxBitrate / av_q2d(settings_.frameRate));
    }
    AVPacket* kept = av_packet_alloc();
    if (!kept)
        return Fail("out of memory");
    av_packet_move_ref(kept, packet_);
    held_.back().packets.push_back(kept);
    return true;
}

// Writes the oldest held GOP into the program stream, and lets go of its pictures.
bool StreamWriter::WriteOldestGop()
{
    HeldGop gop = std::move(held_.front());
    held_.pop_front();
    mendsSinceWrite_ = 0;
    bool ok = true;
    for (AVPacket* p : gop.packets) {
        writtenLargestBits_ = std::max(writtenLargestBits_, 8.0 * p->size);
        if (ok) {
            av_packet_rescale_ts(p, av_inv_q(settings_.frameRate), videoStream_->time_base);
            p->stream_index = videoStream_->index;
            const int err = av_interleaved_write_frame(format_, p);
            if (err < 0)
                ok = Fail("writing the program stream failed", err);
        }
        av_packet_free(&p);
    }
    const int64_t keep = held_.empty() ? lastPts_ + 1 : held_.front().first;
    while (!pictures_.empty() && pictures_.front()->pts < keep) {
        av_frame_free(&pictures_.front());
        pictures_.pop_front();
    }
    return ok;
}

// A transition's pictures (two clips moving, mixed or wiping across) cost
// far more than the calm pictures before them, one after another. The
// pictures the encoder holds back for its B-pictures are coded up to
// kBPictures + 1 later than they are given.
bool StreamWriter::InTransition(const AVFrame* picture) const
{
    return picture && transitionFirst_ >= 0 && picture->pts >= transitionFirst_ &&
           picture->pts <= transitionLast_ + kBPictures + 1;
}

// The rate control spends the buffer on a transition's pictures down to near
// empty (a tail transition's title was measured at 5.9 kbit of 1835008).
// There a picture may take less as the buffer drains, so that one four times
// as large as guessed still leaves the title's largest picture in it (three
// times: a push over a fractal carpet still fell 20 kbit short). Clips that
// run the buffer low by themselves are left alone: kept to the same margin,
// a fast-scrolling cellular clip at 4000 kbit/s lost 2.6 dB.
float StreamWriter::TransitionShare() const
{
    // The largest picture the title keeps: a GOP thrown away after running
    // the buffer dry does not count.
    double largest = writtenLargestBits_;
    for (const HeldGop& gop : held_)
        for (const AVPacket* p : gop.packets)
            largest = std::max(largest, 8.0 * p->size);
    const double share = (bufferBits_ - largest) / (4 * bufferBits_);
    return float(std::clamp(share, 0.05, double(fullShare_)));
}

bool StreamWriter::SendPicture(AVFrame* picture)
{
    if (picture) {
        ++picturesEncoded_;
        sentPts_ = picture->pts;
    }
    const bool transition = InTransition(picture);
    videoCodec_->rc_max_available_vbv_use = transition ? TransitionShare() : fullShare_;
    if (!wide_)
        videoCodec_->mb_decision = transition ? FF_MB_DECISION_SIMPLE : FF_MB_DECISION_RD;
    const int err = avcodec_send_frame(videoCodec_, picture);
    if (err < 0 && err != AVERROR_EOF)
        return Fail("encoding failed", err);
    for (;;) {
        const int r = avcodec_receive_packet(videoCodec_, packet_);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return true;
        if (r < 0)
            return Fail("encoding failed", r);
        if (!TakeVideoPacket())
            return false;
        if (dry_)
            return true;  // the GOP is made again: what the encoder still holds goes with it
    }
}

bool StreamWriter::Mend()
{
    while (dry_) {
        dry_ = false;
        if (mendsSinceWrite_ < 2 && !held_.empty()) {
            // First the GOP the picture ran dry in, again from its first
            // picture; when that runs dry as well, from the GOP before too.
            const size_t from = mendsSinceWrite_ == 0 ? held_.size() - 1 : 0;
            const int64_t first = held_[from].first;
            bufferBits_ = held_[from].bufferBits;
            while (held_.size() > from) {
                for (AVPacket*& p : held_.back().packets)
                    av_packet_free(&p);
                held_.pop_back();
            }
            ++mends_;
            ++mendsSinceWrite_;
            if (std::string e = OpenVideoCodec(interlaced_, topFirst_, true, first, bufferBits_); !e.empty())
                return false;
        } else if (dryPicture_ < 0) {
            // Even the wide scale's coarsest step cannot keep it in: the
            // title is left as it is, and the encoder says so.
            dryPicture_ = dryAt_;
        }
        // The pictures this encoder has not had yet (written GOPs let go of
        // theirs meanwhile, only ever of pictures already sent).
        std::vector<AVFrame*> rest;
        for (AVFrame* picture : pictures_)
            if (picture->pts > sentPts_)
                rest.push_back(picture);
        for (AVFrame* picture : rest) {
            if (!SendPicture(picture))
                return false;
            if (dry_)
                break;
        }
    }
    return true;
}

bool StreamWriter::LeaveWideScale(int64_t next)
{
    const bool gopStart = next > encoderFirst_ && (next - encoderFirst_) % settings_.gop == 0;
    if (!wide_ || !gopStart)
        return true;
    // The codes the rate control chose, not the ones the wide scale's first
    // step held them to: a GOP that went beyond the usual scale is still in
    // the hard stretch, and the wide scale goes on.
    if (widestCode_ >= kBeyondLinearCode) {
        widestCode_ = 0;  // the next GOP decides again
        return true;
    }
    // The encoder ends its GOPs here, and one with the usual scale goes on,
    // unless a GOP made again from further back keeps the wide one.
    const int mends = mends_;
    if (!SendPicture(nullptr) || !Mend())
        return false;
    return mends != mends_ || OpenVideoCodec(interlaced_, topFirst_, false, next, bufferBits_).empty();
}

bool StreamWriter::WriteVideo(AVFrame* frame, int32_t flags, int64_t index)
{
    if (!videoCodec_)
        return true;
    if (videoFrames_ == 0 && (flags & kPictureInterlaced)) {
        // The first picture has two fields: so has the title, in its order.
        const bool top = (flags & kPictureTopFieldFirst) != 0;
        if (!interlaced_ || top != topFirst_) {
            if (std::string e = OpenVideoCodec(true, top); !e.empty())
                return false;
        }
    }
    if (!WriteHeader())
        return false;
    // No picture: black.
    AVFrame* own = av_frame_clone(frame ? frame : picture_);
    if (!own)
        return Fail("out of memory");
    own->pts = index;
    if (flags & kPictureTransition) {
        if (transitionLast_ != index - 1)
            transitionFirst_ = index;
        transitionLast_ = index;
    }
    // Each picture in its own field order; a progressive one in an
    // interlaced title in the title's.
    own->interlaced_frame = interlaced_ ? 1 : 0;
    const bool top = (flags & kPictureInterlaced) ? (flags & kPictureTopFieldFirst) != 0 : topFirst_;
    own->top_field_first = interlaced_ && top;
    pictures_.push_back(own);
    ++videoFrames_;
    if (!LeaveWideScale(index))
        return false;
    own->pict_type = AVPictureType(ChoosePictureType(index));
    return SendPicture(own) && Mend();
}

// The encoder's line for the picture it coded last, as it writes them for a
// second pass: "in:<n> ... type:<t> ... mc-var:<n> var:<n> icount:<n> ...",
// in its number in showing order from the encoder's first. An anchor's var
// is its macroblocks' pixel variance, icount those coded afresh; a
// B-picture's mc-var its best prediction's score, squared, macroblock by
// macroblock. I-pictures count with the P-pictures: in a noise-like stretch
// the encoder turns into I-pictures the P-pictures whose detail is least,
// and the P-pictures left alone would take the stretch for more detailed
// than it is.
void StreamWriter::NotePrediction(const char* stats)
{
    const char* type = stats ? std::strstr(stats, "type:") : nullptr;
    const char* error = stats ? std::strstr(stats, "mc-var:") : nullptr;
    const char* detail = error ? std::strstr(error, " var:") : nullptr;
    if (!type || !detail)
        return;
    switch (std::atoi(type + 5)) {
    case AV_PICTURE_TYPE_B:
        bError_ += std::atof(error + 7);
        ++bPictures_;
        break;
    case AV_PICTURE_TYPE_I:
    case AV_PICTURE_TYPE_P: {
        detail_ += std::atof(detail + 5);
        ++anchors_;
        const char* intra = std::strstr(detail, "icount:");
        if (intra && std::strncmp(stats, "in:", 3) == 0 && std::atoi(stats + 3) % settings_.gop != 0) {
            intra_ += std::atof(intra + 7);
            ++predicted_;
        }
        break;
    }
    default: break;
    }
}

// The encoder makes two B-pictures between anchors where a picture's type is
// left to it and an anchor where one is asked; it still starts each GOP with
// an I-picture. In a noise-like stretch every picture is asked to be a P but
// for two in mid-GOP, whose prediction tells when B-pictures pay again; the
// encoder makes an I-picture of a P where prediction fails.
int StreamWriter::ChoosePictureType(int64_t index)
{
    if (wide_)
        return AV_PICTURE_TYPE_NONE;
    const int64_t at = (index - encoderFirst_) % settings_.gop;
    if (at == 0 && bPictures_ > 0 && anchors_ > 0) {
        const double macroblocks = double((settings_.width + 15) / 16) * ((settings_.height + 15) / 16);
        const bool anchorsOnly = bError_ / bPictures_ > kNoiseLikeError * detail_ / anchors_ &&
                                 (predicted_ == 0 || intra_ / predicted_ > kNoiseLikeIntra * macroblocks);
        // The encoder reads both at each picture; the option was taken when
        // it opened, so it is there.
        if (anchorsOnly != anchorsOnly_) {
            av_opt_set_int(videoCodec_->priv_data, "sc_threshold", SceneCutThreshold(anchorsOnly), 0);
            videoCodec_->last_predictor_count = LastPredictors(settings_.threads, anchorsOnly);
        }
        anchorsOnly_ = anchorsOnly;
        bError_ = detail_ = intra_ = 0;
        bPictures_ = anchors_ = predicted_ = 0;
    }
    const int64_t probe = settings_.gop / 2;
    return anchorsOnly_ && at != probe && at != probe + 1 ? AV_PICTURE_TYPE_P : AV_PICTURE_TYPE_NONE;
}

bool StreamWriter::QueueAudio(const MediaFrame* chunk)
{
    if (!audioCodec_ || !chunk || chunk->kind != kMediaFrameAudio || !chunk->audio.samples)
        return true;
    const int rate = chunk->sampleRate, channels = chunk->channels,
              bits = chunk->audio.bitsPerSample;
    const AVSampleFormat inFormat = PcmFormat(bits);
    if (rate <= 0 || channels <= 0 || channels > 8 || inFormat == AV_SAMPLE_FMT_NONE)
        return Fail("the sound's format is not PCM of 8, 16 or 32 bits");
    if (!resampler_ || rate != inRate_ || channels != inChannels_ || bits != inBits_) {
        swr_free(&resampler_);
        AVChannelLayout inLayout;
        av_channel_layout_default(&inLayout, channels);
        int err = swr_alloc_set_opts2(&resampler_, &audioCodec_->ch_layout,
                                      audioCodec_->sample_fmt, audioCodec_->sample_rate,
                                      &inLayout, inFormat, rate, 0, nullptr);
        av_channel_layout_uninit(&inLayout);
        if (err < 0 || (err = swr_init(resampler_)) < 0)
            return Fail("cannot convert the sound", err);
        inRate_ = rate;
        inChannels_ = channels;
        inBits_ = bits;
    }
    const int inSamples = chunk->audio.length / (bits / 8 * channels);
    if (inSamples <= 0)
        return true;
    const int outMax = swr_get_out_samples(resampler_, inSamples);
    uint8_t** out = nullptr;
    int err = av_samples_alloc_array_and_samples(&out, nullptr, audioCodec_->ch_layout.nb_channels,
                                                 outMax, audioCodec_->sample_fmt, 0);
    if (err < 0)
        return Fail("out of memory", err);
    const uint8_t* in[1] = {chunk->audio.samples};
    const int converted = swr_convert(resampler_, out, outMax, in, inSamples);
    bool ok = converted >= 0;
    if (converted > 0)
        ok = av_audio_fifo_write(fifo_, reinterpret_cast<void**>(out), converted) == converted;
    if (ok)
        queued_ += std::max(converted, 0);
    av_freep(&out[0]);
    av_freep(&out);
    return ok ? true : Fail("cannot convert the sound");
}

bool StreamWriter::EncodeAudioFrame(int samples)
{
    int err = av_frame_make_writable(sound_);
    if (err < 0)
        return Fail("out of memory", err);
    if (av_audio_fifo_read(fifo_, reinterpret_cast<void**>(sound_->data), samples) != samples)
        return Fail("cannot read queued sound");
    sound_->nb_samples = samples;
    sound_->pts = audioEncoded_;
    audioEncoded_ += samples;
    queued_ -= samples;
    return SendSound(sound_);
}

bool StreamWriter::EncodeAudio(int64_t until, bool pad)
{
    if (!audioCodec_)
        return true;
    if (pad && AudioSamples() < until) {
        const int missing = int(until - AudioSamples());
        uint8_t** silence = nullptr;
        const int channels = audioCodec_->ch_layout.nb_channels;
        if (av_samples_alloc_array_and_samples(&silence, nullptr, channels, missing,
                                               audioCodec_->sample_fmt, 0) < 0)
            return Fail("out of memory");
        av_samples_set_silence(silence, 0, missing, channels, audioCodec_->sample_fmt);
        const bool ok =
            av_audio_fifo_write(fifo_, reinterpret_cast<void**>(silence), missing) == missing;
        av_freep(&silence[0]);
        av_freep(&silence);
        if (!ok)
            return Fail("out of memory");
        queued_ += missing;
    }
    const int frameSize = audioCodec_->frame_size;
    while (audioEncoded_ + frameSize <= until && av_audio_fifo_size(fifo_) >= frameSize) {
        if (!EncodeAudioFrame(frameSize))
            return false;
    }
    return true;
}

bool StreamWriter::Finish()
{
    if (!WriteHeader())
        return false;
    if (audioCodec_) {
        // The last frame is filled up with silence: the encoders take whole frames only.
        const int frameSize = audioCodec_->frame_size;
        const int64_t rest = av_audio_fifo_size(fifo_);
        if (rest > 0 && !EncodeAudio(audioEncoded_ + ((rest + frameSize - 1) / frameSize) * frameSize, true))
            return false;
        if (!SendSound(nullptr))
            return false;
    }
    if (videoCodec_) {
        // Drained until no GOP was made again (which leaves a new encoder to drain).
        for (int mends = -1; mends != mends_;) {
            mends = mends_;
            if (!SendPicture(nullptr) || !Mend())
                return false;
        }
        while (!held_.empty())
            if (!WriteOldestGop())
                return false;
    }
    int err = av_write_trailer(format_);
    headerWritten_ = opened_ = false;
    if (err < 0)
        return Fail("cannot end the program stream", err);
    err = avio_closep(&format_->pb);
    if (err < 0)
        return Fail("cannot close " + path_, err);
    return true;
}

void StreamWriter::Close()
{
    if (format_) {
        if (format_->pb)
            avio_closep(&format_->pb);
        avformat_free_context(format_);
        format_ = nullptr;
    }
    avcodec_free_context(&videoCodec_);
    avcodec_free_context(&audioCodec_);
    av_frame_free(&picture_);
    av_frame_free(&sound_);
    av_packet_free(&packet_);
    if (fifo_) {
        av_audio_fifo_free(fifo_);
        fifo_ = nullptr;
    }
    swr_free(&resampler_);
    for (HeldGop& gop : held_)
        for (AVPacket*& p : gop.packets)
            av_packet_free(&p);
    held_.clear();
    for (AVFrame*& f : pictures_)
        av_frame_free(&f);
    pictures_.clear();
    headerWritten_ = opened_ = false;
    videoStream_ = audioStream_ = nullptr;
}

} // namespace qzconv
