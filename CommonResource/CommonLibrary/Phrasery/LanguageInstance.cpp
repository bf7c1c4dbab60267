// Language instances: every language file loaded into a tree of its own, one
// of them current, changed entries written back on Save.
#include "LanguageFiles.h"
#include "Phrasery.h"
#include "XMLConfig.h"

#include "WinText.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

struct LanguageEntry {
    std::u16string name;
    std::u16string path;
    XMLConfig tree;
    // Set when the tree holds something its file may lack; Save writes only such entries and
    // clears the flag on success.
    bool changed = false;
};

std::u16string SectionPath(const WCHAR* section) { return u"/Text/" + std::u16string(win::View(section)); }

// Lets the owner write a file that was made read-only.
void MakeWritable(const std::u16string& path)
{
    // The error is dropped on purpose of the caller's flow: a newly added file may not exist yet,
    // and Save judges the outcome by the write itself.
    std::error_code ec;
    std::filesystem::permissions(win::ToUtf8(path), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ec);
}

} // namespace

class LanguageInstanceState {
public:
    std::vector<LanguageEntry> entries;
    // Either -1 or a valid index: entries are not removed one by one, and LoadLanguageRes checks
    // the range before setting it.
    int current = -1;
    // Where the files were searched for; added files must lie inside it.
    std::filesystem::path folder;

    // The pointer leads into the vector, so it must not be held across a push_back, which can move
    // the entries.
    LanguageEntry* Current() { return current >= 0 ? &entries[current] : nullptr; }
    const LanguageEntry* Current() const { return current >= 0 ? &entries[current] : nullptr; }
};

CLanguageInstance::CLanguageInstance() = default;

// Each object deletes its own state_, so a copy needs a state of its own; sharing the pointer
// would delete it twice.
CLanguageInstance::CLanguageInstance(const CLanguageInstance& other)
    : state_(other.state_ ? new LanguageInstanceState(*other.state_) : nullptr)
{
}

CLanguageInstance& CLanguageInstance::operator=(const CLanguageInstance& other)
{
    if (this != &other) {
        // Copied before the old state is deleted, so that an exception while copying leaves this
        // object as it was.
        LanguageInstanceState* copy = other.state_ ? new LanguageInstanceState(*other.state_) : nullptr;
        delete state_;
        state_ = copy;
    }
    return *this;
}

CLanguageInstance::~CLanguageInstance() { Close(); }

// Builds the new state aside and swaps it in at the end, so an exception on the way keeps the old
// one. Unsaved changes of the old state are lost. Finding no files still leaves a state, with a
// count of 0 and no current language.
int CLanguageInstance::Init(const WCHAR* pattern)
{
    auto state = std::make_unique<LanguageInstanceState>();
    state->folder = LanguageFolder(pattern);
    for (LanguageFileInfo& file : FindLanguageFiles(pattern)) {
        LanguageEntry entry{std::move(file.name), std::move(file.path), {}, false};
        // A file that does not load gets no entry, so the indexes and the returned count cover
        // loaded languages only.
        if (entry.tree.Load(entry.path.c_str(), kLanguageRoot))
            state->entries.push_back(std::move(entry));
    }
    if (!state->entries.empty())
        state->current = 0;
    delete state_;
    state_ = state.release();
    return int(state_->entries.size());
}

void CLanguageInstance::Close()
{
    delete state_;
    state_ = nullptr;
}

int CLanguageInstance::GetLanguageCount() const { return state_ ? int(state_->entries.size()) : 0; }

// Null means there is no state, before Init or after Close; a bad index gives an empty string. The
// pointer can go stale when AddLanguageRes, Init, Close or an assignment changes the entries.
const WCHAR* CLanguageInstance::GetLanguageName(int index) const
{
    if (!state_)
        return nullptr;
    if (index < 0 || index >= int(state_->entries.size()))
        return u"";
    return state_->entries[index].name.c_str();
}

// Only the index moves, since Init has loaded the trees. Unsaved edits to the language left behind
// stay in its entry and are still written by Save.
BOOL CLanguageInstance::LoadLanguageRes(int index)
{
    if (!state_ || index < 0 || index >= int(state_->entries.size()))
        return FALSE;
    state_->current = index;
    return TRUE;
}

BOOL CLanguageInstance::LoadLanguageResByName(const WCHAR* name)
{
    if (!state_)
        return FALSE;
    std::u16string_view wanted = win::View(name);
    for (LanguageEntry& entry : state_->entries) {
        if (entry.name == wanted)
            return entry.tree.Load(entry.path.c_str(), kLanguageRoot);
    }
    return FALSE;
}

