#include "SkinModel.h"

#include "Graphics.h"

#include "SkinDraw.h"
#include "SkinEngine.h"
#include "SkinReader.h"

#include "Controls.h"

#include <QFont>
#include <QWidget>

// ---- value classes ----

QRect TSkinItemPos::CalcRect(const QRect& r) const
{
    const int L = r.left(), T = r.top(), Ri = r.left() + r.width(), B = r.top() + r.height();
    auto make = [](int l, int t, int rr, int b) { return QRect(QPoint(l, t), QPoint(rr - 1, b - 1)); };
    switch (RelPos) {
    case 1: return make(Ri - X - Width, T + Y, Ri - X, T + Y + Height);
    case 2: return make(L + X, B - Y - Height, L + X + Width, B - Y);
    case 3: return make(Ri - X - Width, B - Y - Height, Ri - X, B - Y);
    case 4: return make(L + X, T + Y, L + X + Width, B - Y2);
    case 5: return make(L + X, T + Y, Ri - X2, T + Y + Height);
    case 6: return make(Ri - X - Width, T + Y, Ri - X, B - Y2);
    case 7: return make(L + X, B - Y - Height, Ri - X2, B - Y);
    case 8: return make(L + X, T + Y, Ri - X2, B - Y2);
    default: return make(L + X, T + Y, L + X + Width, T + Y + Height);
    }
}

namespace {

void SetBounds(QWidget* control, int left, int top, int width, int height)
{
    if (auto* c = dynamic_cast<vcl::TControl*>(control))
        c->SetBounds(left, top, width, height);
    else
        SetBounds(control, left, top, width, height);
}

} // namespace

void TSkinItemPos::ApplyToControl(QWidget* control) const
{
    if (!control)
        return;
    QRect g = control->geometry();
    const int w = Width ? Width : g.width();
    const int h = Height ? Height : g.height();
    if (!control->parentWidget() || !IsSet()) {
        if (Width || Height)
            SetBounds(control, g.x(), g.y(), w, h);
        return;
    }
    int left = g.x(), top = g.y(), width = w, height = h;
    if (RelPos <= 8) {
        static constexpr uint8_t kAnchors[9] = {0b0011, 0b0110, 0b1001, 0b1100, 0b1011,
                                                0b0111, 0b1110, 0b1101, 0b1111};
        const uint8_t a = kAnchors[RelPos];  // 1 left, 2 top, 4 right, 8 bottom
        if (auto* c = dynamic_cast<vcl::TControl*>(control))
            c->SetAnchors(vcl::TAnchors(a));
        const QSize client = control->parentWidget()->size();
        if (a & 1)
            left = X;
        if (a & 2)
            top = Y;
        if (a & 4) {
            if (a & 1)
                width = client.width() - X2 - X;
            else
                left = client.width() - width - X;
        }
        if (a & 8) {
            if (a & 2)
                height = client.height() - Y2 - Y;
            else
                top = client.height() - height - Y;
        }
    }
    SetBounds(control, left, top, width, height);
}

void TSkinFont::AssignToFont(QFont& font, TColor* color) const
{
    if (!Name.empty())
        font.setFamily(QString::fromStdU16String(Name));
    if (Color != clNone && color)
        *color = Color;
    if (Size != 0)
        font.setPointSize(Size);
    if (HasStyle) {
        font.setBold(Style & fsBold);
        font.setItalic(Style & fsItalic);
        font.setUnderline(Style & fsUnderline);
        font.setStrikeOut(Style & fsStrikeOut);
    }
}

QRect TSkinAnimation::GetFrameRect(int index, const QRect& base) const
{
    if (FrameCount <= 1 || index < 0 || index >= FrameCount)
        return base;
    return Arrange ? base.translated(0, index * base.height()) : base.translated(index * base.width(), 0);
}

const TSkinPicture* TSkinImageRef::GetPicture(uint8_t kind)
{
    if (Name.empty() || !Engine)
        return nullptr;
    const TSkinPicture* picture = Engine->Images().GetPicture(*this, kind);
    Shared = picture != nullptr;
    return picture;
}

// ---- states ----

TSkinItemState::TSkinItemState(TSkinItem* item, TSkinItemPart* part) : Item(item), Part(part) {}

QRect TSkinItemState::GetRect()
{
    // The rectangle is checked against its picture before anyone relies on it.
    if (!RectChecked && StateType == stImage)
        GetBitmap();
    return QRect(QPoint(Left, Top), QPoint(Right - 1, Bottom - 1));
}

bool TSkinItemState::IsEmpty()
{
    if (StateType != stImage)
        return !Pen.IsVisible() && !Brush.IsVisible();
    const QRect r = GetRect();
    return r.width() <= 0 || r.height() <= 0;
}

TSkinImageRef* TSkinItemState::GetImageRef()
{
    return Part ? Part->GetImageRef() : (Item ? Item->GetImageRef() : nullptr);
}

