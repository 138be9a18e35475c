// The script author's debug window: its lists and panels, the highlight of
// the current line following the script (from the sources and from the
// compiled records), the watched variables, F12, and "ERR_LOG.TXT".
#include "debug/debug_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/input.h"
#include "fixture_game.h"
#include "platform/cp932.h"
#include "platform/files.h"

namespace velm {
namespace {

namespace fs = std::filesystem;

TEST(DebugLists, LongListsDropTheirFirstLinesExceptTheErrorLog) {
  const struct {
    int list;
    int lines_before;
    std::size_t size_after;
    const char* first_after;
    int scroll_after;  // with 10 visible rows
  } cases[] = {
      {2, 100, 101, "0", 91},    // 100 lines: nothing dropped yet
      {2, 101, 82, "20", 72},    // more than 100: the first 20 go
      {0, 150, 131, "20", 121},  // only one block of 20 goes per line
      {1, 150, 151, "0", 141},   // the error log keeps every line
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    DebugWindow w;
    auto& lines = w.lists[static_cast<std::size_t>(c.list)];
    for (int i = 0; i < c.lines_before; ++i) lines.push_back(std::to_string(i));
    appendDebugLine(w, c.list, "new", 10);
    EXPECT_EQ(lines.size(), c.size_after);
    EXPECT_EQ(lines.front(), c.first_after);
    EXPECT_EQ(lines.back(), "new");
    EXPECT_EQ(w.scroll[static_cast<std::size_t>(c.list)], c.scroll_after);
  }
}

TEST(DebugLists, PanelsOfTheDebugArea) {
  const auto r = debugPanelRects(640, 360);
  const PictureRect want[] = {{0, 0, 640, 240},
                              {0, 240, 320, 120},
                              {0, 360, 320, 120},
                              {320, 240, 320, 120},
                              {320, 360, 320, 120}};
  for (int i = 0; i < kDebugLists; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(r[static_cast<std::size_t>(i)].x, want[i].x);
    EXPECT_EQ(r[static_cast<std::size_t>(i)].y, want[i].y);
    EXPECT_EQ(r[static_cast<std::size_t>(i)].width, want[i].width);
    EXPECT_EQ(r[static_cast<std::size_t>(i)].height, want[i].height);
  }
  EXPECT_EQ(debugPanelRows(0, r[0]), 14);  // one line less than 240 / 16
  EXPECT_EQ(debugPanelRows(1, r[1]), 7);
}

// Waits at three text lines, 200 ms each, with a watched variable counting.
const char* kScript =
    "@WATCH 0,V1\n"
    "@WATCH ON\n"
    "!V1=5\n"
    "@SLEEP 200\n"
    "!V1=6\n"
    "@SLEEP 200\n"
    "!V1=7\n"
    "@JMP nowhere\n"
    "@SLEEP 200\n";

struct DebugGame {
  std::string dir;
  EngineRun run;
  explicit DebugGame(const std::string& name, bool with_sources) {
    dir = makeTestDir(name);
    FixtureGame game;
    game.scripts["_start"] = kScript;
    std::string error;
    EXPECT_FALSE(buildFixtureGame(game, dir, error)) << error;
    EXPECT_TRUE(run.start(dir));
    DebugWindow& w = run.e().debug;
    w.enabled = true;
    w.shown = true;
    if (with_sources) {
      const std::string src = dir + "/sources";
      fs::create_directories(src);
      std::ofstream(src + "/_start.S", std::ios::binary) << kScript;
      w.scripts_dir = src;
    }
    debugScriptChanged(run.e());
  }
  Engine& e() { return run.e(); }
  // Blue, green, red of a back-buffer pixel.
  std::array<int, 3> pixel(int x, int y) {
    const FrameBuffer& b = run.platform.backBuffer();
    const std::size_t at = (static_cast<std::size_t>(y) * b.width + x) * 4;
    return {b.pixels[at], b.pixels[at + 1], b.pixels[at + 2]};
  }
  // The row of panel 0 drawn with the highlight bar, or -1.
  int highlightedRow() {
    int found = -1;
    for (int row = 0; row < 17; ++row) {
      if (pixel(1, 16 * row + 8) == std::array<int, 3>{0xA0, 0x60, 0x20}) {
        if (found != -1) return -2;  // more than one
        found = row;
      }
    }
    return found;
  }
};

TEST(DebugWindowOnGame, HighlightFollowsTheScriptInSourcesAndRecords) {
  for (bool sources : {true, false}) {
    SCOPED_TRACE(sources ? "sources" : "records");
    DebugGame g(sources ? "debug_sources" : "debug_records", sources);
    // A wait of 200 ms holds 13 frames: after frames 1, 15 and 29 the script
    // waits at the first, second and third SLEEP.
    int rows[3] = {};  // of the listing
    std::string lines[3];
    for (int i = 0; i < 3; ++i) {
      g.run.runFrames(i == 0 ? 2 : 14);
      const DebugWindow& w = g.e().debug;
      rows[i] = w.current_row;
      ASSERT_GE(w.current_row, 0);
      // The bar is drawn on the current line, wherever the panel scrolled.
      EXPECT_EQ(g.highlightedRow(), w.current_row - w.scroll[0]);
      lines[i] = w.lists[0][static_cast<std::size_t>(w.current_row)];
      EXPECT_NE(lines[i].find("SLEEP"), std::string::npos) << lines[i];
    }
    EXPECT_LT(rows[0], rows[1]);
    EXPECT_LT(rows[1], rows[2]);
    if (sources) {
      EXPECT_EQ(rows[0], 3);
      EXPECT_EQ(rows[2], 8);
      EXPECT_EQ(lines[0], "@SLEEP 200");
      EXPECT_TRUE(g.e().debug.from_source);
    } else {
      // The records count lines from 0: the first SLEEP is on line 3.
      EXPECT_NE(lines[0].find("L3  SLEEP"), std::string::npos) << lines[0];
      EXPECT_FALSE(g.e().debug.from_source);
    }
  }
}

TEST(DebugWindowOnGame, WatchPanelShowsLiveValuesAndF12HidesTheOverlay) {
  DebugGame g("debug_watch", false);
  g.run.runFrames(2);
  auto watched = [&] {
    for (const auto& l : g.e().debug.lists[4]) {
      if (l.find("V1") != std::string::npos) return l;
    }
    return std::string();
  };
  EXPECT_EQ(g.e().debug.lists[4].front(), "WATCH ON");
  EXPECT_NE(watched().find("= 5"), std::string::npos) << watched();
  g.run.runFrames(14);
  EXPECT_NE(watched().find("= 6"), std::string::npos) << watched();
  // F12 hides the overlay: the listing's highlight is gone from the picture.
  EXPECT_GE(g.highlightedRow(), 0);
  EXPECT_TRUE(keyDown(g.e(), kKeyDebugToggle));
  g.run.runFrames(1);
  EXPECT_EQ(g.highlightedRow(), -1);
  EXPECT_TRUE(keyDown(g.e(), kKeyDebugToggle));
  g.run.runFrames(1);
  EXPECT_GE(g.highlightedRow(), 0);
  // Without --debug the key does nothing.
  g.e().debug.enabled = false;
  EXPECT_FALSE(debugKey(g.e(), kKeyDebugToggle));
}

TEST(DebugWindowOnGame, ErrorLogGoesToTheGameFolderOrTheSaveFolder) {
  for (bool game_folder_writable : {true, false}) {
    SCOPED_TRACE(game_folder_writable ? "game folder" : "save folder");
    DebugGame g(game_folder_writable ? "debug_log_game" : "debug_log_save", false);
    g.run.runFrames(40);  // past the JMP to a missing script
    ASSERT_FALSE(g.e().debug.lists[1].empty());
    const std::string report = g.e().debug.lists[1].front();
    EXPECT_NE(report.find("_START.S:"), std::string::npos) << report;
    std::string expect_dir = g.e().game_dir;
    if (!game_folder_writable) {
      // A game folder that cannot be written to (it does not exist here).
      g.e().game_dir = g.dir + "/gone";
      expect_dir = g.e().save_dir;
    }
    EXPECT_FALSE(writeErrorLog(g.e()));
    auto bytes = readFile(joinPath(expect_dir, "ERR_LOG.TXT"));
    ASSERT_TRUE(bytes);
    const std::string text(bytes->begin(), bytes->end());
    EXPECT_EQ(text.substr(0, report.size() + 2), report + "\r\n");
    // The readable copy: the same lines in UTF-8 with plain line ends.
    auto utf8 = readFile(joinPath(expect_dir, "ERR_LOG.utf8.txt"));
    ASSERT_TRUE(utf8);
    const std::string utf8_text(utf8->begin(), utf8->end());
    EXPECT_EQ(utf8_text.substr(0, utf8_text.find('\n') + 1), cp932ToUtf8Lossy(report) + "\n");
  }
}

}  // namespace
}  // namespace velm
