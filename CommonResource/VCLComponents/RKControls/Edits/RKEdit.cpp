/*
 * Hosts a QLineEdit in a control that paints the background, bevel, border and buttons around it,
 * using a skin item when one is found. ReadSkin caches that item, and PaintFrame asks FrameState
 * for the state matching enabled, hot and pressed. Geometry runs from BevelInnerRect through
 * FieldRect to LayoutField, so a setter that alters it must lay out again. Hooks see the field's
 * messages first: BeforeField offers keys to handlers and virtual methods and may swallow them,
 * and AfterField corrects the selection after focus changes. Changed text returns through
 * TextChanged, which settles the case before OnChange.
 */
#include "RKEdit.h"

#include "FieldStyle.h"
#include "OemText.h"
#include "SkinRoutines.h"

#include <QApplication>
#include <QPainter>

using namespace vcl;

// Keeps only the item part of a skin name; the id that ParseSkinName also yields is dropped, so
// names that differ only in it count as equal in SetSkinName.
QString SkinItemName(const QString& skinName)
{
    QString item;
    int32_t id = 0;
    ParseSkinName(skinName, item, id);
    return item;
}

TRKCustomEdit::TRKCustomEdit(TComponent* owner, QLineEdit* field)
    : TCustomControl(owner), field_(field ? field : new QLineEdit)
{
    // The parent must be set before FieldStyle::For runs, because the style takes the field's
    // parent as its owner.
    field_->setParent(this);
    field_->setFrame(false);
    field_->setStyle(FieldStyle::For(field_));
    field_->setMouseTracking(true);
    // A click on the text focuses it first, as the platform's edit does;
    // elsewhere on the control only a left press does (MouseDown), and on a
    // button in the border once the button heard it.
    setFocusProxy(field_);
    SetTabStop(true);
    SetColor(clWindow);
    SetBounds(0, 0, 121, 21);
    OnMessage(CM_SKINCHANGED, &TRKCustomEdit::OnSkinMessage);
    OnMessage(CM_ENABLEDCHANGED, &TRKCustomEdit::OnEnabledChanged);
    OnMessage(CM_FONTCHANGED, &TRKCustomEdit::OnFontChanged);
    OnMessage(CM_COLORCHANGED, &TRKCustomEdit::OnColorChanged);
    OnMessage(CM_MOUSEENTER, &TRKCustomEdit::OnMouseEnter);
    OnMessage(CM_MOUSELEAVE, &TRKCustomEdit::OnMouseLeave);
    OnMessage(WM_ERASEBKGND, &TRKCustomEdit::OnEraseBkgnd);
    OnMessage(WM_PRINT, &TRKCustomEdit::Print);
    SetHandler(CM_CTL3DCHANGED, [this](Message& m) {
        LayoutField();
        Inherited(m);
    });
    InstallHooks();
    ForwardMouse(field_);
    ForwardContextPopup(field_);
    connect(field_, &QLineEdit::textChanged, this, [this] { TextChanged(); });
    // Paired with RemoveListener in the destructor; the engine holds this control until then.
    SkinEngine().AddListener(this);
    ReadSkin();
    ApplyFont();
    AdjustHeight();
    LayoutField();
}

TRKCustomEdit::~TRKCustomEdit()
{
    // Unregistered first, so that a skin change cannot reach a control that is already losing its
    // field.
    SkinEngine().RemoveListener(this);
    // The field goes before its style.
    delete field_;
}

void TRKCustomEdit::SetText(const QString& text)
{
    // An equal text is left alone, since setText would move the caret to the end and clear the
    // selection and the undo history.
    if (text != field_->text())
        field_->setText(text);
}

void TRKCustomEdit::SetSkinName(const QString& name)
{
    const QString item = SkinItemName(name);
    if (item == skinName_)
        return;
    skinName_ = item;
    ReadSkin();
}

void TRKCustomEdit::SetBorderColor(TColor c)
{
    if (c == borderColor_)
        return;
    borderColor_ = c;
    RedrawFrame();
}

