#include "NCScrollBar.h"

#include "Forms.h"
#include "Modal.h"
#include "SkinEngine.h"
#include "SkinModel.h"
#include "WinSystem.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace formkit {

using namespace vcl;

const char16_t kScrollBarPropName[] = u"RK_HOOK_WNDPROP";

namespace {

constexpr UINT_PTR kRepeatTimer = 0xFFFF;
constexpr UINT kRepeatMs = 50;

// ---- the redirected scroll functions ---------------------------------------------

// Whether a call of a setting function should run without the model's redraw.
TScrollBarProp* SkinnedTarget(HWND hwnd, BOOL redraw)
{
    TScrollBarProp* prop = redraw ? ScrollBarPropOf(hwnd) : nullptr;
    return prop && prop->Active && prop->SuppressRedraw ? prop : nullptr;
}

bool WindowVisible(HWND hwnd)
{
    auto* c = TWinControl::FromHandle(hwnd);
    return c && c->isVisible();
}

int SkinSetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw)
{
    TScrollBarProp* prop = SkinnedTarget(hwnd, redraw);
    const int result = OriginalScrollFunctions().SetScrollInfo(hwnd, bar, info, prop ? FALSE : redraw);
    if (prop && WindowVisible(hwnd) && !prop->DeletingAll)
        prop->Owner->Paint();
    return result;
}

int SkinSetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw)
{
    TScrollBarProp* prop = SkinnedTarget(hwnd, redraw);
    const int result = OriginalScrollFunctions().SetScrollPos(hwnd, bar, pos, prop ? FALSE : redraw);
    if (prop && WindowVisible(hwnd))
        prop->Owner->Paint();
    return result;
}

BOOL SkinSetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw)
{
    TScrollBarProp* prop = SkinnedTarget(hwnd, redraw);
    const BOOL result = OriginalScrollFunctions().SetScrollRange(hwnd, bar, minPos, maxPos, prop ? FALSE : redraw);
    if (prop && WindowVisible(hwnd))
        prop->Owner->Paint();
    return result;
}

BOOL SkinGetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info)
{
    const BOOL result = OriginalScrollFunctions().GetScrollInfo(hwnd, bar, info);
    if (result && info && (info->fMask & SIF_TRACKPOS)) {
        TScrollBarProp* prop = ScrollBarPropOf(hwnd);
        if (prop && prop->Active && prop->Owner->Dragging())
            info->nTrackPos = prop->ThumbPos;
    }
    return result;
}

} // namespace

TScrollBarProp* ScrollBarPropOf(HWND hwnd)
{
    return hwnd ? static_cast<TScrollBarProp*>(GetPropW(hwnd, kScrollBarPropName)) : nullptr;
}

bool InstallScrollBarHooks()
{
    ScrollFunctions replacements;
    replacements.SetScrollInfo = SkinSetScrollInfo;
    replacements.SetScrollPos = SkinSetScrollPos;
    replacements.SetScrollRange = SkinSetScrollRange;
    replacements.GetScrollInfo = SkinGetScrollInfo;
    return RedirectScrollFunctions(replacements);
}

bool RemoveScrollBarHooks()
{
    return RestoreScrollFunctions();
}

// ---- the bars' rectangles ------------------------------------------------------------

bool GetScrollBarRects(TWinControl* control, QRect& horz, QRect& vert, QRect& box)
{
    if (!control)
        return false;
    const DWORD style = control->Style();
    const bool h = style & WS_HSCROLL, v = style & WS_VSCROLL;
    if (!h && !v) {
        horz = vert = box = QRect();
        return true;
    }
    const POINT o = control->ClientOffset();
    const RECT c = control->ClientRect();
    const int cl = o.x + c.left, ct = o.y + c.top, cr = o.x + c.right, cb = o.y + c.bottom;
    if (h)
        horz = QRect(QPoint(cl, cb), QPoint(cr - 1, cb + GetSystemMetrics(SM_CYHSCROLL) - 1));
    if (v) {
        const int vw = GetSystemMetrics(SM_CXVSCROLL);
        vert = (control->ExStyle() & WS_EX_LEFTSCROLLBAR) ? QRect(QPoint(cl - vw, ct), QPoint(cl - 1, cb - 1))
                                                          : QRect(QPoint(cr, ct), QPoint(cr + vw - 1, cb - 1));
    }
    if (h && v)
        box = QRect(QPoint(vert.left(), horz.top()), QPoint(vert.right(), horz.bottom()));
    return true;
}

