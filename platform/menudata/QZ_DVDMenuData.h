// QZ_DVDMenuData: the DVD menu data store. A store holds the disc's menu as
// pages in menu order; each page has title buttons in title order, up to three
// navigation buttons (0 previous, 1 play, 2 next), a page picture and a music
// path. Button rectangles are fractions (0 to 1) of the page picture.
//
// The main program creates one store and hands it to PageHost (the only
// writer, on the GUI thread), PageGlass, JobPilot and DiscForge (readers; the
// job's readers run on worker threads). Every call is safe from any thread.
//
// Handles. A store handle is reference counted: MTCreateMenuData gives 1,
// MTAddRefMenuData adds one, MTReleaseMenuData drops one and the store goes
// with its pages at 0. A page handle lives while its page belongs to a live
// store (in its page list, or made by MTCreateMenuPage and not inserted yet);
// a page removed from the list, or of a freed store, is dead. Handles are never
// reused: a call on a dead or unknown handle does nothing and answers its
// failure value (-1 for a count, index or status, null for a handle or pointer).
//
// The page picture (MTGetMenuPagePicture) is owned by the store. The pointer a
// thread receives stays valid for that thread until it asks for the same
// page's picture again, gives the page back (MTReleaseMenuPage) or ends, even
// when another thread replaces the picture or removes the page meanwhile.
// A page from MTGetMenuPage stays usable without MTReleaseMenuPage.
//
// The calls the libraries bind, with the numbers their descriptions use:
//
//   no.  name                      arguments                         result
//   --   MTCreateMenuData          -                                 new store, 1 reference
//    2   MTAddRefMenuData          S                                 S (one more reference), null if not live
//    3   MTReleaseMenuData         S                                 references left; -1 not live; null ignored
//   10   MTGetMenuPageCount        S                                 number of pages
//   12   MTInsertMenuPage          S, P, position (-1 appends)       the page's index
//   13   MTRemoveMenuPage          S, i                              0
//   14   MTGetMenuPage             S, i                              page i, null outside 0..count-1
//   20   MTCreateMenuPage          S                                 new empty page, not yet in the list
//   21   MTReleaseMenuPage         P                                 0; ends this thread's use of P
//   22   MTGetTitleButtonCount     P                                 number of title buttons
//   23   MTAddTitleButton          P, index (-1 appends), MTRect      the button's index
//   25   MTGetTitleButton          P, j, &l, &t, &r, &b              0; -1 when there is no button j
//   26   MTSetNavButton            P, k (0..2), MTRect                0
//   28   MTGetNavButtonState       P, &prev, &play, &next            0; each flag 1 when present
//   29   MTGetNavButton            P, k, MTNavButton* (40 bytes)      0; -1 when button k is absent
//   30   MTClearMenuPageButtons    P                                 0; title and navigation buttons gone
//   50   MTSetMenuPagePicture      P, packed DIB (null removes)      0; -1 for a picture it cannot hold
//   51   MTGetMenuPagePicture      P                                 40-byte header + pixel rows, or null
//   52   MTGetMenuPageAudio        P, buffer, capacity               path length n (without the zero);
//                                                                    copies when capacity >= n + 1
//   53   MTSetMenuPageAudio        P, path (null or empty: none)     0
//
// Page pictures are 24 or 32 bits per pixel, BI_RGB, either row order, with
// no colour table or masks between header and rows;
// the stored copy always has a 40-byte header with biSizeImage filled in.
#pragma once
#include "WinTypes.h"

#define QZ_MENUDATA_API extern "C" __attribute__((visibility("default")))

struct MTMenuData_;
struct MTMenuPage_;
using HMENUDATA = MTMenuData_*;
using HMENUPAGE = MTMenuPage_*;

// A button rectangle as fractions of the page picture.
struct MTRect {
    double left;
    double top;
    double right;
    double bottom;
};
static_assert(sizeof(MTRect) == 32);

// A navigation button as MTGetNavButton reports it: the rectangle fills the
// last 32 bytes.
struct MTNavButton {
    INT kind;    // 0 previous, 1 play, 2 next
    INT present; // 1
    MTRect rect;
};
static_assert(sizeof(MTNavButton) == 40);

QZ_MENUDATA_API HMENUDATA MTCreateMenuData();
QZ_MENUDATA_API HMENUDATA MTAddRefMenuData(HMENUDATA store);
QZ_MENUDATA_API INT MTReleaseMenuData(HMENUDATA store);

QZ_MENUDATA_API INT MTGetMenuPageCount(HMENUDATA store);
QZ_MENUDATA_API HMENUPAGE MTGetMenuPage(HMENUDATA store, INT index);
QZ_MENUDATA_API INT MTReleaseMenuPage(HMENUPAGE page);
QZ_MENUDATA_API HMENUPAGE MTCreateMenuPage(HMENUDATA store);
QZ_MENUDATA_API INT MTInsertMenuPage(HMENUDATA store, HMENUPAGE page, INT position);
QZ_MENUDATA_API INT MTRemoveMenuPage(HMENUDATA store, INT index);

QZ_MENUDATA_API INT MTClearMenuPageButtons(HMENUPAGE page);
QZ_MENUDATA_API INT MTAddTitleButton(HMENUPAGE page, INT index, MTRect rect);
QZ_MENUDATA_API INT MTSetNavButton(HMENUPAGE page, INT kind, MTRect rect);
QZ_MENUDATA_API INT MTGetTitleButtonCount(HMENUPAGE page);
QZ_MENUDATA_API INT MTGetTitleButton(HMENUPAGE page, INT index, double* left, double* top,
                                     double* right, double* bottom);
QZ_MENUDATA_API INT MTGetNavButtonState(HMENUPAGE page, INT* previous, INT* play, INT* next);
QZ_MENUDATA_API INT MTGetNavButton(HMENUPAGE page, INT kind, MTNavButton* button);

QZ_MENUDATA_API INT MTSetMenuPagePicture(HMENUPAGE page, const void* packedDib);
QZ_MENUDATA_API const BITMAPINFOHEADER* MTGetMenuPagePicture(HMENUPAGE page);
QZ_MENUDATA_API INT MTSetMenuPageAudio(HMENUPAGE page, const WCHAR* path);
QZ_MENUDATA_API INT MTGetMenuPageAudio(HMENUPAGE page, WCHAR* buffer, INT capacity);
