// The save and load screen on a fixture game in the headless player:
// saving, loading, deleting, copying and moving slots through clicks, the
// questions asked, the page memories, the previews and labels on the cards,
// and what is kept of unchanged files.
#include "screens/save_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "archive/picture_codec.h"
#include "core/system_texts.h"
#include "core/system_variables.h"
#include "debug/small_text.h"
#include "engine/actions.h"
#include "engine/headless_run.h"
#include "engine/input.h"
#include "fixture_game.h"
#include "graphics/pixels.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "screens/save_data.h"
#include "screens/system_panel.h"
#include "text/message_window.h"

namespace velm {
namespace {

namespace fs = std::filesystem;

// Four distinct opaque colours, so that one sampled pixel tells which picture was drawn there: the
// base screens (sys_sv1, sys_ld1), the lit ones (sys_sv2, sys_ld2), the occupied card (sys_sv3)
// and the hover card (sys_sv4).
constexpr std::uint32_t kBaseColour = 0xFF102030;
constexpr std::uint32_t kLitColour = 0xFF405060;
constexpr std::uint32_t kOccupiedColour = 0xFF00C000;
constexpr std::uint32_t kHoverColour = 0xFFC00000;

// Copies the same 32-bit value into every one of the w * h four-byte pixels, so the byte order
// follows the host, then returns the encoded bytes.
Bytes solidPicture(int w, int h, std::uint32_t pixel) {
  Picture p;
  p.width = w;
  p.height = h;
  p.pixels.resize(static_cast<std::size_t>(w) * h * 4);
  for (int i = 0; i < w * h; ++i) std::memcpy(p.pixels.data() + 4 * i, &pixel, 4);
  std::string error;
  return *encodePicture(p, error);
}

// Narrows each coordinate to int16 in the order x1, y1, x2, y2; every value the layout passes
// fits.
ControlRect rect(int x1, int y1, int x2, int y2) {
  return {static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1),
          static_cast<std::int16_t>(x2), static_cast<std::int16_t>(y2)};
}

// Ten 280 x 60 slots in two columns from (20, 60); page buttons 40 x 30 at
// y 420 every 50 pixels; a 64 x 48 preview at (540, 420); the commands in a
// row at the top.
SaveScreenLayout testLayout() {
  // Slot p lies in column (p - 1) % 2 and row (p - 1) / 2. For slot 10 that is column 1, row 4: x
  // 320..599, y 340..399, which the layout test checks from both sides of its edge. Page button n
  // (from 0) spans x 20 + 50n .. 59 + 50n.
  SaveScreenLayout l;
  l.save_slot_w = 280;
  l.save_slot_h = 60;
  l.save_slot_x = 20;
  l.save_slot_y = 60;
  l.save_slot_dx = 300;
  l.save_slot_dy = 70;
  l.save_label_x = 4;
  l.save_label_y = 4;
  l.save_page_w = 40;
  l.save_page_h = 30;
  l.save_page_x = 20;
  l.save_page_y = 420;
  l.save_page_dx = 50;
  l.save_thumb_w = 64;
  l.save_thumb_h = 48;
  l.save_thumb_x = 540;
  l.save_thumb_y = 420;
  l.save_prev_rect = rect(240, 10, 270, 40);
  l.save_next_rect = rect(280, 10, 310, 40);
  l.save_move_rect = rect(320, 10, 390, 40);
  l.save_copy_rect = rect(400, 10, 470, 40);
  l.save_delete_rect = rect(480, 10, 550, 40);
  l.save_close_rect = rect(560, 10, 630, 40);
  return l;
}

// The story sets V5 before each of its three pages, so loaded state can be told apart. The
// occupied card is exactly the 280 x 60 slot size. The panel and its button pictures let question
// panels get a geometry.
FixtureGame screenGame() {
  FixtureGame game;
  game.scripts["_start"] =
      "!V5=1\n"
      "一ページ目。\n"
      "!V5=2\n"
      "二ページ目。\n"
      "!V5=3\n"
      "三ページ目。\n"
      "@STOP\n";
  game.config.save_screen = testLayout();
  game.pictures["sys_sv1"] = solidPicture(640, 480, kBaseColour);
  game.pictures["sys_ld1"] = solidPicture(640, 480, kBaseColour);
  game.pictures["sys_sv2"] = solidPicture(640, 480, kLitColour);
  game.pictures["sys_ld2"] = solidPicture(640, 480, kLitColour);
  game.pictures["sys_sv3"] = solidPicture(280, 60, kOccupiedColour);
  game.pictures["sys_sv4"] = solidPicture(280, 60, kHoverColour);
  game.pictures["sys_panel"] = solidPicture(300, 150, 0xFF202040);
  for (const char* name : {"sys_panel_o1", "sys_panel_o2", "sys_panel_y1", "sys_panel_y2",
                           "sys_panel_n1", "sys_panel_n2", "sys_panel_d1", "sys_panel_d2"}) {
    game.pictures[name] = solidPicture(80, 30, 0xFF808080);
  }
  return game;
}

// Each test game is built into its own fresh directory and started with no input script. Play mode
// is forced to the story, because the save-refusal test shows that other modes refuse saving. Two
// frames then run before the test acts.
struct Game {
  std::string dir;
  EngineRun run;
  explicit Game(const std::string& name, const FixtureGame& fixture = screenGame()) {
    dir = makeTestDir(name);
    std::string error;
    EXPECT_FALSE(buildFixtureGame(fixture, dir, error)) << error;
    EXPECT_TRUE(run.start(dir, ""));
    run.e().vars.s[kPlayMode] = kPlayStory;
    run.runFrames(2);
  }
  Engine& e() { return run.e(); }
  // Runs frames, clicking the story on, until the condition holds.
  template <class F>
  bool until(F done, int limit) {
    // The condition is checked before each frame. A click at (600, 300) is sent only while the
    // story waits, to move the text on. The loop returns false as soon as a frame fails to run,
    // which means the run has ended.
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      if (e().state.wait_kind != 0) clickAt(600, 300);
      if (run.runFrames(1) != 1) return false;
    }
    return done();
  }
  // Opens the screen and lets its opening transition end.
  void open(int mode) {
    openSaveScreen(e(), mode);
    // Waits at most 200 frames for effect_wait to drop to 0, so a stuck transition cannot hang the
    // test.
    for (int i = 0; i < 200 && e().state.effect_wait != 0; ++i) run.runFrames(1);
  }
  void pointAt(int x, int y) {
    e().state.mouse_x = x;
    e().state.mouse_y = y;
    pointerMoved(e());
  }
  void clickAt(int x, int y, int buttons = kButtonLeft) {
    pointAt(x, y);
    mouseDown(e(), buttons);
  }
  // The centre of slot position p, of page button k, of a command.
  void clickSlot(int p) { clickAt(20 + ((p - 1) % 2) * 300 + 140, 60 + ((p - 1) / 2) * 70 + 30); }
  void pointAtSlot(int p) { pointAt(20 + ((p - 1) % 2) * 300 + 140, 60 + ((p - 1) / 2) * 70 + 30); }
  // Button k spans x 20 + 50k .. 59 + 50k and y 420..449, so (40 + 50k, 435) is its centre. k
  // counts pages from 0, as save_screen.page does.
  void clickPage(int k) { clickAt(40 + 50 * k, 435); }
  void clickCommand(int item) {
    // Uses the same commandRect the screen uses, so the click follows any change to the command
    // rectangles.
    const ScreenRect r = commandRect(testLayout(), item);
    clickAt(r.x + r.w / 2, r.y + r.h / 2);
  }
  void answerYes() {
    // The geometry is read from the open panel, so this is only meaningful while a question is
    // showing.
    const PanelGeometry& g = e().panel.geometry;
    clickAt(g.yes_x + 5, g.yes_y + 5);
  }
  std::string slotFile(int slot) { return slotPath(e(), slot); }
  std::string contents(int slot) {
    std::ifstream in(slotFile(slot), std::ios::binary);
    // The "<missing>" marker lets the move test compare an absent file like any other contents.
    if (!in) return "<missing>";
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void put(int slot, const std::string& text) {
    // Writes raw marker text, not a real save. The screen treats any existing file as occupied,
    // and the drawing test shows such a short file gives a black preview.
    std::ofstream(slotFile(slot), std::ios::binary) << text;
  }
};

// ------------------------------------------------------------- layout

TEST(SaveScreenLayout, ThePointerFindsItemsInTheirOrder) {
  SaveScreenLayout l = testLayout();
  // Occupancy flags indexed by slot position from 1, with index 0 unused; odd marks only positions
  // 1, 3, 5, 7 and 9 as occupied.
  std::array<bool, kSlotsPerPage + 1> all{};
  all.fill(true);
  std::array<bool, kSlotsPerPage + 1> odd{};
  for (int p = 1; p <= kSlotsPerPage; p += 2) odd[static_cast<std::size_t>(p)] = true;
  struct Case {
    const char* what;
    int x, y;
    bool only_odd;
    int item, preview;
  };
  const Case cases[] = {
      {"slot 1", 25, 65, false, 1, 1},
      {"slot 10, bottom-right corner", 599, 399, false, 10, 10},
      {"right of slot 10", 600, 399, false, 0, 0},
      {"an empty slot in load mode: preview, no item", 340, 65, true, 0, 2},
      {"page button 3", 125, 425, false, 13, 0},
      {"page button 10", 470, 449, false, 20, 0},
      {"delete", 480, 10, false, kSaveItemDelete, 0},
      {"close", 629, 39, false, kSaveItemClose, 0},
      {"previous", 250, 20, false, kSaveItemPrevious, 0},
      {"next", 300, 20, false, kSaveItemNext, 0},
      {"copy", 410, 20, false, kSaveItemCopy, 0},
      {"move", 330, 20, false, kSaveItemMove, 0},
      {"nothing", 5, 5, false, 0, 0},
  };
  for (const Case& c : cases) {
    // An empty slot in load mode still reports its preview position but gives no item, as the
    // (340, 65) case shows for slot 2.
    const SaveScreenHit hit = saveScreenItemAt(l, c.x, c.y, c.only_odd ? odd : all);
    EXPECT_EQ(hit.item, c.item) << c.what;
    EXPECT_EQ(hit.preview_position, c.preview) << c.what;
  }
  // Copy, move and the arrows exist only when their x1 is above 0; the
  // arrows go together with the previous arrow.
  l.save_copy_rect.x1 = 0;
  l.save_move_rect.x1 = 0;
  l.save_prev_rect.x1 = 0;
  // (300, 20) is inside the next arrow (280..310). It stops answering although only the previous
  // arrow's x1 was zeroed.
  for (const auto& [x, y] : {std::pair{410, 20}, {330, 20}, {300, 20}, {250, 20}}) {
    EXPECT_EQ(saveScreenItemAt(l, x, y, all).item, 0) << x;
  }
}

// ------------------------------------------------------------- the screen

TEST(SaveScreen, OpeningFollowsTheSaveControl) {
  struct Case {
    int mode, s0;
    bool opens;
  };
  // Save mode (1) opens only with S0 = 0; load mode (0) still opens with S0 = 1.
  for (const Case& c : {Case{1, 0, true}, Case{1, 1, false}, Case{1, 3, false}, Case{0, 1, true}}) {
    Game g("ss_open_" + std::to_string(c.mode) + std::to_string(c.s0));
    g.e().vars.s[kSaveControl] = c.s0;
    openSaveScreen(g.e(), c.mode);
    EXPECT_EQ(g.e().state.overlay_mode == kOverlaySaveLoad, c.opens) << c.mode << " " << c.s0;
  }
}

TEST(SaveScreen, TheMessageWindowsActionsAndTheLoadCommandOpenIt) {
  struct Case {
    int action, s0;
    int overlay, mode;
  };
  // Action 7 saves only with S0 = 0; action 8 loads while S0 is 0 or 1.
  const Case cases[] = {
      {kActionSaveScreen, 0, kOverlaySaveLoad, 1},
      {kActionSaveScreen, 1, kOverlayNone, 0},
      {kActionLoadScreen, 1, kOverlaySaveLoad, 0},
      {kActionLoadScreen, 2, kOverlayNone, 0},
  };
  for (const Case& c : cases) {
    Game g("ss_action_" + std::to_string(c.action) + "_" + std::to_string(c.s0));
    g.e().vars.s[kSaveControl] = c.s0;
    quickAction(g.e(), c.action);
    EXPECT_EQ(g.e().state.overlay_mode, c.overlay) << c.action << " " << c.s0;
    if (c.overlay != kOverlayNone) {
      EXPECT_EQ(g.e().save_screen.mode, c.mode) << c.action;
    }
  }
  FixtureGame game = screenGame();
  // The script itself runs @LOAD once the first page is clicked on; until() supplies those clicks.
  game.scripts["_start"] = "一ページ目。\n@LOAD\n二ページ目。\n@STOP\n";
  Game g("ss_load_command", game);
  ASSERT_TRUE(g.until([&] { return g.e().state.overlay_mode == kOverlaySaveLoad; }, 300));
  EXPECT_EQ(g.e().save_screen.mode, 0);
}

TEST(SaveScreen, SavingAsksBeforeOverwritingAndRefusesTheRingPages) {
  Game g("ss_save");
  Engine& e = g.e();
  g.open(1);
  // An empty slot is saved at once.
  g.clickSlot(3);
  EXPECT_EQ(e.state.dialog_open, kDialogNone);
  ASSERT_TRUE(fileExists(g.slotFile(3)));
  EXPECT_TRUE(e.save.slot_exists[3]);
  // An occupied one asks; "no" keeps the file, "yes" writes it again.
  g.put(3, "older");
  // One frame runs after the marker is written and before the slot is clicked again.
  g.run.runFrames(1);
  g.clickSlot(3);
  EXPECT_EQ(e.state.dialog_open, kDialogOverwrite);
  g.clickAt(e.panel.geometry.no_x + 5, e.panel.geometry.no_y + 5);
  EXPECT_EQ(g.contents(3), "older");
  g.clickSlot(3);
  g.answerYes();
  EXPECT_EQ(e.state.dialog_open, kDialogNone);
  // The file rewritten over the marker has the size of a slot file with a 64 x 48 preview, the
  // layout's thumb size.
  EXPECT_EQ(g.contents(3).size(), slotFileSize(64, 48));
  // Pages 9 and 10: the notice, and nothing is written.
  for (int page : {8, 9}) {
    g.clickPage(page);
    g.clickSlot(1);
    EXPECT_EQ(e.state.dialog_open, kDialogNoSavePage) << page;
    EXPECT_FALSE(fileExists(g.slotFile(page * 10 + 1))) << page;
    // The notice is dismissed through the no button's position.
    g.clickAt(e.panel.geometry.no_x + 5, e.panel.geometry.no_y + 5);
  }
  // The quick-save ring still writes there.
  closeSaveScreen(e);
  // quickSave and saveGame return false on success. settleSaves is called before the file is
  // checked, and the ring's write lands in slot 81, on a page the screen itself refuses.
  ASSERT_FALSE(quickSave(e));
  settleSaves(e);
  EXPECT_TRUE(fileExists(g.slotFile(81)));
}

// Outside the story (on the title, in a recollection) a save would be
// refused: clicking an empty or an occupied slot says so at once, instead of
// asking to overwrite, and no file changes.
TEST(SaveScreen, OutsideTheStoryASlotClickSaysTheSaveIsRefused) {
  Game g("ss_title");
  Engine& e = g.e();
  g.put(2, "older");
  // S7 values other than the story: 0 and 2.
  for (const int mode : {0, 2}) {  // nothing playing, a recollection
    e.vars.s[kPlayMode] = mode;
    g.open(1);
    for (const int slot : {1, 2}) {
      g.clickSlot(slot);
      EXPECT_EQ(e.state.dialog_open, kDialogNoSavePage) << mode << " " << slot;
      g.clickAt(e.panel.geometry.no_x + 5, e.panel.geometry.no_y + 5);
      EXPECT_EQ(e.state.dialog_open, kDialogNone);
    }
    closeSaveScreen(e);
    EXPECT_FALSE(fileExists(g.slotFile(1))) << mode;
    EXPECT_EQ(g.contents(2), "older") << mode;
  }
}

TEST(SaveScreen, LoadModeChoosesOnlyOccupiedSlotsExceptAsTargets) {
  Game g("ss_loadmode");
  Engine& e = g.e();
  // The save is settled before opening, so slot 1 is already marked occupied when the screen
  // opens.
  ASSERT_FALSE(saveGame(e, 1));
  settleSaves(e);
  g.open(0);
  g.pointAtSlot(2);
  // The empty slot 2 takes no hover in load mode.
  EXPECT_EQ(e.save_screen.hover, 0);
  g.clickSlot(2);
  EXPECT_EQ(e.state.dialog_open, kDialogNone);
  g.clickSlot(1);
  EXPECT_EQ(e.state.dialog_open, kDialogLoad);
  // A right click answers the load question with no; the screen stays open for the copy that
  // follows.
  g.clickAt(5, 5, kButtonRight);  // no
  // Copy: slot 1 as the source, then the empty slot 2 is a target and is
  // copied onto without a question.
  g.clickCommand(kSaveItemCopy);
  g.clickSlot(1);
  EXPECT_EQ(e.save_screen.action, kSaveActionCopyTarget);
  g.pointAtSlot(2);
  EXPECT_EQ(e.save_screen.hover, 2);
  g.clickSlot(2);
  EXPECT_EQ(e.state.dialog_open, kDialogNone);
  EXPECT_EQ(g.contents(2), g.contents(1));
  EXPECT_EQ(e.save_screen.action, kSaveActionNone);
  // Onto an occupied slot it asks first.
  g.put(2, "other");
  g.clickCommand(kSaveItemCopy);
  g.clickSlot(1);
  g.clickSlot(2);
  EXPECT_EQ(e.state.dialog_open, kDialogCopyOver);
  EXPECT_EQ(g.contents(2), "other");
  g.answerYes();
  EXPECT_EQ(g.contents(2), g.contents(1));
}

TEST(SaveScreen, CopyOntoItselfKeepsTheSlot) {
  Game g("ss_selfcopy");
  Engine& e = g.e();
  ASSERT_FALSE(saveGame(e, 4));
  settleSaves(e);
  // Copying a slot onto itself, even after a yes, must leave its bytes and its occupied flag
  // unchanged.
  const std::string before = g.contents(4);
  g.open(0);
  g.clickCommand(kSaveItemCopy);
  g.clickSlot(4);
  g.clickSlot(4);
  ASSERT_EQ(e.state.dialog_open, kDialogCopyOver);
  g.answerYes();
  EXPECT_EQ(g.contents(4), before);
  EXPECT_TRUE(e.save.slot_exists[4]);
}

TEST(SaveScreen, MovingRenamesOrSwapsWithoutAQuestion) {
  struct Case {
    const char* what;
    bool target_occupied;
    const char* source_after;
  };
  // Onto an empty slot the move renames, so slot 1 becomes missing and unoccupied. Onto an
  // occupied slot the two files swap, so slot 1 ends up holding "target".
  for (const Case& c : {Case{"onto an empty slot", false, "<missing>"},
                        Case{"onto an occupied slot", true, "target"}}) {
    Game g(std::string("ss_move_") + (c.target_occupied ? "swap" : "rename"));
    Engine& e = g.e();
    g.put(1, "source");
    if (c.target_occupied) g.put(2, "target");
    g.open(1);
    g.clickCommand(kSaveItemMove);
    g.clickSlot(1);
    EXPECT_EQ(e.save_screen.action, kSaveActionMoveTarget) << c.what;
    g.clickSlot(2);
    EXPECT_EQ(e.state.dialog_open, kDialogNone) << c.what;
    EXPECT_EQ(g.contents(2), "source") << c.what;
    EXPECT_EQ(g.contents(1), c.source_after) << c.what;
    EXPECT_EQ(e.save.slot_exists[1], c.target_occupied) << c.what;
    // Neither case may leave the swap's temporary file behind.
    EXPECT_FALSE(fileExists(swapTemporaryPath(e.save_dir))) << c.what;
  }
}

TEST(SaveScreen, DeleteAsksAndTheRightClickCancelsOrCloses) {
  Game g("ss_delete");
  Engine& e = g.e();
  g.put(5, "doomed");
  g.open(1);
  g.clickCommand(kSaveItemDelete);
  EXPECT_EQ(e.save_screen.action, kSaveActionDelete);
  // While an action is pending, a right click anywhere only cancels it. With nothing pending, the
  // same click closes the screen, as checked at the end.
  g.clickAt(5, 5, kButtonRight);  // cancels the action, the screen stays
  EXPECT_EQ(e.save_screen.action, kSaveActionNone);
  EXPECT_EQ(e.state.overlay_mode, kOverlaySaveLoad);
  g.clickCommand(kSaveItemDelete);
  g.clickSlot(5);
  EXPECT_EQ(e.state.dialog_open, kDialogDelete);
  g.answerYes();
  EXPECT_FALSE(fileExists(g.slotFile(5)));
  EXPECT_FALSE(e.save.slot_exists[5]);
  EXPECT_EQ(e.save_screen.action, kSaveActionNone);
  g.clickAt(5, 5, kButtonRight);  // nothing pending: closes
  EXPECT_EQ(e.state.overlay_mode, kOverlayNone);
}

TEST(SaveScreen, AFailedSlotOperationIsReportedAndLosesNothing) {
  // A folder where a slot file should be stands in for a disk that refuses
  // the change (the tests may run as root, for whom modes do not count).
  struct Case {
    const char* what;
    int action;  // the command clicked before the slots
    int target;
  };
  for (const Case& c : {Case{"delete", kSaveItemDelete, 5}, Case{"copy", kSaveItemCopy, 6},
                        Case{"move", kSaveItemMove, 6}}) {
    Game g(std::string("ss_fail_") + c.what);
    Engine& e = g.e();
    g.put(1, "kept");
    // Creating a directory at the target slot's path, with a file inside it, makes the slot
    // operation fail.
    fs::create_directories(g.slotFile(c.target) + "/inside");
    g.open(1);
    g.clickCommand(c.action);
    // Copy and move first choose slot 1 as the source; delete goes straight to the target.
    if (c.action != kSaveItemDelete) g.clickSlot(1);
    g.clickSlot(c.target);
    // Only delete asks a question; after the answer the failure notice replaces it.
    if (e.state.dialog_open == kDialogDelete) g.answerYes();
    EXPECT_EQ(e.state.dialog_open, kDialogNoSavePage) << c.what;
    EXPECT_NE(e.reports.back().find("slot not"), std::string::npos) << c.what;
    EXPECT_EQ(g.contents(1), "kept") << c.what;
    EXPECT_TRUE(e.save.slot_exists[1]) << c.what;
    // A directory does not count as an occupied slot, before or after the failure.
    EXPECT_FALSE(e.save.slot_exists[static_cast<std::size_t>(c.target)]) << c.what;
    EXPECT_TRUE(fs::is_directory(g.slotFile(c.target) + "/inside")) << c.what;
  }
}

TEST(SaveScreen, EachModeRemembersItsPage) {
  Game g("ss_pages");
  Engine& e = g.e();
  g.open(0);
  // Paging in load mode sets both remembered pages to 2. The ring page 8 then updates only the
  // load page.
  g.clickPage(2);
  g.clickPage(8);  // the quick-save ring: the load page only
  EXPECT_EQ(e.save_screen.last_load_page, 8);
  EXPECT_EQ(e.save_screen.last_save_page, 2);
  closeSaveScreen(e);
  g.open(1);
  EXPECT_EQ(e.save_screen.page, 2);
  g.clickCommand(kSaveItemPrevious);
  g.clickCommand(kSaveItemPrevious);
  // Previous wraps from page 0 to page 9. Landing on the ring page 9 stores 0 as the save page,
  // not 9, and the next arrow wraps 9 back to 0.
  g.clickCommand(kSaveItemPrevious);  // 2 -> 1 -> 0 -> 9
  EXPECT_EQ(e.save_screen.page, 9);
  EXPECT_EQ(e.save_screen.last_save_page, 0);
  g.clickCommand(kSaveItemNext);
  EXPECT_EQ(e.save_screen.page, 0);
  closeSaveScreen(e);
  g.open(0);
  EXPECT_EQ(e.save_screen.page, 0);
}

TEST(SaveScreen, PreviewFollowsThePointerAndUnchangedFilesAreReadOnce) {
  Game g("ss_preview");
  Engine& e = g.e();
  ASSERT_FALSE(saveGame(e, 1));
  settleSaves(e);
  g.open(0);
  const SaveScreenState& s = e.save_screen;
  ASSERT_TRUE(s.preview);
  // The label read count is taken after opening, so only later reads are measured.
  const int reads = s.label_reads;
  g.pointAtSlot(1);
  // The stored preview with every alpha 255.
  SaveBytes want = *readSlotPreview(g.slotFile(1), 64, 48);
  // The expected preview is the stored one with every fourth byte, from index 3, set to 255.
  for (std::size_t i = 3; i < want.size(); i += 4) want[i] = 255;
  EXPECT_EQ(s.preview->pixels, want);
  for (int i = 0; i < 5; ++i) g.run.runFrames(1);
  g.pointAtSlot(1);
  // Pointing at the same unchanged slot again, even frames later, reads its file no more times.
  EXPECT_EQ(s.preview_reads, 1);
  g.pointAt(5, 5);  // over no slot: kept
  EXPECT_EQ(s.preview->pixels, want);
  g.pointAtSlot(2);  // over an empty slot: blank
  EXPECT_EQ(s.preview->pixels, SaveBytes(want.size(), 0));
  // Changing pages reads no unchanged label again.
  g.clickPage(1);
  g.clickPage(0);
  EXPECT_EQ(s.label_reads, reads);
  // The screen's own save drops what was kept of the slot.
  closeSaveScreen(e);
  g.open(1);
  g.clickSlot(1);
  g.answerYes();
  g.pointAtSlot(1);
  // Saving over slot 1 through the screen drops its kept preview, so pointing at it again reads
  // the file a second time.
  EXPECT_EQ(s.preview_reads, 2);
}

TEST(SaveScreen, TheLabelOfASavedSlotIsDrawnOnItsCard) {
  Game g("ss_label");
  Engine& e = g.e();
  // The long scene title in name string 9 ends up in the slot label, which the assertion below
  // expects to have exactly three lines.
  e.interp.name_strings[9] = *utf8ToCp932("とても長い場面の題名がここに入ります");
  ASSERT_FALSE(saveGame(e, 2));
  settleSaves(e);
  g.open(1);
  const std::string label = e.save.slot_labels[2];
  ASSERT_EQ(std::count(label.begin(), label.end(), '\n'), 2) << label;
  // Card index 1 belongs to slot 2: cards count slot positions from 0.
  const Image& card = *e.save_screen.cards[1];
  // The same three lines drawn with the small-text renderer at the label
  // position, 21 pixels apart, in opaque black.
  std::optional<Image> want = makeImage(card.width, card.height);
  std::size_t start = 0;
  int black = 0;
  for (int i = 0; i < 3; ++i) {
    const std::size_t nl = label.find('\n', start);
    // On the third line find returns npos, so substr takes the rest of the label. The width limit
    // 276 is the 280-pixel card minus the 4-pixel label offset.
    drawSmallText(e.small_glyphs, label.substr(start, nl - start), 4, 4 + 21 * i, viewOf(*want),
                  0xFF000000, 276);
    start = nl + 1;
  }
  for (int y = 0; y < card.height; ++y) {
    for (int x = 0; x < card.width; ++x) black += pixelAt(*want, x, y) != 0 ? 1 : 0;
  }
  // At least 51 inked pixels are required, so two blank images cannot match each other by
  // accident.
  ASSERT_GT(black, 50) << "no glyphs were drawn";
  EXPECT_EQ(card.pixels, want->pixels);
  // On the screen the card lies over the occupied frame.
  std::optional<Image> frame = makeImage(640, 480);
  g.pointAt(5, 5);
  kSaveLoadScreen.draw(e, viewOf(*frame));
  // Slot 2 is in the second column of the first row: 20 + 300 = 320, at y 60.
  const int x0 = 320;
  const int y0 = 60;
  int solid = 0;
  int solid_black = 0;
  int green = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 280; ++x) {
      const std::uint32_t p = pixelAt(*frame, x0 + x, y0 + y);
      const bool glyph = pixelAt(*want, x, y) == 0xFF000000;
      solid += glyph ? 1 : 0;
      solid_black += glyph && p == 0xFF000000 ? 1 : 0;
      green += pixelAt(*want, x, y) == 0 && p == kOccupiedColour ? 1 : 0;
    }
  }
  EXPECT_GT(solid, 0);
  // Every pixel that is opaque black in the expected label must be black on the screen. The
  // background pixels of the label must show the occupied card's green.
  EXPECT_EQ(solid_black, solid);
  EXPECT_GT(green, 0);
}

