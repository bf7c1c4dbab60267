// The tree view (reported check clicks, click expansion, item height,
// border) and the toolbar (menus, buttons, its background) with real input.
#include "ItemsTestSupport.h"
#include "RKToolBar.h"
#include "RealDisplay.h"
#include "ImageList.h"
#include "RKTreeView.h"
#include "SkinScrollBar.h"
#include "SteadyPicture.h"

#include <QApplication>
#include <QStyleOptionSlider>
#include "TestSupport.h"

#include <QTest>

#include <map>

using namespace vcl;

namespace {

// The tree starts with two top-level nodes, each with one child, so both root and other can
// expand, while child and the unnamed fourth node are leaves. Each test gets a fresh tree, and
// what the check handler is told collects in reports, which a test clears before the click it
// wants to judge.
struct TreeFixture : ::testing::Test {
    TPanelControl form{nullptr};
    TRKTreeView* tree = nullptr;
    TTreeNode *root = nullptr, *child = nullptr, *other = nullptr;
    std::vector<std::pair<TTreeNode*, bool>> reports;

    void SetUp() override
    {
        itemtest::UseDefaultSkin();
        itemtest::StyleForm(form);
        tree = new TRKTreeView(&form);
        tree->SetParent(&form);
        tree->SetBounds(10, 10, 220, 160);
        root = tree->AddChild(nullptr, "DVD-Video");
        child = tree->AddChild(root, "Titleset1");
        other = tree->AddChild(nullptr, "Titleset2");
        tree->AddChild(other, "Title");
        tree->OnCheckItem = [this](QObject*, TTreeNode* node, bool checked) { reports.push_back({node, checked}); };
        // Shown last, once the nodes and the handler are in place, because the tests send real
        // clicks to positions taken from the laid-out rows.
        itemtest::ShowActive(form, 260, 200);
    }
    QWidget* Viewport() const { return tree->Tree()->viewport(); }
    // A point at the right end of the node's row, four pixels in from its edge. It need not lie on
    // a letter: it is chosen to stay clear of what stands at the left of the row, the expander and
    // the check box, so a click there counts as one on the node itself.
    QPoint TextOf(TTreeNode* node) const
    {
        const QRect r = tree->Tree()->visualItemRect(node);
        return QPoint(r.right() - 4, r.center().y());
    }
};

TEST_F(TreeFixture, ACheckBoxClickIsReportedAndDoesNotToggle)
{
    tree->SetCheckboxes(true);
    tree->SetNodeChecked(other, true);
    // One unchecked and one checked node, so that both values of the reported state are covered.
    for (TTreeNode* node : {root, other}) {
        const QPoint box = tree->CheckBoxRect(node).center();
        ASSERT_FALSE(tree->CheckBoxRect(node).isEmpty());
        reports.clear();
        QTest::mouseClick(Viewport(), Qt::LeftButton, {}, box);
        // The expected report carries the state from before the click: root must give {root,
        // false} and other {other, true}. A tree that toggled first would report the opposite.
        const decltype(reports) once{{node, node == other}};
        EXPECT_EQ(reports, once) << "a click reports the unchanged state";
        // The list is not cleared after the single click, so the bound of two counts that report
        // as well. The exact number is left open, and the loop below demands that each report
        // still names the same node and the same state.
        QTest::mouseDClick(Viewport(), Qt::LeftButton, {}, box);
        EXPECT_GE(reports.size(), 2u) << "so does a double click";
        for (const auto& r : reports)
            EXPECT_EQ(r, once.front());
    }
    EXPECT_FALSE(TRKCustomTreeView::NodeChecked(root));
    EXPECT_TRUE(TRKCustomTreeView::NodeChecked(other));

    // A click beside the box selects as usual and reports nothing.
    reports.clear();
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, TextOf(root));
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(tree->Selected(), root);
}

