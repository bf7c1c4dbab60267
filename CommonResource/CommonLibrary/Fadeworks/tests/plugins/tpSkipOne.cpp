/*
 * Reports three transitions but answers null for index 1, leaving a gap between S0 and S2.
 */
#include "PluginKit.h"

static TransInfo infos[] = {MakeInfo(0, "S0", CopyTo, nullptr), MakeInfo(0, "S1", CopyTo, nullptr), MakeInfo(0, "S2", CopyTo, nullptr)};

PLUGIN_API const char* GetTransType() { return "Skip"; }
PLUGIN_API int GetTransCount() { return 3; }
PLUGIN_API const TransInfo* GetTransInfo(int i) { return i == 1 ? nullptr : &infos[i]; }
