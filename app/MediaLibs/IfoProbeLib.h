// TDVDIFOInfo: the structure of a DVD read through the DVD structure reader
// plug-in in DecPlugins/ beside the program.
#pragma once
#include "IfoProbe.h"
#include "LibraryBinding.h"

#include <string>
#include <utility>
#include <vector>

class TIfoProbeLib : public TLibraryBinding {
public:
    TIfoProbeLib() : TLibraryBinding("DecPlugins/libIfoProbe.so") {}
    decltype(&::IFOOpen) Open = nullptr;
    decltype(&::IFOClose) Close = nullptr;
    decltype(&::IFOGetTitleCount) GetTitleCount = nullptr;
    decltype(&::IFOGetChapterCount) GetChapterCount = nullptr;
    decltype(&::IFOGetTitleBeginTime) GetTitleBeginTime = nullptr;
    decltype(&::IFOGetTitleLength) GetTitleLength = nullptr;
    decltype(&::IFOGetChapterBeginTime) GetChapterBeginTime = nullptr;
    decltype(&::IFOGetChapterLength) GetChapterLength = nullptr;
    decltype(&::IFOGetTitleAudioTrackCount) GetAudioTrackCount = nullptr;
    decltype(&::IFOGetAudioTrackDesc) GetAudioTrackDesc = nullptr;
    decltype(&::IFOGetAudioTrackID) GetAudioTrackId = nullptr;
    decltype(&::IFOGetTitleSubTitleCount) GetSubtitleCount = nullptr;
    decltype(&::IFOGetSubTitleDesc) GetSubtitleDesc = nullptr;
    decltype(&::IFOGetSubTitleTrackID) GetSubtitleTrackId = nullptr;
    decltype(&::IFOGetFileInfo) GetFileInfo = nullptr;

protected:
    void BindEntries() override;
    void ClearEntries() override;
};

TIfoProbeLib& IfoProbeLib();

// One track: its description and its identifier.
using TTrackList = std::vector<std::pair<std::u16string, int>>;

class TDVDIFOInfo : public TObject {
public:
    // Loads the plug-in (a load failure raises the library-load error) and
    // opens the DVD; a DVD that does not open leaves the handle null.
    explicit TDVDIFOInfo(const std::u16string& path);
    ~TDVDIFOInfo() override;
    TDVDIFOInfo(const TDVDIFOInfo&) = delete;
    TDVDIFOInfo& operator=(const TDVDIFOInfo&) = delete;

    IFOHANDLE Handle() const { return handle_; }
    int GetTitleCount() const;
    int GetChapterCount(int title) const;
    double GetTitleBeginTime(int title) const;
    double GetTitleLength(int title) const;
    double GetChapterBeginTime(int title, int chapter) const;
    double GetChapterLength(int title, int chapter) const;
    int GetAudioTrackCount(int title) const;
    const WCHAR* GetAudioTrackDesc(int title, int track) const;
    int GetAudioTrackId(int title, int track) const;
    int GetSubtitleCount(int title) const;
    const WCHAR* GetSubtitleDesc(int title, int track) const;
    int GetSubtitleTrackId(int title, int track) const;
    MediaFileInfo* GetFileInfo() const;

    // Clear the list, then one line per track; answer the count.
    int GetAudioTrackList(int title, TTrackList& list) const;
    int GetSubtitleList(int title, TTrackList& list) const;
    // The identifier of a title's entry in the file information; 0 when none.
    static int GetTitleId(const MediaFileInfo* info, int title);

private:
    IFOHANDLE handle_ = nullptr;
};
