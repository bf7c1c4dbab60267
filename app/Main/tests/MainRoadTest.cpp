// The main road through the window with real input: video files dropped on
// the window, "Add all" into two titlesets, a menu template picked by the
// mouse and a title text typed, the output page set, Start, the converting
// window. The DVD is then read back with libdvdread (two titles, the menu
// page with its buttons, the standard and the aspect) and played through
// libdvdnav: the menu holds, and button k plays title k.
#include "MainTestSupport.h"

#include "ConvertTestSupport.h"
#include "DataProcessLib.h"
#include "DecoderLib.h"
#include "DvdNavPlayer.h"
#include "Fadeworks.h"
#include "MainRoad.h"
#include "Menu.h"
#include "PlayerLib.h"
#include "ProgramFolders.h"
#include "QZLogFile.h"
#include "PlayerTestHooks.h"
#include "TestClips.h"

namespace {

namespace fs = std::filesystem;
using mainroad::TOutputKind;

fs::path Clip(const std::string& name, const std::string& colour)
{
    auto args = testclips::Lavfi("color=c=" + colour + ":s=160x120:r=25:d=1");
    args.insert(args.end(), {"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-shortest", "-c:v", "ffv1"});
    return testclips::Make(name, args);
}

struct RoadCase {
    const char* name;
    bool pal;
    bool wide;
    TOutputKind output;
    int height;  // of the titles' pictures
    int aspect;  // 0 4:3, 3 16:9
};

class MainRoadTest : public maintest::MediaWindowTest, public ::testing::WithParamInterface<RoadCase> {
protected:
    void SetUp() override
    {
        // The log in the user's folders, as the program's start sets it (this
        // test runs from the program folder, which nothing may be written
        // into), before the transitions are loaded for the window.
        InitLog(win::ToUtf16(programfolders::LogFile().string()), -1, 0, 0);
        TMInitFadeworks();
        MediaWindowTest::SetUp();
        programfolders::InitWorkFolders();
    }
    void TearDown() override
    {
        MediaWindowTest::TearDown();
        TMUninitFadeworks();
    }
};

TEST_P(MainRoadTest, FilesToAPlayableDvdThroughTheWindow)
{
    const RoadCase& c = GetParam();
    const fs::path red = Clip("road-red.mkv", "0xE03030"), blue = Clip("road-blue.mkv", "0x3050E0");
    mainroad::TRoadJob job;
    job.titlesets = {{red}, {blue}};
    job.pal = c.pal;
    job.wide = c.wide;
    job.output = c.output;
    job.target = c.output == TOutputKind::DvdFolder ? home.home() / "Videos" / "Road DVD"
                                                   : home.home() / "Videos" / "road.iso";
    fs::create_directories(home.home() / "Videos" / "Road DVD");
    QStringList steps;
    mainroad::TMainRoad road(*form, [&](const QString& step, const QImage& picture) {
        steps << step;
        // REEL_ROAD_SHOTS names a folder for the pictures of each step.
        if (const char* shots = std::getenv("REEL_ROAD_SHOTS"))
            picture.save(QString::fromStdString((fs::path(shots) / (std::string(c.name) + "-" + step.toStdString() + ".png")).string()));
    });
    road.SetJobLimit(240 * 1000);
    ASSERT_TRUE(road.Run(job)) << road.Error().toStdString() << " after " << steps.join(',').toStdString();
    EXPECT_TRUE(road.Notes().isEmpty()) << road.Notes().join('\n').toStdString();
    EXPECT_TRUE(road.ConverterShown());
    // The typed title text is the menu's text item.
    const MDTextItemInfo text = form->Menu->GetCurrentTextItem();
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(text.content)), job.titleText);
    EXPECT_TRUE(steps.contains(QStringLiteral("converting-1"))) << steps.join(',').toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_TRUE(road.WindowMessages().isEmpty()) << road.WindowMessages().join('\n').toStdString();

    // The two titlesets, each with its own clip.
    EXPECT_EQ(form->TitlesetCount(), 2);
    for (int t = 0; t < 2; ++t)
        EXPECT_NEAR(form->TitlesetLength(t), 1.0, 0.1) << t;

    fs::path dvd = job.target;
    if (c.output == TOutputKind::DvdFolder) {
        dvd = converttest::FindVideoTsParent(job.target);
        ASSERT_FALSE(dvd.empty()) << "no VIDEO_TS under " << job.target;
    } else {
        ASSERT_TRUE(fs::is_regular_file(job.target));
    }
    const converttest::DvdLook look = converttest::ReadDvd(dvd);
    EXPECT_EQ(look.titles, 2);
    EXPECT_EQ(look.height, c.height);
    EXPECT_EQ(look.aspect, c.aspect);

    // The menu holds with a button per title (and the page's own); button k
    // plays title k.
    for (int k = 1; k <= 2; ++k) {
        SCOPED_TRACE(k);
        disctest::DvdNavPlayer player(dvd);
        ASSERT_TRUE(player.Opened());
        // Two title frames and the page's play button.
        ASSERT_EQ(player.RunToMenu(), 3) << "the menu page holds with its buttons";
        ASSERT_TRUE(player.Press(k));
        EXPECT_EQ(player.RunToTitle(), k);
    }
}

