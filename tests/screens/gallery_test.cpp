// The gallery: its definitions, entry states and percentage, set buttons,
// zoom, and the recollection of a scene, on a fixture game in the headless
// player.
#include "screens/gallery.h"

#include <gtest/gtest.h>

#include <cstring>

#include "archive/picture_codec.h"
#include "core/system_texts.h"
#include "core/system_variables.h"
#include "core/variables.h"
#include "engine/compose_frame.h"
#include "engine/input.h"
#include "fixture_game.h"
#include "screens/save_data.h"
#include "screens/system_panel.h"

namespace velm {
namespace {

// A picture whose rows are filled band by band: band i (of `bands` equal
// bands) has colour colours[i].
Bytes bandPicture(int w, int h, const std::vector<std::uint32_t>& colours) {
  Picture p;
  p.width = w;
  p.height = h;
  p.pixels.resize(static_cast<std::size_t>(w) * h * 4);
  const int bands = static_cast<int>(colours.size());
  for (int y = 0; y < h; ++y) {
    const std::uint32_t pixel = colours[static_cast<std::size_t>(y * bands / h)];
    for (int x = 0; x < w; ++x) std::memcpy(p.pixels.data() + 4 * (y * w + x), &pixel, 4);
  }
  std::string error;
  return *encodePicture(p, error);
}
Bytes solidPicture(int w, int h, std::uint32_t pixel) { return bandPicture(w, h, {pixel}); }

// Colours of the fixture's pictures.
constexpr std::uint32_t kBase[3] = {0xFF000040, 0xFF000041, 0xFF000042};
constexpr std::uint32_t kLit[3] = {0xFF00C000, 0xFF00C001, 0xFF00C002};
constexpr std::uint32_t kPlate = 0xFFC00000;
constexpr std::uint32_t kPlate2 = 0xFFC0C000;
// An opaque pixel as the picture composite leaves it when drawn over
// anything: each colour byte c becomes c * 255 >> 8.
std::uint32_t composited(std::uint32_t pixel) {
  std::uint32_t out = 0xFF000000u;
  for (int shift : {0, 8, 16}) out |= (((pixel >> shift) & 255u) * 255 >> 8) << shift;
  return out;
}
std::uint32_t digitColour(int d) { return 0xFF404000u + static_cast<std::uint32_t>(d) * 8; }

constexpr const char* kDefinition = R"(#RULE_VIEWER
:VIEW_0
{
M1:600,0,640,20
M3:600,20,640,40
}
:VIEW_1
{
TYPE:0
GRA:B0,L0
PLATE:PL
SET:3
THM_SIZE:40,40
NEXT:560,440,600,480
PREV:500,440,540,480
EXIT:600,440,640,480
PER_NUM:DIGITS
PER_POS:10,10
P0:10,440,40,470
P1:50,440,80,470
P2:90,440,120,470
1:100,100
2:200,100
}
{
1:A1,A2,A3
2:A4
}
{
GRA:B1,L1
1:A5
}
{
GRA:B2,L2
1:A6
}
:VIEW_2
{
TYPE:1
GRA:B0,L0
SET:2
THM_SIZE:40,40
NEXT:560,440,600,480
CAPTION:0,400,0,0
1:100,100
}
{
1:10,SCENE1,first
}
{
GRA:B1,L1
1:11,SCENE1,second
}
:VIEW_3
{
TYPE:0
GRA:B0,L0
PLATE:PL
PLATE2:PL2
SET:1
THM_SIZE:20,20
PER_NUM:DIGITS
PER_POS:10,10
1:100,100
2:130,100
3:160,100
4:190,100
5:220,100
6:250,100
7:280,100
8:310,100
9:340,100
10:370,100
}
{
1:C1,C2,C3
2:C4,C5,C6
3:C7,C8,C9
4:C10,C11,C12
5:C13,C14,C15
6:C16,C17,C18
7:C19,C20,C21
8:C22,C23,C24
9:C25,C26,C27
10:C28,C29,C30
}
)";

FixtureGame galleryGame(const std::string& start = "@STOP\n") {
  FixtureGame game;
  game.scripts["_start"] = start;
  game.scripts["stitle"] = "@STOP\n";
  game.scripts["_VIEW"] = kDefinition;
  game.scripts["scene1"] = "!V1=V1+1\n回想の場面。\n@RETURN\n";
  for (int i = 0; i < 3; ++i) {
    game.pictures["B" + std::to_string(i)] = solidPicture(640, 480, kBase[i]);
    game.pictures["L" + std::to_string(i)] = solidPicture(640, 480, kLit[i]);
  }
  game.pictures["PL"] = solidPicture(10, 10, kPlate);
  game.pictures["PL2"] = solidPicture(10, 10, kPlate2);
  std::vector<std::uint32_t> digits;
  for (int d = 0; d < 10; ++d) digits.push_back(digitColour(d));
  game.pictures["DIGITS"] = bandPicture(8, 100, digits);
  for (const char* name : {"A1", "A2", "A3", "A4", "A5", "A6", "C1", "C2"})
    game.pictures[name] = solidPicture(640, 480, 0xFF808080);
  game.pictures["sys_panel"] = solidPicture(300, 150, 0xFF202040);
  for (const char* name : {"sys_panel_o1", "sys_panel_o2", "sys_panel_y1", "sys_panel_y2",
                           "sys_panel_n1", "sys_panel_n2", "sys_panel_d1", "sys_panel_d2"}) {
    game.pictures[name] = solidPicture(80, 30, 0xFF808080);
  }
  return game;
}

struct Game {
  std::string dir;
  EngineRun run;
  explicit Game(const std::string& name, const std::string& start = "@STOP\n") {
    dir = makeTestDir(name);
    std::string error;
    EXPECT_FALSE(buildFixtureGame(galleryGame(start), dir, error)) << error;
    EXPECT_TRUE(run.start(dir));
    run.runFrames(2);
  }
  Engine& e() { return run.e(); }
  GalleryState& g() { return run.e().gallery; }
  // Lets the opening transition end, so that clicks reach the view.
  void settle() {
    for (int i = 0; i < 200 && e().state.effect_wait != 0; ++i) run.runFrames(1);
  }
  void open(int view) {
    openView(e(), view);
    settle();
  }
  void clickAt(int x, int y, int buttons = kButtonLeft) {
    e().state.mouse_x = x;
    e().state.mouse_y = y;
    pointerMoved(e());
    mouseDown(e(), buttons);
  }
  std::uint32_t pixel(int x, int y) {
    composeFrame(e());
    const ConstPixelView v = viewOf(e().platform.backBuffer());
    std::uint32_t p = 0;
    std::memcpy(&p, v.data + y * v.stride + std::ptrdiff_t{x} * 4, 4);
    return p | 0xFF000000u;
  }
  bool menuHas(const char* label) {
    for (const auto& item : run.platform.menuItems())
      if (item.label == label) return true;
    return false;
  }
};

// ---------------------------------------------------------------- definitions

TEST(GalleryDefinition, ReadsHeaderSetsAndTabs) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, nl; at < std::strlen(kDefinition); at = nl + 1) {
    nl = std::string_view(kDefinition).find('\n', at);
    lines.emplace_back(std::string_view(kDefinition).substr(at, nl - at));
  }
  const ViewDefinition d = readViewDefinition(lines, 1);
  ASSERT_TRUE(d.found);
  EXPECT_EQ(d.type, kViewPictures);
  EXPECT_EQ(d.set_count, 3);
  EXPECT_TRUE(d.unlockAll());
  EXPECT_EQ(d.tabs[1].x1, 600);
  EXPECT_EQ(d.tabs[3].y1, 20);
  EXPECT_FALSE(d.tabs[2].present());
  EXPECT_EQ(d.pages[2].x2, 120);
  EXPECT_EQ(d.commands[2].x1, 600);
  EXPECT_EQ(d.entry_x[1], 200);
  EXPECT_EQ(d.entry_x[2], -1);
  EXPECT_EQ(d.sets[0].base, "B0");
  EXPECT_EQ(d.sets[2].lit, "L2");
  EXPECT_EQ(d.sets[0].entries[0].names, (std::vector<std::string>{"A1", "A2", "A3"}));
  const ViewDefinition scenes = readViewDefinition(lines, 2);
  EXPECT_EQ(scenes.sets[1].entries[0].flag, 11);
  EXPECT_EQ(scenes.sets[1].entries[0].label, "SCENE1");
  EXPECT_EQ(scenes.sets[1].entries[0].caption, "second");
  EXPECT_FALSE(readViewDefinition(lines, 4).found);
  EXPECT_FALSE(readViewDefinition({":VIEW_1", "{", "TYPE:0", "}"}, 1).found);  // no common block

  // Pictures of every picture view, in order: view 1's six, then view 3's.
  const std::vector<std::string> pictures = readGalleryPictures(lines);
  ASSERT_EQ(pictures.size(), 36u);
  EXPECT_EQ(pictures[0], "A1");
  EXPECT_EQ(pictures[5], "A6");
  EXPECT_EQ(pictures[6], "C1");
}

