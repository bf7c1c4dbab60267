// The tree view's published table: read from a form file with its handlers
// bound, and each option and event in effect with real input: refusing a
// change, an expansion or a collapse, the delayed change, expansion of the
// selected branch alone, right-click selection, sorting, label editing,
// deletions, tips for cut-off texts, a selection hidden without the focus,
// and the look of buttons and lines.
#include "ItemsTestSupport.h"
#include "TreeLooks.h"
#include "RKTreeView.h"
#include "RegisterItemControls.h"
#include "TestSupport.h"
#include "TypeInto.h"
#include "XMLReader.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QTest>
#include <QToolTip>

using namespace vcl;
using namespace std::chrono_literals;

// Texts in test messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// A node of the form's own class.
class TStoryNode : public TTreeNodeItem {};

// A form whose handlers the form file binds: each tells what it heard.
class TTreeForm : public TPanelControl {
    Q_OBJECT
public:
    TTreeForm() : TPanelControl(nullptr) { SetName("Form"); }
    // A null node gives an empty text, so an event that comes without a node can still be noted.
    static QString Text(QTreeWidgetItem* node) { return node ? node->text(0) : QString(); }
    // Q_INVOKABLE enters a handler in the form's meta-object, where it can be found by the name in
    // the form file. Renaming one here means changing the XML in the test as well.
    Q_INVOKABLE void tvChange(QObject*, QTreeWidgetItem* node) { heard << "change " + Text(node); }
    Q_INVOKABLE void tvChanging(QObject*, QTreeWidgetItem* node, bool&) { heard << "changing " + Text(node); }
    Q_INVOKABLE void tvExpanding(QObject*, QTreeWidgetItem* node, bool& allow)
    {
        heard << "expanding " + Text(node);
        // The one refusal among these handlers: a node called Locked stays closed, the others may
        // open.
        allow = Text(node) != "Locked";
    }
    Q_INVOKABLE void tvExpanded(QObject*, QTreeWidgetItem* node) { heard << "expanded " + Text(node); }
    Q_INVOKABLE void tvCollapsing(QObject*, QTreeWidgetItem* node, bool&) { heard << "collapsing " + Text(node); }
    Q_INVOKABLE void tvCollapsed(QObject*, QTreeWidgetItem* node) { heard << "collapsed " + Text(node); }
    Q_INVOKABLE void tvAddition(QObject*, QTreeWidgetItem* node) { heard << "added " + Text(node); }
    Q_INVOKABLE void tvDeletion(QObject*, QTreeWidgetItem* node) { heard << "deleted " + Text(node); }
    Q_INVOKABLE void tvCompare(QObject*, QTreeWidgetItem* a, QTreeWidgetItem* b, int, int& compare)
    {
        heard << "compare";
        // Plain text order, ignoring the number passed along; the expected order of the nodes
        // after reading rests on it.
        compare = QString::compare(Text(a), Text(b));
    }
    Q_INVOKABLE void tvEditing(QObject*, QTreeWidgetItem* node, bool&) { heard << "editing " + Text(node); }
    Q_INVOKABLE void tvEdited(QObject*, QTreeWidgetItem*, QString& text) { heard << "edited " + text; }
    Q_INVOKABLE void tvGetImageIndex(QObject*, QTreeWidgetItem* node) { heard << "image " + Text(node); }
    Q_INVOKABLE void tvGetSelectedIndex(QObject*, QTreeWidgetItem* node) { heard << "selected image " + Text(node); }
    Q_INVOKABLE void tvCheckItem(QObject*, QTreeWidgetItem* node, bool checked)
    {
        // The flag is written as a number, so an unticked Alpha reads "check Alpha 0".
        heard << QString("check %1 %2").arg(Text(node)).arg(checked);
    }
    Q_INVOKABLE void tvCustomDraw(QObject*, const QRect&, bool&) { heard << "custom draw"; }
    Q_INVOKABLE void tvAdvancedCustomDraw(QObject*, const QRect&, vcl::TCustomDrawStage stage, bool&)
    {
        // Stages are noted by number, which lets the expected lists tell a call before painting
        // from one after it.
        heard << QString("advanced draw %1").arg(int(stage));
    }
    Q_INVOKABLE void tvCustomDrawItem(QObject*, QTreeWidgetItem* node, vcl::TCustomDrawState, bool&)
    {
        heard << "custom draw " + Text(node);
    }
    Q_INVOKABLE void tvAdvancedCustomDrawItem(QObject*, QTreeWidgetItem* node, vcl::TCustomDrawState,
                                              vcl::TCustomDrawStage stage, bool&, bool&)
    {
        heard << QString("advanced draw %1 %2").arg(Text(node)).arg(int(stage));
    }
    Q_INVOKABLE void tvCreateNodeClass(QObject*, TTreeNodeClass& nodeClass)
    {
        heard << "node class";
        // Hands over a factory, which the tree uses for its nodes; the test recognises them later
        // by their type.
        nodeClass = [] { return new TStoryNode; };
    }
    Q_INVOKABLE void tvKeyUp(QObject*, WORD& key, vcl::TShiftState) { heard << QString("key %1").arg(key); }
    // What the handlers were called with, in order. The test empties it before each action.
    QStringList heard;
};

