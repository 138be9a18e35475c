// velm-pack new DIR [--size WxH]: writes the sources of a small, complete
// game that builds with "sh DIR/build.sh" and plays with "velm DIR/game":
// the configuration description, a build script using this project's
// tools, system pictures drawn here for the starter layout, a title script
// and one scene with a choice.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "archive/picture_codec.h"
#include "archive/png_io.h"
#include "commands.h"
#include "platform/files.h"
#include "starter_game.h"

namespace velm {

namespace {

namespace fs = std::filesystem;

// A colour in 0-255 channels with straight, not premultiplied, alpha; the default is opaque black.
struct Rgba {
  int r = 0, g = 0, b = 0, a = 255;
};

// Interpolates each channel linearly: t = 0 gives x and t = 1 gives y. For example, r = 0 and r =
// 100 at t = 0.25 give 25.
Rgba mixColour(Rgba x, Rgba y, double t) {
  auto m = [t](int p, int q) { return static_cast<int>(std::lround(p + (q - p) * t)); };
  return {m(x.r, y.r), m(x.g, y.g), m(x.b, y.b), m(x.a, y.a)};
}

// Every byte is zero, so the picture starts fully transparent. There are four bytes per pixel, in
// the B, G, R, A order that blendPixel writes.
Picture blankPicture(int w, int h) {
  Picture p;
  p.width = w;
  p.height = h;
  p.pixels.assign(static_cast<std::size_t>(w) * h * 4, 0);
  return p;
}

// Blends `c` at coverage `cover` (0-1) over the pixel, keeping what is
// under a partly transparent colour ("over" compositing, straight alpha).
void blendPixel(Picture& p, int x, int y, Rgba c, double cover) {
  // Pixels outside the picture are ignored, so every drawing helper may reach past the edges
  // freely.
  if (x < 0 || y < 0 || x >= p.width || y >= p.height || cover <= 0) return;
  std::uint8_t* d = &p.pixels[(static_cast<std::size_t>(y) * p.width + x) * 4];
  // The source's effective alpha is its own alpha times the coverage, with the coverage capped at
  // 1.
  const double sa = c.a / 255.0 * std::min(cover, 1.0);
  const double da = d[3] / 255.0;
  // The result's alpha follows the "over" rule. For example, half-transparent colour over an
  // opaque pixel gives oa = 1; over a transparent pixel it gives oa = sa, and the colour is the
  // source's own.
  const double oa = sa + da * (1 - sa);
  // Both source and destination are transparent here; returning early avoids dividing by zero
  // below.
  if (oa <= 0) return;
  auto ch = [&](int s, std::uint8_t dst) {
    // Mixes the colours weighted by their alphas, then divides by the result's alpha to return to
    // straight alpha.
    return static_cast<std::uint8_t>(std::lround((s * sa + dst * da * (1 - sa)) / oa));
  };
  d[0] = ch(c.b, d[0]);
  d[1] = ch(c.g, d[1]);
  d[2] = ch(c.r, d[2]);
  d[3] = static_cast<std::uint8_t>(std::lround(oa * 255));
}

// How far (x + 0.5, y + 0.5) lies inside a rounded rectangle, as a
// coverage for smooth edges: 1 inside, 0 outside, between on the edge.
double roundedCover(double px, double py, double x, double y, double w, double h, double r) {
  // Clamping the point to the rectangle shrunk by r and measuring the distance back, minus r,
  // gives the signed distance to the rounded outline: negative inside, positive outside.
  const double cx = std::clamp(px, x + r, x + w - r);
  const double cy = std::clamp(py, y + r, y + h - r);
  const double dx = px - cx;
  const double dy = py - cy;
  const double outside = std::sqrt(dx * dx + dy * dy) - r;
  // Points outside the bounding box are cut off hard, whatever the distance says.
  if (px < x || py < y || px > x + w || py > y + h) return 0;
  // The 0.5 offset makes a one-pixel ramp centred on the outline. A pixel centre exactly on it
  // gets 0.5, one pixel inside gets 1 and one pixel outside gets 0.
  return std::clamp(0.5 - outside, 0.0, 1.0);
}

// A plate: a rounded rectangle with a vertical gradient and a thin light
// border, the style of every system picture of the starter.
void drawPlate(Picture& p, int x, int y, int w, int h, Rgba top, Rgba bottom, Rgba border) {
  // The corner radius is at most 8 and at most a quarter of the smaller side; a 24-pixel-high
  // plate gets 6.
  const double r = std::min({8.0, w / 4.0, h / 4.0});
  for (int j = y; j < y + h; ++j) {
    // Each row gets one gradient colour. The h > 1 test avoids dividing by zero for a one-row
    // plate.
    const Rgba fill = mixColour(top, bottom, h > 1 ? double(j - y) / (h - 1) : 0);
    for (int i = x; i < x + w; ++i) {
      const double outer = roundedCover(i + 0.5, j + 0.5, x, y, w, h, r);
      if (outer <= 0) continue;
      // The inner shape is inset by 2 pixels. The border is drawn with the coverage outer minus
      // inner and the fill with inner, so together they cover exactly the outer shape with a
      // 2-pixel border.
      const double inner = roundedCover(i + 0.5, j + 0.5, x + 2, y + 2, w - 4, h - 4, r - 2);
      blendPixel(p, i, j, border, outer - inner);
      blendPixel(p, i, j, fill, inner);
    }
  }
}

void fillDisc(Picture& p, double cx, double cy, double radius, Rgba c) {
  // Scans the disc's bounding square widened by a pixel each way. The coverage radius - d + 0.5
  // antialiases the rim, so a pixel centre exactly at the radius gets 0.5.
  for (int j = static_cast<int>(cy - radius - 1); j <= cy + radius + 1; ++j) {
    for (int i = static_cast<int>(cx - radius - 1); i <= cx + radius + 1; ++i) {
      const double d = std::hypot(i + 0.5 - cx, j + 0.5 - cy);
      blendPixel(p, i, j, c, std::clamp(radius - d + 0.5, 0.0, 1.0));
    }
  }
}

// A thick line from (x0, y0) to (x1, y1), for the marks on the buttons.
void drawLine(Picture& p, double x0, double y0, double x1, double y1, double width, Rgba c) {
  const double len = std::hypot(x1 - x0, y1 - y0);
  // Stamps a disc every half pixel along the line, so the stroke has no gaps. At least one step is
  // taken, so a zero-length line still draws a dot.
  const int steps = std::max(1, static_cast<int>(len * 2));
  for (int s = 0; s <= steps; ++s) {
    const double t = double(s) / steps;
    fillDisc(p, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, width / 2, c);
  }
}

// Shared colours of the starter's plates: window, lit and pressed gradients, the light border and
// the mark drawn on buttons.
const Rgba kWindowTop{28, 36, 68, 210};
const Rgba kWindowBottom{12, 16, 36, 230};
const Rgba kBorder{200, 212, 255, 230};
const Rgba kLitTop{70, 96, 170, 235};
const Rgba kLitBottom{40, 58, 120, 240};
const Rgba kPressedTop{20, 26, 50, 240};
const Rgba kMark{235, 240, 255, 255};

// A picture that is one plate filling its whole size, in the window colours unless others are
// given.
Picture plate(int w, int h, Rgba top = kWindowTop, Rgba bottom = kWindowBottom) {
  Picture p = blankPicture(w, h);
  drawPlate(p, 0, 0, w, h, top, bottom, kBorder);
  return p;
}

// The mark of quick button n: a small symbol, so no font is needed.
void drawButtonMark(Picture& p, int n) {
  const double w = p.width;
  const double h = p.height;
  const double cx = w / 2;
  const double cy = h / 2;
  const double s = h * 0.28;
  const double t = std::max(1.5, h / 10);
  switch (n) {
    case 1:  // skip: two arrow heads
      for (double dx : {-s * 0.6, s * 0.6}) {
        drawLine(p, cx + dx - s / 2, cy - s, cx + dx + s / 2, cy, t, kMark);
        drawLine(p, cx + dx + s / 2, cy, cx + dx - s / 2, cy + s, t, kMark);
      }
      break;
    case 2:  // hide: a bar
      drawLine(p, cx - s, cy, cx + s, cy, t, kMark);
      break;
    case 3:  // backlog: three lines
      for (double dy : {-s * 0.8, 0.0, s * 0.8})
        drawLine(p, cx - s, cy + dy, cx + s, cy + dy, t, kMark);
      break;
    case 4:  // auto: a play triangle
      drawLine(p, cx - s / 2, cy - s, cx + s * 0.7, cy, t, kMark);
      drawLine(p, cx + s * 0.7, cy, cx - s / 2, cy + s, t, kMark);
      drawLine(p, cx - s / 2, cy + s, cx - s / 2, cy - s, t, kMark);
      break;
    case 5:  // quick save: arrow down into a tray
    // Quick save and quick load share the stem and the tray line and differ only in where the
    // arrow head sits.
    case 6:  // quick load: arrow up out of it
      drawLine(p, cx, cy - s, cx, cy + s * 0.4, t, kMark);
      if (n == 5) {
        drawLine(p, cx - s / 2, cy - s * 0.1, cx, cy + s * 0.4, t, kMark);
        drawLine(p, cx + s / 2, cy - s * 0.1, cx, cy + s * 0.4, t, kMark);
      } else {
        drawLine(p, cx - s / 2, cy - s * 0.5, cx, cy - s, t, kMark);
        drawLine(p, cx + s / 2, cy - s * 0.5, cx, cy - s, t, kMark);
      }
      drawLine(p, cx - s, cy + s, cx + s, cy + s, t, kMark);
      break;
    default:
      break;
  }
}

// Yes is a ring, no a cross, OK a tick.
void drawAnswerMark(Picture& p, char kind) {
  const double cx = p.width / 2.0;
  const double cy = p.height / 2.0;
  const double s = p.height * 0.28;
  const double t = std::max(2.0, p.height / 10.0);
  if (kind == 'y') {
    // 72 segments of pi/36 (5 degrees) each close the full circle.
    for (int a = 0; a < 72; ++a) {
      const double u = a * 3.14159265 / 36;
      const double v = (a + 1) * 3.14159265 / 36;
      drawLine(p, cx + s * std::cos(u), cy + s * std::sin(u), cx + s * std::cos(v),
               cy + s * std::sin(v), t, kMark);
    }
  } else if (kind == 'n') {
    drawLine(p, cx - s, cy - s, cx + s, cy + s, t, kMark);
    drawLine(p, cx + s, cy - s, cx - s, cy + s, t, kMark);
  } else {
    drawLine(p, cx - s, cy, cx - s / 3, cy + s * 0.7, t, kMark);
    drawLine(p, cx - s / 3, cy + s * 0.7, cx + s, cy - s * 0.7, t, kMark);
  }
}

// A background: sky above a horizon, in the colours given.
Picture background(int w, int h, Rgba sky_top, Rgba sky_bottom, Rgba ground) {
  Picture p = blankPicture(w, h);
  // The horizon lies at two thirds of the height. The sky runs between its two colours down to it,
  // and the ground then darkens toward black. For example, with h = 480 the horizon is row 320,
  // and the last row mixes in 159/480, about a third, of black.
  const int horizon = h * 2 / 3;
  for (int y = 0; y < h; ++y) {
    const Rgba c = y < horizon ? mixColour(sky_top, sky_bottom, double(y) / horizon)
                               : mixColour(ground, Rgba{0, 0, 0, 255}, double(y - horizon) / h);
    for (int x = 0; x < w; ++x) blendPixel(p, x, y, c, 1);
  }
  return p;
}

// A character standing figure with a transparent surround.
Picture figure(int h) {
  // The picture is half as wide as it is tall. The body plate runs 8 pixels below the bottom edge,
  // so its lower rounded corners are clipped off and it meets the edge squarely. The hair disc is
  // drawn first, a little larger and higher than the face, so a rim of hair stays above it.
  const int w = h / 2;
  Picture p = blankPicture(w, h);
  const Rgba body{90, 120, 200, 255};
  const Rgba skin{250, 224, 200, 255};
  const Rgba hair{60, 40, 30, 255};
  drawPlate(p, w / 6, h * 3 / 10, w * 2 / 3, h * 7 / 10 + 8, body, Rgba{50, 70, 140, 255},
            Rgba{30, 40, 80, 255});
  fillDisc(p, w / 2.0, h * 0.17, w * 0.22, hair);
  fillDisc(p, w / 2.0, h * 0.19, w * 0.19, skin);
  fillDisc(p, w / 2.0 - w * 0.07, h * 0.19, w * 0.025, hair);
  fillDisc(p, w / 2.0 + w * 0.07, h * 0.19, w * 0.025, hair);
  return p;
}

// A 3 x 5 pixel font of capitals, digits and a few signs, scaled up, so
// that the screens carry words without a font file.
const char* glyphRows(char c) {
  switch (c) {
    case 'A':
      return "010101111101101";
    case 'B':
      return "110101110101110";
    case 'C':
      return "011100100100011";
    case 'D':
      return "110101101101110";
    case 'E':
      return "111100110100111";
    case 'F':
      return "111100110100100";
    case 'G':
      return "011100101101011";
    case 'H':
      return "101101111101101";
    case 'I':
      return "111010010010111";
    case 'K':
      return "101101110101101";
    case 'L':
      return "100100100100111";
    case 'M':
      return "101111111101101";
    case 'N':
      return "110101101101101";
    case 'O':
      return "010101101101010";
    case 'P':
      return "110101110100100";
    case 'Q':
      return "010101101111011";
    case 'R':
      return "110101110101101";
    case 'S':
      return "011100010001110";
    case 'T':
      return "111010010010010";
    case 'U':
      return "101101101101111";
    case 'V':
      return "101101101101010";
    case 'W':
      return "101101111111101";
    case 'X':
      return "101101010101101";
    case 'Y':
      return "101101010010010";
    case '0':
      return "111101101101111";
    case '1':
      return "010110010010111";
    case '2':
      return "110001010100111";
    case '3':
      return "110001010001110";
    case '4':
      return "101101111001001";
    case '5':
      return "111100110001110";
    case '6':
      return "011100111101111";
    case '7':
      return "111001010010010";
    case '8':
      return "111101111101111";
    case '9':
      return "111101111001110";
    case '<':
      return "001010100010001";
    case '>':
      return "100010001010100";
    default:
      return nullptr;
  }
}

// Each glyph takes 3 cells plus 1 of spacing, 4k pixels at scale k, minus the spacing after the
// last. For example, "OK" at k = 2 is 14 pixels wide.
int wordWidth(const std::string& word, int k) { return static_cast<int>(word.size()) * 4 * k - k; }

// Glyph i starts 4k pixels after glyph i - 1, and each lit cell becomes a k x k square.
void drawWord(Picture& p, const std::string& word, int x, int y, int k, Rgba c) {
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char* rows = glyphRows(word[i]);
    if (rows == nullptr) continue;
    for (int r = 0; r < 5; ++r) {
      for (int q = 0; q < 3; ++q) {
        if (rows[r * 3 + q] != '1') continue;
        for (int dy = 0; dy < k; ++dy) {
          for (int dx = 0; dx < k; ++dx) {
            blendPixel(p, x + static_cast<int>(i) * 4 * k + q * k + dx, y + r * k + dy, c, 1);
          }
        }
      }
    }
  }
}

// Draws `src` into `dst` at (x, y), scaled to w x h (nearest pixel).
void drawScaled(Picture& dst, const Picture& src, int x, int y, int w, int h) {
  // The nearest source pixel comes from integer division. If w or h is 0, the loops do not run and
  // nothing is divided.
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      const std::uint8_t* s =
          &src.pixels[(static_cast<std::size_t>(j * src.height / h) * src.width +
                       static_cast<std::size_t>(i * src.width / w)) *
                      4];
      // The stored pixel is B, G, R, A, so it is turned back into Rgba in that order. Drawing with
      // coverage 1 keeps the source's own alpha.
      blendPixel(dst, x + i, y + j, Rgba{s[2], s[1], s[0], s[3]}, 1);
    }
  }
}

