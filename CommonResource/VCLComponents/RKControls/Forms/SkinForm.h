// The base class of the program's windows: a TBaseForm whose frame,
// caption, caption buttons, window shape and client band come from a skin
// item of the global engine (part 0 the frame, 1 the caption text, 2 to 6
// the caption buttons, named parts from 7 on the form's own controls). It
// repaints when the skin changes.
#pragma once
#include "BaseForm.h"
#include "SkinEngine.h"

enum TControlShapeType { fstNormal, fstRect, fstRoundRect, fstEllipse, fstAuto };

class TSkinForm;

// The window region's shape.
class TSkinFormShape {
public:
    explicit TSkinFormShape(TSkinForm* form) : form_(form) {}
    int Value1() const { return value1_; }
    int Value2() const { return value2_; }
    TControlShapeType ShapeType() const { return type_; }
    // A changed value re-makes the form's region.
    void SetValue1(int v);
    void SetValue2(int v);
    void SetShapeType(TControlShapeType t);
    void Assign(const TSkinFormShape& src);
    void Assign(const TSkinControlShape& src);
    // The region of a width by height window (one pixel larger each way for
    // the geometric shapes); empty for none.
    vcl::TRegion CreateRegion(TSkinItemState* state, int width, int height) const;

private:
    void Changed();
    TSkinForm* form_;
    int value1_ = 0;
    int value2_ = 0;
    TControlShapeType type_ = fstNormal;
};

// A skinned band inside the client area.
class TExtendFrame {
public:
    explicit TExtendFrame(TSkinForm* form) : form_(form) {}
    int Left() const { return left_; }
    int Top() const { return top_; }
    int Right() const { return right_; }
    int Bottom() const { return bottom_; }
    void SetLeft(int v) { Set(left_, v); }
    void SetTop(int v) { Set(top_, v); }
    void SetRight(int v) { Set(right_, v); }
    void SetBottom(int v) { Set(bottom_, v); }
    void Reset();
    void Assign(const TExtendFrame& src);
    void Assign(const TBorderMargins& src);
    bool IsZero() const { return !left_ && !top_ && !right_ && !bottom_; }
    bool AnyIs(int v) const { return left_ == v || top_ == v || right_ == v || bottom_ == v; }

private:
    void Set(int& field, int v);
    TSkinForm* form_;
    int left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
};

class TSkinForm : public TBaseForm, public ISkinListener {
    Q_OBJECT
    // While a stored state is read, the client size is recorded and applied
    // after the layout was scaled from the stored pixels per inch.
    Q_PROPERTY(int ClientWidth READ ClientWidth WRITE SetStoredClientWidth)
    Q_PROPERTY(int ClientHeight READ ClientHeight WRITE SetStoredClientHeight)
    Q_PROPERTY(int PixelsPerInch READ PixelsPerInch WRITE SetPixelsPerInch)
    Q_PROPERTY(bool TaskIcon READ TaskIcon WRITE SetTaskIcon)
public:
    explicit TSkinForm(vcl::TComponent* owner = nullptr);
    ~TSkinForm() override;

    QString SkinName() const { return skinName_; }
    void SetSkinName(const QString& name);
    TSkinItem* SkinItem() const { return item_; }
    TSkinFormShape& FormShape() { return shape_; }
    TExtendFrame& ExtendFrame() { return extendFrame_; }
    bool FullSkin() const;
    void SetFullSkin(bool on);
    bool HasClientFrame() const;
    // The client rectangle shrunk by the extend frame (window or client
    // coordinates); empty when there is none.
    QRect ClientFrameRect(bool inWindow) const;

    void SetSkinActive(bool on);
    bool ApplySkinItemByName(const QString& name, bool allowMissing);
    void ApplySkinItem(TSkinItem* item);
    void ApplyChildParts(TSkinItem* item, int firstId);

    void LoadSkin() override;
    vcl::TRegion CreateFormRegion() override;
    void PaintNCContents(vcl::TCanvas& canvas) override;
    virtual void PaintFrame(vcl::TCanvas& canvas);

    vcl::TNotifyEvent OnLoadSkin;

    // Reads the stored state and scales what was stored at PixelsPerInch to
    // the screen's pixels per inch: child controls and the client size.
    void ReadState(vcl::TReader& reader) override;
    // After reading: the skin item of the name the form was read under.
    void Loaded() override;
    // The name the form's own skin item has: the name the form file gave
    // (a second instance "MainForm_1" looks like "MainForm"), else Name.
    QString SkinLookupName() const;
    int PixelsPerInch() const { return pixelsPerInch_; }
    void SetPixelsPerInch(int ppi) { pixelsPerInch_ = ppi; }
    void SetStoredClientWidth(int w);
    void SetStoredClientHeight(int h);

    void SkinChanged(TRKSkinEngine* engine, uint8_t kind) override;

protected:
    // The client band continues the frame's picture.
    void Paint() override;

private:
    bool PaintsClientFrame() const;
    void EraseBackground(vcl::Message& m);
    void SkinChangedMessage(vcl::Message& m);
    void PaintCaption(vcl::TCanvas& canvas);
    // The state of a part for the caption's activity.
    TSkinItemState* ActiveState(int partId) const;

    TSkinItem* item_ = nullptr;
    QString skinName_ = QStringLiteral("SkinForm");
    bool fullSkin_ = false;
    TSkinFormShape shape_{this};
    TExtendFrame extendFrame_{this};
    bool reading_ = false;
    int pendingClientWidth_ = 0;
    int pendingClientHeight_ = 0;
    int pixelsPerInch_ = 0;
};