TEST_F(TreeFixture, ANodeWithoutACheckBoxReadsUnchecked)
{
    EXPECT_FALSE(TRKCustomTreeView::NodeChecked(root)) << "no check image: not checked";
    EXPECT_TRUE(tree->CheckBoxRect(root).isEmpty());
    // Near the left start of the row, where the item's content begins, so the click tests the
    // absence of the box and not merely a distance from it.
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, tree->Tree()->visualItemRect(root).topLeft() + QPoint(4, 4));
    EXPECT_TRUE(reports.empty()) << "no check box, no report";

    tree->SetCheckboxes(true);
    EXPECT_FALSE(tree->CheckBoxRect(child).isEmpty()) << "turning check boxes on gives every node one";
    // The node is checked while the boxes are on, so the false read after turning them off shows
    // that the state went with the box.
    tree->SetNodeChecked(child, true);
    tree->SetCheckboxes(false);
    EXPECT_FALSE(TRKCustomTreeView::NodeChecked(child)) << "turning them off takes them away";
    EXPECT_TRUE(tree->CheckBoxRect(child).isEmpty());
}

TEST_F(TreeFixture, ClickExpandTogglesANodeWithAnyButton)
{
    // ClickExpand is left at its default here, which the test relies on being off.
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, TextOf(root));
    EXPECT_FALSE(root->isExpanded()) << "off: a click only selects";
    tree->ClickExpand = true;
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, TextOf(root));
    EXPECT_TRUE(root->isExpanded());
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, TextOf(root));
    EXPECT_FALSE(root->isExpanded());
    // This node has a child of its own, so it can expand, and the handler must accept the right
    // button as it did the left.
    QTest::mouseClick(Viewport(), Qt::RightButton, {}, TextOf(other));
    EXPECT_TRUE(other->isExpanded());
    EXPECT_FALSE(child->isExpanded()) << "not recursive";
}

TEST_F(TreeFixture, ItemHeightAndTheFlatBorder)
{
    // Measured before any height is set, since the normal row height depends on font and style. A
    // height of -1 must bring back exactly this value.
    const int natural = tree->Tree()->visualItemRect(root).height();
    tree->SetItemHeight(30);
    EXPECT_EQ(tree->Tree()->visualItemRect(root).height(), 30);
    tree->SetItemHeight(-1);
    EXPECT_EQ(tree->Tree()->visualItemRect(root).height(), natural);

    // TColor keeps red in its lowest byte, so 0x0000FF is pure red, QColor(255, 0, 0), and not
    // blue.
    tree->SetBorderColor(TColor(0x0000FF));
    tree->SetCtl3D(false);
    QImage look = tree->grab().toImage();
    // The outermost left and right pixel columns, half-way down and away from the corners, must
    // both carry the border colour.
    EXPECT_EQ(look.pixelColor(0, 50), QColor(255, 0, 0));
    EXPECT_EQ(look.pixelColor(tree->Width() - 1, 50), QColor(255, 0, 0));
    tree->SetCtl3D(true);
    EXPECT_NE(tree->grab().toImage().pixelColor(0, 50), QColor(255, 0, 0)) << "Ctl3D: no coloured border";
    tree->SetBorderStyle(TRKCustomTreeView::bsNone);
    // Without a border the inner tree fills the control completely, so its geometry equals the
    // control's own rectangle.
    EXPECT_EQ(tree->Tree()->geometry(), tree->rect());
}

TEST_F(TreeFixture, ATransparentTreeShowsItsParentBehindTheNodes)
{
    form.SetColor(TColor(0x0000FF));
    tree->SetColor(TColor(0x00FF00));
    // With the nodes collapsed only two rows stand at the top, so this point, (110, 150) in a tree
    // of 220 by 160, lies below them on bare background.
    const QPoint empty(tree->Width() / 2, tree->Height() - 10);
    EXPECT_EQ(tree->grab().toImage().pixelColor(empty), QColor(0, 255, 0));
    tree->SetTransparent(true);
    // The form is grabbed this time, as the colour expected is the parent's. The point therefore
    // moves by the tree's position: (110, 150) in the tree is (120, 160) in the form.
    EXPECT_EQ(form.grab().toImage().pixelColor(tree->geometry().topLeft() + empty), QColor(255, 0, 0));
}

