// PageComposer: menu pages and the designer window they are edited in.
// Designer windows and pages are opaque handles; every call checks its
// handle first and answers a stale one with its failure value.
#pragma once
#include "WinTypes.h"

#define MD_API extern "C" __attribute__((visibility("default")))

// Sent through the designer's callbacks (and posted on by the page host):
// wParam 0 item changed, 1 item double-clicked, 2 item selected; lParam the
// item kind (0 page, 1 background, 2 frame, 3 previous, 4 play, 5 next button,
// 6 text, 7 thumbnail, 8 background audio).
constexpr UINT WM_PAGECOMPOSER_NOTIFY = 2525;

using MDWindowHandle = void*;
using MDPageHandle = void*;
// Called for every notification of a designer window; the result is ignored.
using MDCallBack = int (*)(void* context, UINT message, WPARAM wParam, LPARAM lParam);

// What MDGetCurrentTextItem reports of the focused text.
struct MDTextItemInfo {
    WCHAR content[256];
    WCHAR fontName[256];
    INT fontSize;
    COLORREF colour;
    INT bold;
    INT italic;
    INT underline;
    INT strikeout;
};
static_assert(sizeof(MDTextItemInfo) == 1048);

// Designer windows.
MD_API MDWindowHandle MDCreate();
MD_API void MDDestroy(MDWindowHandle wnd);
MD_API int MDShowWindow(MDWindowHandle wnd, HWND parent, int left, int top, int right, int bottom);
MD_API HWND MDGetHwnd(MDWindowHandle wnd);
MD_API int MDSetCallBack(MDWindowHandle wnd, void* context, MDCallBack function);
MD_API int MDSetCurrentPage(MDWindowHandle wnd, MDPageHandle page);
MD_API MDPageHandle MDGetCurrentPage(MDWindowHandle wnd);
MD_API int MDUpdateWindow(MDWindowHandle wnd);
MD_API int MDGetFocus(MDWindowHandle wnd, int* kind, int* index);
MD_API int MDSetFocus(MDWindowHandle wnd, int kind, int index);

// Pages.
MD_API MDPageHandle MDCreatePage();
MD_API MDPageHandle MDGetSafePageHandle(MDPageHandle page);
MD_API void MDReleasePage(MDPageHandle page);
MD_API int MDSetTemplatePath(MDPageHandle page, const WCHAR* folder);
MD_API int MDGetTemplatePath(MDPageHandle page, WCHAR* buffer, int capacity);
MD_API int MDSetXmlText(MDPageHandle page, const WCHAR* text);
MD_API int MDGetXmlText(MDPageHandle page, WCHAR* buffer, int capacity);
MD_API const BITMAPINFOHEADER* MDGetPagePix(MDPageHandle page);

// Frames and thumbnails.
MD_API int MDGetMaxFrameCount(MDPageHandle page);
MD_API int MDGetFrameCount(MDPageHandle page);
MD_API int MDAddFrame(MDPageHandle page);
MD_API int MDRemoveFrame(MDPageHandle page);
MD_API int MDRemoveFrameByIndex(MDPageHandle page, int index);
// The index-th shown frame as fractions of the page: 0, or -1 when there is
// no such frame (nothing is written then).
MD_API int MDGetFramePos(MDPageHandle page, int index, double pos[4]);
MD_API int MDSetFrameImage(MDPageHandle page, int index, const WCHAR* path);
MD_API int MDGetFrameImage(MDPageHandle page, int index, WCHAR* buffer, int capacity);
MD_API int MDSetThumbnailImage(MDPageHandle page, int index, const BITMAPINFOHEADER* packed);
MD_API int MDSetThumbnailPath(MDPageHandle page, int index, const WCHAR* path);
// Copies the path with its terminator; the caller's buffer must hold it.
MD_API int MDGetThumbnailPath(MDPageHandle page, int index, WCHAR* buffer);
MD_API int MDGetThumbnail(MDPageHandle page, int index, WCHAR* buffer, int capacity);
// The caption of frame index (its name text): name, or with an empty name
// the template's caption of that frame numbered for title, counted from 1
// ("Chapter 1" of the first frame reads "Chapter 5" for title 5). 1 when the
// text changed, 0 when it read so already, -1 without such a name text.
MD_API int MDSetFrameName(MDPageHandle page, int index, int title, const WCHAR* name);
// The frame's own name: its caption, or empty while that is the template's
// caption numbered for title. Answers the length + 1 (copied when the
// capacity holds it), -1 without such a name text.
MD_API int MDGetFrameName(MDPageHandle page, int index, int title, WCHAR* buffer, int capacity);
// The template's free text index (the page's title, say): shows text (an
// empty one too), or with none (null) the template's own word, centred where
// the template places it. 1 when it changed, 0 when it read so already, -1
// when the template has no such text.
MD_API int MDSetTemplateText(MDPageHandle page, int index, const WCHAR* text);
// What the user typed into the template's free text index. Answers the
// length + 1 (copied when the capacity holds it; 1 for a text they emptied),
// 0 while it reads the template's own word (a buffer gets an empty string),
// -1 when the template has no such text.
MD_API int MDGetTemplateText(MDPageHandle page, int index, WCHAR* buffer, int capacity);

// Buttons: index 0 previous, 1 play, 2 next.
MD_API int MDAddButton(MDPageHandle page, int button);
MD_API int MDRemoveButton(MDPageHandle page, int button);
MD_API int MDGetButtonState(MDPageHandle page, int state[3]);
MD_API int MDGetButtonPos(MDPageHandle page, int button, double pos[4]);
MD_API int MDSetButtonImage(MDPageHandle page, int button, const WCHAR* path);
MD_API int MDGetButtonImage(MDPageHandle page, int button, WCHAR* buffer, int capacity);

// Background and audio.
MD_API int MDSetBackgndPicture(MDPageHandle page, const WCHAR* path);
MD_API int MDGetBackgndPicture(MDPageHandle page, WCHAR* buffer, int capacity);
MD_API int MDGetXmlBkgdPic(MDPageHandle page, WCHAR* buffer, int capacity);
MD_API int MDSetBackgndAudio(MDPageHandle page, const WCHAR* path);
MD_API int MDGetBackgndAudio(MDPageHandle page, WCHAR* buffer, int capacity);

// Texts of the focused item, and the installed font families.
MD_API int MDAddTextItem(MDPageHandle page);
MD_API int MDRemoveCurrentTextItem(MDPageHandle page);
MD_API int MDGetTextItemCount(MDPageHandle page);
MD_API int MDSetTextStyle(MDPageHandle page, int style, int on);
MD_API int MDSetTextColor(MDPageHandle page, COLORREF colour);
MD_API int MDSetTextFontSize(MDPageHandle page, int size);
MD_API int MDSetTextFont(MDPageHandle page, const WCHAR* name);
MD_API int MDSetTextContent(MDPageHandle page, const WCHAR* text);
MD_API int MDGetCurrentTextItem(MDPageHandle page, MDTextItemInfo* info);
MD_API int MDGetSupportFontCount();
// buffer holds 32 characters.
MD_API int MDGetSupportFontName(int index, WCHAR* buffer);
