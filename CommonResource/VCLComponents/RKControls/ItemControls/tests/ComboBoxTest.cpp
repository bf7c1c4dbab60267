// The combo box with real input: typing, input-method commits, the
// clipboard, type-ahead on the injected clock, and the item list.
#include "ItemsTestSupport.h"
#include "RKComboBox.h"
#include "RKSysUtils.h"
#include "TestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QSizeGrip>
#include <QTest>

using namespace vcl;

namespace {

// The tests count on this order and on the shared beginnings: "ap" fits items 0 and 1, "b" fits 2
// and 3, and only item 4 begins with "c".
const QStringList kFruit{"Apple", "Apricot", "Banana", "Blueberry", "Cherry"};

// Each test starts with a shown form and a focused combo box holding the five fruits. The counters
// record how often the change and select events came.
struct ComboFixture : ::testing::Test {
    TPanelControl form{nullptr};
    TRKComboBox* combo = nullptr;
    int changes = 0, selects = 0;

    void SetUp() override
    {
        itemtest::UseDefaultSkin();
        itemtest::StyleForm(form);
        combo = new TRKComboBox(&form);
        combo->SetParent(&form);
        combo->SetBounds(10, 10, 160, 25);
        combo->SetItemTexts(kFruit);
        // The handlers come after the items, so filling the list is not counted.
        combo->OnChange = [this](QObject*) { ++changes; };
        combo->OnSelect = [this](QObject*) { ++selects; };
        itemtest::ShowActive(form, 300, 120);
        combo->SetFocus();
        // Without the focus the key tests and Commit would reach another widget or none, so a test
        // does not start before the combo has it.
        ASSERT_TRUE(testsupport::pumpUntil([&] { return combo->ComboFocused(); }));
    }
    QLineEdit* Edit() const { return combo->ComboWidget()->lineEdit(); }
    // Sends the text as an input method does, as one commit to the focused widget with no key
    // events, so completion cannot lean on key presses.
    void Commit(const QString& text)
    {
        QInputMethodEvent e;
        e.setCommitString(text);
        QApplication::sendEvent(QApplication::focusWidget(), &e);
    }
};

TEST_F(ComboFixture, TypingCompletesFromTheItemsAndTheNextKeyReplacesTheCompletedPart)
{
    ASSERT_NE(Edit(), nullptr);
    // No item was selected before; "a" finds Apple first, and the completed "pple" stays selected
    // so that the next key overwrites it.
    QTest::keyClicks(Edit(), "a");
    EXPECT_EQ(Edit()->text(), "apple") << "the typed letters stay as typed, the rest comes from the item";
    EXPECT_EQ(Edit()->selectedText(), "pple");
    EXPECT_EQ(combo->ItemIndex(), 0);
    // "p" gives "ap", which still finds Apple; "r" gives "apr", which only Apricot begins with. Of
    // the three keys just "a" and "r" change the item, hence two selects.
    QTest::keyClicks(Edit(), "pr");
    EXPECT_EQ(Edit()->text(), "apricot");
    EXPECT_EQ(Edit()->selectedText(), "icot");
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(selects, 2) << "a change of the selected item selects";

    // Backspace with the completed part selected removes the selection only.
    QTest::keyClick(Edit(), Qt::Key_Backspace);
    EXPECT_EQ(Edit()->text(), "apr");
    EXPECT_FALSE(Edit()->hasSelectedText());
    EXPECT_EQ(combo->ItemIndex(), -1);
    // Deleting does not complete again: "ap" would otherwise turn back into "apple".
    QTest::keyClick(Edit(), Qt::Key_Backspace);
    EXPECT_EQ(Edit()->text(), "ap");

    // Text no item begins with is typed as it is.
    QTest::keyClicks(Edit(), "x!");
    EXPECT_EQ(Edit()->text(), "apx!");
    EXPECT_EQ(combo->ItemIndex(), -1);
    EXPECT_GE(changes, 2);
}

TEST_F(ComboFixture, AnInputMethodCommitCompletesLikeTypedKeys)
{
    // Two characters arrive in a single commit and are matched together, so Banana is passed over
    // for item 3. The next commit replaces the selected "ueberry" and leaves "bl" in front of its
    // own text.
    Commit("bl");
    EXPECT_EQ(Edit()->text(), "blueberry");
    EXPECT_EQ(Edit()->selectedText(), "ueberry");
    EXPECT_EQ(combo->ItemIndex(), 3);
    Commit(QString::fromUtf8("\xC3\xA9t\xC3\xA9"));  // "été": no item, every character kept
    EXPECT_EQ(Edit()->text(), QString::fromUtf8("bl\xC3\xA9t\xC3\xA9"));
    EXPECT_EQ(combo->ItemIndex(), -1);

    // A character beyond the basic plane completes whole.
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E");
    combo->Items().Add(clef + " Score");
    combo->SetComboText("");
    Commit(clef);
    EXPECT_EQ(Edit()->text(), clef + " Score");
    EXPECT_EQ(Edit()->selectedText(), " Score");
    // The first Backspace takes the selected " Score", the second the clef, which is two UTF-16
    // units; removing one unit would leave half a character behind.
    QTest::keyClick(Edit(), Qt::Key_Backspace);
    QTest::keyClick(Edit(), Qt::Key_Backspace);
    EXPECT_EQ(Edit()->text(), "") << "Backspace removes the pair whole";
}

// In the list style there is no edit line, so the keys go to the combo widget itself and TypedText
// holds what was typed.
TEST_F(ComboFixture, AutoDropDownOpensTheListAndAutoCloseUpClosesItOnAWholeItem)
{
    combo->SetStyle(TRKCustomComboBox::csDropDownList);
    combo->AutoDropDown = true;
    combo->AutoCloseUp = true;
    QWidget* w = combo->ComboWidget();
    QTest::keyClick(w, Qt::Key_C);
    EXPECT_TRUE(combo->DroppedDown());
    EXPECT_EQ(combo->ItemIndex(), 4);
    // "cherr" is only the beginning of an item, so the list has to stay open until the "y". The
    // match ignores case: "cherry" counts as Cherry.
    QTest::keyClicks(w, "herr");
    EXPECT_TRUE(combo->DroppedDown());
    QTest::keyClick(w, Qt::Key_Y);
    EXPECT_FALSE(combo->DroppedDown()) << "the typed text is a whole item";
    EXPECT_EQ(combo->TypedText(), "cherry");
}

TEST_F(ComboFixture, CopyAndPasteGoThroughTheClipboardWithoutCompletion)
{
    combo->SetComboText("Cherry pie");
    Edit()->selectAll();
    QTest::keyClick(Edit(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "Cherry pie");
    // End drops the selection, so the paste is added behind the text; with everything still
    // selected it would replace the text and look like no change.
    QTest::keyClick(Edit(), Qt::Key_End);
    QTest::keyClick(Edit(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Edit()->text(), "Cherry pieCherry pie") << "Ctrl+V pastes; it is no typed v";
    // "Ban" is chosen because typing it would complete to Banana.
    QApplication::clipboard()->setText("Ban");
    Edit()->selectAll();
    QTest::keyClick(Edit(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Edit()->text(), "Ban") << "pasting does not complete";
    EXPECT_GE(changes, 2);
}

// Type-ahead in the list style searches with what was typed within the
// delay of the previous key (the platform services' clock).
TEST_F(ComboFixture, ListTypeAheadKeepsTypingWithinTheDelayAndStartsAgainAfterIt)
{
    itemtest::InjectedServices clock;
    combo->SetStyle(TRKCustomComboBox::csDropDownList);
    QWidget* w = combo->ComboWidget();
    struct Step {
        Qt::Key key;
        DWORD after;   // milliseconds since the previous key
        const char* typed;
        int index;
    };
    // The delay is 500 milliseconds: a key after 499 still continues ("ap" to "apr"), one after
    // 500 starts anew ("b", not "aprb"). Backspace shortens "bl" to "b" but stays on item 3, which
    // still fits. "x" would make "bax", which no item begins with, so both the typed text and the
    // item stay.
    const Step steps[] = {
        {Qt::Key_A, 0, "a", 0},         {Qt::Key_P, 100, "ap", 0},     {Qt::Key_R, 499, "apr", 1},
        {Qt::Key_B, 500, "b", 2},       {Qt::Key_L, 20, "bl", 3},      {Qt::Key_Backspace, 20, "b", 3},
        {Qt::Key_A, 20, "ba", 2},       {Qt::Key_X, 20, "ba", 2},       {Qt::Key_C, 600, "c", 4},
    };
    for (const Step& s : steps) {
        // Only the injected clock moves, so the gaps are exact however slowly the test runs.
        clock->now += s.after;
        QTest::keyClick(w, s.key);
        EXPECT_EQ(combo->TypedText(), s.typed) << "after " << QTest::toString(s.key);
        EXPECT_EQ(combo->ItemIndex(), s.index) << "after " << s.typed;
    }
    EXPECT_EQ(combo->ComboText(), "Cherry");
}

TEST_F(ComboFixture, ItemsAndTheSelectedItemSurviveStyleSortAndCaseChanges)
{
    combo->SetItemIndex(3);
    // The loop ends with csDropDown on purpose: the typing at the end of the test needs an edit
    // line again.
    for (auto style : {TRKCustomComboBox::csDropDownList, TRKCustomComboBox::csOwnerDrawFixed,
                       TRKCustomComboBox::csSimple, TRKCustomComboBox::csOwnerDrawVariable,
                       TRKCustomComboBox::csDropDown}) {
        combo->SetStyle(style);
        EXPECT_EQ(combo->Items().ToStringList(), kFruit) << style;
        EXPECT_EQ(combo->ItemIndex(), 3) << style;
        EXPECT_EQ(combo->ComboText(), "Blueberry") << style;
    }
    // Zucchini is put first and selected, so sorting has to carry the selection from 0 to 5,
    // behind the five fruits. Date then goes in at 5, between Cherry and Zucchini.
    combo->Items().Insert(0, "Zucchini");
    combo->SetItemIndex(0);
    combo->SetSortedItems(true);
    EXPECT_EQ(combo->Items().Get(5), "Zucchini");
    EXPECT_EQ(combo->ItemIndex(), 5) << "the selected item moves with its place";
    EXPECT_EQ(combo->Items().Add("Date"), 5) << "a sorted list inserts in order";
    combo->SetCharCase(TRKCustomComboBox::ecUpperCase);
    // No item begins with the resulting text, so nothing is completed. The text that was there
    // before the key is in capitals too, not just the new letter.
    QTest::keyClicks(Edit(), "q");
    EXPECT_EQ(Edit()->text(), "ZUCCHINIQ");
}

// Clearing and refilling a list inside an update bracket must not lose the user's choice. The
// index reads -1 while the list is empty, and EndUpdate puts the remembered one back.
TEST_F(ComboFixture, AnUpdateBracketKeepsTheSelectedIndex)
{
    combo->SetItemIndex(2);
    combo->Items().BeginUpdate();
    combo->Items().Clear();
    EXPECT_EQ(combo->ItemIndex(), -1);
    combo->Items().AddStrings(kFruit);
    combo->Items().EndUpdate();
    EXPECT_EQ(combo->ItemIndex(), 2);
    EXPECT_EQ(combo->ComboText(), "Banana");

    combo->Items().BeginUpdate();
    combo->SetItemIndex(4);  // the newest index is the one restored
    combo->Items().Clear();
    combo->Items().AddStrings(kFruit);
    combo->Items().EndUpdate();
    EXPECT_EQ(combo->ItemIndex(), 4);
}

// With five items the valid places are 0 to 4. The bad ones tried are -1, 5 and 8; 5 is the one
// that a check against the count with the wrong comparison would let through.
TEST_F(ComboFixture, ObjectsOutsideTheListRaiseAtTheCountToo)
{
    int tag = 7;
    combo->Items().SetObject(4, &tag);
    EXPECT_EQ(combo->Items().Objects(4), &tag);
    EXPECT_EQ(combo->Items().Objects(0), nullptr);
    for (int bad : {-1, int(kFruit.size()), int(kFruit.size()) + 3}) {
        try {
            combo->Items().Objects(bad);
            // Reached only when the call above did not raise; the message must also name the index
            // asked for.
            ADD_FAILURE() << "no error for " << bad;
        } catch (const EListError& e) {
            EXPECT_EQ(e.Message(), Format("List index out of bounds (%d)", bad));
        }
    }
    EXPECT_THROW(combo->Items().Insert(int(kFruit.size()) + 1, "x"), EListError);
    // Reading a text outside the list does not raise, unlike reading an object there.
    EXPECT_EQ(combo->Items().Get(99), "");
}

TEST_F(ComboFixture, TheListOpensAndAChosenItemSelects)
{
    int drops = 0, closes = 0;
    combo->OnDropDown = [&](QObject*) { ++drops; };
    combo->OnCloseUp = [&](QObject*) { ++closes; };
    combo->SetStyle(TRKCustomComboBox::csDropDownList);
    // The pointer is moved over the button first, since the hot look follows the pointer and not
    // the click.
    QTest::mouseMove(combo->ComboWidget(), combo->ButtonRect().center());
    EXPECT_TRUE(combo->Hot());
    QTest::mouseClick(combo->ComboWidget(), Qt::LeftButton, {}, combo->ButtonRect().center());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return combo->DroppedDown(); }));
    EXPECT_EQ(drops, 1);
    QAbstractItemView* view = combo->ComboWidget()->view();
    // The drop-down state and the visible view are waited for separately, as the keys below are
    // sent to the view.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return view->isVisible(); }));
    // Home goes to item 0, Down to item 1, and Return chooses it. Moving through the open list
    // must not select, so one select is counted in all.
    QTest::keyClick(view, Qt::Key_Home);
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !combo->DroppedDown(); }));
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(selects, 1);
}

