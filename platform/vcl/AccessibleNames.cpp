/*
 * Works out the name and description that screen readers get from a control's caption and hint,
 * and sets both on the control and its focus proxy. A new hint runs the same update.
 */
#include "AccessibleNames.h"

#include "Controls.h"
#include "Hints.h"

namespace vcl {

namespace {

// "&Pause" reads "Pause", "Tom && Jerry" reads "Tom & Jerry".
QString WithoutAccelerators(const QString& caption)
{
    QString text;
    text.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // A lone & at the very end has no character to mark, so it stays: "Save&" reads "Save&".
        if (caption[i] == u'&' && i + 1 < caption.size())
            ++i;
        text += caption[i];
    }
    return text.trimmed();
}

} // namespace

QString AccessibleNameOf(const TControl& control)
{
    const QString caption = WithoutAccelerators(control.Caption());
    return caption.isEmpty() ? GetShortHint(control.Hint()).trimmed() : caption;
}

void UpdateAccessibleName(TControl& control)
{
    if (control.isWindow())
        return;  // a window is named by its title
    const QString name = AccessibleNameOf(control);
    const QString hint = GetShortHint(control.Hint()).trimmed();
    // A hint that already serves as the name gives an empty description, so the same words are not
    // announced twice.
    const QString description = hint == name ? QString() : hint;
    for (QWidget* w : {static_cast<QWidget*>(&control), control.focusProxy()}) {
        if (!w)
            continue;
        if (w->accessibleName() != name)
            w->setAccessibleName(name);
        if (w->accessibleDescription() != description)
            w->setAccessibleDescription(description);
    }
}

void TControl::SetHint(const QString& hint)
{
    hint_ = hint;
    UpdateAccessibleName(*this);
}

} // namespace vcl
