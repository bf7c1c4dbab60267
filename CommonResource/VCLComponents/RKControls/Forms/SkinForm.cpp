/*
 * Draws and sizes a form's frame from a skin item found by name in the skin engine. Loading an
 * item copies the frame part's shape, padding and margins into the form, gives the caption buttons
 * their parts and activates the skin only if the frame has states. New margins move the client
 * area, so sizes are saved before an item is applied and restored afterwards. The frame and
 * caption are painted within the client area's outer band, in window coordinates. Part 0 is the
 * frame, 1 the caption, 2 to 6 the buttons, and from 7 on child controls matched by name.
 */
#include "SkinForm.h"

#include "WinSystem.h"
#include "XMLReader.h"

#include <QPainter>

using namespace vcl;

namespace {

std::u16string U16(const QString& s)
{
    return s.toStdU16String();
}

// Only what the skin sets replaces the font: an empty name, size 0, clNone or a missing style
// keeps the present value.
void ApplySkinFont(const TSkinFont& from, TFont& to)
{
    if (!from.Name.empty())
        to.SetName(QString::fromStdU16String(from.Name));
    if (from.Size != 0)
        to.SetSize(from.Size);
    if (from.Color != clNone)
        to.SetColor(from.Color);
    if (from.HasStyle)
        to.SetStyle(from.Style);
}

} // namespace

// ---- shape and extend frame -------------------------------------------------------------

void TSkinFormShape::Changed()
{
    if (form_)
        form_->UpdateFormRegion(true);
}

void TSkinFormShape::SetValue1(int v)
{
    if (v != value1_) {
        value1_ = v;
        Changed();
    }
}

void TSkinFormShape::SetValue2(int v)
{
    if (v != value2_) {
        value2_ = v;
        Changed();
    }
}

void TSkinFormShape::SetShapeType(TControlShapeType t)
{
    if (t != type_) {
        type_ = t;
        Changed();
    }
}

void TSkinFormShape::Assign(const TSkinFormShape& src)
{
    // Unlike the setters, this does not rebuild the window region; the caller has to see to that.
    value1_ = src.value1_;
    value2_ = src.value2_;
    type_ = src.type_;
}

void TSkinFormShape::Assign(const TSkinControlShape& src)
{
    value1_ = src.Width;
    value2_ = src.Height;
    // A type beyond fstAuto becomes fstNormal, for which CreateRegion returns an empty region.
    type_ = src.Type <= fstAuto ? TControlShapeType(src.Type) : fstNormal;
}

TRegion TSkinFormShape::CreateRegion(TSkinItemState* state, int width, int height) const
{
    const RECT r{0, 0, width + 1, height + 1};
    switch (type_) {
    case fstRect: return TRegion(r);
    case fstRoundRect: return TRegion::RoundRect(r, value1_, value2_);
    case fstEllipse: return TRegion::Elliptic(r);
    case fstAuto: return state ? TRegion(state->GetRegion(width, height)) : TRegion();
    case fstNormal: break;
    }
    return {};
}

void TExtendFrame::Set(int& field, int v)
{
    if (field == v)
        return;
    field = v;
    if (form_)
        form_->RedrawForm();
}

void TExtendFrame::Reset()
{
    left_ = top_ = right_ = bottom_ = 0;
    if (form_)
        form_->RedrawForm();
}

void TExtendFrame::Assign(const TExtendFrame& src)
{
    left_ = src.left_;
    top_ = src.top_;
    right_ = src.right_;
    bottom_ = src.bottom_;
    if (form_)
        form_->RedrawForm();
}

void TExtendFrame::Assign(const TBorderMargins& src)
{
    left_ = src.Left;
    top_ = src.Top;
    right_ = src.Right;
    bottom_ = src.Bottom;
    if (form_)
        form_->RedrawForm();
}

// ---- the form ---------------------------------------------------------------------------

TSkinForm::TSkinForm(TComponent* owner) : TBaseForm(owner)
{
    SkinEngine().AddListener(this);
    SetHandler(CM_SKINCHANGED, [this](Message& m) { SkinChangedMessage(m); });
    SetHandler(WM_ERASEBKGND, [this](Message& m) { EraseBackground(m); });
    // Must precede LoadSkin: SetSkinActive refreshes the frame and size only when skinning is
    // enabled.
    SetSkinEnabled(true);
    try {
        LoadSkin();
    } catch (const std::exception&) {
        // A skin that cannot be read leaves the system frame; the form is still made.
    }
    AlignCaptionButtons();
}

TSkinForm::~TSkinForm()
{
    // Without this the engine would keep notifying a form that no longer exists.
    SkinEngine().RemoveListener(this);
}

