/*
 * Maps values between Min and Max to pixels and back, and turns mouse drags and keys into changes
 * of the position and of a cut range. PartRect turns a value into the rectangle that Paint draws
 * and that Over tests against the mouse; ThumbValueAt and MarkerValueAt do the reverse for drags.
 * The setters guard the range rules, raise the "changing" events while a value moves and repaint,
 * whereas OnChange and OnCutRangeChange wait for the release in MouseUp or the end of a key step.
 * The skin item is looked up again on a new name or a skin change, and a part it lacks is neither
 * drawn nor hit.
 */
#include "RKTrackBar.h"

#include "ButtonHost.h"

#include "SkinDraw.h"
#include "SkinEngine.h"
#include "SkinRoutines.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

using namespace vcl;

namespace {

// Nearest integer of n / d, halves to even; d > 0.
int64_t RoundDiv(int64_t n, int64_t d)
{
    // The default rounding mode sends ties to the even neighbour: 5 / 2 gives 2 and 7 / 2 gives 4.
    return int64_t(std::nearbyint(double(n) / double(d)));
}

} // namespace

TRKVideoTrackBar::TRKVideoTrackBar(TComponent* owner) : TGraphicControl(owner)
{
    // Each event is published by the address of its member, so these std::function fields must
    // stay members of the control and not be moved elsewhere.
    vcl::PublishEvent(this, "OnChanging", &OnChanging);
    vcl::PublishEvent(this, "OnChange", &OnChange);
    vcl::PublishEvent(this, "OnTrackButtonDown", &OnTrackButtonDown);
    vcl::PublishEvent(this, "OnTrackButtonUp", &OnTrackButtonUp);
    vcl::PublishEvent(this, "OnCutButtonDown", &OnCutButtonDown);
    vcl::PublishEvent(this, "OnCutButtonUp", &OnCutButtonUp);
    vcl::PublishEvent(this, "OnCutRangeChanging", &OnCutRangeChanging);
    vcl::PublishEvent(this, "OnCutRangeChange", &OnCutRangeChange);
    vcl::PublishEvent(this, "OnDrawTick", &OnDrawTick);
    InstallAccessibleControls();
    SetBounds(0, 0, 360, 24);
    SetColor(clWindow);
    OnMessage(CM_SKINCHANGED, &TRKVideoTrackBar::OnSkinChanged);
    OnMessage(CM_MOUSELEAVE, &TRKVideoTrackBar::OnMouseLeft);
    OnMessage(WM_KEYDOWN, &TRKVideoTrackBar::OnKeyDown);
    // Paint draws a focus rectangle only while the control has the focus, so gaining or losing it
    // needs a repaint.
    SetHandler(WM_SETFOCUS, [this](Message&) { Invalidate(); });
    SetHandler(WM_KILLFOCUS, [this](Message&) { Invalidate(); });
    ReadSkin();
}

void TRKVideoTrackBar::SetSkinName(const QString& name)
{
    if (name == skinName_)
        return;
    skinName_ = name;
    ReadSkin();
}

void TRKVideoTrackBar::ReadSkin()
{
    // item_ is a plain pointer that is never deleted here. It has to be fetched again after every
    // skin change, which is why OnSkinChanged ends up here. An empty name leaves it null.
    item_ = skinName_.isEmpty() ? nullptr : SkinEngine().GetItem(skinName_.toStdU16String());
    Invalidate();
}

void TRKVideoTrackBar::OnSkinChanged(Message& m)
{
    Inherited(m);
    ReadSkin();
}

TSkinItemPart* TRKVideoTrackBar::Part(int index) const
{
    // Null both without a skin item and for a null part, so callers test one pointer before they
    // read its Position.
    return item_ ? item_->GetPartByIndex(index) : nullptr;
}

