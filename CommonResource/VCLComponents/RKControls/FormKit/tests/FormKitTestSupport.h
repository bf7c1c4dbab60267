// What the FormKit tests share: the Default skin of the build and the
// comparison with reference pictures.
#pragma once
#include "SkinEngine.h"

#include <QImage>
#include <gtest/gtest.h>
#include <string>

namespace formkittest {

// Points engine at the Default skin of the program folder and loads its controls.
void LoadDefaultSkin(TRKSkinEngine& engine);

// Compares with tests/data/reference/<name>.png (at most 8 per channel on at
// most 0.5 % of the pixels); with REEL_WRITE_FORMKIT_REFERENCES set the
// picture is written instead.
::testing::AssertionResult MatchesReference(const QImage& image, const std::string& name);

} // namespace formkittest
