#include "RKListView.h"

void TRKListView::DefineProperties(formkit::TXmlFiler& filer)
{
    filer.DefineBinaryProperty(QStringLiteral("Items.ItemData"), [this](const QByteArray& b) { Items()->ReadItemData(b); });
    filer.DefineBinaryProperty(QStringLiteral("Items.Data"), [this](const QByteArray& b) { Items()->ReadOldData(b); });
}

void RegisterListViewClasses()
{
    vcl::RegisterClass<TRKListView>(QStringLiteral("TRKListView"));
    // The list actions a list view may be linked to, and its image lists.
    vcl::RegisterActionClasses();
    vcl::RegisterImageListClass();
}
