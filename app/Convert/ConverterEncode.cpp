// The converting window's encode of each title: the track sources over the
// title's timeline document and the conversion engine writing Slide<i>.mpg.
#include "ConverterForm.h"

#include "ConverterLib.h"
#include "EncodeParam.h"
#include "JobPilot.h"
#include "LaneReader.h"
#include "PlayerLib.h"
#include "QZ_Converter.h"
#include "RKButton.h"
#include "RKCheckBox.h"
#include "RKLabel.h"
#include "RKProgressBar.h"
#include "WinFile.h"
#include "WinMessages.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstring>

namespace {

constexpr double kNtscRate = 30000.0 / 1001.0;

// The video part of a title's and the job's encode parameters.
void SetTitleVideo(EncodeParam& p, const TBurnInfo& info)
{
    const bool pal = info.TVStandard == 1;
    p.VideoInfo.nWidth = 720;
    p.VideoInfo.nHeight = pal ? 576 : 480;
    p.VideoInfo.dFrameRate = pal ? 25.0 : kNtscRate;
    p.VideoInfo.dwNorm = pal ? kNormPAL : kNormNTSC;
    p.VideoInfo.bIsVBR = -1;
    p.VideoInfo.nBitrate = info.VideoBitrate * 1000;
    p.VideoInfo.nMaxBitrate = info.MaxBitrate * 1000;
    p.VideoInfo.dwAspect = info.Aspect == 1 ? kAspect16x9 : kAspect4x3;
}

QString WideText(int (*get)(void*, WCHAR*, int), void* source)
{
    if (!source)
        return {};
    const int n = get(source, nullptr, 0);
    if (n <= 0)
        return {};
    std::u16string text(size_t(n), u'\0');
    get(source, reinterpret_cast<WCHAR*>(text.data()), n);
    text.resize(size_t(n - 1));
    return QString::fromStdU16String(text);
}

} // namespace

EncodeParam JobEncodeParam(const TBurnInfo& info, bool withAudio)
{
    EncodeParam p;
    std::memset(&p, 0, sizeof p);
    OCInitEncParam(&p);
    SetTitleVideo(p, info);
    if (withAudio) {
        p.AudioInfo.nSampleRate = 48000;
        p.AudioInfo.nChannels = 2;
    }
    return p;
}

void TConverterForm::StartSlideshow()
{
    pauseTag_ = 0;
    btnPause->SetEnabled(true);
    SetCancelable(true);
    cbHidePreview->SetEnabled(true);
    if (!cbHidePreview->Checked())
        cbHidePreview->SetChecked(true);
    ShowStepPicture(1);
    if (!EncodeSlideshow())
        return;
    cbHidePreviewClick(cbHidePreview);
}

bool TConverterForm::EncodeSlideshow()
{
    const int i = slideIndex_;
    TimelineDocument* doc = i < int(documents_.size()) ? documents_[size_t(i)] : nullptr;
    if (!doc) {
        Fail(Tr("INF_Converterfaild", "Failed to convert the video.") + "\n" +
             Tr("INF_TitleWithoutClips", "Title %1 has no timeline.").replace("%1", QString::number(i + 1)));
        return false;
    }
    const EncodeParam param = JobEncodeParam(info_, true);
    FreeSources();
    stopState_ = 0;
    progress_ = 0;
    pbTotal->SetPosition(0);
    video_ = MTDVideoCreate(doc, 720, param.VideoInfo.nHeight, param.VideoInfo.dFrameRate, 1);
    if (video_)
        MTDVideoSetAspect(video_, param.VideoInfo.dwAspect);
    audio_ = MTDAudioCreate(doc, 48000, 2);
    encoder_ = video_ && audio_ ? QECreate(ConverterLib(), video_, audio_) : nullptr;
    // The authoring step reads "slide<i>.mpg" (names are case-sensitive here).
    const QString name = "slide" + QString::number(i) + ".mpg";
    lblCurrFileName->SetCaption(Tr("LBL_CreateFile_Caption", "Creating file:") + " " + name);
    const std::u16string file = info_.TempPath + name.toStdU16String();
    if (encoder_) {
        QESetOutputFile(ConverterLib(), encoder_, file);
        QESetEncodeParam(ConverterLib(), encoder_, param);
    }
    if (!encoder_ || QEStart(ConverterLib(), encoder_, &TConverterForm::ConvertCallbackProc, this) != 0) {
        Fail(Tr("INF_Converterfaild", "Failed to convert the video."));
        return false;
    }
    return true;
}

