// A form with every control built so far in each of its states (normal,
// hot, down, focused, disabled, checked, latched), for the screenshot cases
// at scale 1 and 2.
#pragma once
#include "Controls.h"

class TRKButton;

struct Gallery {
    vcl::TPanelControl form{nullptr};
    TRKButton* hotButton = nullptr;
    TRKButton* focusButton = nullptr;

    // Builds, shows and puts the mouse and the focus on their controls.
    void Show();
};