// Null says that no language is current; an entry missing from the tree gives an empty string
// instead.
const WCHAR* CLanguageInstance::GetText(const WCHAR* key) const
{
    const LanguageEntry* entry = state_ ? state_->Current() : nullptr;
    if (!entry)
        return nullptr;
    const WCHAR* text = entry->tree.GetText(u"/Text", key);
    return text ? text : u"";
}

// Here null has two meanings, no current language or nothing found, as the tree's null is passed
// on. GetAttributeEx does the same.
const WCHAR* CLanguageInstance::GetTextEx(const WCHAR* section, const WCHAR* key) const
{
    const LanguageEntry* entry = state_ ? state_->Current() : nullptr;
    return entry ? entry->tree.GetText(SectionPath(section).c_str(), key) : nullptr;
}

const WCHAR* CLanguageInstance::GetImage(const WCHAR* key) const
{
    const LanguageEntry* entry = state_ ? state_->Current() : nullptr;
    if (!entry)
        return nullptr;
    const WCHAR* text = entry->tree.GetText(u"/Image", key);
    return text ? text : u"";
}

const WCHAR* CLanguageInstance::GetAttribute(const WCHAR* key, const WCHAR* attribute) const
{
    const LanguageEntry* entry = state_ ? state_->Current() : nullptr;
    if (!entry)
        return nullptr;
    const WCHAR* value = entry->tree.GetAttribute(u"/Text", key, attribute);
    return value ? value : u"";
}

const WCHAR* CLanguageInstance::GetAttributeEx(const WCHAR* section, const WCHAR* key,
                                               const WCHAR* attribute) const
{
    const LanguageEntry* entry = state_ ? state_->Current() : nullptr;
    return entry ? entry->tree.GetAttribute(SectionPath(section).c_str(), key, attribute) : nullptr;
}

// With no current language the result is null and *key is left untouched, so callers should test
// the result before reading the key.
const WCHAR* CLanguageInstance::GetTextByIndex(int index, const WCHAR** key) const
{
    const LanguageEntry* entry = state_ ? state_->Current() : nullptr;
    return entry ? entry->tree.GetChildByIndex(u"/Text", index, key) : nullptr;
}

// Changes the current language in memory only; the file stays as it is until Save.
BOOL CLanguageInstance::SetText(const WCHAR* key, const WCHAR* text)
{
    LanguageEntry* entry = state_ ? state_->Current() : nullptr;
    if (!entry)
        return FALSE;
    const WCHAR* old = entry->tree.GetText(u"/Text", key);
    // An equal text counts as success without marking the entry, so Save does not rewrite a file
    // for it.
    if (win::View(old) == win::View(text))
        return TRUE;
    entry->changed = true;
    return entry->tree.SetText(u"/Text", key, text);
}

BOOL CLanguageInstance::SetAttribute(const WCHAR* key, const WCHAR* attribute, const WCHAR* value)
{
    LanguageEntry* entry = state_ ? state_->Current() : nullptr;
    if (!entry)
        return FALSE;
    const WCHAR* old = entry->tree.GetAttribute(u"/Text", key, attribute);
    // The same rule as in SetText: an equal value leaves the entry unmarked.
    if (win::View(old) == win::View(value))
        return TRUE;
    entry->changed = true;
    return entry->tree.SetAttribute(u"/Text", key, attribute, value);
}

// Needs a current language, so nothing can be added to an instance whose Init loaded no file.
int CLanguageInstance::AddLanguageRes(const WCHAR* name, const WCHAR* relativePath)
{
    if (!state_ || !state_->Current())
        return 0;
    // Only a file of the language folder may be written: no way out of it
    // through "..", an absolute path or a link.
    std::u16string path = ProgramRelativePathInside(relativePath, state_->folder);
    // The entry starts with an empty tree and marked as changed, so the next Save writes it even
    // if no text was set. It takes the last index and the current language stays: with two
    // entries, the new one is selected by LoadLanguageRes(2).
    if (!path.empty())
        state_->entries.push_back(LanguageEntry{std::u16string(win::View(name)), std::move(path), {}, true});
    return 0;
}

// Goes on after a failure, so one bad file does not hold back the others. A failed entry stays
// marked and is tried again by the next Save. With nothing changed the result is TRUE.
BOOL CLanguageInstance::Save()
{
    if (!state_)
        return FALSE;
    BOOL all = TRUE;
    for (LanguageEntry& entry : state_->entries) {
        if (!entry.changed)
            continue;
        // Comes before the write, which a read-only file would otherwise refuse.
        MakeWritable(entry.path);
        if (entry.tree.Save(entry.path.c_str(), kLanguageRoot, u"1.0", u"Norvale", entry.name.c_str()))
            entry.changed = false;
        else
            all = FALSE;
    }
    return all;
}
