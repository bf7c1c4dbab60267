/*
 * Drives one update window from the version check to the end of the program. Start first offers an
 * installer kept from an earlier run; otherwise the manager fetches the update list and CheckDone
 * turns to page 2 or 3. The Update button starts the download, DownloadDone verifies, records and
 * offers the file, and RunInstaller leads on to InstallerEnded. Results come back through
 * callbacks bound to the form, so requests are cancelled before it goes. Closing releases the
 * form, and the file-wide instance pointer lets the starter find one that still exists.
 */
#include "UpdateMain.h"

#include "LanguageMgr.h"
#include "LiveUpdateCheck.h"
#include "MessageIcons.h"
#include "QZTrace.h"
#include "RKButton.h"
#include "RKLabel.h"
#include "RKPanel.h"
#include "RKProgressBar.h"
#include "RegisterControls.h"
#include "SkinRoutines.h"
#include "SysConfigs.h"
#include "UpdateInstaller.h"
#include "WBHelper.h"
#include "WinSystem.h"
#include "WinText.h"
#include "XMLReader.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>

// Q_INIT_RESOURCE declares a function and must be used outside any namespace, hence this wrapper
// ahead of the unnamed one. Without the call, resources linked in from a static library may not be
// registered.
static void InitUpdateForms() { Q_INIT_RESOURCE(update_forms); }

namespace {

TUpdateMainForm* instance = nullptr;

QString UpdateText(const char16_t* key, const char16_t* builtIn)
{
    return QString::fromStdU16String(LanguageMgr().GetText(key, builtIn));
}

// The text with its "%s" places filled in order; the language text is never
// used as a format, so nothing else of it counts.
QString FillIn(QString text, std::initializer_list<QString> values)
{
    // Each value takes the first "%s" still left: "after %s of %s bytes" with 100 and 250 becomes
    // "after 100 of 250 bytes". Values without a place left are dropped.
    for (const QString& value : values)
        if (const qsizetype at = text.indexOf(QStringLiteral("%s")); at >= 0)
            text.replace(at, 2, value);
    return text;
}

QString CaptionFor(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::Warning: return QStringLiteral("Warning");
    case QMessageBox::Critical: return QStringLiteral("Error");
    case QMessageBox::Question: return QStringLiteral("Confirm");
    default: return QStringLiteral("Information");
    }
}

// Why an exchange of the web client failed, in words, with the system's or
// the TLS library's own words after them; "" when the task tells nothing.
QString FailureCause(const THttpTask* task)
{
    // btnSetupClick passes a null task on through DownloadDone when no download could be started.
    if (!task)
        return {};
    QString cause;
    switch (task->Error) {
    // The exchange itself went well. The empty result lets CheckDone name its own cause for status
    // 2, an answer that is not an update list.
    case heNone: return {};
    case heBadUrl: cause = UpdateText(u"INF_UpdateCauseBadUrl", u"The update address is not valid."); break;
    case heTimeLimit:
    case heTooSlow: cause = UpdateText(u"INF_UpdateCauseSlow", u"The server answered too slowly."); break;
    case heBodyTooLarge:
    case heInflatedTooLarge:
        cause = UpdateText(u"INF_UpdateCauseTooLarge", u"The server sent more than was expected.");
        break;
    case heBadEncoding:
        cause = UpdateText(u"INF_UpdateCauseBadEncoding", u"The server's compressed answer is damaged.");
        break;
    case heConnectFailed:
        cause = UpdateText(u"INF_UpdateCauseConnect", u"The server could not be reached.");
        break;
    case heCertificate:
        cause = UpdateText(u"INF_UpdateCauseCertificate", u"The server's certificate was refused.");
        break;
    case heSecureConnection:
        cause = UpdateText(u"INF_UpdateCauseSecure", u"No secure connection to the server could be made.");
        break;
    case heTooManyRedirects:
        cause = UpdateText(u"INF_UpdateCauseRedirects", u"The server redirected the request too many times.");
        break;
    case heHeaderTooLarge:
        cause = UpdateText(u"INF_UpdateCauseHeader", u"The server's answer has an oversized header.");
        break;
    case heHttpStatus:
        cause = UpdateText(u"INF_UpdateCauseStatus", u"The server answered with status %d.");
        // Filled by plain replacement as in FillIn, so status 404 reads "The server answered with
        // status 404."
        cause.replace(QStringLiteral("%d"), QString::number(task->HttpStatus));
        break;
    case heEncodingRefused:
        cause = UpdateText(u"INF_UpdateCauseCompressed", u"The server sent the file compressed, which is not accepted.");
        break;
    case heWriteFailed:
        cause = UpdateText(u"INF_UpdateCauseWrite", u"The file could not be written.");
        break;
    case heCutShort:
        cause = FillIn(UpdateText(u"INF_UpdateCauseCutShort", u"The connection closed after %s of %s bytes."),
                       {QString::number(task->BodyReceived), QString::number(task->BodyLength)});
        break;
    }
    if (!task->ErrorText.empty())
        cause += QStringLiteral(" (") + QString::fromStdString(task->ErrorText) + ')';
    return cause;
}

