// The clip edit family's published classes, for form files, and the
// dialog's built-in form data. Registers the control families the dialog's
// form places as well.
#pragma once

void RegisterClipEditClasses();
