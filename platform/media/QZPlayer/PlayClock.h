// The clock that times a play: a media time (seconds of the source) that
// runs with the steady clock from an anchor. The sound output re-anchors it
// to what is being heard; without sound it simply runs.
#pragma once
#include <chrono>
#include <mutex>

namespace qzplayer {

class PlayClock {
public:
    using Steady = std::chrono::steady_clock;

    double Now() const
    {
        std::lock_guard<std::mutex> g(lock_);
        return NowLocked();
    }
    // Stops at the given time, or where it is.
    void Freeze(double at)
    {
        std::lock_guard<std::mutex> g(lock_);
        running_ = false;
        media_ = at;
    }
    void Freeze()
    {
        std::lock_guard<std::mutex> g(lock_);
        media_ = NowLocked();
        running_ = false;
    }
    // Runs on from the time it shows (or from at).
    void Run()
    {
        std::lock_guard<std::mutex> g(lock_);
        media_ = NowLocked();
        wall_ = Steady::now();
        running_ = true;
    }
    void Run(double at)
    {
        std::lock_guard<std::mutex> g(lock_);
        media_ = at;
        wall_ = Steady::now();
        running_ = true;
    }
    // The sound's word on the time now; ignored while frozen.
    void Anchor(double heard)
    {
        std::lock_guard<std::mutex> g(lock_);
        if (!running_)
            return;
        media_ = heard;
        wall_ = Steady::now();
    }
    bool Running() const
    {
        std::lock_guard<std::mutex> g(lock_);
        return running_;
    }

private:
    double NowLocked() const
    {
        if (!running_)
            return media_;
        return media_ + std::chrono::duration<double>(Steady::now() - wall_).count();
    }

    mutable std::mutex lock_;
    double media_ = 0;
    Steady::time_point wall_ = Steady::now();
    bool running_ = false;
};

} // namespace qzplayer
