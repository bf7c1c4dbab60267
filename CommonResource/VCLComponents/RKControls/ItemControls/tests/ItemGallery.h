// A form with the item controls in their states (combo boxes normal, hot,
// focused with a completion, list style, disabled; a page control with a
// hot tab and two in the button styles; a tree with pictures and check
// boxes; a toolbar with a hot button), for the screenshot cases at scale 1
// and 2.
#pragma once
#include "Controls.h"
#include "ImageList.h"

#include <QMenu>

class TRKComboBox;
class TRKPageControl;
class TRKToolBar;

struct ItemGallery {
    vcl::TPanelControl form{nullptr};
    QMenu file{"&File"};
    QMenu edit{"&Edit"};
    TRKComboBox* hotCombo = nullptr;
    TRKComboBox* typedCombo = nullptr;
    TRKPageControl* pages = nullptr;
    TRKToolBar* bar = nullptr;
    vcl::TImageList nodePictures;

    // Builds, shows and puts the mouse and the focus on their controls.
    void Show();
    // The mouse over the page control's last tab; the hot combo box's
    // button marked hot.
    void Hover();
};
