#include "RKListView.h"

void RegisterListViewClasses()
{
    vcl::RegisterClass<TRKListView>(QStringLiteral("TRKListView"));
}
