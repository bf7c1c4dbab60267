#include "EditLooks.h"

#include "ControlsTestSupport.h"
#include "RegisterEdits.h"
#include "XMLReader.h"

#include <QApplication>
#include <QCursor>

void EditLooks::Show()
{
    QCursor::setPos(0, 0);
    QApplication::setCursorFlashTime(0);  // a steady text cursor
    RegisterEditClasses();
    formkit::TXMLReader reader;
    ASSERT_TRUE(reader.LoadFromData(R"xfm(<?xml version="1.0"?><xform><TPanelControl Name="Looks" Color="$00362F2B">
  <TRKEdit Name="password" Left="10" Top="10" Width="140" PasswordChar="*" Text="secret"/>
  <TRKEdit Name="right" Left="160" Top="10" Width="140" Alignment="taRightJustify" CharCase="ecUpperCase"
           Text="Right"/>
  <TRKEdit Name="centred" Left="310" Top="10" Width="140" Alignment="taCenter" Text="Centred"/>
  <TRKEdit Name="borderless" Left="10" Top="44" Width="140" BorderStyle="bsNone" Text="No border"/>
  <TRKMaskEdit Name="time" Left="160" Top="44" Width="140" BorderStyle="bsNone" Ctl3D="False"
               EditMask="!99:99:99;1;0" Text="01:23:45"/>
  <TRKSpinEdit Name="spin" Left="310" Top="44" Width="140" Alignment="taRightJustify" Value="42"/>
  <TRKMemo Name="left" Left="10" Top="78" Width="140" Height="56" Text="holiday.mpg&#10;beach"/>
  <TRKMemo Name="centre" Left="160" Top="78" Width="140" Height="56" Alignment="taCenter"
           Text="holiday.mpg&#10;beach"/>
  <TRKMemo Name="flush" Left="310" Top="78" Width="140" Height="56" Alignment="taRightJustify"
           Text="holiday.mpg&#10;beach"/>
  <TRKMemo Name="bare" Left="10" Top="144" Width="140" Height="56" BorderStyle="bsNone"
           Text="no border&#10;here"/>
  <TRKMemo Name="both" Left="160" Top="144" Width="290" Height="56" ScrollBars="ssBoth" WordWrap="False"
           Text="a line too long to show whole in the memo&#10;2&#10;3&#10;4&#10;5"/>
</TPanelControl></xform>)xfm"));
    ASSERT_NE(reader.ReadRootComponent(&form), nullptr);
    form.setFont(QFont("DejaVu Sans", 9));
    ctltest::ShowActive(form, 460, 210);
}
