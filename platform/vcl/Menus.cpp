/*
 * Gives each menu component one QMenu of its own, whose actions are the items. A main menu stores
 * its submenus as their menu actions and finds them again from those; a pop-up menu runs OnPopup
 * before it shows, so the handler can still change the items.
 */
#include "Menus.h"

#include <QMenu>

namespace vcl {

TMenu::TMenu(TComponent* owner) : TComponentObject(owner), menu_(new QMenu) {}

TMenu::~TMenu()
{
    BeginDestroy();
    delete menu_;
}

// ---- main menu ---------------------------------------------------------------------------

std::vector<QMenu*> TMainMenu::Items() const
{
    std::vector<QMenu*> menus;
    for (QAction* a : Menu()->actions())
        if (QMenu* m = a->menu<QMenu*>())
            menus.push_back(m);
    return menus;
}

// The submenus' own actions stand in the menu: a submenu that goes takes
// its item with it.
void TMainMenu::SetItems(const std::vector<QMenu*>& menus)
{
    // clear() deletes only actions the menu itself owns; a submenu's action belongs to the
    // submenu, so the old submenus live on.
    Menu()->clear();
    for (QMenu* m : menus)
        Menu()->addAction(m->menuAction());
    emit Changed();
}

void TMainMenu::Add(QMenu* menu)
{
    Menu()->addAction(menu->menuAction());
    emit Changed();
}

// ---- pop-up menu ---------------------------------------------------------------------------

TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner)
{
    PublishEvent(this, "OnPopup", &OnPopup);
}

void TPopupMenu::Popup(int x, int y)
{
    if (OnPopup)
        OnPopup(this);
    // popup() returns at once, without waiting for a choice.
    Menu()->popup(QPoint(x, y));
}

void RegisterMenuClasses()
{
    RegisterClass<TMainMenu>("TMainMenu");
    RegisterClass<TPopupMenu>("TPopupMenu");
}

} // namespace vcl
