/*
 * Runs a disc job on a worker thread: it encodes the menu pages and a blank clip into the
 * temporary folder, then has DiscForge build the DVD folder. Apart from the atomic build hold, the
 * settings are read without a lock, so they must be set before the job starts. Run takes the steps
 * in order and stops at the first non-zero result, while Failed keeps the cause. Two polling loops
 * pass pause and abort on to the running encode or build, and posted messages tell the registered
 * window of progress, steps and the end.
 */
#include "JobController.h"

#include "DiscForge.h"
#include "GuiWindows.h"
#include "JobPilot.h"
#include "QZLog.h"
#include "QZ_Converter.h"
#include "QZ_DecMgr.h"
#include "StillSources.h"
#include "WinFile.h"
#include "WinSystem.h"
#include "WinText.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <vector>

namespace {

// Seconds a still runs when no music gives a length; the blank clip uses it too.
constexpr double kStillLength = 3.0;
// How often a wait looks at the job's pause and abort.
constexpr int kPollMs = 50;

// BuildDvdFolder returns DiscForge's result unchanged and Run compares it with JOBPILOT_ABORTED,
// so the two must stay equal.
static_assert(JOBPILOT_ABORTED == MK_ABORTED, "one number for an aborted job");

struct EncoderDeleter {
    void operator()(void* encoder) const { QEDestroy(encoder); }
};

std::filesystem::path PathOf(const std::u16string& folder)
{
    return std::filesystem::path(win::ToUtf8(folder));
}

} // namespace

// Other messages return 0 and leave *result untouched.
int BaseView::OnMessage(HWND, UINT msg, WPARAM, LPARAM, LRESULT* result, int)
{
    if (msg == 3125 || msg == 1074 || msg == 2135) {
        *result = 1;
        return 1;
    }
    return 0;
}

JobController::JobController()
{
    OCInitEncParam(&param_);
}

JobController::~JobController()
{
    // The worker uses the store, the titles and the window, so it must have ended before they are
    // released.
    Wait(INFINITE);
    MTReleaseMenuData(store_);
    if (titles_)
        TLRlease(titles_);
}

bool JobController::MakeWindow()
{
    HWND hwnd = Create(0, 0, 200, 150);
    if (!hwnd)
        return false;
    ShowWindow(hwnd, SW_HIDE);
    return true;
}

void JobController::SetMenuData(HMENUDATA store)
{
    // The controller keeps its own reference until the next call or the destructor. Null leaves no
    // store, which EncodeMenuPages takes as nothing to encode.
    MTReleaseMenuData(store_);
    store_ = store ? MTAddRefMenuData(store) : nullptr;
}

void JobController::SetTitleList(TLHANDLE list)
{
    if (titles_)
        TLRlease(titles_);
    titles_ = list ? TLGetSafeHandle(list) : nullptr;
}

int JobController::ConverterCallback(void* context, int event, int value, ConvertInfo*)
{
    // The context is the controller that EncodeStill gave to QEStart. Since this runs on the
    // encoder's thread, it only posts messages and changes no job state.
    auto* self = static_cast<JobController*>(context);
    if (!self)
        return 1;
    if (event == kConvertProgress)
        PostMessage(self->registered_, WM_JOBPILOT_PROGRESS, WPARAM(value), 0);
    else if (event == kConvertEnd)
        PostMessage(self->registered_, WM_JOBPILOT_NOTIFY, JOBPILOT_ENCODE_DONE, 0);
    return 1;
}

void JobController::Failed(int step, const std::string& why)
{
    // The first cause wins; Run sets the step back to 0 so that the next job can record its own.
    if (failedStep_ != 0)
        return;
    failedStep_ = step;
    errorText_ = win::ToUtf16(why);
}

