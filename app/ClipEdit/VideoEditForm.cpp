#include "VideoEditForm.h"

#include "CloseAllowed.h"
#include "EditTexts.h"
#include "MediaTask.h"
#include "MessageBoxes.h"
#include "RKButton.h"
#include "RKButtonEdit.h"
#include "RKCheckBox.h"
#include "RKComboBox.h"
#include "RKLabel.h"
#include "RKMaskEdit.h"
#include "RKPageControl.h"
#include "RKSkinButton.h"
#include "RKSpinEdit.h"
#include "RKTrackBar.h"
#include "RegisterClipEdit.h"
#include "SkinRoutines.h"
#include "SystemRoutines.h"
#include "TextRoutines.h"
#include "ViewGeometry.h"
#include "XMLReader.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace {

// Effect flags by the effect list's index.
constexpr int kEffectFlags[] = {0, 1, 2, 4, 32};

int EffectIndex(int flags)
{
    for (int i = 0; i < int(std::size(kEffectFlags)); ++i)
        if (kEffectFlags[i] == flags)
            return i;
    return 0;
}

// Nearest whole number, halves to even.
int Round(double v)
{
    return int(std::lrint(v));
}

QString Hms(int64_t seconds)
{
    return QString::fromStdString(FormatSecondsHMS(uint32_t(std::max<int64_t>(0, seconds))));
}

int64_t ParseHms(const QString& text)
{
    return ParseTimeText(SpacesToZeros(text.toStdString()));
}

} // namespace

TVideoEditForm::TVideoEditForm(vcl::TComponent* owner, TMediaTask* item) : TSkinForm(owner), item_(item)
{
    static const bool registered = (RegisterClipEditClasses(), true);
    (void)registered;
    ChooseFont = ChooseFontByDialog;
    ChoosePicture = ChoosePictureByDialog;
    // The views and pages have fixed sizes: the window keeps its size, with
    // no maximise and no sizing frame.
    SetBorderStyle(vcl::bsSingle);
    SetBorderIcons(vcl::biSystemMenu);
    SetKeepingSize(kstClient);
    if (!formkit::LoadFormLayout(this, "TSkinForm"))
        throw std::runtime_error("The clip edit window's form data is missing");
    SetSkinName(QStringLiteral("SkinForm"));
    FindControls();
    BindEvents();

    startTimer_.setSingleShot(true);
    startTimer_.setInterval(200);
    connect(&startTimer_, &QTimer::timeout, this, [this] {
        repaint();
        CreatePlayer();
        StartPlayback();
    });

    chbSubTitleUserStyle->SetChecked(false);
    for (auto* page : {TabEffect, TabWatermark, TabSubtitle})
        page->SetDoubleBuffered(true);
    LoadTexts();
    btnVolume->SetVisible(!item_->AudioMute);
    btnNVolume->SetVisible(item_->AudioMute);
    cbSubTitle->SetEnabled(false);
    PgControl->SetActivePage(TabCrop);
    // Ctrl+Tab and Ctrl+Shift+Tab change the page wherever the focus is.
    PgControl->SetPageKeysWindowWide(true);
    vtbPlayer->SetMin(0);
    vtbPlayer->SetPosition(0);
    vtbPlayer->SetMax(vtbPlayer->Width());
    cbInterlacing->SetItemIndex(0);

    const int pictureWidth = item_->VideoInfo.width, pictureHeight = item_->VideoInfo.height;
    seCropWidth->SetMinValue(16);
    seCropHeight->SetMinValue(16);
    seCropWidth->SetMaxValue(pictureWidth);
    seCropHeight->SetMaxValue(pictureHeight);
    seCropLeft->SetMaxValue(pictureWidth - 16);
    seCropTop->SetMaxValue(pictureHeight - 16);

    const SIZE frame = item_->GetVideoSize();
    for (auto [spin, bar, max] : {std::tuple{sedSubTitleX, tbSubTitleX, int(frame.cx) - 80},
                                  std::tuple{sedSubTitleY, tbSubTitleY, int(frame.cy) - 40}}) {
        spin->SetMaxValue(std::max(0, max));
        bar->SetMax(std::max(0, max));
        spin->SetValue(0);
        bar->SetPosition(0);
    }
    sedSubTitleTrans->SetValue(0);
    tbSubTitleTrans->SetPosition(0);

    trimAllowed_ = !(item_->HasCapsBit0() || item_->HasCapsBit1());
    if (!trimAllowed_) {
        TabTrim->SetTabVisible(false);
        for (vcl::TControl* c : std::initializer_list<vcl::TControl*>{vtbPlayer, btnCutStart, btnCutEnd})
            c->SetEnabled(false);
    }
    LoadFromItem();
}

TVideoEditForm::~TVideoEditForm()
{
    startTimer_.stop();
    CloseViews();
    processor_.reset();
    player_.reset();
    markPicture_.reset();
}

