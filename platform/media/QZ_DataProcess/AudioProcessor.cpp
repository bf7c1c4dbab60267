/*
 * Pulls blocks from another AudioDecoder, brings them to 16-bit samples at the wanted rate and
 * channel count, scales them by the volume and hands them on. GetChunk drives the chain: Configure
 * picks a path for the block's format, Convert fills buffer_ by that path, ApplyVolume works on
 * buffer_ in place, and out_ is pointed at the result. Both out_ and buffer_ are reused, so a
 * returned frame holds until the next GetChunk, or until Close. Positions are counted from the
 * samples handed out since the last seek.
 */
#include "AudioProcessor.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/common.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace dataprocess {

namespace {

AVSampleFormat FormatOfBits(int bits)
{
    switch (bits) {
    case 8: return AV_SAMPLE_FMT_U8;
    case 32: return AV_SAMPLE_FMT_S32;
    default: return AV_SAMPLE_FMT_S16;
    }
}

// One sample of `bytes` bytes (FormatOfBits) on the 16-bit scale.
int Sample16(const uint8_t* p, int bytes)
{
    // Unsigned 8-bit sound rests at 128, so 128 gives 0, 0 gives -32768 and 255 gives 32512. The
    // wider samples are copied out with memcpy because p need not be aligned for them.
    switch (bytes) {
    case 1: return (int(*p) - 128) * 256;
    case 4: { int32_t v; std::memcpy(&v, p, 4); return v >> 16; }
    default: { int16_t v; std::memcpy(&v, p, 2); return v; }
    }
}

} // namespace

AudioProcessor::AudioProcessor(AudioDecoder* source, int sampleRate, int channels)
    : source_(source)
{
    // A rate or channel count of zero or less means the source's own. Without source information
    // they stay 0, which PCAudioCreate rejects and Configure refuses.
    const QZAudioInfo* in = source->GetAudioInfo();
    info_.sample_rate = sampleRate > 0 ? sampleRate : (in ? in->sample_rate : 0);
    info_.channels = channels > 0 ? channels : (in ? in->channels : 0);
    info_.bitspersample = 16;
    info_.bytespersecond = info_.sample_rate * info_.channels * 2;
    info_.length = in ? in->length : 0.0;
    out_.kind = kMediaFrameAudio;
    out_.sampleRate = info_.sample_rate;
    out_.channels = info_.channels;
    out_.audio.bitsPerSample = 16;
}

AudioProcessor::~AudioProcessor()
{
    Close();
}

void AudioProcessor::Close()
{
    // The source is let go, not deleted: it belongs to the caller. With source_ null, GetChunk
    // returns nullptr and Seek returns -1.
    source_ = nullptr;
    swr_free(&swr_);
    configured_ = false;
    buffer_.clear();
}

double AudioProcessor::Seek(double seconds)
{
    if (!source_)
        return -1.0;
    double reached = source_->Seek(seconds);
    // The resampler still holds samples from before the jump. Dropping it keeps them out of the
    // new position's sound, and clearing configured_ makes the next block build a fresh one.
    swr_free(&swr_);
    configured_ = false;
    if (reached < 0) {
        // Nothing lies there: the sound has ended until the next seek.
        pos_ = std::max(0.0, seconds);
        ended_ = true;
        return -1.0;
    }
    ended_ = false;
    // The end can be reached again from here, so the resampler's tail must be allowed out once
    // more.
    flushed_ = false;
    pos_ = reached;
    return reached;
}

