// Sound to the default audio device through Qt Multimedia, 16-bit
// interleaved samples. Made, used and destroyed on one thread (the player's
// sound thread), which pumps its own events while it writes.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

namespace qzplayer {

class SoundOutput {
public:
    // Null when there is no audio device, the device refuses the format or
    // the output does not start.
    static std::unique_ptr<SoundOutput> Open(int sampleRate, int channels);
    virtual ~SoundOutput() = default;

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
