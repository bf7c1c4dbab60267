// The main window by keyboard alone: the tab chain of every page, Enter on
// focused buttons, the titleset tree's keys, the menus by Alt and their
// letters, a menu title that is no longer lit once its dialog is gone, and
// the focus back where it was after a menu's dialog.
#include "MainTestKeys.h"
#include "MainTestSupport.h"

#include "FocusRound.h"
#include "WhenShown.h"

#include "AboutForm.h"
#include "MessageBoxes.h"
#include "PhotoView.h"
#include "RKButton.h"
#include "RKButtonEdit.h"
#include "RKCheckBox.h"
#include "RKLabel.h"
#include "RKToolBar.h"
#include "RKTreeView.h"

#include <QDir>
#include <QMenu>
#include <QTreeWidget>
#include <QTimer>

#include <algorithm>

namespace {

using maintest::FocusedControlName;
using maintest::Press;
using maintest::PressTab;
using maintest::TabTo;

class KeyboardTest : public maintest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    testsupport::TempDir dir;
    // The controls Tab visits from the first page button round to it again.
    QStringList TabRound(bool back)
    {
        form->btnEdit->setFocus();
        QStringList round;
        for (int i = 0; i < 80; ++i) {
            round << FocusedControlName();
            PressTab(back);
            if (FocusedControlName() == "btnEdit")
                break;
        }
        return round;
    }
};

TEST_F(KeyboardTest, TabVisitsEveryControlOfTheEditPageInReadingOrder)
{
    const QStringList expected = {
        "btnEdit", "btnEffect", "btnMenu", "btnPreview", "btnBurn",
        // the source list's row and buttons
        "cbExplorer", "btnLoadFile", "btnAddSShow", "btnAddall", "btnRmvVidFile", "btnClearall", "btnFileInfo",
        // the player (stop, snapshot and full screen wait for a clip)
        "btnPlayer", "btnOpen", "VCTrack",
        // the storyboard: its buttons, the titleset tree, the timeline
        "btnAddSlide", "btnPreSlide", "btnClearSlide", "btnRemoveSlide", "btnPreviewslide", "tvStoryBoard",
        "StoryBoardReelpress",
        // the bottom row
        "cbDVDType", "cbVideoquality"};
    EXPECT_EQ(TabRound(false), expected);
    QStringList back = expected;
    std::reverse(back.begin() + 1, back.end());
    EXPECT_EQ(TabRound(true), back) << "Shift+Tab goes the same way back";
}

// Every stop of Tab on the edit, effect and Burn pages shows where the focus
// is: its look with the focus differs from its look once the focus moved on.
TEST_F(KeyboardTest, EveryTabStopOfThePagesShowsTheFocus)
{
    const auto round = [&] {
        return testsupport::TabRound(form.get(), [] { PressTab(); });
    };
    form->btnEdit->setFocus();
    auto stops = round();
    EXPECT_GT(stops.size(), 20u) << testsupport::StopNames(stops);
    EXPECT_EQ(testsupport::StopsThatHideTheFocus(stops), "") << "the edit page";
    form->acEffectExecute();
    form->btnEdit->setFocus();
    stops = round();
    EXPECT_EQ(testsupport::StopsThatHideTheFocus(stops), "") << "the effect page: " << testsupport::StopNames(stops);
    form->ShowPage(mpOutput, true);
    for (TRKRadioButton* kind : {form->rbISO, form->rbDVDFolder, form->rbDVD}) {
        QTest::mouseClick(kind->Button(), Qt::LeftButton);
        form->btnEdit->setFocus();
        stops = round();
        EXPECT_EQ(testsupport::StopsThatHideTheFocus(stops), "")
            << "the Burn page: " << testsupport::StopNames(stops);
    }
}

// The stops whose focus showed little or nothing show it plainly.
TEST_F(KeyboardTest, TheFocusShowsOnTheFieldsAndTheTemplateList)
{
    const QImage looks = maintest::FocusLooks(*form);
    ASSERT_FALSE(looks.isNull());
    EXPECT_TRUE(maintest::MatchesReference(looks, "focus-looks"));
}

