// Animators: frame strips that cycle and cross-fades between a control's
// normal and hot look, stepped by one shared background thread every 50 ms.
// The thread never paints: after a step that changed something it posts
// WM_SKINANIMATOR_TICK to the application window, where the changed
// controls are invalidated. The thread starts with the first animation and
// ends by itself after 8 s without a running animation.
#pragma once
#include "Messages.h"

#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <functional>

class TSkinItemState;

using vcl::WM_SKINANIMATOR_CHANGED;
using vcl::WM_SKINANIMATOR_TICK;

// The GUI side, a hook on the application window: WM_SKINANIMATOR_TICK
// delivers pending changes, WM_SKINANIMATOR_CHANGED the change of the
// animator in wParam. Installed with the first animator that registers.
void HandleSkinAnimatorMessage(uint32_t msg, uintptr_t wParam);

class TSkinAnimator {
public:
    TSkinAnimator(QWidget* control, std::function<void(TSkinAnimator*)> onChange, bool active);
    virtual ~TSkinAnimator();
    TSkinAnimator(const TSkinAnimator&) = delete;
    TSkinAnimator& operator=(const TSkinAnimator&) = delete;

    QPointer<QWidget> Control;
    std::function<void(TSkinAnimator*)> OnChange;

    bool Active() const { return active_; }
    void SetActive(bool active);
    bool Registered() const { return registered_; }
    bool Animating() const { return animating_; }
    bool Pending() const { return pending_; }

    // GUI thread: delivers a pending change.
    virtual void Changed();
    // Animator thread: advances by the clock.
    virtual void Tick(uint32_t now) = 0;
    virtual void Reset() { animating_ = false; }

protected:
    void Register();
    void Unregister();
    void SignalChange();

    bool active_ = false;
    std::atomic<bool> registered_{false};
    std::atomic<bool> animating_{false};
    std::atomic<bool> pending_{false};
};

class TSkinFrameAnimator : public TSkinAnimator {
public:
    using TSkinAnimator::TSkinAnimator;

    int Frame() const { return frame_; }
    int FrameCount() const { return frameCount_; }
    int FrameDelay() const { return frameDelay_; }
    void SetState(TSkinItemState* state);
    void SetFrame(int index);
    void Tick(uint32_t now) override;
    void Reset() override;

private:
    std::atomic<int> frame_{0};
    std::atomic<int> frameCount_{1};
    std::atomic<int> frameDelay_{10};
    std::atomic<uint32_t> lastTick_{0};
};

// Invalidates its control for every change.
class TControlSkinFrameAnimator : public TSkinFrameAnimator {
public:
    TControlSkinFrameAnimator(QWidget* control, bool active) : TSkinFrameAnimator(control, {}, active) {}
    void Changed() override;
};

class TSkinFadeAnimator : public TSkinAnimator {
public:
    using TSkinAnimator::TSkinAnimator;

    int FadeInSteps = 4, FadeInInterval = 15, FadeOutSteps = 10, FadeOutInterval = 15;

    void SetControlState(bool enabled, bool hot, bool down, bool focused);
    void SetState(bool hot, bool down, bool focused);
    void FadeIn();
    void FadeOut();
    void Start();
    void Stop();
    void SetStep(int step);
    int Step() const { return step_; }
    int StepCount() const { return stepCount_; }
    bool Hot() const { return hot_; }
    // MulDiv(step + 1, 255, step count).
    int Alpha() const;
    void Tick(uint32_t now) override;

    // Painting: the painter to paint the control's look with (an off-screen
    // picture of the rectangle), or none when a blended frame was drawn onto
    // the target and the control must not paint. EndPaint composes the new
    // look, blended with the old one while a fade runs, over the target.
    QPainter* BeginPaint(QPainter& target, const QRect& rect);
    bool EndPaint(bool draw);

private:
    QImage Blend(const QImage& from, const QImage& to, int alpha) const;
    QImage& LookPicture(bool hot) { return hot ? hotPicture_ : normalPicture_; }

    std::atomic<int> step_{0}, stepCount_{0}, stepInterval_{0};
    std::atomic<uint32_t> lastTick_{0};
    bool lastEnabled_ = false, lastDown_ = false, lastFocused_ = false;
    std::atomic<bool> hot_{false};
    bool paintedHot_ = false, needFullPaint_ = true, paintedOffscreen_ = false, fadingOut_ = false;
    QPainter* target_ = nullptr;
    QRect targetRect_;
    QImage hotPicture_, normalPicture_;
    std::unique_ptr<QPainter> offscreen_;
};

class TControlSkinFadeAnimator : public TSkinFadeAnimator {
public:
    TControlSkinFadeAnimator(QWidget* control, bool active) : TSkinFadeAnimator(control, {}, active) {}
    void Changed() override;
};

// The thread: exists while animations run (and up to 8 s after).
bool AnimatorThreadRunning();
// How many animators are registered with the thread.
int RegisteredAnimatorCount();
// Ends the thread (program end).
void FreeAnimatorThread();
