// TGUID: a globally unique identifier as the picture layer (image formats,
// encoder parameters) and the XML document model (interface identifiers)
// name their kinds. One definition for both.
#pragma once
#include <cstdint>

struct TGUID {
    uint32_t D1;
    uint16_t D2;
    uint16_t D3;
    uint8_t D4[8];
    constexpr bool operator==(const TGUID&) const = default;
};
static_assert(sizeof(TGUID) == 16);
