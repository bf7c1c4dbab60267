// Sound to the default audio device through Qt Multimedia, interleaved
// samples in a format the device takes. Made, used and destroyed on one
// thread (the player's sound thread), which pumps its own events while it
// writes.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

namespace qzplayer {

// How one sample is stored: unsigned 8-bit, signed 16- or 32-bit, or a
// 32-bit float from -1 to 1.
enum class SampleKind { UInt8, Int16, Int32, Float };

struct SoundFormat {
    int sampleRate = 0;
    int channels = 0;
    SampleKind kind = SampleKind::Int16;

    bool Valid() const { return sampleRate > 0 && channels > 0; }
    int BytesPerSample() const;
    int BytesPerFrame() const { return BytesPerSample() * channels; }
    bool operator==(const SoundFormat&) const = default;
};

// What a sound device takes: the format it prefers (invalid when it names
// none) and whether it takes a given one.
struct DeviceFormats {
    SoundFormat preferred;
    std::function<bool(const SoundFormat&)> takes;
};

// The format in which sound of a rate and channel count goes to the device:
// as it is, in 16-bit samples, when the device takes that; else 16-bit at
// the device's preferred rate, or channel count, or both; else the device's
// preferred format. Invalid when the device takes none of these.
SoundFormat ChooseSoundFormat(int sampleRate, int channels, const DeviceFormats& device);

class SoundOutput {
public:
    // An output in the format ChooseSoundFormat picks for the default device.
    // Null when there is no audio device, it takes none of those formats or
    // the output does not start.
    static std::unique_ptr<SoundOutput> Open(int sampleRate, int channels);
    virtual ~SoundOutput() = default;

    // The format the output plays; Write takes samples in it.
    virtual const SoundFormat& Format() const = 0;

    // Writes what it can until all is written or interrupted() holds;
    // answers the bytes written, -1 when the device failed.
    virtual int Write(const uint8_t* data, int bytes, const std::function<bool()>& interrupted) = 0;
    // Seconds written and not yet heard.
    virtual double Buffered() = 0;
    virtual void Suspend() = 0;
    virtual void Resume() = 0;
    // Answers the thread's own events (the output's timers).
    virtual void Pump() = 0;
};

} // namespace qzplayer
