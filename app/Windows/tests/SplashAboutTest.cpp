// The splash and About windows as the program opens them: form files, the
// Default skin and the real language file of the program folder, this test
// program's own file version (2.5.1.23, ProgramVersion.cpp), web addresses stored scrambled in
// the settings and opened through the desktop by a real click.
#include "AboutForm.h"
#include "RKButton.h"
#include "RKImage.h"
#include "RKLabel.h"
#include "LiveUpdateCheck.h"
#include "SettingsRoutines.h"
#include "SplashForm.h"
#include "WindowForms.h"
#include "WindowsTestSupport.h"
#include "WhenShown.h"

#include "RealDisplay.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace {

using testsupport::pumpUntil;

const char kCompany[] = "Copyright \u00A9 Norvale. All rights reserved.";
const char kSupport[] = "https://support.reelpress.example/help";
const char kHome[] = "https://www.reelpress.example/";

// Both addresses are scrambled with the same fixed key whatever codeKey is; only the key written
// to the settings changes. An empty codeKey therefore gives settings that hold both addresses but
// no key to read them with.
std::string LinkSettings(const std::string& codeKey)
{
    return "[System]\nCodeKey2=" + codeKey + "\n[HTTP]\nSupportPage=" + ScrambleConfigValue(kSupport, "k3y-42") +
           "\nHomePage=" + ScrambleConfigValue(kHome, "k3y-42") + "\n";
}

class SplashTest : public ::testing::Test {
protected:
    void SetUp() override { wintest::UseProgramFolder(); }
    // Closes the splash first, while the skin and language are still loaded. A test that stopped
    // early may have left it open, and one that closed it already loses nothing by the second
    // call.
    void TearDown() override
    {
        CloseSplash();
        wintest::LeaveProgramFolder();
    }

    // Uses EXPECT because a gtest ASSERT cannot stand in a function that returns a value. The
    // result can be null, so callers check it before they use it.
    TSplashForm* ShowAndWait()
    {
        ShowSplash();
        TSplashForm* splash = SplashForm();
        EXPECT_NE(splash, nullptr);
        if (splash) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(splash));
        }
        return splash;
    }
};

TEST_F(SplashTest, ShowsTheVersionAndCompanyOverTheSkinPicture)
{
    TSplashForm* splash = ShowAndWait();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->size(), QSize(404, 286)) << "no frame: the window is its client area";
    EXPECT_TRUE(splash->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(splash->SkinItem(), SkinEngine().GetItem(u"SplashForm"));
    EXPECT_EQ(splash->VersionLabel()->Caption(), "Version: 2.5.1");
    EXPECT_EQ(splash->CompanyLabel()->Caption(), QString::fromUtf8(kCompany));
    EXPECT_EQ(splash->VersionLabel()->Font().Color(), vcl::clRed);
    EXPECT_TRUE(splash->VersionLabel()->Font().Style() & vcl::fsBold);

    // A second call while the splash is open must keep the same window, which the pointer
    // comparison proves.
    ShowSplash();
    EXPECT_EQ(SplashForm(), splash) << "one splash window at a time";
    EXPECT_TRUE(wintest::MatchesReference(splash->grab().toImage(), "splash"));
}

// Under a real window manager an error at start comes above the splash,
// which stays on top of other windows, and names it as its owner.
TEST_F(SplashTest, AnErrorAtStartShowsAboveTheSplash)
{
    // Stacking needs a window manager, so without a real display the test is handed to
    // runOnRealDisplay and ends here.
    if (!testsupport::onRealDisplay())
        return testsupport::runOnRealDisplay();
    TSplashForm* splash = ShowAndWait();
    ASSERT_NE(splash, nullptr);
    const uint32_t splashWindow = testsupport::x11::windowOf(splash);
    // Stays empty if no box is ever seen, which makes the comparison after ShowStartError fail.
    std::vector<uint32_t> transientFor;
    bool above = false;
    // ShowStartError does not return until its box is closed, so the box has to be examined from a
    // timer that fires while the call is running.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            const uint32_t boxWindow = testsupport::x11::windowOf(box);
            const std::vector<uint32_t> order = testsupport::x11::stacking();
            // A box counts only when it is visible and listed in the stacking order; before that
            // its place above or below the splash says nothing. The next tick, 20 ms later, tries
            // again.
            if (!box || !box->isVisible() || std::find(order.begin(), order.end(), boxWindow) == order.end())
                continue;
            // Owner and order are read before accept, because the box closes with it.
            transientFor = testsupport::x11::property(boxWindow, "WM_TRANSIENT_FOR");
            above = testsupport::x11::stackedAbove(boxWindow, splashWindow);
            box->accept();
        }
    });
    poll.start(20);
    ShowStartError("A library the program needs could not be loaded; please reinstall the program.");
    EXPECT_EQ(transientFor, std::vector<uint32_t>{splashWindow});
    EXPECT_TRUE(above) << "the message is stacked under the splash";
}

