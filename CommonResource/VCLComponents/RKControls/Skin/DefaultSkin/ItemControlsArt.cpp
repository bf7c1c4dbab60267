// The item controls' items of the Default skin: the combo box (frame,
// drop-down button face and arrow) and the tab control (page area and the
// normal, hot and active tabs).
#include "SkinArt.h"

namespace {

using namespace skinart;

const QColor kFieldEdge(0x4A, 0x51, 0x5C);
const QColor kField(0x1E, 0x21, 0x26);

// "ComboBox": part 0 the frame (normal, hot, down, disabled; 24 x 24),
// part 1 the button face (same states; 16 x 16), part 2 the arrow (12 x 12).
void ComboBox(const QString& dir)
{
    Picture(dir, "combobox", 96, 52, [](QPainter& p) {
        const QColor edges[] = {kFieldEdge, kAccent.darker(130), kAccent, QColor(0x3A, 0x3F, 0x47)};
        const QColor fills[] = {kField, kField, kField, kWindow};
        const QColor faces[] = {kSurface, kSurfaceHot, kSurfaceDown, kWindow};
        const QColor arrows[] = {kText, kText, kAccent.lighter(120), kTextDim};
        for (int i = 0; i < 4; ++i) {
            RoundBox(p, QRectF(i * 24, 0, 24, 24), 3, fills[i], edges[i]);
            RoundBox(p, QRectF(i * 16, 24, 16, 16), 3, faces[i], QColor());
            p.setPen(Qt::NoPen);
            p.setBrush(arrows[i]);
            const qreal x = i * 12 + 2, y = 40 + 4;
            const QPointF tri[] = {{x, y}, {x + 8, y}, {x + 4, y + 4.5}};
            p.drawPolygon(tri, 3);
        }
    });
    const QString m = "<Margins Left=\"4\" Right=\"4\" Top=\"4\" Bottom=\"4\"/>";
    QString xml = "<Skin>\n  <Item name=\"ComboBox\">\n    <Graphic Name=\"combobox.png\"/>\n";
    xml += ScrollPart(0, "Name=\"Frame\" TransparentMode=\"Alpha\"", States(0, 0, 24, 24, 4, m + kFont));
    xml += ScrollPart(1, "Name=\"Button\" TransparentMode=\"Alpha\"", States(0, 24, 16, 16, 4, m));
    xml += ScrollPart(2, "Name=\"Arrow\" TransparentMode=\"Alpha\"", States(0, 40, 12, 12, 4));
    xml += "  </Item>\n</Skin>\n";
    Text(dir, "ComboBox.xml", xml);
}

// "TabControl": part 0 the page area (one state, 24 x 24), part 1 the tabs
// (normal, hot, active; 24 x 24, open at the bottom).
void TabControl(const QString& dir)
{
    Picture(dir, "tabcontrol", 96, 24, [](QPainter& p) {
        RoundBox(p, QRectF(0, 0, 24, 24), 3, kSurfaceDown, kEdge);
        const QColor fills[] = {kWindow.darker(110), kSurfaceHot, kSurfaceDown};
        for (int i = 0; i < 3; ++i) {
            const QRectF r(24 + i * 24, 0, 24, 24);
            p.save();
            p.setClipRect(r);
            RoundBox(p, r.adjusted(0, 0, 0, 6), 4, fills[i], i == 2 ? kEdge : QColor(0x3A, 0x3F, 0x47));
            if (i == 2)
                p.fillRect(QRectF(r.left() + 3, 0, 18, 2), kAccent);
            p.restore();
        }
    });
    const QString m = "<Margins Left=\"5\" Right=\"5\" Top=\"5\" Bottom=\"5\"/>";
    QString xml = "<Skin>\n  <Item name=\"TabControl\">\n    <Graphic Name=\"tabcontrol.png\"/>\n";
    xml += ScrollPart(0, "Name=\"Page\" TransparentMode=\"Alpha\"", States(0, 0, 24, 24, 1, m));
    xml += ScrollPart(1, "Name=\"Tabs\" TransparentMode=\"Alpha\"", States(24, 0, 24, 24, 3, m + kFont));
    xml += "  </Item>\n</Skin>\n";
    Text(dir, "TabControl.xml", xml);
}

const SkinFamily itemControls("ItemControls", [](const QString& dir) {
    ComboBox(dir);
    TabControl(dir);
});

} // namespace