void TVideoEditForm::FindControls()
{
#define FIND(name) name = Find<std::remove_pointer_t<decltype(name)>>(#name)
    FIND(PlayWindow); FIND(OutputWindow); FIND(lblPreview1); FIND(lblPreview2); FIND(vtbPlayer);
    FIND(btnPlay); FIND(btnNextFrame); FIND(btnPlaySect); FIND(btnCutStart); FIND(btnCutEnd);
    FIND(btnHorzFlip); FIND(btnVertFlip); FIND(btnProgInfo); FIND(btnVolume); FIND(btnNVolume);
    FIND(btnResetCut); FIND(tbVolume); FIND(PgControl);
    FIND(TabCrop); FIND(TabEffect); FIND(TabTrim); FIND(TabWatermark); FIND(TabSubtitle);
    FIND(cbZoom); FIND(cbEffect); FIND(cbInterlacing); FIND(cbSubTitle);
    FIND(seCropLeft); FIND(seCropTop); FIND(seCropWidth); FIND(seCropHeight);
    FIND(chbKeepRatio); FIND(chbApplyEffect); FIND(chbWatermark); FIND(chbWMKeepRatio);
    FIND(chbApplyWatermark); FIND(chbSubTitle); FIND(chbSubTitleUserStyle);
    FIND(btnResetCrop); FIND(btnResetEffect); FIND(btnSetCutStart); FIND(btnSetCutEnd); FIND(btnResetTrim);
    FIND(btnResetWatermark); FIND(btnSubTitleFont); FIND(btnSubTitleReset); FIND(btnOk); FIND(btnCancel);
    FIND(tbBrightness); FIND(tbContrast); FIND(tbSaturation);
    FIND(meCutStart); FIND(meCutEnd); FIND(meCutLength);
    FIND(rbImageWM); FIND(rbTextWM); FIND(edtMarkImage); FIND(edtMarkText);
    FIND(tbMarkTrans); FIND(tbMarkTop); FIND(tbMarkLeft);
    FIND(sedMarkTrans); FIND(sedMarkTop); FIND(sedMarkLeft); FIND(sedMarkImageWidth); FIND(sedMarkImageHeight);
    FIND(tbSubTitleX); FIND(tbSubTitleY); FIND(tbSubTitleTrans);
    FIND(sedSubTitleX); FIND(sedSubTitleY); FIND(sedSubTitleTrans);
#undef FIND
}

void TVideoEditForm::LoadTexts()
{
    using namespace clipedittexts;
    SetCaption(LangText(u"VideoFormTitle", Caption()));
    for (auto [page, key] : {std::pair{TabCrop, u"INF_TabCrop"}, {TabEffect, u"INF_TabEffect"},
                             {TabTrim, u"INF_TabTrim"}, {TabWatermark, u"INF_TabWatermark"},
                             {TabSubtitle, u"INF_TabSubTitle"}})
        page->SetCaption(LangText(key, page->Caption()));
    for (auto* reset : {btnResetCut, btnResetCrop, btnResetEffect, btnResetTrim, btnResetWatermark, btnSubTitleReset})
        reset->SetCaption(LangText(u"INF_Reset", reset->Caption()));
    btnResetCut->SetHint(btnResetCut->Caption());
    btnResetCut->Font().SetColor(vcl::clWhite);
    btnSubTitleReset->SetHint(btnSubTitleReset->Caption());
    const std::pair<vcl::TControl*, const char16_t*> captions[] = {
        {lblPreview1, u"INF_Preview1"},
        {lblPreview2, u"INF_Preview2"},
        {Find<TRKLabel>("lblZoom"), u"INF_Zoom_Caption"},
        {Find<TRKLabel>("lblCropLeft"), u"INF_lblCropLeft_Caption"},
        {Find<TRKLabel>("lblCropTop"), u"INF_lblCropTop_Caption"},
        {Find<TRKLabel>("lblCropSize"), u"INF_lblCropSize_Caption"},
        {chbKeepRatio, u"INF_chbKeepRatio_Caption"},
        {Find<TRKLabel>("lblBrightness"), u"INF_lblBrightness_Caption"},
        {Find<TRKLabel>("lblContrast"), u"INF_lblContrast_Caption"},
        {Find<TRKLabel>("lblSaturation"), u"INF_lblSaturation_Caption"},
        {Find<TRKLabel>("lblEffect"), u"INF_lblEffect_Caption"},
        {Find<TRKLabel>("lblInterlacing"), u"INF_lblInterlacing_Caption"},
        {Find<TRKLabel>("lblCutStart"), u"INF_lblCutStart_Caption"},
        {Find<TRKLabel>("lblCutEnd"), u"INF_lblCutEnd_Caption"},
        {Find<TRKLabel>("lblCutLength"), u"INF_lblCutLength_Caption"},
        {btnOk, u"btnOK_Caption"},
        {btnCancel, u"btnCancel_Caption"},
        {chbApplyEffect, u"Applytoall"},
        {chbApplyWatermark, u"Applytoall"},
    };
    for (auto [control, key] : captions)
        control->SetCaption(LangText(key, control->Caption()));
    LoadPageTexts();
    const std::pair<vcl::TControl*, const char16_t*> hints[] = {
        {btnPlay, u"btnPlay_Hint"},         {btnNextFrame, u"btnNextFrame_Hint"},
        {btnPlaySect, u"btnPlaySect_Hint"}, {btnCutStart, u"btnCutStart_Hint"},
        {btnCutEnd, u"btnCutEnd_Hint"},     {btnHorzFlip, u"btnHorzFlip_Hint"},
        {btnVertFlip, u"btnVertFlip_Hint"},
    };
    for (auto [control, key] : hints)
        control->SetHint(LangText(key, control->Hint()));

    FillCombo(cbEffect, kEffectTexts);
    FillCombo(cbInterlacing, kDeinterlaceTexts);
    FillCombo(cbZoom, kZoomTexts);
}

