// What the window system does with the forms, under a real X server with a
// window manager: an owned, modal form stays above its owner when the user
// clicks the owner; the task bar lists or skips a window as asked. Offscreen
// the task-bar hint does not exist and the calls answer failure.
#include "Forms.h"
#include "RealDisplay.h"
#include "Services.h"
#include "TestSupport.h"
#include "WindowHints.h"

#include <QTest>
#include <algorithm>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vcl;
namespace x11 = testsupport::x11;
using testsupport::pumpUntil;

namespace {

void ShowAt(TForm& f, int x, int y, int w, int h)
{
    f.SetBounds(x, y, w, h);
    f.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
}

// The window manager stacks the window (it manages it).
bool Managed(QWidget* w)
{
    const std::vector<uint32_t> order = x11::stacking();
    return std::find(order.begin(), order.end(), x11::windowOf(w)) != order.end();
}

// Everything the window manager was sent before now is done once it has
// answered a request sent now: it handles its events in order.
void SyncWithWindowManager(QWidget* shown)
{
    const uint32_t w = x11::windowOf(shown);
    for (bool on : {true, false}) {
        ASSERT_TRUE(SetTaskbarEntry(shown, !on));
        ASSERT_TRUE(pumpUntil([&] { return x11::hasState(w, "_NET_WM_STATE_SKIP_TASKBAR") == on; }));
    }
}

} // namespace

TEST(WindowSystem, AModalFormStaysAboveItsOwnerWhenTheOwnerIsClicked)
{
    if (!testsupport::onRealDisplay())
        return testsupport::runOnRealDisplay();
    TForm owner, other, dialog;
    ShowAt(owner, 100, 100, 500, 400);
    ShowAt(other, 700, 100, 200, 200);
    dialog.SetOwnerWindow(&owner);
    dialog.SetBounds(250, 250, 200, 150);
    bool checked = false;
    QTimer::singleShot(0, [&] {
        checked = true;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        ASSERT_TRUE(pumpUntil([&] { return Managed(&owner) && Managed(&dialog); }));
        const uint32_t o = x11::windowOf(&owner), d = x11::windowOf(&dialog);
        EXPECT_EQ(x11::property(d, "WM_TRANSIENT_FOR"), std::vector<uint32_t>{o});
        EXPECT_TRUE(x11::hasState(d, "_NET_WM_STATE_MODAL"));
        EXPECT_TRUE(x11::property(x11::windowOf(&other), "WM_TRANSIENT_FOR").empty()) << "not owned";
        ASSERT_TRUE(pumpUntil([&] { return x11::stackedAbove(d, o); }));
        // A click on the owner beside the dialog.
        const QRect shown = dialog.frameGeometry();
        QPoint at = owner.mapToGlobal(QPoint(10, 10));
        ASSERT_FALSE(shown.contains(at));
        ASSERT_TRUE(x11::click(at));
        SyncWithWindowManager(&dialog);
        EXPECT_TRUE(x11::stackedAbove(d, o)) << "the owner came up over its modal form";
        dialog.SetModalResult(mrOk);
    });
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    EXPECT_TRUE(checked);
    // The window manager lets the closed form go before it comes again.
    ASSERT_TRUE(pumpUntil([&] { return !Managed(&dialog); }));
    // Owned but not modal: still above its owner, no longer modal.
    ShowAt(dialog, 250, 250, 200, 150);
    ASSERT_TRUE(pumpUntil([&] { return Managed(&dialog); }));
    EXPECT_EQ(x11::property(x11::windowOf(&dialog), "WM_TRANSIENT_FOR"),
              std::vector<uint32_t>{x11::windowOf(&owner)});
    EXPECT_FALSE(x11::hasState(x11::windowOf(&dialog), "_NET_WM_STATE_MODAL"));
    // Set free, it is a window of its own again.
    dialog.SetVisible(false);
    ASSERT_TRUE(pumpUntil([&] { return !Managed(&dialog); }));
    dialog.SetOwnerWindow(nullptr);
    ShowAt(dialog, 250, 250, 200, 150);
    ASSERT_TRUE(pumpUntil([&] { return Managed(&dialog); }));
    EXPECT_TRUE(x11::property(x11::windowOf(&dialog), "WM_TRANSIENT_FOR").empty());
}

