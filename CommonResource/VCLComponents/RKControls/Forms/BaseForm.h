// The form under every window of the program. It keeps the frame styles of
// a normal window but paints, hit-tests and clicks frame, caption and
// caption buttons itself, from metrics (TNCMetrics) and buttons
// (TCaptionButton) that a skin fills in (TSkinForm). It draws nothing
// itself: it supplies the client placement, the non-client paint hook, the
// window shape hooks, the caption-button routing, its system menu, the
// maximised size, size keeping across frame changes, edge docking, and the
// centring of its standard dialogs.
//
// While IsSkinPainting holds, the frame is the skin's: the client area lies
// inside NCMetrics; otherwise the system frame of the border style stands.
#pragma once
#include "CaptionButton.h"
#include "Forms.h"
#include "NCMetrics.h"
#include "NCScrollBar.h"

#include <QPointer>
#include <memory>

class QTimer;

enum TKeepingSizeType { kstUndefine, kstClient, kstWindow };
enum TAutoDockPos { dpNone, dpTop, dpLeft, dpRight, dpBottom };

// Reasons of KeepFormSize.
constexpr int kfsSkinOn = 0, kfsItemApplied = 1, kfsSkinOff = 2, kfsMetricsChanged = 3;

class TBaseForm : public vcl::TForm {
    Q_OBJECT
public:
    explicit TBaseForm(vcl::TComponent* owner = nullptr);
    ~TBaseForm() override;

    // Frame metrics: the skin's, the system's for the effective border style
    // and the system's before the last re-read.
    TNCMetrics& NCMetrics() { return ncMetrics_; }
    void SetNCMetrics(const TNCMetrics& m) { ncMetrics_.Assign(m); }
    const TNCMetrics& SystemNCMetrics() const { return systemMetrics_; }
    const TNCMetrics& PrevSystemNCMetrics() const { return prevSystemMetrics_; }
    void ReadSystemMetrics();

    TCaptionButton* SysMenuIcon() const { return sysMenuIcon_.get(); }
    TCaptionButton* CloseButton() const { return closeButton_.get(); }
    TCaptionButton* MinButton() const { return minButton_.get(); }
    TCaptionButton* MaxButton() const { return maxButton_.get(); }
    TCaptionButton* RestoreButton() const { return restoreButton_.get(); }
    TCaptionButton* CustomButton() const { return customButton_.get(); }
    void SetCustomButton(const TCaptionButton& b) { customButton_->Assign(b); }

    bool SkinEnabled() const { return skinEnabled_; }
    virtual void SetSkinEnabled(bool on);
    bool SkinActive() const { return skinActive_; }
    bool ActiveCaption() const { return activeCaption_; }
    bool IsSkinPainting() const;
    TKeepingSizeType KeepingSize() const { return keepingSize_; }
    void SetKeepingSize(TKeepingSizeType k) { keepingSize_ = k; }
    // A task-bar button of the form's own: the task bar lists a form with
    // it and skips one without it (the platform services' TaskbarAddTab and
    // TaskbarDeleteTab, asked when the flag changes and before each show;
    // they fail where the window system has no such hint).
    bool TaskIcon() const { return taskIcon_; }
    void SetTaskIcon(bool on);
    bool SetModalOwner() const { return setModalOwner_; }
    void SetSetModalOwner(bool on) { setModalOwner_ = on; }

    // The non-client area.
    vcl::NonClientMetrics NonClientMargins() const override;
    // The client area follows the metrics and the frame repaints (later).
    void FrameChanged(bool withFrame);
    // The whole form repaints (later).
    void RedrawForm();
    // Width kept free of caption text at the right of the window: from the
    // leftmost caption button drawn in the window's right half to the
    // right edge (0 when there is none).
    int CaptionButtonsWidth() const;
    // The system client rectangle is larger than the skin's.
    bool SkinFrameThinner() const;
    RECT GetSystemClientRect() const;
    POINT ScreenToWindow(POINT screen) const;
    POINT WindowToScreen(POINT window) const;
    POINT WindowToClient(POINT window) const;
    POINT ClientToWindow(POINT client) const;

    // Size keeping across frame changes.
    void SaveSizes();
    virtual void KeepFormSize(int reason);

    void SetBounds(int left, int top, int width, int height) override;

    // Hooks filled by the skinned form.
    virtual void LoadSkin();
    // The window shape, or an empty region for none.
    virtual vcl::TRegion CreateFormRegion() { return {}; }
    virtual void UpdateFormRegion(bool redraw);
    virtual void AlignCaptionButtons();
    virtual void UpdateCaptionButtons();
    // Paints frame, caption and buttons on the canvas (window coordinates).
    virtual void PaintNCContents(vcl::TCanvas& canvas) {}

    // The system menu below the icon; a double click on the icon closes.
    void TrackSystemMenuAt(POINT screen);
    // Starts the window system's move loop (or the fallback).
    void StartDragMove(LPARAM at);

