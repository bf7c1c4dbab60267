/*
 * Runs a crop frame over a media player view: four lines and eight grips around a rectangle kept
 * twice, in view coordinates as frameRect_ and in picture coordinates as videoRect_. Drags inside
 * the frame and on a grip first bound the view rectangle in ApplyFrameRect, then derive the
 * picture one in UpdateVideoRect, which notifies the view. SetVideoRect goes the other way and
 * notifies nobody. While moving_ or resizing_ is set the view rectangle leads and SetVideoRect is
 * ignored, so a call made in answer to the notification cannot disturb the drag.
 */
#include "CropFrame.h"

#include "MediaPlayerView.h"

#include <algorithm>

using namespace clipedit;

namespace {

// Indexed by grip kind: 0 to 2 along the top from left to right, 3 left, 4 right, 5 to 7 along the
// bottom. The names in AccessibleText, the edge tests below and the points in LayOut use the same
// order and must change together.
constexpr vcl::TCursor kGripCursors[8] = {vcl::crSizeNWSE, vcl::crSizeNS, vcl::crSizeNESW, vcl::crSizeWE,
                                          vcl::crSizeWE,   vcl::crSizeNESW, vcl::crSizeNS, vcl::crSizeNWSE};

// A corner belongs to two edges, so DragGrip takes two of its branches for it: kind 0 moves left
// and top.
bool LeftEdge(int kind) { return kind == 0 || kind == 3 || kind == 5; }
bool TopEdge(int kind) { return kind == 0 || kind == 1 || kind == 2; }
bool RightEdge(int kind) { return kind == 2 || kind == 4 || kind == 7; }
bool BottomEdge(int kind) { return kind == 5 || kind == 6 || kind == 7; }

// The parts draw over the picture without clearing what lies beneath, and
// leave the focus with the view.
void KeepBackground(vcl::TControl& c)
{
    c.setFocusPolicy(Qt::NoFocus);
    // A result of 1 tells the system that the background has been dealt with.
    c.SetHandler(WM_ERASEBKGND, [](vcl::Message& m) { m.result = 1; });
    c.AddHook(vcl::HookStage::Before, [](vcl::Message& m) {
        // The system uses the low four bits of this wParam itself, so they are masked off before
        // the comparison.
        return m.msg == WM_SYSCOMMAND && (m.wParam & 0xFFF0) == SC_CLOSE;
    });
}

} // namespace

// ---- lines and grips ----------------------------------------------------------------

TMPVFrameLine::TMPVFrameLine(TMediaPlayerView* view, int kind) : vcl::TCustomControl(nullptr), kind_(kind)
{
    SetColor(vcl::clWhite);
    KeepBackground(*this);
    SetParent(view);
    SetVisible(false);
}

void TMPVFrameLine::Paint()
{
    vcl::TCanvas& c = Canvas();
    // Lines count differently from grips: 0 left, 1 top, 2 right, 3 bottom, as LayOut places them.
    const bool across = kind_ == 1 || kind_ == 3;
    const int w = Width(), h = Height();
    // White beneath black dots: the gaps of a dotted pen in opaque mode.
    c.Brush().SetColor(vcl::clWhite);
    c.FillRect(RECT{0, 0, w, h});
    c.Pen().SetColor(vcl::clBlack);
    c.Pen().SetStyle(vcl::psDot);
    c.MoveTo(0, 0);
    if (across)
        c.LineTo(w, 0);
    else
        c.LineTo(0, h - 1);
}

TMPVResizeHandler::TMPVResizeHandler(TMediaPlayerView* view, TMPVCropControl* frame, int kind)
    : vcl::TCustomControl(nullptr), frame_(frame), kind_(kind)
{
    KeepBackground(*this);
    SetCursor(kGripCursors[kind]);
    InstallAccessibleControls();
    SetParent(view);
    SetBounds(0, 0, kSize, kSize);
    SetVisible(false);
}

QString TMPVResizeHandler::AccessibleText() const
{
    static const char* const names[8] = {"Top-left corner", "Top edge",    "Top-right corner",    "Left edge",
                                         "Right edge",      "Bottom-left corner", "Bottom edge", "Bottom-right corner"};
    return QString::fromLatin1(names[kind_]);
}

void TMPVResizeHandler::Paint()
{
    vcl::TCanvas& c = Canvas();
    c.Brush().SetColor(vcl::clBlack);
    c.Brush().SetStyle(vcl::bsSolid);
    c.Pen().SetColor(vcl::clWhite);
    c.Pen().SetStyle(vcl::psSolid);
    c.Rectangle(0, 0, Width(), Height());
}

