/*
 * Implements ownership, loading and naming of components, access to their properties and events by
 * name, and collections of items. Owners and components point at each other, and free notification
 * links two components both ways, so each path that ends a component must undo both ends.
 * ReadState drives loading: the flags go on, the reader fills in the component, and Loaded then
 * runs from the owned components up to the owner. By-name access goes through the object's
 * QMetaObject, while event slots sit in a map hung on the object itself. Collection items enter
 * and leave their list in their own constructor and destructor.
 */
#include "Classes.h"

#include <QMetaEnum>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPointer>
#include <algorithm>
#include <map>
#include <mutex>

namespace vcl {

// ---- persistent ------------------------------------------------------------

void TPersistent::Assign(const TPersistent& source)
{
    // The source is asked, not the target: a class that can be copied into others overrides
    // AssignTo, one that can take from others overrides Assign.
    if (source.AssignTo(*this))
        return;
    throw EConvertError(std::string("Cannot assign a ") + source.ClassName() + " to a " + ClassName());
}

const char* TPersistent::ClassName() const
{
    return "TPersistent";
}

std::recursive_mutex& GlobalNameSpace()
{
    static std::recursive_mutex lock;
    return lock;
}

// ---- component ---------------------------------------------------------------

TComponent::TComponent(TComponent* owner)
{
    if (owner)
        owner->InsertComponent(this);
}

TComponent::~TComponent()
{
    BeginDestroy();
}

void TComponent::BeginDestroy()
{
    // Both a derived destructor and the base one come here; the flag makes the second call do
    // nothing.
    if (destroyingDone_)
        return;
    destroyingDone_ = true;
    state_ |= csDestroying;
    // Those who asked are told first, then the owned components go.
    const auto notifies = freeNotifies_;
    // The loop below walks a copy, so a Notification that changes this list does not disturb it.
    freeNotifies_.clear();
    for (TComponent* c : notifies) {
        auto& theirs = c->freeNotifies_;
        // Taken out here as well as in the base Notification, so that an override that does not
        // call the base keeps no pointer to this object.
        theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
        c->Notification(this, opRemove);
    }
    DestroyComponents();
    // When the owner is what frees this component, DestroyComponents has already cleared owner_
    // and this step is skipped.
    if (owner_)
        owner_->RemoveComponent(this);
}

const char* TComponent::ClassName() const
{
    auto* self = const_cast<TComponent*>(this);
    // Object() is pure virtual in TComponent and must not be called once ~TComponent runs, so from
    // BeginDestroy on the answer is the plain "TComponent".
    QObject* o = self->destroyingDone_ ? nullptr : self->Object();
    return o ? o->metaObject()->className() : "TComponent";
}

void TComponent::SetName(const QString& name)
{
    if (name == name_)
        return;
    if (!name.isEmpty() && owner_) {
        TComponent* other = owner_->FindComponent(name);
        // The search ignores case and may find this component itself, so "edit1" can still be
        // renamed to "Edit1". Without an owner, or with an empty name, nothing is checked.
        if (other && other != this)
            throw EConvertError("A component named " + name.toStdString() + " already exists");
    }
    name_ = name;
    if (QObject* o = Object())
        o->setObjectName(name);
}

int TComponent::ComponentIndex() const
{
    if (!owner_)
        return -1;
    auto& list = owner_->components_;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : int(it - list.begin());
}

TComponent* TComponent::FindComponent(const QString& name) const
{
    // Unnamed components hold an empty name, so without this test the first of them would match.
    if (name.isEmpty())
        return nullptr;
    for (TComponent* c : components_)
        if (c->name_.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* component)
{
    if (!component || component->owner_ == this)
        return;
    // A component has one owner at a time. The old owner drops it first and, unless it is being
    // destroyed, hears opRemove before the new one hears opInsert.
    if (component->owner_)
        component->owner_->RemoveComponent(component);
    components_.push_back(component);
    component->owner_ = this;
    // Design mode is taken on from the owner, but an owner that is not designing does not switch
    // it off.
    if (state_ & csDesigning)
        component->SetDesigning(true);
    if (state_ & csLoading)
        component->BeginLoading();  // made while its owner is read
    // When called from the TComponent constructor, the derived part of component does not exist
    // yet: an override of Notification must not call its Object() or cast it to its final class
    // here.
    Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component)
{
    auto it = std::find(components_.begin(), components_.end(), component);
    if (it == components_.end())
        return;
    components_.erase(it);
    component->owner_ = nullptr;
    // An owner being destroyed is not told, since its derived parts may be gone already.
    if (!(state_ & csDestroying))
        Notification(component, opRemove);
}

void TComponent::DestroyComponents()
{
    // The list is read afresh each round because one component's destructor may remove others.
    // Clearing owner_ before the delete keeps the destructor from calling back into
    // RemoveComponent, so the owner gets no opRemove for these.
    while (!components_.empty()) {
        TComponent* last = components_.back();
        components_.pop_back();
        last->owner_ = nullptr;
        delete last;
    }
}

void TComponent::SetDesigning(bool designing)
{
    SetState(csDesigning, designing);
    for (TComponent* c : components_)
        c->SetDesigning(designing);
}

void TComponent::BeginLoading()
{
    SetState(csLoading | csReading, true);
    for (TComponent* c : components_)
        c->BeginLoading();
}

void TComponent::EndLoading()
{
    // A copy, since Loaded may insert components into this one while the loop runs.
    const auto owned = components_;
    for (TComponent* c : owned)
        c->EndLoading();
    // Loaded sees csReading off but csLoading still on. The base Loaded clears csLoading, so an
    // override has to call it or the component stays loading.
    state_ &= ~csReading;
    Loaded();
}

void TComponent::ReadState(TReader& reader)
{
    BeginLoading();
    try {
        reader.ReadProperties(this);
        reader.ReadChildren(this);
    } catch (...) {
        // A failed read also ends the loading state, so the flags do not stick. Loaded therefore
        // runs on components that may be only partly read, before the error goes on to the caller.
        EndLoading();
        throw;
    }
    EndLoading();
}

void TComponent::Loaded()
{
    state_ &= ~csLoading;
}

void TComponent::Notification(TComponent* component, TOperation operation)
{
    if (operation == opRemove)
        Forget(component);
}

void TComponent::Forget(TComponent* component)
{
    // Clears one side of the link only; RemoveFreeNotification calls it on both components.
    freeNotifies_.erase(std::remove(freeNotifies_.begin(), freeNotifies_.end(), component),
                        freeNotifies_.end());
}

void TComponent::FreeNotification(TComponent* component)
{
    if (!component || component == this)
        return;
    // The link is entered once in each list, so whichever component goes first tells the other,
    // and asking twice does not notify twice.
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) == freeNotifies_.end())
        freeNotifies_.push_back(component);
    if (std::find(component->freeNotifies_.begin(), component->freeNotifies_.end(), this) ==
        component->freeNotifies_.end())
        component->freeNotifies_.push_back(this);
    state_ |= csFreeNotification;
}

