// The Default skin's converting window: its step pictures, 427 x 294, in
// the skin folder: "converting.png" (film frames going onto a disc),
// "erasing.png" (a disc being wiped) and "burning.png" (a disc with the
// laser's track); and its own item "ConverterForm" (ConverterForm.xml): the
// SkinForm frame and caption with only the buttons the window has.
#include "SkinArt.h"

#include <QConicalGradient>
#include <QRadialGradient>

namespace {

using namespace skinart;

constexpr int kW = 427, kH = 294;

void Backdrop(QPainter& p)
{
    QRadialGradient g(QPointF(kW / 2.0, kH / 2.0), kW * 0.6);
    g.setColorAt(0, kSurface);
    g.setColorAt(1, kFrame);
    p.fillRect(QRectF(0, 0, kW, kH), g);
}

// A disc `size` across centred on c.
void Disc(QPainter& p, QPointF c, qreal size, const QColor& tint)
{
    const QRectF r(c - QPointF(size / 2, size / 2), QSizeF(size, size));
    QConicalGradient g(c, 30);
    g.setColorAt(0, tint.lighter(150));
    g.setColorAt(0.25, kSurfaceHot);
    g.setColorAt(0.5, tint.lighter(120));
    g.setColorAt(0.75, kSurfaceHot);
    g.setColorAt(1, tint.lighter(150));
    p.setPen(QPen(kEdge, 1.5));
    p.setBrush(g);
    p.drawEllipse(r);
    p.setBrush(kFrame);
    p.drawEllipse(QRectF(c - QPointF(size / 10, size / 10), QSizeF(size / 5, size / 5)));
}

void Caption(QPainter& p, const QString& text)
{
    QFont f("DejaVu Sans");
    f.setPixelSize(16);
    p.setFont(f);
    p.setPen(kText);
    p.drawText(QRectF(0, kH - 40, kW, 30), Qt::AlignCenter, text);
}

void Converting(QPainter& p)
{
    Backdrop(p);
    // Three film frames heading to the disc.
    for (int k = 0; k < 3; ++k) {
        const QRectF frame(30 + k * 62, 90 + k * 8, 54, 40);
        RoundBox(p, frame, 3, kSurfaceDown, kEdge);
        p.fillRect(frame.adjusted(6, 6, -6, -6), kAccent.darker(150 - k * 20));
        for (int h = 0; h < 4; ++h) {
            p.fillRect(QRectF(frame.left() + 5 + h * 12, frame.top() + 1.5, 6, 3), kTextDim);
            p.fillRect(QRectF(frame.left() + 5 + h * 12, frame.bottom() - 4.5, 6, 3), kTextDim);
        }
    }
    p.setPen(QPen(kAccent, 3));
    p.drawLine(QPointF(225, 125), QPointF(250, 125));
    Arrow(p, QPointF(244, 117), 1, kAccent);
    Disc(p, QPointF(320, 125), 130, kAccent);
    Caption(p, "Converting");
}

void Erasing(QPainter& p)
{
    Backdrop(p);
    Disc(p, QPointF(kW / 2.0, 125), 170, kTextDim);
    // The wiped sector.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2B, 0x2F, 0x36, 200));
    p.drawPie(QRectF(kW / 2.0 - 85, 40, 170, 170), 90 * 16, 120 * 16);
    p.setPen(QPen(kAccent, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(kW / 2.0 - 100, 25, 200, 200), 90 * 16, 120 * 16);
    Caption(p, "Erasing");
}

void Burning(QPainter& p)
{
    Backdrop(p);
    Disc(p, QPointF(kW / 2.0, 125), 170, QColor(0xC8, 0x7A, 0x3C));
    // The burnt track and the laser.
    p.setPen(QPen(QColor(0xF0, 0x9A, 0x40), 4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(kW / 2.0 - 60, 65, 120, 120), 90 * 16, -250 * 16);
    p.setPen(QPen(kClose, 2));
    p.drawLine(QPointF(kW / 2.0 + 95, 20), QPointF(kW / 2.0 + 42, 85));
    p.setBrush(kClose);
    p.drawEllipse(QPointF(kW / 2.0 + 42, 85), 4, 4);
    Caption(p, "Burning");
}

// The SkinForm frame and caption pictures; the system icon, and minimise
// beside close (the window neither maximises nor restores).
QString ConverterFormItem()
{
    QString xml = "<Skin>\n  <Item name=\"ConverterForm\">\n    <Graphic Name=\"form.png\"/>\n";
    xml += FormFramePart(kFormBorder, kFormCaption, kFormFrame, kFormFrame) + FormCaptionPart(40, kFormCaption);
    struct Button {
        int id, row;  // part id, row in captionbuttons.png
        const char* place;
    };
    for (const Button& b : {Button{2, 0, "RelPos=\"0\" X=\"8\""}, Button{4, 2, "RelPos=\"1\" X=\"38\""},
                            Button{6, 4, "RelPos=\"1\" X=\"8\""}})
        xml += QString("    <Part id=\"%1\" %2 Y=\"5\" Width=\"28\" Height=\"20\" TransparentMode=\"Alpha\">\n"
                       "      <Graphic Name=\"captionbuttons.png\"/>\n")
                   .arg(b.id)
                   .arg(b.place) +
               States(0, b.row * 20, 28, 20, 3) + "    </Part>\n";
    return xml + "  </Item>\n</Skin>\n";
}

const SkinFamily convert("Convert", [](const QString& dir) {
    Picture(dir, "converting", kW, kH, Converting);
    Picture(dir, "erasing", kW, kH, Erasing);
    Picture(dir, "burning", kW, kH, Burning);
    Text(dir, "ConverterForm.xml", ConverterFormItem());
});

} // namespace
