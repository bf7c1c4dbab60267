/*
 * Drives ProjectStep, the decision logic behind open, save and save as, through whole command
 * sequences without dialogs or files. A table gives for each sequence a start state, the events
 * with the action and path expected for each, and the state expected at the end. The state a step
 * returns is the input of the next one, so a pending open, for example, has to survive inside it
 * through the save questions. Events such as Written or Loaded stand for the results the program
 * would report after carrying out an action.
 */
#include "ProjectFlow.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using E = TProjectEvent;
using A = TProjectAction;

// One event and what ProjectStep must answer to it. The path is compared for every action, so an
// action without a path has to come back with an empty one.
struct Step {
    TProjectInput input;
    A action;
    std::u16string path;  // of the action
};

struct Sequence {
    const char* name;
    TProjectState start;
    std::vector<Step> steps;
    // This and the two fields below are the state expected after the last step, not the start
    // state.
    bool hasProjectFile;
    std::u16string fileName;
    bool saved;
};

// Builds the input for one event. One flag fills both changed and exists, since the sequences use
// just one meaning per event: for Open it says that the work changed, for Save, SaveFirstYes and
// NameChosen that the target file exists.
TProjectInput In(E event, std::u16string path = {}, bool changedOrExists = false, bool hasContent = true)
{
    TProjectInput input;
    input.event = event;
    input.path = std::move(path);
    input.changed = changedOrExists;
    input.exists = changedOrExists;
    input.hasContent = hasContent;
    return input;
}

// A state with a project file; saved = false makes it one whose work has not been saved yet.
TProjectState Project(const std::u16string& file, bool saved = true)
{
    TProjectState state;
    state.hasProjectFile = true;
    state.fileName = file;
    state.saved = saved;
    return state;
}

// No project file, but the work was saved once and the storyboard changed
// since (the state an earlier Save As to a file now deleted leaves).
TProjectState SavedEarlier()
{
    TProjectState state;
    state.saved = true;
    return state;
}

