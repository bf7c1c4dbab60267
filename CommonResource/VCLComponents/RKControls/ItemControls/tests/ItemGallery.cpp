#include "ItemGallery.h"

#include "ItemsTestSupport.h"
#include "RKComboBox.h"
#include "RKPageControl.h"
#include "RKToolBar.h"
#include "RKTreeView.h"
#include "TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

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

// A small picture of a node: a disc or a strip of film, drawn sharp at the
// screen's scale.
QPixmap NodePicture(bool disc)
{
    const qreal dpr = qApp->devicePixelRatio();
    QPixmap p(QSize(16, 16) * dpr);
    p.setDevicePixelRatio(dpr);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QColor(0x16, 0x18, 0x1C));
    if (disc) {
        g.setBrush(QColor(0x8A, 0x90, 0x9A));
        g.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        g.setBrush(QColor(0x4C, 0x8D, 0xF6));
        g.drawEllipse(QRectF(5.5, 5.5, 5, 5));
    } else {
        g.setBrush(QColor(0xE0, 0x8A, 0x3C));
        g.drawRect(QRectF(1.5, 3.5, 13, 9));
        g.setBrush(QColor(0x16, 0x18, 0x1C));
        for (int x = 3; x < 14; x += 4)
            g.drawRect(QRectF(x, 4.5, 1.5, 1.5));
    }
    return p;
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
    // As the storyboard shows its titlesets: no lines, the selection kept.
    tree->SetShowLines(false);
    tree->SetHideSelection(false);
    nodePictures.Add(NodePicture(true));
    nodePictures.Add(NodePicture(false));
    tree->SetImages(&nodePictures);
    TTreeNode* root = tree->AddChild(nullptr, "DVD-Video");
    TRKCustomTreeView::SetNodeImageIndex(root, 0);
    for (int i = 1; i <= 14; ++i) {
        TTreeNode* titleset = tree->AddChild(root, QString("Titleset%1").arg(i));
        TRKCustomTreeView::SetNodeImageIndex(titleset, 1);
        TRKCustomTreeView::SetNodeSelectedIndex(titleset, 1);
        tree->SetNodeChecked(titleset, i != 2);
    }
    root->setExpanded(true);
    tree->Tree()->setCurrentItem(root->child(0));

    // The pages as buttons: the selected one pressed.
    auto buttonPages = [this](int x, int w, TRKCustomTabControl::TTabStyle style, std::vector<const char*> captions,
                              int active) {
        auto* buttons = new TRKPageControl(&form);
        buttons->SetParent(&form);
        buttons->SetBounds(x, 258, w, 34);
        buttons->SetStyle(style);
        for (const char* caption : captions) {
            auto* sheet = new TRKTabSheet(&form);
            sheet->SetCaption(caption);
            sheet->SetPageControl(buttons);
        }
        buttons->SetActivePage(buttons->Pages(active));
    };
    buttonPages(10, 250, TRKCustomTabControl::tsButtons, {"Titles", "Menus", "Disc"}, 1);
    buttonPages(270, 200, TRKCustomTabControl::tsFlatButtons, {"Left", "Right", "Both"}, 2);

    itemtest::ShowActive(form, 480, 300);
    typedCombo->SetFocus();
    QTest::keyClicks(typedCombo->ComboWidget()->lineEdit(), "dvd-9");
    Hover();
}

void ItemGallery::Hover()
{
    QTest::mouseMove(pages, pages->TabRect(3).center());
    hotCombo->SetHot(true);
    if (!QTest::qWaitFor([&] { return hotCombo->HotLookShown(); }, 10000))
        ADD_FAILURE() << "the combo box under the mouse never showed its hot look";
}
