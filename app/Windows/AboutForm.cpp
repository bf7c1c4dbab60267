/*
 * Builds the About window in two steps: the constructor sets up the frame, loads the form and
 * looks up its controls by name, then FormCreate fills in the texts. The captions that come with
 * the form are input to the second step, so the order matters.
 */
#include "AboutForm.h"

#include "DiscBurnSequence.h"
#include "RKButton.h"
#include "RKImage.h"
#include "RKLabel.h"
#include "SettingsRoutines.h"
#include "SkinRoutines.h"
#include "TextRoutines.h"
#include "WindowForms.h"
#include "WindowTexts.h"

TAboutForm::TAboutForm(vcl::TComponent* owner) : TSkinForm(owner)
{
    // The owner may be a component that is no form; no owner window is set then.
    if (auto* form = dynamic_cast<vcl::TCustomForm*>(owner))
        SetOwnerWindow(form);
    SetBorderStyle(vcl::bsSingle);
    SetBorderIcons(vcl::biSystemMenu);
    SetShowAnimate(false);
    SetFullSkin(true);
    SetKeepingSize(kstClient);
    // The frame without a skin item of its own; a skin's frame replaces it.
    NCMetrics().BeginUpdate();
    NCMetrics().SetLeft(5);
    NCMetrics().SetTop(3);
    NCMetrics().SetRight(5);
    NCMetrics().SetBottom(5);
    NCMetrics().SetCaptionHeight(27);
    NCMetrics().EndUpdate();
    // Has to come before the lookups below, which search this form for its controls by name.
    LoadWindowForm(this);
    imgBan_ = FindFormControl<TRKSkinImage>(this, "imgBan");
    lblVersion_ = FindFormControl<TRKLabel>(this, "lblVersion");
    lblSupurl_ = FindFormControl<TRKLabel>(this, "lblSupurl");
    lblHPurl_ = FindFormControl<TRKLabel>(this, "lblHPurl");
    lblCompany_ = FindFormControl<TRKLabel>(this, "lblCompany");
    btnOK_ = FindFormControl<TRKButton>(this, "btnOK");
    FormCreate();
}

void TAboutForm::FormCreate()
{
    // The loaded caption is a pattern whose "%s" gives way to the version, so a changed form text
    // must keep the "%s".
    lblVersion_->SetCaption(QString::fromStdString(
        FillPlaceholder(lblVersion_->Caption().toStdString(), "%s", GetProgramVersionText())));
    lblSupurl_->SetCaption(QString::fromStdU16String(ReadDescrambledSetting("HTTP", "SupportPage")));
    lblHPurl_->SetCaption(QString::fromStdU16String(ReadDescrambledSetting("HTTP", "HomePage")));
    // A link without an address goes with its heading.
    const std::pair<const char*, TRKLabel*> rows[] = {{"lblSupport", lblSupurl_}, {"lblHomePage", lblHPurl_}};
    for (const auto& [heading, link] : rows) {
        // The caption set above decides: an empty address hides both the link and its heading.
        const bool shown = !link->Caption().isEmpty();
        link->SetVisible(shown);
        // A form may lack the heading; the links themselves are used without such a check.
        if (auto* label = FindFormControl<TRKLabel>(this, heading))
            label->SetVisible(shown);
    }
    lblCompany_->SetCaption(LangText(u"LBL_Company_Caption", lblCompany_->Caption()));
}

void TAboutForm::btnOKClick(QObject*)
{
    Close();
}

void TAboutForm::VisibleChanging(bool on)
{
    // Centred before the base class handles the change, and only on showing, so hiding does not
    // move the window.
    if (on)
        CenterWindow(OwnerWindow(), this);
    TSkinForm::VisibleChanging(on);
}
