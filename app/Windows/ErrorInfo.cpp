#include "ErrorInfo.h"

#include "RKLabel.h"
#include "RKMemo.h"
#include "RKSkinButton.h"
#include "SkinRoutines.h"
#include "WindowTexts.h"
#include "XMLReader.h"

TErrorInfoForm::TErrorInfoForm(vcl::TComponent* owner, const QStringList& errors, const QString& heading)
    : TSkinForm(owner), errors_(errors)
{
    PrepareWindowForms();
    SetBorderStyle(vcl::bsSingle);
    SetBorderIcons(vcl::biSystemMenu);
    SetFullSkin(true);
    SetKeepingSize(kstClient);
    formkit::LoadFormLayout(this, "TSkinForm");
    CenterWindow(dynamic_cast<QWidget*>(owner), this);
    lblErrorInfo_ = dynamic_cast<TRKLabel*>(FindComponent("lblErrorInfo"));
    lbErrorInfo_ = dynamic_cast<TRKMemo*>(FindComponent("lbErrorInfo"));
    if (lblErrorInfo_)
        lblErrorInfo_->SetCaption(heading);
    // Long lines wrap, a long list scrolls: every line can be read whole.
    if (lbErrorInfo_)
        lbErrorInfo_->SetScrollBars(TRKCustomMemo::ssVertical);
    SetCaption(LangText(u"Info_Title", Caption()));
    if (auto* ok = dynamic_cast<TRKSkinButton*>(FindComponent("btnOK")))
        ok->SetText(LangText(u"BTN_OK_Caption", ok->Text()));
}

QStringList TErrorInfoForm::NumberedLines(const QStringList& errors)
{
    QStringList lines;
    for (qsizetype i = 0; i < errors.size(); ++i)
        lines << QString::number(i + 1) + QStringLiteral(". ") + errors[i];
    return lines;
}

QString TErrorInfoForm::ListText() const { return lbErrorInfo_ ? lbErrorInfo_->Text() : QString(); }

void TErrorInfoForm::showEvent(QShowEvent* event)
{
    TSkinForm::showEvent(event);
    if (lbErrorInfo_)
        lbErrorInfo_->SetLines(NumberedLines(errors_));
}

void TErrorInfoForm::btnOKClick(QObject*)
{
    if (FormState() & vcl::fsModal)
        SetModalResult(vcl::mrOk);
    else
        Close();
}
