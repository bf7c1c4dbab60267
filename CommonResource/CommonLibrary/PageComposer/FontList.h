// The font families installed on the system, as the main program offers them.
#pragma once
#include <string>

namespace fontlist {
int Count();
// The family name of installed family number index; empty when out of range.
std::u16string Name(int index);
} // namespace fontlist
