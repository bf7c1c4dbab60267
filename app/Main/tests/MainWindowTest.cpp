// The main window in the test process: its fresh start, its texts, its
// picture, the page buttons, the keyboard and the close decision.
#include "CloseAllowed.h"
#include "MainTestSupport.h"
#include "PhotoView.h"
#include "RKButton.h"
#include "RKComboBox.h"
#include "RKEdit.h"
#include "RKLabel.h"
#include "RKPanel.h"
#include "RKToolBar.h"
#include "RKTreeView.h"
#include "Process.h"

#include <QAccessible>
#include <QTimer>
#include <QWindow>

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using maintest::MainWindowTest;

// The test triggers nothing itself: whatever it expects is the state the fixture's set-up has
// left, so a change in the start-up order shows up here first.
TEST_F(MainWindowTest, FreshStartShowsTheEditPageWithLeadAndStartPanelsAndTheFirstTitleset)
{
    EXPECT_EQ(form->CurrentPage, mpEdit);
    // Qt's isVisible is true only when the widget and all its parents are shown, so this also
    // requires the form itself to be on screen.
    EXPECT_TRUE(form->pnlEditView->isVisible());
    for (TRKPanel* page : {form->pnlMenuView, form->pnlPreview, form->pnlBurnerView})
        EXPECT_FALSE(page->isVisible()) << page->Name().toStdString();
    EXPECT_TRUE(form->pnlLeadInfo->isVisible());
    // The information panels share the edit page and take turns: with the lead panel shown, these
    // four have to be hidden.
    for (TRKPanel* p : {form->pnlClipEditInfo, form->pnlEffectInfo, form->pnlSlideEditInfo, form->pnlVideoInfo})
        EXPECT_FALSE(p->isVisible()) << p->Name().toStdString();
    EXPECT_TRUE(form->pnlStart->isVisible());
    EXPECT_FALSE(form->pvReelpress->isVisible()) << form->pvReelpress->Visible();
    EXPECT_FALSE(form->PVEffect->isVisible());

    QTreeWidget* tree = form->tvStoryBoard->Tree();
    // This count and the child count below are asserted rather than expected because the item
    // pointers fetched next would be null in an empty tree.
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), "DVD-Video");
    ASSERT_EQ(root->childCount(), 1);
    EXPECT_EQ(root->child(0)->text(0), "Titleset1");
    EXPECT_TRUE(root->isExpanded());
    // Compares item pointers, not texts: the titleset itself is the current item, not the disc
    // root above it.
    EXPECT_EQ(tree->currentItem(), root->child(0));
    EXPECT_EQ(form->TitlesetCount(), 1);

    // The start-up continuation ended: close button back, re-fit running.
    EXPECT_TRUE(form->CloseButtonEnabled());
    // The size is compared to the pixel, so a layout change that alters the start-up size has to
    // change these numbers too.
    EXPECT_EQ(form->size(), QSize(967, 696));
}

