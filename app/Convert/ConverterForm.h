// The converting window: runs one job modally. It encodes title i (from 0,
// storyboard order) from the timeline document of titleset i into
// TempPath/slide<i>.mpg through the track sources and the conversion engine,
// hands the menus, the title list and the folders to JobPilot, which builds
// VIDEO_TS, and then writes the ISO image, burns the discs (with the disc
// checks, erasing and copies) or stops at the DVD folder.
//
// Everything runs on the GUI thread; the encoder's callback only hands its
// progress and preview picture over and posts WM_CONVERT_SLIDEDONE. Cancel
// during the encode returns within a second and leaves nothing behind.
#pragma once
#include "BurnInfo.h"
#include "DiscBurnSequence.h"
#include "EncodeParam.h"
#include "MediaTypes.h"
#include "SkinForm.h"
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

constexpr UINT WM_CONVERT_SLIDEDONE = 4025; // wParam: the encoder's end status (0 finished)
constexpr UINT WM_CONVERT_BURN = 4026;
constexpr UINT WM_CONVERT_CHECKDISC = 4027;
constexpr UINT_PTR kEraseTimer = 4099;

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
    int SlideIndex() const { return slideIndex_; }
    void* Encoder() const { return encoder_; }
    int StepPicture() const { return step_; }

    // Seams of the window's outside world, replaced by tests: the message
    // box (answers IDOK, IDYES ...), the shell opening a folder, and the
    // wait after Retry in the disc check (the window keeps responding).
    using TMessageBox = std::function<int(QWidget* owner, const QString& text, uint32_t type)>;
    using TOpenFolder = std::function<void(const QString& folder)>;
    static TMessageBox MessageBox;
    static TOpenFolder OpenFolder;
    static TDiscBurnSequence::TWait RetryWait;

    // Shows the window modally; when it has closed, the job's files are gone
    // from the temporary folder (unless a failed burn keeps them).
    vcl::TModalResult ShowModal() override;

    Q_INVOKABLE void cbHidePreviewClick(QObject* sender);
    Q_INVOKABLE void cbShutClick(QObject* sender);
    Q_INVOKABLE void cbViewClick(QObject* sender);
    Q_INVOKABLE void btnPauseClick(QObject* sender);
    Q_INVOKABLE void btnCancelClick(QObject* sender);

protected:
    void WndProc(vcl::Message& m) override;
    void showEvent(QShowEvent* e) override;
    bool CloseQuery() override;

private:
    // Encoding (ConverterEncode.cpp).
    void StartSlideshow();
    bool EncodeSlideshow();
    void SlideDone(int status);
    void StopConversion();
    void FreeSources();
    QString SourceError() const;
    static int ConvertCallbackProc(void* user, int code, int status, ConvertInfo* info);
    void TakePreview(const MediaFrame* frame);
    void ShowPreview();
    // Output (ConverterOutput.cpp).
    void StartDVDBuild();
    void JobProgress(WPARAM value);
    void JobNotify(WPARAM kind, LPARAM result);
    void StartImage();
    void CheckDisc();
    void ImageProgress(TObject* thread, int position, int maximum);
    void ImageDone(TObject* thread, int result);
    void Finish(const QString& text);
    void Fail(const QString& text);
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
    void ShowStepPicture(int kind);
    void SetCancelable(bool on);
    void StopEraseTimer();
    void CloseSoon();
    int Box(const QString& text, uint32_t type);
    QString Tr(const char* key, const char* fallback) const;
    // A write refused for want of room, in words, with the work folder.
    QString NoSpaceText() const;

    HWND caller_;
    std::vector<TimelineDocument*> documents_;
    int64_t spaceNeeded_;
    int copies_;
    TBurnInfo info_;

    TRKPanel* pnlPreview = nullptr;
    TRKImage* PreviewImage = nullptr;
    TRKCheckBox* cbHidePreview = nullptr;
    TRKLabel* lblCurrFileName = nullptr;
    TRKProgressBar* pbTotal = nullptr;
    TRKCheckBox* cbShut = nullptr;
    TRKCheckBox* cbView = nullptr;
    TRKButton* btnPause = nullptr;
    TRKButton* btnCancel = nullptr;

    int slideIndex_ = 0;
    void* job_ = nullptr;
    HIMAGEVIEW_* view_ = nullptr;
    VideoDecoder* video_ = nullptr;
    AudioDecoder* audio_ = nullptr;
    void* encoder_ = nullptr;
    std::atomic<int> stopState_{0}; // 0 running, 1 stopping, 2 stopped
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

    // Handed over by the encoder's thread.
    std::atomic<int> progress_{0};
    std::atomic<bool> progressQueued_{false};
    std::mutex previewLock_;
    std::vector<uint8_t> previewPlanes_;
    MediaFrame previewFrame_{};
    bool previewQueued_ = false;
};

// The encode parameters of every title and of the job: the video by the
// standard, aspect and bit rates of info; 48 kHz stereo audio when withAudio,
// else the defaults.
EncodeParam JobEncodeParam(const TBurnInfo& info, bool withAudio);

// Runs one job modally over caller (the main window); true when the job
// finished (the folder, image or discs were made).
bool ShowConverter(vcl::TCustomForm* caller, std::vector<TimelineDocument*> documents, int64_t discSpaceNeeded,
                   int copies, const TBurnInfo& info);
