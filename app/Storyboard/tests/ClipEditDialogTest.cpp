// The clip edit round trip through the real dialog: the user moves the trim
// start and presses OK, and the clip on the timeline is trimmed.
#include "StoryboardClips.h"
#include "StoryboardFixture.h"
#include "ClipEditUser.h"

#include <gtest/gtest.h>

using namespace storyboardtest;

namespace {

class ClipEditDialogTest : public cliptest::ClipEditDialogTestBase {};

TEST_F(ClipEditDialogTest, TheUsersTrimReachesTheClipOnTheTimeline)
{
    TMediaTaskMgr mgr;
    Document doc;
    const TClipSource source = SourceOf(SubtitledClip());
    TimelineClip* first = AddSourceToTimeline(doc.doc, mgr.List(), source, u"");
    TimelineClip* second = AddSourceToTimeline(doc.doc, mgr.List(), source, u"");
    ASSERT_DOUBLE_EQ(TCGetBeginTime(second), 2.0);

    // The user waits for the picture, sets the trim start to one second and
    // presses OK.
    cliptest::ClipEditUser user([](TVideoEditForm* dialog) { dialog->SetCutStart(1.0); });
    EXPECT_EQ(EditTimelineClip(nullptr, doc.doc, first, mgr.List()), TClipEditResult::Applied);
    EXPECT_DOUBLE_EQ(TCGetPhysicalBegin(first), 1.0);
    EXPECT_DOUBLE_EQ(TCGetLength(first), 1.0);
    EXPECT_DOUBLE_EQ(TCGetBeginTime(second), 1.0);  // the track re-packed
}

} // namespace
