/*
 * Offers three transitions, A0 to A2, under the type name Shared, which tpSharedB.cpp uses too.
 */
#include "PluginKit.h"

static TransInfo infos[] = {MakeInfo(0, "A0", CopyTo, nullptr), MakeInfo(0, "A1", CopyTo, nullptr), MakeInfo(0, "A2", CopyTo, nullptr)};

PLUGIN_API const char* GetTransType() { return "Shared"; }
PLUGIN_API int GetTransCount() { return 3; }
PLUGIN_API const TransInfo* GetTransInfo(int i) { return i >= 0 && i < 3 ? &infos[i] : nullptr; }
