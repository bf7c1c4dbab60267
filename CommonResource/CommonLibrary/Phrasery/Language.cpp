// The process's one global language: the list of language files found and the
// tree of the current one.
#include "LanguageFiles.h"
#include "Phrasery.h"
#include "XMLConfig.h"

#include "WinText.h"

#include <string>
#include <vector>

namespace {

// An index into files is the language number used throughout CLanguage. Only one tree is kept, so
// switching language parses a file again.
struct GlobalLanguage {
    std::vector<LanguageFileInfo> files;
    XMLConfig current;
};

GlobalLanguage& Global()
{
    // Built on the first call, so code running during static initialisation can use it whatever
    // the order.
    static GlobalLanguage global;
    return global;
}

const WCHAR kEmpty[] = u"";

const WCHAR* OrEmpty(const WCHAR* text) { return text ? text : kEmpty; }

std::u16string SectionPath(const WCHAR* section) { return u"/Text/" + std::u16string(win::View(section)); }

} // namespace

// The list and the tree live in Global(), so assignment leaves both as they are.
CLanguage& CLanguage::operator=(const CLanguage&) { return *this; }

int CLanguage::Init(const WCHAR* pattern)
{
    GlobalLanguage& global = Global();
    std::vector<LanguageFileInfo> found = FindLanguageFiles(pattern);
    // New files go after those already listed and earlier indexes stay valid: 2 listed and 3 found
    // give 5, the new ones at 2 to 4.
    global.files.insert(global.files.end(), found.begin(), found.end());
    if (!global.files.empty())
        global.current.Load(global.files.front().path.c_str(), kLanguageRoot);
    return int(global.files.size());
}

void CLanguage::Close()
{
    Global().current.Clear();
    Global().files.clear();
}

int CLanguage::GetLanguageCount() { return int(Global().files.size()); }

// The pointer leads into the global list, so it must not be kept across Init or Close.
const WCHAR* CLanguage::GetLanguageName(int index)
{
    const auto& files = Global().files;
    if (index < 0 || index >= int(files.size()))
        return kEmpty;
    return files[index].name.c_str();
}

BOOL CLanguage::LoadLanguageRes(int index)
{
    GlobalLanguage& global = Global();
    if (index < 0 || index >= int(global.files.size()))
        return FALSE;
    return global.current.Load(global.files[index].path.c_str(), kLanguageRoot);
}

// Compares the root's name attribute exactly, letter case included, not the file name. Of two
// files with the same name the earlier in the list is loaded.
BOOL CLanguage::LoadLanguageResByName(const WCHAR* name)
{
    std::u16string_view wanted = win::View(name);
    const auto& files = Global().files;
    for (size_t i = 0; i < files.size(); ++i) {
        if (files[i].name == wanted)
            return LoadLanguageRes(int(i));
    }
    return FALSE;
}

const WCHAR* CLanguage::GetText(const WCHAR* key) { return OrEmpty(Global().current.GetText(u"/Text", key)); }

// Unlike GetText, passes on a null from the tree, so callers must check for it. Section "Menu" is
// looked up under "/Text/Menu".
const WCHAR* CLanguage::GetTextEx(const WCHAR* section, const WCHAR* key)
{
    return Global().current.GetText(SectionPath(section).c_str(), key);
}

const WCHAR* CLanguage::GetImage(const WCHAR* key) { return OrEmpty(Global().current.GetText(u"/Image", key)); }

const WCHAR* CLanguage::GetAttribute(const WCHAR* key, const WCHAR* attribute)
{
    return OrEmpty(Global().current.GetAttribute(u"/Text", key, attribute));
}

// Can return null as GetTextEx does, where GetAttribute would give an empty string.
const WCHAR* CLanguage::GetAttributeEx(const WCHAR* section, const WCHAR* key, const WCHAR* attribute)
{
    return Global().current.GetAttribute(SectionPath(section).c_str(), key, attribute);
}