void JobController::Run()
{
    std::printf("JobPilot: job started.\n");
    failedStep_ = 0;
    errorText_.clear();
    RemoveStaleStreams();
    int result = 0;
    // Each step in turn; a pause holds before each, an abort ends the job.
    const std::pair<int, int (JobController::*)()> steps[] = {
        {JOBPILOT_STEP_MENUS, &JobController::EncodeMenuPages},
        {JOBPILOT_STEP_BLANK, &JobController::EncodeBlank},
        {JOBPILOT_STEP_AUTHORING, &JobController::BuildDvdFolder},
    };
    for (const auto& [number, step] : steps) {
        // EncodeStill and EncodeMenuPages name this step when they report a failure, so it is set
        // before the step runs.
        step_ = number;
        // The DVD build tells its own two steps as they begin (AwaitBuild).
        if (number != JOBPILOT_STEP_AUTHORING)
            PostMessage(registered_, WM_JOBPILOT_NOTIFY, JOBPILOT_STEP_STARTED, LPARAM(number));
        // HoldWhilePaused answers false on an abort; the step is then not called and the result
        // becomes 40.
        result = HoldWhilePaused() ? (this->*step)() : int(JOBPILOT_ABORTED);
        if (result != 0)
            break;
    }
    if (result == JOBPILOT_ABORTED) {
        // An aborted job counts as having no failed step, so a cause recorded before the abort is
        // dropped.
        failedStep_ = 0;
        errorText_.clear();
        RemoveStaleStreams(); // what this job wrote is partial now
        qzlog::Line("JobPilot: the job was aborted.");
    } else if (result != 0) {
        qzlog::Format("JobPilot: the job failed with error[%d].", result);
    }
    std::printf("JobPilot: job ended with result %d.\n", result);
    // Posted last, when the failed step, error text and output folder are final and the receiver
    // may read them.
    PostMessage(registered_, WM_JOBPILOT_NOTIFY, JOBPILOT_JOB_DONE, LPARAM(result));
}

