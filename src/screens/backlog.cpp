// The backlog list (rows of past text with voice buttons and a scroll bar),
// and the plain core both backlog views share. The in-window replay is in
// screens/backlog_replay.cpp.
#include "screens/backlog.h"

#include <algorithm>
#include <cstdint>

#include "core/system_variables.h"
#include "engine/engine.h"
#include "graphics/catalogue_pictures.h"
#include "graphics/layers.h"
#include "graphics/picture_drawing.h"
#include "screens/system_panel.h"
#include "script/interpreter/interpreter.h"
#include "sound/engine_sound.h"
#include "text/message_window.h"

namespace velm {

namespace {

// The one colour drawRows passes to drawString for every row, headers and text rows alike.
constexpr std::uint32_t kRowColour = 0xFFFFFF;

// The backlog's scroll parts, in the order the message window loads them.
enum BacklogPart : std::size_t {
  // These values index backlog_parts directly, so inserting or reordering an entry shifts every
  // later part. kPartBar's width sizes the bar's hit column, and kPartUp's width sizes both
  // arrows' hit areas.
  kPartBar,
  kPartThumb,
  kPartUp,
  kPartUpLit,
  kPartDown,
  kPartDownLit,
  kPartVoice,
  kPartVoiceLit,
};

// Half-open range [from, from + length): within(5, 0, 5) is false, and a length of zero or less
// matches nothing.
bool within(int v, int from, int length) { return v >= from && v < from + length; }

// Wraps the image as rows of 4 bytes per pixel. The stride is multiplied in ptrdiff_t rather than
// int.
TextImageView textView(Image& image) {
  return {image.pixels.data(), image.width, image.height,
          static_cast<std::ptrdiff_t>(image.width) * 4};
}

// Parts for which hasPicture is false are skipped, so a part that is not there leaves the target
// as it was.
void drawPart(PixelView target, int x, int y, const Image& image) {
  if (hasPicture(image)) drawPicture(target, x, y, image, 255, true);
}

const Image& part(const Engine& e, BacklogPart p) { return e.text.window.backlog_parts[p]; }

// ------------------------------------------------------------ the list view

// Draws the visible rows into the text layer and places the thumb.
void drawRows(Engine& e) {
  // Recomputes first and thumb from back, then clears every voice slot, even when there is no text
  // layer, so hover and drawing see only voices of rows now shown. For example, 30 rows, 20
  // visible and back 1 give first = 10, and rows 10 to 29 are drawn.
  BacklogView& v = e.backlog_view;
  const int n = static_cast<int>(v.rows.size());
  v.first = backlogFirstRow(n, v.visible, v.back);
  v.thumb = backlogThumbOffset(v.first, n, v.visible, e.config.backlog);
  for (std::string& voice : v.voices) voice.clear();
  if (!v.text_layer) return;
  std::fill(v.text_layer->pixels.begin(), v.text_layer->pixels.end(), 0);
  const int cw = e.text.text_layout.char_width;
  const int row_h = e.config.backlog.log_row_h;
  for (int i = 0; i < v.visible && v.first + i < n; ++i) {
    const BacklogRow& row = v.rows[static_cast<std::size_t>(v.first + i)];
    // A header's text is the speaker's name, which is drawn like any row; its voice goes to the
    // slot of its screen row.
    if (row.header) v.voices[static_cast<std::size_t>(i)] = row.voice;
    // The empty row that ends each entry is left blank.
    if (row.text.empty()) continue;
    drawString(e.text.atlas, row.text, textView(*v.text_layer), 0, row_h * i, kRowColour, cw);
  }
}

void scrollBack(Engine& e) {
  BacklogView& v = e.backlog_view;
  // back may grow while rows - back is not negative, so it stops at rows + 1. backlogFirstRow
  // clamps first to 0 long before that.
  if (static_cast<int>(v.rows.size()) - v.back < 0) return;
  ++v.back;
  drawRows(e);
}

void scrollForward(Engine& e) {
  BacklogView& v = e.backlog_view;
  // back never drops below 1, the view with the last row at the bottom.
  if (v.back <= 1) return;
  --v.back;
  drawRows(e);
}

void listTrack(Engine& e) {
  const BacklogPartSizes sizes{part(e, kPartBar).width, part(e, kPartUp).width};
  e.backlog_view.hover = backlogHoverAt(e.config.backlog, sizes, e.backlog_view.voices,
                                        e.state.mouse_x, e.state.mouse_y);
}

// Tracks first so that hover matches the pointer at the click. A right click closes the list. A
// left click over a voice button plays its voice when that slot is not empty. Every click is
// taken.
Routed listClick(Engine& e, int& buttons) {
  listTrack(e);
  if ((buttons & kButtonRight) != 0) {
    closeBacklogList(e);
    return Routed::kTaken;
  }
  const int hover = e.backlog_view.hover;
  // Hover values 10 to 29 map to voice slots 0 to 19.
  if ((buttons & kButtonLeft) != 0 && hover >= kBacklogHoverVoice &&
      hover < kBacklogHoverVoice + kBacklogVisibleRows) {
    const std::string& voice =
        e.backlog_view.voices[static_cast<std::size_t>(hover - kBacklogHoverVoice)];
    if (!voice.empty()) playVoice(e, voice);
  }
  return Routed::kTaken;
}

Routed listRelease(Engine&, int) { return Routed::kTaken; }

Routed listWheel(Engine& e) {
  // One row per wheel event, whatever the size of the delta.
  if (e.state.wheel_delta > 0) {
    scrollBack(e);
  } else if (e.state.wheel_delta < 0) {
    scrollForward(e);
  }
  return Routed::kTaken;
}

// Draws in this order, each part over the ones before it: base, bar, arrows (lit while hovered),
// thumb, text, then voice buttons only on rows that carry a voice.
void drawList(Engine& e, PixelView target) {
  const BacklogView& v = e.backlog_view;
  const BacklogLayout& l = e.config.backlog;
  if (v.base) drawPart(target, 0, 0, *v.base);
  drawPart(target, l.log_bar_x, l.log_bar_y, part(e, kPartBar));
  drawPart(target, l.log_bar_x + l.log_arrow_dx, l.log_bar_y + l.log_up_dy,
           part(e, v.hover == kBacklogHoverUp ? kPartUpLit : kPartUp));
  drawPart(target, l.log_bar_x + l.log_arrow_dx, l.log_bar_y + l.log_down_dy,
           part(e, v.hover == kBacklogHoverDown ? kPartDownLit : kPartDown));
  drawPart(target, l.log_bar_x + l.log_thumb_dx, l.log_bar_y + l.log_track_top + v.thumb,
           part(e, kPartThumb));
  if (v.text_layer) drawPart(target, l.log_text_x, l.log_text_y, *v.text_layer);
  for (int n = 0; n < kBacklogVisibleRows; ++n) {
    if (v.voices[static_cast<std::size_t>(n)].empty()) continue;
    const bool lit = v.hover == kBacklogHoverVoice + n;
    drawPart(target, l.log_voice_x, l.log_text_y + l.log_row_h * n,
             part(e, lit ? kPartVoiceLit : kPartVoice));
  }
}

}  // namespace

// ---------------------------------------------------------------- the core

// A voice entry "speaker,voice": the parts before and after the first comma.
std::pair<std::string, std::string> backlogVoiceEntry(std::string_view entry) {
  // With no comma, the whole entry is the speaker and the voice is empty; "a,b,c" gives "a" and
  // "b,c".
  const std::size_t comma = entry.find(',');
  if (comma == std::string_view::npos) return {std::string(entry), std::string()};
  return {std::string(entry.substr(0, comma)), std::string(entry.substr(comma + 1))};
}

// Empty text gives one empty line, and a trailing "\n" gives a trailing empty line: "a\n" gives
// "a" and "".
std::vector<std::string> backlogPageLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      return lines;
    }
    lines.emplace_back(text.substr(start, nl - start));
    start = nl + 1;
  }
}

