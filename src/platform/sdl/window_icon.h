// The window icon: Linux has no icon resources in the program file, so the
// icon is drawn here, a white "V" on a rounded indigo square.
#pragma once

#include <cstdint>
#include <vector>

namespace velm {

inline constexpr int kIconSize = 32;

// kIconSize × kIconSize pixels, 0xAARRGGBB, rows top to bottom.
std::vector<std::uint32_t> drawWindowIcon();

}  // namespace velm
