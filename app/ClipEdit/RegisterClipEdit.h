// The clip edit family's published classes, for form files.
#pragma once

void RegisterClipEditClasses();
