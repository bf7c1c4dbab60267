/*
 * Runs one whole encode through the converter wrappers and checks the file it leaves, then calls
 * the wrappers on a record that has no library loaded. A generated clip feeds a video and an audio
 * decoder, whose handles go to QECreate; the output file and the parameters are set before
 * QEStart, and the encoder reports back through a callback. EndWatch carries those reports to the
 * test, which sleeps until an end status arrives.
 */
#include "ConverterLib.h"
#include "MediaDecoders.h"

#include "TestClips.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

using testclips::Wide;

EncodeParam PalParam()
{
    return MakeDvdEncodeParam({true, kAspect4x3, kFourCC_MP2, 4000000, 4800000, 192000});
}

// The end of an encode as the callback reports it.
struct EndWatch {
    std::mutex mutex;
    std::condition_variable changed;
    int progressReports = 0;
    int endStatus = -1;

    static int Callback(void* user, int code, int status, ConvertInfo*)
    {
        // The callback is a static function, so the object comes back through the user pointer
        // that the test handed to QEStart.
        auto* self = static_cast<EndWatch*>(user);
        std::lock_guard lock(self->mutex);
        if (code == kConvertProgress)
            ++self->progressReports;
        else if (code == kConvertEnd)
            self->endStatus = status;
        self->changed.notify_all();
        return -1;
    }

    int Wait()
    {
        std::unique_lock lock(mutex);
        // A status from 0 up counts as ended, so -1 has to remain the mark for an encode still
        // running. After 120 seconds without an end the wait gives up and returns that -1 instead
        // of hanging the run.
        changed.wait_for(lock, std::chrono::seconds(120), [&] { return endStatus >= 0; });
        return endStatus;
    }
};

TEST(ConverterBinding, AFileEncodedThroughTheWrappers)
{
    auto args = testclips::Lavfi("testsrc=s=160x120:r=25:d=1");
    auto tone = testclips::Lavfi("sine=f=440:r=48000:d=1");
    args.insert(args.end(), tone.begin(), tone.end());
    args.insert(args.end(), {"-c:v", "mpeg4", "-c:a", "mp2", "-ac", "2"});
    auto clip = testclips::Make("source.mkv", args);
    TVideoDecoder video(Wide(clip), 0, nullptr);
    TAudioDecoder audio(Wide(clip), 0, nullptr);
    ASSERT_NE(video.GetHandle(), nullptr);
    ASSERT_NE(audio.GetHandle(), nullptr);

    ASSERT_TRUE(LoadConverterLibrary());
    testsupport::TempDir dir;
    auto out = dir / "Slide0.mpg";
    void* encoder = QECreate(ConverterLib(), video.GetHandle(), audio.GetHandle());
    ASSERT_NE(encoder, nullptr);
    EXPECT_TRUE(QESetOutputFile(ConverterLib(), encoder, Wide(out)));
    EXPECT_TRUE(QESetEncodeParam(ConverterLib(), encoder, PalParam()));
    EXPECT_FALSE(QEEnablePreview(ConverterLib(), nullptr, true));
    EndWatch watch;
    ASSERT_EQ(QEStart(ConverterLib(), encoder, &EndWatch::Callback, &watch), 0);
    EXPECT_EQ(watch.Wait(), kConvertFinished);
    EXPECT_GT(watch.progressReports, 0);
    // The encoder goes before its output is opened for reading, and while the two decoders whose
    // handles it was given still exist.
    QEDestroy(ConverterLib(), encoder);

    TVideoDecoder result(Wide(out), 0, nullptr);
    ASSERT_NE(result.GetHandle(), nullptr);
    // The source is 160x120, so a result of 720x576 shows that the picture size comes from the
    // encode parameters and not from the clip.
    EXPECT_EQ(result.GetVideoInfo()->width, 720);
    EXPECT_EQ(result.GetVideoInfo()->height, 576);
    EXPECT_GT(QEGetDiskFreeSpace(ConverterLib(), Wide(dir.path())), 0);
}

TEST(ConverterBinding, AnUnloadedRecordAnswersItsFallbacks)
{
    TConverterLib lib;
    EXPECT_EQ(QECreate(lib, nullptr, nullptr), nullptr);
    EXPECT_FALSE(QESetOutputFile(lib, nullptr, u"/tmp/x.mpg"));
    EXPECT_FALSE(QESetEncodeParam(lib, nullptr, PalParam()));
    EXPECT_EQ(QEStart(lib, nullptr, &EndWatch::Callback, nullptr), -1);
    EXPECT_EQ(QEPause(lib, nullptr), 0);
    EXPECT_EQ(QEResume(lib, nullptr), 0);
    EXPECT_EQ(QEAbort(lib, nullptr), 0);
    EXPECT_FALSE(QEEnablePreview(lib, nullptr, true));
    EXPECT_EQ(QEGetDiskFreeSpace(lib, u"/"), 0);
    QEDestroy(lib, nullptr);
    EXPECT_FALSE(lib.Loaded());
}

} // namespace
