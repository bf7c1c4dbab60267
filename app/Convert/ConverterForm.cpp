#include "ConverterForm.h"

#include "ConverterLib.h"
#include "Folders.h"
#include "JobPilot.h"
#include "LaneReader.h"
#include "MessageBoxes.h"
#include "PlayerLib.h"
#include "PowerOff.h"
#include "QZ_DiscScribe.h"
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
#include <QCursor>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

#include <cmath>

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
int TConverterForm::PowerOffSeconds = kPowerOffCountdownSeconds;

TConverterForm::TConverterForm(HWND caller, std::vector<TimelineDocument*> documents, int64_t discSpaceNeeded,
                               int copies, const TBurnInfo& info, vcl::TComponent* owner)
    : TSkinForm(owner), caller_(caller), documents_(std::move(documents)), spaceNeeded_(discSpaceNeeded),
      copies_(copies), info_(info), workFolder_(info.TempPath)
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
    CloseButton()->OnClick = [this](QObject* sender) { btnCloseClick(sender); };
    PreviewImage->OnMouseDown = [this](QObject* sender, vcl::TMouseButton button, vcl::TShiftState shift, int x,
                                       int y) { ImageMouseDown(sender, button, shift, x, y); };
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
    if (!(FormState() & vcl::fsModal))
        return;
    if (shown_) {
        // Back with the caller (Qt also tells a hidden window that it was
        // restored: that is no coming back).
        if (isVisible()) {
            KeepCallerDisabled();
            FocusJobButton();
        }
        return;
    }
    shown_ = true;
    // The window opens with the focus on its job's buttons (Pause, or Cancel
    // when the job cannot pause), where it shows; never on a box that arms
    // a shutdown.
    FocusJobButton();
    // After the window is up, so that its boxes stand over it.
    QTimer::singleShot(0, this, [this] { FormShow(); });
}

// The part of a width x height panel where the preview shows the picture as
// the disc will: at its display aspect (4:3, or 16:9 for aspect 1), centred.
static RECT PreviewPictureRect(int width, int height, int aspect)
{
    const double ratio = aspect == 1 ? 16.0 / 9.0 : 4.0 / 3.0;
    int w = width, h = int(std::lround(width / ratio));
    if (h > height) {
        h = height;
        w = int(std::lround(height * ratio));
    }
    const int x = (width - w) / 2, y = (height - h) / 2;
    return RECT{x, y, x + w, y + h};
}

void TConverterForm::FormShow()
{
    closed_ = false;
    // The burner library reports here while the job runs.
    BNRegisterMsgHwnd(Handle());
    // The window came up faded in; it goes at once when the job is over.
    SetShowAnimate(false);
    // The encoder hands over stored pixels (720 wide whatever the aspect):
    // the view they are stretched into has the display's shape.
    const RECT shown = PreviewPictureRect(pnlPreview->Width(), pnlPreview->Height(), info_.Aspect);
    if (LoadPlayerLibrary())
        view_ = reinterpret_cast<HIMAGEVIEW_*>(EVCreate(PlayerLib(), pnlPreview->Handle(), &shown));
    try {
        LoadConverterLibrary();
    } catch (const std::exception& e) {
        Fail(Tr("INF_Converterfaild", "Failed to convert the video.") + "\n" + QString::fromUtf8(e.what()));
        return;
    }
    if (!TakeJobFolder())
        return;
    if (info_.OutputType == kOutputDisc)
        PostMessage(Handle(), WM_CONVERT_CHECKDISC, 0, 0);
    else
        StartSlideshow();
}

