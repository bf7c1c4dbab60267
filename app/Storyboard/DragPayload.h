// The data block a drag hands to a timeline: a DROPFILES-shaped header, then
// the names, each zero-terminated, then one more zero ending the list, then a
// last zero byte. Names are UTF-8. All values little-endian.
//
//   offset 0   uint32  20 (where the names begin)
//   offset 4   int32   0  (drop point x)
//   offset 8   int32   0  (drop point y)
//   offset 12  int32   0  (not in a non-client area)
//   offset 16  int32   0  (names are 8-bit text: UTF-8, not UTF-16)
//   offset 20  name 0, 0, name 1, 0, ..., 0 (end of list), 0
//
// Source files travel under the format "Timeline Video File" (one name per
// file, full paths in list order), a transition under "Timeline Transition"
// (one name, the transition's identifier).
#pragma once
#include <cstddef>
#include <cstdint>

constexpr char kTimelineVideoFileFormat[] = "Timeline Video File";
constexpr char kTimelineTransitionFormat[] = "Timeline Transition";

struct TimelineDropHeader {
    uint32_t namesOffset;  // sizeof(TimelineDropHeader)
    int32_t x;
    int32_t y;
    int32_t nonClient;
    int32_t wide;  // 0: the names are UTF-8
};
static_assert(sizeof(TimelineDropHeader) == 20);
static_assert(offsetof(TimelineDropHeader, wide) == 16);
