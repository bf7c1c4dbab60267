// The splash, About and options windows on a screen at scale 2: the skin's pictures,
// text and controls drawn sharp from the twice-size pictures (version
// 2.5.1.23 of ProgramVersion.cpp).
#include "AboutForm.h"
#include "ErrorInfo.h"
#include "LiveUpdateCheck.h"
#include "OptionsForm.h"
#include "Process.h"
#include "ResetPath.h"
#include "SettingsRoutines.h"
#include "SplashForm.h"
#include "WindowsTestSupport.h"

#include <QTest>
#include <cstdlib>

namespace {

// Chosen before the test program's application starts.
const int g_scale = (setenv("QT_SCALE_FACTOR", "2", 1), 0);

// Takes the splash first and then two About windows in one test, all inside the program folder
// entered at its start and left at its end.
TEST(WindowsScale2, SplashAndAboutMatchTheirReferencesAtScaleTwo)
{
    wintest::UseProgramFolder();
    // The string given to ScrambleConfigValue is the one written as CodeKey2, so the two have to
    // change together.
    wintest::TestSettings settings("[System]\nCodeKey2=key\n[HTTP]\nSupportPage=" +
                                   ScrambleConfigValue("https://support.reelpress.example/help", "key") +
                                   "\nHomePage=" + ScrambleConfigValue("https://www.reelpress.example/", "key") + "\n");
    ShowSplash();
    // An ASSERT, not an EXPECT, because the lines after it dereference the pointer.
    ASSERT_NE(SplashForm(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(SplashForm()));
    const QImage splash = SplashForm()->grab().toImage();
    EXPECT_DOUBLE_EQ(splash.devicePixelRatio(), 2.0);
    // The grabbed image is counted in device pixels: at ratio 2, 808 x 572 stands for a window of
    // 404 x 286.
    EXPECT_EQ(splash.size(), QSize(808, 572));
    EXPECT_TRUE(wintest::MatchesReference(splash, "splash-scale2"));
    CloseSplash();

    TAboutForm about;
    about.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    EXPECT_TRUE(wintest::MatchesReference(wintest::Look(about), "about-scale2"));

    // Without addresses the link rows are hidden.
    wintest::TestSettings noLinks("[System]\n");
    // A second form is built after noLinks is in place, because the first was constructed while
    // the addresses were set. noLinks is declared after settings, so C++ destroys it first and the
    // two are undone in reverse order.
    TAboutForm plain;
    plain.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain));
    EXPECT_TRUE(wintest::MatchesReference(wintest::Look(plain), "about-without-links-scale2"));
    wintest::LeaveProgramFolder();
}

// The error list's stops, each showing the focus, drawn sharp.
TEST(WindowsScale2, TheErrorListsFocusAtScaleTwo)
{
    wintest::UseDefaultSkin();
    TErrorInfoForm form(nullptr, {"/v/a.mpg", "/v/b.avi"}, "These files could not be loaded:");
    form.Show();
    form.activateWindow();
    // Waits for the window to be active, not merely exposed as in the other tests: Qt gives
    // keyboard focus to widgets of the active window only.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    const auto round = wintest::TabRound(form);
    // Stops the test on any other count, since round.front() below needs at least one stop.
    ASSERT_EQ(round.size(), 2u);
    EXPECT_DOUBLE_EQ(round.front().shot.devicePixelRatio(), 2.0);
    EXPECT_EQ(testsupport::StopsThatHideTheFocus(round), "");
    EXPECT_TRUE(wintest::MatchesReference(wintest::SideBySide(round), "error-info-focus-scale2"));
}

// The options dialog: its folder fields' buttons and their folder glyphs
// drawn sharp.
TEST(WindowsScale2, OptionsMatchesItsReferenceAtScaleTwo)
{
    wintest::UseProgramFolder();
    wintest::TestSettings settings("[System]\nSnapshotPath=/home/viewer/Pictures/Snapshots\n"
                                   "TempPath=/home/viewer/.cache/ReelpressTemp/\nSnapshotFormat=JPG\nUpdatePeriod=7\n");
    // Constructed only once the settings above are in place, so that the picture is taken with
    // these paths, this format and this period.
    TOptionForm dialog;
    dialog.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(wintest::MatchesReference(wintest::Look(dialog), "options-scale2"));
    wintest::LeaveProgramFolder();
}

TEST(WindowsScale2, TheProcessStripAndTheResetPathNoteMatchTheirReferencesAtScaleTwo)
{
    wintest::UseProgramFolder();
    TProcessForm strip(nullptr, "Loading files, please wait...");
    strip.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
    const QImage look = strip.grab().toImage();
    EXPECT_DOUBLE_EQ(look.devicePixelRatio(), 2.0);
    EXPECT_TRUE(wintest::MatchesReference(look, "process-scale2"));
    // The strip object lives until the test ends, so it is hidden here to be off the screen before
    // the next window is shown.
    strip.hide();

    wintest::TestSettings settings("[System]\nTempPath=/old/temp/\nDVDFolderOutPath=/old/dvd\n");
    TResetPathForm reset;
    // Called before Show(), so the picture is taken with these values. The 257 is repeated in the
    // reference's name: a case with another value needs a picture of its own.
    reset.ResetPathInit(257, 1024, 4.5);
    reset.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&reset));
    EXPECT_TRUE(wintest::MatchesReference(wintest::Look(reset), "reset-path-257-scale2"));
    wintest::LeaveProgramFolder();
}

} // namespace