TEST(GalleryDefinition, DamagedDefinitionsStayInBounds) {
  // Numbers out of range are dropped or bounded; a view whose blocks are
  // missing still has one set to show.
  const std::vector<std::vector<std::string>> definitions = {
      {":VIEW_0", "{", "}", ":VIEW_1", "{", "SET:999", "P99:1,2,3,4", "M55:1,2,3,4", "0:5,5",
       "51:5,5", "999:5,5", "}"},
      {":VIEW_0", ":VIEW_1", "{", "SET:-5", "TYPE:7", "}"},
      {":VIEW_0", "{", ":", ",,,", "}", ":VIEW_1"},
      {":VIEW_0", ":VIEW_1", "{", "SET:3", "}", "{", "1:A", ":VIEW_2", "{", "}"},
  };
  for (const auto& lines : definitions) {
    const ViewDefinition d = readViewDefinition(lines, 1);
    EXPECT_GE(d.set_count, 0);
    EXPECT_LE(d.set_count, kViewSets);
    EXPECT_GE(d.sets.size(), 1u);
    EXPECT_GE(d.sets.size(), static_cast<std::size_t>(d.set_count));
    for (int x : d.entry_x) EXPECT_EQ(x, -1);
    for (const ViewRect& r : d.tabs) EXPECT_FALSE(r.present());
    for (const ViewRect& r : d.pages) EXPECT_FALSE(r.present());
  }
  EXPECT_EQ(readViewDefinition(definitions[0], 1).set_count, kViewSets);
  // A set block cut short by the next view's label keeps its lines.
  EXPECT_EQ(readViewDefinition(definitions[3], 1).sets[0].entries[0].names,
            std::vector<std::string>{"A"});
}