// A form with a focused tree of two closed branches: DVD-Video with Titleset1 and Titleset2, and
// Extras with Trailer. No handlers are bound in SetUp(), so a test hears nothing of how the tree
// was filled.
struct TreeOptions : ::testing::Test {
    TPanelControl form{nullptr};
    TRKTreeView* tree = nullptr;
    // The tree owns these nodes. A test that deletes one must not use its pointer afterwards.
    TTreeNode *root = nullptr, *first = nullptr, *second = nullptr, *other = nullptr;
    QStringList heard;

    void SetUp() override
    {
        itemtest::UseDefaultSkin();
        itemtest::StyleForm(form);
        tree = new TRKTreeView(&form);
        tree->SetParent(&form);
        tree->SetBounds(10, 10, 220, 160);
        root = tree->AddChild(nullptr, "DVD-Video");
        first = tree->AddChild(root, "Titleset1");
        second = tree->AddChild(root, "Titleset2");
        other = tree->AddChild(nullptr, "Extras");
        tree->AddChild(other, "Trailer");
        itemtest::ShowActive(form, 260, 200);
        tree->SetFocus();
    }
    // The Qt widget inside the control. Keys go to it, while mouse events go to its viewport,
    // whose coordinates visualItemRect() uses.
    QTreeWidget* Tree() const { return tree->Tree(); }
    QWidget* Viewport() const { return Tree()->viewport(); }
    // Only meaningful while the node is laid out: a node in a closed branch has an empty
    // rectangle, so its parent has to be opened first.
    QPoint TextOf(TTreeNode* node) const { return Tree()->visualItemRect(node).center(); }
    // The middle of a node's button, left of its text.
    QPoint ButtonOf(TTreeNode* node) const
    {
        const QRect r = Tree()->visualItemRect(node);
        // The node's rectangle starts after its indentation and the button sits in the step just
        // before it. With an indentation of 20 the click lands 10 pixels left of the rectangle.
        return QPoint(r.left() - Tree()->indentation() / 2, r.center().y());
    }
};

// The tree has no parent and reads no form file, so these are the values its constructor leaves. A
// form file that omits a property depends on them.
TEST(TreeFormFile, TheDefaultsAreThoseItPublishes)
{
    TRKTreeView tree(nullptr);
    EXPECT_EQ(tree.BorderColor(), clWindowFrame);
    EXPECT_FALSE(tree.DoubleBuffered());
    EXPECT_FALSE(tree.Transparent());
    EXPECT_FALSE(tree.Checkboxes());
    EXPECT_FALSE(tree.ClickExpand);
    EXPECT_EQ(tree.ItemHeight(), -1);
    EXPECT_FALSE(tree.AutoExpand);
    EXPECT_EQ(tree.BorderStyle(), TRKCustomTreeView::bsSingle);
    EXPECT_EQ(tree.ChangeDelay(), 0);
    EXPECT_TRUE(tree.HideSelection());
    EXPECT_FALSE(tree.HotTrack());
    EXPECT_FALSE(tree.MultiSelect());
    EXPECT_EQ(tree.MultiSelectStyle(), TRKCustomTreeView::TMultiSelectStyles(TRKCustomTreeView::msControlSelect));
    EXPECT_FALSE(tree.ReadOnly());
    EXPECT_FALSE(tree.RightClickSelect);
    EXPECT_FALSE(tree.RowSelect());
    EXPECT_TRUE(tree.ShowButtons() && tree.ShowLines() && tree.ShowRoot() && tree.ToolTips);
    EXPECT_EQ(tree.SortType(), TRKCustomTreeView::stNone);
    EXPECT_EQ(tree.Color(), clWindow);
    EXPECT_EQ(tree.BevelKind(), TBevel::bkNone);
    EXPECT_EQ(tree.BevelWidth(), 1);
    EXPECT_EQ(tree.Images(), nullptr);
    EXPECT_EQ(tree.StateImages(), nullptr);
}

