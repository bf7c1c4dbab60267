/*
 * Paints, writes and compares the material of the skin tests. The picture is drawn in code at
 * scale 1 or 2 and saved under the file name that the skin XML refers to. The State rectangles in
 * that XML address areas of the picture by coordinates, so the painting code and the XML must
 * change together. Rendered images can start from a checkered canvas and end in a comparison with
 * a stored PNG.
 */
#include "SkinTestSupport.h"

#include "TestSupport.h"
#include <QDir>
#include <QPainter>
#include <gtest/gtest.h>

namespace skintest {

QImage TestPicture(int scale)
{
    QImage img(128 * scale, 64 * scale, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so the areas that nothing paints need this fill to be
    // transparent.
    img.fill(Qt::transparent);
    QPainter p(&img);
    // From here on coordinates are in units of the 128 x 64 layout; at scale 2 each unit covers 2
    // x 2 pixels.
    p.scale(scale, scale);
    const QColor cells[9] = {QColor(200, 0, 0), QColor(0, 160, 0), QColor(0, 0, 200),
                             QColor(220, 140, 0), QColor(128, 128, 128), QColor(0, 150, 150),
                             QColor(120, 0, 160), QColor(90, 60, 30), QColor(250, 220, 0)};
    // Row 1, column 2 takes cells[5] and lands at (20,10).
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            p.fillRect(QRect(c * 10, r * 10, 10, 10), cells[r * 3 + c]);
    // detail that only the picture of scale 2 has: a dot in each corner cell
    if (scale == 2) {
        // The half unit centres the dot: at scale 2, (4,4) becomes the 2 x 2 pixels from (9,9) in
        // a cell of 20 x 20.
        for (QPoint at : {QPoint(4, 4), QPoint(24, 4), QPoint(4, 24), QPoint(24, 24)})
            p.fillRect(QRectF(at.x() + 0.5, at.y() + 0.5, 1, 1), Qt::white);
    }
    p.fillRect(QRect(30, 0, 16, 16), Qt::white);
    for (int i = 0; i < 16; ++i)
        p.fillRect(QRect(30 + i, i, 1, 1), Qt::black);
    // Painted after the diagonal, so red covers its first two points, (30,0) and (31,1).
    p.fillRect(QRect(30, 0, 16, 2), QColor(200, 0, 0));
    p.fillRect(QRect(46, 0, 10, 10), QColor(0, 0, 200));
    p.fillRect(QRect(46, 0, 10, 1), QColor(250, 220, 0));
    p.fillRect(QRect(46, 0, 1, 10), QColor(250, 220, 0));
    p.fillRect(QRect(0, 32, 16, 16), QColor(200, 0, 0));
    p.fillRect(QRect(16, 32, 16, 16), QColor(0, 160, 0));
    p.fillRect(QRect(32, 32, 16, 16), QColor(0, 0, 200));
    p.fillRect(QRect(48, 32, 16, 16), QColor(255, 0, 255));
    // Leaves a magenta border 4 units wide, the colour that the Key item declares transparent.
    p.fillRect(QRect(52, 36, 8, 8), QColor(0, 0, 200));
    // Source mode stores each colour with its alpha as given instead of blending it with the
    // pixels below.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // Alpha runs from 0 at x = 0 to 15 * 17 = 255 at x = 15.
    for (int x = 0; x < 16; ++x)
        p.fillRect(QRect(64 + x, 32, 1, 16), QColor(255, 255, 255, x * 17));
    p.end();
    return img;
}

void WriteSkin(const std::filesystem::path& folder, const std::string& xml, bool withHiDpi)
{
    std::filesystem::create_directories(folder);
    TestPicture(1).save(QString::fromStdString((folder / "test.png").string()));
    if (withHiDpi)
        TestPicture(2).save(QString::fromStdString((folder / "test@2x.png").string()));
    testsupport::writeFile(folder / "Controls.xml", xml);
}

// Strip gives the rectangle of its first frame at (0,32); the green and blue frames follow to its
// right at x = 16 and 32.
std::string DrawingSkinXml()
{
    return R"(<Skin>
  <Graphic Name="test.png"/>
  <Item name="Nine"><Part><State Left="0" Top="0" Width="30" Height="30">
    <Margins Left="10" Right="10" Top="10" Bottom="10"/></State></Part></Item>
  <Item name="Center"><Part FillMode="center"><State Left="30" Top="0" Width="16" Height="16"/></Part></Item>
  <Item name="Tile"><Part FillMode="tile"><State Left="46" Top="0" Width="10" Height="10"/></Part></Item>
  <Item name="HTile"><Part FillMode="HCenterTile"><State Left="0" Top="0" Width="30" Height="30">
    <Margins Left="10" Right="10" Top="10" Bottom="10"/></State></Part></Item>
  <Item name="Strip"><Part><State Left="0" Top="32" Width="16" Height="16"><Animation FrameCount="3"/></State></Part></Item>
  <Item name="Key"><Part TransparentColor="clFuchsia"><State Left="48" Top="32" Width="16" Height="16"/></Part></Item>
  <Item name="Alpha"><Part TransparentMode="Alpha"><State Left="64" Top="32" Width="16" Height="16"/></Part></Item>
  <Item name="Box"><Part><State type="box"><Pen Color="clBlack"/><Brush Color="clYellow"/>
    <Shadow X="3" Y="3" Color="clGray"/></State></Part></Item>
  <Item name="Round"><Part><State type="roundrect" Width="8" Height="8"><Pen Color="clNavy"/><Brush Color="clAqua"/></State></Part></Item>
  <Item name="Ellipse"><Part><State type="ellipse"><Pen Color="clMaroon" Width="2"/><Brush Color="clLime" Style="diagcross"/>
    <Shadow style="double" X="2" Y="2" X2="4" Y2="4" Color="clGray" Color2="clSilver"/></State></Part></Item>
  <Item name="Frames"><Part><State type="box"><Pen Color="clRed"/><Brush Color="clWhite"/><Frame top="True" left="True"/></State></Part></Item>
</Skin>
)";
}

QImage Canvas(int w, int h, qreal dpr)
{
    QImage img(QSize(w, h) * dpr, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, so the loops below count in logical units: a 10 x 10 canvas
    // with dpr 2 has 20 x 20 pixels.
    img.setDevicePixelRatio(dpr);
    QPainter p(&img);
    // The parity of (x + y) / 4 picks the shade: (0,0) is light, (4,0) and (0,4) are dark.
    for (int y = 0; y < h; y += 4)
        for (int x = 0; x < w; x += 4)
            p.fillRect(QRect(x, y, 4, 4), ((x + y) / 4) % 2 ? QColor(70, 70, 70) : QColor(170, 170, 170));
    return img;
}

::testing::AssertionResult MatchesReference(const QImage& image, const std::string& name)
{
    return testsupport::matchesReferencePicture(
        image, QString(RK_SKIN_TEST_DATA "/reference/%1.png").arg(QString::fromStdString(name)), "REEL_WRITE_SKIN_REFERENCES");
}

} // namespace skintest
