#include "ItemGallery.h"

#include "ItemsTestSupport.h"
#include "RKComboBox.h"
#include "RKPageControl.h"
#include "RKToolBar.h"
#include "RKTreeView.h"
#include "TestSupport.h"

#include <QLineEdit>
#include <QTest>

namespace {

const QStringList kDiscs{"DVD-5 (4.7 GB)", "DVD-9 (8.5 GB)", "Folder only"};

TRKComboBox* Combo(vcl::TWinControl* parent, int x, int y, TRKCustomComboBox::TComboBoxStyle style)
{
    auto* c = new TRKComboBox(parent);
    c->SetParent(parent);
    c->SetBounds(x, y, 150, 25);
    c->SetStyle(style);
    c->SetItemTexts(kDiscs);
    c->SetItemIndex(0);
    return c;
}

} // namespace

void ItemGallery::Show()
{
    itemtest::StyleForm(form);
    bar = new TRKToolBar(&form);
    bar->SetParent(&form);
    bar->SetBounds(0, 0, 480, 22);
    bar->SetColor(vcl::TColor(0x002C2623));
    bar->SetShowCaptions(true);
    bar->SetList(true);
    file.addAction("New project");
    edit.addAction("Options");
    bar->SetMenu({&file, &edit});
    bar->AddButton("&Help");

    auto* seeThrough = Combo(&form, 10, 34, TRKCustomComboBox::csDropDown);
    seeThrough->SetColor(vcl::clNone);  // the skin's frame behind the text
    hotCombo = Combo(&form, 170, 34, TRKCustomComboBox::csDropDownList);
    auto* disabled = Combo(&form, 330, 34, TRKCustomComboBox::csDropDownList);
    disabled->SetEnabled(false);
    typedCombo = Combo(&form, 10, 66, TRKCustomComboBox::csDropDown);
    typedCombo->SetColor(vcl::clNone);
    typedCombo->SetComboText("");
    auto* list = Combo(&form, 170, 66, TRKCustomComboBox::csDropDownList);
    list->SetItemIndex(1);

    pages = new TRKPageControl(&form);
    pages->SetParent(&form);
    pages->SetBounds(10, 100, 250, 150);
    for (const char* caption : {"Crop", "Effect", "Trim", "Watermark"}) {
        auto* sheet = new TRKTabSheet(&form);
        sheet->SetCaption(caption);
        sheet->SetPageControl(pages);
    }
    pages->SetActivePage(pages->Pages(1));
    auto* inside = new TRKComboBox(&form);
    inside->SetParent(pages->Pages(1));
    inside->SetBounds(8, 8, 140, 25);
    inside->SetItemTexts(kDiscs);
    inside->SetItemIndex(2);

    auto* tree = new TRKTreeView(&form);
    tree->SetParent(&form);
    tree->SetBounds(270, 100, 200, 150);
    tree->SetCtl3D(false);
    tree->SetBorderColor(vcl::TColor(0x005C514A));
    tree->SetColor(vcl::TColor(0x00261F1E));
    tree->SetCheckboxes(true);
    TTreeNode* root = tree->AddChild(nullptr, "DVD-Video");
    for (int i = 1; i <= 14; ++i)
        tree->SetNodeChecked(tree->AddChild(root, QString("Titleset%1").arg(i)), i != 2);
    root->setExpanded(true);
    tree->Tree()->setCurrentItem(root->child(0));

    itemtest::ShowActive(form, 480, 260);
    typedCombo->SetFocus();
    QTest::keyClicks(typedCombo->ComboWidget()->lineEdit(), "dvd-9");
    Hover();
}

void ItemGallery::Hover()
{
    QTest::mouseMove(pages, pages->TabRect(3).center());
    hotCombo->SetHot(true);
    QTest::qWait(300);  // the hot look has faded in
}
