// The item controls in a form file: registered classes, published
// properties by name, tab sheets joining the page control they are read in.
#include "ItemsTestSupport.h"
#include "RKComboBox.h"
#include "RKPageControl.h"
#include "RKToolBar.h"
#include "RKTreeView.h"
#include "RegisterItemControls.h"
#include "XMLReader.h"

#include <QLineEdit>

TEST(ItemFormFile, TheControlsAreReadWithTheirPublishedProperties)
{
    itemtest::UseDefaultSkin();
    RegisterItemControlClasses();
    for (const char* name : {"TRKComboBox", "TRKPageControl", "TRKTabSheet", "TRKTreeView", "TRKToolBar"})
        EXPECT_TRUE(vcl::IsClassRegistered(name)) << name;

    vcl::TPanelControl form(nullptr);
    formkit::TXMLReader reader;
    ASSERT_TRUE(reader.LoadFromData(
        "<?xml version=\"1.0\"?><xform><TPanelControl Name='Form'>"
        "<TPopupMenu Name='pmItems'/>"
        "<TRKComboBox Name='cbBase' Style='csDropDown' Ctl3D='False' ImeMode='imAlpha' ImeName='Pinyin'"
        "  PopupMenu='pmItems'/>"
        "<TRKTreeView Name='tvBase' ParentCtl3D='False' PopupMenu='pmItems' BorderWidth='4'/>"
        "<TRKPageControl Name='pcBase' DockSite='True'/>"
        "<TRKComboBox Name='cbDisc' Style='csDropDownList' AutoCompleteDelay='300' SkinName='ComboBox(2)'/>"
        "<TRKPageControl Name='pcEdit' TabPosition='tpBottom' Transparent='True' ActivePage='tsWatermark'>"
        "  <TRKTabSheet Name='tsCrop' Caption='Crop'/>"
        "  <TRKTabSheet Name='tsTrim' Caption='Trim' TabVisible='False'/>"
        "  <TRKTabSheet Name='tsWatermark' Caption='Watermark'/>"
        "</TRKPageControl>"
        "<TRKTreeView Name='tvStoryBoard' Checkboxes='True' ClickExpand='True' ItemHeight='20' BorderColor='255'/>"
        "<TRKToolBar Name='tbMenu' ShowCaptions='True' List='True' ButtonWidth='15' ButtonHeight='19'/>"
        "</TPanelControl></xform>"));
    ASSERT_NE(reader.ReadRootComponent(&form), nullptr);

    // The class library's properties.
    auto* menu = dynamic_cast<vcl::TPopupMenu*>(form.FindComponent("pmItems"));
    auto* baseCombo = dynamic_cast<TRKComboBox*>(form.FindComponent("cbBase"));
    auto* baseTree = dynamic_cast<TRKTreeView*>(form.FindComponent("tvBase"));
    auto* dockPages = dynamic_cast<TRKPageControl*>(form.FindComponent("pcBase"));
    ASSERT_TRUE(menu && baseCombo && baseTree && dockPages);
    EXPECT_FALSE(baseCombo->Ctl3D());
    EXPECT_FALSE(baseCombo->ParentCtl3D());
    EXPECT_EQ(baseCombo->GetImeMode(), vcl::imAlpha);
    EXPECT_EQ(baseCombo->ImeName(), "Pinyin");
    EXPECT_EQ(baseCombo->PopupMenu(), menu);
    ASSERT_NE(baseCombo->ComboWidget()->lineEdit(), nullptr);
    EXPECT_TRUE(baseCombo->ComboWidget()->lineEdit()->inputMethodHints() & Qt::ImhLatinOnly);
    EXPECT_FALSE(baseTree->ParentCtl3D());
    EXPECT_TRUE(baseTree->Ctl3D());
    EXPECT_EQ(baseTree->PopupMenu(), menu);
    EXPECT_EQ(baseTree->BorderWidth(), 4);
    EXPECT_EQ(baseTree->Tree()->geometry(), baseTree->rect().adjusted(6, 6, -6, -6))
        << "inside the frame (2) and the border";
    EXPECT_TRUE(dockPages->DockSite());

    auto* combo = dynamic_cast<TRKComboBox*>(form.FindComponent("cbDisc"));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetImeMode(), vcl::imDontCare);
    EXPECT_TRUE(combo->ParentCtl3D());
    EXPECT_EQ(combo->PopupMenu(), nullptr);
    EXPECT_EQ(combo->Style(), TRKCustomComboBox::csDropDownList);
    EXPECT_EQ(combo->AutoCompleteDelay, 300);
    EXPECT_EQ(combo->SkinName(), "ComboBox");

    auto* pages = dynamic_cast<TRKPageControl*>(form.FindComponent("pcEdit"));
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->PageCount(), 3);
    EXPECT_EQ(pages->Pages(2)->Name(), "tsWatermark");
    EXPECT_EQ(pages->TabCount(), 2);
    EXPECT_EQ(pages->TabCaption(1), "Watermark");
    EXPECT_EQ(pages->ActivePage(), pages->Pages(2)) << "the page the file names";
    EXPECT_EQ(pages->TabIndex(), 1);
    EXPECT_EQ(pages->TabPosition(), TRKCustomTabControl::tpBottom);
    EXPECT_TRUE(pages->Transparent());

    auto* tree = dynamic_cast<TRKTreeView*>(form.FindComponent("tvStoryBoard"));
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(tree->Checkboxes());
    EXPECT_TRUE(tree->ClickExpand);
    EXPECT_EQ(tree->ItemHeight(), 20);
    EXPECT_EQ(tree->BorderColor(), vcl::TColor(255));

    auto* bar = dynamic_cast<TRKToolBar*>(form.FindComponent("tbMenu"));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->ShowCaptions());
    EXPECT_EQ(bar->ButtonHeight(), 19);
}
