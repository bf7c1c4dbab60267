/*
 * Draws and runs the push button and wires it into its hosting control. Mouse, focus and enabled
 * changes set the flags that painting reads; paintEvent sends the look through the fade, and
 * PaintLook picks the skin state, then the font and colour, then places caption and glyph. The
 * skin parts belong to the current skin, so a skin change drops them at once and reads them again
 * from the event loop. A click first sets the form's modal result.
 */
#include "RKButton.h"

#include "DialogKeys.h"
#include "SkinDraw.h"
#include "SkinEngine.h"
#include "SkinRoutines.h"

#include <QKeyEvent>
#include <QPainter>

namespace {

vcl::TCustomForm* FormOf(QWidget* w)
{
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* form = dynamic_cast<vcl::TCustomForm*>(p))
            return form;
    return nullptr;
}

} // namespace

TRKCustomButton::TRKCustomButton(QWidget* parent) : QAbstractButton(parent)
{
    InstallDialogKeys();
    SetButtonTabStop(this, true);
    setAttribute(Qt::WA_Hover);
    resize(75, 25);
    skin_.Init(this);
    glyphSkin_.Init(this);
    SkinEngine().AddListener(this);
    // Qt calls slots in the order they were connected, so the form has its modal result before any
    // slot connected later hears the click.
    connect(this, &QAbstractButton::clicked, this, &TRKCustomButton::Clicked);
    skin_.SetSkinName(QStringLiteral("Button"));
    ReadSkin();
}

TRKCustomButton::~TRKCustomButton()
{
    SkinEngine().RemoveListener(this);
    skin_.Done();
    glyphSkin_.Done();
}

void TRKCustomButton::SkinChanged(TRKSkinEngine*, uint8_t kind)
{
    if (kind != 1)
        return;
    // The parts go with the old skin: forget them now, read the new ones
    // once the reload is done.
    skin_.Part = nullptr;
    glyphSkin_.Part = nullptr;
    // With the button as context Qt drops the queued call if the button is destroyed first. A
    // paint before the call finds no part and draws the themed face.
    QMetaObject::invokeMethod(this, [this] { ReadSkin(); ReadGlyphSkin(); }, Qt::QueuedConnection);
}

void TRKCustomButton::SetSkinName(const QString& name)
{
    if (name == skin_.GetSkinName())
        return;
    skin_.SetSkinName(name);
    ReadSkin();
}

void TRKCustomButton::SetSkinItem(const QString& itemName, int32_t partId)
{
    skin_.SetSkin(itemName, partId);
    ReadSkin();
}

void TRKCustomButton::SetGlyphSkinName(const QString& name)
{
    glyphSkin_.SetSkinName(name);
    ReadGlyphSkin();
}

// A new look ends a fade, whose pictures show the old one.
void TRKCustomButton::ReadSkin()
{
    ++skinReads_;
    skin_.UpdatePart();
    // The skin is applied to the host where there is one, since that is the control standing among
    // its siblings.
    skin_.ApplyToControl(ButtonBox(this));
    fade_.LookChanged(this);
}

void TRKCustomButton::ReadGlyphSkin()
{
    glyphSkin_.UpdatePart();
    fade_.LookChanged(this);
}

void TRKCustomButton::SetDefault(bool on)
{
    if (default_ == on)
        return;
    default_ = on;
    update();
}

void TRKCustomButton::SetGlyph(const QImage& glyph)
{
    glyph_ = glyph;
    update();
}

void TRKCustomButton::Clicked()
{
    if (modalResult_ != vcl::mrNone) {
        if (vcl::TCustomForm* form = FormOf(this))
            form->SetModalResult(modalResult_);
    }
}

ButtonContent TRKCustomButton::Place(const QFont& font) const
{
    ButtonContentStyle style;
    style.layout = layout_;
    style.alignment = alignment_;
    style.verticalAlignment = verticalAlignment_;
    style.margin = margin_;
    style.spacing = spacing_;
    // The content moves by one pixel only while the mouse is over the pressed button; a press by
    // Space with the mouse elsewhere gives 0.
    style.downShift = hot_ && isDown() && downOffset_ ? 1 : 0;
    style.hidePrefix = !IsAccelCueVisible(window());
    return PlaceButtonContent(QFontMetrics(font), size(), text(), ButtonGlyphSize(glyph_, glyphSkin_.Part), style);
}

void TRKCustomButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    fade_.Paint(this, p, isEnabled(), hot_, isDown(), hasFocus(), [this](QPainter& look) { PaintLook(look); });
}

void TRKCustomButton::PaintLook(QPainter& p)
{
    const bool enabled = isEnabled();
    const bool down = isDown();
    // A Default button takes the focused skin state even without the focus; the focus rectangle
    // below still depends on the real focus.
    const bool focused = hasFocus() || default_;
    QFont font = this->font();
    QColor textColor = palette().color(QPalette::ButtonText);
    TSkinItemState* state = skin_.Part ? skin_.Part->GetStateEx(enabled, hot_, down, focused) : nullptr;
    if (state) {
        skin_.SetFrameAnimation(state, true);
        TColor c = clNone;
        state->Font.AssignToFont(font, &c);
        if (c != clNone)
            textColor = ToQColor(c);
        state->Draw(p, rect(), skin_.Frame());
    } else if (!skin_.Part) {
        // The themed face is only for a button without a skin part. A part that has no state for
        // this situation draws no face at all.
        QRect face = rect();
        DrawThemedButtonFace(this, p, face, enabled, hot_, down, hasFocus(), default_, false);
        if (!enabled)
            textColor = palette().color(QPalette::Disabled, QPalette::ButtonText);
    }
    TSkinItemState* glyphState = nullptr;
    // A glyph picture wins over the glyph skin. The glyph state's font and colour are applied
    // after those of the button's state, so they override them.
    if (glyph_.isNull() && glyphSkin_.Part) {
        glyphState = glyphSkin_.Part->GetStateEx(enabled, hot_, down, focused);
        if (glyphState) {
            glyphSkin_.SetFrameAnimation(glyphState, true);
            TColor c = clNone;
            glyphState->Font.AssignToFont(font, &c);
            if (c != clNone)
                textColor = ToQColor(c);
        }
    }
    p.setFont(font);
    // Place must get the font as the skin states left it, or the caption would be measured in one
    // font and drawn in another.
    DrawButtonContent(p, Place(font), text(), textColor, glyph_, glyphState, glyphSkin_.Frame(), enabled);
    if (hasFocus() && IsFocusCueVisible(window()))
        DrawFocusRectangle(p, rect().adjusted(3, 3, -3, -3));
}

void TRKCustomButton::keyPressEvent(QKeyEvent* e)
{
    if (!ClickOnEnter(this, e))
        QAbstractButton::keyPressEvent(e);
}

void TRKCustomButton::enterEvent(QEnterEvent* e)
{
    hot_ = true;
    update();
    QAbstractButton::enterEvent(e);
}

void TRKCustomButton::leaveEvent(QEvent* e)
{
    hot_ = false;
    update();
    QAbstractButton::leaveEvent(e);
}

void TRKCustomButton::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::EnabledChange) {
        // No leave event can be counted on to clear the hot look of a disabled button, so it is
        // cleared here; after enabling, the next enter event sets it again.
        if (!isEnabled())
            hot_ = false;
        fade_.Stop();
    }
    QAbstractButton::changeEvent(e);
}

// ---- the control of the form files ----------------------------------------------

TRKButton::TRKButton(vcl::TComponent* owner) : vcl::TCustomControl(owner), button_(new TRKCustomButton(this))
{
    SetBounds(0, 0, 75, 25);
    ButtonHostHooks hooks;
    hooks.click = [this] { Click(); };
    hooks.textChanged = [this] { button_->Fade().Stop(); };
    hooks.readSkin = [this] { button_->ReloadSkin(); };
    hooks.clickBeforeMouseUp = true;
    hooks.enterClicks = true;
    HostButton(this, button_, hooks);
    SetTabStop(true);
    // The button's constructor read the skin before HostButton ran; reading it again applies it
    // with the host in place.
    button_->ReloadSkin();
}
