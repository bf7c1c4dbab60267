#include "TreeLooks.h"

#include "ItemsTestSupport.h"
#include "RKTreeView.h"

#include <QPainter>

QImage TreeOptionLooks()
{
    vcl::TPanelControl form(nullptr);
    itemtest::StyleForm(form);
    auto* tree = new TRKTreeView(&form);
    tree->SetParent(&form);
    tree->SetBounds(0, 0, 220, 160);
    TTreeNode* root = tree->AddChild(nullptr, "DVD-Video");
    TTreeNode* first = tree->AddChild(root, "Titleset1");
    tree->AddChild(root, "Titleset2");
    tree->AddChild(tree->AddChild(nullptr, "Extras"), "Trailer");
    itemtest::ShowActive(form, 220, 160);
    root->setExpanded(true);
    tree->Tree()->setCurrentItem(first);
    tree->SetFocus();

    struct Case {
        bool buttons, lines, root;
    };
    const Case cases[] = {{true, true, true}, {true, false, false}, {false, true, true}};
    const QImage one = tree->grab().toImage();
    QImage looks(one.width() * 3, one.height(), QImage::Format_ARGB32);
    looks.setDevicePixelRatio(one.devicePixelRatio());
    QPainter p(&looks);
    int x = 0;
    for (const Case& c : cases) {
        tree->SetShowButtons(c.buttons);
        tree->SetShowLines(c.lines);
        tree->SetShowRoot(c.root);
        p.drawImage(x, 0, tree->grab().toImage());
        x += tree->Width();
    }
    return looks;
}
