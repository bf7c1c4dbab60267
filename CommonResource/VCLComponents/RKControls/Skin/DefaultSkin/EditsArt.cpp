// ---- The text fields: "Edit", "ButtonEdit" and "SpinEdit" ----
// edit.png: four 24 x 24 field frames (normal, hot, down, disabled), a dark
// well with a rounded edge that lights up under the mouse.
// editbuttons.png: row 0 four 16 x 16 button faces (normal, hot, down,
// disabled); rows 1 and 2 four 12 x 8 up and down chevrons.
#include "SkinArt.h"

#include <QPainterPath>

namespace {

using namespace skinart;

const QColor kWell(0x1F, 0x22, 0x27);
const QString kWellColor = "<Color>$27221F</Color>";

void FieldPictures(const QString& dir)
{
    Picture(dir, "edit", 96, 24, [](QPainter& p) {
        const QColor fills[] = {kWell, kWell, kWell.darker(110), kWindow};
        const QColor edges[] = {QColor(0x4A, 0x50, 0x5A), kAccent.darker(125), kAccent, QColor(0x3A, 0x3F, 0x47)};
        for (int i = 0; i < 4; ++i)
            RoundBox(p, QRectF(i * 24, 0, 24, 24), 3, fills[i], edges[i]);
    });
    Picture(dir, "editbuttons", 64, 32, [](QPainter& p) {
        const QColor faces[] = {QColor(0, 0, 0, 0), kSurfaceHot, kAccent.darker(150), QColor(0, 0, 0, 0)};
        for (int i = 0; i < 4; ++i)
            if (faces[i].alpha())
                RoundBox(p, QRectF(i * 16 + 1, 1, 14, 14), 2, faces[i], QColor());
        const QColor glyphs[] = {kTextDim, kText, kAccent, QColor(0x55, 0x5A, 0x62)};
        for (int row = 0; row < 2; ++row) {
            for (int i = 0; i < 4; ++i) {
                const qreal x = i * 12 + 6, y = 16 + row * 8 + 4;
                const qreal dy = row == 0 ? -1.5 : 1.5;  // up, then down
                QPainterPath path;
                path.moveTo(x - 3.5, y - dy);
                path.lineTo(x, y + dy);
                path.lineTo(x + 3.5, y - dy);
                p.setPen(QPen(glyphs[i], 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.setBrush(Qt::NoBrush);
                p.drawPath(path);
            }
        }
    });
}

QString FramePart(int id, const QString& name = {})
{
    const QString attrs = QString("%1TransparentMode=\"Alpha\"").arg(name.isEmpty() ? QString() : "Name=\"" + name + "\" ");
    return QString("    <Part id=\"%1\" %2>\n      <Graphic Name=\"edit.png\"/>\n      %3\n").arg(id).arg(attrs, kFont) +
           States(0, 0, 24, 24, 4, "<Margins Left=\"4\" Right=\"4\" Top=\"4\" Bottom=\"4\"/>" + kWellColor) +
           "    </Part>\n";
}

QString FacePart(int id, const QString& name = {})
{
    const QString attrs = QString("%1TransparentMode=\"Alpha\"").arg(name.isEmpty() ? QString() : "Name=\"" + name + "\" ");
    return QString("    <Part id=\"%1\" %2>\n      <Graphic Name=\"editbuttons.png\"/>\n").arg(id).arg(attrs) +
           States(0, 0, 16, 16, 4, "<Margins Left=\"4\" Right=\"4\" Top=\"4\" Bottom=\"4\"/>") + "    </Part>\n";
}

QString ChevronPart(int id, int row)
{
    return QString("    <Part id=\"%1\" TransparentMode=\"Alpha\">\n      <Graphic Name=\"editbuttons.png\"/>\n").arg(id) +
           States(0, 16 + row * 8, 12, 8, 4) + "    </Part>\n";
}

void FieldItems(const QString& dir)
{
    Text(dir, "Edit.xml", "<Skin>\n  <Item name=\"Edit\">\n" + FramePart(0) + "  </Item>\n</Skin>\n");
    // The button first, then its glyph (none: the caption names the
    // button), then the frame.
    Text(dir, "ButtonEdit.xml",
         "<Skin>\n  <Item name=\"ButtonEdit\">\n" + FacePart(0, "Button") + "    <Part id=\"1\"/>\n" +
             FramePart(2, "Frame") + "  </Item>\n</Skin>\n");
    Text(dir, "SpinEdit.xml",
         "<Skin>\n  <Item name=\"SpinEdit\">\n" + FramePart(0) + FacePart(1) + ChevronPart(2, 0) + FacePart(3) +
             ChevronPart(4, 1) + "  </Item>\n</Skin>\n");
}

const SkinFamily edits("Edits", [](const QString& dir) {
    FieldPictures(dir);
    FieldItems(dir);
});

} // namespace