TEST(WindowSystem, TheTaskBarListsOrSkipsAWindowAsAsked)
{
    if (!testsupport::onRealDisplay())
        return testsupport::runOnRealDisplay();
    TForm form;
    form.SetBounds(100, 100, 300, 200);
    // Asked while hidden: the hint is there when the window comes.
    EXPECT_EQ(Services().TaskbarDeleteTab(form.Handle()), S_OK);
    ShowAt(form, 100, 100, 300, 200);
    ASSERT_TRUE(pumpUntil([&] { return Managed(&form); }));
    const uint32_t w = x11::windowOf(&form);
    EXPECT_TRUE(x11::hasState(w, "_NET_WM_STATE_SKIP_TASKBAR"));
    // Asked while shown: the window manager changes the state.
    EXPECT_EQ(Services().TaskbarAddTab(form.Handle()), S_OK);
    EXPECT_TRUE(pumpUntil([&] { return !x11::hasState(w, "_NET_WM_STATE_SKIP_TASKBAR"); }));
    EXPECT_EQ(Services().TaskbarDeleteTab(form.Handle()), S_OK);
    EXPECT_TRUE(pumpUntil([&] { return x11::hasState(w, "_NET_WM_STATE_SKIP_TASKBAR"); }));
    EXPECT_EQ(Services().TaskbarAddTab(nullptr), E_FAIL) << "no window";
}

// A form without a sizing frame keeps its size also against the window
// manager: it offers no maximise and no sizing for it, and a request to
// maximise it (a pager's, its window menu's) leaves it as it is, while the
// form still sizes itself. A sizeable form is maximised on request.
TEST(WindowSystem, TheWindowManagerNeitherMaximisesNorSizesAFormWithoutASizingFrame)
{
    if (!testsupport::onRealDisplay())
        return testsupport::runOnRealDisplay();
    TForm fixed, sizeable;
    fixed.SetBorderStyle(bsSingle);
    ShowAt(fixed, 100, 100, 300, 200);
    ShowAt(sizeable, 500, 100, 300, 200);
    ASSERT_TRUE(pumpUntil([&] { return Managed(&fixed) && Managed(&sizeable); }));
    const uint32_t f = x11::windowOf(&fixed), s = x11::windowOf(&sizeable);
    auto allows = [](uint32_t w, const char* action) {
        const std::vector<uint32_t> actions = x11::property(w, "_NET_WM_ALLOWED_ACTIONS");
        return std::find(actions.begin(), actions.end(), x11::atom(action)) != actions.end();
    };
    ASSERT_TRUE(pumpUntil([&] { return allows(s, "_NET_WM_ACTION_MAXIMIZE_HORZ"); }));
    for (const char* action : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"})
        EXPECT_FALSE(allows(f, action)) << action;
    EXPECT_TRUE(allows(f, "_NET_WM_ACTION_MOVE"));
    ASSERT_TRUE(x11::askMaximise(f));
    ASSERT_TRUE(x11::askMaximise(s));
    ASSERT_TRUE(pumpUntil([&] { return x11::hasState(s, "_NET_WM_STATE_MAXIMIZED_VERT"); }));
    SyncWithWindowManager(&fixed);
    EXPECT_FALSE(x11::hasState(f, "_NET_WM_STATE_MAXIMIZED_VERT"));
    EXPECT_EQ(x11::size(f), QSize(300, 200));
    EXPECT_EQ(fixed.size(), QSize(300, 200));
    // The form sizes itself, and keeps that size.
    fixed.SetBounds(100, 100, 360, 240);
    EXPECT_TRUE(pumpUntil([&] { return x11::size(f) == QSize(360, 240); })) << "the window stayed "
        << x11::size(f).width() << " x " << x11::size(f).height();
    ASSERT_TRUE(x11::askMaximise(f));
    SyncWithWindowManager(&fixed);
    EXPECT_EQ(x11::size(f), QSize(360, 240));
    EXPECT_FALSE(allows(f, "_NET_WM_ACTION_MAXIMIZE_HORZ"));
}

TEST(WindowSystem, WithoutTheHintsTheTaskBarCallsFailAndTheScreenIsNotRead)
{
    TForm form;
    ShowAt(form, 100, 100, 300, 200);
    EXPECT_FALSE(HasWindowManagerHints());
    EXPECT_EQ(Services().TaskbarAddTab(form.Handle()), E_FAIL);
    EXPECT_EQ(Services().TaskbarDeleteTab(form.Handle()), E_FAIL);
    EXPECT_FALSE(CanReadScreen());
    EXPECT_TRUE(ReadScreen(QRect(100, 100, 50, 50)).isNull()) << "offscreen the screen is only our own windows";
}
