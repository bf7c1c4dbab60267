// A button drawn wholly from the skin (a face part and a glyph part, an
// optional caption) that takes the keyboard focus only by Tab, and only
// where its form asks for it (TabStop); focused it shows the focus frame
// and Space or Enter clicks it. Like a tool
// button it can latch down: `Exclusive` buttons sharing a `GroupIndex`
// under one parent act as a radio group (clicking one latches it and
// releases the others, clicking the latched one keeps it down); an
// exclusive button without a group toggles. A click is a press and a
// release on the button, where the row just below it still counts as on
// it. A window whose OK or Cancel is such a button marks it `Default` or
// `Cancel` for the window's dialog keys, as a push button is marked (see
// DialogKeys.h). TRKSkinButton is the control that form files place: it hosts a
// TRKCustomSkinButton (see ButtonHost.h) and publishes its properties.
#pragma once
#include "ButtonContent.h"
#include "ButtonHost.h"
#include "ControlFade.h"
#include "ControlSkinPart.h"
#include "SkinEngine.h"
#include "XMLReader.h"

#include <QAbstractButton>

class TRKCustomSkinButton : public QAbstractButton, private ISkinListener {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ text WRITE setText)
    Q_PROPERTY(QString SkinName READ SkinName WRITE SetSkinName)
    Q_PROPERTY(QString GlyphSkinName READ GlyphSkinName WRITE SetGlyphSkinName)
    Q_PROPERTY(bool Down READ Down WRITE SetDown)
    Q_PROPERTY(bool Exclusive READ Exclusive WRITE SetExclusive)
    Q_PROPERTY(bool AllowAllUp READ AllowAllUp WRITE SetAllowAllUp)
    Q_PROPERTY(int GroupIndex READ GroupIndex WRITE SetGroupIndex)
    Q_PROPERTY(bool Default READ Default WRITE SetDefault)
    Q_PROPERTY(bool Cancel READ Cancel WRITE SetCancel)

public:
    explicit TRKCustomSkinButton(QWidget* parent = nullptr);
    ~TRKCustomSkinButton() override;

    QString SkinName() const { return face_.GetSkinName(); }
    void SetSkinName(const QString& name);
    QString GlyphSkinName() const { return glyphSkin_.GetSkinName(); }
    void SetGlyphSkinName(const QString& name);
    // Switches the glyph to another item and part (a play button becoming
    // a pause button) and repaints.
    void SetSkinItem(const QString& itemName, int32_t partId);
    // Reads the face and glyph skins again.
    void ReloadSkin()
    {
        ReadFace();
        ReadGlyph();
    }

    // Latched down.
    bool Down() const { return latched_; }
    void SetDown(bool on);
    bool Exclusive() const { return exclusive_; }
    void SetExclusive(bool on) { exclusive_ = on; }
    bool AllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool on);
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int index);
    // Enter (Esc) anywhere in the window clicks it.
    bool Default() const { return default_; }
    void SetDefault(bool on) { default_ = on; }
    bool Cancel() const { return cancel_; }
    void SetCancel(bool on) { cancel_ = on; }

    void SetGlyph(const QImage& glyph);
    const QImage& Glyph() const { return glyph_; }
    void SetThemedFrame(bool on);
    bool ThemedFrame() const { return themedFrame_; }
    void SetWordWrap(bool on);
    bool WordWrap() const { return wordWrap_; }
    void SetDownOffset(int px);
    int DownOffset() const { return downOffset_; }
    void SetMargin(int px);
    int Margin() const { return margin_; }
    void SetSpacing(int px);
    int Spacing() const { return spacing_; }
    void SetLayout(int layout);
    int Layout() const { return layout_; }
    // Where the caption and glyph sit: left, right or centre; top, bottom
    // or centre (ButtonContentStyle).
    void SetAlignment(int alignment);
    int Alignment() const { return alignment_; }
    void SetVerticalAlignment(int alignment);
    int VerticalAlignment() const { return verticalAlignment_; }
    // Off: the button fills itself with its control's colour under the
    // face. Reading the face sets it again: off only for a face that
    // stretches over the whole button and is not transparent.
    void SetTransparent(bool on);
    bool Transparent() const { return transparent_; }
    // Follows the glyph part's fill mode ("none" off, "stretch" on); the
    // glyph is drawn at its own size either way.
    void SetStretch(bool on) { stretch_ = on; }
    bool Stretch() const { return stretch_; }

    bool Hot() const { return hot_; }
    ControlFade& Fade() { return fade_; }
    // Shown down: held by the mouse inside or latched.
    bool ShownDown() const { return isDown() || latched_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void changeEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool hitButton(const QPoint& pos) const override;
    void keyPressEvent(QKeyEvent* e) override;
    void nextCheckState() override {}

private:
    void SkinChanged(TRKSkinEngine* engine, uint8_t kind) override;
    void ReadFace();
    void ReadGlyph();
    void Clicked();
    // Tells the other buttons of the group under the same parent.
    void AnnounceToGroup();
    void GroupButtonPressed(TRKCustomSkinButton* sender);

    TControlSkinPart face_;
    TControlSkinPart glyphSkin_;
    QImage glyph_;
    bool faceStretch_ = false;
    bool latched_ = false;
    bool exclusive_ = false;
    bool allowAllUp_ = false;
    int groupIndex_ = 0;
    bool default_ = false;
    bool cancel_ = false;
    bool themedFrame_ = false;
    bool wordWrap_ = false;
    int downOffset_ = 1;
    int margin_ = 4;
    int spacing_ = 4;
    int layout_ = 0;
    int alignment_ = 2;
    int verticalAlignment_ = 2;
    bool transparent_ = true;
    bool stretch_ = true;
    bool hot_ = false;
    bool dragging_ = false;
    ControlFade fade_;
    void PaintLook(QPainter& p);
};

