// Small builders shared by the archive tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_format.h"

namespace velm::test {

// A compiled script image with the given parts and source line count.
inline Bytes makeScriptImage(const Bytes& code, const std::vector<std::uint16_t>& labels,
                             const std::vector<std::string>& strings,
                             const std::vector<std::string>& label_names, std::uint16_t lines) {
  Bytes body = code;
  for (auto a : labels) {
    body.push_back(static_cast<std::uint8_t>(a));
    body.push_back(static_cast<std::uint8_t>(a >> 8));
  }
  for (const auto& s : strings) {
    body.insert(body.end(), s.begin(), s.end());
    body.push_back(0);
  }
  for (const auto& s : label_names) {
    body.insert(body.end(), s.begin(), s.end());
    body.push_back(0);
  }
  Bytes image(16 + body.size(), 0);
  std::copy(body.begin(), body.end(), image.begin() + 16);
  storeU32(image.data(), static_cast<std::uint32_t>(body.size()));
  storeU32(image.data() + 4, static_cast<std::uint32_t>(code.size()));
  storeU16(image.data() + 8, static_cast<std::uint16_t>(strings.size()));
  storeU16(image.data() + 10, static_cast<std::uint16_t>(labels.size()));
  storeU16(image.data() + 12, lines);
  return image;
}

inline Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace velm::test
