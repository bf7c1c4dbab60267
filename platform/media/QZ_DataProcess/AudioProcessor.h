// The audio chain: a sound source's blocks resampled to a wanted rate and
// channel count as 16-bit samples, at a volume.
#pragma once
#include "MediaTypes.h"

#include <atomic>
#include <vector>

struct SwrContext;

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
    int Convert(const MediaFrame* in);
    void ApplyVolume(int samples);

    AudioDecoder* source_ = nullptr;
    QZAudioInfo info_{};
    std::atomic<int> volume_{100};
    SwrContext* swr_ = nullptr;
    int inRate_ = 0, inChannels_ = 0, inBits_ = 0;
    double pos_ = 0;
    bool flushed_ = false;
    bool ended_ = false;
    std::vector<uint8_t> buffer_;
    MediaFrame out_{};
};

} // namespace dataprocess