bool AudioProcessor::Configure(const MediaFrame& in)
{
    const uint64_t speakers = SpeakerMask(in.audio);
    // The resampler keeps state from block to block, so it is rebuilt just when the format
    // changes. Rebuilding it for each block would break the sound at the joins.
    if (configured_ && in.sampleRate == inRate_ && in.channels == inChannels_ &&
        in.audio.bitsPerSample == inBits_ && speakers == inSpeakers_)
        return true;
    swr_free(&swr_);
    configured_ = passThrough_ = mixToOne_ = false;
    if (in.sampleRate <= 0 || in.channels <= 0 || info_.sample_rate <= 0 || info_.channels <= 0)
        return false;
    inRate_ = in.sampleRate;
    inChannels_ = in.channels;
    inBits_ = in.audio.bitsPerSample;
    inSpeakers_ = speakers;
    // Nothing needs converting, so swr_ stays null on this path. GetChunk relies on that at the
    // end of the source: without a resampler there is no tail to fetch.
    if (in.sampleRate == info_.sample_rate && in.channels == info_.channels && inBits_ == 16) {
        passThrough_ = true;
        outSpeakers_ = speakers;
        return configured_ = true;
    }
    // Speakers the block tells, else the places one or two channels have.
    AVChannelLayout layout{};
    // A mask counts just when it names as many speakers as there are channels. Six channels
    // without a mask, wanted as two, match none of these cases: layout stays empty and the even
    // mix below takes over.
    if (speakers && av_popcount64(speakers) == in.channels)
        av_channel_layout_from_mask(&layout, speakers);
    else if (!speakers && in.channels <= 2)
        av_channel_layout_default(&layout, in.channels);
    // Channels of no known place keep their order when as many are wanted.
    else if (in.channels == info_.channels)
        av_channel_layout_default(&layout, in.channels);
    if (layout.nb_channels > 0)
        configured_ = OpenResampler(in, layout, FormatOfBits(inBits_));
    av_channel_layout_uninit(&layout);
    if (!configured_) {
        // Every channel sounds evenly in every wanted one: no channel of
        // unknown place is left out, and the sum of all cannot clip.
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        mixToOne_ = configured_ = OpenResampler(in, mono, AV_SAMPLE_FMT_S16);
    }
    return configured_;
}

bool AudioProcessor::OpenResampler(const MediaFrame& in, AVChannelLayout& channels, int format)
{
    AVChannelLayout outLayout{};
    av_channel_layout_default(&outLayout, info_.channels);
    // The input layout and format come from the caller, as they differ between the direct path and
    // the mono mix. The output is 16-bit interleaved in FFmpeg's default layout for the wanted
    // count, whose mask is kept for the outgoing blocks.
    int err = swr_alloc_set_opts2(&swr_, &outLayout, AV_SAMPLE_FMT_S16, info_.sample_rate,
                                  &channels, AVSampleFormat(format), in.sampleRate, 0, nullptr);
    outSpeakers_ = outLayout.order == AV_CHANNEL_ORDER_NATIVE ? outLayout.u.mask : 0;
    av_channel_layout_uninit(&outLayout);
    // One channel goes to every channel at its own level (not lowered as a
    // centre channel mixed into a stereo pair would be).
    if (err >= 0 && channels.nb_channels == 1 && info_.channels > 1) {
        // One gain per output channel, each 1.0. The matrix has to be set before swr_init, which
        // would otherwise work out its own.
        std::vector<double> matrix(size_t(info_.channels), 1.0);
        swr_set_matrix(swr_, matrix.data(), 1);
    }
    if (err < 0 || swr_init(swr_) < 0) {
        swr_free(&swr_);
        return false;
    }
    return true;
}

void AudioProcessor::MixToOne(const MediaFrame& in, int samples)
{
    const int channels = in.channels, bytes = in.audio.bitsPerSample / 8;
    const uint8_t* p = in.audio.samples;
    mixed_.resize(size_t(samples));
    for (int i = 0; i < samples; ++i) {
        // The sum is 64 bits wide, so the channel count cannot overflow it. Dividing by that count
        // keeps the result in 16 bits: 300, -100 and 100 give 100.
        int64_t sum = 0;
        for (int c = 0; c < channels; ++c, p += bytes)
            sum += Sample16(p, bytes);
        mixed_[size_t(i)] = int16_t(sum / channels);
    }
}

