#include "RegisterClipEdit.h"

#include "MediaPlayerView.h"
#include "RegisterControls.h"
#include "RegisterEdits.h"
#include "RegisterItemControls.h"

#include <QtGlobal>

static void InitClipEditForms()
{
    // The form data lives in this static library.
    Q_INIT_RESOURCE(clipedit_forms);
}

void RegisterClipEditClasses()
{
    InitClipEditForms();
    RegisterControlClasses();
    RegisterEditClasses();
    RegisterItemControlClasses();
    vcl::RegisterClass<TMediaPlayerView>("TMediaPlayerView");
}
