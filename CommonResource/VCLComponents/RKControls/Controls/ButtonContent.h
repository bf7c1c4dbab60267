// Where a button's glyph and caption go, shared by the push button and the
// skin button: the caption measured with the button's text flags, the glyph
// size from a picture or the glyph part's first state, and the skin's
// button layout between them.
#pragma once
#include "SkinModel.h"

#include <QFontMetrics>
#include <QImage>
#include <QString>

struct ButtonContentStyle {
    int layout = 0;             // glyph left, right, top, bottom
    int alignment = 2;          // left, right, centre
    int verticalAlignment = 2;  // top, bottom, centre
    int margin = 4;
    int spacing = 4;
    int downShift = 0;
    bool wordWrap = false;
    bool hidePrefix = false;
};

struct ButtonContent {
    QPoint text, glyph;
    QSize textSize{0, 0}, glyphSize{0, 0};
    int textFlags = 0;
};

// The glyph's size: the picture's, else state 0 of the glyph part's, else 0 x 0.
QSize ButtonGlyphSize(const QImage& glyph, TSkinItemPart* glyphPart);
ButtonContent PlaceButtonContent(const QFontMetrics& metrics, QSize button, const QString& text, QSize glyphSize,
                                 const ButtonContentStyle& style);
// Draws the glyph picture (greyed when disabled) or the glyph state, then
// the caption in `color`.
void DrawButtonContent(QPainter& p, const ButtonContent& at, const QString& text, const QColor& color,
                       const QImage& glyph, TSkinItemState* glyphState, int glyphFrame, bool enabled);
