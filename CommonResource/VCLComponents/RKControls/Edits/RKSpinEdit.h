// The skinned numeric entry: an edit of digits with a column of two spin
// buttons inside the right edge of its border. A held button or arrow key
// steps at once, again after the caret blink time, then every 100 ms
// (30 ms for a key); each step asks the changing events first, as the
// platform's up-down control does.
#pragma once
#include "RKEdit.h"

#include <memory>

enum TUpDownDirection { updNone, updUp, updDown };
enum TUDBtnType { btNext, btPrev };

using TUDChangingEvent = std::function<void(QObject* sender, bool& allowChange)>;
using TUDChangingEventEx =
    std::function<void(QObject* sender, bool& allowChange, int newValue, TUpDownDirection direction)>;
// A step by a button: btPrev (1) for the up button, btNext (0) for the down one.
using TUDClickEvent = std::function<void(QObject* sender, TUDBtnType button)>;

// The auto-repeat timer of the spin buttons (tests put in their own).
class TSpinRepeatTimer {
public:
    virtual ~TSpinRepeatTimer() = default;
    // (Re)starts: the control gets WM_TIMER with id 1 after `ms`.
    virtual void Start(UINT ms) = 0;
    virtual void Stop() = 0;
};

class TRKCustomSpinEdit : public TRKCustomEdit {
    Q_OBJECT

public:
    static constexpr int kColumnWidth = 19;
    static constexpr UINT_PTR kRepeatTimerId = 1;
    static constexpr UINT kMouseRepeatMs = 100;
    static constexpr UINT kKeyRepeatMs = 30;

    explicit TRKCustomSpinEdit(vcl::TComponent* owner);
    ~TRKCustomSpinEdit() override;

    int MinValue() const { return minValue_; }
    void SetMinValue(int v);
    int MaxValue() const { return maxValue_; }
    void SetMaxValue(int v);
    int Increment() const { return increment_; }
    void SetIncrement(int v) { increment_ = v; }
    // The text's number clamped into [MinValue, MaxValue]; text that is not
    // a number reads as MinValue.
    int Value() const;
    // Clamps, asks the changing events and shows the value.
    void SetValue(int v);

    // One step up or down, as a button press takes it.
    void StepUp() { Step(true); }
    void StepDown() { Step(false); }

    // The spin column and its two halves (an odd middle row belongs to neither).
    QRect ColumnRect() const;
    QRect UpRect() const;
    QRect DownRect() const;
    bool UpPressed() const { return upPressed_; }
    bool DownPressed() const { return downPressed_; }
    bool UpHot() const { return upHot_; }
    bool DownHot() const { return downHot_; }

    void SetRepeatTimer(std::unique_ptr<TSpinRepeatTimer> timer) { timer_ = std::move(timer); }

    TUDChangingEvent OnChanging;
    TUDChangingEventEx OnChangingEx;
    TUDClickEvent OnClick;

protected:
    virtual bool DoChanging(int proposed, int64_t difference);
    virtual void DoClick(TUDBtnType button);

    void PaintNCButtons(QPainter& p, const QRect& r) override;
    int ButtonsWidth() const override { return kColumnWidth; }
    bool KeyDown(WORD key, vcl::TShiftState shift) override;
    bool KeyUp(WORD key, vcl::TShiftState shift) override;
    bool KeyPress(QChar& key) override;
    void DoExit() override;
    void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    // Drops the key releases of a held arrow's repeat: the spin's own
    // timer repeats.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The text's number, unclamped; false when the text is none.
    bool TextNumber(int64_t& n) const;
    void Step(bool up);
    void Press(bool up, bool on);
    void ReleaseBoth();
    void SetHotMarks(bool up, bool down);
    void OnTimer(vcl::Message& m);
    void OnLeave(vcl::Message& m);
    // The spin column lies outside the client area: its mouse comes as
    // non-client messages and fires no mouse event of the edit.
    void NCHitTest(vcl::Message& m);
    void NCMouseMove(vcl::Message& m);
    void NCButtonDown(vcl::Message& m);
    void NCButtonUp(vcl::Message& m);
    // The hot marks from a message's screen point.
    void HotAt(const vcl::Message& m);

    int minValue_ = 0;
    int maxValue_ = 100;
    int increment_ = 1;
    bool upHot_ = false;
    bool downHot_ = false;
    bool upPressed_ = false;
    bool downPressed_ = false;
    bool keyRepeat_ = false;
    std::unique_ptr<TSpinRepeatTimer> timer_;
};

class TRKSpinEdit : public TRKCustomSpinEdit {
    Q_OBJECT
    // The base's, published here.
    Q_PROPERTY(bool ParentCtl3D READ ParentCtl3D WRITE SetParentCtl3D)
    Q_PROPERTY(vcl::TWinControl::ImeMode ImeMode READ GetImeModeProp WRITE SetImeModeProp)
    Q_PROPERTY(QString ImeName READ ImeName WRITE SetImeName)
    Q_PROPERTY(vcl::TPopupMenu* PopupMenu READ PopupMenu WRITE SetPopupMenu)
    Q_PROPERTY(QString SkinName READ SkinName WRITE SetSkinName)
    Q_PROPERTY(int BorderColor READ BorderColor WRITE SetBorderColor)
    Q_PROPERTY(TAlignment Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(bool Ctl3D READ Ctl3D WRITE SetCtl3D)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool NumberOnly READ NumberOnly WRITE SetNumberOnly)
    Q_PROPERTY(int MinValue READ MinValue WRITE SetMinValue)
    Q_PROPERTY(int MaxValue READ MaxValue WRITE SetMaxValue)
    Q_PROPERTY(int Increment READ Increment WRITE SetIncrement)
    Q_PROPERTY(int Value READ Value WRITE SetValue STORED false)

public:
    explicit TRKSpinEdit(vcl::TComponent* owner) : TRKCustomSpinEdit(owner)
    {
        vcl::PublishEvent(this, "OnChange", &OnChange);
        vcl::PublishEvent(this, "OnChanging", &OnChanging);
        vcl::PublishEvent(this, "OnChangingEx", &OnChangingEx);
        // The spin buttons' click, in place of the control's own.
        vcl::PublishEvent(this, "OnClick", &OnClick);
    }
    // Whether a form file holds SkinName (it differs from the default).
    bool SkinNameStored() const
    {
        return SkinName().compare(QStringLiteral("SpinEdit"), Qt::CaseInsensitive) != 0;
    }
};