// The Burn page's folder and image fields cannot be typed in: their buttons
// are the next stops of Tab, where Space or Enter opens the dialog that
// changes them (Alt+Down in the field too), and while the keys are on a
// field the line under it says how to change it.
void BurnPageFieldsBySpaceEnterAndAltDown(TMainForm& form, const testsupport::TempDir& dir)
{
    const QString folder = QString::fromStdString((dir / "Discs").string());
    QDir().mkpath(folder);
    QStringList asked;
    form.ChooseSaveFile = [&](const QString&, const QString&, const QString&) {
        asked << "image";
        return folder + "/walk.iso";
    };
    form.ChooseFolder = [&](const QString&, const QString&) {
        asked << "folder";
        return folder;
    };
    form.ShowPage(mpOutput, true);
    const struct {
        TRKRadioButton* kind;
        TRKButtonEdit* field;
        const char* keys;
        Qt::Key press;
        const char* asked;
        QString chosen;
        const char* next;
    } fields[] = {
        {form.rbISO, form.edtISOFileName, "lblISOFileKeys", Qt::Key_Space, "image", folder + "/walk.iso", "btnISOOutDir"},
        {form.rbDVDFolder, form.beDVDOutDir, "lblDVDOutDirKeys", Qt::Key_Return, "folder", folder, "btnDVDOutDir"},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.asked);
        QTest::mouseClick(f.kind->Button(), Qt::LeftButton);
        auto* keys = form.Control<TRKLabel>(f.keys);
        ASSERT_NE(keys, nullptr);
        EXPECT_FALSE(keys->isVisible());
        ASSERT_TRUE(TabTo(f.field->objectName()));
        EXPECT_TRUE(keys->isVisible()) << "the field says how to change it";
        EXPECT_TRUE(keys->Caption().contains(QStringLiteral("Alt+Down")));
        PressTab();
        EXPECT_TRUE(f.field->ButtonStop()->hasFocus()) << "its button is the next stop";
        EXPECT_TRUE(keys->isVisible());
        asked.clear();
        f.field->SetText(QString());
        Press(f.press);
        EXPECT_EQ(asked, QStringList{f.asked});
        EXPECT_EQ(f.field->Text(), f.chosen);
        EXPECT_TRUE(f.field->ButtonStop()->hasFocus()) << "the focus comes back to the button";
        PressTab(true);
        ASSERT_EQ(FocusedControlName(), f.field->objectName());
        Press(Qt::Key_Down, Qt::AltModifier);
        EXPECT_EQ(asked.size(), 2) << "Alt+Down in the field asks too";
        PressTab();
        PressTab();
        EXPECT_EQ(FocusedControlName(), f.next);
        EXPECT_FALSE(keys->isVisible());
    }
}

TEST_F(KeyboardTest, TheBurnPagesFieldsAreChangedByTheirButtonsStops)
{
    BurnPageFieldsBySpaceEnterAndAltDown(*form, dir);
}

TEST_F(KeyboardTest, TheBurnPagesFieldsAreChangedByTheirButtonsStopsOnARealDisplay)
{
    if (!testsupport::onRealDisplay())
        return testsupport::runOnRealDisplay();
    BurnPageFieldsBySpaceEnterAndAltDown(*form, dir);
}

// Enter presses the focused button, plain or skinned, as Space does; in a
// text field it still does nothing (the window's own rule).
TEST_F(KeyboardTest, EnterPressesTheFocusedButton)
{
    ASSERT_TRUE(TabTo("btnEffect"));
    Press(Qt::Key_Return);
    EXPECT_TRUE(form->PVEffect->isVisible()) << "the transitions by Enter";
    ASSERT_TRUE(TabTo("btnEdit"));
    Press(Qt::Key_Enter);
    EXPECT_FALSE(form->PVEffect->isVisible()) << "the videos again by the keypad's Enter";

    ASSERT_TRUE(TabTo("btnAddSlide"));
    Press(Qt::Key_Return);
    EXPECT_EQ(form->TitlesetCount(), 2);
    Press(Qt::Key_Space);
    EXPECT_EQ(form->TitlesetCount(), 3);
}

