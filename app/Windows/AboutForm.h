// The About window: the program's banner from the skin ("AboutBanner"), its
// version, the support and home page addresses (opened in the web browser
// when clicked; a row without an address is hidden) and the company line.
// Shown modally by the main window.
#pragma once
#include "SkinForm.h"

class TRKButton;
class TRKLabel;
class TRKSkinImage;

class TAboutForm : public TSkinForm {
    Q_OBJECT
public:
    explicit TAboutForm(vcl::TComponent* owner = nullptr);

    TRKSkinImage* Banner() const { return imgBan_; }
    TRKLabel* VersionLabel() const { return lblVersion_; }
    TRKLabel* SupportLink() const { return lblSupurl_; }
    TRKLabel* HomePageLink() const { return lblHPurl_; }
    TRKLabel* CompanyLabel() const { return lblCompany_; }
    TRKButton* OkButton() const { return btnOK_; }

    Q_INVOKABLE void btnOKClick(QObject* sender);

protected:
    // Centred on the owner window (the screen without one) when shown.
    void VisibleChanging(bool on) override;

private:
    void FormCreate();

    TRKSkinImage* imgBan_ = nullptr;
    TRKLabel* lblVersion_ = nullptr;
    TRKLabel* lblSupurl_ = nullptr;
    TRKLabel* lblHPurl_ = nullptr;
    TRKLabel* lblCompany_ = nullptr;
    TRKButton* btnOK_ = nullptr;
};
