// The seek and trim slider under the video players: a track filled up to
// the position, a draggable thumb, two draggable markers for the start and
// end of a cut range, optional ticks. Skin item "VideoTrackBar": part 0 the
// track, 1 the thumb, 2 and 3 the cut markers; each part's position gives
// the insets (X, X2), the top (Y) and the size of what it draws.
//
// Where its form puts it on the tab chain (TabStop), the keys move the
// thumb as a drag does: the arrows by a hundredth of the range, Page Up and
// Page Down by a tenth, Home and End to either end.
//
// Always Min <= CutStartPos <= CutEndPos <= Max, and the pixel mappings
// work in 64 bits (a range of 200 000 000 across a wide control) and hold
// for an empty range or a control too narrow for its thumb.
#pragma once
#include "AccessibleControl.h"
#include "Controls.h"
#include "SkinModel.h"

#include <functional>

enum TCutPointer { cpCutStart, cpCutEnd };
using TCutChangeEvent = std::function<void(QObject* sender, TCutPointer pointer)>;
using TDrawTickEvent = std::function<bool(QObject* sender, QPoint location, int maxTickHeight, int index)>;

class TRKVideoTrackBar : public vcl::TGraphicControl, public IAccessibleControl {
    Q_OBJECT
    // The base's, published here.
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(vcl::TPopupMenu* PopupMenu READ PopupMenu WRITE SetPopupMenu)
    Q_PROPERTY(int Min READ Min WRITE SetMin)
    Q_PROPERTY(int Max READ Max WRITE SetMax)
    Q_PROPERTY(int Position READ Position WRITE SetPosition)
    Q_PROPERTY(int CutStartPos READ CutStartPos WRITE SetCutStartPos)
    Q_PROPERTY(int CutEndPos READ CutEndPos WRITE SetCutEndPos)
    Q_PROPERTY(QString SkinName READ SkinName WRITE SetSkinName)
    Q_PROPERTY(bool CutRangeSlide READ CutRangeSlide WRITE SetCutRangeSlide)
    Q_PROPERTY(int TickStep READ TickStep WRITE SetTickStep)
    Q_PROPERTY(bool SlideVisible MEMBER SlideVisible)
    Q_PROPERTY(bool ShowCuts MEMBER ShowCuts)
    Q_PROPERTY(bool ShowTicks MEMBER ShowTicks)
    Q_PROPERTY(int TickColor MEMBER TickColor)
    Q_PROPERTY(int CutRangeColor MEMBER CutRangeColor)
    Q_CLASSINFO("Default.TickStyle", "tkStandard")
    Q_CLASSINFO("Default.AutoSize", "False")
    Q_PROPERTY(TTrackTickStyle TickStyle READ TickStyle WRITE SetTickStyle)
    Q_PROPERTY(bool TabStop READ TabStop WRITE SetTabStop)

public:
    // tkOwnerDraw: OnDrawTick decides for each tick whether its line is drawn.
    enum TTrackTickStyle { tkStandard, tkOwnerDraw };
    Q_ENUM(TTrackTickStyle)

    explicit TRKVideoTrackBar(vcl::TComponent* owner);

    QString SkinName() const { return skinName_; }
    void SetSkinName(const QString& name);
    int Min() const { return min_; }
    void SetMin(int v);
    int Max() const { return max_; }
    void SetMax(int v);
    int Position() const { return position_; }
    void SetPosition(int v);
    int CutStartPos() const { return cutStart_; }
    void SetCutStartPos(int v);
    int CutEndPos() const { return cutEnd_; }
    void SetCutEndPos(int v);
    bool CutRangeSlide() const { return cutRangeSlide_; }
    void SetCutRangeSlide(bool on);
    bool SlideVisible = true;
    bool ShowCuts = false;
    bool ShowTicks = false;
    TTrackTickStyle TickStyle() const { return tickStyle_; }
    void SetTickStyle(TTrackTickStyle style);
    vcl::TColor TickColor = vcl::clBtnShadow;
    vcl::TColor CutRangeColor = vcl::TColor(16711680);
    int TickStep() const { return tickStep_; }
    void SetTickStep(int step);
    bool TabStop() const { return focusPolicy() != Qt::NoFocus; }
    void SetTabStop(bool on) { setFocusPolicy(on ? Qt::TabFocus : Qt::NoFocus); }

    // Geometry: the rectangle of the thumb (part 1) or a marker (2, 3) at a
    // value, and the value at an x for the thumb or a marker.
    QRect PartRect(int partIndex, int value) const;
    int ThumbValueAt(int x) const;
    int MarkerValueAt(int partIndex, int x) const;
    // The values that get a tick: multiples of TickStep, spread so that
    // neighbouring ticks are at least a pixel apart.
    int EffectiveTickStep() const;

    TDrawTickEvent OnDrawTick;
    vcl::TNotifyEvent OnChanging, OnChange, OnTrackButtonDown, OnTrackButtonUp, OnCutButtonDown, OnCutButtonUp;
    TCutChangeEvent OnCutRangeChanging, OnCutRangeChange;

    QAccessible::Role AccessibleRole() const override { return QAccessible::Slider; }
    QString AccessibleText() const override { return Hint(); }
    QString AccessibleValue() const override { return QString::number(position_); }

protected:
    void Paint() override;
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void MouseMove(vcl::TShiftState shift, int x, int y) override;
    void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;

private:
    void ReadSkin();
    TSkinItemPart* Part(int index) const;
    void Reclamp() { SetPosition(position_); }
    void OnSkinChanged(vcl::Message& m);
    void OnMouseLeft(vcl::Message& m);
    void OnKeyDown(vcl::Message& m);
    // A move of the thumb by keys: a press, the move and a release.
    void StepThumbTo(int value);
    void PaintTicks(QPainter& p, TSkinItemPart* track);
    bool Over(int partIndex, int value, QPoint at) const;

    QString skinName_ = QStringLiteral("VideoTrackBar");
    TSkinItem* item_ = nullptr;
    int min_ = 0, max_ = 100, position_ = 0, cutStart_ = 0, cutEnd_ = 0, tickStep_ = 1;
    TTrackTickStyle tickStyle_ = tkStandard;
    bool cutRangeSlide_ = false;
    bool thumbHot_ = false, thumbDrag_ = false, startHot_ = false, startDrag_ = false, endHot_ = false,
         endDrag_ = false;
    int startAtDrag_ = 0, endAtDrag_ = 0;
};
