// A whole disc from menus designed through the page host: JobPilot encodes
// the pages and DiscForge builds VIDEO_TS with the real dvdauthor and
// spumux; libdvdnav then plays the disc as a player would.
#include "ChapterRoll.h"
#include "DvdNavPlayer.h"
#include "ForgeFixture.h"
#include "JobPilot.h"
#include "../MenuFixture.h"
#include "PageComposer.h"
#include "PageHost.h"
#include "QZ_DVDMenuData.h"
#include "TestSupport.h"
#include "WinMessages.h"
#include "WinProcess.h"
#include "WinText.h"

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <dvdread/ifo_types.h>

#include <QImage>
#include <QString>
#include <fstream>
#include <gtest/gtest.h>

using namespace forgetest;

namespace {

// A template of two frames side by side, so three titles take two pages;
// texts adds the template's captions and title.
fs::path TwoFrameTemplate(const fs::path& folder, const std::string& texts = {})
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
                           "frame1_image=frame.png\nframe1=460,150,200,150\n" + texts +
                           "[buttons]\nprevbtn=button.png\nprevbtn_parm=200,450,64,48\n"
                           "playbtn=button.png\nplaybtn_parm=352,450,64,48\n"
                           "nextbtn=button.png\nnextbtn_parm=504,450,64,48\n");
    return folder;
}

// The first picture of each menu page of the disc's titleset, as a player
// shows it: the page's cell read with libdvdread, decoded with ffmpeg. A
// page that does not decode gives a null picture.
std::vector<QImage> MenuPictures(const fs::path& dvdFolder, const fs::path& work)
{
    std::vector<QImage> pictures;
    dvd_reader_t* dvd = DVDOpen(dvdFolder.c_str());
    ifo_handle_t* vts = dvd ? ifoOpen(dvd, 1) : nullptr;
    dvd_file_t* vobs = dvd ? DVDOpenFile(dvd, 1, DVD_READ_MENU_VOBS) : nullptr;
    if (vts && vobs && vts->pgci_ut && vts->pgci_ut->nr_of_lus > 0) {
        const pgcit_t* pgcit = vts->pgci_ut->lu[0].pgcit;
        for (int i = 0; i < pgcit->nr_of_pgci_srp; ++i) {
            const pgc_t* pgc = pgcit->pgci_srp[i].pgc;
            if (!pgc || pgc->nr_of_cells == 0)
                continue;  // dvdauthor's own command-only chains
            const cell_playback_t& cell = pgc->cell_playback[0];
            const int blocks = int(cell.last_sector - cell.first_sector + 1);
            std::vector<unsigned char> bytes(size_t(blocks) * DVD_VIDEO_LB_LEN);
            const std::string name = "menu-page-" + std::to_string(pictures.size());
            QImage picture;
            if (DVDReadBlocks(vobs, int(cell.first_sector), size_t(blocks), bytes.data()) == blocks) {
                std::ofstream(work / (name + ".vob"), std::ios::binary)
                    .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
                if (win::RunProcess({"ffmpeg", "-v", "error", "-nostdin", "-y", "-i", (work / (name + ".vob")).string(),
                                     "-frames:v", "1", (work / (name + ".png")).string()}) == 0)
                    picture.load(QString::fromStdString((work / (name + ".png")).string()));
            }
            pictures.push_back(picture.convertToFormat(QImage::Format_RGB32));
        }
    }
    if (vobs)
        DVDCloseFile(vobs);
    if (vts)
        ifoClose(vts);
    if (dvd)
        DVDClose(dvd);
    return pictures;
}

// The menus of a disc made by the job from the store the page host wrote.
fs::path MakeDisc(HMENUDATA store, TLHANDLE titles, const fs::path& dir)
{
    const fs::path temp = dir / "work";
    const fs::path dvd = dir / "disc";
    CopyStreams(kNtsc43, temp); // the three title streams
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
    EXPECT_EQ(OCStartProcess(job), 1);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return !results.empty(); }, std::chrono::seconds(300)));
    OCWait(job, INFINITE);
    OCDestroyCtrl(job);
    DestroyWindow(target);
    EXPECT_EQ(results.empty() ? -1 : results.front(), 0) << log.Since();
    return dvd;
}

// A title's picture in a clip's shape: blue with a white square in its
// middle, a quarter of its height on each side.
void SetSquarePicture(TLHANDLE titles, int index, QSize shape)
{
    QImage picture(shape, QImage::Format_RGB32);
    picture.fill(QColor(0, 0, 255));
    const int side = shape.height() / 4;
    for (int y = (shape.height() - side) / 2; y < (shape.height() + side) / 2; ++y)
        for (int x = (shape.width() - side) / 2; x < (shape.width() + side) / 2; ++x)
            picture.setPixel(x, y, qRgb(255, 255, 255));
    ASSERT_EQ(menutest::SetTitlePicture(titles, index, picture), 0);
}

