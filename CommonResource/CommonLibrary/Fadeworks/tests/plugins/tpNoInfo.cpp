/*
 * Reports one transition but exports no GetTransInfo to describe it.
 */
#include "PluginKit.h"

PLUGIN_API const char* GetTransType() { return "NoInfo"; }
PLUGIN_API int GetTransCount() { return 1; }
