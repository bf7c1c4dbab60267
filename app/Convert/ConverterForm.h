// The converting window: runs one job modally. It encodes title i (from 0,
// storyboard order) from the timeline document of titleset i into
// TempPath/slide<i>.mpg through the track sources and the conversion engine,
// hands the menus, the title list and the folders to JobPilot, which builds
// VIDEO_TS, and then writes the ISO image, burns the discs (with the disc
// checks, erasing and copies) or stops at the DVD folder.
//
// Titles are encoded side by side, as many at once as the machine's cores
// and memory allow (TitlesAtOnce), while JobPilot encodes the menu pages and
// the blank clip; it builds VIDEO_TS once the last title is in.
//
// Everything runs on the GUI thread; the encoders' callbacks only hand their
// progress and preview picture over and post WM_CONVERT_SLIDEDONE. Cancel
// during the encode returns within a second and leaves nothing behind.
//
// While the job runs the window takes the burner library's messages, and
// the caller stays disabled; minimising the window minimises the caller in
// its place (this window goes and comes back with it, and the caller may be
// used meanwhile) until the program is activated again.
#pragma once
#include "BurnInfo.h"
#include "DiscBurnSequence.h"
#include "EncodeParam.h"
#include "MediaTypes.h"
#include "SkinForm.h"
#include "WinOwnedNames.h"
#include "WinTypes.h"

#include <QImage>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TimelineDocument;
class TRKButton;
class TRKCheckBox;
class TRKImage;
class TRKLabel;
class TRKPanel;
class TRKProgressBar;
struct ConvertInfo;
struct HIMAGEVIEW_;

constexpr UINT WM_CONVERT_SLIDEDONE = 4025; // wParam: the encoder's end status (0 finished); lParam: the title
constexpr UINT WM_CONVERT_BURN = 4026;
constexpr UINT WM_CONVERT_CHECKDISC = 4027;
constexpr UINT_PTR kEraseTimer = 4099;

// One title's encode as the job makes it: the track sources over the title's
// timeline document in encode mode, fitted into the job's picture and aspect,
// and an encoder of the conversion engine writing file with the job's encode
// parameters on `threads` threads. StartTitleEncode starts it with the
// callback and answers the engine's start result, -1 when a part could not
// be made; what was made stays in t for FreeTitleEncode, which aborts
// nothing (abort first to stop an encode that runs).
struct TitleEncode {
    VideoDecoder* video = nullptr;
    AudioDecoder* audio = nullptr;
    void* encoder = nullptr;
};
int StartTitleEncode(TitleEncode& t, TimelineDocument* doc, const TBurnInfo& info, const std::u16string& file,
                     int threads, int (*callback)(void*, int, int, ConvertInfo*), void* user);
void FreeTitleEncode(TitleEncode& t);

class TConverterForm : public TSkinForm, private IDiscBurnHost {
    Q_OBJECT
public:
    // caller: the window given back the disc messages and re-enabled after
    // the job (may be null); documents: one per title in storyboard order
    // (the caller keeps them); discSpaceNeeded: bytes; copies: discs to burn.
    TConverterForm(HWND caller, std::vector<TimelineDocument*> documents, int64_t discSpaceNeeded, int copies,
                   const TBurnInfo& info, vcl::TComponent* owner = nullptr);
    ~TConverterForm() override;

    // Set once the window has closed; the caller reads it after the modal loop.
    bool Closed() const { return closed_; }
    // What the job came to: 0 running, 1 done, 2 failed or cancelled.
    int Outcome() const { return outcome_; }
    // The last error text shown (empty when none).
    QString LastError() const { return lastError_; }
    // The first title still being encoded (the one the preview shows) and
    // its encoder; the number of titles when none is left.
    int SlideIndex() const;
    void* Encoder() const;
    // The titles being encoded now, in order.
    std::vector<int> TitlesInFlight() const;
    // How far a title's encoder has come, in percent, as it last told
    // (100 once the title is done; 0 before it starts).
    int TitlePercent(int title) const;
    int StepPicture() const { return step_; }
    // The status line: a sentence, and on a line of its own what it names
    // (a folder): where the line is too narrow the name is shortened in its
    // middle, the sentence kept (the hint then shows all of it).
    void ShowStatusLine(const QString& text);
    // The job's own folder in the work folder while the job has it (see
    // MakeJobFolder); empty before and after.
    const std::filesystem::path& JobFolder() const { return jobFolder_.path(); }

