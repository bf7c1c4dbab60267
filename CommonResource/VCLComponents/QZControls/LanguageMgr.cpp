/*
 * Loads XML language resources, answers text lookups from the current one and writes its values
 * into a form's objects through Qt's property system. LoadLanguage must have succeeded before
 * ApplyToForm or GetText finds anything; the newest language is the current one. ApplyToForm sets
 * the font, finds the form's element, then lets ApplyNode and ApplyChild call each other down the
 * XML tree, and broadcasts last, when the values are in place. The language object carries the
 * state these steps share: the cached form element, the lookup mode and the re-entry counters.
 */
#include "LanguageMgr.h"

#include "Classes.h"
#include "Controls.h"
#include "Forms.h"
#include "SkinColors.h"
#include "XMLReader.h"
#include "XmlDocument.h"

#include <QMetaProperty>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <stdexcept>

namespace {

QString ToQ(const std::u16string& s) { return QString::fromStdU16String(s); }

// A language file nests as deep as it likes; the application stops here.
constexpr int kMaxDepth = 32;

struct ManagerHolder {
    TLanguageMgr* manager = nullptr;
    ~ManagerHolder()
    {
        if (manager)
            manager->Free();
    }
};

// Holds a counter raised for the length of a scope, so that an early return or an exception lowers
// it again.
struct Counter {
    int& count;
    explicit Counter(int& c) : count(c) { ++count; }
    ~Counter() { --count; }
};

// Text and comment nodes are left out, so a position in the result counts elements only; the
// pairing with collection items relies on that.
std::vector<IntfPtr<IXMLNode>> ChildElements(IXMLNode* node)
{
    std::vector<IntfPtr<IXMLNode>> out;
    for (IntfPtr<IXMLNode> c = node->GetFirstChild(); c; c = c->GetNextSibling())
        if (c->GetNodeType() == ELEMENT_NODE)
            out.push_back(c);
    return out;
}

QString PlainClassName(const QObject* object)
{
    // Drops any namespace: "vcl::TPanel" gives "TPanel". Without a colon lastIndexOf is -1, and
    // mid(0) keeps the whole name.
    const QString name = QString::fromLatin1(object->metaObject()->className());
    return name.mid(name.lastIndexOf(':') + 1);
}

vcl::TComponent* AsComponent(QObject* object) { return dynamic_cast<vcl::TComponent*>(object); }

// A component the owner holds by that name (letter case aside).
QObject* OwnedComponent(QObject* owner, const QString& name)
{
    vcl::TComponent* component = AsComponent(owner);
    vcl::TComponent* found = component ? component->FindComponent(name) : nullptr;
    return found ? found->Object() : nullptr;
}

// The form and, depth first, every control inside it.
void EachControl(vcl::TControl* control, const std::function<void(vcl::TControl*)>& visit)
{
    visit(control);
    if (auto* container = dynamic_cast<vcl::TWinControl*>(control))
        for (int i = 0; i < container->ControlCount(); ++i)
            EachControl(container->Controls(i), visit);
}

// "$FF" and "0xFF" both give 255, "-5" is read as decimal. Empty or malformed text leaves ok
// false.
qlonglong NumberOf(const QString& text, bool& ok)
{
    const QString t = text.trimmed();
    if (t.startsWith('$'))
        return t.mid(1).toLongLong(&ok, 16);
    if (t.startsWith("0x", Qt::CaseInsensitive))
        return t.mid(2).toLongLong(&ok, 16);
    return t.toLongLong(&ok, 10);
}

// An integer property's value: a number, else a colour name, else 0.
int IntegerValue(const QString& text)
{
    bool ok = false;
    const qlonglong number = NumberOf(text, ok);
    // The range spans signed and unsigned 32-bit values, so "$FFFFFFFF" (4294967295) is taken and
    // wraps to -1. A number beyond it, such as 4294967296, falls through and ends as 0.
    if (ok && number >= INT32_MIN && number <= UINT32_MAX)
        return int(number);
    if (!text.trimmed().startsWith("cl", Qt::CaseInsensitive))
        return 0;
    TColor color = 0;
    // The exception ends in SetFromText's catch, which turns it into false.
    if (!IdentToColor(text.trimmed().toStdU16String(), color))
        throw std::invalid_argument("not a colour name");
    return int(color);
}

// Sets one published property from an attribute's text; false when that
// failed (which ends the element's attributes).
bool SetFromText(QObject* object, const QString& name, const QString& text)
{
    // An unknown name counts as success, so one attribute the object lacks does not stop those
    // after it.
    const int index = formkit::PublishedPropertyIndex(object->metaObject(), name);
    if (index < 0)
        return true;
    const QMetaProperty property = object->metaObject()->property(index);
    if (property.isEnumType())
        return true;
    QVariant value;
    try {
        switch (property.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
            value = IntegerValue(text);
            break;
        case QMetaType::LongLong:
        case QMetaType::ULongLong: {
            bool ok = false;
            // Stricter than the 32-bit kinds: "abc" fails here, while IntegerValue makes it 0.
            value = NumberOf(text, ok);
            if (!ok)
                return false;
            break;
        }
        case QMetaType::QString:
            value = text;
            break;
        default:
            return true;  // a kind a language does not set
        }
        // The value is still an int, a 64-bit number or a string here; it has to become the
        // property's own type, a short for instance, before it is written.
        if (!value.convert(property.metaType()))
            return false;
        return property.write(object, value);
    } catch (...) {
        return false;
    }
}

bool IsStringList(const QMetaProperty& property) { return property.typeId() == QMetaType::QStringList; }

} // namespace

