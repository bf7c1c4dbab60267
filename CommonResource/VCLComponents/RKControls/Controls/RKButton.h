// The skinned push button. TRKCustomButton is a QAbstractButton, so clicking follows the
// platform: a click is a press and a release inside the button, a press
// that leaves and comes back shows down again, Space presses and releasing
// it clicks, Alt with the caption's underlined letter clicks, and assistive
// tools see a push button named by its caption. On top of that the button
// draws the skin item of `SkinName` (a themed face without one), carries a
// glyph, and takes part in the window's dialog keys: Enter clicks the
// focused button, else the window's `Default` button; Esc clicks its
// `Cancel` button. A click hands `ModalResult` to the button's form.
// TRKButton is the control that form files place: it hosts a
// TRKCustomButton (see ButtonHost.h) and publishes its properties.
#pragma once
#include "ButtonContent.h"
#include "ButtonHost.h"
#include "ControlFade.h"
#include "ControlSkinPart.h"
#include "Forms.h"
#include "SkinEngine.h"
#include "XMLReader.h"

#include <QAbstractButton>
#include <QImage>

enum TRKButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

class TRKCustomButton : public QAbstractButton, private ISkinListener {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ text WRITE setText)
    Q_PROPERTY(QString SkinName READ SkinName WRITE SetSkinName)
    Q_PROPERTY(QString GlyphSkinName READ GlyphSkinName WRITE SetGlyphSkinName)
    Q_PROPERTY(bool Default READ Default WRITE SetDefault)
    Q_PROPERTY(bool Cancel READ Cancel WRITE SetCancel)
    Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult)
    Q_PROPERTY(int Margin READ Margin WRITE SetMargin)
    Q_PROPERTY(int Spacing READ Spacing WRITE SetSpacing)
    Q_PROPERTY(bool DownOffset READ DownOffset WRITE SetDownOffset)

public:
    explicit TRKCustomButton(QWidget* parent = nullptr);
    ~TRKCustomButton() override;

    QString SkinName() const { return skin_.GetSkinName(); }
    // The same name again reads nothing; another one re-reads the skin.
    void SetSkinName(const QString& name);
    // Always re-reads: the item's part `partId`.
    void SetSkinItem(const QString& itemName, int32_t partId);
    QString GlyphSkinName() const { return glyphSkin_.GetSkinName(); }
    void SetGlyphSkinName(const QString& name);
    TSkinItemPart* SkinPart() const { return skin_.Part; }
    // Reads the skin and the glyph skin again.
    void ReloadSkin()
    {
        ReadSkin();
        ReadGlyphSkin();
    }

    bool Default() const { return default_; }
    void SetDefault(bool on);
    bool Cancel() const { return cancel_; }
    void SetCancel(bool on) { cancel_ = on; }
    vcl::TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(vcl::TModalResult r) { modalResult_ = r; }

    // A glyph picture; an empty one removes it.
    void SetGlyph(const QImage& glyph);
    const QImage& Glyph() const { return glyph_; }
    void SetLayout(TRKButtonLayout l) { Change(layout_, int(l)); }
    TRKButtonLayout Layout() const { return TRKButtonLayout(layout_); }
    // taLeftJustify 0, taRightJustify 1, taCenter 2; taAlignTop 0,
    // taAlignBottom 1, taVerticalCenter 2.
    void SetAlignment(int a) { Change(alignment_, a); }
    int Alignment() const { return alignment_; }
    void SetVerticalAlignment(int a) { Change(verticalAlignment_, a); }
    int VerticalAlignment() const { return verticalAlignment_; }
    int Margin() const { return margin_; }
    void SetMargin(int m) { Change(margin_, m); }
    int Spacing() const { return spacing_; }
    void SetSpacing(int s) { Change(spacing_, s); }
    bool DownOffset() const { return downOffset_; }
    void SetDownOffset(bool on) { downOffset_ = on; update(); }

    bool Hot() const { return hot_; }
    // The hover fade (runs while the mouse comes or goes).
    ControlFade& Fade() { return fade_; }
    // How many times the skin was read (for checking that a name change
    // that changes nothing reads nothing).
    int SkinReads() const { return skinReads_; }

    // Caption and glyph corners for the current size (what painting uses).
    ButtonContent Place(const QFont& font) const;
    ButtonContent Place() const { return Place(font()); }

    QSize sizeHint() const override { return QSize(75, 25); }


protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void changeEvent(QEvent* e) override;
    void nextCheckState() override {}
    void SkinChanged(TRKSkinEngine* engine, uint8_t kind) override;

