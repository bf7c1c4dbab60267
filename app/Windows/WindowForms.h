// Reading a window's form file with every control family of the skinned
// controls known (those of PrepareWindowForms and the combo boxes), and
// finding the controls it made.
#pragma once
#include "Classes.h"

#include <QString>
#include <stdexcept>
#include <string>

// Reads the form file of the window's class (PrepareWindowForms first).
// Throws std::runtime_error when there is none.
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
