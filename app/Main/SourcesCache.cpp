#include "SourcesCache.h"

#include "SourcesList.h"

void TSourcesCacheDeleter::operator()(TFileSourcesList* list) const
{
    delete list;
}

TSourcesCachePtr MakeSourcesCache()
{
    return TSourcesCachePtr(new TFileSourcesList());
}
