// The page control: which skin part draws tabs and page area, hot tabs and
// the band they repaint, hidden tabs, page indexes, Ctrl+Tab and the arrows.
#include "Docking.h"
#include "ItemsTestSupport.h"
#include "RKPageControl.h"
#include "RKSysUtils.h"
#include "RKThread.h"
#include "TestSupport.h"

#include <QLineEdit>
#include <QPaintEvent>
#include <QTest>

using namespace vcl;

namespace {

// Colours of the test skin's box states, by role.
const QColor kNormal(200, 0, 0), kHot(0, 200, 0), kActive(0, 0, 200), kPage(200, 200, 0);

// Builds one box state as skin XML. Each channel is padded to two hex digits, so kNormal (200, 0,
// 0) becomes "$0000c8" and kPage (200, 200, 0) becomes "$00c8c8"; without the padding a zero
// channel would shorten the number and shift the others.
QString Box(const QColor& c)
{
    // Skin colours are written blue, green, red.
    return QString("<State type=\"box\"><Brush Color=\"$%1%2%3\"/><Pen Style=\"clear\"/></State>")
        .arg(c.blue(), 2, 16, QChar('0')).arg(c.green(), 2, 16, QChar('0')).arg(c.red(), 2, 16, QChar('0'));
}

// The order is what the tests rely on: state 0 is the normal look, 1 the hot one and 2 the active
// one, the same numbers that TabStateIndex() returns. Swapping two boxes here would break the
// colour checks.
QString TabStates()
{
    return Box(kNormal) + Box(kHot) + Box(kActive);
}

// Records the regions the control is asked to repaint.
struct PaintSpy : QObject {
    // The union of the regions of the paint events seen since the spy was installed; it starts
    // empty, which is how a test knows that no repaint has come yet.
    QRegion painted;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(e)->region();
        // False lets the event go on to the control, which still paints as usual.
        return false;
    }
};

// The tests share this form with one page control and three pages. A test picks its skin first,
// with UseTabSkin() or the Default one, and then calls Build(). GoogleTest makes a new fixture for
// each test, so pages, handlers and the change count do not carry over.
struct PageFixture : ::testing::Test {
    // Holds the skin files a test writes. It is declared before the form and so outlives it.
    testsupport::TempDir dir;
    TPanelControl form{nullptr};
    // Null until Build() has run, as are the sheets and the edit.
    TRKPageControl* pages = nullptr;
    TRKTabSheet* sheets[3]{};
    QLineEdit* edit = nullptr;
    // Counts the calls of OnChange. Build() binds the handler after the sheets are in place, so
    // changes made while building are not counted.
    int changes = 0;

    // The parts go into a skin with a single item named TabControl; the Controls skin beside it
    // stays empty. The control has to be pointed at the new skin afterwards if it exists already.
    void UseTabSkin(const QString& parts)
    {
        itemtest::UseSkin(QString::fromStdString(dir.path().string()),
                          {{"TabControl", "<Skin><Item name=\"TabControl\">" + parts + "</Item></Skin>"},
                           {"Controls", "<Skin/>"}});
    }
    // To be called once per test: a second call would put another page control on the form and
    // redirect the pointers to it.
    void Build()
    {
        itemtest::StyleForm(form);
        pages = new TRKPageControl(&form);
        pages->SetParent(&form);
        pages->SetBounds(10, 10, 320, 160);
        const char* captions[] = {"Crop", "Effect", "Trim"};
        // Sheets join in the order of their captions, so Crop is page 0, Effect page 1 and Trim
        // page 2 until a test moves them.
        for (int i = 0; i < 3; ++i) {
            sheets[i] = new TRKTabSheet(&form);
            sheets[i]->SetCaption(captions[i]);
            sheets[i]->SetPageControl(pages);
        }
        // Gives the first page something that can take the focus, which the Ctrl+Tab test needs as
        // its starting point.
        edit = new QLineEdit(sheets[0]);
        pages->OnChange = [this](QObject*) { ++changes; };
        itemtest::ShowActive(form, 360, 200);
    }
    // Adds pages behind the first three. They are not entered in sheets[], so tests reach them
    // through Pages() or by their tab number.
    void AddSheets(std::initializer_list<const char*> captions)
    {
        for (const char* caption : captions) {
            auto* sheet = new TRKTabSheet(&form);
            sheet->SetCaption(caption);
            sheet->SetPageControl(pages);
        }
    }
    // grab() paints the control afresh for each call, so the colour is that of the present state
    // and no pending repaint has to be awaited.
    QColor At(const QPoint& p) { return pages->grab().toImage().pixelColor(p); }
    // A point inside a tab, clear of its caption.
    QPoint InTab(int i) { return pages->TabRect(i).topLeft() + QPoint(1, 2); }
    // Close to the lower right corner of the page area, two pixels in from both edges.
    QPoint InPage() { return pages->DisplayRect().bottomRight() - QPoint(2, 2); }
    // The engine is global, so a test's own skin would stay in force for the next test. TearDown()
    // runs before the members are destroyed, hence the engine has left the folder in dir before
    // that object goes.
    void TearDown() override { itemtest::UseDefaultSkin(); }
};

