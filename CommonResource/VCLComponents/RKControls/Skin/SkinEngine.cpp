/*
 * Looks up skin items by name, reading the skin file of the same name when no loaded item matches,
 * and keeps one shared picture per name. Loaded files are held in files_, while items_ and the
 * last-hit pair lastName_/lastItem_ are plain pointers that must be dropped before an item dies. A
 * reload sets the old files and pictures aside, reads the new ones, tells the callback, the events
 * and the listeners, and only then frees the old set. The one global engine is made on demand and
 * can be freed and made again.
 */
#include "SkinEngine.h"

#include "SkinAnimator.h"
#include "SkinText.h"

#include "Controls.h"

#include <algorithm>

namespace {

QString Key(std::u16string_view name) { return ToQString(name).toLower(); }

std::unique_ptr<TRKSkinEngine>& GlobalEngine()
{
    static std::unique_ptr<TRKSkinEngine> engine;
    return engine;
}

} // namespace

// ---- picture cache ----

void TSkinShareImageList::Add(const std::u16string& name, TSkinPicture picture)
{
    // An entry already held under this name wins: the new picture is then dropped, and pointers
    // handed out earlier stay valid.
    auto& slot = entries_[Key(name)];
    if (!slot)
        slot = std::make_unique<TSkinImage>(TSkinImage{name, std::move(picture)});
}

TSkinShareImageList::TSkinImage* TSkinShareImageList::Find(const std::u16string& name) const
{
    auto it = entries_.find(Key(name));
    return it == entries_.end() ? nullptr : it->second.get();
}

void TSkinShareImageList::MoveTo(TSkinShareImageList& other)
{
    for (auto& [key, entry] : entries_)
        other.entries_[key] = std::move(entry);
    entries_.clear();
}

// The returned pointer leads into a separately allocated entry, so it survives growth of the map
// and a MoveTo. It dies when the entry is erased, which a request for the same name with another
// kind does.
const TSkinPicture* TSkinShareImageList::GetPicture(const TSkinImageRef& ref, uint8_t kind)
{
    if (ref.Name.empty() || !ref.Engine)
        return nullptr;
    if (TSkinImage* entry = Find(ref.Name)) {
        if (entry->Picture.kind == kind)
            return &entry->Picture;
        entries_.erase(Key(ref.Name));
    }
    // Without an explicit type, the extension of the name selects it.
    const std::u16string type = ref.Type.empty() ? ExtractExt(ref.Name) : ref.Type;
    std::optional<TSkinPicture> picture = ref.Engine->Reader().LoadImage(ref.Name, type, ref.Folder, kind);
    if (!picture)
        return nullptr;
    ++loads_;
    Add(ref.Name, std::move(*picture));
    return &Find(ref.Name)->Picture;
}

// ---- engine ----

TRKSkinEngine::TRKSkinEngine() : images_(std::make_unique<TSkinShareImageList>()), reader_(this) {}

TRKSkinEngine::~TRKSkinEngine()
{
    destroying_ = true;
    files_.clear();
    listeners_.clear();
    items_.clear();
    images_.reset();
}

TSkinItem* TRKSkinEngine::FindItem(const std::u16string& name)
{
    // The shortcut compares the exact spelling, so "button" after "Button" goes through the map,
    // which ignores case. Misses are not remembered, since a file loaded later may supply the
    // item.
    if (lastItem_ && name == lastName_)
        return lastItem_;
    auto it = items_.find(Key(name.empty() ? u"Default" : name));
    if (it == items_.end())
        return nullptr;
    lastName_ = name;
    lastItem_ = it->second;
    return lastItem_;
}

bool TRKSkinEngine::LoadSkinFile(const std::u16string& name)
{
    auto file = std::make_unique<TSkinFile>(this);
    try {
        if (!file->Load(name))
            return false;
    } catch (const std::exception& e) {
        qWarning("skin file %s is not read: %s", qPrintable(ToQString(name)), e.what());
        return false;
    }
    files_.push_back(std::move(file));
    return true;
}

TSkinItem* TRKSkinEngine::GetItem(const std::u16string& name)
{
    // An empty name stops here, although FindItem would take it as "Default".
    if (name.empty())
        return nullptr;
    if (TSkinItem* item = FindItem(name))
        return item;
    // A file may load without holding an item of this name, hence the second lookup, which can
    // still give null.
    return LoadSkinFile(name) ? FindItem(name) : nullptr;
}

TSkinItemPart* TRKSkinEngine::GetPart(const std::u16string& itemName, int32_t partId)
{
    TSkinItem* item = GetItem(itemName);
    return item ? item->GetPart(partId) : nullptr;
}

