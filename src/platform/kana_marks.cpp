/*
 * Converts between kana written as a base followed by a combining voiced or semi-voiced mark and
 * their precomposed code points, working on UTF-8 text. Both directions decode one character at a
 * time with decodeAt and ask composed() whether a base and mark pair has a precomposed form. The
 * lookup tables hold hiragana code points, and inList also accepts the katakana counterparts.
 * Bytes that do not decode are copied one at a time, so malformed input is never dropped.
 */
#include "platform/kana_marks.h"

#include <cstdint>
#include <optional>

namespace velm {

namespace {

constexpr char32_t kVoicedMark = 0x3099;
constexpr char32_t kSemiVoicedMark = 0x309A;

// Hiragana bases with a voiced form one code point above them; the katakana
// bases are these plus 0x60.
constexpr char32_t kVoicedBases[] = {0x304B, 0x304D, 0x304F, 0x3051, 0x3053, 0x3055, 0x3057,
                                     0x3059, 0x305B, 0x305D, 0x305F, 0x3061, 0x3064, 0x3066,
                                     0x3068, 0x306F, 0x3072, 0x3075, 0x3078, 0x307B};
// Of those, the ones with a semi-voiced form two code points above (は行).
constexpr char32_t kSemiVoicedBases[] = {0x306F, 0x3072, 0x3075, 0x3078, 0x307B};

struct Pair {
  char32_t base;
  char32_t composed;
};
// Voiced forms that are not one code point above their base.
constexpr Pair kOtherVoiced[] = {{0x3046, 0x3094}, {0x309D, 0x309E}, {0x30A6, 0x30F4},
                                 {0x30EF, 0x30F7}, {0x30F0, 0x30F8}, {0x30F1, 0x30F9},
                                 {0x30F2, 0x30FA}, {0x30FD, 0x30FE}};

// Matches a hiragana entry or its katakana counterpart 0x60 above it. For example, 0x30AB matches
// the entry 0x304B.
bool inList(char32_t c, const char32_t* list, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (list[i] == c || list[i] + 0x60 == c) return true;
  }
  return false;
}

// Worked examples: (0x304B, 0x3099) gives 0x304C, and (0x306F, 0x309A) gives 0x3071. A pair with
// no precomposed form gives nothing.
std::optional<char32_t> composed(char32_t base, char32_t mark) {
  if (mark == kVoicedMark) {
    if (inList(base, kVoicedBases, std::size(kVoicedBases))) return base + 1;
    for (const Pair& p : kOtherVoiced) {
      if (p.base == base) return p.composed;
    }
  } else if (mark == kSemiVoicedMark) {
    if (inList(base, kSemiVoicedBases, std::size(kSemiVoicedBases))) return base + 2;
  }
  return std::nullopt;
}

// One UTF-8 character at `i`: its code point and length, or nothing.
std::optional<std::pair<char32_t, std::size_t>> decodeAt(std::string_view s, std::size_t i) {
  // The caller keeps i below s.size(). Only the lead byte pattern, the length and the continuation
  // bytes are checked, not overlong forms or ranges.
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return std::pair<char32_t, std::size_t>{b0, 1};
  std::size_t n = 0;
  char32_t c = 0;
  if ((b0 & 0xE0) == 0xC0) {
    n = 2;
    c = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3;
    c = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4;
    c = b0 & 0x07;
  } else {
    return std::nullopt;
  }
  if (i + n > s.size()) return std::nullopt;
  for (std::size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (b & 0x3F);
  }
  return std::pair<char32_t, std::size_t>{c, n};
}

// Kana and the marks are all three-byte characters.
void appendKana(std::string& out, char32_t c) {
  // This assumes c lies in 0x800–0xFFFF, which holds for every value composed() or the marks can
  // produce.
  out += static_cast<char>(0xE0 | (c >> 12));
  out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out += static_cast<char>(0x80 | (c & 0x3F));
}

}  // namespace

// Each character is decoded, and when the next character is a mark that composed() accepts for it,
// both are replaced by one precomposed kana. The output is never longer than the input, because
// the six bytes of a pair become three.
std::string composeKanaMarks(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto here = decodeAt(utf8, i);
    // A byte that does not start a valid character is copied alone, and scanning resumes at the
    // following byte.
    if (!here) {
      out += utf8[i++];
      continue;
    }
    const std::size_t next = i + here->second;
    // A mark is looked for only when at least one byte follows the base. A base at the very end is
    // copied unchanged.
    if (next < utf8.size()) {
      if (const auto mark = decodeAt(utf8, next)) {
        if (const auto c = composed(here->first, mark->first)) {
          appendKana(out, *c);
          i = next + mark->second;
          continue;
        }
      }
    }
    out.append(utf8.substr(i, here->second));
    i = next;
  }
  return out;
}

// The reserve allows for some growth, since each split turns three bytes into six. Longer results
// just reallocate.
std::string decomposeKanaMarks(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + 8);
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto here = decodeAt(utf8, i);
    if (!here) {
      out += utf8[i++];
      continue;
    }
    bool split = false;
    const char32_t c = here->first;
    // The voiced mark is tried first with the base one below c, then the semi-voiced mark with the
    // base two below. A candidate counts only if composing it again gives back exactly c. For
    // example, 0x3071 fails as voiced, because 0x3070 is no base, but succeeds as 0x306F plus
    // 0x309A.
    for (const char32_t mark : {kVoicedMark, kSemiVoicedMark}) {
      const char32_t step = mark == kVoicedMark ? 1 : 2;
      // Guards against unsigned underflow of c - step for the smallest code points.
      if (c < step) continue;
      std::optional<char32_t> back = composed(c - step, mark);
      char32_t base = c - step;
      // When base-plus-step does not round-trip, the irregular pairs are searched by composed
      // form, for the voiced mark only. For example, 0x3094 splits into 0x3046 and 0x3099.
      if (!back || *back != c) {
        back.reset();
        for (const Pair& p : kOtherVoiced) {
          if (mark == kVoicedMark && p.composed == c) {
            back = c;
            base = p.base;
          }
        }
      }
      if (back) {
        appendKana(out, base);
        appendKana(out, mark);
        split = true;
        break;
      }
    }
    if (!split) out.append(utf8.substr(i, here->second));
    i += here->second;
  }
  return out;
}

}  // namespace velm
