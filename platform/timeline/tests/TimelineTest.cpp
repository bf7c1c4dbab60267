/*
 * Checks the timeline model through its plain functions: a document owns tracks, a track holds
 * clips, and a clip may carry a tail transition that overlaps it with the next clip. Most tests
 * build a document with a small helper, append clips of known length, make one edit and compare
 * begin times and track length with sums worked out by hand. The last test runs a chain of edits
 * on one long track and recomputes the whole packing after each. Clips are reference counted, so
 * the tests also fix who keeps a clip alive.
 */
#include "QZ_Timeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

// Owns a document for the length of one test. The order of the members matters: main is looked up
// in doc, so doc has to be initialised first.
struct Doc {
    TimelineDocument* doc = TDCreate();
    TimelineTrack* main = TDGetTrack(doc, kTrackMainVideo, 0);
    ~Doc() { TDDestroy(doc); }

    // Appends a video clip to the main track and returns a borrowed pointer. The creating
    // reference is released here, so the track's reference keeps the clip alive; the pointer is
    // good only while the clip stays on the track.
    TimelineClip* Add(const char16_t* file, double length)
    {
        TimelineClip* clip = TCCreate(kClipVideo);
        TCSetFileName(clip, file);
        TCSetBeginTime(clip, 0, length);
        // Index -1 appends. The begin time of 0 set above is only a placeholder, since the insert
        // packs the clip behind the one before it.
        TTInsertClipIndex(main, clip, -1);
        TCRelease(clip);
        return clip;
    }
};

// Makes a string comparable and printable in a failure. Building a std::u16string from a null
// pointer is undefined, so null gets a text of its own, which also keeps it apart from an empty
// string.
std::u16string Str(const WCHAR* s)
{
    return s ? std::u16string(s) : std::u16string(u"<null>");
}

} // namespace

TEST(Timeline, NewDocumentHasOneEmptyMainTrack)
{
    Doc d;
    ASSERT_NE(d.main, nullptr);
    EXPECT_EQ(TDGetTypeTrackCount(d.doc, kTrackMainVideo), 1);
    EXPECT_EQ(TDGetTypeTrackCount(d.doc, kTrackOverlay), 0);
    EXPECT_EQ(TDGetTrack(d.doc, kTrackOverlay, 0), nullptr);
    EXPECT_EQ(TDGetLength(d.doc), 0.0);
    EXPECT_EQ(TTGetClipCount(d.main), 0);
    // A track kind the model does not know gives null instead of a new track.
    EXPECT_EQ(TDAddTrack(d.doc, 4), nullptr);
}