// The control must find out for itself which part draws tabs and which the page. The cases show
// that the part ids count and not their order in the file, that a part with three states is taken
// for the tabs beside one with a single state, and that the name Frame settles it when both have
// three.
TEST_F(PageFixture, TheSkinPartsOfTabsAndPageAreaFollowFromTheirStates)
{
    struct Case {
        const char* what;
        QString parts;
        bool frameMode;
    };
    // FrameMode() is expected true where part 0 holds the tabs and part 1 the page, and false
    // where they are the other way round. The third case lists part 1 first and still expects
    // true.
    const Case cases[] = {
        {"tab states first, one page state", "<Part id=\"0\">" + TabStates() + "</Part><Part id=\"1\">" + Box(kPage) + "</Part>",
         true},
        {"page state first, tab states second", "<Part id=\"0\">" + Box(kPage) + "</Part><Part id=\"1\">" + TabStates() + "</Part>",
         false},
        {"listed in another order", "<Part id=\"1\">" + Box(kPage) + "</Part><Part id=\"0\">" + TabStates() + "</Part>",
         true},
        {"a second part named Frame", "<Part id=\"0\">" + TabStates() + "</Part><Part id=\"1\" Name=\"Frame\">" +
                                           Box(kPage) + Box(kPage) + Box(kPage) + "</Part>",
         true},
    };
    // The control is built once, under the first case's skin, and then reused, so the later cases
    // also test a change of skin on a living control.
    bool built = false;
    for (const Case& c : cases) {
        UseTabSkin(c.parts);
        if (!built) {
            Build();
            built = true;
        }
        // Going to another name and back makes the second call a real change of name, made after
        // the new skin files are in place.
        pages->SetSkinName("Other");
        pages->SetSkinName("TabControl");
        ASSERT_NE(pages->SkinItem(), nullptr) << c.what;
        EXPECT_EQ(pages->FrameMode(), c.frameMode) << c.what;
        // With page 0 active, tab 0 must show the third box of the tab part and tab 1 the first,
        // while the page area shows kPage. A mix-up of the parts would turn at least one of these
        // colours.
        pages->SetActivePage(sheets[0]);
        EXPECT_EQ(At(InTab(0)), kActive) << c.what;
        EXPECT_EQ(At(InTab(1)), kNormal) << c.what;
        EXPECT_EQ(At(InPage()), kPage) << c.what;
    }
}

TEST_F(PageFixture, AHotTabRepaintsOnlyTheTabBandAndTheActiveTabStaysActive)
{
    UseTabSkin("<Part id=\"0\">" + TabStates() + "</Part><Part id=\"1\">" + Box(kPage) + "</Part>");
    Build();
    // The pointer first rests on tab 2, so that the later move to tab 1 has both an old hot tab to
    // clear and a new one to light.
    QTest::mouseMove(pages, InTab(2));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return pages->HotTab() == 2; }));
    // Installed only now, so the repaints caused by showing the form and by the first move are not
    // recorded.
    PaintSpy spy;
    pages->installEventFilter(&spy);
    QTest::mouseMove(pages, InTab(1));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !spy.painted.isEmpty(); }));
    EXPECT_EQ(pages->HotTab(), 1);
    EXPECT_TRUE(QRegion(pages->TabBand()).contains(spy.painted.boundingRect())) << "only the band repaints";
    // A repaint of the whole control would reach into the page area and fail here.
    EXPECT_FALSE(spy.painted.intersects(pages->DisplayRect()));
    // The spy leaves before At(), whose grab() paints the whole control and would send it further
    // paint events.
    pages->removeEventFilter(&spy);
    EXPECT_EQ(At(InTab(1)), kHot);
    QTest::mouseMove(pages, InTab(0));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return pages->HotTab() == 0; }));
    // Tab 0 is both hot and selected here; state 2 must win over state 1.
    EXPECT_EQ(pages->TabStateIndex(0), 2) << "the selected tab is drawn active, also when hot";
    EXPECT_EQ(At(InTab(0)), kActive);
}