// Some rows prove a point by their last step. After WriteFailed a Written event must answer None,
// which shows that the waiting open was dropped and b.rlp is not loaded later. After OverwriteNo a
// new Open must ask again, although saved is still true from the start state.
TEST(ProjectFlow, CommandSequences)
{
    // Loaded changes the project file but not saved: the row that answers No ends with b.rlp and
    // false, the one that answers Yes with b.rlp and true. The row that writes over old.rlp stops
    // at the Load action without a Loaded event, so its end state still names old.rlp.
    const Sequence sequences[] = {
        {"open over unchanged work loads at once", {},
         {{In(E::Open, u"/p/b.rlp", false), A::Load, u"/p/b.rlp"}, {In(E::Loaded, u"/p/b.rlp"), A::None, u""}},
         true, u"/p/b.rlp", false},
        {"open over changed work, Cancel keeps everything", Project(u"/p/a.rlp", false),
         {{In(E::Open, u"/p/b.rlp", true), A::AskSaveFirst, u""}, {In(E::SaveFirstCancel), A::None, u""}},
         true, u"/p/a.rlp", false},
        {"open over changed work, No loads without saving", Project(u"/p/a.rlp", false),
         {{In(E::Open, u"/p/b.rlp", true), A::AskSaveFirst, u""},
          {In(E::SaveFirstNo), A::Load, u"/p/b.rlp"},
          {In(E::Loaded, u"/p/b.rlp"), A::None, u""}},
         true, u"/p/b.rlp", false},
        {"open over changed work, Yes saves over the project file, then loads", Project(u"/p/a.rlp", false),
         {{In(E::Open, u"/p/b.rlp", true), A::AskSaveFirst, u""},
          {In(E::SaveFirstYes, u"", true), A::Write, u"/p/a.rlp"},
          {In(E::Written, u"/p/a.rlp"), A::Load, u"/p/b.rlp"},
          {In(E::Loaded, u"/p/b.rlp"), A::None, u""}},
         true, u"/p/b.rlp", true},
        // The work must survive: Yes, Save As onto an existing file, No to
        // replacing it. An earlier save's state does not let the open go on.
        {"lost-work sequence: Yes, Save As onto an existing file, No", SavedEarlier(),
         {{In(E::Open, u"/p/b.rlp", true), A::AskSaveFirst, u""},
          {In(E::SaveFirstYes), A::AskFileName, u""},
          {In(E::NameChosen, u"/p/old.rlp", true), A::AskOverwrite, u""},
          {In(E::OverwriteNo), A::None, u""},
          {In(E::Open, u"/p/b.rlp", true), A::AskSaveFirst, u""}},
         false, u"", true},
        {"Yes, save dialog cancelled: the open stops", {},
         {{In(E::Open, u"/p/b.rlp", true), A::AskSaveFirst, u""},
          {In(E::SaveFirstYes), A::AskFileName, u""},
          {In(E::NameCancelled), A::None, u""}},
         false, u"", false},
        {"Yes, the write fails: the open stops", Project(u"/p/a.rlp", false),
         {{In(E::Open, u"/p/b.rlp", true), A::AskSaveFirst, u""},
          {In(E::SaveFirstYes, u"", true), A::Write, u"/p/a.rlp"},
          {In(E::WriteFailed), A::ShowWriteFailed, u""},
          {In(E::Written, u"/p/a.rlp"), A::None, u""}},
         true, u"/p/a.rlp", true},
        {"Yes, Save As onto an existing file, Yes: written over, then loaded", {},
         {{In(E::Open, u"/p/b.rlp", true), A::AskSaveFirst, u""},
          {In(E::SaveFirstYes), A::AskFileName, u""},
          {In(E::NameChosen, u"/p/old.rlp", true), A::AskOverwrite, u""},
          {In(E::OverwriteYes), A::Write, u"/p/old.rlp"},
          {In(E::Written, u"/p/old.rlp"), A::Load, u"/p/b.rlp"}},
         true, u"/p/old.rlp", true},
        {"Save writes over the project file", Project(u"/p/a.rlp", false),
         {{In(E::Save, u"", true), A::Write, u"/p/a.rlp"}, {In(E::Written, u"/p/a.rlp"), A::None, u""}},
         true, u"/p/a.rlp", true},
        {"Save of a project whose file was deleted asks for a name", Project(u"/p/a.rlp"),
         {{In(E::Save, u"", false), A::AskFileName, u""},
          {In(E::NameChosen, u"/p/new.rlp", false), A::Write, u"/p/new.rlp"},
          {In(E::Written, u"/p/new.rlp"), A::None, u""}},
         true, u"/p/new.rlp", true},
        {"Save As of an empty storyboard says so", Project(u"/p/a.rlp"),
         {{In(E::SaveAs, u"", false, false), A::ShowNothingToSave, u""}}, true, u"/p/a.rlp", true},
        {"Save As with an empty name clears the saved state", Project(u"/p/a.rlp"),
         {{In(E::SaveAs), A::AskFileName, u""}, {In(E::NameChosen, u""), A::None, u""}},
         true, u"/p/a.rlp", false},
    };
    for (const Sequence& s : sequences) {
        // Puts the sequence's name into each failure message, as the step numbers start at 0 in
        // every sequence.
        SCOPED_TRACE(s.name);
        TProjectState state = s.start;
        int index = 0;
        for (const Step& step : s.steps) {
            const TProjectStep next = ProjectStep(state, step.input);
            // EXPECT lets the sequence run on after a mismatch. Later steps then start from a
            // state already wrong, so the first failure reported is the one to look at.
            EXPECT_EQ(next.action, step.action) << "step " << index;
            EXPECT_EQ(next.path, step.path) << "step " << index;
            state = next.state;
            ++index;
        }
        EXPECT_EQ(state.hasProjectFile, s.hasProjectFile);
        EXPECT_EQ(state.fileName, s.fileName);
        EXPECT_EQ(state.saved, s.saved);
    }
}

} // namespace
