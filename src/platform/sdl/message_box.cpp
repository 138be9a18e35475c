/*
 * Lays out and paints the error message box as its own small picture. layoutMessageBox wraps the
 * UTF-8 text by measured width, sizes the panel and puts the OK button under the lines.
 * paintMessageBox then fills a new buffer with the panel, its border, the lines and the button.
 * Both take their metrics from the font, so a layout should be painted with the font that made it.
 */
#include "platform/sdl/message_box.h"

#include <algorithm>
#include <cstdint>

namespace velm {

namespace {

constexpr int kPadding = 20;
constexpr int kLineGap = 4;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 24;
constexpr int kMinimumWidth = 240;

constexpr std::uint32_t kPanel = 0xF0F0F0;
constexpr std::uint32_t kPanelBorder = 0x7A7A7A;
constexpr std::uint32_t kText = 0x000000;
constexpr std::uint32_t kButton = 0xE1E1E1;
constexpr std::uint32_t kButtonHot = 0xE5F1FB;
constexpr std::uint32_t kButtonBorder = 0x0078D7;

// Clipped to the buffer, so a rectangle partly outside draws only its visible part; each pixel
// gets the bytes blue, green, red, then 255.
void fill(FrameBuffer& fb, MenuRect r, std::uint32_t rgb) {
  int x0 = std::max(0, r.x), y0 = std::max(0, r.y);
  int x1 = std::min(fb.width, r.x + r.width), y1 = std::min(fb.height, r.y + r.height);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      auto* p = &fb.pixels[(static_cast<std::size_t>(y) * fb.width + x) * 4];
      p[0] = static_cast<std::uint8_t>(rgb & 0xFF);
      p[1] = static_cast<std::uint8_t>((rgb >> 8) & 0xFF);
      p[2] = static_cast<std::uint8_t>((rgb >> 16) & 0xFF);
      p[3] = 255;
    }
  }
}

// Four one-pixel fills along the edges.
void frame(FrameBuffer& fb, MenuRect r, std::uint32_t rgb) {
  fill(fb, {r.x, r.y, r.width, 1}, rgb);
  fill(fb, {r.x, r.y + r.height - 1, r.width, 1}, rgb);
  fill(fb, {r.x, r.y, 1, r.height}, rgb);
  fill(fb, {r.x + r.width - 1, r.y, 1, r.height}, rgb);
}

int lineHeight(const MenuFont& font) { return font.ascent() + font.descent() + kLineGap; }

}  // namespace

MessageBoxLayout layoutMessageBox(MenuFont& font, const std::string& utf8_text,
                                  int max_text_width) {
  MessageBoxLayout layout;
  // A width below 1 is raised to 1, so each line still gets at least one character.
  max_text_width = std::max(max_text_width, 1);
  std::size_t start = 0;
  // The `<=` makes text ending in a line break, or empty text, still give one last empty line:
  // "a\n" gives "a" and "".
  while (start <= utf8_text.size()) {
    std::size_t end = utf8_text.find('\n', start);
    if (end == std::string::npos) end = utf8_text.size();
    std::string para = utf8_text.substr(start, end - start);
    // Drops the CR of a CRLF break.
    if (!para.empty() && para.back() == '\r') para.pop_back();
    // Greedy wrap, one character at a time.
    std::string line;
    for (std::size_t i = 0; i < para.size();) {
      std::size_t from = i;
      nextCodePoint(para, i);
      std::string next = line + para.substr(from, i - from);
      // A character wider than the limit on its own still goes onto an empty line, so the loop
      // always moves on.
      if (!line.empty() && font.measure(next) > max_text_width) {
        layout.lines.push_back(line);
        line = para.substr(from, i - from);
      } else {
        line = std::move(next);
      }
    }
    layout.lines.push_back(line);
    start = end + 1;
  }
  int widest = 0;
  for (const auto& l : layout.lines) widest = std::max(widest, font.measure(l));
  layout.width = std::max(kMinimumWidth, widest + 2 * kPadding);
  int text_height = static_cast<int>(layout.lines.size()) * lineHeight(font);
  // With a line height of 17 and two lines: 20 + 34 + 20 + 24 + 10 = 108, with the button's top at
  // 74.
  layout.height = kPadding + text_height + kPadding + kButtonHeight + kPadding / 2;
  layout.ok_button = {(layout.width - kButtonWidth) / 2, kPadding + text_height + kPadding,
                      kButtonWidth, kButtonHeight};
  return layout;
}

void paintMessageBox(MenuFont& font, const MessageBoxLayout& layout, bool ok_hot,
                     FrameBuffer& out) {
  out.width = layout.width;
  out.height = layout.height;
  out.pixels.assign(static_cast<std::size_t>(out.width) * out.height * 4, 0);
  fill(out, {0, 0, out.width, out.height}, kPanel);
  frame(out, {0, 0, out.width, out.height}, kPanelBorder);
  int y = kPadding;
  for (const auto& line : layout.lines) {
    font.draw(out, kPadding, y + font.ascent(), line, kText);
    y += lineHeight(font);
  }
  const MenuRect& b = layout.ok_button;
  fill(out, b, ok_hot ? kButtonHot : kButton);
  frame(out, b, kButtonBorder);
  // Centres "OK" across the button, and the font's ascent plus descent down it.
  int label_width = font.measure("OK");
  font.draw(out, b.x + (b.width - label_width) / 2,
            b.y + (b.height - (font.ascent() + font.descent())) / 2 + font.ascent(), "OK", kText);
}

}  // namespace velm
