// The QZ_Timeline exports over the document model, each under the engine
// lock. Handles of documents, tracks and clips that are gone are refused; no
// exception leaves the exports.
#include "QZ_Timeline.h"

#include "ExportGuard.h"
#include "TimelineModel.h"
#include "TimelinePicture.h"

#include <cstring>

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// A null string becomes an empty one, so passing null to a text setter clears the field. The text
// is copied, so the caller's buffer is not needed after the export returns.
std::u16string Text(const WCHAR* s)
{
    return s ? std::u16string(s) : std::u16string();
}

// Turns an empty string into null, so a caller can't tell a text never set from one set to empty.
// Otherwise the pointer leads into the string's own storage and holds only until that string is
// changed or destroyed.
const WCHAR* TextOrNull(const std::u16string& s)
{
    return s.empty() ? nullptr : s.c_str();
}

// Accepts null, so the result of a handle lookup can be passed straight in: a refused handle and a
// clip of another type both give false.
bool IsVideo(TimelineClip* clip)
{
    return clip && clip->type() == kClipVideo;
}

bool IsTransition(TimelineClip* clip)
{
    return clip && clip->type() == kClipTransition;
}

// Used after a transition's length has changed, because the clips behind it must move to fit the
// new overlap. The track is packed before the notification so that a listener reads the new
// positions. A clip outside any track sends nothing.
void Repack(TimelineClip* clip)
{
    if (TimelineTrack* track = clip->track()) {
        track->Pack();
        track->document()->Notify(kTimelineEventClipLength, clip);
    }
}

// Getter and setter bodies for the plain fields of video clips.
template <typename T, typename F>
T Get(TimelineClip* clip, F field, T fallback = T(), const char* where = __builtin_FUNCTION())
{
    // The default for where is evaluated at the call, so ExportGuard receives the name of the
    // function that called Get and not "Get" itself.
    return ExportGuard<T>(fallback, [&]() -> T {
        Guard g(timeline::EngineLock());
        // Lookup and field access happen under one lock, so no export can destroy the clip between
        // them. A handle that is gone, or one of a transition, gives the fallback.
        TimelineClip* live = Live<TimelineClip>().Find(clip);
        return IsVideo(live) ? field(*live) : fallback;
    }, where);
}

// Applies a change to a live video clip and silently skips any other handle. It neither packs the
// track nor notifies the listener, so a field that needs either can't rely on this alone.
template <typename F>
void Set(TimelineClip* clip, F apply, const char* where = __builtin_FUNCTION())
{
    ExportGuard([&] {
        Guard g(timeline::EngineLock());
        TimelineClip* live = Live<TimelineClip>().Find(clip);
        if (IsVideo(live))
            apply(*live);
    }, where);
}

// Copies exactly N bytes, N coming from the array type of the field, so data must point to at
// least that many. Null drops the record. An existing buffer is overwritten in place: a pointer
// handed out earlier then shows the new bytes, but it dangles once the record has been dropped.
template <size_t N>
void SetRecord(std::unique_ptr<std::array<uint8_t, N>>& slot, const void* data)
{
    if (!data) {
        slot.reset();
        return;
    }
    if (!slot)
        slot = std::make_unique<std::array<uint8_t, N>>();
    std::memcpy(slot->data(), data, N);
}

} // namespace

// ---- documents ------------------------------------------------------------

QZ_TIMELINE_API TimelineDocument* TDCreate()
{
    return ExportGuard<TimelineDocument*>(nullptr, [&]() -> TimelineDocument* {
        Guard g(timeline::EngineLock());
        return new TimelineDocument();
    });
}

QZ_TIMELINE_API void TDDestroy(TimelineDocument* doc)
{
    ExportGuard([&] {
        // Held across both the check and the delete, so a second call with the same handle finds
        // the document already gone.
        Guard g(timeline::EngineLock());
        // The document leaves the live list as it is destroyed.
        if (Live<TimelineDocument>().Contains(doc))
            delete doc;
    });
}

// Gives null for a document that is gone and also for a type AddTrack does not accept. The
// document owns the track, so the handle ends with the document.
QZ_TIMELINE_API TimelineTrack* TDAddTrack(TimelineDocument* doc, int type)
{
    return ExportGuard<TimelineTrack*>(nullptr, [&]() -> TimelineTrack* {
        doc = Live<TimelineDocument>().Find(doc);
        Guard g(timeline::EngineLock());
        return doc ? doc->AddTrack(type) : nullptr;
    });
}