TEST(Timeline, ClipsPackBackToBackAndTransitionsOverlap)
{
    Doc d;
    TimelineClip* a = d.Add(u"/v/a.mp4", 5.0);
    TimelineClip* b = d.Add(u"/v/b.mp4", 3.0);
    TimelineClip* c = d.Add(u"/v/c.mp4", 2.0);
    EXPECT_DOUBLE_EQ(TCGetBeginTime(b), 5.0);
    EXPECT_DOUBLE_EQ(TDGetLength(d.doc), 10.0);

    // Clip a ends at 5, so a transition of 1 s covers 4 to 5 and pulls b forward to 4. Then b ends
    // at 7, where c starts, and the track is 5 + 3 + 2 - 1 = 9 s long.
    TimelineClip* t = TTSetClipTailTransID(d.main, a, u"Fade", 1.0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(TCGetType(t), kClipTransition);
    EXPECT_EQ(TCGetClipTailTrans(a), t);
    EXPECT_DOUBLE_EQ(TCGetBeginTime(t), 4.0);
    EXPECT_DOUBLE_EQ(TCGetEndTime(t), 5.0);
    EXPECT_DOUBLE_EQ(TCGetLength(t), 1.0);
    EXPECT_EQ(TRGetNextClip(t), b);
    EXPECT_EQ(TRGetPrevClip(t), a);
    EXPECT_DOUBLE_EQ(TCGetBeginTime(b), 4.0);
    EXPECT_DOUBLE_EQ(TCGetBeginTime(c), 7.0);
    EXPECT_DOUBLE_EQ(TTGetLength(d.main), 9.0);
    EXPECT_EQ(Str(TRGetTransID(t)), u"Fade");
    EXPECT_EQ(Str(TCGetLabel(t)), u"Fade");
    EXPECT_EQ(Str(TCGetLabel(a)), u"a");

    // A transition never outlasts the shorter clip it joins.
    TimelineClip* t2 = TTSetClipTailTransID(d.main, b, u"Wipe", 5.0);
    // Asked for 5 s between b (3 s) and c (2 s), it is cut to 2. As b runs from 4 to 7, c now
    // begins at 7 - 2 = 5.
    EXPECT_DOUBLE_EQ(TCGetLength(t2), 2.0);
    EXPECT_DOUBLE_EQ(TCGetBeginTime(c), 5.0);
    EXPECT_EQ(TTGetTransClipCount(d.main), 2);
    EXPECT_EQ(TTGetTransClip(d.main, 1), t2);
    EXPECT_EQ(TTGetTransClip(d.main, 2), nullptr);
}

TEST(Timeline, TransitionOnTheLastClipRunsOverItsEnd)
{
    Doc d;
    TimelineClip* a = d.Add(u"a", 4.0);
    TimelineClip* t = TTSetClipTailTransID(d.main, a, u"Fade", 2.0);
    EXPECT_EQ(TRGetNextClip(t), nullptr);
    // With no clip to lead into, the transition lies over the last 2 s of a, from 2 to 4, and
    // leaves the track length at 4.
    EXPECT_DOUBLE_EQ(TCGetBeginTime(t), 2.0);
    EXPECT_DOUBLE_EQ(TDGetLength(d.doc), 4.0);
    // Appending a clip makes the transition lead into it.
    TimelineClip* b = d.Add(u"b", 3.0);
    EXPECT_EQ(TRGetNextClip(t), b);
    EXPECT_DOUBLE_EQ(TCGetBeginTime(b), 2.0);
}

TEST(Timeline, DeletingSelectedClipsRepacksAndReportsTheSelection)
{
    Doc d;
    TimelineClip* a = d.Add(u"a", 2.0);
    TimelineClip* b = d.Add(u"b", 3.0);
    TimelineClip* c = d.Add(u"c", 4.0);
    TTSetClipTailTransID(d.main, a, u"Fade", 1.0);
    TCSetSelected(b, TRUE);
    TDDeleteSelectedClips(d.doc);
    ASSERT_EQ(TTGetClipCount(d.main), 2);
    EXPECT_EQ(TTGetClip(d.main, 0), a);
    EXPECT_EQ(TTGetClip(d.main, 1), c);
    EXPECT_EQ(TRGetNextClip(TCGetClipTailTrans(a)), c);
    // The transition of a survives the deletion of b and now joins a to c: a ends at 2, so c
    // begins at 2 - 1 = 1 and ends at 5.
    EXPECT_DOUBLE_EQ(TCGetBeginTime(c), 1.0);
    EXPECT_DOUBLE_EQ(TDGetLength(d.doc), 5.0);

    TDSelectAllClips(d.doc);
    TDDeleteSelectedClips(d.doc);
    EXPECT_EQ(TTGetClipCount(d.main), 0);
    EXPECT_EQ(TDGetLength(d.doc), 0.0);
}

TEST(Timeline, SelectedTransitionsTakeANewIdentifier)
{
    Doc d;
    TimelineClip* a = d.Add(u"a", 2.0);
    TimelineClip* b = d.Add(u"b", 2.0);
    d.Add(u"c", 2.0);
    TimelineClip* ta = TTSetClipTailTransID(d.main, a, u"Fade", 1.0);
    TimelineClip* tb = TTSetClipTailTransID(d.main, b, u"Fade", 1.0);
    TCSetSelected(tb, TRUE);
    // Changes the selected transition only; ta has the same identifier but is not selected, so it
    // keeps it.
    TDSetSelTrans(d.doc, u"Iris", nullptr);
    EXPECT_EQ(Str(TRGetTransID(ta)), u"Fade");
    EXPECT_EQ(Str(TRGetTransID(tb)), u"Iris");
    TDSelectClear(d.doc);
    EXPECT_FALSE(TCGetSelected(tb));
}

TEST(Timeline, RecordsAreCopiedAndAbsentOnesReadAsNull)
{
    Doc d;
    TimelineClip* a = d.Add(u"a", 2.0);
    EXPECT_EQ(TCGetWaterMarkData(a), nullptr);
    EXPECT_EQ(TCGetClipSubPicRec(a), nullptr);
    EXPECT_EQ(TCGetCropRect(a), nullptr);
    EXPECT_EQ(TCGetClipTailTrans(a), nullptr);

    std::array<uint8_t, kWatermarkDataSize> wm{};
    wm[0] = 1;
    wm[4443] = 7;
    TCSetWaterMarkData(a, wm.data());
    // Changing the source after the call shows that the clip holds its own copy: the stored byte
    // must still be 1.
    wm[0] = 0;
    const auto* stored = static_cast<const uint8_t*>(TCGetWaterMarkData(a));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored[0], 1);
    EXPECT_EQ(stored[4443], 7);
    // Passing null removes the record, so the getter reads null again as it did before the first
    // set.
    TCSetWaterMarkData(a, nullptr);
    EXPECT_EQ(TCGetWaterMarkData(a), nullptr);

    std::array<uint8_t, kSubPicRecordSize> sp{};
    sp[331] = 9;
    TCSetClipSubPicRec(a, sp.data());
    EXPECT_EQ(static_cast<const uint8_t*>(TCGetClipSubPicRec(a))[331], 9);

    RECT r{1, 2, 30, 40};
    TCSetCropRect(a, &r);
    ASSERT_NE(TCGetCropRect(a), nullptr);
    EXPECT_EQ(TCGetCropRect(a)->right, 30);
    TCSetCropRect(a, nullptr);
    EXPECT_EQ(TCGetCropRect(a), nullptr);

    EXPECT_EQ(TCGetVolume(a), 100);
    // The value comes back as it was given, not reduced to 0 or 1, so callers may rely on reading
    // -1.
    TCSetAudioMute(a, -1);
    EXPECT_EQ(TCIsAudioMute(a), -1);
}