TEST(SaveScreen, DrawingLightsTheHoverThePageAndTheBlinkingAction) {
  Game g("ss_draw");
  Engine& e = g.e();
  g.put(1, "x");
  g.open(1);
  g.clickPage(0);
  // The save screen was opened on page 0 already; clicking page 0 keeps it, so the page-button
  // case below expects button 0 lit.
  g.pointAtSlot(1);  // its short file gives a black preview
  g.clickCommand(kSaveItemDelete);
  g.pointAt(5, 5);
  struct Case {
    int frame_count;
    int x, y;
    std::uint32_t colour;
    const char* what;
  };
  // The pending delete command blinks with frame_count: lit at 8, base at 16. (485, 15) lies
  // inside the delete rectangle, and (545, 425) inside the preview at (540, 420).
  const Case cases[] = {
      {0, 25, 65, kOccupiedColour, "occupied slot 1"},
      {0, 325, 65, kBaseColour, "empty slot 2"},
      {0, 25, 425, kLitColour, "the current page's button"},
      {0, 75, 425, kBaseColour, "another page's button"},
      {8, 485, 15, kLitColour, "delete pending, blink on"},
      {16, 485, 15, kBaseColour, "delete pending, blink off"},
      {0, 545, 425, 0xFF000000, "the preview, drawn opaque"},
  };
  for (const Case& c : cases) {
    e.state.frame_count = c.frame_count;
    std::optional<Image> frame = makeImage(640, 480);
    kSaveLoadScreen.draw(e, viewOf(*frame));
    EXPECT_EQ(pixelAt(*frame, c.x, c.y), c.colour) << c.what;
  }
  g.pointAtSlot(2);
  std::optional<Image> frame = makeImage(640, 480);
  kSaveLoadScreen.draw(e, viewOf(*frame));
  // In save mode an empty slot takes the hover, unlike in load mode.
  EXPECT_EQ(pixelAt(*frame, 325, 65), kHoverColour);
}

