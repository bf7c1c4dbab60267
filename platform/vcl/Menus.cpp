#include "Menus.h"

#include <QMenu>

namespace vcl {

TPopupMenu::TPopupMenu(TComponent* owner) : TComponentObject(owner), menu_(new QMenu)
{
    PublishEvent(this, "OnPopup", &OnPopup);
}

TPopupMenu::~TPopupMenu()
{
    BeginDestroy();
    delete menu_;
}

void TPopupMenu::Popup(int x, int y)
{
    if (OnPopup)
        OnPopup(this);
    menu_->popup(QPoint(x, y));
}

void RegisterMenuClasses()
{
    RegisterClass<TPopupMenu>("TPopupMenu");
}

} // namespace vcl
