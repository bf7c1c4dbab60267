/*
 * Connects the photo view to form files: the constructor publishes its events by name,
 * DefineProperties takes in the stored items, and RegisterPhotoViewClasses makes the class known
 * by name.
 */
#include "PhotoView.h"

TRKPhotoView::TRKPhotoView(vcl::TComponent* owner)
    : TRKCustomPhotoView(owner), iconMargins_(new TRKIconMarginsProperties(this))
{
    PublishListViewEvents();
    vcl::PublishEvent(this, "OnCheckAddFile", &OnCheckAddFile);
    vcl::PublishEvent(this, "OnBeforeBuildThumb", &OnBeforeBuildThumb);
    vcl::PublishEvent(this, "OnAfterBuildThumb", &OnAfterBuildThumb);
    vcl::PublishEvent(this, "OnThumbSizeChange", &OnThumbSizeChange);
    vcl::PublishEvent(this, "OnOrderChange", &OnOrderChange);
    vcl::PublishEvent(this, "OnShowHide", &OnShowHide);
    vcl::PublishEvent(this, "OnGetDropTarget", &OnGetDropTarget);
    vcl::PublishEvent(this, "OnSortFinished", &OnSortFinished);
}

void TRKPhotoView::DefineProperties(formkit::TXmlFiler& filer)
{
    // The flag tells ReadStoredItems which of the two stream layouts it gets. Each call replaces
    // the present items, so if a form held both entries, the one read last would win.
    filer.DefineBinaryProperty(QStringLiteral("Items.ItemData"), [this](const QByteArray& b) { ReadStoredItems(b, false); });
    filer.DefineBinaryProperty(QStringLiteral("Items.Data"), [this](const QByteArray& b) { ReadStoredItems(b, true); });
}

void RegisterPhotoViewClasses()
{
    vcl::RegisterClass<TRKPhotoView>(QStringLiteral("TRKPhotoView"));
    vcl::RegisterImageListClass();
}
