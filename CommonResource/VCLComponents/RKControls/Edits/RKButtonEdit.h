// The skinned edit with a push button inside the right edge of its border
// (the folder and file fields). Alt+Up or Alt+Down clicks the button too.
// The button is a stop of Tab of its own, right after the text, where Space
// or Enter clicks it. In button mode the whole edit acts as that button: a
// click anywhere clicks it, and the field shows no text cursor but a focus
// frame. The button is no part of the client area: the mouse on it fires
// the button's events and none of the edit's.
#pragma once
#include "RKEdit.h"

class QAbstractButton;

class TRKCustomButtonEdit : public TRKCustomEdit {
    Q_OBJECT

public:
    explicit TRKCustomButtonEdit(vcl::TComponent* owner);

    int ButtonWidth() const { return buttonWidth_; }
    void SetButtonWidth(int w);
    QString ButtonCaption() const { return buttonCaption_; }
    void SetButtonCaption(const QString& caption);
    bool ButtonMode() const { return buttonMode_; }
    // On: the button look, and no selecting of all on entry (switching it
    // off again leaves both).
    void SetButtonMode(bool on);
    bool ButtonHot() const { return buttonHot_; }
    bool ButtonPressed() const { return buttonPressed_; }
    QRect ButtonRect() const;
    // The button's stop on the tab chain (over ButtonRect).
    QAbstractButton* ButtonStop() const { return buttonStop_; }

    vcl::TNotifyEvent OnButtonClick;
    // A press and a release of the button, at the mouse's screen position.
    vcl::TMouseEvent OnButtonMouseDown;
    vcl::TMouseEvent OnButtonMouseUp;

protected:
    // The button's press and release at a screen point, and its click.
    virtual void ButtonMouseDown(QPoint screen);
    virtual void ButtonMouseUp(QPoint screen);
    virtual void ButtonClick();

    void PaintNCButtons(QPainter& p, const QRect& r) override;
    int ButtonsWidth() const override { return buttonWidth_; }
    bool KeyDown(WORD key, vcl::TShiftState shift) override;
    void FieldMouseLeft() override;
    void LayoutField() override;

private:
    void SetButtonHot(bool on);
    void PlaceButtonStop();
    void OnLeave(vcl::Message& m);
    // The button lies outside the client area (anywhere in button mode):
    // its mouse comes as non-client messages and fires only its own events.
    void NCHitTest(vcl::Message& m);
    void NCMouseMove(vcl::Message& m);
    void NCButtonDown(vcl::Message& m);
    void NCButtonUp(vcl::Message& m);
    // Whether the button lies under a message's screen point.
    bool OnButton(const vcl::Message& m) const;

    int buttonWidth_ = 20;
    QString buttonCaption_;
    bool buttonMode_ = false;
    bool buttonHot_ = false;
    bool buttonPressed_ = false;
    QAbstractButton* buttonStop_ = nullptr;
};

class TRKButtonEdit : public TRKCustomButtonEdit {
    Q_OBJECT
    // The base's, published here.
    Q_PROPERTY(bool ParentCtl3D READ ParentCtl3D WRITE SetParentCtl3D)
    Q_PROPERTY(vcl::TWinControl::ImeMode ImeMode READ GetImeModeProp WRITE SetImeModeProp)
    Q_PROPERTY(QString ImeName READ ImeName WRITE SetImeName)
    Q_PROPERTY(vcl::TPopupMenu* PopupMenu READ PopupMenu WRITE SetPopupMenu)
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(QString SkinName READ SkinName WRITE SetSkinName)
    Q_PROPERTY(int BorderColor READ BorderColor WRITE SetBorderColor)
    Q_PROPERTY(TAlignment Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(bool Ctl3D READ Ctl3D WRITE SetCtl3D)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool ButtonMode READ ButtonMode WRITE SetButtonMode)
    Q_PROPERTY(QString ButtonCaption READ ButtonCaption WRITE SetButtonCaption)
    Q_PROPERTY(int ButtonWidth READ ButtonWidth WRITE SetButtonWidth)

public:
    explicit TRKButtonEdit(vcl::TComponent* owner) : TRKCustomButtonEdit(owner)
    {
        vcl::PublishEvent(this, "OnChange", &OnChange);
        vcl::PublishEvent(this, "OnButtonClick", &OnButtonClick);
        vcl::PublishEvent(this, "OnButtonMouseDown", &OnButtonMouseDown);
        vcl::PublishEvent(this, "OnButtonMouseUp", &OnButtonMouseUp);
    }
    // Whether a form file holds SkinName: only when it differs from the
    // default "ButtonEdit", as for every other published default.
    bool SkinNameStored() const
    {
        return SkinName().compare(QStringLiteral("ButtonEdit"), Qt::CaseInsensitive) != 0;
    }
};
