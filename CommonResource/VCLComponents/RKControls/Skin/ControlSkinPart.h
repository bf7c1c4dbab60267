// The skin reference a control embeds, one per skinned element: the skin
// name ("Button", "ScrollBar(2)"), the part it resolves to in the global
// engine, and the frame animator of the state being drawn.
#pragma once
#include "SkinAnimator.h"
#include "SkinModel.h"

#include <QString>
#include <memory>

using TSkinName = QString;

// Item name before the first "(", part id up to the next ")" or ","; false
// for an empty item name. Nothing is trimmed.
bool ParseSkinName(const QString& text, QString& itemName, int32_t& partId);
// "" for an empty name, the name alone for id 0, else "%s(%d)".
QString MakeSkinName(const QString& itemName, int32_t partId);

class TControlSkinPart {
public:
    void Init(QWidget* control);
    void Done() { Animator.reset(); }

    QWidget* Control = nullptr;
    QString ItemName;
    int32_t PartId = 0;
    TSkinItemPart* Part = nullptr;  // valid until the next reload
    std::unique_ptr<TControlSkinFrameAnimator> Animator;

    QString GetSkinName() const { return MakeSkinName(ItemName, PartId); }
    // Parses a changed name; the part is looked up by UpdatePart.
    void SetSkinName(const QString& text);
    void SetSkin(const QString& itemName, int32_t partId);
    void UpdatePart();
    bool HasPart() const { return Part != nullptr; }
    void ApplyToControl(QWidget* control);
    void SetFrameAnimation(TSkinItemState* state, bool active);
    int Frame() const { return Animator ? Animator->Frame() : 0; }
};
