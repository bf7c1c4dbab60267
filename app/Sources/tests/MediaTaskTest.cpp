/*
 * Checks media items from their making to their use: a manager's list makes and numbers them,
 * probing fills in streams, lengths and subtitle tracks, and the watermark hook finally changes
 * decoded pictures. The inputs are real: small clips encoded for the purpose, a PNG and a DVD
 * folder. A DVD item needs its kind and its title or chapter index set before it is probed, and an
 * item must be probed before its decoder parameters are used. Checks that need no file use a
 * single item made outside a list.
 */
#include "MediaTaskMgr.h"
#include "StreamInfo.h"

#include "DvdFixture.h"
#include "TestClips.h"
#include "TestSupport.h"
#include "WinText.h"

#include <QImage>
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <functional>

namespace {

using testclips::Wide;

// 1 s, 64x48 at 25 fps (frame 0 dark, luma 16), a tone and an English subtitle track.
std::filesystem::path Clip()
{
    auto srt = testclips::Folder() / "cues.srt";
    // The temporary stream is closed at the end of this statement, so the cues are completely on
    // disk before the encoder reads them.
    std::ofstream(srt) << "1\n00:00:00,200 --> 00:00:00,600\nHello\n\n";
    auto args = testclips::Lavfi("nullsrc=s=64x48:r=25:d=1,geq=lum=16:cb=128:cr=128");
    auto tone = testclips::Lavfi("sine=f=440:r=44100:d=1");
    args.insert(args.end(), tone.begin(), tone.end());
    // The -map numbers follow the order of the inputs: 0 is the picture, 1 the tone, 2 the cue
    // file, which is why the cues are appended last. FFV1 is lossless, so the luma of 16 reaches
    // the watermark checks unchanged.
    args.insert(args.end(), {"-i", srt.string(), "-map", "0", "-map", "1", "-map", "2", "-c:v", "ffv1",
                             "-c:a", "mp2", "-ac", "2", "-c:s", "srt", "-metadata:s:s:0", "language=eng"});
    return testclips::Make("source.mkv", args);
}

std::filesystem::path WhitePicture()
{
    auto path = testclips::Folder() / "white.png";
    // This format has no transparency, so the picture is solid white and stands out clearly from
    // the dark clip.
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.save(QString::fromStdString(path.string()));
    return path;
}

// Each manager carries profile settings and a flag byte of its own from its
// making to its end; adding items leaves them as they are.
TEST(MediaTaskMgr, CarriesProfileSettingsAndAFlagOfItsOwn)
{
    TMediaTaskMgr first;
    TMediaTaskMgr second;
    // The address is kept to show that the settings object is the same one later on, not an equal
    // replacement made when an item was added.
    TCustomProfileSettings* settings = &first.ProfileSettings();
    EXPECT_NE(settings, &second.ProfileSettings());
    EXPECT_EQ(first.Flag(), 1);
    second.SetFlag(0);
    first.List().Add(u"/v/a.mp4", 0);
    EXPECT_EQ(&first.ProfileSettings(), settings);
    EXPECT_EQ(first.Flag(), 1);
    EXPECT_EQ(second.Flag(), 0);
}

TEST(MediaTaskMgr, IdentifiersCountFromOneAndNeverBecomeZero)
{
    TMediaTaskMgr mgr;
    TMediaTaskList& list = mgr.List();
    EXPECT_EQ(list.Add(u"/v/a.mp4", 0)->Id, 1);
    EXPECT_EQ(list.Add(u"/v/b.mp4", 0)->Id, 2);
    EXPECT_EQ(list.FindById(2)->FileName, u"/v/b.mp4");
    // The identifier for "no item" is never given out, so looking for it finds nothing.
    EXPECT_EQ(list.FindById(kNoMediaTaskId), nullptr);
    EXPECT_EQ(list.FindById(3), nullptr);

    // Past the largest identifier the numbering starts at 1 again, stepping
    // over the identifiers still in use.
    mgr.SetLastId(INT_MAX);
    // After INT_MAX the count goes on at 1. Identifiers 1 and 2 belong to the items above, so the
    // new item gets 3.
    EXPECT_EQ(list.Add(u"/v/c.mp4", 0)->Id, 3);
    TMediaTaskMgr fresh;
    fresh.SetLastId(INT_MAX);
    // With no items in the list nothing has to be stepped over, and the first number after the
    // wrap is 1 itself.
    EXPECT_EQ(fresh.NextId(), 1);

    // Items made with a given identifier are found by it; the first of equal ones.
    TMediaTask* given = list.AddItem(77, "Shown", u"/v/d.mp4", 3);
    // A given identifier need not follow the numbering: 77 is taken as it is, next to 1, 2 and 3.
    EXPECT_EQ(list.FindById(77), given);
    EXPECT_EQ(given->Owner, &list);
    EXPECT_EQ(list.Count(), 4);
}

TEST(MediaTask, DefaultsOfANewItem)
{
    TMediaTaskMgr mgr;
    TMediaTask* item = mgr.List().Add(u"/films/Summer trip.mp4", 0);
    // Without a given name the last part of the path is shown, extension included.
    EXPECT_EQ(item->DisplayName, "Summer trip.mp4");
    EXPECT_EQ(mgr.List().AddItem(5, "Given", u"/films/x.mp4", 0)->DisplayName, "Given");
    EXPECT_EQ(item->Volume, 100);
    EXPECT_EQ(item->ZoomMode, 1);
    EXPECT_EQ(item->EncodeZoomMode, 1);
    EXPECT_EQ(item->Kind, kMediaKindFile);
    for (const TMediaFont* font : {&item->WatermarkFont, &item->SubtitleFont}) {
        EXPECT_EQ(font->Size, 36);
        EXPECT_EQ(font->Color, TMediaFont::White);
    }
    // Adding an item reads nothing from the file; that waits for LoadMediaInfo().
    EXPECT_FALSE(item->Probed);
    EXPECT_FALSE(item->ProcessorHook);
    // One call sets the zoom for showing and for encoding together.
    item->SetZoomMode(0);
    EXPECT_EQ(item->ZoomMode, 0);
    EXPECT_EQ(item->EncodeZoomMode, 0);
}

TEST(MediaTask, ProbingAFileFillsItsStreamsAndSubtitles)
{
    TMediaTaskMgr mgr;
    TMediaTask* item = mgr.List().Add(Wide(Clip()), 0);
    ASSERT_TRUE(item->LoadMediaInfo());
    EXPECT_TRUE(item->Probed);
    // The tolerance is needed because sound ends on a whole MP2 frame of 1152 samples: one second
    // at 44100 Hz takes 39 frames, about 1.02 s.
    EXPECT_NEAR(item->Duration, 1.0, 0.1);
    EXPECT_TRUE(item->HasVideo);
    EXPECT_TRUE(item->HasAudio);
    EXPECT_EQ(item->GetVideoSize().cx, 64);
    EXPECT_EQ(item->GetVideoSize().cy, 48);
    EXPECT_NEAR(item->VideoInfo.frame_rate, 25.0, 1e-9);
    EXPECT_EQ(item->AudioInfo.sample_rate, 44100);
    EXPECT_EQ(item->AudioInfo.channels, 2);
    EXPECT_NE(item->VideoStreamId, item->AudioStreamId);

    ASSERT_EQ(item->SubtitleTracks.size(), 1u);
    EXPECT_TRUE(item->HasSubtitles);
    EXPECT_EQ(item->SubtitleTracks[0].first, u"eng");
    // A track is a pair of language and stream identifier. The identifier must not be 0, since
    // SubtitleId() returns 0 for "no subtitle".
    const int32_t trackId = item->SubtitleTracks[0].second;
    EXPECT_NE(trackId, 0);
    // Probing finds the track but selects none, and the index is -1 until SelectSubtitle() is
    // called.
    EXPECT_EQ(item->GetSubtitleIndex(), -1);
    item->SelectSubtitle(0);
    EXPECT_EQ(item->SubtitleId(), trackId);
    EXPECT_EQ(item->GetSubtitleIndex(), 0);
    // With one track, 1 is the first index past the end. The valid track is selected anew in each
    // round, so the 0 that follows comes from the outside index and not from an earlier round.
    for (int outside : {-1, 1, 5}) {
        item->SelectSubtitle(0);
        item->SelectSubtitle(outside);
        EXPECT_EQ(item->SubtitleId(), 0) << outside;
        EXPECT_EQ(item->GetSubtitleId(outside), 0);
    }
}

// Items of one file probe it once while it stays as it was: each later
// item reads what the first found; the file replaced by another (another
// size), the next item finds the new file's streams; the file gone, the
// next item is unprobed.
TEST(MediaTask, AFileIsProbedAgainOnlyOnceItChanged)
{
    // This clip differs from the other in size and length and has neither sound nor subtitles, so
    // each value checked below tells which of the two files was read.
    auto args = testclips::Lavfi("testsrc=s=32x24:r=25:d=2");
    args.insert(args.end(), {"-c:v", "ffv1"});
    const std::filesystem::path small = testclips::Make("probe-small.mkv", args);
    const std::filesystem::path file = testclips::Folder() / "probe-shared.mkv";
    std::filesystem::copy_file(Clip(), file, std::filesystem::copy_options::overwrite_existing);
    TMediaTaskMgr mgr;
    // The rows build on each other and must run in this order: each changes the one shared file,
    // or leaves it, and then a new item probes it.
    const struct {
        const char* step;
        std::function<void()> change;
        bool probed;
        int width;
        double seconds;
    } steps[] = {
        {"the first item", [] {}, true, 64, 1.0},
        {"a second item", [] {}, true, 64, 1.0},
        {"the file replaced by another",
         [&] { std::filesystem::copy_file(small, file, std::filesystem::copy_options::overwrite_existing); }, true,
         32, 2.0},
        {"a fourth item", [] {}, true, 32, 2.0},
        {"the file gone", [&] { std::filesystem::remove(file); }, false, 0, 0.0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        // The change comes before the new item is added and probed. The earlier items stay in the
        // list meanwhile, so several items of the same path exist at once.
        s.change();
        TMediaTask* item = mgr.List().Add(Wide(file), 0);
        EXPECT_EQ(item->LoadMediaInfo(), s.probed);
        EXPECT_EQ(item->Probed, s.probed);
        EXPECT_EQ(item->GetVideoSize().cx, s.width);
        EXPECT_NEAR(item->Duration, s.seconds, 0.1);
        // A width of 64 marks the first clip, the only one with sound and a subtitle track; 32 is
        // the replacement and 0 the missing file.
        EXPECT_EQ(item->HasAudio, s.width == 64);
        EXPECT_EQ(item->SubtitleTracks.size(), s.width == 64 ? 1u : 0u);
    }
}

TEST(MediaTask, UnreadableFilesStayUnprobed)
{
    auto corrupt = testclips::Folder() / "corrupt.avi";
    // This file opens but holds no container that could be recognised, while the second path
    // cannot even be opened. Both must end the same way, with the fields still at zero.
    std::ofstream(corrupt, std::ios::binary) << std::string(3000, '\x5a');
    for (const auto& path : {corrupt, testclips::Folder() / "missing.avi"}) {
        TMediaTaskMgr mgr;
        TMediaTask* item = mgr.List().Add(Wide(path), 0);
        EXPECT_FALSE(item->LoadMediaInfo());
        EXPECT_FALSE(item->Probed);
        EXPECT_EQ(item->Duration, 0.0);
        EXPECT_EQ(item->VideoInfo.width, 0);
        EXPECT_EQ(item->AudioInfo.sample_rate, 0);
        EXPECT_TRUE(item->SubtitleTracks.empty());
    }
    TMediaTask item(nullptr, 0, u"x", "", 1);
    // Without any stream information the item refuses instead of reading it, and no subtitle track
    // is counted.
    EXPECT_FALSE(item.ApplyFileInfo(nullptr, true));
    EXPECT_EQ(item.FillSubtitleList(nullptr), 0);
}

TEST(MediaTask, DvdTitlesAndChapters)
{
    ASSERT_FALSE(disctest::DvdFolder().empty());
    const std::u16string dvd = Wide(disctest::DvdFolder());
    TMediaTaskMgr mgr;

    TMediaTask* title = mgr.List().Add(dvd, 0);
    // The kind decides how LoadMediaInfo() reads the path: a new item counts as a plain file, so
    // this must be set first.
    title->Kind = kMediaKindDvdTitle;
    ASSERT_TRUE(title->LoadMediaInfo());
    EXPECT_EQ(title->ChapterCount, 2);
    EXPECT_NEAR(title->BeginTime, 0.0, 1e-6);
    EXPECT_NEAR(title->Duration, 1.0, 0.1);
    // Title indexes count from 0 and the decoder's title numbers from 1: the index left at 0
    // becomes 1 here, and index 1 becomes 2 further down.
    EXPECT_EQ(title->VideoDecoderParam.titleId, 1);
    EXPECT_EQ(title->AudioDecoderParam.titleId, 1);
    ASSERT_EQ(title->AudioTracks.size(), 1u);
    EXPECT_EQ(title->AudioDecoderParam.audioTrackId, 0x80);
    EXPECT_EQ(title->SubtitleId(), 0);
    EXPECT_FALSE(title->HasSubtitles);
    // Probed once: a second probe answers at once.
    title->Duration = 99;
    EXPECT_TRUE(title->ProbeDVD());
    // Reading the disc again would have put the length back to about 1 s; the 99 set by hand shows
    // that it was not.
    EXPECT_EQ(title->Duration, 99);

    // One reader serves the items below, so the disc's structure need not be opened anew for each
    // of them.
    TDVDIFOInfo reader(dvd);
    TMediaTask* chapter = mgr.List().Add(dvd, 0);
    chapter->Kind = kMediaKindDvdChapter;
    // Chapters count from 0 as well, so this is the second of the title's two.
    chapter->ChapterIndex = 1;
    ASSERT_TRUE(chapter->ProbeDVD(&reader));
    // The chapter mark asked for at 0.5 s lies on the key frame that dvdauthor chose.
    EXPECT_NEAR(chapter->BeginTime, reader.GetChapterBeginTime(0, 1), 1e-9);
    // The bounds are wide because a chapter can only start at a key frame, which may lie some way
    // from 0.5 s.
    EXPECT_GT(chapter->BeginTime, 0.3);
    EXPECT_LT(chapter->BeginTime, 0.8);
    // The second chapter is the last one, so it has to end where the title ends.
    EXPECT_NEAR(chapter->BeginTime + chapter->Duration, reader.GetTitleLength(0), 0.05);
    // A chapter has no chapters of its own; only a title counts them.
    EXPECT_EQ(chapter->ChapterCount, 0);

    TMediaTask* second = mgr.List().Add(dvd, 0);
    second->Kind = kMediaKindDvdTitle;
    second->TitleIndex = 1;
    ASSERT_TRUE(second->ProbeDVD(&reader));
    EXPECT_EQ(second->VideoDecoderParam.titleId, 2);
    EXPECT_EQ(second->ChapterCount, 1);

    TMediaTask* beyond = mgr.List().Add(dvd, 0);
    beyond->Kind = kMediaKindDvdTitle;
    beyond->TitleIndex = 7;
    EXPECT_FALSE(beyond->ProbeDVD(&reader));
    TMediaTask* nothing = mgr.List().Add(u"/no/such/dvd", 0);
    nothing->Kind = kMediaKindDvdChapter;
    // No reader is passed here, so the item has to open the path itself, and the missing folder
    // shows as false.
    EXPECT_FALSE(nothing->LoadMediaInfo());
}

TEST(MediaTask, TrimmedLength)
{
    // The end counts only when it lies after the start: 2 to 6 gives 4. An end of 0, or one equal
    // to the start as in 3 and 3, means no end is set, and the item runs to its full length: 10 -
    // 3 = 7.
    struct Case {
        double duration, start, end, length;
    } cases[] = {
        {10, 0, 0, 10}, {10, 2, 0, 8}, {10, 2, 6, 4}, {10, 3, 3, 7},
    };
    for (const Case& c : cases) {
        TMediaTask item(nullptr, 0, u"x", "", 1);
        item.Duration = c.duration;
        item.TrimStart = c.start;
        item.TrimEnd = c.end;
        EXPECT_DOUBLE_EQ(item.GetTrimmedLength(), c.length) << c.start << " " << c.end;
    }
}

TEST(MediaTask, FlipAndCapabilityBits)
{
    TMediaTask item(nullptr, 0, u"x", "", 1);
    for (int flags = 0; flags < 4; ++flags) {
        item.SetFlipFlags(flags);
        EXPECT_EQ(item.GetFlipFlags(), flags);
    }
    // The loop ends with 3, which has both bits set, so both directions are on now.
    EXPECT_TRUE(item.FlipHorizontal && item.FlipVertical);

    // The flags of both streams are joined, but a stream counts only when the item has it. In the
    // last row the video's 2 gives bit 1 and the audio's 1 gives bit 0; in the third the video's 1
    // is ignored because there is no video.
    struct Case {
        bool hasVideo, hasAudio;
        int32_t videoFlags, audioFlags;
        bool bit0, bit1;
    } cases[] = {
        {true, true, 0, 0, false, false},   {true, false, 1, 0, true, false},
        {false, true, 1, 0, false, false},  {false, true, 0, 2, false, true},
        {true, false, 0, 2, false, false},  {true, true, 2, 1, true, true},
    };
    for (const Case& c : cases) {
        item.HasVideo = c.hasVideo;
        item.HasAudio = c.hasAudio;
        item.VideoInfo.flags = c.videoFlags;
        AudioCapsFlags(item.AudioInfo) = c.audioFlags;
        EXPECT_EQ(item.HasCapsBit0(), c.bit0);
        EXPECT_EQ(item.HasCapsBit1(), c.bit1);
    }
}

TEST(MediaTask, FontsAreCopied)
{
    TMediaTask item(nullptr, 0, u"x", "", 1);
    TMediaFont font;
    font.Name = u"DejaVu Serif";
    font.Size = 20;
    font.Color = 0x0000FF;
    font.Style = {TFontStyle::Bold};
    item.SetSubtitleFont(&font);
    item.SetWatermarkFont(&font);
    // Changing the original after the calls shows whether the item kept a copy or a reference.
    font.Size = 99;
    EXPECT_EQ(item.SubtitleFont.Size, 20);
    EXPECT_EQ(item.WatermarkFont.Name, u"DejaVu Serif");
    // A null font leaves the one set before in place.
    item.SetSubtitleFont(nullptr);
    EXPECT_EQ(item.SubtitleFont.Size, 20);
}

TEST(MediaTask, WatermarkPictures)
{
    TMediaTask item(nullptr, 0, u"x", "", 1);
    item.WatermarkImageFile = Wide(WhitePicture());
    EXPECT_EQ(item.GetWatermarkPicture(), nullptr); // off
    item.SetWatermarkEnabled(true);
    TDibImage* picture = item.GetWatermarkPicture();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetWidth(), 16);
    EXPECT_EQ(item.GetWatermarkPicture(), picture); // cached

    // A copy replaces the cache; clearing it loads the file again on the next use.
    TDibImage other;
    other.Load(Wide(WhitePicture()));
    item.SetWatermarkBitmap(&other);
    ASSERT_NE(item.GetWatermarkPicture(), nullptr);
    // Different handles mean the item holds pixels of its own, so the caller's picture may go or
    // change without touching the watermark.
    EXPECT_NE(item.GetWatermarkPicture()->Handle(), other.Handle());
    item.SetWatermarkBitmap(nullptr);
    item.WatermarkImageFile = u"/no/such/mark.png";
    EXPECT_EQ(item.GetWatermarkPicture(), nullptr); // no picture, no error

    item.WatermarkType = kWatermarkText;
    // A text watermark without text gives no picture, just like a missing file.
    item.WatermarkText.clear();
    EXPECT_EQ(item.GetWatermarkPicture(), nullptr);
    item.WatermarkText = u"Reel";
    // Nothing clears the cache in between, so the empty results before must not have been kept as
    // an answer.
    ASSERT_NE(item.GetWatermarkPicture(), nullptr);
    // The width depends on the fonts installed, hence only a lower bound.
    EXPECT_GT(item.GetWatermarkPicture()->GetWidth(), 10);
}

// The centre luma of the first picture a processor gives.
int CentreLuma(VideoDecoder* processor)
{
    // Goes back to the start each time, so that calls before and after the hook look at the same
    // picture.
    processor->SeekFrame(0, 0);
    MediaFrame* frame = processor->GetFrame();
    if (!frame)
        return -1;
    const MediaVideoPlanes& p = frame->video;
    // Rows are strideY bytes apart, which may be more than the width. The -1 above lies outside
    // the luma range and fails both kinds of check made with this value.
    return p.y[(p.height / 2) * p.strideY + p.width / 2];
}

TEST(MediaTask, TheWatermarkHookDrivesTheProcessor)
{
    TMediaTaskMgr mgr;
    TMediaTask* item = mgr.List().Add(Wide(Clip()), 0);
    ASSERT_TRUE(item->LoadMediaInfo());
    // The parameters come from the probe, so this has to follow LoadMediaInfo().
    auto decoder = TVideoDecoder::Create(item->FileName, item->OpenMode, &item->VideoDecoderParam);
    ASSERT_NE(decoder->GetHandle(), nullptr);
    // The library must be loaded before DataProcessLib() is used to create the processor.
    ASSERT_TRUE(LoadDataProcessLibrary());
    auto processor = std::make_shared<TVideoMediaProcessor>(PCCreate(DataProcessLib(), decoder->GetHandle()), true);
    ASSERT_NE(processor->GetHandle(), nullptr);
    EXPECT_FALSE(item->ApplyWatermark(nullptr));

    item->WatermarkImageFile = Wide(WhitePicture());
    item->WatermarkSize = SIZE{64, 48}; // the whole picture
    item->SetWatermarkEnabled(true);
    // Switching the watermark on installs the hook; the next lines check that it leads to this
    // very item and that switching on twice does not change it.
    const TProcessorHook installed = item->ProcessorHook;
    EXPECT_TRUE(installed == TProcessorHook::Of<&TMediaTask::ApplyWatermark>(item));
    item->SetWatermarkEnabled(true);
    EXPECT_TRUE(item->ProcessorHook == installed);

    // Installing the hook alone leaves the picture as it was, with a luma of 16. The watermark
    // appears only after the hook has been run on the processor.
    EXPECT_NEAR(CentreLuma(processor->GetHandle()), 16, 3);
    item->ProcessorHook(processor.get());
    EXPECT_GT(CentreLuma(processor->GetHandle()), 200);

    // Off: the hook stays and now takes the watermark away.
    item->SetWatermarkEnabled(false);
    EXPECT_TRUE(item->ProcessorHook == installed);
    item->ProcessorHook(processor.get());
    EXPECT_NEAR(CentreLuma(processor->GetHandle()), 16, 3);
    processor.reset(); // the processor goes before its source
}

} // namespace
