// QZPlayer: the video player library. This part holds its image views: a
// child window that shows one picture at a time, stretched over its client
// area (black while it has none). The transition preview and the converting
// window's encode preview draw through them.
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
