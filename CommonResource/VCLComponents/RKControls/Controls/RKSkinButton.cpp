/*
 * Draws a button from two skin parts, face and glyph, and adds latching and radio groups to Qt's
 * abstract button. Clicks arrive through Qt's clicked signal and end in SetDown, which tells the
 * siblings of the group when a button latches. Painting goes through the fade, which calls
 * PaintLook for the actual picture, so whatever replaces the look also has to end a running fade.
 * The second class hosts such a button inside a form control and wires the two together with
 * hooks.
 */
#include "RKSkinButton.h"

#include "DialogKeys.h"
#include "SkinRoutines.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

TRKCustomSkinButton::TRKCustomSkinButton(QWidget* parent) : QAbstractButton(parent)
{
    InstallDialogKeys();
    setFocusPolicy(Qt::NoFocus);
    resize(75, 25);
    face_.Init(this);
    glyphSkin_.Init(this);
    SkinEngine().AddListener(this);
    // Connected first, so the latch is settled before anyone hears the click.
    connect(this, &QAbstractButton::clicked, this, &TRKCustomSkinButton::Clicked);
}

TRKCustomSkinButton::~TRKCustomSkinButton()
{
    // Leaves the listener list first, so no skin change reaches a button whose parts are already
    // done.
    SkinEngine().RemoveListener(this);
    face_.Done();
    glyphSkin_.Done();
}

// Drops both part pointers at once, so a paint before the queued read finds no part instead of an
// old one. The read is queued with this button as its context, so Qt discards it if the button is
// destroyed first.
void TRKCustomSkinButton::SkinChanged(TRKSkinEngine*, uint8_t kind)
{
    if (kind != 1)
        return;
    face_.Part = nullptr;
    glyphSkin_.Part = nullptr;
    QMetaObject::invokeMethod(this, [this] { ReadFace(); ReadGlyph(); }, Qt::QueuedConnection);
}

void TRKCustomSkinButton::SetSkinName(const QString& name)
{
    if (name == face_.GetSkinName())
        return;
    face_.SetSkinName(name);
    ReadFace();
}

void TRKCustomSkinButton::SetGlyphSkinName(const QString& name)
{
    if (name == glyphSkin_.GetSkinName())
        return;
    glyphSkin_.SetSkinName(name);
    ReadGlyph();
}

// Reads the glyph every time, without the check for an unchanged name that SetGlyphSkinName makes.
void TRKCustomSkinButton::SetSkinItem(const QString& itemName, int32_t partId)
{
    glyphSkin_.SetSkin(itemName, partId);
    ReadGlyph();
}

void TRKCustomSkinButton::ReadFace()
{
    face_.UpdatePart();
    if (face_.Part) {
        face_.ApplyToControl(ButtonBox(this));
        // A fill mode other than these two leaves the flag as it was.
        if (face_.Part->FillMode == fmNone)
            faceStretch_ = false;
        else if (face_.Part->FillMode == fmStretch)
            faceStretch_ = true;
    }
    // The button's own fill is wanted only under an opaque face that covers it all; a missing,
    // transparent or centred face lets the parent show through.
    SetTransparent(!(face_.Part && !face_.Part->IsTransparent() && faceStretch_));
    // A new look ends a fade, whose pictures show the old one.
    fade_.LookChanged(this);
}

void TRKCustomSkinButton::ReadGlyph()
{
    glyphSkin_.UpdatePart();
    if (glyphSkin_.Part) {
        glyphSkin_.ApplyToControl(ButtonBox(this));
        if (glyphSkin_.Part->FillMode == fmNone)
            stretch_ = false;
        else if (glyphSkin_.Part->FillMode == fmStretch)
            stretch_ = true;
    }
    fade_.LookChanged(this);
}

// The latch is set before the group is told, because the siblings read it from the sender.
// Releasing tells nobody: it can't conflict with another latched button.
void TRKCustomSkinButton::SetDown(bool on)
{
    if (latched_ == on)
        return;
    latched_ = on;
    update();
    if (on)
        AnnounceToGroup();
}

