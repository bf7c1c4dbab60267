/*
 * Draws a push button inside the edit's right border and turns mouse, keys and a focusable overlay
 * into one click. The button is hit-tested as non-client, so its mouse input runs through
 * NCMouseMove, NCButtonDown and NCButtonUp, while keys reach ButtonClick through KeyDown or the
 * overlay's clicked signal. The hot and pressed flags set on the way are read back by
 * PaintNCButtons. Painting, hit testing and the overlay share ButtonRect, so a change of size must
 * go through LayoutField to keep them together.
 */
#include "RKButtonEdit.h"

#include "Hints.h"
#include "SkinRoutines.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>

using namespace vcl;

namespace {

// The button's stop on the tab chain, right after the text: it lies over
// the button the edit draws, shows the focus there, and Space, Enter, Alt+Up
// and Alt+Down click it. The mouse passes through to the edit.
class TButtonStop : public QPushButton {
public:
    explicit TButtonStop(TRKCustomButtonEdit* edit) : QPushButton(edit), edit_(edit)
    {
        setFocusPolicy(Qt::TabFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!hasFocus() || !IsFocusCueVisible(window()))
            return;
        QPainter p(this);
        DrawFocusRectangle(p, rect().adjusted(2, 2, -2, -2));
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        // Enter on the number pad carries KeypadModifier, so that bit is masked out; with Shift or
        // Ctrl held the key goes on to QPushButton. Space goes there too, which presses on key
        // down and clicks on release.
        const bool enter = (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
                           (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        const bool alt = (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) && e->modifiers() == Qt::AltModifier;
        if (enter || alt)
            click();
        else
            QPushButton::keyPressEvent(e);
    }
    void focusInEvent(QFocusEvent* e) override
    {
        // Assistive tools name it by the edit's hint ("Choose a folder").
        setAccessibleName(vcl::GetShortHint(edit_->Hint()));
        QPushButton::focusInEvent(e);
    }

private:
    TRKCustomButtonEdit* edit_;
};

} // namespace

TRKCustomButtonEdit::TRKCustomButtonEdit(TComponent* owner) : TRKCustomEdit(owner)
{
    SetControlStyle(ControlStyle() | csCaptureMouse);
    SetSkinName(QStringLiteral("ButtonEdit"));
    OnMessage(CM_MOUSELEAVE, &TRKCustomButtonEdit::OnLeave);
    OnMessage(WM_NCMOUSELEAVE, &TRKCustomButtonEdit::OnLeave);
    OnMessage(WM_NCHITTEST, &TRKCustomButtonEdit::NCHitTest);
    OnMessage(WM_NCMOUSEMOVE, &TRKCustomButtonEdit::NCMouseMove);
    OnMessage(WM_NCLBUTTONDOWN, &TRKCustomButtonEdit::NCButtonDown);
    OnMessage(WM_NCLBUTTONDBLCLK, &TRKCustomButtonEdit::NCButtonDown);
    OnMessage(WM_NCLBUTTONUP, &TRKCustomButtonEdit::NCButtonUp);
    SetHandler(CM_TABSTOPCHANGED, [this](Message& m) {
        Inherited(m);
        PlaceButtonStop();
    });
    buttonStop_ = new TButtonStop(this);
    connect(buttonStop_, &QAbstractButton::clicked, this, [this] { ButtonClick(); });
    // Held down by Space, the button is drawn down.
    connect(buttonStop_, &QAbstractButton::pressed, this, [this] { RedrawFrame(); });
    connect(buttonStop_, &QAbstractButton::released, this, [this] { RedrawFrame(); });
    // Virtual calls made by the base constructor ran the base's LayoutField, so the new stop is
    // placed here.
    LayoutField();
}

// Over the button, a stop of Tab while the edit is one; in button mode the
// edit itself is the button's stop.
void TRKCustomButtonEdit::PlaceButtonStop()
{
    const QRect b = ButtonRect();
    buttonStop_->setGeometry(b);
    buttonStop_->setVisible(b.width() > 0);
    buttonStop_->setFocusPolicy(TabStop() && !buttonMode_ ? Qt::TabFocus : Qt::NoFocus);
}

// The button's stop follows wherever the button is drawn.
void TRKCustomButtonEdit::LayoutField()
{
    TRKCustomEdit::LayoutField();
    // A layout during construction can find no stop yet.
    if (buttonStop_)
        PlaceButtonStop();
}

void TRKCustomButtonEdit::SetButtonWidth(int w)
{
    // A negative width becomes 0. The field must be laid out again because FieldRect subtracts
    // ButtonsWidth, which returns this value.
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
    PlaceButtonStop();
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
    // Widened by the frame width less one, the button starts exactly where FieldRect ends. With an
    // inner rect of 121 by 21 at the origin, a frame width of 2 and a button width of 20, right is
    // 120, left moves from 100 to 99, and the field covers x 2 to 98.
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
    // A held mouse button draws the face down only while the pointer is over it, so dragging off
    // shows that the release will not click.
    const bool down = (buttonHot_ && buttonPressed_) || buttonStop_->isDown();
    // In the frame layout the face and glyph are parts 0 and 1 and the frame is part 2; otherwise
    // the frame is part 0 and they are parts 1 and 2. This must agree with FrameState.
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
            // A glyph wider than the button starts at its left edge instead of spilling over the
            // text: 30 in a width of 21 would give an offset of -4.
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

bool TRKCustomButtonEdit::OnButton(const Message& m) const
{
    return buttonMode_ || ButtonRect().contains(mapFromGlobal(QPoint(GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam))));
}

void TRKCustomButtonEdit::NCHitTest(Message& m)
{
    // HTOBJECT makes the platform send the mouse as non-client messages, which is what brings it
    // to the NC handlers below.
    if (OnButton(m))
        m.result = HTOBJECT;
    else
        Inherited(m);
}

void TRKCustomButtonEdit::NCMouseMove(Message& m)
{
    Inherited(m);
    SetButtonHot(OnButton(m));
}

void TRKCustomButtonEdit::FieldMouseLeft()
{
    // The pointer can pass straight from the text to the button, so its position is read from the
    // cursor when the field loses it.
    SetButtonHot(buttonMode_ || ButtonRect().contains(mapFromGlobal(QCursor::pos())));
}

void TRKCustomButtonEdit::OnLeave(Message& m)
{
    Inherited(m);
    SetButtonHot(false);
}

void TRKCustomButtonEdit::NCButtonDown(Message& m)
{
    Inherited(m);
    SetButtonHot(OnButton(m));
    if (!buttonHot_)
        return;
    if (buttonMode_)
        SetPressed(true);
    buttonPressed_ = true;
    RedrawFrame();
    // The press is reported before the focus moves, so a handler still sees the old focus.
    ButtonMouseDown(QPoint(GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)));
    if (CanFocus())
        SetFocus();
}

// The release comes here wherever it is: the press's button went on
// taking the mouse.
void TRKCustomButtonEdit::NCButtonUp(Message& m)
{
    Inherited(m);
    // A release without a press that began on the button is ignored.
    if (!buttonPressed_)
        return;
    // Both pressed marks are cleared before ButtonClick, so a handler that opens a dialog does not
    // leave the button drawn down.
    buttonPressed_ = false;
    if (buttonMode_)
        SetPressed(false);
    const QPoint screen(GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam));
    // In button mode OnButton is true for every point, so the release is tested against the
    // control's bounds; letting go outside cancels the click.
    SetButtonHot(buttonMode_ ? rect().contains(mapFromGlobal(screen)) : OnButton(m));
    RedrawFrame();
    // The click comes before the mouse-up event, and the latter fires even when the click was
    // cancelled.
    if (buttonHot_)
        ButtonClick();
    ButtonMouseUp(screen);
}

bool TRKCustomButtonEdit::KeyDown(WORD key, TShiftState shift)
{
    if ((key == VK_UP || key == VK_DOWN) && (shift & ssAlt)) {
        ButtonClick();
        // Returning true keeps the arrow key from the field.
        return true;
    }
    return TRKCustomEdit::KeyDown(key, shift);
}

void TRKCustomButtonEdit::ButtonMouseDown(QPoint screen)
{
    if (OnButtonMouseDown)
        OnButtonMouseDown(this, mbLeft, 0, screen.x(), screen.y());
}

void TRKCustomButtonEdit::ButtonMouseUp(QPoint screen)
{
    if (OnButtonMouseUp)
        OnButtonMouseUp(this, mbLeft, 0, screen.x(), screen.y());
}

void TRKCustomButtonEdit::ButtonClick()
{
    if (OnButtonClick)
        OnButtonClick(this);
}
