/*
 * Keeps a main menu's top-level items as guarded pointers, so a QMenu deleted elsewhere drops out
 * of Items() without a Changed signal; SetItems and Add emit one.
 */
#include "MainMenu.h"

namespace vcl {

std::vector<QMenu*> TMainMenu::Items() const
{
    std::vector<QMenu*> menus;
    for (const QPointer<QMenu>& m : items_)
        if (m)
            menus.push_back(m);
    return menus;
}

void TMainMenu::SetItems(const std::vector<QMenu*>& menus)
{
    items_.assign(menus.begin(), menus.end());
    emit Changed();
}

void TMainMenu::Add(QMenu* menu)
{
    items_.emplace_back(menu);
    emit Changed();
}

void RegisterMainMenuClass()
{
    RegisterClass<TMainMenu>("TMainMenu");
}

} // namespace vcl
