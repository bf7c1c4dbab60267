// What published properties show, read from a form file: skin buttons
// placing their caption and glyph at each side (one without a face, opaque
// in its colour) and track bars with standard and owner-drawn ticks; for
// the screenshot cases at scale 1 and 2.
#pragma once
#include "Controls.h"

struct PublishedLooks {
    vcl::TPanelControl form{nullptr};

    // Reads the controls and shows the window.
    void Show();
};