void TRKCustomEdit::SetAlignment(TAlignment a)
{
    alignment_ = a;
    const Qt::Alignment h = a == taRightJustify ? Qt::AlignRight : a == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
    field_->setAlignment(h | Qt::AlignVCenter);
}

void TRKCustomEdit::SetTransparent(bool on)
{
    SetParentBackground(on);
    update();
}

void TRKCustomEdit::SetBorderStyle(TBorderStyle s)
{
    borderStyle_ = s;
    LayoutField();
    update();
}

void TRKCustomEdit::SetAutoSize(bool on)
{
    autoSize_ = on;
    // Switching it off keeps the present height, as AdjustHeight then does nothing.
    AdjustHeight();
}

void TRKCustomEdit::SetReadOnly(bool on)
{
    field_->setReadOnly(on);
    update();
}

void TRKCustomEdit::SetMaxLength(int n)
{
    // Zero or less means no limit of its own, and the field gets 32767, QLineEdit's default.
    // MaxLength itself is kept as 0 in that case.
    maxLength_ = n < 0 ? 0 : n;
    field_->setMaxLength(maxLength_ > 0 ? maxLength_ : 32767);
}

void TRKCustomEdit::SetPasswordChar(QChar c)
{
    passwordChar_ = c;
    FieldStyle::For(field_)->SetPasswordChar(c);
    // A null character turns the password display off again.
    field_->setEchoMode(c.isNull() ? QLineEdit::Normal : QLineEdit::Password);
    // The field reads the character from its style when the style changes.
    QEvent styleChanged(QEvent::StyleChange);
    QApplication::sendEvent(field_, &styleChanged);
}

void TRKCustomEdit::SetCharCase(TEditCharCase c)
{
    charCase_ = c;
    // Text already in the field is converted at once; going back to ecNormal leaves it as it
    // stands.
    ApplyCharCase();
}

// One for one, as the platform's edit converts: the caret, the selection
// and the modified mark stay.
void TRKCustomEdit::ApplyCharCase()
{
    // The flag stops the setText below from coming back here through textChanged.
    if (charCase_ == ecNormal || fixingCase_)
        return;
    QString text = field_->text();
    for (QChar& c : text)
        c = charCase_ == ecUpperCase ? c.toUpper() : c.toLower();
    if (text == field_->text())
        return;
    fixingCase_ = true;
    // These must be read before setText, which resets them all.
    const int caret = field_->cursorPosition();
    const int start = field_->selectionStart();
    const int length = int(field_->selectedText().size());
    const bool modified = field_->isModified();
    field_->setText(text);
    field_->setModified(modified);
    // A caret at the start means the selection was made backwards, so it is rebuilt with a
    // negative length. For characters 2 to 5 with the caret at 2, setSelection(5, -3) selects the
    // same three and leaves the caret at 2.
    if (length > 0)
        field_->setSelection(caret == start ? start + length : start, caret == start ? -length : length);
    else
        field_->setCursorPosition(caret);
    fixingCase_ = false;
}

int TRKCustomEdit::FrameWidth() const
{
    return BorderFrameWidth(borderStyle_ != bsNone);
}

QRect TRKCustomEdit::FieldRect() const
{
    const int b = FrameWidth();
    const QRect r = BevelInnerRect();
    // The button strip comes off the width only, and both sizes stop at 0 when the control is too
    // small. An inner rect of 121 by 21 at the origin with a frame width of 2 and a 20 wide button
    // gives a field at 2,2 of 97 by 17.
    return QRect(r.x() + b, r.y() + b, qMax(0, r.width() - 2 * b - ButtonsWidth()), qMax(0, r.height() - 2 * b));
}

// ---- bevel ----

QRect TRKCustomEdit::BevelInnerRect() const
{
    return bevel_.InnerRect(rect());
}

void TRKCustomEdit::SetBevelEdges(TBevelEdges edges)
{
    bevel_.Edges = edges;
    BevelChanged();
}

