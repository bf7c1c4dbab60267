/*
 * Resolves a skin name to a part of the skin engine and keeps it for drawing. Init comes first,
 * since UpdatePart repaints the control it stores and the animator is built on it. SetSkin looks
 * the part up at once, while SetSkinName leaves the old Part in place until UpdatePart runs.
 */
#include "ControlSkinPart.h"

#include "SkinEngine.h"

bool ParseSkinName(const QString& text, QString& itemName, int32_t& partId)
{
    const qsizetype open = text.indexOf(u'(');
    itemName = open < 0 ? text : text.left(open);
    partId = 0;
    if (itemName.isEmpty())
        return false;
    if (open >= 0) {
        // "ScrollBar(2)" has open at 9 and end at 11, giving id 2. A missing bracket is accepted,
        // and text that is no number gives 0.
        qsizetype end = open + 1;
        while (end < text.size() && text[end] != u')' && text[end] != u',')
            ++end;
        bool ok = false;
        const int v = text.mid(open + 1, end - open - 1).toInt(&ok);
        partId = ok ? v : 0;
    }
    return true;
}

QString MakeSkinName(const QString& itemName, int32_t partId)
{
    if (itemName.isEmpty())
        return {};
    return partId == 0 ? itemName : QStringLiteral("%1(%2)").arg(itemName).arg(partId);
}

void TControlSkinPart::Init(QWidget* control)
{
    Control = control;
    ItemName.clear();
    PartId = 0;
    Part = nullptr;
    Animator.reset();
}

void TControlSkinPart::SetSkinName(const QString& text)
{
    if (text != GetSkinName())
        ParseSkinName(text, ItemName, PartId);
}

void TControlSkinPart::SetSkin(const QString& itemName, int32_t partId)
{
    ItemName = itemName;
    PartId = partId;
    UpdatePart();
}

void TControlSkinPart::UpdatePart()
{
    Part = SkinEngine().GetPart(ItemName.toStdU16String(), PartId);
    if (Control)
        Control->update();
}

void TControlSkinPart::ApplyToControl(QWidget* control)
{
    if (Part)
        Part->ApplyToControl(control);
}

void TControlSkinPart::SetFrameAnimation(TSkinItemState* state, bool active)
{
    // A new animator takes active even with a null state; later a null state leaves its activity
    // as it was.
    if (!Animator)
        Animator = std::make_unique<TControlSkinFrameAnimator>(Control, active);
    else if (state)
        Animator->SetActive(active);
    Animator->SetState(state);
}
