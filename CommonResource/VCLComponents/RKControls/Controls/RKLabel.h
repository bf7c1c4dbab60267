// The text label of the forms: a caption in the control's font, optionally
// a hyperlink (coloured, underlined while the mouse covers it, opening its
// link when clicked) and optionally followed by a second clickable text,
// the trail label. A label with an empty hint shows its caption as hint.
#pragma once
#include "AccessibleControl.h"
#include "Controls.h"
#include "SkinColors.h"

#include <QPointer>

class QShortcut;

enum THyperLinkUnderlineType { hlNever, hlAlways, hlCover };
enum TEllipsisPosition { epNone, epPathEllipsis, epEndEllipsis, epWordEllipsis };
enum TTextLayout { tlTop, tlCenter, tlBottom };

class TRKLabel : public vcl::TGraphicControl, public IAccessibleControl {
    Q_OBJECT
    // The base's, published here.
    Q_PROPERTY(vcl::TPopupMenu* PopupMenu READ PopupMenu WRITE SetPopupMenu)
    Q_PROPERTY(bool IsHyperLink READ IsHyperLink WRITE SetIsHyperLink)
    Q_PROPERTY(QString HyperLink READ HyperLink WRITE SetHyperLink)
    Q_PROPERTY(QString TrailLabel READ TrailLabel WRITE SetTrailLabel)
    Q_PROPERTY(int TrailSpacing READ TrailSpacing WRITE SetTrailSpacing)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(bool ShowAccelChar READ ShowAccelChar WRITE SetShowAccelChar)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_PROPERTY(int ActiveFontColor READ ActiveFontColor WRITE SetActiveFontColor)
    Q_PROPERTY(int InactiveFontColor READ InactiveFontColor WRITE SetInactiveFontColor)
    Q_PROPERTY(UnderLine UnderLineType READ GetUnderLine WRITE SetUnderLine)
    Q_PROPERTY(AlignmentKind Alignment READ GetAlignment WRITE SetAlignmentKind)
    Q_PROPERTY(TextLayout Layout READ GetLayout WRITE SetLayoutKind)
    Q_PROPERTY(Ellipsis EllipsisPosition READ GetEllipsis WRITE SetEllipsis)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(QObject* FocusControl READ FocusControlObject WRITE SetFocusControlObject)
    Q_PROPERTY(bool TabStop READ TabStop WRITE SetTabStop)

public:
    // The enumerations as form files name them.
    enum UnderLine { hlNever = ::hlNever, hlAlways = ::hlAlways, hlCover = ::hlCover };
    Q_ENUM(UnderLine)
    enum AlignmentKind { taLeftJustify, taRightJustify, taCenter };
    Q_ENUM(AlignmentKind)
    enum TextLayout { tlTop = ::tlTop, tlCenter = ::tlCenter, tlBottom = ::tlBottom };
    Q_ENUM(TextLayout)
    enum Ellipsis { epNone = ::epNone, epPathEllipsis = ::epPathEllipsis, epEndEllipsis = ::epEndEllipsis,
                    epWordEllipsis = ::epWordEllipsis };
    Q_ENUM(Ellipsis)

    explicit TRKLabel(vcl::TComponent* owner);