void TRKCustomEdit::SetBevelInner(TBevelCut cut)
{
    bevel_.Inner = cut;
    BevelChanged();
}

void TRKCustomEdit::SetBevelOuter(TBevelCut cut)
{
    bevel_.Outer = cut;
    BevelChanged();
}

void TRKCustomEdit::SetBevelKind(TBevelKind kind)
{
    bevel_.Kind = kind;
    BevelChanged();
}

void TRKCustomEdit::SetBevelWidth(int width)
{
    // At least 1, whatever is asked for.
    bevel_.Width = qMax(1, width);
    BevelChanged();
}

void TRKCustomEdit::BevelChanged()
{
    // The bevel moves the inner rect, from which the field's place is worked out.
    LayoutField();
    update();
}

// ---- selection ----

void TRKCustomEdit::SetHideSelection(bool on)
{
    // Nothing changes on screen here; AfterField looks at it when the field next loses the focus.
    hideSelection_ = on;
}

int TRKCustomEdit::AutoHeight() const
{
    // Room for the frame and padding above and below the text: a font 13 pixels high gives 21. The
    // cast is needed because Font() is not callable on a const control.
    return QFontMetrics(const_cast<TRKCustomEdit*>(this)->Font().ToQFont()).height() + 8;
}

void TRKCustomEdit::AdjustHeight()
{
    if (autoSize_)
        SetHeight(AutoHeight());
}

void TRKCustomEdit::Loaded()
{
    TCustomControl::Loaded();
    // In the designer the loaded height is kept.
    if (!Designing())
        AdjustHeight();
}

void TRKCustomEdit::SkinChanged(TRKSkinEngine*, uint8_t kind)
{
    if (kind != 1)
        return;
    // The item goes with the old skin: read the new one once the reload is done.
    item_ = nullptr;
    // Until the queued call runs, item_ is null and FrameState gives none, so painting falls back
    // to the platform's look. Qt drops the call if the control is destroyed first.
    QMetaObject::invokeMethod(this, [this] { ReadSkin(); }, Qt::QueuedConnection);
}

void TRKCustomEdit::OnSkinMessage(Message& m)
{
    Inherited(m);
    ReadSkin();
}

// The frame part is the first part, unless the item lays out a button
// first ("Button" with more than two states among at least three parts):
// then the third part frames and the button comes from the first two.
void TRKCustomEdit::ReadSkin()
{
    item_ = SkinEngine().GetItem(skinName_.toStdU16String());
    // Reset on each read, so a layout found in an earlier skin does not outlive it.
    frameLayout_ = false;
    TSkinItemPart* part = item_ ? item_->GetPartByIndex(0) : nullptr;
    if (part && item_->GetPartCount() >= 3 && part->GetStateCount() > 2 &&
        QString::fromStdU16String(part->Name).compare("Button", Qt::CaseInsensitive) == 0) {
        part = item_->GetPartByIndex(2);
        // A "Button" part with four states, followed by a glyph and a third part with two states,
        // sets this, and FrameState then uses part 2. A third part with three or more states sets
        // it only if it is named "Frame".
        frameLayout_ = part && (part->GetStateCount() < 3 ||
                                QString::fromStdU16String(part->Name).compare("Frame", Qt::CaseInsensitive) == 0);
    }
    if (part) {
        part->Position.ApplyToControl(this);
        if (part->GetColor() != clNone)
            SetColor(part->GetColor());
        TColor textColor = clNone;
        QFont font = Font().ToQFont();
        // Only the colour is taken from this call. Name and size are set on Font() below when the
        // part gives them, and clNone in textColor leaves the present colour.
        part->Font.AssignToFont(font, &textColor);
        if (!part->Font.Name.empty())
            Font().SetName(QString::fromStdU16String(part->Font.Name));
        if (part->Font.Size)
            Font().SetSize(part->Font.Size);
        if (textColor != clNone)
            Font().SetColor(textColor);
        SetParentBackground(part->IsTransparent());
    }
    // The field has a font and palette of its own, so it must be given whatever the skin changed.
    ApplyFont();
    update();
}

