// The catalogue of transitions: the plug-ins found in the "Transitions"
// folder beside Fadeworks, their transitions grouped into named types, and
// the identifier map the renders look up.
#pragma once
#include "MediaTypes.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <shared_mutex>
#include <string>
#include <vector>

namespace fadeworks {

// One type as the catalogue hands it out: the name in the first 64 bytes.
struct TransType {
    char name[64];
    std::vector<TransInfo>* list;
};

// The exports of a plug-in.
using GetTransTypeFn = const char* (*)();
using GetTransCountFn = int (*)();
using GetTransInfoFn = const TransInfo* (*)(int);

class TransManager {
public:
    TransManager();
    ~TransManager();
    TransManager(const TransManager&) = delete;
    TransManager& operator=(const TransManager&) = delete;

    // Clears the catalogue and loads every "tp*.so" of the folder, in name
    // order; false when no such file was found.
    bool Scan(const std::filesystem::path& folder);
    void Clear();

    int TypeCount() const { return int(types_.size()); }
    TransType* Type(int type);
    int Count(int type);
    TransInfo* Info(int type, int index);
    // The catalogue's copy for an identifier, or null.
    const TransInfo* Find(const char* id) const;
    // A random transition's identifier over every listed transition; null
    // when the catalogue is empty.
    const char* RandomId();

    // Serialises the catalogue's queries and changes.
    std::recursive_mutex& lock() { return lock_; }
    // Held shared by each render (titles encoded side by side render at the
    // same time) and alone by a change of the catalogue, which unloads the
    // plug-ins the renders call.
    std::shared_mutex& renders() { return renders_; }

private:
    void Load(const std::filesystem::path& path);
    TransType& TypeNamed(const char* name);

    std::vector<void*> modules_;
    std::vector<std::unique_ptr<TransType>> types_;
    std::map<std::string, TransInfo> byId_;
    std::mt19937 random_;
    std::recursive_mutex lock_;
    std::shared_mutex renders_;
};

// The one manager of the process.
TransManager& Manager();

// Renders one transition frame (see Fadeworks.h, TMTransitionProc).
void RenderTransition(TransManager& manager, TransFrame* dest, const TransFrame* from,
                      const TransFrame* to, const TransParam* param);

} // namespace fadeworks
