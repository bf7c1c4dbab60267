// The disc-space gauge: a scale in megabytes across the width with a green
// bar for the space used up to the disc's capacity, a red bar for what goes
// beyond it, a line at the capacity of a single-layer (4483 MB) or
// dual-layer (8152 MB) disc, ticks with labels, and hints for each part.
#pragma once
#include "AccessibleControl.h"
#include "ControlSkinPart.h"
#include "Controls.h"

#include <QRect>
#include <vector>

enum TGaugeMode { GMD5, GMD9 };

constexpr int kSingleLayerMB = 4483;
constexpr int kDualLayerMB = 8152;

// The scale and layout for a width, a position and a mode. A width below
// one pixel gives no scale (valid false).
struct GaugeLayout {
    bool valid = false;
    int64_t total = 0;     // megabytes across the width
    int64_t mbPerPixel = 0;
    int64_t step = 0;      // megabytes between ticks
    int spacing = 0;       // pixels between ticks
    int d5Line = -1, d9Line = -1;
    QRect green, red, free;
    struct Tick {
        int x;
        int64_t value;
    };
    std::vector<Tick> ticks;
};
GaugeLayout LayOutGauge(int width, int height, int position, TGaugeMode mode);

class TRKGaugeBar : public vcl::TGraphicControl, public IAccessibleControl {
    Q_OBJECT
    Q_PROPERTY(int Position READ Position WRITE SetPosition)
    Q_PROPERTY(Mode GaugeMode READ GetMode WRITE SetMode)
    Q_PROPERTY(QString SkinName READ SkinName WRITE SetSkinName)
    Q_PROPERTY(int D5LineColor MEMBER D5LineColor)
    Q_PROPERTY(int D9LineColor MEMBER D9LineColor)
    Q_PROPERTY(int BarColor MEMBER BarColor)
    Q_PROPERTY(QString D5Hint MEMBER D5Hint)
    Q_PROPERTY(QString D9Hint MEMBER D9Hint)
    Q_PROPERTY(QString OutHint MEMBER OutHint)
    Q_PROPERTY(QString BarHint MEMBER BarHint)
public:
    // The modes as form files name them.
    enum Mode { GMD5 = ::GMD5, GMD9 = ::GMD9 };
    Q_ENUM(Mode)
    explicit TRKGaugeBar(vcl::TComponent* owner);
    ~TRKGaugeBar() override;

    // Item "GaugeBar": applied to the control only; the bars, ticks and
    // background keep their own colours.
    QString SkinName() const { return skin_.GetSkinName(); }
    void SetSkinName(const QString& name);

    int Position() const { return position_; }
    void SetPosition(int mb);
    TGaugeMode GaugeMode() const { return mode_; }
    void SetGaugeMode(TGaugeMode m);
    vcl::TColor D5LineColor = vcl::clBlue;
    vcl::TColor D9LineColor = vcl::clBlue;
    vcl::TColor BarColor = vcl::clWhite;
    QString D5Hint, D9Hint, OutHint, BarHint;

    GaugeLayout Layout() const { return LayOutGauge(Width(), Height(), position_, mode_); }

    QAccessible::Role AccessibleRole() const override { return QAccessible::ProgressBar; }
    QString AccessibleText() const override { return Hint(); }
    QString AccessibleValue() const override { return QString("%1MB").arg(position_); }

protected:
    void Paint() override;
    void MouseMove(vcl::TShiftState shift, int x, int y) override;

private:
    int position_ = 0;
    TGaugeMode mode_ = ::GMD5;
    TControlSkinPart skin_;
    Mode GetMode() const { return Mode(mode_); }
    void SetMode(Mode m) { SetGaugeMode(TGaugeMode(m)); }
    void ReadSkin();
    TSkinItemState* SkinState(int index) const;
};
