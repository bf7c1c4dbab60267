// What the windows of this folder share: their texts in the current
// language, and their layouts read from the form files (built in, or a file
// beside the program in their place).
#pragma once
#include "Classes.h"

#include <QString>
#include <stdexcept>

// The text of a key in the current language; empty when it is missing.
QString LangText(const char16_t* key);

// Reads the form file of the window's class; the control classes are
// registered first. Throws std::runtime_error when there is none.
void LoadWindowForm(vcl::TComponent* form);

// The control the form file made under that name; throws when it is missing
// or of another class (a form file beside the program may be wrong).
template <typename T>
T* FindFormControl(vcl::TComponent* form, const char* name)
{
    if (auto* c = dynamic_cast<T*>(form->FindComponent(QString::fromLatin1(name))))
        return c;
    throw std::runtime_error(std::string("The form file holds no control ") + name);
}
