// Real generated clips, probed as the source list probes them, and a
// timeline document to place them on.
#pragma once
#include "ClipFields.h"
#include "MediaTaskMgr.h"

#include "QZ_Timeline.h"
#include "TestClips.h"

#include <filesystem>
#include <fstream>

namespace storyboardtest {

// 2 s, 64x48 at 25 fps, a tone and an English subtitle track.
inline std::filesystem::path SubtitledClip()
{
    auto srt = testclips::Folder() / "cues.srt";
    std::ofstream(srt) << "1\n00:00:00,200 --> 00:00:01,600\nHello\n\n";
    auto args = testclips::Lavfi("testsrc=s=64x48:r=25:d=2");
    auto tone = testclips::Lavfi("sine=f=440:r=48000:d=2");
    args.insert(args.end(), tone.begin(), tone.end());
    args.insert(args.end(), {"-i", srt.string(), "-map", "0", "-map", "1", "-map", "2", "-c:v", "ffv1",
                             "-c:a", "mp2", "-ac", "2", "-c:s", "srt", "-metadata:s:s:0", "language=eng"});
    return testclips::Make("subtitled.mkv", args);
}

// 1 s, 96x64 at 25 fps, video only, with a non-ASCII name.
inline std::filesystem::path WideClip()
{
    auto args = testclips::Lavfi("testsrc=s=96x64:r=25:d=1");
    args.insert(args.end(), {"-c:v", "ffv1"});
    return testclips::Make("Été à Nice.mkv", args);
}

// A source as the clip library knows it: path, a thumbnail and the probed
// video information.
inline TClipSource SourceOf(const std::filesystem::path& file)
{
    TMediaTaskMgr probe;
    TMediaTask* item = probe.List().Add(file.u16string(), 0);
    item->LoadMediaInfo();
    TClipSource source;
    source.path = file.u16string();
    source.thumbnail = (testclips::Folder() / (file.stem().string() + ".jpg")).u16string();
    source.video = item->VideoInfo;
    return source;
}

// A document freed with the object.
struct Document {
    TimelineDocument* doc = TDCreate();
    ~Document() { TDDestroy(doc); }
    TimelineTrack* Track() const { return TDGetTrack(doc, kTrackMainVideo, 0); }
};

} // namespace storyboardtest
