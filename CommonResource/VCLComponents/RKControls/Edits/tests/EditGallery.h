// A form with every text control in its states (normal, focused, disabled,
// hot, button hot and down, button mode), for the screenshot cases at scale
// 1 and 2.
#pragma once
#include "Controls.h"

class TRKEdit;

struct EditGallery {
    vcl::TPanelControl form{nullptr};
    TRKEdit* focused = nullptr;
    TRKEdit* hot = nullptr;

    // Builds, shows and puts the focus and the mouse marks on their controls.
    void Show();
};
