// Persistent objects and components of the class library: name and owner
// (an owner list of our own, not the QObject parent), component state,
// Loaded, Assign and free notification; the class registry, and published
// properties and event handlers reached by name through QMetaObject, so
// that form files set properties and bind handlers by name.
#pragma once
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <mutex>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace vcl {

class TComponent;

// What reads a form's stored state: each component's properties (names,
// values, handler bindings) and the components inside it.
class TReader {
public:
    virtual ~TReader() = default;
    virtual void ReadProperties(TComponent* component) = 0;
    // Makes and reads the components stored inside component (none by default).
    virtual void ReadChildren(TComponent* component) {}
};

// Raised by Assign between classes that cannot copy each other.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TPersistent {
public:
    virtual ~TPersistent() = default;
    // Copies source into this; the default asks source->AssignTo and raises
    // EConvertError when neither side knows the other.
    virtual void Assign(const TPersistent& source);
    virtual const char* ClassName() const;

protected:
    // Copies this into dest; false when it does not know dest's class.
    virtual bool AssignTo(TPersistent& dest) const { return false; }
};

using TComponentState = uint32_t;
constexpr TComponentState csLoading = 0x0001;
constexpr TComponentState csReading = 0x0002;
constexpr TComponentState csWriting = 0x0004;
constexpr TComponentState csDestroying = 0x0008;
constexpr TComponentState csDesigning = 0x0010;
constexpr TComponentState csAncestor = 0x0020;
constexpr TComponentState csUpdating = 0x0040;
constexpr TComponentState csFixups = 0x0080;
constexpr TComponentState csFreeNotification = 0x0100;
constexpr TComponentState csInline = 0x0200;
constexpr TComponentState csDesignInstance = 0x0400;

enum TOperation { opInsert, opRemove };

// The lock of the global name space (the top-level components and their
// names): held while a form is read, so that a form takes its unique name
// and its references as one step. Recursive: reading a form may make another.
std::recursive_mutex& GlobalNameSpace();

// An event of the class library: procedure(Sender) of an object.
using TNotifyEvent = std::function<void(QObject* sender)>;

// A component: owned by its owner, which frees it (in the reverse order of
// insertion) when it goes, and tells the others of it. Visual components
// are QWidgets (TControl), others QObjects (TComponentObject); Object()
// gives the QObject that carries the published properties.
class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    virtual QObject* Object() = 0;
    const char* ClassName() const override;

    QString Name() const { return name_; }
    void SetName(const QString& name);
    TComponent* Owner() const { return owner_; }
    int ComponentCount() const { return int(components_.size()); }
    TComponent* Components(int index) const { return components_.at(size_t(index)); }
    int ComponentIndex() const;
    TComponent* FindComponent(const QString& name) const;  // case-insensitive
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);
    // Frees the owned components, last first.
    void DestroyComponents();

    TComponentState ComponentState() const { return state_; }
    bool Designing() const { return (state_ & csDesigning) != 0; }
    bool Loading() const { return (state_ & csLoading) != 0; }
    bool Destroying() const { return (state_ & csDestroying) != 0; }
    // Design mode for this component and everything it owns.
    void SetDesigning(bool designing);
    // Reading a form's state: BeginLoading marks this and its owned
    // components loading; EndLoading calls Loaded on each (owner last).
    void BeginLoading();
    void EndLoading();
    // Reads the component's stored state: marks it loading, lets the reader
    // set its properties and make its children (which are loading too), then
    // Loaded runs on everything it owns and last on itself. A class that
    // scales or checks what was read overrides it around this one.
    virtual void ReadState(TReader& reader);
    // After the component's state was read (clears csLoading).
    virtual void Loaded();
    // Another component this one knows of is inserted or goes.
    virtual void Notification(TComponent* component, TOperation operation);
    void FreeNotification(TComponent* component);
    void RemoveFreeNotification(TComponent* component);

    intptr_t Tag = 0;

protected:
    void SetState(TComponentState flags, bool on);
    // Call first in the destructor of a derived class so that notifications
    // still see the whole object; the base destructor calls it too.
    void BeginDestroy();

