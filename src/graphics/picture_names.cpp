/*
 * Classifies picture names, turns solid-colour names into pixels, finds a composite's lines in a
 * rule list and normalises the names that commands give. Rule-list lines are matched and split
 * after spaces and tabs are trimmed from both ends.
 */
#include "graphics/picture_names.h"

#include "graphics/image.h"
#include "platform/cp932.h"
#include "script/interpreter/line_fields.h"

namespace velm {

namespace {

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

int channelOf(char c) {
  // Only '0'–'9' and 'A'–'F' scale by 16, so 'F' gives 240 and '8' gives 128, while lower-case
  // letters fall through to 255.
  if (c >= '0' && c <= '9') return (c - '0') * 16;
  if (c >= 'A' && c <= 'F') return (c - 'A' + 10) * 16;
  return 255;
}

}  // namespace

PictureNameKind pictureNameKind(std::string_view name, PictureUse use) {
  if (name.empty()) return PictureNameKind::kEmpty;
  // '#' is tested first, so "#S12" is always a composite, and sprite use never yields a colour.
  if (name.front() == '#') return PictureNameKind::kComposite;
  if (name.front() == 'S') {
    if (use == PictureUse::kBackground && name.size() == 4) return PictureNameKind::kColour;
    if (use == PictureUse::kOverlay && name.size() == 5) return PictureNameKind::kColour;
  }
  return PictureNameKind::kPlain;
}

std::optional<std::uint32_t> colourFromName(std::string_view name) {
  if ((name.size() != 4 && name.size() != 5) || name.front() != 'S') return std::nullopt;
  // "S8F0" gives red 128, green 240, blue 0 and alpha 255, and a fifth character sets alpha the
  // same way.
  const int alpha = name.size() == 5 ? channelOf(name[4]) : 255;
  return makePixel(channelOf(name[1]), channelOf(name[2]), channelOf(name[3]), alpha);
}

std::optional<std::vector<CompositeLine>> findComposite(const std::vector<std::string>& list,
                                                        std::string_view composite_name,
                                                        int max_lines) {
  if (composite_name.empty() || composite_name.front() != '#') return std::nullopt;
  std::size_t entry = 0;
  for (; entry < list.size(); ++entry) {
    // Rule lines keep the blanks before a cut-off comment; they are no part
    // of the entry's name.
    if (trimBlanks(list[entry]) == composite_name) break;
  }
  if (entry == list.size()) return std::nullopt;
  std::vector<CompositeLine> lines;
  // Empty lines count toward max_lines like any other line.
  for (std::size_t i = entry + 1; i < list.size() && static_cast<int>(lines.size()) < max_lines;
       ++i) {
    const std::string& text = list[i];
    // The stop test reads the untrimmed first character, so only a '#' in the first column ends
    // the composite.
    if (!text.empty() && text.front() == '#') break;
    CompositeLine line;
    line.name = std::string(trimBlanks(lineParam(text, 0)));
    line.x = lineNumberParam(text, 1);
    line.y = lineNumberParam(text, 2);
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string missingCompositeMessage(std::string_view name) {
  return "picture group '" + std::string(name) + "' not found";
}

std::string normalisePictureName(int kind, std::string_view name) {
  std::string upper = upperAscii(name);
  // Kinds 2 and 3 gain a '#', so "abc" becomes "#ABC", while an empty name stays empty.
  if ((kind == 2 || kind == 3) && !upper.empty() && upper.front() != '#') upper.insert(0, "#");
  return upper;
}

}  // namespace velm