// A job that does not finish is never taken for one that did: an image the
// converting window cannot write, and then a job the main window refuses (a
// clip gone) after a finished one, so that no converting window comes.
TEST_F(MainRoadTest, JobsThatDoNotFinishAreReportedAsSuch)
{
    const fs::path green = Clip("road-green.mkv", "0x30C050");
    const fs::path gone = home.home() / "Videos" / "road-gone.mkv";
    fs::create_directories(gone.parent_path());
    fs::copy_file(Clip("road-grey.mkv", "0x808080"), gone, fs::copy_options::overwrite_existing);
    mainroad::TRoadJob job;
    job.titlesets = {{green}, {gone}};
    job.output = TOutputKind::IsoImage;
    job.target = home.home() / "Videos" / "taken.iso";
    mainroad::TMainRoad road(*form);
    road.SetJobLimit(240 * 1000);
    {
        // genisoimage fails: the image cannot be written.
        testsupport::StandInTool genisoimage("genisoimage", "echo 'genisoimage: cannot write' >&2\nexit 1\n");
        EXPECT_FALSE(road.Run(job));
    }
    EXPECT_TRUE(road.ConverterShown());
    EXPECT_TRUE(road.Error().startsWith("the job did not finish")) << road.Error().toStdString();
    ASSERT_FALSE(road.ConverterMessages().isEmpty());
    EXPECT_TRUE(road.Error().contains(road.ConverterMessages().back())) << road.Error().toStdString();

    // A folder job finishes; then the clip goes and the next job is refused.
    job.output = TOutputKind::DvdFolder;
    job.target = home.home() / "Videos" / "Taken DVD";
    fs::create_directories(job.target);
    mainroad::TMainRoad next(*form);
    next.SetJobLimit(240 * 1000);
    ASSERT_TRUE(next.SetOutput(job) && next.Start()) << next.Error().toStdString();
    EXPECT_TRUE(next.ConverterShown());
    fs::remove(gone);
    job.output = TOutputKind::IsoImage;
    job.target = home.home() / "Videos" / "late.iso";
    EXPECT_FALSE(next.SetOutput(job) && next.Start());
    EXPECT_FALSE(next.ConverterShown()) << "no converting window for the refused job";
    EXPECT_TRUE(next.Error().contains("the converting window did not come")) << next.Error().toStdString();
    EXPECT_FALSE(fs::exists(job.target));
}

INSTANTIATE_TEST_SUITE_P(Road, MainRoadTest,
                         ::testing::Values(RoadCase{"NtscFolder", false, false, TOutputKind::DvdFolder, 480, 0},
                                           RoadCase{"PalWideFolder", true, true, TOutputKind::DvdFolder, 576, 3},
                                           RoadCase{"Image", false, false, TOutputKind::IsoImage, 480, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
