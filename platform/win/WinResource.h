// Resources of a module. The program's resources (pictures and data it
// carries inside itself) are compiled in with Qt's resource system: the
// resource of a type and a name lies at ":/resources/<type>/<name>". Every
// module's resources share the process's one resource tree, so a module
// handle picks no tree of its own; the name and type alone find a resource.
#pragma once
#include "WinFile.h"

#include <string>

// The type of raw data resources.
inline constexpr LPCWSTR RT_RCDATA = u"RCDATA";

// Where a module's resource of that name and type lies in the resource tree.
std::u16string ModuleResourcePath(LPCWSTR name, LPCWSTR type);
// Reads a module's resource into bytes. FALSE with ERROR_RESOURCE_NAME_NOT_FOUND
// when there is none (and for a null or empty name or type).
BOOL LoadModuleResource(HMODULE module, LPCWSTR name, LPCWSTR type, std::string& bytes);
