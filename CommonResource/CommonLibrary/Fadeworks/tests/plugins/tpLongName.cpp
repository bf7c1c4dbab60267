/*
 * Offers one copying transition under a very long type name; every index yields that entry.
 */
#include "PluginKit.h"

static TransInfo infos[] = {MakeInfo(0, "L0", CopyTo, nullptr)};

PLUGIN_API const char* GetTransType() { return "LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL"; }
PLUGIN_API int GetTransCount() { return 1; }
PLUGIN_API const TransInfo* GetTransInfo(int i) { return &infos[0]; }
