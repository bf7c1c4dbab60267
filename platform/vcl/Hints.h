// Hints: one manager for the application decides when a hint shows (after
// the initial pause over a control, at once after the short pause when a
// hint was just up, hidden after the hide pause or when a message ends it),
// asks the control under the mouse for its text and rectangle through
// CM_HINTSHOW with a THintInfo, and shows it in a hint window of the class
// the answer names (a plain one unless told otherwise).
//
// CM_HINTSHOW: lParam is the THintInfo; a result of 0 shows the hint, any
// other result shows none. The cursor rectangle is in the control's client
// coordinates (a form's caption lies above its client area, at negative y);
// while the mouse stays inside it no new hint is asked for.
#pragma once
#include "Controls.h"

#include <QPointer>
#include <QTimer>

namespace vcl {

// A hint's window: a top-level that never takes the focus.
class THintWindow : public TCustomControl {
    Q_OBJECT
public:
    explicit THintWindow(TComponent* owner = nullptr);
    // The size the hint text needs, at (0, 0).
    virtual RECT CalcHintRect(int maxWidth, const QString& hint);
    // Shows hint in the screen rectangle r without taking the focus.
    virtual void ActivateHint(const RECT& r, const QString& hint);
    // Whether a message (of any window of the application) ends the hint:
    // keys, mouse buttons and the wheel, commands and activation changes.
    // Mouse moves do not; the manager follows them.
    virtual bool IsHintMsg(const Message& m) const;
    virtual void ReleaseHandle();

protected:
    void Paint() override;
};

using THintWindowClass = THintWindow* (*)();
template <typename T>
THintWindowClass HintWindowClassOf()
{
    return []() -> THintWindow* { return new T(nullptr); };
}

struct THintInfo {
    TControl* HintControl = nullptr;
    THintWindowClass HintWindowClass = nullptr;
    POINT HintPos{0, 0};          // screen point of the hint window's top left
    int HintMaxWidth = 0;
    TColor HintColor = clInfoBk;
    RECT CursorRect{0, 0, 0, 0};  // client coordinates of HintControl
    POINT CursorPos{0, 0};        // client coordinates of HintControl
    int ReshowTimeout = 0;        // ms; 0: no reshow
    int HideTimeout = 0;          // ms; 0: stays up
    QString HintStr;
    void* HintData = nullptr;
};

// The text of a hint before its "|" (the short hint).
QString GetShortHint(const QString& hint);

class THintManager : public QObject {
    Q_OBJECT
public:
    static THintManager& Instance();

    int HintPause() const { return hintPause_; }
    void SetHintPause(int ms) { hintPause_ = ms; }
    int HintShortPause() const { return shortPause_; }
    void SetHintShortPause(int ms) { shortPause_ = ms; }
    int HintHidePause() const { return hidePause_; }
    void SetHintHidePause(int ms) { hidePause_ = ms; }
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool on);
    // The class of the hint window when the control names none.
    THintWindowClass HintWindowClass() const { return windowClass_; }
    void SetHintWindowClass(THintWindowClass c) { windowClass_ = c ? c : HintWindowClassOf<THintWindow>(); }

    // The mouse moved over control (null: over nothing of ours) at a screen point.
    void HintMouseMessage(TControl* control, POINT screen);
    // Shows the hint for the current control now.
    void ActivateHint();
    void HideHint();
    // Hides the hint and forgets the control: the next move starts over.
    void CancelHint();

    bool HintShowing() const;
    THintWindow* HintWindow() const { return window_; }
    TControl* HintControl() const { return control_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    THintManager();
    void ShowNow();
    bool EndsHint(QWidget* target, QEvent* e) const;

    int hintPause_ = 500;
    int shortPause_ = 50;
    int hidePause_ = 2500;
    bool showHint_ = true;
    THintWindowClass windowClass_;
    THintWindowClass windowMadeBy_ = nullptr;
    QPointer<THintWindow> window_;
    QPointer<TControl> control_;
    RECT cursorRect_{0, 0, 0, 0};
    POINT cursor_{0, 0};
    bool wasShowing_ = false;
    QTimer showTimer_;
    QTimer hideTimer_;
    QTimer reshowTimer_;
    // The last input event seen: one that goes on to the parents counts once.
    quint64 lastStamp_ = 0;
    int lastType_ = 0;
};

} // namespace vcl
