/*
 * Plays a video and an audio source in step. One thread makes the pictures and hands them to the
 * views, another feeds the sound, and both go by clock_, which the sound re-anchors to what is
 * heard. Start launches the threads and Join ends them; what replaces a play, or shows a picture
 * without one, joins first, so that ShowFrame has one thread at a time. Pauses, steps and updates
 * reach the picture thread as flags and counts that it looks at between pictures.
 */
#include "Player.h"

#include "QZ_DataProcess.h"
#include "SoundFeed.h"
#include "SoundOutput.h"
#include "WinMessages.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qzplayer {

std::atomic<bool> gForceSilent{false};

namespace {

using Steady = std::chrono::steady_clock;
constexpr auto kTickEvery = std::chrono::milliseconds(200);
constexpr size_t kMaxPresentations = 200000;
// A picture that could not be handed over within this of its time is dropped.
constexpr double kLateLimit = 0.030;

// Bounds a wait to 0.5 to 5 ms: a long one is cut into slices, so that the calling loops soon look
// at quit_ and paused_ again.
void SleepFor(double seconds)
{
    seconds = std::clamp(seconds, 0.0005, 0.005);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

} // namespace

// The source as the views' processors see it: always at the frame the
// player shows, whose picture the player has already fetched.
class FrameTap final : public VideoDecoder {
public:
    explicit FrameTap(VideoDecoder* source) : source_(source) {}
    void Set(int n, MediaFrame* frame)
    {
        n_ = n;
        frame_ = frame;
    }
    void Close() override {}
    int Open(int, int, int) override { return 1; }
    int Reserved3(int, int, int) override { return 0; }
    QZVideoInfo* GetVideoInfo() override { return source_->GetVideoInfo(); }
    void* GetExtra() override { return source_->GetExtra(); }
    // Asked to move, the tap stays where it is and answers with its own frame, so that a view
    // cannot move the decoder the player steps: frame 50 at 25 a second gives 2.0.
    double Seek(double, int) override
    {
        const double fps = source_->GetVideoInfo()->frame_rate;
        return fps > 0 ? n_ / fps : 0.0;
    }
    int SeekFrame(int, int) override { return n_; }
    MediaFrame* GetFrame() override { return frame_; }
    int GetFrameNo() override { return n_; }
    int Step(int) override { return n_; }

private:
    VideoDecoder* source_;
    int n_ = 0;
    MediaFrame* frame_ = nullptr;
};

} // namespace qzplayer

using namespace qzplayer;

VPPlayer_::VPPlayer_() = default;

// The picture thread uses the views, so it is joined before they are deleted. The list is swapped
// out first, so that no lock is held meanwhile.
VPPlayer_::~VPPlayer_()
{
    Join();
    std::vector<VPView_*> views;
    {
        std::lock_guard<std::mutex> g(viewsLock_);
        views.swap(views_);
    }
    for (VPView_* v : views)
        delete v;
}

void VPPlayer_::SetSource(VideoDecoder* video, AudioDecoder* audio)
{
    Join();
    std::lock_guard<std::mutex> g(viewsLock_);
    // The views let go of the tap before it is destroyed.
    for (VPView_* v : views_)
        v->Attach(nullptr);
    tap_.reset();
    video_ = video;
    audio_ = audio;
    if (video_ && FrameRate() > 0) {
        tap_ = std::make_unique<FrameTap>(video_);
        for (VPView_* v : views_)
            v->Attach(tap_.get());
    }
    start_ = length_ = position_ = 0;
    shownFrame_ = -1;
    ended_ = false;
    clock_.Freeze(0);
}

void VPPlayer_::SetPlayTime(double start, double length)
{
    start_ = std::max(0.0, start);
    length_ = std::max(0.0, length);
    if (!running_) {
        position_ = start_;
        clock_.Freeze(start_);
    }
}

double VPPlayer_::MovieLength() const
{
    double length = 0;
    if (video_) {
        const QZVideoInfo* v = video_->GetVideoInfo();
        if (v && v->frame_rate > 0)
            length = v->total_frames / v->frame_rate;
    }
    if (audio_) {
        const QZAudioInfo* a = audio_->GetAudioInfo();
        if (a)
            length = std::max(length, a->length);
    }
    return length;
}