TEST_F(PageFixture, TabsMapToTheirPagesAroundHiddenTabs)
{
    itemtest::UseDefaultSkin();
    Build();
    std::vector<QString> shown;
    sheets[2]->OnShow = [&](QObject* s) { shown.push_back(static_cast<TRKTabSheet*>(s)->Caption()); };
    // With Effect hidden the tabs are Crop and Trim, so tab 1 now stands for page 2. Tab numbers
    // and page numbers differ from here on.
    sheets[1]->SetTabVisible(false);
    ASSERT_EQ(pages->TabCount(), 2);
    EXPECT_EQ(pages->TabCaption(1), "Trim");
    QTest::mouseClick(pages, Qt::LeftButton, {}, pages->TabRect(1).center());
    EXPECT_EQ(pages->ActivePage(), sheets[2]);
    EXPECT_EQ(pages->TabIndex(), 1);
    EXPECT_TRUE(sheets[2]->isVisible());
    EXPECT_FALSE(sheets[0]->isVisible());
    // One change for the click; hiding the tab of a page that was not active must not count as
    // one.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(shown, std::vector<QString>{"Trim"});

    // A handler's failure goes to the application's handler; the page changes all the same.
    std::vector<std::string> reported;
    // The handler gets the exception as a pointer and has to rethrow it to read its text. It
    // writes into a local vector, so it must be taken off again before the test ends.
    SetApplicationExceptionHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            reported.push_back(x.what());
        }
    });
    sheets[0]->OnShow = [](QObject*) { throw std::runtime_error("no preview"); };
    QTest::mouseClick(pages, Qt::LeftButton, {}, pages->TabRect(0).center());
    // Taken off straight after the click that needs it; the remaining steps run without an
    // application handler.
    SetApplicationExceptionHandler(nullptr);
    EXPECT_EQ(reported, std::vector<std::string>{"no preview"});
    EXPECT_EQ(pages->ActivePage(), sheets[0]);
    // Crop is shown once more below, when Trim's tab is hidden, and must not throw then.
    sheets[0]->OnShow = nullptr;
    // Makes Trim active again, at tab 1, so that hiding its tab hides the active page.
    QTest::mouseClick(pages, Qt::LeftButton, {}, pages->TabRect(1).center());

    // Hiding the active page's tab moves to the tab at its place, or the last.
    sheets[2]->SetTabVisible(false);
    // Trim stood at tab 1 and only tab 0 remains, so the last tab, Crop, is chosen.
    EXPECT_EQ(pages->ActivePage(), sheets[0]);
    // Once Effect is visible again tab 1 stands for page 1, not for page 2 as it did above.
    sheets[1]->SetTabVisible(true);
    pages->SetTabIndex(1);
    EXPECT_EQ(pages->ActivePage(), sheets[1]);
}

TEST_F(PageFixture, APageIndexBeyondTheLastPageRaises)
{
    itemtest::UseDefaultSkin();
    Build();
    // Moving Crop from 0 to 2 shifts the others down: the order is now Effect, Trim, Crop.
    sheets[0]->SetPageIndex(2);
    EXPECT_EQ(pages->Pages(2), sheets[0]);
    EXPECT_EQ(pages->TabCaption(2), "Crop");
    try {
        // PageCount() is 3 and the highest valid index 2, so this is the smallest index that must
        // be refused; the message names both numbers.
        sheets[1]->SetPageIndex(pages->PageCount());
        ADD_FAILURE() << "no error";
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "3 is an invalid PageIndex value.  PageIndex must be between 0 and 2");
    }
    // Trim stands at index 1 since the move above, so its state is asked for there although it is
    // sheets[2].
    sheets[2]->SetHighlighted(true);
    EXPECT_EQ(pages->TabStateIndex(1), 1) << "a highlighted tab shows the hot look";
    // A sheet with no page control has no tab to highlight, and the call must throw rather than do
    // nothing.
    TRKTabSheet loose(nullptr);
    EXPECT_THROW(loose.SetHighlighted(true), EListError);
    pages->SetSkinName("TabControl(4)");
    EXPECT_EQ(pages->SkinName(), "TabControl") << "the part id is dropped";
}