QZ_TIMELINE_API double TDGetLength(TimelineDocument* doc)
{
    return ExportGuard<double>(0.0, [&]() -> double {
        doc = Live<TimelineDocument>().Find(doc);
        Guard g(timeline::EngineLock());
        return doc ? doc->Length() : 0.0;
    });
}

// The index counts only tracks of the given type: in a document holding main video, audio and
// audio, the second audio track has index 1, not 2. An index outside the range gives null.
QZ_TIMELINE_API TimelineTrack* TDGetTrack(TimelineDocument* doc, int type, int index)
{
    return ExportGuard<TimelineTrack*>(nullptr, [&]() -> TimelineTrack* {
        doc = Live<TimelineDocument>().Find(doc);
        Guard g(timeline::EngineLock());
        return doc ? doc->Track(type, index) : nullptr;
    });
}

QZ_TIMELINE_API int TDGetTypeTrackCount(TimelineDocument* doc, int type)
{
    return ExportGuard<int>(0, [&]() -> int {
        doc = Live<TimelineDocument>().Find(doc);
        Guard g(timeline::EngineLock());
        return doc ? doc->TrackCount(type) : 0;
    });
}

// Transitions are not entries of clips(); each hangs as the tail of the clip before it and has to
// be reached through that clip. The caller must hold the lock and pass a document that is not
// null.
static void SelectAll(TimelineDocument* doc, bool selected)
{
    for (const auto& track : doc->tracks()) {
        for (TimelineClip* clip : track->clips()) {
            clip->selected = selected;
            if (clip->tail())
                clip->tail()->selected = selected;
        }
    }
}

QZ_TIMELINE_API void TDSelectAllClips(TimelineDocument* doc)
{
    ExportGuard([&] {
        doc = Live<TimelineDocument>().Find(doc);
        Guard g(timeline::EngineLock());
        if (doc)
            SelectAll(doc, true);
    });
}

QZ_TIMELINE_API void TDSelectClear(TimelineDocument* doc)
{
    ExportGuard([&] {
        doc = Live<TimelineDocument>().Find(doc);
        Guard g(timeline::EngineLock());
        if (!doc)
            return;
        SelectAll(doc, false);
        // Sent even when nothing was selected before. TDSelectAllClips sends no notification.
        doc->Notify(kTimelineEventSelectionCleared);
    });
}

QZ_TIMELINE_API void TDDeleteSelectedClips(TimelineDocument* doc)
{
    ExportGuard([&] {
        doc = Live<TimelineDocument>().Find(doc);
        Guard g(timeline::EngineLock());
        if (!doc)
            return;
        bool removed = false;
        for (const auto& track : doc->tracks()) {
            // Walks backwards because Remove shifts the later clips down by one. With clips 1 and
            // 2 selected, removing 2 first leaves 1 in place; a forward walk would remove 1, find
            // the old 2 at index 1 and step past it.
            for (int i = int(track->clips().size()) - 1; i >= 0; --i) {
                if (track->clips()[i]->selected) {
                    // Drops the track's reference, which destroys the clip unless someone else
                    // still holds one.
                    track->Remove(i);
                    removed = true;
                }
            }
            // Remove leaves the later clips at their old times, so the gaps are closed here, once
            // for the track and not once for each removed clip.
            track->Pack();
        }
        // Waits until every track is packed, so that a listener asking for positions gets the
        // final ones.
        if (removed) {
            doc->Notify(kTimelineEventSelectionCleared);
            doc->Notify(kTimelineEventContent);
        }
    });
}

