// A file held open without sharing, as another program may hold it.
#pragma once
#include <string>

class HeldFile {
public:
    explicit HeldFile(const std::u16string& fileName);
    ~HeldFile() { Release(); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool Held() const;
    void Release();
    static bool Locked(const std::u16string& fileName);

private:
    void* handle_;
};
