// A container with a caption and a skinned frame (item "GroupBox"); Alt
// with the caption's underlined letter moves the focus to its first child
// that takes it.
#pragma once
#include "AccessibleControl.h"
#include "ControlSkinPart.h"
#include "Controls.h"

class QShortcut;

class TRKGroupBox : public vcl::TCustomControl, public IAccessibleControl {
    Q_OBJECT
    // The base's, published here.
    Q_PROPERTY(bool ParentCtl3D READ ParentCtl3D WRITE SetParentCtl3D)
    Q_PROPERTY(bool DockSite READ DockSite WRITE SetDockSite)
    Q_PROPERTY(vcl::TPadding* Padding READ Padding)
    Q_PROPERTY(QString SkinName READ SkinName WRITE SetSkinName)
    Q_PROPERTY(bool Ctl3D READ Ctl3D WRITE SetCtl3D)
    Q_PROPERTY(bool Transparent READ ParentBackground WRITE SetParentBackground)

public:
    explicit TRKGroupBox(vcl::TComponent* owner);
    ~TRKGroupBox() override;
    QString SkinName() const { return skin_.GetSkinName(); }
    void SetSkinName(const QString& name);
    // Where the caption goes (empty without one) and the frame below it.
    QRect CaptionRect() const;
    QRect FrameRect() const;

    QAccessible::Role AccessibleRole() const override { return QAccessible::Grouping; }
    QString AccessibleText() const override { return QString(Caption()).remove(QLatin1Char('&')); }

protected:
    void Paint() override;

private:
    void ReadSkin();
    void OnSkinChanged(vcl::Message& m);
    void OnTextChanged(vcl::Message& m);
    void FocusFirstChild();
    TControlSkinPart skin_;
    bool hot_ = false;
    QShortcut* accelerator_ = nullptr;
};
