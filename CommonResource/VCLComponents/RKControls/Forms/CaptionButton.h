// One button of a self-drawn caption: the system-menu icon, minimise,
// maximise, restore, close or a custom button. It knows its window-relative
// rectangle, the hit-test code it answers, the system command it sends, its
// enabled, visible, hot and pressed state, its hint and the skin part it
// draws. The form hands it the non-client mouse messages.
#pragma once
#include "ControlSkinPart.h"
#include "Controls.h"

#include <QRect>
#include <QString>
#include <functional>

class TBaseForm;
class TSkinItem;

using TCaptionMouseEvent =
    std::function<void(QObject* sender, vcl::TMouseButton button, vcl::TShiftState shift, int x, int y)>;

class TCaptionButton {
public:
    explicit TCaptionButton(TBaseForm* form);
    ~TCaptionButton();
    TCaptionButton(const TCaptionButton&) = delete;
    TCaptionButton& operator=(const TCaptionButton&) = delete;

    QRect Bounds() const { return bounds_; }
    // Left, top, right, bottom; a right edge left of the left edge is a
    // width, a bottom edge above the top edge a height.
    void SetBounds(const RECT& r);
    void SetBoundsRect(const QRect& r) { bounds_ = r; Invalidate(); }
    int HitCode() const { return hitCode_; }
    void SetHitCode(int code) { hitCode_ = code; }
    UINT SystemCommand() const { return sysCommand_; }
    void SetSystemCommand(UINT cmd) { sysCommand_ = cmd; }

    bool Enabled() const { return enabled_; }
    bool Visible() const { return visible_; }
    bool Hot() const { return hot_; }
    bool Down() const { return down_; }
    void SetEnabled(bool v) { Change(enabled_, v); }
    void SetVisible(bool v) { Change(visible_, v); }
    void SetHot(bool v) { Change(hot_, v); }
    void SetDown(bool v) { Change(down_, v); }

    QString Hint() const { return hint_; }
    void SetHint(const QString& h) { hint_ = h; }
    QString SkinName() const { return skinPart_.GetSkinName(); }
    void SetSkinName(const QString& name);
    bool HasOwnSkin() const { return !skinPart_.ItemName.isEmpty(); }
    TSkinItemPart* Part() const { return skinPart_.Part; }

    // The skin: part id of the form's item (ignored with an own skin name).
    void TakePart(TSkinItem* item, int32_t id);
    void ApplyPart(TSkinItemPart* part);
    void UpdateSkin();
    // The part's position resolved in the window rectangle; the bounds when
    // there is no part.
    QRect PartRect(const QRect& window) const;

    // Non-client messages: each answers whether the button took it.
    bool HitTest(POINT screen) const;
    bool NCHitTest(vcl::Message& m);
    bool NCPress(vcl::Message& m);
    bool NCRelease(vcl::Message& m);
    bool NCMove(vcl::Message& m);
    void NCLeave() { SetHot(false); }
    // The hint for a point in the form's client coordinates: text and the
    // button's rectangle in client coordinates; false when it has none.
    bool HintAt(POINT client, QString& text, QRect& rect) const;

    void Paint(vcl::TCanvas& canvas) { Draw(canvas, bounds_); }
    void Draw(vcl::TCanvas& canvas, const QRect& r);
    void Click();
    void Assign(const TCaptionButton& src);

    vcl::TNotifyEvent OnClick;
    TCaptionMouseEvent OnMouseDown;
    TCaptionMouseEvent OnMouseUp;

private:
    void Change(bool& field, bool v);
    void Invalidate();
    bool Over(LPARAM at) const;

    QRect bounds_{0, 0, 20, 20};
    TBaseForm* form_;
    bool hot_ = false;
    bool down_ = false;
    UINT sysCommand_ = 0;
    int hitCode_ = HTOBJECT;
    bool enabled_ = true;
    bool visible_ = true;
    TControlSkinPart skinPart_;
    QString hint_;
};