namespace {

// The rectangles the bars the window shows take, window-relative.
QRegion BarsRegion(TWinControl* control)
{
    QRect horz, vert, box;
    if (!GetScrollBarRects(control, horz, vert, box))
        return QRegion();
    const DWORD style = control->Style();
    QRegion bars;
    if (style & WS_VSCROLL)
        bars += vert;
    if (style & WS_HSCROLL)
        bars += horz;
    if ((style & WS_VSCROLL) && (style & WS_HSCROLL))
        bars += box;
    return bars;
}

} // namespace

bool SubtractScrollBars(TWinControl* control, TRegion& region, bool inScreen)
{
    if (!control)
        return false;
    QRegion bars = BarsRegion(control);
    if (inScreen)
        bars.translate(control->mapToGlobal(QPoint(0, 0)));
    region = TRegion(region.ToQRegion().subtracted(bars));
    return true;
}

void ExcludeScrollBarsClip(TWinControl* control, TCanvas& canvas)
{
    for (const QRect& r : BarsRegion(control))
        canvas.ExcludeClipRect(FromQRect(r));
}

namespace {

// The form's window shape (its whole box without one) less the bars.
TRegion ShapeLessScrollBars(TCustomForm* form)
{
    TRegion shape =
        form->HasWindowShape() ? form->WindowShape() : TRegion(RECT{0, 0, form->width() + 1, form->height() + 1});
    SubtractScrollBars(form, shape, false);
    return shape;
}

} // namespace

TRegion ClipOutScrollBars(TCustomForm* form)
{
    if (!form)
        return TRegion();
    const TRegion before = form->HasWindowShape() ? form->WindowShape() : TRegion();
    form->SetWindowShape(ShapeLessScrollBars(form));
    return before;
}

// ---- attaching ---------------------------------------------------------------------

TNCScrollBar::TNCScrollBar(TWinControl* control, TRKSkinEngine* engine) : engine_(engine), control_(control)
{
    prop_.Owner = this;
    LookupItems();
}

TNCScrollBar::~TNCScrollBar()
{
    StopRepeat();
    if (control_) {
        control_->RemoveHook(beforeHook_);
        control_->RemoveHook(afterHook_);
        if (hwnd_ && ScrollBarPropOf(hwnd_) == &prop_)
            RemovePropW(hwnd_, kScrollBarPropName);
        control_->update();
    }
}

void TNCScrollBar::LookupItems()
{
    item_ = engine_ ? engine_->GetItem(skinName_.toStdU16String()) : nullptr;
    sizeGridItem_ = engine_ ? engine_->GetItem(sizeGridSkinName_.toStdU16String()) : nullptr;
    UpdateActive();
}

void TNCScrollBar::UpdateActive()
{
    prop_.Active = enabled_ && item_ ? 0xFFFFFFFFu : 0;
}

void TNCScrollBar::AttachControl(TWinControl* control, bool allowThumbDrag)
{
    hotZone_ = zNone;
    if (attached_ && control == control_) {
        allowThumbDrag_ = allowThumbDrag;
        return;
    }
    control_ = control;
    hwnd_ = control ? control->Handle() : nullptr;
    LookupItems();
    if (!control_ || !hwnd_)
        return;
    if (!GetPropW(hwnd_, kScrollBarPropName)) {
        SetPropW(hwnd_, kScrollBarPropName, &prop_);
        if (!control_->Designing())
            InstallScrollBarHooks();
    }
    beforeHook_ = control_->AddHook(HookStage::Before, [this](Message& m) { return !HandleMessage(m); });
    afterHook_ = control_->AddHook(HookStage::After, [this](Message& m) {
        AfterMessage(m);
        return false;
    });
    dragging_ = false;
    bars_[SB_HORZ].styleBit = WS_HSCROLL;
    bars_[SB_VERT].styleBit = WS_VSCROLL;
    allowThumbDrag_ = allowThumbDrag;
    attached_ = true;
    Paint();
}

