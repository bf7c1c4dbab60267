// The skinned progress bar: the track and the filled share from the skin
// item "ProgressBar" (state 0 the track, state 1 the bar), an optional
// percentage. Position changes repaint only when the bar can have moved by
// a pixel, at 0 and at the end.
#pragma once
#include "AccessibleControl.h"
#include "ControlSkinPart.h"
#include "Controls.h"

class TRKProgressBar : public vcl::TGraphicControl, public IAccessibleControl {
    Q_OBJECT
    Q_PROPERTY(QString SkinName READ SkinName WRITE SetSkinName)
    Q_PROPERTY(int Min READ Min WRITE SetMin)
    Q_PROPERTY(int Max READ Max WRITE SetMax)
    Q_PROPERTY(int Position READ Position WRITE SetPosition)
    Q_PROPERTY(bool ShowPercent READ ShowPercent WRITE SetShowPercent)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)

public:
    explicit TRKProgressBar(vcl::TComponent* owner);
    ~TRKProgressBar() override;

    QString SkinName() const { return skin_.GetSkinName(); }
    void SetSkinName(const QString& name);
    int Min() const { return min_; }
    // Raises the position to the new minimum; the maximum stays.
    void SetMin(int v);
    int Max() const { return max_; }
    // A maximum not above the minimum becomes the minimum + 1.
    void SetMax(int v);
    int Position() const { return position_; }
    void SetPosition(int v);
    bool ShowPercent() const { return showPercent_; }
    void SetShowPercent(bool on);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool on);

    // Position units per pixel (at least 1), and the position last repainted.
    int RepaintStep() const { return step_; }
    int PaintedPosition() const { return paintedPosition_; }

    void SetBounds(int left, int top, int width, int height) override;

    vcl::TNotifyEvent OnChange;

    QAccessible::Role AccessibleRole() const override { return QAccessible::ProgressBar; }
    QString AccessibleText() const override { return Caption(); }
    QString AccessibleValue() const override;

protected:
    void Paint() override;
    void Resize() override;

private:
    void ReadSkin();
    void Changed();
    void UpdateStep();
    void OnSkinChanged(vcl::Message& m);
    TControlSkinPart skin_;
    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
    bool showPercent_ = false;
    bool transparent_ = true;
    int step_ = 0;
    int paintedPosition_ = 0;
};
