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
//
// Window. A timeline window (CreateTimeline) shows one document it owns: a
// time ruler, the main video track's clips as boxes with their pictures and
// labels, the tail transitions as boxes of their own, and the selection. It
// reports clicks, double clicks, right clicks, deletions and the document's
// events to the program's event callback, asks the query callback for
// pictures, random transition identifiers and the clips of dropped files,
// and takes drops of the formats "Timeline Video File" and "Timeline
// Transition" (see TimelineDrop.h) and of plain file lists. The window
// exports and the callbacks run on the GUI thread.
#pragma once
#include "WinTypes.h"

#include <cstdint>

#define QZ_TIMELINE_API extern "C" __attribute__((visibility("default")))

class TimelineDocument;
class TimelineTrack;
class TimelineClip;
class TimelineWindow;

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

// Codes the window sends to the event callback (besides the document's own).
constexpr int kTimelineEventDropBegins = 7;       // value: the number of files dropped
constexpr int kTimelineEventClipsOnly = 102;      // a Ctrl+click left clips selected but no transition
constexpr int kTimelineEventOrder = 103;          // a clip dragged to another place; the length stayed
constexpr int kTimelineEventRightClick = 104;     // value: x low 16 bits, y high 16
constexpr int kTimelineEventClipSelected = 510;   // pointer: the clip or transition clip
constexpr int kTimelineEventClipDoubleClick = 511;

// Questions the window asks the query callback (answer 1 when answered).
constexpr int kTimelineQueryPicture = 0;          // pointer: a clip; set its picture (TCSetHBitmap)
constexpr int kTimelineQueryRandomTransition = 1; // pointer: WCHAR[kTimelineTransIdCapacity]
constexpr int kTimelineQueryDroppedFile = 2;      // pointer: UTF-16 path; answer a new clip or 0
constexpr int kTimelineTransIdCapacity = 64;

// The one command of SendTimelineCommand: lParam points to a TimelineLayout.
constexpr int kTimelineCommandLayout = 8005;

// Default length of a transition set by the window, in seconds.
constexpr double kTimelineDefaultTransition = 2.0;

// Where the window goes in its parent, in logical pixels.
struct TimelineBounds {
    int32_t left, top, right, bottom;
};
static_assert(sizeof(TimelineBounds) == 16);

// What the window offers; a non-zero value turns an option on.
struct TimelineOptions {
    int32_t showRuler;        // the time ruler above the track
    int32_t showThumbnails;   // the clips' pictures in their boxes
    int32_t acceptDrops;      // files and transitions may be dropped
    int32_t readOnly;         // no deleting, reordering or dropping
    int32_t autoTransitions;  // a dropped clip gets a random tail transition
};
static_assert(sizeof(TimelineOptions) == 20);

// Sizes of the window's drawing, in logical pixels unless told otherwise.
// A zoom bound of 0 takes the default (10 % and 1000 %).
struct TimelineLayout {
    int32_t zoomPercent;         // the zoom the window starts at
    int32_t secondWidth;         // width of one second at 100 %
    int32_t thumbnailHeight;     // height of a clip's picture
    int32_t rulerHeight;
    int32_t trackGap;            // space between the ruler and the boxes
    int32_t labelHeight;         // the label line under a picture
    int32_t boxPadding;          // space around a box's picture, both sides together
    int32_t transitionMinWidth;  // a transition box is never narrower
    int32_t leftMargin;          // space before second 0
    int32_t trailingSpace;       // space after the last clip (a place to drop)
    int32_t scrollStep;          // one arrow key or wheel line
    int32_t clipLimit;           // most clips a drop may fill the track to; -1 no limit
    int32_t showClipLength;      // labels end with the clip's length
    int32_t cornerRadius;        // of the boxes
    int32_t minZoomPercent;
    int32_t maxZoomPercent;
    int32_t bottomMargin;        // space under the boxes
};
static_assert(sizeof(TimelineLayout) == 68);