void TNCScrollBar::SetEnabled(bool on)
{
    if (on == enabled_)
        return;
    enabled_ = on;
    UpdateActive();
    Paint();
}

void TNCScrollBar::SetAddSizeGrid(bool on)
{
    addSizeGrid_ = on;
    Paint();
}

void TNCScrollBar::SetSkinName(const QString& name)
{
    if (name == skinName_)
        return;
    skinName_ = name;
    LookupItems();
    Paint();
}

void TNCScrollBar::SetSizeGridSkinName(const QString& name)
{
    if (name == sizeGridSkinName_)
        return;
    sizeGridSkinName_ = name;
    LookupItems();
    Paint();
}

void TNCScrollBar::Assign(const TNCScrollBar& source)
{
    addSizeGrid_ = source.addSizeGrid_;
    skinName_ = source.skinName_;
    sizeGridSkinName_ = source.sizeGridSkinName_;
    enabled_ = source.enabled_;
    prop_.ClipOnTimer = source.prop_.ClipOnTimer;
    LookupItems();
    Paint();
}

void TNCScrollBar::Paint()
{
    if (control_)
        control_->update();
}

// ---- layout and metrics -----------------------------------------------------------------

void TNCScrollBar::Layout()
{
    if (!control_)
        return;
    style_ = control_->Style();
    exStyle_ = control_->ExStyle();
    const bool v = style_ & WS_VSCROLL;
    hasBox_ = (style_ & WS_HSCROLL) && v;
    GetScrollBarRects(control_, hRect_, vRect_, boxRect_);
    if (!hasBox_ && addSizeGrid_ && v) {
        const int top = std::max(0, vRect_.bottom() + 1 - vRect_.width());
        boxRect_ = QRect(QPoint(vRect_.left(), top), QPoint(vRect_.right(), vRect_.bottom()));
        vRect_.setBottom(top - 1);
        hasBox_ = true;
    }
    bars_[SB_HORZ].arrowSize = std::min(GetSystemMetrics(SM_CXHSCROLL), hRect_.width() / 2);
    bars_[SB_VERT].arrowSize = std::min(GetSystemMetrics(SM_CXHSCROLL), vRect_.height() / 2);
}

void TNCScrollBar::Metrics(int bar)
{
    if (dragging_ || !control_)
        return;
    BarInfo& b = bars_[bar];
    b.arrowMetric = GetSystemMetrics(bar == SB_HORZ ? SM_CXHSCROLL : SM_CYVSCROLL);
    b.info = SCROLLINFO{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS, 0, 0, 0, 0, 0};
    OriginalScrollFunctions().GetScrollInfo(hwnd_, bar, &b.info);
    const int length = bar == SB_HORZ ? hRect_.width() : vRect_.height();
    const int track = std::max(0, length - 2 * b.arrowMetric);
    b.trackLength = track;
    const int range = b.info.nMax - b.info.nMin + 1;
    int thumb = b.info.nPage ? std::max(MulDiv(int(b.info.nPage), track, range), 16)
                             : GetSystemMetrics(bar == SB_HORZ ? SM_CXHTHUMB : SM_CYVTHUMB);
    thumb = std::min(thumb, track);
    b.scrollable = range > 0 && range >= int(b.info.nPage) && (b.info.nPage == 0 || int(b.info.nPage) < range);
    const int pos = thumbTracking_ ? b.info.nTrackPos : b.info.nPos;
    if (int(b.info.nPage) == range) {
        b.thumbOffset = 0;
        thumb = std::max(0, thumb - 1);
    } else {
        b.thumbOffset = std::min(MulDiv(pos - b.info.nMin, track - thumb, range - int(b.info.nPage)), track - thumb);
    }
    b.thumbSize = thumb;
}

