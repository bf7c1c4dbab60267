// Fadeworks: the catalogue of video transitions and their rendering.
//
// Transitions live in plug-ins, the files "tp*.so" in the folder
// "Transitions" beside this library, each exporting by name
//   const char* GetTransType();            the type name, 1 to 62 characters
//   int GetTransCount();                   the number of transitions, above 0
//   const TransInfo* GetTransInfo(int i);  transition i, or null to skip it
// Fadeworks copies what they describe, groups the transitions by type name
// and renders frames through their callbacks. Every pointer handed out stays
// valid until the next TMInitFadeworks or TMUninitFadeworks. Renders and
// catalogue changes are serialised by one lock.
#pragma once
#include "MediaTypes.h"

#define FADEWORKS_API extern "C" __attribute__((visibility("default")))

// Detects the processor level, makes the frame memory pool and scans the
// plug-ins afresh; 1 when the folder held at least one plug-in file.
FADEWORKS_API int TMInitFadeworks();
// Clears the catalogue, unloads the plug-ins and releases the pool.
FADEWORKS_API void TMUninitFadeworks();
FADEWORKS_API int TMGetTransTypeCount();
// The type's entry, whose first 64 bytes are its name; null out of range.
FADEWORKS_API const char* TMGetTransTypeName(int type);
// Transitions of a type; 0 out of range.
FADEWORKS_API int TMGetTransCount(int type);
// A transition's identifier (the catalogue's copy); null out of range.
FADEWORKS_API const char* TMGetTransID(int type, int index);
FADEWORKS_API const TransInfo* TMGetTransInfo(int type, int index);
// Renders the picture at param's position into dest's planes; from and to
// are read only, all three 4:2:0 pictures of one size. An identifier that no
// plug-in offers leaves dest as it was. The result carries no meaning.
FADEWORKS_API int TMTransitionProc(TransFrame* dest, const TransFrame* from, const TransFrame* to,
                                   const TransParam* param);
// A random transition's identifier over the whole catalogue; null when empty.
FADEWORKS_API const char* TMGetRandomID();