QZ_TIMELINE_API void TDSetSelTrans(TimelineDocument* doc, const WCHAR* id, HANDLE bitmap)
{
    ExportGuard([&] {
        doc = Live<TimelineDocument>().Find(doc);
        // The bitmap is converted before the lock is taken, so other threads don't wait for the
        // conversion.
        const QImage picture = timeline::ImageOfBitmap(bitmap);
        Guard g(timeline::EngineLock());
        if (!doc)
            return;
        for (const auto& track : doc->tracks()) {
            for (TimelineClip* clip : track->clips()) {
                // Only the transition's own selected flag counts here; whether the clip carrying
                // it is selected makes no difference.
                TimelineClip* trans = clip->tail();
                if (!trans || !trans->selected)
                    continue;
                trans->transId = Text(id);
                trans->picture = picture;
                // Records which identifier the picture was given for. TRSetTransID and SetTail
                // change transId alone, so after them the two fields can differ, which shows that
                // the picture was set for another identifier.
                trans->pictureFor = trans->transId;
            }
        }
    });
}

// ---- tracks ---------------------------------------------------------------

QZ_TIMELINE_API int TTGetType(TimelineTrack* track)
{
    return ExportGuard<int>(0, [&]() -> int {
        track = Live<TimelineTrack>().Find(track);
        Guard g(timeline::EngineLock());
        return track ? track->type() : 0;
    });
}

QZ_TIMELINE_API double TTGetLength(TimelineTrack* track)
{
    return ExportGuard<double>(0.0, [&]() -> double {
        track = Live<TimelineTrack>().Find(track);
        Guard g(timeline::EngineLock());
        return track ? track->Length() : 0.0;
    });
}

QZ_TIMELINE_API int TTGetClipCount(TimelineTrack* track)
{
    return ExportGuard<int>(0, [&]() -> int {
        track = Live<TimelineTrack>().Find(track);
        Guard g(timeline::EngineLock());
        return track ? int(track->clips().size()) : 0;
    });
}

// No reference is added for the caller, so this call gives no right to a TCRelease.
QZ_TIMELINE_API TimelineClip* TTGetClip(TimelineTrack* track, int index)
{
    return ExportGuard<TimelineClip*>(nullptr, [&]() -> TimelineClip* {
        track = Live<TimelineTrack>().Find(track);
        Guard g(timeline::EngineLock());
        if (!track || index < 0 || index >= int(track->clips().size()))
            return nullptr;
        return track->clips()[index];
    });
}

// Counts the clips that have a tail, which sets the range TTGetTransClip accepts: 0 up to this
// count less one. A tail on the last clip counts too, although no clip follows it.
QZ_TIMELINE_API int TTGetTransClipCount(TimelineTrack* track)
{
    return ExportGuard<int>(0, [&]() -> int {
        track = Live<TimelineTrack>().Find(track);
        Guard g(timeline::EngineLock());
        if (!track)
            return 0;
        int n = 0;
        for (TimelineClip* clip : track->clips())
            n += clip->tail() ? 1 : 0;
        return n;
    });
}

QZ_TIMELINE_API TimelineClip* TTGetTransClip(TimelineTrack* track, int index)
{
    return ExportGuard<TimelineClip*>(nullptr, [&]() -> TimelineClip* {
        track = Live<TimelineTrack>().Find(track);
        Guard g(timeline::EngineLock());
        if (!track || index < 0)
            return nullptr;
        // The index goes down only at clips that have a tail, because && skips the decrement for
        // the others. With tails on clips 0 and 2 and index 1, clip 0 lowers it to 0, clip 1 is
        // passed over, and the tail of clip 2 is returned.
        for (TimelineClip* clip : track->clips())
            if (clip->tail() && index-- == 0)
                return clip->tail();
        return nullptr;
    });
}

// Takes only a video clip that is in no track yet, because a clip stores a single track and index.
// The track adds its own reference and leaves the caller's untouched.
QZ_TIMELINE_API int TTInsertClipIndex(TimelineTrack* track, TimelineClip* clip, int index)
{
    return ExportGuard<int>(-1, [&]() -> int {
        track = Live<TimelineTrack>().Find(track);
        clip = Live<TimelineClip>().Find(clip);
        Guard g(timeline::EngineLock());
        if (!track || !IsVideo(clip) || clip->track())
            return -1;
        // The result is where the clip landed, not what was asked for: an index below 0 or past
        // the end appends, so -1 on a track of three clips returns 3.
        int at = track->Insert(clip, index);
        track->document()->Notify(kTimelineEventContent, clip);
        return at;
    });
}