    // Seams of the window's outside world, replaced by tests: the message
    // box (answers IDOK, IDYES ...), the shell opening a folder, the wait
    // after Retry in the disc check (the window keeps responding), and the
    // number of titles encoded at once.
    using TMessageBox = std::function<int(QWidget* owner, const QString& text, uint32_t type)>;
    using TOpenFolder = std::function<void(const QString& folder)>;
    static TMessageBox MessageBox;
    static TOpenFolder OpenFolder;
    static TDiscBurnSequence::TWait RetryWait;
    // How many titles are encoded at once (TitlesAtOnce).
    static std::function<int()> ParallelTitles;
    // The seconds the user has to stop the power-off after the job.
    static int PowerOffSeconds;

    // Shows the window modally; when it has closed, the job's files are gone
    // from the temporary folder (unless a failed burn keeps them, until the
    // next job starts).
    vcl::TModalResult ShowModal() override;
    // The window never maximises: no maximise box, not even a disabled one.
    void UpdateCaptionButtons() override;
    // As a click on the window's close box: a job that can stop asks whether
    // to; while a step that cannot stop runs (the DVD build, a burn) the box
    // is grey and the window only comes to the front. True when it closes.
    bool CloseAsItsCloseBox();
    // The same when the program ends: a stop then needs no word afterwards.
    bool CloseForProgramEnd();

    Q_INVOKABLE void cbHidePreviewClick(QObject* sender);
    Q_INVOKABLE void cbShutClick(QObject* sender);
    Q_INVOKABLE void cbViewClick(QObject* sender);
    Q_INVOKABLE void btnPauseClick(QObject* sender);
    Q_INVOKABLE void btnCancelClick(QObject* sender);
    // The caption's close box (and Alt+F4) act as the Cancel button.
    Q_INVOKABLE void btnCloseClick(QObject* sender);
    // A press on the step picture moves the window, as its caption does.
    Q_INVOKABLE void ImageMouseDown(QObject* sender, vcl::TMouseButton button, vcl::TShiftState shift, int x,
                                    int y);

protected:
    void WndProc(vcl::Message& m) override;
    void showEvent(QShowEvent* e) override;
    bool CloseQuery() override;
    void Resizing(vcl::TWindowState state) override;

private:
    // Encoding (ConverterEncode.cpp). One title in flight: its sources and
    // encoder, and the window it reports to.
    struct TTitleEncode : TitleEncode {
        TConverterForm* form = nullptr;
        int index = 0;
        std::atomic<bool> ended{false};
    };
    void StartSlideshow();
    bool StartTitles();
    bool EncodeSlideshow(int title);
    void SlideDone(int status, int title);
    void StopConversion();
    void FreeSources();
    void ShowCreatingFiles();
    QString TitleName(int title) const;
    void ShowTitlesProgress();
    void PreviewFirstTitle();
    std::vector<void*> EncodersInFlight() const;
    static QString SourceError(const TTitleEncode& t);
    QString StartFailure(const TTitleEncode& t, const std::u16string& file) const;
    static int ConvertCallbackProc(void* user, int code, int status, ConvertInfo* info);
    void TakePreview(const MediaFrame* frame);
    void ShowPreview();
    // Output (ConverterOutput.cpp).
    // The job takes a folder of its own in the work folder, where its files
    // go from now on (TempPath, and OutputPath where that was the work
    // folder), through the folder's handle (OwnedFolder::HandlePath); false,
    // the job failed, when there is none.
    bool TakeJobFolder();
    // The job's folder by its name, with a trailing "/", for the user.
    QString JobFolderName() const;
    // Where the output was made under another name than asked, the name
    // asked for being taken: a line naming what holds it ("\n<name> is
    // taken: a folder of user nobody (65534)."); else empty.
    QString TakenNameLine(const std::string& asked, const QString& made) const;
    // The job's files go; a failed burn keeps the DVD folder in it.
    void EndJobFolder();
    void StartJobPilot();
    void StartDVDBuild();
    void JobProgress(WPARAM value);
    void JobNotify(WPARAM kind, LPARAM result);
    void ShowBuildStep(int step);
    void StartImage();
    void CheckDisc();
    void ImageProgress(TObject* thread, int position, int maximum);
    void ImageDone(TObject* thread, int result);
    void Finish(const QString& text);
    void Fail(const QString& text);
    // Why JobPilot's job failed: the step, its cause and the folder it wrote.
    QString BuildFailureText(LPARAM result, int step, const QString& cause) const;
    void DiscScribeNotify(WPARAM kind, LPARAM result);
    // IDiscBurnHost.
    std::string Text(const std::string& key) override;
    void ProcessMessages() override;
    bool Ask(const TDiscQuestion& question) override;
    void ShowError(const std::string& text) override;
    void ShowStatus(const std::string& text) override;
    void ShowStep(TDiscStep step) override;
    void ShowProgress(int position, int maximum) override;
    void DiscReady() override;
    void Finished(const TDiscOutcome& outcome) override;
    // The window (ConverterForm.cpp).
    void FormShow();
    void FormClose();
    vcl::TCustomForm* CallerForm() const;
    bool MinimizeWithCaller();
    void FocusJobButton();
    void EnableJobButtons(bool pause, bool cancel);
    void KeepCallerDisabled();
    void ShowStepPicture(int kind);
    void SetCancelable(bool on);
    void StopEraseTimer();
    void CloseSoon();
    int Box(const QString& text, uint32_t type);
    QString Tr(const char* key, const char* fallback) const;
    // A write refused for want of room, in words, with the work folder.
    QString NoSpaceText() const;
    // The folder to name in a failure's message: the work folder for the
    // job's own folder, which goes with the job.
    QString FolderToName(const std::u16string& folder) const;