// On the encoder's thread: keeps the progress and the picture for the GUI
// thread and posts the end of the title.
int TConverterForm::ConvertCallbackProc(void* user, int code, int status, ConvertInfo* info)
{
    auto* self = static_cast<TConverterForm*>(user);
    if (!self)
        return 0;
    if (code == kConvertProgress && info) {
        self->progress_ = std::clamp(info->progress, 0, 100);
        if (info->preview)
            self->TakePreview(info->preview);
        if (!self->progressQueued_.exchange(true))
            QMetaObject::invokeMethod(self, [self] {
                self->progressQueued_ = false;
                self->pbTotal->SetPosition(self->progress_);
            }, Qt::QueuedConnection);
    } else if (code == kConvertEnd) {
        if (status != kConvertFinished)
            self->stopState_ = 2;
        PostMessage(self->Handle(), WM_CONVERT_SLIDEDONE, WPARAM(status), 0);
    }
    return -1;
}

void TConverterForm::TakePreview(const MediaFrame* frame)
{
    const MediaVideoPlanes& p = frame->video;
    if (frame->kind != kMediaFrameVideo || p.width <= 0 || p.height <= 0 || !p.y || !p.u || !p.v)
        return;
    std::lock_guard<std::mutex> lock(previewLock_);
    if (previewQueued_)
        return;  // the last one is not shown yet: this one is left out
    const int cw = (p.width + 1) / 2, ch = (p.height + 1) / 2;
    previewPlanes_.resize(size_t(p.width) * p.height + 2 * size_t(cw) * ch);
    uint8_t* y = previewPlanes_.data();
    uint8_t* u = y + size_t(p.width) * p.height;
    uint8_t* v = u + size_t(cw) * ch;
    for (int r = 0; r < p.height; ++r)
        std::memcpy(y + size_t(r) * p.width, p.y + size_t(r) * p.strideY, size_t(p.width));
    for (int r = 0; r < ch; ++r) {
        std::memcpy(u + size_t(r) * cw, p.u + size_t(r) * p.strideU, size_t(cw));
        std::memcpy(v + size_t(r) * cw, p.v + size_t(r) * p.strideV, size_t(cw));
    }
    previewFrame_ = *frame;
    previewFrame_.video.y = y;
    previewFrame_.video.u = u;
    previewFrame_.video.v = v;
    previewFrame_.video.strideY = p.width;
    previewFrame_.video.strideU = cw;
    previewFrame_.video.strideV = cw;
    previewQueued_ = true;
    QMetaObject::invokeMethod(this, [this] { ShowPreview(); }, Qt::QueuedConnection);
}

void TConverterForm::ShowPreview()
{
    std::lock_guard<std::mutex> lock(previewLock_);
    previewQueued_ = false;
    if (view_ && cbHidePreview->Checked() && stopState_ == 0)
        EVShowYUVImage(PlayerLib(), reinterpret_cast<HIMAGEVIEW>(view_), &previewFrame_);
}

// Why the sources could not give the title: the first failed clip's words.
QString TConverterForm::SourceError() const
{
    QString text = WideText(&MTDGetLastError, video_);
    if (text.isEmpty())
        text = WideText(&MTDGetLastError, audio_);
    return text;
}

void TConverterForm::SlideDone(int status)
{
    if (closing_ || stopState_ == 1)
        return;  // cancelled: StopConversion has the end
    if (status != kConvertFinished) {
        // The encoder ended the title by itself: the job cannot go on.
        QString text = Tr("INF_Converterfaild", "Failed to convert the video.");
        const QString why = QEGetLastError(ConverterLib(), encoder_) == ERROR_DISK_FULL ? NoSpaceText() : SourceError();
        if (!why.isEmpty())
            text += "\n" + why;
        Fail(text);
        return;
    }
    ++slideIndex_;
    if (slideIndex_ < int(documents_.size())) {
        StartSlideshow();
        return;
    }
    pauseTag_ = 2;
    btnPause->SetEnabled(false);
    SetCancelable(false);
    cbHidePreview->SetEnabled(false);
    cbHidePreview->SetChecked(false);
    cbHidePreviewClick(cbHidePreview);
    lblCurrFileName->SetCaption(Tr("LBL_CreateDVDFolder_Caption", "Creating DVD folder..."));
    StartDVDBuild();
}

// Cancels the running encode; the encoder removes its partial output. Never
// waits longer than half a second for the encoder's word: the encoder is then
// freed, which ends it.
void TConverterForm::StopConversion()
{
    stopState_ = 1;
    if (encoder_) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QEAbort(ConverterLib(), encoder_);
        QElapsedTimer clock;
        clock.start();
        while (stopState_ != 2 && clock.elapsed() < 500)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        QApplication::restoreOverrideCursor();
    }
    FreeSources();
    stopState_ = 2;
}

void TConverterForm::FreeSources()
{
    if (encoder_) {
        QEDestroy(ConverterLib(), encoder_);
        encoder_ = nullptr;
    }
    if (video_) {
        MTDVideoDestroy(video_);
        video_ = nullptr;
    }
    if (audio_) {
        MTDAudioDestroy(audio_);
        audio_ = nullptr;
    }
}
