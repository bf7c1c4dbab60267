// The disc-information library: the list of burners and the disc check,
// answered by posting WM_DISCSCRIBE_NOTIFY to the registered window
// (wParam low byte 0: the burner list is ready; 8: a disc check finished,
// lParam 0 for a usable disc, else the reason as a burning-library code,
// told in words by BNGetDiskErrorText).
//
// A burner's name is its libburn address, the same text the burning library
// takes as a drive. Besides the drives found on the machine, the addresses
// listed in the environment variable REELPRESS_BURN_DRIVES (separated by ';',
// e.g. "stdio:/srv/discs/disc1.iso") are offered as burners.
#pragma once
#include "WinTypes.h"

#define QZ_DISCSCRIBE_API extern "C" __attribute__((visibility("default")))

constexpr UINT WM_DISCSCRIBE_NOTIFY = 2725;
constexpr WPARAM DISCSCRIBE_DRIVES_READY = 0;
constexpr WPARAM DISCSCRIBE_DISC_CHECKED = 8;

QZ_DISCSCRIBE_API void BNRegisterMsgHwnd(HWND window);
// Looks for burners and posts DISCSCRIBE_DRIVES_READY when the list is made.
QZ_DISCSCRIBE_API void BNCheckBurnDriver();
// Kept for callers that check the burning engine's version: nothing to do here.
QZ_DISCSCRIBE_API void BNCheckNeroVersion();
QZ_DISCSCRIBE_API int BNGetBurnDriverCount();
// The burner's name, owned by the library; null for an index out of range.
QZ_DISCSCRIBE_API const WCHAR* BNGetBurnDriverName(int index);
// Starts a check of the disc in burner index and returns at once.
QZ_DISCSCRIBE_API void BNGetDiskInfo(int index);
// Why the last disc check answered an unusable disc or burner (empty after a
// usable one), in the words of libburn or the system: by the string getter
// convention (the length with its terminating zero).
QZ_DISCSCRIBE_API int BNGetDiskErrorText(WCHAR* buffer, int capacity);