TLanguageMgr& LanguageMgr()
{
    static ManagerHolder holder;
    if (!holder.manager)
        holder.manager = TSingleton::Create<TLanguageMgr>();
    return *holder.manager;
}

bool TLanguageMgr::LoadLanguage(const std::u16string& fileName)
{
    // Built aside and added only once the root element has proved right, so a failed load leaves
    // the current language as it was.
    auto language = std::make_unique<TLanguageResource>();
    language->Document = XMLDocumentFromFile(fileName);
    IntfPtr<IXMLNode> root = language->Document ? IntfPtr<IXMLNode>(language->Document->GetDocumentElement()) : nullptr;
    if (!root || root->GetNodeName() != u"LanguageResource")
        return false;
    language->FontName = ToQ(root->GetAttribute(u"FontName"));
    // Missing or malformed text gives 0, which ApplyToForm reads as no size given.
    language->FontSize = ToQ(root->GetAttribute(u"FontSize")).toInt();
    bool ok = false;
    // A missing, malformed or out-of-range charset, such as "300", keeps the default of 1.
    const int charset = ToQ(root->GetAttribute(u"FontCharset")).toInt(&ok);
    if (ok && charset >= 0 && charset <= 255)
        language->FontCharset = uint8_t(charset);
    // Counts from 1 by position in the list, so numbering starts again after UnloadLanguages.
    language->Identifier = int(languages_.size()) + 1;
    languages_.push_back(std::move(language));
    // Points at the resource itself, not at the vector's slot, so it stays valid when the vector
    // grows.
    current_ = languages_.back().get();
    return true;
}

void TLanguageMgr::UnloadLanguages()
{
    // The list owns what current_ points to, so the pointer is cleared first.
    current_ = nullptr;
    languages_.clear();
}

std::u16string TLanguageMgr::GetText(const std::u16string& key, const std::u16string& builtIn)
{
    if (!current_)
        return builtIn;
    IntfPtr<IXMLNode> strings = current_->Document->GetDocumentElement()->GetChildNodes()->FindNode(u"Strings");
    if (!strings)
        return builtIn;
    // An element that exists wins even if its text is empty; only a missing one gives the built-in
    // text.
    IntfPtr<IXMLNode> text = strings->GetChildNodes()->FindNode(key);
    return text ? text->GetText() : builtIn;
}

// For a form "Main" of class TMainForm this tries "/LanguageResource/Forms/Main", then
// "/LanguageResource/Forms/TMainForm[@name="Main"]". Null when neither exists.
IntfPtr<IXMLNode> TLanguageMgr::FormNode(TLanguageResource& language, QObject* form)
{
    const std::u16string name = form->objectName().toStdU16String();
    const std::u16string byName = u"/LanguageResource/Forms/" + name;
    const std::u16string byClass = u"/LanguageResource/Forms/" + PlainClassName(form).toStdU16String() +
                                   u"[@name=\"" + name + u"\"]";
    for (const std::u16string& path : {byName, byClass}) {
        // One element is remembered per language, so applying to the same form again saves a
        // search. The path is part of the check because another form may have filled the cache
        // since.
        if (path == language.CachedPath && language.CachedNode)
            return language.CachedNode;
        if (IntfPtr<IXMLNode> node = language.Document->SelectSingleNode(path)) {
            language.CachedPath = path;
            language.CachedNode = node;
            // Nothing here resets this flag: once one form was found this way, child elements of
            // later forms are also looked up by their name attribute first.
            if (path == byClass)
                language.ByNameAttribute = true;
            return node;
        }
    }
    return nullptr;
}

// With descend false only the object's own attributes are set, and the caller walks the children
// itself.
void TLanguageMgr::ApplyNode(TLanguageResource& language, IXMLNode* node, QObject* object, QObject* form,
                             bool descend, int depth)
{
    // Whoever answers the question applies the object in its own way.
    if (language.Asking == 0) {
        // A handler that leads back here while the question is open skips it and goes straight to
        // the attributes. The counter drops before this object's attributes are set, so its child
        // elements are asked about in turn.
        Counter asking(language.Asking);
        bool taken = false;
        if (auto* control = dynamic_cast<vcl::TControl*>(form))
            EachControl(control, [&](vcl::TControl* c) {
                // The walk cannot be stopped, so taken keeps the remaining forms from being asked
                // after one has accepted.
                if (!taken && dynamic_cast<vcl::TCustomForm*>(c))
                    taken = c->Perform(LM_APPLYLANGUAGE, WPARAM(object), LPARAM(&language)) != 0;
            });
        if (taken)
            return;
    }
    IntfPtr<IXMLNamedNodeMap> attributes = node->GetAttributes();
    for (int32_t i = 0; attributes && i < attributes->GetLength(); ++i) {
        IntfPtr<IXMLNode> attribute = attributes->GetItem(i);
        const QString name = ToQ(attribute->GetNodeName());
        if (name.compare("Name", Qt::CaseInsensitive) == 0)
            continue;
        // Attributes set before the failing one stay set, and the child elements are still
        // applied.
        if (!SetFromText(object, name, ToQ(attribute->GetNodeValue())))
            break;
    }
    // An object at the depth limit still gets its attributes; only its children are dropped.
    if (!descend || depth >= kMaxDepth)
        return;
    for (const IntfPtr<IXMLNode>& child : ChildElements(node))
        ApplyChild(language, child.get(), object, form, depth + 1);
}

