// Transitions of each kind, for the render checks.
#include "PluginKit.h"

#include <cstdint>

extern "C" {
// Exported under their plain C names so that a host process can look them up; -1 means no callback
// has written them yet.
__attribute__((visibility("default"))) double g_lastPosition = -1;
__attribute__((visibility("default"))) double g_lastDuration = -1;
__attribute__((visibility("default"))) int g_rgbInputsClean = -1;
}

// Kind 1: the from picture as it arrives in 4:4:4.
static int Copy444(TransFrame* dest, const TransFrame* from, const TransFrame*, const TransParam* p)
{
    g_lastPosition = p->position;
    g_lastDuration = p->duration;
    // In 4:4:4 the chroma planes are as large as the luma plane, so one loop serves all three;
    // CopyTo halves them instead.
    for (int r = 0; r < dest->height; ++r) {
        std::memcpy(dest->y + r * dest->strideY, from->y + r * from->strideY, dest->width);
        std::memcpy(dest->u + r * dest->strideU, from->u + r * from->strideU, dest->width);
        std::memcpy(dest->v + r * dest->strideV, from->v + r * from->strideV, dest->width);
    }
    return 0;
}

// Kind 5: notes whether the inputs came as promised (fourth bytes 0, dest
// black), then shows the to picture.
static int CopyRgb(TransImage* dest, const TransImage* from, const TransImage* to, const TransParam* p)
{
    g_lastPosition = p->position;
    g_lastDuration = p->duration;
    const BITMAPINFOHEADER* h = dest->header;
    // Rows of four-byte pixels need no padding: 4 x 2 pixels make 32 bytes.
    const size_t bytes = size_t(h->biWidth) * 4 * h->biHeight;
    bool clean = h->biSize == 40 && h->biHeight > 0 && h->biPlanes == 1 && h->biBitCount == 32;
    for (size_t i = 0; i < bytes; ++i) {
        if (dest->bits[i] != 0)
            clean = false;
        if (i % 4 == 3 && (from->bits[i] != 0 || to->bits[i] != 0))
            clean = false;
    }
    // The verdict must be complete before the copy below, which overwrites the dest bytes it rests
    // on.
    g_rgbInputsClean = clean ? 1 : 0;
    std::memcpy(dest->bits, to->bits, bytes);
    return 0;
}

// The last two entries leave null the callback that their names mention. GetTransCount and the
// bound in GetTransInfo repeat the table's length and must change with it.
static TransInfo infos[] = {
    MakeInfo(0, "Copy420", CopyTo, nullptr),
    MakeInfo(1, "Copy444", Copy444, nullptr),
    MakeInfo(5, "CopyRgb", nullptr, CopyRgb),
    MakeInfo(0, "NoYuvProc", nullptr, CopyRgb),
    MakeInfo(7, "NoRgbProc", CopyTo, nullptr),
};

PLUGIN_API const char* GetTransType() { return "Kinds"; }
PLUGIN_API int GetTransCount() { return 5; }
PLUGIN_API const TransInfo* GetTransInfo(int i) { return i >= 0 && i < 5 ? &infos[i] : nullptr; }
