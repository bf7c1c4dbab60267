// The exports of Phrasery: the ML calls over the one global language and the
// MLI calls over language instances. An instance handle that was not made
// here is refused; no exception leaves them. MLIClose frees the instance;
// its handle is refused from then on.
#include "Phrasery.h"

#include "ExportGuard.h"

extern "C" {

// The count from Init passes through unchanged, 2 for a folder with two readable files. The 0
// given to the guard stands in when the call throws, so to a caller a failed start looks the same
// as no file found.
int MLInit(const WCHAR* pattern)
{
    return ExportGuard<int>(0, [&]() -> int {
        return CLanguage::Init(pattern);
    });
}

// Needs no earlier MLInit: the file tests call it first, to start from an empty global language,
// and again at the end.
void MLClose()
{
    ExportGuard([&] {
        CLanguage::Close();
    });
}

int MLGetLanguageCount()
{
    return ExportGuard<int>(0, [&]() -> int {
        return CLanguage::GetLanguageCount();
    });
}

const WCHAR* MLGetLanguageName(int index)
{
    return ExportGuard<const WCHAR*>(nullptr, [&]() -> const WCHAR* {
        return CLanguage::GetLanguageName(index);
    });
}

// When the file's content is refused, the result is FALSE and the language loaded before stays
// current. The tests overwrite a good file with broken bytes, reload it and still read the earlier
// text.
BOOL MLLoadLanguageRes(int index)
{
    return ExportGuard<BOOL>(FALSE, [&]() -> BOOL {
        return CLanguage::LoadLanguageRes(index);
    });
}

// The name is the one written in the file's root element, not the file name: the tests store
// name="Case" in b-case.dat and load it as Case.
BOOL MLLoadLanguageResByName(const WCHAR* name)
{
    return ExportGuard<BOOL>(FALSE, [&]() -> BOOL {
        return CLanguage::LoadLanguageResByName(name);
    });
}

// A missing key gives an empty text, so the null fallback is kept apart for a lookup that threw.
const WCHAR* MLGetText(const WCHAR* key)
{
    return ExportGuard<const WCHAR*>(nullptr, [&]() -> const WCHAR* {
        return CLanguage::GetText(key);
    });
}

// Unlike in MLGetText, null is an ordinary answer here, for a missing section or key, so callers
// must test the result before reading it.
const WCHAR* MLGetTextEx(const WCHAR* section, const WCHAR* key)
{
    return ExportGuard<const WCHAR*>(nullptr, [&]() -> const WCHAR* {
        return CLanguage::GetTextEx(section, key);
    });
}

const WCHAR* MLGetImage(const WCHAR* key)
{
    return ExportGuard<const WCHAR*>(nullptr, [&]() -> const WCHAR* {
        return CLanguage::GetImage(key);
    });
}

const WCHAR* MLGetAttribute(const WCHAR* key, const WCHAR* attribute)
{
    return ExportGuard<const WCHAR*>(nullptr, [&]() -> const WCHAR* {
        return CLanguage::GetAttribute(key, attribute);
    });
}

const WCHAR* MLGetAttributeEx(const WCHAR* section, const WCHAR* key, const WCHAR* attribute)
{
    return ExportGuard<const WCHAR*>(nullptr, [&]() -> const WCHAR* {
        return CLanguage::GetAttributeEx(section, key, attribute);
    });
}

CLanguageInstance* MLIInit(const WCHAR* pattern)
{
    return ExportGuard<CLanguageInstance*>(nullptr, [&]() -> CLanguageInstance* {
        // Add enters the new object among the live instances and hands the pointer back. Find and
        // Remove below consult that same set, so an instance created elsewhere with new is refused
        // by the MLI calls.
        auto* instance = Live<CLanguageInstance>().Add(new CLanguageInstance());
        // The count from Init is dropped, so a handle comes back even when no file matched.
        // Callers learn the number of files from MLIGetLanguageCount and must still close the
        // handle.
        instance->Init(pattern);
        return instance;
    });
}

void MLIClose(CLanguageInstance* instance)
{
    ExportGuard([&] {
        // Remove decides whether the object is freed: it succeeds once for a registered handle, so
        // closing the same handle a second time does not reach delete.
        if (Live<CLanguageInstance>().Remove(instance))
            delete instance;
    });
}

int MLIGetLanguageCount(CLanguageInstance* instance)
{
    return ExportGuard<int>(0, [&]() -> int {
        // The parameter is captured by reference and overwritten with the result of Find, so a
        // refused handle turns into null before anything is called on it. The other MLI calls
        // below follow the same pattern; a new one must look the handle up before using it.
        instance = Live<CLanguageInstance>().Find(instance);
        return instance ? instance->GetLanguageCount() : 0;
    });
}

const WCHAR* MLIGetLanguageName(CLanguageInstance* instance, int index)
{
    return ExportGuard<const WCHAR*>(nullptr, [&]() -> const WCHAR* {
        instance = Live<CLanguageInstance>().Find(instance);
        return instance ? instance->GetLanguageName(index) : nullptr;
    });
}

// FALSE stands for a refused handle as well as for a file that did not load. In the second case
// the instance keeps the texts it had.
BOOL MLILoadLanguageRes(CLanguageInstance* instance, int index)
{
    return ExportGuard<BOOL>(FALSE, [&]() -> BOOL {
        instance = Live<CLanguageInstance>().Find(instance);
        return instance ? instance->LoadLanguageRes(index) : FALSE;
    });
}

BOOL MLILoadLanguageResByName(CLanguageInstance* instance, const WCHAR* name)
{
    return ExportGuard<BOOL>(FALSE, [&]() -> BOOL {
        instance = Live<CLanguageInstance>().Find(instance);
        return instance ? instance->LoadLanguageResByName(name) : FALSE;
    });
}

// Null marks a refused handle; a key that exists without a text gives an empty text.
const WCHAR* MLIGetText(CLanguageInstance* instance, const WCHAR* key)
{
    return ExportGuard<const WCHAR*>(nullptr, [&]() -> const WCHAR* {
        instance = Live<CLanguageInstance>().Find(instance);
        return instance ? instance->GetText(key) : nullptr;
    });
}

const WCHAR* MLIGetTextEx(CLanguageInstance* instance, const WCHAR* section, const WCHAR* key)
{
    return ExportGuard<const WCHAR*>(nullptr, [&]() -> const WCHAR* {
        instance = Live<CLanguageInstance>().Find(instance);
        return instance ? instance->GetTextEx(section, key) : nullptr;
    });
}

const WCHAR* MLIGetImage(CLanguageInstance* instance, const WCHAR* key)
{
    return ExportGuard<const WCHAR*>(nullptr, [&]() -> const WCHAR* {
        instance = Live<CLanguageInstance>().Find(instance);
        return instance ? instance->GetImage(key) : nullptr;
    });
}

const WCHAR* MLIGetAttribute(CLanguageInstance* instance, const WCHAR* key, const WCHAR* attribute)
{
    return ExportGuard<const WCHAR*>(nullptr, [&]() -> const WCHAR* {
        instance = Live<CLanguageInstance>().Find(instance);
        return instance ? instance->GetAttribute(key, attribute) : nullptr;
    });
}

const WCHAR* MLIGetAttributeEx(CLanguageInstance* instance, const WCHAR* section, const WCHAR* key,
                               const WCHAR* attribute)
{
    return ExportGuard<const WCHAR*>(nullptr, [&]() -> const WCHAR* {
        instance = Live<CLanguageInstance>().Find(instance);
        return instance ? instance->GetAttributeEx(section, key, attribute) : nullptr;
    });
}

// With a refused handle *key is not written, so the caller should set it beforehand or read it
// only after a non-null result.
const WCHAR* MLIGetTextByIndex(CLanguageInstance* instance, int index, const WCHAR** key)
{
    return ExportGuard<const WCHAR*>(nullptr, [&]() -> const WCHAR* {
        instance = Live<CLanguageInstance>().Find(instance);
        return instance ? instance->GetTextByIndex(index, key) : nullptr;
    });
}

// Changes only the loaded tree; the file on disk keeps its old content until MLISave succeeds.
BOOL MLISetText(CLanguageInstance* instance, const WCHAR* key, const WCHAR* text)
{
    return ExportGuard<BOOL>(FALSE, [&]() -> BOOL {
        instance = Live<CLanguageInstance>().Find(instance);
        return instance ? instance->SetText(key, text) : FALSE;
    });
}

BOOL MLISetAttribute(CLanguageInstance* instance, const WCHAR* key, const WCHAR* attribute, const WCHAR* value)
{
    return ExportGuard<BOOL>(FALSE, [&]() -> BOOL {
        instance = Live<CLanguageInstance>().Find(instance);
        return instance ? instance->SetAttribute(key, attribute, value) : FALSE;
    });
}

// The result does not tell whether the file was taken: the tests get 0 for accepted and refused
// paths alike. Compare MLIGetLanguageCount before and after; it grows by one for an accepted file.
int MLIAddLanguageRes(CLanguageInstance* instance, const WCHAR* name, const WCHAR* relativePath)
{
    return ExportGuard<int>(0, [&]() -> int {
        instance = Live<CLanguageInstance>().Find(instance);
        return instance ? instance->AddLanguageRes(name, relativePath) : 0;
    });
}

// After a failed save the entries stay marked as changed, so calling this again once the cause is
// gone writes them.
BOOL MLISave(CLanguageInstance* instance)
{
    return ExportGuard<BOOL>(FALSE, [&]() -> BOOL {
        instance = Live<CLanguageInstance>().Find(instance);
        return instance ? instance->Save() : FALSE;
    });
}

} // extern "C"
