/*
 * Turns the form's non-client mouse messages into the hover, press and click behaviour of one
 * caption button and paints the matching skin state. Mouse points arrive in screen coordinates and
 * are mapped to the window before being compared with the stored rectangle. A press marks the
 * button down; a release over it then sends its system command or calls the click handler. The
 * skin part comes from the form's item or, when the button has its own skin name, from that skin.
 */
#include "CaptionButton.h"

#include "BaseForm.h"
#include "SkinEngine.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>

using namespace vcl;

namespace {

TShiftState ShiftOf(WPARAM keys)
{
    TShiftState s = 0;
    if (keys & MK_SHIFT)
        s |= ssShift;
    if (keys & MK_CONTROL)
        s |= ssCtrl;
    return s;
}

} // namespace

TCaptionButton::TCaptionButton(TBaseForm* form) : form_(form)
{
    skinPart_.Init(form);
}

TCaptionButton::~TCaptionButton()
{
    skinPart_.Done();
}

void TCaptionButton::SetBounds(const RECT& r)
{
    // QRect edges are inclusive, RECT's right and bottom are not: left 10 and right 30 give
    // columns 10 to 29, 20 wide.
    QRect b(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
    // Left 100 with right 20 sets the right edge to 119, again 20 wide.
    if (r.right < r.left)
        b.setRight(r.left + r.right - 1);
    if (r.bottom < r.top)
        b.setBottom(r.top + r.bottom - 1);
    bounds_ = b;
    Invalidate();
}

void TCaptionButton::Change(bool& field, bool v)
{
    if (field == v)
        return;
    field = v;
    Invalidate();
}

void TCaptionButton::Invalidate()
{
    // The frame repaints when the form next paints; nothing paints here.
    if (form_ && !form_->Destroying())
        form_->RedrawNonClient();
}

bool TCaptionButton::Over(LPARAM at) const
{
    return HitTest(POINT{GET_X_LPARAM(at), GET_Y_LPARAM(at)});
}

bool TCaptionButton::HitTest(POINT screen) const
{
    if (!visible_ || !form_)
        return false;
    const POINT p = form_->ScreenToWindow(screen);
    return bounds_.contains(p.x, p.y);
}

bool TCaptionButton::NCHitTest(Message& m)
{
    if (!Over(m.lParam))
        return false;
    // A disabled button still claims the point, so nothing beneath it answers; a disabled icon
    // counts as plain caption.
    if (enabled_)
        m.result = hitCode_;
    else
        m.result = hitCode_ == HTSYSMENU ? HTCAPTION : HTOBJECT;
    return true;
}

bool TCaptionButton::NCPress(Message& m)
{
    if (!Over(m.lParam))
        return false;
    if (enabled_) {
        SetDown(true);
        if (OnMouseDown)
            OnMouseDown(form_, mbLeft, ShiftOf(m.wParam), GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam));
    }
    return enabled_ || hitCode_ != HTSYSMENU;
}

bool TCaptionButton::NCRelease(Message& m)
{
    bool took = false;
    if (Over(m.lParam) && enabled_) {
        took = true;
        // Only a button that was pressed acts; a release after a press begun elsewhere is taken
        // without effect.
        if (down_) {
            SetDown(false);
            if (OnMouseUp)
                OnMouseUp(form_, mbLeft, ShiftOf(m.wParam), GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam));
            if (sysCommand_)
                form_->Perform(WM_SYSCOMMAND, sysCommand_, m.lParam);
            else
                Click();
        }
    }
    // A release away from the button cancels the press without a click.
    SetDown(false);
    return took;
}

bool TCaptionButton::NCMove(Message& m)
{
    if (!Over(m.lParam)) {
        // The press is kept: Draw shows it only while the button is also hot, so coming back with
        // the mouse held shows it pressed again.
        SetHot(false);
        return false;
    }
    // True only for the move that makes the button hot; later moves over it return false but still
    // set the result.
    const bool becameHot = enabled_ && !hot_;
    if (enabled_)
        SetHot(true);
    // The mouse button may have been released where no message reached this button.
    if (down_ && !(QGuiApplication::mouseButtons() & Qt::LeftButton))
        SetDown(false);
    m.result = 1;
    return becameHot;
}