class TRKSkinButton : public vcl::TGraphicControl, public formkit::IXmlCustomProperties {
    Q_OBJECT
    // The base's, published here.
    Q_PROPERTY(vcl::TPopupMenu* PopupMenu READ PopupMenu WRITE SetPopupMenu)
    Q_PROPERTY(bool ThemedFrame READ ThemedFrame WRITE SetThemedFrame)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_PROPERTY(LayoutKind Layout READ Layout WRITE SetLayout)
    Q_CLASSINFO("Default.Alignment", "taCenter")
    Q_CLASSINFO("Default.VerticalAlignment", "taVerticalCenter")
    Q_CLASSINFO("Default.Transparent", "True")
    Q_CLASSINFO("Default.Stretch", "True")
    Q_PROPERTY(AlignmentKind Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(VerticalAlignmentKind VerticalAlignment READ VerticalAlignment WRITE SetVerticalAlignment)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(bool Stretch READ Stretch WRITE SetStretch)
    Q_PROPERTY(QString SkinName READ SkinName WRITE SetSkinName)
    Q_PROPERTY(QString GlyphSkinName READ GlyphSkinName WRITE SetGlyphSkinName)
    Q_PROPERTY(bool Down READ Down WRITE SetDown)
    Q_PROPERTY(bool Exclusive READ Exclusive WRITE SetExclusive)
    Q_PROPERTY(bool AllowAllUp READ AllowAllUp WRITE SetAllowAllUp)
    Q_PROPERTY(int GroupIndex READ GroupIndex WRITE SetGroupIndex)
    Q_PROPERTY(int DownOffset READ DownOffset WRITE SetDownOffset)
    Q_PROPERTY(int Margin READ Margin WRITE SetMargin)
    Q_PROPERTY(int Spacing READ Spacing WRITE SetSpacing)
    Q_PROPERTY(bool TabStop READ TabStop WRITE SetTabStop)
    Q_PROPERTY(bool Default READ Default WRITE SetDefault)
    Q_PROPERTY(bool Cancel READ Cancel WRITE SetCancel)

public:
    enum LayoutKind { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
    Q_ENUM(LayoutKind)
    enum AlignmentKind { taLeftJustify, taRightJustify, taCenter };
    Q_ENUM(AlignmentKind)
    enum VerticalAlignmentKind { taAlignTop, taAlignBottom, taVerticalCenter };
    Q_ENUM(VerticalAlignmentKind)

    explicit TRKSkinButton(vcl::TComponent* owner);
    // The hosted button: everything the control does not publish.
    TRKCustomSkinButton* Button() const { return button_; }

    QString SkinName() const { return button_->SkinName(); }
    void SetSkinName(const QString& name) { button_->SetSkinName(name); }
    QString GlyphSkinName() const { return button_->GlyphSkinName(); }
    void SetGlyphSkinName(const QString& name) { button_->SetGlyphSkinName(name); }
    void SetSkinItem(const QString& itemName, int32_t partId) { button_->SetSkinItem(itemName, partId); }
    bool Down() const { return button_->Down(); }
    void SetDown(bool on) { button_->SetDown(on); }
    bool Exclusive() const { return button_->Exclusive(); }
    void SetExclusive(bool on) { button_->SetExclusive(on); }
    bool AllowAllUp() const { return button_->AllowAllUp(); }
    void SetAllowAllUp(bool on) { button_->SetAllowAllUp(on); }
    int GroupIndex() const { return button_->GroupIndex(); }
    void SetGroupIndex(int index) { button_->SetGroupIndex(index); }
    bool Default() const { return button_->Default(); }
    void SetDefault(bool on) { button_->SetDefault(on); }
    bool Cancel() const { return button_->Cancel(); }
    void SetCancel(bool on) { button_->SetCancel(on); }
    int DownOffset() const { return button_->DownOffset(); }
    void SetDownOffset(int px) { button_->SetDownOffset(px); }
    int Margin() const { return button_->Margin(); }
    void SetMargin(int px) { button_->SetMargin(px); }
    int Spacing() const { return button_->Spacing(); }
    void SetSpacing(int px) { button_->SetSpacing(px); }
    bool ThemedFrame() const { return button_->ThemedFrame(); }
    void SetThemedFrame(bool on) { button_->SetThemedFrame(on); }
    bool WordWrap() const { return button_->WordWrap(); }
    void SetWordWrap(bool on) { button_->SetWordWrap(on); }
    LayoutKind Layout() const { return LayoutKind(button_->Layout()); }
    void SetLayout(LayoutKind l) { button_->SetLayout(int(l)); }
    AlignmentKind Alignment() const { return AlignmentKind(button_->Alignment()); }
    void SetAlignment(AlignmentKind a) { button_->SetAlignment(int(a)); }
    VerticalAlignmentKind VerticalAlignment() const { return VerticalAlignmentKind(button_->VerticalAlignment()); }
    void SetVerticalAlignment(VerticalAlignmentKind a) { button_->SetVerticalAlignment(int(a)); }
    bool Transparent() const { return button_->Transparent(); }
    void SetTransparent(bool on) { button_->SetTransparent(on); }
    bool Stretch() const { return button_->Stretch(); }
    void SetStretch(bool on) { button_->SetStretch(on); }
    void SetGlyph(const QImage& glyph) { button_->SetGlyph(glyph); }
    // On the form's tab chain (off by default: a click never takes the focus).
    bool TabStop() const { return button_->focusPolicy() != Qt::NoFocus; }
    void SetTabStop(bool on) { button_->setFocusPolicy(on ? Qt::TabFocus : Qt::NoFocus); }
    // "Glyph.Data": the bytes of a picture file.
    void DefineProperties(formkit::TXmlFiler& filer) override
    {
        filer.DefineBinaryProperty("Glyph.Data", [this](const QByteArray& b) { SetGlyph(GlyphFromData(b)); });
    }

private:
    TRKCustomSkinButton* button_;
};
