// The clip edit window's item of the Default skin, "VideoEditForm": the
// glyphs of its player buttons and the face of its time display.
#include "SkinArt.h"

#include <QPainterPath>

#include <functional>
#include <vector>

namespace {

using namespace skinart;

constexpr int kGlyph = 16;
// The order is shared by the colour tables below and by the columns of the picture: state s is
// drawn at x = s * 16.
constexpr int kStates = 4;  // normal, hot, down, disabled

using Glyph = std::function<void(QPainter&, const QColor&)>;

// Fills a triangle that touches all sides of the box (x, y, w, h), its tip halfway down the right
// or the left side. Part 10 passes 4, 3, 9, 10 and gets the corners (4, 3), (13, 8) and (4, 13).
void Triangle(QPainter& p, qreal x, qreal y, qreal w, qreal h, bool right, const QColor& c)
{
    QPainterPath path;
    if (right) {
        path.moveTo(x, y);
        path.lineTo(x + w, y + h / 2);
        path.lineTo(x, y + h);
    } else {
        path.moveTo(x + w, y);
        path.lineTo(x, y + h / 2);
        path.lineTo(x + w, y + h);
    }
    path.closeSubpath();
    p.fillPath(path, c);
}

// Keeps to x 2 to 9 of the 16 box, which leaves the right side free for the arcs of part 100 and
// the cross of part 101.
void Speaker(QPainter& p, const QColor& c)
{
    QPainterPath path;
    path.moveTo(2, 6);
    path.lineTo(5, 6);
    path.lineTo(9, 2.5);
    path.lineTo(9, 13.5);
    path.lineTo(5, 10);
    path.lineTo(2, 10);
    path.closeSubpath();
    p.fillPath(path, c);
}

// Glyphs by part id.
const std::vector<std::pair<int, Glyph>>& Glyphs()
{
    // The position in this list gives the row in the picture, the number gives the id in the skin
    // file. VideoEditForm takes both from here, so an entry can be added or moved without touching
    // the drawing code. Id 18 is taken by the time display. Each glyph must stay inside its 16 x
    // 16 cell, as nothing clips it and it would run into its neighbours.
    static const std::vector<std::pair<int, Glyph>> glyphs = {
        {10, [](QPainter& p, const QColor& c) { Triangle(p, 4, 3, 9, 10, true, c); }},
        {11, [](QPainter& p, const QColor& c) {
             p.fillRect(QRectF(4, 3, 3, 10), c);
             p.fillRect(QRectF(9, 3, 3, 10), c);
         }},
        {12, [](QPainter& p, const QColor& c) {
             Triangle(p, 3, 3, 8, 10, true, c);
             p.fillRect(QRectF(11, 3, 2, 10), c);
         }},
        {13, [](QPainter& p, const QColor& c) {
             p.fillRect(QRectF(2, 3, 1.5, 10), c);
             p.fillRect(QRectF(12.5, 3, 1.5, 10), c);
             Triangle(p, 5.5, 4, 6, 8, true, c);
         }},
        {14, [](QPainter& p, const QColor& c) {
             p.fillRect(QRectF(4, 2, 2, 12), c);
             p.fillRect(QRectF(4, 2, 6, 2), c);
             p.fillRect(QRectF(4, 12, 6, 2), c);
         }},
        {15, [](QPainter& p, const QColor& c) {
             p.fillRect(QRectF(10, 2, 2, 12), c);
             p.fillRect(QRectF(6, 2, 6, 2), c);
             p.fillRect(QRectF(6, 12, 6, 2), c);
         }},
        {16, [](QPainter& p, const QColor& c) {
             p.fillRect(QRectF(7.5, 1, 1, 14), c);
             Triangle(p, 1, 4, 5, 8, false, c);
             Triangle(p, 10, 4, 5, 8, true, c);
         }},
        {17, [](QPainter& p, const QColor& c) {
             p.fillRect(QRectF(1, 7.5, 14, 1), c);
             QPainterPath up, down;
             up.moveTo(4, 6);
             up.lineTo(8, 1);
             up.lineTo(12, 6);
             up.closeSubpath();
             down.moveTo(4, 10);
             down.lineTo(8, 15);
             down.lineTo(12, 10);
             down.closeSubpath();
             p.fillPath(up, c);
             p.fillPath(down, c);
         }},
        {100, [](QPainter& p, const QColor& c) {
             Speaker(p, c);
             p.setPen(QPen(c, 1.2));
             p.setBrush(Qt::NoBrush);
             // Qt counts arc angles in sixteenths of a degree, from three o'clock and
             // counterclockwise. Starting at -60 degrees and spanning 120, both arcs open towards
             // the speaker and bulge to the right.
             p.drawArc(QRectF(7, 4.5, 5, 7), -60 * 16, 120 * 16);
             p.drawArc(QRectF(7, 2.5, 8, 11), -60 * 16, 120 * 16);
         }},
        {101, [](QPainter& p, const QColor& c) {
             Speaker(p, c);
             p.setPen(QPen(c, 1.5));
             p.drawLine(QPointF(10.5, 5.5), QPointF(14.5, 10.5));
             p.drawLine(QPointF(14.5, 5.5), QPointF(10.5, 10.5));
         }},
    };
    return glyphs;
}

void VideoEditForm(const QString& dir)
{
    const auto& glyphs = Glyphs();
    const int rows = int(glyphs.size());
    const QColor colors[kStates] = {kText, QColor(0xFF, 0xFF, 0xFF), kAccent.lighter(120), kTextDim};
    // Four columns of 16 by one row per glyph, with 24 more at the bottom for the time display.
    // The ten glyphs give 64 x 184, and the display's face starts at y = 160.
    Picture(dir, "videoedit", kGlyph * kStates, kGlyph * rows + 24, [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        for (int row = 0; row < rows; ++row)
            for (int s = 0; s < kStates; ++s) {
                // Each glyph draws from (0, 0) of its own cell. Without the save and restore the
                // translations would add up, and the pen and brush set by parts 100 and 101 would
                // carry over to later cells.
                p.save();
                p.translate(s * kGlyph, row * kGlyph);
                glyphs[size_t(row)].second(p, colors[s]);
                p.restore();
            }
        // The item's part 18: the time display's face, a sunken field.
        const qreal y = kGlyph * rows;
        const QColor fills[kStates] = {QColor(0x1E, 0x21, 0x26), QColor(0x22, 0x26, 0x2C), QColor(0x1A, 0x1D, 0x22),
                                       QColor(0x26, 0x29, 0x2F)};
        // The four faces lie side by side like the glyph states, each 16 wide and 24 high, which
        // must agree with the States call for part 18 below.
        for (int s = 0; s < kStates; ++s)
            RoundBox(p, QRectF(s * 16, y, 16, 24), 3, fills[s], kEdge);
    });
    QString xml = "<Skin>\n  <Item name=\"VideoEditForm\">\n    <Graphic Name=\"videoedit.png\"/>\n";
    // Walks the glyphs in the same order as the drawing loop, so the y offset of each part meets
    // its row: part 12, third in the list, reads from y = 32.
    for (int row = 0; row < rows; ++row)
        xml += ScrollPart(glyphs[size_t(row)].first, "TransparentMode=\"Alpha\"",
                          States(0, row * kGlyph, kGlyph, kGlyph, kStates));
    // The margins of 4 are wider than the corner radius of 3 used for the face, so the rounded
    // corners lie wholly within them.
    const QString face = "<Margins Left=\"4\" Right=\"4\" Top=\"4\" Bottom=\"4\"/>"
                         "<Font Name=\"DejaVu Sans\" Size=\"9\" Color=\"$FFFFFF\"/>";
    xml += ScrollPart(18, "TransparentMode=\"Alpha\" FillMode=\"Stretch\"", States(0, kGlyph * rows, 16, 24, kStates, face));
    xml += "  </Item>\n</Skin>\n";
    Text(dir, "VideoEditForm.xml", xml);
}

const SkinFamily videoEdit("VideoEdit", VideoEditForm);

} // namespace
