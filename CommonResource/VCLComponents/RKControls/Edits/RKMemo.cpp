#include "RKMemo.h"

#include "SkinEngine.h"
#include "SkinRoutines.h"

#include <QPainter>
#include <QTextBlock>

using namespace vcl;

TRKCustomMemo::TRKCustomMemo(TComponent* owner) : TCustomControl(owner), field_(new QPlainTextEdit(this))
{
    field_->setFrameShape(QFrame::NoFrame);
    field_->setTabChangesFocus(true);
    setFocusProxy(field_);
    setFocusPolicy(Qt::StrongFocus);
    SetTabStop(true);
    SetColor(clWindow);
    SetBounds(0, 0, 185, 89);
    SetScrollBars(ssNone);
    OnMessage(WM_ERASEBKGND, &TRKCustomMemo::OnEraseBkgnd);
    for (UINT m : {CM_COLORCHANGED, CM_FONTCHANGED, CM_PARENTCOLORCHANGED, CM_SYSCOLORCHANGE, CM_ENABLEDCHANGED})
        OnMessage(m, &TRKCustomMemo::OnLooksChanged);
    auto* filter = new MessageFilter(field_);
    filter->AddHook(HookStage::Before, [this](Message& m) {
        // Enter breaks the line only when the memo wants it; Ctrl+Enter always.
        if (m.msg != WM_KEYDOWN || m.wParam != VK_RETURN || wantReturns_)
            return false;
        if (KeyDataToShiftState(m.lParam) & ssCtrl)
            field_->textCursor().insertBlock();
        return true;
    });
    connect(field_, &QPlainTextEdit::textChanged, this, [this] {
        Limit();
        if (OnChange)
            OnChange(this);
    });
    ApplyLooks();
    Resize();
}

TRKCustomMemo::~TRKCustomMemo()
{
    delete field_;
}

void TRKCustomMemo::SetText(const QString& text)
{
    if (text != Text())
        field_->setPlainText(text);
}

QStringList TRKCustomMemo::Lines() const
{
    QStringList lines;
    for (QTextBlock b = field_->document()->begin(); b.isValid(); b = b.next())
        lines << b.text();
    if (lines.size() == 1 && lines[0].isEmpty())
        lines.clear();
    return lines;
}

void TRKCustomMemo::SetLines(const QStringList& lines)
{
    SetText(lines.join('\n'));
}

void TRKCustomMemo::SetBorderColor(TColor c)
{
    if (c == borderColor_)
        return;
    borderColor_ = c;
    update();
}

void TRKCustomMemo::SetBorderStyle(TBorderStyle s)
{
    borderStyle_ = s;
    Resize();
    update();
}

void TRKCustomMemo::SetCtl3D(bool on)
{
    ctl3D_ = on;
    Resize();
    update();
}

void TRKCustomMemo::SetWordWrap(bool on)
{
    wordWrap_ = on;
    field_->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    SetScrollBars(scrollBars_);
}

void TRKCustomMemo::SetScrollBars(TScrollStyle s)
{
    scrollBars_ = s;
    const bool vert = s == ssVertical || s == ssBoth;
    // A wrapping memo never scrolls sideways.
    const bool horz = (s == ssHorizontal || s == ssBoth) && !wordWrap_;
    field_->setVerticalScrollBarPolicy(vert ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    field_->setHorizontalScrollBarPolicy(horz ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TRKCustomMemo::SetMaxLength(int n)
{
    maxLength_ = qMax(0, n);
    Limit();
}

// Text beyond MaxLength (typed, pasted or input) is cut off again.
void TRKCustomMemo::Limit()
{
    if (limiting_ || maxLength_ <= 0 || field_->document()->characterCount() - 1 <= maxLength_)
        return;
    limiting_ = true;
    QTextCursor c(field_->document());
    c.setPosition(maxLength_);
    c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    limiting_ = false;
}

int TRKCustomMemo::BorderWidth() const
{
    if (borderStyle_ == bsNone)
        return 0;
    return ctl3D_ ? 2 : 1;
}

QRect TRKCustomMemo::FieldRect() const
{
    const int b = BorderWidth();
    return rect().adjusted(b, b, -b, -b);
}

void TRKCustomMemo::Resize()
{
    TCustomControl::Resize();
    field_->setGeometry(FieldRect());
}

void TRKCustomMemo::ApplyLooks()
{
    field_->setFont(Font().ToQFont());
    QPalette pal = field_->palette();
    pal.setColor(QPalette::Base, vcl::ToQColor(Color()));
    pal.setColor(QPalette::Text, vcl::ToQColor(Font().Color()));
    pal.setColor(QPalette::Disabled, QPalette::Text, vcl::ToQColor(clGrayText));
    field_->setPalette(pal);
    field_->setEnabled(Enabled());
    update();
}

void TRKCustomMemo::OnLooksChanged(Message& m)
{
    Inherited(m);
    ApplyLooks();
}

void TRKCustomMemo::OnEraseBkgnd(Message& m)
{
    m.result = 1;
}

void TRKCustomMemo::Paint()
{
    QPainter& p = *Canvas().Painter();
    const QRect r = rect();
    p.fillRect(r, vcl::ToQColor(Color()));
    if (borderStyle_ != bsSingle)
        return;
    if (!ctl3D_) {
        DrawBorderFrame(p, r, clNone, borderColor_, false);
        return;
    }
    // The sunken border: the edit's skinned frame, else the platform's lines.
    if (TSkinItemState* frame = GetPartState(SkinEngine().GetItem(u"Edit"), 0, Enabled(), false, false)) {
        frame->Draw(p, r);
        return;
    }
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom());
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(r.left() + 1, r.top() + 1, r.right() - 1, r.top() + 1);
    p.drawLine(r.left() + 1, r.top() + 1, r.left() + 1, r.bottom() - 1);
}

// The field follows at once (a hidden control hears of its size only when shown).
void TRKCustomMemo::SetBounds(int left, int top, int width, int height)
{
    TCustomControl::SetBounds(left, top, width, height);
    field_->setGeometry(FieldRect());
}
