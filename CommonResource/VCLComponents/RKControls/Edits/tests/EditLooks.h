// What the text controls' published properties show, read from a form
// file: a password, text aligned right and centred, a borderless edit, and
// memos aligned to each side, without a border and with both scroll bars;
// for the screenshot cases at scale 1 and 2.
#pragma once
#include "Controls.h"

struct EditLooks {
    vcl::TPanelControl form{nullptr};

    // Reads the controls and shows the window.
    void Show();
};
