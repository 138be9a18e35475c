// The backlog: the list of past pages (overlay_mode 2) and the in-window
// replay of past pages (overlay_mode 3), with voice replay. The message
// window records the pages (BacklogStore in text/text_state.h); the save
// data carries them.
//
// Operations: openBacklogList, closeBacklogList, backlogFrame,
// openBacklogReplay, closeBacklogReplay; the rows kBacklogListScreen and
// kBacklogReplayScreen of the screen table. The list's arithmetic (rows,
// first visible row, thumb, pointer tracking) is a plain core below that
// does not see the engine.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/engine_config.h"
#include "graphics/image.h"
#include "screens/screen_ops.h"
#include "text/text_renderer.h"

namespace velm {

struct Engine;
struct BacklogStore;

// The list shows at most this many rows, whatever the layout asks for.
inline constexpr int kBacklogVisibleRows = 20;
// Width of a voice button's hit area.
inline constexpr int kBacklogVoiceHitWidth = 300;

// backlog_hover values besides 10 + n (the voice button of visible row n).
enum BacklogHover : int {
  kBacklogHoverNone = 0,
  kBacklogHoverUp = 1,
  kBacklogHoverDown = 2,
  kBacklogHoverTrack = 3,
  kBacklogHoverVoice = 10,
};

// The scene of the page being read, kept while the replay shows past pages
// and put back exactly when it closes.
struct ReplaySavedScene {
  std::string background;
  std::string face;
  int sprite_count = 0;
  std::array<std::string, 5> sprites;
  // Name plate.
  int name_state = 0;
  std::string shown_name;
  Image name_text;
  // The page with its text image, typing position, face indent and row width.
  PageText page;
  int line_columns = 0;
  bool face_shown = false;
};

// One row of the list: text, or for a header the speaker's name and the
// voice its button replays. Headers are kept apart from text, so a text row
// that happens to begin with ">" is shown as it is.
struct BacklogRow {
  std::string text;   // a header: the speaker's name
  std::string voice;  // a header: the voice name
  bool header = false;
};

// The state of both views, one record of the Engine.
struct BacklogView {
  int back = 1;   // backlog_back: 1 shows the newest entry (or the last row)
  int hover = 0;  // backlog_hover
  std::vector<BacklogRow> rows;
  int visible = 0;                                      // R
  int first = 0;                                        // first visible row
  int thumb = 0;                                        // thumb offset along the track
  std::array<std::string, kBacklogVisibleRows> voices;  // of the visible rows
  std::optional<Image> base;                            // "sys_bl_base"
  std::optional<Image> text_layer;                      // log_text_w x log_text_h
  ReplaySavedScene saved;
};

// ---------------------------------------------------------------- the core

// Cuts one page's text into rows of at most 2c - 2 bytes (2c - 3 when the
// last byte would be the lead byte of a double-byte character); a "\n"
// ends a row early. A character that may not begin a row is pulled onto
// the row before it while the row still fits in 2c bytes, so the list reads
// like the window. Every row holds at least one character.
std::vector<std::string> backlogTextRows(std::string_view text, int chars_per_row);

// All rows of the list, oldest entry first: for each entry a header row
// (speaker and voice) when either is set, the text's rows, and an empty row.
std::vector<BacklogRow> backlogRows(const BacklogStore& log, int chars_per_row);

// Visible rows R = (log_text_h - 20) / log_row_h, kept within 0 ... 20.
int backlogVisibleRows(const BacklogLayout& layout);
// The first visible row: max(0, rows - visible - back + 1).
int backlogFirstRow(int rows, int visible, int back);
// The thumb's offset along the track: first * (bottom - top) / (rows -
// visible); 0 while every row fits.
int backlogThumbOffset(int first, int rows, int visible, const BacklogLayout& layout);

// What the pointer is over: an arrow, the track or a voice button of a
// visible row that has a voice (later tests win).
struct BacklogPartSizes {
  int bar_width = 0;
  int arrow_width = 0;  // of the up arrow; it sizes both arrows' hit areas
};
int backlogHoverAt(const BacklogLayout& layout, const BacklogPartSizes& sizes,
                   const std::array<std::string, kBacklogVisibleRows>& voices, int x, int y);

// A past page's scene entry: the background (up to the first "," or ":",
// leading blanks and tabs removed) and the sprite names after it.
struct BacklogScene {
  std::string background;
  std::vector<std::string> sprites;
};
BacklogScene backlogScene(std::string_view entry);

// ---------------------------------------------------------------- engine

void openBacklogList(Engine& e);
void closeBacklogList(Engine& e);
// The list's tick: scrolling while an arrow is held.
void backlogFrame(Engine& e);
void openBacklogReplay(Engine& e);
void closeBacklogReplay(Engine& e);

extern const ScreenOps kBacklogListScreen;
extern const ScreenOps kBacklogReplayScreen;

// The parts of the backlog's records both views read: a voice entry
// "speaker,voice" split at its first comma, a page's text split at its line
// breaks, and the number of pages kept.
std::pair<std::string, std::string> backlogVoiceEntry(std::string_view entry);
std::vector<std::string> backlogPageLines(std::string_view text);
int backlogEntryCount(const Engine& e);

}  // namespace velm
