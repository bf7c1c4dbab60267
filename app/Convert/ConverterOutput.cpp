// The converting window after the titles: JobPilot builds VIDEO_TS, then the
// ISO image, the discs or nothing more.
#include "ConverterForm.h"

#include "BurnTasks.h"
#include "Folders.h"
#include "JobPilot.h"
#include "MessageBoxes.h"
#include "PlayerLib.h"
#include "QZ_DiscScribe.h"
#include "QZLogFile.h"
#include "RKCheckBox.h"
#include "RKLabel.h"
#include "RKProgressBar.h"
#include "WinMessages.h"
#include "WinOwnedNames.h"
#include "WinText.h"
#include "WindowTexts.h"

#include <QApplication>

namespace {

std::string Utf8(const std::u16string& s) { return QString::fromStdU16String(s).toStdString(); }

// The text of a language key; the key itself when the language has none.
QString LangTextOf(const std::string& key)
{
    const QString k = QString::fromStdString(key);
    return LangText(k.toStdU16String().c_str(), k);
}

// The folder of the last job whose burn failed, kept for the user to burn
// by other means: held until the next job of this copy starts, or the
// program ends (a later start then removes it). Never destroyed: the folder
// is not to go with the program.
win::OwnedFolder& KeptJobFolder()
{
    static auto* kept = new win::OwnedFolder;
    return *kept;
}

// The name a DVD-folder job's disc was to have, its time stamp: where that
// was taken, the folder made carries a random tail after it
// ("2026-12-17-081931-k3J9aQ").
std::string StampedName(const QString& made)
{
    constexpr size_t kStamp = sizeof "2026-12-17-081931" - 1;
    const std::filesystem::path path(made.toStdString());
    const std::string name = path.filename().string();
    if (name.size() != kStamp + 1 + win::kRandomTailLength || name[kStamp] != '-')
        return path.string();
    return (path.parent_path() / name.substr(0, kStamp)).string();
}

} // namespace

// ---- the job's folder --------------------------------------------------------------------

bool TConverterForm::TakeJobFolder()
{
    // What a failed burn kept goes with the next job.
    KeptJobFolder().Release();
    const std::u16string work = workFolder_;
    win::SweepResult swept;
    std::string why;
    const bool made = MakeJobFolder(Utf8(work), jobFolder_, swept, why);
    for (const std::filesystem::path& path : swept.removed)
        WriteLog("Removed what a job that is gone left: " + path.string());
    for (const std::string& failure : swept.failures)
        WriteLog("Could not remove what a job that is gone left: " + failure);
    if (!made) {
        Fail(Tr("INF_TempFolderUnusable", "The temporary folder cannot be used:") + "\n" +
             QString::fromStdU16String(work) + (why.empty() ? QString() : "\n" + QString::fromStdString(why)));
        return false;
    }
    info_.TempPath = win::ToUtf16(jobFolder_.HandlePath().string()) + u"/";
    if (info_.OutputPath == work)
        info_.OutputPath = info_.TempPath;
    return true;
}

QString TConverterForm::TakenNameLine(const std::string& asked, const QString& made) const
{
    const std::string holder = asked == made.toStdString() ? std::string() : win::NameHolder(asked);
    if (holder.empty())
        return {};
    return "\n" + Tr("INF_NameTaken", "%1 is taken: %2.").arg(QString::fromStdString(asked), QString::fromStdString(holder));
}

QString TConverterForm::JobFolderName() const
{
    return QString::fromStdString(jobFolder_.path().string()) + '/';
}

void TConverterForm::EndJobFolder()
{
    jobFolder_.RemoveFiles();
    if (keepTemp_)
        KeptJobFolder() = std::move(jobFolder_);
    else
        jobFolder_.Remove();
}

