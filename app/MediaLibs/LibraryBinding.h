// One outside library bound at run time: loaded on first use from the
// program folder (or, when it is not there, from the libraries' search path),
// its entry points fetched by name. A missing entry point
// leaves only that operation unbound; its wrapper answers a fallback value.
#pragma once
#include "RKSysUtils.h"

#include <atomic>
#include <string>

// Raises the operating-system error of a library that did not load:
// "System Error.  Code: %d.\r\n%s", then "\r\n" and the file name.
[[noreturn]] void RaiseLibraryLoadError(const std::string& fileName, uint32_t code,
                                        const std::string& systemMessage);

class TLibraryBinding {
public:
    // fileName is relative to the program folder ("libQZ_DecMgr.so",
    // "DecPlugins/libIfoProbe.so").
    explicit TLibraryBinding(std::string defaultFileName);
    virtual ~TLibraryBinding();
    TLibraryBinding(const TLibraryBinding&) = delete;
    TLibraryBinding& operator=(const TLibraryBinding&) = delete;

    // Loads the library when it is not loaded yet; an empty name means the
    // default. Raises the library-load error when the file does not load.
    bool Load(const std::string& fileName = {});
    bool Loaded() const { return module_ != nullptr; }
    // Uninitialises (where the library has that), unloads and forgets every entry.
    void Unload();
    const std::string& DefaultFileName() const { return defaultFileName_; }

protected:
    // Fetches every entry point; called after a successful load.
    virtual void BindEntries() = 0;
    // Clears every entry point; called when unloading.
    virtual void ClearEntries() = 0;
    // Called before unloading a loaded library.
    virtual void BeforeUnload() {}
    void* Symbol(const char* name) const;
    template <typename F>
    void Bind(F& entry, const char* name)
    {
        entry = reinterpret_cast<F>(Symbol(name));
    }

private:
    std::string defaultFileName_;
    std::atomic<void*> module_{nullptr};
};
