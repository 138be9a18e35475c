// Story text on the message page: laying characters out in rows (hanging
// punctuation, push-out, wrapping, the indent option), typing them frame by
// frame, redrawing a whole page, and putting the player's names into text.
#include <algorithm>
#include <cstring>

#include "platform/cp932.h"
#include "text/text_renderer.h"

namespace velm {

namespace {

// Characters that may not begin a row: 、 。 ・ ？ ！ 々 ー ― ～ … 」 』 】 －
// ァ ィ ゥ ェ ォ ッ ャ ュ ョ ヮ ヵ ヶ ぁ ぃ ぅ ぇ ぉ っ ゃ ゅ ょ ゎ
constexpr unsigned kNoLineStart[] = {
    0x8141, 0x8142, 0x8145, 0x8148, 0x8149, 0x8158, 0x815B, 0x815C, 0x8160, 0x8163, 0x8176, 0x8178,
    0x817A, 0x817C, 0x8340, 0x8342, 0x8344, 0x8346, 0x8348, 0x8362, 0x8383, 0x8385, 0x8387, 0x838E,
    0x8395, 0x8396, 0x829F, 0x82A1, 0x82A3, 0x82A5, 0x82A7, 0x82C1, 0x82E1, 0x82E3, 0x82E5, 0x82EC,
};

// 「 『 （ 【
constexpr unsigned kOpeningBrackets[] = {0x8175, 0x8177, 0x8169, 0x8179};

int columnsOf(unsigned code) { return code < 0x8140 ? 1 : 2; }

}  // namespace

bool isNoLineStart(unsigned code) {
  return std::find(std::begin(kNoLineStart), std::end(kNoLineStart), code) !=
         std::end(kNoLineStart);
}

bool isOpeningBracket(unsigned code) {
  return std::find(std::begin(kOpeningBrackets), std::end(kOpeningBrackets), code) !=
         std::end(kOpeningBrackets);
}

void layoutCharacter(PageText& page, const GlyphAtlas& atlas, const TextLayout& layout,
                     std::string_view line, std::uint32_t colour) {
  if (page.read_position < 1) page.read_position = 1;
  const std::size_t pos = static_cast<std::size_t>(page.read_position) - 1;
  if (pos >= line.size()) return;
  std::size_t len = 1;
  const unsigned code = characterCode(line, pos, &len);
  const std::size_t after = pos + len;
  const int margin = 2 * layout.line_columns;

  // Hanging: a prohibited character that ends the line may stand one
  // full-width place past the margin.
  const int hang = (after >= line.size() && isNoLineStart(code)) ? 2 : 0;

  // Push-out: a character that would fill the last place moves down with a
  // prohibited character that follows it.
  if (line.size() - after >= 2 && page.column + 2 == margin) {
    const unsigned next = characterCode(line, after, nullptr);
    if (!isNoLineStart(code) && isNoLineStart(next)) {
      page.column = 0;
      page.row += 1;
    }
  }
  if (page.column >= margin + hang) {
    page.column = layout.indent_option ? 2 : 0;
    page.row += 1;
  }
  if (layout.indent_option && page.column == 0) page.column = isOpeningBracket(code) ? 0 : 2;

  const long x = static_cast<long>(page.column) * layout.char_width / 2 + page.indent;
  const long y = static_cast<long>(page.row) * layout.line_height;
  if (x <= (1 << 30) && y <= (1 << 30)) {
    drawGlyph(atlas, code, colour, textViewOf(page.text_image), static_cast<int>(x),
              static_cast<int>(y), GlyphWrite::kMerge);
    page.text_image.rowsChanged(static_cast<int>(y), static_cast<int>(y) + atlas.cell);
  }
  page.column += columnsOf(code);
  page.text_changed = true;
  page.read_position = static_cast<int>(after) + 1;
}

void clearTextImage(PageText& page) {
  std::fill(page.text_image.pixels.begin(), page.text_image.pixels.end(), 0);
  page.text_image.allRowsChanged();
  page.text_changed = true;
}

void redrawPage(PageText& page, const GlyphAtlas& atlas, const TextLayout& layout,
                const std::vector<std::string>& lines, std::uint32_t colour) {
  clearTextImage(page);
  page.column = 0;
  page.row = 0;
  for (const std::string& line : lines) {
    page.read_position = 1;
    while (static_cast<std::size_t>(page.read_position) <= line.size()) {
      layoutCharacter(page, atlas, layout, line, colour);
    }
  }
}

int charsPerFrame(int text_speed_g58, bool has_speed_switch, int speed_switch_g61) {
  if (has_speed_switch) return speed_switch_g61 == 0 ? 2 : 0;
  static constexpr int kBySpeedStep[] = {1, 2, 3, 4, 0};
  return kBySpeedStep[std::clamp(text_speed_g58, 0, 255) / 52];
}

int autoFactor(int auto_speed_g69) { return (255 - std::clamp(auto_speed_g69, 0, 255)) / 16 + 1; }

int autoLineWait(std::size_t line_bytes, int auto_factor) {
  return static_cast<int>((line_bytes + 1) / 15 + 5) * (auto_factor + 1);
}

void textFrame(PageText& page, const GlyphAtlas& atlas, const TextLayout& layout,
               TypingContext& ctx) {
  ctx.line_started = false;
  ctx.kept_name_cleared = false;
  if (ctx.overlay_mode != 0) return;

  if (!ctx.current_text.empty()) {
    page.lines.push_back(std::move(ctx.current_text));
    ctx.current_text.clear();
    page.read_position = 1;
    page.typing_state = 1;
    page.typing_colour =
        ctx.line_already_read && ctx.read_colouring ? kReadTextColour : kNewTextColour;
    ctx.line_started = true;
    if (ctx.name_state == 2) {
      ctx.name_state = 0;
      ctx.kept_name_cleared = true;
    }
    if (ctx.chars_per_frame == 0) {
      page.typing_state = 2;
      ctx.window_open = 1;
    }
    if (ctx.window_open == 0) {
      if (ctx.window_open_request == 0) ctx.window_open_request = 1;
      ctx.window_fade_style = 0;
    }
  }

  if (page.typing_state == 0) return;
  // State 2 means "the rest at once" (a finished typing or the fastest
  // speed); auto pacing only spaces out ordinary typing.
  const bool at_once = page.typing_state == 2;
  if (ctx.auto_mode >= 1 && !at_once) {
    if (ctx.auto_countdown > 0) {
      --ctx.auto_countdown;
      return;
    }
    ctx.auto_countdown = ctx.auto_mode / 4;
  }
  if (page.lines.empty()) {
    page.typing_state = 0;
    return;
  }

  const std::string& line = page.lines.back();
  int bytes = 0;
  for (;;) {
    const int before = page.read_position;
    layoutCharacter(page, atlas, layout, line, page.typing_colour);
    bytes += page.read_position - before;
    if (static_cast<std::size_t>(page.read_position) > line.size()) {
      if (ctx.auto_mode >= 1) ctx.auto_countdown = autoLineWait(line.size(), ctx.auto_mode);
      page.typing_state = 0;
      return;
    }
    if (page.typing_state == 2) continue;
    if (ctx.auto_mode >= 1) {
      if (ctx.auto_speed != 255) return;
      continue;
    }
    if (ctx.skip_mode == 0 && ctx.chars_per_frame > 0 && bytes >= ctx.chars_per_frame) return;
  }
}

void finishTyping(PageText& page, const GlyphAtlas& atlas, const TextLayout& layout,
                  TypingContext& ctx) {
  if (page.typing_state != 1) return;
  page.typing_state = 2;
  textFrame(page, atlas, layout, ctx);
}

std::string substituteNames(std::string_view text, const std::array<std::string, 4>& names) {
  std::string s(text);
  for (int k = 0; k < 4; ++k) {
    // ＄ followed by the full-width digit k, then $ followed by the digit k.
    const char full[] = {'\x81', '\x90', '\x82', static_cast<char>(0x4F + k), '\0'};
    const char half[] = {'$', static_cast<char>('0' + k), '\0'};
    for (std::string_view mark : {std::string_view(full, 4), std::string_view(half, 2)}) {
      std::string out;
      out.reserve(s.size());
      for (std::size_t i = 0; i < s.size();) {
        if (s.compare(i, mark.size(), mark) == 0) {
          out += names[k];
          i += mark.size();
        } else {
          const std::size_t len = charLength(s, i);
          out.append(s, i, len);
          i += len;
        }
      }
      s = std::move(out);
    }
  }
  return s;
}

}  // namespace velm