int TNCScrollBar::ZoneAt(int bar, int c) const
{
    const BarInfo& b = bars_[bar];
    const int a = b.arrowSize, o = b.thumbOffset, s = b.thumbSize, t = b.trackLength;
    if (c < a)
        return SB_LINEUP;
    if (c < a + o)
        return SB_PAGEUP;
    if (c < a + o + s)
        return SB_THUMBTRACK;
    if (c < a + t)
        return SB_PAGEDOWN;
    if (c < 2 * a + t)
        return SB_LINEDOWN;
    return -1;
}

POINT TNCScrollBar::ToWindow(POINT client) const
{
    const POINT o = control_->ClientOffset();
    return POINT{client.x + o.x, client.y + o.y};
}

POINT TNCScrollBar::ScreenToWindow(POINT screen) const
{
    const QPoint p = control_->mapFromGlobal(QPoint(screen.x, screen.y));
    return POINT{p.x(), p.y()};
}

int TNCScrollBar::HitAt(POINT w) const
{
    const QPoint p(w.x, w.y);
    if (vRect_.contains(p))
        return int(HTVSCROLL);
    if (hRect_.contains(p))
        return int(HTHSCROLL);
    if (addSizeGrid_ && hasBox_ && boxRect_.contains(p))
        return int(HTBOTTOMRIGHT);
    return int(HTNOWHERE);
}

// ---- messages --------------------------------------------------------------------------

void TNCScrollBar::RunPrevious(Message& m)
{
    control_->WndProc(m);
}

bool TNCScrollBar::HandleMessage(Message& m)
{
    if (!Active() || !control_)
        return true;
    auto* form = dynamic_cast<TCustomForm*>(control_.data());
    switch (m.msg) {
    case WM_NCHITTEST: {
        Layout();
        const int hit = HitAt(ScreenToWindow(POINT{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)}));
        if (hit == int(HTNOWHERE))
            return true;
        m.result = hit;
        return false;
    }
    case WM_NCMOUSEMOVE:
        return !MouseMove(m, true);
    case WM_MOUSEMOVE:
        return !MouseMove(m, false);
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        Layout();
        return !Press(int(m.wParam), ScreenToWindow(POINT{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)}));
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (form)
            return true;
        Layout();
        const POINT w = ToWindow(POINT{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)});
        const int hit = HitAt(w);
        return hit == int(HTNOWHERE) || !Press(hit, w);
    }
    case WM_NCLBUTTONUP:
        StopRepeat();
        thumbTracking_ = false;
        prop_.ThumbTracking = 0;
        pressedZone_ = zNone;
        if (m.wParam == WPARAM(HTHSCROLL) || m.wParam == WPARAM(HTVSCROLL)) {
            RunPrevious(m);
            Paint();
            return false;
        }
        return true;
    case WM_TIMER:
        if (m.wParam != kRepeatTimer)
            return true;
        if (repeating_) {
            control_->Perform(repeatMsg_, MAKEWPARAM(repeatCode_, 0), 0);
            SetTimer(hwnd_, kRepeatTimer, kRepeatMs);
        }
        return false;
    case WM_HSCROLL:
    case WM_VSCROLL:
        ScrollMessage(m.msg, m);
        return false;
    case WM_LBUTTONUP:
        StopRepeat();
        if (pressedZone_ != zNone) {
            pressedZone_ = zNone;
            RunPrevious(m);
            Paint();
            return false;
        }
        return true;
    case WM_NCMOUSELEAVE:
    case WM_MOUSELEAVE:
    case CM_MOUSELEAVE:
        if (hotZone_ != zNone) {
            const QPoint p = control_->mapFromGlobal(QCursor::pos());
            if (!hRect_.contains(p) && !vRect_.contains(p)) {
                StopRepeat();
                pressedZone_ = zNone;
                hotZone_ = zNone;
                Paint();
            }
        }
        return true;
    case WM_NCPAINT:
    case WM_PRINT:
        // The frame paints within the window's shape less the bars, the
        // print everywhere but the bars; the bars follow once it is done
        // (AfterMessage).
        if (form && (control_->Style() & (WS_HSCROLL | WS_VSCROLL)))
            if (TCanvas* c = TCanvas::FromHandle(HDC(m.wParam)); c && c->Painter()) {
                c->SaveDC();
                if (m.msg == WM_NCPAINT) {
                    c->IntersectClipRegion(ShapeLessScrollBars(form));
                } else {
                    ExcludeScrollBarsClip(control_, *c);
                }
                clippedCanvases_.push_back(c);
            }
        return true;
    case 0x1009:  // a list view deletes all its items
        prop_.DeletingAll = 1;
        return true;
    default:
        return true;
    }
}

