/*
 * Passes the control's state to its animator before asking for a painter; when none comes back,
 * the caller's paint function is skipped.
 */
#include "ControlFade.h"

void ControlFade::Paint(QWidget* control, QPainter& target, bool enabled, bool hot, bool down, bool focused,
                        const std::function<void(QPainter&)>& paint)
{
    if (!animator_)
        animator_ = std::make_unique<TControlSkinFadeAnimator>(control, true);
    animator_->SetControlState(enabled, hot, down, focused);
    QPainter* p = animator_->BeginPaint(target, control->rect());
    if (!p)
        return;
    paint(*p);
    animator_->EndPaint(true);
}
