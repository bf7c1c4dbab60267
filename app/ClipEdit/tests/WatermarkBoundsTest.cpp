#include "WatermarkBounds.h"

#include <gtest/gtest.h>

namespace {

struct BoundCase {
    SIZE picture;
    SIZE mark;
    POINT most;
};

TEST(WatermarkBounds, AMarkNeverReachesPastThePicture)
{
    const BoundCase cases[] = {
        {{720, 576}, {100, 50}, {620, 526}},  // right edge on the picture's last column
        {{720, 576}, {720, 576}, {0, 0}},     // the whole picture: no room to move
        {{720, 576}, {800, 600}, {0, 0}},     // larger than the picture: kept at the corner
        {{720, 576}, {14, 14}, {706, 562}},   // the smallest size the page allows
        {{720, 576}, {0, 0}, {720, 576}},     // no size yet
        {{0, 0}, {100, 50}, {0, 0}},          // no picture
    };
    for (const BoundCase& c : cases) {
        const POINT most = WatermarkMaxPos(c.picture, c.mark);
        EXPECT_EQ(most.x, c.most.x) << c.picture.cx << "x" << c.picture.cy << " mark " << c.mark.cx;
        EXPECT_EQ(most.y, c.most.y) << c.picture.cx << "x" << c.picture.cy << " mark " << c.mark.cy;
        if (c.mark.cx > 0 && c.mark.cx <= c.picture.cx) {
            EXPECT_EQ(most.x + c.mark.cx, c.picture.cx) << "the mark's last column is the picture's";
        }
    }
}

TEST(WatermarkBounds, PositionsAreKeptOnThePicture)
{
    const SIZE picture{720, 576}, mark{100, 50};
    struct {
        POINT in, out;
    } cases[] = {
        {{0, 0}, {0, 0}},
        {{620, 526}, {620, 526}},
        {{621, 527}, {620, 526}},  // one pixel past: pulled back
        {{700, 600}, {620, 526}},
        {{-5, -1}, {0, 0}},
        {{300, 200}, {300, 200}},
    };
    for (const auto& c : cases) {
        const POINT p = ClampWatermarkPos(c.in, mark, picture);
        EXPECT_EQ(p.x, c.out.x) << c.in.x;
        EXPECT_EQ(p.y, c.out.y) << c.in.y;
    }
}

} // namespace
