// The project file: one XML document in UTF-16 holding the whole project under
// the root "Reelpress" (version "1.0"): DiscScribeParam, StoryPanel with one
// Slideshow per title, then the menu XML's root and the project-setting XML's
// root when the project has them.
#pragma once
#include "Project.h"

#include <string>

// Writes the project file. The file that was at the path is replaced only
// when the new one has been written whole; otherwise it stays untouched.
bool SaveProjectFile(const DiscPlan& project, const std::u16string& path);
// Reads a project file into the project. Nothing of the project changes
// unless the whole file was read. A clip's file and watermark picture given
// by a relative name are the files of that name in the project file's
// folder, wherever the program runs.
bool LoadProjectFile(DiscPlan& project, const std::u16string& path);
