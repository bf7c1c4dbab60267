/*
 * Implements check boxes and radio buttons around one shared look object, which holds the skin
 * parts for checked and unchecked, measures, sizes and paints. The Qt buttons forward paint,
 * hover, change and skin events to it and add their own rules for keys and grouping. The form
 * controls create such a button, then call Host, which redirects automatic sizing to the control
 * and routes clicks, caption and skin changes. Measuring and painting share the glyph size and
 * text flags, so a change to either affects both.
 */
#include "RKCheckBox.h"

#include "SkinRoutines.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionButton>

#include <algorithm>

// ---- the shared look ----------------------------------------------------------

CheckControlLook::CheckControlLook(QAbstractButton* control, const QString& itemName, bool radio)
    : control_(control), radio_(radio)
{
    checked_.Init(control);
    unchecked_.Init(control);
    // Part 0 of the skin item is the checked look and part 1 the unchecked one; SetSkinName keeps
    // the same pairing.
    checked_.SetSkin(itemName, 0);
    unchecked_.SetSkin(itemName, 1);
    ReadSkin();
}

void CheckControlLook::SetSkinName(const QString& name)
{
    if (name == checked_.GetSkinName())
        return;
    checked_.SetSkinName(name);
    // checked_ takes the name first, because the item name it then holds is what unchecked_ needs
    // to find its own part.
    unchecked_.SetSkin(checked_.ItemName, 1);
    ReadSkin();
}

void CheckControlLook::ReadSkin()
{
    checked_.UpdatePart();
    unchecked_.UpdatePart();
    checked_.ApplyToControl(ButtonBox(control_));
    fade.LookChanged(control_);
}

TSkinItemState* CheckControlLook::State() const
{
    // The two parts are chosen by the check state alone; a missing one gives a null state even
    // when the other is loaded.
    TControlSkinPart& part = control_->isChecked() ? checked_ : unchecked_;
    return part.Part ? part.Part->GetState(control_->isEnabled(), hot, control_->isDown()) : nullptr;
}

QSize CheckControlLook::GlyphSize() const
{
    // As soon as one part is loaded the themed glyph is out of play, so a missing state takes no
    // room. The 13 by 13 size is for a control with neither part.
    if (checked_.Part || unchecked_.Part) {
        TSkinItemState* s = State();
        return s ? s->GetRect().size() : QSize(0, 0);
    }
    return {13, 13};
}

int CheckControlLook::TextFlags() const
{
    return Qt::TextExpandTabs | (wordWrap ? Qt::TextWordWrap : 0) |
           (IsAccelCueVisible(control_->window()) ? Qt::TextShowMnemonic : Qt::TextHideMnemonic);
}

QSize CheckControlLook::AutoSize() const
{
    const QSize g = GlyphSize();
    // Wrapped text is measured in the width left beside the glyph: 121 wide with a glyph of 13 and
    // a spacing of 4 leaves 104. The lower limit of 1 keeps a narrow control from giving a zero or
    // negative width.
    const QRect room(0, 0, wordWrap ? std::max(1, control_->width() - g.width() - spacing) : 0, 0);
    const QSize t = control_->fontMetrics().boundingRect(room, TextFlags(), control_->text()).size();
    // For example, a 13 by 13 glyph, a spacing of 4 and a text of 60 by 15 give 13 + 4 + 60 + 1 =
    // 78 by max(13, 17) = 17.
    return {g.width() + spacing + t.width() + 1, std::max(g.height(), t.height() + 2)};
}

void CheckControlLook::Adjust()
{
    if (!autoSize)
        return;
    // A hosted button must not resize itself, since it fills its host; the callback sizes the host
    // instead.
    if (onAutoSize)
        onAutoSize(AutoSize());
    else
        control_->resize(AutoSize());
}

void CheckControlLook::SkinReloaded(uint8_t kind)
{
    if (kind != 1)
        return;
    Forget();
    // The parts are read later, from the event loop, and the call is dropped if the control is
    // gone by then. The new glyph may have another size, hence Adjust.
    QMetaObject::invokeMethod(control_, [this] { ReadSkin(); Adjust(); }, Qt::QueuedConnection);
}

void CheckControlLook::Changed(const QEvent* e)
{
    // A new font changes the measured caption, so the size follows it; the fade is stopped further
    // down because its pictures show the old look.
    if (e->type() == QEvent::FontChange)
        Adjust();
    if (e->type() == QEvent::EnabledChange && !control_->isEnabled())
        hot = false;
    if (e->type() == QEvent::EnabledChange || e->type() == QEvent::FontChange)
        fade.Stop();
}

