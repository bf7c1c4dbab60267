// The Default skin's pictures of the program's name: the splash window
// ("SplashForm", the whole window, 404 x 286) and the About window's banner
// ("AboutBanner", 390 x 83), each in a skin file of its own.
#include "SkinArt.h"

#include <QFont>
#include <QLinearGradient>
#include <QRadialGradient>

namespace {

using namespace skinart;

QFont NameFont(int pixels, bool bold)
{
    QFont f("DejaVu Sans");
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// The emblem: a disc with the accent ring, `size` across from `origin`.
void Disc(QPainter& p, const QPointF& origin, qreal size)
{
    const QRectF r(origin, QSizeF(size, size));
    QRadialGradient g(r.center() - QPointF(size / 8, size / 8), size * 0.6);
    g.setColorAt(0, kSurfaceHot.lighter(130));
    g.setColorAt(1, kSurface.darker(110));
    p.setPen(QPen(kEdge, 1));
    p.setBrush(g);
    p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
    p.setPen(QPen(kAccent, size / 14));
    p.setBrush(Qt::NoBrush);
    const qreal ring = size * 0.22;
    p.drawEllipse(r.adjusted(ring, ring, -ring, -ring));
    p.setPen(QPen(kEdge, 1));
    p.setBrush(kWindow);
    const qreal hole = size * 0.41;
    p.drawEllipse(r.adjusted(hole, hole, -hole, -hole));
}

// "Reelpress" in the text colour and "Studio" in the accent, from a baseline.
void ProductName(QPainter& p, const QPointF& baseline, int pixels)
{
    const QFont bold = NameFont(pixels, true);
    const QFont light = NameFont(pixels, false);
    p.setFont(bold);
    p.setPen(kText);
    p.drawText(baseline, "Reelpress");
    const qreal w = QFontMetricsF(bold).horizontalAdvance("Reelpress ");
    p.setFont(light);
    p.setPen(kAccent);
    p.drawText(baseline + QPointF(w, 0), "Studio");
}

void Background(QPainter& p, const QRectF& r)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, kWindow.lighter(112));
    g.setColorAt(1, kWindow.darker(125));
    p.fillRect(r, g);
}

// The splash window: the name and the emblem over a dark gradient, an accent
// line, the room for the version (top right, drawn by the window in red)
// and a darker band along the bottom for the company line (white text).
void Splash(const QString& dir)
{
    constexpr int w = 404, h = 286;
    Picture(dir, "splash", w, h, [](QPainter& p) {
        Background(p, QRectF(0, 0, w, h));
        p.fillRect(QRectF(0, h - 34, w, 34), kFrame);
        p.fillRect(QRectF(0, h - 36, w, 2), kAccent);
        Disc(p, QPointF(w / 2.0 - 48, 44), 96);
        ProductName(p, QPointF(68, 190), 32);
        p.setFont(NameFont(12, false));
        p.setPen(kTextDim);
        p.drawText(QRectF(0, 202, w, 20), Qt::AlignHCenter | Qt::AlignTop, "Video DVDs from your own clips");
        p.setPen(QPen(kEdge, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
    });
    Text(dir, "SplashForm.xml",
         PictureItem("SplashForm", "splash.png",
              "    <Part KeepingSize=\"Client\">\n" + States(0, 0, w, h, 1) + "    </Part>\n"));
}

// The About window's banner: the emblem at the left, the name beside it.
void AboutBanner(const QString& dir)
{
    constexpr int w = 390, h = 83;
    Picture(dir, "aboutbanner", w, h, [](QPainter& p) {
        Background(p, QRectF(0, 0, w, h));
        p.fillRect(QRectF(0, h - 3, w, 3), kAccent);
        Disc(p, QPointF(14, 10), 60);
        ProductName(p, QPointF(92, 50), 28);
        p.setPen(QPen(kEdge, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
    });
    Text(dir, "AboutBanner.xml",
         PictureItem("AboutBanner", "aboutbanner.png", ScrollPart(0, "", States(0, 0, w, h, 1))));
}

const SkinFamily splash("Splash", [](const QString& dir) {
    Splash(dir);
    AboutBanner(dir);
});

} // namespace
