// The timeline window under real Qt input: clicks, keys, the wheel, clip
// drags and drops of the program's drag formats and of file URLs.
#include "TestSupport.h"
#include "TimelineHarness.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <QWheelEvent>
#include <QtEndian>

#include <memory>

using timelinetest::Harness;

namespace {

std::u16string Str(const WCHAR* s)
{
    return s ? std::u16string(s) : std::u16string(u"<null>");
}

// A drag block as the program's drag object makes it: a 20-byte header
// (offset of the names 20, x 0, y 0, 0, 8-bit names 0), the names each
// with a zero byte, one more zero ending the list.
QByteArray Block(const std::vector<std::string>& names)
{
    QByteArray block(20, '\0');
    qToLittleEndian<int32_t>(20, block.data());
    for (const std::string& name : names)
        block.append(name.data(), qsizetype(name.size())).append('\0');
    return block.append('\0');
}

// Drags the data over the window to the point and drops it there.
void DropAt(QWidget* widget, QMimeData* data, QPoint at)
{
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &drop);
}

void Wheel(QWidget* widget, QPoint at, int delta, Qt::KeyboardModifiers mods)
{
    QWheelEvent e(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &e);
}

class TimelineWindowTest : public ::testing::Test {
protected:
    Harness h;
    // Clip a [0, 5) s = x 0..180, clip b [5, 8) s = x 180..288.
    TimelineClip* a = nullptr;
    TimelineClip* b = nullptr;

    void AddTwo()
    {
        a = h.Add(u"/videos/a.mp4", 5.0);
        b = h.Add(u"/videos/b.mp4", 3.0);
        h.events.clear();
    }

    TimelineClip* ClipAt(int i) { return TTGetClip(h.track, i); }
};

} // namespace

TEST_F(TimelineWindowTest, ClipsInsertedThroughTheModelAppearWithTheirPictures)
{
    testsupport::TempDir dir;
    const QString red = timelinetest::MakePicture(QString::fromStdString((dir.path() / "red.png").string()),
                                                  Qt::red, Qt::red);
    const QImage empty = h.Shot();
    h.Add(u"/videos/a.mp4", 5.0, red);
    TimelineClip* b = h.Add(u"/videos/b.mp4", 3.0);
    // Each insert is reported as a content change with its clip.
    ASSERT_EQ(h.Codes(), (std::vector<int>{kTimelineEventContent, kTimelineEventContent}));
    EXPECT_EQ(h.events[1].pointer, b);
    TCSetLength(b, 4.0);
    EXPECT_EQ(h.events.back().code, kTimelineEventClipLength);
    EXPECT_EQ(h.events.back().pointer, b);

    const QImage shot = h.Shot();
    EXPECT_NE(shot, empty);
    // The thumbnail file fills the picture place of the first clip.
    EXPECT_EQ(shot.pixelColor(90, 50), QColor(Qt::red));
    // The second clip has no picture: the program is asked once for it.
    ASSERT_EQ(h.queries.size(), 1u);
    EXPECT_EQ(h.queries[0].code, kTimelineQueryPicture);
    EXPECT_EQ(h.queries[0].pointer, b);
    h.Shot();
    EXPECT_EQ(h.queries.size(), 1u);

    // A thumbnail file written anew is read anew.
    QFile::remove(red);
    timelinetest::MakePicture(red, Qt::blue, Qt::blue);
    QFile(red).setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
    EXPECT_EQ(h.Shot().pixelColor(90, 50), QColor(Qt::blue));

    // A picture handed over as a bitmap takes the place of the file.
    HBITMAP green = timelinetest::MakeBitmap(Qt::green);
    TCSetHBitmap(b, green);
    DeleteObject(green);
    EXPECT_EQ(h.Shot().pixelColor(234, 50), QColor(Qt::green));
}