// A button: a plate with a word centred on it.
void drawButton(Picture& p, const StarterLayout::Rect& r, const std::string& word, bool lit,
                int k) {
  const int w = r.x2 - r.x1;
  const int h = r.y2 - r.y1;
  drawPlate(p, r.x1, r.y1, w, h, lit ? kLitTop : kWindowTop, lit ? kLitBottom : kWindowBottom,
            kBorder);
  while (k > 1 && wordWidth(word, k) > w - 4) --k;
  drawWord(p, word, r.x1 + (w - wordWidth(word, k)) / 2, r.y1 + (h - 5 * k) / 2, k, kMark);
}

const Rgba kScreenTop{24, 30, 58, 255};
const Rgba kScreenBottom{8, 10, 24, 255};

// The save or load screen, plain or lit (every button lit).
Picture saveScreen(const StarterLayout& l, bool save, bool lit) {
  const int w = l.size.width;
  const int h = l.size.height;
  Picture p = plate(w, h, kScreenTop, kScreenBottom);
  // Button lettering scales with the layout's font size, at least 2: a font size of 24 gives k =
  // 3, and the heading uses k + 1.
  const int k = std::max(2, l.font_size / 8);
  drawWord(p, save ? "SAVE" : "LOAD", l.slot_x,
           l.save_close.y1 + (l.save_close.y2 - l.save_close.y1 - 5 * k) / 2, k + 1, kMark);
  drawButton(p, l.save_close, "CLOSE", lit, k);
  drawButton(p, l.save_delete, "DELETE", lit, k);
  drawButton(p, l.save_copy, "COPY", lit, k);
  drawButton(p, l.save_move, "MOVE", lit, k);
  drawButton(p, l.save_prev, "<", lit, k);
  drawButton(p, l.save_next, ">", lit, k);
  for (int page = 0; page < 10; ++page) {
    // Page buttons sit in one row, page_dx apart, each page_w x page_h in size.
    const StarterLayout::Rect r{l.page_x + page * l.page_dx, l.page_y,
                                l.page_x + page * l.page_dx + l.page_w, l.page_y + l.page_h};
    // Pages 9 and 10 hold the quick saves and the automatic saves.
    drawButton(p, r, page == 8 ? "Q" : page == 9 ? "A" : std::to_string(page + 1), lit, k);
  }
  // The empty slots, so that the player sees where to click.
  for (int slot = 0; slot < 10; ++slot) {
    // Ten slots in two columns of five: slot 3 lands in column 1, row 1.
    const int x = l.slot_x + (slot % 2) * l.slot_dx;
    const int y = l.slot_y + (slot / 2) * l.slot_dy;
    drawPlate(p, x, y, l.slot_w, l.slot_h, lit ? kLitTop : Rgba{40, 48, 84, 255},
              lit ? kLitBottom : Rgba{24, 30, 58, 255}, kBorder);
  }
  // A black frame 2 pixels larger on each side marks where the slot's preview picture goes.
  drawPlate(p, l.thumb_x - 2, l.thumb_y - 2, l.thumb_w + 4, l.thumb_h + 4, Rgba{0, 0, 0, 255},
            Rgba{0, 0, 0, 255}, kBorder);
  return p;
}

