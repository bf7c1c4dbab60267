// The capability flags of the stream-information records: the video record
// names them; in the audio record they are the word after the length.
#pragma once
#include "MediaTypes.h"

inline int32_t& AudioCapsFlags(QZAudioInfo& info)
{
    return info.reserved[0];
}

inline int32_t AudioCapsFlags(const QZAudioInfo& info)
{
    return info.reserved[0];
}
