// The widths of a self-drawn frame and the height of its caption band, in
// window pixels. The client area starts at (Left, Top + CaptionHeight).
#pragma once
#include "Classes.h"

class TNCMetrics {
public:
    static constexpr int DefaultCaptionHeight = 24;
    static constexpr int DefaultSide = 4;

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Right() const { return right_; }
    int Bottom() const { return bottom_; }
    int CaptionHeight() const { return captionHeight_; }
    // A changed value: OnChanging, store, OnChange (events only outside an update).
    void SetLeft(int v) { Set(left_, v); }
    void SetTop(int v) { Set(top_, v); }
    void SetRight(int v) { Set(right_, v); }
    void SetBottom(int v) { Set(bottom_, v); }
    void SetCaptionHeight(int v) { Set(captionHeight_, v); }

    // Counted; ending an update fires nothing.
    void BeginUpdate() { ++updateCount_; }
    void EndUpdate() { --updateCount_; }
    // All five back to the defaults.
    void Reset();
    void Assign(const TNCMetrics& src);
    bool SameAs(const TNCMetrics& o) const;

    vcl::TNotifyEvent OnChange;
    vcl::TNotifyEvent OnChanging;

private:
    void Set(int& field, int v);
    void Changing();
    void Changed();

    int right_ = DefaultSide;
    int captionHeight_ = DefaultCaptionHeight;
    int bottom_ = DefaultSide;
    int top_ = DefaultSide;
    int left_ = DefaultSide;
    int updateCount_ = 0;
};