void TVideoEditForm::FillCombo(TRKComboBox* combo, std::span<const TKeyedText> texts)
{
    combo->Items().Clear();
    for (const TKeyedText& t : texts)
        combo->Items().Add(clipedittexts::LangText(t.key, QString::fromUtf8(t.fallback)));
}

void TVideoEditForm::BindEvents()
{
    auto click = [](vcl::TControl* c, auto handler) { c->OnClick = [handler](QObject*) { handler(); }; };

    // Player and views.
    click(btnPlay, [this] { PlayClick(); });
    click(btnNextFrame, [this] { NextFrame(); });
    click(btnPlaySect, [this] { PlaySection(); });
    PlayWindow->OnCropAreaChange = [this](QObject*) { PlayWindowCropAreaChange(); };
    OutputWindow->OnCropAreaChange = [this](QObject*) { OutputWindowCropAreaChange(); };
    OutputWindow->OnDblClick = [this](QObject*) { OutputWindow->SetFullScreen(!OutputWindow->FullScreen()); };
    OutputWindow->OnKeyDown = [this](QObject*, WORD& key, vcl::TShiftState) {
        if (key == VK_ESCAPE && OutputWindow->FullScreen())
            OutputWindow->SetFullScreen(false);
    };

    // Track bar and trim.
    vtbPlayer->OnTrackButtonDown = [this](QObject*) {
        trackDrag_ = true;
        if (!(QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier))
            PauseIfPlaying();
    };
    vtbPlayer->OnChanging = [this](QObject*) { TrackChanging(); };
    vtbPlayer->OnChange = [this](QObject*) { TrackChange(); };
    vtbPlayer->OnCutButtonDown = [this](QObject*) {
        if ((wasPlaying_ || Playing()) && !Paused())
            PauseIfPlaying();
        trackDrag_ = true;
    };
    vtbPlayer->OnCutButtonUp = [this](QObject*) {
        if (wasPlaying_)
            ResumeIfWasPlaying();
        trackDrag_ = false;
    };
    vtbPlayer->OnCutRangeChanging = [this](QObject*, TCutPointer p) { CutRangeChanging(p); };
    vtbPlayer->OnCutRangeChange = [this](QObject*, TCutPointer p) { CutRangeChange(p); };
    click(btnCutStart, [this] {
        meCutStart->SetText(Hms(vtbPlayer->Position()));
        SetCutStartClick();
    });
    click(btnCutEnd, [this] {
        meCutEnd->SetText(Hms(vtbPlayer->Position()));
        SetCutEndClick();
    });
    click(btnSetCutStart, [this] { SetCutStartClick(); });
    click(btnSetCutEnd, [this] { SetCutEndClick(); });
    // Enter in a time field takes the time as the field's OK does; while a
    // time field has the focus, Enter is its own, not the dialog's OK.
    for (auto [field, take] : {std::pair{meCutStart, &TVideoEditForm::SetCutStartClick},
                               std::pair{meCutEnd, &TVideoEditForm::SetCutEndClick}}) {
        field->OnEnter = [this](QObject*) { btnOk->SetDefault(false); };
        field->OnExit = [this](QObject*) { btnOk->SetDefault(true); };
        field->OnKeyDown = [this, take](QObject*, WORD& key, vcl::TShiftState shift) {
            if (key != VK_RETURN || (shift & (vcl::ssShift | vcl::ssAlt | vcl::ssCtrl)))
                return;
            key = 0;
            (this->*take)();
        };
    }
    click(btnResetTrim, [this] { ResetTrim(); });
    click(btnResetCut, [this] { ResetCut(); });

    // Volume and flips.
    auto volume = [this](QObject*) {
        if (player_ && !item_->AudioMute)
            player_->SetVolume(tbVolume->Position());
        ShowBarValues();
    };
    tbVolume->OnChanging = volume;
    tbVolume->OnChange = volume;
    click(btnVolume, [this] { Mute(true); });
    click(btnNVolume, [this] { Mute(false); });
    click(btnHorzFlip, [this] { Flip(1); });
    click(btnVertFlip, [this] { Flip(2); });

    // Crop page.
    for (auto* spin : {seCropLeft, seCropTop, seCropWidth, seCropHeight})
        spin->OnChange = [this](QObject*) { CropSpinsChange(); };
    cbZoom->OnChange = [this](QObject*) { ApplyZoom(); };
    click(btnResetCrop, [this] { ResetCrop(); });

    // Effect page.
    const std::pair<TRKVideoTrackBar*, void (TVideoMediaProcessor::*)(int)> effectBars[] = {
        {tbBrightness, &TVideoMediaProcessor::SetBrightness},
        {tbContrast, &TVideoMediaProcessor::SetContrast},
        {tbSaturation, &TVideoMediaProcessor::SetSaturation},
    };
    for (auto [bar, setter] : effectBars) {
        auto moved = [this, bar, setter](QObject*) {
            if (!processor_)
                return;
            (processor_.get()->*setter)(bar->Position());
            ShowBarValues();
            RedrawWhenStill();
        };
        bar->OnChanging = moved;
        bar->OnChange = moved;
    }
    for (auto* bar : {tbBrightness, tbContrast, tbSaturation, tbVolume}) {
        bar->SetTickStyle(TRKVideoTrackBar::tkOwnerDraw);
        bar->OnDrawTick = [this, bar, percent = bar == tbVolume](QObject*, QPoint at, int, int value) {
            DrawTickLabel(bar, at, value, percent);
            return true;
        };
    }
    cbEffect->OnChange = [this](QObject*) {
        if (!processor_)
            return;
        processor_->SetEffect(kEffectFlags[std::clamp(cbEffect->ItemIndex(), 0, 4)]);
        RedrawWhenStill();
    };
    cbInterlacing->OnChange = [this](QObject*) {
        if (!processor_)
            return;
        processor_->SetDeinterlace(std::max(0, cbInterlacing->ItemIndex()));
        RedrawWhenStill();
    };
    click(btnResetEffect, [this] {
        for (auto* bar : {tbBrightness, tbContrast, tbSaturation})
            bar->SetPosition(0);
        ShowBarValues();
        cbEffect->SetItemIndex(0);
        cbInterlacing->SetItemIndex(0);
        if (processor_) {
            processor_->SetEffect(0);
            processor_->SetDeinterlace(0);
            RedrawWhenStill();
        }
    });
    click(chbApplyEffect, [this] { AskApplyToAll(chbApplyEffect); });
    click(chbApplyWatermark, [this] { AskApplyToAll(chbApplyWatermark); });

    click(btnOk, [this] {
        if (!TakeTypedTimes())
            return;
        SaveToItem();
        SetModalResult(vcl::mrOk);
    });

    BindWatermarkEvents();
    BindSubtitleEvents();
}

