#include "MediaLibraries.h"

#include "ConverterLib.h"
#include "DataProcessLib.h"
#include "DecoderLib.h"
#include "EncMgrLib.h"
#include "ImageProcLib.h"
#include "TextLib.h"

void UnloadMediaLibraries()
{
    TLibraryBinding* records[] = {&SwfDecoderLib(), &DecMgrLib(),      &ConverterLib(), &EncMgrLib(),
                                  &DataProcessLib(), &TextLib(), &ImageProcLib()};
    for (TLibraryBinding* record : records)
        record->Unload();
}
