/*
 * Holds an existing file open with share mode 0 until Release or destruction; Release resets the
 * handle, so calling it twice closes the file once.
 */
#include "HeldFile.h"

#include "WideFileUtils.h"

HeldFile::HeldFile(const std::u16string& fileName)
    : handle_(WideCreateFile(fileName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr))
{
}

bool HeldFile::Held() const { return handle_ != INVALID_HANDLE_VALUE; }

void HeldFile::Release()
{
    if (Held())
        CloseFileHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
}

bool HeldFile::Locked(const std::u16string& fileName) { return IsFileLocked(fileName); }