TEST(GalleryDefinition, PercentageAndZoom) {
  const struct {
    int seen, total;
    const char* text;
  } percents[] = {{7, 30, " 23"}, {0, 0, "  0"}, {30, 30, "100"}, {1, 3, " 33"}, {0, 5, "  0"}};
  for (const auto& c : percents) EXPECT_EQ(percentText(c.seen, c.total), c.text) << c.seen;

  const struct {
    int step, x1, y1, x2, y2;
  } zooms[] = {{0, 100, 200, 140, 230}, {16, 0, 0, 640, 480}, {8, 50, 100, 390, 355}};
  for (const auto& z : zooms) {
    const ViewRect r = zoomRect(100, 200, 40, 30, 640, 480, z.step);
    EXPECT_EQ((std::array<int, 4>{r.x1, r.y1, r.x2, r.y2}),
              (std::array<int, 4>{z.x1, z.y1, z.x2, z.y2}))
        << z.step;
  }
}

// ---------------------------------------------------------------- views

TEST(Gallery, EntryStatesWithAndWithoutPartlySeenPlate) {
  Game game("gallery_states");
  Engine& e = game.e();
  markPictureSeen(e, "a2");  // one of entry 1's three pictures of view 1
  for (const char* name : {"C1", "C2", "C3", "C4", "C5", "C6", "C7"}) markPictureSeen(e, name);
  const struct {
    int view, entry1, entry2, entry3, seen, total;
    const char* percent;
  } cases[] = {
      // Without PLATE2 one seen picture opens the whole entry: 3 of 6.
      {1, kEntryOpen, kEntryLocked, kEntryAbsent, 3, 6, " 50"},
      // With it, an entry counts only what was seen: 7 of 30.
      {3, kEntryOpen, kEntryOpen, kEntryPartly, 7, 30, " 23"},
  };
  for (const auto& c : cases) {
    game.open(c.view);
    ASSERT_EQ(e.state.scene_state, kSceneGallery);
    const EntryStates& s = game.g().states[0];
    EXPECT_EQ((std::array<int, 3>{s[0], s[1], s[2]}),
              (std::array<int, 3>{c.entry1, c.entry2, c.entry3}))
        << c.view;
    EXPECT_EQ(game.g().seen_total, c.seen) << c.view;
    EXPECT_EQ(game.g().total, c.total) << c.view;
    // The percentage digits on the screen: blank, then the two digits cut
    // from the strip.
    for (int i = 0; i < 3; ++i) {
      const char ch = c.percent[i];
      const std::uint32_t want = ch == ' ' ? kBase[0] : digitColour(ch - '0');
      EXPECT_EQ(game.pixel(10 + 8 * i + 4, 10 + 5), want) << c.view << " digit " << i;
    }
  }
  // Unlocking marked the other two pictures of the entry seen.
  EXPECT_TRUE(pictureSeen(e, "A1"));
  EXPECT_TRUE(pictureSeen(e, "A3"));
  EXPECT_FALSE(pictureSeen(e, "C8"));  // the plate view marks nothing
  // Plates: the lock plate on view 3's locked entry 4, the partly seen
  // plate on entry 3.
  EXPECT_EQ(game.pixel(190, 100), composited(kPlate));
  EXPECT_EQ(game.pixel(160, 100), composited(kPlate2));
}

