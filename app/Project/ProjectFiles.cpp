/*
 * Carries the window's work into a project document and back. A save builds the whole document in
 * memory and writes it only when each text fitted; a load reads the document, passes its records
 * through the range checks and collects what the window will place. The comparison reuses the
 * save: it writes the work to a temporary file, compares that with the project file and deletes
 * it.
 */
#include "ProjectFiles.h"

#include "ClipRecord.h"
#include "DiscPlanObject.h"
#include "FieldText.h"
#include "Folders.h"
#include "JobPilot.h"
#include "WinFileReplace.h"
#include "WinSystem.h"
#include "WinText.h"


#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Used both to name the comparison files and to find leftover ones, so the two places must keep
// sharing it.
const char kCompareFilePrefix[] = "work.";

TSaveStatus AddClips(TDiscPlan& plan, int title, TimelineTrack* track, const TProjectWork& work,
                     std::u16string& tooLong)
{
    const int count = TTGetClipCount(track);
    for (int i = 0; i < count; ++i) {
        // Messages run while the track is being walked, and the clip count was taken before the
        // loop, so a handler must not change the clips during a save.
        if (work.processMessages)
            work.processMessages();
        ClipInfo info;
        TDiscPlan::InitClipInfo(info);
        if (!FillClipInfo(TTGetClip(track, i), info, &tooLong))
            return TSaveStatus::TextTooLong;
        plan.AddClip(title, info);
    }
    return TSaveStatus::Saved;
}

// The whole work into an empty document.
TSaveStatus FillPlan(TDiscPlan& plan, const TProjectWork& work, std::u16string& tooLong)
{
    EncodeParam param{};
    OCInitEncParam(&param);
    // Titlesets are asked for one by one until the first null. An empty function ends the loop at
    // once and gives a project without titles.
    for (int i = 0; work.titlesets; ++i) {
        TimelineDocument* document = work.titlesets(i);
        if (!document)
            break;
        const int title = plan.AddTitle(&param);
        const TSaveStatus status =
            AddClips(plan, title, TDGetTrack(document, kTrackMainVideo, 0), work, tooLong);
        if (status != TSaveStatus::Saved)
            return status;
    }
    DiscScribeParam disc;
    if (!FillDiscScribeParam(work.output, disc, &tooLong))
        return TSaveStatus::TextTooLong;
    plan.SetDiscScribeParam(disc);
    plan.StoreMenuXml(work.menuManager);
    return TSaveStatus::Saved;
}

// The comparison folder, made with its parents; private to the user.
bool MakeCompareFolder(const std::string& folder)
{
    // The error code keeps the filesystem calls from throwing; MakeWorkFolder's answer decides
    // whether the folder can be used.
    std::error_code ec;
    const fs::path path(folder);
    fs::create_directories(path.parent_path(), ec);
    if (!MakeWorkFolder(folder))
        return false;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace, ec);
    return true;
}

} // namespace

TSaveResult SaveProject(const TProjectWork& work, const std::u16string& path)
{
    TSaveResult result;
    TDiscPlan plan;
    result.status = FillPlan(plan, work, result.tooLong);
    if (result.status != TSaveStatus::Saved)
        return result;
    // The library writes a temporary file beside the target and renames it
    // over the target once complete.
    result.status = plan.SaveToFile(path) ? TSaveStatus::Saved : TSaveStatus::WriteFailed;
    // Asked for directly after the failed write, since a further system call in between could
    // replace the reason.
    if (!result.Saved())
        result.systemError = GetLastError();
    return result;
}

TLoadedProject LoadProject(const std::u16string& path)
{
    TLoadedProject project;
    TDiscPlan plan;
    // Only a file is read: a name that is none (missing, a folder, a pipe
    // that would never end) is told for what it is.
    std::error_code ec;
    project.readable = fs::is_regular_file(fs::path(win::ToUtf8(path)), ec) && plan.LoadFromFile(path);
    if (!project.readable) {
        // An empty path is answered here, because the diagnosis would report it as a missing file.
        project.fault = path.empty() ? TProjectFault::CannotRead : DiagnoseProjectFile(path, project.systemError);
        return project;
    }
    const int titles = std::min(plan.GetTitleCount(), kMaxTitlesets);
    project.titlesLeftOut = plan.GetTitleCount() - std::max(titles, 0);
    // Skipped when there are no titles, which keeps the single empty title the result starts with.
    if (titles > 0)
        project.titles.assign(size_t(titles), {});
    for (int title = 0; title < titles; ++title) {
        const int clips = plan.GetClipCount(title);
        project.titles[size_t(title)].reserve(size_t(std::max(clips, 0)));
        for (int clip = 0; clip < clips; ++clip) {
            ClipInfo info;
            // A record that could not be read is not checked. Problems carry the clip's index in
            // the file, which can differ from its place in titles: if clip 1 of three is left out,
            // clip 2 ends up at position 1.
            if (plan.GetClipInfo(title, clip, info) && CheckClipValues(title, clip, info, project.problems))
                project.titles[size_t(title)].push_back(info);
        }
    }
    const std::unique_ptr<DiscScribeParam> disc = plan.GetDiscScribeParam();
    // Must come before the conversion, which maps a nonzero norm to 1: a Norm of 5 is listed and
    // set to 0 here, but would otherwise pass silently as 1.
    CheckOutputValues(*disc, project.problems);
    project.output = OutputSettingsFromParam(*disc);
    plan.GetMenuXml(project.menuXml);
    return project;
}

std::string ProjectCompareFolder()
{
    return UserCacheFolder() + "/compare";
}

void RemoveStaleComparisons(const std::string& compareFolder)
{
    win::RemoveStaleTemporaries(compareFolder, kCompareFilePrefix);
}

// A step that fails answers true, so doubt counts as a difference. The work goes through
// SaveProject, which means that processMessages, when set, runs during a comparison too.
bool WorkDiffersFromProject(const TProjectWork& work, const std::u16string& projectFile,
                            const std::string& compareFolder)
{
    if (projectFile.empty() || !MakeCompareFolder(compareFolder))
        return true;
    const fs::path saved = win::MakeTempFile(compareFolder, kCompareFilePrefix);
    if (saved.empty())
        return true;
    const std::u16string savedName = win::ToUtf16(saved.string());
    // The comparison is skipped when the save failed, and the temporary file is removed in both
    // cases.
    const bool differs = !SaveProject(work, savedName).Saved() ||
                         PDCompareXmlDocs(savedName.c_str(), projectFile.c_str()) != 0;
    std::error_code ec;
    fs::remove(saved, ec);
    return differs;
}
