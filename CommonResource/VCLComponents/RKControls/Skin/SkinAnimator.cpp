/*
 * Steps frame strips and fades on one worker thread and hands the resulting repaints to the GUI
 * thread. An animator that starts while active registers itself, which puts it on the shared list
 * and starts or wakes the thread. Each pass calls Tick on the listed animators that are running; a
 * step marks both the animator and the thread object as pending, a message goes to the application
 * window, and its hook calls Changed on the listed animators. listLock_ guards the list and mutex_
 * the run flags, and the two are not held together.
 */
#include "SkinAnimator.h"

#include "SkinModel.h"

#include "Application.h"
#include "Services.h"
#include "WinMessages.h"

#include <QCoreApplication>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

namespace {

constexpr auto kStep = std::chrono::milliseconds(50);
constexpr auto kIdleEnd = std::chrono::milliseconds(8000);

uint32_t SkinTickCount() { return vcl::GetTickCount32(); }

// The application window, taken on the GUI thread when the first animator
// registers; the thread only posts to it.
std::atomic<HWND> gAppWindow{nullptr};

// The hook on the application window; made once on the GUI thread and
// kept until the program ends, so the thread never touches the hook list.
void InstallHook()
{
    // The window handle is read again at every call, while the hook is made only as long as hook
    // is 0. Register calls this before the animator enters the list, so the handle is stored
    // before the thread can step that animator.
    static int hook = 0;
    gAppWindow = vcl::Application().Handle();
    if (hook == 0)
        hook = vcl::Application().HookMainWindow([](vcl::Message& m) {
            if (m.msg == WM_SKINANIMATOR_TICK || m.msg == WM_SKINANIMATOR_CHANGED)
                HandleSkinAnimatorMessage(m.msg, m.wParam);
            return false;
        });
}

void PostTick()
{
    if (HWND wnd = gAppWindow.load())
        PostMessage(wnd, WM_SKINANIMATOR_TICK, 0, 0);
}

// The animator thread and its list. The list is read by a whole tick pass
// and by the delivery of changes; it is changed only on the GUI thread.
class TSkinAnimatorThread {
public:
    // Destroying a std::thread that is still joinable terminates the program, so it has to be
    // stopped and joined first.
    ~TSkinAnimatorThread() { Shutdown(); }

    void Add(TSkinAnimator* a)
    {
        {
            std::unique_lock lock(listLock_);
            // Duplicates are not checked here; Register relies on registered_ to add an animator
            // once.
            list_.push_back(a);
        }
        Wake();
    }

    void Remove(TSkinAnimator* a)
    {
        std::unique_lock lock(listLock_);  // waits for a running tick pass
        list_.erase(std::remove(list_.begin(), list_.end(), a), list_.end());
    }

    bool Contains(TSkinAnimator* a)
    {
        std::shared_lock lock(listLock_);
        return std::find(list_.begin(), list_.end(), a) != list_.end();
    }

    int Count()
    {
        std::shared_lock lock(listLock_);
        return int(list_.size());
    }

    void SetPending() { pending_ = true; }

    // Starts the thread when it is not running, else wakes it.
    void Wake()
    {
        {
            std::lock_guard lock(mutex_);
            wake_ = true;
            if (!running_) {
                // Joining under mutex_ cannot deadlock: Run clears running_ while it holds the
                // mutex and needs no lock after releasing it. The join is required because
                // assigning to a joinable std::thread terminates the program.
                if (thread_.joinable())
                    thread_.join();  // it has left its loop already
                running_ = true;
                // Clearing the flag lets the thread start again after a Shutdown.
                stop_ = false;
                thread_ = std::thread([this] { Run(); });
            }
        }
        cv_.notify_all();
    }

    bool Running()
    {
        std::lock_guard lock(mutex_);
        return running_;
    }

    void Shutdown()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        cv_.notify_all();
        // Joined without mutex_, because Run has to take that mutex again before it can see stop_
        // and leave.
        if (thread_.joinable())
            thread_.join();
        std::lock_guard lock(mutex_);
        running_ = false;
    }

