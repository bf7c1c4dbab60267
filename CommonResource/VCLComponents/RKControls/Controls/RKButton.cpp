#include "RKButton.h"

#include "DialogKeys.h"
#include "SkinDraw.h"
#include "SkinEngine.h"
#include "SkinRoutines.h"

#include <QKeyEvent>
#include <QPainter>

namespace {

int TextFlags(int alignment, int verticalAlignment, bool hidePrefix)
{
    const int h[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
    const int v[] = {Qt::AlignTop, Qt::AlignBottom, Qt::AlignVCenter};
    return h[std::clamp(alignment, 0, 2)] | v[std::clamp(verticalAlignment, 0, 2)] | Qt::TextExpandTabs |
           (hidePrefix ? Qt::TextHideMnemonic : Qt::TextShowMnemonic);
}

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
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    resize(75, 25);
    skin_.Init(this);
    glyphSkin_.Init(this);
    SkinEngine().AddListener(this);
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

void TRKCustomButton::ReadSkin()
{
    ++skinReads_;
    skin_.UpdatePart();
    skin_.ApplyToControl(this);
    update();
}

void TRKCustomButton::ReadGlyphSkin()
{
    glyphSkin_.UpdatePart();
    update();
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

TRKCustomButton* TRKCustomButton::FindDefault(QWidget* window, bool cancel)
{
    if (!window)
        return nullptr;
    for (auto* b : window->findChildren<TRKCustomButton*>()) {
        if ((cancel ? b->cancel_ : b->default_) && b->isVisibleTo(window) && b->isEnabled() && b->window() == window)
            return b;
    }
    return nullptr;
}

void TRKCustomButton::Clicked()
{
    if (modalResult_ != vcl::mrNone) {
        if (vcl::TCustomForm* form = FormOf(this))
            form->SetModalResult(modalResult_);
    }
}

TRKCustomButton::Placement TRKCustomButton::Place() const
{
    Placement pl;
    const int flags = TextFlags(alignment_, verticalAlignment_, !IsAccelCueVisible(window()));
    if (!text().isEmpty())
        pl.textSize = fontMetrics().boundingRect(QRect(0, 0, 0, 0), flags, text()).size();
    if (!glyph_.isNull())
        pl.glyphSize = glyph_.deviceIndependentSize().toSize();
    else if (glyphSkin_.Part && glyphSkin_.Part->HasStates())
        pl.glyphSize = glyphSkin_.Part->States[0]->GetRect().size();
    const bool bothShown = !text().isEmpty() && pl.glyphSize.width() > 0 && pl.glyphSize.height() > 0;
    const int down = hot_ && isDown() && downOffset_ ? 1 : 0;
    ButtonLayoutResult r;
    CalcButtonLayout(layout_, alignment_, verticalAlignment_, width(), height(), pl.glyphSize.width(),
                     pl.glyphSize.height(), pl.textSize.width(), pl.textSize.height(), down, margin_,
                     bothShown ? spacing_ : 0, r);
    pl.text = QPoint(r.TextX, r.TextY);
    pl.glyph = QPoint(r.GlyphX, r.GlyphY);
    return pl;
}

void TRKCustomButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool enabled = isEnabled();
    const bool down = isDown();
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
        QRect face = rect();
        DrawThemedButtonFace(this, p, face, enabled, hot_, down, hasFocus(), default_, false);
        if (!enabled)
            textColor = palette().color(QPalette::Disabled, QPalette::ButtonText);
    }
    p.setFont(font);
    const Placement pl = Place();
    if (!glyph_.isNull()) {
        QImage g = glyph_;
        if (!enabled)
            GrayscaleBitmap(g, clNone);
        p.drawImage(pl.glyph, g);
    } else if (glyphSkin_.Part) {
        if (TSkinItemState* gs = glyphSkin_.Part->GetStateEx(enabled, hot_, down, focused)) {
            glyphSkin_.SetFrameAnimation(gs, true);
            TColor c = clNone;
            gs->Font.AssignToFont(font, &c);
            if (c != clNone)
                textColor = ToQColor(c);
            p.setFont(font);
            gs->DrawAt(p, pl.glyph.x(), pl.glyph.y(), glyphSkin_.Frame());
        }
    }
    if (!text().isEmpty()) {
        p.setPen(textColor);
        p.drawText(QRect(pl.text, pl.textSize), TextFlags(alignment_, verticalAlignment_, !IsAccelCueVisible(window())),
                   text());
    }
    if (hasFocus() && IsFocusCueVisible(window()))
        DrawFocusRectangle(p, rect().adjusted(3, 3, -3, -3));
}

void TRKCustomButton::keyPressEvent(QKeyEvent* e)
{
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (enter && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        click();
        return;
    }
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
    if (e->type() == QEvent::EnabledChange && !isEnabled())
        hot_ = false;
    QAbstractButton::changeEvent(e);
}
