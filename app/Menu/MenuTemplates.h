// Finding the menu templates: every settings file "<name>.ini" under a
// folder, and the picture a (section, key) of such a file names.
#pragma once
#include <string>
#include <vector>

namespace menutemplates {

// Every file under folder, searched depth first, whose name from its first
// "." on is exactly ".ini" (so "template.ini", not "template.INI" or
// "a.b.ini"). Each folder's entries are taken in name order, and a
// subfolder is entered where it is met. An empty settings file ends the
// search of its folder: it and the entries after it there, subfolders
// included, are passed over. The paths are the folder followed by the
// relative path.
std::vector<std::u16string> FindTemplateFiles(const std::u16string& folder);

// The settings file's folder (with its trailing "/") followed by the value
// of (section, key) in the file; the folder alone when the key is absent.
std::u16string TemplatePicture(const std::u16string& iniFile, const std::u16string& section,
                               const std::u16string& key);

// The folder part of a path, with its trailing "/"; empty without one.
std::u16string FolderOf(const std::u16string& path);

} // namespace menutemplates
