#include "LanguageMgr.h"

#include "WinText.h"
#include "XmlDocument.h"

#include <QMetaProperty>
#include <QObject>
#include <QVariant>
#include <QWidget>

namespace {
QString ToQ(const std::u16string& s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }
std::u16string FromQ(const QString& s) { return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size())); }

struct ManagerHolder {
    TLanguageMgr* manager = nullptr;
    ~ManagerHolder()
    {
        if (manager)
            manager->Free();
    }
};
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
    auto language = std::make_unique<TLanguageResource>();
    language->Document = XMLDocumentFromFile(fileName);
    IntfPtr<IXMLNode> root = language->Document ? IntfPtr<IXMLNode>(language->Document->GetDocumentElement()) : nullptr;
    if (!root || root->GetNodeName() != u"LanguageResource")
        return false;
    language->FontName = ToQ(root->GetAttribute(u"FontName"));
    language->FontSize = QString(ToQ(root->GetAttribute(u"FontSize"))).toInt();
    language->Identifier = int(languages_.size()) + 1;
    languages_.push_back(std::move(language));
    current_ = languages_.back().get();
    return true;
}

void TLanguageMgr::UnloadLanguages()
{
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
    IntfPtr<IXMLNode> text = strings->GetChildNodes()->FindNode(key);
    return text ? text->GetText() : builtIn;
}

IntfPtr<IXMLNode> TLanguageMgr::FormNode(TLanguageResource& language, QObject* form)
{
    std::u16string name = FromQ(form->objectName());
    std::u16string byName = u"/LanguageResource/Forms/" + name;
    std::u16string byClass = u"/LanguageResource/Forms/" + win::ToUtf16(form->metaObject()->className())
        + u"[@name=\"" + name + u"\"]";
    for (const std::u16string& path : {byName, byClass}) {
        if (path == language.CachedPath)
            return language.CachedNode;
        if (IntfPtr<IXMLNode> node = language.Document->SelectSingleNode(path)) {
            language.CachedPath = path;
            language.CachedNode = node;
            if (path == byClass)
                language.ByNameAttribute = true;
            return node;
        }
    }
    return nullptr;
}

// Attributes set published properties of the same name ("Name" aside);
// child elements name components of the form, or of the object itself.
void TLanguageMgr::ApplyNode(const IntfPtr<IXMLNode>& node, QObject* object, QObject* form, bool descend, int depth)
{
    IntfPtr<IXMLNamedNodeMap> attributes = node->GetAttributes();
    for (int32_t i = 0; attributes && i < attributes->GetLength(); ++i) {
        IntfPtr<IXMLNode> attribute = attributes->GetItem(i);
        QString name = ToQ(attribute->GetNodeName());
        if (name.compare("Name", Qt::CaseInsensitive) == 0)
            continue;
        int index = object->metaObject()->indexOfProperty(name.toUtf8().constData());
        if (index < 0)
            continue;
        QMetaProperty property = object->metaObject()->property(index);
        QVariant value(ToQ(attribute->GetNodeValue()));
        if (property.typeId() == QMetaType::Int) {
            bool ok = false;
            int number = value.toString().toInt(&ok);
            value = ok ? number : 0;
        }
        if (!property.write(object, value))
            break;
    }
    if (!descend || depth > 32)
        return;
    IntfPtr<IXMLNodeList> children = node->GetChildNodes();
    for (int32_t i = 0; i < children->GetLength(); ++i) {
        IntfPtr<IXMLNode> child = children->GetItem(i);
        if (child->GetNodeType() != 1)
            continue;
        QString name = ToQ(current_ && current_->ByNameAttribute ? child->GetAttribute(u"name") : child->GetNodeName());
        QObject* target = form->findChild<QObject*>(name);
        if (!target)
            target = object->findChild<QObject*>(name, Qt::FindDirectChildrenOnly);
        if (target)
            ApplyNode(child, target, form, true, depth + 1);
    }
}

bool TLanguageMgr::ApplyToForm(QObject* form)
{
    if (!current_ || !form)
        return false;
    if (auto* widget = qobject_cast<QWidget*>(form); widget && !current_->FontName.isEmpty()) {
        QFont font = widget->font();
        font.setFamily(current_->FontName);
        if (current_->FontSize > 0)
            font.setPointSize(current_->FontSize);
        widget->setFont(font);
    }
    if (IntfPtr<IXMLNode> node = FormNode(*current_, form)) {
        ApplyNode(node, form, form, false, 0);
        IntfPtr<IXMLNodeList> children = node->GetChildNodes();
        for (int32_t i = 0; i < children->GetLength(); ++i) {
            IntfPtr<IXMLNode> child = children->GetItem(i);
            if (child->GetNodeType() != 1)
                continue;
            QString name = ToQ(current_->ByNameAttribute ? child->GetAttribute(u"name") : child->GetNodeName());
            if (QObject* component = form->findChild<QObject*>(name))
                ApplyNode(child, component, form, true, 1);
        }
    }
    return true;
}
