// The update window's own small language manager. Texts come by key with a
// built-in text; without a current language (the program never gives it
// one) every text is the built-in one and applying a language to a form
// changes nothing.
//
// Language resource (XML): /LanguageResource/Strings/<key> holds the text of
// a key; /LanguageResource/Forms/<form name> (or <form class> with a name
// attribute equal to the form's name) holds property values of a form as
// attributes and, as child elements, its components (by element name, or by
// their "name" attribute once a form was found by its name attribute) and
// property paths, with their own attributes and children. The document
// element's FontName, FontSize and FontCharset give the forms' font.
//
// Applying an element to an object:
// - the form and every form inside it are asked first (LM_APPLYLANGUAGE,
//   wParam the object, lParam the language); one that answers non-zero
//   takes the object over;
// - each attribute but "Name" sets the published property of its name:
//   integers as a number, else a "cl..." colour name, else 0; texts as they
//   stand; 64-bit integers as a number; other kinds are left alone. An
//   error ends the attributes of that element;
// - each child element names a dotted path of object properties of the
//   object, else a component of the form, else one the object owns: a
//   collection takes the element's children item by item, a string list
//   the element's text as its lines, any other object the same rules.
// After a form was applied, it and every control inside it (depth first)
// hear LM_LANGUAGECHANGED (wParam the language's identifier, lParam the
// language); a control that is no form and leaves the answer at 0 then
// also gets CM_SKINCHANGED.
#pragma once
#include "Singleton.h"
#include "XmlIntf.h"

#include <QString>

#include <memory>
#include <string>
#include <vector>

class QObject;

constexpr unsigned LM_LANGUAGECHANGED = 1124; // WM_USER + 100
constexpr unsigned LM_APPLYLANGUAGE = 1125;   // WM_USER + 101

struct TLanguageResource {
    IntfPtr<IXMLDocument> Document;
    uint8_t FontCharset = 1;
    QString FontName;
    int FontSize = 0;
    int Identifier = 0;
    bool ByNameAttribute = false;
    std::u16string CachedPath;
    IntfPtr<IXMLNode> CachedNode;
    // Re-entry counters: a broadcast never starts inside another, and the
    // question who applies an object is never asked inside itself.
    int Broadcasting = 0;
    int Asking = 0;
};

class TLanguageMgr : public TSingleton {
public:
    std::u16string GetText(const std::u16string& key, const std::u16string& builtIn);
    // Applies the current language to a form (its font, its published
    // properties and those of its named components) and tells its controls;
    // false without a current language.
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
    void ApplyNode(TLanguageResource& language, IXMLNode* node, QObject* object, QObject* form, bool descend,
                   int depth);
    void ApplyChild(TLanguageResource& language, IXMLNode* child, QObject* object, QObject* form, int depth);
    void Broadcast(TLanguageResource& language, QObject* form);

    std::vector<std::unique_ptr<TLanguageResource>> languages_;
    TLanguageResource* current_ = nullptr;
};

// The one manager, made on first use and freed at program end.
TLanguageMgr& LanguageMgr();
