/*
 * Small helpers over the GUI toolkit: handing web addresses to the desktop, keeping the GUI alive
 * during a wait, and setting a property by name through Qt's meta-object data. An address is
 * opened only after it passes the same check a caller can make beforehand. The property setter
 * returns false at the first step that does not fit, before anything is written.
 */
#include "SystemRoutines.h"

#include "Application.h"
#include "Services.h"

#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QMetaProperty>
#include <QUrl>

#include <thread>

bool IsWebAddress(const std::u16string& address)
{
    const QUrl url(QString::fromStdU16String(address).trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

bool OpenURL(const std::u16string& address, bool /*toolBar*/)
{
    if (!IsWebAddress(address))
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool opened = QDesktopServices::openUrl(QUrl(QString::fromStdU16String(address).trimmed()));
    QApplication::restoreOverrideCursor();
    return opened;
}

// Event handlers run inside this call, so the caller's state may have changed when it returns.
// With 0 the first pass is already the last: events run once, without a sleep.
void WaitPumpingMessages(uint32_t milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    // The last pass begins once the time is up, after whatever an earlier
    // pass or the sleep held the thread for.
    for (;;) {
        const bool last = timer.elapsed() >= int64_t(milliseconds);
        vcl::Application().ProcessMessages();
        if (last)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int GetWindowsMajorVersion()
{
    return vcl::Services().IsWinVista() ? 6 : 5;
}

namespace {

// Flags are tested first because Qt reports a flag type as an enumeration type too. Bool counts as
// an enumeration here, so a caller setting one must pass Enumeration, not Integer.
TTypeKind KindOf(const QMetaProperty& property)
{
    if (property.isFlagType())
        return TTypeKind::Set;
    if (property.isEnumType() || property.metaType().id() == QMetaType::Bool)
        return TTypeKind::Enumeration;
    switch (property.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return TTypeKind::Integer;
    default: return TTypeKind::Other;
    }
}

} // namespace

bool SetComponentPropertyByName(QObject* component, const char* objectProperty, const char* property,
                                int64_t value, TTypeKind kind)
{
    if (!component || !objectProperty || !property)
        return false;
    const QMetaObject* meta = component->metaObject();
    const int index = meta->indexOfProperty(objectProperty);
    if (index < 0)
        return false;
    const QMetaProperty holder = meta->property(index);
    const QMetaObject* holderClass = holder.metaType().metaObject();
    // The declared type of the property is compared, not the class of the object it holds: "Font"
    // needs a pointer to TFont.
    if (!(holder.metaType().flags() & QMetaType::PointerToQObject) || !holderClass ||
        QByteArray(holderClass->className()) != QByteArray("T") + objectProperty)
        return false;
    QObject* object = holder.read(component).value<QObject*>();
    if (!object)
        return false;
    const int target = object->metaObject()->indexOfProperty(property);
    if (target < 0)
        return false;
    const QMetaProperty setter = object->metaObject()->property(target);
    if (KindOf(setter) != kind)
        return false;
    return setter.write(object, QVariant::fromValue(qlonglong(value)));
}
