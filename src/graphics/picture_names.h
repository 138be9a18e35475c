// The picture-name grammar and the composite rule lists.
//
// A picture name is empty (nothing), '#' and a name (a composite described
// by a rule list), 'S' and three characters for a background or 'S' and four
// characters for an overlay (a solid colour), or a plain name looked up in
// the picture archives. Names are compared after upper-casing a–z only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velm {

// The rule lists of composites: the lines of "_sprset" (section "#RULE_SPR")
// and "_bgset" (section "#RULE_BG") as their rule readers stored them
// (upper-cased). A composite is a line '#' + name followed by its lines.
struct RuleLists {
  std::vector<std::string> sprites;
  std::vector<std::string> backgrounds;
};

// Which layer a name is for: the colour forms differ.
enum class PictureUse : std::uint8_t {
  kBackground,  // "S" + 3 characters is a colour
  kOverlay,     // "S" + 4 characters is a colour with alpha
  kSprite,      // sprites and faces: no colour form
};

enum class PictureNameKind : std::uint8_t { kEmpty, kComposite, kColour, kPlain };

PictureNameKind pictureNameKind(std::string_view name, PictureUse use);

// The colour of "S" + 3 characters (red, green, blue; alpha 255) or "S" + 4
// characters (red, green, blue, alpha) as a pixel value (graphics/image.h).
// Each character gives its value × 16 for '0'–'9' and 'A'–'F' and 255 for
// any other character. nullopt for other names.
std::optional<std::uint32_t> colourFromName(std::string_view name);

// One line of a composite: a picture name and two numbers, written as
// "name" or "name, x, y" (missing numbers are 0). On the first line of a
// sprite or face composite, x holds the vertical offset.
struct CompositeLine {
  std::string name;  // blanks around it removed; empty for an empty line
  int x = 0;
  int y = 0;
};

// The lines of a composite, at most max_lines of them (the base line and the
// parts): those after the entry up to the next line beginning with '#' or
// the end of the list. Empty lines are kept as lines with an empty name, so
// callers can count or skip them. nullopt when the list has no entry
// `composite_name` (which begins with '#'); an entry on the list's last line
// gives no lines.
std::optional<std::vector<CompositeLine>> findComposite(const std::vector<std::string>& list,
                                                        std::string_view composite_name,
                                                        int max_lines);

// How many lines a composite may have: the base picture and four parts for a
// background, six for a sprite or face.
inline constexpr int kBackgroundCompositeLines = 5;
inline constexpr int kSpriteCompositeLines = 7;

// The report for a composite missing from its list:
// "picture group '#NAME' not found".
std::string missingCompositeMessage(std::string_view name);

// Picture layers: the name as the command gave it becomes the name the
// layers use. kind 1 background (upper case), 2 sprite and 3 face (upper
// case, '#' put before a non-empty name that lacks one).
std::string normalisePictureName(int kind, std::string_view name);

}  // namespace velm
