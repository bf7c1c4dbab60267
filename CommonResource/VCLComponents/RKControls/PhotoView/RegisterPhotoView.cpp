#include "PhotoView.h"

void RegisterPhotoViewClasses()
{
    vcl::RegisterClass<TRKPhotoView>(QStringLiteral("TRKPhotoView"));
}