void TRKCustomEdit::ApplyFont()
{
    field_->setFont(Font().ToQFont());
    QPalette pal = field_->palette();
    const QColor text = vcl::ToQColor(Font().Color());
    // Set per group because the disabled text is grey whatever the font's colour.
    pal.setColor(QPalette::Active, QPalette::Text, text);
    pal.setColor(QPalette::Inactive, QPalette::Text, text);
    pal.setColor(QPalette::Disabled, QPalette::Text, vcl::ToQColor(clGrayText));
    // The control paints what lies behind the text.
    pal.setColor(QPalette::Base, Qt::transparent);
    field_->setPalette(pal);
}

void TRKCustomEdit::OnFontChanged(Message& m)
{
    Inherited(m);
    ApplyFont();
    // While a form loads in the designer, a font change must not overwrite the height.
    if (!(Designing() && Loading()))
        AdjustHeight();
}

void TRKCustomEdit::OnColorChanged(Message& m)
{
    Inherited(m);
    update();
}

void TRKCustomEdit::OnEnabledChanged(Message& m)
{
    Inherited(m);
    field_->setEnabled(Enabled());
    RedrawFrame();
}

void TRKCustomEdit::OnMouseEnter(Message& m)
{
    Inherited(m);
    SetHot(true);
}

void TRKCustomEdit::OnMouseLeave(Message& m)
{
    Inherited(m);
    SetHot(false);
}

// Painting covers the whole control.
void TRKCustomEdit::OnEraseBkgnd(Message& m)
{
    m.result = 1;
}

void TRKCustomEdit::Resize()
{
    TCustomControl::Resize();
    LayoutField();
}

void TRKCustomEdit::LayoutField()
{
    field_->setGeometry(FieldRect());
}

void TRKCustomEdit::SetButtonLook(bool on)
{
    buttonLook_ = on;
    // The style then answers 0 for the cursor width, so the field keeps the focus without showing
    // a caret.
    FieldStyle::For(field_)->SetHideCursor(on);
    field_->update();
    update();
}

void TRKCustomEdit::SetHot(bool on)
{
    if (hot_ == on)
        return;
    hot_ = on;
    RedrawFrame();
}

void TRKCustomEdit::SetPressed(bool on)
{
    if (pressed_ == on)
        return;
    pressed_ = on;
    RedrawFrame();
}

TSkinItemState* TRKCustomEdit::FrameState()
{
    // Null without an item or a matching part; PaintFrame then draws the platform's border
    // instead.
    TSkinItemPart* part = item_ ? item_->GetPart(frameLayout_ ? 2 : 0) : nullptr;
    return part ? part->GetState(Enabled(), hot_, pressed_) : nullptr;
}

bool TRKCustomEdit::CustomTextBackground() const
{
    // True leaves what the skin or parent painted behind the text; false makes PaintFrame fill the
    // field with Color. A focused field gets the plain fill, except in button look, where there is
    // no text to edit.
    if (field_->hasFocus() && !buttonLook_)
        return false;
    if (item_ && borderStyle_ == bsSingle && Ctl3D())
        return true;
    return Transparent() && borderStyle_ == bsNone;
}

bool TRKCustomEdit::CtrlHeld()
{
    const auto mods = QApplication::keyboardModifiers();
    // AltGr arrives as Ctrl with Alt on Windows, so that pair counts as typing; otherwise
    // characters such as @ on a German keyboard would bypass the key handlers.
    return (mods & Qt::ControlModifier) && !(mods & Qt::AltModifier);
}