TEST_F(PageFixture, CtrlTabMovesThroughThePagesFromInsideAPage)
{
    itemtest::UseDefaultSkin();
    Build();
    // Page 0 is active already, so this adds nothing to the change count; the first key below is
    // change number one.
    pages->SetActivePage(sheets[0]);
    edit->setFocus();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return edit->hasFocus(); }));
    QTest::keyClick(edit, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(pages->ActivePage(), sheets[1]);
    EXPECT_EQ(changes, 1);
    // The page that held the edit is hidden now, so the keys go to whatever has the focus after
    // each step rather than to the edit.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(pages->ActivePage(), sheets[0]) << "wraps round";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(pages->ActivePage(), sheets[2]);
    pages->OnChanging = [](QObject*, bool& allow) { allow = false; };
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(pages->ActivePage(), sheets[2]) << "a refused change keeps the page";
    // Pages 0 to 1, 1 to 2, 2 to 0 and back to 2 make four changes; the refused one is not
    // counted.
    EXPECT_EQ(changes, 4);
}

// The arrows on the focused tab band choose the page beside the selected
// one, up to either end, as the window passes them on from the keyboard.
TEST_F(PageFixture, TheArrowsOnTheFocusedTabsChooseThePageBeside)
{
    itemtest::UseDefaultSkin();
    Build();
    pages->SetActivePage(sheets[0]);
    pages->setFocus();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return pages->hasFocus(); }));
    // Right and Down go forward, Left and Up go back. From page 0 the six keys lead to 1, 2, 2, 1,
    // 0, 0: the third and the last meet an end and stay there, without wrapping as Ctrl+Tab does.
    const struct {
        Qt::Key key;
        int page;
    } steps[] = {{Qt::Key_Right, 1}, {Qt::Key_Down, 2}, {Qt::Key_Right, 2}, {Qt::Key_Left, 1},
                 {Qt::Key_Up, 0},    {Qt::Key_Left, 0}};
    for (const auto& step : steps) {
        QTest::keyClick(form.windowHandle(), step.key);
        EXPECT_EQ(pages->ActivePage(), sheets[step.page]) << "key " << int(step.key);
        EXPECT_TRUE(pages->hasFocus()) << "the tabs keep the focus";
    }
    // Six keys, of which two changed nothing at the ends.
    EXPECT_EQ(changes, 4) << "only a new page is a change";
}

TEST_F(PageFixture, MultiLineWrapsTheTabsIntoRowsAboveThePage)
{
    itemtest::UseDefaultSkin();
    Build();
    // Seven tabs in all, too wide together for the 320 pixels of the control, which is what forces
    // the wrapping below.
    AddSheets({"Watermark", "Subtitle", "Chapters", "Audio"});
    ASSERT_EQ(pages->RowCount(), 1);
    // Taken while there is one row, as the base for the height of the further rows.
    const int oneRow = pages->DisplayRect().top();
    pages->SetMultiLine(true);
    ASSERT_GT(pages->RowCount(), 1);
    // Each row beyond the first pushes the page area down by one tab height; with three rows it
    // starts two tab heights lower than before.
    EXPECT_EQ(pages->DisplayRect().top(), oneRow + (pages->RowCount() - 1) * pages->TabRect(0).height());
    for (int i = 0; i < pages->TabCount(); ++i) {
        const QRect r = pages->TabRect(i);
        EXPECT_TRUE(pages->rect().contains(r)) << i;
        EXPECT_LT(r.bottom(), pages->DisplayRect().top()) << i;
        // TabAt() must be the inverse of TabRect() in every row, since a click is resolved through
        // the position.
        EXPECT_EQ(pages->TabAt(r.center()), i);
    }
    QTest::mouseClick(pages, Qt::LeftButton, {}, pages->TabRect(pages->TabCount() - 1).center());
    EXPECT_EQ(pages->ActivePage(), pages->Pages(pages->PageCount() - 1));
}

