// The decisions of the project commands Open, Save and Save As as one step
// function: the window feeds in what happened (a command, an answer, the
// outcome of a write) and gets the next thing to do and its new project state.
// The window asks the questions, writes, loads and sets its caption; this
// decides which of those comes next.
//
// An open over unsaved work asks whether to save first; it goes on after Yes
// only when that save has really written the file, never on a saved state
// left from an earlier save or a comparison.
#pragma once
#include <string>

enum class TProjectEvent {
    Open,            // path: the project to open; changed: WorkDiffersFromProject with a
                     // project file, else whether the storyboard has content
    SaveFirstYes,    // answers to "save the work first?" (Yes: exists, hasContent as for Save)
    SaveFirstNo,
    SaveFirstCancel,
    Save,            // exists: the project file is on disk; hasContent: a titleset has length
    SaveAs,          // hasContent as for Save
    NameChosen,      // path: the name from the save dialog (empty: none); exists: that file is on disk
    NameCancelled,
    OverwriteYes,    // answers to "replace the existing file?"
    OverwriteNo,
    Written,         // the pending write finished; path: the file written
    WriteFailed,
    Loaded,          // the pending load finished; path: the project file loaded
};

struct TProjectInput {
    TProjectEvent event = TProjectEvent::Open;
    std::u16string path;
    bool changed = false;
    bool exists = false;
    bool hasContent = false;
};

enum class TProjectAction {
    None,
    AskSaveFirst,       // Yes/No/Cancel: "lbl_Save_Info_Caption"
    ShowNothingToSave,  // "INF_HasSlideShowFile"
    AskFileName,        // the save dialog
    AskOverwrite,       // Yes/No: "INF_CoverProjectFile"
    ShowWriteFailed,    // "INF_FileIsInUseing"
    Write,              // SaveProject(path); then Written or WriteFailed
    Load,               // when the file exists: empty the storyboard, LoadProject(path),
                        // place it, then Loaded; a missing file changes nothing
};

struct TProjectState {
    bool hasProjectFile = false;  // HasProjectFile
    std::u16string fileName;      // ProjectFileName
    bool saved = false;           // ProjectSaved (kept for the window; no step here rests on it)
    std::u16string openAfterSave; // an open waiting for the save it asked for
    std::u16string saveAsTarget;  // a chosen name waiting for the overwrite answer
};

struct TProjectStep {
    TProjectState state;
    TProjectAction action = TProjectAction::None;
    std::u16string path;  // for Write and Load
};

TProjectStep ProjectStep(const TProjectState& state, const TProjectInput& input);
