// A form's main menu: its top-level items, each a QMenu whose title is the
// item's caption. The program builds the menus; a form file names the
// component (Menu="mmMain") where a control shows it. The controls that
// show it hear of its changes and let it go when it goes.
#pragma once
#include "Classes.h"

#include <QMenu>
#include <QPointer>
#include <vector>

namespace vcl {

class TMainMenu : public TComponentObject {
    Q_OBJECT
public:
    explicit TMainMenu(TComponent* owner = nullptr) : TComponentObject(owner) {}

    // The top-level items that still exist, in order.
    std::vector<QMenu*> Items() const;
    void SetItems(const std::vector<QMenu*>& menus);
    void Add(QMenu* menu);

signals:
    void Changed();

private:
    std::vector<QPointer<QMenu>> items_;
};

// Makes TMainMenu known to the form files.
void RegisterMainMenuClass();

} // namespace vcl
