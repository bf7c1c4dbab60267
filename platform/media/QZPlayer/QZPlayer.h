// QZPlayer: the video player library.
//
// A player (VPCreate) plays a video source and an audio source (any
// VideoDecoder / AudioDecoder: the file decoders, the track sources) within a
// play range, into views: child windows that each show the picture through a
// processing chain of their own (QZ_DataProcess), so one view can show the
// source as it is and another the edited picture. Sound goes to the default
// audio device, which also clocks the pictures; without a device (or when it
// fails) a monotonic clock drives playback in silence. While playing, the
// player posts WM_QZPLAYER_NOTIFY to the window given to VPSetCallBack:
// wParam 1 a position tick (about five a second), 2 the end of the range.
// Once VPStop or VPDestroy has returned, nothing more is posted.
//
// Every call is made on the GUI thread. The player does not own its sources:
// they must outlive it or be replaced (VPSetSource) first.
//
// Image views (EV calls): a child window that shows one picture at a time,
// stretched over its client area (black while it has none). The transition
// preview and the converting window's encode preview draw through them.
#pragma once
#include "GuiTypes.h"
#include "MediaTypes.h"

#define QZPLAYER_API extern "C" __attribute__((visibility("default")))

struct EVImageView_;
using HIMAGEVIEW = EVImageView_*;

// A shown child window of parent at rect (client coordinates of the parent;
// null: empty); null when the window cannot be made.
QZPLAYER_API HIMAGEVIEW EVCreate(HWND parent, const RECT* rect);
// Destroys the view and its window; null is ignored.
QZPLAYER_API void EVDestroy(HIMAGEVIEW view);
// Shows a device-independent picture: 24 or 32 bits per pixel (either row
// order), or planar "YV12" (Y, then V, then U; bit count 12). Null header or
// bits clear the view. Non-zero when shown (or cleared).
QZPLAYER_API BOOL EVShowDib(HIMAGEVIEW view, const BITMAPINFOHEADER* header, const void* bits);
// Shows a planar 4:2:0 picture; null clears the view.
QZPLAYER_API BOOL EVShowYUVImage(HIMAGEVIEW view, const MediaFrame* picture);
QZPLAYER_API HWND EVGetHwnd(HIMAGEVIEW view);

// ---------------------------------------------------------------------------
// Players and their views.

struct VPPlayer_;
using HVPPLAYER = VPPlayer_*;
struct VPView_;
using HVPVIEW = VPView_*;

constexpr UINT WM_QZPLAYER_NOTIFY = 3025;
constexpr WPARAM kPlayerNotifyTick = 1;
constexpr WPARAM kPlayerNotifyEnd = 2;

// The picture size a view is made for: width, height (0, 0: the source's),
// then 0 and 1.
struct VPViewSize {
    int32_t width;
    int32_t height;
    int32_t reserved;
    int32_t flag;
};
static_assert(sizeof(VPViewSize) == 16);

// Display resize modes of a view: how the picture sits in the window.
constexpr int kViewStretch = 0;      // over the whole window
constexpr int kViewKeepAspect = 1;   // its own shape, bars around (also 4 and others)
constexpr int kView16x9 = 2;         // as 16:9
constexpr int kView4x3 = 3;          // as 4:3
constexpr int kViewFillHeight = 5;   // its own shape at the window's height, sides cut

// Null when the player cannot be made.
QZPLAYER_API HVPPLAYER VPCreate();
// Stops, destroys the views that are left (and their windows); null is ignored.
QZPLAYER_API void VPDestroy(HVPPLAYER player);
// Either may be null. Stops playing; the range becomes the whole source.
QZPLAYER_API void VPSetSource(HVPPLAYER player, VideoDecoder* video, AudioDecoder* audio);
// The play range in seconds of the source; a length of 0 runs to the end.
QZPLAYER_API void VPSetPlayTime(HVPPLAYER player, double start, double length);
// Plays from the current position (the range start after a stop or the end).
QZPLAYER_API void VPPlay(HVPPLAYER player);
// Stops and goes back to the range start.
QZPLAYER_API void VPStop(HVPPLAYER player);
QZPLAYER_API void VPPause(HVPPLAYER player);
QZPLAYER_API void VPResume(HVPPLAYER player);
// Moves to time (seconds from the range start, kept inside the range); the
// picture there is shown also while paused or stopped. mode is unused.
QZPLAYER_API void VPSeek(HVPPLAYER player, double time, int mode);
// As VPSeek, returning once the picture there is shown.
QZPLAYER_API void VPSyncSeek(HVPPLAYER player, double time, int mode);
// Shows the next picture while paused or stopped.
QZPLAYER_API void VPForward(HVPPLAYER player);
QZPLAYER_API void VPSyncForward(HVPPLAYER player);
// Shows the current picture again through every view's chain (after a
// setting of a chain changed).
QZPLAYER_API void VPUpdate(HVPPLAYER player);
// The window the notifications go to; null stops them.
QZPLAYER_API void VPSetCallBack(HVPPLAYER player, HWND window);
QZPLAYER_API HWND VPGetPlayerHwnd(HVPPLAYER player, HVPVIEW view);
// Seconds played since the range start.
QZPLAYER_API double VPGetPlayedTime(HVPPLAYER player);
// 0 silent, 100 as recorded, up to 200; answers the volume set.
QZPLAYER_API int VPSetVolume(HVPPLAYER player, int volume);
// Length of the whole source in seconds.
QZPLAYER_API double VPGetMovieLength(HVPPLAYER player);
// A shown child view of parent at rect (parent's client coordinates). With a
// size record whose width and height are set and display mode 1, the view's
// chain makes pictures of that size and the view shows them in that shape.
QZPLAYER_API HVPVIEW VPCreateViewEx(HVPPLAYER player, HWND parent, const RECT* rect,
                                    const VPViewSize* size, int displayMode);
QZPLAYER_API HVPVIEW VPCreateView(HVPPLAYER player, HWND parent, const RECT* rect, int displayMode);
// Destroys the view and its window.
QZPLAYER_API void VPDestroyView(HVPPLAYER player, HVPVIEW view);
QZPLAYER_API int VPGetDisplayResizeMode(HVPPLAYER player, HVPVIEW view);
// Answers the previous mode.
QZPLAYER_API int VPSetDisplayResizeMode(HVPPLAYER player, HVPVIEW view, int mode);
// Kept for callers; the view draws no crop frame of its own.
QZPLAYER_API int VPSetCropEditStyle(HVPPLAYER player, HVPVIEW view, int style);
QZPLAYER_API int VPSetCropMaskMode(HVPPLAYER player, HVPVIEW view, int mode);
// The crop rectangle (source pixels) of the view's chain; the whole picture
// when none is set.
QZPLAYER_API void VPSetCropRect(HVPPLAYER player, HVPVIEW view, const RECT* rect);
QZPLAYER_API void VPGetCropRect(HVPPLAYER player, HVPVIEW view, RECT* rect);
// Non-zero while playing.
QZPLAYER_API BOOL VPIsActivate(HVPPLAYER player);
// No commands are known; answers 0.
QZPLAYER_API int VPSendCommand(HVPPLAYER player, int command, WPARAM wParam, LPARAM lParam);
// The view's QZ_DataProcess video processor; valid until the source changes
// or the view goes.
QZPLAYER_API VideoDecoder* VPGetVideoDataProcessHandle(HVPPLAYER player, HVPVIEW view);
