/*
 * Keeps a whole number in the edit's text and steps it from two buttons painted in the border or
 * from the Up and Down keys. The text is the only store of the value: reading parses and clamps
 * it, writing first asks the changing events. Border mouse messages and arrow keys meet in Press,
 * which marks the button, starts the timer and takes the first step; each timer message then
 * restarts the timer at the repeat rate and steps again. A release or the loss of focus clears the
 * marks, and with the last mark the timer stops.
 */
#include "RKSpinEdit.h"

#include "SkinRoutines.h"
#include "WinSystem.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionSpinBox>

#include <limits>

using namespace vcl;

namespace {

// The window's timer 1.
class WindowRepeatTimer : public TSpinRepeatTimer {
public:
    explicit WindowRepeatTimer(TWinControl* control) : control_(control) {}
    void Start(UINT ms) override { SetTimer(control_->Handle(), TRKCustomSpinEdit::kRepeatTimerId, ms); }
    void Stop() override { KillTimer(control_->Handle(), TRKCustomSpinEdit::kRepeatTimerId); }

private:
    TWinControl* control_;
};

int ClampToInt(int64_t v)
{
    return int(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

TRKCustomSpinEdit::TRKCustomSpinEdit(TComponent* owner)
    : TRKCustomEdit(owner), timer_(std::make_unique<WindowRepeatTimer>(this))
{
    SetControlStyle(ControlStyle() | csCaptureMouse);
    SetText(QStringLiteral("0"));
    SetSkinName(QStringLiteral("SpinEdit"));
    OnMessage(WM_TIMER, &TRKCustomSpinEdit::OnTimer);
    OnMessage(CM_MOUSELEAVE, &TRKCustomSpinEdit::OnLeave);
    OnMessage(WM_NCMOUSELEAVE, &TRKCustomSpinEdit::OnLeave);
    OnMessage(WM_NCHITTEST, &TRKCustomSpinEdit::NCHitTest);
    OnMessage(WM_NCMOUSEMOVE, &TRKCustomSpinEdit::NCMouseMove);
    OnMessage(WM_NCLBUTTONDOWN, &TRKCustomSpinEdit::NCButtonDown);
    // The second press of a quick pair arrives as a double click and not as a button down; without
    // this line it would take no step.
    OnMessage(WM_NCLBUTTONDBLCLK, &TRKCustomSpinEdit::NCButtonDown);
    OnMessage(WM_NCLBUTTONUP, &TRKCustomSpinEdit::NCButtonUp);
    Field()->installEventFilter(this);
    // A virtual call from the base constructor does not reach this class's ButtonsWidth, so the
    // field is laid out here, where the column's 19 pixels count.
    LayoutField();
}

bool TRKCustomSpinEdit::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == Field() && e->type() == QEvent::KeyRelease) {
        auto* k = static_cast<QKeyEvent*>(e);
        // A repeat's release would reach KeyUp and clear the mark, and the next key down would
        // then step at once and begin the long first delay again. The real release is no
        // auto-repeat and passes.
        if (k->isAutoRepeat() && (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down))
            return true;
    }
    return TRKCustomEdit::eventFilter(watched, e);
}

TRKCustomSpinEdit::~TRKCustomSpinEdit()
{
    if (upPressed_ || downPressed_)
        timer_->Stop();
}

bool TRKCustomSpinEdit::TextNumber(int64_t& n) const
{
    bool ok = false;
    n = Text().trimmed().toLongLong(&ok);
    return ok;
}

int TRKCustomSpinEdit::Value() const
{
    int64_t n = 0;
    if (!TextNumber(n))
        n = minValue_;
    return int(std::clamp<int64_t>(n, minValue_, maxValue_));
}

void TRKCustomSpinEdit::SetValue(int v)
{
    const int clamped = std::clamp(v, minValue_, maxValue_);
    int64_t current = 0;
    if (!TextNumber(current))
        current = minValue_;
    if (DoChanging(clamped, int64_t(clamped) - current))
        SetText(QString::number(clamped));
}

void TRKCustomSpinEdit::SetMinValue(int v)
{
    // A bound that would cross the other is ignored, which keeps the range ordered for std::clamp.
    // To move 0..100 to 200..300, MaxValue has to be set first.
    if (v == minValue_ || v > maxValue_)
        return;
    minValue_ = v;
    int64_t n = 0;
    if (TextNumber(n) && n < v)
        SetValue(v);
}

void TRKCustomSpinEdit::SetMaxValue(int v)
{
    if (v == maxValue_ || v <= minValue_)
        return;
    maxValue_ = v;
    int64_t n = 0;
    if (TextNumber(n) && n > v)
        SetValue(v);
}

bool TRKCustomSpinEdit::DoChanging(int proposed, int64_t difference)
{
    bool allow = true;
    TUpDownDirection direction = difference > 0 ? updUp : difference < 0 ? updDown : updNone;
    // A step past the end reports updNone: with a maximum of 100, a step of 5 from 99 proposes 104
    // with no direction.
    if ((proposed < minValue_ && difference < 0) || (proposed > maxValue_ && difference > 0))
        direction = updNone;
    if (OnChanging)
        OnChanging(this, allow);
    // Asked even after OnChanging refused, and with the same flag, so this event has the last
    // word.
    if (OnChangingEx)
        OnChangingEx(this, allow, proposed, direction);
    return allow;
}

void TRKCustomSpinEdit::DoClick(TUDBtnType button)
{
    if (OnClick)
        OnClick(this, button);
}

// A step is taken in the whole integer range: a sum beyond it stops at its
// end instead of wrapping round.
void TRKCustomSpinEdit::Step(bool up)
{
    const int64_t difference = up ? int64_t(increment_) : -int64_t(increment_);
    const int proposed = ClampToInt(int64_t(Value()) + difference);
    if (!DoChanging(proposed, difference))
        return;
    SetValue(proposed);
    DoClick(up ? btPrev : btNext);
}

// ---- buttons ----

QRect TRKCustomSpinEdit::ColumnRect() const
{
    const int b = FrameWidth();
    const QRect r = BevelInnerRect();
    int top = r.y() + b, bottom = r.y() + r.height() - b, right = r.x() + r.width() - b;
    // With themes the column reaches one pixel further on three sides: for an inner rectangle of
    // 80 by 23 at the origin and a frame of 2 it goes from x 58, y 2, 20 by 19, to x 59, y 1, 20
    // by 21.
    if (Services().ThemesEnabled()) {
        --top;
        ++bottom;
        ++right;
    }
    return QRect(right - (kColumnWidth + 1), top, kColumnWidth + 1, bottom - top);
}

QRect TRKCustomSpinEdit::UpRect() const
{
    const QRect c = ColumnRect();
    return QRect(c.left(), c.top(), c.width(), c.height() / 2);
}

QRect TRKCustomSpinEdit::DownRect() const
{
    const QRect c = ColumnRect();
    const int h = c.height() / 2;
    return QRect(c.left(), c.top() + c.height() - h, c.width(), h);
}

void TRKCustomSpinEdit::Press(bool up, bool on)
{
    bool& mark = up ? upPressed_ : downPressed_;
    // A held key may send KeyDown again and again; the repeats end here, so only the timer steps.
    if (mark == on)
        return;
    mark = on;
    RedrawFrame();
    if (on) {
        // Started before the step: if a handler run by Step releases the button, that release
        // stops the timer. Started afterwards, it would run on with no mark set.
        timer_->Start(GetCaretBlinkTime());
        Step(up);
    } else if (!upPressed_ && !downPressed_) {
        timer_->Stop();
    }
}

void TRKCustomSpinEdit::ReleaseBoth()
{
    Press(true, false);
    Press(false, false);
}

void TRKCustomSpinEdit::OnTimer(Message& m)
{
    if (m.wParam != kRepeatTimerId) {
        Inherited(m);
        return;
    }
    // A timer message already queued when the timer was stopped can still arrive and must not
    // step.
    if (!upPressed_ && !downPressed_)
        return;
    timer_->Start(keyRepeat_ ? kKeyRepeatMs : kMouseRepeatMs);
    Step(upPressed_);
}

void TRKCustomSpinEdit::SetHotMarks(bool up, bool down)
{
    if (up == upHot_ && down == downHot_)
        return;
    upHot_ = up;
    downHot_ = down;
    RedrawFrame();
}

void TRKCustomSpinEdit::HotAt(const Message& m)
{
    const QPoint p = mapFromGlobal(QPoint(GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)));
    SetHotMarks(UpRect().contains(p), DownRect().contains(p));
}

