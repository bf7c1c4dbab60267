// The PD exports: the only way in to a project. Each refuses a project
// handle that is not live; no exception leaves them.
#include "DiscPlan.h"

#include "ExportGuard.h"
#include "Project.h"
#include "ProjectCompare.h"
#include "ProjectFile.h"

#include "WinText.h"
#include "XmlHelper.h"

#include <algorithm>

namespace {

// The text's length plus 1; copied, with the rest of the buffer zeroed, only
// when the capacity holds it.
int CopyText(const std::u16string& text, WCHAR* buffer, int capacity)
{
    // The result is the same whether or not anything is copied, so a caller can pass a null
    // buffer, allocate that many units and call again. For a text of "AB" it is 3: a capacity of 3
    // receives the text and one zero, a capacity of 2 leaves the buffer untouched. An empty text
    // gives 1.
    int needed = int(text.size()) + 1;
    if (buffer && capacity >= needed) {
        std::copy(text.begin(), text.end(), buffer);
        std::fill(buffer + text.size(), buffer + capacity, u'\0');
    }
    return needed;
}

// Gives null both for a null project and for an index outside the titles, so callers can pass in
// the result of Find as it is and test once. The pointer goes into the titles vector and may
// dangle once a title is added; the exports use it only within one call.
Slideshow* Title(DiscPlan* project, int title)
{
    return project && project->HasTitle(title) ? &project->titles[title] : nullptr;
}

} // namespace