// Colour indexes of SetColors (colours are 0xAARRGGBB).
enum TimelineColor {
    kColorBackground = 0,
    kColorText = 1,
    kColorSelection = 2,
    kColorRuler = 3,
    kColorRulerText = 4,
    kColorClip = 5,
    kColorTransition = 6,
    kColorPicturePlaceholder = 7,
    kColorDropMark = 24,
};

// Text ids of SetLanguageText.
constexpr int kTimelineTextCaption = 100;  // shown while the track is empty

// Callbacks: (user value, code, value, clip or data). Events answer 0.
using TimelineEventProc = intptr_t (*)(void* user, int code, intptr_t value, void* pointer);
using TimelineQueryProc = intptr_t (*)(void* user, int code, intptr_t value, void* pointer);
// Called after each paint with the window's device context and the area drawn.
using TimelineDrawProc = void (*)(void* user, void* dc, const RECT* area);

// ---- windows --------------------------------------------------------------
// A new timeline window inside parent (a window of platform/gui or a control
// of platform/vcl) with a new document; null without a parent. Null records
// take the defaults; the last argument is reserved (0).
QZ_TIMELINE_API TimelineWindow* CreateTimeline(HWND parent, const TimelineBounds* bounds,
                                               const TimelineOptions* options, int reserved);
// Shows the window; TRUE for a live timeline.
QZ_TIMELINE_API BOOL InitTimeline(TimelineWindow* timeline);
// Destroys the window and its document.
// Safe from inside the timeline's own callbacks: the handle is refused at
// once, the window hides, and it goes with its document once the running
// callbacks have returned.
QZ_TIMELINE_API void DestroyTimeline(TimelineWindow* timeline);
// Redraws the window now (after edits through the document exports).
QZ_TIMELINE_API void UpdateTimeline(TimelineWindow* timeline);
QZ_TIMELINE_API HWND GetTimelineHwnd(TimelineWindow* timeline);
QZ_TIMELINE_API TimelineDocument* GetTimelineDoc(TimelineWindow* timeline);
// kTimelineCommandLayout with a TimelineLayout: answers 1; else 0.
QZ_TIMELINE_API intptr_t SendTimelineCommand(TimelineWindow* timeline, int command, intptr_t wParam,
                                             const void* lParam);
// Colours and texts of every timeline window.
QZ_TIMELINE_API void SetColors(int index, uint32_t argb);
QZ_TIMELINE_API void SetLanguageText(int id, const WCHAR* text);
QZ_TIMELINE_API void SetTimelineEventCallback(TimelineWindow* timeline, TimelineEventProc proc, void* user);
// One query callback for every timeline window.
QZ_TIMELINE_API void SetTimelineQueryCallback(TimelineQueryProc proc, void* user);
QZ_TIMELINE_API void SetTimelineDrawCallback(TimelineWindow* timeline, TimelineDrawProc proc, void* user);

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
// Sets the identifier of every selected transition clip, and the picture its
// box shows (a copy of the bitmap of platform/gui; the caller keeps its own).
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

// The picture drawn in the clip's box (a video or transition clip), copied
// from a bitmap of platform/gui; null removes it. Without one a video clip
// shows its thumbnail file.
QZ_TIMELINE_API void TCSetHBitmap(TimelineClip* clip, HANDLE bitmap);

// The clip's tail transition clip, or null.
QZ_TIMELINE_API TimelineClip* TCGetClipTailTrans(TimelineClip* clip);

// ---- transition clips -----------------------------------------------------
QZ_TIMELINE_API const WCHAR* TRGetTransID(TimelineClip* trans);
QZ_TIMELINE_API void TRSetTransID(TimelineClip* trans, const WCHAR* id);
// The clip the transition leads into; null at the end of the track.
QZ_TIMELINE_API TimelineClip* TRGetNextClip(TimelineClip* trans);
// The clip whose tail the transition is.
QZ_TIMELINE_API TimelineClip* TRGetPrevClip(TimelineClip* trans);