TEST_F(MainWindowTest, LanguageTextsAreApplied)
{
    EXPECT_EQ(form->windowTitle(), "Norvale Reelpress Studio");
    EXPECT_EQ(form->SavedCaption, "Norvale Reelpress Studio");
    EXPECT_EQ(form->cbVideoquality->ItemIndex(), 0);
    // The first item, with the minutes a DVD-R 4.5G holds at its rate.
    EXPECT_EQ(form->cbVideoquality->ComboText(),
              maintest::English(u"GB_Videoquality_Highest").replace(QStringLiteral("%d"), QStringLiteral("122")));
    EXPECT_EQ(form->cbVideoquality->Items().Count(), 3);
    EXPECT_EQ(form->cbExplorer->ItemIndex(), 0);
    EXPECT_EQ(form->cbExplorer->ComboText(), maintest::English(u"Gb_Collections_Caption"));
    // Most expected texts are looked up by key, so a reworded text needs no change here. The
    // window title, the disc type and the volume label are written out and do need one.
    EXPECT_EQ(form->btnBurn->Text(), maintest::English(u"BTN_Burner_Caption"));
    EXPECT_EQ(C<TRKButton>("btnStart")->Text(), maintest::English(u"BTN_Start_Caption"));
    EXPECT_EQ(form->MenuItem("miAbout")->text(), maintest::English(u"ChildHelp_About"));
    EXPECT_EQ(form->MenuItem("NEditClip")->text(), maintest::English(u"BTN_Edit_Caption"));
    EXPECT_EQ(C<vcl::TControl>("btnStop")->Hint(), maintest::English(u"BTN_Stop_Hint"));
    // The tool bar's menus, padded to seven characters.
    EXPECT_EQ(form->tbMenu->ButtonCount(), 3);
    // Trimming takes off the padding so that the bare word can be compared. The next check
    // measures the untrimmed caption, where seven is a minimum and a longer word is allowed.
    EXPECT_EQ(form->tbMenu->ButtonCaption(0).trimmed(), maintest::English(u"MainMu_Files"));
    EXPECT_GE(form->tbMenu->ButtonCaption(0).size(), 7);
    EXPECT_EQ(C<TRKComboBox>("cbDVDType")->ComboText(), "DVD-R 4.5G");
    EXPECT_EQ(C<TRKEdit>("edtLV")->Text(), "My DVD");
}

// What a screen reader says of the buttons that show only a picture (the
// player's, the storyboard's and the menu pages' rows): their hints, read
// from the button that takes the focus; a button with words says its words,
// its hint then being its description.
TEST_F(MainWindowTest, ButtonsShowingOnlyAPictureAreNamedByTheirHints)
{
    // Each row pairs a control's name with the accessible name expected of it. The last row,
    // btnStart, is the button with words, so its name is its text and not a hint.
    const struct {
        const char* button;
        const char* name;
    } buttons[] = {
        {"btnPlayer", "Play"},
        {"btnPause", "Pause"},
        {"btnStop", "Stop"},
        {"btnCapture", "Take a snapshot"},
        {"btnOpen", "Open the snapshot folder"},
        {"btnFullScreen", "Full screen"},
        {"btnAddSlide", "Add a titleset"},
        {"btnDelSlide", "Remove the titleset"},
        {"btnPreSlide", "Play the titleset"},
        {"btnClearSlide", "Remove All Clips"},
        {"btnRemoveSlide", "Remove Clip"},
        {"btnSlideLine", "Timeline view"},
        {"btnPrevMenuPage", "Previous menu page"},
        {"btnNextMenuPage", "Next menu page"},
        {"btnMenuPlay", "Play"},
        {"btnMenuPause", "Pause"},
        {"btnMenuStop", "Stop"},
        {"btnBack", "Back to the menu"},
        {"btnPrev", "Previous menu page"},
        {"btnNext", "Next menu page"},
        {"btnStart", "Start"},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.button);
        auto* control = C<vcl::TControl>(b.button);
        ASSERT_NE(control, nullptr);
        // A control may hand its focus to an inner widget. A screen reader follows the focus, so
        // the inner widget is the one asked, and the control itself only when it has no proxy.
        QWidget* focused = control->focusProxy() ? control->focusProxy() : control;
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(focused);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->text(QAccessible::Name).toStdString(), b.name);
        EXPECT_EQ(reader->role(), QAccessible::Button);
    }
    auto* start = C<vcl::TControl>("btnStart");
    // The loop has already found btnStart named by its words. A hint given now, at run time, must
    // come out as the description, which shows that the description follows later changes of the
    // hint.
    start->SetHint(QStringLiteral("Make the DVD"));
    QWidget* focused = start->focusProxy() ? start->focusProxy() : start;
    EXPECT_EQ(QAccessible::queryAccessibleInterface(focused)->text(QAccessible::Description), "Make the DVD");
}

TEST_F(MainWindowTest, LooksFinishedInTheDefaultSkin)
{
    // Has the frame drawn as that of an active window, so the picture does not depend on whether
    // the desktop gave this window the focus.
    form->Perform(WM_NCACTIVATE, TRUE, 0);
    EXPECT_TRUE(maintest::MatchesReference(form->grab().toImage(), "main-window"));
}

