/*
 * Paints a MenuStrip's state into frame buffers: the strip across the window, and the open list in
 * a picture of its own size. Each painter resizes its buffer, fills it, then takes every rectangle
 * from the MenuStrip, so painting and hit-testing share one layout. Labels are held in code page
 * 932 and converted to UTF-8 before MenuFont draws them. All shapes go through fill, which clips
 * to the buffer.
 */
#include "platform/sdl/menu_paint.h"

#include <algorithm>
#include <cstdint>

#include "platform/cp932.h"

namespace velm {

namespace {

// Colours are 0xRRGGBB; fill writes them out as B, G, R, A bytes.
constexpr std::uint32_t kStripBackground = 0xF0F0F0;
constexpr std::uint32_t kStripLine = 0xDADADA;
constexpr std::uint32_t kText = 0x000000;
constexpr std::uint32_t kDisabledText = 0x8D8D8D;
constexpr std::uint32_t kHotFill = 0xE5F3FF;  // label under the pointer
constexpr std::uint32_t kHotBorder = 0xCCE8FF;
constexpr std::uint32_t kOpenFill = 0xCCE8FF;  // label whose list is open
constexpr std::uint32_t kOpenBorder = 0x99D1FF;
constexpr std::uint32_t kListBackground = 0xF2F2F2;
constexpr std::uint32_t kListBorder = 0xCCCCCC;
constexpr std::uint32_t kRowHot = 0x91C9F7;

void resize(FrameBuffer& fb, int width, int height) {
  fb.width = std::max(0, width);
  fb.height = std::max(0, height);
  // Every byte starts at zero, so unpainted pixels have alpha 0.
  fb.pixels.assign(static_cast<std::size_t>(fb.width) * fb.height * 4, 0);
}

void fill(FrameBuffer& fb, MenuRect r, std::uint32_t rgb) {
  // Clipping a rectangle that is wholly outside the buffer, or empty, leaves x1 <= x0 or y1 <= y0,
  // so nothing is painted.
  int x0 = std::max(0, r.x), y0 = std::max(0, r.y);
  int x1 = std::min(fb.width, r.x + r.width), y1 = std::min(fb.height, r.y + r.height);
  for (int y = y0; y < y1; ++y) {
    auto* p = &fb.pixels[(static_cast<std::size_t>(y) * fb.width + x0) * 4];
    for (int x = x0; x < x1; ++x, p += 4) {
      p[0] = static_cast<std::uint8_t>(rgb & 0xFF);
      p[1] = static_cast<std::uint8_t>((rgb >> 8) & 0xFF);
      p[2] = static_cast<std::uint8_t>((rgb >> 16) & 0xFF);
      p[3] = 255;
    }
  }
}

void frame(FrameBuffer& fb, MenuRect r, std::uint32_t rgb) {
  fill(fb, {r.x, r.y, r.width, 1}, rgb);
  fill(fb, {r.x, r.y + r.height - 1, r.width, 1}, rgb);
  fill(fb, {r.x, r.y, 1, r.height}, rgb);
  fill(fb, {r.x + r.width - 1, r.y, 1, r.height}, rgb);
}

// Baseline that centres the face's line box in a box `height` tall at `top`.
int baselineIn(const MenuFont& font, int top, int height) {
  // With ascent 12, descent 4, top 0 and height 20, the line box is 16 tall and 2 pixels go above
  // it, so the baseline falls at 2 + 12 = 14.
  return top + (height - (font.ascent() + font.descent())) / 2 + font.ascent();
}

}  // namespace

void paintMenuStrip(const MenuStrip& menu, MenuFont& font, int width, FrameBuffer& out) {
  resize(out, width, MenuStrip::kHeight);
  fill(out, {0, 0, width, MenuStrip::kHeight - 1}, kStripBackground);
  // The last row is the strip's dividing line; label rectangles stop one row above it.
  fill(out, {0, MenuStrip::kHeight - 1, width, 1}, kStripLine);
  const auto& items = menu.items();
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    const auto& item = items[static_cast<std::size_t>(i)];
    MenuRect r = menu.labelRect(i);
    // An open list wins over hover, and a disabled label never highlights.
    if (item.enabled && i == menu.openIndex()) {
      fill(out, r, kOpenFill);
      frame(out, r, kOpenBorder);
    } else if (item.enabled && i == menu.hoverTop()) {
      fill(out, r, kHotFill);
      frame(out, r, kHotBorder);
    }
    font.draw(out, r.x + MenuStrip::kLabelPadding, baselineIn(font, r.y, r.height),
              cp932ToUtf8Lossy(item.label), item.enabled ? kText : kDisabledText);
  }
}

bool paintMenuList(const MenuStrip& menu, MenuFont& font, FrameBuffer& out) {
  MenuRect list = menu.listRect();
  if (menu.openIndex() < 0 || list.width <= 0) {
    resize(out, 0, 0);
    return false;
  }
  resize(out, list.width, list.height);
  MenuRect local{0, 0, list.width, list.height};
  fill(out, local, kListBackground);
  frame(out, local, kListBorder);
  const auto& rows = menu.items()[static_cast<std::size_t>(menu.openIndex())].children;
  for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
    const auto& item = rows[static_cast<std::size_t>(row)];
    MenuRect r = menu.rowRect(row);
    // rowRect gives strip coordinates; subtracting the list's origin moves the row into this
    // picture's own.
    r.x -= list.x;
    r.y -= list.y;
    if (item.enabled && row == menu.hoverRow()) fill(out, r, kRowHot);
    // Rows start one pixel in, past the border, so taking 1 from kItemLeft puts the text kItemLeft
    // from the list's outer edge.
    font.draw(out, r.x + MenuStrip::kItemLeft - 1, baselineIn(font, r.y, r.height),
              cp932ToUtf8Lossy(item.label), item.enabled ? kText : kDisabledText);
  }
  return true;
}

}  // namespace velm
