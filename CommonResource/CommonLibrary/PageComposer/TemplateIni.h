// Reader of a menu template's settings file "template.ini". Reading never
// creates or changes a file: a missing file reads as empty, every key giving
// its default.
#pragma once
#include "WinTypes.h"

#include <string>

class TemplateIni {
public:
    // Longest value kept, in characters.
    static constexpr size_t kMaxValue = 259;

    explicit TemplateIni(std::u16string path);

    // The value, cut to 259 characters; empty when absent.
    std::u16string ReadString(const char* section, const char* key) const;
    // The value as a decimal integer; 0 when absent or not a number.
    int ReadInt(const char* section, const char* key) const;
    // The folder of the settings file, with its trailing separator; empty
    // without a file path.
    const std::u16string& Folder() const { return folder_; }
    // The picture a key names: the folder followed by the value, which is a
    // file name relative to the folder. A value that would lead outside the
    // folder (absolute, or climbing out with "..") names nothing and gives the
    // folder alone, as an absent key does.
    std::u16string ReadPath(const char* section, const char* key) const;

private:
    std::u16string path_;
    std::u16string folder_;
};

// Paths of templates and their pictures.
namespace templatepath {

// The folder part of a path: up to and including its last separator ('/',
// or '\' as written on other systems); empty when it has none.
std::u16string FolderOf(const std::u16string& path);

// A relative name joined under folder; empty when the name is absolute or
// leads outside folder. Backslashes in the name count as separators.
std::u16string Inside(const std::u16string& folder, const std::u16string& name);

// True when path (after resolving "." and "..") lies inside folder.
bool IsInside(const std::u16string& folder, const std::u16string& path);

} // namespace templatepath
