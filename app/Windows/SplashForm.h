// The splash window shown while the program starts: the program's picture
// from the skin ("SplashForm"), its version and the company line. There is
// at most one; the main window closes it once its start-up goes on, or the
// user closes it earlier with a click.
#pragma once
#include "SkinForm.h"

class TRKLabel;

class TSplashForm : public TSkinForm {
    Q_OBJECT
public:
    explicit TSplashForm(vcl::TComponent* owner = nullptr);
    ~TSplashForm() override;

    TRKLabel* VersionLabel() const { return lblVersion_; }
    TRKLabel* CompanyLabel() const { return lblCompany_; }

    // A click anywhere on the window closes it.
    Q_INVOKABLE void FormClick(QObject* sender);

private:
    void FormCreate();
    void FormClose(QObject* sender, vcl::TCloseAction& action);

    TRKLabel* lblVersion_ = nullptr;
    TRKLabel* lblCompany_ = nullptr;
};

// Makes the splash window (owned by the application), shows it without
// making it modal and paints it at once. Nothing when one is up already.
void ShowSplash();
// Closes and frees the splash window when there is one; nothing otherwise.
void CloseSplash();
// The splash window while it exists, else null.
TSplashForm* SplashForm();
// Shows an error at start in a message box over the splash window while it
// is up (the splash stays on top of other windows), else on its own.
void ShowStartError(const std::string& text);