// The configuration screen, plain or with every control lit.
Picture configScreen(const StarterLayout& l, bool lit) {
  Picture p = plate(l.size.width, l.size.height, kScreenTop, kScreenBottom);
  const int k = std::max(2, l.font_size / 8);
  // The heading is placed relative to the first control, so the layout must hold at least one
  // control.
  drawWord(p, "SETTINGS", l.controls.front().rect.x1 / 8, l.controls.front().rect.y1 / 3, k + 1,
           kMark);
  for (const StarterLayout::Control& c : l.controls) {
    const StarterLayout::Rect& r = c.rect;
    // Controls with these numbers are drawn as a label and slider track; every other control is
    // drawn as a button with its label.
    const bool slider =
        c.number == 82 || c.number == 72 || c.number == 30 || (c.number >= 24 && c.number <= 28);
    if (slider) {
      // The label left of the slider, the track across its rectangle.
      drawWord(p, c.label, r.x1 - wordWidth(c.label, k) - 3 * k, r.y1 + (r.y2 - r.y1 - 5 * k) / 2,
               k, kMark);
      // The track is a quarter of the control's height, at least 4 pixels, centred vertically in
      // it.
      const int th = std::max(4, (r.y2 - r.y1) / 4);
      drawPlate(p, r.x1, r.y1 + (r.y2 - r.y1 - th) / 2, r.x2 - r.x1, th,
                lit ? kLitTop : Rgba{60, 70, 110, 255}, lit ? kLitBottom : Rgba{40, 48, 84, 255},
                kBorder);
    } else {
      drawButton(p, r, c.label, lit, k);
    }
  }
  return p;
}