const TSkinPicture* TSkinItemState::GetBitmap()
{
    TSkinImageRef* ref = GetImageRef();
    const TSkinPicture* picture = ref ? ref->GetPicture() : nullptr;
    if (!picture)
        return nullptr;
    if (!RectChecked) {
        const QSize size = LogicalSize(picture->image);
        if (size.width() < Right || size.height() < Bottom || Left < 0 || Top < 0)
            Left = Top = Right = Bottom = 0;
        RectChecked = true;
    }
    return picture;
}

void TSkinItemState::Assign(const TSkinItemState& src)
{
    const QRect r = const_cast<TSkinItemState&>(src).GetRect();
    Left = r.left();
    Top = r.top();
    Right = r.left() + r.width();
    Bottom = r.top() + r.height();
    Margins = src.Margins;
    Margins2 = src.Margins2;
    Spaces = src.Spaces;
    Font = src.Font;
    Pen = src.Pen;
    Brush = src.Brush;
    Shadow = src.Shadow;
    Frames = src.Frames;
    StateType = src.StateType;
    Color = src.Color;
    Greyed = src.Greyed;
    Alignment = src.Alignment;
    RectChecked = false;
    RegionData.clear();
    RegionCached = false;
}

// ---- parts ----

TSkinItemPart::TSkinItemPart(TSkinItem* item) : Item(item)
{
    Id = item ? item->GetPartCount() : 0;
    ImageRef.Engine = item ? item->Engine : nullptr;
}

void TSkinItemPart::AddState(std::unique_ptr<TSkinItemState> state)
{
    States.push_back(std::move(state));
    IsPlaceholder = false;
}

TSkinItemState* TSkinItemPart::GetStateByIndex(int index) const
{
    return (index >= 0 && index < int(States.size())) ? States[index].get() : nullptr;
}

int TSkinItemPart::StateIndex(bool enabled, bool hot, bool down, bool focused)
{
    if (!enabled)
        return 3;
    if (down)
        return 2;
    if (hot)
        return 1;
    if (focused)
        return 4;
    return 0;
}

TSkinItemState* TSkinItemPart::GetStateEx(bool enabled, bool hot, bool down, bool focused)
{
    TSkinItemState* s = GetStateByIndex(StateIndex(enabled, hot, down, focused));
    if (s && !s->IsEmpty())
        return s;
    if (!enabled)
        s = GetGreyedState();
    return s ? s : GetStateByIndex(0);
}

QSize TSkinItemPart::GetSize()
{
    TSkinItemState* s = GetStateByIndex(0);
    if (!s)
        return {0, 0};
    const QRect r = s->GetRect();
    return {r.width(), r.height()};
}

TColor TSkinItemPart::GetColor() const
{
    return States.empty() ? clNone : States[0]->Color;
}

TSkinImageRef* TSkinItemPart::GetImageRef()
{
    if (ImageRef.IsSet())
        return &ImageRef;
    return Item ? Item->GetImageRef() : nullptr;
}

TSkinItemState* TSkinItemPart::GetGreyedState()
{
    if (!GreyedState && !States.empty()) {
        GreyedState = std::make_unique<TSkinItemState>(Item, this);
        GreyedState->Assign(*States[0]);
        GreyedState->Greyed = true;
    }
    return GreyedState.get();
}

void TSkinItemPart::Assign(const TSkinItemPart& src)
{
    Id = src.Id;
    Name = src.Name;
    Position = src.Position;
    Font = src.Font;
    Margins = src.Margins;
    Padding = src.Padding;
    ImageRef.Assign(src.ImageRef);
    Shape = src.Shape;
    Enabled = src.Enabled;
    Visible = src.Visible;
    FillMode = src.FillMode;
    TransparentMode = src.TransparentMode;
    TransparentColor = src.TransparentColor;
    LangID = src.LangID;
    IsPlaceholder = src.IsPlaceholder;
    States.clear();
    GreyedState.reset();
    for (const auto& s : src.States) {
        auto copy = std::make_unique<TSkinItemState>(Item, this);
        copy->Assign(*s);
        AddState(std::move(copy));
    }
}

void TSkinItemPart::ApplyToControl(QWidget* control)
{
    if (!control)
        return;
    Position.ApplyToControl(control);
    const TColor color = GetColor();
    if (color != clNone) {
        QPalette pal = control->palette();
        pal.setColor(control->backgroundRole(), ToQColor(color));
        control->setPalette(pal);
    }
    if (!Enabled)
        control->setEnabled(false);
    if (!Visible)
        control->setVisible(false);
    QFont font = control->font();
    TColor textColor = clNone;
    Font.AssignToFont(font, &textColor);
    control->setFont(font);
    if (textColor != clNone) {
        QPalette pal = control->palette();
        pal.setColor(control->foregroundRole(), ToQColor(textColor));
        control->setPalette(pal);
    }
}

// ---- map list ----