TEST_F(PageFixture, SeveralRowsAreStretchedAndTheSelectedRowLiesNextToThePages)
{
    itemtest::UseDefaultSkin();
    Build();
    AddSheets({"Watermark", "Subtitle", "Chapters", "Audio"});
    pages->SetMultiLine(true);
    ASSERT_GT(pages->RowCount(), 1);
    const int last = pages->TabCount() - 1;
    // QRect::bottom() is the last row of pixels inside the rectangle, so a tab touches the page
    // area when it ends exactly one pixel above its top.
    auto adjacent = [&](int tab) { return pages->TabRect(tab).bottom() == pages->DisplayRect().top() - 1; };
    // Every row ends at the control's right side, unless RaggedRight.
    EXPECT_EQ(pages->TabRect(last).right(), pages->width() - 5);
    EXPECT_EQ(pages->TabRect(0).left(), 4);
    pages->SetRaggedRight(true);
    EXPECT_LT(pages->TabRect(last).right(), pages->width() - 5);
    pages->SetRaggedRight(false);

    ASSERT_EQ(pages->TabIndex(), 0);
    EXPECT_TRUE(adjacent(0)) << "the first page's row next to the pages";
    EXPECT_FALSE(adjacent(last));
    // Selecting a tab of another row brings that row down to the pages, so the tab rectangles
    // change; they are asked for anew after the click instead of being kept.
    QTest::mouseClick(pages, Qt::LeftButton, {}, pages->TabRect(last).center());
    ASSERT_EQ(pages->TabIndex(), last);
    EXPECT_TRUE(adjacent(last)) << "the rows turned round";
    EXPECT_FALSE(adjacent(0));
    // The sheet itself must follow the rows, not just the rectangle that the control reports.
    EXPECT_EQ(pages->ActivePage()->geometry(), pages->DisplayRect());

    // ScrollOpposite: the rows after the selected one go below the pages.
    pages->SetScrollOpposite(true);
    // Page 0 lies in the first row and the last tab in a later one, so with ScrollOpposite that
    // tab moves to the far side of the pages.
    pages->SetActivePage(pages->Pages(0));
    EXPECT_TRUE(adjacent(0));
    EXPECT_GT(pages->TabRect(last).top(), pages->DisplayRect().bottom());
    EXPECT_EQ(pages->ActivePage()->geometry(), pages->DisplayRect()) << "the pages shrink between the rows";
    EXPECT_EQ(pages->TabAt(pages->TabRect(last).center()), last);
}

TEST_F(PageFixture, ButtonStylesStandApartAndDrawNoPageArea)
{
    UseTabSkin("<Part>" + TabStates() + "</Part><Part>" + Box(kPage) + "</Part>");
    Build();
    // Taken while the style is still tsTabs and kept, so that the same pixel is compared before,
    // during and after the button styles.
    const QPoint page = InPage();
    ASSERT_EQ(At(page), kPage);
    for (auto style : {TRKCustomTabControl::tsButtons, TRKCustomTabControl::tsFlatButtons}) {
        pages->SetStyle(style);
        // right() + 1 is the first pixel behind tab 0; a gap of 3 pixels follows before tab 1
        // begins.
        EXPECT_EQ(pages->TabRect(1).left(), pages->TabRect(0).right() + 1 + 3) << "buttons stand apart";
        EXPECT_NE(At(page), kPage) << "no page area, style " << style;
        EXPECT_NE(At(InTab(0)), kActive) << "a button face, not a tab";
        QTest::mouseClick(pages, Qt::LeftButton, {}, pages->TabRect(2).center());
        EXPECT_EQ(pages->ActivePage(), sheets[2]);
        // Selects the first tab again, so that the next style starts with the same selection and
        // the check of its face means the same.
        pages->SetActivePage(sheets[0]);
    }
    pages->SetStyle(TRKCustomTabControl::tsTabs);
    EXPECT_EQ(At(page), kPage);
}

