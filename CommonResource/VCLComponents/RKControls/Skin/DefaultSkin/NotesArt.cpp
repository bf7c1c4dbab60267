// The Default skin's pictures of the small notice windows: the waiting
// strip behind the process window's text ("ProcessStrip", 420 x 48) and the
// note beside the reset-path dialog's explanation ("NoteImage", 48 x 48),
// each in a skin file of its own.
#include "SkinArt.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

using namespace skinart;

const QColor kAmber(0xE8, 0xA8, 0x38);

// A film reel: a disc with five windows round its hub, `radius` round `c`.
void Reel(QPainter& p, const QPointF& c, qreal radius)
{
    QRadialGradient g(c - QPointF(radius / 3, radius / 3), radius * 1.4);
    g.setColorAt(0, kSurfaceHot.lighter(125));
    g.setColorAt(1, kSurface.darker(115));
    p.setPen(QPen(kEdge, 1));
    p.setBrush(g);
    p.drawEllipse(c, radius, radius);
    p.setPen(Qt::NoPen);
    p.setBrush(kWindow);
    for (int i = 0; i < 5; ++i) {
        QTransform t;
        t.translate(c.x(), c.y());
        t.rotate(i * 72.0 - 90);
        p.drawEllipse(t.map(QPointF(radius * 0.55, 0)), radius * 0.22, radius * 0.22);
    }
    p.setPen(QPen(kAccent, radius / 8));
    p.setBrush(kWindow);
    p.drawEllipse(c, radius * 0.18, radius * 0.18);
}

void ProcessStrip(const QString& dir)
{
    constexpr int w = 420, h = 48;
    Picture(dir, "processstrip", w, h, [](QPainter& p) {
        QLinearGradient g(0, 0, 0, h);
        g.setColorAt(0, kSurface);
        g.setColorAt(1, kWindow);
        p.fillRect(QRectF(0, 0, w, h), g);
        // The film running off the reel's foot towards the text.
        p.setPen(Qt::NoPen);
        p.setBrush(kEdge);
        p.drawRect(QRectF(48, 33, 38, 8));
        p.setBrush(kTextDim);
        for (int x = 67; x < 86; x += 5) {
            p.drawRect(QRectF(x, 34, 2, 1.5));
            p.drawRect(QRectF(x, 38.5, 2, 1.5));
        }
        Reel(p, QPointF(48, 24), 17);
        p.fillRect(QRectF(0, h - 2, w, 2), kAccent);
        p.setPen(QPen(kEdge, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
    });
    Text(dir, "ProcessStrip.xml",
         PictureItem("ProcessStrip", "processstrip.png", ScrollPart(0, "", States(0, 0, w, h, 1))));
}

// A disc drive with a note badge: where the room ran out.
void NoteImage(const QString& dir)
{
    Picture(dir, "noteimage", 48, 48, [](QPainter& p) {
        RoundBox(p, QRectF(3.5, 16.5, 38, 22), 4, kSurface, kEdge);
        p.setPen(Qt::NoPen);
        p.setBrush(kWindow);
        p.drawRoundedRect(QRectF(8, 28, 20, 4), 2, 2);
        p.setBrush(kAccent);
        p.drawEllipse(QPointF(35, 30), 2, 2);
        // The badge: an amber disc with an exclamation mark.
        p.setPen(QPen(kEdge, 1));
        p.setBrush(kAmber);
        p.drawEllipse(QPointF(34, 14), 11, 11);
        p.setPen(Qt::NoPen);
        p.setBrush(kWindow);
        p.drawRoundedRect(QRectF(32.5, 7, 3, 9), 1.5, 1.5);
        p.drawEllipse(QPointF(34, 19.5), 1.8, 1.8);
    });
    Text(dir, "NoteImage.xml", PictureItem("NoteImage", "noteimage.png",
                                           ScrollPart(0, "TransparentMode=\"Alpha\"", States(0, 0, 48, 48, 1))));
}

const SkinFamily notes("Notes", [](const QString& dir) {
    ProcessStrip(dir);
    NoteImage(dir);
});

} // namespace
