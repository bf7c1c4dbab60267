/*
 * Draws a container from a skin part, keeping its look in step with the current skin. ReadSkin
 * fetches the part and copies its settings to the control; it runs at construction, on a new skin
 * name and on the skin change message. Drawing is split in two: the erase step puts the parent's
 * look under a transparent panel, and Paint adds the colour or the part's first state.
 */
#include "RKPanel.h"

#include "ButtonHost.h"

#include "SkinRoutines.h"

#include <QPainter>

using namespace vcl;

TRKPanel::TRKPanel(TComponent* owner) : TCustomControl(owner)
{
    InstallAccessibleControls();
    SetControlStyle(ControlStyle() | csAcceptsControls);
    SetBounds(0, 0, 185, 41);
    SetColor(clWindow);
    SetParentColor(true);
    OnMessage(CM_SKINCHANGED, &TRKPanel::OnSkinChanged);
    OnMessage(WM_ERASEBKGND, &TRKPanel::OnEraseBkgnd);
    SetUseDockManager(true);
    PublishDockSiteEvents();
    PublishResizeAndAlignEvents();
    skin_.Init(this);
    skin_.SetSkinName(QStringLiteral("Panel"));
    ReadSkin();
}

TRKPanel::~TRKPanel()
{
    skin_.Done();
}

void TRKPanel::SetSkinName(const QString& name)
{
    if (name == skin_.GetSkinName())
        return;
    skin_.SetSkinName(name);
    ReadSkin();
}

void TRKPanel::SetTransparent(bool on)
{
    SetParentBackground(on);
    Invalidate();
}

void TRKPanel::ReadSkin()
{
    skin_.UpdatePart();
    if (skin_.Part) {
        skin_.ApplyToControl(this);
        // Transparency lives in the base's ParentBackground, so each successful read replaces what
        // SetTransparent set; without a part the earlier setting stays.
        SetParentBackground(skin_.Part->IsTransparent());
        if (Transparent())
            SetDoubleBuffered(true);
    }
    Invalidate();
}

void TRKPanel::OnSkinChanged(Message& m)
{
    Inherited(m);
    ReadSkin();
}

// Painting covers the whole client area; a transparent panel first shows
// its parent.
void TRKPanel::OnEraseBkgnd(Message& m)
{
    if (Transparent() && Canvas().Painter())
        DrawParentBackground(this, *Canvas().Painter());
    // A nonzero result reports the background as erased.
    m.result = 1;
}

void TRKPanel::Paint()
{
    QPainter& p = *Canvas().Painter();
    if (!Transparent())
        p.fillRect(rect(), vcl::ToQColor(Color()));
    if (skin_.Part && skin_.Part->HasStates())
        skin_.Part->States[0]->Draw(p, rect());
}
