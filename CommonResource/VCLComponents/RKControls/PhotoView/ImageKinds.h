// Image kinds of picture files, told by the file name's extension.
#pragma once
#include <string>

enum class TImageKind : int {
    Bmp = 1,
    Jpeg = 2, // also every extension not listed below
    Gif = 3,
    Png = 4,
    Jpeg2000 = 5,
    Tiff = 6,
    Icon = 7,
    Wmf = 8,
    Emf = 9,
};

// The kind of a file by its extension, letter case aside; a name without an
// extension, or with one not listed, counts as JPEG.
TImageKind ImageKindOf(const std::u16string& fileName);
