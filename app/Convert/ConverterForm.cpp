#include "ConverterForm.h"

#include "ConverterLib.h"
#include "Folders.h"
#include "JobPilot.h"
#include "LaneReader.h"
#include "MessageBoxes.h"
#include "PlayerLib.h"
#include "PowerOff.h"
#include "QZLogFile.h"
#include "RKButton.h"
#include "RKCheckBox.h"
#include "RKImage.h"
#include "RKLabel.h"
#include "RKPanel.h"
#include "RKProgressBar.h"
#include "SkinEngine.h"
#include "SkinRoutines.h"
#include "WinMessages.h"
#include "WindowForms.h"
#include "WindowTexts.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

static void InitConvertForms() { Q_INIT_RESOURCE(convert_forms); }

TConverterForm::TMessageBox TConverterForm::MessageBox = [](QWidget* owner, const QString& text, uint32_t type) {
    return ShowMessageBox(owner, text.toStdString(), type);
};
TConverterForm::TOpenFolder TConverterForm::OpenFolder = [](const QString& folder) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
};
// The wait after Retry: the window goes on answering meanwhile.
TDiscBurnSequence::TWait TConverterForm::RetryWait = [](int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
};

std::function<int()> TConverterForm::ParallelTitles = &::TitlesAtOnce;

TConverterForm::TConverterForm(HWND caller, std::vector<TimelineDocument*> documents, int64_t discSpaceNeeded,
                               int copies, const TBurnInfo& info, vcl::TComponent* owner)
    : TSkinForm(owner), caller_(caller), documents_(std::move(documents)), spaceNeeded_(discSpaceNeeded),
      copies_(copies), info_(info)
{
    InitConvertForms();
    SetBorderStyle(vcl::bsSingle);
    SetBorderIcons(vcl::biSystemMenu | vcl::biMinimize);
    SetFullSkin(true);
    SetKeepingSize(kstClient);
    LoadWindowForm(this);
    pnlPreview = FindFormControl<TRKPanel>(this, "pnlPreview");
    PreviewImage = FindFormControl<TRKImage>(this, "PreviewImage");
    cbHidePreview = FindFormControl<TRKCheckBox>(this, "cbHidePreview");
    lblCurrFileName = FindFormControl<TRKLabel>(this, "lblCurrFileName");
    pbTotal = FindFormControl<TRKProgressBar>(this, "pbTotal");
    cbShut = FindFormControl<TRKCheckBox>(this, "cbShut");
    cbView = FindFormControl<TRKCheckBox>(this, "cbView");
    btnPause = FindFormControl<TRKButton>(this, "btnPause");
    btnCancel = FindFormControl<TRKButton>(this, "btnCancel");
    CenterWindow(nullptr, this);

    // FormCreate.
    btnCancel->SetCaption(Tr("BTN_Cancel_Caption", "&Cancel"));
    btnPause->SetCaption(Tr("BTN_Pause_Caption", "&Pause"));
    cbHidePreview->SetCaption(Tr("CB_Preview_Caption", "Preview"));
    cbView->SetCaption(Tr("CB_View_Caption", "Open output folder when conversion completed"));
    cbShut->SetCaption(Tr("CB_Shut_Caption", "Shut down computer when conversion completed"));
    pbTotal->SetShowPercent(true);
    cbHidePreview->SetEnabled(true);
    cbHidePreview->SetChecked(true);
    cbHidePreviewClick(cbHidePreview);
    if (info_.OutputType == kOutputDisc)
        cbView->SetEnabled(false);
}

TConverterForm::~TConverterForm()
{
    FormClose();
    if (view_)
        EVDestroy(PlayerLib(), reinterpret_cast<HIMAGEVIEW>(view_));
}

QString TConverterForm::Tr(const char* key, const char* fallback) const
{
    return LangText(QString::fromLatin1(key).toStdU16String().c_str(), QString::fromUtf8(fallback));
}

int TConverterForm::Box(const QString& text, uint32_t type)
{
    return MessageBox(this, text, type);
}

void TConverterForm::showEvent(QShowEvent* e)
{
    TSkinForm::showEvent(e);
    // The job runs in the modal window only; shown plainly it stays idle.
    if (!shown_ && (FormState() & vcl::fsModal)) {
        shown_ = true;
        // After the window is up, so that its boxes stand over it.
        QTimer::singleShot(0, this, [this] { FormShow(); });
    }
}