// The gallery page: entry 1 shows the room, the exit button at the top.
Picture galleryPage(const StarterLayout& l, const Picture& room, bool lit) {
  Picture p = plate(l.size.width, l.size.height, kScreenTop, kScreenBottom);
  const int k = std::max(2, l.font_size / 8);
  drawWord(p, "GALLERY", l.gallery_x, l.gallery_exit.y1 + 2, k + 1, kMark);
  drawButton(p, l.gallery_exit, "EXIT", lit, k);
  drawPlate(p, l.gallery_x - 3, l.gallery_y - 3, l.gallery_thumb_w + 6, l.gallery_thumb_h + 6,
            lit ? kLitTop : kWindowTop, lit ? kLitBottom : kWindowBottom, kBorder);
  // Entry 1's thumbnail is the room picture scaled to the size and place that _VIEW.S declares for
  // that entry.
  drawScaled(p, room, l.gallery_x, l.gallery_y, l.gallery_thumb_w, l.gallery_thumb_h);
  return p;
}

// One text file of the starter. Only build.sh is marked executable, and newGameCommand adds the
// execute bits to it after writing.
struct StarterFile {
  std::string path;  // relative to DIR
  std::string text;
  bool executable = false;
};

// Source texts are UTF-8 with a byte-order mark, which velmc converts.
const std::string kBom = "\xEF\xBB\xBF";

