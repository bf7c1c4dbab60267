// The Live Update window: runs one update check, shows what is new with an
// Update button or says the program is up to date, downloads the installer
// with a progress bar and, once its signature verifies and the user agrees,
// runs it and ends the program.
//
// Pages: 1 checking / downloading / installing, 2 what's new, 3 information.
// The layout is the form file TUpdateMainForm.xfm (built in).
#pragma once
#include "LiveUpdateMgr.h"
#include "SkinForm.h"

#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

class TRKButton;
class TRKLabel;
class TRKPanel;
class TRKProgressBar;
class TWBHtmlView;
class TInstallerRun;

class TUpdateMainForm : public TSkinForm {
    Q_OBJECT
public:
    explicit TUpdateMainForm(vcl::TComponent* owner = nullptr);
    ~TUpdateMainForm() override;

    // The one window while it exists (made by the update check's starter).
    static TUpdateMainForm* Instance();

    // mode 0: the automatic check at start-up (the window shows only when
    // there is something new); 1: asked for by the user.
    void Start(int mode, const std::u16string& productId, const std::u16string& version);
    void ShowPage(uint8_t key);
    uint8_t CurrentPage() const { return currentPage_; }
    TLiveUpdateMgr& Manager() { return *manager_; }

    // Where the installer installs to: the program's folder unless set.
    QString InstallFolder;
    // Ends the program once the installer has run (the application's quit
    // unless set).
    std::function<void()> TerminateApplication;

    Q_INVOKABLE void btnCancelClick(QObject* sender);
    Q_INVOKABLE void btnSetupClick(QObject* sender);

    // The message boxes of the window: captioned after the icon ("Error",
    // "Confirm", ...); true for Yes.
    static bool MessageBox(QWidget* owner, const QString& text, QMessageBox::Icon icon);

private:
    template <typename T>
    T* Part(const char* name) const;
    void CheckDone(THttpTask* task, uint8_t status, TUpdateResponse* response);
    void DownloadProgress(TObject* sender, int64_t done, int64_t total);
    void DownloadDone(THttpTask* task, uint8_t status, const std::u16string& file);
    // Asks the user, then runs the installer (its signature was verified).
    bool OfferInstaller(const std::u16string& file, const std::u16string& version);
    void RunInstaller(const std::u16string& file);
    void InstallerEnded(bool started, int exitCode);
    void SetMarquee(bool on);
    void SetProgressText(const QString& text);
    // A failed check, download or installer: nothing is in progress, so the
    // bar gives its room to the failure and its cause, wrapped to the bar's
    // width, in place of the words of the step that failed.
    void ShowFailure(const QString& text);
    void ShowCheckFailed(const QString& cause);
    void ShowDownloadFailed(const QString& cause);

    std::unique_ptr<TLiveUpdateMgr> manager_;
    std::map<uint8_t, TRKPanel*> pages_;
    uint8_t currentPage_ = 0;
    QString downloadingText_, percentFormat_;
    std::u16string runningVersion_;
    QTimer marquee_;
    TInstallerRun* installer_ = nullptr;

    TRKLabel* lblProgressMsg_ = nullptr;
    TRKLabel* lblInformation_ = nullptr;
    TRKProgressBar* progressBar_ = nullptr;
    TRKButton* btnSetup_ = nullptr;
    TWBHtmlView* whatNew_ = nullptr;
};

// Makes the update check start this window (one at a time).
void InstallUpdateWindow();
// The form file's classes of the update window.
void RegisterUpdateWindowClasses();
