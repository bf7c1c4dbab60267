// Draws the Default skin shipped with the program: a calm dark look with one
// blue accent. Every picture is written twice, at its own size (name.png)
// and at twice that size (name@2x.png, taken on screens of scale 2), and the
// skin files name the pictures and cut the states from them. Run at build
// time, so changing the look means changing the drawing here. The frame,
// buttons, scroll bars and the first controls are drawn in this file; later
// families live beside it (SkinArt.h).
//
//   MakeDefaultSkin <skin folder>
#include "SkinArt.h"

#include <QDir>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainterPath>
#include <cstdio>

namespace {

using namespace skinart;

// ---- Button: five 24 x 24 faces: normal, hot, down, disabled, focused ----
void Button(const QString& dir)
{
    Picture(dir, "button", 120, 24, [](QPainter& p) {
        const QColor fills[] = {kSurface, kSurfaceHot, kSurfaceDown, kWindow, kSurface};
        const QColor edges[] = {kEdge, kAccent.darker(130), kEdge, QColor(0x3A, 0x3F, 0x47), kAccent};
        for (int i = 0; i < 5; ++i) {
            const QRectF r(i * 24, 0, 24, 24);
            RoundBox(p, r, 4, fills[i], edges[i]);
            if (i != 2 && i != 3) {  // a faint top light
                p.setPen(QPen(QColor(255, 255, 255, 22), 1));
                p.drawLine(QPointF(r.left() + 4, 1.5), QPointF(r.right() - 4, 1.5));
            }
        }
    });
}

// ---- CheckBox and RadioButton: 14 x 14 glyphs, four states each (normal,
// hot, down, disabled); rows: check box checked, unchecked, radio button
// checked, unchecked ----
void CheckGlyphs(const QString& dir)
{
    Picture(dir, "check", 56, 56, [](QPainter& p) {
        const QColor fills[] = {kSurface, kSurfaceHot, kSurfaceDown, kWindow};
        const QColor edges[] = {QColor(0x5A, 0x61, 0x6C), kAccent, kAccent.darker(130), QColor(0x3A, 0x3F, 0x47)};
        const QColor marks[] = {kAccent, kAccent.lighter(115), kAccent.darker(115), QColor(0x55, 0x5A, 0x62)};
        for (int row = 0; row < 4; ++row) {
            const bool radio = row >= 2;
            const bool checked = row % 2 == 0;
            for (int i = 0; i < 4; ++i) {
                const QRectF r(i * 14 + 1, row * 14 + 1, 12, 12);
                p.setPen(QPen(edges[i], 1));
                p.setBrush(fills[i]);
                if (radio)
                    p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
                else
                    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 2.5, 2.5);
                if (!checked)
                    continue;
                if (radio) {
                    p.setPen(Qt::NoPen);
                    p.setBrush(marks[i]);
                    p.drawEllipse(r.center(), 3, 3);
                } else {
                    QPainterPath tick;
                    tick.moveTo(r.left() + 2.5, r.top() + 6.5);
                    tick.lineTo(r.left() + 5, r.top() + 9);
                    tick.lineTo(r.left() + 9.5, r.top() + 3);
                    p.setPen(QPen(marks[i], 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                    p.setBrush(Qt::NoBrush);
                    p.drawPath(tick);
                }
            }
        }
    });
}

// ---- ScrollBar: 16 x 16 cells ----
// row 0 tracks (horizontal, vertical); row 1 arrow buttons normal, hot,
// down, disabled; row 2 thumbs normal, hot, down; rows 3 to 6 arrow glyphs
// left, right, up, down (normal, hot, down, disabled); rows 7 and 8 grips.
void ScrollBar(const QString& dir)
{
    Picture(dir, "scrollbar", 64, 144, [](QPainter& p) {
        p.fillRect(QRectF(0, 0, 32, 16), kWindow.darker(115));
        const QColor buttons[] = {kWindow.darker(115), kSurfaceHot, kSurfaceDown, kWindow.darker(115)};
        for (int i = 0; i < 4; ++i)
            p.fillRect(QRectF(i * 16, 16, 16, 16), buttons[i]);
        const QColor thumbs[] = {QColor(0x5A, 0x61, 0x6C), QColor(0x70, 0x78, 0x84), kAccent};
        for (int i = 0; i < 3; ++i)
            RoundBox(p, QRectF(i * 16 + 3, 32 + 3, 10, 10), 4, thumbs[i], QColor());
        const QColor glyphs[] = {kTextDim, kText, kAccent, QColor(0x55, 0x5A, 0x62)};
        for (int d = 0; d < 4; ++d)
            for (int i = 0; i < 4; ++i)
                Arrow(p, QPointF(i * 16, 48 + d * 16), d, glyphs[i]);
        for (int i = 0; i < 3; ++i) {
            p.setPen(QPen(QColor(255, 255, 255, i == 2 ? 140 : 70), 1));
            for (int k = -2; k <= 2; k += 2) {
                p.drawLine(QPointF(i * 16 + 8 + k + 0.5, 112 + 5), QPointF(i * 16 + 8 + k + 0.5, 112 + 11));
                p.drawLine(QPointF(i * 16 + 5, 128 + 8 + k + 0.5), QPointF(i * 16 + 11, 128 + 8 + k + 0.5));
            }
        }
    });
}

// ---- SizeGrid: box background (normal, hot) and the grip glyph ----
void SizeGrid(const QString& dir)
{
    Picture(dir, "sizegrid", 48, 16, [](QPainter& p) {
        p.fillRect(QRectF(0, 0, 16, 16), kWindow.darker(115));
        p.fillRect(QRectF(16, 0, 16, 16), kSurfaceHot);
        p.setPen(Qt::NoPen);
        p.setBrush(kTextDim);
        for (int row = 0; row < 3; ++row)
            for (int col = 2 - row; col < 3; ++col)
                p.drawEllipse(QPointF(32 + 5 + col * 4, 5 + row * 4), 1.1, 1.1);
    });
}

// ---- Hint: a rounded box, nine-sliced ----
void Hint(const QString& dir)
{
    Picture(dir, "hint", 16, 16, [](QPainter& p) {
        RoundBox(p, QRectF(0, 0, 16, 16), 4, QColor(0x1E, 0x21, 0x26), QColor(0x4A, 0x51, 0x5C));
    });
}

// ---- ProgressBar: empty track and filled bar, 24 x 12 each ----
void Progress(const QString& dir)
{
    Picture(dir, "progress", 48, 12, [](QPainter& p) {
        RoundBox(p, QRectF(0, 0, 24, 12), 4, kWindow.darker(120), kEdge);
        QLinearGradient g(0, 0, 0, 12);
        g.setColorAt(0, kAccent.lighter(115));
        g.setColorAt(1, kAccent.darker(110));
        p.setPen(QPen(kAccent.darker(140), 1));
        p.setBrush(g);
        p.drawRoundedRect(QRectF(24.5, 0.5, 23, 11), 4, 4);
    });
}

// ---- SkinForm: frame (inactive, active: the form asks for the hot state
// while its caption is active) and caption buttons ----
constexpr int kFrameW = kFormFrame, kFrameH = kFormFrame, kCaption = kFormCaption, kBorder = kFormBorder;

void Form(const QString& dir)
{
    FormFramePicture(dir, "form", kBorder, kCaption, kFrameW, kFrameH);
    // Caption buttons, 28 x 20: system icon, restore, minimise, maximise,
    // close; each normal, hot, down.
    Picture(dir, "captionbuttons", 84, 100, [](QPainter& p) {
        for (int b = 0; b < 5; ++b) {
            for (int s = 0; s < 3; ++s) {
                const QRectF r(s * 28, b * 20, 28, 20);
                if (s > 0)
                    RoundBox(p, r.adjusted(1, 1, -1, -1), 3,
                             b == 4 ? (s == 1 ? kClose : kClose.darker(130)) : (s == 1 ? kSurfaceHot : kSurfaceDown),
                             QColor());
                p.setPen(QPen(s == 0 ? kTextDim : kText, 1.4, Qt::SolidLine, Qt::RoundCap));
                p.setBrush(Qt::NoBrush);
                const QPointF c = r.center();
                switch (b) {
                case 0:
                    p.setPen(Qt::NoPen);
                    p.setBrush(kAccent);
                    p.drawRoundedRect(QRectF(c.x() - 6, c.y() - 6, 12, 12), 3, 3);
                    p.setBrush(kText);
                    p.drawEllipse(c, 2.5, 2.5);
                    break;
                case 1:
                    p.drawRect(QRectF(c.x() - 4, c.y() - 2, 7, 6));
                    p.drawLine(QPointF(c.x() - 2, c.y() - 4), QPointF(c.x() + 5, c.y() - 4));
                    p.drawLine(QPointF(c.x() + 5, c.y() - 4), QPointF(c.x() + 5, c.y() + 2));
                    break;
                case 2:
                    p.drawLine(QPointF(c.x() - 5, c.y() + 3), QPointF(c.x() + 5, c.y() + 3));
                    break;
                case 3:
                    p.drawRect(QRectF(c.x() - 5, c.y() - 4, 10, 8));
                    break;
                case 4:
                    p.drawLine(QPointF(c.x() - 4, c.y() - 4), QPointF(c.x() + 4, c.y() + 4));
                    p.drawLine(QPointF(c.x() + 4, c.y() - 4), QPointF(c.x() - 4, c.y() + 4));
                    break;
                }
            }
        }
    });
}

void SkinFiles(const QString& dir)
{
    const QString& font = kFont;
    QString controls = "<Skin>\n";
    // The face stretches over any button size (skin buttons centre faces
    // that do not say so).
    // A disabled button (the fourth state) says so with dimmed text.
    const QString buttonMargins = "<Margins Left=\"6\" Right=\"6\" Top=\"6\" Bottom=\"6\"/>";
    QString dimFont = font;
    dimFont.replace("$EEE9E6", "$7A746E");
    controls += "  <Item name=\"Button\">\n    <Graphic Name=\"button.png\"/>\n"
                "    <Part TransparentMode=\"Alpha\" FillMode=\"Stretch\">\n" +
                States(0, 0, 24, 24, 3, buttonMargins + font) + States(72, 0, 24, 24, 1, buttonMargins + dimFont) +
                States(96, 0, 24, 24, 1, buttonMargins + font) + "    </Part>\n  </Item>\n";
    QString sb = "  <Item name=\"ScrollBar\">\n    <Graphic Name=\"scrollbar.png\"/>\n";
    const QString m4 = "<Margins Left=\"4\" Right=\"4\" Top=\"4\" Bottom=\"4\"/>";
    sb += ScrollPart(0, "", States(0, 16, 16, 16, 4));
    sb += ScrollPart(1, "TransparentMode=\"Alpha\"", States(0, 32, 16, 16, 3, m4));
    sb += ScrollPart(2, "", States(0, 16, 16, 16, 4));
    sb += ScrollPart(3, "", States(0, 0, 16, 16, 1));
    sb += ScrollPart(4, "TransparentMode=\"Alpha\"", States(0, 48, 16, 16, 4));
    sb += ScrollPart(5, "TransparentMode=\"Alpha\"", States(0, 64, 16, 16, 4));
    sb += ScrollPart(6, "TransparentMode=\"Alpha\"", States(0, 112, 16, 16, 3));
    sb += ScrollPart(7, "", States(0, 16, 16, 16, 4));
    sb += ScrollPart(8, "TransparentMode=\"Alpha\"", States(0, 32, 16, 16, 3, m4));
    sb += ScrollPart(9, "", States(0, 16, 16, 16, 4));
    sb += ScrollPart(10, "", States(16, 0, 16, 16, 1));
    sb += ScrollPart(11, "TransparentMode=\"Alpha\"", States(0, 80, 16, 16, 4));
    sb += ScrollPart(12, "TransparentMode=\"Alpha\"", States(0, 96, 16, 16, 4));
    sb += ScrollPart(13, "TransparentMode=\"Alpha\"", States(0, 128, 16, 16, 3));
    controls += sb + "  </Item>\n";
    controls += "  <Item name=\"SizeGrid\">\n    <Graphic Name=\"sizegrid.png\"/>\n" +
                ScrollPart(0, "", States(0, 0, 16, 16, 2)) +
                ScrollPart(1, "TransparentMode=\"Alpha\"", States(32, 0, 16, 16, 1)) + "  </Item>\n";
    controls += "  <Item name=\"Hint\">\n    <Graphic Name=\"hint.png\"/>\n    <Part TransparentMode=\"Alpha\">\n" +
                States(0, 0, 16, 16, 1, m4 + font) + "    </Part>\n  </Item>\n";
    controls += "  <Item name=\"ProgressBar\">\n    <Graphic Name=\"progress.png\"/>\n"
                "    <Part TransparentMode=\"Alpha\">\n" +
                States(0, 0, 24, 12, 2, "<Margins Left=\"5\" Right=\"5\" Top=\"5\" Bottom=\"5\"/>" + font) +
                "    </Part>\n  </Item>\n";
    for (int kind = 0; kind < 2; ++kind) {
        controls += QString("  <Item name=\"%1\">\n    <Graphic Name=\"check.png\"/>\n")
                        .arg(kind == 0 ? "CheckBox" : "RadioButton");
        for (int id = 0; id < 2; ++id)
            controls += ScrollPart(id, "TransparentMode=\"Alpha\"", States(0, (kind * 2 + id) * 14, 14, 14, 4));
        controls += "  </Item>\n";
    }
    // The video track bar: the progress track, a scroll-bar thumb, and the
    // down and up arrow glyphs as the cut markers.
    controls += "  <Item name=\"VideoTrackBar\">\n";
    controls += "    <Part id=\"0\" X=\"8\" X2=\"8\" Y=\"6\" Height=\"12\" TransparentMode=\"Alpha\">\n"
                "      <Graphic Name=\"progress.png\"/>\n" +
                States(0, 0, 24, 12, 2, "<Margins Left=\"5\" Right=\"5\" Top=\"5\" Bottom=\"5\"/>") +
                "    </Part>\n";
    controls += "    <Part id=\"1\" Y=\"4\" Width=\"16\" Height=\"16\" TransparentMode=\"Alpha\">\n"
                "      <Graphic Name=\"scrollbar.png\"/>\n" + States(0, 32, 16, 16, 3) + "    </Part>\n";
    controls += "    <Part id=\"2\" Y=\"-2\" Width=\"16\" Height=\"16\" TransparentMode=\"Alpha\">\n"
                "      <Graphic Name=\"scrollbar.png\"/>\n" + States(0, 96, 16, 16, 4) + "    </Part>\n";
    controls += "    <Part id=\"3\" Y=\"-2\" Width=\"16\" Height=\"16\" TransparentMode=\"Alpha\">\n"
                "      <Graphic Name=\"scrollbar.png\"/>\n" + States(0, 96, 16, 16, 4) + "    </Part>\n";
    controls += "  </Item>\n";
    controls += "</Skin>\n";
    Text(dir, "Controls.xml", controls);

    QString form = "<Skin>\n  <Item name=\"SkinForm\">\n    <Graphic Name=\"form.png\"/>\n";
    form += FormFramePart(kBorder, kCaption, kFrameW, kFrameH) + FormCaptionPart(40, kCaption);
    const int xs[] = {0, 68, 98, 68, 8};  // distance from the right, by button
    for (int b = 0; b < 5; ++b) {
        const QString pos = b == 0 ? "RelPos=\"0\" X=\"8\" Y=\"5\" Width=\"28\" Height=\"20\""
                                   : QString("RelPos=\"1\" X=\"%1\" Y=\"5\" Width=\"28\" Height=\"20\"").arg(xs[b] + (b == 4 ? 0 : 0));
        form += QString("    <Part id=\"%1\" %2 TransparentMode=\"Alpha\">\n      <Graphic Name=\"captionbuttons.png\"/>\n")
                    .arg(b + 2).arg(pos) +
                States(0, b * 20, 28, 20, 3) + "    </Part>\n";
    }
    form += "  </Item>\n</Skin>\n";
    Text(dir, "SkinForm.xml", form);

    Text(dir, "Pictures.xml",
         "<Skin>\n  <Item name=\"Logo\">\n    <Graphic Name=\"captionbuttons.png\"/>\n"
         "    <Part TransparentMode=\"Alpha\">\n" + States(0, 0, 28, 20, 1) + "    </Part>\n  </Item>\n</Skin>\n");
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakeDefaultSkin <skin folder>\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    Button(dir);
    CheckGlyphs(dir);
    ScrollBar(dir);
    SizeGrid(dir);
    Hint(dir);
    Progress(dir);
    Form(dir);
    SkinFiles(dir);
    SkinFamily::MakeAll(dir);  // the families in files of their own
    return Failed() ? 1 : 0;
}
