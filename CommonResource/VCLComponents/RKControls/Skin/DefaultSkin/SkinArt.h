// The Default skin's drawing kit: its palette, the picture and file
// writers and the shapes several families share. Each family of items
// lives in its own file and registers itself with a SkinFamily object; the
// generator runs every family once.
#pragma once
#include <QColor>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <functional>

namespace skinart {

// The palette.
inline const QColor kWindow(0x2B, 0x2F, 0x36);
inline const QColor kFrame(0x23, 0x26, 0x2C);
inline const QColor kFrameInactive(0x2E, 0x31, 0x37);
inline const QColor kEdge(0x16, 0x18, 0x1C);
inline const QColor kSurface(0x3A, 0x40, 0x4A);
inline const QColor kSurfaceHot(0x46, 0x4E, 0x5A);
inline const QColor kSurfaceDown(0x2F, 0x34, 0x3C);
inline const QColor kAccent(0x4C, 0x8D, 0xF6);
inline const QColor kText(0xE6, 0xE9, 0xEE);
inline const QColor kTextDim(0x8A, 0x90, 0x9A);
inline const QColor kClose(0xD9, 0x4A, 0x4A);

// The skin files' font element for plain control text.
inline const QString kFont = "<Font Name=\"DejaVu Sans\" Size=\"9\" Color=\"$EEE9E6\"/>";

using Drawing = std::function<void(QPainter&)>;

// Writes name.png and name@2x.png of a drawing in logical units.
void Picture(const QString& folder, const QString& name, int w, int h, const Drawing& draw);
// Writes a skin file (the XML declaration is added).
void Text(const QString& folder, const QString& name, const QString& xml);
// Marks the run failed (a family that meets an error of its own).
void Fail();
bool Failed();

void RoundBox(QPainter& p, const QRectF& r, qreal radius, const QColor& fill, const QColor& edge);
// An arrow glyph pointing to `dir` (0 left, 1 right, 2 up, 3 down) in a 16 box.
void Arrow(QPainter& p, const QPointF& origin, int dir, const QColor& color);

// `count` state elements of w x h side by side from (x0, y0), each holding `inner`.
QString States(int x0, int y0, int w, int h, int count, const QString& inner = {});
// A part element with an id, further attributes and its states.
QString ScrollPart(int id, const QString& attrs, const QString& states);
// A skin file of one item drawn from one picture: its parts as given.
QString PictureItem(const QString& name, const QString& graphic, const QString& parts);
// A form item's frame part (two states, active and inactive, side by side in
// its picture) and its caption text part starting x pixels from the left.
QString FormFramePart(int border, int caption, int frameW, int frameH);
// The picture of that frame: inactive then active, the active one with an
// accent line along its top.
void FormFramePicture(const QString& dir, const QString& name, int border, int caption, int frameW, int frameH);
QString FormCaptionPart(int x, int caption);

// A family of items: draws its pictures and writes its skin files into the
// skin folder. Declare one at namespace scope in the family's file:
//   const skinart::SkinFamily edits("Edits", [](const QString& dir) { ... });
// New items go into a skin file named after the item ("Edit.xml" holds the
// item "Edit"), which the engine reads when the item is first asked for.
class SkinFamily {
public:
    using Maker = std::function<void(const QString& dir)>;
    SkinFamily(const char* name, Maker make);
    static void MakeAll(const QString& dir);
};

} // namespace skinart
