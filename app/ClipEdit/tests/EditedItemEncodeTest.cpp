// What the clip edit dialog hands on: a source item with trim marks, a crop
// and a watermark, carried into a timeline clip as the storyboard does and
// encoded as the converting window does (track sources, then the conversion
// engine through its binding), checked on the title it becomes.
#include "ClipEditClips.h"
#include "ConverterLib.h"
#include "LaneReader.h"
#include "MediaTaskMgr.h"
#include "QZ_DecMgr.h"
#include "QZ_Timeline.h"
#include "TestClips.h"
#include "TestSupport.h"
#include "WatermarkBounds.h"

#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

#include <array>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace {

using testclips::Wide;

constexpr double kNtscRate = 30000.0 / 1001.0;

template <typename T>
void Put(std::array<uint8_t, kWatermarkDataSize>& rec, size_t at, T value)
{
    std::memcpy(rec.data() + at, &value, sizeof(T));
}

// The engine's watermark record of a picture watermark, laid out as the
// timeline engine reads it.
std::unique_ptr<std::array<uint8_t, kWatermarkDataSize>> WatermarkRecord(const TMediaTask& item)
{
    auto rec = std::make_unique<std::array<uint8_t, kWatermarkDataSize>>();
    rec->fill(0);
    (*rec)[0] = item.WatermarkEnabled ? 1 : 0;
    Put<int32_t>(*rec, 4, item.WatermarkPos.x);
    Put<int32_t>(*rec, 8, item.WatermarkPos.y);
    Put<int32_t>(*rec, 12, item.WatermarkSize.cx);
    Put<int32_t>(*rec, 16, item.WatermarkSize.cy);
    (*rec)[20] = item.WatermarkType;
    Put<int32_t>(*rec, 24, item.WatermarkTransparency);
    const size_t n = std::min<size_t>(item.WatermarkImageFile.size(), 1023);
    std::memcpy(rec->data() + 28, item.WatermarkImageFile.data(), n * 2);
    return rec;
}

// The clip the storyboard makes of an edited item.
TimelineClip* ClipOf(TMediaTask& item)
{
    TimelineClip* clip = TCCreate(kClipVideo);
    TCSetFileName(clip, item.FileName.c_str());
    TCSetClipID(clip, item.Id);
    TCSetClipVideoWidth(clip, item.VideoInfo.width);
    TCSetClipVideoHeight(clip, item.VideoInfo.height);
    TCSetBeginTime(clip, 0, item.GetTrimmedLength());
    TCSetPhysicalBegin(clip, item.TrimStart);
    TCSetPhysicalLength(clip, item.Duration);
    TCSetCropRect(clip, &item.CropRect);
    TCSetResizeStyle(clip, item.ZoomMode);
    TCSetWaterMarkData(clip, WatermarkRecord(item)->data());
    return clip;
}

struct EndWatch {
    std::mutex mutex;
    std::condition_variable changed;
    int endStatus = -1;

    static int Callback(void* user, int code, int status, ConvertInfo*)
    {
        auto* self = static_cast<EndWatch*>(user);
        std::lock_guard lock(self->mutex);
        if (code == kConvertEnd)
            self->endStatus = status;
        self->changed.notify_all();
        return -1;
    }

    int Wait()
    {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(120), [&] { return endStatus >= 0; });
        return endStatus;
    }
};

int CountFrames(const std::filesystem::path& file)
{
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                            "stream=nb_read_frames", "-of", "csv=p=0", QString::fromStdString(file.string())});
    if (!probe.waitForFinished(60000))
        return -1;
    // "60," and a blank line: the count is the first field.
    return probe.readAllStandardOutput().trimmed().split(',').value(0).toInt();
}

// Mean luma of a block whose top-left corner is (x, y).
double Luma(const MediaFrame* f, int x, int y, int size = 8)
{
    double sum = 0;
    for (int r = 0; r < size; ++r)
        for (int c = 0; c < size; ++c)
            sum += f->video.y[size_t(y + r) * f->video.strideY + x + c];
    return sum / (size * size);
}

