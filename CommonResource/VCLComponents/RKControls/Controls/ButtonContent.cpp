/*
 * Sizes a button's glyph and caption, has CalcButtonLayout place them, and paints them there. The
 * size from ButtonGlyphSize goes into PlaceButtonContent, whose result DrawButtonContent takes.
 * Measuring and drawing share the same text flags, so a caption breaks and aligns as it was
 * measured.
 */
#include "ButtonContent.h"

#include "SkinDraw.h"
#include "SkinRoutines.h"

#include <QPainter>
#include <algorithm>

QSize ButtonGlyphSize(const QImage& glyph, TSkinItemPart* glyphPart)
{
    // A picture of 32 pixels at a device pixel ratio of 2 counts as 16, since layout works in
    // logical units.
    if (!glyph.isNull())
        return glyph.deviceIndependentSize().toSize();
    if (glyphPart && glyphPart->HasStates())
        return glyphPart->States[0]->GetRect().size();
    return {0, 0};
}

ButtonContent PlaceButtonContent(const QFontMetrics& metrics, QSize button, const QString& text, QSize glyphSize,
                                 const ButtonContentStyle& s)
{
    ButtonContent c;
    const int h[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
    const int v[] = {Qt::AlignTop, Qt::AlignBottom, Qt::AlignVCenter};
    // Values out of range are clamped into the tables: an alignment of 7 becomes 2, centre.
    c.textFlags = h[std::clamp(s.alignment, 0, 2)] | v[std::clamp(s.verticalAlignment, 0, 2)] | Qt::TextExpandTabs |
                  (s.hidePrefix ? Qt::TextHideMnemonic : Qt::TextShowMnemonic) |
                  (s.wordWrap ? Qt::TextWordWrap : 0);
    c.glyphSize = glyphSize;
    if (!text.isEmpty()) {
        QRect room(QPoint(0, 0), button);
        // A wrapped caption gets only the room beside the glyph: a button 100 wide with a glyph of
        // 16 and spacing 4 leaves 80.
        if (s.wordWrap && (s.layout == 0 || s.layout == 1) && glyphSize.width() > 0)
            room.setWidth(room.width() - glyphSize.width() - s.spacing);
        if (s.wordWrap && (s.layout == 2 || s.layout == 3) && glyphSize.height() > 0)
            room.setHeight(room.height() - glyphSize.height() - s.spacing);
        // Without wrapping, the empty rectangle sets no limit and the caption gets its natural
        // size.
        c.textSize = metrics.boundingRect(s.wordWrap ? room : QRect(), c.textFlags, text).size();
    }
    // Spacing counts only between two things; a lone glyph or caption passes 0.
    const bool both = !text.isEmpty() && glyphSize.width() > 0 && glyphSize.height() > 0;
    ButtonLayoutResult r;
    CalcButtonLayout(s.layout, s.alignment, s.verticalAlignment, button.width(), button.height(), glyphSize.width(),
                     glyphSize.height(), c.textSize.width(), c.textSize.height(), s.downShift, s.margin,
                     both ? s.spacing : 0, r);
    c.text = QPoint(r.TextX, r.TextY);
    c.glyph = QPoint(r.GlyphX, r.GlyphY);
    return c;
}

void DrawButtonContent(QPainter& p, const ButtonContent& at, const QString& text, const QColor& color,
                       const QImage& glyph, TSkinItemState* glyphState, int glyphFrame, bool enabled)
{
    // A picture wins over the skin's glyph state, which is drawn in the frame given, whether
    // enabled or not.
    if (!glyph.isNull()) {
        if (enabled)
            p.drawImage(at.glyph, glyph);
        else
            DrawGraphicGrayed(p, glyph, QRect(at.glyph, LogicalSize(glyph)));
    } else if (glyphState) {
        glyphState->DrawAt(p, at.glyph.x(), at.glyph.y(), glyphFrame);
    }
    if (!text.isEmpty()) {
        p.setPen(color);
        p.drawText(QRect(at.text, at.textSize), at.textFlags, text);
    }
}
