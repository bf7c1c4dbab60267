// What the program's small windows share: language texts with the stored
// caption as fall-back, message boxes captioned with the program's title,
// and the built-in form files of this folder.
#pragma once
#include <QString>

#include <cstdint>

class QWidget;

// The current language's text of key; fallback when the language has none.
QString LangText(const char16_t* key, const QString& fallback);

// An OK message box owned by owner, captioned with the text of "Info_Title";
// icon is one of the MB_ICON… flags.
void ShowWindowMessage(QWidget* owner, const QString& text, uint32_t icon);

// Makes the form files' classes known and the built-in form data present.
void PrepareWindowForms();