private:
    void Forget(TComponent* component);

    QString name_;
    TComponent* owner_ = nullptr;
    std::vector<TComponent*> components_;
    std::vector<TComponent*> freeNotifies_;
    TComponentState state_ = 0;
    bool destroyingDone_ = false;
};

// A non-visual component.
class TComponentObject : public QObject, public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(qlonglong Tag READ GetTag WRITE SetTag)
public:
    explicit TComponentObject(TComponent* owner);
    ~TComponentObject() override;
    QObject* Object() override { return this; }
    qlonglong GetTag() const { return Tag; }
    void SetTag(qlonglong t) { Tag = intptr_t(t); }
};

class TCollection;

// One item of a collection: its published properties are its data. It
// leaves its collection when it is deleted.
class TCollectionItem : public QObject, public TPersistent {
    Q_OBJECT
public:
    explicit TCollectionItem(TCollection* collection);
    ~TCollectionItem() override;
    TCollection* Collection() const { return collection_; }
    int Index() const;
    // Moves the item to another position of its collection.
    void SetIndex(int index);

private:
    friend class TCollection;
    TCollection* collection_;
};

// An owned, ordered list of items of one class, made by the collection
// (Add). Changes are told through Update, once per outermost update.
class TCollection : public QObject, public TPersistent {
    Q_OBJECT
public:
    using ItemFactory = std::function<TCollectionItem*(TCollection* collection)>;
    explicit TCollection(ItemFactory makeItem, QObject* owner = nullptr);
    template <typename T>
    static ItemFactory Of()
    {
        return [](TCollection* c) -> TCollectionItem* { return new T(c); };
    }
    ~TCollection() override;

    int Count() const { return int(items_.size()); }
    TCollectionItem* Items(int index) const { return items_.at(size_t(index)); }
    TCollectionItem* Add();
    void Delete(int index);
    void Clear();
    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }
    // Called after a change (item null: the whole collection) outside updates.
    std::function<void(TCollection* sender, TCollectionItem* item)> OnUpdate;

private:
    friend class TCollectionItem;
    void Changed(TCollectionItem* item);
    ItemFactory makeItem_;
    std::vector<TCollectionItem*> items_;
    int updateCount_ = 0;
    bool pending_ = false;
};

// The class registry: classes the form reader makes by name.
using ComponentFactory = std::function<TComponent*(TComponent* owner)>;
void RegisterClass(const QString& className, ComponentFactory factory);
template <typename T>
void RegisterClass(const QString& className)
{
    RegisterClass(className, [](TComponent* owner) -> TComponent* { return new T(owner); });
}
bool IsClassRegistered(const QString& className);
// A new component of a registered class (null when unknown).
TComponent* CreateComponent(const QString& className, TComponent* owner);

// Published properties (Q_PROPERTY), enumerations by their names (Q_ENUM /
// Q_FLAG: "alClient", "[akLeft,akTop]") and event handlers by name.
bool SetPublishedProperty(TComponent* component, const char* name, const QVariant& value);
QVariant PublishedProperty(TComponent* component, const char* name);
std::vector<QByteArray> PublishedPropertyNames(TComponent* component);
// A published property's value as a form file writes it: "bsNone",
// "[akLeft,akTop]", "True", "12", "*" ("" for no character), a component
// it refers to by name ("" for none); "" for an unknown name.
QString PublishedPropertyText(TComponent* component, const char* name);
// Whether a form file holds the property: never one declared STORED false,
// nor one whose value is the default its class declares, as
//   Q_CLASSINFO("Default.BorderStyle", "bsSingle")
// (the text PublishedPropertyText gives; a derived class may declare its own).
bool IsPropertyStored(TComponent* component, const char* name);

