// The player: a play of its sources runs on two threads, one for the
// pictures and one for the sound, started by Play or a seek and joined by
// Stop; pausing keeps them waiting. The sound clocks the pictures (PlayClock).
#pragma once
#include "PlayClock.h"
#include "PlayerTestHooks.h"
#include "PlayerView.h"

#include <QThread>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qzplayer {

class FrameTap;

} // namespace qzplayer

struct VPPlayer_ {
public:
    VPPlayer_();
    ~VPPlayer_();
    VPPlayer_(const VPPlayer_&) = delete;
    VPPlayer_& operator=(const VPPlayer_&) = delete;

    void SetSource(VideoDecoder* video, AudioDecoder* audio);
    void SetPlayTime(double start, double length);
    void Play();
    void Stop();
    void Pause();
    void Resume();
    void Seek(double time, bool wait);
    void Forward(bool wait);
    void Update();
    void SetCallback(HWND window);
    double PlayedTime() const;
    int SetVolume(int volume);
    double MovieLength() const;
    bool Playing() const { return running_ && !paused_ && !ended_; }

    VPView_* CreateView(HWND parent, const RECT* rect, const VPViewSize* size, int displayMode);
    bool HasView(const VPView_* view) const;
    void DestroyView(VPView_* view);

    int Presentations(VPPresentation* out, int capacity);
    VPPlayStats Stats() const;

private:
    // The end of the range (seconds of the source); 0 when unknown.
    double RangeEnd() const;
    double FrameRate() const;
    int FrameAt(double seconds) const;
    void Start(double at, bool paused);
    void Join();
    void PictureLoop(double at);
    void SoundLoop(double at);
    // Waits until the clock reaches t (false when the play is told to end
    // or pauses first); posts ticks meanwhile.
    bool WaitForClock(double t);
    void TickIfDue();
    // Shows source frame n through every view; false past the source's end.
    // While playing (deadline set), a picture made too late for the clock
    // is dropped instead.
    bool ShowFrame(int n, double deadline = -1);
    // Without a running play: shows frame n on the calling thread.
    void ShowNow(int n);
    void Notify(WPARAM what);
    void Record(int kind, double mediaTime);

    VideoDecoder* video_ = nullptr;
    AudioDecoder* audio_ = nullptr;
    std::unique_ptr<qzplayer::FrameTap> tap_;
    double start_ = 0, length_ = 0;
    double position_ = 0;  // where the next play starts
    int shownFrame_ = -1;  // source frame last shown

    mutable std::mutex viewsLock_;
    std::vector<VPView_*> views_;

    qzplayer::PlayClock clock_;
    std::atomic<bool> running_{false};  // threads exist
    std::atomic<bool> paused_{false};
    std::atomic<bool> quit_{false};
    std::atomic<bool> pictureDone_{false}, soundDone_{false};
    std::atomic<bool> ended_{false};
    std::atomic<bool> preroll_{false};  // the first picture of a play is being made
    std::atomic<int> volume_{100};
    std::thread picture_;
    QThread* sound_ = nullptr;
    std::chrono::steady_clock::time_point lastTick_;

    std::mutex requestLock_;
    std::condition_variable requestCv_;
    int steps_ = 0;
    bool update_ = false;
    int firstShown_ = 0;  // raised each time a play shows its first picture

    std::mutex postLock_;  // a notification is posted only while holding it
    HWND callback_ = nullptr;
    bool posting_ = false;

    mutable std::mutex recordLock_;
    std::vector<VPPresentation> presentations_;
    qzplayer::FrameCounters counters_;
    std::atomic<int> soundDevice_{0};
};