// First goes to the effect page and back by real clicks, then through the other pages by number.
// The page panels, the explorer combo and the skins of the buttons must all agree after each step.
TEST_F(MainWindowTest, PageButtonsSwitchPagesAndHighlightTheCurrentOne)
{
    // The effect page lives on the edit page's panel.
    QTest::mouseClick(form->btnEffect, Qt::LeftButton);
    EXPECT_TRUE(form->pnlEditView->isVisible());
    EXPECT_TRUE(form->PVEffect->isVisible());
    EXPECT_FALSE(form->pvReelpress->isVisible());
    EXPECT_FALSE(form->pnlStart->isVisible());
    EXPECT_TRUE(form->pnlEffectInfo->isVisible());
    // The explorer combo follows the page: item 1 for the effect page, and item 0 again once the
    // edit page is back.
    EXPECT_EQ(form->cbExplorer->ItemIndex(), 1);
    // A button's state is read from its skin name: "MainForm(14)" is the current page's button and
    // "MainForm(10)" any other.
    EXPECT_EQ(form->btnEffect->SkinName(), "MainForm(14)");
    EXPECT_EQ(form->btnEdit->SkinName(), "MainForm(10)");

    QTest::mouseClick(form->btnEdit, Qt::LeftButton);
    EXPECT_EQ(form->CurrentPage, mpEdit);
    EXPECT_TRUE(form->pnlStart->isVisible());
    EXPECT_TRUE(form->pnlLeadInfo->isVisible());
    EXPECT_EQ(form->cbExplorer->ItemIndex(), 0);
    EXPECT_EQ(form->btnEdit->SkinName(), "MainForm(14)");
    EXPECT_EQ(form->btnEffect->SkinName(), "MainForm(10)");

    // The other pages by number: one page panel each, its button lit.
    const struct {
        int page;
        TRKPanel* panel;
        TRKButton* button;
    } pages[] = {{mpMenu, form->pnlMenuView, form->btnMenu},
                 {mpOutput, form->pnlBurnerView, form->btnBurn},
                 {mpPreview, form->pnlPreview, form->btnPreview}};
    for (const auto& p : pages) {
        // Called directly because a click on these buttons is refused while the titleset is empty,
        // as the next test shows, and this test adds no clips.
        form->ShowPage(p.page, true);
        EXPECT_EQ(form->CurrentPage, p.page);
        // Exactly one panel may be visible. For mpMenu the comparison gives true for pnlMenuView
        // and false for the other three, so a panel left over from the previous round fails too.
        for (TRKPanel* panel : {form->pnlEditView, form->pnlMenuView, form->pnlPreview, form->pnlBurnerView})
            EXPECT_EQ(panel->isVisible(), panel == p.panel) << p.page << " " << panel->Name().toStdString();
        // The same rule for the buttons. btnEffect is in the list although it has no panel of its
        // own, so it must be unlit on all three pages.
        for (TRKButton* b : {form->btnEdit, form->btnEffect, form->btnMenu, form->btnPreview, form->btnBurn})
            EXPECT_EQ(b->SkinName(), b == p.button ? "MainForm(14)" : "MainForm(10)") << b->Name().toStdString();
    }
}

TEST_F(MainWindowTest, AnEmptyTitlesetKeepsTheMenuPreviewAndOutputPagesClosed)
{
    for (TRKButton* b : {form->btnMenu, form->btnPreview, form->btnBurn}) {
        // Emptied for each button, so that the count of one below means this click gave exactly
        // one message and not that an earlier one is still there.
        messages.clear();
        QTest::mouseClick(b, Qt::LeftButton);
        ASSERT_EQ(messages.size(), 1) << b->Name().toStdString();
        EXPECT_TRUE(messages[0].contains("1 titleset")) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains("Titleset1")) << messages[0].toStdString();
        // A percent sign left in the text would mean that a placeholder was not filled in with the
        // count or the titleset's name.
        EXPECT_FALSE(messages[0].contains("%")) << messages[0].toStdString();
        // The refusal must leave everything as it was: page number, panel and lit button all still
        // belong to the edit page.
        EXPECT_EQ(form->CurrentPage, mpEdit);
        EXPECT_TRUE(form->pnlEditView->isVisible());
        EXPECT_EQ(form->btnEdit->SkinName(), "MainForm(14)");
    }
}

