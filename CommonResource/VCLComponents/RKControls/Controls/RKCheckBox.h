// The skinned check box and radio button: a glyph from the skin item
// ("CheckBox" / "RadioButton"; part 0 checked, part 1 unchecked, states by
// enabled, hot and pressed) or the platform's look, and the caption beside
// it. They are the platform's check box and radio button underneath, so
// clicks, Space and assistive tools behave as everywhere else, with these
// rules of their own: Alt with the caption's underlined letter toggles a
// check box without a click (a radio button only takes the focus); a radio
// button excludes only the radio buttons with the same `GroupIndex` that
// are direct children of the same parent, and clicking a checked one is no
// click. The arrow keys move through a radio group (the next or previous
// one in tab order, round the end) and check the one they reach, so the
// group is one tab stop that the keyboard works whole. TRKCheckBox and
// TRKRadioButton are the controls that form files
// place: each hosts its button (see ButtonHost.h) and publishes its
// properties.
#pragma once
#include "AccessibleControl.h"
#include "ButtonHost.h"
#include "ControlFade.h"
#include "ControlSkinPart.h"
#include "SkinEngine.h"

#include <QCheckBox>
#include <QRadioButton>

enum TLeftRight { taLeftJustify, taRightJustify };

// What the two share: the skin, the layout and the drawing.
class CheckControlLook {
public:
    CheckControlLook(QAbstractButton* control, const QString& itemName, bool radio);
    void SetSkinName(const QString& name);
    QString SkinName() const { return checked_.GetSkinName(); }
    void ReadSkin();
    void Forget() { checked_.Part = unchecked_.Part = nullptr; }
    // The glyph's size for the current state (13 x 13 without a skin).
    QSize GlyphSize() const;
    QSize AutoSize() const;
    // Sizes the control (or what hosts it, through onAutoSize) to glyph and
    // caption when autoSize is on.
    void Adjust();
    // Paints through the hover fade.
    void Paint(QPainter& p);
    // The skin was reloaded (kind 1): the old parts are forgotten now, the
    // new ones read and the control sized once the reload is done.
    void SkinReloaded(uint8_t kind);
    // After the control's own change handling: a font change sizes it
    // again; disabling drops the hover; either stops the fade.
    void Changed(const QEvent* e);

    std::function<void(QSize)> onAutoSize;
    ControlFade fade;

    bool hot = false;
    bool autoSize = true;
    bool wordWrap = false;
    bool shadow = false;
    TLeftRight alignment = taRightJustify;
    int layout = 1;  // top, centre, bottom
    int spacing = 4;

private:
    void PaintLook(QPainter& p) const;
    int TextFlags() const;
    TSkinItemState* State() const;

    QAbstractButton* control_;
    bool radio_;
    // Parts 0 and 1 of the item.
    mutable TControlSkinPart checked_;
    mutable TControlSkinPart unchecked_;
};

class TRKCustomCheckBox : public QCheckBox, private ISkinListener {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ text WRITE SetCaption)
    Q_PROPERTY(QString SkinName READ SkinName WRITE SetSkinName)
    Q_PROPERTY(bool Checked READ isChecked WRITE setChecked)

public:
    explicit TRKCustomCheckBox(QWidget* parent = nullptr);
    ~TRKCustomCheckBox() override;
    QString SkinName() const { return look_.SkinName(); }
    void SetSkinName(const QString& name);
    CheckControlLook& Look() { return look_; }
    // Sizes to glyph and caption when AutoSize is on.
    void AdjustSize() { look_.Adjust(); }
    // The caption, and the size that follows it.
    void SetCaption(const QString& text)
    {
        setText(text);
        AdjustSize();
    }
    QSize sizeHint() const override { return look_.AutoSize(); }

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void SkinChanged(TRKSkinEngine* engine, uint8_t kind) override;
    CheckControlLook look_;
};

class TRKCustomRadioButton : public QRadioButton, public IAccessibleControl, private ISkinListener {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ text WRITE SetCaption)
    Q_PROPERTY(QString SkinName READ SkinName WRITE SetSkinName)
    Q_PROPERTY(bool Checked READ isChecked WRITE setChecked)
    Q_PROPERTY(int GroupIndex READ GroupIndex WRITE SetGroupIndex)

