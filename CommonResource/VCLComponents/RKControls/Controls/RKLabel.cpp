#include "RKLabel.h"

#include "ButtonHost.h"

#include "Hints.h"
#include "OpenLink.h"
#include "SkinRoutines.h"

#include <QPainter>
#include <QShortcut>

using namespace vcl;

TRKLabel::TRKLabel(TComponent* owner) : TGraphicControl(owner)
{
    vcl::PublishEvent(this, "OnTrailLabelClick", &OnTrailLabelClick);
    InstallAccessibleControls();
    SetParentColor(true);
    OnMessage(CM_MOUSEENTER, &TRKLabel::OnEnter);
    OnMessage(CM_MOUSELEAVE, &TRKLabel::OnLeave);
    OnMessage(CM_HINTSHOW, &TRKLabel::OnHintShow);
    OnMessage(CM_ENABLEDCHANGED, &TRKLabel::OnEnabledChanged);
    OnMessage(CM_TEXTCHANGED, &TRKLabel::OnTextChanged);
    OnMessage(CM_FONTCHANGED, &TRKLabel::OnTextChanged);
    OnMessage(WM_KEYDOWN, &TRKLabel::OnKeyDown);
    OnMessage(WM_SETFOCUS, &TRKLabel::OnFocusChanged);
    OnMessage(WM_KILLFOCUS, &TRKLabel::OnFocusChanged);
    AdjustBounds();
}

QString TRKLabel::AccessibleText() const
{
    return showAccel_ ? QString(Caption()).remove(QLatin1Char('&')) : Caption();
}

void TRKLabel::Changed()
{
    AdjustBounds();
    update();
}

void TRKLabel::SetIsHyperLink(bool on)
{
    isHyperLink_ = on;
    SetCursor(on ? crHandPoint : crDefault);
    update();
}

void TRKLabel::SetTabStop(bool on)
{
    setFocusPolicy(on ? Qt::TabFocus : Qt::NoFocus);
    update();
}

void TRKLabel::SetUnderLineType(THyperLinkUnderlineType t)
{
    underline_ = t;
    if (isHyperLink_)
        update();
}

void TRKLabel::SetActiveFontColor(TColor c)
{
    activeColor_ = c;
    if (mouseIn_)
        update();
}

void TRKLabel::SetInactiveFontColor(TColor c)
{
    inactiveColor_ = c;
    if (!mouseIn_)
        update();
}

void TRKLabel::SetTrailLabel(const QString& text)
{
    trail_ = text;
    Changed();
}

void TRKLabel::SetTrailSpacing(int px)
{
    trailSpacing_ = px;
    Changed();
}

void TRKLabel::SetAutoSize(bool on)
{
    autoSize_ = on;
    Changed();
}

void TRKLabel::SetShowAccelChar(bool on)
{
    showAccel_ = on;
    UpdateAccelerator();
    Changed();
}

void TRKLabel::SetFocusControl(TWinControl* control)
{
    focusControl_ = control;
    UpdateAccelerator();
}

void TRKLabel::SetFocusControlObject(QObject* control)
{
    SetFocusControl(dynamic_cast<TWinControl*>(control));
}

void TRKLabel::UpdateAccelerator()
{
    delete accelerator_;
    accelerator_ = nullptr;
    const QKeySequence key = QKeySequence::mnemonic(Caption());
    if (!showAccel_ || !focusControl_ || key.isEmpty())
        return;
    accelerator_ = new QShortcut(key, this);
    accelerator_->setContext(Qt::WindowShortcut);
    connect(accelerator_, &QShortcut::activated, this, &TRKLabel::FocusTheControl);
}

void TRKLabel::FocusTheControl()
{
    if (Enabled() && focusControl_ && focusControl_->CanFocus())
        focusControl_->SetFocus();
}

void TRKLabel::SetWordWrap(bool on)
{
    wordWrap_ = on;
    Changed();
}

void TRKLabel::SetAlignment(int a)
{
    alignment_ = a;
    update();
}

void TRKLabel::SetLayout(TTextLayout l)
{
    layout_ = l;
    update();
}

void TRKLabel::SetEllipsisPosition(TEllipsisPosition e)
{
    ellipsis_ = e;
    update();
}

void TRKLabel::SetTransparent(bool on)
{
    transparent_ = on;
    update();
}

