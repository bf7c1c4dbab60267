// A stand-in for the bound libraries where the real ones cannot show the
// binding's behaviour: start and stop calls are counted, and the crop has
// only its plain form (no zoom-aware entry).
#include "MediaTypes.h"
#include "WinTypes.h"

#define STANDIN_API extern "C" __attribute__((visibility("default")))

namespace {
int decInits = 0;
int decUninits = 0;
int encInits = 0;
int encUninits = 0;
RECT lastCrop{};
int cropCalls = 0;
} // namespace

STANDIN_API int DecInitialize()
{
    return ++decInits;
}

STANDIN_API void DecUninitialize()
{
    ++decUninits;
}

// Answers 7, a mark other than 1, as a real manager may.
STANDIN_API int EncInitialize()
{
    ++encInits;
    return 7;
}

STANDIN_API void EncUninitialize()
{
    ++encUninits;
}

STANDIN_API void PCSetCropRect(VideoDecoder*, const RECT* rect)
{
    ++cropCalls;
    lastCrop = rect ? *rect : RECT{};
}

// The counters, for the tests: decoder starts, decoder stops, manager
// starts, manager stops, crop calls.
STANDIN_API void StandInCounts(int counts[5], RECT* crop)
{
    counts[0] = decInits;
    counts[1] = decUninits;
    counts[2] = encInits;
    counts[3] = encUninits;
    counts[4] = cropCalls;
    *crop = lastCrop;
}
