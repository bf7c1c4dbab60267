/*
 * Turns an XML form file into live components: the document's first element under "xform" is
 * matched to an existing root component, and nested elements become new components, property
 * values, event bindings or collection items. LoadFormLayout picks the source, LoadXMLForm goes
 * through the class levels, and a TXMLReader for each file calls the root's ReadState, which comes
 * back through ReadProperties and ReadChildren. Those two find their element in elements_, so a
 * component has to be entered there before it is read. References between components are collected
 * as fixups while reading and set once the root's children exist; those to forms not read yet wait
 * in a process-wide list that is gone through after each later read.
 */
#include "XMLReader.h"

#include "Controls.h"
#include "FontProperties.h"
#include "RKThread.h"
#include "Forms.h"
#include "SkinColors.h"
#include "XmlDocument.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QPointer>

#include <algorithm>
#include <mutex>

namespace formkit {

namespace {

QString Q(const std::u16string& s)
{
    return QString::fromStdU16String(s);
}

std::u16string U(const QString& s)
{
    return s.toStdU16String();
}

QString Attr(IXMLNode* node, const char16_t* name)
{
    return Q(node->GetAttribute(name));
}

bool IsElement(IXMLNode* node)
{
    return node && node->GetNodeType() == ELEMENT_NODE;
}

// Text, comments and other non-element nodes are left out. The list holds a counted pointer to
// each element, so callers may recurse while walking it.
std::vector<IntfPtr<IXMLNode>> ChildElements(IXMLNode* node)
{
    std::vector<IntfPtr<IXMLNode>> out;
    for (IntfPtr<IXMLNode> c = node->GetFirstChild(); c; c = c->GetNextSibling())
        if (IsElement(c.get()))
            out.push_back(c);
    return out;
}

// The first match in document order wins; later elements of the same name are not looked at.
IntfPtr<IXMLNode> ChildElement(IXMLNode* node, const QString& name)
{
    for (auto& c : ChildElements(node))
        if (Q(c->GetNodeName()).compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

// ---- nested objects ----------------------------------------------------------

std::mutex g_nestedMutex;
// Providers by upper-case property name. Callers hold g_nestedMutex while they touch the map. It
// is allocated once and not deleted, so it stays usable while other statics are being destroyed.
std::map<QString, std::vector<NestedObjectProvider>>& NestedProviders()
{
    static auto* map = [] {
        auto* m = new std::map<QString, std::vector<NestedObjectProvider>>;
        (*m)["FONT"].push_back([](QObject* owner) -> QObject* {
            auto* control = qobject_cast<vcl::TControl*>(owner);
            if (!control)
                return nullptr;
            // Reuses the wrapper made for this control earlier, so that "Font.Style" and
            // "Font.Size" reach the same object. The search covers direct children, which is why a
            // new wrapper is given the control as its second argument.
            auto* props = control->findChild<TFontProperties*>(QString(), Qt::FindDirectChildrenOnly);
            return props ? props : new TFontProperties(control->Font(), control);
        });
        return m;
    }();
    return *map;
}

// A published property: one our classes declare (Qt's own, such as
// QWidget's "font", are not published), found ignoring case.
int FindProperty(const QMetaObject* meta, const QString& name)
{
    const QByteArray n = name.toLatin1();
    // Runs from the last index down because a class's own properties come after the inherited
    // ones: a property redeclared in a derived class is found before the one it hides.
    for (int i = meta->propertyCount() - 1; i >= 0; --i) {
        const QMetaProperty p = meta->property(i);
        // Tells Qt's properties by the first letter of the declaring class, so a class of our own
        // whose name began with "Q" would have its properties hidden from form files.
        if (p.enclosingMetaObject()->className()[0] == 'Q')
            continue;
        if (qstricmp(p.name(), n.constData()) == 0)
            return i;
    }
    return -1;
}

bool IsObjectType(const QMetaProperty& p)
{
    return p.metaType().flags().testFlag(QMetaType::PointerToQObject);
}

// The object a property holds; throws when the property is missing or holds no object.
QObject* ObjectProperty(QObject* object, const QString& name)
{
    // A declared property takes precedence over a registered provider. Once a property of that
    // name exists, the providers are not asked, even when it is no object or holds null.
    const int index = FindProperty(object->metaObject(), name);
    if (index >= 0) {
        const QMetaProperty p = object->metaObject()->property(index);
        if (!IsObjectType(p))
            throw EReadError("Invalid property path");
        QObject* held = p.read(object).value<QObject*>();
        if (!held)
            throw EReadError("Invalid property path");
        return held;
    }
    // The providers are copied so that they run without the lock. The mutex is not recursive, and
    // a provider that called RegisterNestedObject would otherwise deadlock.
    std::vector<NestedObjectProvider> providers;
    {
        std::lock_guard lock(g_nestedMutex);
        auto it = NestedProviders().find(name.toUpper());
        if (it != NestedProviders().end())
            providers = it->second;
    }
    // Asked in the order of registration, and the first non-null answer wins; a provider for
    // another kind of owner answers null and passes the turn on.
    for (auto& provider : providers)
        if (QObject* held = provider(object))
            return held;
    throw EReadError(QString("Property %1 does not exist").arg(name).toStdString());
}

// ---- values ------------------------------------------------------------------

[[noreturn]] void InvalidValue()
{
    throw EReadError("Invalid property value");
}

// Accepts decimal and two hexadecimal forms: "$1F" and "0x1F" both give 31. Text that is no number
// is tried as a colour name, so that an integer property can hold a colour.
qlonglong ReadInteger(const QString& text)
{
    const QString t = text.trimmed();
    bool ok = false;
    qlonglong v = 0;
    if (t.startsWith('$'))
        v = t.mid(1).toLongLong(&ok, 16);
    else if (t.size() >= 3 && (t.startsWith("0x") || t.startsWith("0X")))
        v = t.mid(2).toLongLong(&ok, 16);
    else
        v = QLocale::c().toLongLong(t, &ok);
    if (ok)
        return v;
    TColor color = 0;
    if (IdentToColor(U(t), color))
        return color;
    throw EReadError(QString("'%1' is not a valid integer value").arg(text).toStdString());
}

// Reads one key for a plain enumeration and a set of keys for a flag type. For "[fsBold,
// fsItalic]" the brackets go, the rest splits at the comma, and the keys' bits are joined with OR.
// "[]" gives 0. Unlike property names, keys must match in case, and one unknown key rejects the
// whole value.
int ReadEnum(const QMetaEnum& e, const QString& text)
{
    if (!e.isFlag()) {
        bool ok = false;
        const int v = e.keyToValue(text.trimmed().toLatin1().constData(), &ok);
        if (!ok)
            InvalidValue();
        return v;
    }
    QString t = text.trimmed();
    if (t.startsWith('['))
        t.remove(0, 1);
    if (t.endsWith(']'))
        t.chop(1);
    int v = 0;
    for (const QString& part : t.split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int bit = e.keyToValue(part.trimmed().toLatin1().constData(), &ok);
        if (!ok)
            InvalidValue();
        v |= bit;
    }
    return v;
}

QVariant ConvertValue(const QMetaProperty& p, const QString& text)
{
    // Flag types count as enumerations here too. This comes first because their type ids are not
    // among the cases below.
    if (p.isEnumType())
        return ReadEnum(p.enumerator(), text);
    switch (p.typeId()) {
    case QMetaType::QString: return text;
    case QMetaType::Bool: {
        if (text.trimmed().compare("True", Qt::CaseInsensitive) == 0)
            return true;
        if (text.trimmed().compare("False", Qt::CaseInsensitive) == 0)
            return false;
        InvalidValue();
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: {
        QVariant v(ReadInteger(text));
        // Narrows the 64-bit value to the property's own type, so that the write gets exactly the
        // type the property declares.
        v.convert(p.metaType());
        return v;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        bool ok = false;
        const double d = QLocale::c().toDouble(text.trimmed(), &ok);
        if (!ok)
            throw EReadError(QString("'%1' is not a valid floating point value").arg(text).toStdString());
        QVariant v(d);
        v.convert(p.metaType());
        return v;
    }
    // Takes the first character and ignores the rest; empty text gives the null character.
    case QMetaType::QChar: return text.isEmpty() ? QChar(0) : text.at(0);
    // A list of strings (a combo box's Items), one a line.
    case QMetaType::QStringList: return text.isEmpty() ? QStringList() : QString(text).remove('\r').split('\n');
    // Types not listed are passed on as text. QMetaProperty::write then tries Qt's own conversion,
    // and its failure becomes "Invalid property value" in ReadPropValue.
    default: return text;
    }
}

// The name used in error messages. Nested objects and collection items are read with an empty
// owner name and so appear under their class name.
QString ObjectName(QObject* object, const QString& ownerName)
{
    if (!ownerName.isEmpty())
        return ownerName;
    return object->metaObject()->className();
}

} // namespace

int PublishedPropertyIndex(const QMetaObject* meta, const QString& name)
{
    return FindProperty(meta, name);
}

// The quiet counterpart of the path walk in ReadProperty: a bad step gives null instead of an
// error. An empty path, or one with an empty step such as "Header..Font", also gives null.
QObject* ObjectAtPath(QObject* object, const QString& path)
{
    try {
        for (const QString& step : path.split('.')) {
            if (!object || step.isEmpty())
                return nullptr;
            object = ObjectProperty(object, step);
        }
        return object;
    } catch (const EReadError&) {
        return nullptr;
    }
}

// The key is put in upper case to match the lookup in ObjectProperty. A further provider for the
// same name is added behind the earlier ones and does not replace them.
void RegisterNestedObject(const QString& propertyName, NestedObjectProvider provider)
{
    std::lock_guard lock(g_nestedMutex);
    NestedProviders()[propertyName.toUpper()].push_back(std::move(provider));
}

// "0A FF 1" gives the two bytes 0A and FF: the spaces are dropped first, and the single digit left
// at the end is ignored.
QByteArray XmlHexToBytes(const QString& text)
{
    QByteArray out;
    QString digits;
    for (QChar c : text)
        if (!c.isSpace())
            digits += c;
    for (int i = 0; i + 1 < digits.size(); i += 2) {
        bool ok = false;
        const int v = digits.mid(i, 2).toInt(&ok, 16);
        // Both characters are checked on their own because toInt also accepts a sign, and "+5"
        // would otherwise pass as a byte.
        if (!ok || !isxdigit(digits[i].toLatin1()) || !isxdigit(digits[i + 1].toLatin1()))
            break;
        out.append(char(v));
    }
    return out;
}

// ---- references to components of other forms -------------------------------------

// A reference naming a component of another form ("Form.Component") that
// could not be set yet: that form did not exist or was still being read.
struct PendingReference {
    // Goes null when the object is destroyed while the reference is waiting, and the entry is then
    // dropped.
    QPointer<QObject> object;
    QByteArray property;
    QString form;
    QString component;
};

std::mutex g_pendingMutex;
// Callers hold g_pendingMutex. Like the provider map, the list is created on first use and not
// deleted.
std::vector<PendingReference>& PendingReferences()
{
    static auto* list = new std::vector<PendingReference>;
    return *list;
}

// The form of that name that has been read, or none.
vcl::TComponent* ReadForm(const QString& name)
{
    // A form still loading is passed over, since the component looked for may not have been
    // created yet.
    for (vcl::TCustomForm* f : vcl::FormActivation::Forms())
        if (!f->Loading() && f->Name().compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

// Sets the references whose form has been read since; the others wait.
void ResolvePendingReferences()
{
    std::lock_guard lock(g_pendingMutex);
    auto& list = PendingReferences();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const PendingReference& r) {
                                  // Returning true removes the entry. That happens when the object
                                  // is gone or the reference has been set; as long as the form or
                                  // its component cannot be found, the entry stays for the next
                                  // read.
                                  if (!r.object)
                                      return true;
                                  vcl::TComponent* form = ReadForm(r.form);
                                  vcl::TComponent* found = form ? form->FindComponent(r.component) : nullptr;
                                  if (!found)
                                      return false;
                                  r.object->setProperty(r.property.constData(), QVariant::fromValue(found->Object()));
                                  return true;
                              }),
               list.end());
}

// ---- the filer of custom properties ---------------------------------------------

class TXMLReader::Filer : public TXmlFiler {
public:
    // Borrows the element and takes no reference of its own. ReadObject creates the filer on the
    // stack for a single DefineProperties call, so callbacks must not keep it.
    explicit Filer(IXMLNode* element) : element_(element) {}

    void DefineProperty(const QString& name, const std::function<void(const XmlCustomValue&)>& read,
                        bool isStrings) override
    {
        if (!read)
            return;
        IntfPtr<IXMLNode> e = ChildElement(element_, name);
        if (!e)
            return;
        XmlCustomValue value;
        value.text = Q(e->GetText());
        // For a string list the "ValueType" attribute is not looked at. Lines split at "\n" and
        // lose a trailing "\r", so files with either kind of line end give the same items.
        if (isStrings) {
            value.kind = "List";
            value.items = value.text.split('\n');
            for (QString& line : value.items)
                if (line.endsWith('\r'))
                    line.chop(1);
            read(value);
            return;
        }
        value.kind = Attr(e.get(), u"ValueType");
        // Without a kind, or with "Null", the callback does not run and the object keeps what it
        // had.
        if (value.kind.isEmpty() || value.kind.compare("Null", Qt::CaseInsensitive) == 0)
            return;
        if (value.kind.compare("List", Qt::CaseInsensitive) == 0) {
            // A list comes in two forms: one item a line in a text element, or one item for each
            // child element.
            if (e->IsTextElement())
                value.items = value.text.split('\n');
            else
                for (auto& c : ChildElements(e.get()))
                    value.items << Q(c->GetText());
        } else if (value.kind.compare("Set", Qt::CaseInsensitive) == 0) {
            // "[a, b]" gives the items "a" and "b". They stay text here; giving them a meaning is
            // up to the callback.
            QString t = value.text.trimmed();
            t.remove('[').remove(']');
            for (const QString& part : t.split(',', Qt::SkipEmptyParts))
                value.items << part.trimmed();
        } else if (value.kind.compare("Binary", Qt::CaseInsensitive) == 0) {
            value.bytes = XmlHexToBytes(value.text);
        }
        read(value);
    }

    void DefineBinaryProperty(const QString& name, const std::function<void(const QByteArray&)>& read) override
    {
        if (!read)
            return;
        if (IntfPtr<IXMLNode> e = ChildElement(element_, name))
            read(XmlHexToBytes(Q(e->GetText())));
    }

private:
    IXMLNode* element_;
};

// ---- the reader ------------------------------------------------------------------

TXMLReader::TXMLReader() = default;

TXMLReader::~TXMLReader()
{
    // Node references are released before the document they belong to. Left to the member
    // destructors, they would go after the delete, since those run when this body has finished.
    rootElement_ = nullptr;
    elements_.clear();
    delete doc_;
}

bool TXMLReader::LoadFromFile(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return false;
    // A ":/" path names a Qt resource, which Qt's file classes can open but ordinary file
    // functions cannot, so the bytes are read here and parsed from memory.
    if (path.startsWith(":/")) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        return LoadFromData(f.readAll());
    }
    return OpenDocument(XMLDocumentFromFile(U(path)));
}

bool TXMLReader::LoadFromData(const QByteArray& data)
{
    return OpenDocument(XMLDocumentFromString(std::string_view(data.constData(), size_t(data.size()))));
}

// Takes ownership of doc, which may be null when parsing failed. The old root element is released
// before the old document is deleted.
bool TXMLReader::OpenDocument(TXMLDocument* doc)
{
    rootElement_ = nullptr;
    delete doc_;
    doc_ = doc;
    if (!doc_)
        return false;
    IntfPtr<IXMLElement> top = doc_->GetDocumentElement();
    if (!top || Q(top->GetNodeName()).compare("xform", Qt::CaseInsensitive) != 0) {
        delete doc_;
        doc_ = nullptr;
        return false;
    }
    // The first child element becomes the root, and further ones are ignored. An "xform" without
    // children still opens successfully; ReadRootComponent is then the one to answer null.
    auto children = ChildElements(top.get());
    if (!children.empty())
        rootElement_ = children.front();
    return true;
}

vcl::TComponent* TXMLReader::ReadRootComponent(vcl::TComponent* root)
{
    if (!rootElement_ || !root)
        return nullptr;
    root_ = root;
    fixups_.clear();
    // Has to be entered before ReadState, because ReadProperties and ReadChildren do nothing for a
    // component that is not in the map. The element's tag is not compared with the root's class.
    elements_[root] = rootElement_;
    const QString name = Attr(rootElement_.get(), u"Name");
    // The name is set before the properties are read, so that error messages and references to the
    // form can use it. A form being designed keeps the name it has.
    if (!root->Designing() && !name.isEmpty()) {
        root->SetName(XmlFormUniqueName(name, root));
        // Keeps the name as written in the file, for XmlFormSkinName; the component's own name may
        // have received a suffix.
        root->Object()->setProperty("_xmlFormName", name);
    }
    root->ReadState(*this);
    elements_.clear();
    // This form may be the one that references read earlier were waiting for.
    ResolvePendingReferences();
    return root;
}

void TXMLReader::ReadProperties(vcl::TComponent* component)
{
    auto it = elements_.find(component);
    if (it != elements_.end())
        ReadObject(component->Object(), component->Name(), it->second.get());
}

void TXMLReader::ReadChildren(vcl::TComponent* component)
{
    auto it = elements_.find(component);
    if (it == elements_.end())
        return;
    IntfPtr<IXMLNode> element = it->second;
    vcl::TComponent* parent = component;
    // A child component is an element with a Name and no ClassName. One with a ClassName is an
    // object property, such as a Font whose Name is a typeface, and ReadObject has dealt with it.
    for (auto& c : ChildElements(element.get()))
        if (!Attr(c.get(), u"Name").isEmpty() && Attr(c.get(), u"ClassName").isEmpty())
            ReadComponent(root_, parent, c.get());
    // Nested components come through here as well, so fixups wait for the root: by then a
    // reference can find a component that stands later in the file.
    if (component == root_)
        ResolveFixups();
}

// The owner passed is the root at any depth, while parent follows the nesting of the elements.
// This lets root_->FindComponent look for deeply nested components directly.
void TXMLReader::ReadComponent(vcl::TComponent* owner, vcl::TComponent* parent, IXMLNode* element)
{
    const QString className = Q(element->GetNodeName());
    vcl::TComponent* child = nullptr;
    try {
        child = vcl::CreateComponent(className, owner);
        if (!child)
            throw EClassNotFound(QString("Class %1 not found").arg(className).toStdString());
    } catch (...) {
        // The application shows the error; the reading stops all the same.
        TRKThread::HandleThreadException();
        throw;
    }
    try {
        auto* control = dynamic_cast<vcl::TControl*>(child);
        // Visual nesting applies when both sides are controls of the right kind; a non-visual
        // component is just owned by the root.
        if (auto* winParent = dynamic_cast<vcl::TWinControl*>(parent); control && winParent)
            control->SetParent(winParent);
        child->SetName(Attr(element, u"Name"));
        elements_[child] = element;
        ReadProperties(child);
        ReadChildren(child);
        elements_.erase(child);
    } catch (...) {
        elements_.erase(child);
        // Fixups already noted for this child still point to it, but they are not followed: the
        // exception leaves the root's ReadChildren before ResolveFixups, and the next
        // ReadRootComponent clears them.
        delete child;
        throw;
    }
}

// Applies attributes first, then child elements, then custom properties, so a value given both
// ways ends up as the element says. Child components match neither test below and are left to
// ReadChildren.
void TXMLReader::ReadObject(QObject* object, const QString& ownerName, IXMLNode* element)
{
    const bool isComponent = dynamic_cast<vcl::TComponent*>(object) != nullptr;
    IntfPtr<IXMLNamedNodeMap> attrs = element->GetAttributes();
    for (int i = 0; attrs && i < attrs->GetLength(); ++i) {
        IntfPtr<IXMLNode> a = attrs->GetItem(i);
        const QString name = Q(a->GetNodeName());
        if (name.compare("ClassName", Qt::CaseInsensitive) == 0)
            continue;
        // A component's name was set by the caller. For other objects Name is an ordinary
        // property, for instance a font's typeface.
        if (isComponent && name.compare("Name", Qt::CaseInsensitive) == 0)
            continue;
        ReadProperty(object, ownerName, name, Q(a->GetNodeValue()), QString());
    }
    for (auto& c : ChildElements(element)) {
        if (!Attr(c.get(), u"ClassName").isEmpty())
            ReadObjectProperty(object, ownerName, c.get());
        else if (c->IsTextElement() && !Attr(c.get(), u"ValueType").isEmpty())
            ReadProperty(object, ownerName, Q(c->GetNodeName()), Q(c->GetText()), Attr(c.get(), u"ValueType"));
    }
    // Custom properties read their own elements, once per object.
    if (auto* custom = dynamic_cast<IXmlCustomProperties*>(object)) {
        Filer filer(element);
        custom->DefineProperties(filer);
    }
}

void TXMLReader::ReadProperty(QObject* object, const QString& ownerName, const QString& name,
                                  const QString& text, const QString& kind)
{
    try {
        // For "Font.Style" the loop moves from the object to its Font, and Style is then set on
        // that. A missing object on the way is an error, whereas an unknown last part is ignored
        // by ReadPropValue.
        const QStringList parts = name.split('.');
        QObject* target = object;
        for (int i = 0; i + 1 < parts.size(); ++i)
            target = ObjectProperty(target, parts[i]);
        ReadPropValue(target, parts.last(), text, kind);
    } catch (const EReadError& e) {
        throw EReadError(QString("Error reading %1.%2: %3")
                             .arg(ObjectName(object, ownerName), name, QString::fromStdString(e.what()))
                             .toStdString());
    }
}

void TXMLReader::ReadPropValue(QObject* object, const QString& name, const QString& text, const QString& kind)
{
    const int index = FindProperty(object->metaObject(), name);
    if (index < 0) {
        const QByteArray event = name.toLatin1();
        if (!vcl::IsEventPublished(object, event.constData()))
            return;  // not a property of this class: ignored
        if (text.isEmpty())
            return;
        // The handler is looked up on the root, whichever component the event belongs to.
        if (!root_ || !vcl::BindEvent(object, event.constData(), root_->Object(), text.toLatin1().constData()))
            InvalidValue();
        return;
    }
    const QMetaProperty p = object->metaObject()->property(index);
    if (IsObjectType(p)) {
        if (kind.compare("Collection", Qt::CaseInsensitive) == 0) {
            // A text element stands for a collection without items.
            auto* collection = qobject_cast<vcl::TCollection*>(p.read(object).value<QObject*>());
            if (!collection)
                InvalidValue();
            ReadCollection(collection, nullptr);
            return;
        }
        if (!p.isWritable())
            throw EReadError("Property is read-only");
        // The text names a component that may not exist yet, so it is noted for ResolveFixups
        // instead of being converted now.
        fixups_.push_back(Fixup{object, p.name(), text.trimmed()});
        return;
    }
    if (!p.isWritable())
        throw EReadError("Property is read-only");
    if (!p.write(object, ConvertValue(p, text)))
        InvalidValue();
}

// Reads into the object the property already holds, without replacing it, so the property need not
// be writable. Each level adds its own prefix to an error, and the final message shows the path
// from the outer object inwards.
void TXMLReader::ReadObjectProperty(QObject* object, const QString& ownerName, IXMLNode* element)
{
    const QString name = Q(element->GetNodeName());
    try {
        QObject* held = ObjectProperty(object, name);
        if (auto* collection = qobject_cast<vcl::TCollection*>(held))
            ReadCollection(collection, element);
        else
            ReadObject(held, QString(), element);
    } catch (const EReadError& e) {
        throw EReadError(QString("Error reading %1.%2: %3")
                             .arg(ObjectName(object, ownerName), name, QString::fromStdString(e.what()))
                             .toStdString());
    }
}

void TXMLReader::ReadCollection(vcl::TCollection* collection, IXMLNode* element)
{
    // Ends the update in its destructor, so that BeginUpdate is matched even when reading an item
    // throws.
    struct Update {
        vcl::TCollection* c;
        explicit Update(vcl::TCollection* c) : c(c) { c->BeginUpdate(); }
        ~Update() { c->EndUpdate(); }
    } update(collection);
    // Items from an earlier read, such as the file of a base class level, are replaced and not
    // added to.
    collection->Clear();
    if (!element)
        return;
    // Every child element is an item, whatever its tag.
    for (auto& c : ChildElements(element))
        ReadObject(collection->Add(), QString(), c.get());
}

// "Panel1" is looked for in the root, or means the root itself if that is its name.
// "MainForm.Edit1" splits at the first dot, index 8, into the form "MainForm" and the component
// "Edit1". A form that has not been read yet sends the reference to the pending list.
void TXMLReader::ResolveFixups()
{
    for (const Fixup& f : fixups_) {
        const int dot = f.name.indexOf(u'.');
        const QString formName = dot < 0 ? QString() : f.name.left(dot);
        vcl::TComponent* found = nullptr;
        if (dot < 0) {
            found = f.name.isEmpty() ? nullptr : root_->FindComponent(f.name);
            if (!found && f.name.compare(root_->Name(), Qt::CaseInsensitive) == 0)
                found = root_;
        } else if (formName.compare(root_->Name(), Qt::CaseInsensitive) == 0) {
            found = root_->FindComponent(f.name.mid(dot + 1));
        } else if (vcl::TComponent* form = ReadForm(formName)) {
            found = form->FindComponent(f.name.mid(dot + 1));
        } else {
            // The other form comes later: set when it has been read.
            std::lock_guard lock(g_pendingMutex);
            PendingReferences().push_back({f.object, f.property, formName, f.name.mid(dot + 1)});
            continue;
        }
        // An empty name sets the property to null on purpose. A name that was not found leaves the
        // property as it is, without an error.
        if (found || f.name.isEmpty())
            f.object->setProperty(f.property.constData(),
                                  QVariant::fromValue(found ? found->Object() : static_cast<QObject*>(nullptr)));
    }
    fixups_.clear();
}

// ---- forms -------------------------------------------------------------------------

QString FormFilePath(FormSource source, const QString& className)
{
    const QString file = className + ".xfm";
    switch (source) {
    case FormSource::ProgramFolder: return QCoreApplication::applicationDirPath() + "/" + file;
    case FormSource::XFormsFolder: return QCoreApplication::applicationDirPath() + "/xforms/" + file;
    case FormSource::BuiltIn: return ":/xforms/" + file;
    }
    return {};
}

namespace {

QString PlainClassName(const char* name)
{
    // "formkit::TMainForm" becomes "TMainForm", since file names and level comparisons use the
    // class name without its namespace.
    const QString n = QString::fromLatin1(name);
    const int colon = n.lastIndexOf(':');
    return colon < 0 ? n : n.mid(colon + 1);
}

// The class levels of form below baseClass, topmost first.
QStringList ClassLevels(vcl::TComponent* form, const char* baseClass)
{
    // For TMainForm derived from TBaseForm, with the base class given as TBaseForm's parent, the
    // result is TBaseForm, TMainForm. The base class itself is left out; when it is null, the walk
    // ends at TComponent, QObject or QWidget.
    QStringList levels;
    for (const QMetaObject* m = form->Object()->metaObject(); m; m = m->superClass()) {
        const QString name = PlainClassName(m->className());
        if ((baseClass && name == PlainClassName(baseClass)) || name == "TComponent" || name == "QObject" ||
            name == "QWidget")
            break;
        levels.prepend(name);
    }
    return levels;
}

} // namespace

// False means that there was no usable file or no root element. Errors in the content itself come
// out as exceptions.
bool ReadXMLFormFile(const QString& path, vcl::TComponent* component)
{
    TXMLReader reader;
    if (!reader.LoadFromFile(path))
        return false;
    return reader.ReadRootComponent(component) != nullptr;
}

bool LoadXMLForm(vcl::TComponent* form, const char* baseClass, FormSource source, QString* fileName)
{
    if (!form)
        return false;
    std::lock_guard nameSpace(vcl::GlobalNameSpace());
    bool any = false;
    // The read stands to the left of "||" so that it runs for each level; the other way round, the
    // first file found would stop the rest. Base levels go first, so a derived class's file can
    // override their values.
    for (const QString& level : ClassLevels(form, baseClass))
        any = ReadXMLFormFile(FormFilePath(source, level), form) || any;
    // The path is built from the form's own class even when just a base level had a file, so the
    // file it names need not exist.
    if (any && fileName)
        *fileName = FormFilePath(source, PlainClassName(form->Object()->metaObject()->className()));
    return any;
}

bool LoadFormLayout(vcl::TComponent* form, const char* baseClass, QString* fileName)
{
    // Sources are not mixed: once one holds a file for any class level, the later ones are not
    // tried. An exception while reading also ends the search.
    for (FormSource s : {FormSource::ProgramFolder, FormSource::XFormsFolder, FormSource::BuiltIn})
        if (LoadXMLForm(form, baseClass, s, fileName))
            return true;
    return false;
}

QString XmlFormUniqueName(const QString& name, const vcl::TComponent* form)
{
    // The form itself does not count as a holder of the name, so reading several class levels that
    // give the same name does not add a suffix. With "MainForm" and "MainForm_1" held by others,
    // the result is "MainForm_2".
    auto taken = [form](const QString& candidate) {
        for (vcl::TCustomForm* f : vcl::FormActivation::Forms())
            if (f != form && f->Name().compare(candidate, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    QString result = name;
    for (int i = 1; taken(result); ++i)
        result = QString("%1_%2").arg(name).arg(i);
    return result;
}

QString XmlFormSkinName(const vcl::TComponent* form)
{
    // The cast is there to call Object(); the form is not changed. A null form gives an empty
    // name.
    auto* self = const_cast<vcl::TComponent*>(form);
    return self ? self->Object()->property("_xmlFormName").toString() : QString();
}

} // namespace formkit
