// The audio source handed out: the sound of the main video track's clips
// (the document's audio track is positioned along but not heard), under one
// lock.
//
// A clip whose file cannot be opened, or whose sound cannot be decoded, is
// heard as silence, and the source raises kSourceFailedFlag in its
// information and keeps the first such error (LastError). A clip whose file
// simply has no sound is silence and no error.
#pragma once
#include "TrackAudioProcess.h"

#include <memory>
#include <mutex>

namespace lanereader {

class MTAudioProcess final : public AudioDecoder {
public:
    MTAudioProcess(TimelineDocument* doc, int sampleRate, int channels);
    ~MTAudioProcess() override { Close(); }

    void Close() override;
    int Open(int, int, int) override { return 1; }
    double Seek(double seconds) override;
    MediaFrame* GetChunk() override;
    double GetPos() override;
    QZAudioInfo* GetAudioInfo() override { return hasInfo_ ? &info_ : nullptr; }
    void* Reserved7() override { return nullptr; }

    ClipError LastError();

private:
    void NoteFailure();

    std::recursive_mutex lock_;
    QZAudioInfo info_{};
    bool hasInfo_ = false;
    std::unique_ptr<TrackAudioProcess> main_, second_;
    ClipError error_;
};

} // namespace lanereader
