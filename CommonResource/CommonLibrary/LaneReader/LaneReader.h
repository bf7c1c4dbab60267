// LaneReader: the frame sources over a timeline document that the encoder
// and the player pull from. The video source follows the clips of the main
// video track, decodes each clip's file, applies the clip's settings, renders
// the clips' tail transitions and lays up to five overlay tracks on top; the
// audio source follows the same clips, mixes the clip after a transition into
// it and gives silence where a clip has no sound.
#pragma once
#include "MediaTypes.h"

#define LANEREADER_API extern "C" __attribute__((visibility("default")))

class TimelineDocument;

// A video source of width x height pictures at frameRate over the document;
// flag 1 for encoding (best scaling), 0 for preview. Null for a null
// document or a size or rate that cannot be made.
LANEREADER_API VideoDecoder* MTDVideoCreate(TimelineDocument* doc, int width, int height,
                                            double frameRate, int flag);
// The display aspect of a video source's pictures, by the aspect code of the encode
// parameters: 2 4:3, 3 16:9, 1 square pixels (as made). Every clip, the ones
// opened later included, is fitted by its own display aspect into this one.
// A title encoder's caller sets it right after MTDVideoCreate. 1 when taken;
// 0 for another code or a source not made by MTDVideoCreate.
LANEREADER_API int MTDVideoSetAspect(VideoDecoder* source, DWORD aspectCode);
// An audio source of 16-bit blocks at sampleRate and channels; null for a
// null document.
LANEREADER_API AudioDecoder* MTDAudioCreate(TimelineDocument* doc, int sampleRate, int channels);
// Destroy a source through its destructor (both are one routine): one made
// by either create call whatever the routine, any other source object of the
// kind the routine names (such as a file decoder). Null is ignored.
LANEREADER_API void MTDVideoDestroy(void* source);
LANEREADER_API void MTDAudioDestroy(void* source);

// Why a source made above cannot give the document as it is: its first clip
// whose file could not be opened or decoded. An encoder learns of it by
// kSourceFailedFlag in the source's information (MediaTypes.h); these give
// the caller the words. MTDGetLastError: "<file>: <reason>"; MTDGetErrorFile:
// the clip's file name alone. String getter convention: the length needed
// with the terminating zero, copied only when capacity suffices (a null
// buffer asks for the length); 0 when the source met no error or is not one
// of ours.
LANEREADER_API int MTDGetLastError(void* source, WCHAR* buffer, int capacity);
LANEREADER_API int MTDGetErrorFile(void* source, WCHAR* buffer, int capacity);