void CheckControlLook::Paint(QPainter& p)
{
    fade.Paint(control_, p, control_->isEnabled(), hot, control_->isDown(), control_->hasFocus(),
               [this](QPainter& look) { PaintLook(look); });
}

void CheckControlLook::PaintLook(QPainter& p) const
{
    const bool enabled = control_->isEnabled();
    const QSize g = GlyphSize();
    const int flags = TextFlags();
    const QRect room(0, 0, std::max(1, control_->width() - g.width() - spacing), control_->height());
    const QSize t = control_->fontMetrics().boundingRect(room, flags, control_->text()).size();
    // Layout 0 is the top, 2 the bottom and any other value the middle: in a height of 17 a glyph
    // of 13 starts at 0, 4 or 2.
    auto top = [&](int h) { return layout == 0 ? 0 : layout == 2 ? control_->height() - h : (control_->height() - h) / 2; };
    // The glyph stands left only with taRightJustify in a left to right layout; every other
    // combination puts it at the right edge.
    const bool glyphLeft = alignment == taRightJustify && control_->layoutDirection() == Qt::LeftToRight;
    const QRect glyph(glyphLeft ? 0 : control_->width() - g.width(), top(g.height()), g.width(), g.height());
    // The caption stays next to the glyph. With a width of 121, glyph 13, spacing 4 and text 60,
    // it starts at 17 beside a left glyph, or at 108 - 4 - 60 = 44 beside a right one.
    const QRect text(glyphLeft ? g.width() + spacing : glyph.left() - spacing - t.width(), top(t.height()),
                     t.width(), t.height());

    if (TSkinItemState* s = State()) {
        TControlSkinPart& part = control_->isChecked() ? checked_ : unchecked_;
        part.SetFrameAnimation(s, true);
        s->Draw(p, glyph, part.Frame());
    } else if (!checked_.Part && !unchecked_.Part) {
        // Reached only with neither part loaded; a loaded part without a matching state draws no
        // glyph, in step with the empty GlyphSize.
        if (radio_) {
            QStyleOptionButton o;
            o.initFrom(control_);
            o.rect = glyph;
            o.state |= control_->isChecked() ? QStyle::State_On : QStyle::State_Off;
            if (control_->isDown())
                o.state |= QStyle::State_Sunken;
            // The style option takes its mouse-over flag from the widget; clearing it makes the
            // indicator follow the look's own hot flag.
            if (!hot)
                o.state &= ~QStyle::State_MouseOver;
            control_->style()->drawPrimitive(QStyle::PE_IndicatorRadioButton, &o, &p, control_);
        } else {
            DrawCheckBoxGlyph(control_, p, glyph, enabled, hot, control_->isDown(), control_->isChecked(), false);
        }
    }

    const QString caption = control_->text();
    p.setFont(control_->font());
    if (!enabled) {
        p.setPen(control_->palette().color(QPalette::Light));
        // A light copy one pixel right and down gives disabled text its etched look; it has to be
        // drawn first so that the real caption covers it.
        p.drawText(text.translated(1, 1), flags, caption);
        p.setPen(control_->palette().color(QPalette::Disabled, QPalette::WindowText));
    } else if (shadow) {
        p.setPen(Qt::black);
        p.drawText(text.translated(1, 1), flags, caption);
        p.setPen(Qt::white);
    } else {
        p.setPen(control_->palette().color(QPalette::WindowText));
    }
    p.drawText(text, flags, caption);
    if (control_->hasFocus() && !caption.isEmpty() && IsFocusCueVisible(control_->window()))
        DrawFocusRectangle(p, QRect(text.left() - 1, 0, t.width() + 2, control_->height()));
}

namespace {

// Alt with the underlined letter: the focus, and for a check box a toggle
// that is no click.
bool Accelerator(QAbstractButton* b, QEvent* e, bool toggle)
{
    // Handling the shortcut here keeps it from the base class, which would click the button.
    // setChecked emits toggled but not clicked, and a radio button only gets the focus.
    if (e->type() != QEvent::Shortcut)
        return false;
    b->setFocus(Qt::ShortcutFocusReason);
    if (toggle)
        b->setChecked(!b->isChecked());
    return true;
}

void Hover(QAbstractButton* b, CheckControlLook& look, QEvent* e)
{
    if (e->type() == QEvent::Enter || e->type() == QEvent::Leave) {
        // A disabled control never turns hot. The event is only watched here, and the caller still
        // passes it to the base class.
        look.hot = e->type() == QEvent::Enter && b->isEnabled();
        b->update();
    }
}

} // namespace

