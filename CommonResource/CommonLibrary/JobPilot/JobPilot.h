// JobPilot: finishes a job once every title stream lies in the temporary
// folder. On a thread of its own it encodes each menu page of the menu data
// store to "menu%d.mpg" and a 3-second black, silent "blank.mpg", then has
// DiscForge give the menus their button highlights and build VIDEO_TS. It
// reports to the registered window:
//
//   WM_JOBPILOT_PROGRESS  wParam = the encoder's progress (percent)   lParam 0
//   WM_JOBPILOT_NOTIFY    wParam 1: one encode ended                  lParam 0
//   WM_JOBPILOT_NOTIFY    wParam 2: the job ended                     lParam = result
//   WM_JOBPILOT_NOTIFY    wParam 3: a step started                    lParam = the step
//                         (JOBPILOT_STEP_*; the DVD build reports its two steps,
//                         the menu buttons and the authoring, each as it begins)
//
// The result of the job is 0 when VIDEO_TS was built, else the error of the
// first step that failed (the later steps are then skipped):
//   menu pages, blank clip: 1 no page i in the store, 2 a page without a
//     picture, 3 no encoder, 10 an empty temporary folder path, 20 the
//     stream was not written, JOBPILOT_DISK_FULL (112) the stream was not
//     written for want of room in the temporary folder, 101 no temporary
//     folder;
//   DVD folder: 1 no DiscForge object, 10 DiscForge did not start, or its
//     own result (MKGetResult: 10 the DVD folder, AUDIO_TS or VIDEO_TS
//     could not be made or already exist, 22 authoring failed, 24 a title
//     button points past the title list, ...);
//   JOBPILOT_ABORTED (40): OCAbort ended the job. The running encode or
//     tool is stopped within a second, and the job's partial outputs are
//     removed: "menu%d.mpg", "blank.mpg", DiscForge's temporary files and
//     the AUDIO_TS and VIDEO_TS it made.
//
// When the job failed, OCGetFailedStep tells which step (JOBPILOT_STEP_*)
// and OCGetErrorText why, in the words of the system or of the tool that
// failed.
//
// OCPause holds the job: the running encode pauses and the job waits before
// its next step (a running authoring tool finishes its step first); OCResume
// lets it go on. The streams come out as without the pause.
//
// Every export ignores a null handle, answering 0 (or -1 where noted).
#pragma once
#include "ChapterRoll.h"
#include "EncodeParam.h"
#include "QZ_DVDMenuData.h"
#include "WinTypes.h"

#define OC_EXPORT extern "C" __attribute__((visibility("default")))

using OCHANDLE = HANDLE;

constexpr UINT WM_JOBPILOT_PROGRESS = 2824;
constexpr UINT WM_JOBPILOT_NOTIFY = 2628;
constexpr WPARAM JOBPILOT_ENCODE_DONE = 1;
constexpr WPARAM JOBPILOT_JOB_DONE = 2;
constexpr WPARAM JOBPILOT_STEP_STARTED = 3;
// The completion's lParam for a job ended by OCAbort (DiscForge's MK_ABORTED).
constexpr LPARAM JOBPILOT_ABORTED = 40;
// The completion's lParam for a menu or blank stream the full disk of the
// temporary folder refused (the system's ERROR_DISK_FULL).
constexpr LPARAM JOBPILOT_DISK_FULL = 112;
// The steps of a job, as OCGetFailedStep names the one that failed.
constexpr int JOBPILOT_STEP_MENUS = 1;     // encoding the menu pages
constexpr int JOBPILOT_STEP_BLANK = 2;     // encoding the blank clip
constexpr int JOBPILOT_STEP_BUTTONS = 3;   // giving the menus their buttons (spumux)
constexpr int JOBPILOT_STEP_AUTHORING = 4; // building VIDEO_TS (dvdauthor)

// A new controller with its hidden window (made on the calling thread, which
// must run a Qt GUI event loop); null on failure.
OC_EXPORT OCHANDLE OCCreateCtrl();
// Destroys it; no job may be running.
OC_EXPORT int OCDestroyCtrl(OCHANDLE ctrl);
// -1 for a null handle.
OC_EXPORT int OCAbort(OCHANDLE ctrl, int unused1, int unused2);
// The default encode parameters; nothing for null.
OC_EXPORT void OCInitEncParam(EncodeParam* param);
// -1 for a null handle; else the pause counter after the change.
OC_EXPORT int OCPause(OCHANDLE ctrl);
OC_EXPORT int OCRegisterMsgHwnd(OCHANDLE ctrl, HWND window);
OC_EXPORT int OCResume(OCHANDLE ctrl);
OC_EXPORT int OCSetMenuData(OCHANDLE ctrl, HMENUDATA store);
OC_EXPORT int OCSetTitleList(OCHANDLE ctrl, TLHANDLE list);
// Copies the path without one trailing "/"; the path's length before that.
OC_EXPORT int OCSetTempPath(OCHANDLE ctrl, const WCHAR* path);
OC_EXPORT int OCSetDvdFolder(OCHANDLE ctrl, const WCHAR* path);
OC_EXPORT int OCSetEncParam(OCHANDLE ctrl, const EncodeParam* param);
// 1 burn to disc, 2 DVD folder, 3 ISO file.
OC_EXPORT int OCSetDVDType(OCHANDLE ctrl, DWORD kind);
// While held (hold non-zero), the job waits before building the DVD folder:
// the menu pages and the blank clip can be encoded while the caller still
// encodes the titles, and the build starts once it lets go (hold 0). An
// abort ends the wait. May be called before or during the job; 1, or 0 for
// a null handle.
OC_EXPORT int OCHoldBuild(OCHANDLE ctrl, int hold);
// 1 started; 0 when a job already runs.
OC_EXPORT int OCStartProcess(OCHANDLE ctrl);
// The folder the job put VIDEO_TS into (for a DVD-folder job, the time-
// stamped sub-folder of the DVD folder), by the string getter convention
// (the length needed with its terminating zero); empty until a job ended.
OC_EXPORT int OCGetOutputFolder(OCHANDLE ctrl, WCHAR* buffer, int capacity);
// The step of the last job that failed (JOBPILOT_STEP_*), 0 when none did
// or the job was aborted.
OC_EXPORT int OCGetFailedStep(OCHANDLE ctrl);
// Why it failed, in the words of the system or of the tool (its last lines),
// by the string getter convention; empty when nothing failed.
OC_EXPORT int OCGetErrorText(OCHANDLE ctrl, WCHAR* buffer, int capacity);
// 0 when the job is done or none runs, 258 on a time-out; -1 for null.
OC_EXPORT int OCWait(OCHANDLE ctrl, DWORD timeoutMs);