void TMPVResizeHandler::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y)
{
    vcl::TCustomControl::MouseDown(button, shift, x, y);
    if (button == vcl::mbLeft) {
        outside_ = false;
        frame_->BeginGrip(InView(x, y));
    }
}

void TMPVResizeHandler::MouseMove(vcl::TShiftState shift, int x, int y)
{
    vcl::TCustomControl::MouseMove(shift, x, y);
    // Moves also arrive with no button held; only a grip that was pressed may drag.
    if (!frame_->Resizing())
        return;
    const bool outside = x < 0 || y < 0 || x >= Width() || y >= Height();
    if (outside && !outside_)
        frame_->GripLeft(this);  // leaving: the edge follows from the grip's corner on
    // Remembered so that GripLeft runs once per leaving and not on each move outside; coming back
    // in arms it again.
    outside_ = outside;
    frame_->DragGrip(kind_, InView(x, y));
}

void TMPVResizeHandler::MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y)
{
    vcl::TCustomControl::MouseUp(button, shift, x, y);
    if (button == vcl::mbLeft)
        frame_->EndGrip();
}

// ---- the frame ----------------------------------------------------------------------

TMPVCropControl::TMPVCropControl(TMediaPlayerView* view) : view_(view)
{
    for (int k = 0; k < 8; ++k)
        grips_[size_t(k)] = new TMPVResizeHandler(view, this, k);
    for (int k = 0; k < 4; ++k)
        lines_[size_t(k)] = new TMPVFrameLine(view, k);
}

// The frame deletes the twelve controls itself although the view is their parent, so it has to go
// while they still exist.
TMPVCropControl::~TMPVCropControl()
{
    for (auto* g : grips_)
        delete g;
    for (auto* l : lines_)
        delete l;
}

void TMPVCropControl::SetVideoRect(const RECT& rect)
{
    if (moving_ || resizing_)
        return;
    videoRect_ = rect;
    Relayout();
}

// The picture rectangle is derived from the bounded frame, not from the rectangle passed in, so
// the two agree after a request that was cut.
void TMPVCropControl::SetFrameRect(const RECT& rect)
{
    ApplyFrameRect(rect, kFrameBoth);
    UpdateVideoRect();
}

// Leaves videoRect_ untouched, so repeated changes of the view's size start from the same picture
// rectangle and rounding does not add up. Without a player there is no picture to map to, and the
// rectangle is taken as view coordinates.
void TMPVCropControl::Relayout()
{
    const SIZE s = view_->MappedPictureSize();
    RECT r = videoRect_;
    if (view_->Player())
        r = PictureToView(videoRect_, view_->VideoDisplayRect(), s.cx, s.cy);
    ApplyFrameRect(r, kFrameBoth);
}

void TMPVCropControl::UpdateVideoRect()
{
    const SIZE s = view_->MappedPictureSize();
    videoRect_ = frameRect_;
    if (view_->Player())
        videoRect_ = ViewToPicture(frameRect_, view_->VideoDisplayRect(), s.cx, s.cy);
    view_->NotifyCropChange();
}

void TMPVCropControl::SetVisible(bool on)
{
    if (on == visible_)
        return;
    visible_ = on;
    for (auto* l : lines_)
        l->SetVisible(on);
    // Grips need both flags, here and in SetGripsVisible, so the two setters may be called in
    // either order.
    for (auto* g : grips_)
        g->SetVisible(on && gripsVisible_);
}

void TMPVCropControl::SetGripsVisible(bool on)
{
    if (on == gripsVisible_)
        return;
    gripsVisible_ = on;
    for (auto* g : grips_)
        g->SetVisible(on && visible_);
}

void TMPVCropControl::MoveBy(int dx, int dy)
{
    moving_ = true;
    RECT r = frameRect_;
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
    SetFrameRect(r);
    moving_ = false;
}

void TMPVCropControl::ResizeBy(int dx, int dy)
{
    resizing_ = true;
    RECT r = frameRect_;
    r.right += dx;
    r.bottom += dy;
    SetFrameRect(r);
    resizing_ = false;
}

void TMPVCropControl::MouseDown(bool doubleClick, int x, int y)
{
    if (doubleClick)
        return;
    const RECT& f = frameRect_;
    // Right and bottom are outside: a frame from 10 to 50 takes x from 10 to 49. A hidden frame
    // cannot be dragged.
    dragging_ = visible_ && x >= f.left && x < f.right && y >= f.top && y < f.bottom;
    if (dragging_) {
        dragOrigin_ = POINT{x, y};
        dragStart_ = frameRect_;
    }
}