TEST_F(MainWindowTest, EnterInAnEditDoesNothingButADialogsDefaultButtonStillWorks)
{
    // The volume label field is on the output page, and a widget on a hidden page cannot take the
    // focus. ShowPage gets there despite the empty titleset.
    form->ShowPage(mpOutput, true);
    auto* edit = C<TRKEdit>("edtLV");
    QWidget* line = edit->focusProxy() ? edit->focusProxy() : edit;
    line->setFocus();
    int enters = 0;
    // Watches the field itself. Qt runs application-wide filters before those of a single object,
    // so a count of zero means the key was taken before it reached the field, not merely that the
    // field ignored it.
    struct Counter : QObject {
        int* n;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Return)
                ++*n;
            // False passes the event on, so counting does not change how the field would react.
            return false;
        }
    } counter;
    counter.n = &enters;
    line->installEventFilter(&counter);
    QTest::keyClick(line, Qt::Key_Return);
    QTest::keyClick(line, Qt::Key_Enter);
    EXPECT_EQ(enters, 0);
    EXPECT_EQ(edit->Text(), "My DVD");
    EXPECT_TRUE(form->isVisible());

    // Another window's Enter reaches it: its default button answers.
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* field = new QLineEdit(&dialog);
    auto* ok = new QPushButton("OK", &dialog);
    ok->setDefault(true);
    layout->addWidget(field);
    layout->addWidget(ok);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    field->setFocus();
    // A line edit does not keep Return to itself, so it travels up to the dialog, which clicks its
    // default button, and that accepts. If the main window's rule swallowed the key here too, the
    // result would stay at its initial Rejected.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// After the close the form object still exists and can be asked: it is hidden, marked as closing
// and finished, and its media tasks are gone.
TEST_F(MainWindowTest, ClosingWithAnEmptyStoryboardNeverAsks)
{
    form->Close();
    EXPECT_EQ(saveQuestions, 0);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->Closing);
    EXPECT_TRUE(form->Finished());
    EXPECT_EQ(form->MediaTasks(), nullptr);
}

TEST_F(MainWindowTest, CloseIsRefusedWhileADialogHoldsItOrTheCloseButtonIsOff)
{
    {
        // The hold lasts as long as this object. The inner block ends it before the second half,
        // so the refusal there can only come from the disabled close button.
        TCloseHold hold;
        form->Close();
        EXPECT_TRUE(form->isVisible());
        EXPECT_FALSE(form->Finished());
    }
    // As during the start-up continuation and the close question.
    form->SetCloseButtonEnabled(false);
    form->Close();
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->Finished());
    form->SetCloseButtonEnabled(true);

    // The same call as the two refused ones now succeeds, which shows that a refusal leaves
    // nothing behind that blocks a later close.
    form->Close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->Finished());
}