// ---- check box --------------------------------------------------------------------

TRKCustomCheckBox::TRKCustomCheckBox(QWidget* parent)
    : QCheckBox(parent), look_(this, QStringLiteral("CheckBox"), false)
{
    resize(121, 17);
    SkinEngine().AddListener(this);
}

TRKCustomCheckBox::~TRKCustomCheckBox()
{
    SkinEngine().RemoveListener(this);
}

void TRKCustomCheckBox::SkinChanged(TRKSkinEngine*, uint8_t kind)
{
    look_.SkinReloaded(kind);
}

void TRKCustomCheckBox::SetSkinName(const QString& name)
{
    look_.SetSkinName(name);
    AdjustSize();
}

bool TRKCustomCheckBox::event(QEvent* e)
{
    if (Accelerator(this, e, true))
        return true;
    Hover(this, look_, e);
    return QCheckBox::event(e);
}

void TRKCustomCheckBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    look_.Paint(p);
}

void TRKCustomCheckBox::changeEvent(QEvent* e)
{
    QCheckBox::changeEvent(e);
    look_.Changed(e);
}

// ---- radio button -----------------------------------------------------------------

TRKCustomRadioButton::TRKCustomRadioButton(QWidget* parent)
    : QRadioButton(parent), look_(this, QStringLiteral("RadioButton"), true)
{
    InstallAccessibleControls();
    // Qt's own exclusivity works among buttons of one parent, and a hosted button sits in its own
    // host. Toggled does the grouping instead, and Qt would refuse its setChecked(false) if this
    // were left on.
    setAutoExclusive(false);
    SetButtonTabStop(this, false);
    resize(121, 17);
    SkinEngine().AddListener(this);
    connect(this, &QAbstractButton::toggled, this, &TRKCustomRadioButton::Toggled);
}

TRKCustomRadioButton::~TRKCustomRadioButton()
{
    SkinEngine().RemoveListener(this);
}

void TRKCustomRadioButton::SkinChanged(TRKSkinEngine*, uint8_t kind)
{
    look_.SkinReloaded(kind);
}

void TRKCustomRadioButton::SetSkinName(const QString& name)
{
    look_.SetSkinName(name);
    AdjustSize();
}

void TRKCustomRadioButton::Toggled(bool on)
{
    // Only a checked radio button is a tab stop.
    SetButtonTabStop(this, on);
    if (!on)
        return;
    // Unchecking a sibling runs its own Toggled with false, which drops its tab stop and returns
    // above, so the calls do not go round in circles.
    for (auto* r : SiblingButtons(this))
        if (r->groupIndex_ == groupIndex_)
            r->setChecked(false);
}

bool TRKCustomRadioButton::event(QEvent* e)
{
    if (Accelerator(this, e, false))
        return true;
    Hover(this, look_, e);
    return QRadioButton::event(e);
}

void TRKCustomRadioButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    look_.Paint(p);
}

void TRKCustomRadioButton::changeEvent(QEvent* e)
{
    QRadioButton::changeEvent(e);
    look_.Changed(e);
}

// A checked radio button released is no click.
void TRKCustomRadioButton::mouseReleaseEvent(QMouseEvent* e)
{
    // The base class clicks on release only while the button is down, so clearing that first
    // suppresses the click.
    if (isChecked())
        setDown(false);
    QRadioButton::mouseReleaseEvent(e);
}

// Finds the next usable radio button of the same group in tab order, or null when there is none.
// The focus chain is a ring, so the search wraps: with A, B and C in that order, forward from C
// gives A, and coming back to this button ends it.
TRKCustomRadioButton* TRKCustomRadioButton::GroupNeighbour(bool forward)
{
    std::vector<TRKCustomRadioButton*> group;
    for (auto* r : SiblingButtons(this))
        if (r->groupIndex_ == groupIndex_ && r->isEnabled() && r->isVisible())
            group.push_back(r);
    if (group.empty())
        return nullptr;
    for (QWidget* w = forward ? nextInFocusChain() : previousInFocusChain(); w && w != this;
         w = forward ? w->nextInFocusChain() : w->previousInFocusChain())
        if (auto* r = qobject_cast<TRKCustomRadioButton*>(w); r && std::find(group.begin(), group.end(), r) != group.end())
            return r;
    return nullptr;
}

