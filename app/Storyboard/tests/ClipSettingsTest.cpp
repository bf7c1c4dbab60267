// Settings carried between a timeline clip and its source item: the round
// trip, the edit applied to every clip of a titleset, the sub-picture and
// watermark records.
#include "ClipSettings.h"
#include "StoryboardClips.h"
#include "StoryboardFixture.h"

#include "TestSupport.h"
#include "TextLib.h"
#include "VideoEditForm.h"
#include "WinText.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace storyboardtest;
namespace fs = std::filesystem;

namespace {

// Every setting the clip edit dialog can change, away from its default.
void EditEverything(TMediaTask& item)
{
    item.Brightness = 12;
    item.Contrast = -7;
    item.Saturation = 33;
    item.Effect = 2;
    item.Deinterlace = 3;
    item.SetFlipFlags(3);
    item.Volume = 55;
    item.AudioMute = true;
    // Left, top, right and bottom, kept inside the 64x48 picture of the test clip.
    item.CropRect = RECT{2, 4, 60, 44};
    item.SetZoomMode(4);
    // The trim keeps 0.4 to 1.6 s of a clip of 2 s, so the timeline clip should become 1.2 s long.
    item.TrimStart = 0.4;
    item.TrimEnd = 1.6;
    item.SetWatermarkEnabled(true);
    item.WatermarkType = kWatermarkText;
    TMediaFont mark{u"DejaVu Serif", 20, 0x00123456, {TFontStyle::Bold, TFontStyle::Italic}};
    item.SetWatermarkFont(&mark);
    item.WatermarkText = u"Été 2026";
    item.WatermarkSize = SIZE{30, 10};
    item.WatermarkPos = POINT{5, 6};
    item.WatermarkTransparency = 40;
    item.SubtitleEnabled = true;
    item.SubtitleUserStyle = true;
    TMediaFont sub{u"DejaVu Sans Mono", 14, 0x0000FFFF, {TFontStyle::Underline}};
    item.SetSubtitleFont(&sub);
    item.SubtitlePos = POINT{7, 8};
    item.SubtitleTransparency = 25;
    // The argument is an index into the item's tracks, not a stream id; the tests expect the id of
    // SubtitleTracks[0] in the record. The item therefore needs at least one subtitle track.
    item.SelectSubtitle(0);
}

// Compares two items setting by setting. The checks are EXPECT, so one run reports every setting
// that was lost and not just the first. A setting added to EditEverything needs a line here too,
// or its loss on the round trip goes unnoticed.
void ExpectSameSettings(const TMediaTask& a, const TMediaTask& b)
{
    EXPECT_EQ(a.Brightness, b.Brightness);
    EXPECT_EQ(a.Contrast, b.Contrast);
    EXPECT_EQ(a.Saturation, b.Saturation);
    EXPECT_EQ(a.Effect, b.Effect);
    EXPECT_EQ(a.Deinterlace, b.Deinterlace);
    EXPECT_EQ(a.GetFlipFlags(), b.GetFlipFlags());
    EXPECT_EQ(a.Volume, b.Volume);
    EXPECT_EQ(a.AudioMute, b.AudioMute);
    // RECT has no comparison operator; its four integers leave no padding, so comparing the bytes
    // is the same as comparing the fields.
    EXPECT_EQ(std::memcmp(&a.CropRect, &b.CropRect, sizeof(RECT)), 0);
    EXPECT_EQ(a.ZoomMode, b.ZoomMode);
    EXPECT_EQ(a.EncodeZoomMode, b.EncodeZoomMode);
    // EXPECT_DOUBLE_EQ accepts a difference in the last few bits, which matters for times that may
    // be worked out again from a begin and a length on the way back.
    EXPECT_DOUBLE_EQ(a.TrimStart, b.TrimStart);
    EXPECT_DOUBLE_EQ(a.TrimEnd, b.TrimEnd);
    EXPECT_EQ(a.WatermarkEnabled, b.WatermarkEnabled);
    EXPECT_EQ(a.WatermarkType, b.WatermarkType);
    EXPECT_EQ(a.WatermarkFont, b.WatermarkFont);
    EXPECT_EQ(a.WatermarkText, b.WatermarkText);
    EXPECT_EQ(a.WatermarkImageFile, b.WatermarkImageFile);
    EXPECT_EQ(a.WatermarkSize.cx, b.WatermarkSize.cx);
    EXPECT_EQ(a.WatermarkSize.cy, b.WatermarkSize.cy);
    EXPECT_EQ(a.WatermarkPos.x, b.WatermarkPos.x);
    EXPECT_EQ(a.WatermarkPos.y, b.WatermarkPos.y);
    EXPECT_EQ(a.WatermarkTransparency, b.WatermarkTransparency);
    EXPECT_EQ(a.SubtitleEnabled, b.SubtitleEnabled);
    EXPECT_EQ(a.SubtitleUserStyle, b.SubtitleUserStyle);
    EXPECT_EQ(a.SubtitleFont, b.SubtitleFont);
    EXPECT_EQ(a.SubtitlePos.x, b.SubtitlePos.x);
    EXPECT_EQ(a.SubtitlePos.y, b.SubtitlePos.y);
    EXPECT_EQ(a.SubtitleTransparency, b.SubtitleTransparency);
    EXPECT_EQ(a.SubtitleId(), b.SubtitleId());
}

// Sends the settings from an edited item to its clip and from the clip to a new item of the same
// file. Since the new item starts from defaults, whatever the clip does not carry shows up as a
// difference. The checks in the middle pin down the form the values have on the clip itself.
TEST(ClipSettings, SettingsGoFromTheSourceToTheClipAndBackUnchanged)
{
    TMediaTaskMgr mgr;
    Document doc;
    const TClipSource source = SourceOf(SubtitledClip());
    TimelineClip* clip = AddSourceToTimeline(doc.doc, mgr.List(), source, u"");
    ASSERT_NE(clip, nullptr);
    // The clip refers to its item by id. This reference is still used after another item is added
    // to the list below, so the test relies on items keeping their address when the list grows.
    TMediaTask& edited = *mgr.List().FindById(TCGetClipID(clip));
    // EditEverything selects track 0 and a later check reads SubtitleTracks[0], so without a track
    // neither would make sense.
    ASSERT_TRUE(edited.HasSubtitles);
    EditEverything(edited);
    CopySourceToClips(doc.Track(), clip, edited, {});

    // On the clip as the engine and the track sources read them.
    EXPECT_DOUBLE_EQ(TCGetPhysicalBegin(clip), 0.4);
    // 1.6 - 0.4 is not exactly 1.2 in binary floating point, hence the tolerance.
    EXPECT_NEAR(TCGetLength(clip), 1.2, 1e-9);
    EXPECT_EQ(TCGetFlipFlag(clip), 3);
    // The item's true arrives on the clip as -1, not 1, so code that compares the flag with 1
    // would miss it.
    EXPECT_EQ(TCIsAudioMute(clip), -1);
    EXPECT_EQ(TCGetResizeStyle(clip), 4);
    WatermarkData mark;
    // Copied into a typed local because the clip hands out its record as an untyped pointer; the
    // same is done for the sub-picture record below.
    std::memcpy(&mark, TCGetWaterMarkData(clip), sizeof mark);
    EXPECT_EQ(mark.enabled, 1);
    EXPECT_EQ(std::u16string(mark.text.text), u"Été 2026");
    SubPicRecord sub;
    std::memcpy(&sub, TCGetClipSubPicRec(clip), sizeof sub);
    EXPECT_EQ(sub.bSubTitle, -1);
    // The flag has the opposite sense of the item's SubtitleUserStyle: a user style of true gives
    // a default style of 0.
    EXPECT_EQ(sub.bUseDefaultStyle, 0);
    EXPECT_EQ(sub.uSubPicID, UINT(edited.SubtitleTracks[0].second));

    // A fresh item of the same file gets them all back from the clip.
    TMediaTask& fresh = *AddSourceItem(mgr.List(), source.path);
    CopyClipToSource(clip, fresh);
    ExpectSameSettings(fresh, edited);
}

// Writes an item's subtitle settings over a record that already has content, and checks both
// halves: fields the item knows are replaced, the others stay. A conversion that cleared the
// record first would lose shadow, offset, opacity and angle.
TEST(ClipSettings, TheSubPictureRecordKeepsWhatTheItemDoesNotSet)
{
    TMediaTaskMgr mgr;
    TMediaTask& item = *AddSourceItem(mgr.List(), SubtitledClip().u16string());
    EditEverything(item);
    SubPicRecord record{};
    record.bShadow = 1;
    record.crColor = 0x000102;
    record.nXOffset = 3;
    record.nOpacity = 77;
    record.nAngle = 90;
    record.nSubTitleIdx = 4;
    // 99 serves as a marker for the stream id. With the subtitle on it must give way to the id of
    // the selected track; with the subtitle off it must stay.
    record.uSubPicID = 99;
    SubtitleToSubPicRecord(item, record);
    EXPECT_EQ(record.bSubTitle, -1);
    EXPECT_EQ(record.uSubPicID, UINT(item.SubtitleTracks[0].second));
    EXPECT_EQ(std::u16string(record.szFontName), u"DejaVu Sans Mono");
    EXPECT_EQ(record.uStyle, kTextUnderline);
    EXPECT_EQ(record.Color, 0x0000FFFF);
    EXPECT_EQ(record.nFontSize, 14);
    EXPECT_EQ(record.nLeftTopX, 7);
    EXPECT_EQ(record.nLeftTopY, 8);
    EXPECT_EQ(record.nSubTitleTrans, 25);
    EXPECT_EQ(record.bShadow, 1);
    EXPECT_EQ(record.crColor, 0x000102);
    EXPECT_EQ(record.nXOffset, 3);
    EXPECT_EQ(record.nOpacity, 77);
    EXPECT_EQ(record.nAngle, 90);
    EXPECT_EQ(record.nSubTitleIdx, 4);

    // Switched off: the stream id stays, default style when not the user's.
    item.SubtitleEnabled = false;
    item.SubtitleUserStyle = false;
    // The first conversion replaced the marker, so it is set again before the case where the
    // subtitle is off.
    record.uSubPicID = 99;
    SubtitleToSubPicRecord(item, record);
    EXPECT_EQ(record.bSubTitle, 0);
    EXPECT_EQ(record.uSubPicID, 99u);
    EXPECT_EQ(record.bUseDefaultStyle, -1);
    // Back into the item: off selects no track.
    SubPicRecordToSubtitle(record, item);
    EXPECT_FALSE(item.SubtitleEnabled);
    // The record still holds the id 99, but its flag is off, so the item ends with id 0 and no
    // track selected.
    EXPECT_EQ(item.SubtitleId(), 0);
    // A face name filling the whole field is cut to 127 units, terminated.
    item.SubtitleFont.Name = std::u16string(200, u'F');
    // szFontName spans the bytes 12 to 268 of the record, which is 256 bytes or 128 UTF-16 units.
    // Of the 200 letters 127 fit, with the closing zero as the last unit.
    SubtitleToSubPicRecord(item, record);
    EXPECT_EQ(std::u16string(record.szFontName).size(), 127u);
}

// Takes a picture watermark from the engine's record into an item and back again. The record that
// is off comes first, while the item is still untouched, so that a change made by it would be
// seen.
TEST(ClipSettings, APictureWatermarkRecordSetsTheItem)
{
    TMediaTaskMgr mgr;
    TMediaTask& item = *AddSourceItem(mgr.List(), SubtitledClip().u16string());
    WatermarkData data{};
    WatermarkDataToSource(data, item);  // off: nothing changes
    EXPECT_FALSE(item.WatermarkEnabled);
    data.enabled = 1;
    data.type = kWatermarkPicture;
    data.left = 3;
    data.top = 4;
    data.width = 20;
    data.height = 10;
    data.transparency = 60;
    CopyTextField(u"/pictures/Logo é.png", data.pictureFile, std::size(data.pictureFile));
    WatermarkDataToSource(data, item);
    EXPECT_TRUE(item.WatermarkEnabled);
    EXPECT_EQ(item.WatermarkType, kWatermarkPicture);
    EXPECT_EQ(item.WatermarkImageFile, u"/pictures/Logo é.png");
    EXPECT_EQ(item.WatermarkPos.x, 3);
    EXPECT_EQ(item.WatermarkPos.y, 4);
    EXPECT_EQ(item.WatermarkSize.cx, 20);
    EXPECT_EQ(item.WatermarkSize.cy, 10);
    EXPECT_EQ(item.WatermarkTransparency, 60);
    // And back: the same record.
    WatermarkData again;
    MakeWatermarkData(item, again);
    // Compares whole records, unused text and padding included. The second record is left
    // uninitialised, so this holds only if MakeWatermarkData writes every byte and not just the
    // fields in use.
    EXPECT_EQ(std::memcmp(&again, &data, sizeof data), 0);
}

// The clip edit dialog answering OK with the settings below.
uint32_t EditAndAnswer(TMediaTask* item, uint32_t toAll)
{
    item->Brightness = 21;
    item->Contrast = 22;
    item->Saturation = 23;
    item->Deinterlace = 1;
    item->Effect = 32;
    // 0.5 to 1.5 s leaves a length of 1.0 s, the number the track positions in the tests below are
    // worked out from.
    item->TrimStart = 0.5;
    item->TrimEnd = 1.5;
    item->SetWatermarkEnabled(true);
    item->WatermarkType = kWatermarkPicture;
    item->WatermarkImageFile = u"/pictures/logo.png";
    item->WatermarkPos = POINT{16, 12};  // on 64x48: a quarter in
    item->WatermarkSize = SIZE{32, 24};  // half the picture
    // The answer is a set of bits: OK, joined with the bits that spread parts of the edit to the
    // other clips. The cancel test takes the OK bit out again and leaves the rest.
    return kClipEditOk | toAll;
}

// A titleset of three clips on one track: small, wide, small. The two sources differ in picture
// size and length, and the middle clip has settings of its own, so the tests can see what an edit
// overwrites and what it leaves.
struct Titleset {
    TMediaTaskMgr mgr;
    Document doc;
    TimelineClip* clips[3];
    Titleset()
    {
        const TClipSource small = SourceOf(SubtitledClip()), wide = SourceOf(WideClip());
        clips[0] = AddSourceToTimeline(doc.doc, mgr.List(), small, u"");
        clips[1] = AddSourceToTimeline(doc.doc, mgr.List(), wide, u"");
        clips[2] = AddSourceToTimeline(doc.doc, mgr.List(), small, u"");
        // The other clips' own settings.
        const RECT crop{1, 1, 90, 60};
        // Set on the timeline clip directly, not on its source item. The edit must therefore load
        // the clip's settings into the item first, or they would be lost when the item is written
        // back.
        TCSetCropRect(clips[1], &crop);
        TCSetVolume(clips[1], 70);
        TCSetFlipFlag(clips[1], 1);
    }
    // Returns a copy of the clip's watermark record. A clip without one gives a zeroed record, so
    // enabled reads as 0 and callers need no null check.
    WatermarkData Mark(int i) const
    {
        WatermarkData data{};
        if (const void* record = TCGetWaterMarkData(clips[i]))
            std::memcpy(&data, record, sizeof data);
        return data;
    }
};

// Edits the first clip with both "to all" bits set. Effects and watermark must reach all three
// clips, while trim, crop, flip and volume stay with the clip they belong to.
TEST(ClipSettings, AnEditGoesToEveryClipOfTheTitlesetWhereAsked)
{
    Titleset set;
    // The callback stands in for the dialog: it changes the item it is given and returns the
    // answer bits, so no window is needed.
    const auto result = EditTimelineClip(set.doc.doc, set.clips[0], set.mgr.List(), [](TMediaTask* item) {
        return EditAndAnswer(item, kClipEditEffectsToAll | kClipEditWatermarkToAll);
    });
    ASSERT_EQ(result, TClipEditResult::Applied);
    for (TimelineClip* clip : set.clips) {
        EXPECT_EQ(TCGetBrightness(clip), 21);
        EXPECT_EQ(TCGetContrast(clip), 22);
        EXPECT_EQ(TCGetSaturation(clip), 23);
        EXPECT_EQ(TCGetDeintelace(clip), 1);
        EXPECT_EQ(TCGetFilterFlag(clip), 32);
    }
    // The watermark at the same place relative to each clip's own picture.
    struct Placed {
        // Position and size scale with the picture. On 64x48 the mark is at 16, 12 with size
        // 32x24; on the wide 96x64 clip 16 / 64 * 96 = 24 and 12 / 48 * 64 = 16, and the size
        // becomes 48x32.
        int left, top, width, height;
    } expected[] = {{16, 12, 32, 24}, {24, 16, 48, 32}, {16, 12, 32, 24}};
    for (int i = 0; i < 3; ++i) {
        const WatermarkData mark = set.Mark(i);
        EXPECT_EQ(mark.enabled, 1) << i;
        EXPECT_EQ(std::u16string(mark.pictureFile), u"/pictures/logo.png");
        EXPECT_EQ(mark.left, expected[i].left) << i;
        EXPECT_EQ(mark.top, expected[i].top) << i;
        EXPECT_EQ(mark.width, expected[i].width) << i;
        EXPECT_EQ(mark.height, expected[i].height) << i;
    }
    // Trim only on the edited clip; the track re-packed after it.
    EXPECT_DOUBLE_EQ(TCGetPhysicalBegin(set.clips[0]), 0.5);
    EXPECT_DOUBLE_EQ(TCGetLength(set.clips[0]), 1.0);
    // The second clip began at 2.0 s; the first is now 1.0 s long, so the second moves up to 1.0
    // s.
    EXPECT_DOUBLE_EQ(TCGetBeginTime(set.clips[1]), 1.0);
    EXPECT_DOUBLE_EQ(TCGetPhysicalBegin(set.clips[1]), 0.0);
    EXPECT_DOUBLE_EQ(TCGetLength(set.clips[2]), 2.0);
    // The other clips keep their crop, flip and volume.
    ASSERT_NE(TCGetCropRect(set.clips[1]), nullptr);
    EXPECT_EQ(TCGetCropRect(set.clips[1])->right, 90);
    EXPECT_EQ(TCGetVolume(set.clips[1]), 70);
    EXPECT_EQ(TCGetFlipFlag(set.clips[1]), 1);
    // This clip had no crop before and must not receive one from the edit.
    EXPECT_EQ(TCGetCropRect(set.clips[2]), nullptr);
}

// The same edit without the "to all" bits, made on the middle clip, so that a neighbour on either
// side would show a leak.
TEST(ClipSettings, AnEditOfOneClipLeavesTheOthers)
{
    Titleset set;
    ASSERT_EQ(EditTimelineClip(set.doc.doc, set.clips[1], set.mgr.List(),
                               [](TMediaTask* item) { return EditAndAnswer(item, 0); }),
              TClipEditResult::Applied);
    EXPECT_EQ(TCGetBrightness(set.clips[1]), 21);
    // On the edited clip the watermark stays at the 16 the callback set; scaling applies to the
    // clips it is passed on to.
    EXPECT_EQ(set.Mark(1).left, 16);
    for (int i : {0, 2}) {
        EXPECT_EQ(TCGetBrightness(set.clips[i]), 0);
        // No record at all is expected here, rather than a record that is switched off.
        EXPECT_EQ(TCGetWaterMarkData(set.clips[i]), nullptr);
    }
    // The edited clip kept its own crop, volume and flip (the item had them).
    EXPECT_EQ(TCGetVolume(set.clips[1]), 70);
    EXPECT_EQ(TCGetFlipFlag(set.clips[1]), 1);
    EXPECT_EQ(TCGetCropRect(set.clips[1])->right, 90);
}

// Covers the ways an edit ends without effect: the dialog is cancelled, there is no clip to edit,
// or the source file is gone. In the last two the dialog must not even open.
TEST(ClipSettings, CancelAMissingFileOrNoClipChangeNothing)
{
    Titleset set;
    // The callback does change the item before it answers without the OK bit, so this shows that
    // the changes stop at the item and do not reach the clip.
    EXPECT_EQ(EditTimelineClip(set.doc.doc, set.clips[0], set.mgr.List(),
                               [](TMediaTask* item) { return EditAndAnswer(item, kClipEditEffectsToAll) & ~kClipEditOk; }),
              TClipEditResult::Cancelled);
    EXPECT_EQ(TCGetBrightness(set.clips[0]), 0);
    EXPECT_DOUBLE_EQ(TCGetLength(set.clips[0]), 2.0);

    // Counts how often the dialog is opened. The same callback serves the three refused edits
    // below, and the last line expects the count to be still 0.
    int shown = 0;
    auto dialog = [&shown](TMediaTask*) { ++shown; return kClipEditOk; };
    Document empty;
    // The clip exists but belongs to another document, which gives the same result as passing no
    // clip.
    EXPECT_EQ(EditTimelineClip(empty.doc, set.clips[0], set.mgr.List(), dialog), TClipEditResult::NoClip);
    EXPECT_EQ(EditTimelineClip(set.doc.doc, nullptr, set.mgr.List(), dialog), TClipEditResult::NoClip);

    // A source file gone since it was loaded.
    testsupport::TempDir dir;
    const fs::path copy = dir / "gone.mkv";
    fs::copy_file(SubtitledClip(), copy);
    TimelineClip* clip = AddSourceToTimeline(set.doc.doc, set.mgr.List(), SourceOf(copy), u"");
    // Removed only now, because SourceOf and the placing on the track above need the file to be
    // there.
    fs::remove(copy);
    EXPECT_EQ(EditTimelineClip(set.doc.doc, clip, set.mgr.List(), dialog), TClipEditResult::MissingFile);
    EXPECT_EQ(shown, 0);
}

} // namespace