// The end in source time, cut to the movie: start 5 and length 10 in a movie of 12 seconds give
// 12, not 15. The callers take 0 as no known end.
double VPPlayer_::RangeEnd() const
{
    const double movie = MovieLength();
    double end = length_ > 0 ? start_ + length_ : movie;
    if (movie > 0)
        end = std::min(end, movie);
    return end;
}

double VPPlayer_::FrameRate() const
{
    const QZVideoInfo* v = video_ ? video_->GetVideoInfo() : nullptr;
    return v ? v->frame_rate : 0.0;
}

// The small addition makes up for rounding: 0.29 seconds at 100 frames a second multiplies to just
// under 29 and would be floored to 28.
int VPPlayer_::FrameAt(double seconds) const
{
    return int(std::floor(seconds * FrameRate() + 1e-3));
}

// Join stores the clock's time in position_ if a play was under way, so that play goes on from
// there; one that had ended begins again at start_.
void VPPlayer_::Play()
{
    Join();
    {
        std::lock_guard<std::mutex> g(recordLock_);
        presentations_.clear();
    }
    counters_.handed = counters_.shown = counters_.dropped = 0;
    if (!video_ && !audio_)
        return;
    Start(ended_ ? start_ : position_, false);
}

void VPPlayer_::Stop()
{
    Join();
    ended_ = false;
    position_ = start_;
    clock_.Freeze(start_);
}

void VPPlayer_::Pause()
{
    if (!running_ || paused_ || ended_)
        return;
    // Set before the clock stops: shownFirst looks at paused_ again after starting the clock, so
    // the clock ends up frozen whichever thread comes last.
    paused_ = true;
    clock_.Freeze();
    requestCv_.notify_all();
}

void VPPlayer_::Resume()
{
    if (!running_ || !paused_ || ended_)
        return;
    if (!preroll_)
        clock_.Run();  // else it starts with the first picture
    // Cleared once the clock runs, since an Anchor from the sound thread is ignored while it is
    // frozen.
    paused_ = false;
    requestCv_.notify_all();
}

// The time counts from start_ and is held within the range. A play under way is ended and started
// anew there, paused if it was; otherwise the picture is shown on the calling thread.
void VPPlayer_::Seek(double time, bool wait)
{
    const double end = RangeEnd();
    double at = start_ + std::max(0.0, time);
    if (end > start_)
        at = std::min(at, end);
    if (running_ && !ended_) {
        const bool paused = paused_;
        Join();
        int before;
        {
            std::lock_guard<std::mutex> g(requestLock_);
            before = firstShown_;
        }
        Start(at, paused);
        if (wait) {
            std::unique_lock<std::mutex> l(requestLock_);
            requestCv_.wait_for(l, std::chrono::seconds(5), [&] { return firstShown_ != before; });
        }
        return;
    }
    Join();
    ended_ = false;
    position_ = at;
    clock_.Freeze(at);
    if (video_)
        ShowNow(FrameAt(at));
}

void VPPlayer_::Forward(bool wait)
{
    if (running_ && !ended_) {
        if (!paused_)
            return;
        std::unique_lock<std::mutex> l(requestLock_);
        // With 4 counted and two steps queued the target is 7. PictureLoop counts a step even when
        // it had no picture to show, so a wait at the range's end does not hang on until its
        // timeout.
        const int target = firstShown_ + steps_ + 1;
        ++steps_;
        requestCv_.notify_all();
        if (wait)
            requestCv_.wait_for(l, std::chrono::seconds(5), [&] { return firstShown_ >= target; });
        return;
    }
    Join();
    ended_ = false;
    if (!video_ || FrameRate() <= 0)
        return;
    const int n = shownFrame_ >= 0 ? shownFrame_ + 1 : FrameAt(position_);
    const double end = RangeEnd();
    if (end > 0 && n / FrameRate() >= end)
        return;
    ShowNow(n);
    position_ = n / FrameRate();
    clock_.Freeze(position_);
}

void VPPlayer_::Update()
{
    if (running_ && !ended_) {
        std::lock_guard<std::mutex> g(requestLock_);
        update_ = true;
        requestCv_.notify_all();
        return;
    }
    Join();
    if (shownFrame_ < 0)
        return;
    std::lock_guard<std::mutex> g(viewsLock_);
    for (VPView_* v : views_)
        v->Present(shownFrame_);
}

void VPPlayer_::SetCallback(HWND window)
{
    std::lock_guard<std::mutex> g(postLock_);
    callback_ = window;
}

