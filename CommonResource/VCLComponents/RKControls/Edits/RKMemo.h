// The skinned multi-line memo: a QPlainTextEdit does the text work; its
// scroll bars are the skinned ones ("ScrollBar", "SizeGrid") beside the
// text, driving the field's own scrolling; the control draws the border
// around it, flat in `BorderColor` when `Ctl3D` is
// off, else the skinned edit frame (item "Edit"), or sunken lines without it.
#pragma once
#include "Controls.h"
#include "NCScrollBar.h"
#include "RKEdit.h"

#include <QPlainTextEdit>
#include <QStringList>

#include <memory>

class TRKCustomMemo : public vcl::TCustomControl {
    Q_OBJECT

public:
    enum TBorderStyle { bsNone, bsSingle };
    Q_ENUM(TBorderStyle)
    enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
    Q_ENUM(TScrollStyle)
    enum TAlignment { taLeftJustify, taRightJustify, taCenter };
    Q_ENUM(TAlignment)

    explicit TRKCustomMemo(vcl::TComponent* owner);
    ~TRKCustomMemo() override;

    QPlainTextEdit* Field() const { return field_; }

    QString Text() const { return field_->toPlainText(); }
    void SetText(const QString& text);
    QStringList Lines() const;
    void SetLines(const QStringList& lines);
    void Clear() { field_->clear(); }

    vcl::TColor BorderColor() const { return borderColor_; }
    void SetBorderColor(vcl::TColor c);
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle s);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool on);
    bool ReadOnly() const { return field_->isReadOnly(); }
    void SetReadOnly(bool on) { field_->setReadOnly(on); }
    bool WantReturns() const { return wantReturns_; }
    void SetWantReturns(bool on) { wantReturns_ = on; }
    bool WantTabs() const { return !field_->tabChangesFocus(); }
    void SetWantTabs(bool on) { field_->setTabChangesFocus(!on); }
    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle s);
    // Each line against the left or right edge of the text area, or centred.
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);
    // 0: no limit.
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int n);

    int FrameWidth() const;
    formkit::TNCScrollBar* ScrollBar() const { return scrollBar_.get(); }
    // Copies the other scroll bar's settings into the memo's own.
    void SetScrollBar(formkit::TNCScrollBar* other);
    // WM_PRINT: the memo as it shows (frame, text, skinned bars) into the
    // canvas of wParam.
    void Print(vcl::Message& m);
    // The text lies in the client area; the scroll bars beside it.
    RECT ClientRect() const override;
    POINT ClientOffset() const override { return POINT{FrameWidth(), FrameWidth()}; }
    void SetBounds(int left, int top, int width, int height) override;
    QRect FieldRect() const;

    vcl::TNotifyEvent OnChange;

protected:
    void Paint() override;
    void Resize() override;

private:
    void ApplyLooks();
    void Limit();
    void Relayout();
    void PaintBorder(QPainter& p);
    // The skinned bars' messages scroll the field.
    void OnScroll(vcl::Message& m);
    void OnEraseBkgnd(vcl::Message& m);
    void OnLooksChanged(vcl::Message& m);

    QPlainTextEdit* field_;
    vcl::TColor borderColor_ = vcl::clWindowFrame;
    TBorderStyle borderStyle_ = bsSingle;
    bool wordWrap_ = true;
    bool wantReturns_ = true;
    TScrollStyle scrollBars_ = ssNone;
    TAlignment alignment_ = taLeftJustify;
    int maxLength_ = 0;
    bool limiting_ = false;
    QString toldText_;  // the text OnChange last heard of
    std::unique_ptr<formkit::TNCScrollBar> scrollBar_;
};

class TRKMemo : public TRKCustomMemo {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(QStringList Lines READ Lines WRITE SetLines)
    Q_PROPERTY(int BorderColor READ BorderColor WRITE SetBorderColor)
    Q_PROPERTY(bool Ctl3D READ Ctl3D WRITE SetCtl3D)
    Q_CLASSINFO("Default.Alignment", "taLeftJustify")
    Q_CLASSINFO("Default.ScrollBars", "ssNone")
    Q_CLASSINFO("Default.BorderStyle", "bsSingle")
    Q_PROPERTY(TAlignment Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(TScrollStyle ScrollBars READ ScrollBars WRITE SetScrollBars)
    Q_PROPERTY(TBorderStyle BorderStyle READ BorderStyle WRITE SetBorderStyle)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool WantReturns READ WantReturns WRITE SetWantReturns)
    Q_PROPERTY(bool WantTabs READ WantTabs WRITE SetWantTabs)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE SetMaxLength)
    Q_PROPERTY(formkit::TNCScrollBar* ScrollBar READ ScrollBar WRITE SetScrollBar)

public:
    explicit TRKMemo(vcl::TComponent* owner) : TRKCustomMemo(owner)
    {
        vcl::PublishEvent(this, "OnChange", &OnChange);
    }
};
