#include "Process.h"

#include "RKLabel.h"
#include "SkinRoutines.h"
#include "WinMessages.h"
#include "WindowTexts.h"
#include "XMLReader.h"

TProcessForm::TProcessForm(HWND notify, const QString& text) : vcl::TForm(nullptr), notify_(notify), text_(text)
{
    PrepareWindowForms();
    SetBorderStyle(vcl::bsNone);
    formkit::LoadFormLayout(this, "TForm");
    // In the middle of the window it tells (which waits behind it), else of the screen.
    QWidget* waiting = vcl::TWinControl::FromHandle(notify_);
    CenterWindow(waiting ? waiting->window() : nullptr, this);
    setCursor(Qt::WaitCursor);
    lblinfo_ = dynamic_cast<TRKLabel*>(FindComponent("lblinfo"));
}

void TProcessForm::showEvent(QShowEvent* event)
{
    vcl::TForm::showEvent(event);
    SetDoubleBuffered(true);
    if (lblinfo_)
        lblinfo_->SetCaption(text_);
    if (!told_) {
        told_ = true;
        PostMessage(notify_, WM_PROCESS_SHOWN, 0, 0);
    }
}
