/*
 * Keeps one start-up window behind g_splash: ShowSplash makes and paints it, and CloseSplash hides
 * and deletes it. A click takes the other way out, through Close and FormClose, which asks for the
 * form to be freed. The destructor clears g_splash if it still points to that window, so
 * SplashForm and ShowStartError see null afterwards.
 */
#include "SplashForm.h"

#include "DiscBurnSequence.h"
#include "MessageBoxes.h"
#include "RKLabel.h"
#include "SkinRoutines.h"
#include "TextRoutines.h"
#include "WindowForms.h"
#include "WindowTexts.h"

namespace {

// The one splash window of the process.
TSplashForm* g_splash = nullptr;

} // namespace

TSplashForm::TSplashForm(vcl::TComponent* owner) : TSkinForm(owner)
{
    SetBorderStyle(vcl::bsNone);
    SetBorderIcons(0);
    SetShowAnimate(false);
    SetFullSkin(true);
    SetKeepingSize(kstClient);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    SetSkinName(QStringLiteral("SplashForm"));
    // The form file makes the labels, so it must be loaded before they are looked up and before
    // FormCreate uses them.
    LoadWindowForm(this);
    lblVersion_ = FindFormControl<TRKLabel>(this, "lblVersion");
    lblCompany_ = FindFormControl<TRKLabel>(this, "lblCompany");
    OnClick = [this](QObject* sender) { FormClick(sender); };
    OnClose = [this](QObject* sender, vcl::TCloseAction& action) { FormClose(sender, action); };
    FormCreate();
}

TSplashForm::~TSplashForm()
{
    if (g_splash == this)
        g_splash = nullptr;
}

void TSplashForm::FormCreate()
{
    lblCompany_->SetCaption(LangText(u"LBL_Company_Caption", lblCompany_->Caption()));
    lblVersion_->SetCaption(QString::fromStdString(
        FillPlaceholder(lblVersion_->Caption().toStdString(), "%s", GetProgramVersionText())));
}

void TSplashForm::FormClick(QObject*)
{
    Close();
}

void TSplashForm::FormClose(QObject*, vcl::TCloseAction& action)
{
    action = vcl::caFree;
}

void ShowSplash()
{
    if (g_splash)
        return;
    g_splash = new TSplashForm(nullptr);
    CenterWindow(nullptr, g_splash);
    g_splash->Show();
    // Paints at once, without waiting for an event loop that start-up work may hold up.
    g_splash->repaint();
}

void CloseSplash()
{
    TSplashForm* splash = g_splash;
    if (!splash)
        return;
    // Cleared before hiding and deleting, so code run by either step finds no splash window.
    g_splash = nullptr;
    splash->SetVisible(false);
    delete splash;
}

TSplashForm* SplashForm()
{
    return g_splash;
}

void ShowStartError(const std::string& text)
{
    ShowMessageBoxText(g_splash, text, "Reelpress", MB_OK | MB_ICONERROR);
}