// The value under a tick, only at the ends and at the middle value (0 for
// the picture bars, 100 for the volume), above the bar's bottom.
void TVideoEditForm::DrawTickLabel(TRKVideoTrackBar* bar, QPoint at, int value, bool percent)
{
    const int middle = percent ? 100 : 0;
    if (value != bar->Min() && value != bar->Max() && value != middle)
        return;
    QPainter& p = *bar->Canvas().Painter();
    const QString text = percent ? QStringLiteral("%1%").arg(value) : QString::number(value);
    const QFontMetrics metrics(bar->font());
    const int width = metrics.horizontalAdvance(text);
    int x = at.x() - width / 2;
    if (value == bar->Min() && !percent)
        x += 12;
    else if (value == bar->Max() && !percent)
        x -= 10;
    if (percent)
        x = std::clamp(x, 0, bar->width() - width);
    p.save();
    p.setFont(bar->font());
    p.setPen(vcl::ToQColor(Font().Color()));
    p.drawText(x, bar->height() - metrics.descent(), text);
    p.restore();
}

// Each bar tells its value in its hint, the volume in percent.
void TVideoEditForm::ShowBarValues()
{
    tbVolume->SetHint(QStringLiteral("%1%").arg(tbVolume->Position()));
    for (auto* bar : {tbBrightness, tbContrast, tbSaturation})
        bar->SetHint(QString::number(bar->Position()));
}

void TVideoEditForm::showEvent(QShowEvent* e)
{
    TSkinForm::showEvent(e);
    if (!started_) {
        started_ = true;
        startTimer_.start();
    }
}

// ---- loading and saving -----------------------------------------------------

void TVideoEditForm::LoadFromItem()
{
    duration_ = item_->Duration;
    if (duration_ > 0) {
        vtbPlayer->ShowCuts = true;
        vtbPlayer->SetMax(Round(duration_));
        SetCutEnd(item_->TrimEnd != 0 ? item_->TrimEnd : duration_);
        SetCutStart(item_->TrimStart);
    } else {
        vtbPlayer->ShowCuts = false;
    }
    UpdateTrimEdits();

    tbVolume->SetPosition(item_->Volume);
    tbBrightness->SetPosition(item_->Brightness);
    tbContrast->SetPosition(item_->Contrast);
    tbSaturation->SetPosition(item_->Saturation);
    ShowBarValues();
    SetCropSpins(item_->CropRect);
    cbEffect->SetItemIndex(EffectIndex(item_->Effect));
    if (item_->ZoomMode >= 0 && item_->ZoomMode <= 5)
        cbZoom->SetItemIndex(item_->ZoomMode);
    flipBits_ = item_->GetFlipFlags();
    cbInterlacing->SetItemIndex(item_->Deinterlace >= 0 && item_->Deinterlace <= 4 ? item_->Deinterlace : 0);

    for (auto* page : {TabCrop, TabEffect})
        for (int i = 0; i < page->ControlCount(); ++i)
            page->Controls(i)->SetEnabled(true);
    btnHorzFlip->SetEnabled(true);
    btnVertFlip->SetEnabled(true);

    LoadWatermarkFromItem();
    LoadSubtitleFromItem();
}

