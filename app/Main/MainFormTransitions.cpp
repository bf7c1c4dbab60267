// The main window's transitions page: the transition list and its preview.
#include "MainForm.h"

void TMainForm::FillTransitionList()
{
}

void TMainForm::PreviewSelectedTransition()
{
}
