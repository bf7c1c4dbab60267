#include "RegisterClipEdit.h"

#include "MediaPlayerView.h"

void RegisterClipEditClasses()
{
    vcl::RegisterClass<TMediaPlayerView>("TMediaPlayerView");
}
