// XML form files (".xfm"): a form's component tree, properties, event
// handlers and nested objects, read through the XML model and set through
// the class library's registry and published properties.
//
// <xform>
//   <TMainForm Name="MainForm" Caption="..." Font.Style="[fsBold]" OnShow="FormShow">
//     <Tag ValueType="Integer">7</Tag>                 a property as a text element
//     <Font ClassName="TFont" Name="DejaVu Sans"/>     an object property
//     <TRKButton Name="btnStart" OnClick="btnStartClick"/>   a child component
//   </TMainForm>
// </xform>
//
// Form files come only from the program's folder, its "xforms" subfolder or
// the built-in form data (":/xforms"), and make only registered classes.
// Numbers are read in the C locale, whatever the user's. Reading runs
// through the component's ReadState with this reader as its data step.
#pragma once
#include "Classes.h"
#include "XmlIntf.h"

class TXMLDocument;

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace formkit {

class EReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class EClassNotFound : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The data of a custom property element: its kind ("ValueType"), its text,
// the items of a "List" or "Set" and the bytes of a "Binary" value.
struct XmlCustomValue {
    QString kind;
    QString text;
    QStringList items;
    QByteArray bytes;
};

class TXmlFiler;

// An object that stores data of its own beside its published properties
// (the lines of a list, the data of a picture). DefineProperties runs once
// per object read.
class IXmlCustomProperties {
public:
    virtual ~IXmlCustomProperties() = default;
    virtual void DefineProperties(TXmlFiler& filer) = 0;
};

// What DefineProperties declares its properties through: each read callback
// runs when the element of its name is present.
class TXmlFiler {
public:
    virtual ~TXmlFiler() = default;
    // A "ValueType" element; a string list (isStrings) takes the element's text.
    virtual void DefineProperty(const QString& name, const std::function<void(const XmlCustomValue&)>& read,
                                bool isStrings = false) = 0;
    // Hexadecimal digit pairs in the element's text.
    virtual void DefineBinaryProperty(const QString& name, const std::function<void(const QByteArray&)>& read) = 0;
};

// Hexadecimal digit pairs to bytes: white space is skipped; decoding stops
// at the first pair that is not two hexadecimal digits.
QByteArray XmlHexToBytes(const QString& text);

// Objects reached by a dotted path (Font.Style) that are not QObject
// properties of their owner: the provider answers the object for an owner
// (null when the owner has none). Font is provided for every control.
using NestedObjectProvider = std::function<QObject*(QObject* owner)>;
void RegisterNestedObject(const QString& propertyName, NestedObjectProvider provider);

// The index of a published property (one our classes declare, not Qt's own
// such as QWidget's "font"), found ignoring case; -1 when there is none.
int PublishedPropertyIndex(const QMetaObject* meta, const QString& name);
// The object a dotted path of object properties names from object ("Font",
// "Header.Font"): QObject properties and the nested objects registered
// above. Null when a step names no object.
QObject* ObjectAtPath(QObject* object, const QString& path);

// Reads one form file into a component.
class TXMLReader : public vcl::TReader {
public:
    TXMLReader();
    ~TXMLReader() override;

    // False when the file is missing or is no form file. A file whose XML
    // breaks off is used as far as it was read.
    bool LoadFromFile(const QString& path);
    bool LoadFromData(const QByteArray& data);
    // Reads into root (the form); null when the file holds no root element.
    vcl::TComponent* ReadRootComponent(vcl::TComponent* root);

    // The data step of ReadState.
    void ReadProperties(vcl::TComponent* component) override;
    void ReadChildren(vcl::TComponent* component) override;

private:
    class Filer;
    struct Fixup {
        QObject* object;
        QByteArray property;
        QString name;
    };
    bool OpenDocument(TXMLDocument* doc);
    void ReadObject(QObject* object, const QString& ownerName, IXMLNode* element);
    void ReadProperty(QObject* object, const QString& ownerName, const QString& name, const QString& text,
                      const QString& kind);
    void ReadPropValue(QObject* object, const QString& name, const QString& text, const QString& kind);
    void ReadObjectProperty(QObject* object, const QString& ownerName, IXMLNode* element);
    // Clears the collection and adds an item for each child element (none without an element).
    void ReadCollection(vcl::TCollection* collection, IXMLNode* element);
    void ReadComponent(vcl::TComponent* owner, vcl::TComponent* parent, IXMLNode* element);
    void ResolveFixups();

    TXMLDocument* doc_ = nullptr;
    IntfPtr<IXMLNode> rootElement_;
    std::map<vcl::TComponent*, IntfPtr<IXMLNode>> elements_;
    vcl::TComponent* root_ = nullptr;
    std::vector<Fixup> fixups_;
};

// Where form files are looked for.
enum class FormSource { ProgramFolder, XFormsFolder, BuiltIn };
// The file of a class in a source: "<program folder>/TMainForm.xfm",
// "<program folder>/xforms/TMainForm.xfm" or ":/xforms/TMainForm.xfm".
QString FormFilePath(FormSource source, const QString& className);

// Reads the form files of every class level of form's class below
// baseClass (topmost first) from one source; true when any was read, and
// fileName (when given) is then the path of the form's own class.
bool LoadXMLForm(vcl::TComponent* form, const char* baseClass, FormSource source, QString* fileName = nullptr);
// The program folder first, then the xforms subfolder, then the built-in data.
bool LoadFormLayout(vcl::TComponent* form, const char* baseClass, QString* fileName = nullptr);
bool ReadXMLFormFile(const QString& path, vcl::TComponent* component);

// The name a form is given: the element's name, or, while another form has
// it, the name followed by "_1", "_2", ...
QString XmlFormUniqueName(const QString& name, const vcl::TComponent* form);
// The name the form file gave a form before it was made unique: the form's
// skin item is found by it, so that a second instance ("MainForm_1") looks
// like the first. Empty for a form that was not read from a file.
QString XmlFormSkinName(const vcl::TComponent* form);

} // namespace formkit