// The titleset tree: the arrows choose a titleset as a click does, Insert
// adds one and Delete removes the chosen one after the question; the menu
// key opens the tree's pop-up menu.
TEST_F(KeyboardTest, TheTitlesetTreeAddsChoosesAndRemovesTitlesets)
{
    int asked = 0;
    form->AskRemoveTitleset = [&] {
        ++asked;
        return IDYES;
    };
    ASSERT_TRUE(TabTo("tvStoryBoard"));
    Press(Qt::Key_Insert);
    Press(Qt::Key_Insert);
    EXPECT_EQ(form->TitlesetCount(), 3);
    EXPECT_EQ(form->CurrentTitleset, 2);
    ASSERT_EQ(FocusedControlName(), "tvStoryBoard");
    Press(Qt::Key_Up);
    // The titleset's panel follows once the tree's change has been handled.
    const auto name = [&] { return form->Control<vcl::TControl>("lblSlidename")->property("Caption").toString(); };
    EXPECT_TRUE(testsupport::pumpUntil([&] { return form->CurrentTitleset == 1 && name() == "Titleset2"; }))
        << form->CurrentTitleset << " " << name().toStdString();
    EXPECT_TRUE(form->Control<vcl::TControl>("pnlSlideEditInfo")->isVisible()) << "as a click on it";
    Press(Qt::Key_Delete);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(form->TitlesetCount(), 2);

    QMenu* popup = form->PopupMenu("pmTvStb");
    ASSERT_NE(popup, nullptr);
    Press(Qt::Key_Menu);
    EXPECT_TRUE(popup->isVisible());
    QTest::keyClick(popup, Qt::Key_Escape);
    EXPECT_FALSE(popup->isVisible());
}

// The chosen titleset is drawn in the storyboard's colour (91, 86, 119)
// with black text; with the focus on the tree, a black and white frame
// marks it, also once Ctrl+Space has cleared the choice.
TEST_F(KeyboardTest, TheTitlesetTreeShowsItsChoiceAndItsFocus)
{
    const QImage looks = maintest::TitlesetTreeLooks(*form);
    ASSERT_FALSE(looks.isNull());
    QTreeWidget* tree = form->tvStoryBoard->Tree();
    const QRect item = tree->visualItemRect(tree->topLevelItem(0)->child(1))
                           .translated(tree->viewport()->mapTo(form->tvStoryBoard, QPoint()));
    const int width = form->tvStoryBoard->width();
    const QColor chosen(91, 86, 119);
    const struct {
        const char* state;
        bool chosenColour, frame;
    } panels[] = {{"chosen", true, false}, {"chosen and focused", true, true}, {"focused", false, true}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(panels[i].state);
        const QRect at = item.translated(i * width, 0);
        EXPECT_EQ(looks.pixelColor(at.right() - 3, at.center().y()) == chosen, panels[i].chosenColour);
        int dark = 0;
        for (int x = at.left() + 1; x < at.right() - 1; ++x)
            dark += looks.pixelColor(x, at.top()).lightness() < 30;
        EXPECT_EQ(dark > at.width() / 4, panels[i].frame);
    }
    int text = 0;
    for (int x = item.left(); x < item.right(); ++x)
        text += looks.pixelColor(x, item.center().y()).lightness() < 30;
    EXPECT_GT(text, 0) << "black text on the chosen titleset";
    EXPECT_TRUE(maintest::MatchesReference(looks, "titleset-tree"));
}

