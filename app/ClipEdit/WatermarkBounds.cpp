#include "WatermarkBounds.h"

#include <algorithm>

namespace {

int MaxStart(int room, int length)
{
    return std::max(0, room - std::max(0, length));
}

} // namespace

POINT WatermarkMaxPos(SIZE picture, SIZE mark)
{
    return POINT{MaxStart(picture.cx, mark.cx), MaxStart(picture.cy, mark.cy)};
}

POINT ClampWatermarkPos(POINT pos, SIZE mark, SIZE picture)
{
    const POINT most = WatermarkMaxPos(picture, mark);
    return POINT{std::clamp(int(pos.x), 0, int(most.x)), std::clamp(int(pos.y), 0, int(most.y))};
}