void TRKVideoTrackBar::SetPosition(int v)
{
    // With the slide limited to the cut range the second clamp narrows the first: in 0..100 with a
    // cut of 20..60, a request for 80 ends at 60. std::clamp needs its low bound not above its
    // high one, which the other setters ensure.
    v = std::clamp(v, min_, max_);
    if (cutRangeSlide_)
        v = std::clamp(v, cutStart_, cutEnd_);
    if (v == position_)
        return;
    // The value is stored before the event, so a handler that reads Position sees the new one. The
    // event also comes for moves made by code, not just by a drag.
    position_ = v;
    if (OnChanging)
        OnChanging(this);
    Invalidate();
}

void TRKVideoTrackBar::SetCutStartPos(int v)
{
    // The end limits the start, but a value below Min is ignored rather than clamped. With both
    // cut values still at 0, setting the start to 30 does nothing until the end has been raised,
    // so set the end first.
    v = std::min(v, cutEnd_);
    if (v < min_ || v == cutStart_)
        return;
    cutStart_ = v;
    // Moving a cut edge can push the position along when CutRangeSlide is on; OnChanging then
    // comes before OnCutRangeChanging.
    Reclamp();
    if (OnCutRangeChanging)
        OnCutRangeChanging(this, cpCutStart);
    Invalidate();
}

void TRKVideoTrackBar::SetCutEndPos(int v)
{
    // Mirror of the start: never below cutStart_, and a value above Max is dropped.
    v = std::max(v, cutStart_);
    if (v > max_ || v == cutEnd_)
        return;
    cutEnd_ = v;
    Reclamp();
    if (OnCutRangeChanging)
        OnCutRangeChanging(this, cpCutEnd);
    Invalidate();
}

// A new range pulls both cut values inside it (without events), so the
// cut range never lies outside the range.
void TRKVideoTrackBar::SetMin(int v)
{
    if (v > max_ || v == min_)
        return;
    min_ = v;
    // Raising both by the same bound keeps start <= end. This must precede Reclamp, whose clamp to
    // the cut range relies on that order.
    cutStart_ = std::max(cutStart_, v);
    cutEnd_ = std::max(cutEnd_, v);
    Reclamp();
    Invalidate();
}

void TRKVideoTrackBar::SetMax(int v)
{
    if (v < min_ || v == max_)
        return;
    max_ = v;
    cutEnd_ = std::min(cutEnd_, v);
    cutStart_ = std::min(cutStart_, v);
    Reclamp();
    Invalidate();
}

void TRKVideoTrackBar::SetCutRangeSlide(bool on)
{
    if (cutRangeSlide_ == on)
        return;
    cutRangeSlide_ = on;
    // Switching the limit on may move the position into the cut range and raise OnChanging;
    // switching it off moves nothing.
    Reclamp();
}

void TRKVideoTrackBar::SetTickStyle(TTrackTickStyle style)
{
    if (style == tickStyle_)
        return;
    tickStyle_ = style;
    Invalidate();
}

void TRKVideoTrackBar::SetTickStep(int step)
{
    // Zero and negative steps are ignored because EffectiveTickStep divides by this value.
    if (step > 0 && step != tickStep_) {
        tickStep_ = step;
        Invalidate();
    }
}

// The left edge travels over the width less the part and its insets. With a control 360 wide, a
// part 10 wide and insets of 5 and 5, that is 340 pixels; in a range of 0..100 the value 50 gives
// an offset of 170 and a left edge at 175. Without the part the rectangle is empty.
QRect TRKVideoTrackBar::PartRect(int partIndex, int value) const
{
    TSkinItemPart* part = Part(partIndex);
    if (!part)
        return {};
    const TSkinItemPos& pos = part->Position;
    const int64_t length = int64_t(Width()) - pos.Width - pos.X - pos.X2;
    const int64_t range = int64_t(max_) - min_;
    // An empty range or no room to move: the start.
    const int64_t offset = range > 0 && length > 0 ? RoundDiv((int64_t(value) - min_) * length, range) : 0;
    return QRect(int(offset + pos.X), pos.Y, pos.Width, pos.Height);
}