void TComponent::RemoveFreeNotification(TComponent* component)
{
    if (!component)
        return;
    Forget(component);
    component->Forget(this);
}

void TComponent::SetState(TComponentState flags, bool on)
{
    state_ = on ? (state_ | flags) : (state_ & ~flags);
}

TComponentObject::TComponentObject(TComponent* owner) : QObject(nullptr), TComponent(owner) {}

TComponentObject::~TComponentObject()
{
    // Here Object() still works, so those notified can reach the QObject; in the base destructor
    // it would be too late.
    BeginDestroy();
}

// ---- class registry ---------------------------------------------------------

namespace {

std::mutex g_registryMutex;
std::map<QString, ComponentFactory>& Registry()
{
    // Made on first use and not freed, so classes can be registered from static initialisers and
    // looked up until the process ends.
    static auto* registry = new std::map<QString, ComponentFactory>;
    return *registry;
}

QString Key(const QString& name)
{
    // Registration and lookup both go through this, which makes class names case-insensitive.
    return name.toUpper();
}

} // namespace

void RegisterClass(const QString& className, ComponentFactory factory)
{
    std::lock_guard lock(g_registryMutex);
    // Registering a name again replaces its factory.
    Registry()[Key(className)] = std::move(factory);
}

bool IsClassRegistered(const QString& className)
{
    std::lock_guard lock(g_registryMutex);
    return Registry().count(Key(className)) != 0;
}

