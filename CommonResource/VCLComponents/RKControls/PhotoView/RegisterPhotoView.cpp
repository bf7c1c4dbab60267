#include "PhotoView.h"

void TRKPhotoView::DefineProperties(formkit::TXmlFiler& filer)
{
    filer.DefineBinaryProperty(QStringLiteral("Items.ItemData"), [this](const QByteArray& b) { ReadStoredItems(b, false); });
    filer.DefineBinaryProperty(QStringLiteral("Items.Data"), [this](const QByteArray& b) { ReadStoredItems(b, true); });
}

void RegisterPhotoViewClasses()
{
    vcl::RegisterClass<TRKPhotoView>(QStringLiteral("TRKPhotoView"));
}
