#include "RegisterItemControls.h"

#include "RKComboBox.h"
#include "RKPageControl.h"
#include "RKToolBar.h"
#include "RKTreeView.h"

#include "ImageList.h"

void RegisterItemControlClasses()
{
    vcl::RegisterClass<TRKComboBox>("TRKComboBox");
    vcl::RegisterClass<TRKPageControl>("TRKPageControl");
    vcl::RegisterClass<TRKTabSheet>("TRKTabSheet");
    vcl::RegisterClass<TRKTreeView>("TRKTreeView");
    vcl::RegisterClass<TRKToolBar>("TRKToolBar");
    // What they show: image lists (tree nodes), main menus (tool bars) and
    // pop-up menus.
    vcl::RegisterImageListClass();
    vcl::RegisterMenuClasses();
}
