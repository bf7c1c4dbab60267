// Pictures the track sources own: planar 4:2:0 frames with planes of their
// own, black when made.
#pragma once
#include "MediaTypes.h"

#include <vector>

namespace lanereader {

class OwnedPicture {
public:
    // Tight planes (strides width and (width + 1) / 2); Y 0, chroma 128.
    void Make(int width, int height);
    MediaFrame& frame() { return frame_; }
    bool Valid() const { return !buffer_.empty(); }

private:
    std::vector<uint8_t> buffer_;
    MediaFrame frame_{};
};

// Copies a picture's planes row by row (the sizes of dst).
void CopyPlanes(MediaFrame& dst, const MediaFrame& src);

// Blends an overlay picture onto the mix (both of the mix's size): by the
// overlay's alpha plane, or covering where it has none. Chroma takes the
// alpha of the pixel at the even position of its block.
void BlendOverlay(MediaFrame& mix, const MediaFrame& overlay);

// A transition frame over a picture's planes.
TransFrame TransFrameOf(MediaFrame& picture);

} // namespace lanereader