void TRKCustomSpinEdit::NCHitTest(Message& m)
{
    if (ColumnRect().contains(mapFromGlobal(QPoint(GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)))))
        m.result = HTOBJECT;
    else
        Inherited(m);
}

void TRKCustomSpinEdit::NCMouseMove(Message& m)
{
    Inherited(m);
    HotAt(m);
}

void TRKCustomSpinEdit::OnLeave(Message& m)
{
    Inherited(m);
    SetHotMarks(false, false);
}

void TRKCustomSpinEdit::NCButtonDown(Message& m)
{
    Inherited(m);
    // A press may come without a move before it, so the hot marks are worked out afresh. The
    // halves do not overlap, so at most one is set.
    HotAt(m);
    if (!upHot_ && !downHot_)
        return;
    keyRepeat_ = false;
    if (CanFocus())
        SetFocus();
    Press(upHot_, true);
}

void TRKCustomSpinEdit::NCButtonUp(Message& m)
{
    Inherited(m);
    ReleaseBoth();
}

// A spin button may be let go over the text, where the release comes as a client message and not
// through NCButtonUp; the repeat has to end there too.
void TRKCustomSpinEdit::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TRKCustomEdit::MouseUp(button, shift, x, y);
    if (button == mbLeft)
        ReleaseBoth();
}

