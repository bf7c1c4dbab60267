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
    // The pictures a page control's tabs show (Images).
    vcl::RegisterClass<vcl::TImageList>("TImageList");
}
