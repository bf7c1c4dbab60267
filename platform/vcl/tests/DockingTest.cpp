// Docking by the mouse: a control with DragKind dkDock dragged onto a dock
// site docks there (where it was dropped, or laid out by the site's dock
// manager); dragged off every site it floats in a window of its own, whose
// caption drags it back; the site and the control hear of each step and may
// refuse. Esc cancels a drag or a dock under way. Once more under a real X
// server, with the window manager's pointer.
#include "Docking.h"
#include "RealDisplay.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QRubberBand>
#include <QTest>

using namespace vcl;

namespace {

std::string Name(QObject* o)
{
    return o ? o->objectName().toStdString() : "none";
}

// A form with two dock sites on its right and a control on its left that docks.
class ControlDocking : public ::testing::Test {
protected:
    void SetUp() override
    {
        form.SetBorderStyle(bsNone);
        form.SetBounds(100, 100, 560, 300);
        site = Make("site", 250, 20, 200, 200);
        site->SetDockSite(true);
        other = Make("other", 470, 20, 80, 200);
        other->SetDockSite(true);
        tool = Make("tool", 10, 20, 80, 40);
        tool->SetCaption("Tool");
        tool->SetDragKind(dkDock);
        tool->SetDragMode(dmAutomatic);
        form.Show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    void TearDown() override
    {
        if (TCustomDockForm* floating = FloatingHost(tool))
            delete floating;
    }

    TPanelControl* Make(const char* name, int x, int y, int w, int h)
    {
        auto* c = new TPanelControl(&form);
        c->setObjectName(name);
        c->SetParent(&form);
        c->SetBounds(x, y, w, h);
        return c;
    }
    // Presses the left button on `by` at `from` (its own coordinates), moves
    // the mouse past the drag distance and on to a screen point, and lets go
    // there.
    static void DragBy(QWidget* by, QPoint from, QPoint toScreen)
    {
        QTest::mousePress(by, Qt::LeftButton, {}, from);
        QTest::mouseMove(by, from + QPoint(12, 0));
        QTest::mouseMove(by, by->mapFromGlobal(toScreen));
        QTest::mouseRelease(by, Qt::LeftButton, {}, by->mapFromGlobal(toScreen));
    }
    static QPoint On(QWidget* w, QPoint p) { return w->mapToGlobal(p); }
    static QRect Bounds(TControl* c) { return QRect(c->Left(), c->Top(), c->Width(), c->Height()); }
    // What the control and the first site hear.
    void Listen()
    {
        tool->OnStartDock = [this](QObject*) { heard.push_back("start"); };
        tool->OnEndDock = [this](QObject*, QObject* target, int x, int y) {
            heard.push_back("end " + Name(target) + " " + std::to_string(x) + "," + std::to_string(y));
        };
        site->OnGetSiteInfo = [this](QObject*, QObject* client, RECT&, POINT, bool&) {
            EXPECT_EQ(client, tool);
            ++siteInfos;
        };
        site->OnDockOver = [this](QObject*, QObject* source, int, int, TDragState state, bool&) {
            EXPECT_EQ(source, tool);
            heard.push_back("over " + std::to_string(state));
        };
        site->OnDockDrop = [this](QObject*, QObject*, int x, int y) {
            heard.push_back("drop " + std::to_string(x) + "," + std::to_string(y));
        };
        site->OnUnDock = [this](QObject*, QObject* client, QObject* target, bool&) {
            EXPECT_EQ(client, tool);
            heard.push_back("undock to " + Name(target));
        };
    }

    TForm form;
    TPanelControl* site = nullptr;
    TPanelControl* other = nullptr;
    TPanelControl* tool = nullptr;
    std::vector<std::string> heard;
    int siteInfos = 0;
};

TEST_F(ControlDocking, AControlDocksWhereItIsDroppedAndFloatsOffEverySite)
{
    Listen();
    // Onto the site: it becomes the site's, where the mouse left it.
    DragBy(tool, QPoint(5, 5), On(site, QPoint(60, 70)));
    EXPECT_EQ(heard, std::vector<std::string>({"start", "over 0", "drop 60,70", "end site 60,70"}));
    EXPECT_GT(siteInfos, 0) << "the site was asked";
    EXPECT_EQ(tool->HostDockSite(), site);
    EXPECT_EQ(tool->Parent(), site);
    EXPECT_EQ(Bounds(tool), QRect(55, 65, 80, 40)) << "held at (5, 5), at its size";
    ASSERT_EQ(site->DockClientCount(), 1);
    EXPECT_EQ(site->DockClients(0), tool);

    // Off every site: it floats in a window of its own where it was let go.
    heard.clear();
    const QPoint away = On(&form, QPoint(60, 200));
    DragBy(tool, QPoint(5, 5), away);
    EXPECT_EQ(heard, std::vector<std::string>({"start", "over 0", "over 1", "undock to none", "end none 0,0"}));
    TCustomDockForm* floating = FloatingHost(tool);
    ASSERT_NE(floating, nullptr);
    EXPECT_TRUE(tool->Floating());
    EXPECT_TRUE(floating->isVisible());
    EXPECT_EQ(floating->Caption(), "Tool");
    EXPECT_EQ(tool->mapToGlobal(QPoint(0, 0)), away - QPoint(5, 5));
    EXPECT_EQ(QSize(tool->Width(), tool->Height()), QSize(80, 40));
    EXPECT_EQ(site->DockClientCount(), 0);
    tool->SetCaption("Tools");
    EXPECT_EQ(floating->Caption(), "Tools") << "the window is named after it";

    // Its window's caption drags it onto the other site; the window goes.
    heard.clear();
    QPointer<TCustomDockForm> window(floating);
    const NonClientMetrics frame = floating->NonClientMargins();
    const QPoint caption(20, frame.top + frame.caption / 2);
    ASSERT_EQ(floating->Perform(WM_NCHITTEST, 0, MAKELPARAM(On(floating, caption).x(), On(floating, caption).y())),
              LRESULT(HTCAPTION));
    DragBy(floating, caption, On(other, QPoint(40, 100)));
    EXPECT_EQ(tool->HostDockSite(), other);
    EXPECT_EQ(tool->Parent(), other);
    EXPECT_EQ(tool->GetAlign(), alNone) << "it filled the window, not the site";
    EXPECT_EQ(heard, std::vector<std::string>({"start", "end other 40,100"}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(ControlDocking, TheDockManagerLaysTheClientsOut)
{
    site->SetUseDockManager(true);
    TPanelControl* second = Make("second", 10, 120, 60, 30);
    second->SetDragKind(dkDock);
    second->SetDragMode(dmAutomatic);

    // The first takes the whole site; the second half the first's zone on the
    // side it was dropped nearest to.
    DragBy(tool, QPoint(5, 5), On(site, QPoint(100, 100)));
    EXPECT_EQ(Bounds(tool), QRect(0, 0, 200, 200));
    DragBy(second, QPoint(5, 5), On(site, QPoint(190, 100)));
    EXPECT_EQ(second->HostDockSite(), site);
    EXPECT_EQ(Bounds(tool), QRect(0, 0, 100, 200));
    EXPECT_EQ(Bounds(second), QRect(100, 0, 100, 200));
    // The zones follow the site's size and padding.
    site->SetBounds(250, 20, 200, 160);
    site->Padding()->SetTop(10);
    EXPECT_EQ(Bounds(second), QRect(100, 10, 100, 150));

    // Dropped near the bottom of the second: the two share its zone.
    DragBy(tool, QPoint(5, 5), On(site, QPoint(150, 155)));
    EXPECT_EQ(Bounds(second), QRect(0, 10, 200, 75));
    EXPECT_EQ(Bounds(tool), QRect(0, 85, 200, 75));
    // Dropped on its own place, by the mouse or by code, nothing moves.
    DragBy(second, QPoint(5, 5), On(site, QPoint(100, 30)));
    EXPECT_EQ(Bounds(second), QRect(0, 10, 200, 75));
    EXPECT_EQ(Bounds(tool), QRect(0, 85, 200, 75));
    ASSERT_TRUE(second->ManualDock(site, second, alBottom));
    EXPECT_EQ(Bounds(second), QRect(0, 10, 200, 75));
    EXPECT_EQ(Bounds(tool), QRect(0, 85, 200, 75));
    EXPECT_EQ(site->DockClientCount(), 2);
    // One that leaves gives its zone back.
    DragBy(second, QPoint(5, 5), On(&form, QPoint(60, 250)));
    EXPECT_TRUE(second->Floating());
    EXPECT_EQ(Bounds(tool), QRect(0, 10, 200, 150));
    delete FloatingHost(second);
}

// A site that says no at any step leaves the control to float; the site it
// is leaving may keep it.
TEST_F(ControlDocking, ASiteMayRefuseTheControl)
{
    struct Case {
        const char* what;
        std::function<void()> refuse;
        bool floats;
    } cases[] = {
        {"not a site for it", [this] {
             site->OnGetSiteInfo = [](QObject*, QObject*, RECT&, POINT, bool& canDock) { canDock = false; };
         }, true},
        {"not where the site says", [this] {
             site->OnGetSiteInfo = [](QObject*, QObject*, RECT& influence, POINT, bool&) {
                 influence.right = influence.left + 20;  // its left edge only
             };
         }, true},
        {"refused over it", [this] {
             site->OnDockOver = [](QObject*, QObject*, int, int, TDragState, bool& accept) { accept = false; };
         }, true},
        {"kept by the site it leaves", [this] {
             other->OnUnDock = [](QObject*, QObject*, QObject*, bool& allow) { allow = false; };
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        other->OnUnDock = nullptr;
        ASSERT_TRUE(tool->ManualDock(other));
        site->OnGetSiteInfo = nullptr;
        site->OnDockOver = nullptr;
        c.refuse();
        DragBy(tool, QPoint(5, 5), On(site, QPoint(100, 100)));
        EXPECT_EQ(tool->Floating(), c.floats);
        EXPECT_EQ(tool->HostDockSite() == other, !c.floats);
        EXPECT_EQ(site->DockClientCount(), 0);
    }
}

// Esc ends the drag under way without a drop: the drag ends on nothing, the
// dock leaves the control where it was.
TEST_F(ControlDocking, EscCancelsADragOrADockUnderWay)
{
    auto* target = Make("target", 120, 20, 100, 100);
    auto* source = Make("source", 10, 200, 40, 40);
    source->SetDragMode(dmAutomatic);
    std::vector<std::string> ends;
    int drops = 0;
    target->OnDragOver = [](QObject*, QObject*, int, int, TDragState, bool& accept) { accept = true; };
    target->OnDragDrop = [&](QObject*, QObject*, int, int) { ++drops; };
    source->OnEndDrag = [&](QObject*, QObject* on, int, int) { ends.push_back("drag " + Name(on)); };
    tool->OnEndDock = [&](QObject*, QObject* on, int, int) { ends.push_back("dock " + Name(on)); };
    tool->ManualDock(other);

    QTest::mousePress(source, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(source, source->mapFromGlobal(On(target, QPoint(10, 10))));
    ASSERT_TRUE(source->Dragging());
    QTest::keyClick(source, Qt::Key_Escape);
    EXPECT_FALSE(source->Dragging());
    EXPECT_FALSE(QApplication::overrideCursor()) << "the drag cursor goes";
    QTest::mouseRelease(source, Qt::LeftButton, {}, source->mapFromGlobal(On(target, QPoint(10, 10))));
    EXPECT_EQ(drops, 0);

    QTest::mousePress(tool, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(tool, tool->mapFromGlobal(On(site, QPoint(50, 50))));
    ASSERT_TRUE(tool->Dragging());
    QTest::keyClick(tool, Qt::Key_Escape);
    EXPECT_FALSE(tool->Dragging());
    QTest::mouseRelease(tool, Qt::LeftButton, {}, tool->mapFromGlobal(On(site, QPoint(50, 50))));
    EXPECT_EQ(tool->HostDockSite(), other) << "left where it was";
    EXPECT_FALSE(tool->Floating());
    EXPECT_EQ(ends, std::vector<std::string>({"drag none", "dock none"}));
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QRubberBand*>(w) && w->isVisible()) << "the dock frame goes";
}

// The same through the X server: its pointer grab, the floating window as
// the window manager has it, and its caption (no move of the window manager's).
TEST_F(ControlDocking, TheRealMouseDocksAControlAndTheCaptionOfItsWindowDragsItBack)
{
    if (!testsupport::onRealDisplay())
        return testsupport::runOnRealDisplay();
    namespace x11 = testsupport::x11;
    ASSERT_TRUE(x11::drag(On(tool, QPoint(5, 5)), On(site, QPoint(60, 70))));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return tool->HostDockSite() == site; }));
    EXPECT_EQ(Bounds(tool), QRect(55, 65, 80, 40));

    const QPoint away = On(&form, QPoint(60, 200));
    ASSERT_TRUE(x11::drag(On(tool, QPoint(5, 5)), away));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return tool->Floating(); }));
    TCustomDockForm* floating = FloatingHost(tool);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(floating));
    EXPECT_TRUE(testsupport::pumpUntil([&] { return tool->mapToGlobal(QPoint(0, 0)) == away - QPoint(5, 5); }))
        << "it floats where it was let go";

    const NonClientMetrics frame = floating->NonClientMargins();
    const QPoint caption = On(floating, QPoint(20, frame.top + frame.caption / 2));
    ASSERT_TRUE(x11::drag(caption, On(other, QPoint(40, 100))));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return tool->HostDockSite() == other; }));
    EXPECT_EQ(tool->Parent(), other);
}

} // namespace