// Alt and a menu's underlined letter open it under its title; the item's
// letter then runs it.
TEST_F(KeyboardTest, AltAndALetterOpenTheMenusAndLettersChooseTheirItems)
{
    const struct {
        Qt::Key letter;
        const char* menu;
    } menus[] = {{Qt::Key_F, "miFile"}, {Qt::Key_O, "miOptions"}, {Qt::Key_H, "miHelp"}};
    for (const auto& m : menus) {
        SCOPED_TRACE(m.menu);
        QMenu* menu = form->PopupMenu(m.menu);
        Press(m.letter, Qt::AltModifier);
        ASSERT_TRUE(menu->isVisible());
        EXPECT_TRUE(menu->title().contains('&')) << "its letter is underlined";
        QTest::keyClick(menu, Qt::Key_Escape);
        EXPECT_FALSE(menu->isVisible());
    }

    // Alt+H, then A: the About window; Esc closes it once it is up, however
    // late that is.
    bool aboutShown = false;
    testsupport::whenReady([] { return qobject_cast<TAboutForm*>(QApplication::activeWindow()) != nullptr; },
                           [&] {
                               aboutShown = true;
                               QTest::keyClick(QApplication::activeWindow(), Qt::Key_Escape);
                           });
    Press(Qt::Key_H, Qt::AltModifier);
    QTest::keyClick(form->PopupMenu("miHelp"), Qt::Key_A);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return aboutShown; }));
    EXPECT_TRUE(QTest::qWaitForWindowActive(form.get())) << "the window is active again";
}

// Chosen with the mouse, a menu item's dialog takes the pointer away from
// the bar: once it is closed the bar's title is no longer lit.
TEST_F(KeyboardTest, AMenuTitleIsNotLitAfterItsDialogCloses)
{
    TRKToolBar* bar = form->tbMenu;
    const QPoint help = bar->ButtonRect(2).center();
    QTest::mouseMove(bar, help);
    ASSERT_EQ(bar->HotButton(), 2);
    QTest::mouseClick(bar, Qt::LeftButton, {}, help);
    QMenu* menu = form->PopupMenu("miHelp");
    ASSERT_TRUE(menu->isVisible());
    bool aboutClosed = false;
    testsupport::whenReady([] { return qobject_cast<TAboutForm*>(QApplication::activeWindow()) != nullptr; },
                           [&] {
                               QTest::keyClick(QApplication::activeWindow(), Qt::Key_Escape);
                               aboutClosed = true;
                           });
    QAction* aboutItem = form->MenuItem("miAbout");
    QTest::mouseMove(menu, menu->actionGeometry(aboutItem).center());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(aboutItem).center());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return aboutClosed && !testsupport::shownWindow<TAboutForm>(); }));
    EXPECT_TRUE(testsupport::pumpUntil([&] { return bar->HotButton() == -1 && bar->DownButton() == -1; }))
        << "hot " << bar->HotButton() << ", down " << bar->DownButton();
    EXPECT_TRUE(maintest::MatchesReference(bar->grab().toImage(), "menu-bar"));
}

// On the effect page, the focus in the list's kind box: a dialog chosen from
// the menus by keys gives the focus back to the box once it is closed, not
// to the first page button (whose ring would stand for a page not shown).
TEST_F(KeyboardTest, AMenuDialogGivesTheFocusBackToTheControlThatHadIt)
{
    form->acEffectExecute();
    form->findChild<QWidget*>("cbExplorer")->setFocus();
    ASSERT_EQ(FocusedControlName().toStdString(), "cbExplorer");
    // Esc on the dialog once it is the active window.
    bool shown = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget* active = QApplication::activeWindow();
        if (shown || !active || active == form.get() || qobject_cast<QMenu*>(active))
            return;
        shown = true;
        QTest::keyClick(active, Qt::Key_Escape);
    });
    closer.start(50);
    Press(Qt::Key_O, Qt::AltModifier);
    QMenu* menu = form->PopupMenu("miOptions");
    ASSERT_TRUE(menu->isVisible());
    QTest::keyClick(menu, Qt::Key_P);
    ASSERT_TRUE(shown) << "Options > Preferences opened its dialog";
    // Offscreen no window manager hands the keys back to the main window.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_EQ(FocusedControlName().toStdString(), "cbExplorer");
    EXPECT_FALSE(form->btnEdit->hasFocus());
}

} // namespace
