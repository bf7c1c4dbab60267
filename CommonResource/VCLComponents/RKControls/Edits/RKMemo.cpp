#include "RKMemo.h"

#include "SkinEngine.h"
#include "SkinRoutines.h"

#include "NCScrollBar.h"
#include "ScrollBars.h"

#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextOption>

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
    SetHandler(CM_CTL3DCHANGED, [this](Message& m) {
        Relayout();
        Inherited(m);
    });
    field_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollBar_ = std::make_unique<formkit::TNCScrollBar>(this, &SkinEngine());
    scrollBar_->AttachControl(this, true);
    OnMessage(WM_VSCROLL, &TRKCustomMemo::OnScroll);
    OnMessage(WM_HSCROLL, &TRKCustomMemo::OnScroll);
    // The window's scroll model is the field's own scrolling; the skinned
    // bars show it again whenever it moves.
    vcl::AttachScrollBar(Handle(), SB_VERT, field_->verticalScrollBar());
    vcl::AttachScrollBar(Handle(), SB_HORZ, field_->horizontalScrollBar());
    for (QScrollBar* bar : {field_->verticalScrollBar(), field_->horizontalScrollBar()}) {
        connect(bar, &QScrollBar::rangeChanged, this, [this] { update(); });
        connect(bar, &QScrollBar::valueChanged, this, [this] { update(); });
    }
    OnMessage(WM_ERASEBKGND, &TRKCustomMemo::OnEraseBkgnd);
    OnMessage(WM_PRINT, &TRKCustomMemo::Print);
    for (UINT m : {CM_COLORCHANGED, CM_FONTCHANGED, CM_PARENTCOLORCHANGED, CM_SYSCOLORCHANGE, CM_ENABLEDCHANGED})
        OnMessage(m, &TRKCustomMemo::OnLooksChanged);
    auto* filter = new MessageFilter(field_);
    filter->AddHook(HookStage::After, [this](Message& m) {
        if (m.msg == WM_SETFOCUS || m.msg == WM_KILLFOCUS)
            update();  // the focus frame of a read-only memo
        return false;
    });
    // The keys reach the memo's key events before the field takes them; a
    // character a handler changed is typed in its place.
    filter->AddHook(HookStage::Before, [this](Message& m) {
        const WPARAM typed = m.wParam;
        if (!field_->hasFocus())
            return false;
        if (DoKeyMessage(m))
            return true;
        if (m.msg != WM_CHAR || m.wParam == typed || field_->isReadOnly())
            return false;
        field_->insertPlainText(QString(QChar(char16_t(m.wParam))));
        return true;
    });
    filter->AddHook(HookStage::Before, [this](Message& m) {
        // Enter breaks the line only when the memo wants it; Ctrl+Enter always.
        if (m.msg != WM_KEYDOWN || m.wParam != VK_RETURN || wantReturns_)
            return false;
        if (KeyDataToShiftState(m.lParam) & ssCtrl)
            field_->textCursor().insertBlock();
        return true;
    });
    ForwardMouse(field_->viewport());
    ForwardContextPopup(field_);
    connect(field_, &QPlainTextEdit::textChanged, this, [this] {
        Limit();
        // The field tells of one edit more than once (a new line in an empty
        // one restyles that line first; a text cut to MaxLength changes
        // twice): OnChange hears each new text once.
        const QString text = field_->toPlainText();
        if (text == toldText_)
            return;
        toldText_ = text;
        if (OnChange)
            OnChange(this);
    });
    ApplyLooks();
    SetScrollBars(ssNone);
}

TRKCustomMemo::~TRKCustomMemo()
{
    delete field_;
    scrollBar_.reset();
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
    Relayout();
}

void TRKCustomMemo::SetWordWrap(bool on)
{
    wordWrap_ = on;
    field_->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    SetScrollBars(scrollBars_);
}

void TRKCustomMemo::SetAlignment(TAlignment a)
{
    alignment_ = a;
    QTextOption option = field_->document()->defaultTextOption();
    option.setAlignment(a == taRightJustify ? Qt::AlignRight : a == taCenter ? Qt::AlignHCenter : Qt::AlignLeft);
    field_->document()->setDefaultTextOption(option);
}

