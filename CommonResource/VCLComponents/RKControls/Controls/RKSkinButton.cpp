#include "RKSkinButton.h"

#include "SkinRoutines.h"

#include <QMouseEvent>
#include <QPainter>

TRKSkinButton::TRKSkinButton(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    resize(75, 25);
    face_.Init(this);
    glyphSkin_.Init(this);
    SkinEngine().AddListener(this);
    // Connected first, so the latch is settled before anyone hears the click.
    connect(this, &QAbstractButton::clicked, this, &TRKSkinButton::Clicked);
}

TRKSkinButton::~TRKSkinButton()
{
    SkinEngine().RemoveListener(this);
    face_.Done();
    glyphSkin_.Done();
}

void TRKSkinButton::SkinChanged(TRKSkinEngine*, uint8_t kind)
{
    if (kind != 1)
        return;
    face_.Part = nullptr;
    glyphSkin_.Part = nullptr;
    QMetaObject::invokeMethod(this, [this] { ReadFace(); ReadGlyph(); }, Qt::QueuedConnection);
}

void TRKSkinButton::SetSkinName(const QString& name)
{
    if (name == face_.GetSkinName())
        return;
    face_.SetSkinName(name);
    ReadFace();
}

void TRKSkinButton::SetGlyphSkinName(const QString& name)
{
    if (name == glyphSkin_.GetSkinName())
        return;
    glyphSkin_.SetSkinName(name);
    ReadGlyph();
}

void TRKSkinButton::SetSkinItem(const QString& itemName, int32_t partId)
{
    glyphSkin_.SetSkin(itemName, partId);
    ReadGlyph();
}

void TRKSkinButton::ReadFace()
{
    face_.UpdatePart();
    if (face_.Part) {
        face_.ApplyToControl(this);
        if (face_.Part->FillMode == fmNone)
            faceStretch_ = false;
        else if (face_.Part->FillMode == fmStretch)
            faceStretch_ = true;
    }
    update();
}

void TRKSkinButton::ReadGlyph()
{
    glyphSkin_.UpdatePart();
    if (glyphSkin_.Part)
        glyphSkin_.ApplyToControl(this);
    update();
}

void TRKSkinButton::SetDown(bool on)
{
    if (latched_ == on)
        return;
    latched_ = on;
    update();
    if (on)
        AnnounceToGroup();
}

void TRKSkinButton::SetAllowAllUp(bool on)
{
    if (allowAllUp_ == on)
        return;
    allowAllUp_ = on;
    AnnounceToGroup();
}

void TRKSkinButton::SetGroupIndex(int index)
{
    if (groupIndex_ == index)
        return;
    groupIndex_ = index;
    AnnounceToGroup();
}

void TRKSkinButton::AnnounceToGroup()
{
    if (groupIndex_ == 0 || !parentWidget())
        return;
    for (auto* b : parentWidget()->findChildren<TRKSkinButton*>(Qt::FindDirectChildrenOnly))
        if (b != this)
            b->GroupButtonPressed(this);
}

void TRKSkinButton::GroupButtonPressed(TRKSkinButton* sender)
{
    if (sender->groupIndex_ != groupIndex_)
        return;
    if (sender->latched_ && latched_) {
        latched_ = false;
        update();
    }
    allowAllUp_ = sender->allowAllUp_;
}

void TRKSkinButton::Clicked()
{
    if (exclusive_ && groupIndex_ != 0)
        SetDown(true);
    else if (exclusive_)
        SetDown(!latched_);
    else
        SetDown(false);
}

void TRKSkinButton::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && isEnabled())
        dragging_ = true;
    QAbstractButton::mousePressEvent(e);
}

void TRKSkinButton::mouseReleaseEvent(QMouseEvent* e)
{
    const bool held = dragging_ && e->button() == Qt::LeftButton;
    if (held)
        dragging_ = false;
    const bool outside = !hitButton(e->position().toPoint());
    QAbstractButton::mouseReleaseEvent(e);
    // A release outside drops an exclusive button without a group.
    if (held && outside && exclusive_ && groupIndex_ == 0 && latched_) {
        latched_ = false;
        update();
    }
}

void TRKSkinButton::SetGlyph(const QImage& glyph)
{
    glyph_ = glyph;
    update();
}

void TRKSkinButton::SetThemedFrame(bool on)
{
    themedFrame_ = on;
    update();
}

void TRKSkinButton::SetWordWrap(bool on)
{
    wordWrap_ = on;
    update();
}

void TRKSkinButton::SetDownOffset(int px)
{
    downOffset_ = px;
    update();
}

void TRKSkinButton::SetMargin(int px)
{
    if (px < -1)
        return;
    margin_ = px;
    update();
}

void TRKSkinButton::SetLayout(int layout)
{
    layout_ = layout;
    update();
}

void TRKSkinButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool enabled = isEnabled();
    const bool down = ShownDown();
    QFont font = this->font();
    QColor textColor = palette().color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
    auto takeFont = [&](TSkinItemState* s) {
        TColor c = clNone;
        s->Font.AssignToFont(font, &c);
        if (c != clNone)
            textColor = vcl::ToQColor(c);
    };
    TSkinItemState* glyphState =
        glyph_.isNull() && glyphSkin_.Part ? glyphSkin_.Part->GetState(enabled, hot_, down) : nullptr;
    if (TSkinItemState* face = face_.Part ? face_.Part->GetState(enabled, hot_, down) : nullptr) {
        face_.SetFrameAnimation(face, true);
        QRect target = rect();
        if (!faceStretch_) {
            const QSize s = face->GetRect().size();
            target = QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s);
        }
        takeFont(face);
        face->Draw(p, target, face_.Frame());
    } else if (glyphState) {
        takeFont(glyphState);
    } else if (themedFrame_) {
        QRect r = rect();
        DrawThemedButtonFace(this, p, r, enabled, hot_, down, false, false, true);
    }
    if (glyphState) {
        glyphSkin_.SetFrameAnimation(glyphState, true);
        takeFont(glyphState);
    }
    ButtonContentStyle style;
    style.layout = layout_;
    style.margin = margin_;
    style.spacing = spacing_;
    style.downShift = down ? downOffset_ : 0;
    style.wordWrap = wordWrap_;
    style.hidePrefix = !IsAccelCueVisible(window());
    p.setFont(font);
    const ButtonContent at =
        PlaceButtonContent(QFontMetrics(font), size(), text(), ButtonGlyphSize(glyph_, glyphSkin_.Part), style);
    DrawButtonContent(p, at, text(), textColor, glyph_, glyphState, glyphSkin_.Frame(), enabled);
}

void TRKSkinButton::enterEvent(QEnterEvent* e)
{
    hot_ = true;
    update();
    QAbstractButton::enterEvent(e);
}

void TRKSkinButton::leaveEvent(QEvent* e)
{
    hot_ = false;
    update();
    QAbstractButton::leaveEvent(e);
}

void TRKSkinButton::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::EnabledChange && !isEnabled())
        hot_ = false;
    QAbstractButton::changeEvent(e);
}