// Events are published by registering their slots on the component's
// QObject. A handler is an invokable method of another object with the
// event's parameters: the sender (QObject*) first, then the event's own,
// those the handler may change by reference (WORD& key, bool& handled). An
// event whose first parameter is no QObject has no sender: its handler
// takes the event's parameters alone. An event that answers (a function)
// binds a handler that answers the same type.
namespace detail {
struct EventSlot {
    std::vector<QMetaType> parameters;  // after the sender
    std::vector<bool> byReference;
    bool sender = true;  // the handler takes the sender first
    QMetaType result;    // the handler's answer; invalid for none
    // Makes the slot call the method (absolute index) of owner.
    std::function<void(QObject* owner, int method)> bind;
};
void PublishEventSlot(QObject* object, const char* eventName, EventSlot slot);

template <typename T>
constexpr bool kIsSender = std::is_pointer_v<T> && std::is_base_of_v<QObject, std::remove_cv_t<std::remove_pointer_t<T>>>;

template <typename... Args>
void Describe(EventSlot& s)
{
    s.parameters = {QMetaType::fromType<std::remove_cvref_t<Args>>()...};
    s.byReference = {(std::is_lvalue_reference_v<Args> && !std::is_const_v<std::remove_reference_t<Args>>)...};
}

inline void* Address(const auto& argument)
{
    return const_cast<void*>(static_cast<const void*>(std::addressof(argument)));
}

// Calls the method with the arguments' addresses; a handler that went answers
// R(). Handlers run on every paint and mouse move: nothing is allocated.
template <typename R, typename... Pointers>
R Call(QObject* owner, int method, Pointers... arguments)
{
    if constexpr (std::is_void_v<R>) {
        void* argv[] = {nullptr, static_cast<void*>(arguments)...};
        if (owner)
            QMetaObject::metacall(owner, QMetaObject::InvokeMetaMethod, method, argv);
    } else {
        R result{};
        void* argv[] = {&result, static_cast<void*>(arguments)...};
        if (owner)
            QMetaObject::metacall(owner, QMetaObject::InvokeMetaMethod, method, argv);
        return result;
    }
}

template <typename R, typename Sender, typename... Args>
void BindWithSender(std::function<R(Sender, Args...)>* slot, EventSlot& s)
{
    Describe<Args...>(s);
    s.bind = [slot](QObject* owner, int method) {
        QPointer<QObject> guard(owner);
        *slot = [guard, method](Sender sender, Args... args) -> R {
            QObject* from = sender;
            return Call<R>(guard.data(), method, &from, Address(args)...);
        };
    };
}

template <typename R, typename... Args>
void BindWithoutSender(std::function<R(Args...)>* slot, EventSlot& s)
{
    s.sender = false;
    Describe<Args...>(s);
    s.bind = [slot](QObject* owner, int method) {
        QPointer<QObject> guard(owner);
        *slot = [guard, method](Args... args) -> R { return Call<R>(guard.data(), method, Address(args)...); };
    };
}

template <typename... Args>
struct FirstOf {
    using type = void;
};
template <typename First, typename... Rest>
struct FirstOf<First, Rest...> {
    using type = First;
};
} // namespace detail

template <typename R, typename... Args>
void PublishEvent(QObject* object, const char* eventName, std::function<R(Args...)>* slot)
{
    if (!slot)
        return;
    detail::EventSlot s;
    if constexpr (!std::is_void_v<R>)
        s.result = QMetaType::fromType<R>();
    if constexpr (detail::kIsSender<typename detail::FirstOf<Args...>::type>)
        detail::BindWithSender(slot, s);
    else
        detail::BindWithoutSender(slot, s);
    detail::PublishEventSlot(object, eventName, std::move(s));
}
// Whether object publishes an event of that name (case-insensitive).
bool IsEventPublished(QObject* object, const char* eventName);
// Takes back an event a base class published that this class does not
// publish: form files can no longer bind it (the reader passes it over as
// it does an unknown property).
void UnpublishEvent(QObject* object, const char* eventName);
// Binds object.eventName to handlerOwner.handlerName, a method with the
// event's parameters; false when either is unknown or the shapes differ.
bool BindEvent(QObject* object, const char* eventName, QObject* handlerOwner,
               const char* handlerName);

} // namespace vcl