void TVideoEditForm::SaveToItem()
{
    item_->CropRect = GetCropRect();
    item_->Volume = tbVolume->Position();
    item_->Brightness = tbBrightness->Position();
    item_->Contrast = tbContrast->Position();
    item_->Saturation = tbSaturation->Position();
    item_->Effect = kEffectFlags[std::clamp(cbEffect->ItemIndex(), 0, 4)];
    item_->Deinterlace = std::max(0, cbInterlacing->ItemIndex());
    if (cbZoom->ItemIndex() != item_->ZoomMode && cbZoom->ItemIndex() >= 0) {
        item_->ZoomChanged = true;
        item_->SetZoomMode(cbZoom->ItemIndex());
    }
    item_->SetFlipFlags(flipBits_);
    item_->TrimStart = trimStart_;
    item_->TrimEnd = trimEnd_;
    SaveWatermarkToItem();
    SaveSubtitleToItem();
}

uint32_t TVideoEditForm::Result(vcl::TModalResult modal) const
{
    uint32_t result = modal == vcl::mrOk ? kClipEditOk : 0;
    if (chbApplyEffect->Checked())
        result |= kClipEditEffectsToAll;
    if (chbApplyWatermark->Checked() && chbWatermark->Checked())
        result |= kClipEditWatermarkToAll;
    return result;
}

void TVideoEditForm::CloseViews()
{
    PlayWindow->SetVisible(false);
    OutputWindow->SetVisible(false);
    if (player_) {
        player_->Stop();
        QCoreApplication::processEvents();
    }
}

uint32_t ShowClipEditDialog(vcl::TCustomForm* owner, TMediaTask* item, SIZE discAspect)
{
    TVideoEditForm form(owner, item);
    form.SetDiscAspect(discAspect);
    if (owner)
        form.SetOwnerWindow(owner);
    CenterWindow(owner, &form);
    const vcl::TModalResult modal = form.ShowModal();
    const uint32_t result = form.Result(modal);
    form.CloseViews();
    return result;
}

// ---- player -----------------------------------------------------------------

bool TVideoEditForm::Playing() const
{
    return player_ && player_->State() == kPlayerPlaying;
}

bool TVideoEditForm::Paused() const
{
    return player_ && player_->State() == kPlayerPaused;
}

bool TVideoEditForm::Stopped() const
{
    return player_ && player_->State() == kPlayerStopped;
}

void TVideoEditForm::RedrawWhenStill()
{
    if (Still())
        player_->Update();
}

double TVideoEditForm::BarSeconds(int position) const
{
    const int min = vtbPlayer->Min(), max = vtbPlayer->Max();
    return max > min ? double(position - min) * duration_ / double(max - min) : 0.0;
}

void TVideoEditForm::ShowStillAt(int position)
{
    if (!Still())
        return;
    vtbPlayer->SetPosition(position);
    ShowPlayTime(vtbPlayer->Position());
    player_->Seek(-1, BarSeconds(vtbPlayer->Position()));
}

void TVideoEditForm::CreatePlayer()
{
    if (player_)
        return;
    player_ = std::make_unique<TMediaPlayer>();
    player_->OnStateChange = [this](TMediaPlayer*, int state) { PlayerStateChanged(state); };
    player_->OnProgress = [this](TMediaPlayer*, double position, double length) {
        PlayerProgress(position, length);
    };
    PlayWindow->SetDisplayMode(0);
    OutputWindow->SetDisplayMode(1);
    const SIZE size = item_->GetVideoSize();
    OutputWindow->SetPictureSize(size.cx, size.cy);
    PlayWindow->SetPlayer(player_.get());
    OutputWindow->SetPlayer(player_.get());
}

void TVideoEditForm::StartPlayback()
{
    if (!player_)
        return;
    if (Paused()) {
        player_->Resume();
        return;
    }
    sectionPlay_ = false;
    trackDrag_ = false;
    player_->Stop();
    QCoreApplication::processEvents();
    player_->OpenFile(item_->FileName, item_->OpenMode, &item_->VideoDecoderParam, &item_->AudioDecoderParam);
    processor_.reset(OutputWindow->GetVideoProcessor());
    // The edit preview shows the disc's picture: the clip placed in it by the
    // zoom mode, as the encoder will place it.
    const bool wide = discAspect_.cx * 3 > discAspect_.cy * 4;
    OutputWindow->SetDisplayResizeMode(discAspect_.cy <= 0 ? 1 : wide ? 2 : 3);
    PlayWindow->SetCropRect(GetCropRect());
    PlayWindow->SetCropVisible(item_->HasVideo);
    ApplyAllEffects();
    player_->SetPlayTime(item_->BeginTime, item_->Duration);
    player_->SetVolume(item_->AudioMute ? 0 : tbVolume->Position());
    player_->Play();
    // A new play starts at the start of the range, wherever the last ended.
    vtbPlayer->SetPosition(vtbPlayer->Min());
    ShowPlayTime(vtbPlayer->Position());
}

void TVideoEditForm::ApplyAllEffects()
{
    if (!processor_)
        return;
    processor_->SetDisplayAspect(discAspect_.cx, discAspect_.cy);
    processor_->SetCrop(GetCropRect(), cbZoom->ItemIndex());
    processor_->SetBrightness(tbBrightness->Position());
    processor_->SetContrast(tbContrast->Position());
    processor_->SetSaturation(tbSaturation->Position());
    processor_->SetEffect(kEffectFlags[std::clamp(cbEffect->ItemIndex(), 0, 4)]);
    processor_->SetFlip(flipBits_);
    processor_->SetDeinterlace(std::max(0, cbInterlacing->ItemIndex()));
    ApplyWatermark();
    ApplySubtitle();
}

