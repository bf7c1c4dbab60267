// The system's message-box icons (information, question, warning, error),
// drawn as shapes for the pixel ratio they are shown at, so that they are
// sharp at every scale; the style's own are small pictures, blurred when
// they are enlarged.
#pragma once
#include <QMessageBox>
#include <QPixmap>

namespace vcl {

// The icon of kind at size x size logical pixels for a screen of ratio dpr
// (a null pixmap for QMessageBox::NoIcon).
QPixmap MessageBoxIcon(QMessageBox::Icon kind, int size, qreal dpr);

// Gives box the icon of kind (QMessageBox::icon() tells which), drawn for
// the box's screen at the style's icon size.
void SetMessageBoxIcon(QMessageBox& box, QMessageBox::Icon kind);

} // namespace vcl
