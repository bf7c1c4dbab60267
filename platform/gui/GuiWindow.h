// The widget behind a window of a registered class (internal to the layer).
#pragma once
#include "GuiTypes.h"

#include <QImage>
#include <QRegion>
#include <QWidget>

#include <memory>
#include <string>

namespace gui {

struct WindowClass {
    std::u16string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
};

// The window has lost the focus: it is no longer the one last given it.
void FocusLeft(HWND hwnd);

class GuiWindow : public QWidget {
public:
    GuiWindow(std::shared_ptr<WindowClass> cls, DWORD style, DWORD exStyle, QWidget* parent,
              bool owned);
    ~GuiWindow() override;

    HWND Handle() const { return hwnd_; }
    void SetHandle(HWND hwnd) { hwnd_ = hwnd; }
    // Calls the window procedure (no exception leaves it).
    LRESULT Dispatch(UINT msg, WPARAM wParam, LPARAM lParam);

    WindowClass& Class() { return *class_; }
    DWORD Style() const { return style_; }
    DWORD ExStyle() const { return exStyle_; }
    void SetStyle(DWORD s) { style_ = s; }
    void SetExStyle(DWORD s) { exStyle_ = s; }
    // The owner of a popup or overlapped window (its Qt parent), else null.
    QWidget* Owner() const { return owned_ ? parentWidget() : nullptr; }
    WNDPROC proc = nullptr;
    LONG_PTR userData = 0;
    LONG_PTR id = 0;

    // The picture of the client area and its invalid part.
    QImage& Image();
    const QRegion& Invalid() const { return invalid_; }
    void Invalidate(const QRegion& region, bool erase);
    void Validate(const QRegion& region);
    bool TakeErase();
    // Shows what was drawn into the picture outside a paint.
    void Show(const QRect& rect);
    // Runs WM_ERASEBKGND/WM_PAINT now when something is invalid.
    void PaintNow();

    // WM_SIZE/WM_MOVE for the current geometry, unless already reported.
    void ReportGeometry();
    // WM_DESTROY to this window and then its descendants, then WM_NCDESTROY
    // to each after its descendants; ends their handles.
    void SendDestroy();
    bool Destroyed() const { return destroyed_; }
    // True while one of this window's own event handlers runs.
    bool Busy() const { return depth_ > 0; }

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    std::shared_ptr<WindowClass> class_;
    DWORD style_;
    DWORD exStyle_;
    bool owned_;
    bool paintPending_ = false;
    bool painting_ = false;
    QRegion madeInvalidInPaint_;
    HWND hwnd_ = nullptr;
    QImage image_;
    QRegion invalid_;
    bool erase_ = false;
    bool inPaintEvent_ = false;
    bool destroying_ = false;
    bool destroyed_ = false;
    int depth_ = 0;
    QSize reportedSize_{-1, -1};
    QPoint reportedPos_{INT32_MIN, INT32_MIN};
};

// The live window of a handle, or null.
GuiWindow* Find(HWND hwnd);

} // namespace gui