    HWND caller_;
    std::vector<TimelineDocument*> documents_;
    int64_t spaceNeeded_;
    int copies_;
    TBurnInfo info_;
    // The work folder the caller gave (TempPath), with a trailing "/", and
    // the job's own folder in it.
    std::u16string workFolder_;
    win::OwnedFolder jobFolder_;

    TRKPanel* pnlPreview = nullptr;
    TRKImage* PreviewImage = nullptr;
    TRKCheckBox* cbHidePreview = nullptr;
    TRKLabel* lblCurrFileName = nullptr;
    TRKProgressBar* pbTotal = nullptr;
    TRKCheckBox* cbShut = nullptr;
    TRKCheckBox* cbView = nullptr;
    TRKButton* btnPause = nullptr;
    TRKButton* btnCancel = nullptr;

    void* job_ = nullptr;
    HIMAGEVIEW_* view_ = nullptr;
    // The titles being encoded, in order; the next title to start and how
    // many are done.
    std::vector<std::unique_ptr<TTitleEncode>> encodes_;
    int nextTitle_ = 0;
    int titlesDone_ = 0;
    int titlesAtOnce_ = 1;
    int threadsPerTitle_ = 1;
    // Each title's share of the job (its length) and progress in percent.
    std::vector<double> titleWeights_;
    std::unique_ptr<std::atomic<int>[]> titleProgress_;
    std::atomic<int> stopState_{0}; // 0 running, 1 stopping, 2 stopped
    bool stopAsked_ = false;        // the job's stop was asked for (not an encoder's own end)
    bool cancelled_ = false;        // the user stopped the job: told once the window has gone
    bool tellCancel_ = true;        // false while the program's end closes the window
    int pauseTag_ = -1;             // -1 not started, 0 encoding, 1 paused, 2 finished or not pausable
    bool folderDone_ = false;
    int step_ = 0;
    bool closed_ = false;
    bool shown_ = false;
    bool finished_ = false;
    bool keepTemp_ = false;
    bool closing_ = false;
    bool imageRunning_ = false; // the image thread reports back to the window
    int outcome_ = 0;
    QString lastError_;
    std::unique_ptr<TDiscBurnSequence> disc_;

    // Handed over by the encoders' threads.
    std::atomic<bool> progressQueued_{false};
    std::mutex previewLock_;
    std::vector<uint8_t> previewPlanes_;
    MediaFrame previewFrame_{};
    bool previewQueued_ = false;
};

// How many titles may be encoded at once: one per core the program may run
// on (its CPU affinity), fewer when the memory free for them is short, and
// never more than [System] ParallelTitles of the settings when that is set
// (above 0).
int TitlesAtOnce();

// The cores split between titles side by side and threads within a title:
// atMost titles at once (TitlesAtOnce), no more than the job has, each
// encoder with an equal share of the cores.
struct TitleSplit {
    int atOnce = 1;
    int threads = 1;
};
TitleSplit SplitCores(int cores, int titles, int atMost);

// The encode parameters of every title and of the job: the video by the
// standard, aspect and bit rates of info; 48 kHz stereo audio when withAudio,
// else the defaults.
EncodeParam JobEncodeParam(const TBurnInfo& info, bool withAudio);

// Runs one job modally over caller (the main window); true when the job
// finished (the folder, image or discs were made).
bool ShowConverter(vcl::TCustomForm* caller, std::vector<TimelineDocument*> documents, int64_t discSpaceNeeded,
                   int copies, const TBurnInfo& info);
// Asks the window of the job ShowConverter runs now to close, as its close
// box does; true when it closes or no job runs.
bool CloseRunningConverter();
