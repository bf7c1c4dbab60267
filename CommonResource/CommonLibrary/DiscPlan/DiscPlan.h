// DiscPlan: the project document. A project holds the disc-writing parameters,
// its titles (each an EncodeParam and the ordered clips of its timeline), the
// menu XML and a project-setting XML, and is saved to and loaded from the
// project file (UTF-16 XML, root "Reelpress", version "1.0").
//
// Records are copied whole in and out; text arguments are zero-terminated
// UTF-16; title and clip indexes count from 0.
#pragma once
#include "EncodeParam.h"
#include "ProjectRecords.h"
#include "WinTypes.h"

#define DISCPLAN_API __attribute__((visibility("default")))

class DiscPlan;

extern "C" {

DISCPLAN_API DiscPlan* PDCreateDiscPlan();
DISCPLAN_API void PDDestroyDiscPlan(DiscPlan* project);

// All bytes 0, then nVolume 100; returns the record.
DISCPLAN_API ClipInfo* PDInitClipInfo(ClipInfo* clip);

// Appends a title holding a copy of the record; its index, -1 on failure.
DISCPLAN_API int PDAddSlideshow(DiscPlan* project, const EncodeParam* param);
DISCPLAN_API int PDGetSlideshowCount(DiscPlan* project);
DISCPLAN_API BOOL PDGetSlideshowInfo(DiscPlan* project, int title, EncodeParam* param);

// Empties the text fields that the record's flags leave unused (in the
// caller's record too), then appends a copy to the title; the clip's index,
// -1 on failure.
DISCPLAN_API int PDAddClip(DiscPlan* project, int title, ClipInfo* clip);
DISCPLAN_API int PDGetClipCount(DiscPlan* project, int title);
DISCPLAN_API BOOL PDGetClipInfo(DiscPlan* project, int title, int clip, ClipInfo* info);

DISCPLAN_API BOOL PDSetDiscScribeParam(DiscPlan* project, const DiscScribeParam* param);
DISCPLAN_API BOOL PDGetDiscScribeParam(DiscPlan* project, DiscScribeParam* param);

// Stores the menu XML only when it parses.
DISCPLAN_API BOOL PDSetMenuXml(DiscPlan* project, const WCHAR* xml);
// The text's length plus 1; copies it (the rest of the buffer zeroed) only
// when the capacity is at least that. A null buffer asks for the length.
DISCPLAN_API int PDGetMenuXml(DiscPlan* project, WCHAR* buffer, int capacity);
DISCPLAN_API BOOL PDSetProjSettingXml(DiscPlan* project, const WCHAR* xml);
DISCPLAN_API int PDGetProjSettingXml(DiscPlan* project, WCHAR* buffer, int capacity);

// Writes the project file. The file that was there is replaced only once the
// new one is written whole.
DISCPLAN_API BOOL PDSaveToFile(DiscPlan* project, const WCHAR* path);
// Reads a project file. On failure the project stays as it was.
DISCPLAN_API BOOL PDLoadFromFile(DiscPlan* project, const WCHAR* path);

// 0 when the two project files match in disc-writing parameters (all but the
// image file name), titles and menu pages; 1 at the first difference, and
// when either file cannot be read.
DISCPLAN_API int PDCompareXmlDocs(const WCHAR* pathA, const WCHAR* pathB);

} // extern "C"