// Menu streams of an earlier job (more pages, another run) must not be taken
// for this one's.
void JobController::RemoveStaleStreams()
{
    if (!tempPath_ || tempPath_->empty())
        return;
    std::error_code ec;
    const std::filesystem::path folder = PathOf(*tempPath_);
    static const std::regex menuName("menu[0-9]+\\.mpg");
    // With the error-code overloads a missing folder sets ec and skips the loop instead of
    // throwing.
    for (auto it = std::filesystem::directory_iterator(folder, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The whole name must match: menu0.mpg and menu12.mpg go, menu.mpg and menu1.mpg.bak stay.
        if (name == "blank.mpg" || std::regex_match(name, menuName))
            std::filesystem::remove(it->path(), ec);
    }
}

int JobController::EncodeStill(const BITMAPINFOHEADER* picture, AudioDecoder* music,
                               double length, const char* streamName)
{
    // Declared before the encoder, and so destroyed after it on the early returns as well; the
    // encoder reads from this source.
    std::unique_ptr<AudioDecoder> silence;
    AudioDecoder* audio = music;
    if (!audio) {
        silence = std::make_unique<SilentAudioDec>(param_.AudioInfo.nSampleRate,
                                                   param_.AudioInfo.nChannels,
                                                   param_.AudioInfo.nBitsPerSample, length);
        audio = silence.get();
    }
    BitmapDec video(picture, param_.VideoInfo.dFrameRate, length);
    std::unique_ptr<void, EncoderDeleter> encoder(QECreate(&video, audio));
    if (!encoder) {
        Failed(step_, "no encoder could be made for " + std::string(streamName));
        return 3;
    }
    if (!tempPath_ || tempPath_->empty()) {
        Failed(step_, "no temporary folder was given");
        // An empty path gives 10, a path that was never set 101.
        return tempPath_ ? 10 : 101;
    }
    const std::filesystem::path output = PathOf(*tempPath_) / streamName;
    QESetOutputFile(encoder.get(), win::ToUtf16(output.string()).c_str());
    // Changed in a copy, because BuildDvdFolder later passes the aspect in param_ to DiscForge for
    // the whole disc.
    EncodeParam menuParam = param_;
    menuParam.VideoInfo.dwAspect = kAspect4x3;  // menus are always 4:3
    QESetEncodeParam(encoder.get(), &menuParam);
    // Keeps this value when QEStart refuses, so the check below reports the failure.
    int status = kConvertFailed;
    if (QEStart(encoder.get(), 0.0, length, Window(), &JobController::ConverterCallback, this) == 0)
        status = AwaitEncode(encoder.get());
    // Must be read while the encoder still exists; the next line destroys it.
    const DWORD refusal = QEGetLastError(encoder.get());
    encoder.reset();  // before the sources go
    if (status == kConvertAborted)
        return JOBPILOT_ABORTED;  // the engine removed its partial output
    std::error_code ec;
    // A finished status is not enough: the stream must also exist as a regular file and hold at
    // least one byte.
    if (status != kConvertFinished || !std::filesystem::is_regular_file(output, ec) ||
        std::filesystem::file_size(output, ec) == 0) {
        Failed(step_, refusal ? output.string() + " cannot be written: " + win::SystemErrorText(refusal)
                              : "the encoder made no " + output.string());
        // A full disk gets its own result, 112, so that the caller can tell it from other write
        // failures, which give 20.
        return win::ErrorKind(refusal) == ERROR_DISK_FULL ? JOBPILOT_DISK_FULL : 20;
    }
    return 0;
}

// Looks at the job every 50 ms until the encoder reports an end. After an abort it goes on
// waiting, so the status returned is the encoder's own.
int JobController::AwaitEncode(void* encoder)
{
    bool held = false;
    for (;;) {
        const int status = QEWaitForEnd(encoder, kPollMs);
        if (status != kWaitTimeout)
            return status;
        if (IsAbortSet()) {
            QEAbort(encoder, 0, 0);
            continue;
        }
        // held records what the encoder accepted: when QEPause or QEResume answers 0, held stays
        // as it was and the call is tried again at the next look.
        const bool pause = GetState() == Paused;
        if (pause && !held)
            held = QEPause(encoder) != 0;
        else if (!pause && held)
            held = QEResume(encoder) == 0;
    }
}

void JobController::AwaitBuild(HANDLE forge)
{
    bool held = false;
    // Each step the build began is told once, in order, also one that ended
    // between two looks.
    int told = MK_STEP_NONE;
    auto tellSteps = [&] {
        // The step is read once per call and the loop catches up to it, one message per step; a
        // value other than MK_STEP_BUTTONS is told as authoring.
        for (const int step = MKGetStep(forge); told < step;) {
            ++told;
            PostMessage(registered_, WM_JOBPILOT_NOTIFY, JOBPILOT_STEP_STARTED,
                        told == MK_STEP_BUTTONS ? JOBPILOT_STEP_BUTTONS : JOBPILOT_STEP_AUTHORING);
        }
    };
    while (MKWait(forge, kPollMs) == WAIT_TIMEOUT) {
        tellSteps();
        // Checked before the pause, so that an abort also reaches a paused build.
        if (IsAbortSet()) {
            MKAbort(forge);
            continue;
        }
        const bool pause = GetState() == Paused;
        if (pause != held) {
            pause ? MKPause(forge) : MKResume(forge);
            held = pause;
        }
    }
    // One more look after the end, for a step that began since the last poll; its message thus
    // precedes JOBPILOT_JOB_DONE.
    tellSteps();
}

int JobController::EncodeMenuPages()
{
    // A job without menus is valid and goes on to the blank clip.
    if (!store_)
        return 0;
    for (int i = 0; i < MTGetMenuPageCount(store_); ++i) {
        if (!HoldWhilePaused())
            return JOBPILOT_ABORTED;
        int error = 0;
        HMENUPAGE page = MTGetMenuPage(store_, i);
        if (!page) {
            error = 1;
            Failed(step_, "the menu has no page " + std::to_string(i + 1));
        } else {
            // The page's music, when it has one that opens; else silence.
            std::unique_ptr<AudioDecoder> music;
            const int n = MTGetMenuPageAudio(page, nullptr, 0);
            if (n > 0) {
                // The first call only asked for the size; this buffer is zero-filled and one unit
                // larger, so the path is terminated.
                std::vector<WCHAR> path(size_t(n) + 1, 0);
                MTGetMenuPageAudio(page, path.data(), n + 1);
                music.reset(QADCreate(path.data(), 0, nullptr, nullptr));
            }
            double length = kStillLength;
            // Music that reports no length still plays, but for 3 seconds; music that did not open
            // leaves a null pointer, and EncodeStill supplies silence.
            if (music && music->GetAudioInfo() && music->GetAudioInfo()->length > 0)
                length = music->GetAudioInfo()->length;
            const BITMAPINFOHEADER* picture = MTGetMenuPagePicture(page);
            if (!picture) {
                error = 2;
                Failed(step_, "menu page " + std::to_string(i + 1) + " has no picture");
            } else {
                char name[32];
                // File names count from 0 and error texts from 1: "menu page 1" is menu0.mpg.
                std::snprintf(name, sizeof name, "menu%d.mpg", i);
                error = EncodeStill(picture, music.get(), length, name);
            }
        }
        if (error == JOBPILOT_ABORTED)
            return error;
        if (error) {
            qzlog::Format("Convert menu page[%d] faild with error[%d].", i, error);
            return error;
        }
    }
    return 0;
}

int JobController::EncodeBlank()
{
    const int width = param_.VideoInfo.nWidth, height = param_.VideoInfo.nHeight;
    if (width <= 0 || height <= 0) {
        qzlog::Format("Convert blank faild with error[%d].", 3);
        Failed(step_, "the picture size " + std::to_string(width) + " x " + std::to_string(height) + " is no size");
        return 3;
    }
    // Zero bytes make the picture black. The size allows four spare pixels per row: 720 x 480
    // takes 40 + 724 * 480 * 4 = 1,390,120 bytes, header included.
    std::vector<uint8_t> dib(sizeof(BITMAPINFOHEADER) + size_t(width + 4) * height * 4, 0);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = 32;
    header->biCompression = BI_RGB;
    const int error = EncodeStill(header, nullptr, kStillLength, "blank.mpg");
    if (error && error != JOBPILOT_ABORTED)
        qzlog::Format("Convert blank faild with error[%d].", error);
    return error;
}

int JobController::BuildDvdFolder()
{
    // The titles may still be on their way.
    while (holdBuild_ && !IsAbortSet())
        Sleep(10);
    // An abort that ended the wait above is turned into the aborted result here.
    if (!HoldWhilePaused())
        return JOBPILOT_ABORTED;
    MKHANDLE forge = MKCreateDiscForge();
    if (!forge) {
        qzlog::Format("MakeDvdFolder faild with error[%d].", 1);
        Failed(step_, "the DVD builder could not be made");
        return 1;
    }
    // DiscForge gets the controller's hidden window, not the caller's, which hears of the steps
    // through AwaitBuild.
    MKRegisterMsgHwnd(forge, Window());
    MKSetMenuData(forge, store_);
    MKSetTitleList(forge, titles_);
    if (tempPath_)
        MKSetTempPath(forge, tempPath_->c_str());
    if (dvdFolder_)
        MKSetDVDFolder(forge, dvdFolder_->c_str());
    MKSetTVNorm(forge, param_.VideoInfo.dwNorm);
    MKSetAspect(forge, param_.VideoInfo.dwAspect);
    MKSetResolution(forge, param_.VideoInfo.nWidth, param_.VideoInfo.nHeight);
    MKSetDVDType(forge, dvdType_);
    int error = 0;
    if (!MKMakeDVDStart(forge)) {
        error = 10;
        Failed(step_, "the DVD builder did not start: a folder, the menus or the title list is missing");
    } else {
        AwaitBuild(forge);
        error = MKGetResult(forge);
        // Copied before the builder is destroyed, and after a failed build as well.
        outputFolder_ = win::CopyIn([&](WCHAR* b, int n) { return MKGetOutputFolder(forge, b, n); });
        // step_ stands at authoring for the whole build, so the result decides which of the two
        // steps is named.
        if (error != 0 && error != JOBPILOT_ABORTED)
            Failed(error == MK_MENU_FAILED ? JOBPILOT_STEP_BUTTONS : JOBPILOT_STEP_AUTHORING,
                   win::ToUtf8(win::CopyIn([&](WCHAR* b, int n) { return MKGetErrorText(forge, b, n); })));
    }
    // Both the refused start and the finished build come through here, so the builder is destroyed
    // either way.
    MKDestroyDiscForge(forge);
    if (error && error != JOBPILOT_ABORTED)
        qzlog::Format("MakeDvdFolder faild with error[%d].", error);
    return error;
}