// The clip must already be in this very track. If it has a transition, that object is kept and
// given the new identifier and duration, so handles to it stay valid.
QZ_TIMELINE_API TimelineClip* TTSetClipTailTransID(TimelineTrack* track, TimelineClip* clip,
                                                   const WCHAR* id, double duration)
{
    return ExportGuard<TimelineClip*>(nullptr, [&]() -> TimelineClip* {
        track = Live<TimelineTrack>().Find(track);
        clip = Live<TimelineClip>().Find(clip);
        Guard g(timeline::EngineLock());
        if (!track || !IsVideo(clip) || clip->track() != track)
            return nullptr;
        TimelineClip* trans = clip->SetTail(Text(id), duration);
        // The next clip has to start earlier by the length of the transition, so the positions
        // behind this clip are worked out again before the listener hears of it.
        track->Pack();
        track->document()->Notify(kTimelineEventContent, trans);
        return trans;
    });
}

QZ_TIMELINE_API int TTGetIsMenuThumbnail(TimelineTrack* track)
{
    return ExportGuard<int>(0, [&]() -> int {
        track = Live<TimelineTrack>().Find(track);
        Guard g(timeline::EngineLock());
        return track ? track->menuThumbnail : 0;
    });
}

QZ_TIMELINE_API void TTSetIsMenuThumbnail(TimelineTrack* track, int mark)
{
    ExportGuard([&] {
        track = Live<TimelineTrack>().Find(track);
        Guard g(timeline::EngineLock());
        if (track)
            track->menuThumbnail = mark;
    });
}

// Brings positions up to date after calls that only mark the track as changed, such as
// TCSetBeginTime, or TCSetLength on a video clip. After a batch of those, one call here is enough.
QZ_TIMELINE_API void TTAdjustClipPos(TimelineTrack* track)
{
    ExportGuard([&] {
        track = Live<TimelineTrack>().Find(track);
        Guard g(timeline::EngineLock());
        if (!track)
            return;
        track->Pack();
        track->document()->Notify(kTimelineEventContent);
    });
}

// ---- clips ----------------------------------------------------------------

QZ_TIMELINE_API TimelineClip* TCCreate(int type)
{
    return ExportGuard<TimelineClip*>(nullptr, [&]() -> TimelineClip* {
        Guard g(timeline::EngineLock());
        // A transition can't be created on its own: SetTail makes it and the clip before it owns
        // it. Any type but video therefore gets null.
        return type == kClipVideo ? new TimelineClip(kClipVideo) : nullptr;
    });
}

QZ_TIMELINE_API void TCRelease(TimelineClip* clip)
{
    ExportGuard([&] {
        clip = Live<TimelineClip>().Find(clip);
        Guard g(timeline::EngineLock());
        // A transition is refused because its clip holds it in a unique_ptr; deleting it through a
        // reference count would leave that owner with a dangling pointer.
        if (IsVideo(clip))
            clip->Release();
    });
}

QZ_TIMELINE_API int TCGetType(TimelineClip* clip)
{
    return ExportGuard<int>(0, [&]() -> int {
        clip = Live<TimelineClip>().Find(clip);
        Guard g(timeline::EngineLock());
        return clip ? clip->type() : 0;
    });
}

// Takes both kinds of clip, so a transition can be selected apart from its clip, as TDSetSelTrans
// needs. The listener is not told.
QZ_TIMELINE_API void TCSetSelected(TimelineClip* clip, BOOL selected)
{
    ExportGuard([&] {
        clip = Live<TimelineClip>().Find(clip);
        Guard g(timeline::EngineLock());
        if (clip)
            clip->selected = selected != 0;
    });
}

QZ_TIMELINE_API BOOL TCGetSelected(TimelineClip* clip)
{
    return ExportGuard<BOOL>(FALSE, [&]() -> BOOL {
        clip = Live<TimelineClip>().Find(clip);
        Guard g(timeline::EngineLock());
        return clip && clip->selected ? TRUE : FALSE;
    });
}

QZ_TIMELINE_API void TCSetFileName(TimelineClip* clip, const WCHAR* fileName)
{
    Set(clip, [&](TimelineClip& c) { c.fileName = Text(fileName); });
}

QZ_TIMELINE_API const WCHAR* TCGetFileName(TimelineClip* clip)
{
    return Get<const WCHAR*>(clip, [](TimelineClip& c) { return TextOrNull(c.fileName); });
}