bool TCaptionButton::HintAt(POINT client, QString& text, QRect& rect) const
{
    if (hint_.isEmpty() || !visible_ || !form_)
        return false;
    const POINT o = form_->ClientOffset();
    // The caption lies above the client area: with an offset of (4, 28), window point (200, 4)
    // becomes (196, -24).
    const QRect r = bounds_.translated(-o.x, -o.y);
    if (!r.contains(client.x, client.y))
        return false;
    text = hint_;
    rect = r;
    return true;
}

void TCaptionButton::Click()
{
    if (OnClick)
        OnClick(form_);
}

void TCaptionButton::SetSkinName(const QString& name)
{
    skinPart_.SetSkinName(name);
    UpdateSkin();
}

void TCaptionButton::TakePart(TSkinItem* item, int32_t id)
{
    if (HasOwnSkin())
        return;
    ApplyPart(item ? item->GetPart(id) : nullptr);
}

void TCaptionButton::ApplyPart(TSkinItemPart* part)
{
    skinPart_.Part = part;
    if (part) {
        // A part without a set position hides the button even if it is marked visible.
        visible_ = part->Position.IsSet() && part->Visible;
        enabled_ = part->Enabled;
    } else {
        visible_ = false;
        enabled_ = false;
    }
    Invalidate();
}

void TCaptionButton::UpdateSkin()
{
    if (!HasOwnSkin())
        return;
    skinPart_.UpdatePart();
    TSkinItemPart* part = skinPart_.Part;
    if (!part) {
        ApplyPart(nullptr);
        return;
    }
    visible_ = part->Position.IsSet() && part->Visible;
    enabled_ = part->Enabled;
    // Only a button with its own skin places itself here; TakePart leaves the bounds alone.
    if (form_)
        bounds_ = part->Position.CalcRect(QRect(0, 0, form_->width(), form_->height()));
    Invalidate();
}

QRect TCaptionButton::PartRect(const QRect& window) const
{
    return skinPart_.Part ? skinPart_.Part->Position.CalcRect(window) : bounds_;
}

void TCaptionButton::Draw(TCanvas& canvas, const QRect& r)
{
    if (!visible_ || r.isEmpty())
        return;
    bool enabled = enabled_;
    // The icon has no disabled, hot or pressed look. The fields are written directly because the
    // setters would request another redraw during painting.
    if (hitCode_ == HTSYSMENU) {
        enabled = true;
        hot_ = false;
        down_ = false;
    }
    TSkinItemPart* part = skinPart_.Part;
    TSkinItemState* state = part ? part->GetState(enabled, hot_, down_ && hot_) : nullptr;
    if (!state) {
        // The window icon stands in only when the part has no states at all.
        if (hitCode_ == HTSYSMENU && !(part && part->HasStates()) && form_) {
            const QIcon icon = form_->windowIcon().isNull() ? QApplication::windowIcon() : form_->windowIcon();
            if (QPainter* p = canvas.Painter())
                p->drawPixmap(r, icon.pixmap(16, 16));
        }
        return;
    }
    skinPart_.SetFrameAnimation(state, true);
    if (QPainter* p = canvas.Painter())
        state->Draw(*p, r, skinPart_.Frame());
}

void TCaptionButton::Assign(const TCaptionButton& src)
{
    // The form, hot and pressed state are not copied; both buttons then refer to the same skin
    // part.
    bounds_ = src.bounds_;
    sysCommand_ = src.sysCommand_;
    hitCode_ = src.hitCode_;
    OnClick = src.OnClick;
    OnMouseDown = src.OnMouseDown;
    OnMouseUp = src.OnMouseUp;
    enabled_ = src.enabled_;
    visible_ = src.visible_;
    skinPart_.ItemName = src.skinPart_.ItemName;
    skinPart_.PartId = src.skinPart_.PartId;
    skinPart_.Part = src.skinPart_.Part;
    hint_ = src.hint_;
    Invalidate();
}