TEST_F(TimelineWindowTest, MouseReportsClicksWithTheirClips)
{
    AddTwo();
    QTest::mouseClick(h.widget, Qt::LeftButton, {}, QPoint(230, Harness::kBoxY));
    ASSERT_EQ(h.Codes(), std::vector<int>{kTimelineEventClipSelected});
    EXPECT_EQ(h.events[0].pointer, b);
    EXPECT_TRUE(TCGetSelected(b));

    // Clicking another clip moves the selection; Ctrl adds to it.
    QTest::mouseClick(h.widget, Qt::LeftButton, {}, QPoint(90, Harness::kBoxY));
    EXPECT_TRUE(TCGetSelected(a));
    EXPECT_FALSE(TCGetSelected(b));
    QTest::mouseClick(h.widget, Qt::LeftButton, Qt::ControlModifier, QPoint(230, Harness::kBoxY));
    EXPECT_TRUE(TCGetSelected(a));
    EXPECT_TRUE(TCGetSelected(b));

    h.events.clear();
    QTest::mouseDClick(h.widget, Qt::LeftButton, {}, QPoint(90, Harness::kBoxY));
    ASSERT_FALSE(h.events.empty());
    EXPECT_EQ(h.events.back().code, kTimelineEventClipDoubleClick);
    EXPECT_EQ(h.events.back().pointer, a);

    h.events.clear();
    QTest::mouseClick(h.widget, Qt::RightButton, {}, QPoint(250, 70));
    ASSERT_FALSE(h.events.empty());
    EXPECT_EQ(h.events.back().code, kTimelineEventRightClick);
    EXPECT_EQ(h.events.back().value, intptr_t(250 | (70 << 16)));
    EXPECT_EQ(h.events.back().pointer, b);

    // A click on no clip clears the selection once.
    h.events.clear();
    QTest::mouseClick(h.widget, Qt::LeftButton, {}, QPoint(400, Harness::kBoxY));
    QTest::mouseClick(h.widget, Qt::LeftButton, {}, QPoint(400, Harness::kBoxY));
    EXPECT_EQ(h.Codes(), std::vector<int>{kTimelineEventSelectionCleared});
    EXPECT_FALSE(TCGetSelected(a));
    EXPECT_FALSE(TCGetSelected(b));
}

TEST_F(TimelineWindowTest, CtrlClicksTellWhatTheSelectionIsLeftWith)
{
    AddTwo();
    TimelineClip* trans = TTSetClipTailTransID(h.track, a, u"Fade", 1.0);  // x 144..180, above the clips
    QTest::mouseClick(h.widget, Qt::LeftButton, {}, QPoint(60, Harness::kBoxY));
    QTest::mouseClick(h.widget, Qt::LeftButton, Qt::ControlModifier, QPoint(162, Harness::kBoxY - 10));
    ASSERT_TRUE(TCGetSelected(trans));
    h.events.clear();
    // The transition leaves the selection: clips only.
    QTest::mouseClick(h.widget, Qt::LeftButton, Qt::ControlModifier, QPoint(162, Harness::kBoxY - 10));
    EXPECT_FALSE(TCGetSelected(trans));
    EXPECT_TRUE(TCGetSelected(a));
    // The last clip leaves it: nothing is selected.
    QTest::mouseClick(h.widget, Qt::LeftButton, Qt::ControlModifier, QPoint(60, Harness::kBoxY));
    EXPECT_FALSE(TCGetSelected(a));
    EXPECT_EQ(h.Codes(), (std::vector<int>{kTimelineEventClipsOnly, kTimelineEventSelectionCleared}));
}

TEST_F(TimelineWindowTest, TheProgramMayEndTheTimelineFromInsideItsCallbacks)
{
    // A double click's selection ends it: the double click is not told.
    AddTwo();
    h.react = [&](int code) {
        if (code == kTimelineEventClipSelected)
            DestroyTimeline(h.timeline);
    };
    QTest::mouseDClick(h.widget, Qt::LeftButton, {}, QPoint(90, Harness::kBoxY));
    EXPECT_EQ(h.Codes(), std::vector<int>{kTimelineEventClipSelected});
    EXPECT_EQ(GetTimelineDoc(h.timeline), nullptr) << "the handle is refused at once";
    EXPECT_TRUE(testsupport::pumpUntil([&] { return !IsWindow(GetTimelineHwnd(h.timeline)); }))
        << "the window goes once its callbacks returned";
}