// JobPilot starts with the titles: it encodes the menu pages and the blank
// clip beside them and holds its DVD build until StartDVDBuild.
void TConverterForm::StartJobPilot()
{
    job_ = OCCreateCtrl();
    if (!job_) {
        Fail(Tr("INF_Converterfaild", "Failed to convert the video."));
        return;
    }
    OCRegisterMsgHwnd(job_, Handle());
    OCSetMenuData(job_, info_.MenuData);
    OCSetTitleList(job_, info_.TitleList);
    OCSetTempPath(job_, reinterpret_cast<const WCHAR*>(info_.TempPath.c_str()));
    OCSetDvdFolder(job_, reinterpret_cast<const WCHAR*>(info_.OutputPath.c_str()));
    OCSetDVDType(job_, info_.OutputType == kOutputISO ? 3 : info_.OutputType == kOutputDisc ? 1 : 2);
    const EncodeParam param = JobEncodeParam(info_, false);
    OCSetEncParam(job_, &param);
    OCHoldBuild(job_, 1);
    if (!OCStartProcess(job_))
        Fail(Tr("INF_Converterfaild", "Failed to convert the video."));
    else if (pauseTag_ == 1)
        OCPause(job_);
}

// Every title is in: JobPilot builds the DVD folder.
void TConverterForm::StartDVDBuild()
{
    if (!job_)
        StartJobPilot();
    if (job_)
        OCHoldBuild(job_, 0);
}

// JobPilot's progress is a percentage; while titles are encoded the bar
// shows theirs.
void TConverterForm::JobProgress(WPARAM value)
{
    if (pauseTag_ != 0 && pauseTag_ != 1)
        pbTotal->SetPosition(int(std::min<WPARAM>(value, 100)));
}

void TConverterForm::JobNotify(WPARAM kind, LPARAM result)
{
    if (kind == JOBPILOT_STEP_STARTED) {
        ShowBuildStep(int(result));
        return;
    }
    // The end of one of JobPilot's encodes says nothing of the titles.
    if (kind != JOBPILOT_JOB_DONE)
        return;
    if (view_) {
        EVDestroy(PlayerLib(), reinterpret_cast<HIMAGEVIEW>(view_));
        view_ = nullptr;
    }
    FreeSources();
    QString madeFolder, cause;
    int failedStep = 0;
    if (job_) {
        // The job has ended; its controller goes with it.
        OCWait(job_, INFINITE);
        madeFolder = QString::fromStdU16String(
            win::CopyIn([this](WCHAR* b, int n) { return OCGetOutputFolder(job_, b, n); }));
        cause = QString::fromStdU16String(win::CopyIn([this](WCHAR* b, int n) { return OCGetErrorText(job_, b, n); }));
        failedStep = OCGetFailedStep(job_);
        OCDestroyCtrl(job_);
        job_ = nullptr;
    }
    jobFolder_.RemoveFiles();
    if (result != 0) {
        Fail(BuildFailureText(result, failedStep, cause));
        return;
    }
    folderDone_ = true;
    switch (info_.OutputType) {
    case kOutputISO: StartImage(); break;
    case kOutputDisc: PostMessage(Handle(), WM_CONVERT_CHECKDISC, 0, 0); break;
    default: {
        // The DVD lies in a time-stamped folder of the one chosen: named.
        const QString done = Tr("INF_BurnDVDFolderSuccess", "The DVD folder has been made.");
        Finish(madeFolder.isEmpty() ? done : done + "\n" + madeFolder + TakenNameLine(StampedName(madeFolder), madeFolder));
        CloseSoon();
        break;
    }
    }
}

// Once the titles are in, the status line names the step of the DVD build
// that runs; the steps JobPilot runs beside the titles leave it to them.
void TConverterForm::ShowBuildStep(int step)
{
    if (pauseTag_ != 2 || !job_)
        return;
    if (step == JOBPILOT_STEP_BUTTONS)
        ShowStatusLine(Tr("LBL_AddMenuButtons_Caption", "Adding the menu buttons..."));
    else if (step == JOBPILOT_STEP_AUTHORING)
        ShowStatusLine(Tr("LBL_CreateDVDFolder_Caption", "Creating DVD folder..."));
}

