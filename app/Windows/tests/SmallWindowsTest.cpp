// The process strip and the error list: what they show and whom they tell.
#include "ErrorInfo.h"
#include "Process.h"
#include "RKImage.h"
#include "RKLabel.h"
#include "RKSkinButton.h"
#include "WindowsTestSupport.h"
#include "WhenShown.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>

namespace {

using ErrorWindow = wintest::WindowTest;

// Runs the window through a short, an empty and a long list. The client size must be the same 388
// by 366 for each of them, so the list may not stretch the window.
TEST_F(ErrorWindow, NumbersEachFailedItemUnderTheHeadingAndClosesOnOk)
{
    // The second file has a space and the third an ampersand, which must appear as written and not
    // turn into a shortcut mark. The long case leaves its list empty, because it is judged by its
    // picture.
    struct Case {
        const char* name;
        QStringList errors;
        QString list;
    } cases[] = {
        {"three files", {"/v/a.mpg", "/v/b b.avi", "/v/&c.mp4"}, "1. /v/a.mpg\n2. /v/b b.avi\n3. /v/&c.mp4"},
        {"none", {}, ""},
        {"long lines and many",
         QStringList(30, "Titleset 1, clip 2 (plage.avi): dLength is not a number, outside 0.001 to 2147483.647; "
                         "the clip is left out."),
         {}},
    };
    for (const Case& c : cases) {
        TErrorInfoForm form(nullptr, c.errors, "These files could not be loaded:");
        auto* heading = dynamic_cast<TRKLabel*>(form.FindComponent("lblErrorInfo"));
        ASSERT_NE(heading, nullptr);
        EXPECT_EQ(heading->Caption(), "These files could not be loaded:");
        EXPECT_EQ(form.ClientWidth(), 388);
        EXPECT_EQ(form.ClientHeight(), 366);
        auto* ok = dynamic_cast<TRKSkinButton*>(form.FindComponent("btnOK"));
        ASSERT_NE(ok, nullptr);
        // The modal loop ends with a real click on OK.
        testsupport::whenActive(&form, [&] {
            // Keeps out the case of 30 errors, whose expected text is not filled in.
            if (c.errors.size() <= 3) {
                EXPECT_EQ(form.ListText(), c.list) << c.name;
            }
            // The empty list has no reference picture; its text check is enough.
            if (c.errors.size() == 3) {
                EXPECT_TRUE(wintest::MatchesReference(wintest::Look(form), "error-info"));
            } else if (c.errors.size() == 30) {
                EXPECT_TRUE(wintest::MatchesReference(wintest::Look(form), "error-info-long"));
            }
            QTest::mouseClick(ok->Button(), Qt::LeftButton);
        });
        EXPECT_EQ(form.ShowModal(), vcl::mrOk) << c.name;
    }
}

// The window by keyboard alone: Return and Esc close it wherever the focus
// is; Tab brings the focus to OK, where Space or Return presses it.
TEST_F(ErrorWindow, ReturnEscAndTheFocusedOkCloseIt)
{
    // tabToOk tells whether the key is sent to whatever has the focus at the start or only after
    // Tab has moved the focus to OK.
    const struct {
        const char* name;
        bool tabToOk;
        Qt::Key key;
    } cases[] = {
        {"Return", false, Qt::Key_Return},
        {"the keypad's Enter", false, Qt::Key_Enter},
        {"Esc", false, Qt::Key_Escape},
        {"Tab, Space", true, Qt::Key_Space},
        {"Tab, Return", true, Qt::Key_Return},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TErrorInfoForm form(nullptr, {"/v/a.mpg", "/v/b.avi"}, "These files could not be loaded:");
        auto* ok = dynamic_cast<TRKSkinButton*>(form.FindComponent("btnOK"));
        ASSERT_NE(ok, nullptr);
        // Starts as true where no Tab is wanted, so the loop is skipped and the check at the end
        // holds for those cases too.
        bool reachedOk = !c.tabToOk;
        testsupport::whenActive(&form, [&] {
            // Looked up anew for each key, since Tab moves the focus; with no focused widget the
            // key goes to the form.
            auto target = [&] { return QApplication::focusWidget() ? QApplication::focusWidget() : &form; };
            // Six presses at most, so that a window in which Tab does not reach OK fails the test
            // and does not keep it here.
            for (int i = 0; c.tabToOk && i < 6 && !reachedOk; ++i) {
                QTest::keyClick(target(), Qt::Key_Tab);
                reachedOk = ok->Button()->hasFocus();
            }
            QTest::keyClick(target(), c.key);
        });
        // A key that does nothing leaves the window to this timer.
        QTimer giveUp;
        giveUp.setSingleShot(true);
        // Fires inside the loop of ShowModal and ends it with mrAbort, so a dead key shows up as a
        // wrong result after five seconds and not as a hanging test.
        QObject::connect(&giveUp, &QTimer::timeout, [&] { form.SetModalResult(vcl::mrAbort); });
        giveUp.start(5000);
        EXPECT_EQ(form.ShowModal(), vcl::mrOk);
        EXPECT_TRUE(reachedOk) << "Tab reaches OK";
    }
}

// Every stop of the window shows where the focus is: the list, which has no
// text cursor, by a dotted frame round its text, OK by its own frame.
TEST_F(ErrorWindow, EveryStopShowsTheFocus)
{
    TErrorInfoForm form(nullptr, {"/v/a.mpg", "/v/b.avi"}, "These files could not be loaded:");
    form.Show();
    form.activateWindow();
    // Qt has a focus widget only while one of its windows is active, and the round starts from the
    // focused stop.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    const auto round = wintest::TabRound(form);
    // The names come in Tab order, starting with the stop that has the focus when the window
    // opens, so this also fixes that the list comes first.
    EXPECT_EQ(testsupport::StopNames(round), "lbErrorInfo, btnOK");
    EXPECT_EQ(testsupport::StopsThatHideTheFocus(round), "");
    EXPECT_TRUE(wintest::MatchesReference(wintest::SideBySide(round), "error-info-focus"));
}

// A window that counts the strip's message.
class TReceiver : public vcl::TForm {
public:
    TReceiver() : vcl::TForm(nullptr) {}
    // Counts the message and still hands it on, so that the form otherwise behaves like a plain
    // TForm.
    void WndProc(vcl::Message& m) override
    {
        if (m.msg == WM_PROCESS_SHOWN)
            ++shown;
        vcl::TForm::WndProc(m);
    }
    int shown = 0;
};

using ProcessWindow = wintest::WindowTest;

TEST_F(ProcessWindow, TellsItsWindowOnceItHasAppeared)
{
    // Declared before the strip, so it is destroyed after it and its handle stays valid for the
    // strip's whole life. It is not shown itself; only the message matters here.
    TReceiver receiver;
    TProcessForm strip(receiver.Handle(), "Checking the disc, please wait...");
    EXPECT_EQ(strip.ClientWidth(), 420);
    EXPECT_EQ(strip.ClientHeight(), 48);
    EXPECT_EQ(strip.BorderStyle(), vcl::bsNone);
    EXPECT_EQ(strip.cursor().shape(), Qt::WaitCursor);
    // Building the strip must not send the message yet; it belongs to the first showing.
    EXPECT_EQ(receiver.shown, 0);
    strip.Show();
    // The message may come only once events are handled, so the test runs the event loop until the
    // count is 1.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return receiver.shown == 1; }));
    auto* info = dynamic_cast<TRKLabel*>(strip.FindComponent("lblinfo"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Caption(), "Checking the disc, please wait...");
    EXPECT_TRUE(info->Font().Style() & vcl::fsBold);
    auto* picture = dynamic_cast<TRKSkinImage*>(strip.FindComponent("Image1"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->SkinName(), "ProcessStrip");
    EXPECT_NE(picture->SkinPart(), nullptr) << "the Default skin has the strip";
    EXPECT_EQ(picture->geometry(), QRect(0, 0, 420, 48)) << "behind the whole strip";
    EXPECT_TRUE(wintest::MatchesReference(strip.grab().toImage(), "process"));
    strip.hide();
    strip.Show();
    // The condition is never true, so this handles events for the full 100 ms and gives a second
    // message time to arrive before the count is read.
    testsupport::pumpUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(receiver.shown, 1) << "told once";
}

// The strip stands in the middle of the window it tells, inside it, wherever
// that window is on the screen.
TEST_F(ProcessWindow, StandsInTheMiddleOfItsWindow)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Two places, one near the corner and one a third of the way across, so a strip centred on the
    // screen or left at a fixed spot cannot pass both.
    const QPoint places[] = {screen.topLeft() + QPoint(10, 10), screen.topLeft() + QPoint(screen.width() / 3, 40)};
    for (const QPoint& place : places) {
        TReceiver receiver;
        // In a window of 640 by 400 the strip of 420 by 48 leaves about 110 pixels on either side
        // and 176 above and below.
        receiver.SetBounds(place.x(), place.y(), 640, 400);
        receiver.Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&receiver));
        TProcessForm strip(receiver.Handle(), "Generating the menu");
        strip.Show();
        // Waits for the strip's message before measuring, as the strip has appeared by then.
        ASSERT_TRUE(testsupport::pumpUntil([&] { return receiver.shown == 1; }));
        const QRect window = receiver.frameGeometry(), shown = strip.frameGeometry();
        EXPECT_TRUE(window.contains(shown)) << place.x() << "," << place.y();
        // QRect::center rounds to whole pixels, so a small difference is allowed: one pixel off in
        // both directions adds up to 2 and still passes.
        EXPECT_LE((window.center() - shown.center()).manhattanLength(), 2) << place.x() << "," << place.y();
    }
}

} // namespace
