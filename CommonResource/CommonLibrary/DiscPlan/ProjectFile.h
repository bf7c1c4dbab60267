// The project file: one XML document in UTF-16 holding the whole project under
// the root "Reelpress" (version "1.0"): DiscScribeParam, StoryPanel with one
// Slideshow per title, then the menu XML's root and the project-setting XML's
// root when the project has them.
#pragma once
#include "Project.h"
#include "XmlHelper.h"

#include <filesystem>
#include <string>

// Writes the project file. The file that was at the path is replaced only
// when the new one has been written whole; otherwise it stays untouched.
bool SaveProjectFile(const DiscPlan& project, const std::u16string& path);
// Reads a project file into the project. Nothing of the project changes
// unless the whole file was read. A file given by a relative name (a clip's
// file and watermark picture, a menu's pictures, music and thumbnails) is
// the file of that name in the project file's folder, wherever the program
// runs.
bool LoadProjectFile(DiscPlan& project, const std::u16string& path);
// The folder of the project file at path, whole.
std::filesystem::path ProjectFolder(const std::u16string& path);
// Makes the relative names of the menus' pictures, music and thumbnails
// below element whole with the project's folder, as a load does.
void ResolveMenuFiles(XmlNode element, const std::filesystem::path& folder);