// The pixels of a node's row that are neither the brush nor text: what a
// focus frame adds round the item.
int FramePixels(const QImage& look, const QRect& item, const QColor& brush)
{
    // Only the top and bottom pixel lines of the row are looked at, which the text does not reach.
    // The result is at most twice the width: for a row 180 wide, 360.
    int n = 0;
    for (int x = item.left(); x <= item.right(); ++x)
        for (int y : {item.top(), item.bottom()})
            if (look.pixelColor(x, y) != brush)
                ++n;
    return n;
}

// A custom-draw handler gives the selected node its own background and text
// colour, in place of the selection's, and is told the node's state; the
// current node of the focused tree wears a black and white focus frame
// that reads on that colour, which goes when the tree loses the focus.
TEST_F(TreeFixture, CustomDrawColoursTheSelectionAndTheFocusFrameShowsOnIt)
{
    // The same colour as the 7820891 set in the handler: that is 0x77565B, with blue 0x77 = 119,
    // green 0x56 = 86 and red 0x5B = 91.
    const QColor brush(91, 86, 119);
    std::map<QString, TCustomDrawState> states;
    tree->OnCustomDrawItem = [&](TRKCustomTreeView* sender, TTreeNode* node, TCustomDrawState state, bool& draw) {
        // Each paint overwrites the entry for its node, so the map holds the state of the latest
        // paint. The wait further down depends on this.
        states[node->text(0)] = state;
        if (state & cdsSelected) {
            sender->DrawCanvas().Brush().SetColor(TColor(7820891));
            sender->DrawCanvas().Font().SetColor(clBlack);
        }
        // False tells the tree that the handler has drawn the node. For other it draws nothing, so
        // the row must stay blank; the remaining nodes are drawn by the tree with the canvas
        // colours set above.
        draw = node != other;
    };
    // A second widget that can take the focus, placed just right of the tree, whose right edge is
    // at 10 + 220 = 230. The tree loses the focus to it later.
    auto* elsewhere = new QWidget(&form);
    elsewhere->setFocusPolicy(Qt::StrongFocus);
    elsewhere->setGeometry(230, 10, 20, 20);
    elsewhere->show();
    // child must be visible before its row can be located and clicked.
    tree->Tree()->expandAll();

    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, TextOf(child));
    ASSERT_TRUE(tree->Tree()->hasFocus());
    const QImage focused = testsupport::steadyGrab(Viewport());
    const QRect item = tree->Tree()->visualItemRect(child);
    EXPECT_EQ(focused.pixelColor(item.right() - 2, item.center().y()), brush) << "the handler's brush";
    EXPECT_EQ(states["Titleset1"], cdsSelected | cdsFocused);
    EXPECT_EQ(states["DVD-Video"], 0u);
    // More than one full width of differing pixels cannot come from a single line, so both the top
    // and the bottom of the frame must be there, even if part of its pattern matches the brush.
    EXPECT_GT(FramePixels(focused, item, brush), item.width()) << "a focus frame round the current node";
    int black = 0;
    // The first and last columns are left out, because black pixels of the frame's sides would
    // otherwise count as text.
    for (int x = item.left() + 1; x < item.right(); ++x)
        black += focused.pixelColor(x, item.center().y()).lightness() < 30;
    EXPECT_GT(black, 0) << "the handler's text colour";
    const QRect otherItem = tree->Tree()->visualItemRect(other);
    // The row is compared with its own corner pixel, so the test need not know the background
    // colour.
    EXPECT_EQ(FramePixels(focused, otherItem, focused.pixelColor(otherItem.topLeft())), 0);
    int written = 0;
    for (int x = otherItem.left(); x <= otherItem.right(); ++x)
        written += focused.pixelColor(x, otherItem.center().y()) != focused.pixelColor(otherItem.topLeft());
    EXPECT_EQ(written, 0) << "a node the handler draws itself is left to it";

    elsewhere->setFocus();
    // The repaint follows the focus change through the event loop. Waiting until the handler is
    // told of selection without focus ensures that the grab below shows the new look.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return states["Titleset1"] == cdsSelected; }));
    const QImage unfocused = Viewport()->grab().toImage();
    EXPECT_EQ(unfocused.pixelColor(item.right() - 2, item.center().y()), brush) << "still shown selected";
    EXPECT_EQ(FramePixels(unfocused, item, brush), 0) << "no frame without the focus";
}

