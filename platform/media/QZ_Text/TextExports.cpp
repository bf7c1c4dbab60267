// The QZ_Text export; no exception leaves it.
#include "QZ_Text.h"

#include "DibImageData.h"
#include "ExportGuard.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cmath>

namespace {

QString FieldText(const char16_t* field, size_t capacity)
{
    size_t n = 0;
    // The capacity check comes first, so a field filled to its end without a zero is not read
    // beyond it.
    while (n < capacity && field[n])
        ++n;
    return QString::fromUtf16(field, qsizetype(n));
}

QFont RequestFont(const TextRenderRequest& r)
{
    QFont font;
    QString face = FieldText(r.faceName, 128);
    if (!face.isEmpty())
        font.setFamily(face);
    int points = r.pointSize > 0 ? r.pointSize : 12;
    // Fixed at 96 pixels per inch, so the size does not depend on the screen: 12 points give 12 *
    // 96 / 72 = 16 pixels.
    font.setPixelSize(std::max(1, int(std::lround(points * 96.0 / 72.0))));
    font.setBold(r.style & kTextBold);
    font.setItalic(r.style & kTextItalic);
    font.setUnderline(r.style & kTextUnderline);
    font.setStrikeOut(r.style & kTextStrikeOut);
    return font;
}

} // namespace

QZ_TEXT_API HDIIMAGE GenerateNormalTextEx(const TextRenderRequest* request, int, int, int)
{
    return ExportGuard<HDIIMAGE>(nullptr, [&]() -> HDIIMAGE {
        if (!request)
            return nullptr;
        QString text = FieldText(request->text, 1024);
        // Text of nothing but white space counts as empty, but any other text is drawn with its
        // outer spaces kept.
        if (text.trimmed().isEmpty())
            return nullptr;
        QFont font = RequestFont(*request);
        QFontMetrics metrics(font);
        // The huge rectangle leaves the text room to take its natural size; without a wrap flag,
        // lines break just where the text says so.
        QRect box = metrics.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::AlignTop, text);
        const int margin = 2;
        // The margin goes on both sides: a 20 x 10 box gives a 24 x 14 picture.
        QImage image(box.width() + 2 * margin, box.height() + 2 * margin,
                     QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            return nullptr;
        image.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is converted below.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::TextAntialiasing);
            painter.setFont(font);
            COLORREF c = request->color;
            painter.setPen(QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
            // Starts at the margin with the same alignment as the measurement, so the text falls
            // inside the measured box.
            painter.drawText(QRect(margin, margin, box.width(), box.height()),
                             Qt::AlignLeft | Qt::AlignTop, text);
        }
        // Painting used premultiplied alpha, while picture handles hold straight alpha, hence the
        // conversion. The caller owns the new handle and ends it with DIDestroy.
        return imageproc::CreateFromQImage(image.convertToFormat(QImage::Format_ARGB32));
    });
}