void TSkinForm::SkinChanged(TRKSkinEngine*, uint8_t kind)
{
    // The item is not reloaded here; that happens in SkinChangedMessage when CM_SKINCHANGED
    // arrives.
    if (kind == 1)
        BroadcastSkinChanged(this);
}

void TSkinForm::SkinChangedMessage(Message& m)
{
    Inherited(m);
    LoadSkin();
    FrameChanged(true);
    RedrawForm();
}

bool TSkinForm::FullSkin() const
{
    // An extend margin of -1 on any side means the skin covers the whole client area.
    return fullSkin_ || BorderStyle() == bsNone || extendFrame_.AnyIs(-1);
}

void TSkinForm::SetFullSkin(bool on)
{
    if (on != fullSkin_) {
        fullSkin_ = on;
        RedrawForm();
    }
}

bool TSkinForm::HasClientFrame() const
{
    return FullSkin() || BorderStyle() == bsNone || !extendFrame_.IsZero();
}

QRect TSkinForm::ClientFrameRect(bool inWindow) const
{
    // An empty result means no inner part is left, so the whole client area belongs to the band.
    if (FullSkin() || BorderStyle() == bsNone)
        return {};
    const RECT c = ClientRect();
    QRect r(0, 0, c.right - c.left, c.bottom - c.top);
    if (inWindow) {
        const POINT o = ClientOffset();
        r.translate(o.x, o.y);
    }
    // A 400 by 300 client with margins 4, 30, 4, 4 leaves an inner part at (4, 30), 392 by 266.
    r.adjust(extendFrame_.Left(), extendFrame_.Top(), -extendFrame_.Right(), -extendFrame_.Bottom());
    return r.isEmpty() ? QRect() : r;
}

void TSkinForm::SetSkinName(const QString& name)
{
    if (name == skinName_)
        return;
    skinName_ = name;
    // While the form is being read only the name is kept; Loaded applies the skin.
    if (Loading())
        return;
    ApplySkinItemByName(skinName_, false);
    if (!SkinActive())
        SetColor(clBtnFace);
    FrameChanged(true);
    RedrawForm();
}

QString TSkinForm::SkinLookupName() const
{
    // A name from the form file goes before the component's own name.
    const QString fromFile = formkit::XmlFormSkinName(this);
    return fromFile.isEmpty() ? Name() : fromFile;
}

void TSkinForm::Loaded()
{
    TBaseForm::Loaded();
    if (Designing() || !SkinEnabled())
        return;
    try {
        LoadSkin();
    } catch (const std::exception&) {
        // As at construction: a skin that cannot be read leaves the system frame.
    }
}

void TSkinForm::LoadSkin()
{
    const QString own = SkinLookupName();
    // An item made for this form is preferred and may be missing; then the general skin name is
    // used. A successful load stores the own name in skinName_, so the next load goes straight to
    // the other branch.
    if (!own.isEmpty() && own != skinName_) {
        if (!ApplySkinItemByName(own, true))
            ApplySkinItemByName(skinName_, false);
    } else {
        ApplySkinItemByName(skinName_, false);
    }
    if (OnLoadSkin)
        OnLoadSkin(this);
    TBaseForm::LoadSkin();
}

bool TSkinForm::ApplySkinItemByName(const QString& name, bool allowMissing)
{
    TSkinItem* item = SkinEngine().GetItem(U16(name));
    // Leaves before anything is changed, so the caller can try another name.
    if (!item && allowMissing)
        return false;
    // The client area follows the metrics at once: record the sizes before
    // the item changes them.
    if (!Loading())
        SaveSizes();
    if (item) {
        // Merged before any part is looked up, so inherited parts are there for the frame and
        // buttons.
        if (!item->InheritFrom.empty())
            item->MergeFrom(SkinEngine().GetItem(item->InheritFrom));
        skinName_ = name;
    }
    // With a missing name that is not allowed to be missing, this becomes null and the skin is
    // switched off, but skinName_ stays for a later load.
    item_ = item;
    ApplySkinItem(item);
    // SetSkinActive refreshes the frame and size itself when the flag flips; the old value tells
    // whether that is still to be done here.
    const bool wasActive = SkinActive();
    TSkinItemPart* frame = item ? item->GetPart(0) : nullptr;
    SetSkinActive(frame && frame->HasStates());
    if (SkinActive() == wasActive) {
        // The frame may have changed with the item: keep the size the form
        // wants. Nothing here runs pending events.
        FrameChanged(true);
        KeepFormSize(kfsItemApplied);
    }
    return SkinActive();
}