// The script sources carry the byte-order mark; build.sh, .gitignore and README.txt do not. The
// file list and texts depend only on the layout, the game's name and the two tool paths.
std::vector<StarterFile> starterTexts(const StarterLayout& l, const std::string& name,
                                      const std::string& velmc, const std::string& pack) {
  std::vector<StarterFile> files;
  files.push_back({"game.toml", starterDescription(l.size, name)});
  files.push_back({"scripts/_DEF.S", kBom +
                                         ";; Names for numbers and variables: from the second line "
                                         "on, '#NAME', a tab, the replacement.\n"
                                         "#LIKED\tV20\n"
                                         "#FADE\t2\n"});
  files.push_back(
      {"scripts/_sprset.S", kBom + "#RULE_SPR\n"
                                   ";; Sprite groups: '#NAME', then the body picture, then "
                                   "parts as picture,x,y.\n"
                                   "#HERO\n"
                                   "hero\n"});
  files.push_back(
      {"scripts/_bgset.S", kBom + "#RULE_BG\n"
                                  ";; Composite backgrounds: '#NAME', then the base picture, "
                                  "then parts as picture,x,y.\n"});
  files.push_back({"scripts/_start.S",
                   kBom + ";; The start script: runs once when the game starts, then the title.\n"
                          "@GAMEINIT\n"
                          "@JMP stitle\n"});
  files.push_back(
      {"scripts/stitle.S",
       kBom + ";; The title. The engine starts this script (named stitle) again when the\n"
              ";; player goes back to the title, so it sets everything the title needs.\n"
              ";; Play mode S1 is 0 outside the story: no saving, no backlog on the title.\n"
              "!S1=0\n"
              ":TITLE\n"
              ";; CHANGE: the title picture (pictures/title.png).\n"
              "@BG title,#FADE\n"
              "@SELECT\n"
              "{\n"
              "<Start\n"
              "\t@JMP scene1\n"
              "<Load\n"
              "\t@LOAD\n"
              "\t@GO TITLE\n"
              "<Gallery\n"
              "\t;; The gallery of _VIEW.S: pictures unlock once the story has shown them.\n"
              "\t@VIEWER 1\n"
              "\t@GO TITLE\n"
              "<Settings\n"
              "\t@CONFIG\n"
              "\t@GO TITLE\n"
              "<Quit\n"
              "\t@EXITGAME\n"
              "\t@GO TITLE\n"
              "}\n"});
  files.push_back(
      {"scripts/scene1.S",
       kBom + ";; The first scene: a background, a character, pages of text and a choice.\n"
              ";; Play mode 1 turns on saving (S, the quick buttons, the save screen), loading\n"
              ";; and the backlog: set it where the story starts.\n"
              "!S1=1\n"
              ";; CHANGE: everything below is the story; write your own.\n"
              "@BG room,#FADE\n"
              "@SPR hero,#FADE\n"
              ">Guide\n"
              "Welcome to your new game. Click to go on.\n"
              ">Guide\n"
              "A line of text is a page of its own; a line that ends with a backslash \\\n"
              "runs on into the next one.\n"
              ">Guide\n"
              "Press S to save, L to load, Backspace for the pages you have read.\n"
              ">Guide\n"
              "Do you like it so far?\n"
              "@SELECT\n"
              "{\n"
              "<Yes\n"
              "\t!#LIKED=1\n"
              "\t>Guide\n"
              "\tGlad to hear it!\n"
              "<Not yet\n"
              "\t>Guide\n"
              "\tThen change it: the story is in scripts/scene1.S.\n"
              "}\n"
              "@CLRS #FADE\n"
              "The end. The reference of the script language is "
              "docs/script-reference.md.\n"
              ";; Back to the title, out of the story.\n"
              "!S1=0\n"
              "@JMP stitle\n"});
  {
    // The gallery script is formatted from the same layout values that galleryPage draws with:
    // thumbnail size, the exit rectangle and entry 1's position. The clickable areas therefore
    // line up with the picture. The template and its eight numbers fit the buffer.
    char view[1024];
    std::snprintf(view, sizeof view,
                  "#RULE_VIEWER\n"
                  ";; The gallery, opened by @VIEWER 1 on the title. View 1 is one page of\n"
                  ";; pictures: an entry unlocks once the story has shown its picture.\n"
                  ";; CHANGE: add entries as N:x,y in the first block and N:picture in the\n"
                  ";; second, and draw them into gal_base and gal_lit.\n"
                  ":VIEW_0\n"
                  "{\n"
                  "}\n"
                  ":VIEW_1\n"
                  "{\n"
                  "TYPE:0\n"
                  "GRA:gal_base,gal_lit\n"
                  "PLATE:gal_lock\n"
                  "SET:1\n"
                  "THM_SIZE:%d,%d\n"
                  "EXIT:%d,%d,%d,%d\n"
                  "1:%d,%d\n"
                  "}\n"
                  "{\n"
                  "1:room\n"
                  "}\n",
                  l.gallery_thumb_w, l.gallery_thumb_h, l.gallery_exit.x1, l.gallery_exit.y1,
                  l.gallery_exit.x2, l.gallery_exit.y2, l.gallery_x, l.gallery_y);
    files.push_back({"scripts/_VIEW.S", kBom + view});
  }
  // The found tool paths become defaults that the VELMC and VELM_PACK environment variables
  // override. The configuration is built first because the script build reads it through --config.
  // Then the pictures are packed and the finished folder checked. set -eu stops at the first
  // failing step.
  files.push_back({"build.sh",
                   "#!/bin/sh\n"
                   "# Builds the playable game folder game/ from these sources, then checks it.\n"
                   "# Play it with: velm game   (or velm --headless --game game)\n"
                   "set -eu\n"
                   "HERE=$(cd \"$(dirname \"$0\")\" && pwd)\n"
                   "VELMC=${VELMC:-" +
                       velmc +
                       "}\n"
                       "VELM_PACK=${VELM_PACK:-" +
                       pack +
                       "}\n"
                       "GAME=\"$HERE/game\"\n"
                       "mkdir -p \"$GAME\"\n"
                       "\"$VELM_PACK\" config build \"$HERE/game.toml\" \"$GAME/_CONFIG.VLM\"\n"
                       "# velmc checks the scripts and stops at the first build with errors; the\n"
                       "# compiled scripts (*.CMP) are written next to their sources.\n"
                       "\"$VELMC\" build --all --config \"$GAME/_CONFIG.VLM\" \"$HERE/scripts\" "
                       "\"$GAME/vl_scr.vlm\"\n"
                       "\"$VELM_PACK\" pictures \"$HERE/pictures\" \"$GAME/vl_gra.vlm\"\n"
                       "\"$VELMC\" check --game \"$GAME\" \"$HERE/scripts\"\n"
                       "echo \"build.sh: $GAME is ready\"\n",
                   true});
  files.push_back({".gitignore", "# Made by build.sh from the sources.\n/game/\n/scripts/*.CMP\n"});
  files.push_back({"README.txt",
                   "A new VELM game.\n\n"
                   "  sh build.sh      builds game/ from game.toml, scripts/ and pictures/\n"
                   "  velm game        plays it\n\n"
                   "game.toml     the engine configuration (velm-pack config build)\n"
                   "scripts/      _start.S (start-up), stitle.S (title), scene1.S (the story),\n"
                   "              _VIEW.S (gallery), rule lists, _DEF.S; sources are UTF-8\n"
                   "pictures/     PNG pictures; sys_* are the engine's own screens, gal_* the\n"
                   "              gallery's\n\n"
                   "Comments marked CHANGE show where to make the game your own. The compiled\n"
                   "scripts (*.CMP) are written next to their sources. Messages of\n"
                   "the build are FILE:LINE:COLUMN: error|warning: text. At run time the\n"
                   "player writes its reports to game/ERR_LOG.TXT (code page 932) and\n"
                   "game/ERR_LOG.utf8.txt (readable here).\n"});
  return files;
}

