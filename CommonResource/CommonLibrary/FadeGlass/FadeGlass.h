// FadeGlass: the transition preview. A child window of the program shows a
// chosen transition running between two still pictures: the from picture
// for half a second, the transition over its duration, the to picture for
// half a second, again and again, one step of 1/30 s every 30 ms while it
// plays. Everything runs on the thread that owns the window.
#pragma once
#include "GuiTypes.h"

#define FADEGLASS_API extern "C" __attribute__((visibility("default")))

class TransView;

// A preview window inside parent at rect (null: empty), shown, with the
// transition "Fade" of 3 s; null when the window cannot be made.
FADEGLASS_API TransView* TPCreate(HWND parent, const RECT* rect);
FADEGLASS_API void TPDestroy(TransView* preview);
// A non-null identifier (8-bit, cut to 63 characters) replaces the
// transition; a duration above 0 replaces its length. The position stays.
FADEGLASS_API void TPSetTransID(TransView* preview, const char* id, double duration);
// Takes two 24-bit pictures of one size (header and bits each) as the from
// and to pictures and shows one frame; 0 (keeping the previous pictures) for
// anything else.
FADEGLASS_API int TPSetImage(TransView* preview, const BITMAPINFOHEADER* header1,
                             const void* bits1, const BITMAPINFOHEADER* header2, const void* bits2);
// Starts stepping (timer 1000, every 30 ms); 0 for null.
FADEGLASS_API int TPPlay(TransView* preview);
// Stops stepping and clears the view; the position stays.
FADEGLASS_API void TPStop(TransView* preview);
FADEGLASS_API HWND TPGetHwnd(TransView* preview);
