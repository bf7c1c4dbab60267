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

class GuiWindow : public QWidget {
public:
    GuiWindow(std::shared_ptr<WindowClass> cls, DWORD style, QWidget* parent);
    ~GuiWindow() override;

    HWND Handle() const { return hwnd_; }
    void SetHandle(HWND hwnd) { hwnd_ = hwnd; }
    // Calls the window procedure (no exception leaves it).
    LRESULT Dispatch(UINT msg, WPARAM wParam, LPARAM lParam);

    WindowClass& Class() { return *class_; }
    DWORD Style() const { return style_; }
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
    // WM_DESTROY to this window and then its descendants; ends their handles.
    void SendDestroy();
    bool Destroyed() const { return destroyed_; }
    // True while one of this window's own event handlers runs.
    bool Busy() const { return depth_ > 0; }

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void Mouse(UINT msg, QMouseEvent* e);

    std::shared_ptr<WindowClass> class_;
    DWORD style_;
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