void TConverterForm::WndProc(vcl::Message& m)
{
    // Once the window has closed the job is over: a late word of its parts
    // (JobPilot's end after an abort, the burner library) changes nothing.
    if (closed_) {
        switch (m.msg) {
        case WM_CONVERT_SLIDEDONE:
        case WM_CONVERT_BURN:
        case WM_CONVERT_CHECKDISC:
        case WM_JOBPILOT_PROGRESS:
        case WM_JOBPILOT_NOTIFY:
        case WM_DISCSCRIBE_NOTIFY: return;
        default: break;
        }
    }
    switch (m.msg) {
    case WM_CONVERT_SLIDEDONE: SlideDone(int(m.wParam), int(m.lParam)); return;
    case WM_CONVERT_BURN:
        if (disc_)
            disc_->Check(true);
        return;
    case WM_CONVERT_CHECKDISC: CheckDisc(); return;
    case WM_JOBPILOT_PROGRESS: JobProgress(m.wParam); return;
    case WM_JOBPILOT_NOTIFY: JobNotify(m.wParam, m.lParam); return;
    case WM_DISCSCRIBE_NOTIFY: DiscScribeNotify(m.wParam, m.lParam); return;
    case WM_SYSCOMMAND:
        if ((m.wParam & 0xFFF0) == SC_MINIMIZE && MinimizeWithCaller()) {
            m.result = 0;
            return;
        }
        // Alt+F4 and the system menu's Close follow the close box.
        if ((m.wParam & 0xFFF0) == SC_CLOSE && !CloseButton()->Enabled()) {
            m.result = 0;
            return;
        }
        break;
    case WM_INITMENUPOPUP:
        TSkinForm::WndProc(m);
        if (HIWORD(m.lParam) && !CloseButton()->Enabled())
            SystemMenu().EnableItem(SC_CLOSE, vcl::MF_GRAYED);
        return;
    case WM_ACTIVATEAPP:
        if (m.wParam)
            KeepCallerDisabled();
        break;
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

void TConverterForm::UpdateCaptionButtons()
{
    TSkinForm::UpdateCaptionButtons();
    MaxButton()->SetVisible(false);
}

vcl::TCustomForm* TConverterForm::CallerForm() const
{
    return caller_ ? dynamic_cast<vcl::TCustomForm*>(vcl::TWinControl::FromHandle(caller_)) : nullptr;
}

// The caller goes down in place of this window, which it hides with it, and
// may be used until the program is activated again.
bool TConverterForm::MinimizeWithCaller()
{
    vcl::TCustomForm* caller = CallerForm();
    if (!caller)
        return false;
    caller->SetEnabled(true);
    caller->Perform(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    return true;
}

// The caller stays disabled while the job runs.
void TConverterForm::KeepCallerDisabled()
{
    if (FormState() & vcl::fsModal)
        if (vcl::TCustomForm* caller = CallerForm())
            caller->SetEnabled(false);
}

// Minimised by the window system itself: the caller goes instead, and this
// window, hidden with it, comes back with it as it was. Its state is made
// normal while it is still shown: on X11 a hidden window leaving the
// minimised state would be mapped again behind Qt's back.
void TConverterForm::Resizing(vcl::TWindowState state)
{
    TSkinForm::Resizing(state);
    if (state != vcl::wsMinimized || !CallerForm())
        return;
    SetWindowState(vcl::wsNormal);
    MinimizeWithCaller();
}

// The focus goes to the job's own buttons: Pause while the job can pause,
// else Cancel (or Close), never a check box that a stray Space would tick;
// while neither button can take it, the window keeps it itself.
void TConverterForm::FocusJobButton()
{
    for (TRKButton* b : {btnPause, btnCancel})
        if (b && b->CanFocus()) {
            b->SetFocus();
            return;
        }
    setFocus(Qt::OtherFocusReason);
}

// Switches the job's buttons on and off. A focus that was on them (or on the
// window itself) stays with them as FocusJobButton says: a focused control
// that is switched off would hand it to the next control, a check box.
void TConverterForm::EnableJobButtons(bool pause, bool cancel)
{
    QWidget* focus = focusWidget();
    const bool ours = !focus || focus == this || btnPause->isAncestorOf(focus) || btnCancel->isAncestorOf(focus) ||
                      focus == btnPause || focus == btnCancel;
    if (ours)
        setFocus(Qt::OtherFocusReason);
    btnPause->SetEnabled(pause);
    btnCancel->SetEnabled(cancel);
    if (ours)
        FocusJobButton();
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

// The close box stands for Cancel: it does what a click on it does.
void TConverterForm::btnCloseClick(QObject*)
{
    if (btnCancel->Enabled())
        btnCancelClick(btnCancel);
}

void TConverterForm::ImageMouseDown(QObject* sender, vcl::TMouseButton button, vcl::TShiftState, int x, int y)
{
    if (button != vcl::mbLeft)
        return;
    auto* picture = qobject_cast<QWidget*>(sender);
    const QPoint at = picture ? picture->mapToGlobal(QPoint(x, y)) : QCursor::pos();
    StartDragMove(MAKELPARAM(at.x(), at.y()));
}

void TConverterForm::SetCancelable(bool on)
{
    EnableJobButtons(on, on);
    // Only the close box goes grey: the icon and the minimise box stay, so
    // that the window can go down during a long DVD build or burn.
    CloseButton()->SetEnabled(on);
    RedrawForm();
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
        cancelled_ = true;
        ShowStatusLine(Tr("INF_Convert_Cancelled", "The conversion was cancelled."));
        WriteLog("Converting: cancelled by the user");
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

// The line's sentence shows whole; what follows it on a line of its own (a
// folder, an image file) is cut in its middle to the room left beside it.
// A sentence that does not fit alone is cut at its end. The whole text is
// then the line's hint.
void TConverterForm::ShowStatusLine(const QString& text)
{
    const qsizetype cut = text.indexOf('\n');
    const QString sentence = text.left(cut);
    const QString detail = cut < 0 ? QString() : text.mid(cut + 1).replace('\n', ' ');
    const QString line = detail.isEmpty() ? sentence : sentence + ' ' + detail;
    const QFontMetrics metrics(lblCurrFileName->Font().ToQFont());
    const int width = lblCurrFileName->Width();
    QString shown = metrics.elidedText(line, Qt::ElideRight, width);
    if (!detail.isEmpty() && metrics.horizontalAdvance(sentence) <= width) {
        const QString head = sentence + ' ';
        const QString tail = metrics.elidedText(detail, Qt::ElideMiddle, width - metrics.horizontalAdvance(head));
        shown = tail.isEmpty() ? sentence : head + tail;
    }
    lblCurrFileName->SetCaption(shown);
    lblCurrFileName->SetHint(shown == line ? QString() : line);
    lblCurrFileName->SetShowHint(shown != line);
}

QString TConverterForm::NoSpaceText() const
{
    return Tr("INF_NoSpaceForWork", "There is no space left on the device that holds the work folder %s.")
        .replace(QStringLiteral("%s"), FolderToName(info_.TempPath));
}

QString TConverterForm::FolderToName(const std::u16string& folder) const
{
    return QString::fromStdU16String(folder == info_.TempPath ? workFolder_ : folder);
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
    // The job is over: Close closes, whatever step had switched it off.
    btnCancel->SetCaption(Tr("BTN_Close_Caption", "&Close"));
    EnableJobButtons(false, true);
    ShowStatusLine(text);
    if (cbShut->Checked()) {
        // The user asked for it; the countdown still lets them change their
        // mind. When it does not happen they learn how the job ended, and
        // why the computer stays on when the system refused.
        std::string refusal;
        if (PowerOffAfterCountdown(this, PowerOffSeconds, &std::chrono::steady_clock::now, &refusal))
            return;
        QString told = text;
        if (!refusal.empty())
            told += "\n\n" + Tr("INF_PowerOffRefused", "The computer could not be switched off: %s")
                                  .replace(QStringLiteral("%s"), QString::fromStdString(refusal));
        Box(told, MB_OK | (refusal.empty() ? MB_ICONINFORMATION : MB_ICONWARNING));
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
    if (!CloseButton()->Enabled()) {
        raise();
        activateWindow();
        return false;
    }
    Close();
    return ModalResult() != vcl::mrNone;
}

bool TConverterForm::CloseForProgramEnd()
{
    tellCancel_ = false;
    const bool closes = CloseAsItsCloseBox();
    tellCancel_ = !closes;
    return closes;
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
    return !g_runningJob || g_runningJob->CloseForProgramEnd();
}
