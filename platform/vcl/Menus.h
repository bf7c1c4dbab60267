// The menus form files name: a form's main menu (Menu="mmMain" where a
// control shows it) and the pop-up menu a control shows on a right click or
// the menu key (PopupMenu="pmList"). The program builds the items: each is
// an action of the menu's QMenu, an item with items of its own a submenu.
#pragma once
#include "Classes.h"

#include <QPointer>

#include <vector>

class QMenu;

namespace vcl {

class TMenu : public TComponentObject {
    Q_OBJECT
public:
    explicit TMenu(TComponent* owner);
    ~TMenu() override;
    // The items: the menu's actions.
    QMenu* Menu() const { return menu_; }

signals:
    // The items were set anew (the controls that show them follow).
    void Changed();

private:
    QMenu* menu_;
};

// A form's main menu: its top-level items are submenus whose titles are
// their captions. The controls that show it hear of its changes and let it
// go when it goes.
class TMainMenu : public TMenu {
    Q_OBJECT
public:
    explicit TMainMenu(TComponent* owner = nullptr) : TMenu(owner) {}
    // The top-level items that still exist, in order (not owned).
    std::vector<QMenu*> Items() const;
    void SetItems(const std::vector<QMenu*>& menus);
    void Add(QMenu* menu);
};

// The pop-up menu of a control (its PopupMenu).
class TPopupMenu : public TMenu {
    Q_OBJECT
    Q_PROPERTY(bool AutoPopup READ AutoPopup WRITE SetAutoPopup)
    Q_CLASSINFO("Default.AutoPopup", "True")
public:
    explicit TPopupMenu(TComponent* owner = nullptr);
    // Off: a right click or the menu key does not show it (Popup still does).
    bool AutoPopup() const { return autoPopup_; }
    void SetAutoPopup(bool on) { autoPopup_ = on; }
    // OnPopup, then the menu at a screen point.
    void Popup(int x, int y);
    // The control whose request showed the menu last (null when none).
    QObject* PopupComponent() const { return popupComponent_; }
    void SetPopupComponent(QObject* component) { popupComponent_ = component; }
    TNotifyEvent OnPopup;

private:
    bool autoPopup_ = true;
    QPointer<QObject> popupComponent_;
};

// Makes TMainMenu and TPopupMenu known to the form files.
void RegisterMenuClasses();

} // namespace vcl
