// Skin files and the reader that finds them and their pictures in the skin
// folder. Every name a skin file or a control gives stays inside the skin
// folder: absolute names, drives and ".." steps are refused.
#pragma once
#include "Services.h"
#include "RKxmldom.h"
#include "SkinModel.h"

#include <QString>
#include <functional>
#include <optional>

class TSkinFile {
public:
    explicit TSkinFile(TRKSkinEngine* engine);
    ~TSkinFile();
    TSkinFile(const TSkinFile&) = delete;
    TSkinFile& operator=(const TSkinFile&) = delete;

    TRKSkinEngine* Engine;
    std::vector<std::unique_ptr<TSkinItem>> Items;  // file order
    std::u16string Folder;    // folder part of the name loaded by, with its "/"
    std::u16string FileName;  // the name loaded by
    TSkinImageRef ImageRef;   // the picture of last resort for the file's items

    // Reads the file; true when it held at least one Item element. Raises
    // on a malformed colour (the engine discards the file).
    bool Load(const std::u16string& name);
    void ClearItems();
};

// Told of each skin by EnumSkins: the skin's name and the caller's two
// values; false stops the enumeration.
using TEnumSkinsCallback = std::function<bool(const QString& name, intptr_t a, intptr_t b)>;

// What the engine reads a skin through: the skins there are, the one in
// use, and XML documents and pictures by name.
class TRKSkinReader {
public:
    virtual ~TRKSkinReader() = default;

    // Calls back for every skin until a call answers false; answers how many
    // calls answered true.
    virtual int EnumSkins(const TEnumSkinsCallback& callback, intptr_t a, intptr_t b) = 0;
    // Makes the named skin the one in use; false when it does not exist.
    virtual bool SelectSkin(const std::u16string& name) = 0;
    // The parsed document of a skin file, or none.
    virtual IntfPtr<IXMLDocument> OpenDocument(const std::u16string& name) = 0;
    // The picture of a file as the kind asks (TSkinPictureKind), or none.
    virtual std::optional<TSkinPicture> LoadImage(const std::u16string& name, const std::u16string& type,
                                                  const std::u16string& folder, uint8_t kind) = 0;
};

// The reader over the skin folder.
class TRKFileSkinReader : public TRKSkinReader {
public:
    explicit TRKFileSkinReader(TRKSkinEngine* engine) : Engine(engine) {}

    TRKSkinEngine* Engine;
    // The folder of the skins: relative to the program's folder unless absolute.
    std::u16string BaseFolder = u"Skin";
    std::u16string SelectedSkin;
    QString SkinFolder;  // absolute folder the files are read from; empty at start
    std::u16string DefaultExt = u"xml";

    // The sub-folders of the skins' folder, by name.
    int EnumSkins(const TEnumSkinsCallback& callback, intptr_t a, intptr_t b) override;
    // The folder of the name (a name with a folder part is taken as it
    // stands, else it is a sub-folder of the skins' folder) becomes the skin
    // folder, whether it exists or not; answers whether it existed.
    bool SelectSkin(const std::u16string& name) override;
    QString SkinsFolder() const;

    // The parsed document of a skin file, or none (missing, or a name that
    // would leave the skin folder).
    IntfPtr<IXMLDocument> OpenDocument(const std::u16string& name) override;
    // The picture of a file; "name@2x.ext" beside it is taken instead when
    // present, with a device pixel ratio of 2. None on any failure (logged
    // once per path).
    std::optional<TSkinPicture> LoadImage(const std::u16string& name, const std::u16string& type,
                                          const std::u16string& folder, uint8_t kind) override;
    // Stores a changed folder and reloads the skin through the engine.
    void SetSkinFolder(const QString& folder);
    // The skin's system colours ("SystemColors.xml": <Color Name="clWindow"
    // Value="$00282220"/> elements over the built-in scheme); none when the
    // skin has no such file or it does not read.
    std::optional<vcl::SystemColorScheme> ReadSystemColors();
};

// Reading of the model's elements (exposed for the tests).
void ReadItem(TSkinItem& item, IXMLNode* node);
