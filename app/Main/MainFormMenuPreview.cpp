// The main window's menu preview page: playing the menu and its titles.
#include "MainForm.h"

void TMainForm::LeaveMenuTitlePlayback()
{
}

void TMainForm::btnMenuStopClick()
{
}

void TMainForm::btnBackClick()
{
}

void TMainForm::MenuPlayStopped()
{
}

void TMainForm::SetMenuNavState(int)
{
}

void TMainForm::MenuPositionTick()
{
}

void TMainForm::MenuPreviewNotify(vcl::Message&)
{
}