double VPPlayer_::PlayedTime() const
{
    const double range = std::max(0.0, RangeEnd() - start_);
    if (ended_)
        return range;
    return std::clamp(clock_.Now() - start_, 0.0, range);
}

int VPPlayer_::SetVolume(int volume)
{
    volume_ = std::clamp(volume, 0, 200);
    return volume_;
}

VPView_* VPPlayer_::CreateView(HWND parent, const RECT* rect, const VPViewSize* size, int displayMode)
{
    VPView_* view = VPView_::Create(parent, rect, size, displayMode, &counters_);
    if (!view)
        return nullptr;
    std::lock_guard<std::mutex> g(viewsLock_);
    if (tap_)
        view->Attach(tap_.get());
    views_.push_back(view);
    return view;
}

bool VPPlayer_::HasView(const VPView_* view) const
{
    std::lock_guard<std::mutex> g(viewsLock_);
    return view && std::find(views_.begin(), views_.end(), view) != views_.end();
}

// A pointer not in the list is ignored. The picture thread holds viewsLock_ while it renders, so
// once the view is off the list that thread no longer uses it.
void VPPlayer_::DestroyView(VPView_* view)
{
    {
        std::lock_guard<std::mutex> g(viewsLock_);
        auto it = std::find(views_.begin(), views_.end(), view);
        if (it == views_.end())
            return;
        views_.erase(it);
    }
    delete view;
}

int VPPlayer_::Presentations(VPPresentation* out, int capacity)
{
    std::lock_guard<std::mutex> g(recordLock_);
    const int n = int(presentations_.size());
    if (out && capacity > 0)
        std::copy_n(presentations_.begin(), std::min(n, capacity), out);
    return n;
}

VPPlayStats VPPlayer_::Stats() const
{
    return VPPlayStats{counters_.handed, counters_.shown, counters_.dropped, soundDevice_};
}

// ---- a play ----------------------------------------------------------------

void VPPlayer_::Start(double at, bool paused)
{
    // Called with both threads gone, as their flags are reset here. A part with no source counts
    // as done from the outset, so the other alone decides the end.
    quit_ = false;
    ended_ = false;
    pictureDone_ = !video_ || !tap_;
    soundDone_ = !audio_;
    paused_ = paused;
    {
        std::lock_guard<std::mutex> g(requestLock_);
        steps_ = 0;
        update_ = false;
    }
    // The clock starts once the first picture is ready (prerolled), so that
    // the time it takes to make it is not lost to the first pictures.
    clock_.Freeze(at);
    // SoundLoop holds its first block back until shownFirst clears this, so it is set before the
    // threads exist.
    preroll_ = true;
    lastTick_ = Steady::now();
    {
        std::lock_guard<std::mutex> g(postLock_);
        posting_ = true;
    }
    running_ = true;
    picture_ = std::thread([this, at] { PictureLoop(at); });
    if (audio_) {
        sound_ = QThread::create([this, at] { SoundLoop(at); });
        sound_->start();
    }
}

// Ends the play and waits for its threads, if there are any. It must not be called with viewsLock_
// or requestLock_ held, as the picture thread may need them to finish.
void VPPlayer_::Join()
{
    {
        // From here on nothing is posted; what was posted before can be
        // removed by the caller.
        std::lock_guard<std::mutex> g(postLock_);
        posting_ = false;
    }
    quit_ = true;
    requestCv_.notify_all();
    if (picture_.joinable())
        picture_.join();
    if (sound_) {
        sound_->wait();
        delete sound_;
        sound_ = nullptr;
    }
    if (running_ && !ended_)
        position_ = std::max(start_, clock_.Now());
    running_ = false;
    paused_ = false;
}

// Tested and posted under one lock, so that nothing can be posted after Join has cleared posting_.
void VPPlayer_::Notify(WPARAM what)
{
    std::lock_guard<std::mutex> g(postLock_);
    if (posting_ && callback_)
        PostMessage(callback_, WM_QZPLAYER_NOTIFY, what, 0);
}

void VPPlayer_::Record(int kind, double mediaTime)
{
    const int64_t wall =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Steady::now().time_since_epoch()).count();
    std::lock_guard<std::mutex> g(recordLock_);
    if (presentations_.size() < kMaxPresentations)
        presentations_.push_back(VPPresentation{kind, mediaTime, wall});
}

