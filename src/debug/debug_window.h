// The script author's debug window: an overlay over the picture with five
// panels, panel 0 listing the running script (its source when the author
// gives a scripts folder, else the disassembly of the compiled records) with
// the current line highlighted, panels 1-3 the script reports by level, and
// panel 4 the variables the WATCH command names with their live values.
// Level-1 reports are written to "ERR_LOG.TXT" at shutdown.
//
// Operations: initDebugWindow, debugScriptChanged, debugReport,
// appendDebugLine, debugKey, drawDebugOverlay, writeErrorLog,
// debugPanelRects, debugListingRow.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/image.h"
#include "platform/platform.h"

namespace velm {

struct Engine;

inline constexpr int kDebugLists = 5;
// A list past this many lines loses its first kDebugDropLines on the next
// append (list 1, the error log, keeps everything).
inline constexpr std::size_t kDebugListMax = 100;
inline constexpr std::size_t kDebugDropLines = 20;
// Lines kept at most in the error log list.
inline constexpr std::size_t kErrorLogMax = 10000;
// Scan code of the key that shows and hides the overlay (F12).
inline constexpr int kKeyDebugToggle = 88;

struct DebugWindow {
  bool enabled = false;  // --debug: reports are kept, F12 shows the overlay
  bool shown = false;
  std::string scripts_dir;  // --scripts DIR ("" = list the disassembly)
  std::array<std::vector<std::string>, kDebugLists> lists;
  std::array<int, kDebugLists> scroll{};  // first visible line
  // What list 0 shows: the script's name, and for a disassembly the code
  // offset of each line's record.
  std::string listed_script;
  bool from_source = false;
  std::vector<std::uint32_t> record_offsets;
  int current_row = -1;  // highlighted line of list 0, -1 none
};

// Appends a line to a list: a list other than 1 holding more than 100 lines
// first loses its first 20; the list scrolls to show its new last line in
// `visible_rows` rows.
void appendDebugLine(DebugWindow& w, int list, const std::string& line, int visible_rows);

// The five panels: panel 0 at (0, 0) of W x (2H / 3), panels 1-4 of
// (W / 2) x (H / 3) at (0, 2H / 3), (0, H), (W / 2, 2H / 3) and (W / 2, H).
// The overlay takes W = the picture's width and H = 3/4 of its height, so
// the lower panels end at the picture's bottom (or the configured debug
// area, cut to that).
std::array<PictureRect, kDebugLists> debugPanelRects(int width, int height);
// Rows of text a panel shows (16 pixels a row; panel 0 one less).
int debugPanelRows(int list, const PictureRect& panel);

// The row of list 0 for the running position: for a source listing the
// line `line_index` (counted from 0, as the compiled records count); for a
// disassembly the last record at or before `pc`. -1 when none.
int debugListingRow(const DebugWindow& w, int line_index, std::uint32_t pc);

void initDebugWindow(Engine& e);
// The running script changed (a jump, a call, a return or a load).
void debugScriptChanged(Engine& e);
// A script report of level 1-3.
void debugReport(Engine& e, int level, const std::string& cp932_line);
// F12: shows or hides the overlay when the debug window is enabled. True
// when the key was taken.
bool debugKey(Engine& e, int code);
// Draws the overlay over the back buffer's picture area when shown; moves
// the highlight to the current line first.
void drawDebugOverlay(Engine& e);
// Writes the level-1 reports to "ERR_LOG.TXT" in the game folder, or the
// save folder when the game folder cannot be written. Nothing is written
// when there are none. True = failed.
bool writeErrorLog(Engine& e);

}  // namespace velm
