// The clip edit round trip through the real dialog: the user moves the trim
// start and presses OK, and the clip on the timeline is trimmed.
#include "StoryboardClips.h"
#include "StoryboardFixture.h"
#include "VideoEditForm.h"

#include "Phrasery.h"
#include "PlayerTestHooks.h"
#include "RKButton.h"
#include "SkinEngine.h"
#include "TestSupport.h"

#include <QApplication>
#include <QFont>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace storyboardtest;

namespace {

class ClipEditDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const auto pattern = (testsupport::programDir() / "Languages" / "*.dat").u16string();
        ASSERT_GE(MLInit(pattern.c_str()), 1);
        QApplication::setFont(QFont("DejaVu Sans", 9));
    }
    void SetUp() override
    {
        VPTestForceSilent(TRUE);
        const QString skin = QString::fromStdString((testsupport::programDir() / "Skin" / "Default").string());
        if (SkinEngine().SkinPath() != skin)
            SkinEngine().SetSkinPath(skin);
        for (const char16_t* f : {u"Controls", u"SkinForm"})
            ASSERT_TRUE(SkinEngine().LoadSkinFile(f));
    }
    void TearDown() override { VPTestForceSilent(FALSE); }
};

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
    QTimer user;
    int ticks = 0;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        TVideoEditForm* dialog = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = dynamic_cast<TVideoEditForm*>(w); f && f->isVisible())
                dialog = f;
        if (++ticks > 500 && dialog) {
            user.stop();
            dialog->SetModalResult(vcl::mrAbort);
            return;
        }
        if (!dialog || !dialog->Player() || dialog->Player()->State() != kPlayerPlaying)
            return;
        user.stop();
        dialog->SetCutStart(1.0);
        QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, {},
                          dialog->btnOk->mapTo(dialog, dialog->btnOk->rect().center()));
    });
    user.start();
    EXPECT_EQ(EditTimelineClip(nullptr, doc.doc, first, mgr.List()), TClipEditResult::Applied);
    EXPECT_DOUBLE_EQ(TCGetPhysicalBegin(first), 1.0);
    EXPECT_DOUBLE_EQ(TCGetLength(first), 1.0);
    EXPECT_DOUBLE_EQ(TCGetBeginTime(second), 1.0);  // the track re-packed
}

} // namespace
