// The end of the media libraries' bindings at program end.
#pragma once

// Unloads every media library record, each after its uninitialisation where
// it has one: the decoder libraries, the conversion engine, the encoder
// manager, the effect chain, the text and the picture library. Records load
// again on their next use.
void UnloadMediaLibraries();
