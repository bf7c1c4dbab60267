// Free routines shared by the skinned forms and controls: pixel-density
// scaling, button layout, fitting a picture into a box, byte-count texts,
// border frames and window placement.
#pragma once
#include "SkinColors.h"

#include <QRect>
#include <QString>
#include <cstdint>
#include <vector>

class QIcon;
class QPainter;
class QPoint;
class QSize;
class QWidget;

// MulDiv(n, the program's pixels per inch, 96).
int ScaleByDPI(int n);
inline void ScaleByDPIVar(int& n) { n = ScaleByDPI(n); }

struct ButtonLayoutResult {
    int GlyphX = 0, GlyphY = 0, TextX = 0, TextY = 0;
};
// Layout 0 glyph left, 1 right, 2 above, 3 below; alignment 0 left, 1 right,
// 2 centre; vertical alignment 0 top, 1 bottom, 2 centre. Outputs of an axis
// with another value keep what `out` held.
void CalcButtonLayout(int layout, int alignment, int verticalAlignment, int width, int height, int glyphWidth,
                      int glyphHeight, int textWidth, int textHeight, int downOffset, int margin, int spacing,
                      ButtonLayoutResult& out);

// The rectangle a picture takes in a box, always centred.
QRect FitImageRect(const QRect& box, int imageWidth, int imageHeight, bool stretch, bool proportional);

// "0", "%dB", then KB, MB, GB, TB with `digits` decimals, trailing zeros cut.
QString FormatFileSizeEx(int digits, int64_t size);
inline QString FormatFileSize(int64_t size) { return FormatFileSizeEx(1, size); }

// One-pixel frames: the outer colour on the rectangle, the inner one inset
// by one pixel (skipped for clNone and clWindowFrame), with the highlight
// line along the inner left and top edges.
void DrawBorderFrame(QPainter& painter, const QRect& rect, TColor innerColor, TColor outerColor, bool highlight);

// Placement of top-level windows on the screen the window is on. Without a
// parent a window is centred over its owner form, else over the program's
// main window, when that is shown; else on its screen.
void CenterWindow(QWidget* parent, QWidget* window);
void MoveInWorkArea(QWidget* window, int x, int y, int width, int height);

// Copies the screen's content of a rectangle (screen coordinates) into the
// canvas at (0, 0); false, drawing nothing, where the window system does
// not let the program read the screen.
bool CopyScreenRect(vcl::TCanvas& canvas, const RECT& rect);

// Enables or disables every child of a widget, recursively, except the
// listed ones and their children.
void EnableChildControls(QWidget* parent, bool enabled, const std::vector<QWidget*>& exceptions);

// Draws the parent's look under a control into the painter (the control's
// own coordinates): the parent's background and paint, without children.
void DrawParentBackground(QWidget* control, QPainter& painter);
// A dotted focus frame, white and black.
void DrawFocusRectangle(QPainter& painter, const QRect& rect);

// The platform's own look, for controls without a skin: a check box glyph
// and a push-button face (rect becomes the face's content rectangle). With
// `transparent` the parent's look is drawn first.
void DrawCheckBoxGlyph(QWidget* control, QPainter& painter, const QRect& rect, bool enabled, bool hot,
                       bool pressed, bool checked, bool transparent);
void DrawThemedButtonFace(QWidget* control, QPainter& painter, QRect& rect, bool enabled, bool hot, bool pressed,
                          bool focused, bool isDefault, bool transparent);
// Keyboard cues: focus frames always show; accelerator underlines as the
// platform's style says.
bool IsFocusCueVisible(QWidget* window);
bool IsAccelCueVisible(QWidget* window);
bool GetKeyboardCues();

// The first index from -3 downwards to -32768 whose screen cursor is still
// the default, else the first from 1 upwards.
int FindFreeCursorIndex();
// Stores a cursor at a free index of the screen's cursor table.
int RegisterCursor(const class QCursor& cursor);
// The application window gives up its task-bar button (forms have their own).
void HideApplicationTaskButton();

// Coordinates relative to a window's top-left corner, frame included: a
// form's client area lies inside its frame. False without a window.
bool ClientToWindowRect(QWidget* window, QRect& rect);
void ScreenToWindowPoint(QWidget* window, QPoint& point);
void WindowToScreenPoint(QWidget* window, QPoint& point);
// The first parent that is no tool window, else the main form when it is
// none; null when there is neither.
QWidget* FindNonToolParent(QWidget* window);
// The active window, else the main form's last active popup.
QWidget* GetActivePopup();
// Repaints what lies in a but not in b.
bool RedrawRectDifference(QWidget* window, const QRect& a, const QRect& b);
// The window's answer to WM_QUERYUISTATE (0 for a widget that is no control).
int QueryUIState(QWidget* window);
// A dashed black frame round a control, at design time only.
void DrawDesignFrame(QWidget* control, QPainter& painter);
// The border frame round the whole window, drawn with the painter of its
// non-client paint; nothing when both colours are clNone.
void DrawWindowBorder(QWidget* window, QPainter& painter, TColor innerColor, TColor outerColor, bool highlight);
// Each visible child control printed at its place (invisible ones too
// unless the flags hold PRF_CHECKVISIBLE), clipped to its own bounds.
void PrintChildControls(QWidget* form, QPainter& painter, unsigned flags);
// The size of an icon's largest picture; 0 x 0 for none.
QSize GetIconSize(const QIcon& icon);

inline int IntMin(int a, int b) { return a < b ? a : b; }
inline int IntMax(int a, int b) { return a > b ? a : b; }
