// Language files for the tests, written into a temporary folder.
#pragma once
#include "TestSupport.h"
#include "WinText.h"

#include <string>

namespace phrasery_test {

inline std::string S(const char16_t* s) { return s ? win::ToUtf8(s) : std::string("<null>"); }
inline std::u16string U(const std::string& s) { return win::ToUtf16(s); }

// A language file with a Text section of the given keys and an image.
inline std::string LanguageXml(const std::string& name, const std::string& keys)
{
    std::string nameAttribute = name.empty() ? "" : " name=\"" + name + "\"";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LanguageResource version=\"1.0\" company=\"Norvale\"" +
           nameAttribute + ">\n<Text>" + keys + "</Text>\n<Image><Logo>" + name + ".png</Logo></Image>\n" +
           "</LanguageResource>\n";
}

class LanguageFolder {
public:
    void Add(const std::string& file, const std::string& xml) { testsupport::writeFile(dir_ / file, xml); }
    std::filesystem::path Path(const std::string& file) const { return dir_.path() / file; }
    // An absolute search pattern for the folder.
    std::u16string Pattern(const std::string& wildcard = "*.dat") const
    {
        return U((dir_.path() / wildcard).string());
    }

private:
    testsupport::TempDir dir_;
};

} // namespace phrasery_test
