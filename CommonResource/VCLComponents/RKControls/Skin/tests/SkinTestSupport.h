// A small generated skin for the tests: one picture whose areas have
// distinct colours, written with the skin files into a temporary folder.
#pragma once
#include "SkinEngine.h"
#include "TestSupport.h"

#include <QImage>
#include <gtest/gtest.h>
#include <QString>
#include <string>

namespace skintest {

// The test picture (128 x 64, with alpha):
//   (0,0,30,30)   nine-slice source, margins 10: nine cells of nine colours
//   (30,0,16,16)  a centred icon: a diagonal on white
//   (46,0,10,10)  a tile: blue with a yellow top row and left column
//   (0,32,48,16)  frame strip of three 16 x 16 frames: red, green, blue
//   (48,32,16,16) key-coloured (magenta) square with a blue 8 x 8 centre
//   (64,32,16,16) alpha ramp of white from transparent (left) to opaque
QImage TestPicture(int scale = 1);

// Writes the picture (and test@2x.png when withHiDpi) and `xml` as
// Controls.xml into the folder.
void WriteSkin(const std::filesystem::path& folder, const std::string& xml, bool withHiDpi = false);

// The items of the drawing cases, as one skin file.
std::string DrawingSkinXml();

// A background that shows transparency: a grey and a dark checker of 4.
QImage Canvas(int w, int h, qreal dpr = 1);

// Compares with the committed reference picture tests/data/reference/<name>.png
// (at most 8 per channel on at most 0.5 % of pixels); with the environment
// variable REEL_WRITE_SKIN_REFERENCES set the picture is written instead.
::testing::AssertionResult MatchesReference(const QImage& image, const std::string& name);

} // namespace skintest
