// The Default skin written into the program folder at build time: the base
// items are there, usable, with pictures for scale 1 and scale 2.
#include "SkinDraw.h"
#include "SkinEngine.h"
#include "SkinTestSupport.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Gives each test an engine of its own with the three files loaded. A failed ASSERT in SetUp makes
// gtest skip the test body, so the tests may use the items without loading checks.
class DefaultSkin : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine.SetSkinPath(QString::fromStdString((testsupport::programDir() / "Skin" / "Default").string()));
        for (const char16_t* f : {u"Controls", u"Pictures", u"SkinForm"})
            ASSERT_TRUE(engine.LoadSkinFile(f));
    }
    TRKSkinEngine engine;
};

TEST_F(DefaultSkin, BaseItemsHaveTheirPartsAndPicturesAtBothScales)
{
    // The part ids that have to exist for each item; an id missing from the skin fails under its
    // own trace.
    const std::pair<const char16_t*, std::vector<int>> items[] = {
        {u"SkinForm", {0, 1, 2, 3, 4, 5, 6}},
        {u"Button", {0}},
        {u"ScrollBar", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
        {u"SizeGrid", {0, 1}},
        {u"Hint", {0}},
        {u"ProgressBar", {0}},
        {u"CheckBox", {0, 1}},
        {u"RadioButton", {0, 1}},
        {u"VideoTrackBar", {0, 1, 2, 3}},
    };
    for (const auto& [name, ids] : items) {
        TSkinItem* item = engine.GetItem(name);
        ASSERT_NE(item, nullptr) << QString::fromStdU16String(name).toStdString();
        EXPECT_TRUE(item->IsUsable());
        for (int id : ids) {
            SCOPED_TRACE(QString::fromStdU16String(name).toStdString() + " part " + std::to_string(id));
            TSkinItemPart* part = item->GetPart(id);
            ASSERT_NE(part, nullptr);
            ASSERT_TRUE(part->HasStates());
            for (int s = 0; s < part->GetStateCount(); ++s) {
                TSkinItemState* state = part->GetStateByIndex(s);
                // Only picture states carry a bitmap to check; other kinds are passed over.
                if (state->StateType != stImage)
                    continue;
                const TSkinPicture* picture = state->GetBitmap();
                ASSERT_NE(picture, nullptr);
                EXPECT_FALSE(picture->hiDpi.isNull());
                EXPECT_FALSE(state->IsEmpty()) << "state " << s;
            }
        }
    }
    EXPECT_EQ(engine.GetPart(u"Button", 0)->GetStateCount(), 5);
    EXPECT_EQ(engine.GetPart(u"SkinForm", 0)->Margins.Top, 30);
}

TEST_F(DefaultSkin, ButtonLooksAtScale2MatchTheirReference)
{
    // One cell of 96 logical pixels per button state. The fifth face ends at 4 + 4 * 96 + 88 = 476
    // of 480; a sixth would fall outside the canvas, so the width must grow with the state count
    // tested above.
    QImage img = skintest::Canvas(5 * 96, 36, 2);
    QPainter p(&img);
    TSkinItemPart* face = engine.GetPart(u"Button", 0);
    for (int s = 0; s < face->GetStateCount(); ++s)
        face->GetStateByIndex(s)->Draw(p, QRect(4 + s * 96, 4, 88, 28));
    p.end();
    EXPECT_TRUE(skintest::MatchesReference(img, "default-button-scale2"));
}

TEST_F(DefaultSkin, ASkinnedProgressBarFillsItsShare)
{
    auto draw = [&](int position, int minimum, int maximum) {
        QImage img(100, 12, QImage::Format_RGB32);
        img.fill(Qt::black);
        QPainter p(&img);
        DrawSkinProgress(p, QRect(0, 0, 100, 12), engine.GetPart(u"ProgressBar", 0), position, minimum, maximum, false);
        return img;
    };
    // Row 6 is the middle of the bar's 12 rows. A quarter of 100 pixels puts the edge near column
    // 25, so column 20 must be filled and column 30 not.
    auto blue = [](const QImage& img, int x) { return qBlue(img.pixel(x, 6)) > 200; };
    const QImage quarter = draw(25, 0, 100);
    EXPECT_TRUE(blue(quarter, 20));
    EXPECT_FALSE(blue(quarter, 30));
    const QImage empty = draw(5, 7, 7);  // no range: an empty bar
    // Column 2 is tested because even a sliver of filling would show at the left end first.
    EXPECT_FALSE(blue(empty, 2));
    EXPECT_FALSE(blue(empty, 50));
}

} // namespace
