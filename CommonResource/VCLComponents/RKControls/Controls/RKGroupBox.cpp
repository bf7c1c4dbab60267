#include "RKGroupBox.h"

#include "ButtonHost.h"

#include <QPainter>
#include <QShortcut>

using namespace vcl;

TRKGroupBox::TRKGroupBox(TComponent* owner) : TCustomControl(owner)
{
    InstallAccessibleControls();
    SetControlStyle(ControlStyle() | csAcceptsControls);
    SetBounds(0, 0, 185, 105);
    OnMessage(CM_SKINCHANGED, &TRKGroupBox::OnSkinChanged);
    OnMessage(CM_TEXTCHANGED, &TRKGroupBox::OnTextChanged);
    SetHandler(CM_CTL3DCHANGED, [this](Message& m) {
        Realign();
        Inherited(m);
    });
    for (UINT msg : {CM_MOUSEENTER, CM_MOUSELEAVE})
        SetHandler(msg, [this, msg](Message& m) {
            hot_ = msg == CM_MOUSEENTER;
            Invalidate();
            Inherited(m);
        });
    skin_.Init(this);
    skin_.SetSkinName(QStringLiteral("GroupBox"));
    ReadSkin();
}

TRKGroupBox::~TRKGroupBox()
{
    skin_.Done();
}

void TRKGroupBox::SetSkinName(const QString& name)
{
    if (name == skin_.GetSkinName())
        return;
    skin_.SetSkinName(name);
    ReadSkin();
}

void TRKGroupBox::ReadSkin()
{
    skin_.UpdatePart();
    if (skin_.Part) {
        skin_.ApplyToControl(this);
        SetParentBackground(skin_.Part->IsTransparent());
    }
    Invalidate();
}

void TRKGroupBox::OnSkinChanged(Message& m)
{
    Inherited(m);
    ReadSkin();
}

void TRKGroupBox::OnTextChanged(Message& m)
{
    Inherited(m);
    delete accelerator_;
    accelerator_ = nullptr;
    const QKeySequence key = QKeySequence::mnemonic(Caption());
    if (!key.isEmpty()) {
        accelerator_ = new QShortcut(key, this);
        accelerator_->setContext(Qt::WindowShortcut);
        connect(accelerator_, &QShortcut::activated, this, &TRKGroupBox::FocusFirstChild);
    }
    Invalidate();
}

void TRKGroupBox::FocusFirstChild()
{
    for (QWidget* w = nextInFocusChain(); w && w != this && isAncestorOf(w); w = w->nextInFocusChain()) {
        if (w->isEnabled() && w->isVisibleTo(this) && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::ShortcutFocusReason);
            return;
        }
    }
}

QRect TRKGroupBox::CaptionRect() const
{
    if (Caption().isEmpty())
        return {};
    const QFontMetrics fm(const_cast<TRKGroupBox*>(this)->Font().ToQFont());
    const QSize s = fm.boundingRect(QRect(), Qt::TextShowMnemonic, Caption()).size();
    const int left = layoutDirection() == Qt::RightToLeft ? Width() - 8 - s.width() : 8;
    return {QPoint(left, 0), s};
}

QRect TRKGroupBox::FrameRect() const
{
    const QFontMetrics fm(const_cast<TRKGroupBox*>(this)->Font().ToQFont());
    const int captionHeight = Caption().isEmpty() ? fm.height() : CaptionRect().height();
    return QRect(0, captionHeight / 2, Width(), Height() - captionHeight / 2);
}

void TRKGroupBox::Paint()
{
    QPainter& p = *Canvas().Painter();
    if (!ParentBackground())
        p.fillRect(rect(), vcl::ToQColor(Color()));
    const QRect caption = CaptionRect();
    const QRect frame = FrameRect();
    p.save();
    if (!caption.isEmpty())
        p.setClipRegion(QRegion(rect()).subtracted(QRegion(caption.adjusted(-2, 0, 2, 0))));
    if (TSkinItemState* s = skin_.Part ? skin_.Part->GetState(Enabled(), hot_, false) : nullptr) {
        s->Draw(p, frame);
    } else if (Ctl3D()) {
        // Etched in the theme's light and mid shades, so that a dark theme
        // gets no white frame.
        p.setPen(palette().color(QPalette::Light));
        p.drawRect(frame.adjusted(1, 1, -1, -1));
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(frame.adjusted(0, 0, -2, -2));
    } else {
        p.setPen(vcl::ToQColor(clWindowFrame));
        p.drawRect(frame.adjusted(0, 0, -1, -1));
    }
    p.restore();
    if (!caption.isEmpty()) {
        p.setFont(Font().ToQFont());
        p.setPen(vcl::ToQColor(Font().Color()));
        p.drawText(caption, Qt::TextShowMnemonic | Qt::TextSingleLine, Caption());
    }
}
