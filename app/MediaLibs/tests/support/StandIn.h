// What the stand-in library beside the test programs has been asked.
#pragma once
#include "WinSystem.h"
#include "WinTypes.h"

#include <dlfcn.h>
#include <string>

namespace standin {

constexpr const char* kFileName = "libBindingStandIn.so";

struct Counts {
    int decInits = 0;
    int decUninits = 0;
    int encInits = 0;
    int encUninits = 0;
    int cropCalls = 0;
    RECT crop{};
};

// The counters live as long as the library stays loaded: the first read
// keeps it loaded for the rest of the test program, so compare differences.
inline Counts Read()
{
    Counts c;
    static void* module = [] {
        std::string path = (win::ProgramPath().parent_path() / kFileName).string();
        return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    }();
    if (!module)
        return c;
    using Fn = void (*)(int*, RECT*);
    if (auto read = reinterpret_cast<Fn>(dlsym(module, "StandInCounts"))) {
        int counts[5] = {};
        read(counts, &c.crop);
        c.decInits = counts[0];
        c.decUninits = counts[1];
        c.encInits = counts[2];
        c.encUninits = counts[3];
        c.cropCalls = counts[4];
    }
    return c;
}

} // namespace standin
