// The main window's live update check: automatic at start-up, or asked for
// from the help menu. The update window runs the check on its own; the main
// window never waits for it.
#include "MainForm.h"

#include "LiveUpdateCheck.h"
#include "SettingsRoutines.h"
#include "UpdateMain.h"
#include "WinText.h"

void TMainForm::RunUpdateCheck(int mode)
{
    if (GetUpdateUrl().empty())
        return;
    static const bool installed = [] {
        InstallUpdateWindow();
        return true;
    }();
    (void)installed;
    // The check at start-up belongs to the application; the one asked for
    // from the help menu to the main window, which then owns the window.
    CheckForUpdate(mode == 1 ? this : nullptr, mode, win::ToUtf16(ReadProductID()));
}