// ---- keyboard ----

bool TRKCustomSpinEdit::KeyDown(WORD key, TShiftState shift)
{
    // Only digits are typed: the clipboard shortcuts are dropped with the
    // other characters.
    if (CtrlHeld() && (key == 'C' || key == 'V' || key == 'X'))
        return true;
    if (key != VK_UP && key != VK_DOWN)
        return TRKCustomEdit::KeyDown(key, shift);
    const bool up = key == VK_UP;
    keyRepeat_ = true;
    if (up)
        upHot_ = true;
    else
        downHot_ = true;
    Press(up, true);
    return true;
}

bool TRKCustomSpinEdit::KeyUp(WORD key, TShiftState shift)
{
    if (key != VK_UP && key != VK_DOWN)
        return TRKCustomEdit::KeyUp(key, shift);
    const bool up = key == VK_UP;
    keyRepeat_ = false;
    if (up)
        upHot_ = false;
    else
        downHot_ = false;
    Press(up, false);
    return true;
}

bool TRKCustomSpinEdit::KeyPress(QChar& key)
{
    if (!TRKCustomEdit::KeyPress(key))
        return false;
    // Only the character is judged, not its place: 5-3 can be typed when MinValue is negative, and
    // counts as no number.
    return (key >= QChar('0') && key <= QChar('9')) || key == QChar(0x08) || (key == QChar('-') && minValue_ < 0);
}

// Leaving writes the number back in range; text that is no number becomes
// MinValue, which is what Value read while it stood there.
void TRKCustomSpinEdit::DoExit()
{
    // The key release of a held arrow would go to the control that takes the focus, so the repeat
    // is ended here.
    ReleaseBoth();
    int64_t n = 0;
    SetValue(TextNumber(n) ? ClampToInt(n) : minValue_);
    TRKCustomEdit::DoExit();
}

// ---- drawing ----

void TRKCustomSpinEdit::PaintNCButtons(QPainter& p, const QRect&)
{
    p.save();
    const QRect halves[2] = {UpRect(), DownRect()};
    for (int i = 0; i < 2; ++i) {
        const bool up = i == 0;
        const bool hot = up ? upHot_ : downHot_;
        const bool down = up ? upPressed_ : downPressed_;
        const QRect r = halves[i];
        if (SkinItem()) {
            // Parts 1 and 2 are the up button's face and arrow, 3 and 4 the down button's; a part
            // or state the skin lacks is left undrawn.
            TSkinItemPart* face = SkinItem()->GetPart(up ? 1 : 3);
            TSkinItemPart* arrow = SkinItem()->GetPart(up ? 2 : 4);
            if (TSkinItemState* s = face ? face->GetState(Enabled(), hot, down) : nullptr)
                s->Draw(p, r);
            if (TSkinItemState* s = arrow ? arrow->GetState(Enabled(), hot, down) : nullptr) {
                const QRect ar = s->GetRect();
                s->DrawAt(p, r.left() + (r.width() - ar.width()) / 2, r.top() + (r.height() - ar.height()) / 2);
            }
            continue;
        }
        QRect face = r;
        DrawThemedButtonFace(this, p, face, Enabled(), hot, down, false, false, false);
        QStyleOption opt;
        opt.initFrom(this);
        opt.rect = r.adjusted(4, 2, -4, -2);
        style()->drawPrimitive(up ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown, &opt, &p, this);
    }
    p.restore();
}
