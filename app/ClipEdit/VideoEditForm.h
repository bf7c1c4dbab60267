// The clip edit dialog: one source item played in two player views, the
// original picture with its crop frame and the edited picture with the
// watermark frame, and the pages that change the item's settings (crop and
// zoom, picture effects, trim, watermark, subtitle). Every change shows at
// once in the edit preview; only OK writes the item, except the mute
// buttons, which write the item's mute flag at once.
#pragma once
#include "DataProcessLib.h"
#include "MediaFont.h"
#include "EditTexts.h"
#include "MediaPlayerView.h"
#include "RKTrackBar.h"
#include "SkinForm.h"

#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

class TMediaTask;
class TDibImage;
class TRKButton;
class TRKButtonEdit;
class TRKCheckBox;
class TRKComboBox;
class TRKLabel;
class TRKMaskEdit;
class TRKPageControl;
class TRKRadioButton;
class TRKSkinButton;
class TRKSpinEdit;
class TRKTabSheet;
class TRKVideoTrackBar;
class QWidget;

// Bits of ShowClipEditDialog's answer.
constexpr uint32_t kClipEditOk = 1u << 16;
constexpr uint32_t kClipEditEffectsToAll = 1u << 8;
constexpr uint32_t kClipEditWatermarkToAll = 1u << 0;

// Runs the dialog modally over owner (centred on it) for the item and frees
// it; the item is written back only on OK. discAspect is the shape of the
// disc's picture, 4:3 or 16:9 (0, 0: the clip's own): the edit preview shows
// the clip in it as its zoom mode places it.
uint32_t ShowClipEditDialog(vcl::TCustomForm* owner, TMediaTask* item, SIZE discAspect = {});

// Font choices of the dialog (the watermark text's, the subtitle's): a
// function the tests and the program may replace; true when a font was
// chosen.
using TFontChooser = std::function<bool(QWidget* parent, TMediaFont& font)>;
// Picture file choice for the watermark; true when a file was chosen.
using TFileChooser = std::function<bool(QWidget* parent, std::u16string& fileName)>;
// The platform's font dialog (no fonts for vertical writing) and picture
// open dialog.
bool ChooseFontByDialog(QWidget* parent, TMediaFont& font);
bool ChoosePictureByDialog(QWidget* parent, std::u16string& fileName);

class TVideoEditForm : public TSkinForm {
    Q_OBJECT
public:
    TVideoEditForm(vcl::TComponent* owner, TMediaTask* item);
    ~TVideoEditForm() override;

    TMediaTask* Item() const { return item_; }
    TMediaPlayer* Player() const { return player_.get(); }
    TVideoMediaProcessor* Processor() const { return processor_.get(); }
    double TrimStart() const { return trimStart_; }
    double TrimEnd() const { return trimEnd_; }
    int FlipBits() const { return flipBits_; }
    bool SectionPlaying() const { return sectionPlay_; }
    bool EffectsToAll() const { return effectsToAll_; }
    bool WatermarkToAll() const { return watermarkToAll_; }
    // The disc picture's shape for the edit preview (before it plays).
    void SetDiscAspect(SIZE aspect) { discAspect_ = aspect; }

    // The crop rectangle of the spins, kept on the picture.
    RECT GetCropRect();
    void SetCropSpins(const RECT& rect);
    void SetCutStart(double seconds);
    void SetCutEnd(double seconds);

    bool IsTextWatermark() const;
    void SetWatermarkPos(int x, int y);
    void SetWatermarkSize(int w, int h);
    void SetWatermarkTransparency(int t);
    POINT WatermarkPos() const;
    SIZE WatermarkSize() const;
    int WatermarkTransparency() const;
    // Null while the watermark is off or has nothing to show.
    TDibImage* GetWatermarkPicture();
    void RefreshWatermark(bool dropPicture);
    // The position maxima of the watermark page for a mark of the given size.
    POINT WatermarkPosLimits() const;
    // The style the subtitle would be drawn with (zeroed while it is off).
    void FillSubtitleStyle(SubtitleStyle& style);

    TFontChooser ChooseFont;
    TFileChooser ChoosePicture;