// Inverse of PartRect for the middle of the thumb. With the numbers given there, x = 180 less the
// inset 5 and half the width 5 is 170, and 170 * 100 / 340 is 50. Positions outside the control
// give the nearer end of the range.
int TRKVideoTrackBar::ThumbValueAt(int x) const
{
    if (x < 0)
        return min_;
    if (x > Width())
        return max_;
    const int64_t range = int64_t(max_) - min_;
    if (TSkinItemPart* thumb = Part(1)) {
        const TSkinItemPos& pos = thumb->Position;
        const int64_t length = int64_t(Width()) - pos.Width - pos.X - pos.X2;
        if (length <= 0)
            return min_;
        return int(std::clamp<int64_t>(RoundDiv((x - pos.X - pos.Width / 2) * range, length) + min_, min_, max_));
    }
    // Without a thumb part one pixel is left free at either end: x = 1 is Min and x = Width() - 1
    // is Max.
    const int64_t length = int64_t(Width()) - 2;
    if (length <= 0)
        return min_;
    return int(std::clamp<int64_t>(min_ + RoundDiv(int64_t(x - 1) * range, length), min_, max_));
}

// Inverse of PartRect for the left edge, not the middle as for the thumb: with the same numbers x
// = 175 gives 50. A dragged marker therefore keeps its left edge at the mouse.
int TRKVideoTrackBar::MarkerValueAt(int partIndex, int x) const
{
    if (x < 0)
        return min_;
    if (x > Width())
        return max_;
    TSkinItemPart* part = Part(partIndex);
    if (!part)
        return min_;
    const TSkinItemPos& pos = part->Position;
    const int64_t length = int64_t(Width()) - pos.Width - pos.X - pos.X2;
    if (length <= 0)
        return min_;
    return int(std::clamp<int64_t>(RoundDiv(int64_t(x - pos.X) * (int64_t(max_) - min_), length) + min_, min_, max_));
}

int TRKVideoTrackBar::EffectiveTickStep() const
{
    TSkinItemPart* track = Part(0);
    const int x = track ? track->Position.X : 0, x2 = track ? track->Position.X2 : 0;
    const int64_t pixels = int64_t(Width()) - x - x2 - 1;
    const int64_t range = int64_t(max_) - min_;
    if (pixels <= 0 || range <= 0)
        return tickStep_;
    // Values per pixel, rounded up to a multiple of the tick step.
    const int64_t perPixel = (range + pixels - 1) / pixels;
    // Both divisions round up. With 359 pixels, a range of 10000 and a tick step of 25, perPixel
    // is 28, two steps cover it and the result is 50, about 1.8 pixels between ticks.
    const int64_t steps = (perPixel + tickStep_ - 1) / tickStep_;
    return int(std::min<int64_t>(steps * tickStep_, INT32_MAX));
}

bool TRKVideoTrackBar::Over(int partIndex, int value, QPoint at) const
{
    return PartRect(partIndex, value).contains(at);
}

void TRKVideoTrackBar::PaintTicks(QPainter& p, TSkinItemPart* track)
{
    const TSkinItemPos& pos = track->Position;
    int top, length;
    // The ticks go above the track if it has a top inset, else into its bottom inset, else below
    // its fixed height, and otherwise over the track itself. A top inset of 6 gives a length of 5,
    // rows 0 to 4, with one row left as a gap.
    if (pos.Y > 0) {
        top = 0;
        length = pos.Y - 1;
    } else if (pos.Y2 > 0) {
        length = pos.Y2 - 1;
        top = Height() - length;
    } else if (pos.Height > 0) {
        top = pos.Height;
        length = Height() - pos.Height - 2;
    } else {
        top = 2;
        length = (track->HasStates() ? track->States[0]->GetHeight() : 2) - 2;
    }
    if (max_ < min_)
        return;
    const int64_t range = int64_t(max_) - min_;
    // The extra 1 puts the tick for Max on the last pixel inside the inset. An empty range gets a
    // scale of 0 instead of a division by zero.
    const double s = range > 0 ? double(Width() - pos.X - pos.X2 - 1) / double(range) : 0.0;
    const int64_t step = EffectiveTickStep();
    int64_t first = int64_t(min_);
    // Finds the first multiple of step at or above Min. The remainder takes the sign of Min, so
    // the two signs differ: with step 5, 7 has remainder 2 and moves up 3 to 10, while -7 has
    // remainder -2 and moves up 2 to -5.
    if (first % step != 0)
        first += first > 0 ? step - first % step : -(first % step);
    p.setPen(vcl::ToQColor(TickColor));
    // v is 64 bits wide, so adding the step near the largest int cannot wrap round and loop on.
    for (int64_t v = first; v <= max_; v += step) {
        const int x = pos.X + int((v - min_) * s);
        if (tickStyle_ == tkOwnerDraw && OnDrawTick && !OnDrawTick(this, QPoint(x, top), length, int(v)))
            continue;
        p.drawLine(x, top, x, top + length - 1);
    }
}

