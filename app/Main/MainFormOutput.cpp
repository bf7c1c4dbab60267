// The main window's output page: the disc estimate, the space labels, the
// burner list and the job start.
#include "MainForm.h"

#include "RKGaugeBar.h"

void TMainForm::RefreshUsageGauge(double)
{
    gbDVDVolume->SetPosition(0);
}

void TMainForm::RefreshSpaceLabels()
{
}

void TMainForm::RerunOutputKind()
{
}

void TMainForm::StartJob()
{
}

void TMainForm::DiscScribeNotify(vcl::Message&)
{
}