    // The dialog's controls, found in the form file by name.
    TMediaPlayerView *PlayWindow = nullptr, *OutputWindow = nullptr;
    TRKLabel *lblPreview1 = nullptr, *lblPreview2 = nullptr;
    TRKVideoTrackBar* vtbPlayer = nullptr;
    TRKSkinButton *btnPlay = nullptr, *btnNextFrame = nullptr, *btnPlaySect = nullptr, *btnCutStart = nullptr,
                  *btnCutEnd = nullptr, *btnHorzFlip = nullptr, *btnVertFlip = nullptr, *btnProgInfo = nullptr,
                  *btnVolume = nullptr, *btnNVolume = nullptr;
    TRKButton* btnResetCut = nullptr;
    TRKVideoTrackBar* tbVolume = nullptr;
    TRKPageControl* PgControl = nullptr;
    TRKTabSheet *TabCrop = nullptr, *TabEffect = nullptr, *TabTrim = nullptr, *TabWatermark = nullptr,
                *TabSubtitle = nullptr;
    TRKComboBox *cbZoom = nullptr, *cbEffect = nullptr, *cbInterlacing = nullptr, *cbSubTitle = nullptr;
    TRKSpinEdit *seCropLeft = nullptr, *seCropTop = nullptr, *seCropWidth = nullptr, *seCropHeight = nullptr;
    TRKCheckBox *chbKeepRatio = nullptr, *chbApplyEffect = nullptr, *chbWatermark = nullptr,
                *chbWMKeepRatio = nullptr, *chbApplyWatermark = nullptr, *chbSubTitle = nullptr,
                *chbSubTitleUserStyle = nullptr;
    TRKButton *btnResetCrop = nullptr, *btnResetEffect = nullptr, *btnSetCutStart = nullptr,
              *btnSetCutEnd = nullptr, *btnResetTrim = nullptr, *btnResetWatermark = nullptr,
              *btnSubTitleFont = nullptr, *btnSubTitleReset = nullptr, *btnOk = nullptr, *btnCancel = nullptr;
    TRKVideoTrackBar *tbBrightness = nullptr, *tbContrast = nullptr, *tbSaturation = nullptr;
    TRKMaskEdit *meCutStart = nullptr, *meCutEnd = nullptr, *meCutLength = nullptr;
    TRKRadioButton *rbImageWM = nullptr, *rbTextWM = nullptr;
    TRKButtonEdit *edtMarkImage = nullptr, *edtMarkText = nullptr;
    TRKVideoTrackBar *tbMarkTrans = nullptr, *tbMarkTop = nullptr, *tbMarkLeft = nullptr;
    TRKSpinEdit *sedMarkTrans = nullptr, *sedMarkTop = nullptr, *sedMarkLeft = nullptr,
                *sedMarkImageWidth = nullptr, *sedMarkImageHeight = nullptr;
    TRKVideoTrackBar *tbSubTitleX = nullptr, *tbSubTitleY = nullptr, *tbSubTitleTrans = nullptr;
    TRKSpinEdit *sedSubTitleX = nullptr, *sedSubTitleY = nullptr, *sedSubTitleTrans = nullptr;

    // What the tests and the timer reach.
    void CreatePlayer();
    void StartPlayback();
    void PauseIfPlaying();
    void ResumeIfWasPlaying();
    void SaveToItem();
    // ShowClipEditDialog's answer for the way the dialog ended.
    uint32_t Result(vcl::TModalResult modal) const;
    // Hides the views and stops the player (the dialog is closing).
    void CloseViews();

protected:
    void showEvent(QShowEvent* e) override;

private:
    struct MarkSlot {
        POINT pos{};
        SIZE size{};
        int transparency = 0;
    };

    template <typename T>
    T* Find(const char* name);
    void FindControls();
    void BindEvents();
    void BindWatermarkEvents();
    void BindSubtitleEvents();
    void LoadTexts();
    void LoadPageTexts();
    void FillCombo(TRKComboBox* combo, std::span<const TKeyedText> texts);
    void Warn(const char16_t* key, const char* fallback);
    void LoadFromItem();
    void LoadWatermarkFromItem();
    void LoadSubtitleFromItem();
    void SaveWatermarkToItem();
    void SaveSubtitleToItem();