TEST_F(TimelineWindowTest, AFileDroppedThatEndsTheTimelineEndsTheDrop)
{
    // As a project dropped among the files replaces every timeline.
    h.answer = [&](int code, void*) -> intptr_t {
        if (code == kTimelineQueryDroppedFile)
            DestroyTimeline(h.timeline);
        return 0;
    };
    QWidget* widget = h.widget;
    QPointer<QWidget> alive(widget);
    auto data = std::make_unique<QMimeData>();
    data->setData("Timeline Video File", Block({"/videos/project.rlp", "/videos/b.mp4", "/videos/c.mp4"}));
    DropAt(widget, data.get(), QPoint(100, Harness::kBoxY));
    EXPECT_EQ(h.queries.size(), 1u);
    // The window goes once the drop has returned.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return alive.isNull(); }, std::chrono::milliseconds(2000)));
}

TEST_F(TimelineWindowTest, TransitionBoxesAreSelectedOnTopOfTheirClips)
{
    AddTwo();
    TimelineClip* trans = TTSetClipTailTransID(h.track, a, u"Fade", 1.0);  // [4, 5) = x 144..180
    h.events.clear();
    QTest::mouseClick(h.widget, Qt::LeftButton, {}, QPoint(162, Harness::kBoxY - 10));
    ASSERT_EQ(h.Codes(), std::vector<int>{kTimelineEventClipSelected});
    EXPECT_EQ(h.events[0].pointer, trans);
    EXPECT_TRUE(TCGetSelected(trans));
    EXPECT_FALSE(TCGetSelected(a));

    // The program applies a transition to the selection with its picture.
    HBITMAP cyan = timelinetest::MakeBitmap(Qt::cyan);
    TDSetSelTrans(h.doc, u"Iris", cyan);
    DeleteObject(cyan);
    EXPECT_EQ(Str(TRGetTransID(trans)), u"Iris");
    h.queries.clear();
    EXPECT_EQ(h.Shot().pixelColor(162, Harness::kBoxY - 10), QColor(Qt::cyan));
    for (const timelinetest::Call& q : h.queries)
        EXPECT_NE(q.pointer, trans) << "its picture is known";
}

TEST_F(TimelineWindowTest, DeleteRemovesTheSelectedClips)
{
    AddTwo();
    TimelineClip* c = h.Add(u"/videos/c.mp4", 2.0);
    QTest::mouseClick(h.widget, Qt::LeftButton, {}, QPoint(230, Harness::kBoxY));
    h.events.clear();
    QTest::keyClick(h.widget, Qt::Key_Delete);
    EXPECT_EQ(h.Codes(), (std::vector<int>{kTimelineEventSelectionCleared, kTimelineEventContent}));
    ASSERT_EQ(TTGetClipCount(h.track), 2);
    EXPECT_EQ(ClipAt(0), a);
    EXPECT_EQ(ClipAt(1), c);
    EXPECT_DOUBLE_EQ(TCGetBeginTime(c), 5.0);

    // Nothing selected: nothing goes.
    h.events.clear();
    QTest::keyClick(h.widget, Qt::Key_Delete);
    EXPECT_TRUE(h.events.empty());
    EXPECT_EQ(TTGetClipCount(h.track), 2);
}

TEST_F(TimelineWindowTest, DraggingAClipReordersTheTrack)
{
    AddTwo();
    TimelineClip* trans = TTSetClipTailTransID(h.track, a, u"Fade", 1.0);
    h.events.clear();
    QTest::mousePress(h.widget, Qt::LeftButton, {}, QPoint(60, Harness::kBoxY));
    QTest::mouseMove(h.widget, QPoint(150, Harness::kBoxY));
    QTest::mouseMove(h.widget, QPoint(270, Harness::kBoxY));
    QTest::mouseRelease(h.widget, Qt::LeftButton, {}, QPoint(270, Harness::kBoxY));
    ASSERT_EQ(TTGetClipCount(h.track), 2);
    EXPECT_EQ(ClipAt(0), b);
    EXPECT_EQ(ClipAt(1), a);
    // The clip takes its tail transition along and stays selected.
    EXPECT_EQ(TCGetClipTailTrans(a), trans);
    EXPECT_TRUE(TCGetSelected(a));
    EXPECT_DOUBLE_EQ(TCGetBeginTime(a), 3.0);
    EXPECT_EQ(h.Codes(), (std::vector<int>{kTimelineEventClipSelected, kTimelineEventContent}));

    // A press without a move selects only.
    QTest::mouseClick(h.widget, Qt::LeftButton, {}, QPoint(200, Harness::kBoxY));
    EXPECT_EQ(ClipAt(0), b);
}

