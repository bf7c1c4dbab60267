// Device contexts over QPainter: a window's picture (GetDC, BeginPaint) or a
// memory bitmap (CreateCompatibleDC with a selected CreateCompatibleBitmap).
// Coordinates are client pixels; rectangles leave out their right and bottom
// edges as GDI does. Anything beyond these calls draws with Qt directly
// through DcPainter.
#pragma once
#include "GuiTypes.h"

class QPainter;
class QImage;
class QRect;

HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);

HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int which);
HBRUSH CreateSolidBrush(COLORREF colour);
int GetDeviceCaps(HDC dc, int index);

int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
COLORREF SetBkColor(HDC dc, COLORREF colour);
int SetBkMode(HDC dc, int mode);
COLORREF SetTextColor(HDC dc, COLORREF colour);
// Fills rect with the background colour when ETO_OPAQUE is given, then
// draws the text at (x, y) (its top left) in the text colour.
BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                 const int* dx);
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop);

namespace gui {
// The painter of a device context, for drawing with Qt; null for a bad context.
QPainter* DcPainter(HDC dc);
// The picture a device context draws into.
QImage* DcImage(HDC dc);
// The keyboard focus of a window that shows a picture: a frame just inside
// the client rectangle, white under a black dash, 2 pixels wide, so that it
// shows on any picture.
void DrawFocusFrame(QPainter& painter, const QRect& client);
} // namespace gui