// A picture of one colour.
QPixmap Swatch(const QColor& c)
{
    QPixmap p(16, 16);
    p.fill(c);
    return p;
}

TEST_F(TreeFixture, NodesShowTheirPicturesAndStatePicturesFromTheImageLists)
{
    // Where in its row a colour shows, from the left (-1: nowhere).
    auto at = [&](TTreeNode* node, const QColor& c) {
        // A new grab on each call, so the answer reflects the tree as it is now. The middle line
        // of the row is scanned for an exact match, and the leftmost hit is returned in viewport
        // coordinates.
        const QImage look = Viewport()->grab().toImage();
        const QRect row = tree->Tree()->visualItemRect(node);
        for (int x = row.left(); x <= row.right(); ++x)
            if (look.pixelColor(x, row.center().y()) == c)
                return x;
        return -1;
    };
    // Held by pointer so that the list can be destroyed in the middle of the test while the tree
    // still uses it.
    auto images = std::make_unique<TImageList>();
    images->Add(Swatch(Qt::red));
    images->Add(Swatch(Qt::green));
    TImageList states;
    states.Add(Swatch(Qt::blue));
    // Index 0 is the red picture for the normal state and index 1 the green one for the selected
    // state.
    TRKCustomTreeView::SetNodeImageIndex(other, 0);
    TRKCustomTreeView::SetNodeSelectedIndex(other, 1);
    tree->SetImages(images.get());
    EXPECT_GE(at(other, Qt::red), 0);
    EXPECT_EQ(at(root, Qt::red), -1) << "a node without an image index shows none";
    tree->Tree()->setCurrentItem(other);
    EXPECT_GE(at(other, Qt::green), 0) << "a selected node shows its selected picture";
    EXPECT_EQ(at(other, Qt::red), -1);

    // Selection moves away so that other shows red again; while it was selected, red would be at
    // -1 and the comparison of positions below would fail.
    tree->Tree()->setCurrentItem(root);
    TRKCustomTreeView::SetNodeStateIndex(other, 0);
    tree->SetStateImages(&states);
    // This must hold first: a missing state picture gives -1, which would pass the comparison
    // below as being further left.
    ASSERT_GE(at(other, Qt::blue), 0);
    EXPECT_LT(at(other, Qt::blue), at(other, Qt::red)) << "the state picture leads";

    images->Images[0] = Swatch(Qt::yellow);
    // The picture is replaced inside the list, and Change is what announces it to the tree.
    images->Change();
    EXPECT_GE(at(other, Qt::yellow), 0) << "a change of the list shows at once";
    images.reset();
    EXPECT_EQ(tree->Images(), nullptr) << "a list that goes is let go";
    EXPECT_EQ(at(other, Qt::yellow), -1);
    // Losing one list must leave the other's pictures in place.
    EXPECT_GE(at(other, Qt::blue), 0);
}