void TRKCustomMemo::SetScrollBars(TScrollStyle s)
{
    scrollBars_ = s;
    const bool vert = s == ssVertical || s == ssBoth;
    // A wrapping memo never scrolls sideways.
    const bool horz = (s == ssHorizontal || s == ssBoth) && !wordWrap_;
    DWORD style = Style() & ~DWORD(WS_VSCROLL | WS_HSCROLL);
    if (vert)
        style |= WS_VSCROLL;
    if (horz)
        style |= WS_HSCROLL;
    SetStyle(style);
    Relayout();
}

RECT TRKCustomMemo::ClientRect() const
{
    const int b = FrameWidth();
    const int v = Style() & WS_VSCROLL ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    const int h = Style() & WS_HSCROLL ? GetSystemMetrics(SM_CYHSCROLL) : 0;
    return RECT{0, 0, qMax(0, width() - 2 * b - v), qMax(0, height() - 2 * b - h)};
}

void TRKCustomMemo::Relayout()
{
    field_->setGeometry(FieldRect());
    if (scrollBar_)
        scrollBar_->Layout();
    update();
}

void TRKCustomMemo::OnScroll(Message& m)
{
    QScrollBar* q = m.msg == WM_VSCROLL ? field_->verticalScrollBar() : field_->horizontalScrollBar();
    switch (LOWORD(m.wParam)) {
    case SB_LINEUP: q->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case SB_LINEDOWN: q->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case SB_PAGEUP: q->triggerAction(QAbstractSlider::SliderPageStepSub); break;
    case SB_PAGEDOWN: q->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
    case SB_TOP: q->setValue(q->minimum()); break;
    case SB_BOTTOM: q->setValue(q->maximum()); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        SCROLLINFO si{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
        vcl::GetScrollInfo(Handle(), m.msg == WM_VSCROLL ? SB_VERT : SB_HORZ, &si);
        q->setValue(si.nTrackPos);
        break;
    }
    default: break;
    }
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

int TRKCustomMemo::FrameWidth() const
{
    return BorderFrameWidth(borderStyle_ != bsNone);
}

QRect TRKCustomMemo::FieldRect() const
{
    const RECT c = ClientRect();
    return QRect(FrameWidth(), FrameWidth(), c.right, c.bottom);
}

void TRKCustomMemo::Resize()
{
    TCustomControl::Resize();
    Relayout();
}

void TRKCustomMemo::ApplyLooks()
{
    field_->setFont(Font().ToQFont());
    QPalette pal = field_->palette();
    // The control paints what lies behind the text.
    pal.setColor(QPalette::Base, Qt::transparent);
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
    p.fillRect(rect(), vcl::ToQColor(Color()));
    PaintBorder(p);
    p.fillRect(FieldRect(), vcl::ToQColor(Color()));
    // A read-only memo has no text cursor: a dotted frame shows its focus
    // (the text lies over it, the field being clear).
    if (field_->isReadOnly() && field_->hasFocus() && IsFocusCueVisible(window()))
        DrawFocusRectangle(p, FieldRect());
}

void TRKCustomMemo::PaintBorder(QPainter& p)
{
    const QRect r = rect();
    if (borderStyle_ != bsSingle)
        return;
    if (!Ctl3D()) {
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

void TRKCustomMemo::SetScrollBar(formkit::TNCScrollBar* other)
{
    if (other && other != scrollBar_.get())
        scrollBar_->Assign(*other);
}

void TRKCustomMemo::Print(Message& m)
{
    TCanvas* canvas = TCanvas::FromHandle(HDC(m.wParam));
    QPainter* p = canvas ? canvas->Painter() : nullptr;
    if (!p || ((m.lParam & PRF_CHECKVISIBLE) && !isVisible())) {
        Inherited(m);
        return;
    }
    render(p, QPoint(0, 0), QRegion(rect()), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    if ((m.lParam & PRF_NONCLIENT) && borderStyle_ == bsSingle && !Ctl3D())
        DrawBorderFrame(*p, rect(), clNone, borderColor_, false);
    m.result = 1;
}

// The field follows at once (a hidden control hears of its size only when shown).
void TRKCustomMemo::SetBounds(int left, int top, int width, int height)
{
    TCustomControl::SetBounds(left, top, width, height);
    Relayout();
}
