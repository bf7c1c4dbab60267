// The sound of a source as a sound device takes it: blocks in the device's
// format, cut at the end of the range, at the player's volume. A source of
// another rate or channel count goes through the effect chain's resampler
// first; 16-bit samples become the device's kind of sample last.
#pragma once
#include "MediaTypes.h"
#include "SoundOutput.h"

#include <vector>

namespace qzplayer {

class SoundFeed {
public:
    struct Block {
        double start = 0;  // seconds of the source
        const uint8_t* data = nullptr;
        int bytes = 0;
    };

    // Reads `source` (16-bit blocks), which stays the caller's.
    SoundFeed(AudioDecoder* source, const SoundFormat& format);
    ~SoundFeed();
    SoundFeed(const SoundFeed&) = delete;
    SoundFeed& operator=(const SoundFeed&) = delete;

    // False when the source cannot be brought to the format.
    bool Ready() const { return input_ != nullptr; }
    const SoundFormat& Format() const { return format_; }
    // How long `bytes` of the format sound.
    double Seconds(int bytes) const;

    void Seek(double seconds);
    // The next block; nothing of it lies at or past `end` seconds (0: no
    // end). Volume in percent. False when the sound has ended.
    bool Next(Block& block, double end, int volume);

private:
    AudioDecoder* input_ = nullptr;      // the source, or the resampler over it
    AudioDecoder* resampler_ = nullptr;  // owned
    SoundFormat format_;
    std::vector<uint8_t> scaled_;
    std::vector<uint8_t> converted_;
};

// 16-bit samples as samples of another kind, into `out` (resized).
void ConvertSamples(const int16_t* samples, size_t count, SampleKind kind, std::vector<uint8_t>& out);

} // namespace qzplayer
