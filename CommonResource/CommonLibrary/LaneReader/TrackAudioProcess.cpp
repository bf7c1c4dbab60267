/*
 * Produces a track's sound as 16-bit blocks laid end to end from the current position. GetChunk
 * looks up the clip at the position, takes a block from it, cuts it at a boundary and mixes in the
 * following clip inside a transition; Emit then stamps the block and moves the position, which
 * decides what the next call finds. At a clip change the next source becomes the current one and
 * plays on from where mixing left it. Samples read too early wait in carry_ for the current clip
 * and in pending_ for the following one.
 */
#include "TrackAudioProcess.h"

#include <algorithm>
#include <cstring>

namespace lanereader {

namespace {
constexpr double kSilenceBlock = 0.05;
} // namespace

TrackAudioProcess::TrackAudioProcess(TimelineTrack* track, int sampleRate, int channels)
    : track_(track)
{
    Close();
    info_.sample_rate = sampleRate;
    info_.channels = channels;
    info_.bitspersample = 16;
    info_.bytespersecond = sampleRate * channels * 2;
    info_.length = TTGetLength(track);
    hasInfo_ = true;
    ownBlock_.kind = kMediaFrameAudio;
    ownBlock_.sampleRate = sampleRate;
    ownBlock_.channels = channels;
    ownBlock_.audio.bitsPerSample = 16;
    // Opens the clip at the start. It has to come after info_ and hasInfo_ are set, since Seek
    // refuses without the latter and opening a source passes on the rate and channels.
    Seek(0.0);
}

void TrackAudioProcess::Close()
{
    cur_.Close();
    next_.Close();
    curIndex_ = -1;
    curClip_ = nullptr;
    pending_.clear();
    carry_.clear();
}

// A negative seekTo means playing on: a source that is already open keeps its read position, and a
// newly opened one starts at pos_.
void TrackAudioProcess::TakeClip(const ClipHit& hit, double seekTo)
{
    // Carried samples continue the current clip at the current position, so a new clip or a jump
    // makes them stale.
    if (hit.clip != curClip_ || seekTo >= 0)
        carry_.clear();
    if (hit.clip == curClip_ && !cur_.Empty()) {
        if (seekTo >= 0)
            cur_.SeekTo(seekTo);
    } else if (!next_.Empty() && next_.clip() == hit.clip) {
        // The prepared source has already been read up to the end of pending_. Reopening it here
        // would play those samples twice.
        cur_ = std::move(next_);
        if (seekTo >= 0)
            cur_.SeekTo(seekTo);
    } else {
        next_.Close();
        OpenSource(cur_, hit.clip, seekTo >= 0 ? seekTo : pos_);
    }
    curIndex_ = hit.index;
    curClip_ = hit.clip;
}

void TrackAudioProcess::PrepareNext(const ClipHit& hit)
{
    // GetChunk calls this for each block, so a source already open for the next clip is left
    // alone; otherwise it would start over in the middle of the mix.
    if (hit.trans && hit.next && next_.clip() != hit.next)
        OpenSource(next_, hit.next, pos_);
}

void TrackAudioProcess::OpenSource(AudioClipSource& source, TimelineClip* clip, double t)
{
    source.Open(clip, t, info_.sample_rate, info_.channels);
    KeepError(source);
}

MediaFrame* TrackAudioProcess::Take(AudioClipSource& source)
{
    MediaFrame* block = source.Block();
    KeepError(source);
    return block;
}

void TrackAudioProcess::KeepError(const AudioClipSource& source)
{
    if (source.error().Failed() && !error_.Failed())
        error_ = source.error();
}

double TrackAudioProcess::Seek(double t)
{
    if (!hasInfo_)
        return -1.0;
    ClipHit hit = FindClipAt(track_, t);
    // A time without a clip changes nothing: the position and both sources stay as they were.
    if (!hit.clip)
        return -1.0;
    TakeClip(hit, t);
    pending_.clear();
    // Must be set before PrepareNext, which opens the next source at pos_.
    pos_ = t;
    if (hit.trans && hit.next && !next_.Empty() && next_.clip() == hit.next)
        next_.SeekTo(t);  // a next source from before the seek is moved too
    PrepareNext(hit);
    return t;
}

MediaFrame* TrackAudioProcess::GetChunk()
{
    if (!hasInfo_)
        return nullptr;
    ClipHit hit = FindClipAt(track_, pos_);
    if (!hit.clip) {
        cur_.Close();
        curIndex_ = -1;
        curClip_ = nullptr;
        if (pos_ < 0)
            pos_ = 0;
        // A gap before a later clip is silence; past the last clip the sound ends.
        if (TimelineClip* later = NextClipAfter(track_, pos_))
            return Silence(std::min(kSilenceBlock, TCGetBeginTime(later) - pos_));
        return nullptr;
    }
    if (hit.clip != curClip_)
        TakeClip(hit, -1.0);
    PrepareNext(hit);
    const double clipEnd = TCGetEndTime(hit.clip);
    // Blocks end where the clip ends, and where its tail transition begins,
    // so that the mixing starts on the transition's first sample.
    double boundary = clipEnd;
    // With a transition from 1.0 s, a block of 0.02 s starting at 0.99 s is cut in half. A
    // transition without a next clip has nothing to mix and causes no cut.
    if (!hit.trans)
        if (TimelineClip* tail = TCGetClipTailTrans(hit.clip))
            if (TRGetNextClip(tail) && TCGetBeginTime(tail) > pos_)
                boundary = TCGetBeginTime(tail);
    // Read-ahead of this clip left from the transition before it goes first;
    // the processor's next block stays where it is until then.
    if (!hit.trans && !pending_.empty())
        return PendingBlock();
    MediaFrame* block = CurrentBlock();
    // Only a cut at the transition keeps the rest for the next call; sound reaching past the
    // clip's end is dropped.
    if (block)
        Truncate(block, boundary, boundary < clipEnd);
    if (hit.trans) {
        if (block) {
            if (next_.processor() && FillPending(block->audio.length))
                Mix(block);
            return Emit(block);
        }
        // The current clip's sound ended inside the transition, so the next clip is heard alone:
        // first what was read ahead, then fresh blocks.
        if (!pending_.empty())
            return PendingBlock();
        if (next_.processor())
            if (MediaFrame* nextBlock = Take(next_))
                return Emit(nextBlock);
    }
    if (!block)
        return Silence(std::min(kSilenceBlock, clipEnd - pos_));
    return Emit(block);
}

MediaFrame* TrackAudioProcess::CurrentBlock()
{
    if (carry_.empty())
        return Take(cur_);
    // The swap keeps the samples alive in carryOut_ while the caller uses the block, and leaves
    // carry_ free to take what Truncate may cut from this same block.
    carryOut_.swap(carry_);
    carry_.clear();
    carryBlock_ = ownBlock_;
    carryBlock_.audio.samples = carryOut_.data();
    carryBlock_.audio.length = carryBlock_.audio.capacity = int32_t(carryOut_.size());
    return &carryBlock_;
}

void TrackAudioProcess::Truncate(MediaFrame* block, double end, bool keepRest)
{
    const int frameBytes = FrameBytes();
    const int samples = block->audio.length / frameBytes;
    // At least one sample is kept, so the position moves on even when it has rounded to the end
    // itself; an empty block would bring GetChunk back to the same place.
    const int keep = std::max(1, int((end - pos_) * info_.sample_rate + 0.5));
    if (samples <= keep)
        return;
    // Cut where the clip's sound meets the transition: the rest comes next.
    if (keepRest)
        carry_.assign(block->audio.samples + size_t(keep) * frameBytes,
                      block->audio.samples + size_t(samples) * frameBytes);
    block->audio.length = keep * frameBytes;
}

bool TrackAudioProcess::FillPending(int bytes)
{
    // The sources' block sizes need not match: for 4096 bytes from a source giving 3000 at a time,
    // two reads leave 1904 over for the next mix.
    while (int(pending_.size()) < bytes) {
        MediaFrame* more = Take(next_);
        if (!more)
            return false;
        pending_.insert(pending_.end(), more->audio.samples, more->audio.samples + more->audio.length);
    }
    return true;
}

void TrackAudioProcess::Mix(MediaFrame* block)
{
    auto* s = reinterpret_cast<int16_t*>(block->audio.samples);
    const auto* p = reinterpret_cast<const int16_t*>(pending_.data());
    // FillPending must have succeeded for this length first, as pending_ is read without a check.
    // The sum is formed as int, so 24576 + 24576 = 49152 is limited to 32767 instead of wrapping.
    const int n = block->audio.length / 2;
    for (int i = 0; i < n; ++i)
        s[i] = int16_t(std::clamp(int(s[i]) + int(p[i]), -32767, 32767));
    pending_.erase(pending_.begin(), pending_.begin() + block->audio.length);
}

MediaFrame* TrackAudioProcess::Emit(MediaFrame* block)
{
    const int samples = block->audio.length / FrameBytes();
    block->timestamp = block->timestamp2 = int64_t(pos_ * 10000000.0);
    block->duration = int32_t(int64_t(samples) * 10000000 / info_.sample_rate);
    // Advances by the sample count, not by the truncated duration: 1024 samples at 48 kHz last
    // 213333.3 units, and dropping the fraction block after block would make the stamps drift.
    pos_ += double(samples) / info_.sample_rate;
    return block;
}

MediaFrame* TrackAudioProcess::Silence(double seconds)
{
    const int samples = std::max(1, int(info_.sample_rate * seconds + 0.5));
    const size_t bytes = size_t(samples) * FrameBytes();
    ownBuffer_.assign(bytes, 0);
    ownBlock_.audio.samples = ownBuffer_.data();
    ownBlock_.audio.length = ownBlock_.audio.capacity = int32_t(bytes);
    return Emit(&ownBlock_);
}

MediaFrame* TrackAudioProcess::PendingBlock()
{
    // Only whole sample frames go out: in stereo, 10 bytes give 8. They are copied because
    // pending_ is emptied and refilled while the caller may still hold the block.
    const size_t whole = pending_.size() / FrameBytes() * FrameBytes();
    ownBuffer_.assign(pending_.begin(), pending_.begin() + whole);
    pending_.clear();
    ownBlock_.audio.samples = ownBuffer_.data();
    ownBlock_.audio.length = ownBlock_.audio.capacity = int32_t(ownBuffer_.size());
    if (ownBlock_.audio.length == 0)
        return Silence(1.0 / info_.sample_rate);
    return Emit(&ownBlock_);
}

} // namespace lanereader
