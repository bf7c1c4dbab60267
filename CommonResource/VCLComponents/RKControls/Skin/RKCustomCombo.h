// The base of the skinned combo box. The shared routines recognise it: like
// an edit, it takes the window colour while enabled and its parent's colour
// while disabled.
#pragma once
#include "Controls.h"

class TRKCustomCombo : public vcl::TWinControl {
public:
    using vcl::TWinControl::TWinControl;
};
