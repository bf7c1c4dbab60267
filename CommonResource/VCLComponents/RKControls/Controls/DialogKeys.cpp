/*
 * Turns Enter and Esc presses anywhere in the application into clicks on a window's marked
 * buttons. An event filter sees each key press before its widget does, leaves Enter alone where
 * TakesEnter says the widget uses it, and otherwise asks DialogButton for a button to click. A
 * button that has the focus itself gets its Enter from its own key handler, through ClickOnEnter.
 */
#include "DialogKeys.h"

#include "RKButton.h"
#include "RKLabel.h"
#include "RKSkinButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

namespace {

template <typename Button>
Button* FirstMarked(QWidget* window, bool cancel)
{
    // The search also descends into dialogs parented to this window, so the comparison of
    // b->window() keeps their buttons out.
    for (auto* b : window->findChildren<Button*>())
        if ((cancel ? b->Cancel() : b->Default()) && b->isVisibleTo(window) && b->isEnabled() && b->window() == window)
            return b;
    return nullptr;
}

class DialogKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto* k = static_cast<QKeyEvent*>(e);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        const bool esc = k->key() == Qt::Key_Escape;
        // The keypad modifier is not in this mask, so the keypad's Enter still counts as Enter.
        if ((!enter && !esc) || (k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
            return false;
        auto* target = static_cast<QWidget*>(watched);
        if (enter && TakesEnter(target))
            return false;
        QAbstractButton* button = DialogButton(target->window(), esc);
        if (!button)
            return false;
        // Returning true afterwards consumes the key, so the focused widget never sees it; without
        // a button to click the key goes on as usual.
        button->click();
        return true;
    }
};

} // namespace

void InstallDialogKeys()
{
    static DialogKeyFilter* filter = nullptr;
    // The static pointer keeps a second button from adding another filter, which would click
    // twice.
    if (filter || !qApp)
        return;
    filter = new DialogKeyFilter(qApp);
    qApp->installEventFilter(filter);
}

bool TakesEnter(QWidget* focus)
{
    // A check box or radio button does not: Enter there is the default
    // button's; nor does a text that cannot be edited, where Enter would
    // write nothing.
    if (auto* text = qobject_cast<QPlainTextEdit*>(focus))
        return !text->isReadOnly();
    if (auto* text = qobject_cast<QTextEdit*>(focus))
        return !text->isReadOnly();
    // A label holds the focus only as a link a form put on its tab chain:
    // Enter is its click.
    return qobject_cast<TRKCustomButton*>(focus) || qobject_cast<TRKCustomSkinButton*>(focus) ||
           qobject_cast<QPushButton*>(focus) || qobject_cast<TRKLabel*>(focus);
}

QAbstractButton* DialogButton(QWidget* window, bool cancel)
{
    if (!window)
        return nullptr;
    if (QAbstractButton* b = FirstMarked<TRKCustomButton>(window, cancel))
        return b;
    return FirstMarked<TRKCustomSkinButton>(window, cancel);
}

bool ClickOnEnter(QAbstractButton* button, const QKeyEvent* key)
{
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    button->click();
    return true;
}