// Runs three settings of the list: without a grip, with a grip that snaps to whole items, and with
// a grip that keeps the dragged height. The same drag is used for both grips, so only the setting
// can make the difference.
TEST_F(ComboFixture, AResizableListHasAGripAndKeepsWholeItemsUnlessToldOtherwise)
{
    QStringList many;
    for (int i = 0; i < 30; ++i)
        many << QString("Clip %1").arg(i);
    combo->SetItemTexts(many);
    combo->SetStyle(TRKCustomComboBox::csDropDownList);
    QAbstractItemView* view = combo->ComboWidget()->view();
    struct Case {
        bool resizing, noIntegralHeight;
    };
    for (const Case c : {Case{false, true}, Case{true, false}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message() << "resizing " << c.resizing << ", no integral height " << c.noIntegralHeight);
        combo->SetEnableResizing(c.resizing);
        combo->SetNoIntegralHeight(c.noIntegralHeight);
        combo->ComboWidget()->showPopup();
        ASSERT_TRUE(testsupport::pumpUntil([&] { return combo->DropDownList() != nullptr; }));
        QWidget* list = combo->DropDownList();
        auto* grip = view->findChild<QSizeGrip*>("ListSizeGrip");
        EXPECT_EQ(grip != nullptr, c.resizing);
        EXPECT_EQ(view->verticalScrollBarPolicy(), c.resizing ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
        if (grip) {
            // The user drags the grip down by a part of an item.
            const int before = list->height();
            const int row = view->sizeHintForRow(0);
            const QPoint start = grip->rect().center();
            QTest::mousePress(grip, Qt::LeftButton, {}, start);
            // Three and a half rows, so 70 pixels for a row of 20. The half row matters: a drag by
            // whole rows would end alike with and without snapping.
            QTest::mouseMove(grip, start + QPoint(10, row * 3 + row / 2));
            QTest::mouseRelease(grip, Qt::LeftButton, {}, start + QPoint(10, row * 3 + row / 2));
            ASSERT_TRUE(testsupport::pumpUntil([&] { return list->height() > before; }));
            // Lets the remaining resize events run, so that the height measured below is the final
            // one.
            QApplication::processEvents();
            if (c.noIntegralHeight)
                EXPECT_EQ(list->height(), before + row * 3 + row / 2) << "the height as dragged";
            else
                EXPECT_EQ(view->viewport()->height() % row, 0) << "whole items only";
        }
        // The list is closed again so that the next settings apply to a list that opens anew.
        combo->ComboWidget()->hidePopup();
        ASSERT_TRUE(testsupport::pumpUntil([&] { return !combo->DroppedDown(); }));
    }
}

// Covers both owner-draw styles: the variable one asks for a height per item, the fixed one uses a
// single height for the list. The handler notes each call and fills the item with a colour that
// can be recognised in the picture.
TEST_F(ComboFixture, OwnerDrawStylesDrawAndMeasureThroughTheirEvents)
{
    std::vector<std::pair<int, unsigned>> drawn;
    combo->OnDrawItem = [&](QObject* sender, int index, const QRect& rect, unsigned state) {
        drawn.push_back({index, state});
        static_cast<TRKComboBox*>(sender)->Canvas().Painter()->fillRect(rect, Qt::magenta);
    };
    // Gives 10 for item 0 and 22 for item 3, so a list that used one height for all would be
    // noticed.
    combo->OnMeasureItem = [](QObject*, int index, int& height) { height = 10 + index * 4; };
    combo->SetStyle(TRKCustomComboBox::csOwnerDrawVariable);
    combo->SetItemIndex(2);
    // Grabbing paints the control, so the last call noted is the one for its face. The state is
    // tested bit by bit, since other bits may be set with it.
    const QImage face = combo->grab().toImage();
    EXPECT_EQ(face.pixelColor(combo->InnerRect().center()), QColor(Qt::magenta)) << "the face shows the item drawn";
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back().first, 2);
    EXPECT_TRUE(drawn.back().second & TRKCustomComboBox::odComboBoxEdit);
    EXPECT_TRUE(drawn.back().second & TRKCustomComboBox::odFocused) << "the focused control draws its item focused";

    QAbstractItemView* view = combo->ComboWidget()->view();
    combo->SetDroppedDown(true);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return view->isVisible(); }));
    EXPECT_EQ(view->visualRect(view->model()->index(0, 0)).height(), 10);
    EXPECT_EQ(view->visualRect(view->model()->index(3, 0)).height(), 22) << "each item its own height";
    combo->SetDroppedDown(false);
    combo->SetStyle(TRKCustomComboBox::csOwnerDrawFixed);
    // The measure handler is still set and would give 22 for item 3; 18 shows that the fixed style
    // does not use it.
    combo->SetItemHeight(18);
    combo->SetDroppedDown(true);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return view->isVisible(); }));
    EXPECT_EQ(view->visualRect(view->model()->index(3, 0)).height(), 18);
    combo->SetDroppedDown(false);
}

