// Where a watermark may sit on the picture: positions that keep the whole
// mark inside it. The watermark page's position edits, their track bars and
// the frame drag on the edit preview all take their limits from here.
#pragma once
#include "WinTypes.h"

// The largest left and top of a mark of the given size (picture pixels):
// picture size minus mark size, never below 0 (a mark larger than the
// picture sits at 0). A mark without a size may go up to the picture's size.
POINT WatermarkMaxPos(SIZE picture, SIZE mark);
// pos kept between 0 and WatermarkMaxPos.
POINT ClampWatermarkPos(POINT pos, SIZE mark, SIZE picture);
