// The bevel of a windowed control: an outer and an inner cut of Width
// pixels each on the chosen edges, round the control and outside its
// border. A lowered cut is dark above and left and light below and right, a
// raised one the other way round; a flat bevel (or any bevel without Ctl3D)
// is one colour all round; a space takes room only.
#pragma once
#include <QObject>
#include <QRect>

class QPainter;

namespace vcl {

class TBevel {
    Q_GADGET
public:
    enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
    Q_ENUM(TBevelCut)
    enum TBevelKind { bkNone, bkTile, bkSoft, bkFlat };
    Q_ENUM(TBevelKind)
    enum TBevelEdge { beLeft = 1, beTop = 2, beRight = 4, beBottom = 8 };
    Q_DECLARE_FLAGS(TBevelEdges, TBevelEdge)
    Q_FLAG(TBevelEdges)

    TBevelEdges Edges = TBevelEdges(beLeft | beTop | beRight | beBottom);
    TBevelCut Inner = bvRaised;
    TBevelCut Outer = bvLowered;
    TBevelKind Kind = bkNone;
    int Width = 1;

    // What the bevel leaves of the control's rectangle (all of it with bkNone).
    QRect InnerRect(const QRect& bounds) const;
    void Paint(QPainter& p, const QRect& bounds, bool ctl3D) const;
};

} // namespace vcl

Q_DECLARE_OPERATORS_FOR_FLAGS(vcl::TBevel::TBevelEdges)