private:
    void ReadSkin();
    void ReadGlyphSkin();
    void Change(int& field, int v)
    {
        if (field != v) {
            field = v;
            update();
        }
    }
    void Clicked();
    void PaintLook(QPainter& p);

    TControlSkinPart skin_;
    TControlSkinPart glyphSkin_;
    QImage glyph_;
    int layout_ = blGlyphLeft;
    int alignment_ = 2;
    int verticalAlignment_ = 2;
    int margin_ = 4;
    int spacing_ = 4;
    bool downOffset_ = true;
    bool default_ = false;
    bool cancel_ = false;
    vcl::TModalResult modalResult_ = vcl::mrNone;
    bool hot_ = false;
    int skinReads_ = 0;
    ControlFade fade_;
};

class TRKButton : public vcl::TCustomControl, public formkit::IXmlCustomProperties {
    Q_OBJECT
    // The base's, published here.
    Q_PROPERTY(vcl::TPopupMenu* PopupMenu READ PopupMenu WRITE SetPopupMenu)
    Q_PROPERTY(bool Transparent READ ParentBackground WRITE SetParentBackground)
    Q_PROPERTY(QString SkinName READ SkinName WRITE SetSkinName)
    Q_PROPERTY(QString GlyphSkinName READ GlyphSkinName WRITE SetGlyphSkinName)
    Q_PROPERTY(bool Default READ Default WRITE SetDefault)
    Q_PROPERTY(bool Cancel READ Cancel WRITE SetCancel)
    Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult)
    Q_PROPERTY(int Margin READ Margin WRITE SetMargin)
    Q_PROPERTY(int Spacing READ Spacing WRITE SetSpacing)
    Q_PROPERTY(bool DownOffset READ DownOffset WRITE SetDownOffset)
    Q_PROPERTY(LayoutKind Layout READ Layout WRITE SetLayout)
    Q_PROPERTY(AlignmentKind Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(VerticalAlignmentKind VerticalAlignment READ VerticalAlignment WRITE SetVerticalAlignment)

public:
    // The enumerations as form files name them.
    enum LayoutKind { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
    Q_ENUM(LayoutKind)
    enum AlignmentKind { taLeftJustify, taRightJustify, taCenter };
    Q_ENUM(AlignmentKind)
    enum VerticalAlignmentKind { taAlignTop, taAlignBottom, taVerticalCenter };
    Q_ENUM(VerticalAlignmentKind)

    explicit TRKButton(vcl::TComponent* owner);
    // The hosted button: everything the control does not publish.
    TRKCustomButton* Button() const { return button_; }

    QString SkinName() const { return button_->SkinName(); }
    void SetSkinName(const QString& name) { button_->SetSkinName(name); }
    void SetSkinItem(const QString& itemName, int32_t partId) { button_->SetSkinItem(itemName, partId); }
    QString GlyphSkinName() const { return button_->GlyphSkinName(); }
    void SetGlyphSkinName(const QString& name) { button_->SetGlyphSkinName(name); }
    bool Default() const { return button_->Default(); }
    void SetDefault(bool on) { button_->SetDefault(on); }
    bool Cancel() const { return button_->Cancel(); }
    void SetCancel(bool on) { button_->SetCancel(on); }
    int ModalResult() const { return button_->ModalResult(); }
    void SetModalResult(int r) { button_->SetModalResult(r); }
    int Margin() const { return button_->Margin(); }
    void SetMargin(int m) { button_->SetMargin(m); }
    int Spacing() const { return button_->Spacing(); }
    void SetSpacing(int s) { button_->SetSpacing(s); }
    bool DownOffset() const { return button_->DownOffset(); }
    void SetDownOffset(bool on) { button_->SetDownOffset(on); }
    LayoutKind Layout() const { return LayoutKind(button_->Layout()); }
    void SetLayout(LayoutKind l) { button_->SetLayout(TRKButtonLayout(l)); }
    AlignmentKind Alignment() const { return AlignmentKind(button_->Alignment()); }
    void SetAlignment(AlignmentKind a) { button_->SetAlignment(a); }
    VerticalAlignmentKind VerticalAlignment() const { return VerticalAlignmentKind(button_->VerticalAlignment()); }
    void SetVerticalAlignment(VerticalAlignmentKind a) { button_->SetVerticalAlignment(a); }
    void SetGlyph(const QImage& glyph) { button_->SetGlyph(glyph); }
    // "Glyph.Data": the bytes of a picture file.
    void DefineProperties(formkit::TXmlFiler& filer) override
    {
        filer.DefineBinaryProperty("Glyph.Data", [this](const QByteArray& b) { SetGlyph(GlyphFromData(b)); });
    }

private:
    TRKCustomButton* button_;
};
