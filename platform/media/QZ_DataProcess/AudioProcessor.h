// The audio chain: a sound source's blocks resampled to a wanted rate and
// channel count as 16-bit samples, at a volume. Channels whose speakers the
// blocks tell are mixed to the wanted ones by their places; channels of no
// known place, and any layout the resampler cannot mix, sound evenly in every
// wanted channel. Sound that cannot be converted raises kSourceFailedFlag
// in the information record and ends.
#pragma once
#include "MediaTypes.h"

#include <atomic>
#include <vector>

struct SwrContext;
struct AVChannelLayout;

namespace dataprocess {

class AudioProcessor final : public AudioDecoder {
public:
    AudioProcessor(AudioDecoder* source, int sampleRate, int channels);
    ~AudioProcessor() override;

    void Close() override;
    int Open(int, int, int) override { return 1; }
    double Seek(double seconds) override;
    MediaFrame* GetChunk() override;
    double GetPos() override { return pos_; }
    QZAudioInfo* GetAudioInfo() override { return &info_; }
    void* Reserved7() override { return nullptr; }

    void SetVolume(int percent) { volume_ = percent; }

private:
    bool Configure(const MediaFrame& in);
    // The resampler from `in` (over `channels` speakers as FFmpeg lays them
    // out) to the wanted format; false when it does not take them.
    bool OpenResampler(const MediaFrame& in, AVChannelLayout& channels, int format);
    int Convert(const MediaFrame* in);
    // Every channel of `in` evenly into one, as 16-bit samples in mixed_.
    void MixToOne(const MediaFrame& in, int samples);
    void ApplyVolume(int samples);
    MediaFrame* Failed();

    AudioDecoder* source_ = nullptr;
    QZAudioInfo info_{};
    std::atomic<int> volume_{100};
    SwrContext* swr_ = nullptr;
    bool configured_ = false;
    bool passThrough_ = false;  // the blocks come in the wanted format
    bool mixToOne_ = false;     // the channels are mixed evenly before resampling
    int inRate_ = 0, inChannels_ = 0, inBits_ = 0;
    uint64_t inSpeakers_ = 0;
    uint64_t outSpeakers_ = 0;
    std::vector<int16_t> mixed_;
    double pos_ = 0;
    bool flushed_ = false;
    bool ended_ = false;
    std::vector<uint8_t> buffer_;
    MediaFrame out_{};
};

} // namespace dataprocess
