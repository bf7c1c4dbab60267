#include "FontList.h"

#include <QFontDatabase>
#include <QStringList>

namespace fontlist {

int Count()
{
    return int(QFontDatabase::families().size());
}

std::u16string Name(int index)
{
    const QStringList families = QFontDatabase::families();
    if (index < 0 || index >= families.size())
        return {};
    return families[index].toStdU16String();
}

} // namespace fontlist
