// The DiscForge object: collects a build's inputs, then on its own thread
// multiplexes the menu buttons and has DVDAuthor build VIDEO_TS.
#pragma once
#include "BaseThread.h"
#include "ChapterRoll.h"
#include "QZ_DVDMenuData.h"

#include <atomic>
#include <mutex>
#include <string>

namespace forge {

class DiscForge : public BaseThread {
public:
    DiscForge();
    ~DiscForge() override;

    void SetWindow(HWND window) { window_ = window; }
    void SetMenuData(HMENUDATA store);
    void SetTitleList(TLHANDLE list);
    void SetTempPath(const WCHAR* path);
    void SetDvdFolder(const WCHAR* path);
    void SetTvNorm(DWORD norm);
    void SetAspect(DWORD aspect);
    void SetResolution(int width, int height);
    void SetDvdType(DWORD kind);

    int MakeDvdStart();
    int Result() const { return result_.load(); }
    // The last step the build began (MKStep).
    int Step() const { return step_.load(); }
    std::u16string OutputFolder() const;
    // Why the last build failed, in the words of the system or a tool.
    std::u16string ErrorText() const;

    // The sub-picture plane: the full frame of the TV norm.
    int PlaneWidth() const;
    int PlaneHeight() const;

protected:
    void Run() override;

private:
    HWND window_ = nullptr;
    HMENUDATA store_ = nullptr;
    TLHANDLE titles_ = nullptr;
    std::u16string tempFolder_;
    std::u16string dvdFolder_;
    std::u16string programFolder_;
    int width_ = 720;
    int height_ = 480;
    DWORD norm_ = 2;
    DWORD aspect_ = 3;
    DWORD kind_ = 0;

    std::atomic<int> result_{-1};
    std::atomic<int> step_{0};
    mutable std::mutex outputLock_;
    std::u16string outputFolder_;
    std::u16string errorText_;
};

} // namespace forge