void TRKCustomEdit::PaintFrame(QPainter& p)
{
    const QColor color = vcl::ToQColor(Color());
    // The order matters: background, bevel, border, buttons, and last the fill behind the text,
    // each covering part of what came before.
    if (Transparent())
        DrawParentBackground(this, p);
    else if (Color() != clNone)
        p.fillRect(rect(), color);
    bevel_.Paint(p, rect(), Ctl3D());
    const QRect r = BevelInnerRect();
    if (borderStyle_ == bsSingle && Ctl3D()) {
        if (TSkinItemState* state = FrameState()) {
            state->Draw(p, r);
        } else {
            // The plain sunken field of the platform.
            p.fillRect(r, color);
            const QColor edge = hot_ || field_->hasFocus() ? QColor(0x4C, 0x8D, 0xF6) : palette().color(QPalette::Mid);
            p.setPen(edge);
            p.setBrush(Qt::NoBrush);
            // drawRect with a one pixel pen reaches one pixel past its size, so the rect is shrunk
            // to keep the right and bottom lines inside.
            p.drawRect(r.adjusted(0, 0, -1, -1));
            p.setPen(palette().color(QPalette::Dark));
            p.drawLine(r.left() + 1, r.top() + 1, r.right() - 1, r.top() + 1);
            p.drawLine(r.left() + 1, r.top() + 1, r.left() + 1, r.bottom() - 1);
        }
    } else if (borderStyle_ == bsSingle) {
        DrawBorderFrame(p, r, Color(), borderColor_, false);
    }
    PaintNCButtons(p, r);
    if (!CustomTextBackground() && Color() != clNone)
        p.fillRect(FieldRect(), color);
}

void TRKCustomEdit::Print(Message& m)
{
    TCanvas* canvas = TCanvas::FromHandle(HDC(m.wParam));
    QPainter* p = canvas ? canvas->Painter() : nullptr;
    // Without a painter behind the handle the inherited printing takes over.
    if (!p) {
        Inherited(m);
        return;
    }
    p->save();
    PaintFrame(*p);
    const QRect field = FieldRect();
    // The field renders in its own coordinates. Only its children flag is passed, not the window
    // background, so the frame painted beneath stays visible.
    p->translate(field.topLeft());
    field_->render(p, QPoint(0, 0), QRegion(0, 0, field.width(), field.height()), QWidget::DrawChildren);
    p->restore();
    // After the restore, because FieldRect is in the control's coordinates.
    if (ShowsFocusFrame())
        DrawFocusRectangle(*p, field);
    m.result = 1;
}

void TRKCustomEdit::Paint()
{
    QPainter& p = *Canvas().Painter();
    PaintFrame(p);
    if (ShowsFocusFrame())
        DrawFocusRectangle(p, FieldRect());
}

// A field that shows no text cursor (the button look, a read-only text)
// shows the focus by a frame.
bool TRKCustomEdit::ShowsFocusFrame() const
{
    return (buttonLook_ || field_->isReadOnly()) && field_->hasFocus() && IsFocusCueVisible(window());
}

// A left press takes the focus before OnMouseDown hears it, wherever it
// lands: on the text, where the field takes the focus first, or beside it.
void TRKCustomEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft) {
        SetPressed(true);
        if (CanFocus())
            SetFocus();
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void TRKCustomEdit::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    // The base hears the release while the control is still marked pressed.
    TCustomControl::MouseUp(button, shift, x, y);
    if (button == mbLeft)
        SetPressed(false);
}

// ---- the field's messages ----

void TRKCustomEdit::InstallHooks()
{
    auto* filter = new MessageFilter(field_);
    // True from BeforeField keeps the message from the field; the After hook returns false since
    // the field has already handled it.
    filter->AddHook(HookStage::Before, [this](Message& m) { return BeforeField(m); });
    filter->AddHook(HookStage::After, [this](Message& m) {
        AfterField(m);
        return false;
    });
}