// Every picture of the starter by name.
std::vector<std::pair<std::string, Picture>> starterPictures(const StarterLayout& l) {
  std::vector<std::pair<std::string, Picture>> out;
  const int w = l.size.width;
  const int h = l.size.height;
  // The pictures are returned in this order and written as pictures/NAME.png. The order matters
  // below, where the room picture is found by its position.
  out.emplace_back("sys_tw", plate(l.window_w, l.window_h));
  out.emplace_back("sys_tw2",
                   plate(l.window_w, l.window_h, Rgba{40, 40, 40, 210}, Rgba{10, 10, 10, 230}));
  // The 3 x 3 cells the engine builds plates of other sizes from.
  out.emplace_back("win_parts", plate(48, 48));
  out.emplace_back("sys_np", plate(l.plate_w, l.plate_h, kLitTop, kWindowBottom));
  // A strip of icon_cells frames side by side, each a chevron. Its height follows a sine over the
  // frame number: frame 0 is level, frame 1 is 12% of a cell lower, frame 2 is level again and
  // frame 3 is higher.
  Picture icon = blankPicture(l.icon_cell * l.icon_cells, l.icon_cell);
  for (int c = 0; c < l.icon_cells; ++c) {
    const double cx = l.icon_cell * (c + 0.5);
    const double dy = l.icon_cell * 0.12 * std::sin(c * 3.14159265 / 2);
    drawLine(icon, cx - l.icon_cell * 0.3, l.icon_cell * 0.35 + dy, cx, l.icon_cell * 0.7 + dy,
             std::max(2.0, l.icon_cell / 6.0), kMark);
    drawLine(icon, cx + l.icon_cell * 0.3, l.icon_cell * 0.35 + dy, cx, l.icon_cell * 0.7 + dy,
             std::max(2.0, l.icon_cell / 6.0), kMark);
  }
  out.emplace_back("sys_clickw", std::move(icon));
  out.emplace_back("sys_sel", plate(l.choice_w, l.choice_h));
  out.emplace_back("sys_sel2", plate(l.choice_w, l.choice_h, kLitTop, kLitBottom));
  // Each quick button gets three looks, named with suffix A (plain), B (lit) and C (pressed). For
  // example, button 3 lit is "SYS_QB03B".
  for (int n = 1; n <= kStarterButtons; ++n) {
    const std::pair<Rgba, Rgba> looks[3] = {
        {kWindowTop, kWindowBottom}, {kLitTop, kLitBottom}, {kPressedTop, kWindowBottom}};
    for (int s = 0; s < 3; ++s) {
      Picture b = plate(l.button_w, l.button_h, looks[s].first, looks[s].second);
      drawButtonMark(b, n);
      char name[16];
      std::snprintf(name, sizeof name, "SYS_QB%02d%c", n, 'A' + s);
      out.emplace_back(name, std::move(b));
    }
  }
  // The confirmation panel and its buttons.
  const int pw = l.panel_w;
  const int ph = l.panel_h;
  out.emplace_back("sys_panel", plate(pw, ph));
  const int bw = l.panel_button_w;
  const int bh = l.panel_button_h;
  // Each answer kind gets a plain (1) and a lit (2) picture, named for example sys_panel_y1 and
  // sys_panel_y2.
  for (char kind : {'y', 'n', 'o', 'd'}) {
    for (int lit = 1; lit <= 2; ++lit) {
      Picture b = lit == 1 ? plate(bw, bh) : plate(bw, bh, kLitTop, kLitBottom);
      drawAnswerMark(b, kind);
      out.emplace_back(std::string("sys_panel_") + kind + std::to_string(lit), std::move(b));
    }
  }
  // The save and load screens, plain and lit; the slot frames are light,
  // as the labels are written in black.
  out.emplace_back("sys_sv1", saveScreen(l, true, false));
  out.emplace_back("sys_sv2", saveScreen(l, true, true));
  out.emplace_back("sys_ld1", saveScreen(l, false, false));
  out.emplace_back("sys_ld2", saveScreen(l, false, true));
  out.emplace_back("sys_sv3",
                   plate(l.slot_w, l.slot_h, Rgba{225, 230, 245, 240}, Rgba{190, 198, 225, 240}));
  out.emplace_back("sys_sv4",
                   plate(l.slot_w, l.slot_h, Rgba{255, 245, 200, 245}, Rgba{230, 215, 160, 245}));
  // The configuration screen.
  out.emplace_back("sys_cfg1", configScreen(l, false));
  out.emplace_back("sys_cfg2", configScreen(l, true));
  out.emplace_back("sys_cfg3", plate(l.knob_w, l.knob_h, kLitTop, kLitBottom));
  // The backlog: its base, scroll bar, thumb, arrows and voice buttons.
  out.emplace_back("sys_bl_base", plate(w, h, Rgba{8, 16, 44, 232}, Rgba{8, 10, 24, 240}));
  out.emplace_back("sys_bl_bar",
                   plate(l.log_bar_w, l.log_bar_h, Rgba{16, 24, 56, 216}, Rgba{16, 24, 56, 216}));
  out.emplace_back("sys_bl_cur", plate(l.log_thumb_w, l.log_thumb_h, kLitTop, kLitBottom));
  for (int lit = 1; lit <= 2; ++lit) {
    for (bool up : {true, false}) {
      Picture a = lit == 1 ? plate(l.log_arrow, l.log_arrow)
                           : plate(l.log_arrow, l.log_arrow, kLitTop, kLitBottom);
      const double c = l.log_arrow / 2.0;
      const double d = l.log_arrow * 0.25;
      const double t = std::max(1.5, l.log_arrow / 10.0);
      // The two strokes meet at the centre and form a chevron: pointing up for the up arrow, down
      // for the down arrow.
      drawLine(a, c - d, up ? c + d / 2 : c - d / 2, c, up ? c - d / 2 : c + d / 2, t, kMark);
      drawLine(a, c + d, up ? c + d / 2 : c - d / 2, c, up ? c - d / 2 : c + d / 2, t, kMark);
      out.emplace_back((up ? "sys_bl_up" : "sys_bl_down") + std::to_string(lit), std::move(a));
    }
    Picture v = lit == 1 ? plate(l.log_voice_size, l.log_voice_size)
                         : plate(l.log_voice_size, l.log_voice_size, kLitTop, kLitBottom);
    drawAnswerMark(v, 'y');
    out.emplace_back("sys_bl_vr" + std::to_string(lit), std::move(v));
  }
  // The story's own pictures.
  out.emplace_back("title", background(w, h, Rgba{10, 14, 40, 255}, Rgba{90, 60, 120, 255},
                                       Rgba{20, 24, 30, 255}));
  out.emplace_back("room", background(w, h, Rgba{120, 170, 230, 255}, Rgba{230, 220, 200, 255},
                                      Rgba{120, 100, 80, 255}));
  out.emplace_back("hero", figure(h * 3 / 4));
  // The gallery page, plain and lit, and the plate over a locked entry.
  const Picture& room = out[out.size() - 2].second;
  Picture gal_base = galleryPage(l, room, false);
  Picture gal_lit = galleryPage(l, room, true);
  out.emplace_back("gal_base", std::move(gal_base));
  out.emplace_back("gal_lit", std::move(gal_lit));
  out.emplace_back("gal_lock", plate(l.gallery_thumb_w, l.gallery_thumb_h, Rgba{30, 30, 40, 255},
                                     Rgba{20, 20, 28, 255}));
  return out;
}