TEST_F(TreeFixture, TheSkinnedScrollBarScrollsAsQtsDoes)
{
    // With the two existing top-level nodes this makes 32 rows, far more than a height of 160 can
    // hold, so the vertical bar is needed.
    for (int i = 0; i < 30; ++i)
        tree->AddChild(nullptr, QString("Title %1").arg(i));
    auto* bar = dynamic_cast<TSkinScrollBar*>(tree->Tree()->verticalScrollBar());
    ASSERT_NE(bar, nullptr);
    EXPECT_NE(bar->SkinItem(), nullptr) << "drawn from the skin";
    ASSERT_TRUE(testsupport::pumpUntil([&] { return bar->isVisible(); }));
    ASSERT_GT(bar->maximum(), 0);
    // The style finds the arrow from these values. initFrom fills in just the general widget
    // state, so orientation, range, position and page have to be copied from the bar by hand.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->value();
    option.pageStep = bar->pageStep();
    const QRect down = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddLine, bar);
    QTest::mouseClick(bar, Qt::LeftButton, {}, down.center());
    // The bar starts at 0, so one click on the arrow leaves it at exactly one step.
    EXPECT_EQ(bar->value(), bar->singleStep());
    const QImage look = bar->grab().toImage();
    // Thirty pixels above the arrow is bare track, as the slider is still near the top.
    EXPECT_NE(look.pixelColor(down.center()), look.pixelColor(QPoint(down.center().x(), down.top() - 30)))
        << "arrow and track differ";
}

// The toolbar is given two menus, which become buttons 0 and 1. Their titles carry the letters F
// and E for Alt, and each item adds its name to ran, so a test can check which items ran and in
// what order. The menus belong to the fixture, not to the bar.
struct ToolBarFixture : ::testing::Test {
    TPanelControl form{nullptr};
    TRKToolBar* bar = nullptr;
    QMenu file{"&File"};
    QMenu edit{"&Edit"};
    std::vector<QString> ran;

    void SetUp() override
    {
        itemtest::UseDefaultSkin();
        itemtest::StyleForm(form);
        bar = new TRKToolBar(&form);
        bar->SetParent(&form);
        bar->SetBounds(0, 0, 300, 22);
        bar->SetShowCaptions(true);
        bar->SetList(true);
        // Capturing the bare pointer is enough, since the names are string literals and outlast
        // the lambda.
        for (const char* name : {"New project", "Open project"})
            QObject::connect(file.addAction(name), &QAction::triggered, [this, name] { ran.push_back(name); });
        QObject::connect(edit.addAction("Options"), &QAction::triggered, [this] { ran.push_back("Options"); });
        bar->SetMenu({&file, &edit});
        itemtest::ShowActive(form, 320, 120);
    }
    // Waits for the menu to open, clicks the item at the given index from 0, and waits for it to
    // close, so the next step starts with no menu in the way. A failed ASSERT leaves just this
    // helper; the calling test goes on.
    void Choose(QMenu& menu, int action)
    {
        ASSERT_TRUE(testsupport::pumpUntil([&] { return menu.isVisible(); }));
        QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(menu.actions().at(action)).center());
        ASSERT_TRUE(testsupport::pumpUntil([&] { return !menu.isVisible(); }));
    }
};

TEST_F(ToolBarFixture, ItsMenusOpenBelowTheirButtonsAndTheirItemsRun)
{
    ASSERT_EQ(bar->ButtonCount(), 2);
    EXPECT_EQ(bar->ButtonCaption(1), "&Edit");
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->ButtonRect(0).center());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return file.isVisible(); }));
    EXPECT_EQ(bar->DownButton(), 0);
    // QRect's bottom is its last line inside, top + height - 1, so one more pixel is the first
    // line below the button: for a top of 0 and a height of 22, bottom is 21 and the menu starts
    // at 22.
    EXPECT_EQ(file.pos(), bar->mapToGlobal(bar->ButtonRect(0).bottomLeft() + QPoint(0, 1)));
    Choose(file, 1);
    // -1 means that no button is down, which must be so again once the menu has closed.
    EXPECT_EQ(bar->DownButton(), -1);

    // The key goes to the form and not to the bar, so the shortcut has to work from elsewhere in
    // the window.
    QTest::keyClick(&form, Qt::Key_E, Qt::AltModifier);  // the underlined letter
    Choose(edit, 0);
    EXPECT_EQ(ran, (std::vector<QString>{"Open project", "Options"}));
}