TEST(TreeFormFile, ThePublishedTableIsReadAndItsEventsFireAsTheUserActs)
{
    itemtest::UseDefaultSkin();
    // The reader creates the objects from the class names in the XML, so the classes must be
    // registered before it runs.
    RegisterItemControlClasses();
    TTreeForm form;
    formkit::TXMLReader reader;
    ASSERT_TRUE(reader.LoadFromData(
        "<?xml version=\"1.0\"?><xform><TTreeForm Name='Form'>"
        "<TImageList Name='ilNodes' Width='12' Height='12'/><TImageList Name='ilStates'/>"
        "<TRKTreeView Name='tv' ShowButtons='False' ShowLines='False' ShowRoot='False' AutoExpand='True'"
        " ToolTips='False' RightClickSelect='True' ChangeDelay='40' SortType='stText' HideSelection='False'"
        " HotTrack='True' Indent='25' MultiSelect='True' MultiSelectStyle='[msShiftSelect,msSiblingOnly]'"
        " ReadOnly='True' RowSelect='True' Checkboxes='True' ClickExpand='True' ItemHeight='22'"
        " BorderColor='255' BorderStyle='bsNone' Ctl3D='False' Transparent='True' DoubleBuffered='True'"
        " BevelEdges='[beLeft,beTop]' BevelInner='bvLowered' BevelOuter='bvSpace' BevelKind='bkTile'"
        " BevelWidth='2' Images='ilNodes' StateImages='ilStates'"
        " Constraints.MinWidth='90' ParentShowHint='False' ShowHint='True' BiDiMode='bdRightToLeft'"
        " OnChange='tvChange' OnChanging='tvChanging' OnExpanding='tvExpanding' OnExpanded='tvExpanded'"
        " OnCollapsing='tvCollapsing' OnCollapsed='tvCollapsed' OnAddition='tvAddition' OnDeletion='tvDeletion'"
        " OnCompare='tvCompare' OnEditing='tvEditing' OnEdited='tvEdited' OnGetImageIndex='tvGetImageIndex'"
        " OnGetSelectedIndex='tvGetSelectedIndex' OnCheckItem='tvCheckItem' OnCustomDraw='tvCustomDraw'"
        " OnAdvancedCustomDraw='tvAdvancedCustomDraw' OnCustomDrawItem='tvCustomDrawItem'"
        " OnAdvancedCustomDrawItem='tvAdvancedCustomDrawItem' OnCreateNodeClass='tvCreateNodeClass'"
        " OnKeyUp='tvKeyUp'>"
        "<Items>Zeta\n\tLocked\n\t\tInside\nAlpha\n\tOpen\n\t\tLeaf</Items>"
        "</TRKTreeView></TTreeForm></xform>"));
    // Reads into the form that exists already, whose handlers are then bound by name.
    ASSERT_NE(reader.ReadRootComponent(&form), nullptr);
    auto* tree = dynamic_cast<TRKTreeView*>(form.FindComponent("tv"));
    ASSERT_NE(tree, nullptr);

    // The file gives nearly every property a value other than its default, so a property that is
    // skipped in reading shows up here.
    EXPECT_FALSE(tree->ShowButtons());
    EXPECT_FALSE(tree->ShowLines());
    // Some options are checked on the Qt widget instead of the property, which shows that they
    // were passed on and not merely stored.
    EXPECT_FALSE(tree->Tree()->rootIsDecorated());
    EXPECT_TRUE(tree->AutoExpand);
    EXPECT_FALSE(tree->ToolTips);
    EXPECT_TRUE(tree->RightClickSelect);
    EXPECT_EQ(tree->ChangeDelay(), 40);
    EXPECT_EQ(tree->SortType(), TRKCustomTreeView::stText);
    EXPECT_FALSE(tree->HideSelection());
    EXPECT_TRUE(tree->HotTrack());
    EXPECT_EQ(tree->Tree()->indentation(), 25);
    // MultiSelect turns into Qt's extended selection; below, ReadOnly likewise turns into having
    // no edit triggers.
    EXPECT_EQ(tree->Tree()->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(tree->MultiSelectStyle(), TRKCustomTreeView::msShiftSelect | TRKCustomTreeView::msSiblingOnly);
    EXPECT_EQ(tree->Tree()->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(tree->RowSelect());
    EXPECT_TRUE(tree->Checkboxes());
    EXPECT_TRUE(tree->ClickExpand);
    EXPECT_EQ(tree->ItemHeight(), 22);
    EXPECT_EQ(tree->BorderColor(), TColor(255));
    EXPECT_EQ(tree->BorderStyle(), TRKCustomTreeView::bsNone);
    EXPECT_FALSE(tree->Ctl3D());
    EXPECT_TRUE(tree->Transparent());
    EXPECT_TRUE(tree->DoubleBuffered());
    EXPECT_EQ(tree->BevelEdges(), TBevel::beLeft | TBevel::beTop);
    EXPECT_EQ(tree->BevelInner(), TBevel::bvLowered);
    EXPECT_EQ(tree->BevelOuter(), TBevel::bvSpace);
    EXPECT_EQ(tree->BevelKind(), TBevel::bkTile);
    EXPECT_EQ(tree->BevelWidth(), 2);
    // The file names the lists; the tree must end up with the very objects the form holds under
    // those names.
    EXPECT_EQ(tree->Images(), form.FindComponent("ilNodes"));
    EXPECT_EQ(tree->Images()->Width(), 12);
    EXPECT_EQ(tree->StateImages(), form.FindComponent("ilStates"));
    // No width is given in the file, so the minimum from Constraints is the only bound that can be
    // checked.
    EXPECT_GE(tree->Width(), 90);
    EXPECT_FALSE(tree->ParentShowHint());
    EXPECT_EQ(tree->Tree()->layoutDirection(), Qt::RightToLeft);
    // The nodes, of the form's class, sorted as they were read.
    EXPECT_EQ(tree->ItemLines(), QStringList({"Alpha", "\tOpen", "\t\tLeaf", "Zeta", "\tLocked", "\t\tInside"}));
    // Shows that OnCreateNodeClass was bound before the items were read; bound later, it would
    // have left the nodes with the standard class.
    EXPECT_NE(dynamic_cast<TStoryNode*>(tree->Tree()->topLevelItem(0)), nullptr);
    for (const char* made : {"node class", "added Leaf", "compare"})
        EXPECT_TRUE(form.heard.contains(made)) << made;

    // Each event, fired by what the user does (a click selects, and opens
    // or closes the node it lands on).
    tree->AutoExpand = false;
    tree->SetBevelKind(TBevel::bkNone);
    tree->SetTransparent(false);
    // Left to right again, and without bevel and transparency, before the tree is shown for input.
    tree->SetBiDiMode(bdLeftToRight);
    tree->SetBounds(0, 0, 200, 150);
    itemtest::ShowActive(form, 220, 170);
    tree->SetFocus();
    // Sorting put Alpha first, although the file lists Zeta first.
    TTreeNode* alpha = tree->Tree()->topLevelItem(0);
    TTreeNode* zeta = tree->Tree()->topLevelItem(1);
    QWidget* viewport = tree->Tree()->viewport();
    auto click = [&](TTreeNode* node) {
        QTest::mouseClick(viewport, Qt::LeftButton, {}, tree->Tree()->visualItemRect(node).center());
    };
    // Looks the editor up at each call, because it exists only while a label is being edited;
    // until then the result is null.
    auto editor = [&] { return viewport->findChild<QLineEdit*>(); };
    // The steps build on each other and must keep this order: Zeta is opened by one click and
    // closed by the next, Alpha is selected before its box is clicked, edited and renamed, and the
    // deletion comes last because Zeta is gone after it.
    const struct {
        const char* action;
        std::function<void()> act;
        QStringList heard;
    } cases[] = {
        {"show", [&] { viewport->repaint(); },
         {"advanced draw 2", "advanced draw 3", "custom draw", "advanced draw 0", "custom draw Alpha",
          "advanced draw Alpha 0", "advanced draw Alpha 1", "image Alpha", "advanced draw 1"}},
        {"click Zeta", [&] { click(zeta); },
         {"changing Zeta", "change Zeta", "expanding Zeta", "expanded Zeta", "selected image Zeta"}},
        {"click Zeta again", [&] { click(zeta); }, {"collapsing Zeta", "collapsed Zeta"}},
        {"click Alpha", [&] { click(alpha); }, {"changing Alpha", "change Alpha"}},
        {"click its check box",
         [&] { QTest::mouseClick(viewport, Qt::LeftButton, {}, tree->CheckBoxRect(alpha).center()); },
         {"check Alpha 0"}},
        {"F2",
         [&] {
             // The form file made the tree read-only, and F2 would open no editor.
             tree->SetReadOnly(false);
             QTest::keyClick(tree->Tree(), Qt::Key_F2);
         },
         {"editing Alpha"}},
        {"type and Enter",
         [&] { ASSERT_TRUE(testsupport::editInPlace(editor, "Beta")); },
         {"edited Beta"}},
        {"key up", [&] { QTest::keyClick(tree->Tree(), Qt::Key_F7); }, {QString("key %1").arg(VK_F1 + 6)}},
        {"delete a branch", [&] { tree->Delete(zeta); }, {"deleted Inside", "deleted Locked", "deleted Zeta"}},
    };
    for (const auto& c : cases) {
        // Emptied before each action, so an event from an earlier step cannot pass for this one.
        form.heard.clear();
        c.act();
        // Checks that each listed event arrives, not their order nor that there are no others.
        // Waiting is needed because repaints come later and the change is told only after the 40
        // ms delay from the file.
        for (const QString& event : c.heard)
            EXPECT_TRUE(testsupport::pumpUntil([&] { return form.heard.contains(event); }))
                << c.action << ": " << event.toStdString() << " in " << form.heard.join(", ").toStdString();
    }
}

TEST_F(TreeOptions, AChangeMayBeRefusedAndIsToldAfterTheDelay)
{
    // Opens the branch so that its children can be clicked and reached with the arrow keys. This
    // and the selection of the root come before the handlers are bound and so are not in the
    // expected list.
    root->setExpanded(true);
    Tree()->setCurrentItem(root);
    tree->OnChanging = [&](QObject*, TTreeNode* node, bool& allow) {
        heard << "changing " + node->text(0);
        // Only Titleset2 is refused, so the same handler shows a permitted and a refused change.
        allow = node != second;
    };
    tree->OnChange = [&](QObject*, TTreeNode* node) { heard << "change " + node->text(0); };

    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, TextOf(second));
    EXPECT_EQ(tree->Selected(), root) << "refused by a click";
    QTest::keyClick(Tree(), Qt::Key_Down);
    EXPECT_EQ(tree->Selected(), first);
    // Down from Titleset1 would lead to Titleset2. The refusal must hold back both the current
    // node and the selection, hence the separate look at selectedItems().
    QTest::keyClick(Tree(), Qt::Key_Down);
    EXPECT_EQ(tree->Selected(), first) << "refused from the keyboard";
    EXPECT_TRUE(Tree()->selectedItems() == QList<QTreeWidgetItem*>({first})) << "the refused node is not selected";
    // A refused change leaves a "changing" with no "change" after it: two refusals and one success
    // make four entries.
    EXPECT_EQ(heard, QStringList({"changing Titleset2", "changing Titleset1", "change Titleset1",
                                  "changing Titleset2"}));

    // With a delay, quick changes are told once, after it.
    heard.clear();
    tree->OnChanging = nullptr;
    tree->SetChangeDelay(60);
    // Up leads from Titleset1 to DVD-Video, and End to Extras, the last node shown while its
    // branch is closed. Only the second may be told, since it comes before the 60 ms are over.
    QTest::keyClick(Tree(), Qt::Key_Up);
    QTest::keyClick(Tree(), Qt::Key_End);
    EXPECT_TRUE(heard.isEmpty());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !heard.isEmpty(); }));
    EXPECT_EQ(heard, QStringList({"change Extras"}));
}

