/*
 * Turns script source bytes into code page 932 and checks code page 932 text. decodeSource either
 * passes the bytes through or converts them from UTF-8, with looksLikeUtf8 making the automatic
 * choice. Conversion walks the text one UTF-8 sequence at a time, sends runs of multi-byte
 * characters to one Utf8ToCp932Converter, and tracks lines and columns for its issues.
 * findInvalidCp932 works on lines that are already split and reports at most one bad spot per
 * line.
 */
#include "script/compiler/source_encoding.h"

#include <cstdio>
#include <optional>

#include "platform/cp932.h"

namespace velm {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Length of the UTF-8 sequence starting at s[i], or 0 when it is not one.
std::size_t utf8Length(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  // The lead byte alone sets the length. Only the presence and 10xxxxxx form of the continuation
  // bytes are checked, so overlong forms pass here, and a lone continuation byte gives 0.
  std::size_t n = b < 0x80           ? 1
                  : (b >> 5) == 0x6  ? 2
                  : (b >> 4) == 0xE  ? 3
                  : (b >> 3) == 0x1E ? 4
                                     : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  }
  return n;
}

std::string hexByte(unsigned char b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", b);
  return buf;
}

std::string codePoint(std::string_view ch) {
  // Masks off the lead byte's length bits, then appends six bits per continuation byte. For E3 81
  // 82: 0x3, then 0xC1, then 0x3042, printed as U+3042.
  std::uint32_t cp = static_cast<unsigned char>(ch[0]);
  if (ch.size() == 2) cp &= 0x1F;
  if (ch.size() == 3) cp &= 0x0F;
  if (ch.size() == 4) cp &= 0x07;
  for (std::size_t k = 1; k < ch.size(); ++k)
    cp = cp << 6 | (static_cast<unsigned char>(ch[k]) & 0x3F);
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
  return buf;
}

}  // namespace

bool looksLikeUtf8(std::string_view bytes) {
  // Empty or pure ASCII input returns false, so such a file stays code page 932 under kAuto.
  bool beyond_ascii = false;
  for (std::size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t n = utf8Length(bytes, i);
    if (n < 2) return false;
    // Overlong forms and surrogates are not UTF-8 either.
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
    // Rejects lead bytes below C2 (overlong two-byte forms), E0 with b1 below A0 and F0 with b1
    // below 90 (overlong longer forms), ED with b1 from A0 (surrogates), and leads past F4, or F4
    // with b1 from 90 (beyond U+10FFFF).
    if (b0 < 0xC2 || (b0 == 0xE0 && b1 < 0xA0) || (b0 == 0xED && b1 >= 0xA0) ||
        (b0 == 0xF0 && b1 < 0x90) || b0 > 0xF4 || (b0 == 0xF4 && b1 >= 0x90)) {
      return false;
    }
    beyond_ascii = true;
    i += n;
  }
  return beyond_ascii;
}

