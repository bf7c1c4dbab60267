/*
 * Decodes one audio stream of a file into blocks of 16-bit samples on a time line that starts at
 * the file's origin. GetChunk takes a frame from DecodeNext, has Convert write it to buffer_, and
 * Block wraps that buffer in out_ and moves pos_ on. Seek moves the demuxer and sets aligning_,
 * which makes GetChunk drop, cut or pad sound until a block starts at pos_. Blocks point into
 * buffer_, so one is good only until the next is made or Close runs. After Close, fmt_ is null,
 * and both Seek and GetChunk answer failure.
 */
#include "FileAudioDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/common.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace decmgr {

namespace {
// Silence before a stream that begins late comes in blocks of at most this.
constexpr double kSilenceBlock = 1.0;

// The speaker bits of a layout whose channels each have a speaker of their
// own, in the order of those bits; 0 for any other (channels of unknown
// place, a custom order, ambisonic sound).
uint64_t SpeakersOf(const AVChannelLayout& layout)
{
    if (layout.order == AV_CHANNEL_ORDER_NATIVE)
        return layout.u.mask;
    if (layout.order != AV_CHANNEL_ORDER_CUSTOM)
        return 0;
    // A mask cannot tell an order, so a custom layout passes only when its ids rise: ids 0, 1, 3
    // give 0b1011, while 1, 0 give 0. Starting `last` at -1 also refuses a channel of no id (-1),
    // and ids from 64 on have no bit.
    uint64_t mask = 0;
    int last = -1;
    for (int i = 0; i < layout.nb_channels; ++i) {
        const int id = layout.u.map[i].id;
        if (id <= last || id >= 64)
            return 0;
        mask |= uint64_t(1) << id;
        last = id;
    }
    return mask;
}

// One sample of a packed sample format as 16 bits, rounded and limited as
// the resampler does.
int16_t SampleS16(AVSampleFormat packed, const uint8_t* p)
{
    switch (packed) {
    // Unsigned bytes are centred on 128: 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
    case AV_SAMPLE_FMT_U8: return int16_t((int(*p) - 128) * 256);
    case AV_SAMPLE_FMT_S16: { int16_t v; std::memcpy(&v, p, 2); return v; }
    case AV_SAMPLE_FMT_S32: { int32_t v; std::memcpy(&v, p, 4); return int16_t(v >> 16); }
    case AV_SAMPLE_FMT_S64: { int64_t v; std::memcpy(&v, p, 8); return int16_t(v >> 48); }
    // Full scale 1.0 gives 32768, one more than 16 bits hold, so it is limited to 32767.
    case AV_SAMPLE_FMT_FLT: { float v; std::memcpy(&v, p, 4); return av_clip_int16(lrintf(v * 32768.0f)); }
    case AV_SAMPLE_FMT_DBL: { double v; std::memcpy(&v, p, 8); return av_clip_int16(int(lrint(v * 32768.0))); }
    default: return 0;
    }
}

// A frame's samples from sample `skip` on as interleaved 16-bit, channel for
// channel, however many channels it has (the resampler takes at most 64).
void Interleave(const AVFrame& f, int skip, int16_t* out)
{
    const auto format = AVSampleFormat(f.format);
    // The packed twin of a planar format has the same sample type, so SampleS16 needs no planar
    // cases; only the address differs. In 16-bit stereo, sample 3 of channel 1 lies at byte 6 of
    // plane 1 when planar, at byte (3 * 2 + 1) * 2 = 14 when packed. Planes are taken from
    // extended_data, as `data` holds no more than eight.
    const AVSampleFormat packed = av_get_packed_sample_fmt(format);
    const size_t size = size_t(av_get_bytes_per_sample(format));
    const int channels = f.ch_layout.nb_channels;
    const bool planar = av_sample_fmt_is_planar(format);
    for (int i = skip; i < f.nb_samples; ++i)
        for (int c = 0; c < channels; ++c)
            *out++ = SampleS16(packed, planar ? f.extended_data[c] + i * size
                                              : f.extended_data[0] + (size_t(i) * channels + c) * size);
}
} // namespace

FileAudioDecoder* FileAudioDecoder::Create(const std::string& utf8Path, const DecoderParam& param,
                                           int* error)
{
    return CreateOpened<FileAudioDecoder>(utf8Path, param, error);
}

