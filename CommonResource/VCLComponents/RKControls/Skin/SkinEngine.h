// The skin engine: owns the loaded skin files and their items, finds items
// by name (loading the file named after an item on first use), owns the
// shared picture cache and the file reader, reloads the whole skin when the
// skin folder changes and tells its listeners. GUI thread only.
#pragma once
#include "SkinModel.h"
#include "SkinReader.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// The shared picture cache: one picture per name (case ignored), loaded on
// first use, owned here, freed at a reload or with the engine.
class TSkinShareImageList {
public:
    struct TSkinImage {
        std::u16string Name;
        TSkinPicture Picture;
    };

    TSkinShareImageList() = default;
    TSkinShareImageList(const TSkinShareImageList&) = delete;
    TSkinShareImageList& operator=(const TSkinShareImageList&) = delete;

    void Add(const std::u16string& name, TSkinPicture picture);
    TSkinImage* Find(const std::u16string& name) const;
    int Count() const { return int(entries_.size()); }
    // Hands every entry to the other cache (this one is left empty).
    void MoveTo(TSkinShareImageList& other);
    void FreeAll() { entries_.clear(); }
    // The picture of a reference: cached, else read and cached. None when the
    // file cannot be read (nothing is cached then). A cached picture of the
    // other kind is freed and the file read again.
    const TSkinPicture* GetPicture(const TSkinImageRef& ref, uint8_t kind = pkBitmap);
    // How many pictures were read from files (for the tests).
    int LoadCount() const { return loads_; }

private:
    std::map<QString, std::unique_ptr<TSkinImage>> entries_;  // key: lower-case name
    int loads_ = 0;
};

// A party told of a reload: kind 0, then kind 1, both while the old skin is
// still alive.
class ISkinListener {
public:
    virtual void SkinChanged(class TRKSkinEngine* engine, uint8_t kind) = 0;

protected:
    ~ISkinListener() = default;
};

// Called by a reload once the new skin is read: the engine and the two
// values the reload was given.
using TSkinReloadCallback = std::function<void(class TRKSkinEngine* sender, int32_t a, int32_t b)>;

class TRKSkinEngine {
public:
    TRKSkinEngine();
    ~TRKSkinEngine();
    TRKSkinEngine(const TRKSkinEngine&) = delete;
    TRKSkinEngine& operator=(const TRKSkinEngine&) = delete;

    int32_t LangID = 0;

    TSkinItem* FindItem(const std::u16string& name);
    bool LoadSkinFile(const std::u16string& name);
    TSkinItem* GetItem(const std::u16string& name);
    TSkinItemPart* GetPart(const std::u16string& itemName, int32_t partId);
    // Points the reader at a folder; a changed folder reloads the skin.
    void SetSkinPath(const QString& folder);
    QString SkinPath() const { return reader_.SkinFolder; }
    // Replaces the whole skin: every file that was loaded (the preload names
    // first, with preload) is read again from the current folder; then the
    // callback runs with a and b, OnLoaded and OnChange fire, and listeners
    // hear kind 0 and 1, all while the old items and pictures are still alive.
    bool Reload(int32_t a, int32_t b, const TSkinReloadCallback& callback, bool preload);
    bool ReloadDefault() { return Reload(0, 0, {}, true); }
    std::function<void(TRKSkinEngine* sender)> OnLoaded;
    std::function<void(TRKSkinEngine* sender)> OnChange;

    bool AddListener(ISkinListener* listener);
    bool RemoveListener(ISkinListener* listener);
    void NotifyListeners(uint8_t kind);

    TSkinShareImageList& Images() { return *images_; }
    TRKSkinReader& Reader() { return reader_; }
    TRKFileSkinReader& FileReader() { return reader_; }
    const std::vector<std::unique_ptr<TSkinFile>>& Files() const { return files_; }
    int ItemCount() const { return int(items_.size()); }
    std::vector<std::u16string> PreloadNames{u"Controls"};

    // Bookkeeping called by the skin files.
    void ItemAdded(TSkinItem* item);
    void ItemLeaving(TSkinItem* item);

private:
    std::vector<std::unique_ptr<TSkinFile>> files_;
    std::unique_ptr<TSkinShareImageList> images_;
    std::map<QString, TSkinItem*> items_;  // key: lower-case name
    std::u16string lastName_;
    TSkinItem* lastItem_ = nullptr;
    TRKFileSkinReader reader_;
    std::vector<ISkinListener*> listeners_;
    bool destroying_ = false;
};

namespace vcl {
class TControl;
}
// Sends CM_SKINCHANGED to a control and then, for a windowed control, to
// each of its child controls in child order, recursively.
void BroadcastSkinChanged(vcl::TControl* control);

// The program's one engine; made on first use, freed with FreeSkinEngine.
TRKSkinEngine& SkinEngine();
void FreeSkinEngine();