// The setting belongs to the whole group, so the siblings copy it in GroupButtonPressed.
void TRKCustomSkinButton::SetAllowAllUp(bool on)
{
    if (allowAllUp_ == on)
        return;
    allowAllUp_ = on;
    AnnounceToGroup();
}

void TRKCustomSkinButton::SetGroupIndex(int index)
{
    if (groupIndex_ == index)
        return;
    groupIndex_ = index;
    AnnounceToGroup();
}

// Index 0 means no group. The list has to leave out this button, or a latched sender would release
// itself.
void TRKCustomSkinButton::AnnounceToGroup()
{
    if (groupIndex_ == 0)
        return;
    for (auto* b : SiblingButtons(this))
        b->GroupButtonPressed(this);
}

// If A and B share group 1 and A is latched, latching B calls this on A, which lets go. A sender
// that is up releases nothing and only passes on its AllowAllUp. The latch is cleared directly,
// not through SetDown.
void TRKCustomSkinButton::GroupButtonPressed(TRKCustomSkinButton* sender)
{
    if (sender->groupIndex_ != groupIndex_)
        return;
    if (sender->latched_ && latched_) {
        latched_ = false;
        update();
    }
    allowAllUp_ = sender->allowAllUp_;
}

// In a group a click on the latched button changes nothing, as SetDown returns early. Without a
// group it toggles, and a button that isn't exclusive loses a latch set from code.
void TRKCustomSkinButton::Clicked()
{
    if (exclusive_ && groupIndex_ != 0)
        SetDown(true);
    else if (exclusive_)
        SetDown(!latched_);
    else
        SetDown(false);
}

void TRKCustomSkinButton::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && isEnabled())
        dragging_ = true;
    QAbstractButton::mousePressEvent(e);
}

void TRKCustomSkinButton::mouseReleaseEvent(QMouseEvent* e)
{
    // Both facts are taken before the base handler runs, since that one can emit the click and
    // change state on the way. No click comes from a release outside, so Clicked doesn't run and
    // the latch is cleared here.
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

bool TRKCustomSkinButton::hitButton(const QPoint& pos) const
{
    // At 75 by 25, y = 25 still hits while x = 75 misses.
    return pos.x() >= 0 && pos.x() < width() && pos.y() >= 0 && pos.y() <= height();
}

void TRKCustomSkinButton::SetGlyph(const QImage& glyph)
{
    glyph_ = glyph;
    update();
}

void TRKCustomSkinButton::SetThemedFrame(bool on)
{
    themedFrame_ = on;
    update();
}

void TRKCustomSkinButton::SetWordWrap(bool on)
{
    wordWrap_ = on;
    update();
}

void TRKCustomSkinButton::SetDownOffset(int px)
{
    downOffset_ = px;
    update();
}

void TRKCustomSkinButton::SetMargin(int px)
{
    // A value below -1 is ignored and the old margin stays.
    if (px < -1)
        return;
    margin_ = px;
    update();
}

void TRKCustomSkinButton::SetSpacing(int px)
{
    spacing_ = px;
    update();
}

void TRKCustomSkinButton::SetLayout(int layout)
{
    layout_ = layout;
    update();
}

void TRKCustomSkinButton::SetAlignment(int alignment)
{
    alignment_ = alignment;
    update();
}

void TRKCustomSkinButton::SetVerticalAlignment(int alignment)
{
    verticalAlignment_ = alignment;
    update();
}

void TRKCustomSkinButton::SetTransparent(bool on)
{
    transparent_ = on;
    update();
}

void TRKCustomSkinButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The fade gets the state flags to see what changed, and the callback to draw the look in the
    // current state.
    fade_.Paint(this, p, isEnabled(), hot_, ShownDown(), hasFocus(), [this](QPainter& look) { PaintLook(look); });
}

void TRKCustomSkinButton::keyPressEvent(QKeyEvent* e)
{
    // Enter is tried first; other keys, Space among them, go on to Qt's handling.
    if (!ClickOnEnter(this, e))
        QAbstractButton::keyPressEvent(e);
}

