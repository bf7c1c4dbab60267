#include "TimelineModel.h"

#include "LiveHandles.h"

#include <algorithm>
#include <limits>

namespace timeline {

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
}

const std::u16string& TimelineClip::Label()
{
    if (type_ == kClipTransition) {
        label_ = transId;
        return label_;
    }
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
    return tail_.get();
}

TimelineClip* TimelineClip::Next() const
{
    if (!owner_ || !owner_->track_)
        return nullptr;
    const auto& clips = owner_->track_->clips();
    int i = owner_->track_->IndexOf(owner_);
    if (i < 0 || i + 1 >= int(clips.size()))
        return nullptr;
    return clips[i + 1];
}

// ---- tracks ---------------------------------------------------------------

TimelineTrack::TimelineTrack(TimelineDocument* doc, int type) : doc_(doc), type_(type)
{
    Live<TimelineTrack>().Add(this);
}

TimelineTrack::~TimelineTrack()
{
    Live<TimelineTrack>().Remove(this);
    for (TimelineClip* clip : clips_) {
        clip->track_ = nullptr;
        clip->Release();
    }
}

int TimelineTrack::IndexOf(const TimelineClip* clip) const
{
    auto it = std::find(clips_.begin(), clips_.end(), clip);
    return it == clips_.end() ? -1 : int(it - clips_.begin());
}

double TimelineTrack::Length() const
{
    double end = 0;
    for (const TimelineClip* clip : clips_)
        end = std::max(end, clip->End());
    return end;
}

int TimelineTrack::Insert(TimelineClip* clip, int index)
{
    if (index < 0 || index > int(clips_.size()))
        index = int(clips_.size());
    clip->AddRef();
    clip->track_ = this;
    clips_.insert(clips_.begin() + index, clip);
    Pack();
    return index;
}

void TimelineTrack::Remove(int index)
{
    TimelineClip* clip = clips_[index];
    clips_.erase(clips_.begin() + index);
    clip->track_ = nullptr;
    clip->selected = false;
    clip->Release();
}

void TimelineTrack::Pack()
{
    double begin = 0;
    for (TimelineClip* clip : clips_) {
        clip->begin_ = begin;
        begin = clip->End();
        if (clip->tail_ && clip->tail_->Next())
            begin -= clip->tail_->Length();
    }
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
