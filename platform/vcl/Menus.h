// The pop-up menu a control shows on a right click or the menu key (its
// PopupMenu): a component over a QMenu, so that form files name it.
#pragma once
#include "Classes.h"

#include <QPointer>

class QMenu;

namespace vcl {

class TPopupMenu : public TComponentObject {
    Q_OBJECT
    Q_PROPERTY(bool AutoPopup READ AutoPopup WRITE SetAutoPopup)
public:
    explicit TPopupMenu(TComponent* owner);
    ~TPopupMenu() override;
    // The items: the menu's actions.
    QMenu* Menu() const { return menu_; }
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
    QMenu* menu_;
    bool autoPopup_ = true;
    QPointer<QObject> popupComponent_;
};

// Registers TPopupMenu for the form reader.
void RegisterMenuClasses();

} // namespace vcl
