// The text controls read from a form file: registered classes, published
// properties and events bound by name.
#include "EditsFixture.h"
#include "RKButtonEdit.h"
#include "RKEdit.h"
#include "RKMaskEdit.h"
#include "RKMemo.h"
#include "RKSpinEdit.h"
#include "RegisterEdits.h"
#include "TestSupport.h"
#include "XMLReader.h"

using namespace vcl;

namespace {

TEST(EditsFormFile, AFormFileMakesTheTextControlsWithTheirProperties)
{
    ctltest::UseDefaultSkin();
    RegisterEditClasses();
    testsupport::TempDir dir;
    const auto path = dir / "TPanelControl.xfm";
    testsupport::writeFile(path, R"(<?xml version="1.0" encoding="UTF-8"?>
<xform>
  <TPanelControl Name="page" Width="300" Height="200">
    <TPopupMenu Name="pmField"/>
    <TRKEdit Name="edtBase" Left="160" Top="8" ImeMode="imDisable" ImeName="Pinyin" ParentCtl3D="False"
             PopupMenu="pmField"/>
    <TRKButtonEdit Name="bedBase" Left="160" Top="40" ImeMode="imSAlpha" ImeName="Pinyin" ParentCtl3D="False"
                   PopupMenu="pmField"/>
    <TRKSpinEdit Name="sedBase" Left="160" Top="72" ImeMode="imClose" ImeName="Pinyin" ParentCtl3D="False"
                 PopupMenu="pmField"/>
    <TRKMaskEdit Name="medBase" Left="160" Top="104" ImeMode="imHira" ImeName="Pinyin" ParentCtl3D="False"
                 PopupMenu="pmField"/>
    <TRKSpinEdit Name="sedCopies" Left="8" Top="8" Width="60" MinValue="1" MaxValue="100" Value="3"/>
    <TRKMaskEdit Name="meCutStart" Left="8" Top="40" EditMask="!99:99:99;1;0" Text="00:01:30"/>
    <TRKButtonEdit Name="edtFolder" Left="8" Top="72" ButtonCaption="..." Text="/home/videos" HideSelection="False"
                   BevelKind="bkFlat" BevelEdges="[beLeft,beBottom]" BevelOuter="bvRaised" BevelWidth="2"/>
    <TRKMemo Name="memErrors" Left="8" Top="104" Ctl3D="False" Lines="a.mpg&#10;b.mpg">
      <ScrollBar ClassName="TNCScrollBar" AddSizeGrid="True" SizeGridSkinName="SizeBox"/>
    </TRKMemo>
  </TPanelControl>
</xform>
)");
    TPanelControl page(nullptr);
    ASSERT_TRUE(formkit::ReadXMLFormFile(QString::fromStdString(path.string()), &page));
    auto* spin = dynamic_cast<TRKSpinEdit*>(page.FindComponent("sedCopies"));
    auto* mask = dynamic_cast<TRKMaskEdit*>(page.FindComponent("meCutStart"));
    auto* button = dynamic_cast<TRKButtonEdit*>(page.FindComponent("edtFolder"));
    auto* memo = dynamic_cast<TRKMemo*>(page.FindComponent("memErrors"));
    ASSERT_TRUE(spin && mask && button && memo);
    // The class library's properties: as the file gives them, else their
    // defaults; the input method mode reaches the field that takes the text.
    auto* menu = dynamic_cast<vcl::TPopupMenu*>(page.FindComponent("pmField"));
    ASSERT_NE(menu, nullptr);
    struct Base {
        const char* name;
        vcl::TImeMode mode;
        bool inputMethod, latin;
    } bases[] = {{"edtBase", imDisable, false, false}, {"bedBase", imSAlpha, true, true},
                 {"sedBase", imClose, false, false}, {"medBase", imHira, true, false}};
    for (const Base& b : bases) {
        auto* edit = dynamic_cast<TRKCustomEdit*>(page.FindComponent(b.name));
        ASSERT_NE(edit, nullptr) << b.name;
        EXPECT_EQ(edit->GetImeMode(), b.mode) << b.name;
        EXPECT_EQ(edit->ImeName(), "Pinyin") << b.name;
        EXPECT_FALSE(edit->ParentCtl3D()) << b.name;
        EXPECT_EQ(edit->PopupMenu(), menu) << b.name;
        EXPECT_EQ(edit->Field()->testAttribute(Qt::WA_InputMethodEnabled), b.inputMethod) << b.name;
        EXPECT_EQ((edit->Field()->inputMethodHints() & Qt::ImhLatinOnly) != 0, b.latin) << b.name;
        EXPECT_EQ(edit->Field()->contextMenuPolicy(), Qt::NoContextMenu) << "the menu is the control's";
    }
    EXPECT_EQ(spin->GetImeMode(), imDontCare);
    EXPECT_EQ(spin->ImeName(), "");
    EXPECT_TRUE(spin->ParentCtl3D());
    EXPECT_EQ(spin->PopupMenu(), nullptr);
    EXPECT_TRUE(spin->Field()->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_EQ(spin->Value(), 3);
    EXPECT_EQ(spin->MinValue(), 1);
    EXPECT_EQ(mask->Text(), "00:01:30");
    EXPECT_EQ(mask->MaxLength(), 8);
    EXPECT_EQ(button->ButtonCaption(), "...");
    EXPECT_EQ(button->Text(), "/home/videos");
    EXPECT_FALSE(button->HideSelection());
    EXPECT_EQ(button->BevelKind(), TRKCustomEdit::bkFlat);
    EXPECT_EQ(button->BevelEdges(), TRKCustomEdit::beLeft | TRKCustomEdit::beBottom);
    EXPECT_EQ(button->BevelOuter(), TRKCustomEdit::bvRaised);
    EXPECT_EQ(button->BevelWidth(), 2);
    EXPECT_TRUE(memo->ScrollBar()->AddSizeGrid()) << "the memo's own scroll bar object takes the settings";
    EXPECT_EQ(memo->ScrollBar()->SizeGridSkinName(), "SizeBox");
    EXPECT_FALSE(memo->Ctl3D());
    EXPECT_EQ(memo->Lines(), QStringList({"a.mpg", "b.mpg"}));
    EXPECT_EQ(spin->Height(), spin->AutoHeight()) << "loading sets the automatic height";
}

} // namespace