// The text with the cause on a line of its own after it.
QString WithCause(const QString& text, const QString& cause)
{
    return cause.isEmpty() ? text : text + '\n' + cause;
}

} // namespace

void RegisterUpdateWindowClasses()
{
    RegisterControlClasses();
    vcl::RegisterClass<TWBHtmlView>("TWBHtmlView");
}

bool TUpdateMainForm::MessageBox(QWidget* owner, const QString& text, QMessageBox::Icon icon)
{
    QMessageBox box(QMessageBox::NoIcon, CaptionFor(icon), text,
                    icon == QMessageBox::Question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, owner);
    vcl::SetMessageBoxIcon(box, icon);
    box.setObjectName(QStringLiteral("UpdateMessageBox"));
    box.setTextFormat(Qt::PlainText); // texts carry the server's version text
    // Only a Question has a Yes button, so for the other icons the result is false however the box
    // is closed.
    return box.exec() == QMessageBox::Yes;
}

TUpdateMainForm* TUpdateMainForm::Instance() { return instance; }

template <typename T>
T* TUpdateMainForm::Part(const char* name) const
{
    // Null when the layout has no component of that name, and also when it has one of another
    // class; callers have to allow for both.
    return dynamic_cast<T*>(FindComponent(name));
}

TUpdateMainForm::TUpdateMainForm(vcl::TComponent* owner)
    : TSkinForm(owner), manager_(std::make_unique<TLiveUpdateMgr>())
{
    // The form file and the class names must be in place before LoadFormLayout builds the
    // controls, and the Part lookups further down need the controls it has built.
    InitUpdateForms();
    RegisterUpdateWindowClasses();
    SetBorderStyle(vcl::bsSingle);
    SetBorderIcons(vcl::biSystemMenu | vcl::biMinimize);
    SetFullSkin(true);
    SetKeepingSize(kstClient);
    SetShowAnimate(false);
    SetTaskIcon(true);
    formkit::LoadFormLayout(this, "TSkinForm");
    CenterWindow(nullptr, this);
    setWindowIcon(QIcon::fromTheme(QStringLiteral("system-software-update")));

    pages_ = {{1, Part<TRKPanel>("CheckPanel")}, {2, Part<TRKPanel>("WhatNewPanel")},
              {3, Part<TRKPanel>("InformationPanel")}};
    // All pages start hidden, so ShowPage(1) below leaves just one visible. It takes effect
    // because currentPage_ starts at 0, which is no page's key.
    for (auto& [key, panel] : pages_)
        if (panel)
            panel->SetVisible(false);
    lblProgressMsg_ = Part<TRKLabel>("lblProgressMsg");
    lblInformation_ = Part<TRKLabel>("lblInformation");
    progressBar_ = Part<TRKProgressBar>("ProgressBar");
    btnSetup_ = Part<TRKButton>("btnSetup");
    whatNew_ = Part<TWBHtmlView>("WhatNewWEB");
    ShowPage(1);

    marquee_.setInterval(100);
    connect(&marquee_, &QTimer::timeout, this, [this] {
        // Ten steps a second of 5 each. With a Max of 100 the bar wraps from 100 to 105 % 101 = 4,
        // so Max itself is still reached and the position never exceeds it.
        if (progressBar_)
            progressBar_->SetPosition((progressBar_->Position() + 5) % (progressBar_->Max() + 1));
    });
    InstallFolder = QString::fromStdString(win::ProgramPath().parent_path().string());
    TerminateApplication = [] { QCoreApplication::quit(); };
    // Close() releases the form instead of hiding it, which is why the methods here do nothing
    // more with the form after calling it.
    OnClose = [](QObject*, vcl::TCloseAction& action) { action = vcl::caFree; };
    LanguageMgr().ApplyToForm(this);
    // Set last, so Instance() gives out a form only once it is fully built.
    instance = this;
}

