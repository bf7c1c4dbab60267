// Phrasery: the texts and image names of the program's windows, by key, from
// the language files in the "Languages" folder beside the program.
//
// The ML calls work on the process's one global language; the MLI calls work
// on separately editable language instances. Texts are returned as pointers
// into Phrasery's own storage: they stay valid until the next load, close or
// change of the language they came from. Callers copy what they keep.
#pragma once
#include "WinTypes.h"

#define PHRASERY_API __attribute__((visibility("default")))

class LanguageInstanceState;

// The global language as a class of static members; the same operations as
// the ML exports below.
class PHRASERY_API CLanguage {
public:
    CLanguage& operator=(const CLanguage&);

    static int Init(const WCHAR* pattern);
    static void Close();
    static int GetLanguageCount();
    static const WCHAR* GetLanguageName(int index);
    static BOOL LoadLanguageRes(int index);
    static BOOL LoadLanguageResByName(const WCHAR* name);
    static const WCHAR* GetText(const WCHAR* key);
    static const WCHAR* GetTextEx(const WCHAR* section, const WCHAR* key);
    static const WCHAR* GetImage(const WCHAR* key);
    static const WCHAR* GetAttribute(const WCHAR* key, const WCHAR* attribute);
    static const WCHAR* GetAttributeEx(const WCHAR* section, const WCHAR* key, const WCHAR* attribute);
};

// An editable set of language files: every file found is loaded into a tree of
// its own; texts of the current file can be read and changed and the changed
// files written back.
class PHRASERY_API CLanguageInstance {
public:
    CLanguageInstance();
    CLanguageInstance(const CLanguageInstance& other);
    CLanguageInstance& operator=(const CLanguageInstance& other);
    virtual ~CLanguageInstance();

    int Init(const WCHAR* pattern);
    void Close();
    int GetLanguageCount() const;
    const WCHAR* GetLanguageName(int index) const;
    BOOL LoadLanguageRes(int index);
    BOOL LoadLanguageResByName(const WCHAR* name);
    const WCHAR* GetText(const WCHAR* key) const;
    const WCHAR* GetTextEx(const WCHAR* section, const WCHAR* key) const;
    const WCHAR* GetImage(const WCHAR* key) const;
    const WCHAR* GetAttribute(const WCHAR* key, const WCHAR* attribute) const;
    const WCHAR* GetAttributeEx(const WCHAR* section, const WCHAR* key, const WCHAR* attribute) const;
    const WCHAR* GetTextByIndex(int index, const WCHAR** key) const;
    BOOL SetText(const WCHAR* key, const WCHAR* text);
    BOOL SetAttribute(const WCHAR* key, const WCHAR* attribute, const WCHAR* value);
    int AddLanguageRes(const WCHAR* name, const WCHAR* relativePath);
    BOOL Save();

private:
    LanguageInstanceState* state_ = nullptr;
};

extern "C" {

// Global language. MLInit searches the program's folder with the pattern
// ("Languages/*.dat" when null; a backslash counts as a folder separator) and
// makes the first file found, in name order, the current language.
PHRASERY_API int MLInit(const WCHAR* pattern);
PHRASERY_API void MLClose();
PHRASERY_API int MLGetLanguageCount();
PHRASERY_API const WCHAR* MLGetLanguageName(int index);
PHRASERY_API BOOL MLLoadLanguageRes(int index);
PHRASERY_API BOOL MLLoadLanguageResByName(const WCHAR* name);
// The text of Text/key; an empty text, never null, when missing.
PHRASERY_API const WCHAR* MLGetText(const WCHAR* key);
// The text of Text/section/key; null when the section or the key is missing.
PHRASERY_API const WCHAR* MLGetTextEx(const WCHAR* section, const WCHAR* key);
// The text of Image/key; an empty text when missing.
PHRASERY_API const WCHAR* MLGetImage(const WCHAR* key);
// An attribute of Text/key; an empty text when the key or attribute is missing.
PHRASERY_API const WCHAR* MLGetAttribute(const WCHAR* key, const WCHAR* attribute);
// An attribute of Text/section/key; null when the section or key is missing,
// an empty text when only the attribute is.
PHRASERY_API const WCHAR* MLGetAttributeEx(const WCHAR* section, const WCHAR* key, const WCHAR* attribute);

// Language instances. MLIInit makes an instance and returns it as the handle;
// MLIClose frees the instance with all its state, after which the handle is
// gone. MLIAddLanguageRes takes only a file inside the folder that MLIInit
// searched; MLISave replaces each changed file whole (a failed save leaves the
// old file as it was).
PHRASERY_API CLanguageInstance* MLIInit(const WCHAR* pattern);
PHRASERY_API void MLIClose(CLanguageInstance* instance);
PHRASERY_API int MLIGetLanguageCount(CLanguageInstance* instance);
PHRASERY_API const WCHAR* MLIGetLanguageName(CLanguageInstance* instance, int index);
PHRASERY_API BOOL MLILoadLanguageRes(CLanguageInstance* instance, int index);
PHRASERY_API BOOL MLILoadLanguageResByName(CLanguageInstance* instance, const WCHAR* name);
PHRASERY_API const WCHAR* MLIGetText(CLanguageInstance* instance, const WCHAR* key);
PHRASERY_API const WCHAR* MLIGetTextEx(CLanguageInstance* instance, const WCHAR* section, const WCHAR* key);
PHRASERY_API const WCHAR* MLIGetImage(CLanguageInstance* instance, const WCHAR* key);
PHRASERY_API const WCHAR* MLIGetAttribute(CLanguageInstance* instance, const WCHAR* key, const WCHAR* attribute);
PHRASERY_API const WCHAR* MLIGetAttributeEx(CLanguageInstance* instance, const WCHAR* section, const WCHAR* key,
                                            const WCHAR* attribute);
PHRASERY_API const WCHAR* MLIGetTextByIndex(CLanguageInstance* instance, int index, const WCHAR** key);
PHRASERY_API BOOL MLISetText(CLanguageInstance* instance, const WCHAR* key, const WCHAR* text);
PHRASERY_API BOOL MLISetAttribute(CLanguageInstance* instance, const WCHAR* key, const WCHAR* attribute,
                                  const WCHAR* value);
PHRASERY_API int MLIAddLanguageRes(CLanguageInstance* instance, const WCHAR* name, const WCHAR* relativePath);
PHRASERY_API BOOL MLISave(CLanguageInstance* instance);

} // extern "C"
