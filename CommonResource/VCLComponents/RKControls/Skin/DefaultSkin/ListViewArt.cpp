// The list view's items: "Header", the report view's column header. Part 0
// is a section (normal, hot, pressed; its first state also fills the room
// right of the last section and gives the header's height), part 1 the
// divider drawn at section edges.
#include "SkinArt.h"

namespace {

using namespace skinart;

constexpr int kSectionW = 24, kSectionH = 24;

void HeaderPictures(const QString& dir)
{
    Picture(dir, "header", kSectionW * 3 + 2, kSectionH, [](QPainter& p) {
        const QColor faces[] = {kSurface, kSurfaceHot, kSurfaceDown};
        for (int i = 0; i < 3; ++i) {
            const QRectF r(i * kSectionW, 0, kSectionW, kSectionH);
            QLinearGradient g(0, 0, 0, kSectionH);
            g.setColorAt(0, faces[i].lighter(108));
            g.setColorAt(1, faces[i]);
            p.fillRect(r, g);
            p.fillRect(QRectF(r.left(), kSectionH - 1, kSectionW, 1), i == 2 ? kAccent : kEdge);
        }
        // The divider: a dark line with a light one beside it.
        p.fillRect(QRectF(kSectionW * 3, 4, 1, kSectionH - 8), kEdge);
        p.fillRect(QRectF(kSectionW * 3 + 1, 4, 1, kSectionH - 8), kSurfaceHot.lighter(115));
    });
}

const SkinFamily listViews("ListViews", [](const QString& dir) {
    HeaderPictures(dir);
    const QString margins = "<Margins Left=\"4\" Right=\"4\" Top=\"4\" Bottom=\"4\"/>";
    QString xml = "<Skin>\n  <Item name=\"Header\">\n    <Graphic Name=\"header.png\"/>\n";
    xml += ScrollPart(0, "", States(0, 0, kSectionW, kSectionH, 3, margins + kFont));
    xml += ScrollPart(1, "", States(kSectionW * 3, 0, 2, kSectionH, 1));
    xml += "  </Item>\n</Skin>\n";
    Text(dir, "Header.xml", xml);
});

} // namespace