extern "C" {

DiscPlan* PDCreateDiscPlan()
{
    return ExportGuard<DiscPlan*>(nullptr, [&]() -> DiscPlan* {
        // The project is registered in Live before the caller gets its handle. The exports that
        // take a project look the handle up there first and work only on what Find returns.
        return Live<DiscPlan>().Add(new DiscPlan());
    });
}

void PDDestroyDiscPlan(DiscPlan* project)
{
    ExportGuard([&] {
        // The delete depends on Remove, so a pointer that the registry does not hold, such as one
        // already destroyed, is not freed a second time.
        if (Live<DiscPlan>().Remove(project))
            delete project;
    });
}

ClipInfo* PDInitClipInfo(ClipInfo* clip)
{
    return ExportGuard<ClipInfo*>(nullptr, [&]() -> ClipInfo* {
        if (clip)
            InitClipInfo(*clip);
        // A null argument comes back as null, the same value as the guard's fallback.
        return clip;
    });
}

int PDAddSlideshow(DiscPlan* project, const EncodeParam* param)
{
    return ExportGuard<int>(-1, [&]() -> int {
        project = Live<DiscPlan>().Find(project);
        if (!project || !param)
            return -1;
        // The new title starts without clips. Its index is the old count, so the first title of a
        // fresh project gets 0.
        project->titles.push_back(Slideshow{*param, {}});
        return int(project->titles.size()) - 1;
    });
}

int PDGetSlideshowCount(DiscPlan* project)
{
    return ExportGuard<int>(-1, [&]() -> int {
        project = Live<DiscPlan>().Find(project);
        // A refused handle gives -1, which keeps it apart from 0, a project without titles.
        return project ? int(project->titles.size()) : -1;
    });
}

BOOL PDGetSlideshowInfo(DiscPlan* project, int title, EncodeParam* param)
{
    return ExportGuard<BOOL>(FALSE, [&]() -> BOOL {
        project = Live<DiscPlan>().Find(project);
        Slideshow* show = Title(project, title);
        if (!show || !param)
            return FALSE;
        *param = show->param;
        return TRUE;
    });
}

int PDAddClip(DiscPlan* project, int title, ClipInfo* clip)
{
    return ExportGuard<int>(-1, [&]() -> int {
        project = Live<DiscPlan>().Find(project);
        if (!project || !clip)
            return -1;
        // This runs before the title is looked up, so the caller's record is changed even when the
        // title index is bad and the result is -1. Emptying matters because WriteFields writes
        // text fields whatever the flags say, and leftovers would also count as a difference where
        // clips are compared byte by byte.
        EmptyUnusedTexts(*clip);
        Slideshow* show = Title(project, title);
        if (!show)
            return -1;
        show->clips.push_back(*clip);
        return int(show->clips.size()) - 1;
    });
}

int PDGetClipCount(DiscPlan* project, int title)
{
    return ExportGuard<int>(-1, [&]() -> int {
        project = Live<DiscPlan>().Find(project);
        Slideshow* show = Title(project, title);
        return show ? int(show->clips.size()) : -1;
    });
}

BOOL PDGetClipInfo(DiscPlan* project, int title, int clip, ClipInfo* info)
{
    return ExportGuard<BOOL>(FALSE, [&]() -> BOOL {
        project = Live<DiscPlan>().Find(project);
        Slideshow* show = Title(project, title);
        // The test of show must come first, since the range test reads its clips. With 3 clips,
        // indexes 0 to 2 pass.
        if (!show || !info || clip < 0 || clip >= int(show->clips.size()))
            return FALSE;
        *info = show->clips[clip];
        return TRUE;
    });
}

BOOL PDSetDiscScribeParam(DiscPlan* project, const DiscScribeParam* param)
{
    return ExportGuard<BOOL>(FALSE, [&]() -> BOOL {
        project = Live<DiscPlan>().Find(project);
        if (!project || !param)
            return FALSE;
        // Replaces the whole record, texts included. Nothing is emptied here, unlike in PDAddClip.
        project->disc = *param;
        return TRUE;
    });
}

BOOL PDGetDiscScribeParam(DiscPlan* project, DiscScribeParam* param)
{
    return ExportGuard<BOOL>(FALSE, [&]() -> BOOL {
        project = Live<DiscPlan>().Find(project);
        if (!project || !param)
            return FALSE;
        *param = project->disc;
        return TRUE;
    });
}

BOOL PDSetMenuXml(DiscPlan* project, const WCHAR* xml)
{
    return ExportGuard<BOOL>(FALSE, [&]() -> BOOL {
        project = Live<DiscPlan>().Find(project);
        if (!project || !xml)
            return FALSE;
        XMLParse reader;
        if (!reader.LoadXml(xml))
            return FALSE;
        // Only the menu XML of all pages (root Menus) belongs in a project.
        XmlNode* root = reader.GetRootElement();
        std::u16string rootName;
        // The name is copied out first so that the node can be released before the test below,
        // which may return early.
        reader.GetNodeName(root, rootName);
        reader.ReleaseNode(root);
        if (rootName != u"Menus")
            return FALSE;
        // The text is kept rather than the parsed tree, so PDGetMenuXml hands back exactly what
        // was passed in. A refused text leaves the earlier menu XML in place.
        project->menuXml = xml;
        return TRUE;
    });
}

int PDGetMenuXml(DiscPlan* project, WCHAR* buffer, int capacity)
{
    return ExportGuard<int>(-1, [&]() -> int {
        project = Live<DiscPlan>().Find(project);
        // A valid project gives at least 1, so -1 can only mean failure.
        return project ? CopyText(project->menuXml, buffer, capacity) : -1;
    });
}

BOOL PDSetProjSettingXml(DiscPlan* project, const WCHAR* xml)
{
    return ExportGuard<BOOL>(FALSE, [&]() -> BOOL {
        project = Live<DiscPlan>().Find(project);
        if (!project || !xml)
            return FALSE;
        // Stored without parsing: only a null pointer is refused.
        project->settingXml = xml;
        return TRUE;
    });
}

int PDGetProjSettingXml(DiscPlan* project, WCHAR* buffer, int capacity)
{
    return ExportGuard<int>(-1, [&]() -> int {
        project = Live<DiscPlan>().Find(project);
        return project ? CopyText(project->settingXml, buffer, capacity) : -1;
    });
}

BOOL PDSaveToFile(DiscPlan* project, const WCHAR* path)
{
    return ExportGuard<BOOL>(FALSE, [&]() -> BOOL {
        project = Live<DiscPlan>().Find(project);
        if (!project || !path)
            return FALSE;
        return SaveProjectFile(*project, std::u16string(win::View(path)));
    });
}

BOOL PDLoadFromFile(DiscPlan* project, const WCHAR* path)
{
    return ExportGuard<BOOL>(FALSE, [&]() -> BOOL {
        project = Live<DiscPlan>().Find(project);
        if (!project || !path)
            return FALSE;
        return LoadProjectFile(*project, std::u16string(win::View(path)));
    });
}

int PDCompareXmlDocs(const WCHAR* pathA, const WCHAR* pathB)
{
    return ExportGuard<int>(1, [&]() -> int {
        if (!pathA || !pathB)
            return 1;
        // ProjectFilesMatch answers true for a match, while this export answers 0. The guard's
        // fallback is 1 as well, so an exception counts as a difference.
        return ProjectFilesMatch(std::u16string(win::View(pathA)), std::u16string(win::View(pathB))) ? 0 : 1;
    });
}

} // extern "C"