void TSkinForm::ApplySkinItem(TSkinItem* item)
{
    TSkinItemPart* frame = item ? item->GetPart(0) : nullptr;
    if (frame) {
        if (!frame->IsPlaceholder)
            frame->Opaque = true;
        // The skin's choice of the size to keep stands only where the form made none.
        if (frame->KeepingSize != kstUndefine && KeepingSize() == kstUndefine && frame->KeepingSize <= kstWindow)
            SetKeepingSize(TKeepingSizeType(frame->KeepingSize));
        shape_.Assign(frame->Shape);
        // Zero padding keeps the extend frame the form already has.
        if (!frame->Padding.IsZero())
            extendFrame_.Assign(frame->Padding);
        TNCMetrics& nc = NCMetrics();
        // Ending the update fires nothing, so these changes raise no metrics events; the caller
        // refreshes the frame afterwards.
        nc.BeginUpdate();
        nc.SetLeft(frame->Margins.Left);
        // The skin's top margin is split into border and caption: with a system top of 4 and a
        // margin of 30 the caption gets 26, and the client area starts at 30.
        nc.SetTop(SystemNCMetrics().Top());
        nc.SetRight(frame->Margins.Right);
        // At least one pixel of caption, whatever the top margin says.
        nc.SetCaptionHeight(std::max(1, frame->Margins.Top - nc.Top()));
        nc.SetBottom(frame->Margins.Bottom);
        nc.EndUpdate();
        frame->ApplyToControl(this);
    } else if (SkinActive()) {
        // The active flag still describes the previous item here, so only a form losing its skin
        // is reset; one that had none keeps its own values.
        extendFrame_.Reset();
        NCMetrics().BeginUpdate();
        NCMetrics().Reset();
        NCMetrics().EndUpdate();
    }
    // With a null item, each of these buttons that has no skin name of its own loses its part and
    // is hidden.
    SysMenuIcon()->TakePart(item, 2);
    RestoreButton()->TakePart(item, 3);
    MinButton()->TakePart(item, 4);
    MaxButton()->TakePart(item, 5);
    CloseButton()->TakePart(item, 6);
    UpdateCaptionButtons();
    AlignCaptionButtons();
    ApplyChildParts(item, 7);
}

void TSkinForm::ApplyChildParts(TSkinItem* item, int firstId)
{
    if (!item)
        return;
    for (const auto& part : item->Parts) {
        // Parts with states are not used for child controls; the rest are matched by name,
        // ignoring case, and go to the first control found.
        if (part->Id < firstId || part->Name.empty() || part->HasStates())
            continue;
        const QString name = QString::fromStdU16String(part->Name);
        for (TControl* c : findChildren<TControl*>())
            if (c->Name().compare(name, Qt::CaseInsensitive) == 0) {
                part->ApplyToControl(c);
                break;
            }
    }
}

void TSkinForm::SetSkinActive(bool on)
{
    if (on == SkinActive())
        return;
    if (on && SkinEnabled() && !Loading())
        SaveSizes();  // still the system frame's client size
    // The order matters: sizes are recorded under the old frame, the flag changes, FrameChanged
    // works out the new client area, and only then is the size restored.
    SetSkinActiveFlag(on);
    if (!SkinEnabled() || Loading())
        return;
    FrameChanged(true);
    KeepFormSize(on ? kfsSkinOn : kfsSkinOff);
}

TSkinItemState* TSkinForm::ActiveState(int partId) const
{
    TSkinItemPart* part = item_ ? item_->GetPart(partId) : nullptr;
    // The active caption is passed where the buttons pass their hot state, so an active window
    // shows the part's hot look.
    return part ? part->GetState(true, ActiveCaption(), false) : nullptr;
}

TRegion TSkinForm::CreateFormRegion()
{
    if (WindowState() == wsMinimized || !SkinEnabled() || !SkinActive())
        return {};
    return shape_.CreateRegion(ActiveState(0), width(), height());
}

void TSkinForm::PaintFrame(TCanvas& canvas)
{
    TSkinItemState* state = ActiveState(0);
    QPainter* p = canvas.Painter();
    if (state && p)
        state->Draw(*p, QRect(0, 0, width(), height()));
}

void TSkinForm::PaintCaption(TCanvas& canvas)
{
    TSkinItemPart* part = item_ ? item_->GetPart(1) : nullptr;
    TSkinItemState* state = ActiveState(1);
    if (!state || !part || !part->Visible)
        return;
    QRect text = part->Position.CalcRect(QRect(0, 0, width(), height()));
    text.setRight(text.right() - CaptionButtonsWidth());
    const TCaptionButton* icon = SysMenuIcon();
    const TFormBorderStyle bs = BorderStyle();
    const bool iconHidden = !icon->Visible() || bs == bsNone || bs == bsDialog || bs == bsToolWindow ||
                            bs == bsSizeToolWin;
    // A hidden icon on the caption's line gives up its room: with the icon in columns 6 to 21 and
    // the text at 26, the text starts at 13.
    if (iconHidden && !icon->Bounds().isEmpty() && icon->Bounds().top() == text.top() &&
        text.left() > icon->Bounds().left())
        text.setLeft(icon->Bounds().center().x());
    canvas.SaveDC();
    canvas.Font().Assign(Font());
    // Applied over the form's font, so whatever the skin leaves open follows the form.
    ApplySkinFont(state->Font, canvas.Font());
    canvas.Brush().SetStyle(bsClear);
    UINT flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
    flags |= state->Alignment == 1 ? DT_RIGHT : state->Alignment == 2 ? DT_CENTER : DT_LEFT;
    RECT r = FromQRect(text);
    canvas.DrawText(Caption(), r, flags);
    canvas.RestoreDC(-1);
}