void TRKSkinEngine::SetSkinPath(const QString& folder)
{
    reader_.SetSkinFolder(folder);
}

bool TRKSkinEngine::Reload(int32_t a, int32_t b, const TSkinReloadCallback& callback, bool preload)
{
    // The old skin stays alive in these until every listener has been told.
    TSkinShareImageList oldImages;
    images_->MoveTo(oldImages);
    std::vector<std::unique_ptr<TSkinFile>> oldFiles = std::move(files_);
    files_.clear();
    items_.clear();
    lastName_.clear();
    lastItem_ = nullptr;

    // Every file that was in use is read again, so that items of files not
    // named after an item stay reachable.
    std::vector<std::u16string> names;
    // Keeps the first spelling and its place: preload "Controls" with old files "controls" and
    // "Buttons" gives "Controls", "Buttons".
    auto addName = [&names](const std::u16string& n) {
        for (const std::u16string& have : names) {
            if (SameText(have, n))
                return;
        }
        names.push_back(n);
    };
    if (preload) {
        for (const std::u16string& n : PreloadNames)
            addName(n);
    }
    for (const auto& f : oldFiles)
        addName(f->FileName);
    // The result is ignored, so a file that cannot be read is left out and the reload goes on.
    for (const std::u16string& n : names)
        LoadSkinFile(n);
    // A skin may bring its own system colours; any other skin has the
    // built-in ones.
    if (std::optional<vcl::SystemColorScheme> colors = reader_.ReadSystemColors())
        vcl::SetSystemColors(*colors);
    else
        vcl::ResetSystemColors();

    // Cleans up when the function is left, even by an exception from a callback. Being declared
    // after oldFiles and oldImages, it is destroyed before them, so the Engine pointers are
    // cleared before any old file is deleted, and the files go before the pictures.
    struct FreeOld {
        std::vector<std::unique_ptr<TSkinFile>>& files;
        TSkinShareImageList& images;
        TRKSkinEngine* engine;
        ~FreeOld()
        {
            for (auto& f : files)
                f->Engine = nullptr;  // old items leave no trace in the new lists
            files.clear();
            images.FreeAll();
        }
    } freeOld{oldFiles, oldImages, this};
    if (callback)
        callback(this, a, b);
    if (OnLoaded)
        OnLoaded(this);
    if (OnChange)
        OnChange(this);
    NotifyListeners(0);
    NotifyListeners(1);
    return true;
}

bool TRKSkinEngine::AddListener(ISkinListener* listener)
{
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
    return true;
}

bool TRKSkinEngine::RemoveListener(ISkinListener* listener)
{
    auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it == listeners_.end())
        return false;
    listeners_.erase(it);
    return true;
}

void TRKSkinEngine::NotifyListeners(uint8_t kind)
{
    // Listeners may register or leave while they are told: each one of the
    // list as it was is told once, unless it left in the meantime.
    const std::vector<ISkinListener*> snapshot = listeners_;
    for (ISkinListener* l : snapshot) {
        if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end())
            l->SkinChanged(this, kind);
    }
}

void TRKSkinEngine::ItemAdded(TSkinItem* item)
{
    // emplace keeps the first item of a name; a later duplicate does not replace it.
    if (!destroying_)
        items_.emplace(Key(item->Name), item);
}

void TRKSkinEngine::ItemLeaving(TSkinItem* item)
{
    if (destroying_)
        return;
    // The pointer is compared as well as the name, so a leaving duplicate cannot remove the entry
    // of the item that is registered.
    auto it = items_.find(Key(item->Name));
    if (it != items_.end() && it->second == item)
        items_.erase(it);
    if (lastItem_ == item)
        lastItem_ = nullptr;
}

TRKSkinEngine& SkinEngine()
{
    auto& engine = GlobalEngine();
    if (!engine)
        engine = std::make_unique<TRKSkinEngine>();
    return *engine;
}

void FreeSkinEngine()
{
    // The animator thread is released while the engine still exists.
    FreeAnimatorThread();
    GlobalEngine().reset();
}

void BroadcastSkinChanged(vcl::TControl* control)
{
    if (!control)
        return;
    control->Perform(vcl::CM_SKINCHANGED, 0, 0);
    if (auto* win = dynamic_cast<vcl::TWinControl*>(control)) {
        // The count is read anew on each pass, so the loop stays in range if a handler removes
        // controls.
        for (int i = 0; i < win->ControlCount(); ++i)
            BroadcastSkinChanged(win->Controls(i));
    }
}
