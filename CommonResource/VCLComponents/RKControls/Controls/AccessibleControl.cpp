/*
 * Gives Qt an accessibility interface for widgets that implement IAccessibleControl, taking name,
 * value, role and extra state from the control and the rest from QAccessibleWidget.
 */
#include "AccessibleControl.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace {

class AccessibleControl : public QAccessibleWidget {
public:
    AccessibleControl(QWidget* w, const IAccessibleControl* c) : QAccessibleWidget(w, c->AccessibleRole()), c_(c) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return c_->AccessibleText();
        if (t == QAccessible::Value)
            return c_->AccessibleValue();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        // The widget's own state comes first, so that the control adds to it or overrides it.
        QAccessible::State s = QAccessibleWidget::state();
        c_->AccessibleState(s);
        return s;
    }

private:
    // Not owned; it points to the same object as the widget.
    const IAccessibleControl* c_;
};

QAccessibleInterface* Factory(const QString&, QObject* object)
{
    auto* w = qobject_cast<QWidget*>(object);
    // IAccessibleControl is no QObject, so only a dynamic_cast reaches it; other objects get null,
    // which leaves them to Qt's other factories.
    auto* c = dynamic_cast<IAccessibleControl*>(object);
    return w && c ? new AccessibleControl(w, c) : nullptr;
}

} // namespace

void InstallAccessibleControls()
{
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(Factory);
    }
}
