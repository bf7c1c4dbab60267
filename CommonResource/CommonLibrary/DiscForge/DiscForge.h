// DiscForge: turns the encoded streams of a job into a DVD folder. The caller
// (JobPilot) sets the inputs, starts the build, waits for it and destroys the
// object. The build runs on a thread of its own: first every menu stream gets
// its button highlights (ButtonLoom), then the dvdauthor description is
// written and VIDEO_TS is built (VobSmith).
//
// The temporary folder holds the streams the build reads: "blank.mpg",
// "menu%d.mpg" per menu page and "slide%d.mpg" per title (title i from 0, in
// the order of the title list), all with exactly these names.
//
// Every export ignores a null handle, answering 0 (MKWait: -1).
//
// MKGetResult (after MKWait has returned) tells how the last build ended:
//    -1  no build has ended yet
//     0  VIDEO_TS was built
//     1  no temporary folder          2  no DVD folder
//     3  no program folder            4  no message window
//     5  no title list                6  no menu data store
//    10  the DVD folder, AUDIO_TS or VIDEO_TS could not be made (also: they
//        exist), or a DVD-folder build's disc could not be given its name
//    11  VIDEO_TS is not a folder
//    20  the description could not be written (also: an aspect with no text)
//    21  the description could not be handed over
//    22  VobSmith could not be started, or dvdauthor failed
//    23  a stream the description names is missing or empty
//    24  a title button of the menus points past the title list
//    25  dvdauthor ended without an error but VIDEO_TS lacks its files, or
//        does not read as a player reads it (an IFO that differs from its
//        backup or cannot be read, a cell past the end of its VOB files)
//    30  the menu streams could not be given their buttons
//    40  the build was aborted (MKAbort): a running tool is stopped, and
//        what the build made (mux.tmp, AUDIO_TS, VIDEO_TS, the hidden folder
//        of a DVD-folder build) is removed
//
// VobSmith and ButtonLoom run under the build's abort and a time limit of 60 s
// and 2 s per MiB of their input streams (REEL_TOOL_TIME_LIMIT_MS, when set to
// a positive number, replaces the rule); a tool stopped at its limit, or ended
// by a signal, fails its step (22 or 30) with its own last lines in the log.
#pragma once
#include "ChapterRoll.h"
#include "QZ_DVDMenuData.h"
#include "WinTypes.h"

#define MK_EXPORT extern "C" __attribute__((visibility("default")))

using MKHANDLE = HANDLE;

enum MKResult : int {
    MK_NOT_DONE = -1,
    MK_OK = 0,
    MK_NO_TEMP_FOLDER = 1,
    MK_NO_DVD_FOLDER = 2,
    MK_NO_PROGRAM_FOLDER = 3,
    MK_NO_MESSAGE_WINDOW = 4,
    MK_NO_TITLE_LIST = 5,
    MK_NO_MENU_DATA = 6,
    MK_FOLDER_FAILED = 10,
    MK_NOT_A_FOLDER = 11,
    MK_DESCRIPTION_FAILED = 20,
    MK_HANDOVER_FAILED = 21,
    MK_AUTHORING_FAILED = 22,
    MK_STREAM_MISSING = 23,
    MK_TITLE_BUTTONS = 24,
    MK_NOTHING_MADE = 25,
    MK_MENU_FAILED = 30,
    MK_ABORTED = 40,
};

enum MKStep : int {
    MK_STEP_NONE = 0,
    MK_STEP_BUTTONS = 1,
    MK_STEP_AUTHORING = 2,
};

MK_EXPORT MKHANDLE MKCreateDiscForge();
MK_EXPORT int MKDestroyDiscForge(MKHANDLE forge);
MK_EXPORT int MKRegisterMsgHwnd(MKHANDLE forge, HWND window);
MK_EXPORT int MKSetMenuData(MKHANDLE forge, HMENUDATA store);
MK_EXPORT int MKSetTitleList(MKHANDLE forge, TLHANDLE list);
MK_EXPORT int MKSetTempPath(MKHANDLE forge, const WCHAR* path);
MK_EXPORT int MKSetDVDFolder(MKHANDLE forge, const WCHAR* path);
// 1 PAL, 2 NTSC; any other value is stored and authored as NTSC.
MK_EXPORT int MKSetTVNorm(MKHANDLE forge, DWORD norm);
// The titles' aspect: 2 4:3, 3 16:9 (1 is authored as 4:3).
MK_EXPORT int MKSetAspect(MKHANDLE forge, DWORD aspect);
MK_EXPORT int MKSetResolution(MKHANDLE forge, int width, int height);
// 1 burn to disc, 2 DVD folder (built in a hidden sub-folder named with the
// process id and a random tail, toolcontract::kDiscFolder, which becomes a
// new time-stamped sub-folder once the disc plays; where that name is taken,
// by a link too, it gets a random tail "-k3J9aQ"), 3 ISO file.
MK_EXPORT int MKSetDVDType(MKHANDLE forge, DWORD kind);
// 0 when the store, the title list, the temporary folder or the DVD folder is
// missing, or a build is running; else 1, the build started.
MK_EXPORT int MKMakeDVDStart(MKHANDLE forge);
// 0 when the build has ended (or none runs), 258 when the time ran out.
MK_EXPORT int MKWait(MKHANDLE forge, DWORD timeoutMs);
MK_EXPORT int MKGetResult(MKHANDLE forge);
// Why the last build failed, in the words of the system or of the tool that
// failed (its last lines), by the string getter convention; empty after a
// success or an abort.
MK_EXPORT int MKGetErrorText(MKHANDLE forge, WCHAR* buffer, int capacity);
// Ends a running build early (result 40); 1 when one was running, else 0.
MK_EXPORT int MKAbort(MKHANDLE forge);
// Holds a running build between its steps (a running tool finishes its
// step) and lets it go on: the pause counter after the change; -1 for null.
MK_EXPORT int MKPause(MKHANDLE forge);
MK_EXPORT int MKResume(MKHANDLE forge);
// The folder the last build wrote VIDEO_TS into (for a DVD-folder build, the
// time-stamped sub-folder; after a failure, the hidden one it was built in,
// removed), copied by the string getter convention.
MK_EXPORT int MKGetOutputFolder(MKHANDLE forge, WCHAR* buffer, int capacity);
// The last step the build began: MK_STEP_BUTTONS when the menus get their
// buttons (ButtonLoom, spumux), MK_STEP_AUTHORING when VIDEO_TS is built
// (VobSmith, dvdauthor); it stays once the build has ended. 0 before the
// first build, and for null.
MK_EXPORT int MKGetStep(MKHANDLE forge);