TEST(Timeline, NullHandlesAndWrongKindsAreRefused)
{
    EXPECT_EQ(TCCreate(5), nullptr);
    EXPECT_EQ(TCGetFileName(nullptr), nullptr);
    EXPECT_EQ(TCGetType(nullptr), 0);
    EXPECT_EQ(TTGetClipCount(nullptr), 0);
    EXPECT_EQ(TDGetTrack(nullptr, 1, 0), nullptr);
    EXPECT_EQ(TRGetTransID(nullptr), nullptr);
    // These two calls have no result to compare; the test passes them by returning normally on
    // null.
    TDDestroy(nullptr);
    TCRelease(nullptr);

    Doc d;
    TimelineClip* a = d.Add(u"a", 2.0);
    // A clip already on a track is not inserted twice.
    EXPECT_EQ(TTInsertClipIndex(d.main, a, -1), -1);
    // A video clip is not a transition clip.
    EXPECT_EQ(TRGetTransID(a), nullptr);
    // The clip lies on the main track while the call below names the overlay track, so no
    // transition is made.
    TimelineTrack* overlay = TDAddTrack(d.doc, kTrackOverlay);
    EXPECT_EQ(TTSetClipTailTransID(overlay, a, u"Fade", 1.0), nullptr);
}

TEST(Timeline, AMovedClipLeavesAGapUntilTheTrackIsPacked)
{
    Doc d;
    d.Add(u"a", 2.0);
    TimelineClip* b = d.Add(u"b", 2.0);
    // Setting a begin time does not repack: b now runs from 3 to 5 behind a gap of 1 s, and the
    // length follows its end. TTAdjustClipPos closes the gap.
    TCSetBeginTime(b, 3.0, 2.0);
    EXPECT_DOUBLE_EQ(TDGetLength(d.doc), 5.0);
    TTAdjustClipPos(d.main);
    EXPECT_DOUBLE_EQ(TCGetBeginTime(b), 2.0);
    EXPECT_DOUBLE_EQ(TDGetLength(d.doc), 4.0);
}

TEST(Timeline, ClipOutlivesItsTrackWhileReferenced)
{
    // Done without the helper struct, because the document has to go in the middle of the test and
    // the struct's destructor would destroy it a second time.
    TimelineDocument* doc = TDCreate();
    TimelineClip* clip = TCCreate(kClipVideo);
    TTInsertClipIndex(TDGetTrack(doc, 1, 0), clip, 0);
    TDDestroy(doc);
    // The caller's reference keeps the clip alive.
    TCSetFileName(clip, u"x");
    EXPECT_EQ(Str(TCGetFileName(clip)), u"x");
    TCRelease(clip);
}

