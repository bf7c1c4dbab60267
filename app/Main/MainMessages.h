// The main window's message numbers and timer ids, shared with the windows
// and libraries that talk to it.
#pragma once
#include "WinMessages.h"

namespace mainmsg {

constexpr UINT kDisplayChange = 126;        // WM_DISPLAYCHANGE
constexpr UINT kDropFiles = 563;            // WM_DROPFILES
constexpr UINT kPageComposerNotify = 2525;  // the menu designer window
constexpr UINT kPageGlassNotify = 2528;     // the menu preview window
constexpr UINT kDiscScribeNotify = 2725;    // the burner library
constexpr UINT kPlaying = 2801;             // WM_MAIN_PLAYING
constexpr UINT kPlayFile = 2802;            // WM_MAIN_PLAYFILE
constexpr UINT kMenuPlayStopped = 2803;     // WM_MAIN_MENUPLAYSTOPPED
constexpr UINT kStartJob = 2804;            // WM_MAIN_STARTJOB
constexpr UINT kShowDiscCheck = 2805;       // WM_MAIN_SHOWDISCCHECK
constexpr UINT kFreeDiscCheck = 2806;       // WM_MAIN_FREEDISCCHECK
constexpr UINT kMenuNavState = 2807;        // WM_MAIN_MENUNAVSTATE
constexpr UINT kProcessShown = 2808;        // WM_PROCESS_SHOWN
constexpr UINT kPlayerNotify = 3025;        // WM_QZPLAYER_NOTIFY

} // namespace mainmsg

namespace maintimer {

constexpr UINT_PTR kStartup = 4097;        // posted once by the window's show
constexpr UINT_PTR kTimelineShow = 4098;   // 5 ms, once per titleset change
constexpr UINT_PTR kMenuPosition = 4099;   // 500 ms, menu preview position
constexpr UINT_PTR kPlayerPosition = 4100; // 500 ms, preview player position
constexpr UINT_PTR kSpaceLabels = 4101;    // 1000 ms, output page space labels
constexpr UINT_PTR kRefit = 4865;          // 200 ms, window re-fit

constexpr UINT kTimelineShowMs = 5;
constexpr UINT kPositionMs = 500;
constexpr UINT kSpaceLabelsMs = 1000;
constexpr UINT kRefitMs = 200;

} // namespace maintimer
