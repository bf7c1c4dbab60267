// A form with every control built so far in each of its states (normal,
// hot, down, focused, disabled, checked, latched), for the screenshot cases
// at scale 1 and 2. The controls are the ones form files place.
#pragma once
#include "Controls.h"

class TRKCustomButton;

struct Gallery {
    vcl::TPanelControl form{nullptr};
    TRKCustomButton* hotButton = nullptr;
    TRKCustomButton* focusButton = nullptr;

    // Builds, shows and puts the mouse and the focus on their controls.
    void Show();
};