    // GUI thread: every animator with a pending change delivers it. No lock
    // is held while they run, so a delivery may register or unregister.
    void DispatchChanges()
    {
        // The flag is cleared before the list is copied, so a change signalled during the
        // deliveries sets it again and gets a pass of its own.
        if (!pending_.exchange(false))
            return;
        std::vector<TSkinAnimator*> snapshot;
        {
            std::shared_lock lock(listLock_);
            snapshot = list_;
        }
        for (TSkinAnimator* a : snapshot) {
            // An earlier delivery in this loop may have unregistered or destroyed this animator,
            // so the pointer is looked up again before it is used.
            if (Contains(a))
                a->Changed();
        }
    }

private:
    bool TickAll()
    {
        // The shared lock is held for the whole pass, so a Tick must not register or unregister:
        // that needs the exclusive lock and would block forever.
        std::shared_lock lock(listLock_);
        bool any = false;
        const uint32_t now = SkinTickCount();
        for (TSkinAnimator* a : list_) {
            if (a->Animating()) {
                any = true;
                a->Tick(now);
            }
        }
        return any;
    }

    void Run()
    {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            lock.unlock();
            const bool any = TickAll();
            // any is set before Tick runs, so the pass in which the last fade ends still posts its
            // final change.
            if (any && pending_)
                PostTick();
            lock.lock();
            if (stop_)
                break;
            if (any) {
                // Only stop_ cuts this wait short. An animator added meanwhile is first stepped in
                // the next pass, and intervals below 50 ms advance one step per pass.
                cv_.wait_for(lock, kStep, [this] { return stop_; });
                continue;
            }
            // Nothing animates: wait for a start; end after the idle time.
            wake_ = false;
            // A false result means the idle time ran out. running_ is cleared under mutex_, so the
            // next Wake sees it and starts a new thread.
            if (!cv_.wait_for(lock, kIdleEnd, [this] { return wake_ || stop_; })) {
                running_ = false;
                return;
            }
        }
        running_ = false;
    }

    std::shared_mutex listLock_;
    std::vector<TSkinAnimator*> list_;
    std::atomic<bool> pending_{false};
    std::mutex mutex_;
    std::condition_variable cv_;
    std::thread thread_;
    bool running_ = false, stop_ = false, wake_ = false;
};

TSkinAnimatorThread& Thread()
{
    static TSkinAnimatorThread thread;
    return thread;
}

} // namespace


void HandleSkinAnimatorMessage(uint32_t msg, uintptr_t wParam)
{
    // For a single change wParam is a pointer that may be stale by now; it is compared with the
    // list first and dereferenced only when found.
    if (msg == WM_SKINANIMATOR_TICK)
        Thread().DispatchChanges();
    else if (msg == WM_SKINANIMATOR_CHANGED && wParam && Thread().Contains(reinterpret_cast<TSkinAnimator*>(wParam)))
        reinterpret_cast<TSkinAnimator*>(wParam)->Changed();
}

bool AnimatorThreadRunning() { return Thread().Running(); }
int RegisteredAnimatorCount() { return Thread().Count(); }
void FreeAnimatorThread() { Thread().Shutdown(); }

// ---- base ----

TSkinAnimator::TSkinAnimator(QWidget* control, std::function<void(TSkinAnimator*)> onChange, bool active)
    : Control(control), OnChange(std::move(onChange)), active_(active)
{
}

TSkinAnimator::~TSkinAnimator()
{
    Unregister();
}

void TSkinAnimator::SetActive(bool active)
{
    // Switching on while nothing animates registers nothing; the next SetState or Start does it.
    // Switching off leaves animating_ alone, so switching on again resumes the animation.
    if (active == active_)
        return;
    active_ = active;
    if (active)
        Register();
    else
        Unregister();
}

void TSkinAnimator::Register()
{
    if (!animating_)
        return;
    if (!registered_) {
        InstallHook();
        // Set before Add, since the thread may tick this animator at once: with the flag still
        // false, SignalChange would run Changed on the animator thread. Unregister uses the
        // reverse order for the same reason.
        registered_ = true;
        Thread().Add(this);
    } else {
        Thread().Wake();
    }
}

void TSkinAnimator::Unregister()
{
    if (!registered_)
        return;
    Thread().Remove(this);
    registered_ = false;
}

void TSkinAnimator::SignalChange()
{
    if (!animating_)
        return;
    // A registered animator leaves delivery to the GUI thread by way of the tick message; an
    // unregistered one delivers immediately on the calling thread.
    pending_ = true;
    if (registered_)
        Thread().SetPending();
    else
        Changed();
}

