// Helpers shared by the configuration tests: a configuration with a
// distinct value in every field, and small byte-level builders.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "config/engine_config.h"

namespace velm::test {

// Gives every field of the file a different, non-zero value (texts mix
// ASCII and double-byte characters; some fill their whole width).
struct FillEveryField {
  int counter = 0;

  void text(const char*, const char*, std::size_t, std::size_t width, std::string& s) {
    ++counter;
    // "名" (0x96 0xBC) then the counter, then 'x' up to the whole width
    // for every third field.
    std::string t = "\x96\xBC" + std::to_string(counter);
    if (counter % 3 == 0) t.append(width > t.size() ? width - t.size() : 0, 'x');
    if (t.size() > width) t = std::to_string(counter % 1000).substr(0, width);
    s = t;
  }
  template <class T>
  T next() {
    ++counter;
    if constexpr (std::is_signed_v<T>) {
      int v = (counter * 37) % 30000 + 1;
      return static_cast<T>(counter % 2 ? -v : v);
    } else {
      return static_cast<T>(counter % std::numeric_limits<T>::max() + 1);
    }
  }
  template <class T>
  void number(const char*, const char*, std::size_t, T& v) {
    v = next<T>();
  }
  template <class S>
  void numbers(const char*, const char*, std::size_t, std::size_t, S vs) {
    for (auto& x : vs) x = next<typename S::value_type>();
  }
  void rect(const char*, const char*, std::size_t, ControlRect& r) {
    r.x1 = next<std::int16_t>();
    r.y1 = next<std::int16_t>();
    r.x2 = next<std::int16_t>();
    r.y2 = next<std::int16_t>();
  }
};

inline EngineConfig everyFieldSet() {
  EngineConfig c;
  FillEveryField fill;
  visitConfigFields(c, fill);
  return c;
}

inline void putU8(Bytes& f, std::size_t off, int v) { f.at(off) = static_cast<std::uint8_t>(v); }
inline void putS16(Bytes& f, std::size_t off, int v) {
  auto u = static_cast<std::uint16_t>(v);
  f.at(off) = static_cast<std::uint8_t>(u & 0xFF);
  f.at(off + 1) = static_cast<std::uint8_t>(u >> 8);
}
inline void putText(Bytes& f, std::size_t off, const std::string& s) {
  for (std::size_t i = 0; i < s.size(); ++i) f.at(off + i) = static_cast<std::uint8_t>(s[i]);
}

}  // namespace velm::test
