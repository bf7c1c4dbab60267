// A timeline clip's fields from a source of the source list and from a
// project clip record; the watermark record from a project record.
#include "ClipFields.h"
#include "StoryboardFixture.h"
#include "SubPicRecord.h"

#include "DiscPlan.h"
#include "TestSupport.h"
#include "TextLib.h"
#include "WinText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace storyboardtest;

namespace {

// Builds one project clip record for both tests of this file. Nearly all fields get a value of
// their own, away from the usual default, so a field copied from the wrong place shows up as a
// wrong number. The expected numbers in the tests repeat these values, so a change here has to be
// made there as well. No transition is set, which is why the table below expects no tail
// transition.
ClipInfo ProjectRecord(const std::u16string& file)
{
    ClipInfo r;
    // Has to come before the assignments: it gives the record its starting values, and the fields
    // not named below keep them.
    PDInitClipInfo(&r);
    r.uType = kClipVideo;
    CopyTextField(file, r.szFileName, std::size(r.szFileName));
    r.dBeginTime = 1.5;
    r.dLength = 1.25;
    r.dTrimFrom = 0.5;
    r.dAudioFadeIn = 0.25;
    r.dAudioFadeOut = 0.75;
    r.nVolume = 80;
    r.bAudioMute = 1;
    r.nBrightness = 10;
    r.nContrast = -20;
    r.nSaturation = 30;
    r.nClipEffect = 4;
    r.nClipDeinterlace = 2;
    r.nClipFilpStyle = 3;
    // The flag, not the rectangle, decides whether the clip is cropped; the test below clears it
    // and keeps rcCrop as it is.
    r.bUseCropRect = -1;
    r.rcCrop = RECT{1, 2, 60, 40};
    r.uResizeStyle = 3;
    r.WaterMark.hasWaterMark = 1;
    r.WaterMark.Type = 1;
    CopyTextField(u"© Ana", r.WaterMark.Text, std::size(r.WaterMark.Text));
    CopyTextField(u"DejaVu Serif", r.WaterMark.FontName, std::size(r.WaterMark.FontName));
    r.WaterMark.CharSet = 1;
    r.WaterMark.FontColor = 0x00102030;
    r.WaterMark.FontSize = 24;
    r.WaterMark.FontStyle = 3;
    r.WaterMark.Transparency = 40;
    // 11 and 7 differ on purpose, so the watermark test can tell which of the two ends up as left
    // and which as top.
    r.WaterMark.VerticalPos = 11;
    r.WaterMark.HorizenPos = 7;
    r.WaterMark.ImgSize_x = 30;
    r.WaterMark.ImgSize_y = 12;
    r.SubPicInfo.bSubTitle = -1;
    r.SubPicInfo.uSubPicID = 3;
    CopyTextField(u"DejaVu Sans", r.SubPicInfo.szFontName, std::size(r.SubPicInfo.szFontName));
    r.SubPicInfo.nFontSize = 18;
    r.SubPicInfo.bShadow = 1;
    r.SubPicInfo.nAngle = 90;
    r.SubPicInfo.nSubTitleIdx = 2;
    return r;
}

// Fills one clip from a source and one from a project record, then reads both back through the
// same getters and compares each with its own column of expected values.
TEST(ClipFields, FromASourceAndFromAProjectRecord)
{
    TMediaTaskMgr mgr;
    TClipSource source = SourceOf(SubtitledClip());
    // The table rests on this clip: 64 is its expected width, and 50 frames stand behind the
    // expected length of 2.0 s, that is 25 frames a second. ASSERT ends the test here if the clip
    // differs, before a row of misleading failures.
    ASSERT_EQ(source.video.width, 64);
    ASSERT_EQ(source.video.total_frames, 50);
    TMediaTask* item = AddSourceItem(mgr.List(), source.path);
    EXPECT_EQ(item->ZoomMode, 0);
    EXPECT_TRUE(item->Probed);

    TimelineClip* fromSource = TCCreate(kClipVideo);
    FillClipFromSource(fromSource, item->Id, source);
    // The library item of a project clip may carry another picture size.
    TClipSource library = source;
    // 320x240 instead of the file's 64x48 makes the origin of the size visible: the project clip
    // takes it from the library item, while length, trim and volume come from the record.
    library.video.width = 320;
    library.video.height = 240;
    const ClipInfo record = ProjectRecord(source.path);
    TimelineClip* fromProject = TCCreate(kClipVideo);
    // A style set beforehand shows that the fill writes the field: the table expects the record's
    // 3, not this 5.
    TCSetResizeStyle(fromProject, 5);
    FillClipFromProject(fromProject, 77, record, library);

    // Each getter is wrapped to return a double, so integers, times and flags fit one table. The
    // "has" rows turn a pointer into 1 or 0. PhysicalLength is expected to be the record's
    // dLength, 1.25, with the trim start of 0.5 not taken off.
    struct Row {
        const char* field;
        std::function<double(TimelineClip*)> get;
        double fromSource, fromProject;
    } rows[] = {
        {"ResizeStyle", [](TimelineClip* c) { return TCGetResizeStyle(c); }, 0, 3},
        {"ClipID", [](TimelineClip* c) { return TCGetClipID(c); }, double(item->Id), 77},
        {"ClipVideoWidth", [](TimelineClip* c) { return TCGetClipVideoWidth(c); }, 64, 320},
        {"ClipVideoHeight", [](TimelineClip* c) { return TCGetClipVideoHeight(c); }, 48, 240},
        {"BeginTime", [](TimelineClip* c) { return TCGetBeginTime(c); }, 0, 1.5},
        {"Length", [](TimelineClip* c) { return TCGetLength(c); }, 2.0, 1.25},
        {"PhysicalBegin", [](TimelineClip* c) { return TCGetPhysicalBegin(c); }, 0, 0.5},
        {"PhysicalLength", [](TimelineClip* c) { return TCGetPhysicalLength(c); }, 2.0, 1.25},
        {"AudioFadeIn", [](TimelineClip* c) { return TCGetAudioFadeIn(c); }, 0, 0.25},
        {"AudioFadeOut", [](TimelineClip* c) { return TCGetAudioFadeOut(c); }, 0, 0.75},
        {"Volume", [](TimelineClip* c) { return TCGetVolume(c); }, 100, 80},
        {"AudioMute", [](TimelineClip* c) { return TCIsAudioMute(c) != 0; }, 0, 1},
        {"Brightness", [](TimelineClip* c) { return TCGetBrightness(c); }, 0, 10},
        {"Contrast", [](TimelineClip* c) { return TCGetContrast(c); }, 0, -20},
        {"Saturation", [](TimelineClip* c) { return TCGetSaturation(c); }, 0, 30},
        {"FilterFlag", [](TimelineClip* c) { return TCGetFilterFlag(c); }, 0, 4},
        {"Deintelace", [](TimelineClip* c) { return TCGetDeintelace(c); }, 0, 2},
        {"FlipFlag", [](TimelineClip* c) { return TCGetFlipFlag(c); }, 0, 3},
        {"has CropRect", [](TimelineClip* c) { return TCGetCropRect(c) != nullptr; }, 0, 1},
        {"has ClipSubPicRec", [](TimelineClip* c) { return TCGetClipSubPicRec(c) != nullptr; }, 0, 1},
        {"has WaterMarkData", [](TimelineClip* c) { return TCGetWaterMarkData(c) != nullptr; }, 0, 1},
        {"has tail transition", [](TimelineClip* c) { return TCGetClipTailTrans(c) != nullptr; }, 0, 0},
    };
    for (const Row& row : rows) {
        EXPECT_DOUBLE_EQ(row.get(fromSource), row.fromSource) << row.field << " from a source";
        EXPECT_DOUBLE_EQ(row.get(fromProject), row.fromProject) << row.field << " from a project";
    }
    // Both clips share one path and thumbnail because the library item is a copy of the source
    // with only the picture size changed.
    for (TimelineClip* clip : {fromSource, fromProject}) {
        EXPECT_EQ(win::View(TCGetFileName(clip)), source.path);
        EXPECT_EQ(win::View(TCGetThumbnailPath(clip)), source.thumbnail);
    }
    const RECT* crop = TCGetCropRect(fromProject);
    EXPECT_EQ(std::memcmp(crop, &record.rcCrop, sizeof(RECT)), 0);
    // The sub-picture record byte for byte.
    EXPECT_EQ(std::memcmp(TCGetClipSubPicRec(fromProject), &record.SubPicInfo, kSubPicRecordSize), 0);

    // A record that does not use its crop rectangle gives no crop.
    ClipInfo uncropped = record;
    // Only the flag changes; the rectangle {1, 2, 60, 40} is still in the record, so a null crop
    // can only come from the flag.
    uncropped.bUseCropRect = 0;
    TimelineClip* clip = TCCreate(kClipVideo);
    FillClipFromProject(clip, 78, uncropped, library);
    EXPECT_EQ(TCGetCropRect(clip), nullptr);
    // These clips came from TCCreate and were not put on a track, so the test has to release them
    // itself.
    for (TimelineClip* c : {fromSource, fromProject, clip})
        TCRelease(c);
}

TEST(ClipFields, AProjectWatermarkBecomesTheEnginesRecord)
{
    const ClipInfo record = ProjectRecord(u"/v/a.mp4");
    WatermarkData data;
    // Filled with a non-zero pattern first, so a byte the conversion leaves unwritten cannot pass
    // the checks for zero further down.
    std::memset(&data, 0xAB, sizeof data);
    ProjectWatermarkToData(record.WaterMark, data);
    EXPECT_EQ(data.enabled, 1);
    EXPECT_EQ(data.type, 1);
    EXPECT_EQ(data.left, 11);  // from VerticalPos, as the project file stores it
    EXPECT_EQ(data.top, 7);
    EXPECT_EQ(data.width, 30);
    EXPECT_EQ(data.height, 12);
    EXPECT_EQ(data.transparency, 40);
    EXPECT_EQ(std::u16string(data.text.text), u"© Ana");
    EXPECT_EQ(std::u16string(data.text.faceName), u"DejaVu Serif");
    EXPECT_EQ(data.text.color, 0x00102030u);
    EXPECT_EQ(data.text.pointSize, 24);
    EXPECT_EQ(data.text.style, 3);
    EXPECT_EQ(data.pictureFile[0], 0);
    // Everything else zero, the padding included.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&data);
    // The OR of the six bytes is zero only when each of them is zero, so one check covers both
    // gaps between the fields.
    EXPECT_EQ(bytes[1] | bytes[2] | bytes[3] | bytes[21] | bytes[22] | bytes[23], 0);
    // Walks from the member named zero to the end of the text request. ASSERT stops at the first
    // byte that is not zero and prints its offset.
    for (size_t i = offsetof(TextRenderRequest, zero); i < sizeof(TextRenderRequest); ++i)
        ASSERT_EQ(reinterpret_cast<const uint8_t*>(&data.text)[i], 0) << i;

    // A text field filled to its end without a terminating zero stays inside it.
    ClipWaterMark full = record.WaterMark;
    full.Type = 0;
    // Every unit is written, so the field holds no terminating zero. Code that looked for one
    // would read on into the next field.
    std::fill(std::begin(full.ImgFilePath), std::end(full.ImgFilePath), u'p');
    ProjectWatermarkToData(full, data);
    // The path is cut to 1023 units so that a closing zero still fits behind it; without that
    // zero, building this string would itself run past the array.
    EXPECT_EQ(std::u16string(data.pictureFile).size(), 1023u);
}

} // namespace