void TMPVCropControl::MouseMove(int x, int y)
{
    if (!dragging_)
        return;
    moving_ = true;
    // Measured from the frame at the press, not from the last step, so a step cut at the border is
    // not lost. Pressed at x 50 with left at 20, the mouse at 80 asks for left 50, and back at 60
    // for 30.
    RECT r = dragStart_;
    const int dx = x - dragOrigin_.x, dy = y - dragOrigin_.y;
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
    ApplyFrameRect(r, kFrameMove);
    UpdateVideoRect();
}

void TMPVCropControl::MouseUp()
{
    dragging_ = false;
    // Set by the first move only, so a plain click skips this. During the drag only the move rule
    // applied; the full set is applied at release.
    if (moving_) {
        moving_ = false;
        ApplyFrameRect(frameRect_, kFrameBoth);
    }
}

// The point must be in view coordinates like frameRect_, because the grip itself moves during the
// drag and its own coordinates would shift with it.
void TMPVCropControl::BeginGrip(POINT p)
{
    resizing_ = true;
    gripPoint_ = p;
}

void TMPVCropControl::DragGrip(int kind, POINT p)
{
    int l = frameRect_.left, t = frameRect_.top;
    int w = frameRect_.right - l, h = frameRect_.bottom - t;
    int dx = p.x - gripPoint_.x, dy = p.y - gripPoint_.y;
    const RECT b = view_->VideoDisplayRect();
    // The step is first cut at the picture's edge, then left and width change together so that the
    // right edge stays put. With l 10, w 100, b.left 0 and dx -30, dx becomes -10, giving l 0 and
    // w 110. A step that would bring the width down to minWidth_ or less is dropped whole. The top
    // edge works likewise.
    if (LeftEdge(kind)) {
        if (l + dx < b.left)
            dx = b.left - l;
        if (l + dx >= 0 && w - dx > minWidth_) {
            l += dx;
            w -= dx;
        }
    }
    if (TopEdge(kind)) {
        if (t + dy < b.top)
            dy = b.top - t;
        if (t + dy >= 0 && h - dy > minHeight_) {
            t += dy;
            h -= dy;
        }
    }
    // Only the width changes, so the left edge stays. With l 50, w 100, b.right 200 and dx 80, dx
    // is cut to 50 and w becomes 150.
    if (RightEdge(kind)) {
        if (l + w + dx > b.right)
            dx = b.right - l - w;
        w += dx;
    }
    if (BottomEdge(kind)) {
        if (t + h + dy > b.bottom)
            dy = b.bottom - t - h;
        h += dy;
    }
    // Each step counts from the previous mouse position, and the point moves on even if the step
    // was cut or dropped.
    gripPoint_ = p;
    ApplyFrameRect(RECT{l, t, l + w, t + h}, kFrameResize);
    UpdateVideoRect();
}

void TMPVCropControl::GripLeft(const TMPVResizeHandler* grip)
{
    // Runs just before DragGrip in the same mouse move, so that step is measured from the grip's
    // corner: corner at x 100, mouse at 112, dx 12.
    if (resizing_)
        gripPoint_ = POINT{grip->Left(), grip->Top()};
}

void TMPVCropControl::EndGrip()
{
    resizing_ = false;
    if (view_->CanFocus())
        view_->SetFocus();
}

// The one place that assigns frameRect_, so what LayOut and the conversion to the picture use has
// been through BoundFrame.
void TMPVCropControl::ApplyFrameRect(const RECT& r, int rules)
{
    frameRect_ = BoundFrame(r, view_->VideoDisplayRect(), rules);
    LayOut();
}

void TMPVCropControl::LayOut()
{
    const RECT& f = frameRect_;
    const int w = f.right - f.left, h = f.bottom - f.top;
    // The right and bottom lines lie on f.right and f.bottom themselves, hence the extra pixel:
    // from 10 to 50 the width is 40, and a line of 41 reaches the corner.
    lines_[0]->SetBounds(f.left, f.top, 1, h + 1);
    lines_[1]->SetBounds(f.left, f.top, w + 1, 1);
    lines_[2]->SetBounds(f.right, f.top, 1, h + 1);
    lines_[3]->SetBounds(f.left, f.bottom, w + 1, 1);
    const POINT edge[8] = {{0, 0}, {w / 2, 0}, {w, 0}, {0, h / 2}, {w, h / 2}, {0, h}, {w / 2, h}, {w, h}};
    for (int k = 0; k < 8; ++k)
        grips_[size_t(k)]->SetBounds(f.left + edge[k].x - 3, f.top + edge[k].y - 3, TMPVResizeHandler::kSize,
                                     TMPVResizeHandler::kSize);
    // Lines first, grips after, so that the grips end on top and get the mouse where they overlap
    // a line.
    for (auto* l : lines_)
        l->raise();
    for (auto* g : grips_)
        g->raise();
    view_->Invalidate();
}