// Down and Right go to the next radio button of the group, Up and Left to
// the one before (Left and Right the other way round right to left); the
// one reached takes the focus and is checked as a click checks it.
void TRKCustomRadioButton::keyPressEvent(QKeyEvent* e)
{
    const int key = e->key();
    if (key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_Left && key != Qt::Key_Right) {
        QRadioButton::keyPressEvent(e);
        return;
    }
    // Arrows with a modifier are ignored so that the parent can handle them; the keypad flag does
    // not count as one.
    if ((e->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        e->ignore();
        return;
    }
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const bool forward = key == Qt::Key_Down || key == (rtl ? Qt::Key_Left : Qt::Key_Right);
    if (TRKCustomRadioButton* next = GroupNeighbour(forward)) {
        next->setFocus(Qt::OtherFocusReason);
        // click() rather than setChecked, so that clicked is emitted too; Toggled then unchecks
        // the rest of the group.
        if (!next->isChecked())
            next->click();
    }
    // Accepted even without a neighbour, so an arrow in a group of one does not travel on to the
    // parent.
    e->accept();
}

void TRKCustomRadioButton::keyReleaseEvent(QKeyEvent* e)
{
    // The keyboard's counterpart of the mouse release: Space on a checked radio button ends the
    // press without a click.
    if (isChecked() && e->key() == Qt::Key_Space && !e->isAutoRepeat())
        setDown(false);
    QRadioButton::keyReleaseEvent(e);
}

// ---- the controls of the form files -----------------------------------------------

TRKCheckControl::TRKCheckControl(vcl::TComponent* owner) : vcl::TCustomControl(owner)
{
    SetBounds(0, 0, 121, 17);
}

// Called from the constructors of the derived controls, once their button exists. SetSkinName and
// SetAlignment use look_ unchecked, so it has to be set before they run.
void TRKCheckControl::Host(QAbstractButton* button, CheckControlLook& look)
{
    button_ = button;
    look_ = &look;
    // Set before the first Adjust, so that automatic sizing changes the control's width and height
    // and keeps its corner.
    look.onAutoSize = [this](QSize s) { SetBounds(Left(), Top(), s.width(), s.height()); };
    ButtonHostHooks hooks;
    hooks.click = [this] { Click(); };
    hooks.textChanged = [this] {
        look_->fade.Stop();
        look_->Adjust();
    };
    hooks.readSkin = [this] {
        look_->ReadSkin();
        look_->Adjust();
    };
    HostButton(this, button, hooks);
    SetTabStop(true);
    // The look first read its skin while the button was being constructed, before hosting; this
    // read applies it with the host in place, and Adjust then fits the control to the glyph.
    look.ReadSkin();
    look.Adjust();
}

void TRKCheckControl::SetSkinName(const QString& name)
{
    look_->SetSkinName(name);
    look_->Adjust();
}

void TRKCheckControl::SetAlignment(LeftRight a)
{
    // The global constants are the ones the look stores; the scope operator tells them from the
    // class's own names.
    Change(look_->alignment, a == taLeftJustify ? ::taLeftJustify : ::taRightJustify);
}

TRKCheckBox::TRKCheckBox(vcl::TComponent* owner) : TRKCheckControl(owner), button_(new TRKCustomCheckBox(this))
{
    Host(button_, button_->Look());
}

TRKRadioButton::TRKRadioButton(vcl::TComponent* owner)
    : TRKCheckControl(owner), button_(new TRKCustomRadioButton(this))
{
    Host(button_, button_->Look());
    // Only a checked radio button is a tab stop.
    SetTabStop(button_->isChecked());
    // Host made the control a tab stop, which is right only for a checked button; from here on the
    // control's TabStop follows each toggle, as the button's own does in Toggled.
    connect(button_, &QAbstractButton::toggled, this, [this](bool on) { SetTabStop(on); });
}

// The radio button takes the focus before its OnMouseDown.
void TRKRadioButton::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y)
{
    // Presses of other buttons end here, without taking the focus or reaching the base MouseDown.
    if (button != vcl::mbLeft)
        return;
    if (CanFocus() && !Focused())
        SetFocus();
    TRKCheckControl::MouseDown(button, shift, x, y);
}