void TLanguageMgr::ApplyChild(TLanguageResource& language, IXMLNode* child, QObject* object, QObject* form,
                              int depth)
{
    const QString byAttribute = language.ByNameAttribute ? ToQ(child->GetAttribute(u"name")) : QString();
    const QString name = byAttribute.isEmpty() ? ToQ(child->GetNodeName()) : byAttribute;

    // A dotted path of the object's properties; its last step may be a
    // string list.
    const int dot = name.lastIndexOf('.');
    // "Memo.Lines" splits into the object at "Memo" and the property "Lines"; a name without a dot
    // is a property of the object itself.
    QObject* owner = dot < 0 ? object : formkit::ObjectAtPath(object, name.left(dot));
    const QString last = name.mid(dot + 1);
    if (owner) {
        const int index = formkit::PublishedPropertyIndex(owner->metaObject(), last);
        if (index >= 0 && IsStringList(owner->metaObject()->property(index))) {
            // Chopping the '\r' makes "A\r\nB" and "A\nB" both give the lines "A" and "B".
            QStringList lines = ToQ(child->GetText()).split('\n');
            for (QString& line : lines)
                if (line.endsWith('\r'))
                    line.chop(1);
            owner->metaObject()->property(index).write(owner, lines);
            return;
        }
    }
    // The order decides which object wins when names clash: a property path, then the form's
    // component, then the object's own. The last search is skipped for the form, where it would
    // repeat the one before.
    QObject* target = formkit::ObjectAtPath(object, name);
    if (!target)
        target = OwnedComponent(form, name);
    if (!target && object != form)
        target = OwnedComponent(object, name);
    if (!target)
        return;
    if (auto* collection = qobject_cast<vcl::TCollection*>(target)) {
        const auto items = ChildElements(child);
        // Items and elements pair by position, and the shorter side ends the loop: with two items,
        // a third element is ignored.
        for (int i = 0; i < collection->Count() && i < int(items.size()); ++i)
            ApplyNode(language, items[size_t(i)].get(), collection->Items(i), form, true, depth);
        return;
    }
    ApplyNode(language, child, target, form, true, depth);
}

void TLanguageMgr::Broadcast(TLanguageResource& language, QObject* form)
{
    auto* top = dynamic_cast<vcl::TControl*>(form);
    if (!top || language.Broadcasting > 0)
        return;
    // Stays raised during the whole walk, so a control that applies the language again while it
    // handles the message starts no second broadcast.
    Counter broadcasting(language.Broadcasting);
    EachControl(top, [&](vcl::TControl* control) {
        const LRESULT answer = control->Perform(LM_LANGUAGECHANGED, WPARAM(language.Identifier), LPARAM(&language));
        if (answer == 0 && !dynamic_cast<vcl::TCustomForm*>(control))
            control->Perform(vcl::CM_SKINCHANGED);
    });
}

bool TLanguageMgr::ApplyToForm(QObject* form)
{
    if (!current_ || !form)
        return false;
    TLanguageResource& language = *current_;
    if (auto* control = dynamic_cast<vcl::TControl*>(form)) {
        // The font comes before the form's element, so attributes there can still override it. The
        // charset is set every time, name and size only if the language gives them.
        vcl::TFont& font = control->Font();
        font.SetCharset(language.FontCharset);
        if (!language.FontName.isEmpty())
            font.SetName(language.FontName);
        if (language.FontSize > 0)
            font.SetSize(language.FontSize);
    }
    if (IntfPtr<IXMLNode> node = FormNode(language, form)) {
        // No descent here: the loop below matches the first level against the form's components
        // only, without the property paths that ApplyChild tries.
        ApplyNode(language, node.get(), form, form, false, 0);
        for (const IntfPtr<IXMLNode>& child : ChildElements(node.get())) {
            const QString byAttribute = language.ByNameAttribute ? ToQ(child->GetAttribute(u"name")) : QString();
            const QString name = byAttribute.isEmpty() ? ToQ(child->GetNodeName()) : byAttribute;
            if (QObject* component = OwnedComponent(form, name))
                ApplyNode(language, child.get(), component, form, true, 1);
        }
    }
    // Reached even when the language has no element for this form, since the font may have changed
    // and the controls still need to hear of the language.
    Broadcast(language, form);
    return true;
}
