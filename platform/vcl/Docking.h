// Docking as the class library does it, inside the program: a control with
// DragKind dkDock is dragged by the mouse (the drag of Dragging.cpp) onto a
// dock site (a windowed control with DockSite on) and docks there, as its
// child; dragged off every site it floats in a window of its own
// (TCustomDockForm), whose caption drags it on to another site.
//
// A site with UseDockManager lays its clients out with its dock manager
// (TDockTree): the first takes the whole area its aligned children leave,
// each later one half the zone of the client it was dropped onto, on the
// side it was dropped nearest to; a client that leaves gives its zone back.
// A site without one keeps a client where it was dropped, at its size.
#pragma once
#include "Forms.h"

#include <QPointer>
#include <QRect>

#include <memory>

namespace vcl {

class TDockTree {
public:
    explicit TDockTree(TWinControl* site);
    ~TDockTree();
    TDockTree(const TDockTree&) = delete;
    TDockTree& operator=(const TDockTree&) = delete;

    // Makes control a child of the site beside dropOn (null: the whole
    // tree) on its side align (alNone or alClient: on its right).
    void InsertControl(TControl* control, TAlign align, TControl* dropOn);
    void RemoveControl(TControl* control);
    // Lays the clients out over the area the site's aligned children leave.
    void ResetBounds();
    // The client whose zone holds a point of the site's client area (the
    // nearest zone for a point outside every zone); null without clients.
    TControl* ControlAt(POINT clientPoint) const;
    // The zone of a client (site client coordinates; empty when it has none).
    QRect ZoneRect(const TControl* control) const;
    // Where a client dropped at a point of the site's client area goes:
    // onto which client, on which side, and the rectangle it then takes
    // (site client coordinates).
    QRect DropRect(POINT clientPoint, TControl*& dropOn, TAlign& align) const;

private:
    struct Zone;
    QRect Area() const;
    Zone* Find(Zone* zone, const TControl* control) const;
    void Layout(Zone* zone, const QRect& rect);
    TWinControl* site_;
    std::unique_ptr<Zone> root_;
};

// The window a control floats in once it is dragged off every dock site: a
// tool window whose client area the control fills and whose caption is the
// control's. Dragging its caption drags the control (onto a site it docks
// there, elsewhere the window moves); the window goes once the control
// leaves it.
class TCustomDockForm : public TCustomForm {
    Q_OBJECT
public:
    explicit TCustomDockForm(TComponent* owner = nullptr);
    ~TCustomDockForm() override;
    // Places the window so that its client area is rect (screen).
    void PlaceClientArea(const RECT& rect);

protected:
    void WndProc(Message& m) override;
    void childEvent(QChildEvent* e) override;

private:
    void DockClient(Message& m);
    void UnDockClient(Message& m);
    int textHook_ = 0;
    bool hadClient_ = false;
};

// The floating window a control is docked in, when it is.
TCustomDockForm* FloatingHost(const TControl* control);

} // namespace vcl
