// What assistive tools see of a self-drawn control that is not a button:
// a role of its own and its caption (or another text) as name, through one
// accessibility factory installed by the first such control.
#pragma once
#include <QAccessible>
#include <QString>

class IAccessibleControl {
public:
    virtual QAccessible::Role AccessibleRole() const = 0;
    virtual QString AccessibleText() const = 0;
    // A value for assistive tools (a progress position), empty for none.
    virtual QString AccessibleValue() const { return {}; }
    // Adds what the control's state says (checked, for one).
    virtual void AccessibleState(QAccessible::State&) const {}

protected:
    ~IAccessibleControl() = default;
};

void InstallAccessibleControls();