TComponent* CreateComponent(const QString& className, TComponent* owner)
{
    ComponentFactory factory;
    {
        std::lock_guard lock(g_registryMutex);
        auto it = Registry().find(Key(className));
        if (it == Registry().end())
            return nullptr;
        // The factory is copied and then run without the lock: the mutex is not recursive, and a
        // factory that creates or registers further classes would otherwise lock itself out.
        factory = it->second;
    }
    return factory(owner);
}

// ---- published properties and events -------------------------------------------

namespace {

// The most derived class's property first (a published "Width" before
// QWidget's read-only "width"), the exact spelling before another case.
int FindProperty(const QMetaObject* meta, const char* name)
{
    // Indices run from the base class to the most derived one, so counting down meets the derived
    // declaration first.
    for (int i = meta->propertyCount() - 1; i >= 0; --i)
        if (qstrcmp(meta->property(i).name(), name) == 0)
            return i;
    for (int i = meta->propertyCount() - 1; i >= 0; --i)
        if (qstricmp(meta->property(i).name(), name) == 0)
            return i;
    return -1;
}

// "alClient" for an enumeration; "[akLeft,akTop]" or "akLeft|akTop" for a set.
QVariant EnumValue(const QMetaProperty& prop, const QVariant& value)
{
    // Numbers, and values for properties that are no enumeration, pass through unchanged.
    if (value.typeId() != QMetaType::QString || !prop.isEnumType())
        return value;
    const QMetaEnum e = prop.enumerator();
    QString text = value.toString().trimmed();
    bool ok = false;
    int v = 0;
    if (e.isFlag()) {
        // "[akLeft, akTop]" becomes "akLeft|akTop", the form keysToValue reads. "[]" becomes empty
        // and stands for 0, the empty set.
        text.remove('[').remove(']').replace(',', '|').remove(' ');
        v = text.isEmpty() ? 0 : e.keysToValue(text.toLatin1().constData(), &ok);
        if (text.isEmpty())
            ok = true;
    } else {
        v = e.keyToValue(text.toLatin1().constData(), &ok);
    }
    // An unknown key gives an invalid QVariant, which SetPublishedProperty answers with false
    // instead of writing 0.
    return ok ? QVariant(v) : QVariant();
}

QString ValueText(const QMetaProperty& prop, const QVariant& value)
{
    if (prop.isEnumType() && prop.enumerator().isFlag())
        return "[" + QString::fromLatin1(prop.enumerator().valueToKeys(value.toInt())).replace('|', ',') + "]";
    // A number without a key gives an empty text.
    if (prop.isEnumType())
        return QString::fromLatin1(prop.enumerator().valueToKey(value.toInt()));
    if (value.metaType().flags() & QMetaType::PointerToQObject) {
        // A component it refers to: by its name ("" for none).
        const QObject* o = value.value<QObject*>();
        return o ? o->objectName() : QString();
    }
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QChar: return value.toChar().isNull() ? QString() : QString(value.toChar());
    default: return value.toString();
    }
}

const char* kEventsProperty = "_vcl_events";

using EventMap = std::map<QByteArray, detail::EventSlot>;

EventMap* EventsOf(QObject* o)
{
    // An object without published events has no such property, and the missing value converts to a
    // null pointer.
    return o ? static_cast<EventMap*>(o->property(kEventsProperty).value<void*>()) : nullptr;
}

// Whether a method takes the sender (when the event has one) and then the
// slot's parameters, and answers what the event answers.
bool Fits(const QMetaMethod& m, const detail::EventSlot& slot)
{
    // With a sender, the event's own parameter i is the method's parameter i + 1.
    const int first = slot.sender ? 1 : 0;
    if (m.parameterCount() != int(slot.parameters.size()) + first)
        return false;
    if (slot.sender && m.parameterType(0) != QMetaType::QObjectStar)
        return false;
    // An event without an answer accepts a handler of any return type, since Call passes no place
    // for the result.
    if (slot.result.isValid() && m.returnMetaType() != slot.result)
        return false;
    for (int i = 0; i < int(slot.parameters.size()); ++i) {
        const QByteArray name = m.parameterTypeName(i + first);
        const bool reference = name.endsWith('&');
        // Call passes the argument's address either way, so a mismatch would let a handler change
        // what the event meant as a value, or lose its change.
        if (reference != slot.byReference[size_t(i)])
            return false;
        // A reference parameter has no type of its own: its name tells.
        const QMetaType type =
            reference ? QMetaType::fromName(name.chopped(1).trimmed()) : m.parameterMetaType(i + first);
        if (type != slot.parameters[size_t(i)])
            return false;
    }
    return true;
}

} // namespace

