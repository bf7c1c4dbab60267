// The skinned standard scroll bars of a window: arrows with glyphs, track,
// thumb with grip and the size box, drawn from the skin items "ScrollBar"
// and "SizeGrid", with hot and pressed looks, auto-repeat, thumb dragging
// and sizing by the size box.
//
// The window keeps its scroll model (platform/vcl ScrollBars.h): range,
// page and position stay there and the scroll messages go to the window as
// before. The scroll bar hooks the window's messages, draws the bars itself
// and answers the mouse over them; the model's setting functions and
// GetScrollInfo are redirected once, through the model's function table, to
// replacements that repaint the skinned bars and report the thumb position
// while it is dragged. A window with skinned bars carries the window
// property RK_HOOK_WNDPROP.
//
// The bars lie outside the window's client rectangle: right of it (left
// with WS_EX_LEFTSCROLLBAR) and below it. A form paints them with its frame
// (WM_NCPAINT) and routes the mouse over them as non-client messages
// (WM_NCHITTEST answers HTHSCROLL / HTVSCROLL); another control that keeps
// room for them outside its client rectangle gets them painted after its
// own paint and answered from its client mouse messages.
#pragma once
#include "Controls.h"
#include "ScrollBars.h"

#include <QPointer>
#include <QRect>

#include <vector>

class QPainter;
class TRKSkinEngine;
namespace vcl {
class TCustomForm;
}
class TSkinItem;

namespace formkit {

class TNCScrollBar;

// Zones (hot and pressed).
enum : int { zNone = 0, zLeftArrow, zRightArrow, zUpArrow, zDownArrow, zHorzThumb, zVertThumb };

// The record a skinned window carries as its property.
struct TScrollBarProp {
    TNCScrollBar* Owner = nullptr;
    uint32_t Spare1 = 0;
    uint32_t Active = 0;        // all bits set while the skinned bars draw
    uint32_t SuppressRedraw = 1;
    uint32_t HandleTimer = 1;
    uint32_t ClipOnTimer = 1;   // SetActiveFlag
    uint32_t ThumbTracking = 0;
    uint32_t DeletingAll = 0;
    uint32_t Spare2 = 0;
    int32_t ThumbPos = 0;       // the position while the thumb is dragged
};

extern const char16_t kScrollBarPropName[];  // u"RK_HOOK_WNDPROP"
// The record of a window (null when it has no skinned bars).
TScrollBarProp* ScrollBarPropOf(HWND hwnd);
// Redirects the scroll functions to the skinned replacements (once).
bool InstallScrollBarHooks();
// Gives the scroll functions their own behaviour back; false when nothing
// was installed.
bool RemoveScrollBarHooks();

// The window-relative rectangles of a window's standard scroll bars and of
// the size box where both meet, from its client rectangle: the horizontal
// bar below it, the vertical one right of it (left with
// WS_EX_LEFTSCROLLBAR). A bar the window does not show leaves its
// rectangle as it was; with neither, all three are empty. False without a
// window.
bool GetScrollBarRects(vcl::TWinControl* control, QRect& horz, QRect& vert, QRect& box);
// Takes the bars the window shows (and the box, with both) out of a region
// in window-relative coordinates, or in screen coordinates with inScreen.
bool SubtractScrollBars(vcl::TWinControl* control, vcl::TRegion& region, bool inScreen);
// Excludes the same rectangles from the canvas's clip.
void ExcludeScrollBarsClip(vcl::TWinControl* control, vcl::TCanvas& canvas);
// The form's shape (its whole window when it has none) without the bars
// and the box becomes its shape; the shape before (empty for none) is
// returned for the caller to set back.
vcl::TRegion ClipOutScrollBars(vcl::TCustomForm* form);

class TNCScrollBar : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(bool AddSizeGrid READ AddSizeGrid WRITE SetAddSizeGrid)
    Q_PROPERTY(QString SkinName READ SkinName WRITE SetSkinName)
    Q_PROPERTY(QString SizeGridSkinName READ SizeGridSkinName WRITE SetSizeGridSkinName)
public:
    TNCScrollBar(vcl::TWinControl* control, TRKSkinEngine* engine);
    ~TNCScrollBar() override;
    TNCScrollBar(const TNCScrollBar&) = delete;
    TNCScrollBar& operator=(const TNCScrollBar&) = delete;