void TNCScrollBar::AfterMessage(Message& m)
{
    switch (m.msg) {
    case WM_NCPAINT:
    case WM_PRINT:
        if (!clippedCanvases_.empty() && clippedCanvases_.back() == TCanvas::FromHandle(HDC(m.wParam))) {
            TCanvas* c = clippedCanvases_.back();
            clippedCanvases_.pop_back();
            c->RestoreDC(-1);
            if (Active() && c->Painter())
                PaintTo(*c->Painter());
        } else if (m.msg == WM_NCPAINT && Active() && dynamic_cast<TCustomForm*>(control_.data())) {
            if (TCanvas* c = TCanvas::FromHandle(HDC(m.wParam)); c && c->Painter())
                PaintTo(*c->Painter());
        }
        break;
    case WM_PAINT:
        if (Active() && m.wParam == 0 && !dynamic_cast<TCustomForm*>(control_.data()) && control_->Canvas().Painter())
            PaintTo(*control_->Canvas().Painter());
        break;
    case WM_NCDESTROY: StopRepeat(); break;
    case 0x1009: prop_.DeletingAll = 0; break;
    case CM_SKINCHANGED: LookupItems(); break;
    default: break;
    }
}

void TNCScrollBar::ScrollMessage(UINT msg, Message& m)
{
    const int code = LOWORD(m.wParam);
    const bool horz = msg == WM_HSCROLL;
    switch (code) {
    case SB_LINEUP: pressedZone_ = horz ? zLeftArrow : zUpArrow; break;
    case SB_LINEDOWN: pressedZone_ = horz ? zRightArrow : zDownArrow; break;
    case SB_PAGEUP:
    case SB_PAGEDOWN: pressedZone_ = zNone; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pressedZone_ = horz ? zHorzThumb : zVertThumb; break;
    default: break;
    }
    RunPrevious(m);
    if (code == SB_THUMBTRACK)
        Paint();
    if (code == SB_ENDSCROLL) {
        pressedZone_ = zNone;
        thumbTracking_ = false;
        prop_.ThumbTracking = 0;
        Paint();
    }
}

bool TNCScrollBar::MouseMove(Message& m, bool nonClient)
{
    Layout();
    POINT w;
    int hit;
    if (nonClient) {
        w = ScreenToWindow(POINT{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)});
        hit = int(m.wParam);
    } else {
        w = ToWindow(POINT{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)});
        hit = HitAt(w);
    }
    int hot = zNone;
    if (hit == int(HTHSCROLL) || hit == int(HTVSCROLL)) {
        const int bar = hit == int(HTHSCROLL) ? SB_HORZ : SB_VERT;
        Metrics(bar);
        const int c = bar == SB_HORZ ? w.x - hRect_.left() : w.y - vRect_.top();
        const int zone = ZoneAt(bar, c);
        if (zone == SB_LINEUP)
            hot = bar == SB_HORZ ? zLeftArrow : zUpArrow;
        else if (zone == SB_LINEDOWN)
            hot = bar == SB_HORZ ? zRightArrow : zDownArrow;
        else if (zone == SB_THUMBTRACK)
            hot = bar == SB_HORZ ? zHorzThumb : zVertThumb;
    } else if ((hit == int(HTBOTTOMRIGHT) || hit == int(HTBOTTOMLEFT)) && addSizeGrid_) {
        if (!boxHot_)
            boxHot_ = true;
        hotZone_ = zNone;
        Paint();
        return true;
    }
    if (boxHot_) {
        boxHot_ = false;
        Paint();
    }
    if (hot != hotZone_) {
        hotZone_ = hot;
        Paint();
    }
    return hit == int(HTHSCROLL) || hit == int(HTVSCROLL);
}