void VPPlayer_::TickIfDue()
{
    const auto now = Steady::now();
    if (now - lastTick_ >= kTickEvery) {
        lastTick_ = now;
        Notify(kPlayerNotifyTick);
    }
}

// False on a stop or pause: the picture is still to be shown, and PictureLoop comes back to it.
// The rest is worked out anew each turn, as the sound may move the clock.
bool VPPlayer_::WaitForClock(double t)
{
    for (;;) {
        if (quit_ || paused_)
            return false;
        const double d = t - clock_.Now();
        if (d <= 0)
            return true;
        TickIfDue();
        SleepFor(d);
    }
}

// False only when the decoder gives no frame; a picture dropped for lateness returns true, as the
// play goes on past it. A negative deadline means none.
bool VPPlayer_::ShowFrame(int n, double deadline)
{
    // A little ahead: decode on; else seek (from the key frame before).
    const int at = video_->GetFrameNo();
    // At 25 frames a second a gap of up to 25 is decoded through. Before the first picture it
    // seeks even if the number matches, since nothing has been fetched yet.
    if (n > at && n - at <= std::max(2, int(FrameRate())) && shownFrame_ >= 0)
        video_->Step(n - at);
    else if (n != at || shownFrame_ < 0)
        video_->SeekFrame(n, 1);
    MediaFrame* frame = video_->GetFrame();
    if (!frame)
        return false;
    tap_->Set(n, frame);
    shownFrame_ = n;
    // Held from Render to Hand, so that pictures[i] still belongs to views_[i].
    std::lock_guard<std::mutex> g(viewsLock_);
    std::vector<VPView_::Picture> pictures;
    pictures.reserve(views_.size());
    for (VPView_* v : views_)
        pictures.push_back(v->Render(n));
    if (deadline >= 0 && clock_.Now() > deadline) {
        ++counters_.dropped;
        return true;
    }
    for (size_t i = 0; i < views_.size(); ++i)
        views_[i]->Hand(std::move(pictures[i]));
    Record(kMediaFrameVideo, n / FrameRate());
    return true;
}

void VPPlayer_::ShowNow(int n)
{
    if (tap_ && n >= 0)
        ShowFrame(n);
}

// Shows the first picture without waiting, starts the clock with it, and times the following ones
// at n / fps on that clock, until the clock reaches the end or both sources are done.
void VPPlayer_::PictureLoop(double at)
{
    const double fps = FrameRate();
    const double end = RangeEnd();
    int n = pictureDone_ ? 0 : FrameAt(at);
    // The range's last picture (none without an end) is shown however late
    // it comes: it is the one that stays once the play has ended.
    const int last = end > 0 ? int(std::ceil(end * fps - 1e-6)) - 1 : -1;
    bool first = true;
    // Acts once in a play: starts the clock, releases the sound thread by clearing preroll_, and
    // wakes a waiting Seek. The clock goes first, as a frozen one would ignore the sound's
    // anchors.
    auto shownFirst = [&] {
        if (!first)
            return;
        first = false;
        if (!paused_) {
            clock_.Run(at);
            if (paused_)
                clock_.Freeze(at);  // paused meanwhile
        }
        lastTick_ = Steady::now();
        preroll_ = false;
        std::lock_guard<std::mutex> g(requestLock_);
        ++firstShown_;
        requestCv_.notify_all();
    };
    while (!quit_) {
        if (paused_ && !first) {
            std::unique_lock<std::mutex> l(requestLock_);
            if (update_) {
                update_ = false;
                l.unlock();
                std::lock_guard<std::mutex> g(viewsLock_);
                if (shownFrame_ >= 0)
                    for (VPView_* v : views_)
                        v->Present(shownFrame_);
            } else if (steps_ > 0) {
                --steps_;
                l.unlock();
                if (!pictureDone_ && (end <= 0 || n / fps < end) && ShowFrame(n)) {
                    clock_.Freeze(n / fps);
                    ++n;
                }
                l.lock();
                ++firstShown_;
                requestCv_.notify_all();
            } else {
                // quit_ and paused_ change without requestLock_, so a wake-up can slip in between
                // their check and this wait; the timeout makes up for it.
                requestCv_.wait_for(l, std::chrono::milliseconds(50));
            }
            continue;
        }
        if (!pictureDone_) {
            const double pts = n / fps;
            // At 25 frames a second an end of 10 seconds makes 249 the last frame, as 250 falls on
            // the end.
            if (end > 0 && pts >= end - 1e-6) {
                pictureDone_ = true;
            } else if (!first && clock_.Now() > pts + 1.0 / fps && n != last) {
                // Frame 50 at 25 a second is due at 2.00 and is skipped undecoded once the clock
                // is past 2.04.
                ++counters_.dropped;  // late: on to the picture of the time now
                ++n;
                continue;
            } else if (first || WaitForClock(pts)) {
                // The first and last pictures have no deadline; frame 50 at 25 a second may be
                // handed over until 2.03.
                if (ShowFrame(n, first || n == last ? -1 : pts + kLateLimit))
                    ++n;
                else
                    pictureDone_ = true;
                // Called even when no picture came, or the sound would go on waiting for the
                // preroll to end.
                shownFirst();
            }
        } else {
            shownFirst();
            if (!paused_)
                SleepFor(0.005);
        }
        if (paused_)
            continue;
        TickIfDue();
        const double now = clock_.Now();
        if ((end > 0 && now >= end) || (pictureDone_ && soundDone_)) {
            if (!pictureDone_ && n <= last)
                ShowFrame(last);  // the clock reached the end before the pictures did
            clock_.Freeze(end > 0 ? std::min(now, end) : now);
            // Set before the message goes out, so that its receiver finds the play ended.
            ended_ = true;
            Notify(kPlayerNotifyEnd);
            return;
        }
    }
}

