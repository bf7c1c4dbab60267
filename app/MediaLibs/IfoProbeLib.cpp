/*
 * Answers questions about a DVD's titles, chapters and tracks through a handle that each
 * TDVDIFOInfo opens when made and closes when destroyed. The queries pass that handle to entries
 * of one binding record shared by all the objects, and give 0 or null when an entry is not bound.
 * The two list methods build on the single queries, joining count, description and id.
 */
#include "IfoProbeLib.h"

#include "WinText.h"

// Member and export names do not match word for word: GetAudioTrackCount, for one, is bound to
// "IFOGetTitleAudioTrackCount". A changed string no longer finds its export, so copy the spelling
// exactly, capitals included.
void TIfoProbeLib::BindEntries()
{
    Bind(Open, "IFOOpen");
    Bind(Close, "IFOClose");
    Bind(GetTitleCount, "IFOGetTitleCount");
    Bind(GetChapterCount, "IFOGetChapterCount");
    Bind(GetTitleBeginTime, "IFOGetTitleBeginTime");
    Bind(GetTitleLength, "IFOGetTitleLength");
    Bind(GetChapterBeginTime, "IFOGetChapterBeginTime");
    Bind(GetChapterLength, "IFOGetChapterLength");
    Bind(GetAudioTrackCount, "IFOGetTitleAudioTrackCount");
    Bind(GetAudioTrackDesc, "IFOGetAudioTrackDesc");
    Bind(GetAudioTrackId, "IFOGetAudioTrackID");
    Bind(GetSubtitleCount, "IFOGetTitleSubTitleCount");
    Bind(GetSubtitleDesc, "IFOGetSubTitleDesc");
    Bind(GetSubtitleTrackId, "IFOGetSubTitleTrackID");
    Bind(GetFileInfo, "IFOGetFileInfo");
}

void TIfoProbeLib::ClearEntries()
{
    Open = nullptr;
    Close = nullptr;
    GetTitleCount = nullptr;
    GetChapterCount = nullptr;
    GetTitleBeginTime = nullptr;
    GetTitleLength = nullptr;
    GetChapterBeginTime = nullptr;
    GetChapterLength = nullptr;
    GetAudioTrackCount = nullptr;
    GetAudioTrackDesc = nullptr;
    GetAudioTrackId = nullptr;
    GetSubtitleCount = nullptr;
    GetSubtitleDesc = nullptr;
    GetSubtitleTrackId = nullptr;
    GetFileInfo = nullptr;
}

TIfoProbeLib& IfoProbeLib()
{
    static TIfoProbeLib lib;
    return lib;
}

namespace {
// Calls a bound entry, or answers the fallback.
template <typename F, typename R, typename... A>
R Call(F f, R fallback, A... args)
{
    // The fallback's type is also the return type, so it has to suit the entry. That is why times
    // pass 0.0 and pointers a cast nullptr: with a plain 0, a length of 12.5 would come back as
    // 12.
    return f ? f(args...) : fallback;
}
} // namespace

TDVDIFOInfo::TDVDIFOInfo(const std::u16string& path)
{
    IfoProbeLib().Load();
    // If Open is not bound the handle stays null, and the destructor then has nothing to close.
    handle_ = Call(IfoProbeLib().Open, IFOHANDLE(nullptr), path.c_str());
}

TDVDIFOInfo::~TDVDIFOInfo()
{
    // Close is tested apart from the handle because it belongs to the shared record, whose entries
    // can be cleared independently of this object.
    if (handle_ && IfoProbeLib().Close)
        IfoProbeLib().Close(handle_);
}

int TDVDIFOInfo::GetTitleCount() const
{
    return Call(IfoProbeLib().GetTitleCount, 0, handle_);
}

int TDVDIFOInfo::GetChapterCount(int title) const
{
    return Call(IfoProbeLib().GetChapterCount, 0, handle_, title);
}

double TDVDIFOInfo::GetTitleBeginTime(int title) const
{
    return Call(IfoProbeLib().GetTitleBeginTime, 0.0, handle_, title);
}

double TDVDIFOInfo::GetTitleLength(int title) const
{
    return Call(IfoProbeLib().GetTitleLength, 0.0, handle_, title);
}

double TDVDIFOInfo::GetChapterBeginTime(int title, int chapter) const
{
    return Call(IfoProbeLib().GetChapterBeginTime, 0.0, handle_, title, chapter);
}

double TDVDIFOInfo::GetChapterLength(int title, int chapter) const
{
    return Call(IfoProbeLib().GetChapterLength, 0.0, handle_, title, chapter);
}

int TDVDIFOInfo::GetAudioTrackCount(int title) const
{
    return Call(IfoProbeLib().GetAudioTrackCount, 0, handle_, title);
}

const WCHAR* TDVDIFOInfo::GetAudioTrackDesc(int title, int track) const
{
    return Call(IfoProbeLib().GetAudioTrackDesc, static_cast<const WCHAR*>(nullptr), handle_, title, track);
}

int TDVDIFOInfo::GetAudioTrackId(int title, int track) const
{
    return Call(IfoProbeLib().GetAudioTrackId, 0, handle_, title, track);
}

int TDVDIFOInfo::GetSubtitleCount(int title) const
{
    return Call(IfoProbeLib().GetSubtitleCount, 0, handle_, title);
}

const WCHAR* TDVDIFOInfo::GetSubtitleDesc(int title, int track) const
{
    return Call(IfoProbeLib().GetSubtitleDesc, static_cast<const WCHAR*>(nullptr), handle_, title, track);
}

int TDVDIFOInfo::GetSubtitleTrackId(int title, int track) const
{
    return Call(IfoProbeLib().GetSubtitleTrackId, 0, handle_, title, track);
}

MediaFileInfo* TDVDIFOInfo::GetFileInfo() const
{
    return Call(IfoProbeLib().GetFileInfo, static_cast<MediaFileInfo*>(nullptr), handle_);
}

int TDVDIFOInfo::GetAudioTrackList(int title, TTrackList& list) const
{
    // The list is replaced, not added to, so a title without tracks leaves it empty.
    list.clear();
    int count = GetAudioTrackCount(title);
    // Tracks are numbered from 0: a count of 2 asks for tracks 0 and 1. A list position is
    // therefore the track index, while the number stored beside the text is the library's id.
    for (int i = 0; i < count; ++i)
        list.emplace_back(win::View(GetAudioTrackDesc(title, i)), GetAudioTrackId(title, i));
    return count;
}

int TDVDIFOInfo::GetSubtitleList(int title, TTrackList& list) const
{
    list.clear();
    int count = GetSubtitleCount(title);
    // Same pairing as for audio: text first, then the id, in index order.
    for (int i = 0; i < count; ++i)
        list.emplace_back(win::View(GetSubtitleDesc(title, i)), GetSubtitleTrackId(title, i));
    return count;
}

int TDVDIFOInfo::GetTitleId(const MediaFileInfo* info, int title)
{
    // Titles are indexed from 0, so with a titleCount of 3 only 0 to 2 reach the array. The
    // pointer tests come first because the range test reads info.
    if (!info || !info->titles || title < 0 || title >= info->titleCount)
        return 0;
    return info->titles[title].titleId;
}
