#include "RegisterItemControls.h"

#include "RKComboBox.h"
#include "RKPageControl.h"
#include "RKToolBar.h"
#include "RKTreeView.h"

void RegisterItemControlClasses()
{
    vcl::RegisterMenuClasses();
    vcl::RegisterClass<TRKComboBox>("TRKComboBox");
    vcl::RegisterClass<TRKPageControl>("TRKPageControl");
    vcl::RegisterClass<TRKTabSheet>("TRKTabSheet");
    vcl::RegisterClass<TRKTreeView>("TRKTreeView");
    vcl::RegisterClass<TRKToolBar>("TRKToolBar");
}
