// The main window's source list: loading, the information panel of the
// selected source and the source cache. The clip shelf fills this in.
#include "MainForm.h"

bool TMainForm::SourceListEmpty() const
{
    return ClipShelf == nullptr;
}

bool TMainForm::RestoreSourceList()
{
    return false;
}

void TMainForm::SelectSourceItem(int)
{
}
