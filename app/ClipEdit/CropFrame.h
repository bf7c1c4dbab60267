// The crop frame of a player view: four dotted edge lines and eight resize
// grips, children of the view, over the picture. The frame is held in view
// pixels (FrameRect, what the user drags) and in picture pixels (VideoRect,
// what the owner reads and writes).
#pragma once
#include "AccessibleControl.h"
#include "Controls.h"
#include "ViewGeometry.h"

#include <array>

class TMediaPlayerView;
class TMPVCropControl;

// Line kinds: 0 left, 1 top, 2 right, 3 bottom.
class TMPVFrameLine : public vcl::TCustomControl {
    Q_OBJECT
public:
    TMPVFrameLine(TMediaPlayerView* view, int kind);
    int Kind() const { return kind_; }

protected:
    void Paint() override;

private:
    int kind_;
};

// Grip kinds: 0 top-left, 1 top, 2 top-right, 3 left, 4 right, 5 bottom-left,
// 6 bottom, 7 bottom-right.
class TMPVResizeHandler : public vcl::TCustomControl, public IAccessibleControl {
    Q_OBJECT
public:
    static constexpr int kSize = 7;
    TMPVResizeHandler(TMediaPlayerView* view, TMPVCropControl* frame, int kind);
    int Kind() const { return kind_; }
    QAccessible::Role AccessibleRole() const override { return QAccessible::Grip; }
    QString AccessibleText() const override;

protected:
    void Paint() override;
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void MouseMove(vcl::TShiftState shift, int x, int y) override;
    void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;

private:
    POINT InView(int x, int y) const { return POINT{Left() + x, Top() + y}; }
    TMPVCropControl* frame_;
    int kind_;
    bool outside_ = false;  // the mouse has left the grip during its drag
};

class TMPVCropControl {
public:
    explicit TMPVCropControl(TMediaPlayerView* view);
    ~TMPVCropControl();
    TMPVCropControl(const TMPVCropControl&) = delete;
    TMPVCropControl& operator=(const TMPVCropControl&) = delete;

    const RECT& FrameRect() const { return frameRect_; }
    const RECT& VideoRect() const { return videoRect_; }
    bool Visible() const { return visible_; }
    bool GripsVisible() const { return gripsVisible_; }
    bool Moving() const { return moving_; }
    bool Resizing() const { return resizing_; }
    TMPVResizeHandler* Grip(int kind) const { return grips_.at(size_t(kind)); }
    TMPVFrameLine* Line(int kind) const { return lines_.at(size_t(kind)); }

    // Ignored while the frame is moved or resized (the owner's echo of a
    // change does not fight the drag).
    void SetVideoRect(const RECT& rect);
    // Bounds the view rectangle by both rules and takes it.
    void SetFrameRect(const RECT& rect);
    // The frame placed again from VideoRect (after the picture moved).
    void Relayout();
    void SetVisible(bool on);
    void SetGripsVisible(bool on);
    void MoveBy(int dx, int dy);
    void ResizeBy(int dx, int dy);

    // Mouse on the view (view coordinates).
    void MouseDown(bool doubleClick, int x, int y);
    void MouseMove(int x, int y);
    void MouseUp();

    // A grip drag: press, each move, the mouse leaving the grip, release.
    void BeginGrip(POINT p);
    void DragGrip(int kind, POINT p);
    void GripLeft(const TMPVResizeHandler* grip);
    void EndGrip();

private:
    void ApplyFrameRect(const RECT& r, int rules);
    void UpdateVideoRect();
    void LayOut();

    std::array<TMPVResizeHandler*, 8> grips_{};
    std::array<TMPVFrameLine*, 4> lines_{};
    TMediaPlayerView* view_;
    bool visible_ = false;
    RECT frameRect_{0, 0, 16, 16};
    bool dragging_ = false;
    POINT dragOrigin_{};
    RECT dragStart_{};
    bool moving_ = false;
    bool resizing_ = false;
    POINT gripPoint_{};
    RECT videoRect_{0, 0, 16, 16};
    int minHeight_ = clipedit::kMinFrameSize;
    int minWidth_ = clipedit::kMinFrameSize;
    bool gripsVisible_ = true;
};
