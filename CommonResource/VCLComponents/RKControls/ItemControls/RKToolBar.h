// The toolbar: a painted bar of buttons, each of which may drop down a
// QMenu (a menu bar when a main menu is attached: Left and Right in an open
// menu go on to the next menu), with a background that can show the parent
// through it.
#pragma once
#include "AccessibleControl.h"
#include "Controls.h"
#include "Menus.h"

#include <QMenu>
#include <QPointer>
#include <functional>
#include <vector>

class TRKToolBar : public vcl::TCustomControl, public IAccessibleControl {
    Q_OBJECT
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(bool List READ List WRITE SetList)
    Q_PROPERTY(bool ShowCaptions READ ShowCaptions WRITE SetShowCaptions)
    Q_PROPERTY(int ButtonWidth READ ButtonWidth WRITE SetButtonWidth)
    Q_PROPERTY(int ButtonHeight READ ButtonHeight WRITE SetButtonHeight)
    Q_PROPERTY(vcl::TMainMenu* Menu READ MainMenu WRITE SetMainMenu)

public:
    // Before a button is painted, with its state (cdsHot, cdsSelected while
    // it is down or its menu is open, cdsDisabled) and the bar's canvas;
    // defaultDraw false leaves the button as the handler drew it.
    using TCustomDrawButtonEvent =
        std::function<void(TRKToolBar* sender, int button, vcl::TCustomDrawState state, bool& defaultDraw)>;

    explicit TRKToolBar(vcl::TComponent* owner);
    ~TRKToolBar() override;

    // A button; with a menu it drops the menu down, else it clicks.
    int AddButton(const QString& caption, QMenu* menu = nullptr, vcl::TNotifyEvent onClick = nullptr);
    int ButtonCount() const { return int(buttons_.size()); }
    QString ButtonCaption(int index) const { return buttons_.at(size_t(index)).caption; }
    QMenu* ButtonMenu(int index) const { return buttons_.at(size_t(index)).menu; }
    QRect ButtonRect(int index) const;
    int ButtonAt(const QPoint& p) const;
    int HotButton() const { return hot_; }
    int DownButton() const { return down_; }
    // One button per menu, captioned with the menu's title.
    void SetMenu(const std::vector<QMenu*>& menus);
    // The main menu the buttons show (one per top-level item); they follow
    // its changes, and go when it goes.
    vcl::TMainMenu* MainMenu() const { return mainMenu_; }
    void SetMainMenu(vcl::TMainMenu* menu);
    // Drops a button's menu down below it.
    void OpenMenu(int index);

    bool Transparent() const { return ParentBackground(); }
    void SetTransparent(bool on);
    bool List() const { return list_; }
    void SetList(bool on);
    bool ShowCaptions() const { return showCaptions_; }
    void SetShowCaptions(bool on);
    int ButtonWidth() const { return buttonWidth_; }
    void SetButtonWidth(int w);
    int ButtonHeight() const { return buttonHeight_; }
    void SetButtonHeight(int h);

    TCustomDrawButtonEvent OnCustomDrawButton;

    QAccessible::Role AccessibleRole() const override { return QAccessible::ToolBar; }
    QString AccessibleText() const override { return Name(); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void Paint() override;
    void MouseMove(vcl::TShiftState shift, int x, int y) override;
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;

private:
    struct Button {
        QString caption;
        QPointer<QMenu> menu;
        vcl::TNotifyEvent onClick;
    };
    void OnEraseBkgnd(vcl::Message& m);
    void OnMouseLeft(vcl::Message& m);
    void DrawButton(QPainter& p, int index);
    void SetHot(int index);
    void AddMnemonic(int index);
    // Drops a menu down with its first item chosen.
    void OpenMenuByKeys(int index);
    bool MoveAlongBar(QMenu* menu, const QKeyEvent* key);
    std::vector<Button> buttons_;
    QPointer<vcl::TMainMenu> mainMenu_;
    QMetaObject::Connection menuChanged_, menuGone_;
    int hot_ = -1;
    int down_ = -1;
    bool list_ = false;
    bool showCaptions_ = false;
    int buttonWidth_ = 23;
    int buttonHeight_ = 22;
};