TEST(ProjectFileName, TheExtensionIsMatchedExactly)
{
    // Only the very end of the name counts, in lower case: "x.rlp.mpg" and "Holiday.rlpx" fail, a
    // folder called "my.rlp" does not make its files projects, and "Holiday.RLP" is refused. An
    // empty name is simply no project.
    const struct {
        const char16_t* name;
        bool project;
    } cases[] = {
        {u"/home/u/Holiday.rlp", true},      {u"Holiday.rlp", true},
        {u"/home/u/Holiday.rlp.bak", false}, {u"/home/u/Holiday.rlpx", false},
        {u"/home/u/my.rlp/clip.mpg", false}, {u"/home/u/clip.mpg", false},
        {u"/home/u/Holiday", false},         {u"", false},
        {u"/home/u/Holiday.RLP", false},     {u"/home/u/x.rlp.mpg", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsProjectFileName(c.name), c.project) << win::ToUtf8(c.name);
}

TEST(ProjectFileName, TheProductDecidesWhatOpensAsAProject)
{
    // The answer depends on the pair: "/p/a.rlp" opens under the first two names but not under the
    // later ones, "/p/a.qd" the other way round, and an empty product name opens nothing.
    const struct {
        const char16_t* fullName;
        const char16_t* argument;
        bool opens;
    } cases[] = {
        {u"Norvale Reelpress Studio", u"/p/a.rlp", true},
        {u"Norvale Reelpress Basic", u"/p/a.rlp", true},
        {u"Norvale Reelpress Studio", u"/p/a.qd", false},
        {u"Norvale Reelpress Studio", u"/p/a.rlp.mpg", false},
        {u"Tellbrook Platterwise", u"/p/a.qd", true},
        {u"Tellbrook Platterwise", u"/p/a.rlp", false},
        {u"Norvale Morphwell", u"/p/a.rlp", false},
        {u"", u"/p/a.rlp", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TMainForm::OpensAsProject(c.fullName, c.argument), c.opens)
            << win::ToUtf8(c.fullName) << " " << win::ToUtf8(c.argument);
}

} // namespace

namespace {

using maintest::MainWindowTest;

TEST_F(MainWindowTest, EveryPageLooksFinishedInTheDefaultSkin)
{
    form->Perform(WM_NCACTIVATE, TRUE, 0);
    const struct {
        int page;
        const char* reference;
    } pages[] = {{mpMenu, "page-menu"}, {mpPreview, "page-preview"}, {mpOutput, "page-output"}};
    for (const auto& p : pages) {
        form->ShowPage(p.page, true);
        EXPECT_TRUE(maintest::MatchesReference(form->grab().toImage(), p.reference)) << p.reference;
    }
    // The loop ends on the output page, so this click also has to bring back the edit page's
    // panel, on which the effect page lives, before the picture is taken.
    QTest::mouseClick(form->btnEffect, Qt::LeftButton);
    EXPECT_TRUE(maintest::MatchesReference(form->grab().toImage(), "page-effect"));
}

} // namespace

namespace {

// The hints of the effect and menu pages show their whole text in the
// window's font, and the menu page's speaks of nothing that is not there.
TEST_F(MainWindowTest, PageHintsShowTheirWholeText)
{
    for (const char* name : {"lblEffectInfo", "lblAddItemInfo"}) {
        auto* label = C<TRKLabel>(name);
        ASSERT_NE(label, nullptr) << name;
        // Without word wrap the text is measured as a single line, so a text that is too long
        // fails on its width. With wrap it breaks at the label's width and fails on its height.
        const int flags = label->WordWrap() ? int(Qt::TextWordWrap) : 0;
        // The rectangle has the label's real width but a height of 10000, far more than needed, so
        // that the height that comes back is the text's own.
        const QRect needed = QFontMetrics(label->font()).boundingRect(QRect(0, 0, label->Width(), 10000), flags,
                                                                      label->Caption());
        EXPECT_LE(needed.width(), label->Width()) << name;
        EXPECT_LE(needed.height(), label->Height()) << name << ": " << label->Caption().toStdString();
    }
    EXPECT_FALSE(C<TRKLabel>("lblAddItemInfo")->Caption().contains(QStringLiteral("Apply")));
    EXPECT_TRUE(C<TRKLabel>("lblAddItemInfo")->Caption().contains(QStringLiteral("page")))
        << "the page's picture and music are the page's own";
}

TEST_F(MainWindowTest, TheDiscCheckWindowComesAndGoesByMessage)
{
    bool seen = false;
    QTimer watch;
    // The disc check window may run its own event loop, during which the code below does not
    // continue. A timer still fires inside that loop, so the window is examined and dismissed from
    // here.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // The first test is for null, as there is no such window before the show message is
        // handled or after the free message.
        if (form->DiscCheckForm() && form->DiscCheckForm()->isVisible()) {
            seen = true;
            EXPECT_EQ(form->DiscCheckForm()->Text(), maintest::English(u"Info_CheckDisc"));
            // Posted rather than sent, so the window is not freed in the middle of this callback.
            // Each tick that still finds it visible posts the request again.
            PostMessage(form->Handle(), mainmsg::kFreeDiscCheck, 0, 0);
        }
    });
    watch.start(10);
    PostMessage(form->Handle(), mainmsg::kShowDiscCheck, 0, 0);
    // Both halves are needed: before the window appears there is none either, so its absence alone
    // would end the wait at once.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return seen && !form->DiscCheckForm(); }));
}

