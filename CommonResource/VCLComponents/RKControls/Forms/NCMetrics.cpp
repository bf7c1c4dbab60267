/*
 * Stores the frame widths and caption height, firing OnChanging before and OnChange after a change
 * unless an update is open.
 */
#include "NCMetrics.h"

void TNCMetrics::Changing()
{
    if (updateCount_ == 0 && OnChanging)
        OnChanging(nullptr);
}

void TNCMetrics::Changed()
{
    if (updateCount_ == 0 && OnChange)
        OnChange(nullptr);
}

void TNCMetrics::Set(int& field, int v)
{
    if (field == v)
        return;
    Changing();
    field = v;
    Changed();
}

void TNCMetrics::Reset()
{
    // One pair of events covers all five values and fires even when none of them differs, unlike
    // in Set.
    Changing();
    left_ = top_ = right_ = bottom_ = DefaultSide;
    captionHeight_ = DefaultCaptionHeight;
    Changed();
}

void TNCMetrics::Assign(const TNCMetrics& src)
{
    Changing();
    left_ = src.left_;
    top_ = src.top_;
    right_ = src.right_;
    bottom_ = src.bottom_;
    captionHeight_ = src.captionHeight_;
    Changed();
}

bool TNCMetrics::SameAs(const TNCMetrics& o) const
{
    return left_ == o.left_ && top_ == o.top_ && right_ == o.right_ && bottom_ == o.bottom_ &&
           captionHeight_ == o.captionHeight_;
}
