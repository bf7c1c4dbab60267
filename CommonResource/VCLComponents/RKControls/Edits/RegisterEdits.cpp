/*
 * Registers the five edit controls under their form file names, after the menu classes, whose
 * TPopupMenu the spin edit's PopupMenu property uses.
 */
#include "RegisterEdits.h"

#include "RKButtonEdit.h"
#include "RKEdit.h"
#include "RKMaskEdit.h"
#include "RKMemo.h"
#include "RKSpinEdit.h"

void RegisterEditClasses()
{
    vcl::RegisterMenuClasses();
    vcl::RegisterClass<TRKEdit>("TRKEdit");
    vcl::RegisterClass<TRKButtonEdit>("TRKButtonEdit");
    vcl::RegisterClass<TRKSpinEdit>("TRKSpinEdit");
    vcl::RegisterClass<TRKMaskEdit>("TRKMaskEdit");
    vcl::RegisterClass<TRKMemo>("TRKMemo");
}
