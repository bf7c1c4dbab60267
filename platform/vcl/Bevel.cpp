/*
 * Works out how much room a control's bevel takes and paints it there. InnerRect and Paint shrink
 * the rectangle by the same rule, so the control's content must be laid out in what InnerRect
 * leaves or the painted strips would cover it.
 */
#include "Bevel.h"

#include "Graphics.h"

#include <QPainter>

namespace vcl {

QRect TBevel::InnerRect(const QRect& bounds) const
{
    if (Kind == bkNone)
        return bounds;
    // With the defaults for Inner, Outer and Width but another Kind than bkNone, edge is 1 + 1 =
    // 2, so a 100 by 20 rectangle leaves 96 by 16.
    const int edge = (Inner != bvNone ? Width : 0) + (Outer != bvNone ? Width : 0);
    return bounds.adjusted(Edges & beLeft ? edge : 0, Edges & beTop ? edge : 0, Edges & beRight ? -edge : 0,
                           Edges & beBottom ? -edge : 0);
}

void TBevel::Paint(QPainter& p, const QRect& bounds, bool ctl3D) const
{
    if (Kind == bkNone)
        return;
    QRect r = bounds;
    auto cut = [&](TBevelCut c, bool outer) {
        if (c == bvNone)
            return;
        if (c != bvSpace) {
            TColor topLeft, bottomRight;
            if (Kind == bkFlat || !ctl3D) {
                topLeft = bottomRight = ctl3D ? (outer ? clBtnShadow : clBtnFace) : (outer ? clWindowFrame : clWindow);
            } else if (c == bvLowered) {
                topLeft = outer ? clBtnShadow : cl3DDkShadow;
                bottomRight = outer ? clBtnHighlight : cl3DLight;
            } else {
                topLeft = outer ? cl3DLight : clBtnHighlight;
                bottomRight = outer ? cl3DDkShadow : clBtnShadow;
            }
            if (Edges & beLeft)
                p.fillRect(QRect(r.left(), r.top(), Width, r.height()), ToQColor(topLeft));
            if (Edges & beTop)
                p.fillRect(QRect(r.left(), r.top(), r.width(), Width), ToQColor(topLeft));
            // QRect's right() is left + width - 1, hence the + 1: in a rectangle 100 wide from 0,
            // a strip of Width 2 starts at 98. Painted after the top, it takes the top right
            // corner.
            if (Edges & beRight)
                p.fillRect(QRect(r.right() + 1 - Width, r.top(), Width, r.height()), ToQColor(bottomRight));
            if (Edges & beBottom)
                p.fillRect(QRect(r.left(), r.bottom() + 1 - Width, r.width(), Width), ToQColor(bottomRight));
        }
        // Runs for bvSpace too, so the inner cut starts inside the room the outer one took.
        r.adjust(Edges & beLeft ? Width : 0, Edges & beTop ? Width : 0, Edges & beRight ? -Width : 0,
                 Edges & beBottom ? -Width : 0);
    };
    cut(Outer, true);
    cut(Inner, false);
}

} // namespace vcl
