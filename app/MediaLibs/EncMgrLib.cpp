/*
 * Starts and stops the encoder library through its bound entries, the Initialized mark telling
 * whether a start has succeeded and a stop is owed.
 */
#include "EncMgrLib.h"

void TEncMgrLib::BindEntries()
{
    Bind(EncInitialize, "EncInitialize");
    Bind(EncUninitialize, "EncUninitialize");
}

void TEncMgrLib::ClearEntries()
{
    EncInitialize = nullptr;
    EncUninitialize = nullptr;
    Initialized = 0;
}

void TEncMgrLib::BeforeUnload()
{
    EncMgrUninitialize(*this);
}

TEncMgrLib& EncMgrLib()
{
    static TEncMgrLib lib;
    return lib;
}

bool LoadEncMgrLibrary(TEncMgrLib& lib, const std::string& fileName)
{
    return lib.Load(fileName);
}

int EncMgrInitialize(TEncMgrLib& lib)
{
    if (int mark = lib.Initialized)
        return mark;
    if (!lib.Load() || !lib.EncInitialize)
        return 0;
    int mark = lib.EncInitialize();
    // An answer of 0 counts as not started: the next call tries again, and no stop is run.
    lib.Initialized.exchange(mark);
    return mark;
}

void EncMgrUninitialize(TEncMgrLib& lib)
{
    if (lib.Initialized.exchange(0) && lib.EncUninitialize)
        lib.EncUninitialize();
}