TEST(Gallery, ViewsFindTheirBitsByName) {
  // Seeing view 3's first picture leaves view 1's first entry locked.
  Game game("gallery_bits");
  markPictureSeen(game.e(), "C1");
  game.open(1);
  EXPECT_EQ(game.g().states[0][0], kEntryLocked);
  game.open(3);
  EXPECT_EQ(game.g().states[0][0], kEntryPartly);
}

TEST(Gallery, NextAndPreviousWrapAndPageButtonsShowTheirSet) {
  Game game("gallery_sets");
  game.open(1);
  const struct {
    int x, y, set;
  } clicks[] = {
      {510, 450, 2},  // PREV on set 0: the last set
      {570, 450, 0},  // NEXT on the last set: set 0
      {570, 450, 1},  // NEXT
      {20, 450, 0},   // page button 0
      {95, 450, 2},   // page button 2
  };
  for (const auto& c : clicks) {
    game.clickAt(c.x, c.y);
    EXPECT_EQ(game.g().current_set, c.set) << c.x;
  }
  // Page button 1 shows set 1; only that button is lit.
  game.clickAt(60, 450);
  ASSERT_EQ(game.g().current_set, 1);
  EXPECT_EQ(game.pixel(60, 450), kLit[1]);
  EXPECT_EQ(game.pixel(20, 450), kBase[1]);
  EXPECT_EQ(game.pixel(100, 450), kBase[1]);
  // The set is remembered when the view opens again.
  game.clickAt(620, 450);  // EXIT
  EXPECT_EQ(game.e().state.scene_state, kSceneStory);
  game.open(1);
  EXPECT_EQ(game.g().current_set, 1);
}

