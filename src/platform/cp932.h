// Code page 932 (Shift-JIS) helpers. Engine strings are CP932 byte strings;
// conversion to UTF-8 happens only where text meets the operating system.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velm {

// True for the first byte of a double-byte character (0x81-0x9F, 0xE0-0xFC).
constexpr bool isLeadByte(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Length in bytes (1 or 2) of the character starting at text[i]. A lead byte
// at the very end of the text counts as one byte.
std::size_t charLength(std::string_view text, std::size_t i);

// Upper-cases the letters a-z only; every other byte, including the trail
// bytes of double-byte characters, stays as it is.
std::string upperAscii(std::string_view text);

// Compares two names after upperAscii.
bool equalsIgnoreAsciiCase(std::string_view a, std::string_view b);

// Conversions. Invalid input gives nullopt.
std::optional<std::string> cp932ToUtf8(std::string_view cp932);
std::optional<std::string> utf8ToCp932(std::string_view utf8);

// Lossy forms for messages: an unconvertible byte becomes '?'.
std::string cp932ToUtf8Lossy(std::string_view cp932);
std::string utf8ToCp932Lossy(std::string_view utf8);

// utf8ToCp932 for many short pieces of one text: the converter is opened
// once and reused, where utf8ToCp932 opens one a call. Not for sharing
// between threads.
class Utf8ToCp932Converter {
 public:
  Utf8ToCp932Converter();
  ~Utf8ToCp932Converter();
  Utf8ToCp932Converter(const Utf8ToCp932Converter&) = delete;
  Utf8ToCp932Converter& operator=(const Utf8ToCp932Converter&) = delete;
  // As utf8ToCp932(utf8).
  std::optional<std::string> convert(std::string_view utf8);

 private:
  void* cd_;  // the iconv descriptor; (iconv_t)-1 when it could not be opened
};

}  // namespace velm