TEST_F(TimelineWindowTest, AReorderThatKeepsTheLengthTellsTheOrderOnly)
{
    AddTwo();
    QTest::mousePress(h.widget, Qt::LeftButton, {}, QPoint(230, Harness::kBoxY));
    QTest::mouseMove(h.widget, QPoint(120, Harness::kBoxY));
    QTest::mouseMove(h.widget, QPoint(10, Harness::kBoxY));
    QTest::mouseRelease(h.widget, Qt::LeftButton, {}, QPoint(10, Harness::kBoxY));
    EXPECT_EQ(ClipAt(0), b);
    EXPECT_DOUBLE_EQ(TTGetLength(h.track), 8.0);
    EXPECT_EQ(h.Codes(), (std::vector<int>{kTimelineEventClipSelected, kTimelineEventOrder}));
}

TEST_F(TimelineWindowTest, DroppedFilesAreAskedForAndInsertedAtTheDropPlace)
{
    AddTwo();
    std::vector<std::u16string> asked;
    std::vector<TimelineClip*> made;
    h.answer = [&](int code, void* pointer) -> intptr_t {
        if (code == kTimelineQueryDroppedFile) {
            EXPECT_EQ(h.Codes().front(), kTimelineEventDropBegins);
            asked.push_back(static_cast<const char16_t*>(pointer));
            TimelineClip* clip = TCCreate(kClipVideo);
            TCSetFileName(clip, asked.back().c_str());
            TCSetBeginTime(clip, 0, 4.0);
            made.push_back(clip);
            return intptr_t(clip);
        }
        if (code == kTimelineQueryRandomTransition) {
            std::char_traits<char16_t>::copy(static_cast<char16_t*>(pointer), u"Wipe", 5);
            return 1;
        }
        return 1;
    };
    auto data = std::make_unique<QMimeData>();
    data->setData("Timeline Video File",
                  Block({"/home/u/Videos/Sommerfest \xc3\x9c\xc3\xa4.mp4",
                         "/home/u/Videos/\xe6\x97\xa5\xe6\x9c\xac.mp4"}));
    DropAt(h.widget, data.get(), QPoint(200, Harness::kBoxY));  // between a and b

    ASSERT_FALSE(h.events.empty());
    EXPECT_EQ(h.events[0].code, kTimelineEventDropBegins);
    EXPECT_EQ(h.events[0].value, 2);
    ASSERT_EQ(asked,
              (std::vector<std::u16string>{u"/home/u/Videos/Sommerfest Üä.mp4", u"/home/u/Videos/日本.mp4"}));
    ASSERT_EQ(TTGetClipCount(h.track), 4);
    EXPECT_EQ(ClipAt(0), a);
    EXPECT_EQ(ClipAt(1), made[0]);
    EXPECT_EQ(ClipAt(2), made[1]);
    EXPECT_EQ(ClipAt(3), b);
    // Each dropped clip gets a random transition of the default length.
    for (TimelineClip* clip : made) {
        TimelineClip* trans = TCGetClipTailTrans(clip);
        ASSERT_NE(trans, nullptr);
        EXPECT_EQ(Str(TRGetTransID(trans)), u"Wipe");
        EXPECT_DOUBLE_EQ(TCGetLength(trans), kTimelineDefaultTransition);
    }
    // The handed-over references went: the track holds the only one.
    TDDeleteSelectedClips(h.doc);
    TCSetSelected(made[0], TRUE);
    TDDeleteSelectedClips(h.doc);
    EXPECT_EQ(TCGetType(made[0]), 0);
}