    // Player.
    void PlayerStateChanged(int state);
    void PlayerProgress(double position, double length);
    void ShowPlayTime(int seconds);
    void ApplyAllEffects();
    void RedrawWhenStill();
    bool Playing() const;
    bool Paused() const;
    bool Stopped() const;
    // Paused, or stopped where a play ended: a picture shows and stays.
    bool Still() const { return Paused() || Stopped(); }
    // The seconds into the play range at a position of the bar.
    double BarSeconds(int position) const;
    // While still, the bar, the time and the picture go to the position.
    void ShowStillAt(int position);
    void SetPlayGlyph(bool pause);
    void ShowBarValues();
    void DrawTickLabel(TRKVideoTrackBar* bar, QPoint at, int value, bool percent);

    // Crop.
    void CropSpinsChange();
    void KeepCropSpinsOnPicture(const RECT& rect);
    void ApplyZoom();
    void PlayWindowCropAreaChange();
    void ResetCrop();

    // Trim.
    void UpdateTrimEdits();
    void CutRangeChanging(TCutPointer pointer);
    void CutRangeChange(TCutPointer pointer);
    void SyncCutRange(TCutPointer pointer);
    // A field's OK (or Enter in it): takes the time typed, or says why it
    // cannot and shows the mark's time again; true when taken.
    bool SetCutStartClick();
    bool SetCutEndClick();
    // The dialog's OK takes the times typed and not taken yet; false when
    // one was refused (the dialog stays open).
    bool TakeTypedTimes();
    void ResetTrim();
    void ResetCut();
    void TrackChanging();
    void TrackChange();
    void PlaySection();
    void NextFrame();
    void PlayClick();

    // Volume and flips.
    void Mute(bool on);
    void Flip(int bit);

    // Apply to all.
    void AskApplyToAll(TRKCheckBox* box);

    // Watermark page.
    MarkSlot& Slot() { return marks_[IsTextWatermark() ? 1 : 0]; }
    const MarkSlot& Slot() const { return marks_[IsTextWatermark() ? 1 : 0]; }
    void ApplyWatermark();
    void WatermarkClick();
    void WatermarkTypeClick();
    void EnableWatermarkEdits();
    void ShowWatermarkSlot();
    void SetWatermarkPosLimits(SIZE mark);
    void MarkPositionSpinChange(TRKSpinEdit* spin, TRKVideoTrackBar* bar);
    void MarkSizeSpinChange();
    void OutputWindowCropAreaChange();
    void ResetWatermark();
    void ChooseMarkImage();
    void ChooseMarkFont();
    void MarkTextChange();

    // Subtitle page.
    void ApplySubtitle();
    void UpdateSubtitleControls();
    void SubtitleSpinChange(TRKSpinEdit* spin, TRKVideoTrackBar* bar);
    void ResetSubtitle();
    void ChooseSubtitleFont();

    TMediaTask* item_;
    std::unique_ptr<TMediaPlayer> player_;
    std::unique_ptr<TVideoMediaProcessor> processor_;
    QTimer startTimer_;
    bool started_ = false;
    double duration_ = 0;
    double trimStart_ = 0;
    double trimEnd_ = 0;
    int flipBits_ = 0;
    bool wasPlaying_ = false;
    bool sectionPlay_ = false;
    bool trackDrag_ = false;
    bool settingCropSpins_ = false;
    bool cropFromView_ = false;
    bool effectsToAll_ = false;
    bool watermarkToAll_ = false;
    bool trimAllowed_ = true;
    bool showingMark_ = false;
    bool showingSubtitle_ = false;
    int playerState_ = kPlayerEmpty;  // as last reported
    SIZE discAspect_{};

    MarkSlot marks_[2];
    std::unique_ptr<TDibImage> markPicture_;
    bool markPictureChanged_ = false;
    bool markUserChange_ = false;
    bool refreshing_ = false;
    TMediaFont markFont_;
    TMediaFont subtitleFont_;
    bool loadingSubtitle_ = false;
};

template <typename T>
T* TVideoEditForm::Find(const char* name)
{
    auto* c = dynamic_cast<T*>(FindComponent(QString::fromLatin1(name)));
    if (!c)
        throw std::runtime_error(std::string("The clip edit window lacks ") + name);
    return c;
}