    bool IsHyperLink() const { return isHyperLink_; }
    void SetIsHyperLink(bool on);
    QString HyperLink() const { return hyperLink_; }
    void SetHyperLink(const QString& link) { hyperLink_ = link; }
    THyperLinkUnderlineType UnderLineType() const { return underline_; }
    void SetUnderLineType(THyperLinkUnderlineType t);
    TColor ActiveFontColor() const { return activeColor_; }
    void SetActiveFontColor(TColor c);
    TColor InactiveFontColor() const { return inactiveColor_; }
    void SetInactiveFontColor(TColor c);
    QString TrailLabel() const { return trail_; }
    void SetTrailLabel(const QString& text);
    int TrailSpacing() const { return trailSpacing_; }
    void SetTrailSpacing(int px);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool on);
    bool ShowAccelChar() const { return showAccel_; }
    void SetShowAccelChar(bool on);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool on);
    // taLeftJustify 0, taRightJustify 1, taCenter 2.
    void SetAlignment(int a);
    void SetLayout(TTextLayout l);
    void SetEllipsisPosition(TEllipsisPosition e);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool on);
    // The control Alt with the caption's accelerator focuses (while
    // ShowAccelChar shows it and the label is enabled).
    vcl::TWinControl* FocusControl() const { return focusControl_; }
    void SetFocusControl(vcl::TWinControl* control);
    // The same for the form files (a control named there).
    QObject* FocusControlObject() const { return focusControl_; }
    void SetFocusControlObject(QObject* control);

    // On the form's tab chain (off by default: a label takes no focus, and a
    // click never gives it one). Focused, it shows the focus frame and Enter
    // is a click on it.
    bool TabStop() const { return focusPolicy() != Qt::NoFocus; }
    void SetTabStop(bool on);

    bool MouseInside() const { return mouseIn_; }
    bool MouseOverTrail() const { return overTrail_; }
    // The size the caption and trail label need (what AutoSize takes).
    QSize Measure();

    vcl::TNotifyEvent OnTrailLabelClick;

    QAccessible::Role AccessibleRole() const override
    {
        return isHyperLink_ ? QAccessible::Link : QAccessible::StaticText;
    }
    QString AccessibleText() const override;

protected:
    void Paint() override;
    void Click() override;
    void MouseMove(vcl::TShiftState shift, int x, int y) override;

private:
    void Changed();
    void AdjustBounds();
    // Draws (or, with measureOnly, measures) into r; answers the rectangle used.
    QRect DrawText(QPainter& p, QRect r, bool measureOnly);
    QFont LinkFont(bool active, QColor& color) const;
    int TextFlags() const;
    void OnEnter(vcl::Message& m);
    void OnLeave(vcl::Message& m);
    void OnHintShow(vcl::Message& m);
    void OnEnabledChanged(vcl::Message& m);
    void OnTextChanged(vcl::Message& m);
    void OnKeyDown(vcl::Message& m);
    void OnFocusChanged(vcl::Message& m);
    // The Alt shortcut of the caption's accelerator, made again on a change.
    void UpdateAccelerator();
    void FocusTheControl();

    UnderLine GetUnderLine() const { return UnderLine(underline_); }
    void SetUnderLine(UnderLine u) { SetUnderLineType(THyperLinkUnderlineType(u)); }
    AlignmentKind GetAlignment() const { return AlignmentKind(alignment_); }
    void SetAlignmentKind(AlignmentKind a) { SetAlignment(int(a)); }
    TextLayout GetLayout() const { return TextLayout(layout_); }
    void SetLayoutKind(TextLayout l) { SetLayout(::TTextLayout(l)); }
    Ellipsis GetEllipsis() const { return Ellipsis(ellipsis_); }
    void SetEllipsis(Ellipsis e) { SetEllipsisPosition(TEllipsisPosition(e)); }

    bool isHyperLink_ = false;
    QString hyperLink_;
    THyperLinkUnderlineType underline_ = ::hlCover;
    TColor activeColor_ = 204;
    TColor inactiveColor_ = 10027008;
    QString trail_;
    int trailSpacing_ = 10;
    QSize trailSize_;
    bool autoSize_ = true;
    bool showAccel_ = false;
    bool wordWrap_ = false;
    int alignment_ = 0;
    TTextLayout layout_ = ::tlTop;
    TEllipsisPosition ellipsis_ = ::epNone;
    bool transparent_ = false;
    bool mouseIn_ = false;
    bool overTrail_ = false;
    QPointer<vcl::TWinControl> focusControl_;
    QShortcut* accelerator_ = nullptr;
};
