#include "WindowForms.h"

#include "Phrasery.h"
#include "RegisterControls.h"
#include "RegisterEdits.h"
#include "RegisterItemControls.h"
#include "XmlFormReader.h"

#include <QtGlobal>

// The forms' data lives in this static library: its resources are
// registered by hand (outside any namespace, as the macro needs).
static void InitBuiltInForms()
{
    Q_INIT_RESOURCE(WindowForms);
}

QString LangText(const char16_t* key)
{
    return QString::fromStdU16String(MLGetText(key));
}

void LoadWindowForm(vcl::TComponent* form)
{
    static const bool prepared = [] {
        InitBuiltInForms();
        RegisterControlClasses();
        RegisterEditClasses();
        RegisterItemControlClasses();
        return true;
    }();
    (void)prepared;
    if (!formkit::LoadFormLayout(form, "TSkinForm"))
        throw std::runtime_error("No form file for " + std::string(form->Object()->metaObject()->className()));
}