void TVideoEditForm::PlayClick()
{
    if (Playing()) {
        btnPlay->SetHint(clipedittexts::LangText(u"btnPlay_Hint", btnPlay->Hint()));
        PauseIfPlaying();
    } else {
        btnPlay->SetHint(clipedittexts::LangText(u"btnPause_Hint", btnPlay->Hint()));
        StartPlayback();
    }
}

void TVideoEditForm::PauseIfPlaying()
{
    wasPlaying_ = Playing();
    if (wasPlaying_)
        player_->Pause();
}

void TVideoEditForm::ResumeIfWasPlaying()
{
    if (!wasPlaying_ || !player_ || Playing())
        return;
    if (Paused())
        player_->Resume();
    else
        player_->Play();
}

void TVideoEditForm::NextFrame()
{
    if (!player_)
        return;
    PauseIfPlaying();
    player_->StepForward();
    PlayerProgress(player_->GetPlayedTime(), player_->GetMovieLength());
}

void TVideoEditForm::PlaySection()
{
    if (!player_ || duration_ <= 0)
        return;
    sectionPlay_ = false;
    trackDrag_ = false;
    if (Playing())
        player_->Pause();
    wasPlaying_ = false;
    player_->Seek(-1, trimStart_);
    WaitPumpingMessages(100);
    if (Paused())
        player_->Resume();
    else if (!Playing())
        player_->Play();
    sectionPlay_ = true;
}

void TVideoEditForm::PlayerProgress(double position, double length)
{
    if (sectionPlay_ && player_ && player_->GetPlayedTime() >= trimEnd_) {
        sectionPlay_ = false;
        player_->Stop();
        QCoreApplication::processEvents();
    }
    if (length != 0) {
        const int min = vtbPlayer->Min(), max = vtbPlayer->Max();
        vtbPlayer->SetPosition(min + Round(double(max - min) / length * position));
        if (trimAllowed_)
            btnCutEnd->SetEnabled(vtbPlayer->CutStartPos() + 1 <= vtbPlayer->Position());
    }
    ShowPlayTime(vtbPlayer->Position());
}

void TVideoEditForm::ShowPlayTime(int seconds)
{
    btnProgInfo->SetCaption(QStringLiteral("%1/%2").arg(Hms(seconds), Hms(Round(duration_))));
}

void TVideoEditForm::SetPlayGlyph(bool pause)
{
    btnPlay->SetGlyphSkinName(pause ? QStringLiteral("VideoEditForm(11)") : QStringLiteral("VideoEditForm(10)"));
}

void TVideoEditForm::PlayerStateChanged(int state)
{
    const int before = std::exchange(playerState_, state);
    switch (state) {
    case kPlayerEmpty:
        wasPlaying_ = false;
        vtbPlayer->SetPosition(0);
        PlayWindow->SetCropVisible(false);
        break;
    case kPlayerLoaded:
        wasPlaying_ = false;
        PlayWindow->SetCropVisible(item_->HasVideo);
        SetPlayGlyph(false);
        break;
    case kPlayerPlaying:
        SetPlayGlyph(true);
        PlayWindow->SetCropVisible(item_->HasVideo);
        if (chbWatermark->Checked() && markPicture_)
            OutputWindow->SetCropVisible(true);
        break;
    case kPlayerStopped:
        // The last picture of the play stays, and so do both frames; a play
        // that ran to the end of the range leaves the bar and the time there
        // (a section's end moves them to the trim end after this).
        wasPlaying_ = false;
        SetPlayGlyph(false);
        if (before == kPlayerPlaying) {
            vtbPlayer->SetPosition(vtbPlayer->Max());
            ShowPlayTime(vtbPlayer->Position());
        }
        PlayWindow->SetCropVisible(item_->HasVideo);
        OutputWindow->SetCropVisible(chbWatermark->Checked() && markPicture_);
        break;
    case kPlayerPaused:
        SetPlayGlyph(false);
        break;
    }
}

// ---- crop -------------------------------------------------------------------

RECT TVideoEditForm::GetCropRect()
{
    for (auto* spin : {seCropLeft, seCropTop})
        if (spin->Value() >= spin->MaxValue() && spin->Text() != QString::number(spin->MaxValue()))
            spin->SetValue(spin->MaxValue());
    const int left = seCropLeft->Value(), top = seCropTop->Value();
    RECT r{left, top, left + seCropWidth->Value(), top + seCropHeight->Value()};
    r.right = std::min<LONG>(r.right, item_->VideoInfo.width);
    r.bottom = std::min<LONG>(r.bottom, item_->VideoInfo.height);
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    return r;
}

void TVideoEditForm::SetCropSpins(const RECT& rect)
{
    settingCropSpins_ = true;
    seCropWidth->SetValue(rect.right != 0 ? rect.right - rect.left : item_->VideoInfo.width);
    seCropHeight->SetValue(rect.bottom != 0 ? rect.bottom - rect.top : item_->VideoInfo.height);
    seCropLeft->SetValue(rect.left);
    seCropTop->SetValue(rect.top);
    settingCropSpins_ = false;
    CropSpinsChange();
}