void TConverterForm::FormShow()
{
    closed_ = false;
    // The window came up faded in; it goes at once when the job is over.
    SetShowAnimate(false);
    const RECT whole{0, 0, pnlPreview->Width(), pnlPreview->Height()};
    if (LoadPlayerLibrary())
        view_ = reinterpret_cast<HIMAGEVIEW_*>(EVCreate(PlayerLib(), pnlPreview->Handle(), &whole));
    try {
        LoadConverterLibrary();
    } catch (const std::exception& e) {
        Fail(Tr("INF_Converterfaild", "Failed to convert the video.") + "\n" + QString::fromUtf8(e.what()));
        return;
    }
    // The job's files live in a work folder of ours, emptied before the job.
    const std::string temp = QString::fromStdU16String(info_.TempPath).toStdString();
    std::string bare = temp;
    while (bare.size() > 1 && bare.back() == '/')
        bare.pop_back();
    if (!MakeWorkFolder(bare) || !RecreateFolder(temp)) {
        Fail(Tr("INF_TempFolderUnusable", "The temporary folder cannot be used:") + "\n" +
             QString::fromStdString(temp));
        return;
    }
    if (info_.OutputType == kOutputDisc)
        PostMessage(Handle(), WM_CONVERT_CHECKDISC, 0, 0);
    else
        StartSlideshow();
}

void TConverterForm::WndProc(vcl::Message& m)
{
    switch (m.msg) {
    case WM_CONVERT_SLIDEDONE: SlideDone(int(m.wParam), int(m.lParam)); return;
    case WM_CONVERT_BURN:
        if (disc_)
            disc_->Check(true);
        return;
    case WM_CONVERT_CHECKDISC: CheckDisc(); return;
    case WM_JOBPILOT_PROGRESS: JobProgress(m.wParam); return;
    case WM_JOBPILOT_NOTIFY: JobNotify(m.wParam, m.lParam); return;
    case WM_TIMER:
        if (m.wParam == kEraseTimer) {
            pbTotal->SetPosition(pbTotal->Position() + 1);
            if (pbTotal->Position() >= pbTotal->Max())
                StopEraseTimer();
            return;
        }
        break;
    default: break;
    }
    TSkinForm::WndProc(m);
}

void TConverterForm::StopEraseTimer()
{
    if (HandleAllocated())
        KillTimer(Handle(), kEraseTimer);
}

// ---- controls --------------------------------------------------------------------------------

void TConverterForm::cbHidePreviewClick(QObject*)
{
    const bool on = cbHidePreview->Checked();
    PreviewFirstTitle();
    if (on) {
        PreviewImage->SetVisible(false);
    } else {
        if (view_)
            EVShowYUVImage(PlayerLib(), reinterpret_cast<HIMAGEVIEW>(view_), nullptr);
        PreviewImage->SetDoubleBuffered(true);
        ShowStepPicture(step_);
        PreviewImage->SetVisible(step_ != 0);
    }
}

void TConverterForm::ShowStepPicture(int kind)
{
    step_ = kind;
    if (kind == 0) {
        PreviewImage->SetVisible(false);
        return;
    }
    static const char* const names[] = {"", "converting", "erasing", "burning"};
    const QString file = SkinEngine().SkinPath() + "/" + names[kind] + ".png";
    QImage picture;
    if (QFileInfo::exists(file) && picture.load(file))
        PreviewImage->SetPicture(picture);
    if (!cbHidePreview->Checked())
        PreviewImage->SetVisible(true);
}

void TConverterForm::cbShutClick(QObject*)
{
    if (cbShut->Checked())
        cbView->SetChecked(false);
}

void TConverterForm::cbViewClick(QObject*)
{
    if (cbView->Checked())
        cbShut->SetChecked(false);
}

void TConverterForm::btnPauseClick(QObject*)
{
    if (pauseTag_ == 0) {
        cbHidePreview->SetEnabled(false);
        for (void* encoder : EncodersInFlight())
            QEPause(ConverterLib(), encoder);
        if (job_)
            OCPause(job_);
        btnPause->SetCaption(Tr("BTN_Resume_Caption", "&Resume"));
        pauseTag_ = 1;
    } else if (pauseTag_ == 1) {
        cbHidePreview->SetEnabled(true);
        for (void* encoder : EncodersInFlight())
            QEResume(ConverterLib(), encoder);
        if (job_)
            OCResume(job_);
        btnPause->SetCaption(Tr("BTN_Pause_Caption", "&Pause"));
        pauseTag_ = 0;
    }
}

