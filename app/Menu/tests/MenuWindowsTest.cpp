// The menu's windows in the main window's panels, offscreen: the designer,
// the menu preview with a click on a title button, and a title previewed
// through the player from a timeline document over a generated clip.
#include "MenuFixture.h"

#include "GuiWindows.h"
#include "QZ_Timeline.h"
#include "QueuedMessages.h"
#include "TestClips.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <set>

using namespace menutest;
using testsupport::pumpUntil;

namespace {

// A title card: a colour with the title's number.
std::u16string Card(const testsupport::TempDir& dir, int title)
{
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((title * 97) % 360, 170, 210));
    QPainter p(&image);
    p.setPen(Qt::white);
    QFont font("DejaVu Sans");
    font.setPixelSize(60);
    font.setBold(true);
    p.setFont(font);
    p.drawText(image.rect(), Qt::AlignCenter, QString::number(title + 1));
    p.end();
    const std::filesystem::path path = dir / ("card" + std::to_string(title) + ".png");
    image.save(QString::fromStdString(path.string()));
    return Wide(path);
}

// A 2 s clip of one bright colour with a tone.
std::filesystem::path GreenClip()
{
    auto args = testclips::Lavfi("color=c=0x30C050:size=320x240:rate=25:duration=2");
    auto tone = testclips::Lavfi("sine=f=440:r=48000:d=2");
    args.insert(args.end(), tone.begin(), tone.end());
    args.insert(args.end(), {"-c:v", "mpeg4", "-q:v", "2", "-c:a", "pcm_s16le", "-ac", "2"});
    return testclips::Make("green.mkv", args);
}

// A title of the green clip alone; the caller destroys it.
TimelineDocument* GreenTitle()
{
    TimelineDocument* doc = TDCreate();
    TimelineClip* clip = TCCreate(kClipVideo);
    TCSetFileName(clip, testclips::Wide(GreenClip()).c_str());
    TCSetBeginTime(clip, 0, 2.0);
    TTInsertClipIndex(TDGetTrack(doc, kTrackMainVideo, 0), clip, -1);
    TCRelease(clip);
    return doc;
}

bool Greenish(QRgb c)
{
    return qGreen(c) > 140 && qRed(c) < 110 && qBlue(c) < 130;
}

} // namespace

TEST_F(MenuTest, DesignerShowsTheMenuInsideItsPanel)
{
    testsupport::TempDir dir;
    for (int i = 0; i < 3; ++i) {
        menu->InsertTitle(-1);
        ASSERT_TRUE(menu->SetTitleThumbnail(i, Card(dir, i)));
    }
    menu->CreateDesigner(designerPanel, notify);
    const HWND designer = MGGetMDHwnd(menu->PageHost());
    ASSERT_TRUE(IsWindow(designer));
    EXPECT_EQ(GetParent(designer), designerPanel->Handle());
    Settle();
    EXPECT_TRUE(testsupport::matchesReferencePicture(designerPanel->grab().toImage(),
                                                     MENU_TEST_DATA "/designer.png", "REEL_WRITE_MENU_REFERENCES"));

    // A click on the second title's frame selects it: the main window hears
    // of it, and the focused title is that one.
    double pos[4] = {};
    ASSERT_EQ(MDGetFramePos(menu->CurrentPage(), 1, pos), 0);
    RECT client{};
    GetClientRect(designer, &client);
    const QPoint at(int((pos[0] + pos[2]) / 2 * client.right), int((pos[1] + pos[3]) / 2 * client.bottom));
    received.clear();
    QTest::mouseClick(gui::WidgetOf(designer), Qt::LeftButton, {}, at);
    ASSERT_TRUE(pumpUntil([&] { return Received(WM_PAGECOMPOSER_NOTIFY, 2, mkFrame); }));
    EXPECT_EQ(menu->GetFocusedTitleIndex(), 1);

    // Focusing by kind goes through the designer too.
    received.clear();
    menu->SetFocus(mkPlayButton);
    EXPECT_TRUE(pumpUntil([&] { return Received(WM_PAGECOMPOSER_NOTIFY, 2, mkPlayButton); }));
}

