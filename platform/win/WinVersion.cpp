// Fixed file versions, kept in an ELF section named ".reel_version" that
// REEL_FILE_VERSION fills.
#include "WinFile.h"
#include "WinSystem.h"
#include "WinText.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The whole name has to match: the search uses strcmp, so a section whose name only begins with
// this text is passed over.
constexpr char kSection[] = ".reel_version";

// The bytes of the version section of an ELF file; empty when it has none.
std::vector<char> ReadVersionSection(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    Elf64_Ehdr eh {};
    // The read comes first, so a file that cannot be opened or is shorter than the header ends
    // here before any field is used. Checking e_shstrndx against e_shnum keeps the index below in
    // range, and 4096 sections of 64 bytes hold the table to 256 KiB.
    if (!in.read(reinterpret_cast<char*>(&eh), sizeof eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0
        || eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shnum == 0
        || eh.e_shstrndx >= eh.e_shnum || eh.e_shnum > 4096)
        return {};
    std::vector<Elf64_Shdr> sections(eh.e_shnum);
    in.seekg(std::streamoff(eh.e_shoff));
    if (!in.read(reinterpret_cast<char*>(sections.data()), std::streamsize(sections.size() * sizeof(Elf64_Shdr))))
        return {};
    const Elf64_Shdr& names = sections[eh.e_shstrndx];
    if (names.sh_size > (1u << 20))
        return {};
    // The extra zero byte ends a last name that has no terminator, so strcmp stops inside the
    // table.
    std::vector<char> table(names.sh_size + 1, 0);
    in.seekg(std::streamoff(names.sh_offset));
    if (!in.read(table.data(), std::streamsize(names.sh_size)))
        return {};
    for (const Elf64_Shdr& s : sections) {
        if (s.sh_name >= names.sh_size || std::strcmp(&table[s.sh_name], kSection) != 0)
            continue;
        // A NOBITS section has no bytes in the file. The first section of this name decides: if it
        // does not fit, no later one is tried.
        if (s.sh_type == SHT_NOBITS || s.sh_size < sizeof(VS_FIXEDFILEINFO) || s.sh_size > 4096)
            return {};
        std::vector<char> bytes(s.sh_size);
        in.seekg(std::streamoff(s.sh_offset));
        if (!in.read(bytes.data(), std::streamsize(bytes.size())))
            return {};
        VS_FIXEDFILEINFO info;
        std::memcpy(&info, bytes.data(), sizeof info);
        return info.dwSignature == 0xFEEF04BDu ? bytes : std::vector<char>{};
    }
    return {};
}

} // namespace

DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, DWORD* handle)
{
    if (handle)
        *handle = 0;
    // The section is read again on each call and nothing is kept, so the size call and the data
    // call can differ if the file changes between them.
    const std::vector<char> block = ReadVersionSection(win::ToUtf8(win::View(fileName)));
    if (block.empty()) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return 0;
    }
    return DWORD(sizeof(VS_FIXEDFILEINFO));
}

BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD, DWORD length, void* data)
{
    const std::vector<char> block = ReadVersionSection(win::ToUtf8(win::View(fileName)));
    if (block.empty()) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    if (!data || length < sizeof(VS_FIXEDFILEINFO)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // ReadVersionSection refuses sections smaller than this structure, so the copy stays inside
    // the block.
    std::memcpy(data, block.data(), sizeof(VS_FIXEDFILEINFO));
    return TRUE;
}

BOOL VerQueryValueW(const void* block, LPCWSTR subBlock, void** buffer, UINT* length)
{
    // Only the root query, a single backslash, is answered. The result points into the caller's
    // block and lives only as long as it does.
    if (!block || win::View(subBlock) != u"\\")
        return FALSE;
    *buffer = const_cast<void*>(block);
    if (length)
        *length = sizeof(VS_FIXEDFILEINFO);
    return TRUE;
}
