// The photo list's collection: moves, reordering by a drop, copies.
#include "PhotoList.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// A site that ignores every notification and returns default settings, so the tests exercise the
// collection without a view.
class NoView : public IPhotoViewSite {
public:
    TThumbSettings ThumbSettings() const override { return {}; }
    int ItemsPerLine() const override { return 1; }
    void PhotoItemAdded(TRKPhotoItem*) override {}
    void PhotoItemRemoved(TRKPhotoItem*) override {}
    void PhotoItemChanged(TRKPhotoItem*) override {}
    void PhotoViewInvalidate() override {}
};

// Joins the one-letter captions, so a whole order can be compared as one string such as "acdbe".
QString Captions(const TRKPhotoList& list)
{
    QString text;
    for (int i = 0; i < list.Count(); ++i)
        text += list.Item(i)->Caption();
    return text;
}

} // namespace

TEST(PhotoList, ReorderingByADrop)
{
    // In the first case b leaves index 1 and lands at index 3, giving "acdbe" and 3 as the index
    // to select. With several items dropped at the end, or nothing moved, the expected index is
    // -1.
    const struct {
        std::vector<int> selected;
        int insertIndex;
        bool after;
        QString order;
        bool moved;
        int select;
    } cases[] = {
        // One item dropped after index 3 goes to index 3; before index 1 to 1.
        {{1}, 3, true, "acdbe", true, 3},
        {{3}, 1, false, "adbce", true, 1},
        // No insert position: to the end, which is then selected.
        {{1}, -1, false, "acdeb", true, 4},
        // Several selected items keep their order at the target.
        {{1, 3}, 3, false, "acbde", true, 3},
        {{0, 2}, -1, false, "bdeac", true, -1},
        // Every item selected: nothing moves.
        {{0, 1, 2, 3, 4}, 2, false, "abcde", false, -1},
    };
    NoView view;
    for (const auto& c : cases) {
        // Each case needs a fresh list, since the drop changes the order that the selected indexes
        // refer to.
        TRKPhotoList list(&view);
        for (const char* caption : {"a", "b", "c", "d", "e"})
            list.AddBitmap(caption, QImage());
        std::vector<TRKPhotoItem*> selected;
        for (int i : c.selected)
            selected.push_back(list.Item(i));
        bool moved = false;
        const int select = list.DropReorder(selected, c.insertIndex, c.after, moved);
        EXPECT_EQ(Captions(list), c.order) << c.order.toStdString();
        EXPECT_EQ(moved, c.moved) << c.order.toStdString();
        EXPECT_EQ(select, c.select) << c.order.toStdString();
    }
}

TEST(PhotoList, MovesAndCopies)
{
    NoView view;
    TRKPhotoList list(&view);
    for (const char* caption : {"a", "b", "c", "d", "e"})
        list.AddBitmap(caption, QImage());
    // The same move as the drop of b and d before index 3 above: both end up in front of e, in
    // their old order.
    list.MoveItems({list.Item(1), list.Item(3)}, 3);
    EXPECT_EQ(Captions(list), "acbde");
    // A target of -1 means the end, so a goes from first to last.
    list.Move(0, -1);
    EXPECT_EQ(Captions(list), "cbdea");
    // Five items have the indexes 0 to 4; one step outside on either side gives null.
    EXPECT_EQ(list.Item(-1), nullptr);
    EXPECT_EQ(list.Item(5), nullptr);

    // Width and height differ, so the two size checks below cannot pass with the sides swapped.
    QImage picture(6, 4, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    TRKPhotoItem* source = list.AddBitmap("pic", picture);
    // Set by hand because no loader runs here; the copy must take the flag over.
    source->Built = true;
    TRKPhotoList copy(&view);
    copy.Assign(list);
    ASSERT_EQ(copy.Count(), 6);
    const TRKPhotoItem* copied = copy.Item(5);
    ASSERT_TRUE(copied->Picture());
    EXPECT_NE(copied->Picture(), source->Picture()); // a private copy
    EXPECT_EQ(copied->Picture()->Width(), 6);
    EXPECT_TRUE(copied->Built);
    // Loader results are matched to items by serial, so a copy needs one of its own.
    EXPECT_NE(copied->Serial(), source->Serial());
    // Removes the source item, after which the copy's picture must still be readable.
    list.Delete(5);
    EXPECT_EQ(copy.Item(5)->Picture()->Height(), 4);
}