TEST_F(MenuTest, PreviewShowsTheMenuAndNamesTheTitleClicked)
{
    for (int i = 0; i < 2; ++i)
        menu->InsertTitle(-1);
    menu->CreatePreviewer(previewPanel, notify);
    const HWND preview = MPGetPreviwerHwnd(menu->Previewer());
    ASSERT_TRUE(IsWindow(preview));
    menu->SetPreviewMenuData();
    Settle();

    // The preview draws the store's first page over the panel: the sky above, the sea below.
    const QImage shot = previewPanel->grab().toImage();
    std::set<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 4)
        for (int x = 0; x < shot.width(); x += 4)
            colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 50u) << "the page is drawn, not an empty window";
    const QRgb sea = shot.pixel(20, shot.height() * 3 / 4);
    EXPECT_GT(qBlue(sea), qRed(sea) + 30);

    // A click on the second title button asks for title 1.
    double l = 0, t = 0, r = 0, b = 0;
    ASSERT_EQ(MTGetTitleButton(MTGetMenuPage(menu->MenuData(), 0), 1, &l, &t, &r, &b), 0);
    RECT client{};
    GetClientRect(preview, &client);
    const QPoint at(int((l + r) / 2 * client.right), int((t + b) / 2 * client.bottom));
    QTest::mouseMove(gui::WidgetOf(preview), at);
    QTest::mouseClick(gui::WidgetOf(preview), Qt::LeftButton, {}, at);
    EXPECT_TRUE(pumpUntil([&] { return Received(WM_PAGEGLASS_NOTIFY, 0, 1); }));
}

TEST_F(MenuTest, TitlePreviewPlaysTheDocumentInTheTitlePanel)
{
    ASSERT_NE(menu->Player(), nullptr);
    ASSERT_NE(menu->PlayerView(), nullptr);
    EXPECT_FALSE(menu->PreviewTitle(nullptr, 2.0));

    TimelineDocument* doc = GreenTitle();

    ASSERT_TRUE(menu->PreviewTitle(doc, 2.0));
    EXPECT_NE(menu->PreviewVideo(), nullptr);
    EXPECT_NE(menu->PreviewAudio(), nullptr);
    menu->PlayPreview();
    EXPECT_TRUE(pumpUntil([&] { return VPGetPlayedTime(menu->Player()) > 0.4; }));
    EXPECT_TRUE(pumpUntil([&] {
        const QImage shot = titlePanel->grab().toImage();
        return Greenish(shot.pixel(shot.width() / 2, shot.height() / 2));
    })) << "the clip shows in the title panel";
    EXPECT_TRUE(pumpUntil([&] {
        return std::any_of(received.begin(), received.end(),
                           [](const Notice& n) { return n.msg == WM_QZPLAYER_NOTIFY && n.wParam == kPlayerNotifyTick; });
    })) << "the player's ticks reach the main window";

    menu->PausePreview();
    const double paused = VPGetPlayedTime(menu->Player());
    QTest::qWait(300);
    EXPECT_NEAR(VPGetPlayedTime(menu->Player()), paused, 0.05);
    menu->ResumePreview();
    EXPECT_TRUE(pumpUntil([&] { return VPGetPlayedTime(menu->Player()) > paused + 0.2; }));

    menu->StopPreview();
    EXPECT_EQ(menu->PreviewVideo(), nullptr);
    EXPECT_EQ(menu->PreviewAudio(), nullptr);
    // A second title plays after a stop, and the wrapper goes while it plays.
    ASSERT_TRUE(menu->PreviewTitle(doc, 1.0));
    menu->PlayPreview();
    EXPECT_TRUE(pumpUntil([&] { return VPGetPlayedTime(menu->Player()) > 0.1; }));
    menu.reset();
    TDDestroy(doc);
}

// The end of a title the window has not handled yet when the title is
// stopped never reaches the window: it would end the title or menu that
// comes next. Left to run, the same end does reach it.
TEST_F(MenuTest, AStoppedTitlesQueuedEndNeverReachesTheWindow)
{
    TimelineDocument* doc = GreenTitle();
    auto ended = [&] { return Received(WM_QZPLAYER_NOTIFY, int(kPlayerNotifyEnd), 0); };
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stopped" : "left to run");
        received.clear();
        ASSERT_TRUE(menu->PreviewTitle(doc, 0.4));
        menu->PlayPreview();
        // The window is busy (nothing is pumped) while the short title plays
        // to its end: until the end is queued for it, however slowly the
        // machine plays.
        ASSERT_TRUE(testsupport::queuedFor(notify, WM_QZPLAYER_NOTIFY, [](const PostedMessage& m) {
            return m.wParam == WPARAM(kPlayerNotifyEnd);
        })) << "the title never came to its end";
        if (stop)
            menu->StopPreview();
        const bool reached = pumpUntil(ended, stop ? std::chrono::milliseconds(500) : std::chrono::seconds(30));
        EXPECT_EQ(reached, !stop);
        menu->StopPreview();
    }
    TDDestroy(doc);
}
