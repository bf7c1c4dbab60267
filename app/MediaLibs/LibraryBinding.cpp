#include "LibraryBinding.h"

#include "WinSystem.h"

#include <dlfcn.h>
#include <filesystem>

namespace {
// The platform's codes for a module that is not there and one that is not a library.
constexpr uint32_t kModuleNotFound = 126;
constexpr uint32_t kBadModule = 193;
} // namespace

void RaiseLibraryLoadError(const std::string& fileName, uint32_t code, const std::string& systemMessage)
{
    throw EOSError(Format("System Error.  Code: %d.\r\n%s", int(code), systemMessage.c_str()) + "\r\n" + fileName,
                   code);
}

TLibraryBinding::TLibraryBinding(std::string defaultFileName) : defaultFileName_(std::move(defaultFileName)) {}

// A record still loaded at its destruction keeps its library until the
// process ends: the program unloads its records explicitly at its end.
TLibraryBinding::~TLibraryBinding() = default;

bool TLibraryBinding::Load(const std::string& fileName)
{
    if (module_)
        return true;
    std::string name = fileName.empty() ? defaultFileName_ : fileName;
    // The program folder first, then the libraries' search path (where a
    // library already loaded under that name is found too).
    std::filesystem::path path = win::ProgramPath().parent_path() / name;
    std::error_code ec;
    bool inProgramFolder = std::filesystem::exists(path, ec);
    std::string target = inProgramFolder ? path.string() : path.filename().string();
    void* module = dlopen(target.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = dlerror();
        if (!inProgramFolder && why && std::string(why).find("No such file") != std::string::npos)
            RaiseLibraryLoadError(name, kModuleNotFound, "The specified module could not be found.");
        RaiseLibraryLoadError(name, kBadModule, why ? why : "The module could not be loaded.");
    }
    module_ = module;
    BindEntries();
    return true;
}

void TLibraryBinding::Unload()
{
    void* module = module_.exchange(nullptr);
    if (!module)
        return;
    module_ = module; // the uninitialise step still calls into it
    BeforeUnload();
    module_ = nullptr;
    ClearEntries();
    dlclose(module);
}

void* TLibraryBinding::Symbol(const char* name) const
{
    return module_ ? dlsym(module_, name) : nullptr;
}
