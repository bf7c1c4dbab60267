// The main window's DVD menu page: the designer, templates, texts and music.
// The menu wrapper fills this in.
#include "MainForm.h"

void TMainForm::StopMenuMusic()
{
}

void TMainForm::UpdateMenuPageButtons()
{
}

int TMainForm::MenuTemplateKind() const
{
    return 0;
}

void TMainForm::DesignerNotify(vcl::Message&)
{
}