    // Hooks control (one attached already only takes allowThumbDrag).
    void AttachControl(vcl::TWinControl* control, bool allowThumbDrag);
    bool Attached() const { return attached_; }

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool AddSizeGrid() const { return addSizeGrid_; }
    void SetAddSizeGrid(bool on);
    QString SkinName() const { return skinName_; }
    void SetSkinName(const QString& name);
    QString SizeGridSkinName() const { return sizeGridSkinName_; }
    void SetSizeGridSkinName(const QString& name);
    void SetActiveFlag(bool on) { prop_.ClipOnTimer = on ? 1 : 0; }
    void SetHorzScrollUnit(int n) { horzUnit_ = n; }
    void SetVertScrollUnit(int n) { vertUnit_ = n; }
    // Published properties and the active flag of another scroll bar.
    void Assign(const TNCScrollBar& source);

    bool Active() const { return prop_.Active != 0; }
    int HotZone() const { return hotZone_; }
    int PressedZone() const { return pressedZone_; }
    bool Dragging() const { return dragging_; }
    int DragPos() const { return prop_.ThumbPos; }

    // Window-relative rectangles of the last layout.
    QRect HorzBarRect() const { return hRect_; }
    QRect VertBarRect() const { return vRect_; }
    QRect SizeBoxRect() const { return boxRect_; }
    void Layout();
    // Asks for the bars to be painted again.
    void Paint();
    // Draws the bars and the size box with window-relative coordinates.
    void PaintTo(QPainter& painter);

private:
    struct BarInfo {
        int arrowSize = 0;
        int trackLength = 0;
        int arrowMetric = 0;
        int thumbSize = 0;
        int thumbOffset = 0;
        DWORD styleBit = 0;
        bool scrollable = false;
        vcl::SCROLLINFO info{};
    };

    bool HandleMessage(vcl::Message& m);
    void AfterMessage(vcl::Message& m);
    void LookupItems();
    void UpdateActive();
    void Metrics(int bar);
    int ZoneAt(int bar, int c) const;
    bool MouseMove(vcl::Message& m, bool nonClient);
    bool Press(int hit, POINT windowPoint);
    void ScrollMessage(UINT msg, vcl::Message& m);
    void ThumbDrag(int bar);
    void SizeBoxDrag(POINT windowPoint);
    void StopRepeat();
    int HitAt(POINT windowPoint) const;
    POINT ToWindow(POINT client) const;
    POINT ScreenToWindow(POINT screen) const;
    void DrawBar(QPainter& painter, int bar);
    void DrawBox(QPainter& painter);
    void RunPrevious(vcl::Message& m);

    TRKSkinEngine* engine_;
    QPointer<vcl::TWinControl> control_;
    HWND hwnd_ = nullptr;
    int beforeHook_ = 0;
    int afterHook_ = 0;
    TSkinItem* item_ = nullptr;
    TSkinItem* sizeGridItem_ = nullptr;
    int pressedZone_ = zNone;
    int hotZone_ = zNone;
    DWORD style_ = 0;
    DWORD exStyle_ = 0;
    QRect boxRect_;
    QRect hRect_;
    QRect vRect_;
    BarInfo bars_[2];
    bool attached_ = false;
    bool hasBox_ = false;
    bool thumbTracking_ = false;
    POINT dragStartCursor_{0, 0};
    int dragStartOffset_ = 0;
    bool dragging_ = false;
    bool allowThumbDrag_ = false;
    int vertUnit_ = 1;
    int horzUnit_ = 1;
    TScrollBarProp prop_;
    UINT repeatMsg_ = 0;
    int repeatCode_ = 0;
    bool repeating_ = false;
    bool addSizeGrid_ = false;
    bool boxHot_ = false;
    QString skinName_ = "ScrollBar";
    QString sizeGridSkinName_ = "SizeGrid";
    bool enabled_ = true;
    // Canvases whose clip leaves the bars out while a frame paint or a
    // print runs, innermost last.
    std::vector<vcl::TCanvas*> clippedCanvases_;
};

} // namespace formkit