// A menu the keys open has its first item chosen; in an open menu of the
// bar Right and Left open the next and the previous menu, round the ends,
// as a menu bar does.
// Only a real display hands an open menu the keys as a user types them.
TEST_F(ToolBarFixture, LeftAndRightInAnOpenMenuMoveAlongTheBar)
{
    if (!testsupport::onRealDisplay())
        return testsupport::runOnRealDisplay();
    ASSERT_TRUE(testsupport::x11::press(Qt::Key_F, Qt::AltModifier));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return file.isVisible(); }));
    EXPECT_EQ(file.activeAction(), file.actions().first()) << "opened by the keys";
    // Starting from file, Right opens edit, Right again wraps past the end to file, Left wraps
    // past the start to edit, and Left returns to file. Both ends are crossed, and file is the one
    // left open for Escape.
    const std::pair<Qt::Key, QMenu*> steps[] = {
        {Qt::Key_Right, &edit}, {Qt::Key_Right, &file}, {Qt::Key_Left, &edit}, {Qt::Key_Left, &file}};
    for (const auto& [key, next] : steps) {
        ASSERT_TRUE(testsupport::x11::press(key));
        // Visibility alone is not enough: the new menu must also be the active popup, or the next
        // key could go to the old one.
        ASSERT_TRUE(testsupport::pumpUntil([&] { return next->isVisible() && QApplication::activePopupWidget() == next; }))
            << next->title().toStdString();
        EXPECT_EQ(next->activeAction(), next->actions().first()) << next->title().toStdString();
        EXPECT_FALSE((next == &file ? edit : file).isVisible());
        EXPECT_EQ(bar->DownButton(), next == &file ? 0 : 1);
    }
    ASSERT_TRUE(testsupport::x11::press(Qt::Key_Escape));
    EXPECT_TRUE(testsupport::pumpUntil([&] { return !file.isVisible(); }));
}

TEST_F(ToolBarFixture, APlainButtonClicksOnReleaseInside)
{
    int clicks = 0;
    const int b = bar->AddButton("Help", nullptr, [&](QObject*) { ++clicks; });
    // The pointer moves in without a press first, so the hot state is seen by itself.
    QTest::mouseMove(bar, bar->ButtonRect(b).center());
    EXPECT_EQ(bar->HotButton(), b);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->ButtonRect(b).center());
    EXPECT_EQ(clicks, 1);
    QTest::mousePress(bar, Qt::LeftButton, {}, bar->ButtonRect(b).center());
    // Pressed on the plain button but released over the first menu's button, so the count must
    // stay at 1.
    QTest::mouseRelease(bar, Qt::LeftButton, {}, bar->ButtonRect(0).center());
    EXPECT_EQ(clicks, 1) << "released elsewhere: no click";
}

TEST_F(ToolBarFixture, ATransparentBarShowsItsParentOnlyWithoutThemes)
{
    // Gives the test control of whether themes are reported as on. The flag is changed without
    // telling the bar, and each grab paints anew with the current value.
    itemtest::InjectedServices services;
    form.SetColor(TColor(0x0000FF));
    bar->SetColor(TColor(0xFF0000));
    bar->SetTransparent(true);
    // Near the right end of a bar 300 wide, past its two buttons, where just the background is
    // painted.
    const QPoint empty(290, 10);
    services->themes = false;
    EXPECT_EQ(bar->grab().toImage().pixelColor(empty), QColor(255, 0, 0)) << "the parent shows through";
    services->themes = true;
    EXPECT_EQ(bar->grab().toImage().pixelColor(empty), QColor(0, 0, 255)) << "with themes the bar erases";
    bar->SetTransparent(false);
    services->themes = false;
    // The case that completes the set: themes are off as in the first grab, but the bar is not
    // transparent, so its own blue, 0xFF0000 as a TColor, must show.
    EXPECT_EQ(bar->grab().toImage().pixelColor(empty), QColor(0, 0, 255));
}

} // namespace
