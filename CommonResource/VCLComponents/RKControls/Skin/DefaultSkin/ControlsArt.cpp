// The Default skin's containers, disc gauge and picture items: "Panel",
// "GroupBox", "GaugeBar" and "Logo", each in a skin file of its own.
#include "SkinArt.h"

#include <QLinearGradient>
#include <QRadialGradient>

namespace {

using namespace skinart;

const QColor kPanel(0x30, 0x35, 0x3D);
const QColor kGroupEdge(0x4A, 0x51, 0x5C);
const QColor kGroupEdgeHot(0x5C, 0x65, 0x72);
const QColor kGroupEdgeDisabled(0x38, 0x3D, 0x45);
const QColor kUsed(0x3C, 0x9A, 0x78);
const QColor kOver(0xB8, 0x5C, 0x5C);

QString Margins(int m)
{
    return QString("<Margins Left=\"%1\" Right=\"%1\" Top=\"%1\" Bottom=\"%1\"/>").arg(m);
}

// A flat surface a shade above the window with a dark edge, opaque.
void Panel(const QString& dir)
{
    Picture(dir, "panel", 16, 16, [](QPainter& p) {
        p.fillRect(QRectF(0, 0, 16, 16), kPanel);
        p.setPen(QPen(kEdge, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(0.5, 0.5, 15, 15));
    });
    Text(dir, "Panel.xml",
         PictureItem("Panel", "panel.png", ScrollPart(0, "", States(0, 0, 16, 16, 1, Margins(2)))));
}

// The frame of a group box: a rounded edge with nothing inside (normal,
// hot, down, disabled).
void GroupBox(const QString& dir)
{
    Picture(dir, "groupbox", 64, 16, [](QPainter& p) {
        const QColor edges[] = {kGroupEdge, kGroupEdgeHot, kGroupEdge, kGroupEdgeDisabled};
        for (int i = 0; i < 4; ++i)
            RoundBox(p, QRectF(i * 16, 0, 16, 16), 4, Qt::transparent, edges[i]);
    });
    Text(dir, "GroupBox.xml",
         PictureItem("GroupBox", "groupbox.png",
              ScrollPart(0, "TransparentMode=\"Alpha\"", States(0, 0, 16, 16, 4, Margins(6)))));
}

// The disc gauge: the free track, the used bar and the bar beyond the
// disc's capacity; the font colours ticks and labels.
void GaugeBar(const QString& dir)
{
    Picture(dir, "gauge", 36, 12, [](QPainter& p) {
        p.fillRect(QRectF(0, 0, 12, 12), kWindow.darker(125));
        p.setPen(QPen(kEdge, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(0.5, 0.5, 11, 11));
        for (int i = 0; i < 2; ++i) {
            const QColor c = i == 0 ? kUsed : kOver;
            QLinearGradient g(0, 0, 0, 12);
            g.setColorAt(0, c.lighter(115));
            g.setColorAt(1, c.darker(115));
            p.fillRect(QRectF(12 + i * 12, 0, 12, 12), g);
        }
    });
    const QString font = "<Font Name=\"DejaVu Sans\" Size=\"7\" Color=\"$9A908A\"/>";
    Text(dir, "GaugeBar.xml",
         PictureItem("GaugeBar", "gauge.png", ScrollPart(0, "", States(0, 0, 12, 12, 3, Margins(2) + font))));
}

// The program's emblem for the picture controls: a disc with an accent ring.
void Logo(const QString& dir)
{
    Picture(dir, "logo", 48, 48, [](QPainter& p) {
        QRadialGradient g(QPointF(20, 18), 28);
        g.setColorAt(0, kSurfaceHot.lighter(130));
        g.setColorAt(1, kSurface.darker(110));
        p.setPen(QPen(kEdge, 1));
        p.setBrush(g);
        p.drawEllipse(QRectF(2.5, 2.5, 43, 43));
        p.setPen(QPen(kAccent, 3));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(11, 11, 26, 26));
        p.setPen(QPen(kEdge, 1));
        p.setBrush(kWindow);
        p.drawEllipse(QRectF(19.5, 19.5, 9, 9));
    });
    Text(dir, "Logo.xml",
         PictureItem("Logo", "logo.png", ScrollPart(0, "TransparentMode=\"Alpha\"", States(0, 0, 48, 48, 1))));
}

const SkinFamily controls("Controls", [](const QString& dir) {
    Panel(dir);
    GroupBox(dir);
    GaugeBar(dir);
    Logo(dir);
});

} // namespace