QZ_TIMELINE_API void TCSetThumbnailPath(TimelineClip* clip, const WCHAR* path)
{
    Set(clip, [&](TimelineClip& c) { c.thumbnailPath = Text(path); });
}

QZ_TIMELINE_API const WCHAR* TCGetThumbnailPath(TimelineClip* clip)
{
    return Get<const WCHAR*>(clip, [](TimelineClip& c) { return TextOrNull(c.thumbnailPath); });
}

// Works for transitions as well as video clips. The text is rebuilt in the clip's own buffer at
// each call, so a pointer from an earlier call should not be kept across another.
QZ_TIMELINE_API const WCHAR* TCGetLabel(TimelineClip* clip)
{
    return ExportGuard<const WCHAR*>(nullptr, [&]() -> const WCHAR* {
        clip = Live<TimelineClip>().Find(clip);
        Guard g(timeline::EngineLock());
        return clip ? TextOrNull(clip->Label()) : nullptr;
    });
}

QZ_TIMELINE_API void TCSetClipID(TimelineClip* clip, int id)
{
    Set(clip, [&](TimelineClip& c) { c.clipId = id; });
}

QZ_TIMELINE_API int TCGetClipID(TimelineClip* clip)
{
    return Get<int>(clip, [](TimelineClip& c) { return c.clipId; });
}

// For a clip in a track, the begin given here lasts only until the track is next packed from this
// clip or an earlier one, since packing places clips by their order. The length stays.
QZ_TIMELINE_API void TCSetBeginTime(TimelineClip* clip, double begin, double length)
{
    Set(clip, [&](TimelineClip& c) { c.SetPlace(begin, length); });
}

// A transition has no begin of its own but ends with the clip it follows: one of length 2 on a
// clip running from 0 to 10 begins at 8.
QZ_TIMELINE_API double TCGetBeginTime(TimelineClip* clip)
{
    return ExportGuard<double>(0.0, [&]() -> double {
        clip = Live<TimelineClip>().Find(clip);
        Guard g(timeline::EngineLock());
        return clip ? clip->Begin() : 0.0;
    });
}

QZ_TIMELINE_API double TCGetEndTime(TimelineClip* clip)
{
    return ExportGuard<double>(0.0, [&]() -> double {
        clip = Live<TimelineClip>().Find(clip);
        Guard g(timeline::EngineLock());
        return clip ? clip->End() : 0.0;
    });
}

QZ_TIMELINE_API void TCSetLength(TimelineClip* clip, double length)
{
    ExportGuard([&] {
        clip = Live<TimelineClip>().Find(clip);
        Guard g(timeline::EngineLock());
        if (IsVideo(clip)) {
            // Keeps the begin and marks the track as changed from this clip on. The clips behind
            // it stay where they are until the track is packed.
            clip->SetPlace(clip->Begin(), length);
            if (TimelineTrack* track = clip->track())
                track->document()->Notify(kTimelineEventClipLength, clip);
        } else if (IsTransition(clip)) {
            // Goes through SetTail because that also marks the track as changed; without the mark,
            // the Pack in Repack would find nothing to do. Passing the current transId keeps the
            // identifier.
            clip->prev()->SetTail(clip->transId, length);
            Repack(clip);
        }
    });
}

// For a transition this can be less than the length that was set: 5 asked for between clips of
// length 4 and 3 gives 3.
QZ_TIMELINE_API double TCGetLength(TimelineClip* clip)
{
    return ExportGuard<double>(0.0, [&]() -> double {
        clip = Live<TimelineClip>().Find(clip);
        Guard g(timeline::EngineLock());
        return clip ? clip->Length() : 0.0;
    });
}

// Stored as given, without clamping. Neither Begin nor Length reads it, so the layout of the track
// does not change.
QZ_TIMELINE_API void TCSetPhysicalBegin(TimelineClip* clip, double begin)
{
    Set(clip, [&](TimelineClip& c) { c.physicalBegin = begin; });
}

QZ_TIMELINE_API double TCGetPhysicalBegin(TimelineClip* clip)
{
    return Get<double>(clip, [](TimelineClip& c) { return c.physicalBegin; });
}

QZ_TIMELINE_API void TCSetPhysicalLength(TimelineClip* clip, double length)
{
    Set(clip, [&](TimelineClip& c) { c.physicalLength = length; });
}

