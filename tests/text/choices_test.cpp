// Choice plates and click maps: layout, pointer, picks, highlight fades, the
// map script's sections, and bad maps.
#include "text/choices.h"

#include <gtest/gtest.h>

#include "archive/picture_codec.h"
#include "fixture_game.h"
#include "platform/cp932.h"
#include "window_test_util.h"

namespace velm::test {
namespace {

// Offers three options at block depth 0 with the given targets.
// Glyphs of these characters fully opaque, so drawn text shows its colour.
void opaqueGlyphs(Engine& e, const std::string& chars) {
  for (unsigned char ch : chars) fillCell(e.text.atlas, ch, 0xFF, 0xFF);
}

void offer(Engine& e, std::vector<std::string> texts, std::vector<std::uint32_t> targets) {
  e.interp.block_depth = 0;
  e.interp.choice_count[0] = static_cast<int>(texts.size());
  for (std::size_t k = 0; k < texts.size(); ++k) {
    e.interp.choice_text[0][k] = texts[k];
    e.interp.choice_target[0][k] = targets[k];
  }
}

TEST(Choices, ThreePlatesStackAboveTheWindowOfSetA) {
  WindowRig rig;
  Engine& e = rig.e();
  // Set B is selected, but the plates follow set A's window top.
  e.config.window_b.windowY = 200;
  e.config.window_style = 1;
  layoutWindow(e);
  offer(e, {"A", "B", "C"}, {100, 200, 300});
  showChoices(e);
  EXPECT_EQ(e.state.scene_state, 2);
  // The plates fade in over a capture of the screen as it was.
  EXPECT_EQ(e.graphics.transition.kind, 2);
  EXPECT_NE(e.graphics.transition.capture, -1);
  EXPECT_NE(e.state.effect_wait, 0);
  const ChoiceState& c = e.text.choices;
  ASSERT_EQ(c.count, 3);
  // The missing "sys_sel" became a 500 x 40 plate.
  EXPECT_EQ(e.text.window.choice_plate.width, 500);
  EXPECT_EQ(e.text.window.choice_plate.height, 40);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(c.x1[k], 150);
    EXPECT_EQ(c.x2[k], 650);
    EXPECT_EQ(c.y1[k], 130 + 60 * k);
    EXPECT_EQ(c.y2[k], 170 + 60 * k);
  }
}

TEST(Choices, TextIsCentredInGreyAndYellowAtTheCellWidth) {
  WindowRig rig;
  Engine& e = rig.e();
  e.config.choice_text_offset = 5;
  offer(e, {"\x82\xA0"}, {1});  // one full-width character, 8 pixels at glyph_cell 8
  showChoices(e);
  const ChoiceState& c = e.text.choices;
  // Centred: (500 - 2 * 8 / 2) / 2 = 246.
  EXPECT_EQ(pixelAt(c.text_image[0], 246, 5) & 0xFFFFFF, 0xC0C0C0u);
  EXPECT_EQ(pixelAt(c.text_image_lit[0], 246, 5) & 0xFFFFFF, 0xFFFF00u);
  EXPECT_EQ(pixelAt(c.text_image[0], 245, 5), 0u);
  EXPECT_EQ(pixelAt(c.text_image[0], 246, 4), 0u);
  // A text wider than its plate is not drawn.
  WindowRig wide;
  std::string long_text(600, 'a');
  offer(wide.e(), {long_text}, {1});
  showChoices(wide.e());
  const Image& empty = wide.e().text.choices.text_image[0];
  EXPECT_TRUE(std::all_of(empty.pixels.begin(), empty.pixels.end(), [](auto b) { return b == 0; }));
}

// A menu offered while another menu's plates are still held (a save loaded
// at a choice, from the title or from another choice) shows its own texts on
// every plate, exactly as when it is offered first.
TEST(Choices, AMenuOfferedOverAnotherMenusPlatesDrawsItsOwnTexts) {
  struct Case {
    const char* name;
    std::vector<std::string> before;  // the menu on screen when the save loads
    std::vector<std::string> after;   // the loaded menu
  };
  const std::vector<Case> cases = {
      {"more options before", {"AAAA", "BBBB", "CCCC"}, {"x", "y"}},
      {"as many options", {"AAAA", "BBBB"}, {"x", "yy"}},
      {"fewer options before", {"AAAA"}, {"x", "yy", "zzz"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowRig fresh;
    opaqueGlyphs(fresh.e(), "ABCxyz");
    offer(fresh.e(), c.after, {1, 2, 3});
    showChoices(fresh.e());

    WindowRig rig;
    Engine& e = rig.e();
    opaqueGlyphs(e, "ABCxyz");
    offer(e, c.before, {7, 8, 9});
    showChoices(e);
    // Loading puts the story back without closing the menu on screen.
    e.state.scene_state = 1;  // the story
    offer(e, c.after, {1, 2, 3});
    showChoices(e);
    ASSERT_EQ(e.text.choices.count, static_cast<int>(c.after.size()));
    for (std::size_t k = 0; k < c.after.size(); ++k) {
      EXPECT_EQ(e.text.choices.text_image[k].pixels, fresh.e().text.choices.text_image[k].pixels)
          << "plate " << k;
      EXPECT_EQ(e.text.choices.text_image_lit[k].pixels,
                fresh.e().text.choices.text_image_lit[k].pixels)
          << "lit plate " << k;
    }
  }
}

TEST(Choices, PointerLightsAPlateAndAPickResumesAtItsOption) {
  WindowRig rig;
  Engine& e = rig.e();
  e.text.page.lines = {"\x82\xC7\x82\xA4\x82\xB7\x82\xE9\x81\x48"};  // どうする？
  opaqueGlyphs(e, "ABC");
  offer(e, {"A", "B", "C"}, {100, 200, 300});
  showChoices(e);
  struct Case {
    int x, y, hover;
  };
  for (const Case& c : {Case{149, 195, 0}, Case{150, 195, 2}, Case{649, 130, 1}, Case{650, 130, 0},
                        Case{400, 289, 3}, Case{400, 290, 0}, Case{400, 175, 0}}) {
    e.state.mouse_x = c.x;
    e.state.mouse_y = c.y;
    choiceHover(e);
    EXPECT_EQ(e.text.choices.choice_hover, c.hover) << c.x << "," << c.y;
  }
  // A click outside every plate does nothing.
  choicePick(e);
  EXPECT_EQ(e.state.scene_state, 2);
  EXPECT_EQ(e.text.choices.count, 3);
  // The lit plate is drawn with the yellow text.
  e.state.mouse_x = 400;
  e.state.mouse_y = 200;
  choiceHover(e);
  Image screen = *makeImage(800, 600);
  drawChoices(e, viewOf(screen));
  const int text_x = (500 - 8 / 2) / 2 + 150;
  EXPECT_EQ(pixelAt(screen, text_x, 190) & 0xFFFFFF, 0xFFFF00u);
  EXPECT_EQ(pixelAt(screen, text_x, 130) & 0xFFFFFF, 0xC0C0C0u);

  choicePick(e);
  EXPECT_EQ(e.state.scene_state, 1);
  EXPECT_EQ(e.interp.slots[0].resume_pc, 200u);
  EXPECT_EQ(e.text.choices.count, 0);
  EXPECT_EQ(e.text.choices.choice_hover, 0);
  EXPECT_FALSE(hasPicture(e.text.choices.text_image[0]));
  // The question's page went to the backlog and the window is empty.
  ASSERT_EQ(e.text.backlog.backlog_text.size(), 1u);
  EXPECT_EQ(e.text.backlog.backlog_text[0], "\x82\xC7\x82\xA4\x82\xB7\x82\xE9\x81\x48");
  EXPECT_TRUE(e.text.page.lines.empty());
}

TEST(Choices, HostileCountsStayInsideTheTables) {
  for (int count : {-5, 0, 21, 1000}) {
    WindowRig rig;
    Engine& e = rig.e();
    e.interp.block_depth = 99;
    e.interp.choice_count[kBlockLevels] = count;
    showChoices(e);
    EXPECT_LE(e.text.choices.count, kChoiceLimit);
    EXPECT_GE(e.text.choices.count, 0);
    e.state.mouse_x = 400;
    e.state.mouse_y = 130;
    choiceHover(e);
    choicePick(e);
    closeChoices(e);
  }
}

// ---------------------------------------------------------------- click maps

Bytes pictureEntry(int w, int h, std::uint32_t pixel) {
  Picture p;
  p.width = w;
  p.height = h;
  p.pixels.resize(static_cast<std::size_t>(w) * h * 4);
  for (int i = 0; i < w * h; ++i) std::memcpy(p.pixels.data() + 4 * i, &pixel, 4);
  std::string error;
  return *encodePicture(p, error);
}

struct MapRun {
  FixtureGame game;
  EngineRun run;
  std::string dir;

  explicit MapRun(const std::string& name, const std::string& map_source) : dir(makeTestDir(name)) {
    game.scripts["_start"] = "@STOP\n";
    if (!map_source.empty()) game.scripts["_MAP"] = map_source;
    game.pictures["MAPBASE"] = pictureEntry(200, 100, 0xFF000000);
    game.pictures["MAPLIT"] = pictureEntry(200, 100, 0xFFFFFFFF);
    std::string error;
    EXPECT_FALSE(buildFixtureGame(game, dir, error)) << error;
    EXPECT_TRUE(run.start(dir));
  }
  Engine& e() { return run.e(); }
};

const char* kMap =
    "#RULE_MAP_OLD\n"
    ":OTHER\n"
    "*0,0,5,5\n"
    ":MAP1\n"
    "GRA:mapbase,maplit,x,0\n"
    "*10,10,50,50\n"
    "*60,10,100,50,0,0\n"
    "*110,10,150,50\n"
    ":MAP2\n"
    "*0,0,200,100\n";

TEST(ClickMap, ReadsTheAreasOfEnabledOptionsOnly) {
  MapRun t("clickmap_areas", kMap);
  Engine& e = t.e();
  // The second option's condition is false: two options are offered.
  e.interp.block_depth = 0;
  e.interp.option_enabled = {};
  e.interp.option_enabled[0] = 1;
  e.interp.option_enabled[1] = 0;
  e.interp.option_enabled[2] = 1;
  e.interp.choice_count[0] = 2;
  e.interp.choice_target[0][0] = 1000;
  e.interp.choice_target[0][1] = 3000;
  showClickMap(e, "map1");
  EXPECT_EQ(e.state.scene_state, 3);
  const ChoiceState& c = e.text.choices;
  ASSERT_EQ(c.count, 2);
  EXPECT_EQ(c.x1[0], 10);
  EXPECT_EQ(c.x1[1], 110);
  EXPECT_EQ(c.sx[1], 110);  // the source corner defaults to the area's
  EXPECT_EQ(c.map_base.width, 200);
  EXPECT_EQ(c.map_lit.width, 200);
  // Clicking the second area picks the third option.
  e.state.mouse_x = 120;
  e.state.mouse_y = 20;
  choiceHover(e);
  EXPECT_EQ(c.choice_hover, 2);
  choicePick(e);
  EXPECT_EQ(e.interp.slots[0].resume_pc, 3000u);
  EXPECT_EQ(e.state.scene_state, 1);
  // The map stays as the background, once.
  auto left = takeClickMapBackground(e);
  ASSERT_TRUE(left.has_value());
  EXPECT_EQ(left->width, 200);
  EXPECT_FALSE(takeClickMapBackground(e).has_value());
  EXPECT_FALSE(hasPicture(e.text.choices.map_base));
}

TEST(ClickMap, TheOldAreaFadesOverSixteenFramesWhileTheNewOneLightsAtOnce) {
  MapRun t("clickmap_fade", kMap);
  Engine& e = t.e();
  e.interp.option_enabled.fill(1);
  e.interp.choice_count[0] = 3;
  showClickMap(e, "MAP1");
  ASSERT_EQ(e.text.choices.count, 3);
  auto frame = [&](int x, int y) {
    e.state.mouse_x = x;
    e.state.mouse_y = y;
    choiceHover(e);
    Image screen = *makeImage(200, 100);
    drawClickMapBase(e, viewOf(screen));
    drawClickMapAreas(e, viewOf(screen));
    return std::pair{pixelAt(screen, 20, 20) & 0xFF, pixelAt(screen, 70, 20) & 0xFF};
  };
  EXPECT_EQ(frame(20, 20), (std::pair{255u, 0u}));
  std::vector<unsigned> old_area;
  for (int i = 0; i < 18; ++i) {
    auto [first, second] = frame(70, 20);
    EXPECT_EQ(second, 255u);
    old_area.push_back(first);
  }
  // Levels 16 ... 1 at alpha 16 each (256 clamped to 255), then nothing.
  std::vector<unsigned> expected;
  for (int level = 16; level >= 1; --level) expected.push_back(level == 16 ? 255 : level * 16);
  expected.push_back(0);
  expected.push_back(0);
  EXPECT_EQ(old_area, expected);
}

TEST(ClickMap, MissingSectionsAndMapsLeaveTheStoryRunning) {
  struct Case {
    const char* map;  // nullptr: no "_MAP" script at all
    const char* name;
    bool reported;
  };
  const Case cases[] = {
      {kMap, "NOWHERE", true},
      {nullptr, "MAP1", false},                   // no map script at all
      {"@STOP\n", "MAP1", true},                  // a story script: no sections
      {"#RULE_MAP_OLD\n:MAP1\n", "MAP1", false},  // a section without lines
  };
  int i = 0;
  for (const Case& c : cases) {
    MapRun t("clickmap_missing_" + std::to_string(i++), c.map ? c.map : "");
    Engine& e = t.e();
    e.state.scene_state = 1;
    e.interp.option_enabled.fill(1);
    showClickMap(e, c.name);
    bool reported = false;
    for (const auto& r : e.reports) {
      if (cp932ToUtf8Lossy(r).find(std::string("click map '") + c.name + "' not found") !=
          std::string::npos) {
        reported = true;
      }
    }
    EXPECT_EQ(reported, c.reported) << c.name;
    if (c.reported) {
      EXPECT_EQ(e.state.scene_state, 1);
    }
    EXPECT_EQ(e.text.choices.count, 0);
    choicePick(e);  // nothing to pick
    Image screen = *makeImage(64, 64);
    drawClickMapBase(e, viewOf(screen));
    drawClickMapAreas(e, viewOf(screen));
  }
}

TEST(ClickMap, HostileAreaLinesStayInsideTheTables) {
  std::string map = "#RULE_MAP_OLD\n:M\nGRA:\n";
  for (int i = 0; i < 40; ++i) map += "*-2147483648,99999999999,,,,\n";
  map += "*\nGRA:,,\n*1\n";
  MapRun t("clickmap_hostile", map);
  Engine& e = t.e();
  e.interp.option_enabled.fill(1);
  e.interp.choice_count[0] = 20;
  showClickMap(e, "M");
  EXPECT_LE(e.text.choices.count, kChoiceLimit);
  e.state.mouse_x = 0;
  e.state.mouse_y = 0;
  choiceHover(e);
  Image screen = *makeImage(64, 64);
  for (int f = 0; f < 3; ++f) drawClickMapAreas(e, viewOf(screen));
  choicePick(e);
}

}  // namespace
}  // namespace velm::test