TEST_F(TreeOptions, ExpansionAndCollapseMayBeRefused)
{
    // Shared by both refusing handlers; the test switches it between the steps.
    bool allow = false;
    tree->OnExpanding = [&](QObject*, TTreeNode* node, bool& ok) {
        heard << "expanding " + node->text(0);
        ok = allow;
    };
    tree->OnExpanded = [&](QObject*, TTreeNode* node) { heard << "expanded " + node->text(0); };
    tree->OnCollapsing = [&](QObject*, TTreeNode* node, bool& ok) {
        heard << "collapsing " + node->text(0);
        ok = allow;
    };
    tree->OnCollapsed = [&](QObject*, TTreeNode* node) { heard << "collapsed " + node->text(0); };

    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, ButtonOf(root));
    EXPECT_FALSE(root->isExpanded()) << "refused by a click on the button";
    allow = true;
    // The arrow keys act on the current node, so the root has to be made current before Right can
    // open it.
    Tree()->setCurrentItem(root);
    QTest::keyClick(Tree(), Qt::Key_Right);
    EXPECT_TRUE(root->isExpanded());
    allow = false;
    QTest::keyClick(Tree(), Qt::Key_Left);
    EXPECT_TRUE(root->isExpanded()) << "refused from the keyboard";
    allow = true;
    // Opening and closing from code passes through the same events as the mouse and the keys, and
    // could be refused as well.
    root->setExpanded(false);
    // Each direction is tried twice. The refused try leaves only the first event of the pair and
    // the allowed one leaves both, which gives three entries each way.
    EXPECT_EQ(heard, QStringList({"expanding DVD-Video", "expanding DVD-Video", "expanded DVD-Video",
                                  "collapsing DVD-Video", "collapsing DVD-Video", "collapsed DVD-Video"}));
}

