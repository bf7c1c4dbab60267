// QZ_Timeline: the storyboard and timeline engine, document side. A document
// holds tracks of three types (1 main video, 2 audio, 3 overlay); a track
// holds clips in order; a clip may carry a tail transition, a transition clip
// that overlaps the end of the clip and the start of the clip after it.
//
// Geometry. Every clip has a place [begin, end) on its track, end = begin +
// length, in double seconds. Packing a track (on insert, on a new tail
// transition, on TTAdjustClipPos) lays the clips back to back from 0, each
// clip after a tail transition starting that transition's length before the
// end of the clip in front: clip A on [0, 5) with a 1 s tail transition puts
// the transition on [4, 5) and the next clip B at 4. A transition is never
// longer than either clip it joins. TCSetBeginTime moves a clip without
// packing (gaps between clips are allowed and read as "nothing there").
// The last clip of a track may carry a tail transition too: it then runs over
// the clip's last seconds with no clip after it.
//
// Handles. Documents are made by TDCreate (or by a timeline window) and freed
// by TDDestroy with everything in them. A clip from TCCreate holds one
// reference; a track holds its own reference to each clip it contains, so the
// caller releases its reference (TCRelease) once the clip is inserted. A
// transition clip belongs to the clip whose tail it is. Getters of absent data
// answer null or 0; calls on null handles do nothing. Texts are UTF-16 and a
// returned text stays valid until the field is set again or its clip goes.
//
// Every call is safe from any thread (one lock for the whole engine): the
// track decoders read documents from the encoder's and player's threads while
// the program's thread edits them.
#pragma once
#include "WinTypes.h"

#define QZ_TIMELINE_API extern "C" __attribute__((visibility("default")))

class TimelineDocument;
class TimelineTrack;
class TimelineClip;

constexpr int kTrackMainVideo = 1;
constexpr int kTrackAudio = 2;
constexpr int kTrackOverlay = 3;

constexpr int kClipVideo = 1;
constexpr int kClipTransition = 5;

constexpr int kWatermarkDataSize = 4444;
constexpr int kSubPicRecordSize = 332;

// Event codes a document reports to its listener (the timeline window turns
// them into the program's event callback).
constexpr int kTimelineEventClipLength = 2;     // a clip's length changed
constexpr int kTimelineEventContent = 3;        // clips added, removed or moved
constexpr int kTimelineEventSelectionCleared = 4;

// ---- documents ------------------------------------------------------------
// A new document with one main video track.
QZ_TIMELINE_API TimelineDocument* TDCreate();
QZ_TIMELINE_API void TDDestroy(TimelineDocument* doc);
// Appends a track of the given type; null for an unknown type.
QZ_TIMELINE_API TimelineTrack* TDAddTrack(TimelineDocument* doc, int type);
// Length of the document: the end of its longest track, 0 when empty.
QZ_TIMELINE_API double TDGetLength(TimelineDocument* doc);
// Track `index` of a type (1 main video, 2 audio, 3 overlay); null when absent.
QZ_TIMELINE_API TimelineTrack* TDGetTrack(TimelineDocument* doc, int type, int index);
QZ_TIMELINE_API int TDGetTypeTrackCount(TimelineDocument* doc, int type);
QZ_TIMELINE_API void TDSelectAllClips(TimelineDocument* doc);
QZ_TIMELINE_API void TDSelectClear(TimelineDocument* doc);
// Removes every selected video clip (with its tail transition) and re-packs.
QZ_TIMELINE_API void TDDeleteSelectedClips(TimelineDocument* doc);
// Sets the identifier of every selected transition clip. The picture handle is
// for the window's drawing and is not kept by the document.
QZ_TIMELINE_API void TDSetSelTrans(TimelineDocument* doc, const WCHAR* id, HANDLE bitmap);