// An early return leaves what is already open in the members, where Close finds and frees it.
bool FileAudioDecoder::Init(const std::string& utf8Path, const DecoderParam& param)
{
    fmt_ = OpenInput(utf8Path);
    if (!fmt_)
        return false;
    stream_ = PickStream(fmt_, AVMEDIA_TYPE_AUDIO, param.audioTrackId);
    if (stream_ < 0)
        return false;
    dec_ = OpenDecoder(fmt_, stream_, 1);
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (!dec_ || !packet_ || !frame_ || dec_->sample_rate <= 0 || dec_->ch_layout.nb_channels <= 0)
        return false;
    for (unsigned i = 0; i < fmt_->nb_streams; ++i)
        fmt_->streams[i]->discard = int(i) == stream_ ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    timeBase_ = av_q2d(fmt_->streams[stream_]->time_base);
    // The origin is the file's, not this stream's first time stamp, so sound that begins later
    // than the pictures keeps its delay.
    origin_ = StartsOf(utf8Path, fmt_).origin;
    duration_ = LengthFrom(fmt_, origin_);

    info_.sample_rate = dec_->sample_rate;
    info_.channels = dec_->ch_layout.nb_channels;
    speakers_ = SpeakersOf(dec_->ch_layout);
    info_.bitspersample = 16;
    info_.bytespersecond = info_.sample_rate * info_.channels * 2;
    info_.length = duration_;
    out_.kind = kMediaFrameAudio;
    out_.sampleRate = info_.sample_rate;
    out_.channels = info_.channels;
    out_.audio.bitsPerSample = 16;
    return true;
}

FileAudioDecoder::~FileAudioDecoder()
{
    Close();
}

// Each of these calls accepts null and nulls the pointer it frees, so Close may run by hand and
// again from the destructor.
void FileAudioDecoder::Close()
{
    swr_free(&swr_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&dec_);
    avformat_close_input(&fmt_);
    buffer_.clear();
}

double FileAudioDecoder::Seek(double seconds)
{
    if (!fmt_)
        return -1.0;
    seconds = std::max(0.0, seconds);
    // A frame held back belongs to the old position.
    held_ = false;
    if (duration_ > 0 && seconds >= duration_) {
        // Nothing lies there: the position moves and the sound has ended.
        pos_ = seconds;
        // Keeps GetChunk answering null until a later Seek lands inside the file.
        decoderEnded_ = true;
        return -1.0;
    }
    int64_t ts = int64_t((seconds + origin_) / timeBase_);
    // Lands at or before the target, as a rule too early; the surplus is cut by GetChunk while
    // aligning_ is set.
    av_seek_frame(fmt_, stream_, ts, AVSEEK_FLAG_BACKWARD);
    // Besides dropping frames of the old position, the flush lets a decoder that was drained at
    // the end take packets again.
    avcodec_flush_buffers(dec_);
    // The resampler may still hold the tail of the old sound; Convert makes a new one when it
    // needs it.
    swr_free(&swr_);
    demuxEnded_ = decoderEnded_ = false;
    pos_ = seconds;
    aligning_ = true;
    return seconds;
}

// Asks the decoder first and reads a packet only when it answers EAGAIN, since one packet may hold
// several frames. True means frame_ holds a new frame.
bool FileAudioDecoder::DecodeNext()
{
    if (decoderEnded_)
        return false;
    for (;;) {
        int r = avcodec_receive_frame(dec_, frame_);
        if (r == 0)
            return true;
        if (r != AVERROR(EAGAIN) || demuxEnded_) {
            decoderEnded_ = true;
            return false;
        }
        r = av_read_frame(fmt_, packet_);
        if (r < 0) {
            demuxEnded_ = true;
            // A null packet starts draining, so that frames the decoder still holds back come out
            // before the end.
            avcodec_send_packet(dec_, nullptr);
            continue;
        }
        if (packet_->stream_index == stream_)
            avcodec_send_packet(dec_, packet_);
        av_packet_unref(packet_);
    }
}

int FileAudioDecoder::Silence(int samples)
{
    buffer_.assign(size_t(samples) * 2 * info_.channels, 0);
    return samples;
}

