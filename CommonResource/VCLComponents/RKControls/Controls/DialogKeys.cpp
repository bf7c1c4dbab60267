#include "DialogKeys.h"

#include "RKButton.h"
#include "RKSkinButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

namespace {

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
        if ((!enter && !esc) || (k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
            return false;
        auto* target = static_cast<QWidget*>(watched);
        if (enter && TakesEnter(target))
            return false;
        TRKCustomButton* button = TRKCustomButton::FindDefault(target->window(), esc);
        if (!button)
            return false;
        button->click();
        return true;
    }
};

} // namespace

void InstallDialogKeys()
{
    static DialogKeyFilter* filter = nullptr;
    if (filter || !qApp)
        return;
    filter = new DialogKeyFilter(qApp);
    qApp->installEventFilter(filter);
}

bool TakesEnter(QWidget* focus)
{
    // A check box or radio button does not: Enter there is the default button's.
    return qobject_cast<TRKCustomButton*>(focus) || qobject_cast<TRKCustomSkinButton*>(focus) ||
           qobject_cast<QPushButton*>(focus) ||
           qobject_cast<QPlainTextEdit*>(focus) || qobject_cast<QTextEdit*>(focus);
}

bool ClickOnEnter(QAbstractButton* button, const QKeyEvent* key)
{
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    button->click();
    return true;
}