bool SetPublishedProperty(TComponent* component, const char* name, const QVariant& value)
{
    QObject* o = component ? component->Object() : nullptr;
    if (!o || !name)
        return false;
    const QMetaObject* meta = o->metaObject();
    const int index = FindProperty(meta, name);
    if (index < 0)
        return false;
    const QMetaProperty prop = meta->property(index);
    if (!prop.isWritable())
        return false;
    const QVariant v = EnumValue(prop, value);
    if (!v.isValid())
        return false;
    return prop.write(o, v);
}

QVariant PublishedProperty(TComponent* component, const char* name)
{
    QObject* o = component ? component->Object() : nullptr;
    if (!o || !name)
        return {};
    const int index = FindProperty(o->metaObject(), name);
    return index < 0 ? QVariant() : o->metaObject()->property(index).read(o);
}

std::vector<QByteArray> PublishedPropertyNames(TComponent* component)
{
    std::vector<QByteArray> out;
    QObject* o = component ? component->Object() : nullptr;
    if (!o)
        return out;
    const QMetaObject* meta = o->metaObject();
    // Goes from base to derived; a property declared again in a derived class is listed once for
    // each writable declaration.
    for (int i = 0; i < meta->propertyCount(); ++i)
        if (meta->property(i).isWritable() && qstrcmp(meta->property(i).name(), "objectName") != 0)
            out.emplace_back(meta->property(i).name());
    return out;
}

QString PublishedPropertyText(TComponent* component, const char* name)
{
    QObject* o = component ? component->Object() : nullptr;
    const int index = o && name ? FindProperty(o->metaObject(), name) : -1;
    if (index < 0)
        return {};
    const QMetaProperty prop = o->metaObject()->property(index);
    return ValueText(prop, prop.read(o));
}

bool IsPropertyStored(TComponent* component, const char* name)
{
    QObject* o = component ? component->Object() : nullptr;
    const int index = o && name ? FindProperty(o->metaObject(), name) : -1;
    if (index < 0)
        return false;
    const QMetaProperty prop = o->metaObject()->property(index);
    if (!prop.isStored())
        return false;
    // Built from the declared spelling, not the caller's, because class info names are compared
    // exactly. With "Default.BorderStyle" set to "bsSingle", a value of bsSingle is not stored and
    // bsNone is; a property without a default is stored.
    const QByteArray key = QByteArray("Default.") + prop.name();
    const int info = o->metaObject()->indexOfClassInfo(key.constData());
    return info < 0 || ValueText(prop, prop.read(o)) != QString::fromUtf8(o->metaObject()->classInfo(info).value());
}

void detail::PublishEventSlot(QObject* object, const char* eventName, EventSlot slot)
{
    // Handlers name the key of a key event by the system's name.
    static const bool named = (QMetaType::registerNormalizedTypedef("WORD", QMetaType::fromType<uint16_t>()), true);
    (void)named;
    if (!object || !eventName)
        return;
    EventMap* map = EventsOf(object);
    if (!map) {
        map = new EventMap;
        object->setProperty(kEventsProperty, QVariant::fromValue(static_cast<void*>(map)));
        // The object holds the map as a bare pointer, so its destroyed signal frees it. That
        // signal comes from ~QObject, so the map still serves the destructors of derived classes.
        QObject::connect(object, &QObject::destroyed, [map] { delete map; });
    }
    (*map)[QByteArray(eventName).toUpper()] = std::move(slot);
}

bool IsEventPublished(QObject* object, const char* eventName)
{
    EventMap* map = EventsOf(object);
    return map && eventName && map->count(QByteArray(eventName).toUpper()) != 0;
}

