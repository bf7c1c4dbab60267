// The converting window's encode of the titles: for each, the track sources
// over the title's timeline document and an encoder of the conversion engine
// writing slide<i>.mpg; several titles side by side.
#include "ConverterForm.h"

#include "ConverterLib.h"
#include "EncodeParam.h"
#include "JobPilot.h"
#include "LaneReader.h"
#include "PlayerLib.h"
#include "QZ_Converter.h"
#include "QZ_Timeline.h"
#include "RKButton.h"
#include "RKCheckBox.h"
#include "RKLabel.h"
#include "RKProgressBar.h"
#include "WinFile.h"
#include "WinMessages.h"
#include "WinText.h"

#include "SysConfigs.h"
#include "WinSystem.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstring>

namespace {

constexpr double kNtscRate = 30000.0 / 1001.0;
// What one title in flight may take at most: the decoders of a
// high-definition clip, the scaled pictures queued and the encoder's own.
constexpr uint64_t kMemoryPerTitle = 200ull << 20;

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

int StartTitleEncode(TitleEncode& t, TimelineDocument* doc, const TBurnInfo& info, const std::u16string& file,
                     int threads, int (*callback)(void*, int, int, ConvertInfo*), void* user)
{
    const EncodeParam param = JobEncodeParam(info, true);
    t.video = MTDVideoCreate(doc, 720, param.VideoInfo.nHeight, param.VideoInfo.dFrameRate, 1);
    if (t.video)
        MTDVideoSetAspect(t.video, param.VideoInfo.dwAspect);
    t.audio = MTDAudioCreate(doc, 48000, 2);
    t.encoder = t.video && t.audio ? QECreate(ConverterLib(), t.video, t.audio) : nullptr;
    if (!t.encoder)
        return -1;
    QESetOutputFile(ConverterLib(), t.encoder, file);
    QESetEncodeParam(ConverterLib(), t.encoder, param);
    QESetThreadCount(ConverterLib(), t.encoder, threads);
    return QEStart(ConverterLib(), t.encoder, callback, user);
}

void FreeTitleEncode(TitleEncode& t)
{
    if (t.encoder) {
        QEDestroy(ConverterLib(), t.encoder);
        t.encoder = nullptr;
    }
    if (t.video) {
        MTDVideoDestroy(t.video);
        t.video = nullptr;
    }
    if (t.audio) {
        MTDAudioDestroy(t.audio);
        t.audio = nullptr;
    }
}

int TitlesAtOnce()
{
    int n = win::CoresGiven();
    if (const uint64_t free = win::AvailableMemory())
        n = std::min<int>(n, int(std::max<uint64_t>(1, free / kMemoryPerTitle)));
    const int setting = SysConfig.ReadInteger(u"System", u"ParallelTitles", 0);
    if (setting > 0)
        n = std::min(n, setting);
    return n;
}

TitleSplit SplitCores(int cores, int titles, int atMost)
{
    TitleSplit split;
    split.atOnce = std::max(1, std::min(titles, atMost));
    split.threads = std::max(1, cores / split.atOnce);
    return split;
}

int TConverterForm::TitlePercent(int title) const
{
    return titleProgress_ && title >= 0 && title < int(documents_.size()) ? titleProgress_[size_t(title)].load() : 0;
}

int TConverterForm::SlideIndex() const
{
    return encodes_.empty() ? nextTitle_ : encodes_.front()->index;
}

void* TConverterForm::Encoder() const
{
    return encodes_.empty() ? nullptr : encodes_.front()->encoder;
}

std::vector<void*> TConverterForm::EncodersInFlight() const
{
    std::vector<void*> encoders;
    for (const auto& t : encodes_)
        encoders.push_back(t->encoder);
    return encoders;
}

std::vector<int> TConverterForm::TitlesInFlight() const
{
    std::vector<int> titles;
    for (const auto& t : encodes_)
        titles.push_back(t->index);
    return titles;
}

// Starts titles until as many run as the machine takes, and JobPilot with
// the menu pages and the blank clip beside them.
void TConverterForm::StartSlideshow()
{
    pauseTag_ = 0;
    SetCancelable(true);
    cbHidePreview->SetEnabled(true);
    if (!cbHidePreview->Checked())
        cbHidePreview->SetChecked(true);
    ShowStepPicture(1);
    const int count = int(documents_.size());
    const TitleSplit split = SplitCores(win::CoresGiven(), count, std::max(1, ParallelTitles()));
    titlesAtOnce_ = split.atOnce;
    threadsPerTitle_ = split.threads;
    titleProgress_ = std::make_unique<std::atomic<int>[]>(size_t(std::max(count, 1)));
    titleWeights_.clear();
    for (TimelineDocument* doc : documents_)
        titleWeights_.push_back(doc ? std::max(0.001, TDGetLength(doc)) : 0.001);
    nextTitle_ = titlesDone_ = 0;
    pbTotal->SetPosition(0);
    if (count == 0) {
        EncodeSlideshow(0);  // no title: the job cannot be made
        return;
    }
    if (StartTitles() && !job_)
        StartJobPilot();
}

// Starts titles until as many run as the machine takes.
bool TConverterForm::StartTitles()
{
    while (int(encodes_.size()) < titlesAtOnce_ && nextTitle_ < int(documents_.size())) {
        if (!EncodeSlideshow(nextTitle_++))
            return false;
    }
    ShowCreatingFiles();
    cbHidePreviewClick(cbHidePreview);
    return true;
}

bool TConverterForm::EncodeSlideshow(int i)
{
    TimelineDocument* doc = i < int(documents_.size()) ? documents_[size_t(i)] : nullptr;
    if (!doc) {
        Fail(Tr("INF_Converterfaild", "Failed to convert the video.") + "\n" +
             Tr("INF_TitleWithoutClips", "Title %1 has no timeline.").replace("%1", QString::number(i + 1)));
        return false;
    }
    stopState_ = 0;
    auto title = std::make_unique<TTitleEncode>();
    TTitleEncode& t = *title;
    t.form = this;
    t.index = i;
    encodes_.push_back(std::move(title));
    titleProgress_[size_t(i)] = 0;
    // The authoring step reads "slide<i>.mpg" (names are case-sensitive here).
    const std::u16string file = info_.TempPath + u"slide" + QString::number(i).toStdU16String() + u".mpg";
    const int started = StartTitleEncode(t, doc, info_, file, threadsPerTitle_, &ConvertCallbackProc, &t);
    if (started != 0) {
        Fail(Tr("INF_Converterfaild", "Failed to convert the video.") + "\n" + StartFailure(t, file));
        return false;
    }
    if (pauseTag_ == 1)
        QEPause(ConverterLib(), t.encoder);  // started while the job is held
    return true;
}

// "Converting:" and the names of the titles being encoded, as the user
// named them.
void TConverterForm::ShowCreatingFiles()
{
    QStringList names;
    for (const auto& t : encodes_)
        names << TitleName(t->index);
    ShowStatusLine(Tr("LBL_ConvertTitles_Caption", "Converting:") + " " + names.join(", "));
}

QString TConverterForm::TitleName(int title) const
{
    const QString name = QString::fromStdU16String(
        win::CopyIn([&](WCHAR* b, int n) { return TLGetTitleName(info_.TitleList, title, b, n); }));
    // Without a caption of its own the title goes by its storyboard name.
    return name.isEmpty() ? Tr("INF_TitleNumber", "Titleset%d").replace(QStringLiteral("%d"), QString::number(title + 1))
                          : name;
}

// The bar shows the titles' progress together, each by its length.
void TConverterForm::ShowTitlesProgress()
{
    double done = 0, whole = 0;
    for (size_t i = 0; i < titleWeights_.size(); ++i) {
        done += titleWeights_[i] * titleProgress_[i];
        whole += titleWeights_[i];
    }
    pbTotal->SetPosition(whole > 0 ? int(done / whole) : 0);
}

// The live preview follows the first title still being encoded.
void TConverterForm::PreviewFirstTitle()
{
    const bool on = cbHidePreview->Checked();
    for (const auto& t : encodes_)
        QEEnablePreview(ConverterLib(), t->encoder, on && t.get() == encodes_.front().get());
}

// On an encoder's thread: keeps the progress and the picture for the GUI
// thread and posts the end of the title.
int TConverterForm::ConvertCallbackProc(void* user, int code, int status, ConvertInfo* info)
{
    auto* title = static_cast<TTitleEncode*>(user);
    if (!title)
        return 0;
    TConverterForm* self = title->form;
    if (code == kConvertProgress && info) {
        self->titleProgress_[size_t(title->index)] = std::clamp(info->progress, 0, 100);
        if (info->preview)
            self->TakePreview(info->preview);
        if (!self->progressQueued_.exchange(true))
            QMetaObject::invokeMethod(self, [self] {
                self->progressQueued_ = false;
                if (self->pauseTag_ == 0 || self->pauseTag_ == 1)
                    self->ShowTitlesProgress();
            }, Qt::QueuedConnection);
    } else if (code == kConvertEnd) {
        if (status != kConvertFinished)
            self->stopState_ = 2;
        title->ended = true;
        PostMessage(self->Handle(), WM_CONVERT_SLIDEDONE, WPARAM(status), LPARAM(title->index));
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
QString TConverterForm::SourceError(const TTitleEncode& t)
{
    QString text = WideText(&MTDGetLastError, t.video);
    if (text.isEmpty())
        text = WideText(&MTDGetLastError, t.audio);
    return text;
}

// Why a title's encode did not start: its sources' words, or the system's
// words on its output file.
QString TConverterForm::StartFailure(const TTitleEncode& t, const std::u16string& file) const
{
    if (!t.video || !t.audio) {
        const QString why = SourceError(t);
        return why.isEmpty() ? QStringLiteral("the title's pictures or sound cannot be made") : why;
    }
    if (!t.encoder)
        return QStringLiteral("no encoder can be made for the title");
    const DWORD error = QEGetLastError(ConverterLib(), t.encoder);
    if (win::ErrorKind(error) == ERROR_DISK_FULL)
        return NoSpaceText();
    if (error != 0)
        return QString::fromStdU16String(file) + ": " + QString::fromStdString(win::SystemErrorText(error));
    return QStringLiteral("the encode settings cannot be used for ") + QString::fromStdU16String(file);
}

void TConverterForm::SlideDone(int status, int index)
{
    if (closing_ || stopAsked_ || stopState_ == 1)
        return;  // cancelled: StopConversion has the end, however late the word comes
    auto it = std::find_if(encodes_.begin(), encodes_.end(), [&](const auto& t) { return t->index == index; });
    if (it == encodes_.end())
        return;
    if (status != kConvertFinished) {
        // The encoder ended the title by itself: the job cannot go on, and
        // the other titles stop with it.
        QString text = Tr("INF_Converterfaild", "Failed to convert the video.");
        const QString why = win::ErrorKind(QEGetLastError(ConverterLib(), (*it)->encoder)) == ERROR_DISK_FULL ? NoSpaceText()
                                                                                          : SourceError(**it);
        if (!why.isEmpty())
            text += "\n" + why;
        Fail(text);
        return;
    }
    FreeTitleEncode(**it);
    encodes_.erase(it);
    titleProgress_[size_t(index)] = 100;
    ++titlesDone_;
    if (titlesDone_ < int(documents_.size())) {
        StartTitles();
        ShowTitlesProgress();
        return;
    }
    // The build cannot be held: a job paused as its last title came in goes
    // on, and Pause, switched off, says so.
    if (pauseTag_ == 1 && job_)
        OCResume(job_);
    btnPause->SetCaption(Tr("BTN_Pause_Caption", "&Pause"));
    pauseTag_ = 2;
    SetCancelable(false);
    cbHidePreview->SetEnabled(false);
    cbHidePreview->SetChecked(false);
    cbHidePreviewClick(cbHidePreview);
    ShowStatusLine(Tr("LBL_CreateDVDFolder_Caption", "Creating DVD folder..."));
    ShowTitlesProgress();  // the titles' full bar, until the build reports
    StartDVDBuild();
}

// Cancels the running encodes; each encoder removes its partial output.
// Never waits longer than half a second for the encoders' word: they are
// then freed, which ends them.
void TConverterForm::StopConversion()
{
    stopAsked_ = true;
    stopState_ = 1;
    if (!encodes_.empty()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        for (const auto& t : encodes_)
            QEAbort(ConverterLib(), t->encoder);
        auto allEnded = [this] {
            return std::all_of(encodes_.begin(), encodes_.end(), [](const auto& t) { return t->ended.load(); });
        };
        QElapsedTimer clock;
        clock.start();
        while (!allEnded() && clock.elapsed() < 500)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        QApplication::restoreOverrideCursor();
    }
    FreeSources();
    stopState_ = 2;
}

// Frees every title in flight; an encoder still running is aborted, which
// removes its partial output.
void TConverterForm::FreeSources()
{
    for (const auto& t : encodes_)
        if (t->encoder)
            QEAbort(ConverterLib(), t->encoder);
    for (const auto& t : encodes_)
        FreeTitleEncode(*t);
    encodes_.clear();
}
