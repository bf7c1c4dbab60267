#include "RKButtonEdit.h"

#include "SkinRoutines.h"

#include <QPainter>

using namespace vcl;

TRKCustomButtonEdit::TRKCustomButtonEdit(TComponent* owner) : TRKCustomEdit(owner)
{
    SetControlStyle(ControlStyle() | csCaptureMouse);
    SetSkinName(QStringLiteral("ButtonEdit"));
    OnMessage(CM_MOUSELEAVE, &TRKCustomButtonEdit::OnLeave);
    LayoutField();
}

void TRKCustomButtonEdit::SetButtonWidth(int w)
{
    buttonWidth_ = qMax(0, w);
    LayoutField();
    RedrawFrame();
}

void TRKCustomButtonEdit::SetButtonCaption(const QString& caption)
{
    if (caption == buttonCaption_)
        return;
    buttonCaption_ = caption;
    RedrawFrame();
}

void TRKCustomButtonEdit::SetButtonMode(bool on)
{
    buttonMode_ = on;
    // In button mode every click lands on the control.
    Field()->setAttribute(Qt::WA_TransparentForMouseEvents, on);
    Field()->setCursor(on ? Qt::ArrowCursor : Qt::IBeamCursor);
    if (on) {
        SetButtonLook(true);
        SetAutoSelect(false);
    }
    RedrawFrame();
}

// Inside the border on the right, reaching under the border's inner line.
QRect TRKCustomButtonEdit::ButtonRect() const
{
    const bool single = BorderStyle() == bsSingle;
    const int inset = single ? 1 : 0;
    const QRect r = BevelInnerRect();
    const int right = r.x() + r.width() - inset;
    int left = right - buttonWidth_;
    if (single)
        left -= FrameWidth() - 1;
    return QRect(left, r.y() + inset, right - left, r.height() - 2 * inset);
}

void TRKCustomButtonEdit::PaintNCButtons(QPainter& p, const QRect&)
{
    const QRect b = ButtonRect();
    if (b.width() <= 0)
        return;
    p.save();
    const bool down = buttonHot_ && buttonPressed_;
    const int faceId = FrameLayout() ? 0 : 1;
    TSkinItemPart* face = SkinItem() ? SkinItem()->GetPart(faceId) : nullptr;
    TSkinItemState* state = face ? face->GetState(Enabled(), buttonHot_, down) : nullptr;
    if (state) {
        if (!Transparent() && face->IsTransparent())
            p.fillRect(b, vcl::ToQColor(Color()));
        state->Draw(p, b);
        TSkinItemPart* glyph = SkinItem()->GetPart(faceId + 1);
        if (TSkinItemState* g = glyph ? glyph->GetState(Enabled(), buttonHot_, down) : nullptr) {
            const QRect gr = g->GetRect();
            const int x = qMax(b.left(), b.left() + (b.width() - gr.width()) / 2);
            g->DrawAt(p, x, b.top() + (b.height() - gr.height()) / 2);
        }
    } else {
        p.fillRect(QRect(b.left() - 1, b.top() + 1, 2, b.height() - 2), vcl::ToQColor(Color()));
        QRect faceRect = b;
        DrawThemedButtonFace(this, p, faceRect, Enabled(), buttonHot_, down, false, false, false);
    }
    if (!buttonCaption_.isEmpty()) {
        p.setFont(Font().ToQFont());
        p.setPen(vcl::ToQColor(Enabled() ? Font().Color() : clGrayText));
        p.drawText(b, Qt::AlignCenter | Qt::TextSingleLine, buttonCaption_);
    }
    p.restore();
}

void TRKCustomButtonEdit::SetButtonHot(bool on)
{
    if (buttonHot_ == on)
        return;
    buttonHot_ = on;
    RedrawFrame();
}

void TRKCustomButtonEdit::MouseMove(TShiftState shift, int x, int y)
{
    TRKCustomEdit::MouseMove(shift, x, y);
    const bool wasHot = buttonHot_;
    SetButtonHot(buttonMode_ || ButtonRect().contains(x, y));
    // A press left over while the button was up goes when the mouse comes back.
    if (buttonHot_ && !wasHot && !(shift & ssLeft))
        buttonPressed_ = false;
}

void TRKCustomButtonEdit::FieldMouseMoved()
{
    SetButtonHot(buttonMode_);
}

void TRKCustomButtonEdit::FieldMouseLeft()
{
    SetButtonHot(buttonMode_ || ButtonRect().contains(mapFromGlobal(QCursor::pos())));
}

void TRKCustomButtonEdit::OnLeave(Message& m)
{
    Inherited(m);
    SetButtonHot(false);
}

void TRKCustomButtonEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    SetButtonHot(buttonMode_ || ButtonRect().contains(x, y));
    if (button != mbLeft || !buttonHot_) {
        TRKCustomEdit::MouseDown(button, shift, x, y);
        return;
    }
    if (buttonMode_)
        SetPressed(true);
    buttonPressed_ = true;
    RedrawFrame();
    ButtonMouseDown(x, y);
    if (CanFocus())
        SetFocus();
}

void TRKCustomButtonEdit::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button != mbLeft || !buttonPressed_) {
        TRKCustomEdit::MouseUp(button, shift, x, y);
        return;
    }
    buttonPressed_ = false;
    if (buttonMode_)
        SetPressed(false);
    SetButtonHot(buttonMode_ ? rect().contains(x, y) : ButtonRect().contains(x, y));
    RedrawFrame();
    if (buttonHot_)
        ButtonClick();
    ButtonMouseUp(x, y);
}

bool TRKCustomButtonEdit::KeyDown(WORD key, TShiftState shift)
{
    if ((key == VK_UP || key == VK_DOWN) && (shift & ssAlt)) {
        ButtonClick();
        return true;
    }
    return TRKCustomEdit::KeyDown(key, shift);
}

// Both tell the press in screen coordinates.
void TRKCustomButtonEdit::ButtonMouseDown(int x, int y)
{
    const QPoint at = mapToGlobal(QPoint(x, y));
    if (OnButtonMouseDown)
        OnButtonMouseDown(this, mbLeft, 0, at.x(), at.y());
}

void TRKCustomButtonEdit::ButtonMouseUp(int x, int y)
{
    const QPoint at = mapToGlobal(QPoint(x, y));
    if (OnButtonMouseUp)
        OnButtonMouseUp(this, mbLeft, 0, at.x(), at.y());
}

void TRKCustomButtonEdit::ButtonClick()
{
    if (OnButtonClick)
        OnButtonClick(this);
}
