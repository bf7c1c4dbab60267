// QZ_EncMgr: the encoder manager's start and stop. Starting checks that
// FFmpeg offers what the conversion engine encodes with: the MPEG-2 video
// encoder, the MPEG-1 Layer II and AC-3 audio encoders and the DVD
// program-stream muxer.
#pragma once

#define QZ_ENCMGR_API extern "C" __attribute__((visibility("default")))

// 1 when every encoder and the muxer are present, else 0.
QZ_ENCMGR_API int EncInitialize();
// Ends what EncInitialize started; nothing stays held between the two.
QZ_ENCMGR_API void EncUninitialize();