bool TNCScrollBar::Press(int hit, POINT w)
{
    int bar;
    UINT msg;
    if (hit == int(HTHSCROLL)) {
        bar = SB_HORZ;
        msg = WM_HSCROLL;
    } else if (hit == int(HTVSCROLL)) {
        bar = SB_VERT;
        msg = WM_VSCROLL;
    } else if ((hit == int(HTBOTTOMRIGHT) || hit == int(HTBOTTOMLEFT)) && addSizeGrid_) {
        SizeBoxDrag(w);
        return true;
    } else {
        return false;
    }
    Metrics(bar);
    const int c = bar == SB_HORZ ? w.x - hRect_.left() : w.y - vRect_.top();
    const int code = ZoneAt(bar, c);
    int zone = zNone;
    if (code == SB_LINEUP)
        zone = bar == SB_HORZ ? zLeftArrow : zUpArrow;
    else if (code == SB_LINEDOWN)
        zone = bar == SB_HORZ ? zRightArrow : zDownArrow;
    else if (code == SB_THUMBTRACK)
        zone = bar == SB_HORZ ? zHorzThumb : zVertThumb;
    if (!bars_[bar].scrollable)
        return true;  // swallowed
    if (zone != pressedZone_) {
        pressedZone_ = zone;
        Paint();
    }
    if (code >= SB_LINEUP && code <= SB_PAGEDOWN) {
        repeatMsg_ = msg;
        repeatCode_ = code;
        repeating_ = true;
        control_->Perform(msg, MAKEWPARAM(code, 0), 0);
        SetTimer(hwnd_, kRepeatTimer, GetCaretBlinkTime());
        return true;
    }
    if (code == SB_THUMBTRACK) {
        thumbTracking_ = true;
        prop_.ThumbTracking = 1;
        dragStartOffset_ = bars_[bar].thumbOffset;
        const QPoint cursor = control_->mapToGlobal(QPoint(w.x, w.y));
        dragStartCursor_ = POINT{cursor.x(), cursor.y()};
        if (allowThumbDrag_)
            ThumbDrag(bar);
        return true;
    }
    if (addSizeGrid_) {
        SizeBoxDrag(w);
        return true;
    }
    return false;
}

void TNCScrollBar::StopRepeat()
{
    if (repeating_ && hwnd_)
        KillTimer(hwnd_, kRepeatTimer);
    repeating_ = false;
}

// ---- drags ------------------------------------------------------------------------------