TEST(EditedItemEncode, TrimCropAndWatermarkReachTheTitle)
{
    const auto clipFile = cliptest::SplitClip();
    ASSERT_FALSE(clipFile.empty());
    testsupport::TempDir dir;
    QImage mark(32, 24, QImage::Format_RGB32);
    mark.fill(Qt::white);
    const auto markFile = dir / "mark.png";
    ASSERT_TRUE(mark.save(QString::fromStdString(markFile.string())));

    // The item as the dialog leaves it after OK.
    TMediaTaskMgr mgr;
    TMediaTask* item = mgr.List().Add(Wide(clipFile), 0);
    ASSERT_TRUE(item->LoadMediaInfo());
    ASSERT_EQ(item->VideoInfo.width, 320);
    item->TrimStart = 1.0;
    item->TrimEnd = 3.0;
    item->CropRect = RECT{160, 0, 320, 240};  // the right half
    item->SetZoomMode(1);                     // over the whole picture
    item->SetWatermarkEnabled(true);
    item->WatermarkType = kWatermarkPicture;
    item->WatermarkImageFile = Wide(markFile);
    item->WatermarkSize = SIZE{64, 48};
    // Dragged to the bottom-right corner as far as the page lets it go.
    item->WatermarkPos = WatermarkMaxPos(item->GetVideoSize(), item->WatermarkSize);
    ASSERT_EQ(item->WatermarkPos.x, 256);
    ASSERT_EQ(item->WatermarkPos.y, 192);
    ASSERT_DOUBLE_EQ(item->GetTrimmedLength(), 2.0);

    TimelineDocument* doc = TDCreate();
    TimelineClip* clip = ClipOf(*item);
    TTInsertClipIndex(TDGetTrack(doc, kTrackMainVideo, 0), clip, -1);
    TCRelease(clip);
    ASSERT_DOUBLE_EQ(TDGetLength(doc), 2.0);

    VideoDecoder* video = MTDVideoCreate(doc, 720, 480, kNtscRate, 1);
    AudioDecoder* audio = MTDAudioCreate(doc, 48000, 2);
    ASSERT_TRUE(video && audio);
    ASSERT_EQ(MTDVideoSetAspect(video, kAspect4x3), 1);
    ASSERT_TRUE(LoadConverterLibrary());
    const auto out = dir / "Slide0.mpg";
    void* encoder = QECreate(ConverterLib(), video, audio);
    ASSERT_NE(encoder, nullptr);
    EXPECT_TRUE(QESetOutputFile(ConverterLib(), encoder, Wide(out)));
    EXPECT_TRUE(QESetEncodeParam(ConverterLib(), encoder,
                                 MakeDvdEncodeParam({false, kAspect4x3, kFourCC_AC3, 6000000, 7200000, 192000})));
    EndWatch watch;
    ASSERT_EQ(QEStart(ConverterLib(), encoder, &EndWatch::Callback, &watch), 0);
    EXPECT_EQ(watch.Wait(), kConvertFinished);
    QEDestroy(ConverterLib(), encoder);
    MTDVideoDestroy(video);
    MTDAudioDestroy(audio);
    TDDestroy(doc);

    // As long as the trimmed range, to within a frame.
    EXPECT_NEAR(CountFrames(out), std::lround(2.0 * kNtscRate), 1);

    VideoDecoder* pictures = QVDCreate(Wide(out).c_str(), 0, nullptr, nullptr);
    ASSERT_NE(pictures, nullptr);
    auto frame = [&](int k) {
        pictures->SeekFrame(k, 1);
        return pictures->GetFrame();
    };
    const MediaFrame* first = frame(0);
    ASSERT_NE(first, nullptr);
    // The title starts at the trim start: source frame 25.
    EXPECT_NEAR(Luma(first, 300, 200), 125, 6);
    const MediaFrame* sample = frame(30);
    ASSERT_NE(sample, nullptr);
    // The crop keeps the right half alone, over the whole picture: nothing
    // of the dark half is left, at either side.
    const double right = 100 + 25 + 30 * 25 / kNtscRate;
    EXPECT_NEAR(Luma(sample, 16, 240), right, 6);
    EXPECT_NEAR(Luma(sample, 360, 240), right, 6);
    EXPECT_NEAR(Luma(sample, 696, 100), right, 6);
    // The watermark: (256, 192) to (320, 240) of 320 x 240 is x 576 to 720,
    // y 384 to 480 here, up to the last column and row and not past them.
    EXPECT_GT(Luma(sample, 584, 392), 225);
    EXPECT_GT(Luma(sample, 704, 464), 225) << "the bottom-right corner";
    EXPECT_GT(Luma(sample, 712, 472), 225) << "the last column and row";
    EXPECT_NEAR(Luma(sample, 560, 392), right, 8) << "left of the mark";
    EXPECT_NEAR(Luma(sample, 584, 368), right, 8) << "above the mark";
    QVDDestroy(pictures);
}

} // namespace