TEST_F(SplashTest, CloseSplashFreesTheWindowAndClearsTheReference)
{
    // The QPointer turns null when the window is destroyed, so the check below proves that
    // CloseSplash deletes it before returning and does not merely hide it.
    QPointer<TSplashForm> splash = ShowAndWait();
    CloseSplash();
    EXPECT_EQ(SplashForm(), nullptr);
    EXPECT_TRUE(splash.isNull());
    CloseSplash();  // nothing left to close
}

// Clicks the form and each of its two labels in turn, since a label lies over the picture and
// receives the mouse in its place.
TEST_F(SplashTest, AClickClosesItAndTheLaterCloseSplashDoesNothing)
{
    struct Case {
        const char* where;
        std::function<QWidget*(TSplashForm*)> target;
    };
    const Case cases[] = {
        {"the picture", [](TSplashForm* f) -> QWidget* { return f; }},
        {"the version label", [](TSplashForm* f) -> QWidget* { return f->VersionLabel(); }},
        {"the company label", [](TSplashForm* f) -> QWidget* { return f->CompanyLabel(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        QPointer<TSplashForm> splash = ShowAndWait();
        ASSERT_FALSE(splash.isNull());
        QWidget* target = c.target(splash);
        QPoint at = target->rect().center();
        // The form itself is clicked at (40, 120) and not at the middle of its 404 by 286 pixels,
        // which would be (201, 142).
        if (target == splash.data())
            at = QPoint(40, 120);
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        // Unlike CloseSplash, a click may free the window only after further events, so the test
        // waits for the pointer to clear.
        EXPECT_TRUE(pumpUntil([&] { return splash.isNull(); }));
        EXPECT_EQ(SplashForm(), nullptr);
        CloseSplash();
        EXPECT_EQ(SplashForm(), nullptr);
    }
}

class AboutTest : public ::testing::Test {
protected:
    void SetUp() override { wintest::UseProgramFolder(); }
    void TearDown() override { wintest::LeaveProgramFolder(); }

    // A failed wait ends only this helper, not the test that called it.
    void ShowAbout(TAboutForm& about)
    {
        about.Show();
        about.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&about));
    }
};

TEST_F(AboutTest, ShowsVersionLinksAndCompanyFromFormFileSkinAndSettings)
{
    // Declared before the form, so the settings are in place when the form is built and return to
    // the old ones only after it is destroyed.
    wintest::TestSettings settings(LinkSettings("k3y-42"));
    TAboutForm about;
    ShowAbout(about);
    const RECT client = about.ClientRect();
    EXPECT_EQ(client.right - client.left, 430);
    EXPECT_EQ(client.bottom - client.top, 274);
    EXPECT_EQ(about.Caption(), "About");
    EXPECT_EQ(about.Banner()->SkinPart(), SkinEngine().GetPart(u"AboutBanner", 0));
    ASSERT_NE(about.Banner()->SkinPart(), nullptr);
    EXPECT_EQ(about.Banner()->SkinPart()->GetSize(), QSize(390, 83));
    EXPECT_EQ(about.VersionLabel()->Caption(), "Version: 2.5.1");
    EXPECT_EQ(about.SupportLink()->Caption(), kSupport);
    EXPECT_EQ(about.HomePageLink()->Caption(), kHome);
    EXPECT_EQ(about.CompanyLabel()->Caption(), QString::fromUtf8(kCompany));
    // The Cancel mark ties Esc to this button, which is why closing by Esc gives the same result
    // as clicking it.
    EXPECT_TRUE(about.OkButton()->Cancel());
    EXPECT_TRUE(wintest::MatchesReference(wintest::Look(about), "about"));
}

TEST_F(AboutTest, ShowsCentredOnItsOwnerWindow)
{
    wintest::TestSettings settings(LinkSettings("k3y-42"));
    TSkinForm owner;
    owner.SetBounds(60, 40, 640, 480);
    owner.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    TAboutForm about(&owner);
    EXPECT_EQ(about.OwnerWindow(), &owner);
    ShowAbout(about);
    // The centres must agree exactly. With the owner at (60, 40) and 640 by 480 large, that is
    // around (380, 280).
    EXPECT_EQ(about.frameGeometry().center(), owner.frameGeometry().center());
}

TEST_F(AboutTest, ClickingALinkOpensItsAddressThroughTheDesktop)
{
    wintest::TestSettings settings(LinkSettings("k3y-42"));
    // Must exist before the clicks: it takes over http and https, which would otherwise go to the
    // desktop's browser.
    wintest::UrlRecorder desktop;
    TAboutForm about;
    ShowAbout(about);
    QTest::mouseClick(about.SupportLink(), Qt::LeftButton, {}, QPoint(10, 8));
    QTest::mouseClick(about.HomePageLink(), Qt::LeftButton, {}, QPoint(10, 8));
    // Checks the order as well, support page first, and that the plain address is opened and not
    // the scrambled text from the settings.
    EXPECT_EQ(desktop.urls, QStringList({kSupport, kHome}));
}

// A link without an address is hidden with its heading, the other stays.
TEST_F(AboutTest, WithoutAnAddressALinkAndItsHeadingAreHidden)
{
    struct Case {
        const char* what;
        std::string settings;
        bool support, home;
    };
    // An address can be lacking for two reasons: the first case stores both but no key to read
    // them, the second has the key but no SupportPage entry.
    const Case cases[] = {
        {"no code key", LinkSettings(""), false, false},
        {"only the home page", "[System]\nCodeKey2=k3y-42\n[HTTP]\nHomePage=" + ScrambleConfigValue(kHome, "k3y-42") + "\n",
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wintest::TestSettings settings(c.settings);
        TAboutForm about;
        ShowAbout(about);
        // isVisible is true only for a control inside a shown window, so the form has to be open
        // before this is asked.
        EXPECT_EQ(about.SupportLink()->isVisible(), c.support);
        EXPECT_EQ(FindFormControl<TRKLabel>(&about, "lblSupport")->isVisible(), c.support);
        EXPECT_EQ(about.HomePageLink()->isVisible(), c.home);
        EXPECT_EQ(FindFormControl<TRKLabel>(&about, "lblHomePage")->isVisible(), c.home);
        EXPECT_TRUE(about.VersionLabel()->isVisible());
    }
    wintest::TestSettings settings(LinkSettings(""));
    TAboutForm about;
    ShowAbout(about);
    EXPECT_TRUE(wintest::MatchesReference(wintest::Look(about), "about-without-links"));
}

TEST_F(AboutTest, OkAndEscCloseTheModalWindow)
{
    wintest::TestSettings settings(LinkSettings("k3y-42"));
    struct Case {
        const char* how;
        std::function<void(TAboutForm&)> act;
    };
    // Esc is sent to whatever has the focus, which needs the active window that whenActive waits
    // for.
    const Case cases[] = {
        {"OK clicked", [](TAboutForm& f) { QTest::mouseClick(f.OkButton()->Button(), Qt::LeftButton); }},
        {"OK by Space", [](TAboutForm& f) { QTest::keyClick(f.OkButton()->Button(), Qt::Key_Space); }},
        {"Esc", [](TAboutForm& f) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        TAboutForm about;
        bool acted = false;
        // Arranged before ShowModal, which blocks until the action closes the window.
        testsupport::whenActive(&about, [&] {
            c.act(about);
            acted = true;
        });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        // Ends a window that did not react after ten seconds, with a result that fails the check.
        // Naming the form as context drops the connection when the form is destroyed.
        QObject::connect(&watchdog, &QTimer::timeout, &about, [&] { about.SetModalResult(vcl::mrAbort); });
        watchdog.start(10000);
        // The OK button gives mrCancel too, so all three ways end alike.
        EXPECT_EQ(about.ShowModal(), vcl::mrCancel);
        EXPECT_TRUE(acted);
        EXPECT_FALSE(about.isVisible());
    }
}

} // namespace
