// What a player did, for tests and benchmarks: the presentation times it
// used and its frame counts, and a switch that keeps players off the sound
// device.
#pragma once
#include "QZPlayer.h"

// One picture handed to the views (kind 2) or one point of the sound's
// progress (kind 3): the media time (seconds of the source) that showed or
// sounded at the wall time (steady clock, nanoseconds).
struct VPPresentation {
    int32_t kind;
    double mediaTime;
    int64_t wallNs;
};

struct VPPlayStats {
    int64_t framesHanded;   // pictures the decode thread handed to a view
    int64_t framesShown;    // pictures a view painted
    int64_t framesDropped;  // pictures skipped late, or replaced before they were painted
    int32_t soundDevice;    // 1 when the last play went to the sound device, 0 silent
};

// Process-wide: on, players play silently by the monotonic clock even when
// a sound device exists (players made before keep their choice per play).
QZPLAYER_API void VPTestForceSilent(BOOL on);
// Copies up to capacity presentations of the last play (from VPPlay on);
// answers how many there are.
QZPLAYER_API int VPTestPresentations(HVPPLAYER player, VPPresentation* out, int capacity);
QZPLAYER_API void VPTestStats(HVPPLAYER player, VPPlayStats* stats);
