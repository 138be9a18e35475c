// The face the menu strip draws its labels with: a Japanese gothic face found
// through fontconfig, rasterised with FreeType into 32-bit B,G,R,A pictures.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;

namespace velm {

class MenuFont {
 public:
  MenuFont() = default;
  MenuFont(const MenuFont&) = delete;
  MenuFont& operator=(const MenuFont&) = delete;
  ~MenuFont();

  // Finds and loads the face at `pixel_size` pixels; true = failed, with
  // `error` saying why. Without a face every text measures 0 and draws nothing.
  bool open(int pixel_size, std::string& error);
  bool isOpen() const { return face_ != nullptr; }
  // The font file in use, for messages.
  const std::string& fileName() const { return file_; }

  // Width in pixels of a UTF-8 text.
  int measure(std::string_view utf8);
  // Pixels above and below the baseline.
  int ascent() const { return ascent_; }
  int descent() const { return descent_; }
  // Draws a UTF-8 text with its baseline at `baseline`, blending the glyphs'
  // coverage in `rgb` (0xRRGGBB) into `target`; clipped to the target.
  void draw(FrameBuffer& target, int x, int baseline, std::string_view utf8, std::uint32_t rgb);

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  std::string file_;
  int ascent_ = 0;
  int descent_ = 0;
};

// Decodes one UTF-8 character at text[i], advancing i; U+FFFD for a bad one.
char32_t nextCodePoint(std::string_view text, std::size_t& i);

}  // namespace velm