TUpdateMainForm::~TUpdateMainForm()
{
    // Running requests hold callbacks into this form; they are cancelled here while the members
    // those callbacks use still exist.
    manager_->CancelAll();
    if (instance == this)
        instance = nullptr;
}

void TUpdateMainForm::ShowPage(uint8_t key)
{
    if (key == currentPage_)
        return;
    // An unknown key or a page missing from the layout leaves the current page showing, rather
    // than an empty window.
    auto next = pages_.find(key);
    if (next == pages_.end() || !next->second)
        return;
    // The new page is shown and raised before the old one is hidden, so there is no moment without
    // a page.
    next->second->SetVisible(true);
    next->second->raise();
    auto old = pages_.find(currentPage_);
    if (old != pages_.end() && old->second)
        old->second->SetVisible(false);
    currentPage_ = key;
}

void TUpdateMainForm::SetProgressText(const QString& text)
{
    if (lblProgressMsg_)
        lblProgressMsg_->SetCaption(text);
}

void TUpdateMainForm::ShowFailure(const QString& text)
{
    // btnSetupClick undoes the hiding and the wrapping before the next download.
    if (progressBar_ && lblProgressMsg_) {
        progressBar_->SetVisible(false);
        lblProgressMsg_->SetWordWrap(true);
        lblProgressMsg_->SetBounds(lblProgressMsg_->Left(), lblProgressMsg_->Top(), progressBar_->Width(),
                                   lblProgressMsg_->Height());
    }
    SetProgressText(text);
}

void TUpdateMainForm::SetMarquee(bool on)
{
    if (on) {
        // DownloadProgress sets Max to the size of the file, so the range is put back to 100 for
        // each marquee.
        progressBar_->SetMax(100);
        progressBar_->SetPosition(0);
        marquee_.start();
    } else {
        marquee_.stop();
        progressBar_->SetPosition(0);
    }
}

void TUpdateMainForm::Start(int mode, const std::u16string& productId, const std::u16string& version)
{
    runningVersion_ = version;
    if (mode != 0)
        Show();
    // An installer fetched before runs only when the user agrees and its
    // signature still verifies; otherwise a normal check runs.
    std::u16string setup;
    // Agreeing starts the installer and skips the check; declining falls through to a normal
    // check. The version shown is the one stored with the file, as no server answer exists yet.
    if (DownloadedUpdateReady(version, setup)
        && OfferInstaller(setup, SysConfig.ReadString(u"DownloadedUpdate", u"Version", u"")))
        return;

    const std::u16string templ = GetUpdateUrl();
    if (templ.empty()) {
        // The box has no owner because with mode 0 the window has not been shown.
        MessageBox(nullptr, UpdateText(u"INF_LiveUpdateConfigInvalid", u"The LiveUpdate.ini config file is incorrect."),
                   QMessageBox::Critical);
        Close();
        return;
    }
    std::u16string address;
    if (!FillUpdateAddress(templ, productId, version, address)) {
        ShowCheckFailed(UpdateText(u"INF_UpdateCauseTemplate", u"The update address is not valid."));
        return;
    }
    SetProgressText(UpdateText(u"INF_UpdateConnectServer", u"Checking new version."));
    manager_->CheckUpdate(address, TLiveUpdateMgr::TCheckDoneEvent::Of<&TUpdateMainForm::CheckDone>(this));
    SetMarquee(true);
}

