/*
 * Keeps a position within a range and draws it as a skinned bar, repainting sparingly. The setters
 * clamp the position and raise OnChange, while UpdateStep turns range and width into the smallest
 * move worth a repaint. SetPosition compares that step with the position last repainted, so small
 * moves add up until they show.
 */
#include "RKProgressBar.h"

#include "ButtonHost.h"

#include "SkinDraw.h"

#include <QPainter>
#include <climits>
#include <cstdlib>

using namespace vcl;

TRKProgressBar::TRKProgressBar(TComponent* owner) : TGraphicControl(owner)
{
    vcl::PublishEvent(this, "OnChange", &OnChange);
    InstallAccessibleControls();
    SetBounds(0, 0, 200, 16);
    OnMessage(CM_SKINCHANGED, &TRKProgressBar::OnSkinChanged);
    skin_.Init(this);
    skin_.SetSkinName(QStringLiteral("ProgressBar"));
    ReadSkin();
}

TRKProgressBar::~TRKProgressBar()
{
    skin_.Done();
}

void TRKProgressBar::SetSkinName(const QString& name)
{
    if (name == skin_.GetSkinName())
        return;
    skin_.SetSkinName(name);
    ReadSkin();
}

void TRKProgressBar::ReadSkin()
{
    skin_.UpdatePart();
    if (skin_.Part) {
        skin_.ApplyToControl(this);
        // The part's own flag replaces an earlier SetTransparent on each successful read.
        transparent_ = skin_.Part->IsTransparent();
    }
    Invalidate();
}

void TRKProgressBar::OnSkinChanged(Message& m)
{
    Inherited(m);
    ReadSkin();
}

void TRKProgressBar::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TRKProgressBar::SetMin(int v)
{
    // The maximum stays as set, even below the new minimum: lowering the
    // minimum again gives the old range back.
    min_ = v;
    if (position_ < v)
        position_ = v;
    paintedPosition_ = position_;
    Invalidate();
    Changed();
}

void TRKProgressBar::SetMax(int v)
{
    // With minimum 50, a maximum of 20 becomes 51, and a position of 80 then drops to 51. At
    // INT_MAX there is no room for + 1, which would overflow, so the maximum equals the minimum.
    if (v <= min_)
        v = min_ == INT_MAX ? min_ : min_ + 1;
    if (v == max_)
        return;
    max_ = v;
    if (position_ > v)
        position_ = v;
    paintedPosition_ = position_;
    UpdateStep();
    Changed();
}

// With minimum 150 over a maximum of 100, a request for 120 is first cut to 100 and then raised to
// 150: the minimum is applied last and wins.
void TRKProgressBar::SetPosition(int v)
{
    // Never below the minimum, also while the range is upside down.
    v = std::max(std::min(v, max_), min_);
    if (v == position_)
        return;
    position_ = v;
    Changed();
    // With a step of 5 and 100 last painted, 101 to 104 raise OnChange without a repaint and 105
    // repaints. The difference is taken in 64 bits because two ints can lie further apart than an
    // int holds.
    if (v == 0 || v == max_ || std::abs(int64_t(v) - paintedPosition_) >= step_) {
        paintedPosition_ = v;
        Invalidate();
    }
}

void TRKProgressBar::SetShowPercent(bool on)
{
    if (showPercent_ != on) {
        showPercent_ = on;
        Invalidate();
    }
}

void TRKProgressBar::SetTransparent(bool on)
{
    transparent_ = on;
    Invalidate();
}

void TRKProgressBar::SetBounds(int left, int top, int width, int height)
{
    TGraphicControl::SetBounds(left, top, width, height);
    UpdateStep();  // a hidden control hears of its new size only when shown
}

void TRKProgressBar::Resize()
{
    TGraphicControl::Resize();
    UpdateStep();
}

void TRKProgressBar::UpdateStep()
{
    // A range of 0 to 1000 on 200 pixels gives 5; 0 to 100 divides to 0 and is raised to 1, so
    // every change repaints. A width of 0 also gives 1 instead of a division by zero.
    const int64_t range = std::abs(int64_t(max_) - min_);
    const int w = ClientWidth();
    step_ = int(std::max<int64_t>(1, w > 0 ? range / w : 1));
    Invalidate();
}

QString TRKProgressBar::AccessibleValue() const
{
    return QString::number(position_);
}

void TRKProgressBar::Paint()
{
    QPainter& p = *Canvas().Painter();
    if (!transparent_)
        p.fillRect(rect(), vcl::ToQColor(Color()));
    DrawSkinProgress(p, rect(), skin_.Part, position_, min_, max_, showPercent_);
}
