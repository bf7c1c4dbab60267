// The skinned check box and radio button: a glyph from the skin item
// ("CheckBox" / "RadioButton"; part 0 checked, part 1 unchecked, states by
// enabled, hot and pressed) or the platform's look, and the caption beside
// it. They are the platform's check box and radio button underneath, so
// clicks, Space and assistive tools behave as everywhere else, with these
// rules of their own: Alt with the caption's underlined letter toggles a
// check box without a click (a radio button only takes the focus); a radio
// button excludes only the radio buttons with the same `GroupIndex` that
// are direct children of the same parent, and clicking a checked one is no
// click.
#pragma once
#include "AccessibleControl.h"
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
    void Paint(QPainter& p) const;

    bool hot = false;
    bool autoSize = true;
    bool wordWrap = false;
    bool shadow = false;
    TLeftRight alignment = taRightJustify;
    int layout = 1;  // top, centre, bottom
    int spacing = 4;

private:
    int TextFlags() const;
    TSkinItemState* State() const;

    QAbstractButton* control_;
    bool radio_;
    // Parts 0 and 1 of the item.
    mutable TControlSkinPart checked_;
    mutable TControlSkinPart unchecked_;
};

class TRKCheckBox : public QCheckBox, private ISkinListener {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ text WRITE SetCaption)
    Q_PROPERTY(QString SkinName READ SkinName WRITE SetSkinName)
    Q_PROPERTY(bool Checked READ isChecked WRITE setChecked)

public:
    explicit TRKCheckBox(QWidget* parent = nullptr);
    ~TRKCheckBox() override;
    QString SkinName() const { return look_.SkinName(); }
    void SetSkinName(const QString& name);
    CheckControlLook& Look() { return look_; }
    // Sizes to glyph and caption when AutoSize is on.
    void AdjustSize();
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

class TRKRadioButton : public QRadioButton, public IAccessibleControl, private ISkinListener {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ text WRITE SetCaption)
    Q_PROPERTY(QString SkinName READ SkinName WRITE SetSkinName)
    Q_PROPERTY(bool Checked READ isChecked WRITE setChecked)
    Q_PROPERTY(int GroupIndex READ GroupIndex WRITE SetGroupIndex)

public:
    explicit TRKRadioButton(QWidget* parent = nullptr);
    ~TRKRadioButton() override;
    QString SkinName() const { return look_.SkinName(); }
    void SetSkinName(const QString& name);
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int index) { groupIndex_ = index; }
    CheckControlLook& Look() { return look_; }
    void AdjustSize();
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
    void keyReleaseEvent(QKeyEvent* e) override;
    void nextCheckState() override { setChecked(true); }

private:
    void SkinChanged(TRKSkinEngine* engine, uint8_t kind) override;
    void Toggled(bool on);
    CheckControlLook look_;
    int groupIndex_ = 0;
};
