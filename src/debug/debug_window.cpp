// The debug window: five lists of lines drawn as translucent panels over
// the picture, and the error log written at shutdown.
#include "debug/debug_window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/system_texts.h"
#include "core/system_variables.h"
#include "core/variables.h"
#include "debug/small_text.h"
#include "engine/engine.h"
#include "graphics/transitions.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "script/compiler/disassembler.h"

namespace velm {

namespace {

constexpr int kRow = 16;
constexpr int kScrollBar = 16;
constexpr std::uint32_t kTextColour = 0xFFFFFFFF;
constexpr std::uint32_t kCurrentTextColour = 0xFFFFFF00;  // yellow
constexpr std::uint32_t kHighlightColour = 0x2060A0;
// Panel colours (red, green, blue) by list, laid with alpha 0x80.
constexpr std::array<std::uint32_t, kDebugLists> kPanelColours = {0x000000, 0x800000, 0x006000,
                                                                  0x008080, 0x606060};
constexpr int kPanelAlpha = 0x80;

// Lays `rgb` over the rectangle with opacity `alpha`.
void shade(PixelView v, int x, int y, int w, int h, std::uint32_t rgb, int alpha) {
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  const int x1 = std::min(v.width, x + w), y1 = std::min(v.height, y + h);
  const int c[3] = {static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                    static_cast<int>((rgb >> 16) & 0xFF)};
  for (int yy = y0; yy < y1; ++yy) {
    std::uint8_t* p = v.data + yy * v.stride + std::ptrdiff_t{x0} * 4;
    for (int xx = x0; xx < x1; ++xx, p += 4) {
      for (int k = 0; k < 3; ++k)
        p[k] = static_cast<std::uint8_t>((p[k] * (255 - alpha) + c[k] * alpha) / 255);
    }
  }
}

// The lines of a text file (line ends "\r\n" or "\n" taken off).
std::vector<std::string> splitLines(const Bytes& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (std::uint8_t b : bytes) {
    if (b == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(std::move(line));
      line.clear();
    } else {
      line.push_back(static_cast<char>(b));
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

// Tabs become spaces: the small text has no tab glyph.
std::string expandTabs(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\t') {
      do out.push_back(' ');
      while (out.size() % 4 != 0);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// The area the panels share: the configured debug area when it is set,
// else the whole picture (W = its width, H = 3/4 of its height, so the
// lower panels end at its bottom).
PictureRect debugArea(const Engine& e) {
  const int sw = e.state.screen_width, sh = e.state.screen_height;
  int w = e.config.debug_area_width > 0 ? std::min<int>(e.config.debug_area_width, sw) : sw;
  int h = e.config.debug_area_height > 0 ? std::min<int>(e.config.debug_area_height, sh * 3 / 4)
                                         : sh * 3 / 4;
  return {0, 0, w, h};
}

// Fills list 4 with the watched variables and their values.
void refreshWatches(Engine& e) {
  DebugWindow& w = e.debug;
  std::vector<std::string>& list = w.lists[4];
  list.clear();
  const Interpreter& in = e.interp;
  list.push_back(in.watch_enabled != 0 ? "WATCH ON" : "WATCH OFF");
  for (int slot = 0; slot < 20; ++slot) {
    const std::int32_t held = in.watch_codes[static_cast<std::size_t>(slot)];
    if (held <= 0) continue;
    const std::int32_t code = held - 1;
    char line[96];
    std::snprintf(line, sizeof line, "%2d %-8s = %d", slot,
                  variableName(static_cast<std::uint16_t>(code), false).c_str(),
                  static_cast<int>(readOperand(e.vars, code)));
    list.push_back(line);
  }
  w.scroll[4] = 0;
}

void drawPanel(Engine& e, PixelView area, int list, const PictureRect& r) {
  DebugWindow& w = e.debug;
  shade(area, r.x, r.y, r.width, r.height, kPanelColours[static_cast<std::size_t>(list)],
        kPanelAlpha);
  const auto& lines = w.lists[static_cast<std::size_t>(list)];
  const int rows = debugPanelRows(list, r);
  const int first = std::clamp(w.scroll[static_cast<std::size_t>(list)], 0,
                               std::max(0, static_cast<int>(lines.size()) - 1));
  const int text_width = r.width - kScrollBar;
  for (int row = 0; row < rows; ++row) {
    const int n = first + row;
    if (n >= static_cast<int>(lines.size())) break;
    const bool current = list == 0 && n == w.current_row;
    if (current) shade(area, r.x, r.y + kRow * row, text_width, kRow, kHighlightColour, 0xFF);
    drawSmallText(e.small_glyphs, lines[static_cast<std::size_t>(n)], r.x + 4, r.y + kRow * row,
                  area, current ? kCurrentTextColour : kTextColour, text_width);
  }
  // The scroll bar: the track, and the thumb over the visible part.
  const int bar_x = r.x + r.width - kScrollBar;
  shade(area, bar_x, r.y, kScrollBar, r.height, 0x404040, 0xC0);
  const int total = std::max<int>(static_cast<int>(lines.size()), 1);
  const int thumb_h = std::max(8, r.height * std::min(rows, total) / total);
  const int thumb_y =
      r.y +
      (total > rows ? (r.height - thumb_h) * std::min(first, total - rows) / (total - rows) : 0);
  shade(area, bar_x + 3, thumb_y, kScrollBar - 6, thumb_h, 0xC0C0C0, 0xFF);
}

}  // namespace

void appendDebugLine(DebugWindow& w, int list, const std::string& line, int visible_rows) {
  if (list < 0 || list >= kDebugLists) return;
  auto& lines = w.lists[static_cast<std::size_t>(list)];
  if (list != 1 && lines.size() > kDebugListMax) {
    lines.erase(lines.begin(), lines.begin() + kDebugDropLines);
  }
  if (list == 1 && lines.size() >= kErrorLogMax) return;
  lines.push_back(line);
  w.scroll[static_cast<std::size_t>(list)] =
      std::max(0, static_cast<int>(lines.size()) - std::max(visible_rows, 1));
}

std::array<PictureRect, kDebugLists> debugPanelRects(int width, int height) {
  const int w2 = width / 2, h3 = height / 3, top = 2 * height / 3;
  return {{{0, 0, width, top},
           {0, top, w2, h3},
           {0, height, w2, h3},
           {w2, top, w2, h3},
           {w2, height, w2, h3}}};
}

int debugPanelRows(int list, const PictureRect& panel) {
  const int rows = panel.height / kRow - (list == 0 ? 1 : 0);
  return std::max(rows, 0);
}

int debugListingRow(const DebugWindow& w, int line_index, std::uint32_t pc) {
  const int n = static_cast<int>(w.lists[0].size());
  if (w.from_source) {
    const int row = line_index;
    return row >= 0 && row < n ? row : -1;
  }
  auto it = std::upper_bound(w.record_offsets.begin(), w.record_offsets.end(), pc);
  if (it == w.record_offsets.begin()) return -1;
  return static_cast<int>(it - w.record_offsets.begin()) - 1;
}

void initDebugWindow(Engine& e) {
  // The gothic face at 12 points, which is 12 pixels on a 96-dpi display.
  // Note: the display's own dots per inch are not asked for here yet.
  buildSmallGlyphs(e.small_glyphs, kFontGothic, 12);
  DebugWindow& w = e.debug;
  w.enabled = e.options.debug || e.options.debug_overlay;
  w.shown = e.options.debug_overlay;
  w.scripts_dir = e.options.scripts_dir;
}

void debugScriptChanged(Engine& e) {
  DebugWindow& w = e.debug;
  if (!w.enabled) return;
  const InterpreterSlot& slot = e.interp.slots[0];
  w.lists[0].clear();
  w.scroll[0] = 0;
  w.record_offsets.clear();
  w.current_row = -1;
  w.listed_script = slot.current_script;
  w.from_source = false;
  if (!w.scripts_dir.empty()) {
    const std::string path =
        resolvePathIgnoringCase(joinPath(w.scripts_dir, slot.current_script + ".S"));
    if (auto bytes = readFile(path, 8 << 20)) {
      for (const std::string& line : splitLines(*bytes)) w.lists[0].push_back(expandTabs(line));
      w.from_source = true;
    }
  }
  if (!w.from_source) {
    // One record a line: "OFFS  Lnn  OPCODE operands".
    CompiledScript image;
    image.code = slot.code;
    image.strings = slot.strings;
    image.label_names = slot.label_names;
    for (const std::string& line : splitLines([&] {
           std::string text = disassembleCode(image);
           return Bytes(text.begin(), text.end());
         }())) {
      w.record_offsets.push_back(
          static_cast<std::uint32_t>(std::strtoul(line.c_str(), nullptr, 16)));
      w.lists[0].push_back(line);
    }
  }
  appendDebugLine(w, 3, "SCRIPT " + slot.current_script, 1);
}

void debugReport(Engine& e, int level, const std::string& line) {
  DebugWindow& w = e.debug;
  if (!w.enabled || level < 1 || level > 3) return;
  const auto rects = debugPanelRects(debugArea(e).width, debugArea(e).height);
  appendDebugLine(w, level, line, debugPanelRows(level, rects[static_cast<std::size_t>(level)]));
}

bool debugKey(Engine& e, int code) {
  if (code != kKeyDebugToggle || !e.debug.enabled) return false;
  e.debug.shown = !e.debug.shown;
  return true;
}

void drawDebugOverlay(Engine& e) {
  DebugWindow& w = e.debug;
  // Drawn over the picture in every display mode: the overlay needs no
  // window space of its own.
  if (!w.enabled || !w.shown) return;
  const InterpreterSlot& slot = e.interp.slots[0];
  if (slot.current_script != w.listed_script) debugScriptChanged(e);
  const PictureRect area_rect = debugArea(e);
  const auto rects = debugPanelRects(area_rect.width, area_rect.height);
  w.current_row = debugListingRow(w, slot.line_index,
                                  static_cast<std::uint32_t>(systemVariable(e.vars, kRecordPc)));
  // The listing keeps its current line a third of the way down.
  const int rows0 = debugPanelRows(0, rects[0]);
  if (w.current_row >= 0) {
    w.scroll[0] = std::max(0, w.current_row - rows0 / 3);
  }
  refreshWatches(e);
  const PixelView area = pictureArea(e);
  if (area.data == nullptr) return;
  for (int list = 0; list < kDebugLists; ++list) {
    drawPanel(e, area, list, rects[static_cast<std::size_t>(list)]);
  }
}

bool writeErrorLog(Engine& e) {
  const auto& lines = e.debug.lists[1];
  if (!e.debug.enabled || lines.empty()) return false;
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  // The log keeps its code page 932 and CR LF; a UTF-8 copy with plain
  // line ends sits next to it, for reading in a terminal or an editor.
  std::string utf8;
  for (const std::string& l : lines) utf8 += cp932ToUtf8Lossy(l) + "\n";
  const std::string name = "ERR_LOG.TXT";
  const std::string utf8_name = "ERR_LOG.utf8.txt";
  std::string game_dir = e.game_dir.empty() ? "." : e.game_dir;
  if (!writeFileAtomic(joinPath(game_dir, name), text.data(), text.size())) {
    writeFileAtomic(joinPath(game_dir, utf8_name), utf8.data(), utf8.size());
    return false;
  }
  if (!e.save_dir.empty() &&
      !writeFileAtomic(joinPath(e.save_dir, name), text.data(), text.size())) {
    writeFileAtomic(joinPath(e.save_dir, utf8_name), utf8.data(), utf8.size());
    return false;
  }
  std::fprintf(stderr, "velm: cannot write %s\n", name.c_str());
  return true;
}

}  // namespace velm