void TVideoEditForm::CropSpinsChange()
{
    if (settingCropSpins_ || cropFromView_)
        return;
    const RECT r = GetCropRect();
    KeepCropSpinsOnPicture(r);
    if (!player_)
        return;
    if (r.right - r.left <= 1 || r.bottom - r.top <= 1)
        return;
    PlayWindow->SetCropRect(r);
    if (processor_)
        processor_->SetCrop(r, cbZoom->ItemIndex());
    RedrawWhenStill();
}

// The rectangle used is cut at the picture's right and bottom edges; the
// size spins show that cut size, not more than is left of the picture.
void TVideoEditForm::KeepCropSpinsOnPicture(const RECT& rect)
{
    settingCropSpins_ = true;
    if (rect.right > rect.left && seCropWidth->Value() > rect.right - rect.left)
        seCropWidth->SetValue(rect.right - rect.left);
    if (rect.bottom > rect.top && seCropHeight->Value() > rect.bottom - rect.top)
        seCropHeight->SetValue(rect.bottom - rect.top);
    settingCropSpins_ = false;
}

void TVideoEditForm::ApplyZoom()
{
    // A preset shows the part of the picture it uses in the frame and the
    // numbers as well as in the edit preview.
    // (The player knows the shape of a picture of non-square pixels.)
    QZVideoInfo info = item_->VideoInfo;
    if (info.aspect_y <= 0 && player_) {
        info.aspect_x = player_->VideoInfo().aspect_x;
        info.aspect_y = player_->VideoInfo().aspect_y;
    }
    RECT preset{};
    if (item_->HasVideo && clipedit::PresetCropRect(cbZoom->ItemIndex(), info.width, info.height, info.aspect_x,
                                                    info.aspect_y, discAspect_, preset))
        SetCropSpins(preset);
    if (!processor_)
        return;
    processor_->SetCrop(GetCropRect(), cbZoom->ItemIndex());
    RedrawWhenStill();
}

void TVideoEditForm::PlayWindowCropAreaChange()
{
    if (!player_ || !processor_)
        return;
    const RECT r = PlayWindow->GetCropRect();
    processor_->SetCrop(r, cbZoom->ItemIndex());
    RedrawWhenStill();
    cropFromView_ = true;
    SetCropSpins(r);
    cropFromView_ = false;
}

void TVideoEditForm::ResetCrop()
{
    settingCropSpins_ = true;
    seCropLeft->SetValue(0);
    seCropTop->SetValue(0);
    seCropWidth->SetValue(item_->VideoInfo.width);
    seCropHeight->SetValue(item_->VideoInfo.height);
    settingCropSpins_ = false;
    cbZoom->SetItemIndex(0);
    if (cbZoom->OnChange)
        cbZoom->OnChange(cbZoom);
    chbKeepRatio->SetChecked(true);
    CropSpinsChange();
    RefreshWatermark(true);
    ResumeIfWasPlaying();
}

// ---- trim -------------------------------------------------------------------

void TVideoEditForm::SetCutStart(double seconds)
{
    if (seconds == trimStart_)
        return;
    trimStart_ = seconds;
    vtbPlayer->SetCutStartPos(Round(seconds));
}

void TVideoEditForm::SetCutEnd(double seconds)
{
    if (seconds == trimEnd_)
        return;
    trimEnd_ = seconds;
    vtbPlayer->SetCutEndPos(Round(seconds));
}

void TVideoEditForm::UpdateTrimEdits()
{
    const int start = vtbPlayer->CutStartPos(), end = vtbPlayer->CutEndPos();
    meCutStart->SetText(Hms(start));
    meCutEnd->SetText(Hms(end));
    meCutLength->SetText(Hms(end - start));
}

void TVideoEditForm::TrackChanging()
{
    const int pos = vtbPlayer->Position(), min = vtbPlayer->Min(), max = vtbPlayer->Max();
    if (trackDrag_ && player_ && max > min)
        player_->Seek(-1, BarSeconds(pos));
    ShowPlayTime(pos);
    if ((pos == 0 || pos == max) && OutputWindow->FullScreen())
        OutputWindow->SetFullScreen(false);
    if (trimAllowed_) {
        btnCutEnd->SetEnabled(pos >= vtbPlayer->CutStartPos() + 1);
        btnCutStart->SetEnabled(vtbPlayer->CutEndPos() - 1 >= pos);
    }
}

void TVideoEditForm::TrackChange()
{
    if (player_ && vtbPlayer->Max() > 0)
        ResumeIfWasPlaying();
    trackDrag_ = false;
}

void TVideoEditForm::CutRangeChanging(TCutPointer pointer)
{
    const int mark = pointer == cpCutStart ? vtbPlayer->CutStartPos() : vtbPlayer->CutEndPos();
    ShowStillAt(mark);
    ShowPlayTime(mark);
    UpdateTrimEdits();
}

void TVideoEditForm::CutRangeChange(TCutPointer pointer)
{
    const int start = vtbPlayer->CutStartPos(), end = vtbPlayer->CutEndPos();
    if (pointer == cpCutStart && start >= end - 1) {
        vtbPlayer->SetCutStartPos(end - 1);
        vtbPlayer->SetPosition(vtbPlayer->CutStartPos());
    } else if (pointer == cpCutEnd && start + 1 >= end) {
        vtbPlayer->SetCutEndPos(start + 1);
        vtbPlayer->SetPosition(vtbPlayer->CutEndPos());
    }
    SyncCutRange(pointer);
    ShowPlayTime(vtbPlayer->Position());
}

