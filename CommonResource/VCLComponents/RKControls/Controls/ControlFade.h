// The fade between a control's normal and hot look that the buttons, check
// boxes and radio buttons share: the control paints its look through it,
// and while the mouse comes or goes the two looks are blended step by step
// (four steps in, ten out; the skin animator's thread drives them).
#pragma once
#include "SkinAnimator.h"

#include <functional>
#include <memory>

class ControlFade {
public:
    // Tells the fade the control's state (a change of anything but hot
    // stops a running fade) and paints the look through it; `paint` does
    // not run when a blended step was drawn instead. The animator is made
    // by the first paint.
    void Paint(QWidget* control, QPainter& target, bool enabled, bool hot, bool down, bool focused,
               const std::function<void(QPainter&)>& paint);
    void Stop()
    {
        if (animator_)
            animator_->Stop();
    }
    // The control's look changed (a new skin part): the fade, whose pictures
    // show the old look, ends and the new look shows at once.
    void LookChanged(QWidget* control)
    {
        Stop();
        control->update();
    }
    bool Running() const { return animator_ && animator_->Animating(); }
    TSkinFadeAnimator* Animator() const { return animator_.get(); }

private:
    std::unique_ptr<TControlSkinFadeAnimator> animator_;
};