void VPPlayer_::SoundLoop(double at)
{
    const QZAudioInfo info = *audio_->GetAudioInfo();
    const SoundFormat own{std::max(1, info.sample_rate), std::max(1, info.channels), SampleKind::Int16};
    const double end = RangeEnd();
    std::unique_ptr<SoundOutput> out;
    if (!gForceSilent)
        out = SoundOutput::Open(info.sample_rate, info.channels);
    // Sound the device does not take as it is is converted to what it takes;
    // played silently it is read as it is, for its times.
    auto feed = std::make_unique<SoundFeed>(audio_, out ? out->Format() : own);
    // A feed that cannot convert to the device's format costs the device: the source is then read
    // in its own format, in silence.
    if (!feed->Ready()) {
        out.reset();
        feed = std::make_unique<SoundFeed>(audio_, own);
    }
    soundDevice_ = out ? 1 : 0;
    feed->Seek(at);
    auto waitWhilePaused = [&] {
        if (!paused_)
            return;
        if (out)
            out->Suspend();
        while (paused_ && !quit_) {
            if (out)
                out->Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (out)
            out->Resume();
    };
    double writtenEnd = at;
    while (preroll_ && !quit_)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    while (!quit_) {
        waitWhilePaused();
        SoundFeed::Block block;
        if (!feed->Next(block, end, volume_))
            break;
        const double pts = block.start;
        if (out) {
            int done = 0;
            while (done < block.bytes && !quit_) {
                waitWhilePaused();
                const int n = out->Write(block.data + done, block.bytes - done,
                                         [this] { return quit_ || paused_; });
                if (n < 0) {
                    out.reset();  // the device failed: on in silence
                    soundDevice_ = 0;
                    break;
                }
                done += n;
                writtenEnd = pts + feed->Seconds(done);
                // Written up to 4.50 with 0.12 seconds still queued means 4.38 is being heard.
                const double heard = writtenEnd - out->Buffered();
                clock_.Anchor(heard);
                Record(kMediaFrameAudio, heard);
            }
            // A block during which the device failed falls through to the silent wait below.
            if (out)
                continue;
        }
        // Silent: the block counts as sounding when the clock reaches it; the
        // clock itself stands for what is heard.
        while (!quit_ && (paused_ || clock_.Now() < pts))
            SleepFor(pts - clock_.Now());
        if (!quit_)
            Record(kMediaFrameAudio, clock_.Now());
    }
    // What is queued still sounds, and still clocks the pictures.
    while (out && !quit_ && out->Buffered() > 0.002) {
        waitWhilePaused();
        out->Pump();
        const double heard = writtenEnd - out->Buffered();
        clock_.Anchor(heard);
        Record(kMediaFrameAudio, heard);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Set after the queue has drained, so that it does not end a play with sound still to be
    // heard.
    soundDone_ = true;
}