// Returns the samples per channel now in buffer_, or a negative number when the resampler fails. A
// null block drains what the resampler holds.
int AudioProcessor::Convert(const MediaFrame* in)
{
    const int outBytes = 2 * info_.channels;
    int inSamples = 0;
    const uint8_t* data = nullptr;
    if (in) {
        // Length is in bytes: 4096 bytes of 16-bit stereo are 4096 / 4 = 1024 samples per channel.
        inSamples = in->audio.length / std::max(1, in->channels * in->audio.bitsPerSample / 8);
        data = in->audio.samples;
    }
    if (passThrough_) {
        buffer_.assign(data, data + size_t(inSamples) * outBytes);
        return inSamples;
    }
    if (in && mixToOne_) {
        MixToOne(*in, inSamples);
        data = reinterpret_cast<const uint8_t*>(mixed_.data());
    }
    // The estimate includes samples the resampler kept from earlier blocks, so the output may
    // exceed what this block alone would give.
    int capacity = swr_get_out_samples(swr_, inSamples) + 64;
    buffer_.resize(size_t(capacity) * outBytes);
    uint8_t* out = buffer_.data();
    return swr_convert(swr_, &out, capacity, in ? &data : nullptr, inSamples);
}

void AudioProcessor::ApplyVolume(int samples)
{
    // Read once, so one block has one volume even if SetVolume is called meanwhile. At 150, a
    // sample of 30000 becomes 45000 and is held at 32767.
    const int volume = std::clamp(volume_.load(), 0, 200);
    if (volume == 100)
        return;
    auto* s = reinterpret_cast<int16_t*>(buffer_.data());
    const int n = samples * info_.channels;
    for (int i = 0; i < n; ++i)
        s[i] = int16_t(std::clamp(s[i] * volume / 100, -32768, 32767));
}

MediaFrame* AudioProcessor::GetChunk()
{
    if (!source_ || ended_)
        return nullptr;
    for (;;) {
        MediaFrame* in = source_->GetChunk();
        // Asked before the block is looked at, because a null block from a failed source would
        // otherwise pass for the normal end.
        if (SourceFailed(source_->GetAudioInfo()))
            return Failed();
        int n = 0;
        if (in && in->kind == kMediaFrameAudio && in->audio.length > 0) {
            if (!Configure(*in))
                return Failed();
            n = Convert(in);
        } else if (!in) {
            // The source ended: what the resampler still holds goes out once.
            if (!swr_ || flushed_)
                return nullptr;
            flushed_ = true;
            n = Convert(nullptr);
            if (n <= 0)
                return nullptr;
        }
        if (n < 0)
            return Failed();
        // The resampler may take a block and give nothing yet, and blocks that are not sound or
        // are empty also leave n at 0. The loop then goes on to the next block, since returning
        // nullptr would look like the end.
        if (n == 0)
            continue;
        ApplyVolume(n);
        out_.audio.samples = buffer_.data();
        out_.audio.length = n * 2 * info_.channels;
        out_.audio.capacity = int32_t(buffer_.size());
        SetSpeakerMask(out_.audio, outSpeakers_);
        // Times are in units of 100 ns: 1.5 s is 15000000, and 1024 samples at 48000 Hz last
        // 213333. The product is taken in 64 bits because it exceeds an int.
        out_.timestamp = out_.timestamp2 = int64_t(pos_ * 10000000.0);
        out_.duration = int32_t(int64_t(n) * 10000000 / info_.sample_rate);
        pos_ += double(n) / info_.sample_rate;
        return &out_;
    }
}

// Sound that is lost is never taken for the end of the sound.
MediaFrame* AudioProcessor::Failed()
{
    info_.reserved[0] |= kSourceFailedFlag;
    ended_ = true;
    return nullptr;
}

} // namespace dataprocess
