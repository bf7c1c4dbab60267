// The main window's projects: open, save and the change test on close.
#include "MainForm.h"

void TMainForm::OpenProject(const std::u16string&)
{
}

bool TMainForm::ProjectChangedOnClose()
{
    return StoryboardHasContent();
}

void TMainForm::acSaveExecute()
{
}
