/*
 * Gives the small windows their language texts, message boxes and form classes.
 */
#include "WindowTexts.h"

#include "MessageBoxes.h"
#include "Phrasery.h"
#include "RegisterControls.h"
#include "RegisterEdits.h"

// Kept at global scope, because Q_INIT_RESOURCE cannot be used inside a namespace.
static void InitWindowForms() { Q_INIT_RESOURCE(window_forms); }

QString LangText(const char16_t* key, const QString& fallback)
{
    const char16_t* text = MLGetText(key);
    // A missing text and an empty one both give the fallback.
    return text && *text ? QString::fromUtf16(text) : fallback;
}

void ShowWindowMessage(QWidget* owner, const QString& text, uint32_t icon)
{
    ShowMessageBoxText(owner, text.toStdString(), LangText(u"Info_Title", QStringLiteral("Reelpress")).toStdString(),
                       MB_OK | icon);
}

void PrepareWindowForms()
{
    InitWindowForms();
    RegisterControlClasses();
    RegisterEditClasses();
}
