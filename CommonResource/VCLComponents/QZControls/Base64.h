// Base64 with the standard alphabet and "=" padding (proxy credentials, and
// the signatures of downloaded installers).
#pragma once
#include <string>
#include <string_view>

std::string Base64Encode(std::string_view bytes, bool stripPadding = false);
// Decodes standard Base64 (padding optional, white space skipped); false for
// any other character or a malformed length.
bool Base64Decode(std::string_view text, std::string& bytes);