void TSkinAnimator::Changed()
{
    // The flag is cleared after the handler returns, so the handler still sees Pending() as true.
    // Without a handler the change is simply dropped.
    if (pending_ && OnChange)
        OnChange(this);
    pending_ = false;
}

// ---- frames ----

void TSkinFrameAnimator::SetState(TSkinItemState* state)
{
    if (state) {
        frameCount_ = state->Animation.FrameCount;
        frameDelay_ = state->Animation.FrameDelay;
        animating_ = frameCount_ > 1;
        // A shorter strip can leave the old index out of range: frame 5 with a new count of 4 goes
        // back to 0.
        if (animating_ && frame_ >= frameCount_)
            frame_ = 0;
        if (active_)
            Register();
    } else {
        animating_ = false;
        frame_ = 0;
        frameCount_ = 1;
    }
}

void TSkinFrameAnimator::SetFrame(int index)
{
    if (index != frame_ && index >= 0 && index < frameCount_) {
        frame_ = index;
        SignalChange();
    }
}

void TSkinFrameAnimator::Tick(uint32_t now)
{
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
    // gives 32 ms. A late pass advances one frame and does not catch up.
    if (!animating_ || now - lastTick_ < uint32_t(frameDelay_))
        return;
    lastTick_ = now;
    SetFrame(frame_ + 1 < frameCount_ ? frame_ + 1 : 0);
}

void TSkinFrameAnimator::Reset()
{
    animating_ = false;
    pending_ = false;
    frame_ = 0;
}

void TControlSkinFrameAnimator::Changed()
{
    // Control is a QPointer, so it reads as null once the widget is destroyed and the base
    // delivery is used.
    if (Control && pending_)
        Control->update();
    else
        TSkinAnimator::Changed();
}

// ---- fades ----

void TSkinFadeAnimator::SetControlState(bool enabled, bool hot, bool down, bool focused)
{
    // Only a change of hot alone fades; any other change ends the fade so that the new look
    // appears directly. hot_ keeps its value in that case, and the next call with the same three
    // flags compares against it.
    if (enabled != lastEnabled_ || down != lastDown_ || focused != lastFocused_)
        Stop();
    else if (hot)
        FadeIn();
    else
        FadeOut();
    lastEnabled_ = enabled;
    lastDown_ = down;
    lastFocused_ = focused;
}

void TSkinFadeAnimator::SetState(bool hot, bool down, bool focused)
{
    SetControlState(lastEnabled_, hot, down, focused);
}

void TSkinFadeAnimator::FadeIn()
{
    if (hot_)
        return;
    // Cleared first, so a pass that begins while the step values are being replaced skips this
    // animator.
    animating_ = false;
    pending_ = false;
    stepCount_ = FadeInSteps;
    stepInterval_ = FadeInInterval;
    hot_ = true;
    fadingOut_ = false;
    Start();
}

void TSkinFadeAnimator::FadeOut()
{
    if (!hot_)
        return;
    animating_ = false;
    pending_ = false;
    stepCount_ = FadeOutSteps;
    stepInterval_ = FadeOutInterval;
    hot_ = false;
    fadingOut_ = true;
    Start();
}

void TSkinFadeAnimator::Start()
{
    // A fade reversed halfway starts again at step 0 from the full old look, not from the blend
    // last shown.
    step_ = 0;
    needFullPaint_ = true;
    pending_ = false;
    lastTick_ = SkinTickCount();
    animating_ = true;
    if (active_ && stepCount_ > 0)
        Register();
}

void TSkinFadeAnimator::Stop()
{
    if (!animating_)
        return;
    animating_ = false;
    step_ = 0;
    stepCount_ = 0;
    pending_ = false;
}

void TSkinFadeAnimator::SetStep(int step)
{
    if (step != step_ && step >= 0 && step < stepCount_) {
        step_ = step;
        SignalChange();
    }
}

int TSkinFadeAnimator::Alpha() const
{
    // Read once, because the animator thread may set stepCount_ to 0 between the test and the
    // division. Stopped fades give 255, the new look alone. With 4 steps the values are 64, 128,
    // 191 and 255.
    const int count = stepCount_;
    if (count <= 0)
        return 255;
    return int((int64_t(step_ + 1) * 255 * 2 + count) / (2 * count));
}

