// What assistive tools (screen readers) call a control, kept in one place
// for every control of the class library: its caption, as a user reads it
// (accelerator marks removed), or, where it shows no words (a button with
// only a picture), its hint. The hint is its description where the caption
// names it. A control that names itself otherwise (a label, a list) sets its
// own name after this.
#pragma once
#include <QString>

namespace vcl {

class TControl;

QString AccessibleNameOf(const TControl& control);
// Gives the name and the description to the control and to the widget that
// takes the focus for it (the button a button control hosts); run whenever
// the caption or the hint changes.
void UpdateAccessibleName(TControl& control);

} // namespace vcl