TEST_F(TimelineWindowTest, FileUrlsAndBlocksOfWideNamesDropToo)
{
    AddTwo();
    std::vector<std::u16string> asked;
    h.answer = [&](int code, void* pointer) -> intptr_t {
        if (code != kTimelineQueryDroppedFile)
            return 0;
        asked.push_back(static_cast<const char16_t*>(pointer));
        return 0;  // refused: nothing is inserted
    };
    auto urls = std::make_unique<QMimeData>();
    urls->setUrls({QUrl::fromLocalFile("/media/clips/one.mpg"), QUrl("https://example.org/two.mpg")});
    DropAt(h.widget, urls.get(), QPoint(500, Harness::kBoxY));
    EXPECT_EQ(h.Codes(), std::vector<int>{kTimelineEventDropBegins});
    EXPECT_EQ(h.events[0].value, 1);
    EXPECT_EQ(asked, std::vector<std::u16string>{u"/media/clips/one.mpg"});

    // The header's last field set: the names are UTF-16.
    QByteArray wide(20, '\0');
    qToLittleEndian<int32_t>(20, wide.data());
    qToLittleEndian<int32_t>(1, wide.data() + 16);
    for (const char16_t* name : {u"/media/Ω.mpg", u"/media/b.mpg", u""}) {
        const std::u16string n(name);
        wide.append(reinterpret_cast<const char*>(n.c_str()), qsizetype(2 * (n.size() + 1)));
    }
    auto block = std::make_unique<QMimeData>();
    block->setData("Timeline Video File", wide);
    asked.clear();
    DropAt(h.widget, block.get(), QPoint(500, Harness::kBoxY));
    EXPECT_EQ(asked, (std::vector<std::u16string>{u"/media/Ω.mpg", u"/media/b.mpg"}));
    EXPECT_EQ(TTGetClipCount(h.track), 2);
}

TEST_F(TimelineWindowTest, BrokenBlocksAndOtherDataAreRefused)
{
    AddTwo();
    QByteArray outside = Block({"/v/x.mp4"});
    qToLittleEndian<int32_t>(4000, outside.data());
    QByteArray unterminated(20, '\0');
    qToLittleEndian<int32_t>(20, unterminated.data());
    unterminated += "/v/x.mp4";
    for (const QByteArray& block : {QByteArray("\x14\0\0", 3), outside, unterminated, Block({})}) {
        auto data = std::make_unique<QMimeData>();
        data->setData("Timeline Video File", block);
        DropAt(h.widget, data.get(), QPoint(100, Harness::kBoxY));
    }
    auto text = std::make_unique<QMimeData>();
    text->setText("/v/x.mp4");
    DropAt(h.widget, text.get(), QPoint(100, Harness::kBoxY));
    EXPECT_TRUE(h.events.empty());
    EXPECT_TRUE(h.queries.empty() || h.queries.back().code == kTimelineQueryPicture);
}