void TSkinFadeAnimator::Tick(uint32_t now)
{
    if (!animating_ || now - lastTick_ < uint32_t(stepInterval_))
        return;
    lastTick_ = now;
    if (step_ < stepCount_ - 1) {
        SetStep(step_ + 1);
        return;
    }
    // Stop clears pending_, so it has to come before the flag is set. SignalChange would not do
    // here, because it returns once animating_ is false.
    Stop();
    // The control is painted once more, live: its last blend does not stay.
    pending_ = true;
    if (registered_)
        Thread().SetPending();
}

QImage TSkinFadeAnimator::Blend(const QImage& from, const QImage& to, int alpha) const
{
    // A straight cross-fade of the two premultiplied pictures.
    if (from.size() != to.size() || from.format() != to.format() ||
        to.format() != QImage::Format_ARGB32_Premultiplied)
        return to;
    QImage out(to.size(), QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(to.devicePixelRatio());
    // The weights add up to 255, so no channel can overflow into its neighbour. With alpha 64,
    // channel values 200 and 100 give (200*191 + 100*64 + 127) / 255 = 175.
    const uint32_t a = uint32_t(std::clamp(alpha, 0, 255)), b = 255 - a;
    for (int y = 0; y < out.height(); ++y) {
        const QRgb* f = reinterpret_cast<const QRgb*>(from.constScanLine(y));
        const QRgb* t = reinterpret_cast<const QRgb*>(to.constScanLine(y));
        QRgb* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            uint32_t px = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const uint32_t v = (((f[x] >> shift) & 0xFF) * b + ((t[x] >> shift) & 0xFF) * a + 127) / 255;
                px |= v << shift;
            }
            o[x] = px;
        }
    }
    return out;
}

QPainter* TSkinFadeAnimator::BeginPaint(QPainter& target, const QRect& rect)
{
    target_ = &target;
    targetRect_ = rect;
    offscreen_.reset();
    // A look is rendered afresh when it changed since the last EndPaint, when a start asked for
    // it, or when no fade runs. hot_ must stay the same until EndPaint, which picks the picture by
    // it again.
    const bool full = hot_ != paintedHot_ || needFullPaint_ || !animating_;
    if (full) {
        const qreal dpr = target.device() ? target.device()->devicePixelRatioF() : 1.0;
        QImage& picture = LookPicture(hot_);
        picture = QImage(rect.size() * dpr, QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(dpr);
        picture.fill(Qt::transparent);
        offscreen_ = std::make_unique<QPainter>(&picture);
        offscreen_->setFont(target.font());
        // Shifted so that the control can paint in its own coordinates although the picture starts
        // at 0,0.
        offscreen_->translate(-rect.topLeft());
        paintedOffscreen_ = true;
        return offscreen_.get();
    }
    // Later steps of a fade reuse both stored pictures. Clearing target_ makes EndPaint draw
    // nothing and return false.
    if (animating_ && !hotPicture_.isNull() && !normalPicture_.isNull()) {
        const QImage& from = fadingOut_ ? hotPicture_ : normalPicture_;
        const QImage& to = fadingOut_ ? normalPicture_ : hotPicture_;
        target.drawImage(rect, Blend(from, to, Alpha()));
        target_ = nullptr;
        return nullptr;
    }
    // One of the looks has never been painted, so there is nothing to blend and the control paints
    // straight onto the target. EndPaint then adds nothing, because paintedOffscreen_ is false.
    return &target;
}

bool TSkinFadeAnimator::EndPaint(bool draw)
{
    // The painter must be finished before the picture it painted on is drawn or blended.
    offscreen_.reset();
    const bool hadTarget = target_ != nullptr;
    if (target_ && draw && paintedOffscreen_) {
        const QImage& now = LookPicture(hot_);
        // A difference means this is the first paint since the look changed, so the old look is
        // mixed in at the current step.
        if (hot_ == paintedHot_) {
            target_->drawImage(targetRect_, now);
        } else {
            const QImage& old = fadingOut_ ? hotPicture_ : normalPicture_;
            target_->drawImage(targetRect_, Blend(old, now, Alpha()));
        }
    }
    needFullPaint_ = false;
    paintedHot_ = hot_;
    paintedOffscreen_ = false;
    target_ = nullptr;
    return hadTarget;
}

void TControlSkinFadeAnimator::Changed()
{
    if (Control && pending_)
        Control->update();
}
