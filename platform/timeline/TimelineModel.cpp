/*
 * Lays the clips of each track end to end, with a transition overlapping the two clips it joins,
 * and answers questions about their place and length. A change of place, length or transition
 * passes through Moved to Unpack, which lowers the mark up to which positions are current; Pack
 * then recomputes from that mark on. Tracks hold counted references to clips, a clip owns its
 * transition and a document owns its tracks. Nothing here takes EngineLock, so callers must hold
 * it.
 */
#include "TimelineModel.h"

#include "LiveHandles.h"

#include <algorithm>
#include <limits>

namespace timeline {

// Recursive because listeners run while an export holds the lock, and may call other exports on
// the same thread.
std::recursive_mutex& EngineLock()
{
    static std::recursive_mutex lock;
    return lock;
}

} // namespace timeline

// ---- clips ----------------------------------------------------------------

// Documents, tracks and clips list themselves as live while they exist, so
// that the exports refuse a handle whose object is gone.
TimelineClip::TimelineClip(int type) : type_(type)
{
    Live<TimelineClip>().Add(this);
}

TimelineClip::~TimelineClip()
{
    Live<TimelineClip>().Remove(this);
}

// May delete the clip, so a caller must not touch it afterwards unless it holds another reference.
void TimelineClip::Release()
{
    if (--refs_ <= 0)
        delete this;
}

TimelineTrack* TimelineClip::track() const
{
    return owner_ ? owner_->track_ : track_;
}

double TimelineClip::Begin() const
{
    if (owner_)
        return owner_->End() - Length();
    return begin_;
}

double TimelineClip::Length() const
{
    if (!owner_)
        return length_;
    // A transition never outlasts either clip it joins.
    double len = std::min(std::max(length_, 0.0), owner_->Length());
    if (TimelineClip* next = Next())
        len = std::min(len, next->Length());
    return std::max(len, 0.0);
}

void TimelineClip::SetPlace(double begin, double length)
{
    begin_ = begin;
    length_ = std::max(length, 0.0);
    Moved();
}

void TimelineClip::Moved()
{
    if (owner_)
        owner_->Moved();
    else if (track_)
        track_->Unpack(index_);
}

const std::u16string& TimelineClip::Label()
{
    if (type_ == kClipTransition) {
        label_ = transId;
        return label_;
    }
    // "clips/movie.part.avi" gives "movie.part": only the last extension goes. A dot in first
    // place is kept, so ".avi" stays ".avi" and does not become empty.
    std::u16string name = fileName;
    size_t slash = name.find_last_of(u"/\\");
    if (slash != std::u16string::npos)
        name.erase(0, slash + 1);
    size_t dot = name.find_last_of(u'.');
    if (dot != std::u16string::npos && dot > 0)
        name.erase(dot);
    label_ = name;
    return label_;
}

TimelineClip* TimelineClip::SetTail(const std::u16string& id, double duration)
{
    if (!tail_) {
        tail_ = std::make_unique<TimelineClip>(kClipTransition);
        tail_->owner_ = this;
    }
    tail_->transId = id;
    tail_->length_ = std::max(duration, 0.0);
    Moved();
    return tail_.get();
}

TimelineClip* TimelineClip::Next() const
{
    if (!owner_ || !owner_->track_)
        return nullptr;
    const auto& clips = owner_->track_->clips();
    const size_t next = size_t(owner_->index_) + 1;
    return next < clips.size() ? clips[next] : nullptr;
}

// ---- tracks ---------------------------------------------------------------

TimelineTrack::TimelineTrack(TimelineDocument* doc, int type) : doc_(doc), type_(type)
{
    Live<TimelineTrack>().Add(this);
}

TimelineTrack::~TimelineTrack()
{
    Live<TimelineTrack>().Remove(this);
    // Clips are detached before the release, because one with another reference outlives the track
    // and must not keep pointing to it.
    for (TimelineClip* clip : clips_) {
        clip->track_ = nullptr;
        clip->index_ = -1;
        clip->Release();
    }
}

int TimelineTrack::IndexOf(const TimelineClip* clip) const
{
    return clip && clip->track_ == this ? clip->index_ : -1;
}

double TimelineTrack::Length() const
{
    // Packing keeps the latest end so far with each clip.
    if (Packed())
        return clips_.empty() ? 0.0 : clips_.back()->endSoFar_;
    double end = 0;
    for (const TimelineClip* clip : clips_)
        end = std::max(end, clip->End());
    return end;
}

