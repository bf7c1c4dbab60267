// The Default skin's drawing kit and the family registry.
#include "SkinArt.h"

#include <QFile>
#include <QImage>
#include <QPainterPath>
#include <cstdio>
#include <utility>
#include <vector>

namespace skinart {

namespace {

// Turns drawings into picture files, builds the XML that cuts them into states, and keeps the list
// of families to make. A SkinFamily object adds its maker to the list while static objects are
// constructed, and MakeAll later runs them all. Makers draw through Picture and write through
// Text, and both record trouble in this one flag. Nothing clears it, so a single failure marks the
// whole run.
bool gFailed = false;

// The name is kept as a bare pointer, so it must outlive the list; a string literal does.
struct Family {
    const char* name;
    SkinFamily::Maker make;
};

std::vector<Family>& Families()
{
    // A local static exists from the first call on. A global could still be unconstructed when a
    // SkinFamily in another source file registers, as the order between files is not fixed.
    static std::vector<Family> families;
    return families;
}

} // namespace

void Fail()
{
    // Work goes on after a failure, so one run reports every file that could not be written; main
    // turns the flag into its exit code.
    gFailed = true;
}

bool Failed()
{
    return gFailed;
}


// w and h are in drawing units: 120 x 120 gives files of 120 and 240 pixels. draw runs once per
// scale, so it must not carry state from one run to the next.
void Picture(const QString& folder, const QString& name, int w, int h, const Drawing& draw)
{
    for (int scale : {1, 2}) {
        QImage image(w * scale, h * scale, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        draw(p);
        // Painting must be finished before the image is converted and saved.
        p.end();
        const QString path = folder + "/" + name + (scale == 2 ? "@2x.png" : ".png");
        if (!image.convertToFormat(QImage::Format_ARGB32).save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            Fail();
        }
    }
}

// Adds the XML declaration itself, so callers start at the Skin element. An existing file is
// replaced.
void Text(const QString& folder, const QString& name, const QString& xml)
{
    QFile f(folder + "/" + name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + xml.toUtf8()) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
        Fail();
    }
}

void RoundBox(QPainter& p, const QRectF& r, qreal radius, const QColor& fill, const QColor& edge)
{
    // An invalid colour, such as QColor(), means no outline. The half-unit inset below lets a
    // 1-unit outline end exactly on the border of r.
    p.setPen(edge.isValid() ? QPen(edge, 1) : Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

void Arrow(QPainter& p, const QPointF& origin, int dir, const QColor& color)
{
    QPainterPath path;
    const QPointF c = origin + QPointF(8, 8);
    QPointF a(-2, -4), b(2, 0), d(-2, 4);  // pointing right
    // Turns the right-pointing shape: its tip (2, 0) becomes (-2, 0) for 0, left, (0, -2) for 2,
    // up, and (0, 2) for 3, down.
    auto turn = [dir](QPointF v) {
        switch (dir) {
        case 0: return QPointF(-v.x(), v.y());
        case 2: return QPointF(v.y(), -v.x());
        case 3: return QPointF(v.y(), v.x());
        default: return v;
        }
    };
    path.moveTo(c + turn(a));
    path.lineTo(c + turn(b));
    path.lineTo(c + turn(d));
    p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

QString States(int x0, int y0, int w, int h, int count, const QString& inner)
{
    QString s;
    // States lie side by side: x0 = 0, w = 16 and count = 4 give lefts 0, 16, 32 and 48.
    for (int i = 0; i < count; ++i)
        s += QString("      <State Left=\"%1\" Top=\"%2\" Width=\"%3\" Height=\"%4\">%5</State>\n")
                 .arg(x0 + i * w).arg(y0).arg(w).arg(h).arg(inner);
    return s;
}

QString ScrollPart(int id, const QString& attrs, const QString& states)
{
    return QString("    <Part id=\"%1\" %2>\n%3    </Part>\n").arg(id).arg(attrs, states);
}

QString PictureItem(const QString& name, const QString& graphic, const QString& parts)
{
    return QString("<Skin>\n  <Item name=\"%1\">\n    <Graphic Name=\"%2\"/>\n%3  </Item>\n</Skin>\n")
        .arg(name, graphic, parts);
}

QString FormFramePart(int border, int caption, int frameW, int frameH)
{
    // The top margin is the caption height, the other three the border. The margins go into the
    // part and again into both states.
    const QString margins =
        QString("<Margins Left=\"%1\" Right=\"%1\" Top=\"%2\" Bottom=\"%1\"/>").arg(border).arg(caption);
    QString xml = "    <Part KeepingSize=\"Client\">\n      " + margins + "\n";
    for (int i = 0; i < 2; ++i)
        xml += QString("      <State Left=\"%1\" Top=\"0\" Width=\"%2\" Height=\"%3\">%4</State>\n")
                   .arg(i * frameW).arg(frameW).arg(frameH).arg(margins);
    return xml + "    </Part>\n";
}

void FormFramePicture(const QString& dir, const QString& name, int border, int caption, int frameW, int frameH)
{
    Picture(dir, name, frameW * 2, frameH, [=](QPainter& p) {
        // Inactive first, active second; FormFramePart and FormCaptionPart list their states in
        // the same order.
        for (int i = 0; i < 2; ++i) {
            const QRectF r(i * frameW, 0, frameW, frameH);
            const bool active = i == 1;
            p.setPen(QPen(kEdge, 1));
            p.setBrush(active ? kFrame : kFrameInactive);
            p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
            // For a 64 x 64 frame with border 5 and caption 23 the client area is 54 x 36.
            p.fillRect(QRectF(r.left() + border, caption, frameW - 2 * border, frameH - caption - border), kWindow);
            if (active)
                p.fillRect(QRectF(r.left() + 1, 1, frameW - 2, 2), kAccent);
        }
    });
}

QString FormCaptionPart(int x, int caption)
{
    const auto font = [](const char* colour) {
        return QString("<Font Name=\"DejaVu Sans\" Size=\"9\" Style=\"bold\" Color=\"$%1\"/>").arg(colour);
    };
    return QString("    <Part id=\"1\" RelPos=\"5\" X=\"%1\" Y=\"0\" X2=\"12\" Height=\"%2\">\n"
                   "      <State type=\"box\">%3<Alignment>0</Alignment></State>\n"
                   "      <State type=\"box\">%4<Alignment>0</Alignment></State>\n    </Part>\n")
        .arg(x).arg(caption).arg(font("9A908A"), font("EEE9E6"));
}

SkinFamily::SkinFamily(const char* name, Maker make)
{
    Families().push_back({name, std::move(make)});
}

void SkinFamily::MakeAll(const QString& dir)
{
    // Order between source files is not fixed, so no maker may rely on another family's output.
    for (const Family& f : Families())
        f.make(dir);
}

} // namespace skinart