// The heading, the step that failed with its cause, and the folder it
// wrote into: the work folder, or the DVD folder for the authoring.
QString TConverterForm::BuildFailureText(LPARAM result, int step, const QString& cause) const
{
    QString text = Tr("INF_CreateDVDFolderFailed", "The DVD folder could not be made.");
    if (result == JOBPILOT_DISK_FULL)
        return text + "\n" + NoSpaceText();
    QString stepName;
    switch (step) {
    case JOBPILOT_STEP_MENUS: stepName = Tr("INF_StepMenus", "Encoding the menu pages"); break;
    case JOBPILOT_STEP_BLANK: stepName = Tr("INF_StepBlank", "Encoding the opening clip"); break;
    case JOBPILOT_STEP_BUTTONS: stepName = Tr("INF_StepButtons", "Adding the menu buttons (spumux)"); break;
    case JOBPILOT_STEP_AUTHORING: stepName = Tr("INF_StepAuthoring", "Building VIDEO_TS (dvdauthor)"); break;
    default: break;
    }
    const QString why = cause.isEmpty() ? Tr("INF_NoCauseTold", "no cause was told (error %d)")
                                              .replace(QStringLiteral("%d"), QString::number(qlonglong(result)))
                                        : cause;
    text += "\n" + (stepName.isEmpty() ? why : stepName + ": " + why);
    const std::u16string& folder = step == JOBPILOT_STEP_AUTHORING ? info_.OutputPath : info_.TempPath;
    return text + "\n" + Tr("INF_FolderLine", "Folder: %s").replace(QStringLiteral("%s"), FolderToName(folder));
}

// ---- ISO image ---------------------------------------------------------------------------

void TConverterForm::StartImage()
{
    ShowStepPicture(3);
    ShowStatusLine(Tr("LBL_WriteISO_Caption", "Writing the ISO image..."));
    pbTotal->SetPosition(0);
    try {
        auto* task = new TBurnDirToImage(Utf8(info_.OutputPath), Utf8(info_.ISOFile), Utf8(info_.VolumeLabel));
        task->OnDone = TBurnDoneEvent::Of<&TConverterForm::ImageDone>(this);
        task->OnProgress = TBurnProgressEvent::Of<&TConverterForm::ImageProgress>(this);
        imageRunning_ = true;
        task->Start();
    } catch (const std::exception& e) {
        Fail(Tr("INF_BurnISOfaild", "Failed to write the ISO image.") + "\n" + QString::fromUtf8(e.what()));
    }
}

void TConverterForm::ImageProgress(TObject*, int position, int maximum)
{
    ShowProgress(position, maximum);
}

void TConverterForm::ImageDone(TObject* thread, int result)
{
    imageRunning_ = false;
    QString image = QString::fromStdU16String(info_.ISOFile);
    if (auto* task = dynamic_cast<TBurnDirToImage*>(thread); task && result == 0 && !task->MadeFile().empty())
        image = QString::fromStdString(task->MadeFile());
    if (result != 0) {
        QString text = Tr("INF_BurnISOfaild", "Failed to write the ISO image.");
        if (auto* task = dynamic_cast<TBurnTask*>(thread); task && !task->ErrorText().empty())
            text += "\n" + QString::fromStdString(task->ErrorText());
        Fail(text + "\n" + Tr("INF_ImageLine", "Image: %s").replace(QStringLiteral("%s"), image));
        return;
    }
    Finish(Tr("INF_BurnISOSuccess", "The ISO image has been written.") + "\n" + image +
           TakenNameLine(Utf8(info_.ISOFile), image));
    jobFolder_.Remove();
    CloseSoon();
}

// The burner library's own word on an image (kind 3) or a disc (kind 4) it
// wrote: the end of the job, as when our own threads report it.
void TConverterForm::DiscScribeNotify(WPARAM kind, LPARAM result)
{
    const bool ok = result != 0;
    switch (kind & 0xFF) {
    case 3: ImageDone(nullptr, ok ? 0 : 1); break;
    case 4: {
        TDiscOutcome outcome;
        outcome.result = ok ? TDiscResult::Burnt : TDiscResult::BurnFailed;
        if (!ok)
            ShowError(FillPlaceholder(Text("INF_BurnDVDfaild"), "%s", JobFolderName().toStdString()));
        Finished(outcome);
        break;
    }
    default: break;
    }
}

// ---- disc --------------------------------------------------------------------------------

void TConverterForm::CheckDisc()
{
    if (!disc_) {
        TDiscJob job;
        job.drive = Utf8(info_.Drive);
        job.folder = Utf8(info_.OutputPath);
        job.volumeLabel = Utf8(info_.VolumeLabel);
        job.tempPath = JobFolderName().toStdString();
        job.bytesNeeded = spaceNeeded_;
        job.copies = copies_;
        disc_ = std::make_unique<TDiscBurnSequence>(static_cast<IDiscBurnHost&>(*this), job);
        disc_->SetRetryWait(RetryWait);
    }
    disc_->Check(folderDone_);
}