int TRKLabel::TextFlags() const
{
    const int h[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
    const int v[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    return h[std::clamp(alignment_, 0, 2)] | v[layout_] | Qt::TextExpandTabs |
           (wordWrap_ ? Qt::TextWordWrap : 0) | (showAccel_ ? Qt::TextShowMnemonic : 0);
}

QFont TRKLabel::LinkFont(bool active, QColor& color) const
{
    QFont f = const_cast<TRKLabel*>(this)->Font().ToQFont();
    if (!isHyperLink_ || !Enabled())
        return f;
    const TColor c = active ? activeColor_ : inactiveColor_;
    if (c != clNone)
        color = vcl::ToQColor(c);
    if (underline_ != ::hlCover)
        f.setUnderline(underline_ == ::hlAlways);
    else
        f.setUnderline(active);
    return f;
}

QRect TRKLabel::DrawText(QPainter& p, QRect r, bool measureOnly)
{
    QString text = Caption();
    if (measureOnly && (text.isEmpty() || (showAccel_ && text == "&")))
        text += ' ';
    QColor color = vcl::ToQColor(Font().Color());
    p.setFont(LinkFont(mouseIn_ && !overTrail_, color));
    int flags = TextFlags();
    Qt::TextElideMode elide = Qt::ElideNone;
    if (ellipsis_ != ::epNone && !autoSize_)
        elide = ellipsis_ == ::epPathEllipsis ? Qt::ElideMiddle : Qt::ElideRight;

    QRect captionRect = r;
    if (!trail_.isEmpty()) {
        QFont trailFont = p.font();
        trailSize_ = QFontMetrics(trailFont).boundingRect(QRect(), flags & ~Qt::TextWordWrap, trail_).size();
        if (!measureOnly) {
            captionRect.setRight(r.right() - trailSize_.width() - trailSpacing_);
            if (elide == Qt::ElideNone &&
                p.fontMetrics().horizontalAdvance(text) > captionRect.width())
                elide = Qt::ElideRight;
        }
    }
    if (elide != Qt::ElideNone && !wordWrap_)
        text = p.fontMetrics().elidedText(text, elide, captionRect.width());

    QRect used = p.fontMetrics().boundingRect(measureOnly ? QRect(0, 0, wordWrap_ ? r.width() : 0, 0) : captionRect,
                                               flags, text);
    if (measureOnly) {
        if (!Enabled())
            used.adjust(0, 0, 1, 1);
    } else if (Enabled()) {
        p.setPen(color);
        p.drawText(captionRect, flags, text);
    } else {
        // Disabled: once, in the theme's dim text colour (an embossed copy
        // shows as a bright smear on dark windows); the measured size keeps
        // the extra pixel so that layouts do not move.
        p.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
        p.drawText(captionRect, flags, text);
    }

    if (!trail_.isEmpty()) {
        QColor trailColor = vcl::ToQColor(Font().Color());
        p.setFont(LinkFont(overTrail_, trailColor));
        if (!measureOnly) {
            const QRect tr(captionRect.right() + 1 + trailSpacing_, captionRect.top(), trailSize_.width(),
                           captionRect.height());
            p.setPen(trailColor);
            p.drawText(tr, flags & ~Qt::TextWordWrap, trail_);
        }
        used.setRight(used.right() + trailSize_.width() + trailSpacing_);
        used.setHeight(std::max(used.height(), trailSize_.height()));
    }
    return used;
}

QSize TRKLabel::Measure()
{
    QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&scratch);
    return DrawText(p, QRect(0, 0, Width(), Height()), true).size();
}

void TRKLabel::AdjustBounds()
{
    if (!autoSize_)
        return;
    const QSize s = Measure();
    SetBounds(Left(), Top(), s.width(), s.height());
}

void TRKLabel::Paint()
{
    QPainter& p = *Canvas().Painter();
    if (!transparent_)
        p.fillRect(rect(), vcl::ToQColor(Color()));
    DrawText(p, rect(), false);
    if (hasFocus() && IsFocusCueVisible(window()))
        DrawFocusRectangle(p, rect());
}

void TRKLabel::Click()
{
    if (OnTrailLabelClick && overTrail_) {
        OnTrailLabelClick(this);
        return;
    }
    if (OnClick) {
        OnClick(this);
        return;
    }
    if (isHyperLink_)
        OpenLink(!hyperLink_.isEmpty() ? hyperLink_ : Caption());
}

void TRKLabel::MouseMove(TShiftState shift, int x, int y)
{
    TGraphicControl::MouseMove(shift, x, y);
    const bool over = !trail_.isEmpty() && x >= Width() - trailSize_.width() && x < Width() && y >= 0 &&
                      y < Height();
    if (over != overTrail_) {
        overTrail_ = over;
        update();
    }
}

void TRKLabel::OnEnter(Message& m)
{
    mouseIn_ = true;
    if (isHyperLink_)
        update();
    Inherited(m);
}

void TRKLabel::OnLeave(Message& m)
{
    mouseIn_ = false;
    overTrail_ = false;
    if (isHyperLink_)
        update();
    Inherited(m);
}

void TRKLabel::OnHintShow(Message& m)
{
    auto* info = reinterpret_cast<THintInfo*>(m.lParam);
    if (info && info->HintControl == this && info->HintStr.isEmpty())
        info->HintStr = Caption();
    m.result = 0;
}

void TRKLabel::OnEnabledChanged(Message& m)
{
    Inherited(m);
    Changed();
}

void TRKLabel::OnKeyDown(Message& m)
{
    if (m.wParam == VK_RETURN && hasFocus() && Enabled())
        Click();
    else
        Inherited(m);
}

void TRKLabel::OnFocusChanged(Message& m)
{
    update();
    Inherited(m);
}

void TRKLabel::OnTextChanged(Message& m)
{
    Inherited(m);
    if (m.msg == CM_TEXTCHANGED)
        UpdateAccelerator();
    Changed();
    setAccessibleName(AccessibleText());
}