TEST_F(TimelineWindowTest, ADroppedTransitionGoesOnTheClipUnderTheDrop)
{
    AddTwo();
    TimelineClip* shortClip = h.Add(u"/videos/c.mp4", 1.5);  // [8, 9.5) = x 288..342
    HBITMAP picture = timelinetest::MakeBitmap(QColor(255, 0, 255));
    h.answer = [&](int code, void* pointer) -> intptr_t {
        if (code == kTimelineQueryPicture && TCGetType(static_cast<TimelineClip*>(pointer)) == kClipTransition)
            TCSetHBitmap(static_cast<TimelineClip*>(pointer), picture);
        return 1;
    };
    auto data = std::make_unique<QMimeData>();
    data->setData("Timeline Transition", Block({"Wipe"}));
    DropAt(h.widget, data.get(), QPoint(90, Harness::kBoxY));
    TimelineClip* trans = TCGetClipTailTrans(a);
    ASSERT_NE(trans, nullptr);
    EXPECT_EQ(Str(TRGetTransID(trans)), u"Wipe");
    EXPECT_DOUBLE_EQ(TCGetLength(trans), 2.0);
    EXPECT_EQ(h.events.back().code, kTimelineEventContent);
    // Its picture was asked for and is drawn: [3, 5) s = x 108..180.
    ASSERT_FALSE(h.queries.empty());
    EXPECT_EQ(h.queries.back().code, kTimelineQueryPicture);
    EXPECT_EQ(h.queries.back().pointer, trans);
    EXPECT_EQ(h.Shot().pixelColor(144, 52), QColor(255, 0, 255));

    // Between b (now x 108..216) and a clip of 1.5 s the transition is no
    // longer than that; dropped under the transition box's reach.
    DropAt(h.widget, data.get(), QPoint(200, 80));
    ASSERT_NE(TCGetClipTailTrans(b), nullptr);
    EXPECT_DOUBLE_EQ(TCGetLength(TCGetClipTailTrans(b)), 1.5);
    // Dropped on a transition box: it is that transition that changes.
    data->setData("Timeline Transition", Block({"Push"}));
    DropAt(h.widget, data.get(), QPoint(144, Harness::kBoxY - 10));
    EXPECT_EQ(Str(TRGetTransID(trans)), u"Push");
    EXPECT_EQ(TCGetClipTailTrans(shortClip), nullptr);
    DeleteObject(picture);
}

TEST_F(TimelineWindowTest, WheelAndKeysScrollAndZoom)
{
    std::vector<TimelineClip*> clips;
    for (int i = 0; i < 10; ++i)  // 50 s = 1800 pixels
        clips.push_back(h.Add(u"/videos/x.mp4", 5.0));
    auto clickedAt = [&](int x) {
        h.events.clear();
        QTest::mouseClick(h.widget, Qt::LeftButton, {}, QPoint(x, Harness::kBoxY));
        return h.events.empty() ? nullptr : h.events.back().pointer;
    };
    EXPECT_EQ(clickedAt(90), clips[0]);
    // Three wheel lines of 15 pixels a notch: four notches move 180 pixels.
    Wheel(h.widget, QPoint(90, Harness::kBoxY), -4 * 120, Qt::NoModifier);
    EXPECT_EQ(clickedAt(90), clips[1]);
    // End and Home select the last and the first clip and bring them into view.
    QTest::keyClick(h.widget, Qt::Key_End);
    EXPECT_TRUE(TCGetSelected(clips[9]));
    EXPECT_EQ(clickedAt(560), clips[9]);
    QTest::keyClick(h.widget, Qt::Key_Home);
    EXPECT_TRUE(TCGetSelected(clips[0]));
    EXPECT_EQ(clickedAt(170), clips[0]);
    // Page Down scrolls a view's width (600 pixels) on.
    QTest::keyClick(h.widget, Qt::Key_PageDown);
    EXPECT_EQ(clickedAt(10), clips[3]);
    QTest::keyClick(h.widget, Qt::Key_PageUp);
    EXPECT_EQ(clickedAt(10), clips[0]);

    // Ctrl and the wheel zoom about the pointer: at 125 % a clip is 225 wide.
    Wheel(h.widget, QPoint(0, Harness::kBoxY), 120, Qt::ControlModifier);
    EXPECT_EQ(clickedAt(200), clips[0]);
    EXPECT_EQ(clickedAt(230), clips[1]);
    QTest::keyClick(h.widget, Qt::Key_Minus);  // back to 100 % about the middle
    QTest::keyClick(h.widget, Qt::Key_Home);
    EXPECT_EQ(clickedAt(200), clips[1]);
}