QZ_TIMELINE_API double TCGetPhysicalLength(TimelineClip* clip)
{
    return Get<double>(clip, [](TimelineClip& c) { return c.physicalLength; });
}

QZ_TIMELINE_API void TCSetClipVideoWidth(TimelineClip* clip, int width)
{
    Set(clip, [&](TimelineClip& c) { c.videoWidth = width; });
}

QZ_TIMELINE_API int TCGetClipVideoWidth(TimelineClip* clip)
{
    return Get<int>(clip, [](TimelineClip& c) { return c.videoWidth; });
}

QZ_TIMELINE_API void TCSetClipVideoHeight(TimelineClip* clip, int height)
{
    Set(clip, [&](TimelineClip& c) { c.videoHeight = height; });
}

QZ_TIMELINE_API int TCGetClipVideoHeight(TimelineClip* clip)
{
    return Get<int>(clip, [](TimelineClip& c) { return c.videoHeight; });
}

QZ_TIMELINE_API void TCSetResizeStyle(TimelineClip* clip, int style)
{
    Set(clip, [&](TimelineClip& c) { c.resizeStyle = style; });
}

QZ_TIMELINE_API int TCGetResizeStyle(TimelineClip* clip)
{
    return Get<int>(clip, [](TimelineClip& c) { return c.resizeStyle; });
}

QZ_TIMELINE_API void TCSetCropRect(TimelineClip* clip, const RECT* rect)
{
    ExportGuard([&] {
        clip = Live<TimelineClip>().Find(clip);
        Set(clip, [&](TimelineClip& c) {
            // A null rectangle removes the crop; otherwise the four values are copied and the
            // caller keeps its own RECT.
            if (rect)
                c.crop = *rect;
            else
                c.crop.reset();
        });
    });
}

// Null means that no crop is set. The pointer leads into the clip, so a later TCSetCropRect
// changes the rectangle behind it or, given null, ends it.
QZ_TIMELINE_API const RECT* TCGetCropRect(TimelineClip* clip)
{
    return Get<const RECT*>(clip, [](TimelineClip& c) { return c.crop ? &*c.crop : nullptr; });
}

// Defines a TCSet and a TCGet export for one int field. The names are pasted together, so a text
// search for TCSetBrightness, for example, does not find a definition. Values are stored without a
// range check.
#define REEL_INT_FIELD(Name, field)                                                         \
    QZ_TIMELINE_API void TCSet##Name(TimelineClip* clip, int value)                         \
    {                                                                                       \
        Set(clip, [&](TimelineClip& c) { c.field = value; });                               \
    }                                                                                       \
    QZ_TIMELINE_API int TCGet##Name(TimelineClip* clip)                                     \
    {                                                                                       \
        return Get<int>(clip, [](TimelineClip& c) { return c.field; });                     \
    }

// The first argument becomes part of the exported names and the second is the field. The spelling
// Deintelace is thus part of the interface, and changing it would rename two exports.
REEL_INT_FIELD(Brightness, brightness)
REEL_INT_FIELD(Contrast, contrast)
REEL_INT_FIELD(Saturation, saturation)
REEL_INT_FIELD(FilterFlag, filterFlag)
REEL_INT_FIELD(FlipFlag, flipFlag)
REEL_INT_FIELD(Deintelace, deinterlace)
REEL_INT_FIELD(Volume, volume)
#undef REEL_INT_FIELD

QZ_TIMELINE_API void TCSetAudioMute(TimelineClip* clip, int mute)
{
    Set(clip, [&](TimelineClip& c) { c.audioMute = mute; });
}

// Returns the int exactly as TCSetAudioMute stored it, not reduced to 0 or 1.
QZ_TIMELINE_API int TCIsAudioMute(TimelineClip* clip)
{
    return Get<int>(clip, [](TimelineClip& c) { return c.audioMute; });
}

// Not compared with the length of the clip or with the fade-out, here or when read back.
QZ_TIMELINE_API void TCSetAudioFadeIn(TimelineClip* clip, double seconds)
{
    Set(clip, [&](TimelineClip& c) { c.fadeIn = seconds; });
}

QZ_TIMELINE_API double TCGetAudioFadeIn(TimelineClip* clip)
{
    return Get<double>(clip, [](TimelineClip& c) { return c.fadeIn; });
}

