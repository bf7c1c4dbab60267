/*
 * Offers four transitions under tpSharedA.cpp's type name; the identifier A0 is in both, at index
 * 3 here.
 */
#include "PluginKit.h"

static TransInfo infos[] = {MakeInfo(0, "B0", CopyTo, nullptr), MakeInfo(0, "B1", CopyTo, nullptr), MakeInfo(0, "B2", CopyTo, nullptr), MakeInfo(0, "A0", CopyTo, nullptr)};

PLUGIN_API const char* GetTransType() { return "Shared"; }
PLUGIN_API int GetTransCount() { return 4; }
PLUGIN_API const TransInfo* GetTransInfo(int i) { return i >= 0 && i < 4 ? &infos[i] : nullptr; }
