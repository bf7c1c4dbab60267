// Draws the program's icon, our own artwork: a disc with the accent ring on
// a rounded dark tile with a strip of film frames. Writes
// <folder>/<size>x<size>/apps/reelpress.png for each size.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>

namespace {

const QColor kTile(0x2B, 0x2F, 0x36);
const QColor kEdge(0x16, 0x18, 0x1C);
const QColor kSurface(0x3A, 0x40, 0x4A);
const QColor kAccent(0x4C, 0x8D, 0xF6);
const QColor kText(0xE6, 0xE9, 0xEE);

void Draw(QPainter& p)
{
    // 256 logical units.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kEdge, 4));
    p.setBrush(kTile);
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 44, 44);
    // The film strip along the bottom.
    p.setPen(Qt::NoPen);
    p.setBrush(kEdge);
    p.drawRect(QRectF(8, 184, 240, 40));
    p.setBrush(kText);
    for (int i = 0; i < 9; ++i) {
        p.drawRoundedRect(QRectF(20 + i * 25, 188, 12, 8), 2, 2);
        p.drawRoundedRect(QRectF(20 + i * 25, 212, 12, 8), 2, 2);
    }
    // The disc.
    const QRectF disc(48, 24, 160, 160);
    QRadialGradient g(disc.center() - QPointF(24, 24), 120);
    g.setColorAt(0, kSurface.lighter(160));
    g.setColorAt(1, kSurface.darker(110));
    p.setPen(QPen(kEdge, 3));
    p.setBrush(g);
    p.drawEllipse(disc);
    p.setPen(QPen(kAccent, 12));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(disc.adjusted(34, 34, -34, -34));
    p.setPen(QPen(kEdge, 3));
    p.setBrush(kTile);
    p.drawEllipse(disc.adjusted(64, 64, -64, -64));
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <icons folder>\n", argv[0]);
        return 2;
    }
    for (int size : {32, 48, 64, 128, 256}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.scale(size / 256.0, size / 256.0);
        Draw(p);
        p.end();
        const QString dir = QString("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1])).arg(size);
        if (!QDir().mkpath(dir) || !image.save(dir + "/reelpress.png"))
            return 1;
    }
    return 0;
}
