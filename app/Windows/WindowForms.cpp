/*
 * Registers the control classes, the item controls once through a static initialiser, then builds
 * the window from its form file and throws when there is none.
 */
#include "WindowForms.h"

#include "RegisterItemControls.h"
#include "WindowTexts.h"
#include "XMLReader.h"

void LoadWindowForm(vcl::TComponent* form)
{
    PrepareWindowForms();
    static const bool registered = [] {
        RegisterItemControlClasses();
        return true;
    }();
    (void)registered;
    if (!formkit::LoadFormLayout(form, "TSkinForm"))
        throw std::runtime_error("No form file for " + std::string(form->Object()->metaObject()->className()));
}
