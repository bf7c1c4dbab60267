// Draws the photo view's own resources at build time; they are compiled into
// the view (":/resources/RCDATA/..."):
//   PhotoError   80 x 80 PNG: a picture frame with hills and a sun, crossed
//                out, shown for a file whose picture cannot be built.
//
//   MakePhotoViewArt <output folder>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

QImage PhotoError()
{
    QImage image(80, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x6B, 0x72, 0x80), 3));
    p.setBrush(QColor(0xE6, 0xE9, 0xEE));
    p.drawRoundedRect(QRectF(8.5, 14.5, 63, 51), 4, 4);
    QPainterPath hills;
    hills.moveTo(12, 60);
    hills.lineTo(30, 38);
    hills.lineTo(42, 50);
    hills.lineTo(52, 42);
    hills.lineTo(68, 60);
    hills.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x9A, 0xA3, 0xB1));
    p.drawPath(hills);
    p.setBrush(QColor(0xC8, 0xCE, 0xD6));
    p.drawEllipse(QPointF(56, 28), 5, 5);
    p.setPen(QPen(QColor(0xD9, 0x3B, 0x3B), 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(22, 22), QPointF(58, 58));
    p.drawLine(QPointF(58, 22), QPointF(22, 58));
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakePhotoViewArt <output folder>\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(dir) || !PhotoError().save(dir + "/PhotoError", "PNG")) {
        std::fprintf(stderr, "MakePhotoViewArt: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