// The tools the build script runs: velm-pack itself, and velmc next to it
// (the build tree's apps/velmc, or the same folder once installed).
void toolPaths(std::string& velmc, std::string& pack) {
  std::error_code ec;
  // Reads the running program's path from /proc/self/exe. If that fails, both tools are left as
  // bare names for the shell to find on PATH.
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  pack = ec ? std::string("velm-pack") : self.string();
  velmc = "velmc";
  if (ec) return;
  // velmc is looked for beside this program first, then in a velmc folder one level up. If neither
  // exists it stays the bare name.
  for (const fs::path& p :
       {self.parent_path() / "velmc", self.parent_path().parent_path() / "velmc" / "velmc"}) {
    if (fs::exists(p, ec)) {
      velmc = p.string();
      return;
    }
  }
}

}  // namespace

namespace {

void newUsage(std::FILE* out) {
  std::fputs(
      "usage: velm-pack new DIR [--size WxH]\n"
      "Writes a small, complete game to start from into DIR (new or empty): the\n"
      "configuration description game.toml, scripts/, pictures/ drawn for the\n"
      "picture size (default 640x480), build.sh and README.txt. The game saves,\n"
      "loads, keeps a backlog, has a configuration screen and a gallery; the\n"
      "comments marked 'CHANGE' show where to make it your own.\n",
      out);
}

}  // namespace