// The white square's box within a page rectangle of a menu picture, in
// page pixels (768 x 576).
QRectF WhiteBox(const QImage& picture, const QRect& pageArea)
{
    const double sx = 768.0 / picture.width(), sy = 576.0 / picture.height();
    QRect box;
    for (int y = int(pageArea.top() / sy); y < int(pageArea.bottom() / sy); ++y)
        for (int x = int(pageArea.left() / sx); x < int(pageArea.right() / sx); ++x) {
            const QRgb c = picture.pixel(x, y);
            if (qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200)
                box |= QRect(x, y, 1, 1);
        }
    return QRectF(box.x() * sx, box.y() * sy, box.width() * sx, box.height() * sy);
}

TEST(MenuDisc, DesignedMenusPlayLikeADisc)
{
    testsupport::TempDir dir;
    const fs::path dvd = dir / "disc";

    // The menu as the main program makes it.
    MGHandle host = MGCreatePageHost();
    TLHANDLE titles = TLCreate();
    HMENUDATA store = MTCreateMenuData();
    MGSetTitleList(host, titles);
    MGSetMenuData(host, store);
    MDSetTemplatePath(MGGetCurrentPage(host), win::ToUtf16(TwoFrameTemplate(dir / "template").string()).c_str());
    // The titles' pictures in the shapes of a phone's portrait clip, a 4:3
    // and a 16:9 one.
    const QSize shapes[] = {{720, 1280}, {640, 480}, {1280, 720}};
    for (int i = 0; i < 3; ++i) {
        TLInsertTitle(titles, -1);
        SetSquarePicture(titles, i, shapes[i]);
    }
    ASSERT_EQ(MTGetMenuPageCount(store), 2);

    const fs::path made = MakeDisc(store, titles, dir.path());
    ASSERT_EQ(made, dvd);

    // Each picture keeps its shape in its frame: the square stays square,
    // about the frame's opening's centre.
    const std::vector<QImage> pages = MenuPictures(dvd, dir.path());
    ASSERT_EQ(pages.size(), 2u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(std::to_string(shapes[i].width()) + " x " + std::to_string(shapes[i].height()));
        const QRect frame(i == 1 ? 460 : 100, 150, 200, 150);
        const QRectF square = WhiteBox(pages[size_t(i / 2)], frame);
        EXPECT_GT(square.height(), 20);
        EXPECT_NEAR(square.width(), square.height(), 4) << "the square stays square";
        EXPECT_NEAR(square.center().x(), frame.center().x(), 4);
        EXPECT_NEAR(square.center().y(), frame.center().y(), 4);
    }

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

// The runs of ink along a caption's rows between two page columns: first
// and last picture column of each letter or dot, left to right.
std::vector<std::pair<int, int>> InkRuns(const QImage& picture, int fromPageX, int toPageX, int topPageY,
                                         int bottomPageY)
{
    auto x = [&](int page) { return page * picture.width() / 768; };
    auto y = [&](int page) { return page * picture.height() / 576; };
    std::vector<std::pair<int, int>> runs;
    for (int px = std::max(0, x(fromPageX)); px < std::min(picture.width(), x(toPageX)); ++px) {
        bool ink = false;
        for (int py = y(topPageY); py <= y(bottomPageY) && !ink; ++py)
            ink = qGray(picture.pixel(px, py)) > 160;
        if (!ink)
            continue;
        if (!runs.empty() && runs.back().second >= px - 1)
            runs.back().second = px;
        else
            runs.emplace_back(px, px);
    }
    return runs;
}

// The menu's title typed on the first page and the titles' captions, as
// the disc shows them: the first page has the title typed, the second the
// template's own, and each caption
// stands at its own width (a short one narrow), centred under its frame; a
// long one is drawn as wide as its frame's column, within the title-safe
// area, its letters at least four fifths as wide as a short caption's, its
// end cut with "…".
TEST(MenuDisc, TheTitleTypedAndTheCaptionsAsTheDiscShowsThem)
{
    testsupport::TempDir dir;
    // White DejaVu Sans texts: the captions under the frames, the title above.
    auto text = [](const std::string& key, const std::string& box, const std::string& content, int size) {
        return key + "_param=" + box + "\n" + key + "_content=" + content + "\n" + key +
               "_font_name=DejaVu Sans\n" + key + "_font_size=" + std::to_string(size) + "\n" + key +
               "_font_color=16777215\n" + key + "_font_bold=" + (size > 30 ? "1" : "0") + "\n";
    };
    const fs::path folder = TwoFrameTemplate(dir / "template", text("text0", "100,310,200,32", "Title 1", 24) +
                                                                   text("text1", "460,310,200,32", "Title 2", 24) +
                                                                   "[items]\ntext_num=1\n" +
                                                                   text("text0", "184,30,400,56", "Walk Disc B", 40));
    MGHandle host = MGCreatePageHost();
    TLHANDLE titles = TLCreate();
    HMENUDATA store = MTCreateMenuData();
    MGSetTitleList(host, titles);
    MGSetMenuData(host, store);
    MDSetTemplatePath(MGGetCurrentPage(host), win::ToUtf16(folder.string()).c_str());
    for (int i = 0; i < 3; ++i)
        TLInsertTitle(titles, -1);
    ASSERT_EQ(MTGetMenuPageCount(store), 2);
    // Typed on the first page as the designer's texts are typed: the title,
    // then the captions of its two title buttons.
    // Captions of spaced capitals, so that each letter's place shows.
    const std::u16string longCaption = QString("H ").repeated(28).trimmed().toStdU16String();
    const char16_t* typed[] = {u"New Heading X", u"H H", longCaption.c_str()};
    for (int k = 0; k < 3; ++k) {
        MGSetMDFocus(host, 6, k);
        MDSetTextContent(MGGetCurrentPage(host), typed[k]);
    }

    const fs::path dvd = MakeDisc(store, titles, dir.path());
    const std::vector<QImage> pages = MenuPictures(dvd, dir.path());
    ASSERT_EQ(pages.size(), 2u);
    for (const QImage& page : pages)
        ASSERT_EQ(page.size(), QSize(720, 480));
    // Page pixels on the 720 x 480 picture.
    auto x = [](int page) { return page * 720 / 768; };
    auto y = [](int page) { return page * 480 / 576; };

    // The title: ink on both pages, the first page's typed, the second's
    // the template's own.
    const QRect title(x(120), y(20), x(648) - x(120), y(96) - y(20));
    long long difference = 0, ink = 0;
    for (int py = title.top(); py <= title.bottom(); ++py)
        for (int px = title.left(); px <= title.right(); ++px) {
            const int a = qGray(pages[0].pixel(px, py)), b = qGray(pages[1].pixel(px, py));
            difference += std::abs(a - b);
            ink += (a > 160) + (b > 160);
        }
    EXPECT_GT(ink, 400) << "the title is drawn";
    EXPECT_GT(double(difference) / (title.width() * title.height()), 4.0) << "each page its own title";

    // The captions of the first page: the columns with ink in their row.
    auto inkColumns = [&](int from, int to) {
        int first = -1, last = -1;
        for (int px = std::max(0, x(from)); px < std::min(720, x(to)); ++px)
            for (int py = y(306); py <= y(346); ++py)
                if (qGray(pages[0].pixel(px, py)) > 160) {
                    first = first < 0 ? px : first;
                    last = px;
                    break;
                }
        return std::make_pair(first, last);
    };
    const auto shortOne = inkColumns(0, 384);
    const auto longOne = inkColumns(384, 768);
    ASSERT_GE(shortOne.first, 0);
    ASSERT_GE(longOne.first, 0);
    EXPECT_LT(shortOne.second - shortOne.first, 60) << "\"H H\" at its own width, not the box's";
    EXPECT_NEAR((shortOne.first + shortOne.second) / 2.0, x(200), 6) << "centred under its frame";
    EXPECT_GT(longOne.second - longOne.first, x(200) - 20) << "the long caption as wide as its frame";
    EXPECT_GE(longOne.first, x(460)) << "within its frame's column";
    EXPECT_LE(longOne.second, x(660));
    EXPECT_LE(longOne.second, x(691)) << "within the title-safe area";
    EXPECT_NEAR((longOne.first + longOne.second) / 2.0, x(560), 6);

    // The letters' spacing: the long caption's at least four fifths of the
    // short one's (which stands at its own width); its last three runs are
    // the dots of "…".
    const auto shortRuns = InkRuns(pages[0], 0, 384, 306, 346);
    const auto longRuns = InkRuns(pages[0], 384, 768, 306, 346);
    ASSERT_EQ(shortRuns.size(), 2u);
    ASSERT_GE(longRuns.size(), 6u);
    const size_t letters = longRuns.size() - 3;
    for (size_t k = 0; k < longRuns.size(); ++k) {
        const int width = longRuns[k].second - longRuns[k].first + 1;
        if (k < letters)
            EXPECT_GE(width, 8) << "letter " << k;
        else
            EXPECT_LE(width, 5) << "dot " << k - letters;
    }
    const double shortStep = shortRuns[1].first - shortRuns[0].first;
    const double longStep = double(longRuns[letters - 1].first - longRuns[0].first) / double(letters - 1);
    EXPECT_GE(longStep / shortStep, 0.77) << "the long caption's letters stay readable";
    EXPECT_LE(longStep / shortStep, 1.02);

    TLRlease(titles);
    MGDestroyPageHost(host);
    MTReleaseMenuData(store);
}

} // namespace
