// The document model behind the QZ_Timeline exports: documents own tracks,
// tracks hold counted references to their clips, a clip owns its tail
// transition clip. The exports take the engine lock; the model itself does
// not lock.
#pragma once
#include "QZ_Timeline.h"

#include <QImage>

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace timeline {

// The one lock of the engine (recursive: listeners may call back in).
std::recursive_mutex& EngineLock();

} // namespace timeline

class TimelineClip {
public:
    explicit TimelineClip(int type);
    ~TimelineClip();
    TimelineClip(const TimelineClip&) = delete;
    TimelineClip& operator=(const TimelineClip&) = delete;

    void AddRef() { ++refs_; }
    // Drops one reference; the clip goes at 0.
    void Release();

    int type() const { return type_; }
    TimelineTrack* track() const;

    // Place. A transition clip's place follows from the clip in front of it.
    double Begin() const;
    double End() const { return Begin() + Length(); }
    double Length() const;
    // Moves the clip without packing its track.
    void SetPlace(double begin, double length);

    // Video clip fields.
    std::u16string fileName, thumbnailPath;
    int clipId = 0;
    double physicalBegin = 0, physicalLength = 0;
    int videoWidth = 0, videoHeight = 0;
    int resizeStyle = 0, brightness = 0, contrast = 0, saturation = 0;
    int filterFlag = 0, flipFlag = 0, deinterlace = 0;
    std::optional<RECT> crop;
    int volume = 100, audioMute = 0;
    double fadeIn = 0, fadeOut = 0;
    std::unique_ptr<std::array<uint8_t, kWatermarkDataSize>> watermark;
    std::unique_ptr<std::array<uint8_t, kSubPicRecordSize>> subPicture;
    bool selected = false;

    // The picture the window draws (TCSetHBitmap, TDSetSelTrans). A
    // transition's picture belongs to the identifier in pictureFor; a video
    // clip without one is asked for once (pictureAsked).
    QImage picture;
    std::u16string pictureFor;
    bool pictureAsked = false;

    const std::u16string& Label();

    // Tail transition (video clips): owned, null when none.
    TimelineClip* tail() const { return tail_.get(); }
    TimelineClip* SetTail(const std::u16string& id, double duration);

    // Transition clip fields.
    std::u16string transId;
    TimelineClip* prev() const { return owner_; }
    TimelineClip* Next() const;

private:
    friend class TimelineTrack;
    // The track holding the clip (or the clip in front) hears that its
    // place or length changed.
    void Moved();

    const int type_;
    int refs_ = 1;
    double begin_ = 0, length_ = 0;
    TimelineTrack* track_ = nullptr;  // video clips: the track holding them
    int index_ = -1;                  // video clips: their place in track_
    double endSoFar_ = 0;             // packed video clips: the latest end up to this one
    TimelineClip* owner_ = nullptr;   // transition clips: the clip in front
    std::unique_ptr<TimelineClip> tail_;
    std::u16string label_;
};

class TimelineTrack {
public:
    TimelineTrack(TimelineDocument* doc, int type);
    ~TimelineTrack();

    int type() const { return type_; }
    TimelineDocument* document() const { return doc_; }
    const std::vector<TimelineClip*>& clips() const { return clips_; }
    int IndexOf(const TimelineClip* clip) const;
    // The end of the clip that ends last.
    double Length() const;
    // True while every clip stands where packing puts it.
    bool Packed() const { return packedUpTo_ >= clips_.size(); }
    // The clips [first, last) that may reach into the seconds [from, to),
    // found by halving while the track is packed (clips that follow one
    // another); every clip while it is not.
    std::pair<size_t, size_t> ClipsWithin(double from, double to) const;

    int Insert(TimelineClip* clip, int index);
    // Removes the clip at index and drops the track's reference.
    void Remove(int index);
    void Pack();
    // Clip index moved or changed its length: it and the clips after it
    // may no longer stand where packing puts them.
    void Unpack(int index);

    int menuThumbnail = 0;

private:
    void Renumber(size_t from);

    TimelineDocument* doc_;
    const int type_;
    std::vector<TimelineClip*> clips_;  // one reference each
    // The clips before this index stand where packing puts them, so that
    // packing after an append or a change near the end costs only the
    // clips from there on.
    size_t packedUpTo_ = 0;
};

class TimelineDocument {
public:
    TimelineDocument();
    ~TimelineDocument();
    TimelineTrack* AddTrack(int type);
    TimelineTrack* Track(int type, int index) const;
    int TrackCount(int type) const;
    double Length() const;
    const std::vector<std::unique_ptr<TimelineTrack>>& tracks() const { return tracks_; }

    // The window's hook: (event code, clip or null).
    std::function<void(int, TimelineClip*)> listener;
    void Notify(int code, TimelineClip* clip = nullptr);

private:
    std::vector<std::unique_ptr<TimelineTrack>> tracks_;
};