void TSkinForm::PaintNCContents(TCanvas& canvas)
{
    PaintFrame(canvas);
    if (BorderStyle() != bsNone && item_)
        PaintCaption(canvas);
    if (!(BorderIcons() & biSystemMenu))
        return;
    const TFormBorderStyle bs = BorderStyle();
    if (bs == bsSingle || bs == bsSizeable)
        SysMenuIcon()->Paint(canvas);
    // Draw skips hidden buttons, so maximise and restore can both be listed.
    for (TCaptionButton* b : {MaxButton(), RestoreButton(), MinButton(), CloseButton(), CustomButton()})
        b->Paint(canvas);
}

// ---- the client band ---------------------------------------------------------------------

bool TSkinForm::PaintsClientFrame() const
{
    return WindowState() != wsMinimized && SkinEnabled() && SkinActive() && HasClientFrame();
}

void TSkinForm::EraseBackground(Message& m)
{
    if (!PaintsClientFrame()) {
        Inherited(m);
        return;
    }
    // Only the inner part is erased; the band is painted by Paint.
    const QRect inner = ClientFrameRect(false);
    TCanvas* canvas = TCanvas::FromHandle(HDC(m.wParam));
    // With a full skin nothing is erased, since Paint covers the whole client area.
    if (canvas && !FullSkin() && !inner.isEmpty()) {
        canvas->SaveDC();
        canvas->IntersectClipRect(FromQRect(inner));
        Inherited(m);
        canvas->RestoreDC(-1);
    }
    // Reports the background as erased, so it is not filled again over the band.
    m.result = 1;
}

void TSkinForm::Paint()
{
    if (PaintsClientFrame()) {
        TCanvas& canvas = Canvas();
        canvas.SaveDC();
        // The inner part is clipped out in client coordinates, so this must come before the origin
        // moves. With an offset of (4, 28), window point (10, 30) then lands on client point (6,
        // 2).
        const QRect inner = ClientFrameRect(false);
        if (!inner.isEmpty())
            canvas.ExcludeClipRect(FromQRect(inner));
        const POINT o = ClientOffset();
        canvas.MoveWindowOrg(o.x, o.y);  // window coordinates
        PaintNCContents(canvas);
        canvas.RestoreDC(-1);
    }
    // Runs after the clip and origin are restored, so the form's own painting is not confined to
    // the band.
    TBaseForm::Paint();
}

// ---- reading and scaling -----------------------------------------------------------------

void TSkinForm::SetStoredClientWidth(int w)
{
    // During reading the size is only noted, because the stored resolution may not be known yet.
    if (reading_)
        pendingClientWidth_ = w;
    else
        SetClientWidth(w);
}

void TSkinForm::SetStoredClientHeight(int h)
{
    if (reading_)
        pendingClientHeight_ = h;
    else
        SetClientHeight(h);
}

void TSkinForm::ReadState(TReader& reader)
{
    reading_ = true;
    pendingClientWidth_ = pendingClientHeight_ = 0;
    // Zero marks that no resolution was stored; the form is then not scaled.
    pixelsPerInch_ = 0;
    try {
        TComponent::ReadState(reader);
    } catch (...) {
        // Otherwise later size changes would only be noted and never applied.
        reading_ = false;
        throw;
    }
    reading_ = false;
    const int stored = pixelsPerInch_;
    const int screen = ScreenPixelsPerInch();
    if (stored != 0) {
        pixelsPerInch_ = screen;
        if (stored != screen) {
            for (TControl* c : findChildren<TControl*>(QString(), Qt::FindDirectChildrenOnly))
                c->ChangeScale(screen, stored);
            // A width of 400 stored at 96 becomes 600 on a screen of 144.
            pendingClientWidth_ = ::MulDiv(pendingClientWidth_, screen, stored);
            pendingClientHeight_ = ::MulDiv(pendingClientHeight_, screen, stored);
        }
    }
    // Zero means the form stored no width, so the present one stays; the height is treated alike.
    if (pendingClientWidth_ > 0)
        SetClientWidth(pendingClientWidth_);
    if (pendingClientHeight_ > 0)
        SetClientHeight(pendingClientHeight_);
}
