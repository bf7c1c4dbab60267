// The encode's fit: planar YUV pictures brought to the title's planar 4:2:0
// at studio range by lanczos with three lobes, rounded to the nearest level,
// through zimg (its vector code takes about half the time libswscale's
// exactly rounded lanczos does, for the same pictures within rounding).
// The fields of an interlaced picture are scaled apart, each at its own
// rows' place.
#pragma once
#include "PictureScale.h"

#include <cstdint>
#include <memory>

struct zimg_filter_graph;

namespace dataprocess {

class LanczosFit {
public:
    LanczosFit() = default;
    ~LanczosFit();
    LanczosFit(const LanczosFit&) = delete;
    LanczosFit& operator=(const LanczosFit&) = delete;

    // Scales src into dst; false, leaving dst as it was, for a picture the
    // fit does not take (not planar YUV of up to 16 bits in this machine's
    // byte order, or planes not on the vector unit's alignment): the caller
    // scales it another way.
    bool Scale(const media::PlanarPicture& src, const media::PlanarTarget& dst, bool fields);

private:
    struct Key {
        int format = -1, srcW = 0, srcH = 0, dstW = 0, dstH = 0;
        bool fullRange = false, fields = false;
        bool operator==(const Key&) const = default;
    };
    // The graphs for key (one per field parity; one for a whole picture).
    bool Prepare(const Key& key);
    void Release();

    Key key_;
    zimg_filter_graph* graphs_[2] = {nullptr, nullptr};
    void* temp_ = nullptr;  // the graphs' working memory
};

} // namespace dataprocess
