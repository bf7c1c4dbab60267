#include "WinResource.h"

#include "WinSystem.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

namespace {

// A name or type is one step of the path: never empty, never a folder of its own.
bool IsStep(LPCWSTR text)
{
    return text && *text && std::u16string_view(text).find_first_of(u"/\\") == std::u16string_view::npos;
}

} // namespace

std::u16string ModuleResourcePath(LPCWSTR name, LPCWSTR type)
{
    return u":/resources/" + std::u16string(type ? type : u"") + u"/" + std::u16string(name ? name : u"");
}

BOOL LoadModuleResource(HMODULE, LPCWSTR name, LPCWSTR type, std::string& bytes)
{
    bytes.clear();
    if (IsStep(name) && IsStep(type)) {
        QFile file(QString::fromStdU16String(ModuleResourcePath(name, type)));
        if (QFileInfo(file).isFile() && file.open(QIODevice::ReadOnly)) {
            const QByteArray data = file.readAll();
            bytes.assign(data.constData(), size_t(data.size()));
            return TRUE;
        }
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return FALSE;
}