QZ_TIMELINE_API void TCSetAudioFadeOut(TimelineClip* clip, double seconds)
{
    Set(clip, [&](TimelineClip& c) { c.fadeOut = seconds; });
}

QZ_TIMELINE_API double TCGetAudioFadeOut(TimelineClip* clip)
{
    return Get<double>(clip, [](TimelineClip& c) { return c.fadeOut; });
}

QZ_TIMELINE_API void TCSetWaterMarkData(TimelineClip* clip, const void* data4444)
{
    Set(clip, [&](TimelineClip& c) { SetRecord(c.watermark, data4444); });
}

QZ_TIMELINE_API const void* TCGetWaterMarkData(TimelineClip* clip)
{
    return ExportGuard<const void*>(nullptr, [&]() -> const void* {
        clip = Live<TimelineClip>().Find(clip);
        return Get<const void*>(clip, [](TimelineClip& c) -> const void* {
            // Points at the clip's own copy of the record, so the caller must not free it; null
            // when no record is set.
            return c.watermark ? c.watermark->data() : nullptr;
        });
    });
}

QZ_TIMELINE_API void TCSetClipSubPicRec(TimelineClip* clip, const void* record332)
{
    Set(clip, [&](TimelineClip& c) { SetRecord(c.subPicture, record332); });
}

QZ_TIMELINE_API const void* TCGetClipSubPicRec(TimelineClip* clip)
{
    return ExportGuard<const void*>(nullptr, [&]() -> const void* {
        clip = Live<TimelineClip>().Find(clip);
        return Get<const void*>(clip, [](TimelineClip& c) -> const void* {
            return c.subPicture ? c.subPicture->data() : nullptr;
        });
    });
}

QZ_TIMELINE_API void TCSetHBitmap(TimelineClip* clip, HANDLE bitmap)
{
    ExportGuard([&] {
        clip = Live<TimelineClip>().Find(clip);
        const QImage picture = timeline::ImageOfBitmap(bitmap);
        Guard g(timeline::EngineLock());
        // Unlike the setters built on Set, this takes a transition as well as a video clip; only a
        // handle that is gone is turned away.
        if (!clip)
            return;
        clip->picture = picture;
        clip->pictureFor = clip->transId;
    });
}

// Null both for a clip without a transition and for a handle that is itself a transition.
QZ_TIMELINE_API TimelineClip* TCGetClipTailTrans(TimelineClip* clip)
{
    return Get<TimelineClip*>(clip, [](TimelineClip& c) { return c.tail(); });
}

// ---- transition clips -----------------------------------------------------

QZ_TIMELINE_API const WCHAR* TRGetTransID(TimelineClip* trans)
{
    return ExportGuard<const WCHAR*>(nullptr, [&]() -> const WCHAR* {
        trans = Live<TimelineClip>().Find(trans);
        Guard g(timeline::EngineLock());
        return IsTransition(trans) ? TextOrNull(trans->transId) : nullptr;
    });
}

QZ_TIMELINE_API void TRSetTransID(TimelineClip* trans, const WCHAR* id)
{
    ExportGuard([&] {
        trans = Live<TimelineClip>().Find(trans);
        Guard g(timeline::EngineLock());
        // Changes the identifier only: length, picture and positions stay, and no notification is
        // sent.
        if (IsTransition(trans))
            trans->transId = Text(id);
    });
}

// Also null when the transition hangs on the last clip of the track or its clip is in no track, as
// there is then nothing to lead into.
QZ_TIMELINE_API TimelineClip* TRGetNextClip(TimelineClip* trans)
{
    return ExportGuard<TimelineClip*>(nullptr, [&]() -> TimelineClip* {
        trans = Live<TimelineClip>().Find(trans);
        Guard g(timeline::EngineLock());
        return IsTransition(trans) ? trans->Next() : nullptr;
    });
}

QZ_TIMELINE_API TimelineClip* TRGetPrevClip(TimelineClip* trans)
{
    return ExportGuard<TimelineClip*>(nullptr, [&]() -> TimelineClip* {
        trans = Live<TimelineClip>().Find(trans);
        Guard g(timeline::EngineLock());
        return IsTransition(trans) ? trans->prev() : nullptr;
    });
}
