/*
 * Ties the control classes to name strings through vcl::RegisterClass, after one call that
 * registers the menu classes.
 */
#include "RegisterControls.h"

#include "RKButton.h"
#include "RKCheckBox.h"
#include "RKGaugeBar.h"
#include "RKGroupBox.h"
#include "RKImage.h"
#include "RKLabel.h"
#include "RKPanel.h"
#include "RKProgressBar.h"
#include "RKSkinButton.h"
#include "RKTrackBar.h"

// Each string repeats its class name letter for letter. The compiler checks the template argument
// but not the string, so a misspelt name still builds.
void RegisterControlClasses()
{
    vcl::RegisterMenuClasses();
    vcl::RegisterClass<TRKButton>("TRKButton");
    vcl::RegisterClass<TRKSkinButton>("TRKSkinButton");
    vcl::RegisterClass<TRKCheckBox>("TRKCheckBox");
    vcl::RegisterClass<TRKRadioButton>("TRKRadioButton");
    vcl::RegisterClass<TRKLabel>("TRKLabel");
    vcl::RegisterClass<TRKPanel>("TRKPanel");
    vcl::RegisterClass<TRKGroupBox>("TRKGroupBox");
    vcl::RegisterClass<TRKProgressBar>("TRKProgressBar");
    vcl::RegisterClass<TRKGaugeBar>("TRKGaugeBar");
    vcl::RegisterClass<TRKVideoTrackBar>("TRKVideoTrackBar");
    vcl::RegisterClass<TRKSkinImage>("TRKSkinImage");
    vcl::RegisterClass<TRKImage>("TRKImage");
}
