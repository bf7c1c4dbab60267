// reel-sample <output folder>
//
// Makes a playable DVD folder the way a job does: three generated titles are
// encoded into the work folder as slide0.mpg .. slide2.mpg, a menu of two
// pages (picture, title buttons, previous/play/next) is written into the menu
// data store, and JobPilot encodes the menu pages and the blank clip and has
// DiscForge build VIDEO_TS in a time-stamped folder inside the output folder.
#include "QzBurn.h"
#include "ChapterRoll.h"
#include "ColourConvert.h"
#include "JobPilot.h"
#include "QZLog.h"
#include "QZ_Converter.h"
#include "QZ_DVDMenuData.h"
#include "WinMessages.h"
#include "WinSystem.h"
#include "WinText.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 720, kHeight = 480;
// The titles are 4:3: their 720 x 480 pixels are drawn as a square-pixel
// 640 x 480 picture widened. Menu pages are 768 x 576 square-pixel pictures,
// as the page composer makes them.
constexpr int kShownWidth = 640;
constexpr int kPageWidth = 768, kPageHeight = 576;
constexpr double kRate = 30000.0 / 1001.0;
constexpr double kTitleSeconds = 4.0;
const QColor kTitleColours[] = {QColor(170, 40, 40), QColor(40, 130, 60), QColor(40, 70, 170)};

// Title n: a coloured picture with its number and a ball crossing it.
class TitleVideo : public VideoDecoder {
public:
    explicit TitleVideo(int n)
        : n_(n), image_(kWidth, kHeight, QImage::Format_RGB32), y_(kWidth * kHeight),
          u_(kWidth * kHeight / 4), v_(kWidth * kHeight / 4)
    {
        info_ = {kWidth, kHeight, kRate, int(kTitleSeconds * kRate + 0.5), 0, 0, 0, 0, 0};
        SetVideoFrameHeader(frame_);
        frame_.video = {y_.data(), u_.data(), v_.data(), nullptr, kWidth, kHeight,
                        kWidth, kWidth / 2, kWidth / 2, {0, 0}};
    }
    void Close() override {}
    int Open(int, int, int) override { return 0; }
    int Reserved3(int, int, int) override { return 0; }
    QZVideoInfo* GetVideoInfo() override { return &info_; }
    void* GetExtra() override { return nullptr; }
    double Seek(double t, int) override
    {
        if (t < 0 || t * kRate > info_.total_frames)
            return -1;
        frame_no_ = int(t * kRate + 0.5);
        return t;
    }
    int SeekFrame(int f, int) override { return frame_no_ = f; }
    MediaFrame* GetFrame() override
    {
        image_.fill(kTitleColours[n_ % 3]);
        QPainter p(&image_);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(double(kWidth) / kShownWidth, 1.0);
        p.setPen(Qt::white);
        QFont font = p.font();
        font.setPixelSize(96);
        p.setFont(font);
        p.drawText(QRect(0, 0, kShownWidth, kHeight), Qt::AlignCenter,
                   QString("Title %1").arg(n_ + 1));
        const double t = frame_no_ / kRate;
        p.setBrush(Qt::yellow);
        p.drawEllipse(QPointF(60 + t / kTitleSeconds * 520, 400), 30, 30);
        p.end();
        RGB32ToYUV420(image_.constBits(), int(image_.bytesPerLine()), y_.data(), u_.data(),
                      v_.data(), kWidth, kWidth / 2, kWidth / 2, kWidth, kHeight);
        frame_.timestamp = frame_.timestamp2 = int64_t(t * 1e7);
        return &frame_;
    }
    int GetFrameNo() override { return frame_no_; }
    int Step(int n) override
    {
        if (frame_no_ >= info_.total_frames)
            return -1;
        return frame_no_ += n;
    }

private:
    int n_;
    int frame_no_ = 0;
    QImage image_;
    QZVideoInfo info_{};
    MediaFrame frame_{};
    std::vector<uint8_t> y_, u_, v_;
};