void TRKVideoTrackBar::Paint()
{
    QPainter& p = *Canvas().Painter();
    const bool enabled = Enabled();
    if (TSkinItemPart* track = Part(0)) {
        // A track with two states hands both to DrawProgressBar, within its insets; a part height
        // of 0 lets it reach the bottom of the control. A track with fewer states takes the other
        // routine over the whole control.
        if (track->GetStateCount() >= 2) {
            const TSkinItemPos& pos = track->Position;
            QRect r = rect().adjusted(pos.X, pos.Y, -pos.X2, 0);
            if (pos.Height > 0)
                r.setHeight(pos.Height);
            DrawProgressBar(p, r, track->States[0].get(), track->States[1].get(), position_, min_, max_, false);
        } else {
            DrawSkinProgress(p, rect(), track, position_, min_, max_, false);
        }
        if (ShowTicks)
            PaintTicks(p, track);
    }
    if (SlideVisible) {
        if (TSkinItemPart* thumb = Part(1))
            if (TSkinItemState* s = thumb->GetState(enabled, thumbHot_, thumbDrag_))
                s->Draw(p, PartRect(1, position_));
    }
    // Drawn after the thumb, so the markers lie on top of it. Both marker parts must exist, or
    // neither is shown.
    if (ShowCuts && Part(2) && Part(3)) {
        const QRect a = PartRect(2, cutStart_), b = PartRect(3, cutEnd_);
        if (TSkinItemState* s = Part(2)->GetState(enabled, startHot_, startDrag_))
            s->Draw(p, a);
        if (TSkinItemState* s = Part(3)->GetState(enabled, endHot_, endDrag_))
            s->Draw(p, b);
        // The joining line is left out when the cut covers the whole range, and clNone turns it
        // off.
        if (CutRangeColor != clNone && !(cutStart_ == min_ && cutEnd_ == max_)) {
            p.setPen(vcl::ToQColor(CutRangeColor));
            p.drawLine(a.right() + 1, a.top() + a.height() / 2, b.left(), b.top() + b.height() / 2);
        }
    }
    if (hasFocus())
        DrawFocusRectangle(p, rect());
}

void TRKVideoTrackBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TGraphicControl::MouseDown(button, shift, x, y);
    const QPoint at(x, y);
    // The thumb is tested first and takes the press where it overlaps a marker. A press on the
    // thumb itself does not move it until the mouse moves.
    if (SlideVisible && Part(1) && Over(1, position_, at)) {
        thumbDrag_ = true;
        Invalidate();
        if (OnTrackButtonDown)
            OnTrackButtonDown(this);
    } else if (ShowCuts && Part(2) && Part(3) && Over(2, cutStart_, at)) {
        startDrag_ = true;
        // Kept so that MouseUp can tell whether the drag changed the value at all.
        startAtDrag_ = cutStart_;
        Invalidate();
        if (OnCutButtonDown)
            OnCutButtonDown(this);
    } else if (ShowCuts && Part(2) && Part(3) && Over(3, cutEnd_, at)) {
        endDrag_ = true;
        endAtDrag_ = cutEnd_;
        Invalidate();
        if (OnCutButtonDown)
            OnCutButtonDown(this);
    } else if (SlideVisible) {
        // A press beside every part brings the thumb to the mouse and starts a drag at once.
        // OnTrackButtonDown precedes the move, so its handler runs before the first OnChanging.
        thumbHot_ = true;
        thumbDrag_ = true;
        if (OnTrackButtonDown)
            OnTrackButtonDown(this);
        SetPosition(ThumbValueAt(x));
    }
}