void TVideoEditForm::SyncCutRange(TCutPointer pointer)
{
    const int start = vtbPlayer->CutStartPos(), end = vtbPlayer->CutEndPos();
    if (pointer == cpCutStart)
        trimStart_ = std::min(start, end - 1);
    else
        trimEnd_ = std::max(end, start + 1);
}

void TVideoEditForm::Warn(const char16_t* key, const char* fallback)
{
    ShowMessageBoxText(this, clipedittexts::LangText(key, QString::fromUtf8(fallback)).toStdString(),
                       clipedittexts::LangText(u"Info_Title", QStringLiteral("Reelpress Studio")).toStdString(),
                       MB_OK | MB_ICONWARNING);
}

bool TVideoEditForm::SetCutStartClick()
{
    const int64_t start = ParseHms(meCutStart->Text()), end = ParseHms(meCutEnd->Text());
    if (start >= end) {
        Warn(u"CutStartOverCutEnd", "The start point must lie before the end point.");
        meCutStart->SetText(Hms(vtbPlayer->CutStartPos()));
        return false;
    }
    vtbPlayer->SetCutStartPos(int(start));
    CutRangeChange(cpCutStart);
    // Also when the mark was there already: the point typed is shown.
    ShowStillAt(vtbPlayer->CutStartPos());
    return true;
}

bool TVideoEditForm::SetCutEndClick()
{
    const int64_t start = ParseHms(meCutStart->Text()), end = ParseHms(meCutEnd->Text());
    const char16_t* refusal = nullptr;
    const char* fallback = nullptr;
    if (end > Round(duration_)) {
        refusal = u"CutEndOverAll";
        fallback = "The end point lies beyond the end of the video.";
    } else if (end < start + 1) {
        refusal = u"CutEndOverStart";
        fallback = "The end point must lie after the start point.";
    }
    if (refusal) {
        Warn(refusal, fallback);
        meCutEnd->SetText(Hms(vtbPlayer->CutEndPos()));
        return false;
    }
    vtbPlayer->SetCutEndPos(int(end));
    CutRangeChange(cpCutEnd);
    ShowStillAt(vtbPlayer->CutEndPos());
    return true;
}

bool TVideoEditForm::TakeTypedTimes()
{
    if (!trimAllowed_ || duration_ <= 0)
        return true;
    // A mark moved shows both marks' times in the fields again: the times
    // typed are read first and typed back before each is taken.
    const QString start = meCutStart->Text(), end = meCutEnd->Text();
    const bool startTyped = ParseHms(start) != vtbPlayer->CutStartPos();
    const bool endTyped = ParseHms(end) != vtbPlayer->CutEndPos();
    auto take = [&](bool (TVideoEditForm::*set)()) {
        meCutStart->SetText(start);
        meCutEnd->SetText(end);
        return (this->*set)();
    };
    // A later end goes first, so that the old end does not hold back a start
    // typed beyond it; otherwise the start, so that the old start does not
    // hold back an end typed before it.
    const bool endFirst = endTyped && ParseHms(end) > vtbPlayer->CutEndPos();
    if (endFirst && !take(&TVideoEditForm::SetCutEndClick))
        return false;
    if (startTyped && !take(&TVideoEditForm::SetCutStartClick))
        return false;
    return !endTyped || endFirst || take(&TVideoEditForm::SetCutEndClick);
}

void TVideoEditForm::ResetTrim()
{
    meCutStart->SetText(QStringLiteral("00:00:00"));
    SetCutStartClick();
    meCutEnd->SetText(Hms(vtbPlayer->Max()));
    SetCutEndClick();
}

void TVideoEditForm::ResetCut()
{
    tbVolume->SetPosition(100);
    ShowBarValues();
    if (item_->AudioMute)
        Mute(false);
    else if (player_)
        player_->SetVolume(tbVolume->Position());
    ResetTrim();
    flipBits_ = 0;
    if (processor_)
        processor_->SetFlip(0);
    if (player_)
        player_->Update();
}

// ---- volume, flips, apply to all -------------------------------------------

void TVideoEditForm::Mute(bool on)
{
    btnVolume->SetVisible(!on);
    btnNVolume->SetVisible(on);
    item_->AudioMute = on;
    if (player_)
        player_->SetVolume(on ? 0 : tbVolume->Position());
    WaitPumpingMessages(100);
}

void TVideoEditForm::Flip(int bit)
{
    flipBits_ ^= bit;
    if (processor_)
        processor_->SetFlip(flipBits_);
    if (player_)
        player_->Update();
}

void TVideoEditForm::AskApplyToAll(TRKCheckBox* box)
{
    if (!box->Checked())
        return;
    int answer;
    {
        TCloseHold hold;
        answer = ShowMessageBoxText(
            nullptr,
            clipedittexts::LangText(u"INF_ApplyToAllEdit", QStringLiteral("Apply these settings to every clip?"))
                .toStdString(),
            clipedittexts::LangText(u"Info_Title", QStringLiteral("Reelpress Studio")).toStdString(),
            MB_YESNO | MB_ICONQUESTION);
    }
    if (answer != IDYES)
        box->SetChecked(false);
}
