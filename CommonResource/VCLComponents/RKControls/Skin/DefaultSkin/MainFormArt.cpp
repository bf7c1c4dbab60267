// The main window's item of the Default skin, "MainForm": its frame (a
// 23-pixel caption band, 5-pixel borders) and caption buttons, the page
// buttons (part 10, and part 14 for the current page), the faces of the
// menu preview's round buttons (parts 50 to 52) and the glyphs of the
// window's tool buttons (players 20 to 25, storyboard 30 to 35, menu page
// 36 to 43, menu preview 53 to 58).
#include "SkinArt.h"

#include <QPainterPath>

#include <functional>
#include <vector>

namespace {

using namespace skinart;

// Draws the pictures mainframe, mainfaces and mainglyphs, then writes MainForm.xml, which cuts
// every state from them by position. The static object at the end registers a maker that runs
// these steps when SkinFamily::MakeAll is called. Drawing and XML share no layout data except the
// constants and the glyph table, so a cell moved in a drawing must be moved in SkinFile too. The
// caption buttons are cut from captionbuttons.png, which this family names but does not draw.
constexpr int kFrameW = 64, kFrameH = 64, kCaption = 23, kBorder = 5;
constexpr int kGlyph = 16;
constexpr int kGlyphStates = 4;  // normal, hot, down, disabled
constexpr int kFaceStates = 5;   // normal, hot, down, disabled, focused

using Glyph = std::function<void(QPainter&, const QColor&)>;

// The flat side stands at x when right is true and at x + w otherwise, with the tip halfway down
// the other side. Play passes 4, 3, 9, 10, so its tip lies at (13, 8). fillPath takes only the
// colour given, so the painter's pen and brush stay as they were.
void Triangle(QPainter& p, qreal x, qreal y, qreal w, qreal h, bool right, const QColor& c)
{
    QPainterPath path;
    path.moveTo(right ? x : x + w, y);
    path.lineTo(right ? x + w : x, y + h / 2);
    path.lineTo(right ? x : x + w, y + h);
    path.closeSubpath();
    p.fillPath(path, c);
}

// Round caps reach half the width past both ends, so a line of width 2 from 3 to 13 covers 2 to
// 14. The pen stays set afterwards; the save and restore round each glyph keep it from reaching
// the next one.
void Line(QPainter& p, const QColor& c, qreal width, QPointF a, QPointF b)
{
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(a, b);
}

void Plus(QPainter& p, const QColor& c, qreal cx, qreal cy, qreal r)
{
    Line(p, c, 2, {cx - r, cy}, {cx + r, cy});
    Line(p, c, 2, {cx, cy - r}, {cx, cy + r});
}

// The size is in pixels, not points, so the letter keeps its proportion to the 16-unit cell and
// grows with the painter's scale in the double-size picture.
void Letter(QPainter& p, const QColor& c, const QString& text, bool bold, bool italic, bool underline, bool strike)
{
    QFont f("DejaVu Sans");
    f.setPixelSize(12);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setStrikeOut(strike);
    p.setFont(f);
    p.setPen(c);
    p.drawText(QRectF(0, 0, kGlyph, kGlyph), Qt::AlignCenter, text);
}

void Play(QPainter& p, const QColor& c) { Triangle(p, 4, 3, 9, 10, true, c); }
void Stop(QPainter& p, const QColor& c) { p.fillRect(QRectF(4, 4, 8, 8), c); }
void Pause(QPainter& p, const QColor& c)
{
    p.fillRect(QRectF(4, 3, 3, 10), c);
    p.fillRect(QRectF(9, 3, 3, 10), c);
}

// Glyphs by part id.
const std::vector<std::pair<int, Glyph>>& Glyphs()
{
    // Built once, on the first call. An entry's position, not its id, decides its row in the glyph
    // picture, and SkinFile walks the same table, so entries can be inserted or moved without the
    // two drifting apart. Part 30 is entry 6, so its row starts at 6 * 16 = 96.
    static const std::vector<std::pair<int, Glyph>> glyphs = {
        // The preview player: full screen, stop, play, snapshot, open, pause.
        {20, [](QPainter& p, const QColor& c) {
             for (QPointF corner : {QPointF(2, 2), QPointF(14, 2), QPointF(2, 14), QPointF(14, 14)}) {
                 // Both arms run inwards from the corner: (14, 2) gets dx = -4 and dy = 4, so they
                 // end at (10, 2) and (14, 6).
                 const qreal dx = corner.x() < 8 ? 4 : -4, dy = corner.y() < 8 ? 4 : -4;
                 Line(p, c, 1.6, corner, corner + QPointF(dx, 0));
                 Line(p, c, 1.6, corner, corner + QPointF(0, dy));
             }
         }},
        {21, Stop},
        {22, Play},
        {23, [](QPainter& p, const QColor& c) {
             p.setPen(QPen(c, 1.4));
             p.setBrush(Qt::NoBrush);
             p.drawRoundedRect(QRectF(1.5, 4.5, 13, 9), 2, 2);
             p.drawEllipse(QPointF(8, 9), 2.6, 2.6);
             p.fillRect(QRectF(5, 2.5, 5, 2), c);
         }},
        {24, [](QPainter& p, const QColor& c) {
             QPainterPath folder;
             folder.moveTo(1.5, 4);
             folder.lineTo(6, 4);
             folder.lineTo(7.5, 5.5);
             folder.lineTo(14.5, 5.5);
             folder.lineTo(14.5, 13);
             folder.lineTo(1.5, 13);
             folder.closeSubpath();
             p.setPen(QPen(c, 1.4));
             p.setBrush(Qt::NoBrush);
             p.drawPath(folder);
         }},
        {25, Pause},
        // The storyboard: add, delete, play, clear, remove, timeline.
        {30, [](QPainter& p, const QColor& c) { Plus(p, c, 8, 8, 5); }},
        {31, [](QPainter& p, const QColor& c) { Line(p, c, 2, {3, 8}, {13, 8}); }},
        {32, Play},
        {33, [](QPainter& p, const QColor& c) {
             Line(p, c, 1.8, {4, 4}, {12, 12});
             Line(p, c, 1.8, {12, 4}, {4, 12});
         }},
        {34, [](QPainter& p, const QColor& c) {
             p.setPen(QPen(c, 1.4));
             p.setBrush(Qt::NoBrush);
             p.drawRect(QRectF(4.5, 5.5, 7, 8));
             Line(p, c, 1.4, {3, 3.5}, {13, 3.5});
         }},
        {35, [](QPainter& p, const QColor& c) {
             // The boxes start at 1.5, 6 and 10.5 and are 3.5 wide, which leaves gaps of 1 and
             // ends at 14.
             for (int i = 0; i < 3; ++i)
                 p.fillRect(QRectF(1.5 + i * 4.5, 5, 3.5, 6), c);
         }},
        // The menu page: previous and next page, change and clear music.
        {36, [](QPainter& p, const QColor& c) { Triangle(p, 4, 3, 7, 10, false, c); }},
        {37, [](QPainter& p, const QColor& c) { Triangle(p, 5, 3, 7, 10, true, c); }},
        {38, [](QPainter& p, const QColor& c) {
             p.setPen(Qt::NoPen);
             p.setBrush(c);
             p.drawEllipse(QPointF(5, 12), 2.6, 2.2);
             p.fillRect(QRectF(6.8, 3, 1.5, 9), c);
             Line(p, c, 1.6, {8, 3.5}, {12, 5.5});
         }},
        {39, [](QPainter& p, const QColor& c) {
             Line(p, c, 1.8, {4, 4}, {12, 12});
             Line(p, c, 1.8, {12, 4}, {4, 12});
         }},
        // The text styles.
        {40, [](QPainter& p, const QColor& c) { Letter(p, c, "B", true, false, false, false); }},
        {41, [](QPainter& p, const QColor& c) { Letter(p, c, "I", false, true, false, false); }},
        {42, [](QPainter& p, const QColor& c) { Letter(p, c, "U", false, false, true, false); }},
        {43, [](QPainter& p, const QColor& c) { Letter(p, c, "S", false, false, false, true); }},
        // The menu preview: stop, back, previous, next, play, pause.
        {53, Stop},
        {54, [](QPainter& p, const QColor& c) {
             p.setPen(QPen(c, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.setBrush(Qt::NoBrush);
             // Qt counts arc angles in sixteenths of a degree, anticlockwise. The arc starts at
             // the top and runs 240 degrees clockwise to the lower left; the triangle then puts an
             // arrowhead on its starting end.
             p.drawArc(QRectF(3, 4, 10, 9), 90 * 16, -240 * 16);
             Triangle(p, 1.5, 1.5, 5, 6, false, c);
         }},
        {55, [](QPainter& p, const QColor& c) {
             p.fillRect(QRectF(3, 3, 2, 10), c);
             Triangle(p, 5, 3, 8, 10, false, c);
         }},
        {56, [](QPainter& p, const QColor& c) {
             Triangle(p, 3, 3, 8, 10, true, c);
             p.fillRect(QRectF(11, 3, 2, 10), c);
         }},
        {57, Play},
        {58, Pause},
    };
    return glyphs;
}

// The frame and the caption buttons' picture.
void Frame(const QString& dir)
{
    // SkinFile passes the same four constants to FormFramePart; the picture and its margins fit
    // only while both calls agree.
    FormFramePicture(dir, "mainframe", kBorder, kCaption, kFrameW, kFrameH);
}

// Page buttons (10 the others, 14 the current page): five states each.
// Round faces of the menu preview (50 left, 51 right, 52 the play button).
void Faces(const QString& dir)
{
    // Five rows of 24: row 0 the other pages, row 1 the current page, rows 2 to 4 the round faces.
    // The row numbers given to facePart in SkinFile refer to this order, and the columns follow
    // kFaceStates.
    Picture(dir, "mainfaces", 24 * kFaceStates, 24 * 5, [](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        const QColor pageFills[] = {kFrame, kSurface, kSurfaceDown, kFrame, kFrame};
        const QColor pageEdges[] = {kEdge, kAccent.darker(130), kEdge, kEdge, kAccent};
        const QColor currentFills[] = {kAccent, kAccent.lighter(112), kAccent.darker(115), kAccent.darker(150),
                                       kAccent};
        for (int s = 0; s < kFaceStates; ++s) {
            RoundBox(p, QRectF(s * 24, 0, 24, 24), 5, pageFills[s], pageEdges[s]);
            RoundBox(p, QRectF(s * 24, 24, 24, 24), 5, currentFills[s], kEdge);
            // A translucent white bar marks the current page in all five states, from 4 units
            // inside the cell's left edge.
            p.fillRect(QRectF(s * 24 + 4, 24 + 20, 16, 2), QColor(255, 255, 255, 120));
        }
        const QColor roundFills[] = {kSurface, kSurfaceHot, kSurfaceDown, kWindow, kSurface};
        for (int row = 0; row < 3; ++row)
            for (int s = 0; s < kFaceStates; ++s) {
                // The inset of 1 keeps the outline, which reaches half a unit beyond the ellipse,
                // inside its own cell, so no state shows a neighbour's edge.
                const QRectF r(s * 24 + 1, 48 + row * 24 + 1, 22, 22);
                p.setPen(QPen(s == 4 ? kAccent : kEdge, 1));
                // Only the play button's row is filled with the accent, lighter when hot. Its
                // disabled state, s == 3, falls back to the plain fill, so it looks as dull as the
                // other two.
                p.setBrush(row == 2 && s != 3 ? (s == 1 ? kAccent.lighter(112) : kAccent) : roundFills[s]);
                p.drawEllipse(r);
            }
    });
}

void Glyphs(const QString& dir)
{
    // The call without arguments picks the table, not this function. The lambda below may hold it
    // by reference because Picture finishes drawing before it returns.
    const auto& glyphs = Glyphs();
    const QColor colors[kGlyphStates] = {kText, QColor(0xFF, 0xFF, 0xFF), kAccent.lighter(120), kTextDim};
    Picture(dir, "mainglyphs", kGlyph * kGlyphStates, kGlyph * int(glyphs.size()), [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        for (size_t row = 0; row < glyphs.size(); ++row)
            for (int s = 0; s < kGlyphStates; ++s) {
                // Each glyph draws as if its cell began at (0, 0). Without the restore the offsets
                // would add up from cell to cell, and pens and brushes would leak into the next
                // glyph.
                p.save();
                p.translate(s * kGlyph, int(row) * kGlyph);
                glyphs[row].second(p, colors[s]);
                p.restore();
            }
    });
}

QString FaceFont(bool bold)
{
    // The style argument brings its own leading space, so the plain font has no Style attribute at
    // all.
    return QString("<Font Name=\"DejaVu Sans\" Size=\"9\"%1 Color=\"$FFFFFF\"/>").arg(bold ? " Style=\"bold\"" : "");
}

QString SkinFile()
{
    // The graphic named here belongs to the whole item; the parts cut from another picture name
    // their own.
    QString xml = "<Skin>\n  <Item name=\"MainForm\">\n    <Graphic Name=\"mainframe.png\"/>\n";
    xml += FormFramePart(kBorder, kCaption, kFrameW, kFrameH) + FormCaptionPart(36, kCaption);
    // Caption buttons from the shared picture: system icon, minimise and
    // close (the window neither maximises nor restores).
    const int fromRight[] = {0, 68, 38, 68, 8};
    // b is the button's row in captionbuttons.png, and the part id is b + 2: rows 0, 2 and 4
    // become parts 2, 4 and 6, cut at tops 0, 40 and 80. Offsets 38 and 8 lie 30 apart, leaving 2
    // units between buttons 28 wide.
    for (int b : {0, 2, 4}) {
        const QString pos = b == 0 ? "RelPos=\"0\" X=\"6\" Y=\"2\" Width=\"28\" Height=\"20\""
                                   : QString("RelPos=\"1\" X=\"%1\" Y=\"2\" Width=\"28\" Height=\"20\"").arg(fromRight[b]);
        xml += QString("    <Part id=\"%1\" %2 TransparentMode=\"Alpha\">\n      <Graphic Name=\"captionbuttons.png\"/>\n")
                   .arg(b + 2).arg(pos) +
               States(0, b * 20, 28, 20, 3) + "    </Part>\n";
    }
    const QString m6 = "<Margins Left=\"6\" Right=\"6\" Top=\"6\" Bottom=\"6\"/>";
    const QString face = "TransparentMode=\"Alpha\" FillMode=\"Stretch\"";
    // Margins and font go into every state, not once into the part. Part 14 with row 1 gets five
    // states at top 24, with lefts 0, 24, 48, 72 and 96.
    auto facePart = [&](int id, int row, bool bold) {
        return QString("    <Part id=\"%1\" %2>\n      <Graphic Name=\"mainfaces.png\"/>\n").arg(id).arg(face) +
               States(0, row * 24, 24, 24, kFaceStates, m6 + FaceFont(bold)) + "    </Part>\n";
    };
    xml += facePart(10, 0, true);
    // Shares row 0 with part 10 and differs only in its font, which is not bold.
    xml += facePart(12, 0, false);
    xml += facePart(14, 1, true);
    xml += facePart(50, 2, false);
    xml += facePart(51, 3, false);
    xml += facePart(52, 4, false);
    const auto& glyphs = Glyphs();
    // Must step through the table exactly as the drawing does, since the row index alone links an
    // id to its picture.
    for (size_t row = 0; row < glyphs.size(); ++row)
        xml += QString("    <Part id=\"%1\" TransparentMode=\"Alpha\">\n      <Graphic Name=\"mainglyphs.png\"/>\n")
                   .arg(glyphs[row].first) +
               States(0, int(row) * kGlyph, kGlyph, kGlyph, kGlyphStates) + "    </Part>\n";
    xml += "  </Item>\n</Skin>\n";
    return xml;
}

// Constructed before main runs, which is what puts the family on the list; no other code refers to
// it by name. A failed write in one step does not stop the next.
const SkinFamily mainForm("MainForm", [](const QString& dir) {
    Frame(dir);
    Faces(dir);
    Glyphs(dir);
    Text(dir, "MainForm.xml", SkinFile());
});

} // namespace