void TRKVideoTrackBar::MouseMove(TShiftState shift, int x, int y)
{
    // The thumb moves before the hit tests below, so its hot state is judged at its new place.
    if (thumbDrag_)
        SetPosition(ThumbValueAt(x));
    const QPoint at(x, y);
    const bool thumb = Over(1, position_, at), start = Over(2, cutStart_, at), end = Over(3, cutEnd_, at);
    // Repaints only when the mouse enters or leaves a part, not for every move within one.
    if (thumb != thumbHot_ || start != startHot_ || end != endHot_) {
        thumbHot_ = thumb;
        startHot_ = start;
        endHot_ = end;
        Invalidate();
    }
    if (startDrag_)
        SetCutStartPos(MarkerValueAt(2, x));
    if (endDrag_)
        SetCutEndPos(MarkerValueAt(3, x));
    TGraphicControl::MouseMove(shift, x, y);
}

void TRKVideoTrackBar::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (thumbDrag_) {
        // Cleared before the events, so their handlers already find the thumb released. OnChange
        // follows every thumb press, even one that left the position as it was.
        thumbDrag_ = false;
        Invalidate();
        if (OnTrackButtonUp)
            OnTrackButtonUp(this);
        if (OnChange)
            OnChange(this);
    }
    if (startDrag_) {
        // Unlike OnChange, this is raised only if the value differs from the one at the press;
        // OnCutButtonUp comes either way.
        if (cutStart_ != startAtDrag_ && OnCutRangeChange)
            OnCutRangeChange(this, cpCutStart);
        if (OnCutButtonUp)
            OnCutButtonUp(this);
    }
    if (endDrag_) {
        if (cutEnd_ != endAtDrag_ && OnCutRangeChange)
            OnCutRangeChange(this, cpCutEnd);
        if (OnCutButtonUp)
            OnCutButtonUp(this);
    }
    startDrag_ = endDrag_ = false;
    TGraphicControl::MouseUp(button, shift, x, y);
}

void TRKVideoTrackBar::OnKeyDown(Message& m)
{
    if (!SlideVisible) {
        Inherited(m);
        return;
    }
    const int64_t range = int64_t(max_) - min_;
    // At least 1, so that keys still move the thumb in a short range: for 0..30 an arrow moves 1
    // and a page 3.
    const int line = int(std::max<int64_t>(1, range / 100)), page = int(std::max<int64_t>(1, range / 10));
    // Sums are made in 64 bits and clamped afterwards, so a step near the limits of int cannot
    // overflow.
    const int64_t at = position_;
    int64_t to;
    switch (m.wParam) {
    case VK_LEFT:
    case VK_DOWN: to = at - line; break;
    case VK_RIGHT:
    case VK_UP: to = at + line; break;
    case VK_PRIOR: to = at - page; break;
    case VK_NEXT: to = at + page; break;
    case VK_HOME: to = min_; break;
    case VK_END: to = max_; break;
    default:
        Inherited(m);
        return;
    }
    StepThumbTo(int(std::clamp<int64_t>(to, min_, max_)));
    m.result = 0;
}

void TRKVideoTrackBar::StepThumbTo(int value)
{
    // Raises the events in the order of a mouse drag, including OnChange when the thumb was
    // already at the end. SetPosition may still limit the value: with CutRangeSlide on, Home stops
    // at the cut start.
    if (OnTrackButtonDown)
        OnTrackButtonDown(this);
    SetPosition(value);
    if (OnTrackButtonUp)
        OnTrackButtonUp(this);
    if (OnChange)
        OnChange(this);
}

void TRKVideoTrackBar::OnMouseLeft(Message& m)
{
    // Only the highlights go; the drag flags stay, so leaving the control does not end a drag.
    thumbHot_ = startHot_ = endHot_ = false;
    Invalidate();
    Inherited(m);
}