TEST_F(TreeOptions, MultiSelectStyleDecidesWhatCtrlAndShiftClicksSelect)
{
    using T = TRKCustomTreeView;
    using Click = std::pair<TTreeNode* TreeOptions::*, Qt::KeyboardModifiers>;
    // Default-constructed flags hold no modifier, which makes none a plain click.
    const Qt::KeyboardModifiers none, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    // Nodes are given as pointers to the fixture's members and looked up through this when
    // clicked. The expected nodes stand in tree order from top to bottom, not in the order of the
    // clicks: clicking Extras, Titleset1 and Titleset2 still expects Extras last.
    const struct {
        const char* name;
        T::TMultiSelectStyles style;
        bool rootOpen;
        std::vector<Click> clicks;
        std::vector<TTreeNode* TreeOptions::*> selected;
    } cases[] = {
        {"Ctrl adds", T::msControlSelect, true, {{&TreeOptions::first, none}, {&TreeOptions::second, ctrl}},
         {&TreeOptions::first, &TreeOptions::second}},
        {"Ctrl takes away", T::msControlSelect, true,
         {{&TreeOptions::first, none}, {&TreeOptions::second, ctrl}, {&TreeOptions::first, ctrl}},
         {&TreeOptions::second}},
        {"Shift not allowed", T::msControlSelect, true, {{&TreeOptions::first, none}, {&TreeOptions::other, shift}},
         {&TreeOptions::other}},
        {"Ctrl not allowed", T::msShiftSelect, true, {{&TreeOptions::first, none}, {&TreeOptions::other, ctrl}},
         {&TreeOptions::other}},
        {"Shift takes the nodes inside a closed one", T::msShiftSelect, false,
         {{&TreeOptions::root, none}, {&TreeOptions::other, shift}},
         {&TreeOptions::root, &TreeOptions::first, &TreeOptions::second, &TreeOptions::other}},
        {"only those shown", T::msShiftSelect | T::msVisibleOnly, false,
         {{&TreeOptions::root, none}, {&TreeOptions::other, shift}}, {&TreeOptions::root, &TreeOptions::other}},
        {"Ctrl keeps to siblings", T::msControlSelect | T::msSiblingOnly, true,
         {{&TreeOptions::first, none}, {&TreeOptions::second, ctrl}, {&TreeOptions::other, ctrl}},
         {&TreeOptions::other}},
        {"Shift keeps to siblings", T::msShiftSelect | T::msSiblingOnly, true,
         {{&TreeOptions::first, none}, {&TreeOptions::other, shift}}, {&TreeOptions::other}},
        {"Ctrl not allowed among siblings", T::msShiftSelect | T::msSiblingOnly, true,
         {{&TreeOptions::first, none}, {&TreeOptions::second, ctrl}}, {&TreeOptions::second}},
        {"Shift ranges from the last plain click", T::msShiftSelect, true,
         {{&TreeOptions::root, none}, {&TreeOptions::other, shift}, {&TreeOptions::first, shift}},
         {&TreeOptions::root, &TreeOptions::first}},
        {"Ctrl+Shift adds a range", T::msControlSelect | T::msShiftSelect, true,
         {{&TreeOptions::other, none}, {&TreeOptions::first, ctrl}, {&TreeOptions::second, ctrl | shift}},
         {&TreeOptions::first, &TreeOptions::second, &TreeOptions::other}},
    };
    // The styles have an effect only with multiple selection on; without it a click would select
    // one node whatever the modifier.
    tree->SetMultiSelect(true);
    // Keeps repeated clicks on the same node from opening its label editor.
    tree->SetReadOnly(true);
    for (const auto& c : cases) {
        tree->SetMultiSelectStyle(c.style);
        // The closed branch matters to two cases: a range from DVD-Video to Extras takes in both
        // titlesets with msShiftSelect alone, and skips them when msVisibleOnly is added.
        root->setExpanded(c.rootOpen);
        Tree()->clearSelection();
        // Clears the current node as well as the selection, since a range starts from a node
        // clicked before. Each case therefore begins with a plain click that sets a new start.
        Tree()->setCurrentItem(nullptr);
        for (const Click& click : c.clicks)
            QTest::mouseClick(Viewport(), Qt::LeftButton, click.second, TextOf(this->*click.first));
        QList<TTreeNode*> expected;
        for (TTreeNode* TreeOptions::*node : c.selected)
            expected << this->*node;
        QStringList got;
        for (TTreeNode* node : tree->Selections())
            got << node->text(0);
        // Compares the order too. In the case with three clicks and Shift, the range runs from
        // DVD-Video both times, so the second Shift click shrinks it to DVD-Video and Titleset1.
        EXPECT_EQ(tree->Selections(), expected) << c.name << ": " << got.join(", ").toStdString();
    }
}

