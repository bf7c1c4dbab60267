// The job controller: a hidden message window and the worker thread that
// encodes the menu pages and the blank clip and has DiscForge build the
// DVD folder.
#pragma once
#include "BaseThread.h"
#include "ChapterRoll.h"
#include "EncodeParam.h"
#include "QZ_DVDMenuData.h"
#include "W32Wnd.h"

#include <atomic>
#include <optional>
#include <string>

// The hidden window: it answers the tools' messages 3125, 1074 and 2135 with 1.
struct ConvertInfo;

class BaseView : public W32View {
public:
    int OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result,
                  int flag) override;
};

class JobController : public BaseView, public BaseThread {
public:
    JobController();
    ~JobController() override;

    bool MakeWindow();
    HWND Window() const { return m_hWnd; }

    void SetMenuData(HMENUDATA store);
    void SetTitleList(TLHANDLE list);
    void SetTempPath(std::optional<std::u16string> path) { tempPath_ = std::move(path); }
    void SetDvdFolder(std::optional<std::u16string> path) { dvdFolder_ = std::move(path); }
    void SetDvdType(DWORD kind) { dvdType_ = kind; }
    void SetEncodeParam(const EncodeParam& param) { param_ = param; }
    void RegisterWindow(HWND window) { registered_ = window; }
    // While held, the job waits before the DVD build.
    void HoldBuild(bool on) { holdBuild_ = on; }
    // The folder the last build put VIDEO_TS into (for a DVD-folder job, its
    // time-stamped sub-folder); read once the job has ended.
    const std::u16string& OutputFolder() const { return outputFolder_; }
    // The step of the last job that failed (JOBPILOT_STEP_*, 0 none) and
    // why, in the words of the system or the tool; read once the job ended.
    int FailedStep() const { return failedStep_; }
    const std::u16string& ErrorText() const { return errorText_; }

    // Called by the encoder, on its thread.
    static int ConverterCallback(void* context, int event, int value, ConvertInfo* info);

protected:
    void Run() override;

private:
    int EncodeMenuPages();
    int EncodeBlank();
    int BuildDvdFolder();
    // Encodes one still picture (with music or silence) to the named stream.
    int EncodeStill(const BITMAPINFOHEADER* picture, AudioDecoder* music, double length,
                    const char* streamName);
    void RemoveStaleStreams();
    // Waits for the running encode, passing the job's pause, resume and
    // abort on to it: the encode's end status.
    int AwaitEncode(void* encoder);
    // Waits for the running build, passing pause, resume and abort on.
    void AwaitBuild(HANDLE forge);
    // Keeps the first failure of the job: its step and why.
    void Failed(int step, const std::string& why);

    HMENUDATA store_ = nullptr;
    TLHANDLE titles_ = nullptr;
    std::optional<std::u16string> tempPath_;
    std::optional<std::u16string> dvdFolder_;
    DWORD dvdType_ = 0;
    EncodeParam param_{};
    HWND registered_ = nullptr;
    std::atomic<bool> holdBuild_{false};
    std::u16string outputFolder_;
    int step_ = 0;  // the step running now
    int failedStep_ = 0;
    std::u16string errorText_;
};