// Takes one folder argument, which must not start with '-', and an optional --size. A second
// folder or an unknown flag prints usage and returns 2. The size is checked with parseStarterSize
// and pictureSizeRefusal before anything is drawn or written. The folder must not exist or must be
// empty. Without --size the StarterSize default is used.
int newGameCommand(const std::vector<std::string>& args) {
  std::string dir;
  StarterSize size;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      newUsage(stdout);
      return 0;
    }
    if (args[i] == "--size" && i + 1 < args.size()) {
      std::optional<StarterSize> s = parseStarterSize(args[++i]);
      if (!s) {
        std::fprintf(stderr, "velm-pack new: %s is no size WxH (for example 1280x720)\n",
                     args[i].c_str());
        return 2;
      }
      // The whole-screen pictures must be ones the engine keeps; refused
      // before anything is drawn.
      const std::string refusal = pictureSizeRefusal(static_cast<std::uint64_t>(s->width),
                                                     static_cast<std::uint64_t>(s->height));
      if (!refusal.empty()) {
        std::fprintf(stderr, "velm-pack new: %s is too large for the engine: %s\n", args[i].c_str(),
                     refusal.c_str());
        return 2;
      }
      size = *s;
    } else if (dir.empty() && !args[i].empty() && args[i][0] != '-') {
      dir = args[i];
    } else {
      newUsage(stderr);
      return 2;
    }
  }
  if (dir.empty()) {
    newUsage(stderr);
    return 2;
  }
  std::error_code ec;
  // An existing, non-empty folder is refused whole, so no file of the user's is ever overwritten.
  if (fs::exists(dir, ec) && !fs::is_empty(dir, ec)) {
    std::fprintf(stderr, "velm-pack new: %s exists and is not empty; nothing written\n",
                 dir.c_str());
    return 1;
  }
  const StarterLayout layout = starterLayout(size);
  // The game is named after the folder. A path ending in a slash has an empty file name, and names
  // over 30 characters are also replaced, so both get "My Game".
  std::string name = fs::absolute(dir, ec).filename().string();
  if (name.empty() || name.size() > 30) name = "My Game";
  std::string velmc;
  std::string pack;
  toolPaths(velmc, pack);
  for (const char* sub : {"scripts", "pictures"}) {
    fs::create_directories(fs::path(dir) / sub, ec);
    if (ec) {
      std::fprintf(stderr, "velm-pack new: cannot create %s/%s: %s\n", dir.c_str(), sub,
                   ec.message().c_str());
      return 1;
    }
  }
  // Files are written one by one. A failure stops at once and leaves the files already written in
  // place.
  for (const StarterFile& f : starterTexts(layout, name, velmc, pack)) {
    const std::string path = (fs::path(dir) / f.path).string();
    if (writeFileAtomic(path, f.text.data(), f.text.size())) {
      std::fprintf(stderr, "velm-pack new: cannot write %s\n", path.c_str());
      return 1;
    }
    // A failure to add the execute bits is not reported; build.sh is still run with "sh" as the
    // usage message shows.
    if (f.executable)
      fs::permissions(path, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                      fs::perm_options::add, ec);
  }
  for (const auto& [picture_name, picture] : starterPictures(layout)) {
    std::string error;
    std::optional<Bytes> png = encodePng(picture, error);
    const std::string path = (fs::path(dir) / "pictures" / (picture_name + ".png")).string();
    // The error text is filled only when PNG encoding fails, so a write failure prints the path
    // with an empty reason.
    if (!png || writeFileAtomic(path, *png)) {
      std::fprintf(stderr, "velm-pack new: cannot write %s %s\n", path.c_str(), error.c_str());
      return 1;
    }
  }
  std::printf("A new game in %s (%dx%d). Build it and play it:\n  sh %s/build.sh\n  velm %s/game\n",
              dir.c_str(), size.width, size.height, dir.c_str(), dir.c_str());
  return 0;
}

}  // namespace velm
