// A file decoder's picture as it was decoded, for the effect chain that fits
// it into a picture of another size: converting, scaling and turning it in
// one pass, where presenting it first would convert and turn it whole.
#pragma once
#include "MediaTypes.h"
#include "Orientation.h"

#include <cstdint>
#include <optional>

struct AVFrame;

namespace decmgr {

struct DecodedPicture {
    // The decoder's own frame, in its pixel format, range and size, as the
    // file stores it; valid until the decoder moves or is freed.
    const AVFrame* frame = nullptr;
    Orientation orientation;  // how it is turned to be shown
    int32_t flags = 0;        // kPicture* bits of the picture as shown
};

// The picture at `decoder`'s position, as GetFrame would present it but not
// yet converted or turned. No frame when `decoder` is not a live file
// decoder of this library, has no picture there, or the picture is not of
// the stream's size (GetFrame then brings it to that size).
__attribute__((visibility("default"))) DecodedPicture DecodedPictureOf(VideoDecoder* decoder);

// Positions `decoder` at the picture on show `seconds` into its stream by
// the pictures' own times, not the frame grid's slots; never at one that
// begins before `notBefore` seconds: there at the first that begins at it
// or after. Answers that picture's time, negative where there is none;
// nothing when `decoder` is not a live file decoder of this library (its
// frames are then stepped on the grid).
__attribute__((visibility("default"))) std::optional<double> ShowAt(VideoDecoder* decoder, double seconds,
                                                                     double notBefore);

} // namespace decmgr