    // Show animation and edge docking.
    bool ShowAnimate() const { return showAnimate_; }
    void SetShowAnimate(bool on) { showAnimate_ = on; }
    int AnimateTime() const { return animateTime_; }
    void SetAnimateTime(int ms) { animateTime_ = ms; }
    bool AutoDock() const { return autoDock_; }
    void SetAutoDock(bool on);
    TAutoDockPos DockPos() const { return dockPos_; }
    void SetDockPos(TAutoDockPos p) { dockPos_ = p; }
    bool DockHidden() const { return dockHidden_; }
    bool Docking() const { return docking_; }
    int DockSlideTime() const { return dockSlideTime_; }
    void SetDockSlideTime(int ms) { dockSlideTime_ = ms; }
    // ShowKind 0 show, 1 hide, 2 show and activate; Kind 0 fade, 1 slide;
    // Direction 0 centre, 1 left to right, 2 right to left, 3 top to bottom,
    // 4 bottom to top.
    void AnimateForm(int showKind, int time, int kind, int direction);
    void DetectDockPos(int& left, int& top);
    void CheckDock();
    void DockSlide(bool hide);
    // The dock timer's check (every 500 ms while AutoDock is on).
    void DockTimer();
    bool DockTimerRunning() const;
    // The distance within which a dragged form snaps to an edge.
    int SnapBuffer() const { return snapBuffer_; }
    void SetSnapBuffer(int px) { snapBuffer_ = px; }
    vcl::TNotifyEvent OnBeforeDock;
    vcl::TNotifyEvent OnAfterDock;

    // The skinned standard scroll bars of the form's own window: they lie
    // between the client area and the frame, painted with the frame.
    formkit::TNCScrollBar& NCScrollBar() { return *ncScrollBar_; }

    // The buttons in the order the non-client handlers ask them.
    std::vector<TCaptionButton*> Buttons() const;

protected:
    void SetSkinActiveFlag(bool on) { skinActive_ = on; }
    void Resizing(vcl::TWindowState state) override;
    void VisibleChanging(bool on) override;
    // The skin's frame widths changed: keep the size the form wants.
    void MetricsChanging();
    void MetricsChanged();
    void resizeEvent(QResizeEvent* e) override;

private:
    void CreateButtons();
    void InstallHandlers();
    void NCHitTest(vcl::Message& m);
    void NCPaint(vcl::Message& m);
    void NCActivate(vcl::Message& m);
    void NCLButtonDown(vcl::Message& m);
    void NCLButtonUp(vcl::Message& m);
    void NCLButtonDblClk(vcl::Message& m);
    void NCMouseMove(vcl::Message& m);
    void NCMouseLeave(vcl::Message& m);
    void GetMinMaxInfo(vcl::Message& m);
    void SysCommand(vcl::Message& m);
    void InitMenuPopup(vcl::Message& m);
    void UninitMenuPopup(vcl::Message& m);
    void WindowPosChanging(vcl::Message& m);
    void SetDockTimer(bool on);
    void VisibleChanged(vcl::Message& m);
    void HintShow(vcl::Message& m);
    void Print(vcl::Message& m);
    void CentreStandardDialog(QWidget* activated);
    void ShowTaskbarEntry();
    vcl::Monitor FormMonitor() const;
    void SlideTo(int direction, QPoint to);
    // The window actions of the buttons: the default system commands.
    void DefaultSysCommand(UINT cmd);
    void KeepInWorkArea(QRect& r) const;

    int captionHeight_ = 0, smallCaptionHeight_ = 0, menuHeight_ = 0;
    int dlgFrameW_ = 0, dlgFrameH_ = 0, sizeFrameW_ = 0, sizeFrameH_ = 0;
    TNCMetrics ncMetrics_;
    TNCMetrics prevSystemMetrics_;
    TNCMetrics systemMetrics_;
    QSize savedClient_;
    QSize savedWindow_;
    bool savedClientValid_ = false;
    bool skinActive_ = false;
    bool skinEnabled_ = false;
    bool wasActive_ = false;
    bool activeCaption_ = false;
    bool showAnimate_ = true;
    bool setModalOwner_ = true;
    bool taskIcon_ = false;
    int animateTime_ = 200;
    bool autoDock_ = false;
    TAutoDockPos dockPos_ = dpNone;
    QTimer* dockTimer_ = nullptr;
    bool dockHidden_ = false;
    RECT dockMonitor_{0, 0, 0, 0};
    int dockSlideTime_ = 250;
    bool mouseWasInside_ = false;
    bool userMoving_ = false;
    bool docking_ = false;
    int snapBuffer_ = 10;
    TKeepingSizeType keepingSize_ = kstUndefine;
    bool sysMenuOpen_ = false;
    DWORD sysMenuOpenTime_ = 0;
    bool inRegionUpdate_ = false;
    QPointer<QWidget> centredDialog_;  // the last standard dialog centred over the form
    std::unique_ptr<formkit::TNCScrollBar> ncScrollBar_;
    std::unique_ptr<TCaptionButton> sysMenuIcon_, closeButton_, minButton_, maxButton_, restoreButton_,
        customButton_;
};
