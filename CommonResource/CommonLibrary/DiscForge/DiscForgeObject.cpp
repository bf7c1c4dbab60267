/*
 * Keeps the inputs of a build and carries it out on the thread of BaseThread. MakeDvdStart checks
 * the inputs and resets the last result; Run then tests the title buttons, has MakeMenus rewrite
 * the menu streams and passes the inputs on to DVDAuthor. The setters write plain fields that Run
 * reads without a lock, so inputs must be set before the start and left alone until Wait reports
 * the end. Result and step are atomic and the two texts are guarded by outputLock_, so these can
 * be read while a build runs.
 */
#include "DiscForgeObject.h"

#include "DVDAuthor.h"
#include "DiscForge.h"
#include "ForgeUtil.h"
#include "MenuMux.h"
#include "QZLog.h"
#include "WinText.h"

namespace forge {

DiscForge::DiscForge() : programFolder_(win::ToUtf16(ProgramFolder().string())) {}

DiscForge::~DiscForge()
{
    // A wait in the base destructor would come too late, as the members of this class are gone by
    // then.
    Wait(INFINITE); // the body reads the fields below
    if (store_)
        MTReleaseMenuData(store_);
    if (titles_)
        TLRlease(titles_);
}

void DiscForge::SetMenuData(HMENUDATA store)
{
    if (store_)
        MTReleaseMenuData(store_);
    // The reference taken here is given back when another store is set or the forge is destroyed;
    // null leaves no store, and MakeDvdStart then answers 0.
    store_ = store ? MTAddRefMenuData(store) : nullptr;
}

void DiscForge::SetTitleList(TLHANDLE list)
{
    if (titles_)
        TLRlease(titles_);
    // What TLGetSafeHandle returns is kept, not the caller's handle, and that is what TLRlease
    // gets later.
    titles_ = list ? TLGetSafeHandle(list) : nullptr;
}

namespace {
void SetPath(std::u16string& field, const WCHAR* path, const char* what)
{
    // A null or empty path is logged and leaves the field as it was, so it cannot be used to clear
    // a folder.
    if (!path) {
        qzlog::Format("%s : pointer == NULL.", what);
        return;
    }
    if (!*path) {
        qzlog::Format("%s : length == 0.", what);
        return;
    }
    field = CopyPath(path);
}
} // namespace

void DiscForge::SetTempPath(const WCHAR* path)
{
    SetPath(tempFolder_, path, "SetTempPath");
}

void DiscForge::SetDvdFolder(const WCHAR* path)
{
    SetPath(dvdFolder_, path, "SetDVDFolder");
}

void DiscForge::SetTvNorm(DWORD norm)
{
    norm_ = norm;
    if (norm == 1)
        qzlog::Line("MKSetTVNorm: dwNorm = PAL");
    else if (norm == 2)
        qzlog::Line("MKSetTVNorm: dwNorm = NTSC");
}

void DiscForge::SetAspect(DWORD aspect)
{
    aspect_ = aspect;
    if (aspect == 2)
        qzlog::Line("MKSetAspect: dwAspect = 4:3");
    else if (aspect == 3)
        qzlog::Line("MKSetAspect: dwAspect = 16:9");
    else
        qzlog::Line("MKSetAspect: error");
}

void DiscForge::SetResolution(int width, int height)
{
    width_ = width;
    height_ = height;
    qzlog::Format("MKSetResolution: width = %d, height = %d", width, height);
}

void DiscForge::SetDvdType(DWORD kind)
{
    kind_ = kind;
    static const char* const names[] = {nullptr, "Burn to DVD", "Create DVD Folder",
                                        "Create ISO File"};
    // The range test also guards the array: kind indexes it directly, with slot 0 as a filler.
    if (kind >= 1 && kind <= 3)
        qzlog::Format("MKSetDVDType: dwDVDType = %s", names[kind]);
}

int DiscForge::PlaneWidth() const
{
    // A width outside 4 to 720 falls back to the full 720: 704 stays 704, while 0 and 1920 become
    // 720.
    return width_ >= 4 && width_ <= 720 ? width_ : 720;
}

int DiscForge::PlaneHeight() const
{
    // The height follows the TV norm and not SetResolution; a norm other than 1 gives 480.
    return norm_ == 1 ? 576 : 480;
}

int DiscForge::MakeDvdStart()
{
    if (!store_ || !titles_ || tempFolder_.empty() || dvdFolder_.empty())
        return 0;
    // While a build runs or is paused, result_ and step_ belong to it, so they must not be reset.
    const int state = GetState();
    if (state == Running || state == Paused)
        return Start(); // refused, with its trace
    // The reset has to come before Start: afterwards it could overwrite what the new thread has
    // already stored.
    result_ = -1;
    step_ = MK_STEP_NONE;
    return Start();
}

std::u16string DiscForge::OutputFolder() const
{
    std::lock_guard lock(outputLock_);
    return outputFolder_;
}

std::u16string DiscForge::ErrorText() const
{
    std::lock_guard lock(outputLock_);
    return errorText_;
}

void DiscForge::Run()
{
    {
        std::lock_guard lock(outputLock_);
        errorText_.clear();
    }
    BuildControl control;
    control.aborted = [this] { return IsAbortSet(); };
    control.proceed = [this] { return HoldWhilePaused(); };
    // The first word of a failure is its cause; what follows from it is not.
    control.failed = [this](const std::string& why) {
        std::lock_guard lock(outputLock_);
        if (errorText_.empty())
            errorText_ = win::ToUtf16(why);
    };
    // A menu that would jump past the titles fails before anything is changed.
    int result = CheckTitleButtons(store_, titles_);
    // The step is set even when the title button check has failed, so such a build reports the
    // button step.
    step_ = MK_STEP_BUTTONS;
    if (result != 0) {
        control.Fail("the menus hold more title buttons than there are titles");
        qzlog::Line("DiscForge: Make DVD Failed!");
    } else if (!MakeMenus(FsPath(programFolder_), store_, PlaneWidth(), PlaneHeight(),
                          FsPath(tempFolder_), control)) {
        // MakeMenus answers false for a failure and for an abort alike; the abort flag tells them
        // apart.
        result = IsAbortSet() ? MK_ABORTED : MK_MENU_FAILED;
        qzlog::Line(result == MK_ABORTED ? "DiscForge: the build was aborted."
                                         : "DiscForge: Make Menu Failed!");
        Trace("DiscForge: Make Menu Failed!\n");
    } else {
        DVDAuthor::Settings s;
        s.tempFolder = tempFolder_;
        s.programFolder = programFolder_;
        s.dvdFolder = dvdFolder_;
        s.store = store_;
        s.titles = titles_;
        s.norm = norm_;
        s.aspect = aspect_;
        s.kind = kind_;
        s.window = window_;
        s.control = control;
        step_ = MK_STEP_AUTHORING;
        DVDAuthor author(s);
        result = author.Make();
        if (result == MK_ABORTED)
            qzlog::Line("DiscForge: the build was aborted.");
        if (result != 0) {
            qzlog::Line("DiscForge: Make DVD Failed!");
            Trace("DiscForge: Make DVD Failed!\n");
        }
        std::lock_guard lock(outputLock_);
        // The folder is read after Make and also kept after a failure. This lock ends with the
        // branch, before the abort case below locks the same non-recursive mutex again.
        outputFolder_ = author.DvdFolder();
    }
    if (result == MK_ABORTED) {
        std::lock_guard lock(outputLock_);
        errorText_.clear();  // what an abort cut short is no failure of its own
    }
    // Stored last, so whoever sees the new result also finds the matching error text and output
    // folder.
    result_ = result;
}

} // namespace forge
