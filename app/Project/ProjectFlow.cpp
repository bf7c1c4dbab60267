/*
 * Decides what the window does next about its project, without touching a file or a dialog itself.
 * ProjectStep takes the current state and one event and returns the new state with at most one
 * action; the caller carries that out and reports the outcome as the next event. An open that has
 * to wait for a save is remembered in openAfterSave: opening B over changed work in A asks first,
 * a yes writes A, and Written then loads B. Paths that give up the save clear it, so that a later
 * save does not start an old open.
 */
#include "ProjectFlow.h"

namespace {

void Do(TProjectStep& step, TProjectAction action, const std::u16string& path = {})
{
    step.action = action;
    step.path = path;
}

// A waiting open is dropped: the work it asked to save was not saved.
void DropWaitingOpen(TProjectStep& step)
{
    step.state.openAfterSave.clear();
}

void SaveAs(TProjectStep& step, const TProjectInput& input)
{
    if (!input.hasContent) {
        DropWaitingOpen(step);
        Do(step, TProjectAction::ShowNothingToSave);
        return;
    }
    Do(step, TProjectAction::AskFileName);
}

void Save(TProjectStep& step, const TProjectInput& input)
{
    TProjectState& state = step.state;
    // Here input.exists is taken to speak of the project file, in NameChosen of the chosen name. A
    // project file that has vanished is forgotten, and the save goes on by asking for a name.
    if (state.hasProjectFile && !state.fileName.empty() && input.exists) {
        Do(step, TProjectAction::Write, state.fileName);
        return;
    }
    state.hasProjectFile = false;
    state.fileName.clear();
    SaveAs(step, input);
}

void NameChosen(TProjectStep& step, const TProjectInput& input)
{
    // An empty name is handled just like NameCancelled.
    if (input.path.empty()) {
        step.state.saved = false;
        DropWaitingOpen(step);
        return;
    }
    if (input.exists) {
        // Kept in the state because the answer to the question comes as a separate event, and
        // OverwriteYes takes the path from here.
        step.state.saveAsTarget = input.path;
        Do(step, TProjectAction::AskOverwrite);
        return;
    }
    Do(step, TProjectAction::Write, input.path);
}

void Written(TProjectStep& step, const TProjectInput& input)
{
    TProjectState& state = step.state;
    state.hasProjectFile = true;
    state.fileName = input.path;
    state.saved = true;
    // Do copies the path into the step before the waiting open is cleared; in the other order the
    // load would get an empty path. The state names the file just written until Loaded arrives.
    if (!state.openAfterSave.empty()) {
        Do(step, TProjectAction::Load, state.openAfterSave);
        DropWaitingOpen(step);
    }
}

} // namespace

TProjectStep ProjectStep(const TProjectState& state, const TProjectInput& input)
{
    TProjectStep step;
    step.state = state;
    TProjectState& next = step.state;
    switch (input.event) {
    case TProjectEvent::Open:
        if (input.changed) {
            next.openAfterSave = input.path;
            Do(step, TProjectAction::AskSaveFirst);
        } else {
            Do(step, TProjectAction::Load, input.path);
        }
        break;
    case TProjectEvent::SaveFirstYes:
    case TProjectEvent::Save:
        Save(step, input);
        break;
    case TProjectEvent::SaveFirstNo:
        Do(step, TProjectAction::Load, next.openAfterSave);
        DropWaitingOpen(step);
        break;
    case TProjectEvent::SaveFirstCancel:
        DropWaitingOpen(step);
        break;
    case TProjectEvent::SaveAs:
        SaveAs(step, input);
        break;
    case TProjectEvent::NameChosen:
        NameChosen(step, input);
        break;
    case TProjectEvent::NameCancelled:
        next.saved = false;
        DropWaitingOpen(step);
        break;
    case TProjectEvent::OverwriteYes:
        Do(step, TProjectAction::Write, next.saveAsTarget);
        next.saveAsTarget.clear();
        break;
    case TProjectEvent::OverwriteNo:
        next.saveAsTarget.clear();
        DropWaitingOpen(step);
        break;
    case TProjectEvent::Written:
        Written(step, input);
        break;
    case TProjectEvent::WriteFailed:
        // The waiting open is given up, since loading now would replace work that is not on disk.
        DropWaitingOpen(step);
        Do(step, TProjectAction::ShowWriteFailed);
        break;
    case TProjectEvent::Loaded:
        // The project's name changes here and not when the load is requested, so a load that fails
        // leaves the previous project in place.
        next.hasProjectFile = true;
        next.fileName = input.path;
        break;
    }
    return step;
}