void TNCScrollBar::ThumbDrag(int bar)
{
    Layout();
    Metrics(bar);
    BarInfo& b = bars_[bar];
    const UINT msg = bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
    dragStartOffset_ = b.thumbOffset;
    const POINT start = dragStartCursor_;
    dragging_ = true;
    prop_.ThumbPos = b.info.nTrackPos;
    int lastSent = prop_.ThumbPos;
    const QPointer<TWinControl> guard(control_);
    struct End {
        TNCScrollBar* self;
        UINT msg;
        const QPointer<TWinControl>& guard;
        ~End()
        {
            self->dragging_ = false;
            if (guard) {
                guard->Perform(msg, MAKEWPARAM(SB_THUMBPOSITION, self->prop_.ThumbPos), 0);
                guard->Perform(msg, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
            }
        }
    } end{this, msg, guard};
    TrackMouseDrag(control_, [&](POINT p) {
        if (!guard)
            return;
        const int delta = bar == SB_HORZ ? p.x - start.x : p.y - start.y;
        int offset = std::max(0, dragStartOffset_ + delta);
        const SCROLLINFO& si = b.info;
        const int maxPos = si.nPage ? si.nMax - int(si.nPage) + 1 : si.nMax;
        const int d = b.trackLength - b.thumbSize;
        int pos;
        if (offset < d) {
            pos = si.nMin + MulDiv(offset, maxPos - si.nMin, d);
        } else {
            pos = maxPos;
            offset = d;
        }
        pos = std::max(pos, si.nMin);
        b.thumbOffset = offset;
        if (pos == lastSent) {
            Paint();
            return;
        }
        lastSent = pos;
        prop_.ThumbPos = pos;
        guard->Perform(msg, MAKEWPARAM(SB_THUMBTRACK, pos), 0);
    });
}

void TNCScrollBar::SizeBoxDrag(POINT w)
{
    const QPoint start = control_->mapToGlobal(QPoint(w.x, w.y));
    const QSize startSize = control_->size();
    const QPointer<TWinControl> guard(control_);
    TrackMouseDrag(control_, [&](POINT p) {
        if (guard)
            guard->SetBounds(guard->Left(), guard->Top(), startSize.width() + p.x - start.x(),
                             startSize.height() + p.y - start.y());
    }, true);
    if (guard)
        Paint();
}

// ---- drawing ---------------------------------------------------------------------------

void TNCScrollBar::PaintTo(QPainter& painter)
{
    if (!control_)
        return;
    Layout();
    const bool h = style_ & WS_HSCROLL, v = style_ & WS_VSCROLL;
    if (!h && !v)
        return;
    painter.save();
    if (h && !hRect_.isEmpty())
        DrawBar(painter, SB_HORZ);
    if (v && !vRect_.isEmpty())
        DrawBar(painter, SB_VERT);
    if (hasBox_ && (h ? v : addSizeGrid_))
        DrawBox(painter);
    painter.restore();
}

void TNCScrollBar::DrawBar(QPainter& painter, int bar)
{
    Metrics(bar);
    const BarInfo& b = bars_[bar];
    const QRect r = bar == SB_HORZ ? hRect_ : vRect_;
    if (r.width() <= 0 || r.height() <= 0 || r.width() > 10000 || r.height() > 10000)
        return;
    const bool horz = bar == SB_HORZ;
    // part ids: track, first arrow, second arrow, first glyph, second glyph, thumb, grip
    const int ids[2][7] = {{3, 0, 2, 4, 5, 1, 6}, {10, 7, 9, 11, 12, 8, 13}};
    const int* id = ids[bar];
    const int first = horz ? zLeftArrow : zUpArrow, second = horz ? zRightArrow : zDownArrow;
    const int thumbZone = horz ? zHorzThumb : zVertThumb;
    auto state = [&](int part, bool enabled, int zone) {
        return GetPartState(item_, part, enabled, hotZone_ == zone, pressedZone_ == zone);
    };
    const int length = horz ? r.width() : r.height();
    const int arrow = length < 2 * b.arrowMetric ? length / 2 : b.arrowMetric;
    auto span = [&](int from, int size) {
        return horz ? QRect(r.left() + from, r.top(), size, r.height())
                    : QRect(r.left(), r.top() + from, r.width(), size);
    };
    if (auto* s = GetPartState(item_, id[0], true, false, false))
        s->Draw(painter, r);
    const QRect a1 = span(0, arrow), a2 = span(length - arrow, arrow);
    if (auto* s = state(id[1], b.scrollable, first))
        s->Draw(painter, a1);
    if (auto* s = state(id[3], b.scrollable, first))
        s->Draw(painter, a1, 0, 0, nullptr, true);
    if (auto* s = state(id[2], b.scrollable, second))
        s->Draw(painter, a2);
    if (auto* s = state(id[4], b.scrollable, second))
        s->Draw(painter, a2, 0, 0, nullptr, true);
    if (b.scrollable && b.trackLength > 0 && b.thumbSize < b.trackLength) {
        const QRect thumb = span(arrow + b.thumbOffset, b.thumbSize);
        if (auto* s = state(id[5], true, thumbZone))
            s->Draw(painter, thumb);
        if (auto* s = state(id[6], enabled_, thumbZone))
            s->Draw(painter, thumb, 0, 0, nullptr, true, true);
    }
}

void TNCScrollBar::DrawBox(QPainter& painter)
{
    if (auto* s = GetPartState(sizeGridItem_, 0, true, boxHot_, false))
        s->Draw(painter, boxRect_);
    else
        painter.fillRect(boxRect_, vcl::ToQColor(clBtnFace));
    if (addSizeGrid_)
        if (auto* s = GetPartState(sizeGridItem_, 1, true, false, false))
            s->DrawAt(painter, boxRect_.right() + 1 - s->GetWidth(), boxRect_.bottom() + 1 - s->GetHeight());
}

} // namespace formkit