public:
    explicit TRKCustomRadioButton(QWidget* parent = nullptr);
    ~TRKCustomRadioButton() override;
    QString SkinName() const { return look_.SkinName(); }
    void SetSkinName(const QString& name);
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int index) { groupIndex_ = index; }
    CheckControlLook& Look() { return look_; }
    void AdjustSize() { look_.Adjust(); }
    // The caption, and the size that follows it.
    void SetCaption(const QString& text)
    {
        setText(text);
        AdjustSize();
    }
    QSize sizeHint() const override { return look_.AutoSize(); }

    // Exclusion is ours, not Qt's: assistive tools are told it is a radio button.
    QAccessible::Role AccessibleRole() const override { return QAccessible::RadioButton; }
    QString AccessibleText() const override { return QString(text()).remove(QLatin1Char('&')); }
    void AccessibleState(QAccessible::State& s) const override
    {
        s.checkable = true;
        s.checked = isChecked();
    }

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void nextCheckState() override { setChecked(true); }

private:
    void SkinChanged(TRKSkinEngine* engine, uint8_t kind) override;
    void Toggled(bool on);
    // The enabled, visible radio button of the group that follows this one
    // in tab order (forward) or comes before it, round the end; none when
    // the group has no other.
    TRKCustomRadioButton* GroupNeighbour(bool forward);
    CheckControlLook look_;
    int groupIndex_ = 0;
};

// What the two controls of the form files share: the hosted button and the
// properties of its look.
class TRKCheckControl : public vcl::TCustomControl {
    Q_OBJECT
    Q_PROPERTY(QString SkinName READ SkinName WRITE SetSkinName)
    Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(LeftRight Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(TextLayout Layout READ Layout WRITE SetLayout)
    Q_PROPERTY(int Spacing READ Spacing WRITE SetSpacing)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_PROPERTY(bool Shadow READ Shadow WRITE SetShadow)
    Q_PROPERTY(bool Transparent READ ParentBackground WRITE SetParentBackground)

public:
    enum LeftRight { taLeftJustify, taRightJustify };
    Q_ENUM(LeftRight)
    enum TextLayout { tlTop, tlCenter, tlBottom };
    Q_ENUM(TextLayout)

    QString SkinName() const { return look_->SkinName(); }
    void SetSkinName(const QString& name);
    bool Checked() const { return button_->isChecked(); }
    void SetChecked(bool on) { button_->setChecked(on); }
    bool AutoSize() const { return look_->autoSize; }
    void SetAutoSize(bool on) { Change(look_->autoSize, on); }
    LeftRight Alignment() const { return LeftRight(look_->alignment); }
    void SetAlignment(LeftRight a);
    TextLayout Layout() const { return TextLayout(look_->layout); }
    void SetLayout(TextLayout l) { Change(look_->layout, int(l)); }
    int Spacing() const { return look_->spacing; }
    void SetSpacing(int px) { Change(look_->spacing, px); }
    bool WordWrap() const { return look_->wordWrap; }
    void SetWordWrap(bool on) { Change(look_->wordWrap, on); }
    bool Shadow() const { return look_->shadow; }
    void SetShadow(bool on) { Change(look_->shadow, on); }

protected:
    explicit TRKCheckControl(vcl::TComponent* owner);
    // Takes the button made by the derived class.
    void Host(QAbstractButton* button, CheckControlLook& look);

private:
    template <typename T>
    void Change(T& field, T v)
    {
        if (field == v)
            return;
        field = v;
        look_->Adjust();
        button_->update();
    }
    QAbstractButton* button_ = nullptr;
    CheckControlLook* look_ = nullptr;
};

class TRKCheckBox : public TRKCheckControl {
    Q_OBJECT
public:
    explicit TRKCheckBox(vcl::TComponent* owner);
    // The hosted check box: everything the control does not publish.
    TRKCustomCheckBox* Button() const { return button_; }

private:
    TRKCustomCheckBox* button_;
};

class TRKRadioButton : public TRKCheckControl {
    Q_OBJECT
    Q_PROPERTY(int GroupIndex READ GroupIndex WRITE SetGroupIndex)
public:
    explicit TRKRadioButton(vcl::TComponent* owner);
    // The hosted radio button: everything the control does not publish.
    TRKCustomRadioButton* Button() const { return button_; }
    int GroupIndex() const { return button_->GroupIndex(); }
    void SetGroupIndex(int index) { button_->SetGroupIndex(index); }

protected:
    // Only the left button's press reaches OnMouseDown, after the control
    // took the focus.
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;

private:
    TRKCustomRadioButton* button_;
};