TEST_F(TreeOptions, AutoExpandOpensTheSelectedBranchAlone)
{
    tree->AutoExpand = true;
    // Extras opens when it is selected, so that the next step has an open branch to close.
    Tree()->setCurrentItem(other);
    Tree()->setCurrentItem(root);
    EXPECT_TRUE(root->isExpanded());
    EXPECT_FALSE(other->isExpanded()) << "the branch left closes";
    // Titleset1 has no children to open; what counts is that moving into a branch does not close
    // it.
    Tree()->setCurrentItem(first);
    EXPECT_TRUE(root->isExpanded()) << "the branch holding the new node stays open";
    // The same rule must hold for a click, which reaches the selection by another way than
    // setCurrentItem().
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, TextOf(other));
    EXPECT_TRUE(other->isExpanded());
    EXPECT_FALSE(root->isExpanded());
}

TEST_F(TreeOptions, ARightClickSelectsOnlyWhenAsked)
{
    Tree()->setCurrentItem(root);
    struct Case {
        bool rightClickSelect;
        TTreeNode* TreeOptions::*selected;
    };
    // The same click on Extras in both cases: without the option DVD-Video stays selected, with it
    // Extras is.
    for (const Case& c : {Case{false, &TreeOptions::root}, Case{true, &TreeOptions::other}}) {
        // Puts the selection back, so each case starts from DVD-Video.
        Tree()->setCurrentItem(root);
        tree->RightClickSelect = c.rightClickSelect;
        QTest::mouseClick(Viewport(), Qt::RightButton, {}, TextOf(other));
        EXPECT_EQ(tree->Selected(), this->*c.selected) << c.rightClickSelect;
    }
}