// Returns a half-open index range, found by binary search; an unpacked track gives all its clips,
// as its order by time isn't certain. The first search needs values that never fall, hence
// endSoFar_. With clips at 0–10, 8–16 and 16–20, from 10 and to 16 give {0, 2}: an end equal to
// from is included, a begin equal to to is not.
std::pair<size_t, size_t> TimelineTrack::ClipsWithin(double from, double to) const
{
    if (!Packed())
        return {0, clips_.size()};
    const auto first = std::partition_point(clips_.begin(), clips_.end(),
                                            [from](const TimelineClip* c) { return c->endSoFar_ < from; });
    const auto last =
        std::partition_point(first, clips_.end(), [to](const TimelineClip* c) { return c->begin_ < to; });
    return {size_t(first - clips_.begin()), size_t(last - clips_.begin())};
}

int TimelineTrack::Insert(TimelineClip* clip, int index)
{
    if (index < 0 || index > int(clips_.size()))
        index = int(clips_.size());
    clip->AddRef();
    clip->track_ = this;
    clips_.insert(clips_.begin() + index, clip);
    Renumber(size_t(index));
    Unpack(index);
    Pack();
    return index;
}

// The index must be valid, as it isn't checked. The release comes last because it may delete the
// clip, and the caller has to call Pack.
void TimelineTrack::Remove(int index)
{
    TimelineClip* clip = clips_[index];
    clips_.erase(clips_.begin() + index);
    Renumber(size_t(index));
    Unpack(index);
    clip->track_ = nullptr;
    clip->index_ = -1;
    clip->selected = false;
    clip->Release();
}

void TimelineTrack::Renumber(size_t from)
{
    for (size_t i = from; i < clips_.size(); ++i)
        clips_[i]->index_ = int(i);
}

void TimelineTrack::Unpack(int index)
{
    packedUpTo_ = std::min(packedUpTo_, size_t(std::max(index, 0)));
}

// Starts at the first clip that isn't current, taking the begin and latest end from the clip
// before it. That clip's transition is read anew, because its length also depends on the clip that
// follows. Clips of length 10 and 8 joined by a transition of 2 land at 0–10 and 8–16. A
// transition with no clip after it takes nothing off.
void TimelineTrack::Pack()
{
    double begin = 0, end = 0;
    if (packedUpTo_ > 0 && packedUpTo_ <= clips_.size()) {
        const TimelineClip* before = clips_[packedUpTo_ - 1];
        begin = before->End();
        if (before->tail_ && before->tail_->Next())
            begin -= before->tail_->Length();
        end = before->endSoFar_;
    }
    for (size_t i = std::min(packedUpTo_, clips_.size()); i < clips_.size(); ++i) {
        TimelineClip* clip = clips_[i];
        clip->begin_ = begin;
        end = std::max(end, clip->End());
        clip->endSoFar_ = end;
        begin = clip->End();
        if (clip->tail_ && clip->tail_->Next())
            begin -= clip->tail_->Length();
    }
    packedUpTo_ = clips_.size();
}

// ---- documents ------------------------------------------------------------

TimelineDocument::TimelineDocument()
{
    Live<TimelineDocument>().Add(this);
    AddTrack(kTrackMainVideo);
}

TimelineDocument::~TimelineDocument()
{
    Live<TimelineDocument>().Remove(this);
}

TimelineTrack* TimelineDocument::AddTrack(int type)
{
    if (type != kTrackMainVideo && type != kTrackAudio && type != kTrackOverlay)
        return nullptr;
    // The vector holds pointers, so track handles stay valid when it grows.
    tracks_.push_back(std::make_unique<TimelineTrack>(this, type));
    return tracks_.back().get();
}

TimelineTrack* TimelineDocument::Track(int type, int index) const
{
    int n = 0;
    for (const auto& track : tracks_) {
        if (track->type() != type)
            continue;
        if (n++ == index)
            return track.get();
    }
    return nullptr;
}

int TimelineDocument::TrackCount(int type) const
{
    return int(std::count_if(tracks_.begin(), tracks_.end(),
                             [type](const auto& t) { return t->type() == type; }));
}

double TimelineDocument::Length() const
{
    double length = 0;
    for (const auto& track : tracks_)
        length = std::max(length, track->Length());
    return length;
}

void TimelineDocument::Notify(int code, TimelineClip* clip)
{
    if (listener)
        listener(code, clip);
}