TEST_F(PageFixture, ADockedControlHasASheetThatFollowsItsTextAndVisibility)
{
    itemtest::UseDefaultSkin();
    Build();
    auto* notes = new TPanelControl(&form);
    notes->SetCaption("Notes\nand more");
    notes->SetParent(&form);
    int undocked = 0;
    // Called when a client leaves; a null target means that it goes to no other dock site.
    pages->OnUnDock = [&](QObject*, QObject* client, QObject* target, bool&) {
        EXPECT_EQ(client, notes);
        EXPECT_EQ(target, nullptr) << "off to a window of its own";
        ++undocked;
    };
    // The message is answered with 0 and docks nothing while DockSite is off; with it on, the same
    // message returns 1.
    EXPECT_EQ(pages->Perform(CM_DOCKCLIENT, WPARAM(notes), 0), 0) << "not a dock site";
    pages->SetDockSite(true);
    ASSERT_EQ(pages->Perform(CM_DOCKCLIENT, WPARAM(notes), 0), 1);
    TRKTabSheet* sheet = pages->DockedSheet(notes);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(pages->PageCount(), 4);
    EXPECT_EQ(sheet->Caption(), "Notes") << "the text up to the line break";
    EXPECT_EQ(pages->ActivePage(), sheet);
    EXPECT_EQ(notes->Parent(), sheet);
    EXPECT_EQ(notes->GetAlign(), vcl::alClient);

    notes->SetCaption("Log");
    EXPECT_EQ(sheet->Caption(), "Log");
    notes->SetVisible(false);
    EXPECT_FALSE(sheet->TabVisible());
    notes->SetVisible(true);
    EXPECT_TRUE(sheet->TabVisible());

    pages->SetActivePage(sheets[0]);
    // Moving Effect to the end puts the docked sheet at index 2. Without this step it would be
    // last already and the move to 3 by the second docking could not be seen.
    sheets[1]->SetPageIndex(3);
    ASSERT_EQ(pages->Perform(CM_DOCKCLIENT, WPARAM(notes), 0), 1);
    EXPECT_EQ(pages->DockedSheet(notes), sheet) << "docked again: the same sheet";
    EXPECT_EQ(sheet->PageIndex(), 3) << "moved to the end";

    // A double click on its tab floats it in a window of its own.
    const QPoint tab = pages->TabRect(pages->TabOfPage(sheet)).center();
    QTest::mouseDClick(pages, Qt::LeftButton, {}, tab);
    EXPECT_EQ(pages->DockedSheet(notes), nullptr);
    EXPECT_EQ(undocked, 1);
    EXPECT_TRUE(notes->Floating());
    EXPECT_EQ(notes->Parent(), vcl::FloatingHost(notes));
    EXPECT_EQ(pages->DockClientCount(), 0);
    EXPECT_EQ(pages->PageCount(), 3);
    delete notes;
}

