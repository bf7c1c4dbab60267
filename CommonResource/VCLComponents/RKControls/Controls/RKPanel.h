// The skinned container: state 0 of its skin part over the whole client
// area, or its colour without a part. A transparent panel shows its
// parent's look beneath.
#pragma once
#include "AccessibleControl.h"
#include "ControlSkinPart.h"
#include "Controls.h"

// Holds no look of its own beyond the skin part: colour, caption and transparency are the base
// control's, so code that changes those there changes the panel too.
class TRKPanel : public vcl::TCustomControl, public IAccessibleControl {
    Q_OBJECT
    // The base's, published here.
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(int BorderWidth READ BorderWidth WRITE SetBorderWidth)
    Q_PROPERTY(bool Ctl3D READ Ctl3D WRITE SetCtl3D)
    Q_PROPERTY(bool ParentCtl3D READ ParentCtl3D WRITE SetParentCtl3D)
    Q_PROPERTY(bool UseDockManager READ UseDockManager WRITE SetUseDockManager)
    Q_PROPERTY(bool DockSite READ DockSite WRITE SetDockSite)
    Q_PROPERTY(vcl::TPadding* Padding READ Padding)
    Q_PROPERTY(vcl::TPopupMenu* PopupMenu READ PopupMenu WRITE SetPopupMenu)
    Q_CLASSINFO("Default.UseDockManager", "True")
    Q_CLASSINFO("Default.AutoSize", "False")
    Q_PROPERTY(QString SkinName READ SkinName WRITE SetSkinName)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)

public:
    explicit TRKPanel(vcl::TComponent* owner);
    ~TRKPanel() override;
    QString SkinName() const { return skin_.GetSkinName(); }
    void SetSkinName(const QString& name);
    // Null when no part was found; test it before use, as ReadSkin and Paint do.
    TSkinItemPart* SkinPart() const { return skin_.Part; }
    bool Transparent() const { return ParentBackground(); }
    void SetTransparent(bool on);

    QAccessible::Role AccessibleRole() const override { return QAccessible::Pane; }
    QString AccessibleText() const override { return Caption(); }

protected:
    void Paint() override;

private:
    // Repaints even when no part is found, so a panel that loses its skin falls back to its
    // colour.
    void ReadSkin();
    void OnSkinChanged(vcl::Message& m);
    // Claims the message for opaque panels as well; their fill happens in Paint.
    void OnEraseBkgnd(vcl::Message& m);
    // Needs Init before the first ReadSkin and Done in the destructor.
    TControlSkinPart skin_;
};
