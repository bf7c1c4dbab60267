// Finding the language files: the program's folder followed by a pattern
// ("Languages/*.dat" by default). Only files whose LanguageResource root has a
// non-empty name are offered; they are listed in file-name order so that the
// first (default) language does not depend on the directory's order.
#pragma once
#include "WinTypes.h"

#include <filesystem>
#include <string>
#include <vector>

struct LanguageFileInfo {
    std::u16string name;
    std::u16string path;
};

inline constexpr char16_t kLanguageRoot[] = u"LanguageResource";

// The files matching the pattern, in name order, whose root is named
// LanguageResource and carries a non-empty name attribute.
std::vector<LanguageFileInfo> FindLanguageFiles(const WCHAR* pattern);

// The folder that the pattern searches ("Languages" beside the program by
// default), with links and "." and ".." resolved.
std::filesystem::path LanguageFolder(const WCHAR* pattern);

// The program's folder joined with a path given relative to it (an absolute
// path stands as it is), resolved as LanguageFolder; empty unless the file lies
// inside folder.
std::u16string ProgramRelativePathInside(const WCHAR* relative, const std::filesystem::path& folder);