int FileAudioDecoder::Convert(int skip, int leadingSilence)
{
    const int bytesPerSample = 2 * info_.channels;
    // Sound at the stream's own rate and channel count is only turned into
    // 16-bit samples; the resampler serves a frame that changed either.
    if (frame_->sample_rate == info_.sample_rate && frame_->ch_layout.nb_channels == info_.channels) {
        // Keeps the length from going negative; a frame skipped whole gives 0 samples, which
        // GetChunk passes over.
        skip = std::min(skip, frame_->nb_samples);
        // The zeros are already the leading silence, and Interleave writes behind them: 480
        // samples of silence and a frame of 1024 make 1504 samples, 6016 bytes in stereo.
        buffer_.assign(size_t(leadingSilence + frame_->nb_samples - skip) * bytesPerSample, 0);
        Interleave(*frame_, skip,
                   reinterpret_cast<int16_t*>(buffer_.data() + size_t(leadingSilence) * bytesPerSample));
        speakers_ = SpeakersOf(frame_->ch_layout);
        return leadingSilence + frame_->nb_samples - skip;
    }
    if (!swr_) {
        AVChannelLayout layout{};
        av_channel_layout_copy(&layout, &frame_->ch_layout);
        // The output keeps the channel count announced in info_: a six-channel frame in a stereo
        // stream is mixed down to the default stereo layout.
        if (layout.nb_channels != info_.channels)
            av_channel_layout_default(&layout, info_.channels);
        int err = swr_alloc_set_opts2(&swr_, &layout, AV_SAMPLE_FMT_S16, info_.sample_rate,
                                      &frame_->ch_layout, AVSampleFormat(frame_->format),
                                      frame_->sample_rate, 0, nullptr);
        // Must come before the uninit, which frees the channel map of a custom layout.
        speakers_ = SpeakersOf(layout);
        av_channel_layout_uninit(&layout);
        if (err < 0 || swr_init(swr_) < 0) {
            swr_free(&swr_);
            return -1;
        }
    }
    int capacity = swr_get_out_samples(swr_, frame_->nb_samples) + 32;
    buffer_.resize(size_t(capacity + leadingSilence) * bytesPerSample);
    // resize leaves old samples in place, so the silence is cleared explicitly.
    std::memset(buffer_.data(), 0, size_t(leadingSilence) * bytesPerSample);
    uint8_t* out = buffer_.data() + size_t(leadingSilence) * bytesPerSample;
    int n = swr_convert(swr_, &out, capacity, const_cast<const uint8_t**>(frame_->extended_data),
                        frame_->nb_samples);
    if (n < 0)
        return -1;
    // `skip` counts samples at the output rate, so the cut is made after conversion; the remaining
    // samples overlap their new place, hence memmove.
    skip = std::min(skip, n);
    if (skip > 0)
        std::memmove(out, out + size_t(skip) * bytesPerSample, size_t(n - skip) * bytesPerSample);
    return leadingSilence + n - skip;
}

MediaFrame* FileAudioDecoder::GetChunk()
{
    if (!fmt_)
        return nullptr;
    const double rate = info_.sample_rate;
    for (;;) {
        if (!held_ && !DecodeNext())
            return nullptr;
        held_ = false;
        int skip = 0, silence = 0;
        if (aligning_) {
            int64_t pts = frame_->best_effort_timestamp;
            // A frame without a time stamp is taken to begin at pos_.
            if (pts != AV_NOPTS_VALUE) {
                double t = pts * timeBase_ - origin_;
                double end = t + frame_->nb_samples / double(frame_->sample_rate);
                if (end <= pos_)
                    continue;  // wholly before the seek position
                if (t - pos_ > kSilenceBlock) {
                    // The sound begins later than a block from here: a block
                    // of silence now, the decoded sound kept for later.
                    held_ = true;
                    return Block(Silence(int(std::lround(kSilenceBlock * rate))));
                }
                // With pos_ at 1.0 s, a frame of 1024 samples at 48000 Hz that begins at 0.99 s
                // loses its first 480. Sound beginning 2.5 s after pos_ comes after two silent
                // blocks of 1 s, with the last 0.5 s padded in front of it here.
                if (t < pos_)
                    skip = int(std::lround((pos_ - t) * rate));
                else
                    silence = int(std::lround((t - pos_) * rate));
            }
            aligning_ = false;
        }
        int n = Convert(skip, silence);
        if (n < 0) {
            // Sound that cannot be turned into samples is lost: say so,
            // rather than end as if the sound were over.
            info_.reserved[0] |= kSourceFailedFlag;
            return nullptr;
        }
        // The frame was cut whole or the resampler kept it back; an empty block is not handed out.
        if (n == 0)
            continue;
        return Block(n);
    }
}

MediaFrame* FileAudioDecoder::Block(int samples)
{
    out_.audio.samples = buffer_.data();
    out_.audio.length = samples * 2 * info_.channels;
    out_.audio.capacity = int32_t(buffer_.size());
    SetSpeakerMask(out_.audio, speakers_);
    // Times count ten million to the second. pos_ then moves by the samples delivered, not by the
    // frames' time stamps, so blocks follow each other without gaps.
    out_.timestamp = out_.timestamp2 = int64_t(pos_ * 10000000.0);
    // Multiplied in 64 bits, as 1024 * 10000000 already overflows 32; at 48000 Hz it gives 213333.
    out_.duration = int32_t(int64_t(samples) * 10000000 / info_.sample_rate);
    pos_ += samples / double(info_.sample_rate);
    return &out_;
}

} // namespace decmgr
