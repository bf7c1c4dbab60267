/*
 * Loads plug-ins and keeps copies of their transition records in two forms: per-type lists for
 * browsing by index, and a map for lookup by identifier. Scan clears the old catalogue, sorts the
 * matching files and passes each to Load, which checks the exports before it adds anything. The
 * copies hold callbacks into the plug-ins, so the modules stay open until Clear has dropped the
 * records. Nothing here takes a lock; callers hold the manager's mutexes.
 */
#include "TransManager.h"

#include "QZLog.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <dlfcn.h>

namespace fadeworks {

namespace {

// The length test refuses a bare "tp.so" (5 characters); "tpA.so" passes.
bool IsPluginName(const std::string& name)
{
    return name.size() > 5 && name.compare(0, 2, "tp") == 0 &&
           name.compare(name.size() - 3, 3, ".so") == 0;
}

} // namespace

TransManager& Manager()
{
    static TransManager manager;
    return manager;
}

TransManager::TransManager() : random_(unsigned(std::time(nullptr))) {}

TransManager::~TransManager()
{
    Clear();
}

void TransManager::Clear()
{
    // Records go before the modules are closed, so no callback into unloaded code stays in the
    // catalogue.
    byId_.clear();
    // The list is a raw pointer owned by its type, and the unique_ptr frees only the TransType
    // around it.
    for (auto& type : types_)
        delete type->list;
    types_.clear();
    for (void* module : modules_)
        dlclose(module);
    modules_.clear();
}

bool TransManager::Scan(const std::filesystem::path& folder)
{
    // The clearing comes before the search, so a scan that finds nothing leaves an empty
    // catalogue, not the previous one.
    Clear();
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    // With the error code, a missing folder gives an empty walk instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::string name = entry.path().filename().string();
        if (!name.empty() && name[0] != '.' && IsPluginName(name))
            found.push_back(entry.path());
    }
    if (found.empty())
        return false;
    // Directory order is unspecified; sorting fixes the type and transition indexes and decides
    // which duplicate identifier wins.
    std::sort(found.begin(), found.end());
    for (const auto& path : found)
        Load(path);
    return true;
}

void TransManager::Load(const std::filesystem::path& path)
{
    const std::string file = path.filename().string();
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        qzlog::Format("Failed to Load Transition[%s].", file.c_str());
        return;
    }
    auto getType = reinterpret_cast<GetTransTypeFn>(dlsym(module, "GetTransType"));
    auto getCount = reinterpret_cast<GetTransCountFn>(dlsym(module, "GetTransCount"));
    auto getInfo = reinterpret_cast<GetTransInfoFn>(dlsym(module, "GetTransInfo"));
    int error = 0;
    const char* typeName = nullptr;
    int count = 0;
    // The first failed check sets the number in the log, and no export is called until all three
    // are present. A name may have at most 62 characters, which is what TypeNamed stores; a longer
    // one would be cut and then not match on the next comparison.
    if (!getType)
        error = 1;
    else if (!getCount)
        error = 2;
    else if (!getInfo)
        error = 3;
    else if (!(typeName = getType()))
        error = 11;
    else if (size_t n = strnlen(typeName, 64); n == 0 || n > 62)
        error = 12;
    else if ((count = getCount()) <= 0)
        error = 13;
    if (error) {
        qzlog::Format("load Transition [%s] failed witth error number[%d].", file.c_str(), error);
        dlclose(module);
        return;
    }
    // Made before the records are read, so a plug-in that returns only null records still adds a
    // type, with a count of 0.
    TransType& type = TypeNamed(typeName);
    for (int i = 0; i < count; ++i) {
        const TransInfo* info = getInfo(i);
        if (!info)
            continue;
        TransInfo copy = *info;
        copy.id[63] = '\0';
        type.list->push_back(copy);
        // A repeated identifier overwrites the earlier map entry, while the list keeps both.
        // Renders therefore use the last one loaded.
        byId_[copy.id] = copy;
    }
    modules_.push_back(module);
    qzlog::Format("load Transition [%s] sucessfu.", file.c_str());
}

TransType& TransManager::TypeNamed(const char* name)
{
    for (auto& type : types_)
        if (std::strcmp(type->name, name) == 0)
            return *type;
    auto type = std::make_unique<TransType>();
    std::memset(type->name, 0, sizeof(type->name));
    std::strncpy(type->name, name, 62);
    type->list = new std::vector<TransInfo>();
    // The vector holds pointers, so references to a TransType survive its growth.
    types_.push_back(std::move(type));
    return *types_.back();
}

TransType* TransManager::Type(int type)
{
    return type >= 0 && type < int(types_.size()) ? types_[type].get() : nullptr;
}

int TransManager::Count(int type)
{
    TransType* t = Type(type);
    return t ? int(t->list->size()) : 0;
}

TransInfo* TransManager::Info(int type, int index)
{
    TransType* t = Type(type);
    if (!t || index < 0 || index >= int(t->list->size()))
        return nullptr;
    return &(*t->list)[index];
}

const TransInfo* TransManager::Find(const char* id) const
{
    if (!id)
        return nullptr;
    // The length is bounded, so an identifier without a terminator is read for 64 bytes at most.
    auto it = byId_.find(std::string(id, strnlen(id, 64)));
    return it == byId_.end() ? nullptr : &it->second;
}

const char* TransManager::RandomId()
{
    size_t total = 0;
    for (const auto& type : types_)
        total += type->list->size();
    if (total == 0)
        return nullptr;
    // Drawn over every listed transition, so each one can come up.
    size_t r = std::uniform_int_distribution<size_t>(0, total - 1)(random_);
    // Turns the draw into a list and an index: with lists of 7 and 2, r = 8 passes the first list,
    // becomes 1 and picks the second entry of the second list.
    for (const auto& type : types_) {
        if (r < type->list->size())
            return (*type->list)[r].id;
        r -= type->list->size();
    }
    return nullptr;
}

} // namespace fadeworks
