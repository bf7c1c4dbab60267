/*
 * Moves controls between dock sites and floating windows, and lays out a site's clients as a tree
 * of halved zones. A move has two steps: DoUnDock asks the old site and takes the control off its
 * books, then CM_DOCKCLIENT makes the new site reparent and record it. The site's dockClients_ and
 * the control's hostDockSite_ describe the same link from both ends and change together in
 * AddDockClient and RemoveDockClient. With a dock manager, TDockTree sets the clients' bounds;
 * PositionDockRect uses the same tree to preview a drop. A floating window takes one client and
 * deletes itself after that client has been moved out.
 */
#include "Docking.h"

#include <QChildEvent>

#include <algorithm>

namespace vcl {

// ---- a control docking ----------------------------------------------------------------

TCustomDockForm* FloatingHost(const TControl* control)
{
    return control ? dynamic_cast<TCustomDockForm*>(control->HostDockSite()) : nullptr;
}

bool TControl::Floating() const
{
    return FloatingHost(this) != nullptr;
}

bool TControl::ManualDock(TWinControl* site, TControl* dropOnControl, TAlign align)
{
    if (!site || !site->DockSite())
        return false;
    if (site == hostDockSite_ && dropOnControl == this)
        return true;  // onto its own place: nothing moves
    // The old site lets go first: its CM_UNDOCKCLIENT handling clears hostDockSite_. A refusal
    // ends the move with the control still docked where it was.
    if (hostDockSite_ && !hostDockSite_->DoUnDock(site, this))
        return false;
    const QPoint at = site->mapToGlobal(site->rect().center());
    site->DockDrop(this, POINT{at.x(), at.y()}, FromQRect(QRect(mapToGlobal(QPoint(0, 0)), size())),
                   dropOnControl, align);
    // DockDrop returns nothing, so the link tells the outcome: AddDockClient sets it only when the
    // site accepted the control.
    return hostDockSite_ == site;
}

bool TControl::ManualFloat(const RECT& screenRect)
{
    // The window stays above the form the control came from.
    QWidget* top = window();
    TCustomForm* from = top != this ? TCustomForm::FromWidget(top) : nullptr;
    // A control that already floats sits in a window that deletes itself once the control has
    // left, so the new window gets that window's owner instead.
    if (auto* floating = dynamic_cast<TCustomDockForm*>(from))
        from = floating->OwnerWindow();
    if (hostDockSite_ && !hostDockSite_->DoUnDock(nullptr, this))
        return false;
    auto* form = new TCustomDockForm;
    form->SetOwnerWindow(from);
    const TDockDrop drop{POINT{screenRect.left, screenRect.top}, screenRect, nullptr, vcl::alClient};
    // The handler takes the control from wParam alone; the position is applied by PlaceClientArea
    // below.
    form->Perform(CM_DOCKCLIENT, WPARAM(this), LPARAM(&drop));
    form->PlaceClientArea(screenRect);
    form->Show();
    return true;
}

// ---- a dock site -------------------------------------------------------------------------

void TWinControl::SetUseDockManager(bool on)
{
    if (on == useDockManager_)
        return;
    useDockManager_ = on;
    if (!on) {
        dockManager_.reset();
        return;
    }
    // The clients docked so far go into the manager's layout.
    dockManager_ = std::make_unique<TDockTree>(this);
    // With no side and no target, each client splits the whole area and takes the right half. In
    // an area 400 wide, A, B and C in that order end up 100, 100 and 200 wide.
    for (TControl* c : dockClients_)
        dockManager_->InsertControl(c, vcl::alNone, nullptr);
    Realign();
}

void TWinControl::AddDockClient(TControl* client)
{
    // Docking a client again on the same site must not list it twice, since DockClientCount is
    // used to decide whether a floating window is empty.
    if (std::find(dockClients_.begin(), dockClients_.end(), client) == dockClients_.end())
        dockClients_.push_back(client);
    client->hostDockSite_ = this;
}

void TWinControl::RemoveDockClient(TControl* client)
{
    dockClients_.erase(std::remove(dockClients_.begin(), dockClients_.end(), client), dockClients_.end());
    if (dockManager_)
        dockManager_->RemoveControl(client);
    // The link is cleared only while it still points here, so a client that another site has
    // already claimed keeps its new host.
    if (client->hostDockSite_ == this)
        client->hostDockSite_ = nullptr;
}

void TWinControl::GetSiteInfo(TControl* client, RECT& influenceRect, POINT mousePos, bool& canDock)
{
    if (OnGetSiteInfo)
        OnGetSiteInfo(this, client, influenceRect, mousePos, canDock);
}

void TWinControl::PositionDockRect(TControl*, POINT mousePos, RECT& dockRect, TControl*& dropOn, TAlign& align)
{
    if (!dockManager_)
        return;  // the control goes where it was dropped, at its size
    TControl* on = nullptr;
    // The tree works in the site's client coordinates while the caller uses screen coordinates, so
    // the point is converted on the way in and the rectangle on the way out.
    const QRect r = dockManager_->DropRect(ScreenToClient(mousePos), on, align);
    dropOn = on;
    const POINT topLeft = ClientToScreen(POINT{r.left(), r.top()});
    dockRect = Bounds(topLeft.x, topLeft.y, r.width(), r.height());
}

void TWinControl::DockOver(TControl* source, int x, int y, TDragState state, bool& accept)
{
    if (OnDockOver)
        OnDockOver(this, source, x, y, state, accept);
}

bool TWinControl::DoUnDock(TWinControl* newTarget, TControl* client)
{
    bool allow = true;
    if (OnUnDock)
        OnUnDock(this, client, newTarget, allow);
    // A refusal by the event handler short-circuits, so the message is not sent and the client
    // stays listed. A result of 0 from the message means the client may go.
    return allow && Perform(CM_UNDOCKCLIENT, WPARAM(newTarget), LPARAM(client)) == 0;
}

void TWinControl::DockDrop(TControl* source, POINT mousePos, const RECT& dockRect, TControl* dropOn, TAlign align)
{
    // The message carries the address of this local, so a handler may read it only during the
    // Perform call.
    const TDockDrop drop{mousePos, dockRect, dropOn, align};
    if (Perform(CM_DOCKCLIENT, WPARAM(source), LPARAM(&drop)) == 0)
        return;
    if (OnDockDrop) {
        const POINT at = ScreenToClient(mousePos);
        OnDockDrop(this, source, at.x, at.y);
    }
}

// A control comes in: the dock manager lays it out, or it lies where it was
// dropped. Answers 1 when it docked.
void TWinControl::CMDockClient(Message& m)
{
    auto* client = reinterpret_cast<TControl*>(m.wParam);
    const auto* drop = reinterpret_cast<const TDockDrop*>(m.lParam);
    auto* windowed = dynamic_cast<TWinControl*>(client);
    // Refuses a control that contains this site, because making it a child here would close a loop
    // of parents. The check comes before DisableAlign, so that call is always matched by
    // EnableAlign below.
    if (!dockSite_ || !client || client == this || (windowed && windowed->ContainsControl(this))) {
        m.result = 0;
        return;
    }
    DisableAlign();
    // Alignment is cleared so that the manager's bounds hold, and because Area subtracts the space
    // of aligned children: docked clients must not count among them.
    client->SetAlign(vcl::alNone);
    client->SetParent(this);
    if (dockManager_) {
        // A control is never laid out beside itself: it takes a zone of its own.
        TControl* dropOn = drop && drop->dropOn != client ? drop->dropOn : nullptr;
        dockManager_->InsertControl(client, drop ? drop->align : vcl::alNone, dropOn);
    } else if (drop) {
        // Only the top left corner of the dock rectangle is used here; the control keeps its own
        // width and height.
        const POINT at = ScreenToClient(POINT{drop->dockRect.left, drop->dockRect.top});
        client->SetBounds(at.x, at.y, client->Width(), client->Height());
    }
    AddDockClient(client);
    EnableAlign();
    m.result = 1;
}

// A control leaves (lParam; wParam the site it goes to): it is no longer
// docked here. Answers 0: it may go.
void TWinControl::CMUnDockClient(Message& m)
{
    if (auto* client = reinterpret_cast<TControl*>(m.lParam))
        RemoveDockClient(client);
    Realign();
    m.result = 0;
}

// ---- the dock manager --------------------------------------------------------------------

// A leaf holds a client; a split holds two zones side by side (horizontal)
// or one above the other.
struct TDockTree::Zone {
    // Turns null if the control is destroyed while its zone remains, which is why Layout tests it
    // before setting bounds.
    QPointer<TControl> control;
    bool horizontal = false;
    // Both are set or both are empty, so Leaf needs to test only one of them.
    std::unique_ptr<Zone> first, second;
    Zone* parent = nullptr;
    QRect rect;
    bool Leaf() const { return !first; }
    // Takes what the other zone holds (its control or its split), leaving
    // the other empty.
    void TakeOver(Zone& other)
    {
        // This zone keeps its own address, parent and rect, so the pointer its parent holds stays
        // valid. The control is copied, not cleared in the other zone; a caller that goes on using
        // that zone must clear it.
        control = other.control;
        horizontal = other.horizontal;
        first = std::move(other.first);
        second = std::move(other.second);
        for (Zone* child : {first.get(), second.get()})
            if (child)
                child->parent = this;
    }
};

TDockTree::TDockTree(TWinControl* site) : site_(site) {}

// Defined here because destroying the root needs the complete Zone type, which is defined above.
TDockTree::~TDockTree() = default;

QRect TDockTree::Area() const
{
    // What the site's aligned children leave (client coordinates).
    RECT r = site_->ClientRect();
    site_->AdjustClientRect(r);
    QRect area = ToQRect(r);
    for (TControl* c : site_->controls_) {
        if (!c->Visible() || c->GetAlign() == vcl::alNone || c->GetAlign() == vcl::alCustom)
            continue;
        const QRect g(c->Left(), c->Top(), c->Width(), c->Height());
        switch (c->GetAlign()) {
        // QRect's bottom is the last row inside it, hence the 1: a child at top 0 with height 30
        // has bottom 29, and the area starts at 30.
        case vcl::alTop: area.setTop(std::max(area.top(), g.bottom() + 1)); break;
        case vcl::alBottom: area.setBottom(std::min(area.bottom(), g.top() - 1)); break;
        case vcl::alLeft: area.setLeft(std::max(area.left(), g.right() + 1)); break;
        case vcl::alRight: area.setRight(std::min(area.right(), g.left() - 1)); break;
        case vcl::alClient: area = QRect(); break;
        default: break;
        }
    }
    // When aligned children leave no room, the size becomes zero rather than negative, so the
    // layout can still halve it.
    return area.isValid() ? area : QRect(area.topLeft(), QSize(0, 0));
}

TDockTree::Zone* TDockTree::Find(Zone* zone, const TControl* control) const
{
    if (!zone)
        return nullptr;
    if (zone->Leaf())
        return zone->control == control ? zone : nullptr;
    if (Zone* z = Find(zone->first.get(), control))
        return z;
    return Find(zone->second.get(), control);
}

void TDockTree::InsertControl(TControl* control, TAlign align, TControl* dropOn)
{
    // Taking the control out first keeps it to one zone when it is moved within the site. This may
    // empty the tree, so the root is tested only afterwards.
    RemoveControl(control);
    auto leaf = std::make_unique<Zone>();
    leaf->control = control;
    if (!root_) {
        root_ = std::move(leaf);
        ResetBounds();
        return;
    }
    Zone* target = dropOn ? Find(root_.get(), dropOn) : nullptr;
    // Without a target in the tree, the newcomer splits the whole layout.
    if (!target)
        target = root_.get();
    if (align == vcl::alNone || align == vcl::alClient || align == vcl::alCustom)
        align = vcl::alRight;
    // The target's place becomes a split of the target and the newcomer.
    auto moved = std::make_unique<Zone>();
    // The target zone stays in place and becomes the split, while its old content moves to a new
    // zone below it. Dropping C on the left of B in A|B gives A|(C|B), and the link from the
    // parent needs no change.
    moved->TakeOver(*target);
    target->control = nullptr;
    target->horizontal = align == vcl::alLeft || align == vcl::alRight;
    const bool newcomerFirst = align == vcl::alLeft || align == vcl::alTop;
    target->first = newcomerFirst ? std::move(leaf) : std::move(moved);
    target->second = newcomerFirst ? std::move(moved) : std::move(leaf);
    target->first->parent = target->second->parent = target;
    ResetBounds();
}

void TDockTree::RemoveControl(TControl* control)
{
    Zone* leaf = Find(root_.get(), control);
    if (!leaf)
        return;
    Zone* split = leaf->parent;
    if (!split) {
        root_.reset();
        return;
    }
    // The other half takes the split's place.
    std::unique_ptr<Zone> other = std::move(split->first.get() == leaf ? split->second : split->first);
    // The remaining half was moved into a local first, because taking over its content overwrites
    // both children of the split and destroys the removed leaf. Removing A from A|(C|B) leaves C|B
    // with the whole area.
    split->TakeOver(*other);
    ResetBounds();
}

void TDockTree::ResetBounds()
{
    if (root_)
        Layout(root_.get(), Area());
}

void TDockTree::Layout(Zone* zone, const QRect& rect)
{
    zone->rect = rect;
    if (zone->Leaf()) {
        if (TControl* c = zone->control)
            c->SetBounds(rect.x(), rect.y(), rect.width(), rect.height());
        return;
    }
    // The second half starts right after the first and takes the odd pixel: a width of 401 gives
    // 200 and 201.
    QRect a = rect, b = rect;
    if (zone->horizontal) {
        a.setWidth(rect.width() / 2);
        b.setLeft(a.right() + 1);
    } else {
        a.setHeight(rect.height() / 2);
        b.setTop(a.bottom() + 1);
    }
    Layout(zone->first.get(), a);
    Layout(zone->second.get(), b);
}

TControl* TDockTree::ControlAt(POINT p) const
{
    TControl* nearest = nullptr;
    int best = 0;
    // An empty tree puts a null root on the stack, which is skipped, so the answer is null.
    std::vector<const Zone*> stack{root_.get()};
    while (!stack.empty()) {
        const Zone* z = stack.back();
        stack.pop_back();
        if (!z)
            continue;
        if (!z->Leaf()) {
            stack.push_back(z->first.get());
            stack.push_back(z->second.get());
            continue;
        }
        // The distance is 0 inside the zone and grows outside it: for a zone spanning 0 to 199, x
        // = 205 gives 6. A point outside the layout therefore still finds a neighbour.
        const int dx = std::max({z->rect.left() - p.x, 0, p.x - z->rect.right()});
        const int dy = std::max({z->rect.top() - p.y, 0, p.y - z->rect.bottom()});
        if (!nearest || dx + dy < best) {
            nearest = z->control;
            best = dx + dy;
        }
    }
    return nearest;
}

QRect TDockTree::ZoneRect(const TControl* control) const
{
    const Zone* z = Find(root_.get(), control);
    return z ? z->rect : QRect();
}

// The side of the zone nearest the point; the newcomer takes half of it.
QRect TDockTree::DropRect(POINT p, TControl*& dropOn, TAlign& align) const
{
    dropOn = ControlAt(p);
    if (!dropOn) {
        align = vcl::alClient;
        return Area();
    }
    const QRect z = ZoneRect(dropOn);
    // In a 200 by 100 zone at the origin, the point (30, 40) gives 30, 170, 40 and 60, so the left
    // side wins and the preview is 100 by 100. A point beyond an edge gives a negative distance,
    // which favours that edge. On a tie the earlier side in the list wins.
    const int distances[] = {p.x - z.left(), z.right() + 1 - p.x, p.y - z.top(), z.bottom() + 1 - p.y};
    const TAlign sides[] = {vcl::alLeft, vcl::alRight, vcl::alTop, vcl::alBottom};
    const int nearest = int(std::min_element(std::begin(distances), std::end(distances)) - std::begin(distances));
    align = sides[nearest];
    switch (align) {
    case vcl::alLeft: return QRect(z.left(), z.top(), z.width() / 2, z.height());
    // The odd pixel goes to the right half here, and to the lower half below, as in Layout.
    case vcl::alRight: return QRect(z.left() + z.width() / 2, z.top(), z.width() - z.width() / 2, z.height());
    case vcl::alTop: return QRect(z.left(), z.top(), z.width(), z.height() / 2);
    default: return QRect(z.left(), z.top() + z.height() / 2, z.width(), z.height() - z.height() / 2);
    }
}

// ---- the floating window -------------------------------------------------------------------

TCustomDockForm::TCustomDockForm(TComponent* owner) : TCustomForm(owner)
{
    SetBorderStyle(bsSizeToolWin);
    SetBorderIcons(biSystemMenu);
    SetHandler(CM_DOCKCLIENT, [this](Message& m) { DockClient(m); });
    SetHandler(CM_UNDOCKCLIENT, [this](Message& m) { UnDockClient(m); });
}

TCustomDockForm::~TCustomDockForm()
{
    BeginDestroy();
}

void TCustomDockForm::PlaceClientArea(const RECT& rect)
{
    const NonClientMetrics m = NonClientMargins();
    // Grows the rectangle by the frame so that the client area, not the window, lands on it. With
    // margins of 4 and a caption of 20, a 200 by 100 area at (100, 100) gives a 208 by 128 window
    // at (96, 76).
    SetBounds(rect.left - m.left, rect.top - m.top - m.caption, rect.right - rect.left + m.left + m.right,
              rect.bottom - rect.top + m.top + m.caption + m.bottom);
}

// The one control it floats: it fills the client area and names the window.
void TCustomDockForm::DockClient(Message& m)
{
    auto* client = reinterpret_cast<TControl*>(m.wParam);
    if (!client || DockClientCount() > 0) {
        m.result = 0;
        return;
    }
    client->SetParent(this);
    client->SetAlign(vcl::alClient);
    client->Show();
    AddDockClient(client);
    // Lets childEvent tell a window that has lost its client from one that has not received it
    // yet.
    hadClient_ = true;
    SetCaption(client->Caption());
    // The hook sits on the client but captures this window, so UnDockClient has to remove it
    // before the client moves on.
    textHook_ = client->AddHook(HookStage::After, [this, client](Message& msg) {
        if (msg.msg == CM_TEXTCHANGED)
            SetCaption(client->Caption());
        return false;
    });
    m.result = 1;
}

void TCustomDockForm::UnDockClient(Message& m)
{
    if (auto* client = reinterpret_cast<TControl*>(m.lParam)) {
        client->RemoveHook(textHook_);
        // Undoes the alignment set by DockClient, so the control does not go on filling its next
        // parent.
        client->SetAlign(vcl::alNone);
        RemoveDockClient(client);
    }
    m.result = 0;
}

// Its caption drags the control it floats (a dock drag); once the control
// has gone, so does the window.
void TCustomDockForm::WndProc(Message& m)
{
    TControl* client = DockClientCount() == 1 ? DockClients(0) : nullptr;
    // Non-client mouse messages carry screen coordinates; the macros keep the sign, which matters
    // on monitors left of or above the primary one. Other messages do not use this value.
    const POINT screen{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
    switch (m.msg) {
    case WM_NCLBUTTONDOWN:
        if (m.wParam == HTCAPTION && client && client->GetDragKind() == vcl::dkDock) {
            // The press is not passed to the base class, so the caption starts a dock drag of the
            // client instead.
            client->BeginDragBy(this, screen);
            m.result = 0;
            return;
        }
        break;
    case WM_NCMOUSEMOVE:
        // Over the caption the mouse arrives as non-client messages, so they are handed to the
        // drag as ordinary moves and releases. If the drag does not take one, the base class gets
        // it.
        if (DragMouseAt(WM_MOUSEMOVE, QPoint(screen.x, screen.y)))
            return;
        break;
    case WM_NCLBUTTONUP:
        if (DragMouseAt(WM_LBUTTONUP, QPoint(screen.x, screen.y)))
            return;
        break;
    default:
        break;
    }
    TCustomForm::WndProc(m);
}

void TCustomDockForm::childEvent(QChildEvent* e)
{
    TCustomForm::childEvent(e);
    // UnDockClient empties the list while the control is still a child here; the window must last
    // until the new site reparents it, which raises this event. Removing other children while a
    // client is docked changes nothing.
    if (e->type() == QEvent::ChildRemoved && hadClient_ && DockClientCount() == 0 && !Destroying()) {
        hide();
        // The event arrives in the middle of the child's reparenting, so deletion waits for the
        // event loop and the window is merely hidden until then.
        deleteLater();
    }
}

} // namespace vcl
