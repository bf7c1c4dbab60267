/*
 * Reports a count of zero although GetTransInfo would still return an entry.
 */
#include "PluginKit.h"

static TransInfo infos[] = {MakeInfo(0, "Z0", CopyTo, nullptr)};

PLUGIN_API const char* GetTransType() { return "Zero"; }
PLUGIN_API int GetTransCount() { return 0; }
PLUGIN_API const TransInfo* GetTransInfo(int i) { return &infos[0]; }