std::string TConverterForm::Text(const std::string& key)
{
    return LangTextOf(key).toStdString();
}

void TConverterForm::ProcessMessages()
{
    QApplication::processEvents();
}

bool TConverterForm::Ask(const TDiscQuestion& question)
{
    const QString text = QString::fromStdString(question.text);
    switch (question.buttons) {
    case TDiscButtons::RetryCancel: return Box(text, MB_RETRYCANCEL | MB_ICONINFORMATION) == IDRETRY;
    case TDiscButtons::YesNo: return Box(text, MB_YESNO | MB_ICONQUESTION) == IDYES;
    case TDiscButtons::OkCancel: return Box(text, MB_OKCANCEL | MB_ICONINFORMATION) == IDOK;
    }
    return false;
}

void TConverterForm::ShowError(const std::string& text)
{
    lastError_ = QString::fromStdString(text);
    Box(lastError_, MB_OK | MB_ICONERROR);
}

void TConverterForm::ShowStatus(const std::string& text)
{
    ShowStatusLine(QString::fromStdString(text));
}

void TConverterForm::ShowStep(TDiscStep step)
{
    switch (step) {
    case TDiscStep::Checking:
        ShowStatusLine(Tr("Info_CheckDisc", "Checking the disc..."));
        SetCancelable(false);
        cbHidePreview->SetChecked(false);
        cbHidePreview->SetEnabled(false);
        cbHidePreviewClick(cbHidePreview);
        break;
    case TDiscStep::Erasing:
        ShowStepPicture(2);
        pbTotal->SetPosition(0);
        SetTimer(Handle(), kEraseTimer, 300);
        break;
    case TDiscStep::EraseEnded:
        StopEraseTimer();
        pbTotal->SetPosition(pbTotal->Max());
        break;
    case TDiscStep::Burning:
        ShowStepPicture(3);
        pbTotal->SetPosition(0);
        break;
    }
}

void TConverterForm::ShowProgress(int position, int maximum)
{
    if (maximum > 0)
        pbTotal->SetPosition(int((int64_t(position) * 100 + maximum / 2) / maximum));
}

void TConverterForm::DiscReady()
{
    cbHidePreview->SetEnabled(true);
    cbHidePreview->SetChecked(true);
    StartSlideshow();
}

void TConverterForm::Finished(const TDiscOutcome& outcome)
{
    switch (outcome.result) {
    case TDiscResult::Burnt:
        Finish(Tr("INF_BurnDVDSuccess", "The DVD has been burnt."));
        jobFolder_.Remove();
        break;
    case TDiscResult::CopiesCancelled:
        outcome_ = 1;
        jobFolder_.Remove();
        break;
    case TDiscResult::BurnFailed:
        keepTemp_ = true;
        OpenFolder(JobFolderName());
        break;
    case TDiscResult::Error:
        ShowError(outcome.error);
        break;
    default: break;
    }
    CloseSoon();
}

// ---- closing -----------------------------------------------------------------------------

vcl::TModalResult TConverterForm::ShowModal()
{
    const vcl::TModalResult result = TSkinForm::ShowModal();
    FormClose();
    // The window has gone with its status line: a stop the user asked for is
    // told over the window that started the job (unless the program ends).
    if (cancelled_ && tellCancel_)
        MessageBox(CallerForm(), Tr("INF_Convert_Cancelled", "The conversion was cancelled."),
                   MB_OK | MB_ICONINFORMATION);
    return result;
}

void TConverterForm::FormClose()
{
    if (closed_)
        return;
    closed_ = true;
    StopEraseTimer();
    if (stopState_ == 0 && !encodes_.empty())
        StopConversion();
    FreeSources();
    if (job_) {
        OCAbort(job_, 0, 0);
        OCWait(job_, INFINITE);
        OCDestroyCtrl(job_);
        job_ = nullptr;
    }
    EndJobFolder();
    // The burner library's messages go back to the caller.
    if (shown_)
        BNRegisterMsgHwnd(caller_);
}
