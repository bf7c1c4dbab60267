// The text controls read from a form file: registered classes, published
// properties and events bound by name.
#include "EditsFixture.h"
#include "RKButtonEdit.h"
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
