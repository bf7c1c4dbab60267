// The update window's own small language manager. Texts come by key with a
// built-in text; without a current language (the program never gives it
// one) every text is the built-in one and applying a language to a form
// changes nothing.
//
// Language resource (XML): /LanguageResource/Strings/<key> holds the text of
// a key; /LanguageResource/Forms/<form name> (or <form class> with a name
// attribute equal to the form's name) holds property values of a form as
// attributes and of its components as child elements.
#pragma once
#include "Singleton.h"
#include "XmlIntf.h"

#include <QFont>

#include <memory>
#include <string>
#include <vector>

class QObject;

constexpr unsigned LM_LANGUAGECHANGED = 1124; // WM_USER + 100
constexpr unsigned LM_APPLYLANGUAGE = 1125;   // WM_USER + 101

struct TLanguageResource {
    IntfPtr<IXMLDocument> Document;
    QString FontName;
    int FontSize = 0;
    int Identifier = 0;
    bool ByNameAttribute = false;
    std::u16string CachedPath;
    IntfPtr<IXMLNode> CachedNode;
};

class TLanguageMgr : public TSingleton {
public:
    std::u16string GetText(const std::u16string& key, const std::u16string& builtIn);
    // Applies the current language to a form (its published properties and
    // those of its named components); false without a current language.
    bool ApplyToForm(QObject* form);
    // Loads a language resource and makes it current; false when the file
    // is not a language resource.
    bool LoadLanguage(const std::u16string& fileName);
    // Drops every language: texts are the built-in ones again.
    void UnloadLanguages();
    TLanguageResource* Current() const { return current_; }

private:
    friend class TSingleton;
    TLanguageMgr() = default;
    IntfPtr<IXMLNode> FormNode(TLanguageResource& language, QObject* form);
    void ApplyNode(const IntfPtr<IXMLNode>& node, QObject* object, QObject* form, bool descend, int depth);

    std::vector<std::unique_ptr<TLanguageResource>> languages_;
    TLanguageResource* current_ = nullptr;
};

// The one manager, made on first use and freed at program end.
TLanguageMgr& LanguageMgr();
