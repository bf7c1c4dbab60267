// A form with every text control in its states (normal, focused, disabled,
// hot, button hot and down, button mode), for the screenshot cases at scale
// 1 and 2.
#pragma once
#include "Controls.h"

#include <QImage>

class TRKEdit;

struct EditGallery {
    vcl::TPanelControl form{nullptr};
    TRKEdit* focused = nullptr;
    TRKEdit* hot = nullptr;

    // Builds, shows and puts the focus and the mouse marks on their controls.
    void Show();
};

// The fields without a text cursor, each with the focus, one under the
// other: a read-only edit, a read-only memo, and a button edit's button
// reached by Tab.
QImage EditFocusLooks();
