/*
 * Turns text into glyph outlines, measures them and fills them into pictures. Measure, Readable
 * and Render all build the path through MakeFont and Outline and round its box up alike, so a box
 * sized by Measure is drawn unstretched. Readable draws nothing: it picks the words a box can
 * hold, and its result can be passed to Render as the text. No state is kept between calls.
 */
#include "TextRender.h"

#include "Picture.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>
#include <vector>

namespace textrender {

namespace {

QFont MakeFont(const std::u16string& fontName, float size, DWORD style)
{
    QFont font(QString::fromStdU16String(fontName));
    // Sizes beyond any page are held to one that still draws quickly.
    font.setPixelSize(int(std::lround(std::clamp(size, 1.0f, 2048.0f))));
    font.setBold(style & kBold);
    font.setItalic(style & kItalic);
    font.setUnderline(style & kUnderline);
    font.setStrikeOut(style & kStrikeout);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

// The outline of the text with its box's top-left corner at (0, 0), and the
// size of that box: the advance and line height, widened to hold any ink that
// reaches beyond them (italic overhang).
QPainterPath Outline(const QFont& font, const QString& text, QSizeF* box)
{
    QFontMetricsF metrics(font);
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    if (text.isEmpty()) {
        *box = QSizeF(0, 0);
        return path;
    }
    // addText takes the baseline, so the ascent puts the top of the line at y = 0.
    path.addText(QPointF(0, metrics.ascent()), font, text);
    const QRectF ink = path.boundingRect();
    const double shift = ink.left() < 0 ? -ink.left() : 0;
    if (shift > 0)
        path.translate(shift, 0);
    // ink was taken before the move, so the shift is added here: an advance of 100 with ink from
    // -4 to 103 gives 103 + 4 = 107.
    const double width = std::max(metrics.horizontalAdvance(text), ink.right()) + shift;
    const double height = std::max(metrics.height(), ink.bottom());
    *box = QSizeF(width, height);
    return path;
}

} // namespace

TextSize Measure(const std::u16string& fontName, float size, DWORD style, const std::u16string& text)
{
    QSizeF box;
    Outline(MakeFont(fontName, size, style), QString::fromStdU16String(text), &box);
    return TextSize{int(std::ceil(box.width())), int(std::ceil(box.height()))};
}

int ReadableWidth(int naturalWidth)
{
    // Rounds up: 101 gives 404 / 5 = 80.8, hence 81. The product is taken in 64 bits because four
    // times a large int would overflow.
    const long long n = (long long)std::max(naturalWidth, 0) * kReadableNumerator;
    return int((n + kReadableDenominator - 1) / kReadableDenominator);
}

std::u16string Readable(const std::u16string& fontName, float size, DWORD style, const std::u16string& text,
                        int boxWidth)
{
    const QFont font = MakeFont(fontName, size, style);
    auto fits = [&](const QString& words) {
        QSizeF box;
        Outline(font, words, &box);
        // A box of 160 takes a natural width up to 200; 201 already needs 161.
        return ReadableWidth(int(std::ceil(box.width()))) <= boxWidth;
    };
    const QString whole = QString::fromStdU16String(text);
    if (whole.isEmpty() || fits(whole))
        return text;
    // Cut between whole characters (a letter with its accents, a pair of
    // surrogates), the most that still fits.
    std::vector<qsizetype> cuts;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, whole);
    for (qsizetype at = characters.toNextBoundary(); at > 0 && at < whole.size(); at = characters.toNextBoundary())
        cuts.push_back(at);
    const QString ellipsis(QChar(0x2026));
    auto cutAt = [&](size_t n) {
        QString words = whole.left(cuts[n]);
        while (!words.isEmpty() && words.back().isSpace())
            words.chop(1);
        return words + ellipsis;
    };
    // The bisection relies on longer cuts being wider. With five cuts of which the first three
    // fit, low and high go 0-5, 3-5, 3-4, 3-3, and cutAt(2) is the answer.
    size_t low = 0, high = cuts.size();  // cutAt(k) fits for k < low; none from high on
    while (low < high) {
        const size_t middle = (low + high) / 2;
        if (fits(cutAt(middle)))
            low = middle + 1;
        else
            high = middle;
    }
    // When no cut fits, or the text is a single character, the ellipsis alone is returned, even in
    // a box too narrow for it.
    return (low == 0 ? ellipsis : cutAt(low - 1)).toStdU16String();
}

void Render(QImage& target, const std::u16string& text, const std::u16string& fontName, DWORD style,
            float size, COLORREF colour, int boxWidth, int boxHeight)
{
    QSizeF measured;
    QPainterPath path = Outline(MakeFont(fontName, size, style), QString::fromStdU16String(text), &measured);
    const TextSize whole{int(std::ceil(measured.width())), int(std::ceil(measured.height()))};
    QImage picture = pagepix::Blank(boxWidth, boxHeight);
    if (!picture.isNull() && !path.isEmpty()) {
        if (boxWidth != whole.width || boxHeight != whole.height) {
            QTransform stretch;
            // A natural 200 x 40 in a box of 160 x 40 is scaled by 0.8 and 1. The small addend
            // keeps the divisors above 0.
            stretch.scale(boxWidth / (whole.width + 0.000001), boxHeight / (whole.height + 0.000001));
            path = stretch.map(path);
            path.setFillRule(Qt::WindingFill);
        }
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.fillPath(path, QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour), 255));
    }
    target = picture;
}

} // namespace textrender