DecodedSource decodeSource(std::string_view file_bytes, SourceEncoding encoding) {
  DecodedSource out;
  const bool marked = file_bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark;
  // The bytes are kept as they are for kCp932 without a mark, or for kAuto when they do not look
  // like UTF-8. kUtf8 always goes on to conversion.
  if (!marked && (encoding == SourceEncoding::kCp932 ||
                  (encoding == SourceEncoding::kAuto && !looksLikeUtf8(file_bytes)))) {
    out.bytes = std::string(file_bytes);
    return out;
  }
  if (marked) file_bytes.remove_prefix(kUtf8Mark.size());
  out.converted = true;
  out.bytes.reserve(file_bytes.size());
  Utf8ToCp932Converter converter;
  // Lines count from 0, as SourceIssue does. The column counts characters rather than bytes, so a
  // three-byte character advances it by one.
  int line = 0;
  int column = 1;  // characters from 1
  for (std::size_t i = 0; i < file_bytes.size();) {
    const char c = file_bytes[i];
    if (c == '\n' || c == '\r') {
      out.bytes.push_back(c);
      // A CR LF pair is copied whole and counts as a single line end; a lone CR or LF also ends a
      // line.
      if (c == '\r' && i + 1 < file_bytes.size() && file_bytes[i + 1] == '\n') {
        out.bytes.push_back('\n');
        ++i;
      }
      ++i;
      ++line;
      column = 1;
      continue;
    }
    const std::size_t n = utf8Length(file_bytes, i);
    // A byte that starts no valid sequence becomes '?', is reported and is skipped on its own, so
    // decoding resumes at the next byte.
    if (n == 0) {
      out.issues.push_back(
          {line, column, "byte " + hexByte(static_cast<unsigned char>(c)) + " is not UTF-8"});
      out.bytes.push_back('?');
      ++i;
      ++column;
      continue;
    }
    std::string_view ch = file_bytes.substr(i, n);
    if (n > 1) {
      // A run of characters beyond ASCII converts in one call when every one
      // of them has a code page 932 form (one conversion a run, not one a
      // character); otherwise they are taken one by one below.
      std::size_t end = i;
      int count = 0;
      for (std::size_t k; end < file_bytes.size() && (k = utf8Length(file_bytes, end)) > 1;
           end += k) {
        ++count;
      }
      // The run stops at the first ASCII byte, line end or invalid byte; three Japanese characters
      // followed by 'a' give count 3 and one convert call. A run of one character, or a run the
      // converter fails on or turns into nothing, falls to the per-character path, which reports
      // only the characters that fail.
      if (count > 1) {
        if (std::optional<std::string> run = converter.convert(file_bytes.substr(i, end - i));
            run && !run->empty()) {
          out.bytes += *run;
          i = end;
          column += count;
          continue;
        }
      }
    }
    // A one-byte sequence is ASCII and is copied unchanged.
    if (n == 1) {
      out.bytes.push_back(c);
    } else if (std::optional<std::string> converted = converter.convert(ch);
               converted && !converted->empty()) {
      out.bytes += *converted;
    } else {
      out.issues.push_back({line, column,
                            "character '" + std::string(ch) + "' (" + codePoint(ch) +
                                ") cannot be written in code page 932"});
      out.bytes.push_back('?');
    }
    i += n;
    ++column;
  }
  return out;
}

std::vector<SourceIssue> findInvalidCp932(const std::vector<std::string>& lines) {
  std::vector<SourceIssue> issues;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    const std::string& s = lines[l];
    // The usual line passes in one conversion of all its two-byte
    // characters; a line with a bad one is looked at character by character.
    std::string pairs;
    bool plain = true;
    // Trail bytes must be 40 to FC and not 7F, and the single bytes 80, A0 and FD to FF are never
    // valid. A lead byte at the end of the line fails as a single byte, which sends the line to
    // the slow pass.
    for (std::size_t i = 0; i < s.size() && plain;) {
      const auto b = static_cast<unsigned char>(s[i]);
      if (isLeadByte(b) && i + 1 < s.size()) {
        const auto t = static_cast<unsigned char>(s[i + 1]);
        plain = t >= 0x40 && t != 0x7F && t <= 0xFC;
        pairs.append(s, i, 2);
        i += 2;
      } else {
        plain = !isLeadByte(b) && b != 0x80 && b != 0xA0 && b < 0xFD;
        ++i;
      }
    }
    // cp932ToUtf8 serves only as a check here: when it gives nothing for the gathered pairs, the
    // line is scanned character by character.
    if (plain && (pairs.empty() || cp932ToUtf8(pairs))) continue;
    int column = 1;
    // Columns count characters from 1, with a two-byte pair counting once.
    for (std::size_t i = 0; i < s.size(); ++column) {
      const auto b = static_cast<unsigned char>(s[i]);
      std::string bad;
      std::size_t step = 1;
      if (isLeadByte(b)) {
        const bool has_trail = i + 1 < s.size();
        const auto t = has_trail ? static_cast<unsigned char>(s[i + 1]) : 0;
        if (!has_trail || t < 0x40 || t == 0x7F || t > 0xFC) {
          bad = hexByte(b) + (has_trail ? " " + hexByte(t) : std::string());
        } else {
          step = 2;
          if (!cp932ToUtf8(s.substr(i, 2))) bad = hexByte(b) + " " + hexByte(t);
        }
      } else if (b == 0x80 || b == 0xA0 || b >= 0xFD) {
        bad = hexByte(b);
      }
      if (!bad.empty()) {
        issues.push_back(
            {static_cast<int>(l), column,
             "bytes " + bad + " are neither UTF-8 nor code page 932 (save the file as UTF-8)"});
        break;  // one report a line is enough to find it
      }
      i += step;
    }
  }
  return issues;
}

}  // namespace velm
