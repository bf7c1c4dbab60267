// A whole disc from menus designed through the page host: JobPilot encodes
// the pages and DiscForge builds VIDEO_TS with the real dvdauthor and
// spumux; libdvdnav then plays the disc as a player would.
#include "ChapterRoll.h"
#include "DvdNavPlayer.h"
#include "ForgeFixture.h"
#include "JobPilot.h"
#include "PageComposer.h"
#include "PageHost.h"
#include "QZ_DVDMenuData.h"
#include "TestSupport.h"
#include "WinMessages.h"
#include "WinText.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace forgetest;

namespace {

// A template of two frames side by side, so three titles take two pages.
fs::path TwoFrameTemplate(const fs::path& folder)
{
    fs::create_directories(folder);
    QImage background(768, 576, QImage::Format_RGB32);
    background.fill(QColor(30, 60, 120));
    background.save(QString::fromStdString((folder / "bg.png").string()));
    QImage frame(200, 150, QImage::Format_ARGB32);
    frame.fill(QColor(240, 200, 60));
    for (int y = 12; y < 138; ++y)
        for (int x = 12; x < 188; ++x)
            frame.setPixel(x, y, 0);
    frame.save(QString::fromStdString((folder / "frame.png").string()));
    QImage button(64, 48, QImage::Format_ARGB32);
    button.fill(QColor(255, 255, 255, 200));
    button.save(QString::fromStdString((folder / "button.png").string()));
    testsupport::writeFile(folder / "template.ini",
                           "[main]\nbkgnd=bg.png\nframe_num=2\n"
                           "frame0_image=frame.png\nframe0=100,150,200,150\n"
                           "frame1_image=frame.png\nframe1=460,150,200,150\n"
                           "[buttons]\nprevbtn=button.png\nprevbtn_parm=200,450,64,48\n"
                           "playbtn=button.png\nplaybtn_parm=352,450,64,48\n"
                           "nextbtn=button.png\nnextbtn_parm=504,450,64,48\n");
    return folder;
}

TEST(MenuDisc, DesignedMenusPlayLikeADisc)
{
    testsupport::TempDir dir;
    const fs::path temp = dir / "work";
    const fs::path dvd = dir / "disc";
    CopyStreams(kNtsc43, temp); // the three title streams

    // The menu as the main program makes it.
    MGHandle host = MGCreatePageHost();
    TLHANDLE titles = TLCreate();
    HMENUDATA store = MTCreateMenuData();
    MGSetTitleList(host, titles);
    MGSetMenuData(host, store);
    MDSetTemplatePath(MGGetCurrentPage(host), win::ToUtf16(TwoFrameTemplate(dir / "template").string()).c_str());
    for (int i = 0; i < 3; ++i)
        TLInsertTitle(titles, -1);
    ASSERT_EQ(MTGetMenuPageCount(store), 2);

    // The job.
    std::vector<LPARAM> results;
    HWND target = CreateMessageWindow([&](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg == WM_JOBPILOT_NOTIFY && w == JOBPILOT_JOB_DONE)
            results.push_back(l);
        return 0;
    });
    OCHANDLE job = OCCreateCtrl();
    EncodeParam param;
    OCInitEncParam(&param);
    param.VideoInfo.nHeight = kNtsc43.height;
    param.VideoInfo.dFrameRate = 30000.0 / 1001.0;
    param.VideoInfo.dwNorm = kNtsc43.norm;
    param.VideoInfo.dwAspect = kNtsc43.aspect;
    OCRegisterMsgHwnd(job, target);
    OCSetMenuData(job, store);
    OCSetTitleList(job, titles);
    OCSetTempPath(job, win::ToUtf16(temp.string() + "/").c_str());
    OCSetDvdFolder(job, win::ToUtf16(dvd.string()).c_str());
    OCSetDVDType(job, 3);
    OCSetEncParam(job, &param);
    LogWatch log;
    ASSERT_EQ(OCStartProcess(job), 1);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !results.empty(); }, std::chrono::seconds(300)));
    OCWait(job, INFINITE);
    OCDestroyCtrl(job);
    DestroyWindow(target);
    ASSERT_EQ(results.front(), 0) << log.Since();

    // Played: the first menu page (two titles, play, next) comes first.
    {
        disctest::DvdNavPlayer player(dvd);
        ASSERT_TRUE(player.Opened());
        ASSERT_EQ(player.RunToMenu(), 4);
        // Title button 1 covers frame 1 (460, 150, 660, 300) on the 720-wide picture.
        const QRect area = player.Button(2);
        EXPECT_NEAR(area.left(), 460 * 720 / 768, 4);
        EXPECT_NEAR(area.right(), 660 * 720 / 768, 4);
    }
    for (int k = 1; k <= 2; ++k) {
        disctest::DvdNavPlayer player(dvd);
        ASSERT_EQ(player.RunToMenu(), 4);
        ASSERT_TRUE(player.Press(k));
        EXPECT_EQ(player.RunToTitle(), k) << "button " << k;
    }
    {
        disctest::DvdNavPlayer player(dvd);
        ASSERT_EQ(player.RunToMenu(), 4);
        ASSERT_TRUE(player.Press(4)); // next
        ASSERT_EQ(player.RunToMenu(), 3) << "the second page: one title, previous, play";
        ASSERT_TRUE(player.Press(1));
        EXPECT_EQ(player.RunToTitle(), 3);
    }

    TLRlease(titles);
    MGDestroyPageHost(host);
    MTReleaseMenuData(store);
}

} // namespace