// The mouse docks a control into the page control (a sheet of its own) and
// drags it off again by its tab; one docked already does not dock twice.
TEST_F(PageFixture, AControlDraggedOntoThePagesDocksOnASheetAndItsTabDragsItOff)
{
    itemtest::UseDefaultSkin();
    Build();
    // Wide enough for the panel to start outside the page control, which ends at x = 330.
    form.SetBounds(40, 40, 500, 200);
    pages->SetDockSite(true);
    auto* notes = new TPanelControl(&form);
    notes->SetParent(&form);
    notes->SetBounds(400, 20, 60, 40);
    notes->SetCaption("Notes");
    // The docking kind together with the automatic mode lets a mouse press on the panel start the
    // drag with no call from the test.
    notes->SetDragKind(vcl::dkDock);
    notes->SetDragMode(vcl::dmAutomatic);
    std::vector<std::string> heard;
    pages->OnGetSiteInfo = [&](QObject*, QObject* client, RECT& influence, POINT, bool& canDock) {
        const QRect whole(pages->mapToGlobal(QPoint(0, 0)), pages->size());
        EXPECT_EQ(ToQRect(influence), whole.adjusted(-10, -10, 10, 10));
        // The site is asked again and again during a drag, so a refusal is noted only once in a
        // row; otherwise the expected list would depend on the number of mouse moves.
        if (!canDock && (heard.empty() || heard.back() != "docked already"))
            heard.push_back("docked already");
    };
    pages->OnDockOver = [&](QObject*, QObject*, int, int, vcl::TDragState state, bool&) {
        heard.push_back("over " + std::to_string(state));
    };
    pages->OnDockDrop = [&](QObject*, QObject* source, int, int) {
        EXPECT_EQ(source, notes);
        heard.push_back("drop");
    };
    pages->OnUnDock = [&](QObject*, QObject*, QObject* target, bool&) {
        heard.push_back(target ? "undock to another" : "undock to float");
    };
    // Press, a short move of 12 pixels to get the drag under way, the move to the target, and the
    // release. The target is a screen position and is mapped anew at each use, because the dragged
    // widget may have moved.
    auto drag = [](QWidget* by, QPoint from, QPoint toScreen) {
        QTest::mousePress(by, Qt::LeftButton, {}, from);
        QTest::mouseMove(by, from + QPoint(12, 0));
        QTest::mouseMove(by, by->mapFromGlobal(toScreen));
        QTest::mouseRelease(by, Qt::LeftButton, {}, by->mapFromGlobal(toScreen));
    };

    drag(notes, QPoint(5, 5), pages->mapToGlobal(QPoint(100, 80)));
    TRKTabSheet* sheet = pages->DockedSheet(notes);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(notes->HostDockSite(), pages);
    EXPECT_EQ(notes->Parent(), sheet);
    EXPECT_EQ(pages->ActivePage(), sheet);
    EXPECT_EQ(sheet->Caption(), "Notes");
    EXPECT_EQ(heard, std::vector<std::string>({"over 0", "drop"}));

    // By its tab, over the pages (where it lies already) and off them: it floats.
    heard.clear();
    const QPoint tab = pages->TabRect(pages->TabOfPage(sheet)).center();
    // The point lies at x = 420 in the form. The pages reach to 330 and their influence to 340, so
    // the release is outside both and the panel floats.
    drag(pages, tab, form.mapToGlobal(QPoint(420, 150)));
    EXPECT_EQ(heard, std::vector<std::string>({"docked already", "undock to float"}));
    EXPECT_EQ(pages->DockedSheet(notes), nullptr);
    EXPECT_TRUE(notes->Floating());
    EXPECT_EQ(pages->PageCount(), 3);
    delete vcl::FloatingHost(notes);
}

TEST_F(PageFixture, TabsShowTheImagesOfTheirSheets)
{
    itemtest::UseDefaultSkin();
    Build();
    QPixmap red(12, 12), green(12, 12);
    red.fill(Qt::red);
    green.fill(Qt::green);
    // On the heap so that the list can be destroyed in mid-test while the control still refers to
    // it.
    auto images = std::make_unique<TImageList>();
    images->Size = QSize(12, 12);
    images->Add(red);
    images->Add(green);
    pages->SetImages(images.get());
    // The indexes are crossed, so that tab 0 gets the second picture and tab 1 the first; a
    // control that used the tab number would show the wrong colours.
    sheets[0]->SetImageIndex(1);
    sheets[1]->SetImageIndex(0);
    sheets[2]->SetImageIndex(5);  // no such image
    auto shows = [&](int tab, const QColor& colour) {
        return itemtest::ShowsColour(pages->grab().toImage(), pages->TabRect(tab), colour);
    };
    EXPECT_TRUE(shows(0, Qt::green));
    EXPECT_TRUE(shows(1, Qt::red));
    EXPECT_FALSE(shows(2, Qt::red) || shows(2, Qt::green));
    const int wide = pages->TabRect(0).width();
    pages->OnGetImageIndex = [](QObject*, int, int& index) { index = -1; };
    pages->Invalidate();
    EXPECT_FALSE(shows(0, Qt::green)) << "the event has the last word";
    // Without an image the tab gives up the 12 pixels of the picture and the 4 pixels between
    // picture and caption.
    EXPECT_EQ(pages->TabRect(0).width(), wide - 12 - 4);
    // A list that goes leaves the tabs without images.
    pages->OnGetImageIndex = nullptr;
    EXPECT_TRUE(shows(0, Qt::green));
    // The control must notice that the list is gone: Images() turns null and the next painting
    // does not touch the deleted list.
    images.reset();
    EXPECT_EQ(pages->Images(), nullptr);
    EXPECT_FALSE(shows(0, Qt::green));
}

} // namespace
