/*
 * Splits a line into fields separated by ',' or ':' after the line's leading blanks, and reads
 * decimal or '$'-hexadecimal integers. findField finds field n by counting separators, and the
 * three public getters differ only in what they give for a missing field.
 */
#include "script/interpreter/line_fields.h"

#include <optional>

namespace velm {

namespace {

std::optional<std::string_view> findField(std::string_view text, int n) {
  if (text.empty()) return std::nullopt;
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  // The loop runs up to text.size() inclusive so that a trailing separator gives an empty last
  // field: for "a,b," with n = 2, n reaches 0 at i = 4 and the result is "", not nothing.
  for (; i <= text.size(); ++i) {
    if (n == 0) {
      std::size_t end = text.find_first_of(",:", i);
      if (end == std::string_view::npos) end = text.size();
      return text.substr(i, end - i);
    }
    if (i == text.size()) break;
    if (text[i] == ',' || text[i] == ':') --n;
  }
  return std::nullopt;
}

}  // namespace

std::string lineParam(std::string_view text, int n) {
  return std::string(findField(text, n).value_or(std::string_view()));
}

std::string lineParamOrEnd(std::string_view text, int n) {
  auto f = findField(text, n);
  return f ? std::string(*f) : std::string("_EOL_");
}

std::int32_t lineNumberParam(std::string_view text, int n) {
  auto f = findField(text, n);
  // A field that is present but not numeric also gives 0, since parseNumber stops at its first
  // other character.
  return f ? parseNumber(*f) : 0;
}

std::int32_t parseNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  bool hex = false;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  if (i < text.size() && text[i] == '$') {
    hex = true;
    ++i;
  }
  // Unsigned arithmetic: very long digit strings wrap instead of overflowing.
  std::uint32_t value = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c >= '0' && c <= '9') {
      value = value * (hex ? 16u : 10u) + static_cast<std::uint32_t>(c - '0');
    } else if (hex && c >= 'A' && c <= 'F') {
      value = value * 16u + static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      break;
    }
  }
  // The sign is applied in unsigned arithmetic, so "-5" becomes 0u - 5 and casts back to -5, and
  // "-$10" gives -16.
  if (negative) value = 0u - value;
  return static_cast<std::int32_t>(value);
}

}  // namespace velm