// ---- tracks ---------------------------------------------------------------
QZ_TIMELINE_API int TTGetType(TimelineTrack* track);
// End of the track's last clip, 0 when empty.
QZ_TIMELINE_API double TTGetLength(TimelineTrack* track);
QZ_TIMELINE_API int TTGetClipCount(TimelineTrack* track);
QZ_TIMELINE_API TimelineClip* TTGetClip(TimelineTrack* track, int index);
// Transition clips of the track in clip order, counted among the clips that
// carry a tail transition.
QZ_TIMELINE_API int TTGetTransClipCount(TimelineTrack* track);
QZ_TIMELINE_API TimelineClip* TTGetTransClip(TimelineTrack* track, int index);
// Inserts a video clip at index (-1 or past the end appends) and re-packs.
// Answers the clip's index, -1 when refused (null, a transition clip, or a
// clip already in a track).
QZ_TIMELINE_API int TTInsertClipIndex(TimelineTrack* track, TimelineClip* clip, int index);
// Gives a clip of the track a tail transition (or changes it) and re-packs;
// answers the transition clip, null when the clip is not in this track.
QZ_TIMELINE_API TimelineClip* TTSetClipTailTransID(TimelineTrack* track, TimelineClip* clip,
                                                   const WCHAR* id, double duration);
// -1 marks the track as due for a new menu thumbnail, 0 clears the mark.
QZ_TIMELINE_API int TTGetIsMenuThumbnail(TimelineTrack* track);
QZ_TIMELINE_API void TTSetIsMenuThumbnail(TimelineTrack* track, int mark);
// Packs the track's clips back to back (see above).
QZ_TIMELINE_API void TTAdjustClipPos(TimelineTrack* track);

// ---- clips ----------------------------------------------------------------
// A new clip of the given type (1 video), one reference held by the caller.
QZ_TIMELINE_API TimelineClip* TCCreate(int type);
QZ_TIMELINE_API void TCRelease(TimelineClip* clip);
QZ_TIMELINE_API int TCGetType(TimelineClip* clip);
QZ_TIMELINE_API void TCSetSelected(TimelineClip* clip, BOOL selected);
QZ_TIMELINE_API BOOL TCGetSelected(TimelineClip* clip);

QZ_TIMELINE_API void TCSetFileName(TimelineClip* clip, const WCHAR* fileName);
QZ_TIMELINE_API const WCHAR* TCGetFileName(TimelineClip* clip);
QZ_TIMELINE_API void TCSetThumbnailPath(TimelineClip* clip, const WCHAR* path);
QZ_TIMELINE_API const WCHAR* TCGetThumbnailPath(TimelineClip* clip);
// The name shown on the clip: the file's name without folder and extension;
// a transition clip's identifier.
QZ_TIMELINE_API const WCHAR* TCGetLabel(TimelineClip* clip);
QZ_TIMELINE_API void TCSetClipID(TimelineClip* clip, int id);
QZ_TIMELINE_API int TCGetClipID(TimelineClip* clip);

// Place on the track.
QZ_TIMELINE_API void TCSetBeginTime(TimelineClip* clip, double begin, double length);
QZ_TIMELINE_API double TCGetBeginTime(TimelineClip* clip);
QZ_TIMELINE_API double TCGetEndTime(TimelineClip* clip);
// A video clip's length; a transition clip's duration (setting it re-packs).
QZ_TIMELINE_API void TCSetLength(TimelineClip* clip, double length);
QZ_TIMELINE_API double TCGetLength(TimelineClip* clip);
// Start of the clip inside its file, and the file's own length.
QZ_TIMELINE_API void TCSetPhysicalBegin(TimelineClip* clip, double begin);
QZ_TIMELINE_API double TCGetPhysicalBegin(TimelineClip* clip);
QZ_TIMELINE_API void TCSetPhysicalLength(TimelineClip* clip, double length);
QZ_TIMELINE_API double TCGetPhysicalLength(TimelineClip* clip);
QZ_TIMELINE_API void TCSetClipVideoWidth(TimelineClip* clip, int width);
QZ_TIMELINE_API int TCGetClipVideoWidth(TimelineClip* clip);
QZ_TIMELINE_API void TCSetClipVideoHeight(TimelineClip* clip, int height);
QZ_TIMELINE_API int TCGetClipVideoHeight(TimelineClip* clip);

