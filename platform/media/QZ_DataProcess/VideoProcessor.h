// The video effect chain: a source's pictures brought to a size and rate,
// with the clip's settings applied.
#pragma once
#include "LanczosFit.h"
#include "Overlay.h"
#include "PictureFilters.h"
#include "QZ_DataProcess.h"

#include <QImage>

#include <memory>
#include <mutex>
#include <string>

struct SwsContext;

namespace decmgr {
struct DecodedPicture;
struct Orientation;
struct SubtitleCue;
struct SubtitleTrack;
} // namespace decmgr

namespace media {
struct PlanarPicture;
} // namespace media

namespace dataprocess {

// Where the (cropped) source lands in the picture.
struct Geometry {
    int srcX = 0, srcY = 0, srcW = 0, srcH = 0;  // region of the source (x, y even)
    int dstX = 0, dstY = 0, dstW = 0, dstH = 0;  // region of the picture (x, y even)
    bool operator==(const Geometry&) const = default;
};

// The geometry for a source of inW x inH (display aspect ax:ay, 0 unknown:
// square pixels) cropped to `crop` (empty: whole) in a picture of outW x outH
// shown at outAx:outAy (0: square pixels). Rows go in steps of rowStep (2, or
// 4 for an interlaced source, whose fields and their chroma rows must keep
// their parity): source and picture tops and heights are multiples of it.
Geometry ComputeGeometry(int inW, int inH, int ax, int ay, const RECT& crop, int zoom, int outW,
                         int outH, int outAx = 0, int outAy = 0, int rowStep = 2);

class VideoProcessor final : public VideoDecoder {
public:
    VideoProcessor(VideoDecoder* source, const PCVideoParam& param, double frameRate);
    ~VideoProcessor() override;

    void Close() override;
    int Open(int, int, int) override { return 1; }
    int Reserved3(int, int, int) override { return 0; }
    QZVideoInfo* GetVideoInfo() override { return &info_; }
    void* GetExtra() override { return nullptr; }
    double Seek(double seconds, int flag) override;
    int SeekFrame(int frame, int flag) override;
    MediaFrame* GetFrame() override;
    int GetFrameNo() override;
    int Step(int n) override;

    void SetCrop(const RECT* rect, int zoom);  // zoom < 0 keeps the zoom mode
    RECT Crop();                               // empty: the whole source
    // Where the source lands in the picture by the current settings; false
    // before the source's size is known.
    bool PictureRect(RECT& rect);
    void SetDisplayAspect(int x, int y);       // 0: square pixels
    // Where the clip is cut in its source, seconds: no source picture that
    // begins before it is shown.
    void SetCut(double seconds);
    void SetBrightness(int value);
    void SetContrast(int value);
    void SetSaturation(int value);
    void SetDeinterlace(int mode);
    void SetEffects(int flags);
    void SetFlip(int flags);
    void SetWatermark(const BITMAPINFOHEADER* header, const void* bits, const float* placement,
                      int opacity);
    void SetSubtitle(const SubtitleStyle* style, int opacity);
    bool SaveSnapshot(const std::u16string& fileName, bool jpeg);

private:
    MediaFrame* Render();
    // The source time of the current position.
    double Time() const;
    double ShowSource(double t);
    // Where a source picture of inW x inH lands by the current settings.
    Geometry GeometryFor(int inW, int inH, bool fields) const;
    bool NeedsWork(const MediaFrame* in, const Geometry& g) const;
    void PrepareOutput(const Geometry& g);
    // The source's picture as its decoder presents it (converted to
    // planar 4:2:0 and turned); null when it has none.
    MediaFrame* Presented();
    // The region deinterlaced (a copy) when asked, else the region itself.
    Planes Deinterlaced(const Planes& src);
    // The size and picture flags of a source picture as shown.
    struct Shape {
        int width = 0, height = 0;
        int32_t flags = 0;
    };
    // The decoded picture's region that the geometry shows, as the file
    // stores it, when it is to be scaled and the scaler can read it there;
    // false when it is better presented first.
    bool Fitted(const decmgr::DecodedPicture& d, const Geometry& g, bool fields,
                media::PlanarPicture& region) const;
    // Converts and scales a source region (as stored: `turn` turns it to be
    // shown) into the geometry's place in the output, in one pass.
    void Scale(const media::PlanarPicture& in, const decmgr::Orientation& turn, const Geometry& g, bool fields);
    int ScaleFlags() const;
    const YuvaPicture& WatermarkPicture(const Geometry& g);
    const YuvaPicture& CuePicture(const decmgr::SubtitleCue* cue, const Geometry& g, int inW,
                                  int inH);
    void Changed() { ++version_; }
    // Display width over height of one pixel of the output (1: square).
    double PixelAspect() const;

    std::mutex lock_;
    VideoDecoder* source_ = nullptr;
    QZVideoInfo info_{};
    double fps_ = 25, srcFps_ = 25;
    int outW_ = 0, outH_ = 0, mode_ = 2;
    int frameNo_ = 0;
    // The time of the last seek and the frame number it gave: the pictures
    // lie at that time and whole frames after it.
    double origin_ = 0;
    int originFrame_ = 0;
    double notBefore_ = -1;  // the cut: no source picture that begins before this is shown, seconds

    // Settings.
    RECT crop_{};
    int zoom_ = kZoomKeep;
    int aspectX_ = 0, aspectY_ = 0;
    int brightness_ = 0, contrast_ = 0, saturation_ = 0;
    int deinterlace_ = 0, effects_ = 0, flip_ = 0;
    QImage watermark_;
    float placement_[4] = {0, 0, 0, 0};
    int watermarkOpacity_ = 100;
    std::shared_ptr<const decmgr::SubtitleTrack> subtitles_;
    std::unique_ptr<SubtitleStyle> subtitleStyle_;
    int subtitleOpacity_ = 100;
    unsigned version_ = 1;

    // Output.
    uint8_t* buffer_ = nullptr;
    Planes out_;
    MediaFrame frame_{};
    Geometry geometry_;
    bool geometryValid_ = false;
    SwsContext* sws_ = nullptr;
    LanczosFit lanczos_;  // the encode's fit; sws_ the preview's and what it does not take
    std::vector<uint8_t> work_, scratch_;
    bool lastFields_ = false;  // the last picture was scaled field by field
    double lastSource_ = -1;  // the source picture last rendered: its time or its number
    unsigned lastVersion_ = 0;
    const void* lastCue_ = nullptr;
    bool haveFrame_ = false;

    YuvaPicture watermarkYuva_;
    Geometry watermarkFor_;
    unsigned watermarkVersion_ = 0;
    YuvaPicture cueYuva_;
    const void* cueFor_ = nullptr;
    Geometry cueGeometry_;
    unsigned cueVersion_ = 0;
};

} // namespace dataprocess