// The skin's parts are found by their ids, whatever their order in the
// file.
TEST(ComboSkin, FrameButtonAndArrowAreFoundByPartId)
{
    testsupport::TempDir dir;
    const QString box = "<State type=\"box\"><Brush Color=\"$%1\"/><Pen Style=\"clear\"/></State>";
    // Builds one part with the given number of states, all looking the same, so only ids, names
    // and state counts can tell the cases apart.
    auto part = [&](int id, const char* name, int states) {
        QString s = QString("<Part id=\"%1\" Name=\"%2\">").arg(id).arg(name);
        for (int i = 0; i < states; ++i)
            s += box.arg("202020");
        return s + "</Part>";
    };
    struct Case {
        const char* item;
        QString parts;
        bool frameLayout;
    };
    // The button layout is expected where part 2 is called Frame and part 0 has four states. Each
    // other case misses one of these: part 2 has another name (Plain, ButtonThirdEdge), part 0 has
    // two states (ButtonTwoStates), or the Frame has id 3 (NoPartTwo). The parts are mostly listed
    // out of id order, so a lookup by position would fail.
    const Case cases[] = {
        {"Plain", part(2, "Arrow", 1) + part(1, "Face", 4) + part(0, "Frame", 4), false},
        {"ButtonLast", part(2, "Frame", 4) + part(1, "Arrow", 1) + part(0, "Button", 4), true},
        {"ButtonThirdEdge", part(0, "Button", 4) + part(1, "Arrow", 1) + part(2, "Edge", 4), false},
        {"ButtonFramed", part(1, "Arrow", 1) + part(2, "Frame", 1) + part(0, "Button", 4), true},
        {"ButtonTwoStates", part(1, "Arrow", 1) + part(2, "Frame", 1) + part(0, "Button", 2), false},
        {"NoPartTwo", part(1, "Arrow", 1) + part(3, "Frame", 1) + part(0, "Button", 4), false},
    };
    std::vector<std::pair<QString, QString>> files;
    for (const Case& c : cases)
        files.push_back({c.item, QString("<Skin><Item name=\"%1\">%2</Item></Skin>").arg(c.item, c.parts)});
    files.push_back({"Controls", "<Skin/>"});
    itemtest::UseSkin(QString::fromStdString(dir.path().string()), files);
    TRKComboBox combo(nullptr);
    for (const Case& c : cases) {
        combo.SetSkinName(c.item);
        ASSERT_NE(combo.SkinItem(), nullptr) << c.item;
        EXPECT_EQ(combo.FrameLayout(), c.frameLayout) << c.item;
        // In the button layout the frame is part 2; in the plain one part 0 serves as the frame.
        EXPECT_EQ(combo.FramePartId(), c.frameLayout ? 2 : 0) << c.item;
    }
    combo.SetSkinName("Plain(3)");
    EXPECT_EQ(combo.SkinName(), "Plain") << "the part id is dropped";
    // The skin engine is shared, so the default skin is put back for the tests that run after this
    // one.
    itemtest::UseDefaultSkin();
}

} // namespace