void TConverterForm::btnCancelClick(QObject*)
{
    Close();
}

void TConverterForm::SetCancelable(bool on)
{
    btnPause->SetEnabled(on);
    btnCancel->SetEnabled(on);
    SetBorderIcons(on ? vcl::biSystemMenu | vcl::biMinimize : vcl::biMinimize);
}

bool TConverterForm::CloseQuery()
{
    if (closing_)
        return true;
    // A running burn, image or erase thread reports back to the window,
    // which therefore stays until it has.
    if (pauseTag_ != 0 && pauseTag_ != 1)
        return !imageRunning_ && (!disc_ || !disc_->Running());
    const bool wasPaused = pauseTag_ == 1;
    if (!wasPaused)
        btnPauseClick(btnPause);
    if (stopState_ == 0 &&
        Box(Tr("INF_Cancel_Convert", "Do you want to cancel the conversion?"), MB_YESNO | MB_ICONQUESTION) == IDYES) {
        btnPause->SetCaption(Tr("BTN_Pause_Caption", "&Pause"));
        StopConversion();
        outcome_ = 2;
        return true;
    }
    if (!wasPaused)
        btnPauseClick(btnPause);
    return false;
}

// Ends the modal loop without asking: the window decides to close itself.
void TConverterForm::CloseSoon()
{
    closing_ = true;
    StopEraseTimer();
    FreeSources();
    if (outcome_ == 0)
        outcome_ = 2;
    SetModalResult(vcl::mrOk);
}

// ---- the end of the job ------------------------------------------------------------------

QString TConverterForm::NoSpaceText() const
{
    return Tr("INF_NoSpaceForWork", "There is no space left on the device that holds the work folder %s.")
        .replace(QStringLiteral("%s"), QString::fromStdU16String(info_.TempPath));
}

void TConverterForm::Fail(const QString& text)
{
    lastError_ = text;
    WriteLog("Converting: " + text.toStdString());
    Box(text, MB_OK | MB_ICONERROR);
    outcome_ = 2;
    CloseSoon();
}

void TConverterForm::Finish(const QString& text)
{
    if (finished_)
        return;
    finished_ = true;
    outcome_ = 1;
    pauseTag_ = 2;
    btnPause->SetEnabled(false);
    btnCancel->SetCaption(Tr("BTN_Close_Caption", "&Close"));
    lblCurrFileName->SetCaption(text);
    if (cbShut->Checked()) {
        // The user asked for it; the countdown still lets them change their mind.
        PowerOffAfterCountdown(this);
    } else if (cbView->Checked()) {
        Box(text, MB_OK | MB_ICONINFORMATION);
        if (info_.OutputType == kOutputISO)
            OpenFolder(QFileInfo(QString::fromStdU16String(info_.ISOFile)).absolutePath() + "/");
        else if (info_.OutputType == kOutputFolder)
            OpenFolder(QString::fromStdU16String(info_.OutputPath));
    } else {
        Box(text, MB_OK | MB_ICONINFORMATION);
    }
}

bool TConverterForm::CloseAsItsCloseBox()
{
    if (!(BorderIcons() & vcl::biSystemMenu)) {
        raise();
        activateWindow();
        return false;
    }
    Close();
    return ModalResult() != vcl::mrNone;
}

namespace {

// The window of the job running now, while ShowConverter shows it.
TConverterForm* g_runningJob = nullptr;

struct TRunningJob {
    explicit TRunningJob(TConverterForm* form) : outer(g_runningJob) { g_runningJob = form; }
    ~TRunningJob() { g_runningJob = outer; }
    TConverterForm* outer;
};

} // namespace

bool ShowConverter(vcl::TCustomForm* caller, std::vector<TimelineDocument*> documents, int64_t discSpaceNeeded,
                   int copies, const TBurnInfo& info)
{
    TConverterForm form(caller ? caller->Handle() : nullptr, std::move(documents), discSpaceNeeded, copies, info);
    if (caller)
        form.SetOwnerWindow(caller);
    const TRunningJob running(&form);
    form.ShowModal();
    return form.Outcome() == 1;
}

bool CloseRunningConverter()
{
    return !g_runningJob || g_runningJob->CloseAsItsCloseBox();
}