// Each clip stands where packing puts it: the first at 0, each next one the
// length of the tail transition between them before the end of the one in
// front; the track ends with the clip that ends last.
void ExpectPacked(TimelineTrack* track)
{
    double begin = 0, end = 0;
    for (int i = 0; i < TTGetClipCount(track); ++i) {
        TimelineClip* clip = TTGetClip(track, i);
        EXPECT_DOUBLE_EQ(TCGetBeginTime(clip), begin) << "clip " << i;
        end = std::max(end, TCGetEndTime(clip));
        TimelineClip* tail = TCGetClipTailTrans(clip);
        // Uses the transition's actual length, not the one asked for, since the model may have
        // shortened it. A tail with no next clip overlaps nothing and counts as 0. For a first
        // clip of 1 s with a 0.5 s tail, the second is expected at 0.5.
        begin = TCGetEndTime(clip) - (tail && TRGetNextClip(tail) ? TCGetLength(tail) : 0.0);
    }
    EXPECT_DOUBLE_EQ(TTGetLength(track), end);
}

// Edits anywhere on a long track (a clip put in front or in the middle, a
// tail transition or a length changed early on, a clip moved off its place
// then another appended, clips deleted) leave every clip where packing puts
// it, the clips after the edit included.
TEST(Timeline, EditsAnywhereLeaveEveryClipWherePackingPutsIt)
{
    Doc d;
    // Lengths cycle through 1, 2, 3 and 4 s, and every third clip gets a tail of 0.5 or 1.5 s, so
    // overlapped and plain joins alternate along the track.
    for (int i = 0; i < 40; ++i) {
        TimelineClip* clip = d.Add(u"c", 1.0 + i % 4);
        if (i % 3 == 0)
            TTSetClipTailTransID(d.main, clip, u"Fade", 0.5 + i % 2);
    }
    auto insert = [&](int index, double length) {
        TimelineClip* clip = TCCreate(kClipVideo);
        TCSetBeginTime(clip, 0, length);
        TTInsertClipIndex(d.main, clip, index);
        TCRelease(clip);
        return clip;
    };
    // The edits run in this order on the same track, so each index refers to the track as the
    // edits before it left it. Reordering or adding entries changes which clips the later ones
    // touch.
    const std::pair<const char*, std::function<void()>> edits[] = {
        {"a clip in front", [&] { insert(0, 2.5); }},
        {"a clip in the middle", [&] { TTSetClipTailTransID(d.main, insert(17, 3.0), u"Wipe", 1.0); }},
        {"a tail transition early on", [&] { TTSetClipTailTransID(d.main, TTGetClip(d.main, 2), u"Iris", 0.75); }},
        {"a length changed, then packed",
         [&] {
             TCSetLength(TTGetClip(d.main, 5), 7.0);
             TTAdjustClipPos(d.main);
         }},
        {"a transition's length changed", [&] { TCSetLength(TCGetClipTailTrans(TTGetClip(d.main, 9)), 0.25); }},
        {"a clip moved off its place, another appended",
         [&] {
             // Leaves clip 11 at 100 s without packing. The append that follows must repack from
             // there, not merely place the new clip, or clip 11 would stay off its place.
             TCSetBeginTime(TTGetClip(d.main, 11), 100.0, 2.0);
             insert(-1, 1.0);
         }},
        {"clips deleted",
         [&] {
             // All three are selected before anything is deleted, so the indexes still count the
             // same order.
             for (int i : {3, 20, 30})
                 TCSetSelected(TTGetClip(d.main, i), TRUE);
             TDDeleteSelectedClips(d.doc);
         }},
        {"the last clip deleted",
         [&] {
             // The clip appended two edits earlier goes, and the one before it becomes the last,
             // so its tail transition has no next clip again.
             TCSetSelected(TTGetClip(d.main, TTGetClipCount(d.main) - 1), TRUE);
             TDDeleteSelectedClips(d.doc);
         }},
    };
    for (const auto& [edit, apply] : edits) {
        // Names the edit in any failure reported from the shared check, which would otherwise show
        // only a clip number.
        SCOPED_TRACE(edit);
        apply();
        ExpectPacked(d.main);
    }
}