// Picture settings.
QZ_TIMELINE_API void TCSetResizeStyle(TimelineClip* clip, int style);
QZ_TIMELINE_API int TCGetResizeStyle(TimelineClip* clip);
// Crop rectangle in source pixels (left, top, right, bottom); null removes it.
QZ_TIMELINE_API void TCSetCropRect(TimelineClip* clip, const RECT* rect);
QZ_TIMELINE_API const RECT* TCGetCropRect(TimelineClip* clip);
QZ_TIMELINE_API void TCSetBrightness(TimelineClip* clip, int value);
QZ_TIMELINE_API int TCGetBrightness(TimelineClip* clip);
QZ_TIMELINE_API void TCSetContrast(TimelineClip* clip, int value);
QZ_TIMELINE_API int TCGetContrast(TimelineClip* clip);
QZ_TIMELINE_API void TCSetSaturation(TimelineClip* clip, int value);
QZ_TIMELINE_API int TCGetSaturation(TimelineClip* clip);
QZ_TIMELINE_API void TCSetFilterFlag(TimelineClip* clip, int flags);
QZ_TIMELINE_API int TCGetFilterFlag(TimelineClip* clip);
QZ_TIMELINE_API void TCSetFlipFlag(TimelineClip* clip, int flags);
QZ_TIMELINE_API int TCGetFlipFlag(TimelineClip* clip);
QZ_TIMELINE_API void TCSetDeintelace(TimelineClip* clip, int mode);
QZ_TIMELINE_API int TCGetDeintelace(TimelineClip* clip);

// Sound settings. Volume in percent, 100 at creation.
QZ_TIMELINE_API void TCSetVolume(TimelineClip* clip, int volume);
QZ_TIMELINE_API int TCGetVolume(TimelineClip* clip);
QZ_TIMELINE_API void TCSetAudioMute(TimelineClip* clip, int mute);
QZ_TIMELINE_API int TCIsAudioMute(TimelineClip* clip);
QZ_TIMELINE_API void TCSetAudioFadeIn(TimelineClip* clip, double seconds);
QZ_TIMELINE_API double TCGetAudioFadeIn(TimelineClip* clip);
QZ_TIMELINE_API void TCSetAudioFadeOut(TimelineClip* clip, double seconds);
QZ_TIMELINE_API double TCGetAudioFadeOut(TimelineClip* clip);

// Records, copied in by the setters (null removes); the getters answer the
// clip's own copy or null.
QZ_TIMELINE_API void TCSetWaterMarkData(TimelineClip* clip, const void* data4444);
QZ_TIMELINE_API const void* TCGetWaterMarkData(TimelineClip* clip);
QZ_TIMELINE_API void TCSetClipSubPicRec(TimelineClip* clip, const void* record332);
QZ_TIMELINE_API const void* TCGetClipSubPicRec(TimelineClip* clip);

// The clip's tail transition clip, or null.
QZ_TIMELINE_API TimelineClip* TCGetClipTailTrans(TimelineClip* clip);

// ---- transition clips -----------------------------------------------------
QZ_TIMELINE_API const WCHAR* TRGetTransID(TimelineClip* trans);
QZ_TIMELINE_API void TRSetTransID(TimelineClip* trans, const WCHAR* id);
// The clip the transition leads into; null at the end of the track.
QZ_TIMELINE_API TimelineClip* TRGetNextClip(TimelineClip* trans);
// The clip whose tail the transition is.
QZ_TIMELINE_API TimelineClip* TRGetPrevClip(TimelineClip* trans);
