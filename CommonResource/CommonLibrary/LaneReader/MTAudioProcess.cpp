/*
 * Hands out the main video track's sound and moves the audio track along with it. Public calls
 * take the lock, pass the work to the track objects, then collect any new error, so a failure is
 * visible once the call that met it returns.
 */
#include "MTAudioProcess.h"

namespace lanereader {

MTAudioProcess::MTAudioProcess(TimelineDocument* doc, int sampleRate, int channels)
{
    Close();
    info_.sample_rate = sampleRate;
    info_.channels = channels;
    info_.bitspersample = 16;
    // Two bytes per 16-bit sample: 48000 Hz stereo gives 192000.
    info_.bytespersecond = sampleRate * channels * 2;
    info_.length = TDGetLength(doc);
    hasInfo_ = true;
    if (TimelineTrack* track = TDGetTrack(doc, kTrackMainVideo, 0))
        main_ = std::make_unique<TrackAudioProcess>(track, sampleRate, channels);
    if (TimelineTrack* track = TDGetTrack(doc, kTrackAudio, 0))
        second_ = std::make_unique<TrackAudioProcess>(track, sampleRate, channels);
    // Creating the tracks may already have met a bad clip.
    NoteFailure();
}

void MTAudioProcess::Close()
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    // The kept error survives closing, so LastError still answers, while GetAudioInfo turns null.
    hasInfo_ = false;
    main_.reset();
    second_.reset();
}

double MTAudioProcess::Seek(double seconds)
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (!main_)
        return -1.0;
    double reached = main_->Seek(seconds);
    // Follows the time the main track reached, not the one asked for.
    if (second_)
        second_->Seek(reached);
    NoteFailure();
    return reached;
}

MediaFrame* MTAudioProcess::GetChunk()
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    MediaFrame* chunk = main_ ? main_->GetChunk() : nullptr;
    NoteFailure();
    return chunk;
}

// Only the main track is heard: the second track's clips are not checked.
void MTAudioProcess::NoteFailure()
{
    if (main_ && KeepFirstError(error_, main_->Error()))
        info_.reserved[0] |= kSourceFailedFlag;
}

ClipError MTAudioProcess::LastError()
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    return error_;
}

double MTAudioProcess::GetPos()
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    return main_ ? main_->GetPos() : 0.0;
}

} // namespace lanereader
