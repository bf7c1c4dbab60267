// The conversion engine: encodes a video source and an audio source (the
// frame-source interfaces of MediaTypes.h) into a DVD-compliant MPEG-2
// program stream, on a thread of its own, reporting through the caller's
// callback. A second thread pulls the pictures from the video source a few
// ahead of the encode, so a source is read on that thread: the video
// source and the audio source must not share state without a lock.
#pragma once
#include "EncodeParam.h"
#include "MediaTypes.h"
#include "WinTypes.h"

#include <cstdint>

#define QZCONV_API extern "C" __attribute__((visibility("default")))

// What the callback's fourth argument points to. Only valid during the call.
struct ConvertInfo {
    int64_t encodedTime;   // 100-ns units of output written so far
    int32_t framesDone;
    int32_t totalFrames;   // 0 when not known
    int32_t progress;      // percent, 0..100
    int32_t reserved;
    MediaFrame* preview;   // while the preview is on, the picture just encoded, at most ten
                           // times a second (the other reports carry null); else null
};
static_assert(offsetof(ConvertInfo, progress) == 16);
static_assert(offsetof(ConvertInfo, preview) == 24);

// Callback codes and end statuses.
constexpr int kConvertProgress = 0;  // status = percent done
constexpr int kConvertEnd = 1;       // status = how it ended
constexpr int kConvertFinished = 0;
constexpr int kConvertAborted = 1;   // QEAbort: the partial output is removed
constexpr int kConvertStopped = 2;   // QEStop: the output ends where the encode stopped
constexpr int kConvertFailed = 3;    // an error: the partial output is removed. Also when a
                                     // source raises kSourceFailedFlag (MediaTypes.h): its
                                     // owner tells which file failed and why.

// (user data, code, status, info) -> ignored by the encoder.
using ConvertCallback = int (*)(void* user, int code, int status, ConvertInfo* info);

// QEStart results other than 0.
constexpr int kStartBadHandle = -1;
constexpr int kStartBusy = -2;
constexpr int kStartNoOutput = -3;
constexpr int kStartBadParam = -4;
constexpr int kStartOpenFailed = -5;

// QEWait result while the encode still runs.
constexpr int kWaitTimeout = 258;

// A new encoder over the two sources (either may be null, not both); the
// caller keeps the sources and must keep them alive until the encode ended.
QZCONV_API void* QECreate(VideoDecoder* video, AudioDecoder* audio);
// Aborts a running encode, waits for it and frees the encoder; null is ignored.
QZCONV_API void QEDestroy(void* encoder);
// 1 when set; 0 for a null or empty name or while encoding.
QZCONV_API int QESetOutputFile(void* encoder, const WCHAR* fileName);
// Copies the 112-byte record; 1, or 0 while encoding or for null.
QZCONV_API int QESetEncodeParam(void* encoder, const EncodeParam* param);
QZCONV_API int QEGetEncodeParam(void* encoder, EncodeParam* param);
// How many threads the encode's video encoder runs (0, the default: its
// share of the cores this process may run on among the encodes running when
// it starts). A caller that runs several encodes side by side splits the
// cores itself. 1 when set; 0 for null, a negative count or while encoding.
QZCONV_API int QESetThreadCount(void* encoder, int threads);
// Starts encoding the span [start, end) seconds of the sources (end <= start:
// to the end of the sources) while the caller goes on. window is kept for
// the caller's bookkeeping. 0 when started; otherwise a kStart* code and
// nothing runs.
QZCONV_API int QEStart(void* encoder, double start, double end, HWND window,
                       ConvertCallback callback, void* user);
// 1 when the running encode was paused/resumed, else 0.
QZCONV_API int QEPause(void* encoder);
QZCONV_API int QEResume(void* encoder);
// Ends the encode early keeping a valid, shorter output (end status 2).
QZCONV_API int QEStop(void* encoder);
// Cancels the encode and removes its output (end status 1). Returns 0.
QZCONV_API int QEAbort(void* encoder, int reserved1, int reserved2);
// Hands the pictures being encoded to the progress callback (ConvertInfo::preview),
// at most ten a second.
QZCONV_API int QEEnablePreview(void* encoder, int enable);
// Waits up to timeoutMs (negative: without limit) for the end of the encode:
// its end status (kConvert*), kWaitTimeout, or -1 when nothing was started.
QZCONV_API int QEWaitForEnd(void* encoder, int timeoutMs);
// Why the last start or encode failed when the system refused it: the
// system's error as the platform's error code (ERROR_DISK_FULL for a full
// disk), 0 when it was no system error or nothing failed.
QZCONV_API DWORD QEGetLastError(void* encoder);
// Free bytes for an unprivileged user on the file system holding path (or
// its nearest existing parent); 0 when unknown.
QZCONV_API int64_t QEGetDiskFreeSpace(const WCHAR* path);