void TUpdateMainForm::CheckDone(THttpTask* task, uint8_t status, TUpdateResponse* response)
{
    SetMarquee(false);
    // Only status 1 brings a response to read; below this block it is used without a further test.
    if (status != 1) {
        QString cause = FailureCause(task);
        if (cause.isEmpty() && status == 2)
            cause = UpdateText(u"INF_UpdateCauseNotAList", u"The server's answer is not an update list.");
        ShowCheckFailed(cause);
        return;
    }
    const bool hasInstaller = !response->ExeUrl.empty();
    btnSetup_->SetEnabled(hasInstaller);
    // An update is offered only if it is newer than the running version and has an installer
    // address, since the button would have nothing to fetch without one.
    if (hasInstaller && CompareVersionText(response->NewestVersion(), runningVersion_) > 0) {
        btnSetup_->SetVisible(true);
        ShowPage(2);
        Show();
        const QString heading = UpdateText(u"INF_UpdateNewVersion", u"Find new version.Would you like to update now?");
        // The heading is language text, not markup, so it is escaped before it joins the HTML of
        // the notes.
        LoadHtmlBody(whatNew_, u"<p><b>" + heading.toHtmlEscaped().toStdU16String() + u"</b></p>"
                                   + response->WhatsNewHtml());
        update();
        return;
    }
    lblInformation_->SetCaption(UpdateText(u"INF_UpdateLastVersion", u"Your current use is the latest version!"));
    ShowPage(3);
    // A hidden window belongs to an automatic check that found nothing new; it closes unseen. One
    // the user asked for stays open with the message.
    if (!isVisible())
        Close();
}

void TUpdateMainForm::ShowCheckFailed(const QString& cause)
{
    const QString text = WithCause(UpdateText(u"INF_UpdateFaildToDownladXML", u"Fail to check update."), cause);
    // The text is passed as an argument and not as the format, so a percent sign in a server or
    // library message is harmless.
    qztrace::Format("Live update check failed: %s", text.toStdString().c_str());
    ShowFailure(text);
}

// The window says what happened in place of "Downloading…", and a box tells it.
void TUpdateMainForm::ShowDownloadFailed(const QString& cause)
{
    const QString text = WithCause(UpdateText(u"INF_DownloadUpdateFileFail", u"download file failed."), cause);
    qztrace::Format("Live update download failed: %s", cause.toStdString().c_str());
    ShowFailure(text);
    MessageBox(this, text, QMessageBox::Critical);
}

void TUpdateMainForm::btnCancelClick(QObject*) { Close(); }

void TUpdateMainForm::btnSetupClick(QObject*)
{
    // Without an installer address there is nothing to download, so the button just closes the
    // window.
    if (manager_->Response->ExeUrl.empty()) {
        Close();
        return;
    }
    // Takes back what ShowFailure did to the bar and the label, for a download tried again after a
    // failure.
    if (progressBar_ && lblProgressMsg_) {
        progressBar_->SetVisible(true);
        lblProgressMsg_->SetWordWrap(false);
    }
    // Both texts are fetched once here, so DownloadProgress need not look them up at each report.
    downloadingText_ = UpdateText(u"INF_UpdateDownloading", u"Downloading update, please wait...");
    percentFormat_ = UpdateText(u"INF_DownloadingPercent", u"(downloaded %s, total %s)");
    SetProgressText(downloadingText_);
    // When no download starts, no callback will follow, so the failure is reported by hand: a null
    // task gives no cause and an empty name means no file to remove.
    if (!manager_->DownloadUpdate(THTTPClient::TProgressEvent::Of<&TUpdateMainForm::DownloadProgress>(this),
                                  THttpGetFileTask::TDoneEvent::Of<&TUpdateMainForm::DownloadDone>(this)))
        DownloadDone(nullptr, 2, {});
    ShowPage(1);
}