int backlogEntryCount(const Engine& e) {
  return static_cast<int>(e.text.backlog.backlog_text.size());
}

std::vector<std::string> backlogTextRows(std::string_view text, int chars_per_row) {
  std::vector<std::string> rows;
  const std::size_t room = static_cast<std::size_t>(std::max(0, 2 * chars_per_row));
  const std::size_t limit = room >= 2 ? room - 2 : 0;
  std::size_t p = 0;
  while (p < text.size()) {
    // The piece: `limit` bytes, one less when a double-byte character would
    // be cut, at least one character.
    std::size_t take = 0;
    while (p + take < text.size()) {
      std::size_t len = 1;
      characterCode(text, p + take, &len);
      if (take + len > limit) break;
      take += len;
    }
    // When even the first character exceeds limit, it is taken alone so that p moves forward.
    if (take == 0) characterCode(text, p, &take);
    const std::string_view piece = text.substr(p, take);
    // A line break inside the piece ends the row before it and is consumed; text beginning with
    // "\n" gives an empty row.
    if (const std::size_t nl = piece.find('\n'); nl != std::string_view::npos) {
      rows.emplace_back(piece.substr(0, nl));
      p += nl + 1;
      continue;
    }
    std::string row(piece);
    p += take;
    // A character that may not begin a row stays on this one while it fits.
    while (p < text.size() && text[p] != '\n') {
      std::size_t len = 1;
      const unsigned code = characterCode(text, p, &len);
      // Pulled characters may fill the row up to room (2c), past the limit of 2c - 2 that the
      // piece respects.
      if (!isNoLineStart(code) || row.size() + len > room) break;
      row.append(text.substr(p, len));
      p += len;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<BacklogRow> backlogRows(const BacklogStore& log, int chars_per_row) {
  std::vector<BacklogRow> rows;
  for (std::size_t i = 0; i < log.backlog_text.size(); ++i) {
    // The voice list may be shorter than the text list; a missing entry counts as empty and adds
    // no header.
    const std::string_view entry =
        i < log.backlog_voice.size() ? std::string_view(log.backlog_voice[i]) : "";
    auto [speaker, voice] = backlogVoiceEntry(entry);
    if (!speaker.empty() || !voice.empty()) {
      rows.push_back({std::move(speaker), std::move(voice), true});
    }
    for (std::string& text : backlogTextRows(log.backlog_text[i], chars_per_row)) {
      rows.push_back({std::move(text), {}, false});
    }
    rows.push_back({});
  }
  return rows;
}

int backlogVisibleRows(const BacklogLayout& layout) {
  // A row height of zero or less gives 0 instead of dividing by it. With log_text_h 320 and
  // log_row_h 30, (320 - 20) / 30 = 10 rows.
  if (layout.log_row_h <= 0) return 0;
  return std::clamp((layout.log_text_h - 20) / layout.log_row_h, 0, kBacklogVisibleRows);
}

int backlogFirstRow(int rows, int visible, int back) {
  // With 50 rows, 20 visible and back 1, first is 30, so row 49 is the last shown; each step of
  // back moves the view up one row.
  return std::max(0, rows - visible - back + 1);
}

int backlogThumbOffset(int first, int rows, int visible, const BacklogLayout& layout) {
  if (rows <= visible) return 0;
  // The product first * range is taken in 64 bits. With first 30, 50 rows, 20 visible and range
  // 200, the offset is 30 * 200 / 30 = 200 (the bottom), and first 0 gives 0; the division
  // truncates.
  const std::int64_t range = layout.log_track_bottom - layout.log_track_top;
  return static_cast<int>(first * range / (rows - visible));
}

int backlogHoverAt(const BacklogLayout& l, const BacklogPartSizes& sizes,
                   const std::array<std::string, kBacklogVisibleRows>& voices, int x, int y) {
  int hover = kBacklogHoverNone;
  if (within(x, l.log_bar_x, sizes.bar_width)) {
    if (within(y, l.log_bar_y + l.log_up_dy, sizes.arrow_width)) hover = kBacklogHoverUp;
    if (within(y, l.log_bar_y + l.log_down_dy, sizes.arrow_width)) hover = kBacklogHoverDown;
    // Checked after the arrows, so the track wins where it overlaps one. Voice buttons are tested
    // for any x and override everything.
    if (y >= l.log_bar_y + l.log_track_top && y < l.log_bar_y + l.log_track_bottom) {
      hover = kBacklogHoverTrack;
    }
  }
  for (int n = 0; n < kBacklogVisibleRows; ++n) {
    if (voices[static_cast<std::size_t>(n)].empty()) continue;
    if (within(x, l.log_voice_x, kBacklogVoiceHitWidth) &&
        within(y, l.log_text_y + l.log_row_h * n, l.log_row_h)) {
      hover = kBacklogHoverVoice + n;
    }
  }
  return hover;
}

BacklogScene backlogScene(std::string_view entry) {
  BacklogScene scene;
  // ":" ends only the background; sprites begin after the first comma, so "bg:x,s1" gives "bg" and
  // one sprite "s1". No comma gives no sprites, and a trailing comma adds an empty sprite name.
  // Sprite names keep their blanks.
  const std::size_t end = entry.find_first_of(",:");
  std::string_view background = entry.substr(0, end);
  while (!background.empty() && (background.front() == ' ' || background.front() == '\t')) {
    background.remove_prefix(1);
  }
  scene.background = std::string(background);
  const std::size_t comma = entry.find(',');
  if (comma == std::string_view::npos) return scene;
  std::string_view rest = entry.substr(comma + 1);
  while (true) {
    const std::size_t next = rest.find(',');
    scene.sprites.emplace_back(rest.substr(0, next));
    if (next == std::string_view::npos) break;
    rest.remove_prefix(next + 1);
  }
  return scene;
}

// ---------------------------------------------------------------- engine

void openBacklogList(Engine& e) {
  BacklogView& v = e.backlog_view;
  const BacklogLayout& l = e.config.backlog;
  // rows and visible are set before drawRows, which reads them. Characters per row is log_text_w /
  // char_width, or 0 while char_width is unset. back is reset, so the list always opens at the
  // newest entry.
  refreshMenuItems(e, 3);
  e.state.overlay_mode = kOverlayBacklogList;
  v.back = 1;
  v.hover = kBacklogHoverNone;
  v.base = catalogueLoader(e)("sys_bl_base");
  v.text_layer = makeImage(l.log_text_w, l.log_text_h);
  const int cw = e.text.text_layout.char_width;
  v.rows = backlogRows(e.text.backlog, cw > 0 ? l.log_text_w / cw : 0);
  v.visible = backlogVisibleRows(l);
  drawRows(e);
}

void closeBacklogList(Engine& e) {
  BacklogView& v = e.backlog_view;
  // Frees the images and rows and clears voices and hover, so nothing stale is drawn or hit. It
  // also sets skip_mode to 0 before leaving the overlay.
  v.base.reset();
  v.text_layer.reset();
  v.rows.clear();
  for (std::string& voice : v.voices) voice.clear();
  v.hover = kBacklogHoverNone;
  e.state.skip_mode = 0;
  e.state.overlay_mode = kOverlayNone;
  refreshMenuItems(e, 0);
}

void backlogFrame(Engine& e) {
  // Called each frame, it scrolls one row per frame while the left button is held over an arrow.
  if ((e.state.mouse_buttons & kButtonLeft) == 0) return;
  if (e.backlog_view.hover == kBacklogHoverUp) scrollBack(e);
  if (e.backlog_view.hover == kBacklogHoverDown) scrollForward(e);
}

const ScreenOps kBacklogListScreen{
    .name = "backlog list",
    .holds_story = true,
    .frame = backlogFrame,
    .track = listTrack,
    .click = listClick,
    .release = listRelease,
    .wheel = listWheel,
    .draw = drawList,
    .close = closeBacklogList,
};

}  // namespace velm
