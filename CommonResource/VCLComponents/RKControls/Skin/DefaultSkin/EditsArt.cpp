// ---- The text fields: "Edit", "ButtonEdit", "FolderEdit" and "SpinEdit" ----
// edit.png: four 24 x 24 field frames (normal, hot, down, disabled), a dark
// well with a rounded edge that lights up under the mouse.
// editbuttons.png: row 0 four 16 x 16 button faces (normal, hot, down,
// disabled); rows 1 and 2 four 12 x 8 up and down chevrons.
// folderbutton.png: row 0 four 16 x 16 raised button faces, row 1 four
// 16 x 16 folder glyphs (normal, hot, down, disabled): the chooser button
// of the folder and file fields, a button at first sight.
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

void FolderButtonPicture(const QString& dir)
{
    Picture(dir, "folderbutton", 64, 32, [](QPainter& p) {
        const QColor faces[] = {kSurface, kSurfaceHot, kAccent.darker(150), kWindow};
        const QColor edges[] = {QColor(0x52, 0x59, 0x64), kAccent.darker(125), kAccent, QColor(0x3A, 0x3F, 0x47)};
        for (int i = 0; i < 4; ++i)
            RoundBox(p, QRectF(i * 16 + 0.5, 0.5, 15, 15), 2.5, faces[i], edges[i]);
        const QColor backs[] = {QColor(0xB0, 0x86, 0x3C), QColor(0xC8, 0x9A, 0x46), QColor(0xB0, 0x86, 0x3C),
                                QColor(0x5A, 0x5E, 0x66)};
        const QColor fronts[] = {QColor(0xE3, 0xB3, 0x5A), QColor(0xF6, 0xC8, 0x6C), QColor(0xE3, 0xB3, 0x5A),
                                 QColor(0x72, 0x77, 0x80)};
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 4; ++i) {
            const qreal x = i * 16, y = 16;
            QPainterPath back;  // the folder's back with its tab
            back.moveTo(x + 2, y + 3.5);
            back.lineTo(x + 6.5, y + 3.5);
            back.lineTo(x + 8, y + 5);
            back.lineTo(x + 14, y + 5);
            back.lineTo(x + 14, y + 12.5);
            back.lineTo(x + 2, y + 12.5);
            back.closeSubpath();
            p.setBrush(backs[i]);
            p.drawPath(back);
            p.setBrush(fronts[i]);
            p.drawRoundedRect(QRectF(x + 2, y + 6.5, 12, 6), 1, 1);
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

// A part of 16 x 16 states from row y of a picture, under an optional name;
// faces stretch with 4-pixel margins, glyphs are drawn as they are.
QString SquarePart(int id, const QString& picture, int y, bool face, const QString& name = {})
{
    const QString attrs = QString("%1TransparentMode=\"Alpha\"").arg(name.isEmpty() ? QString() : "Name=\"" + name + "\" ");
    return QString("    <Part id=\"%1\" %2>\n      <Graphic Name=\"%3\"/>\n").arg(id).arg(attrs, picture) +
           States(0, y, 16, 16, 4, face ? "<Margins Left=\"4\" Right=\"4\" Top=\"4\" Bottom=\"4\"/>" : "") +
           "    </Part>\n";
}

QString FacePart(int id, const QString& name = {})
{
    return SquarePart(id, "editbuttons.png", 0, true, name);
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
    // The folder and file fields: a raised button with a folder on it.
    Text(dir, "FolderEdit.xml",
         "<Skin>\n  <Item name=\"FolderEdit\">\n" + SquarePart(0, "folderbutton.png", 0, true, "Button") +
             SquarePart(1, "folderbutton.png", 16, false) +
             FramePart(2, "Frame") + "  </Item>\n</Skin>\n");
    Text(dir, "SpinEdit.xml",
         "<Skin>\n  <Item name=\"SpinEdit\">\n" + FramePart(0) + FacePart(1) + ChevronPart(2, 0) + FacePart(3) +
             ChevronPart(4, 1) + "  </Item>\n</Skin>\n");
}

const SkinFamily edits("Edits", [](const QString& dir) {
    FieldPictures(dir);
    FolderButtonPicture(dir);
    FieldItems(dir);
});

} // namespace
