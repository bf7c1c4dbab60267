#include "FontList.h"

#include <QFontDatabase>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <mutex>

namespace fontlist {

namespace {

// The font database names a family that more than one foundry makes once per
// foundry ("C059 [urw]", "C059 [UKWN]"), and it adds stand-ins of its own for
// the desktop's default faces ("Sans Serif", "Serif", "Monospace"). The user
// picks a family, and a page stores the family's own name, which finds the
// font again whichever foundry made it.
QString WithoutFoundry(const QString& listed)
{
    static const QRegularExpression foundry(QStringLiteral("\\s*\\[[^\\]]*\\]\\s*$"));
    return QString(listed).remove(foundry).trimmed();
}

bool IsStandIn(const QString& family)
{
    static const QStringList standIns{QStringLiteral("Sans Serif"), QStringLiteral("Serif"),
                                      QStringLiteral("Monospace")};
    return standIns.contains(family, Qt::CaseInsensitive);
}

QStringList PlainFamilies(const QStringList& listed)
{
    QStringList names;
    QSet<QString> seen;
    for (const QString& name : listed) {
        const QString family = WithoutFoundry(name);
        if (family.isEmpty() || IsStandIn(family) || seen.contains(family.toCaseFolded()))
            continue;
        seen.insert(family.toCaseFolded());
        names << family;
    }
    return names;
}

// The list is read name by name through the exports: made again only when
// the font database lists other families.
QStringList Families()
{
    static std::mutex mutex;
    static QStringList listed, plain;
    QStringList now = QFontDatabase::families();
    const std::lock_guard lock(mutex);
    if (now != listed) {
        plain = PlainFamilies(now);
        listed = std::move(now);
    }
    return plain;  // shared, not copied
}

} // namespace

int Count()
{
    return int(Families().size());
}

std::u16string Name(int index)
{
    const QStringList families = Families();
    if (index < 0 || index >= families.size())
        return {};
    return families[index].toStdU16String();
}

} // namespace fontlist
