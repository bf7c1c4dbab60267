// The list's object model: the stored item stream, moves, column widths,
// automatic widths, deletion order, check states, groups and owner data.
#include "ListViewTestSupport.h"
#include "Forms.h"
#include "XMLReader.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <QtEndian>
#include <set>
#include <gtest/gtest.h>

using lvtest::Captions;

namespace {

// ---- the item stream

// A stream written by the first version: 4-byte data, 2-byte sub-item images.
QByteArray VersionOneStream(const QString& caption, int32_t data, const QString& sub, int16_t subImage)
{
    // The bytes are put together by hand and not by WriteItemData, so this layout stays the same
    // whatever the writer does. Numbers go in little-endian. A text is one length byte and then
    // that many two-byte UTF-16 units: "abc" takes 1 + 6 = 7 bytes.
    QByteArray b;
    auto i32 = [&](int32_t v) { v = qToLittleEndian(v); b.append(reinterpret_cast<const char*>(&v), 4); };
    auto text = [&](const QString& s) {
        // One byte holds the length, so a caller must keep each text to 255 units; above that the
        // count would wrap while all the units still followed.
        b.append(char(s.size()));
        for (QChar c : s) {
            const uint16_t u = qToLittleEndian(c.unicode());
            b.append(reinterpret_cast<const char*>(&u), 2);
        }
    };
    // The version comes first, at offset 0; the test overwrites this byte to get streams of other
    // versions.
    b.append(char(1));
    i32(0);
    i32(1);
    for (int32_t v : {3, -1, -1, 1, 0, 7})  // image, state, overlay, sub-item count, group, tag
        i32(v);
    b.append(char(1));
    b.append(char(0));
    i32(data);
    text(caption);
    text(sub);
    const int16_t img = qToLittleEndian(subImage);
    b.append(reinterpret_cast<const char*>(&img), 2);
    return b;
}

// Works in three parts: each case goes through WriteItemData into a second view's ReadItemData; a
// handmade version 1 stream is read into a fresh view; that same view then gets streams with other
// version bytes and one that is cut short, for which ReadItemData must return false.
TEST(ItemStream, RoundTripsAndReadsOlderAndRefusesUnknownVersions)
{
    struct Case {
        const char* name;
        QString caption;
        QString sub;
        intptr_t data;
        int subImage;
        QString expectedCaption;
    };
    const QString long300(300, QChar('x'));
    // 254 single units and an emoji of two units make 256. A cut at 255 would keep the first half
    // of the pair without the second, so the whole pair has to go and 254 units are left.
    QString pairCut(254, QChar('y'));
    pairCut += QString::fromUtf8("😀");  // the pair would be split at 255
    // The values expose a field that is too narrow: 70000 kept in 16 bits would come back as 70000
    // - 65536 = 4464, and the pointer would lose its upper half in 32 bits. Only the caption has
    // an expected value of its own, since it is the one text here that gets shortened.
    const Case cases[] = {
        {"plain", "Clip", "00:01", 42, 2, "Clip"},
        {"unicode texts", QString::fromUtf8("Zoë – 日本の旅"), QString::fromUtf8("Größe"), 1, 0,
         QString::fromUtf8("Zoë – 日本の旅")},
        {"a whole 64-bit pointer", "p", "s", intptr_t(0x7FFF12345678ABCDLL), -1, "p"},
        {"a sub-item image beyond 16 bits", "i", "s", 0, 70000, "i"},
        {"300 characters come back as 255", long300, "s", 0, 1, long300.left(255)},
        {"a surrogate pair is not split", pairCut, "s", 0, 1, pairCut.left(254)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRKListView source(nullptr);
        TRKListItem* item = source.Items()->Add();
        item->SetCaption(c.caption);
        item->SetData(c.data);
        item->SubItems().Add(c.sub);
        item->SetSubItemImages(0, c.subImage);
        // Neither view has a group, yet 5 is expected back: the id travels as a plain number and
        // needs no group of that id in the target.
        item->SetGroupID(5);
        item->SetTag(9);
        item->SetChecked(true);
        // Follows SetChecked and must not undo it: the copy is expected to be checked and to have
        // state index 2 at the same time.
        item->SetStateIndex(2);
        TRKListView target(nullptr);
        // A failed read ends the test here, because the lines below use Item(0) without looking
        // whether it is there.
        ASSERT_TRUE(target.Items()->ReadItemData(source.Items()->WriteItemData()));
        ASSERT_EQ(target.Items()->Count(), 1);
        TRKListItem* back = target.Items()->Item(0);
        EXPECT_EQ(back->Caption(), c.expectedCaption);
        EXPECT_EQ(back->SubItems().Strings(0), c.sub);
        EXPECT_EQ(back->Data(), c.data);
        EXPECT_EQ(back->SubItemImages(0), c.subImage);
        EXPECT_EQ(back->GroupID(), 5);
        EXPECT_EQ(back->Tag(), 9);
        EXPECT_TRUE(back->Checked());
        EXPECT_EQ(back->StateIndex(), 2);
    }

    TRKListView view(nullptr);
    ASSERT_TRUE(view.Items()->ReadItemData(VersionOneStream(QString::fromUtf8("Ünï"), -5, "s", 300)));
    ASSERT_EQ(view.Items()->Count(), 1);
    EXPECT_EQ(view.Items()->Item(0)->Caption(), QString::fromUtf8("Ünï"));
    // The four stored bytes must be widened with their sign: FB FF FF FF is -5, while widening
    // them unsigned to 64 bits would give 4294967291.
    EXPECT_EQ(view.Items()->Item(0)->Data(), intptr_t(-5));
    EXPECT_EQ(view.Items()->Item(0)->SubItemImages(0), 300);
    // 3 and 7 are the first and the last of the six numbers VersionOneStream writes in a row, so a
    // reader that skipped one in between would get the tag wrong.
    EXPECT_EQ(view.Items()->Item(0)->ImageIndex(), 3);
    EXPECT_EQ(view.Items()->Item(0)->Tag(), 7);

    for (char version : {char(0), char(3), char(0xFF)}) {
        QByteArray bytes = VersionOneStream("a", 0, "s", 0);
        bytes[0] = version;
        // An item is put in before each read so that the count of 0 means something: a refused
        // stream empties the list and does not leave the former items standing.
        view.AddItem("kept?", 0);
        EXPECT_FALSE(view.Items()->ReadItemData(bytes));
        EXPECT_EQ(view.Items()->Count(), 0) << "version " << int(version);
    }
    QByteArray cut = VersionOneStream("abc", 0, "s", 0);
    // The stream ends with 3 bytes of sub-item text and 2 of image. Taking off 6 reaches one byte
    // into the caption, whose length byte still promises 3 units, or 6 bytes, where only 5 are
    // left.
    cut.chop(6);
    EXPECT_FALSE(view.Items()->ReadItemData(cut)) << "a cut stream is reported";
}

// ---- moves

TEST(ItemMoves, MoveSelectedKeepsTheOrderOfTheMovedItems)
{
    struct Case {
        int to;
        std::vector<QString> order;
    };
    // Items 1 and 3 are the selected ones. The target counts in the order before the move: they
    // land in front of the item that stood there, so 4 puts them before Item 4. With 3 that item
    // is itself moved, and they follow the unselected items that stood before it, which gives the
    // same order. Both -1 and the item count, 5, mean the end.
    const Case cases[] = {
        {3, {"Item 0", "Item 2", "Item 1", "Item 3", "Item 4"}},
        {0, {"Item 1", "Item 3", "Item 0", "Item 2", "Item 4"}},
        {-1, {"Item 0", "Item 2", "Item 4", "Item 1", "Item 3"}},
        {5, {"Item 0", "Item 2", "Item 4", "Item 1", "Item 3"}},
        {4, {"Item 0", "Item 2", "Item 1", "Item 3", "Item 4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        lvtest::ShownView s(5);
        s.view->SetMultiSelect(true);
        // The pointers are held across the move and used after it, so MoveSelected has to shift
        // the same objects; if it made new items, both would dangle.
        TRKListItem* one = s.view->Items()->Item(1);
        TRKListItem* three = s.view->Items()->Item(3);
        one->SetSelected(true);
        three->SetSelected(true);
        int inserts = 0, deletions = 0;
        // Hooked up after the items were added and selected, so the counts cover the move alone.
        // Neither count can fall, so a sum of 0 means that both are 0.
        s.view->OnInsert = [&](QObject*, TRKListItem*) { ++inserts; };
        s.view->OnDeletion = [&](QObject*, TRKListItem*) { ++deletions; };
        s.view->Items()->MoveSelected(c.to);
        EXPECT_EQ(Captions(*s.view), c.order);
        EXPECT_TRUE(one->Selected());
        EXPECT_TRUE(three->Selected());
        EXPECT_EQ(s.view->GetSelCount(), 2);
        EXPECT_EQ(inserts + deletions, 0) << "a move is no insertion or deletion";
        EXPECT_EQ(s.view->ItemView()->selectionModel()->selectedRows().size(), 2) << "the view shows the selection";
    }
}

TEST(ItemMoves, MoveTakesOneItemToAnotherPlace)
{
    lvtest::ShownView s(4);
    s.view->Items()->Item(0)->SetSelected(true);
    // Here the target is the place in the finished order, unlike in MoveSelected: with Item 0
    // taken out, 1, 2, 3 remain, and index 2 of these lies between Item 2 and Item 3. Counted in
    // the old order, it would have landed before Item 2.
    s.view->Items()->Move(0, 2);
    EXPECT_EQ(Captions(*s.view), (std::vector<QString>{"Item 1", "Item 2", "Item 0", "Item 3"}));
    EXPECT_TRUE(s.view->Items()->Item(2)->Selected());
}

// ---- columns

TEST(Columns, WidthsKeepTheirLimitsAndTheAutomaticCodes)
{
    struct Case {
        int minWidth, maxWidth, set, stored;
    };
    // A maximum of 0 means no limit, so 500 stays 500. The negative codes -1 and -2 pass the
    // limits untouched, although the minimum of 0 would otherwise lift them to 0. Other values are
    // brought into the range: 10 becomes 20 under a minimum of 20, and 150 becomes 100 under a
    // maximum of 100.
    const Case cases[] = {
        {20, 0, 10, 20}, {0, 0, 500, 500}, {0, 0, -2, -2}, {0, 0, -1, -1}, {0, 100, 150, 100}, {20, 100, 0, 20},
    };
    TRKListView view(nullptr);
    for (const Case& c : cases) {
        // Each case gets a column of its own, as limits left over from an earlier case would
        // otherwise act while the new ones are being set.
        TRKListColumn* column = view.Columns()->Add();
        column->SetMinWidth(c.minWidth);
        column->SetMaxWidth(c.maxWidth);
        column->SetWidth(c.set);
        EXPECT_EQ(column->StoredWidth(), c.stored) << c.minWidth << "/" << c.maxWidth << " set " << c.set;
    }
}

TEST(Columns, AutoSizeColumnsShareTheFreeWidth)
{
    struct Case {
        int maxSecond;
        int free;
        int first, second;
    };
    // Two columns share 101 pixels as 51 and 50: the odd pixel goes to the first. When the second
    // may be no wider than 30, what it cannot take goes to the other, 101 - 30 = 71, so the free
    // width is always used up in these cases.
    const Case cases[] = {{0, 101, 51, 50}, {30, 101, 71, 30}, {0, 100, 50, 50}, {0, 3, 2, 1}};
    for (const Case& c : cases) {
        TRKListView view(nullptr);
        TRKListColumn* a = view.Columns()->Add();
        TRKListColumn* b = view.Columns()->Add();
        b->SetMaxWidth(c.maxSecond);
        a->SetAutoSize(true);
        b->SetAutoSize(true);
        view.ResizeAutoSizeColumnsTo(c.free);
        EXPECT_EQ(a->Width(), c.first) << "free " << c.free << " max " << c.maxSecond;
        EXPECT_EQ(b->Width(), c.second);
    }
    TRKListView view(nullptr);
    TRKListColumn* fixed = view.Columns()->Add();
    fixed->SetWidth(40);
    TRKListColumn* autoCol = view.Columns()->Add();
    autoCol->SetAutoSize(true);
    view.ResizeAutoSizeColumnsTo(200);
    EXPECT_EQ(autoCol->Width(), 160) << "the fixed columns' widths are taken off first";
}

TEST(Columns, ACaptionSetBeforeTheViewIsShownIsInTheHeader)
{
    TRKListView view(nullptr);
    view.SetViewStyle(rvsReport);
    view.Columns()->Add()->SetCaption("Name");
    view.Columns()->Add()->SetCaption(QString::fromUtf8("Größe"));
    lvtest::ShownView s(0, rvsReport);
    EXPECT_EQ(view.Header()->count(), 2);
    EXPECT_EQ(view.ItemView()->model()->headerData(1, Qt::Horizontal).toString(), QString::fromUtf8("Größe"));
}

// ---- deletion

TEST(Deletion, ClearTellsEveryItemFromTheLastToTheFirst)
{
    TRKListView view(nullptr);
    for (int i = 0; i < 4; ++i)
        view.AddItem(QString("Item %1").arg(i), i);
    std::vector<QString> told;
    // The handler reads the caption, so the item must still be whole when the event comes; telling
    // only after its texts are gone would break this.
    view.OnDeletion = [&](QObject*, TRKListItem* item) { told.push_back(item->Caption()); };
    view.Items()->Clear();
    EXPECT_EQ(told, (std::vector<QString>{"Item 3", "Item 2", "Item 1", "Item 0"}));
    EXPECT_EQ(view.Items()->Count(), 0);
    view.AddItem("again", 0);
    // The handler stays in place for the second part. The captions from Clear are dropped, so the
    // direct delete must add exactly one entry.
    told.clear();
    delete view.Items()->Item(0);
    EXPECT_EQ(told, (std::vector<QString>{"again"})) << "deleting one item tells once";
}

TEST(Deletion, DeleteSelectedDeletesOnlyTheSelectedItems)
{
    lvtest::ShownView s(5);
    s.view->SetMultiSelect(true);
    // The two items lie apart so that a shift of the indexes would show: once Item 0 is gone, Item
    // 3 stands at 2, and a loop that went on with the old index 3 would delete Item 4 instead.
    s.view->Items()->Item(0)->SetSelected(true);
    s.view->Items()->Item(3)->SetSelected(true);
    s.view->DeleteSelected();
    EXPECT_EQ(Captions(*s.view), (std::vector<QString>{"Item 1", "Item 2", "Item 4"}));
}

// ---- check states

TEST(CheckStates, AnItemWithoutACheckReadsUncheckedAndAClickOnTheBoxToggles)
{
    lvtest::ShownView s(3, rvsReport);
    s.view->Columns()->Add()->SetWidth(150);
    TRKListItem* item = s.view->Items()->Item(1);
    EXPECT_FALSE(item->Checked()) << "no state image: unchecked";
    s.view->SetCheckboxes(true);
    EXPECT_FALSE(item->Checked()) << "check boxes shown, nothing checked";
    int selections = 0;
    s.view->OnSelectItem = [&](QObject*, TRKListItem*, bool) { ++selections; };
    const QRect box = [&] {
        // ItemRect answers in the list's coordinates, while mouseClick takes those of the viewport
        // it is sent to, so the corner is mapped. The mapping only shifts, so the size is kept.
        const QRect r = s.view->ItemRect(item, drBounds);
        return QRect(s.Viewport()->mapFrom(s.view, r.topLeft()), r.size());
    }();
    // The check box sits at the start of the row.
    const QPoint onBox(box.left() + 10, box.center().y());
    QTest::mouseClick(s.Viewport(), Qt::LeftButton, {}, onBox);
    EXPECT_TRUE(item->Checked()) << "the click shows in Checked without any event";
    EXPECT_EQ(selections, 0) << "a click on the box selects nothing";
    EXPECT_FALSE(item->Selected());
    QTest::mouseClick(s.Viewport(), Qt::LeftButton, {}, onBox);
    EXPECT_FALSE(item->Checked());
    // The item is unchecked at this point, so a click that still toggled would show up as checked.
    item->SetShowCheckBox(false);
    QTest::mouseClick(s.Viewport(), Qt::LeftButton, {}, onBox);
    EXPECT_FALSE(item->Checked()) << "an item without its box is not toggled";
}

// ---- groups

TEST(Groups, IdsAreTheSmallestFreeAndADeletedGroupsItemsLoseTheirGroup)
{
    TRKListView view(nullptr);
    TRKListGroup* g0 = view.Groups()->Add();
    TRKListGroup* g1 = view.Groups()->Add();
    TRKListGroup* g2 = view.Groups()->Add();
    EXPECT_EQ(g0->GroupID(), 0);
    EXPECT_EQ(g1->GroupID(), 1);
    EXPECT_EQ(g2->GroupID(), 2);
    TRKListItem* item = view.Items()->Add();
    // The item is tied to g1 by number only. Deleting the group has to reset that number, or the
    // next group added, which gets id 1 again, would take the item over.
    item->SetGroupID(1);
    delete g1;
    EXPECT_EQ(item->GroupID(), -1) << "the deleted group's items belong to no group";
    // 0 and 2 are in use, so the gap at 1 is filled before 3 is given out.
    EXPECT_EQ(view.Groups()->Add()->GroupID(), 1);
    g2->SetGroupID(0);
    EXPECT_EQ(g2->GroupID(), 2) << "an id another group has is refused";
    // The item joins group 2 first, so the new number must be carried over to it; if it kept 2, it
    // would point to a group that no longer exists.
    item->SetGroupID(2);
    g2->SetGroupID(7);
    EXPECT_EQ(item->GroupID(), 7) << "the group's items follow its new id";
}

TEST(Groups, GroupViewShowsEachGroupsHeaderAboveItsItems)
{
    lvtest::ShownView s(0, rvsReport);
    s.view->Columns()->Add()->SetWidth(120);
    TRKListGroup* a = s.view->Groups()->Add();
    a->SetHeader("A");
    TRKListGroup* b = s.view->Groups()->Add();
    b->SetHeader("B");
    // The numbers are the ids that the two groups got on being added, 0 for A and 1 for B. They
    // alternate, so the grouped order differs from the item order.
    const int groups[] = {1, 0, 1, 0};
    for (int i = 0; i < 4; ++i) {
        TRKListItem* item = s.view->Items()->Add();
        item->SetCaption(QString("Item %1").arg(i));
        item->SetGroupID(groups[i]);
    }
    s.view->SetGroupView(true);
    // The model's rows count the headers too, so a row is not an item index while groups are
    // shown: Item 0 is at row 4, behind A, its two items and B.
    QAbstractItemModel* model = s.view->ItemView()->model();
    std::vector<QString> rows;
    for (int r = 0; r < model->rowCount(); ++r)
        rows.push_back(model->index(r, 0).data().toString());
    EXPECT_EQ(rows, (std::vector<QString>{"A", "Item 1", "Item 3", "B", "Item 0", "Item 2"}));
    s.view->Items()->Item(3)->SetSelected(true);
    // The state is a set of bits and the lgs values are bit numbers, hence the shifts. B's two
    // items go and leave A, Item 1, Item 3 and B, 4 rows in all. The selected Item 3 belongs to A,
    // so its row is among those that remain.
    b->SetState((1u << lgsNormal) | (1u << lgsCollapsed));
    EXPECT_EQ(model->rowCount(), 4) << "a collapsed group shows its header only";
    EXPECT_TRUE(s.view->Items()->Item(3)->Selected()) << "the rows' rebuild keeps the selection";
    s.view->SetGroupView(false);
    // The count was 4 with B collapsed as well, so it says little alone; that row 0 is Item 0 and
    // not the header A shows that the headers are gone.
    EXPECT_EQ(model->rowCount(), 4);
    EXPECT_EQ(model->index(0, 0).data().toString(), "Item 0");
}

// ---- owner data

TEST(OwnerData, RowsAreAskedForWhenShown)
{
    lvtest::ShownView s(0, rvsReport);
    s.view->Columns()->Add()->SetWidth(150);
    s.view->Columns()->Add()->SetWidth(80);
    // A set counts a row once however often it is asked for, so its size is the number of
    // different rows.
    std::set<int> asked;
    s.view->OnData = [&](QObject*, TRKListItem* item) {
        asked.insert(item->Index());
        item->SetCaption(QString("Row %1").arg(item->Index()));
        // Without this, an item handed in a second time would get another text behind the first,
        // and the sub-items would pile up.
        item->SubItems().Clear();
        item->SubItems().Add(QString::number(item->Index() * 2));
    };
    s.view->SetOwnerData(true);
    s.view->Items()->SetCount(100000);
    QApplication::processEvents();
    EXPECT_EQ(s.view->GetCount(), 100000);
    EXPECT_EQ(s.view->ItemView()->model()->rowCount(), 100000);
    // Has to stand before the lookups below, which reach for rows far out of sight and would add
    // to the set themselves.
    EXPECT_LT(asked.size(), 1000u) << "only the rows in sight are asked for";
    EXPECT_EQ(s.view->Items()->Item(54321)->Caption(), "Row 54321");
    // Column 0 is the caption, so column 1 shows the first sub-item: 777 * 2 = 1554.
    EXPECT_EQ(s.view->ItemView()->model()->index(777, 1).data().toString(), "1554");
    // The point is given in the list's coordinates, which include the header, so the header's
    // height is added to land 8 pixels down in the first row.
    TRKListItem* first = s.view->GetItemAt(20, s.view->Header()->height() + 8);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Caption(), "Row 0");
}

} // namespace

namespace {

TEST(FormFiles, AListViewReadsItsColumnsAndItemsFromAFormFile)
{
    // Comes before the reading, which has to make a list view from the class name in the file.
    RegisterListViewClasses();
    TRKListView source(nullptr);
    TRKListItem* item = source.Items()->Add();
    item->SetCaption(QString::fromUtf8("Zoë"));
    item->SubItems().Add("00:01");
    // A real list writes the stream, and it goes into the file as hex pairs with spaces between
    // them, so the test follows the writer's layout and keeps no copy of it.
    const QByteArray stream = source.Items()->WriteItemData();
    vcl::TForm form(nullptr);
    formkit::TXMLReader reader;
    const QByteArray xml = "<?xml version=\"1.0\"?><xform><TForm Name='F'>"
                           "<TRKListView Name='list' ViewStyle='rvsReport' MultiSelect='true'>"
                           "<Columns ClassName='TRKListColumns'><Item Caption='Name' Width='120'/></Columns>"
                           "<Items.ItemData>" + stream.toHex(' ') + "</Items.ItemData>"
                           "</TRKListView></TForm></xform>";
    ASSERT_TRUE(reader.LoadFromData(xml));
    ASSERT_TRUE(reader.ReadRootComponent(&form));
    // The cast gives null both when no component has this name and when it is of another class, so
    // the one check below covers both.
    auto* list = dynamic_cast<TRKListView*>(form.FindComponent("list"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->TRKCustomListView::ViewStyle(), rvsReport);
    EXPECT_TRUE(list->MultiSelect());
    ASSERT_EQ(list->Columns()->Count(), 1);
    EXPECT_EQ(list->Column(0)->Caption(), "Name");
    EXPECT_EQ(list->Column(0)->Width(), 120);
    ASSERT_EQ(list->Items()->Count(), 1);
    EXPECT_EQ(list->Items()->Item(0)->Caption(), QString::fromUtf8("Zoë"));
    EXPECT_EQ(list->Items()->Item(0)->SubItems().Strings(0), "00:01");
}

// The border, the flat bars and the system buffering as form files give
// them; a static list action linked by name fills the view with its items
// and images and sets its item index.
TEST(FormFiles, AListViewReadsItsStylesAndIsFilledByItsListAction)
{
    RegisterListViewClasses();
    vcl::TForm form(nullptr);
    formkit::TXMLReader reader;
    // The first list sets each style away from its default. The second gives none and so shows the
    // defaults: a single border one pixel wide, plain scroll bars and system buffering on.
    ASSERT_TRUE(reader.LoadFromData(
        "<?xml version=\"1.0\"?><xform><TForm Name='F'>"
        "<TStaticListAction Name='acDiscs' ItemIndex='1'><Items ClassName='TCollection'>"
        "<Item Caption='DVD-5' ImageIndex='0' Data='47'/><Item Caption='DVD-9' ImageIndex='1' Data='85'/>"
        "</Items></TStaticListAction>"
        "<TRKListView Name='list' ViewStyle='rvsList' BorderStyle='bsNone' FlatScrollBars='True'"
        " SysDoubleBuffered='False' Action='acDiscs'/>"
        "<TRKListView Name='framed'/>"
        "</TForm></xform>"));
    ASSERT_TRUE(reader.ReadRootComponent(&form));
    auto* list = dynamic_cast<TRKListView*>(form.FindComponent("list"));
    auto* framed = dynamic_cast<TRKListView*>(form.FindComponent("framed"));
    auto* action = dynamic_cast<vcl::TStaticListAction*>(form.FindComponent("acDiscs"));
    ASSERT_TRUE(list && framed && action);

    EXPECT_FALSE(list->BorderSingle());
    EXPECT_EQ(list->ClientRect().left, 0) << "no border: the items start at the edge";
    EXPECT_EQ(framed->GetBorderStyleProp(), TRKCustomListView::bsSingle);
    EXPECT_EQ(framed->ClientRect().left, 1);
    EXPECT_TRUE(list->FlatScrollBars());
    EXPECT_FALSE(list->SysDoubleBuffered());
    EXPECT_FALSE(framed->FlatScrollBars());
    EXPECT_TRUE(framed->SysDoubleBuffered());

    EXPECT_EQ(list->Action(), action);
    EXPECT_EQ(lvtest::Captions(*list), std::vector<QString>({"DVD-5", "DVD-9"}));
    EXPECT_EQ(list->Items()->Item(1)->ImageIndex(), 1);
    EXPECT_EQ(list->Items()->Item(1)->Data(), 85);
    EXPECT_EQ(list->GetItemIndex(), -1) << "linking keeps a view with nothing selected as it is";

    // Later changes of the action reach the view.
    vcl::TImageList images;
    action->SetImages(&images);
    EXPECT_EQ(list->SmallImages(), &images);
    action->AddItem("BD-25", 2, 250);
    EXPECT_EQ(lvtest::Captions(*list), std::vector<QString>({"DVD-5", "DVD-9", "BD-25"}));
    // Unlike linking, a change of the index while linked selects an item even though nothing was
    // selected: the view goes from -1 to 2, the entry just added.
    action->SetItemIndex(2);
    EXPECT_EQ(list->GetItemIndex(), 2);
    EXPECT_EQ(list->Selected()->Caption(), "BD-25");
}

// Linked once something is selected, the action's item index is taken; the
// view keeps the images it has.
TEST(FormFiles, AListActionSetsTheSelectionOfAViewThatHasOne)
{
    TRKListView view(nullptr);
    for (const char* caption : {"a", "b", "c"})
        view.Items()->Add()->SetCaption(caption);
    view.SetItemIndex(0);
    vcl::TImageList mine, theirs;
    view.SetSmallImages(&mine);
    vcl::TStaticListAction action(nullptr);
    action.SetImages(&theirs);
    action.SetItemIndex(2);
    // The action has no items of its own, and index 2 is met by the view's "c": linking an empty
    // action leaves the view's items in place.
    view.SetAction(&action);
    EXPECT_EQ(view.GetItemIndex(), 2);
    EXPECT_EQ(view.SmallImages(), &mine);
    // The same image list is set once more, so the value does not change and the call alone has to
    // pass it on. A shortcut for equal values in SetImages would leave the view with its own
    // images.
    action.SetImages(&theirs);
    EXPECT_EQ(view.SmallImages(), &theirs) << "a change of the action's images reaches it";
}

} // namespace