TEST_F(TreeOptions, SortedNodesStaySortedAndOnCompareMayDecide)
{
    root->setExpanded(true);
    Tree()->setCurrentItem(second);
    // Added before sorting is switched on, so SetSortType() itself has to move it; the two nodes
    // added after that have to find their places on being added.
    tree->AddChild(nullptr, "Archive");
    tree->SetSortType(TRKCustomTreeView::stText);
    tree->AddChild(root, "Titleset0");
    tree->AddChild(nullptr, "Bonus");
    EXPECT_EQ(tree->ItemLines(), QStringList({"Archive", "Bonus", "DVD-Video", "\tTitleset0", "\tTitleset1",
                                              "\tTitleset2", "Extras", "\tTrailer"}));
    EXPECT_EQ(tree->Selected(), second) << "sorting keeps the selected node";
    EXPECT_TRUE(root->isExpanded()) << "and what was open";

    // Longest text first, decided by the handler.
    tree->OnCompare = [](QObject*, TTreeNode* a, TTreeNode* b, int, int& compare) {
        // Negative when a is the longer text, which puts a first. Archive has 7 letters and Extras
        // 6, giving -1, so Archive comes before Extras.
        compare = int(b->text(0).size()) - int(a->text(0).size());
    };
    // The nodes stand in text order, and binding the handler is followed by an explicit sort to
    // apply the new rule.
    tree->AlphaSort();
    QStringList top;
    for (int i = 0; i < Tree()->topLevelItemCount(); ++i)
        top << Tree()->topLevelItem(i)->text(0);
    // The lengths are 9, 7, 6 and 5, all different, so the order does not depend on how ties are
    // settled.
    EXPECT_EQ(top, QStringList({"DVD-Video", "Archive", "Extras", "Bonus"}));
}

TEST_F(TreeOptions, LabelsAreEditedUnlessReadOnlyOrRefused)
{
    Tree()->setCurrentItem(other);
    bool allow = true;
    tree->OnEditing = [&](QObject*, TTreeNode*, bool& ok) { ok = allow; };
    // The handler may change the text before it is stored: " Bonus " is trimmed to "Bonus" and
    // becomes "Bonus!".
    tree->OnEdited = [&](QObject*, TTreeNode*, QString& text) { text = text.trimmed() + "!"; };
    auto editor = [&] { return Viewport()->findChild<QLineEdit*>(); };

    QTest::keyClick(Tree(), Qt::Key_F2);
    ASSERT_TRUE(testsupport::editInPlace(editor, " Bonus "));
    // Waits for the text to change instead of reading it at once, because the edit may be
    // completed after the key press returns.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return other->text(0) != "Extras"; }));
    EXPECT_EQ(other->text(0), "Bonus!") << "the handler had the last word";

    struct Case {
        bool readOnly, allow;
    };
    // One reason at a time: read-only while the handler would allow it, then editable while the
    // handler refuses.
    for (const Case& c : {Case{true, true}, Case{false, false}}) {
        tree->SetReadOnly(c.readOnly);
        allow = c.allow;
        QTest::keyClick(Tree(), Qt::Key_F2);
        // There is no event to wait for when nothing should happen, so an editor is given 50 ms to
        // appear.
        QTest::qWait(50);
        // An editor from the earlier edit may still exist without being shown, so a hidden one
        // counts as none.
        EXPECT_TRUE(!editor() || !editor()->isVisible()) << c.readOnly << c.allow;
    }
}

