// The encoder manager's binding: started once at program start, stopped
// when its record is unloaded at program end.
#pragma once
#include "LibraryBinding.h"
#include "QZ_EncMgr.h"

#include <atomic>
#include <string>

class TEncMgrLib : public TLibraryBinding {
public:
    explicit TEncMgrLib(std::string defaultFileName = "libQZ_EncMgr.so")
        : TLibraryBinding(std::move(defaultFileName)) {}
    decltype(&::EncInitialize) EncInitialize = nullptr;
    decltype(&::EncUninitialize) EncUninitialize = nullptr;
    // What the initialisation answered; 0 before it ran and after unloading.
    std::atomic<int> Initialized{0};

protected:
    void BindEntries() override;
    void ClearEntries() override;
    void BeforeUnload() override;
};

TEncMgrLib& EncMgrLib();

// Loads the library (a load failure raises the library-load error).
bool LoadEncMgrLibrary(TEncMgrLib& lib = EncMgrLib(), const std::string& fileName = {});
// Loads the library when needed and starts it once; answers the mark, 0
// when the library or its start is missing or the start failed.
int EncMgrInitialize(TEncMgrLib& lib = EncMgrLib());
// Stops it when started and clears the mark.
void EncMgrUninitialize(TEncMgrLib& lib = EncMgrLib());