// A soft tone whose pitch tells the titles apart.
class TitleAudio : public AudioDecoder {
public:
    explicit TitleAudio(int n) : hz_(330.0 * std::pow(1.25, n))
    {
        info_ = {48000, 2, 16, 192000, kTitleSeconds, {0, 0}};
    }
    void Close() override {}
    int Open(int, int, int) override { return 0; }
    double Seek(double t) override
    {
        pos_ = int64_t(t * 48000);
        return t;
    }
    MediaFrame* GetChunk() override
    {
        const int64_t end = int64_t(kTitleSeconds * 48000);
        const int n = int(std::min<int64_t>(480, end - pos_));
        if (n <= 0)
            return nullptr;
        buf_.resize(size_t(n) * 2);
        for (int i = 0; i < n; ++i)
            buf_[2 * i] = buf_[2 * i + 1] =
                int16_t(3000 * std::sin(2 * M_PI * hz_ * double(pos_ + i) / 48000));
        chunk_ = MediaFrame{};
        chunk_.kind = kMediaFrameAudio;
        chunk_.sampleRate = 48000;
        chunk_.channels = 2;
        chunk_.audio.bitsPerSample = 16;
        chunk_.audio.samples = reinterpret_cast<uint8_t*>(buf_.data());
        chunk_.audio.length = chunk_.audio.capacity = n * 4;
        chunk_.timestamp = chunk_.timestamp2 = pos_ * 10000000 / 48000;
        chunk_.duration = int32_t(int64_t(n) * 10000000 / 48000);
        pos_ += n;
        return &chunk_;
    }
    double GetPos() override { return double(pos_) / 48000; }
    QZAudioInfo* GetAudioInfo() override { return &info_; }
    void* Reserved7() override { return nullptr; }

private:
    double hz_;
    int64_t pos_ = 0;
    QZAudioInfo info_{};
    MediaFrame chunk_{};
    std::vector<int16_t> buf_;
};

bool EncodeTitle(int n, const EncodeParam& param, const fs::path& file)
{
    TitleVideo video(n);
    TitleAudio audio(n);
    void* encoder = QECreate(&video, &audio);
    QESetOutputFile(encoder, win::ToUtf16(file.string()).c_str());
    QESetEncodeParam(encoder, &param);
    const bool ok = QEStart(encoder, 0.0, 0.0, nullptr, nullptr, nullptr) == 0 &&
                    QEWaitForEnd(encoder, -1) == kConvertFinished;
    QEDestroy(encoder);
    return ok;
}

// The rectangles of a page, as fractions of the picture.
struct Button {
    MTRect rect;
    QString label;
    QColor colour;
};

// A page picture (a packed 32-bit bitmap) showing its buttons.
std::vector<uint8_t> PagePicture(const QString& heading, const std::vector<Button>& buttons)
{
    QImage image(kPageWidth, kPageHeight, QImage::Format_RGB32);
    QLinearGradient back(0, 0, 0, kPageHeight);
    back.setColorAt(0, QColor(15, 25, 60));
    back.setColorAt(1, QColor(60, 20, 70));
    QPainter p(&image);
    p.fillRect(image.rect(), back);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = p.font();
    font.setPixelSize(40);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 20, kPageWidth, 60), Qt::AlignCenter, heading);
    font.setPixelSize(24);
    p.setFont(font);
    for (const Button& b : buttons) {
        const QRectF r(b.rect.left * kPageWidth, b.rect.top * kPageHeight,
                       (b.rect.right - b.rect.left) * kPageWidth,
                       (b.rect.bottom - b.rect.top) * kPageHeight);
        p.setBrush(b.colour);
        p.setPen(QPen(Qt::white, 2));
        p.drawRoundedRect(r, 8, 8);
        p.drawText(r, Qt::AlignCenter, b.label);
    }
    p.end();
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = kPageWidth;
    h.biHeight = kPageHeight;  // bottom-up rows
    h.biPlanes = 1;
    h.biBitCount = 32;
    std::vector<uint8_t> dib(sizeof h + size_t(kPageWidth) * kPageHeight * 4);
    std::memcpy(dib.data(), &h, sizeof h);
    for (int y = 0; y < kPageHeight; ++y)
        std::memcpy(dib.data() + sizeof h + size_t(y) * kPageWidth * 4,
                    image.constScanLine(kPageHeight - 1 - y), size_t(kPageWidth) * 4);
    return dib;
}

