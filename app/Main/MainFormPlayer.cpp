// The main window's preview player and its buttons. The player wrapper
// fills this in; until then there is nothing to play or stop.
#include "MainForm.h"

void TMainForm::StopPreview()
{
    PlayState = 4;
}

void TMainForm::StopTransitionPreview()
{
}

void TMainForm::SetPreviewFullScreen(bool on)
{
    fullScreen_ = on;
}

void TMainForm::acStopExecute()
{
    StopPreview();
}

void TMainForm::SetPlayButtons(bool)
{
}

void TMainForm::PlayAudioFile(const std::u16string&)
{
}

void TMainForm::PlayerPositionTick()
{
}

void TMainForm::PlayerNotify(vcl::Message&)
{
}

void TMainForm::DisplayChanged()
{
}