int32_t TSkinMapList::Lookup(int32_t id, int32_t langId) const
{
    for (const TSkinMapItem& m : Items) {
        if (m.Id == id && m.LangId == langId)
            return m.Mapto;
    }
    if (langId == 0)
        return id;
    for (const TSkinMapItem& m : Items) {
        if (m.Id == id && m.LangId == 0)
            return m.Mapto;
    }
    return id;
}

// ---- slices ----

void TSkinItemSlice::Assign(const TSkinItemSlice& src)
{
    Id = src.Id;
    Rect = src.Rect;
    Margins = src.Margins;
    TransparentColor = src.TransparentColor;
}

bool TSkinItemSlice::AssignTo(vcl::TBitmap& target) const
{
    TSkinImageRef* ref = Item ? Item->GetImageRef() : nullptr;
    const TSkinPicture* picture = ref ? ref->GetPicture() : nullptr;
    if (!picture)
        return false;
    QImage pixels;
    CopyBitmapRect(picture->image, Rect, pixels);
    target.LoadFromImage(pixels);
    if (IsColorSet(TransparentColor)) {
        target.SetTransparentColor(TransparentColor);
        target.SetTransparent(true);
    }
    return true;
}

bool TSkinItemSlice::Equals(const TSkinItemSlice& other) const
{
    return Id == other.Id && Item == other.Item && Rect == other.Rect;
}

bool TSkinItemSlice::Draw(QPainter& painter, const QRect& target)
{
    TSkinImageRef* ref = Item ? Item->GetImageRef() : nullptr;
    const TSkinPicture* picture = ref ? ref->GetPicture() : nullptr;
    if (!picture || Rect.width() < 1 || Rect.height() < 1)
        return false;
    uint8_t mode = tmOpaque;
    if (IsColorSet(TransparentColor))
        mode = tmMask;
    else if (picture->image.hasAlphaChannel())
        mode = tmAlpha;
    return DrawSkinBitmap(painter, target, *picture, Rect, Margins, Margins, mode,
                          ColorToRGB(TransparentColor), 0, nullptr);
}

// ---- items ----

TSkinItem::TSkinItem(TRKSkinEngine* engine, TSkinFile* file, std::u16string name)
    : Engine(engine), File(file), Name(std::move(name))
{
    ImageRef.Engine = engine;
    if (file)
        ImageRef.Folder = file->Folder;
}

TSkinItemPart* TSkinItem::AddPart()
{
    auto part = std::make_unique<TSkinItemPart>(this);
    if (File)
        part->ImageRef.Folder = File->Folder;
    Parts.push_back(std::move(part));
    return Parts.back().get();
}

TSkinItemPart* TSkinItem::GetPartByIndex(int index) const
{
    return (index >= 0 && index < int(Parts.size())) ? Parts[index].get() : nullptr;
}

int TSkinItem::IndexOfPartId(int32_t id) const
{
    for (size_t i = 0; i < Parts.size(); ++i) {
        if (Parts[i]->Id == id)
            return int(i);
    }
    return -1;
}

TSkinItemPart* TSkinItem::GetPart(int32_t id) const
{
    const int32_t m = MapList ? MapList->Lookup(id, Engine ? Engine->LangID : 0) : id;
    int i = IndexOfPartId(m);
    if (i < 0) {
        if (m == id)
            return nullptr;
        i = IndexOfPartId(id);
        if (i < 0)
            return nullptr;
    }
    return Parts[i].get();
}

bool TSkinItem::IsUsable() const
{
    return !Parts.empty() && Parts[0]->HasStates();
}

TSkinImageRef* TSkinItem::GetImageRef()
{
    if (ImageRef.IsSet())
        return &ImageRef;
    if (File && File->ImageRef.IsSet())
        return &File->ImageRef;
    return nullptr;
}

void TSkinItem::MergeFrom(TSkinItem* base)
{
    if (!base)
        return;
    // The inherited states are cut from the base's picture; a base without
    // any picture leaves the item's own.
    if (TSkinImageRef* ref = base->GetImageRef())
        ImageRef.Assign(*ref);
    for (const auto& p : base->Parts) {
        TSkinItemPart* q = GetPart(p->Id);
        if (!q)
            q = AddPart();
        if (q->IsPlaceholder)
            q->Assign(*p);
    }
}

TSkinItemState* GetPartState(TSkinItem* item, int32_t id, bool enabled, bool hot, bool down)
{
    TSkinItemPart* part = item ? item->GetPart(id) : nullptr;
    return part ? part->GetState(enabled, hot, down) : nullptr;
}

TSkinItemState* GetPartStateEx(TSkinItem* item, int32_t id, bool enabled, bool hot, bool down, bool focused)
{
    TSkinItemPart* part = item ? item->GetPart(id) : nullptr;
    return part ? part->GetStateEx(enabled, hot, down, focused) : nullptr;
}

TSkinItemState* GetPartStateAt(TSkinItem* item, int32_t id, int stateIndex)
{
    TSkinItemPart* part = item ? item->GetPart(id) : nullptr;
    return part ? part->GetStateByIndex(stateIndex) : nullptr;
}