void TUpdateMainForm::DownloadProgress(TObject*, int64_t done, int64_t total)
{
    if (total > 0)
        SetProgressText(downloadingText_ + FillIn(percentFormat_, {FormatFileSize(done), FormatFileSize(total)}));
    // The bar counts in int, so sizes above INT32_MAX are divided down. For 5,000,000,000 bytes
    // the scale is 2 + 1 = 3 and Max becomes 1,666,666,666. Dividing done by the same scale keeps
    // the proportion.
    const int scale = total > INT32_MAX ? int(total / INT32_MAX + 1) : 1;
    progressBar_->SetMax(int(total / scale));
    progressBar_->SetPosition(int(done / scale));
}

void TUpdateMainForm::DownloadDone(THttpTask* task, uint8_t status, const std::u16string& file)
{
    if (status != 1) {
        if (!file.empty())
            RemoveInstallerFile(QString::fromStdU16String(file));  // nothing half-made is kept
        ShowDownloadFailed(FailureCause(task));
        return;
    }
    // A file that does not carry the publisher's signature is never kept.
    if (!manager_->VerifyDownload(file)) {
        RemoveInstallerFile(QString::fromStdU16String(file));
        ShowDownloadFailed(
            UpdateText(u"INF_UpdateCauseSignature", u"The file does not carry the publisher's signature."));
        return;
    }
    const std::u16string version = manager_->Response->NewestVersion();
    // Recorded only after the signature was verified, and before the question, so that Start finds
    // the file again if the user declines now.
    RecordDownloadedUpdate(version, file, manager_->Response->Signature);
    if (!OfferInstaller(file, version))
        Close(); // kept: the next start offers it again
}

bool TUpdateMainForm::OfferInstaller(const std::u16string& file, const std::u16string& version)
{
    const QString question = UpdateText(u"INF_UpdateReadyToInstall",
                                  u"Version %s is downloaded. Install it now? Reelpress closes when it is done.");
    const QString text = FillIn(question, {QString::fromStdU16String(version)});
    // A hidden window is not used as owner. True means that the installer was launched, not that
    // it has finished; on false the caller decides what follows.
    if (!MessageBox(isVisible() ? this : nullptr, text, QMessageBox::Question))
        return false;
    RunInstaller(file);
    return true;
}

void TUpdateMainForm::RunInstaller(const std::u16string& file)
{
    ShowPage(1);
    SetProgressText(UpdateText(u"INF_UpdateInstalling", u"Installing the update, please wait..."));
    // Keeps the user from starting another download while the installer runs.
    if (btnSetup_)
        btnSetup_->SetEnabled(false);
    SetMarquee(true);
    installer_ = new TInstallerRun(this);
    // Connected before Start, so that an end reported during Start itself is not missed.
    connect(installer_, &TInstallerRun::finished, this, &TUpdateMainForm::InstallerEnded);
    installer_->Start(QString::fromStdU16String(file), InstallerArguments(InstallFolder));
}

void TUpdateMainForm::InstallerEnded(bool started, int)
{
    SetMarquee(false);
    // Only a failed launch counts as failure here; the exit code is not looked at.
    if (!started) {
        const QString failed = UpdateText(u"INF_UpdateInstallFailed", u"The update could not be installed.");
        qztrace::Format("Live update not installed");
        ShowFailure(failed);
        MessageBox(this, failed, QMessageBox::Critical);
        return;
    }
    // An empty std::function would throw when called. The default quit() only asks the event loop
    // to end and returns, so Close() still runs.
    if (TerminateApplication)
        TerminateApplication();
    Close();
}

void InstallUpdateWindow()
{
    SetUpdateWindowStarter([](vcl::TComponent* owner, int mode, const std::u16string& productId,
                              const std::u16string& version) {
        // A second request reuses the existing window and calls Start on it again; owner matters
        // only when a new one is made.
        TUpdateMainForm* form = TUpdateMainForm::Instance();
        if (!form)
            form = new TUpdateMainForm(owner);
        form->Start(mode, productId, version);
    });
}