// Layers go from back to front: own fill, face or themed frame, glyph and caption, focus frame.
// Font and text colour start from the widget and are overridden by the skin states on the way, so
// the text has to be laid out after them.
void TRKCustomSkinButton::PaintLook(QPainter& p)
{
    const bool enabled = isEnabled();
    const bool down = ShownDown();
    QFont font = this->font();
    QColor textColor = palette().color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
    auto takeFont = [&](TSkinItemState* s) {
        // A state that leaves the colour at clNone keeps the text colour found so far.
        TColor c = clNone;
        s->Font.AssignToFont(font, &c);
        if (c != clNone)
            textColor = vcl::ToQColor(c);
    };
    if (!transparent_) {
        const vcl::TControl* host = vcl::TControl::FromWidget(ButtonBox(this));
        p.fillRect(rect(), host ? vcl::ToQColor(host->Color()) : palette().color(QPalette::Button));
    }
    // A picture given through SetGlyph takes precedence over the glyph skin.
    TSkinItemState* glyphState =
        glyph_.isNull() && glyphSkin_.Part ? glyphSkin_.Part->GetState(enabled, hot_, down) : nullptr;
    if (TSkinItemState* face = face_.Part ? face_.Part->GetState(enabled, hot_, down) : nullptr) {
        face_.SetFrameAnimation(face, true);
        QRect target = rect();
        // An unstretched face keeps its own size and is centred: 25 pixels wide on a 75 pixel
        // button, it starts at x = 25.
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
    // Applied after the face, so the glyph state's font and colour win where both give them.
    if (glyphState) {
        glyphSkin_.SetFrameAnimation(glyphState, true);
        takeFont(glyphState);
    }
    ButtonContentStyle style;
    style.layout = layout_;
    style.alignment = alignment_;
    style.verticalAlignment = verticalAlignment_;
    style.margin = margin_;
    style.spacing = spacing_;
    style.downShift = down ? downOffset_ : 0;
    style.wordWrap = wordWrap_;
    style.hidePrefix = !IsAccelCueVisible(window());
    p.setFont(font);
    const ButtonContent at =
        PlaceButtonContent(QFontMetrics(font), size(), text(), ButtonGlyphSize(glyph_, glyphSkin_.Part), style);
    DrawButtonContent(p, at, text(), textColor, glyph_, glyphState, glyphSkin_.Frame(), enabled);
    if (hasFocus() && IsFocusCueVisible(window()))
        DrawFocusRectangle(p, rect().adjusted(2, 2, -2, -2));
}

void TRKCustomSkinButton::enterEvent(QEnterEvent* e)
{
    hot_ = true;
    update();
    QAbstractButton::enterEvent(e);
}

void TRKCustomSkinButton::leaveEvent(QEvent* e)
{
    hot_ = false;
    update();
    QAbstractButton::leaveEvent(e);
}

void TRKCustomSkinButton::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::EnabledChange) {
        // Cleared so that the button doesn't look hot when enabled again; the next enter event
        // sets it.
        if (!isEnabled())
            hot_ = false;
        fade_.Stop();
    }
    if (e->type() == QEvent::FontChange)
        fade_.Stop();
    QAbstractButton::changeEvent(e);
}

// ---- the control of the form files ----------------------------------------------

TRKSkinButton::TRKSkinButton(vcl::TComponent* owner)
    : vcl::TGraphicControl(owner), button_(new TRKCustomSkinButton(this))
{
    // The button is a child widget of this control, so Qt deletes it along with its parent.
    SetBounds(0, 0, 75, 25);
    SetColor(vcl::clBtnFace);
    ButtonHostHooks hooks;
    hooks.click = [this] { Click(); };
    hooks.textChanged = [this] { button_->Fade().Stop(); };
    hooks.readSkin = [this] { button_->ReloadSkin(); };
    HostButton(this, button_, hooks);
    // Read after hosting is set up, because the skin is applied to the control that ButtonBox
    // finds for the button.
    button_->ReloadSkin();
}
