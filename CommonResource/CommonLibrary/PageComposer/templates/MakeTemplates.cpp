// Draws the pictures of the menu templates shipped with the program: each
// template's background, preview, frame and button pictures, written into
// the template folders below the given output folder (the settings files
// "template.ini" are copied beside them by the build). Run at build time, so
// changing a picture means changing its drawing here.
//
//   MakeTemplates <templates folder>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>

namespace {

// The same numbers as kPageWidth and kPageHeight in QZRegion.h, repeated because this tool does
// not include that header. The frame rectangles below are in these pixels.
constexpr int kPageW = 768;
constexpr int kPageH = 576;

QImage Canvas(int w, int h, QColor fill = Qt::transparent)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so the fill is needed even for a transparent canvas.
    image.fill(fill);
    return image;
}

// The suffix of the name picks the file format. The result feeds the && chains of the drawing
// functions, so the first failed write ends a template.
bool Save(const QImage& image, const QString& folder, const QString& name)
{
    const QString path = folder + "/" + name;
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// A preview: the background scaled down with the frames outlined on it.
QImage Preview(const QImage& background, const QImage& frame, const std::vector<QRect>& frames)
{
    // Brought to page size first because the frame rectangles are in page pixels, while a
    // background may have another width, as the 720 pixels of the sea one.
    QImage page = background.scaled(kPageW, kPageH, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&page);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const QRect& r : frames)
        p.drawImage(r, frame);
    // Painting must have ended before the page is read for scaling.
    p.end();
    // 160 x 120 has the 4:3 shape of the page, so nothing is distorted; a frame 180 wide becomes
    // about 37 pixels.
    return page.scaled(160, 120, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// A rounded frame whose inside is a transparent opening.
QImage RoundFrame(int w, int h, int border, qreal radius, const QBrush& brush, QColor edge)
{
    QImage image = Canvas(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath outer, inner;
    // Inset by 1 so that the 2 pixel edge, centred on this outline, stays within the picture.
    outer.addRoundedRect(QRectF(1, 1, w - 2, h - 2), radius, radius);
    inner.addRoundedRect(QRectF(border, border, w - 2 * border, h - 2 * border), radius / 2, radius / 2);
    // Only the ring between the outlines is filled. With 180 x 140 and a border of 12 the opening
    // is 156 x 116.
    p.fillPath(outer.subtracted(inner), brush);
    p.setPen(QPen(edge, 2));
    // The painter has no brush, so these calls only stroke; a brush would fill the opening.
    p.drawPath(outer);
    p.drawPath(inner);
    return image;
}

// A navigation button: a rounded badge with an arrow or a play triangle.
enum class Glyph { Prev, Play, Next };

QImage Badge(int w, int h, Glyph glyph, const QBrush& fill, QColor edge, QColor mark, bool round)
{
    QImage image = Canvas(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The 3 pixel pen reaches 1.5 pixels beyond this box, so an inset of 2 keeps it from being
    // clipped.
    const QRectF box(2, 2, w - 4, h - 4);
    p.setPen(QPen(edge, 3));
    p.setBrush(fill);
    if (round)
        p.drawEllipse(box);
    else
        p.drawRoundedRect(box, 10, 10);
    // The mark scales with the shorter side: a 64 x 52 badge gives s = 13.52, about half the
    // height from top to bottom.
    const qreal cx = w / 2.0, cy = h / 2.0, s = std::min(w, h) * 0.26;
    QPainterPath mark_;
    if (glyph == Glyph::Play) {
        mark_.moveTo(cx - s * 0.7, cy - s);
        mark_.lineTo(cx + s, cy);
        mark_.lineTo(cx - s * 0.7, cy + s);
    } else {
        // Mirrors the double arrow about cx, so both directions share the same points. For Next at
        // 64 x 52 the tips lie near x = 34.7 and 46.9.
        const qreal d = glyph == Glyph::Next ? 1 : -1;
        mark_.moveTo(cx - d * s, cy - s);
        mark_.lineTo(cx + d * s * 0.2, cy);
        mark_.lineTo(cx - d * s, cy + s);
        mark_.closeSubpath();
        mark_.moveTo(cx - d * s * 0.1, cy - s);
        mark_.lineTo(cx + d * s * 1.1, cy);
        mark_.lineTo(cx - d * s * 0.1, cy + s);
    }
    // Closes the play triangle or the second arrow head; the first head was closed before the path
    // moved on.
    mark_.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(mark);
    p.drawPath(mark_);
    return image;
}

// Writes the three buttons of a template in one style, differing only in their glyph. Gradient
// fills are in badge pixels, so they must be laid out for the same w and h.
bool Buttons(const QString& folder, int w, int h, const QBrush& fill, QColor edge, QColor mark, bool round)
{
    return Save(Badge(w, h, Glyph::Prev, fill, edge, mark, round), folder, "prev.png") &&
           Save(Badge(w, h, Glyph::Play, fill, edge, mark, round), folder, "play.png") &&
           Save(Badge(w, h, Glyph::Next, fill, edge, mark, round), folder, "next.png");
}

// ---------------------------------------------------------------- cartoon grass

bool CartoonGrass(const QString& folder)
{
    QImage bg = Canvas(kPageW, kPageH);
    QPainter p(&bg);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, kPageH);
    sky.setColorAt(0, QColor(90, 170, 240));
    sky.setColorAt(0.7, QColor(190, 228, 255));
    p.fillRect(bg.rect(), sky);
    QRadialGradient sun(660, 70, 70);
    sun.setColorAt(0, QColor(255, 250, 190));
    sun.setColorAt(0.6, QColor(255, 220, 80));
    // The alpha falls to 0 at the radius of the ellipse drawn below, so the sun has no hard rim.
    sun.setColorAt(1, QColor(255, 220, 80, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sun);
    p.drawEllipse(QPointF(660, 70), 70, 70);
    p.setBrush(QColor(255, 255, 255, 230));
    for (QPointF c : {QPointF(110, 60), QPointF(360, 40), QPointF(520, 90)})
        for (int i = 0; i < 4; ++i)
            p.drawEllipse(c + QPointF(i * 26 - 39, (i % 2) * -12), 30, 22);
    const struct { int base; QColor colour; } hills[] = {{430, QColor(120, 200, 90)},
                                                         {480, QColor(80, 170, 60)}};
    // The order matters: the nearer, lower hill is painted over the farther one.
    for (const auto& hill : hills) {
        QPainterPath path;
        path.moveTo(0, kPageH);
        path.lineTo(0, hill.base);
        // 768 is a multiple of 8, so the last point falls exactly on the right edge. The base also
        // serves as the phase of the sine, which keeps the two crests from running parallel; each
        // swings 30 pixels about its base.
        for (int x = 0; x <= kPageW; x += 8)
            path.lineTo(x, hill.base - 30 * std::sin(x / 120.0 + hill.base));
        path.lineTo(kPageW, kPageH);
        p.setBrush(hill.colour);
        p.drawPath(path);
    }
    // A fixed seed, so that running the tool again draws the same grass. Adding or removing a
    // random() call changes every blade after it.
    std::mt19937 random(7);
    p.setPen(QPen(QColor(40, 120, 30), 2));
    for (int i = 0; i < 260; ++i) {
        // Blades start at y 470 to 575, lean up to 3 pixels to either side and rise 8 to 15.
        const int x = int(random() % kPageW), y = 470 + int(random() % 106);
        p.drawLine(x, y, x + int(random() % 7) - 3, y - 8 - int(random() % 8));
    }
    p.end();

    QLinearGradient wood(0, 0, 180, 140);
    wood.setColorAt(0, QColor(255, 200, 60));
    wood.setColorAt(1, QColor(240, 120, 40));
    const QImage frame = RoundFrame(180, 140, 12, 18, wood, QColor(150, 70, 20));
    // These place the frames in the preview only. The columns step by 210, a gap of 30, and leave
    // 84 pixels free on both sides.
    const std::vector<QRect> frames = {{84, 96, 180, 140},  {294, 96, 180, 140}, {504, 96, 180, 140},
                                       {84, 292, 180, 140}, {294, 292, 180, 140}, {504, 292, 180, 140}};
    return Save(bg, folder, "background.png") && Save(frame, folder, "frame.png") &&
           Save(Preview(bg, frame, frames), folder, "preview.png") &&
           Buttons(folder, 64, 52, QColor(60, 180, 60), QColor(20, 90, 20), Qt::white, true);
}

// ---------------------------------------------------------------- sea1

bool Sea(const QString& folder)
{
    // 720 x 576, stretched to the page when the template is applied.
    QImage bg = Canvas(720, 576);
    // Everything up to p.end() is in the 720 pixel width of this picture, unlike the frame
    // rectangles further down.
    QPainter p(&bg);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 300);
    sky.setColorAt(0, QColor(30, 40, 90));
    sky.setColorAt(1, QColor(250, 150, 90));
    p.fillRect(0, 0, 720, 300, sky);
    QLinearGradient sea(0, 300, 0, 576);
    sea.setColorAt(0, QColor(40, 90, 140));
    sea.setColorAt(1, QColor(10, 30, 60));
    p.fillRect(0, 300, 720, 276, sea);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 210, 120));
    p.drawEllipse(QPointF(360, 300), 56, 56);
    // Painted after the sun, whose centre lies on the horizon at 300, so its lower half shows only
    // faintly through the water.
    p.fillRect(0, 300, 720, 276, QColor(20, 60, 110, 200));
    p.setPen(QPen(QColor(255, 220, 160, 140), 2));
    std::mt19937 random(3);
    for (int i = 0; i < 90; ++i) {
        const int y = 310 + int(random() % 260), x = int(random() % 700);
        // Glints get shorter towards the bottom: the random part is at most 39 * 290 / 300 = 37 at
        // y 310 but 39 * 31 / 300 = 4 at y 569.
        const int len = 10 + int(random() % 40) * (600 - y) / 300;
        p.drawLine(x, y, x + std::max(6, len), y);
    }
    p.end();

    QLinearGradient shell(0, 0, 0, 160);
    shell.setColorAt(0, QColor(250, 250, 255));
    shell.setColorAt(1, QColor(190, 200, 220));
    const QImage frame = RoundFrame(240, 160, 10, 6, shell, QColor(90, 100, 130));
    const std::vector<QRect> frames = {{112, 84, 240, 160}, {416, 84, 240, 160},
                                       {112, 296, 240, 160}, {416, 296, 240, 160}};
    // JPEG stores no alpha channel, so the picture is first turned into an opaque format.
    return bg.convertToFormat(QImage::Format_RGB32).save(folder + "/midbackgnd.jpg", "JPG", 90) &&
           Save(frame, folder, "frame.png") && Save(Preview(bg, frame, frames), folder, "preview.png") &&
           Buttons(folder, 56, 48, QColor(255, 255, 255, 150), QColor(255, 255, 255), QColor(20, 50, 90),
                   false);
}

// ---------------------------------------------------------------- film strip

bool FilmStrip(const QString& folder)
{
    QImage bg = Canvas(kPageW, kPageH);
    QPainter p(&bg);
    p.setRenderHint(QPainter::Antialiasing);
    // The radius of about 538 exceeds the 480 from centre to corner, so even the corners stay a
    // little lighter than the last colour.
    QRadialGradient stage(kPageW / 2.0, kPageH / 2.0, kPageW * 0.7);
    stage.setColorAt(0, QColor(90, 20, 30));
    stage.setColorAt(1, QColor(15, 5, 10));
    p.fillRect(bg.rect(), stage);
    p.setPen(Qt::NoPen);
    // Sixteen folds of 48 fill the 768 pixels exactly. Gradient coordinates are those of the
    // picture, so each fold needs its own.
    for (int x = 0; x < kPageW; x += 48) {
        QLinearGradient fold(x, 0, x + 48, 0);
        fold.setColorAt(0, QColor(0, 0, 0, 90));
        fold.setColorAt(0.5, QColor(255, 255, 255, 18));
        fold.setColorAt(1, QColor(0, 0, 0, 90));
        p.fillRect(x, 0, 48, kPageH, fold);
    }
    // The dark band runs from 150 to 370 and shows 20 pixels above and below the frames, which
    // stand at 170 to 350.
    p.fillRect(0, 150, kPageW, 220, QColor(10, 10, 10, 200));
    p.end();

    QImage frame = Canvas(208, 180);
    QPainter f(&frame);
    f.setRenderHint(QPainter::Antialiasing);
    // window collects the opening and all the film holes, so that one subtraction cuts them out of
    // the strip together.
    QPainterPath strip, window;
    strip.addRect(0, 0, 208, 180);
    window.addRoundedRect(QRectF(10, 24, 188, 132), 6, 6);
    // Nine holes per row, at x 8, 30 and so on to 184, the last ending at 196. The rows lie at 6
    // to 18 and 162 to 174, clear of the opening at 24 to 156.
    for (int x = 8; x < 200; x += 22) {
        window.addRoundedRect(QRectF(x, 6, 12, 12), 3, 3);
        window.addRoundedRect(QRectF(x, 162, 12, 12), 3, 3);
    }
    f.fillPath(strip.subtracted(window), QColor(20, 20, 20));
    f.setPen(QPen(QColor(200, 170, 90), 2));
    f.drawRoundedRect(QRectF(10, 24, 188, 132), 6, 6);
    f.end();

    const std::vector<QRect> frames = {{48, 170, 208, 180}, {280, 170, 208, 180}, {512, 170, 208, 180}};
    // As tall as the 56 pixel buttons it fills; change both together.
    QLinearGradient gold(0, 0, 0, 56);
    gold.setColorAt(0, QColor(255, 230, 140));
    gold.setColorAt(1, QColor(190, 140, 40));
    return Save(bg, folder, "background.png") && Save(frame, folder, "frame.png") &&
           Save(Preview(bg, frame, frames), folder, "preview.png") &&
           Buttons(folder, 72, 56, gold, QColor(90, 60, 10), QColor(60, 20, 10), false);
}

} // namespace

// Exits with 2 when the folder argument is missing, 1 when a folder or picture could not be made
// and 0 when all templates are written.
int main(int argc, char** argv)
{
    // Has to be set before the application object is created, which picks the platform then;
    // offscreen lets a build machine without a display run this.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: MakeTemplates <templates folder>\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    const struct { const char* folder; std::function<bool(const QString&)> draw; } templates[] = {
        {"Cartoon/cartoon grass", CartoonGrass},
        {"Landscape/sea1", Sea},
        {"Classic/film strip", FilmStrip},
    };
    for (const auto& t : templates) {
        const QString folder = root + "/" + t.folder;
        // mkpath also makes the parent folders and succeeds when the folder exists. The first
        // failure stops the run, leaving the pictures written so far in place.
        if (!QDir().mkpath(folder) || !t.draw(folder))
            return 1;
    }
    return 0;
}