void UnpublishEvent(QObject* object, const char* eventName)
{
    if (EventMap* map = EventsOf(object); map && eventName)
        map->erase(QByteArray(eventName).toUpper());
}

bool BindEvent(QObject* object, const char* eventName, QObject* handlerOwner, const char* handlerName)
{
    EventMap* map = EventsOf(object);
    if (!map || !handlerOwner || !handlerName || !eventName)
        return false;
    auto it = map->find(QByteArray(eventName).toUpper());
    if (it == map->end())
        return false;
    const QMetaObject* meta = handlerOwner->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        // A method of the right name but another shape is passed over, so an overload further on
        // can still match. The index i is absolute, as metacall needs it.
        if (qstricmp(m.name().constData(), handlerName) == 0 && Fits(m, it->second)) {
            // Overwrites the event's std::function, so binding again replaces the earlier handler.
            it->second.bind(handlerOwner, i);
            return true;
        }
    }
    return false;
}

// ---- collections -------------------------------------------------------------------

TCollectionItem::TCollectionItem(TCollection* collection) : collection_(collection)
{
    // Nothing is told yet, as the derived part of the item is not built; Add calls Changed once
    // the item is whole.
    if (collection_)
        collection_->items_.push_back(this);
}

TCollectionItem::~TCollectionItem()
{
    if (!collection_)
        return;
    auto& items = collection_->items_;
    // The item leaves the list before Changed, so OnUpdate sees the collection without it.
    items.erase(std::remove(items.begin(), items.end(), this), items.end());
    collection_->Changed(nullptr);
}

int TCollectionItem::Index() const
{
    if (!collection_)
        return -1;
    const auto& items = collection_->items_;
    const auto it = std::find(items.begin(), items.end(), this);
    return it == items.end() ? -1 : int(it - items.begin());
}

void TCollectionItem::SetIndex(int index)
{
    const int current = Index();
    if (current < 0 || index < 0)
        return;
    auto& items = collection_->items_;
    // Past the end means last: in A, B, C, moving A to 9 gives 2, and erasing then inserting
    // yields B, C, A.
    index = std::min(index, int(items.size()) - 1);
    if (index == current)
        return;
    items.erase(items.begin() + current);
    items.insert(items.begin() + index, this);
    collection_->Changed(nullptr);
}

TCollection::TCollection(ItemFactory makeItem, QObject* owner) : QObject(owner), makeItem_(std::move(makeItem)) {}

TCollection::~TCollection()
{
    // Not lowered again, so the EndUpdate in Clear only gets from 2 to 1 and OnUpdate stays
    // silent.
    ++updateCount_;  // nothing is told while the items go
    Clear();
}

TCollectionItem* TCollection::Add()
{
    TCollectionItem* item = makeItem_ ? makeItem_(this) : new TCollectionItem(this);
    // The factory must pass its argument on to the item's constructor, or the item would not be in
    // this list.
    if (item->collection_ != this) {
        delete item;
        throw EConvertError("A collection item was made for another collection");
    }
    Changed(item);
    return item;
}

void TCollection::Delete(int index)
{
    // The item's destructor takes it out of the list. An index out of range, negative ones
    // included, makes at() throw std::out_of_range.
    delete items_.at(size_t(index));
}

void TCollection::Clear()
{
    if (items_.empty())
        return;
    BeginUpdate();
    // Ends because each destructor erases its own item. The update around the loop turns the
    // changes into one OnUpdate call.
    while (!items_.empty())
        delete items_.back();
    EndUpdate();
}

void TCollection::EndUpdate()
{
    // An EndUpdate without a BeginUpdate is ignored. With two nested updates the second EndUpdate
    // tells, and only if something changed between.
    if (updateCount_ > 0 && --updateCount_ == 0 && pending_) {
        // Reset before the call, so that changes OnUpdate itself makes in a new update are counted
        // afresh.
        pending_ = false;
        if (OnUpdate)
            OnUpdate(this, nullptr);
    }
}

void TCollection::Changed(TCollectionItem* item)
{
    if (updateCount_ > 0) {
        // Which item changed is not kept; EndUpdate reports the whole collection with a null item.
        pending_ = true;
        return;
    }
    if (OnUpdate)
        OnUpdate(this, item);
}

} // namespace vcl
