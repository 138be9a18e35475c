/*
 * Steps through CP932 text by whole characters, so ASCII case folding never changes the second
 * byte of a double-byte character, and converts between CP932 and UTF-8 with iconv. Every
 * conversion goes through convertWith: the free functions open a descriptor for each call via
 * convert and close it after, while Utf8ToCp932Converter keeps one open for its lifetime. Sharing
 * one descriptor works because convertWith resets it on every exit.
 */
#include "platform/cp932.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace velm {

std::size_t charLength(std::string_view text, std::size_t i) {
  // A lead byte makes a pair with whatever byte follows it, but a lead byte that is the last byte
  // counts alone, so a caller stepping by the result never passes the end.
  if (i < text.size() && isLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) {
    return 2;
  }
  return 1;
}

std::string upperAscii(std::string_view text) {
  std::string out(text);
  // Trail bytes can lie in 'a'-'z', so the loop steps by whole characters and folds only one-byte
  // characters.
  for (std::size_t i = 0; i < out.size();) {
    std::size_t n = charLength(out, i);
    if (n == 1 && out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<char>(out[i] - 'a' + 'A');
    i += n;
  }
  return out;
}

bool equalsIgnoreAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && upperAscii(a) == upperAscii(b);
}

namespace {

// Converts with the open descriptor `cd` (left in its initial state); when
// lossy, a byte that cannot be converted is replaced by '?' and conversion
// goes on.
std::optional<std::string> convertWith(iconv_t cd, std::string_view in, bool lossy) {
  std::string out;
  // Four output bytes per input byte, plus slack, usually fit in one pass; when they do not, E2BIG
  // goes round the loop again.
  std::vector<char> buf(in.size() * 4 + 16);
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  bool failed = false;
  while (src_left > 0) {
    char* dst = buf.data();
    std::size_t dst_left = buf.size();
    std::size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
    out.append(buf.data(), static_cast<std::size_t>(dst - buf.data()));
    if (r == static_cast<std::size_t>(-1)) {
      // What was produced is already appended, so the same buffer is reused for the rest of the
      // input.
      if (errno == E2BIG) continue;
      if (!lossy) {
        failed = true;
        break;
      }
      out.push_back('?');
      ++src;
      --src_left;
      // The offending input byte is passed over and the shift state is reset before the rest is
      // converted.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  // The reset on every exit lets Utf8ToCp932Converter reuse its descriptor for the next call.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (failed) return std::nullopt;
  return out;
}

std::optional<std::string> convert(const char* to, const char* from, std::string_view in,
                                   bool lossy) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::optional<std::string> out = convertWith(cd, in, lossy);
  iconv_close(cd);
  return out;
}

}  // namespace

std::optional<std::string> cp932ToUtf8(std::string_view cp932) {
  return convert("UTF-8", "CP932", cp932, false);
}

std::optional<std::string> utf8ToCp932(std::string_view utf8) {
  return convert("CP932", "UTF-8", utf8, false);
}

std::string cp932ToUtf8Lossy(std::string_view cp932) {
  return convert("UTF-8", "CP932", cp932, true).value_or(std::string());
}

std::string utf8ToCp932Lossy(std::string_view utf8) {
  return convert("CP932", "UTF-8", utf8, true).value_or(std::string());
}

Utf8ToCp932Converter::Utf8ToCp932Converter() : cd_(iconv_open("CP932", "UTF-8")) {}

Utf8ToCp932Converter::~Utf8ToCp932Converter() {
  if (cd_ != reinterpret_cast<void*>(-1)) iconv_close(static_cast<iconv_t>(cd_));
}

std::optional<std::string> Utf8ToCp932Converter::convert(std::string_view utf8) {
  if (cd_ == reinterpret_cast<void*>(-1)) return std::nullopt;
  return convertWith(static_cast<iconv_t>(cd_), utf8, false);
}

}  // namespace velm