TEST_F(TreeOptions, EveryNodeThatGoesIsToldChildrenFirst)
{
    tree->OnAddition = [&](QObject*, TTreeNode* node) { heard << "added " + node->text(0); };
    tree->OnDeletion = [&](QObject*, TTreeNode* node) { heard << "deleted " + node->text(0); };
    // Puts a third level under DVD-Video, so that the order of deletion is seen over more than one
    // step down.
    tree->AddChild(first, "Clip");
    // Each node is told after its children: Clip, then Titleset1 which held it, then Titleset2,
    // and DVD-Video last.
    tree->Delete(root);
    // Cleared on the Qt widget and not through the control; the nodes that go this way must be
    // told too, Trailer before Extras.
    Tree()->clear();
    EXPECT_EQ(heard, QStringList({"added Clip", "deleted Clip", "deleted Titleset1", "deleted Titleset2",
                                  "deleted DVD-Video", "deleted Trailer", "deleted Extras"}));
}

TEST_F(TreeOptions, ACutOffTextShowsWholeInATip)
{
    TTreeNode* longNode = tree->AddChild(nullptr, "A titleset with a name far longer than the tree is wide");
    // Returns the tip a node gives, or an empty text for none. The tip of the call before is
    // hidden first and waited for, since it would otherwise be taken for the new one.
    auto tipAt = [&](TTreeNode* node) {
        QToolTip::hideText();
        EXPECT_TRUE(testsupport::pumpUntil([] { return !QToolTip::isVisible(); }));
        // A little way into the node's rectangle. The point counts from its left end because the
        // long node reaches beyond the viewport.
        const QPoint at = Tree()->visualItemRect(node).topLeft() + QPoint(30, 4);
        QHelpEvent help(QEvent::ToolTip, at, Viewport()->mapToGlobal(at));
        // Sends the event that a resting pointer would cause, so the test need not wait for the
        // tip delay.
        QApplication::sendEvent(Viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tipAt(longNode), longNode->text(0));
    EXPECT_EQ(tipAt(other), "") << "a text shown whole needs no tip";
    tree->ToolTips = false;
    EXPECT_EQ(tipAt(longNode), "");
}

TEST_F(TreeOptions, HideSelectionHidesItWithoutTheFocus)
{
    Tree()->setCurrentItem(other);
    // Reads a pixel near the right end of the row, away from the short text, where only the
    // background of the selection can show.
    auto rowColour = [&] {
        const QRect r = Tree()->visualItemRect(other);
        return Viewport()->grab().toImage().pixelColor(r.right() - 2, r.center().y());
    };
    const QColor focused = rowColour();
    // A second tree below the first takes the focus away; it ends up as the focused control, so
    // the first must paint itself without the focus.
    auto* away = new TRKTreeView(&form);
    away->SetParent(&form);
    away->SetBounds(10, 175, 50, 20);
    away->SetFocus();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !Tree()->hasFocus(); }));
    EXPECT_NE(rowColour(), focused);
    // Compares with the lower right corner of the viewport, which lies below the last node. A
    // selection that merely turned paler would pass the check above but not this one.
    EXPECT_EQ(rowColour(), Viewport()->grab().toImage().pixelColor(Viewport()->width() - 2, Viewport()->height() - 2))
        << "like the empty field below the nodes";
    tree->SetHideSelection(false);
    // With the option off the row must differ from the empty field although the focus is still
    // elsewhere.
    EXPECT_NE(rowColour(), Viewport()->grab().toImage().pixelColor(Viewport()->width() - 2, Viewport()->height() - 2));
}

TEST(TreeLooks, ButtonsAndLinesLookAsTheirReference)
{
    // The picture depends on the skin, and the engine is global, so the test does not rely on what
    // ran before it.
    itemtest::UseDefaultSkin();
    EXPECT_TRUE(itemtest::MatchesReference(TreeOptionLooks(), "tree-options"));
}

TEST(TreeLooks, PicturesAndCustomDrawingLookAsTheirReference)
{
    itemtest::UseDefaultSkin();
    EXPECT_TRUE(itemtest::MatchesReference(TreeDrawingLooks(), "tree-drawing"));
}

} // namespace

#include "TreeOptionsTest.moc"