TEST_F(MainWindowTest, PositionTimersAreRecordedWhileTheyRun)
{
    for (int id : {int(maintimer::kMenuPosition), int(maintimer::kPlayerPosition)}) {
        EXPECT_FALSE(form->PositionTimerRunning(id));
        form->SetPositionTimer(id, true);
        // Started twice on purpose: the record is on or off, not a count, so the single stop below
        // must be enough to clear it.
        form->SetPositionTimer(id, true);
        EXPECT_TRUE(form->PositionTimerRunning(id));
        form->SetPositionTimer(id, false);
        EXPECT_FALSE(form->PositionTimerRunning(id));
    }
}

} // namespace

namespace {

// Minimised, the window stays down: the timer that fits the window to its
// pages leaves a minimised window alone (setting the bounds of a minimised
// window brings it back on X11).
TEST_F(MainWindowTest, AMinimisedWindowIsLeftAloneByItsRefit)
{
    int boundsSet = 0, refits = 0;
    // Counts two things as they reach the form: sizes other than the minimising one, which would
    // mean that bounds were set, and ticks of the refit timer, which prove that it had its chance
    // to do so.
    form->AddHook(vcl::HookStage::Before, [&](vcl::Message& m) {
        if (m.msg == WM_SIZE && m.wParam != SIZE_MINIMIZED)
            ++boundsSet;
        if (m.msg == WM_TIMER && m.wParam == maintimer::kRefit)
            ++refits;
        return false;
    });
    // Goes through the platform window rather than the form's own methods, so the form has to
    // learn of its new state from the window system. The wait below is for that.
    form->windowHandle()->showMinimized();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return form->WindowState() == vcl::wsMinimized; }));
    // The refit timer has come round three times over the minimised window.
    const int before = refits;
    // Counted from the moment the window was down: with 2 ticks already seen, the wait goes on
    // until 5. Without this the test could pass simply because the timer had not yet fired.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return refits >= before + 3; }, std::chrono::seconds(30)));
    EXPECT_EQ(form->WindowState(), vcl::wsMinimized);
    EXPECT_EQ(boundsSet, 0) << "the bounds of the minimised window were set";
    form->windowHandle()->showNormal();
}

TEST_F(MainWindowTest, APressOnTheBackgroundMovesTheWindow)
{
    // Only a rise over this number is checked, so drag requests made before the press do not
    // matter.
    const int before = form->LastDragRequest().count;
    // Between the tool bar and the page buttons: the form's own background.
    QTest::mousePress(form.get(), Qt::LeftButton, {}, QPoint(300, 20));
    EXPECT_GT(form->LastDragRequest().count, before);
    EXPECT_TRUE(form->LastDragRequest().move);
    // Ends the press, so that no button is left held down for whatever runs next in this process.
    QTest::mouseRelease(form.get(), Qt::LeftButton, {}, QPoint(300, 20));
}

} // namespace

namespace {

TEST(TemplatesCombo, FollowsTheMenuTemplateKind)
{
    // The position is the kind and the value the combo's item: kinds 2, 3 and 4 share item 2, so
    // kind 5 gives item 3.
    const int items[] = {0, 1, 2, 2, 2, 3};
    for (int kind = 0; kind < 6; ++kind)
        EXPECT_EQ(TMainForm::TemplateComboIndex(kind), items[kind]) << kind;
}

} // namespace