TEST(Gallery, ZoomShowsSeenPicturesOnly) {
  Game game("gallery_zoom");
  markPictureSeen(game.e(), "A4");
  game.open(1);
  game.clickAt(210, 110);  // entry 2
  EXPECT_EQ(game.g().zoom_step, 1);
  EXPECT_NE(game.g().zoom_drawable, -1);
  game.run.runFrames(20);
  EXPECT_EQ(game.g().zoom_step, kZoomSteps);
  EXPECT_EQ(game.pixel(5, 5), composited(0xFF808080u));  // the picture fills the screen
  game.clickAt(5, 5, kButtonRight);
  EXPECT_EQ(game.g().zoom_step, 0);
  EXPECT_EQ(game.e().state.scene_state, kSceneGallery);
  // Entry 1 is locked: a click on it does nothing.
  game.clickAt(110, 110);
  EXPECT_EQ(game.g().zoom_step, 0);
}

// ---------------------------------------------------------------- recollection

TEST(Gallery, LockedSceneThenRecollectionBackToTheSameViewAndSet) {
  enum class End { kReturn, kPanel };
  for (const End end : {End::kReturn, End::kPanel}) {
    Game game(end == End::kReturn ? "gallery_recollect_return" : "gallery_recollect_panel",
              "@VIEWER 2\n!V2=7\n@STOP\n");
    Engine& e = game.e();
    game.settle();
    ASSERT_EQ(e.state.scene_state, kSceneGallery);
    game.clickAt(570, 450);  // NEXT: set 1
    ASSERT_EQ(game.g().current_set, 1);
    game.clickAt(110, 110);  // locked: E11 is 0
    EXPECT_EQ(e.state.scene_state, kSceneGallery);
    EXPECT_EQ(e.vars.v[1], 0);

    writeVariable(e.vars, 50000 + 11, 1);
    game.open(2);  // the states are read as the view opens
    ASSERT_EQ(game.g().current_set, 1);
    game.clickAt(110, 110);
    EXPECT_EQ(e.state.scene_state, kSceneStory);
    EXPECT_EQ(e.vars.s[kPlayMode], kPlayRecollection);
    EXPECT_EQ(e.vars.s[kSaveControl], 1);
    EXPECT_TRUE(game.menuHas(kMenuEndRecollection));
    game.run.runFrames(30);
    EXPECT_EQ(e.vars.v[1], 1);  // the scene runs

    if (end == End::kReturn) {
      for (int i = 0; i < 10 && e.state.scene_state != kSceneGallery; ++i) {
        mouseDown(e, kButtonLeft);
        game.run.runFrames(30);
      }
    } else {
      showPanel(e, kAskEndRecollection, kDialogEndRecollection);
      const PanelGeometry& pg = e.panel.geometry;
      game.clickAt(pg.yes_x + 5, pg.yes_y + 5);
    }
    EXPECT_EQ(e.state.scene_state, kSceneGallery);
    EXPECT_EQ(game.g().number, 2);
    EXPECT_EQ(game.g().current_set, 1);
    EXPECT_EQ(e.vars.s[kPlayMode], kPlayNone);
    EXPECT_FALSE(game.menuHas(kMenuEndRecollection));
    // Leaving the view, the story goes on after its VIEWER command.
    game.settle();
    game.clickAt(5, 5, kButtonRight);
    game.run.runFrames(5);
    EXPECT_EQ(e.vars.v[2], 7);
  }
}

TEST(Gallery, SeenPicturesPersist) {
  const std::string dir = makeTestDir("gallery_persist");
  std::string error;
  ASSERT_FALSE(buildFixtureGame(galleryGame("@BG A4\n@STOP\n"), dir, error)) << error;
  {
    EngineRun run;
    ASSERT_TRUE(run.start(dir));
    run.runFrames(5);
    EXPECT_TRUE(pictureSeen(run.e(), "A4"));
    EXPECT_FALSE(pictureSeen(run.e(), "A5"));
    EXPECT_FALSE(saveGame(run.e(), 0));
  }
  EngineRun again;
  ASSERT_TRUE(again.start(dir));
  EXPECT_TRUE(pictureSeen(again.e(), "A4"));
  EXPECT_FALSE(pictureSeen(again.e(), "A5"));
}

}  // namespace
}  // namespace velm