// The keyboard works the timeline as the mouse does: the arrows walk the
// clips and the transitions between them, the view following; Ctrl and an
// arrow move the selected clip; Enter, the menu key and Shift+F10 are the
// double and the right click on the selection.
TEST_F(TimelineWindowTest, KeysSelectMoveOpenAndDeleteClips)
{
    std::vector<TimelineClip*> clips;
    for (int i = 0; i < 6; ++i)  // 30 s = 1080 pixels, wider than the window
        clips.push_back(h.Add(u"/videos/x.mp4", 5.0));
    TimelineClip* trans = TTSetClipTailTransID(h.track, clips[0], u"Fade", 1.0);
    h.widget->setFocus();
    h.events.clear();
    auto selectedNow = [&] {
        return h.events.empty() || h.events.back().code != kTimelineEventClipSelected ? nullptr
                                                                                      : h.events.back().pointer;
    };
    QTest::keyClick(h.widget, Qt::Key_Right);
    EXPECT_EQ(selectedNow(), clips[0]) << "nothing selected: the first clip";
    QTest::keyClick(h.widget, Qt::Key_Right);
    EXPECT_EQ(selectedNow(), trans) << "the transition after it comes next";
    EXPECT_FALSE(TCGetSelected(clips[0]));
    QTest::keyClick(h.widget, Qt::Key_Right);
    EXPECT_EQ(selectedNow(), clips[1]);
    QTest::keyClick(h.widget, Qt::Key_Left);
    QTest::keyClick(h.widget, Qt::Key_Left);
    EXPECT_EQ(selectedNow(), clips[0]);
    QTest::keyClick(h.widget, Qt::Key_Left);
    EXPECT_TRUE(TCGetSelected(clips[0])) << "the first stays at the start";

    // End goes to the last clip, not to the transition it carries (one long
    // enough to lie over the clip's middle), and brings it into view.
    TimelineClip* lastTrans = TTSetClipTailTransID(h.track, clips[5], u"Fade", 3.0);
    ASSERT_NE(lastTrans, nullptr);
    QTest::keyClick(h.widget, Qt::Key_End);
    EXPECT_EQ(selectedNow(), clips[5]);
    // Its part left of the transition, near the view's right edge.
    QTest::mouseClick(h.widget, Qt::LeftButton, {}, QPoint(Harness::kWidth - 150, Harness::kBoxY));
    EXPECT_EQ(selectedNow(), clips[5]) << "scrolled to the end";

    // Ctrl+Left moves the selected clip one place earlier, and again.
    QTest::keyClick(h.widget, Qt::Key_Left, Qt::ControlModifier);
    QTest::keyClick(h.widget, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(ClipAt(3), clips[5]);
    EXPECT_EQ(ClipAt(4), clips[3]);
    EXPECT_EQ(ClipAt(5), clips[4]);
    QTest::keyClick(h.widget, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(ClipAt(4), clips[5]);

    struct Case {
        const char* keys;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int code;
    };
    const Case cases[] = {
        {"Enter", Qt::Key_Return, Qt::NoModifier, kTimelineEventClipDoubleClick},
        {"the menu key", Qt::Key_Menu, Qt::NoModifier, kTimelineEventRightClick},
        {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier, kTimelineEventRightClick},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        h.events.clear();
        QTest::keyClick(h.widget, c.key, c.mods);
        ASSERT_FALSE(h.events.empty());
        EXPECT_EQ(h.events.back().code, c.code);
        EXPECT_EQ(h.events.back().pointer, clips[5]);
    }
    h.events.clear();
    QTest::keyClick(h.widget, Qt::Key_F10);
    EXPECT_TRUE(h.events.empty()) << "F10 alone is no right click";

    // Ctrl+A and Delete empty the track.
    QTest::keyClick(h.widget, Qt::Key_A, Qt::ControlModifier);
    for (TimelineClip* c : clips)
        EXPECT_TRUE(TCGetSelected(c));
    QTest::keyClick(h.widget, Qt::Key_Delete);
    EXPECT_EQ(TTGetClipCount(h.track), 0);
    QTest::keyClick(h.widget, Qt::Key_Right);  // nothing left to select
}

TEST_F(TimelineWindowTest, ExportsRefuseWhatIsNotATimeline)
{
    EXPECT_EQ(CreateTimeline(nullptr, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(GetTimelineDoc(reinterpret_cast<TimelineWindow*>(h.doc)), nullptr);
    EXPECT_EQ(SendTimelineCommand(h.timeline, 1234, 0, nullptr), 0);
    EXPECT_EQ(SendTimelineCommand(h.timeline, kTimelineCommandLayout, 0, nullptr), 0);
    // A window made without records takes the defaults and owns its document.
    TimelineWindow* other = CreateTimeline(h.parent, nullptr, nullptr, 0);
    ASSERT_NE(other, nullptr);
    TimelineDocument* doc = GetTimelineDoc(other);
    EXPECT_EQ(TDGetTypeTrackCount(doc, kTrackMainVideo), 1);
    EXPECT_TRUE(InitTimeline(other));
    DestroyTimeline(other);
    EXPECT_EQ(TDGetTypeTrackCount(doc, kTrackMainVideo), 0);
    EXPECT_EQ(GetTimelineHwnd(other), nullptr);
}

TEST_F(TimelineWindowTest, AReadOnlyTimelineKeepsItsClips)
{
    const TimelineBounds bounds{0, 0, Harness::kWidth, Harness::kHeight};
    const TimelineOptions options{1, 1, 1, 1, -1};
    TimelineWindow* view = CreateTimeline(h.parent, &bounds, &options, 0);
    ASSERT_NE(view, nullptr);
    InitTimeline(view);
    TimelineTrack* track = TDGetTrack(GetTimelineDoc(view), kTrackMainVideo, 0);
    TimelineClip* clip = TCCreate(kClipVideo);
    TCSetBeginTime(clip, 0, 5.0);
    TTInsertClipIndex(track, clip, -1);
    TCRelease(clip);
    QWidget* widget = gui::WidgetOf(GetTimelineHwnd(view));
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(90, Harness::kBoxY));
    EXPECT_TRUE(TCGetSelected(clip));
    QTest::keyClick(widget, Qt::Key_Delete);
    auto data = std::make_unique<QMimeData>();
    data->setData("Timeline Video File", Block({"/v/x.mp4"}));
    DropAt(widget, data.get(), QPoint(300, Harness::kBoxY));
    EXPECT_EQ(TTGetClipCount(track), 1);
    EXPECT_TRUE(h.queries.empty());
    DestroyTimeline(view);
}

TEST_F(TimelineWindowTest, LooksAsItsReference)
{
    testsupport::TempDir dir;
    timelinetest::BuildScene(h, QString::fromStdString(dir.path().string()));
    const QImage shot = h.Shot();
    EXPECT_EQ(shot.size(), QSize(Harness::kWidth, Harness::kHeight));
    EXPECT_TRUE(testsupport::matchesReferencePicture(shot, TIMELINE_TEST_DATA "/timeline.png",
                                                     "REEL_WRITE_TIMELINE_REFERENCES"));
}

TEST_F(TimelineWindowTest, EachPaintEndsWithTheDrawCallbackAndPaintingSettles)
{
    static int draws = 0;
    draws = 0;
    SetTimelineDrawCallback(h.timeline, [](void*, void* dc, const RECT* area) {
        EXPECT_NE(dc, nullptr);
        EXPECT_NE(area, nullptr);
        ++draws;
    }, nullptr);
    AddTwo();
    // Scrolled to the end, then the content shrinks: the view comes back
    // without painting again and again.
    for (int i = 0; i < 30; ++i)
        h.Add(u"/videos/x.mp4", 5.0);
    QTest::keyClick(h.widget, Qt::Key_End);
    TDSelectAllClips(h.doc);
    TDDeleteSelectedClips(h.doc);
    h.Shot();
    // The paints the shrink asked for are done: a round of the events
    // paints nothing more.
    ASSERT_TRUE(testsupport::pumpUntil([] {
        const int before = draws;
        QApplication::sendPostedEvents();
        QApplication::processEvents();
        return draws == before;
    }, std::chrono::seconds(30))) << "painting settles";
    const int settled = draws;
    EXPECT_GE(settled, 1);
    QTest::qWait(50);
    EXPECT_EQ(draws, settled);
    SetTimelineDrawCallback(h.timeline, nullptr, nullptr);
}
