// Bounds-checked reading of operands from a slot's code. A compiled image is
// outside input: every read past the record's end (or the code's) gives 0 and
// marks the reader failed instead of reading outside the buffer.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velm {

struct ScriptReader {
  ScriptReader(const std::vector<std::uint8_t>& code_bytes, std::uint32_t start)
      : code(code_bytes), pc(start), limit(static_cast<std::uint32_t>(code_bytes.size())) {}

  const std::vector<std::uint8_t>& code;
  std::uint32_t pc;
  std::uint32_t limit;  // reads stop here (the end of the current record)
  bool failed = false;

  std::uint8_t u8() {
    if (pc >= limit || pc >= code.size()) {
      failed = true;
      return 0;
    }
    return code[pc++];
  }
  std::uint16_t u16() {
    std::uint16_t lo = u8();
    std::uint16_t hi = u8();
    return static_cast<std::uint16_t>(lo | (hi << 8));
  }
  std::int16_t s16() { return static_cast<std::int16_t>(u16()); }
  // A string operand: a signed index into the table; a negative or absent
  // index gives the empty string.
  std::string string(const std::vector<std::string>& table) {
    std::int16_t i = s16();
    if (i < 0 || static_cast<std::size_t>(i) >= table.size()) return {};
    return table[static_cast<std::size_t>(i)];
  }
  // True when the string operand at pc is present (index >= 0); advances.
  bool stringPresent(const std::vector<std::string>& table, std::string& out) {
    std::int16_t i = s16();
    if (i < 0) {
      out.clear();
      return false;
    }
    out = static_cast<std::size_t>(i) < table.size() ? table[static_cast<std::size_t>(i)]
                                                     : std::string();
    return true;
  }
  // The code up to the reader's limit, for the expression evaluator.
  std::span<const std::uint8_t> span() const {
    std::size_t n = limit < code.size() ? limit : code.size();
    return {code.data(), n};
  }
  // The offset after the record that starts at pc (pc + 3 + its length).
  std::uint32_t recordEnd() const {
    if (pc + 2 >= code.size()) return static_cast<std::uint32_t>(code.size());
    return pc + 3u + code[pc + 2];
  }
};

}  // namespace velm
