// A project's clip record filled from a storyboard timeline clip.
#pragma once
#include "ProjectRecords.h"
#include "QZ_Timeline.h"

#include <string>

// Fills an initialised record (see TDiscPlan::InitClipInfo) from the clip:
// times, file, tail transition, sound and picture settings, crop, the
// watermark record mapped field by field and the 332-byte sub-picture
// record byte for byte. A text is never cut: when one does not fit its field
// with its terminator the answer is false, tooLong names the text, and the
// record must not be saved.
bool FillClipInfo(TimelineClip* clip, ClipInfo& info, std::u16string* tooLong = nullptr);