TEST(SaveScreen, AnInterruptedSwapIsFinishedWhenTheScreenOpens) {
  Game g("ss_recover");
  Engine& e = g.e();
  g.put(1, "one");
  g.put(2, "two");
  // The swap is stopped partway, which leaves slot 1 missing; only opening the screen finishes it.
  ASSERT_FALSE(swapSlotFiles(e.save_dir, 1, 2, SwapMethod::kThroughTemporary, 2).failed);
  ASSERT_FALSE(fileExists(g.slotFile(1)));
  g.open(0);
  EXPECT_EQ(g.contents(1), "two");
  EXPECT_EQ(g.contents(2), "one");
  EXPECT_TRUE(e.save.slot_exists[1]);
  EXPECT_FALSE(fileExists(swapTemporaryPath(e.save_dir)));
}

TEST(SaveScreen, LoadingThroughTheScreenRestoresTheSavedGame) {
  Game g("ss_roundtrip");
  Engine& e = g.e();
  // Thirty frames run before the save, so the page holds shown text and the page lines can be
  // compared after the load.
  g.run.runFrames(30);
  e.vars.v[9] = 77;
  const auto saved_v = e.vars.v;
  const auto page = e.text.page.lines;
  g.open(1);
  // Slot 3 is empty, so the save is written without a question.
  g.clickSlot(3);
  g.clickCommand(kSaveItemClose);
  EXPECT_EQ(e.state.overlay_mode, kOverlayNone);
  e.vars.v[9] = 1;
  // Twenty clicks, five frames apart, move the story on. The assertion that follows makes sure the
  // variables really differ from the saved ones before loading.
  for (int i = 0; i < 20; ++i) {
    g.clickAt(600, 300);
    g.run.runFrames(5);
  }
  ASSERT_NE(e.vars.v, saved_v);
  g.open(0);
  g.clickSlot(3);
  // Loading asks first; the yes restores both the variables and the page lines, and closes the
  // screen.
  ASSERT_EQ(e.state.dialog_open, kDialogLoad);
  g.answerYes();
  EXPECT_EQ(e.state.overlay_mode, kOverlayNone);
  EXPECT_EQ(e.vars.v, saved_v);
  EXPECT_EQ(e.text.page.lines, page);
}

}  // namespace
}  // namespace velm