void AddPage(HMENUDATA store, const QString& heading, const std::vector<Button>& titles,
             const Button* previous, const Button* play, const Button* next)
{
    HMENUPAGE page = MTCreateMenuPage(store);
    std::vector<Button> all = titles;
    for (const Button& t : titles)
        MTAddTitleButton(page, -1, t.rect);
    const Button* nav[3] = {previous, play, next};
    for (int k = 0; k < 3; ++k)
        if (nav[k]) {
            MTSetNavButton(page, k, nav[k]->rect);
            all.push_back(*nav[k]);
        }
    const std::vector<uint8_t> picture = PagePicture(heading, all);
    MTSetMenuPagePicture(page, picture.data());
    MTInsertMenuPage(store, page, -1);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    std::error_code ec;
    const fs::path output = fs::absolute(argv[1]);
    fs::create_directories(output, ec);
    if (!fs::is_directory(output)) {
        std::fprintf(stderr, "cannot make the output folder %s\n", output.c_str());
        return 2;
    }
    QZLogInit(win::ToUtf16((output / "reel-sample.log").string()).c_str(), 0, 0, 0);
    const fs::path work = win::MakeTempDir({}, "reel-sample");
    QElapsedTimer clock;
    clock.start();

    EncodeParam param;
    OCInitEncParam(&param);
    param.VideoInfo.dwAspect = kAspect4x3;
    for (int n = 0; n < 3; ++n) {
        const fs::path file = work / ("slide" + std::to_string(n) + ".mpg");
        std::printf("encoding title %d into %s\n", n + 1, file.c_str());
        if (!EncodeTitle(n, param, file)) {
            std::fprintf(stderr, "title %d could not be encoded (see %s)\n", n + 1,
                         (output / "reel-sample.log").c_str());
            return 1;
        }
    }

    TLHANDLE titles = TLCreate();
    for (int n = 0; n < 3; ++n) {
        TLInsertTitle(titles, -1);
        TLSetTitleName(titles, n, win::ToUtf16("Title " + std::to_string(n + 1)).c_str());
    }
    HMENUDATA store = MTCreateMenuData();
    const Button t1{{0.08, 0.25, 0.46, 0.60}, "Title 1", kTitleColours[0]};
    const Button t2{{0.54, 0.25, 0.92, 0.60}, "Title 2", kTitleColours[1]};
    const Button t3{{0.30, 0.25, 0.70, 0.60}, "Title 3", kTitleColours[2]};
    const Button previous{{0.08, 0.78, 0.28, 0.88}, "Previous", QColor(90, 90, 90)};
    const Button play{{0.40, 0.78, 0.60, 0.88}, "Play", QColor(90, 90, 90)};
    const Button next{{0.72, 0.78, 0.92, 0.88}, "Next", QColor(90, 90, 90)};
    AddPage(store, "Sample DVD - page 1", {t1, t2}, nullptr, &play, &next);
    AddPage(store, "Sample DVD - page 2", {t3}, &previous, &play, nullptr);

    // JobPilot reports to a window of ours.
    int result = -1;
    bool done = false;
    HWND target = CreateMessageWindow([&](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg == WM_JOBPILOT_PROGRESS) {
            if (w % 25 == 0)
                std::printf("  %3d %%\n", int(w));
        } else if (msg == WM_JOBPILOT_NOTIFY && w == JOBPILOT_ENCODE_DONE) {
            std::printf("  one stream encoded\n");
        } else if (msg == WM_JOBPILOT_NOTIFY && w == JOBPILOT_JOB_DONE) {
            result = int(l);
            done = true;
        }
        return 0;
    });
    OCHANDLE job = OCCreateCtrl();
    OCRegisterMsgHwnd(job, target);
    OCSetMenuData(job, store);
    OCSetTitleList(job, titles);
    OCSetTempPath(job, win::ToUtf16(work.string()).c_str());
    OCSetDvdFolder(job, win::ToUtf16(output.string()).c_str());
    OCSetDVDType(job, 2);
    OCSetEncParam(job, &param);
    std::printf("building the menus and VIDEO_TS\n");
    if (!OCStartProcess(job)) {
        std::fprintf(stderr, "the job did not start\n");
        return 1;
    }
    while (!done)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    OCWait(job, INFINITE);
    OCDestroyCtrl(job);
    DestroyWindow(target);
    MTReleaseMenuData(store);
    TLRlease(titles);
    fs::remove_all(work, ec);

    if (result != 0) {
        std::fprintf(stderr, "the job failed with error %d (see %s)\n", result,
                     (output / "reel-sample.log").c_str());
        return 1;
    }
    // The DVD folder is the newest time-stamped folder holding VIDEO_TS.
    fs::path newest;
    for (const auto& entry : fs::directory_iterator(output, ec))
        if (fs::is_directory(entry.path() / "VIDEO_TS") &&
            (newest.empty() || entry.path().filename() > newest.filename()))
            newest = entry.path();
    std::printf("DVD folder: %s (%.1f s)\n", (newest / "VIDEO_TS").c_str(),
                clock.elapsed() / 1000.0);

    // The folder as an ISO image, as the output page's image choice writes it.
    const fs::path image = output / (newest.filename().string() + ".iso");
    int burnt = QzBurn_FromTreeToImage(newest.c_str(), image.c_str(), "REELPRESS SAMPLE", nullptr, nullptr);
    if (burnt != 0) {
        std::fprintf(stderr, "the ISO image could not be written (error %d)\n", burnt);
        return 1;
    }
    std::printf("ISO image: %s\n", image.c_str());
    return 0;
}
