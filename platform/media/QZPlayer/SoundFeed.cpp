/*
 * Turns a source's 16-bit chunks into blocks a sound device can play. The constructor decides once
 * whether chunks are read straight from the source or through a resampler; Next then pulls one
 * chunk, trims it to whole frames and to the range end, scales it and converts it, in that order.
 * Scaling and conversion write to two buffers of the feed that are reused from call to call, so a
 * block must be used up before the next one is asked for.
 */
#include "SoundFeed.h"

#include "QZ_DataProcess.h"

#include <algorithm>
#include <cstring>

namespace qzplayer {

namespace {

// Scales 16-bit samples by percent, clipped.
void ApplyVolume(std::vector<uint8_t>& bytes, int percent)
{
    // Widened to int, a sample at 200 percent cannot overflow before the clamp: 20000 becomes
    // 40000 and is clipped to 32767.
    const size_t n = bytes.size() / 2;
    auto* s = reinterpret_cast<int16_t*>(bytes.data());
    for (size_t i = 0; i < n; ++i)
        s[i] = int16_t(std::clamp(int(s[i]) * percent / 100, -32768, 32767));
}

} // namespace

void ConvertSamples(const int16_t* samples, size_t count, SampleKind kind, std::vector<uint8_t>& out)
{
    // Rate and channel count are placeholders here; the sample size depends on the kind alone.
    out.resize(count * SoundFormat{1, 1, kind}.BytesPerSample());
    switch (kind) {
    case SampleKind::Int16:
        std::memcpy(out.data(), samples, count * 2);
        break;
    case SampleKind::UInt8:
        // Unsigned 8-bit silence is 128: -32768 becomes 0, 0 becomes 128 and 32767 becomes 255.
        for (size_t i = 0; i < count; ++i)
            out[i] = uint8_t((samples[i] >> 8) + 128);
        break;
    case SampleKind::Int32:
        for (size_t i = 0; i < count; ++i) {
            const int32_t v = int32_t(uint32_t(int32_t(samples[i])) << 16);
            std::memcpy(out.data() + 4 * i, &v, 4);
        }
        break;
    case SampleKind::Float:
        for (size_t i = 0; i < count; ++i) {
            const float v = samples[i] / 32768.0f;
            std::memcpy(out.data() + 4 * i, &v, 4);
        }
        break;
    }
}

// When the source gives no audio info or the format is invalid, input_ stays null, Ready answers
// false and Next ends at once.
SoundFeed::SoundFeed(AudioDecoder* source, const SoundFormat& format) : format_(format)
{
    const QZAudioInfo* info = source ? source->GetAudioInfo() : nullptr;
    if (!info || !format.Valid())
        return;
    // A source that does not tell its format is taken as it comes.
    const bool unknown = info->sample_rate <= 0 || info->channels <= 0;
    if (unknown || (info->sample_rate == format.sampleRate && info->channels == format.channels)) {
        input_ = source;
        return;
    }
    resampler_ = PCAudioCreate(source, format.sampleRate, format.channels, 16, 1);
    input_ = resampler_;
}

SoundFeed::~SoundFeed()
{
    PCAudioDestroy(resampler_);
}

double SoundFeed::Seconds(int bytes) const
{
    const int perSecond = format_.sampleRate * format_.BytesPerFrame();
    return perSecond > 0 ? double(bytes) / perSecond : 0.0;
}

void SoundFeed::Seek(double seconds)
{
    if (input_)
        input_->Seek(seconds);
}

bool SoundFeed::Next(Block& block, double end, int volume)
{
    MediaFrame* chunk = input_ ? input_->GetChunk() : nullptr;
    if (!chunk || chunk->audio.length <= 0)
        return false;
    // Timestamps count 100 ns units, so 15000000 is 1.5 s.
    const double start = chunk->timestamp / 1e7;
    if (end > 0 && start >= end)
        return false;
    const int frameBytes = 2 * format_.channels;
    int bytes = chunk->audio.length - chunk->audio.length % frameBytes;
    // With the end at 2.0 s, a block starting at 1.5 s at 48000 Hz keeps at most 24000 frames.
    if (end > 0)
        bytes = std::min(bytes, int((end - start) * format_.sampleRate) * frameBytes);
    const uint8_t* data = chunk->audio.samples;
    // Scaling goes into a copy, leaving the source's chunk as it was, and comes before the
    // conversion because ApplyVolume reads 16-bit samples.
    if (volume != 100) {
        scaled_.assign(data, data + bytes);
        ApplyVolume(scaled_, volume);
        data = scaled_.data();
    }
    if (format_.kind != SampleKind::Int16) {
        ConvertSamples(reinterpret_cast<const int16_t*>(data), size_t(bytes) / 2, format_.kind, converted_);
        data = converted_.data();
        bytes = int(converted_.size());
    }
    block = Block{start, data, bytes};
    return true;
}

} // namespace qzplayer
