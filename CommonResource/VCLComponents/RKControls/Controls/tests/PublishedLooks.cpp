/*
 * Builds one window of skin buttons and track bars from a form text held in the code, ready to be
 * grabbed as a picture. The control classes are registered first, then the reader fills the
 * existing form member. Font, button text colour and the tick handler are set in code afterwards,
 * and showing the window comes last.
 */
#include "PublishedLooks.h"

#include "ControlsTestSupport.h"
#include "RKTrackBar.h"
#include "RegisterControls.h"
#include "XMLReader.h"

#include <QCursor>

void PublishedLooks::Show()
{
    QCursor::setPos(0, 0);
    RegisterControlClasses();
    formkit::TXMLReader reader;
    ASSERT_TRUE(reader.LoadFromData(R"xfm(<?xml version="1.0"?><xform><TPanelControl Name="Looks" Color="$00362F2B">
  <TRKSkinButton Name="leftTop" Left="10" Top="10" Width="110" Height="44" SkinName="Button"
                 GlyphSkinName="ScrollBar(5)" Caption="Play" Alignment="taLeftJustify"
                 VerticalAlignment="taAlignTop"/>
  <TRKSkinButton Name="rightBottom" Left="130" Top="10" Width="110" Height="44" SkinName="Button"
                 GlyphSkinName="ScrollBar(5)" Caption="Play" Alignment="taRightJustify"
                 VerticalAlignment="taAlignBottom" Layout="blGlyphRight"/>
  <TRKSkinButton Name="centre" Left="250" Top="10" Width="110" Height="44" SkinName="Button"
                 GlyphSkinName="ScrollBar(5)" Caption="Play" Layout="blGlyphTop"/>
  <TRKSkinButton Name="opaque" Left="370" Top="10" Width="110" Height="44" Caption="Opaque"
                 Color="$004080C0" Transparent="False" Alignment="taRightJustify"/>
  <TRKVideoTrackBar Name="standard" Left="10" Top="66" Width="470" Max="100" TickStep="10" ShowTicks="True"
                    Position="30"/>
  <TRKVideoTrackBar Name="ownerDrawn" Left="10" Top="98" Width="470" Max="100" TickStep="10" ShowTicks="True"
                    Position="30" TickStyle="tkOwnerDraw"/>
</TPanelControl></xform>)xfm"));
    // The ASSERT macros return from Show and not from the test that called it, so a failure here
    // leaves the form unshown while the caller runs on.
    ASSERT_NE(reader.ReadRootComponent(&form), nullptr);
    form.setFont(QFont("DejaVu Sans", 9));
    QPalette pal = form.palette();
    pal.setColor(QPalette::ButtonText, QColor(0xE6, 0xE9, 0xEE));
    form.setPalette(pal);
    // Every other tick line is drawn.
    auto* ownerDrawn = dynamic_cast<TRKVideoTrackBar*>(form.FindComponent("ownerDrawn"));
    ASSERT_NE(ownerDrawn, nullptr);
    // With a step of 10 over 0 to 100, the handler returns true at 0, 20, 40 and so on, and false
    // at 10, 30 and the like.
    ownerDrawn->OnDrawTick = [](QObject*, QPoint, int, int value) { return value % 20 == 0; };
    ctltest::ShowActive(form, 490, 130);
}