bool TRKCustomEdit::BeforeField(Message& m)
{
    const TShiftState shift = KeyDataToShiftState(m.lParam);
    switch (m.msg) {
    case WM_KILLFOCUS:
        // Saved before the field handles the message, because it drops its selection with the
        // focus; AfterField puts it back.
        keptSelection_ = {field_->selectionStart(), int(field_->selectedText().size())};
        return false;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        const bool down = m.msg == WM_KEYDOWN || m.msg == WM_SYSKEYDOWN;
        // A local copy: a handler that sets it to 0 swallows the key, while another value reaches
        // only KeyDown or KeyUp and the field still gets the original message.
        WORD key = WORD(m.wParam);
        if (const TKeyEvent& event = down ? OnKeyDown : OnKeyUp) {
            event(this, key, shift);
            if (key == 0)
                return true;
        }
        return down ? KeyDown(key, shift) : KeyUp(key, shift);
    }
    case WM_CHAR: {
        QChar c(char16_t(m.wParam));
        if (c.unicode() < 0x20 && c != QChar(0x08))
            return false;  // the field's own keys (Enter, Tab, shortcuts)
        if (CtrlHeld())
            return false;
        // Backspace arrives as character 0x08 and has to pass. So 7 is accepted, while a letter, a
        // minus sign or a decimal point is swallowed.
        if (numberOnly_ && !c.isDigit() && c != QChar(0x08))
            return true;
        const QChar typed = c;
        if (OnKeyPress) {
            OnKeyPress(this, c);
            if (c.isNull())
                return true;
        }
        if (!KeyPress(c))
            return true;
        // The message still carries the typed character, so a changed one is inserted here and the
        // original swallowed. With ecUpperCase a typed "a" becomes "A" in KeyPress and goes in
        // this way, replacing a selection as typing does.
        if (c != typed) {
            field_->insert(QString(c));  // a handler changed the character
            return true;
        }
        return false;
    }
    case WM_MOUSELEAVE:
        FieldMouseLeft();
        return false;
    default:
        return false;
    }
}

void TRKCustomEdit::AfterField(Message& m)
{
    switch (m.msg) {
    case WM_SETFOCUS:
        // The line edit selects everything when tabbed into; without
        // AutoSelect the text is entered unselected.
        if (!autoSelect_ && field_->hasSelectedText() && field_->selectedText() == field_->text())
            field_->deselect();
        RedrawFrame();
        break;
    case WM_KILLFOCUS:
        // The field lets its selection go with the focus; an edit that shows
        // its selection always takes it back.
        if (!hideSelection_ && keptSelection_.second > 0)
            field_->setSelection(keptSelection_.first, keptSelection_.second);
        RedrawFrame();
        break;
    default:
        break;
    }
}

bool TRKCustomEdit::KeyDown(WORD, TShiftState)
{
    // False lets the field act on the key; an override returns true to keep it from the field.
    return false;
}

bool TRKCustomEdit::KeyUp(WORD, TShiftState)
{
    return false;
}

bool TRKCustomEdit::KeyPress(QChar& key)
{
    if (oemConvert_ && key != QChar(0x08)) {
        const QString oem = vcl::OemConvert(QString(key), Services().OemCodePage());
        // A result that is not exactly one character cannot stand for the key, so a question mark
        // takes its place. Case is applied afterwards, to the converted character.
        key = oem.size() == 1 ? oem[0] : QChar('?');
    }
    if (charCase_ == ecUpperCase)
        key = key.toUpper();
    else if (charCase_ == ecLowerCase)
        key = key.toLower();
    return true;
}

void TRKCustomEdit::DoEnter()
{
    // Only the text that takes the focus is selected (not when the keys
    // come to a button edit's button).
    if (autoSelect_ && field_->hasFocus())
        field_->selectAll();
    TCustomControl::DoEnter();
}

void TRKCustomEdit::DoExit()
{
    TCustomControl::DoExit();
}

void TRKCustomEdit::TextChanged()
{
    // The nested signal from ApplyCharCase ends here, so one change gives one OnChange. With
    // ecUpperCase, setting "ab" makes the field "AB" first, and the handler runs once and reads
    // "AB".
    if (fixingCase_)
        return;
    ApplyCharCase();
    if (OnChange)
        OnChange(this);
}

// The field follows at once (a hidden control hears of its size only when shown).
void TRKCustomEdit::SetBounds(int left, int top, int width, int height)
{
    TCustomControl::SetBounds(left, top, width, height);
    LayoutField();
}
