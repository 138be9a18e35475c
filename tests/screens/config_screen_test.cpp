// The configuration screen on a fixture game in the headless player: the
// ways in, each kind of control through the player's own input routing,
// closing with and without the changes, the font chooser, the drawing and
// settings kept from one run to the next.
#include "screens/config_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "archive/archive_format.h"
#include "archive/picture_codec.h"
#include "core/system_variables.h"
#include "engine/actions.h"
#include "engine/frame_loop.h"
#include "fixture_game.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "sound/zuvo.h"
#include "text/message_window.h"

namespace velm {
namespace {

// Every pixel gets the same four bytes, copied from pixel in the machine's byte order; the result
// is the encoded picture.
Bytes solidPicture(int w, int h, std::uint32_t pixel) {
  Picture p;
  p.width = w;
  p.height = h;
  p.pixels.resize(static_cast<std::size_t>(w) * h * 4);
  for (int i = 0; i < w * h; ++i) std::memcpy(p.pixels.data() + 4 * i, &pixel, 4);
  std::string error;
  return *encodePicture(p, error);
}

ControlRect rect(int x1, int y1, int x2, int y2) {
  return {static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1),
          static_cast<std::int16_t>(x2), static_cast<std::int16_t>(y2)};
}

// The screen shows sys_cfg1 for unlit controls and sys_cfg2 for lit ones, so with a solid colour
// in each a pixel tells which was drawn.
constexpr std::uint32_t kBaseColour = 0xFF204060;  // sys_cfg1
constexpr std::uint32_t kLitColour = 0xFFE0C0A0;   // sys_cfg2
constexpr int kKnobWidth = 16;                     // sys_cfg3

// Controls placed where the tests click them. Volume slider 25 and text
// speed 82 span 256 pixels; 25 has arrows 16 wide on both sides.
FixtureGame configGame() {
  FixtureGame game;
  game.scripts["_start"] = "一ページ目。\n@STOP\n";
  game.scripts["stitle"] = "タイトル。\n@STOP\n";
  game.scripts["opencfg"] = "@CONFIG\n二ページ目。\n@STOP\n";
  game.pictures["sys_cfg1"] = solidPicture(640, 480, kBaseColour);
  game.pictures["sys_cfg2"] = solidPicture(640, 480, kLitColour);
  // The knob picture's width, 16, becomes the screen's knob width. A 256-wide slider then has 240
  // of travel, and for 25 the value at x is (x - 108) * 255 / 240.
  game.pictures["sys_cfg3"] = solidPicture(kKnobWidth, 20, 0xFFFFFFFF);
  ConfigControls& c = game.config.controls;
  // 1 and 2 pick screen mode 0 and 1.
  c.rect[1] = rect(20, 20, 60, 40);
  c.rect[2] = rect(70, 20, 110, 40);
  // 20 toggles music off.
  c.rect[20] = rect(20, 60, 60, 80);
  // 25 sets the music volume, G91.
  c.rect[25] = rect(100, 100, 356, 120);
  // 31 opens the font chooser.
  c.rect[31] = rect(20, 140, 60, 160);
  // 49 to 52 set the first game option to 0 to 3. The group is tied to V10 below, read on opening
  // and written back when closing keeps the changes.
  c.rect[49] = rect(20, 180, 60, 200);
  c.rect[50] = rect(70, 180, 110, 200);
  c.rect[51] = rect(120, 180, 160, 200);
  c.rect[52] = rect(170, 180, 210, 200);
  c.group_variable[0] = 10;  // V10
  // 82 sets the text speed, G58.
  c.rect[82] = rect(100, 240, 356, 260);
  // 77 sets switch 55; 78 and 79 set the wheel setting to 0 and 1.
  c.rect[76] = rect(20, 300, 60, 320);
  c.rect[77] = rect(70, 300, 110, 320);
  c.rect[78] = rect(120, 300, 160, 320);
  c.rect[79] = rect(170, 300, 210, 320);
  // 65 closes keeping the changes and 66 closes putting them back. 67 applies the defaults, and 68
  // and 69 close and then ask about the title and ending the game.
  c.rect[65] = rect(500, 400, 560, 420);
  c.rect[66] = rect(570, 400, 630, 420);
  c.rect[67] = rect(500, 440, 560, 460);
  c.rect[68] = rect(570, 440, 630, 460);
  c.rect[69] = rect(430, 440, 490, 460);
  // For 25 the arrows are 16 wide at x 80 and x 360, that is 20 left of its x1 and 260 right of
  // it.
  game.config.slider_arrows = {-20, 0, 260, 0, 16, 20};
  // Defaults for 67: window opacity 180 and five volumes, of which the defaults test reads master
  // 200, effects 170 and loop 160.
  game.config.g67_default = 180;
  game.config.default_volumes = {200, 190, 180, 170, 160};
  // One step larger in the chooser takes this 20 to 22.
  game.config.font_size = 20;
  return game;
}

// Puts the events of `lines` ("EVENT ARGS" each) on the next frame.
void send(EngineRun& run, const std::string& lines) {
  std::string text;
  std::size_t from = 0;
  while (from < lines.size()) {
    std::size_t end = lines.find('\n', from);
    if (end == std::string::npos) end = lines.size();
    // Each event is prefixed with the platform's current frame number, the form parseInputScript
    // reads.
    text += std::to_string(run.platform.frame()) + " " + lines.substr(from, end - from) + "\n";
    from = end + 1;
  }
  std::string error;
  auto events = parseInputScript(text, error);
  ASSERT_TRUE(events) << error;
  run.platform.addEvents(*events);
  run.platform.applyEvents();
}

struct Game {
  std::string dir;
  EngineRun run;
  explicit Game(const std::string& name, const FixtureGame& fixture = configGame(),
                bool build = true) {
    // With build false, name is taken as an existing game folder, as the restart tests use it.
    dir = build ? makeTestDir(name) : name;
    if (build) {
      std::string error;
      EXPECT_FALSE(buildFixtureGame(fixture, dir, error)) << error;
    }
    EXPECT_TRUE(run.start(dir));
    // Play mode is set to story before the first two frames run.
    e().vars.s[kPlayMode] = kPlayStory;
    run.runFrames(2);
  }
  Engine& e() { return run.e(); }
  int g(int index) { return e().vars.g[static_cast<std::size_t>(index)]; }
  // One frame with the given events.
  void step(const std::string& events) {
    send(run, events);
    run.runFrames(1);
  }
  // A click: press on one frame, release on the next.
  void click(int x, int y, const char* button = "left") {
    // Press and release land on two successive frames.
    step("move " + std::to_string(x) + " " + std::to_string(y) + "\npress " + button);
    step(std::string("release ") + button);
  }
  // Opens the screen and lets its opening transition end.
  void open() {
    openConfigScreen(e());
    run.runFrames(40);
    ASSERT_EQ(e().state.overlay_mode, kOverlayConfig);
    ASSERT_EQ(e().state.effect_wait, 0);
  }
};

TEST(ConfigScreen, EveryWayInOpensTheScreenWithItsPictures) {
  const struct {
    const char* way;
    const char* start;  // the game's "_start"
    void (*open)(Game&);
  } cases[] = {
      {"quick action", nullptr, [](Game& g) { quickAction(g.e(), kActionConfig); }},
      {"CONFIG command", "@CONFIG\n一ページ目。\n@STOP\n", [](Game&) {}},
      {"right-click action", nullptr,
       [](Game& g) {
         // Right-click action 4 makes the right click open the screen.
         g.e().vars.g[kSettingRightClick] = 4;
         g.click(300, 300, "right");
       }},
      {"window menu", nullptr, [](Game& g) { g.step("menu " + std::string("設定")); }},
  };
  for (const auto& c : cases) {
    FixtureGame fixture = configGame();
    if (c.start != nullptr) fixture.scripts["_start"] = c.start;
    // &c - cases is the case's index, giving each run its own folder.
    Game game(std::string("config_open_") + std::to_string(&c - cases), fixture);
    c.open(game);
    game.run.runFrames(2);
    EXPECT_EQ(game.e().state.overlay_mode, kOverlayConfig) << c.way;
    // A knob width equal to sys_cfg3's width shows the screen loaded its pictures, whichever way
    // it was opened.
    EXPECT_EQ(game.e().config_screen.knob_width, kKnobWidth) << c.way;
  }
}

TEST(ConfigScreen, ChoicesTogglesAndGameOptions) {
  Game game("config_choices");
  Engine& e = game.e();
  e.vars.v[10] = 1;  // the script's own value of the first game option
  game.open();
  // Opening reads V10 into the first game option's setting.
  EXPECT_EQ(game.g(kSettingGameOptions), 1);
  const struct {
    int x, y, setting, value;
  } cases[] = {
      {175, 310, kSettingWheelOpensList, 1}, {130, 310, kSettingWheelOpensList, 0},
      {75, 310, kSettingSwitch55, 1},        {25, 65, kSettingMusicOff, 1},
      {25, 65, kSettingMusicOff, 0},         {175, 190, kSettingGameOptions, 3},
      {40, 200, kSettingGameOptions, 3},  // just below the control: nothing
  };
  for (const auto& c : cases) {
    // The two clicks at (25, 65) turn music off and on again. (40, 200) lies on 49's bottom edge,
    // outside its half-open rectangle, so option 3 stands.
    game.click(c.x, c.y);
    EXPECT_EQ(game.g(c.setting), c.value) << c.x << "," << c.y;
  }
  game.click(510, 410);  // close, keeping
  EXPECT_EQ(e.state.overlay_mode, kOverlayNone);
  // Closing with 65 writes the option's 3 back to V10 and keeps the wheel setting and switch 55 as
  // last set.
  EXPECT_EQ(e.vars.v[10], 3);
  EXPECT_EQ(game.g(kSettingWheelOpensList), 0);
  EXPECT_EQ(game.g(kSettingSwitch55), 1);
}

TEST(ConfigScreen, DraggingAVolumeSliderSetsItEveryFrameAndReleasingOutsideKeepsIt) {
  Game game("config_drag");
  game.open();
  game.step("move 150 110\npress left");
  const int first = game.g(kSettingMusicVolume);
  // The press alone sets the value: (150 - 108) * 255 / 240 = 44.
  EXPECT_EQ(first, (150 - 108) * 255 / 240);
  int last = first;
  for (int x : {180, 220, 260, 300}) {
    game.step("move " + std::to_string(x) + " 112");
    EXPECT_EQ(game.g(kSettingMusicVolume), (x - 108) * 255 / 240) << x;
    EXPECT_GT(game.g(kSettingMusicVolume), last) << x;
    last = game.g(kSettingMusicVolume);
  }
  // At x 320 the formula would give 225, but off the slider the value stays at 204 from x 300
  // through the release.
  game.step("move 320 200");  // off the slider, still held
  game.step("release left");
  EXPECT_EQ(game.g(kSettingMusicVolume), last);
  // Held on an arrow, the value steps 16 a frame.
  game.step("move 90 110\npress left");
  // x 90 is on the left arrow, 80 to 95. The press steps once and each further held frame once
  // more, so three frames take 48 off.
  EXPECT_EQ(game.g(kSettingMusicVolume), last - 16);
  game.step("move 90 111");
  game.step("move 90 112");
  EXPECT_EQ(game.g(kSettingMusicVolume), last - 48);
  game.step("release left");
  // After the release, moving over the arrow with no button held changes nothing.
  game.step("move 88 110");
  EXPECT_EQ(game.g(kSettingMusicVolume), last - 48);
}

TEST(ConfigScreen, CancellingPutsBackTheDisplayModeAndSettingsButKeepsSwitch55) {
  struct Case {
    const char* way;
    bool cancel;
  };
  // The right click closes keeping the changes, so its case keeps full screen and the wheel
  // setting; switch 55 ends at 1 either way.
  for (const Case& c : {Case{"cancel", true}, Case{"right click", false}}) {
    Game game(std::string("config_cancel_") + (c.cancel ? "66" : "right"));
    Engine& e = game.e();
    game.open();
    // Control 2 selects mode 1, which the platform shows as full screen.
    game.click(80, 30);  // full screen at the picture size
    ASSERT_EQ(game.g(kSettingScreenMode), 1) << c.way;
    EXPECT_EQ(e.platform.displayKind(), DisplayKind::FullScreen) << c.way;
    // Input is ignored for ten frames after the switch.
    game.click(175, 310);
    EXPECT_EQ(game.g(kSettingWheelOpensList), 0) << c.way;
    // After ten more frames the same click takes effect.
    game.run.runFrames(10);
    game.click(175, 310);
    game.click(75, 310);
    ASSERT_EQ(game.g(kSettingWheelOpensList), 1) << c.way;
    if (c.cancel) {
      game.click(580, 410);
    } else {
      game.click(300, 470, "right");
    }
    EXPECT_EQ(e.state.overlay_mode, kOverlayNone) << c.way;
    EXPECT_EQ(game.g(kSettingScreenMode), c.cancel ? 0 : 1) << c.way;
    EXPECT_EQ(e.platform.displayKind(), c.cancel ? DisplayKind::Windowed : DisplayKind::FullScreen)
        << c.way;
    EXPECT_EQ(game.g(kSettingWheelOpensList), c.cancel ? 0 : 1) << c.way;
    EXPECT_EQ(game.g(kSettingSwitch55), 1) << c.way;
  }
}

TEST(ConfigScreen, ReturningToTheStoryClosesReverting) {
  Game game("config_return");
  game.open();
  game.click(175, 310);
  ASSERT_EQ(game.g(kSettingWheelOpensList), 1);
  // returnToStory closes the screen, putting back the wheel setting changed while it was open.
  returnToStory(game.e());
  EXPECT_EQ(game.e().state.overlay_mode, kOverlayNone);
  EXPECT_EQ(game.g(kSettingWheelOpensList), 0);
}

TEST(ConfigScreen, DefaultsGiveTextSpeed200AndTheConfiguredValues) {
  Game game("config_defaults");
  Engine& e = game.e();
  // Before the screen opens, a first run holds text speed 100; 67 then sets 200.
  EXPECT_EQ(game.g(kSettingTextSpeed), 100);  // first run
  e.vars.g[kSettingBoldFont] = 1;
  e.vars.g[kSettingAutoSpeed] = 3;
  e.vars.g[kSettingVoiceMuted + 5] = 1;
  e.vars.g[kSettingEffectVolume] = 5;
  game.open();
  game.click(510, 450);
  const struct {
    int setting, value;
  } cases[] = {
      {kSettingTextSpeed, 200},    {kSettingWindowOpacity, 180}, {kSettingAutoSpeed, 127},
      {kSettingVoiceMuted + 5, 0}, {kSettingMasterVolume, 200},  {kSettingEffectVolume, 170},
      {kSettingLoopVolume, 160},   {kSettingBoldFont, 1},  // no default: left as it was
  };
  for (const auto& c : cases) EXPECT_EQ(game.g(c.setting), c.value) << "G" << c.setting;
}

TEST(ConfigScreen, TextSpeedFromTheSliderOnClosing) {
  const struct {
    int g58;
    int chars_per_frame;
  } cases[] = {{208, 0}, {207, 4}, {255, 0}, {0, 1}, {51, 1}, {52, 2}, {155, 3}, {156, 4}};
  Game game("config_speed");
  Engine& e = game.e();
  for (const auto& c : cases) {
    game.open();
    // The setting is changed while the screen is open and turned into a rate when 65 closes it. Up
    // to 51 gives 1 character a frame, 52 gives 2, and 155 is still 3. 156 through 207 give 4, and
    // 208 or more give 0, instant text.
    e.vars.g[kSettingTextSpeed] = c.g58;
    game.click(510, 410);
    EXPECT_EQ(e.text.window.chars_per_frame, c.chars_per_frame) << c.g58;
  }
  // Clicking the slider at the right end: instant text.
  game.open();
  // x 355 maps to (355 - 108) * 255 / 240 = 262, held to 255.
  game.click(355, 250);
  EXPECT_EQ(game.g(kSettingTextSpeed), 255);
  game.click(510, 410);
  EXPECT_EQ(e.text.window.chars_per_frame, 0);
}

TEST(ConfigScreen, ClosingThenTheTitleOrQuitQuestion) {
  const struct {
    int x;
    int dialog;
  } cases[] = {{580, kDialogToTitle}, {440, kDialogEndGame}};
  for (const auto& c : cases) {
    Game game("config_question_" + std::to_string(c.dialog));
    game.open();
    // 68 at x 580 leads to the title question and 69 at x 440 to the end-game one.
    game.click(c.x, 450);
    EXPECT_EQ(game.e().state.overlay_mode, kOverlayNone) << c.x;
    EXPECT_EQ(game.e().state.dialog_open, c.dialog) << c.x;
  }
}

TEST(ConfigScreen, SettingsSurviveARestart) {
  std::string dir;
  {
    // The inner scope ends this run before the second one starts on the same folder.
    Game game("config_persist");
    dir = game.dir;
    game.open();
    game.click(175, 310);  // G56 = 1
    // These give (228 - 108) * 255 / 240 = 127 for G58 and, on the next line, (200 - 108) * 255 /
    // 240 = 97 for G91.
    game.click(228, 250);  // G58 from the slider
    game.click(200, 110);  // G91 from the slider
    game.click(25, 65);    // music off
    game.click(510, 410);
  }
  // build false reuses dir, so the values come from what the first run kept.
  Game again(dir, configGame(), false);
  EXPECT_EQ(again.g(kSettingWheelOpensList), 1);
  EXPECT_EQ(again.g(kSettingTextSpeed), (228 - 108) * 255 / 240);
  EXPECT_EQ(again.g(kSettingMusicVolume), (200 - 108) * 255 / 240);
  EXPECT_EQ(again.g(kSettingMusicOff), 1);
  // The kept G58 of 127 gives 3 characters a frame as soon as the game starts again.
  EXPECT_EQ(again.e().text.window.chars_per_frame, 3);
}

// Music track 1 (a ZUVO square wave of six seconds) playing from the start.
std::string musicGame(const std::string& name) {
  FixtureGame game = configGame();
  game.config.default_volumes = {255, 255, 255, 255, 255};
  game.scripts["_start"] = "@MUSIC 1\n一ページ目。\n@STOP\n";
  const std::string dir = makeTestDir(name);
  std::string error;
  EXPECT_FALSE(buildFixtureGame(game, dir, error)) << error;
  std::vector<std::int16_t> square(22050 * 6);
  // A mono square wave at 22050 samples a second flips sign every 25 samples, 441 cycles a second,
  // at ±8192.
  for (std::size_t i = 0; i < square.size(); ++i) square[i] = (i / 25) % 2 ? 8192 : -8192;
  std::optional<ZuvoEncodeResult> track =
      encodeZuvo(square.data(), square.size(), 1, 22050, {}, &error);
  EXPECT_TRUE(track) << error;
  // The encoded track goes into a music archive under the name M01, written as vl_bgm.vlm in the
  // game folder.
  const std::vector<ArchiveInput> tracks = {{"M01", track->track}};
  std::optional<Bytes> archive = buildArchive(ArchiveKind::kMusic, tracks, error);
  EXPECT_TRUE(archive) << error;
  EXPECT_FALSE(writeFileAtomic(dir + "/vl_bgm.vlm", *archive));
  return dir;
}

TEST(ConfigScreen, MusicOffStopsAtOnceAndOnRestartsTheTrack) {
  Game game(musicGame("config_music"), configGame(), false);
  Engine& e = game.e();
  // A reference, so the checks below read the stream's state as it changes.
  const StreamState& stream = e.sound.channels.stream;
  ASSERT_TRUE(stream.playing);
  const std::uint64_t start_pos = stream.read_pos;
  game.run.runFrames(150);
  ASSERT_GT(stream.read_pos, start_pos);
  game.open();
  game.click(25, 65);
  EXPECT_EQ(game.g(kSettingMusicOff), 1);
  // Music off stops the stream within the click but keeps track 1 as the current track.
  EXPECT_FALSE(stream.playing);
  EXPECT_EQ(e.sound.channels.music_track, 1);
  game.click(25, 65);
  EXPECT_EQ(game.g(kSettingMusicOff), 0);
  EXPECT_TRUE(stream.playing);
  // Turning music back on restarts the track at the position it started from, not where it
  // stopped.
  EXPECT_EQ(stream.read_pos, start_pos);
}

TEST(ConfigScreen, DrawsLitControlsAndTheHoverAtHalfStrength) {
  Game game("config_draw");
  Engine& e = game.e();
  game.open();
  // The pointer rests on no control.
  game.step("move 400 300");
  auto pixel = [&e](int x, int y) {
    const FrameBuffer& b = e.platform.backBuffer();
    std::uint32_t p = 0;
    std::memcpy(&p, b.pixels.data() + (static_cast<std::size_t>(y) * b.width + x) * 4, 4);
    // The top byte is dropped so only the three colour bytes are compared.
    return p & 0xFFFFFF;
  };
  EXPECT_EQ(pixel(30, 30), kLitColour & 0xFFFFFF);   // mode 0 is lit
  EXPECT_EQ(pixel(80, 30), kBaseColour & 0xFFFFFF);  // mode 1 is not
  EXPECT_EQ(pixel(400, 300), kBaseColour & 0xFFFFFF);
  // G91 starts at 190 from the default volumes, so the knob's left edge is 100 + 190 * 240 / 256 =
  // 278 and x 280 is on it.
  EXPECT_EQ(pixel(280, 110), 0xFFFFFFu);  // the knob of G91 (190) at 100 + 190 * 240 / 256
  game.step("move 80 30");
  // Hovering control 2 blends its unlit and lit pictures about halfway: for the low byte, (0x60 +
  // 0xA0) / 2 = 0x80, within 2.
  const std::uint32_t half = pixel(80, 30);
  for (int shift : {0, 8, 16}) {
    const int base = (kBaseColour >> shift) & 0xFF;
    const int lit = (kLitColour >> shift) & 0xFF;
    const int got = static_cast<int>((half >> shift) & 0xFF);
    EXPECT_NEAR(got, (base + lit) / 2, 2) << shift;
  }
}

TEST(ConfigScreen, FontChooserBoldSizeAndFace) {
  Game game("config_fonts");
  Engine& e = game.e();
  game.open();
  game.click(30, 150);
  const FontChooserState& c = e.config_screen.chooser;
  ASSERT_TRUE(c.open);
  // The chooser lists installed fonts, so this needs a Japanese face on the machine.
  ASSERT_FALSE(c.fonts.empty()) << "no Japanese font installed";
  const int left = c.geometry.left;
  const int top = c.geometry.top;
  // Band buttons at left + 10 and left + 90 are bold and larger. The size setting counts steps,
  // ending at 1, while font_size moves from 20 to 22.
  game.click(left + 10, top + 10);  // bold
  game.click(left + 90, top + 10);  // larger
  EXPECT_EQ(game.g(kSettingBoldFont), 1);
  EXPECT_EQ(game.g(kSettingFontSize), 1);
  EXPECT_EQ(e.font_size, 22);
  // The right click closes only the chooser: G52 and G53 go back, font_size keeps 22, and the
  // configuration screen stays open.
  game.click(left + 10, top + 40, "right");  // closes, putting G52, G53 back
  EXPECT_FALSE(c.open);
  EXPECT_EQ(game.g(kSettingBoldFont), 0);
  EXPECT_EQ(game.g(kSettingFontSize), 0);
  EXPECT_EQ(e.font_size, 22);
  EXPECT_EQ(e.state.overlay_mode, kOverlayConfig);

  game.click(30, 150);
  ASSERT_TRUE(c.open);
  // A gothic face: the fixture's message font is the mincho one.
  const std::string gothic = *utf8ToCp932("ゴシック");
  int pick = -1;
  for (std::size_t i = 0; i < c.fonts.size() && pick < 0; ++i) {
    if (c.fonts[i].find(gothic) != std::string::npos) pick = static_cast<int>(i);
  }
  ASSERT_GE(pick, 0) << "no gothic face installed";
  const std::string chosen = c.fonts[static_cast<std::size_t>(pick)];
  const AtlasBytes old_atlas = e.text.atlas.data;
  // Entry pick is at column pick / 16 and row pick % 16, below the 32-pixel band; pick 17 would be
  // clicked at left + 220, top + 57.
  game.click(left + (pick / 16) * 200 + 20, top + 32 + (pick % 16) * 20 + 5);
  EXPECT_FALSE(c.open);
  EXPECT_EQ(e.font_name, chosen);
  // The face is the game's FONT in the registry file, and the next start
  // takes it as the message font.
  const std::string key = "Software\\" + e.registry_key;
  EXPECT_EQ(registryValue(loadRegistry(e.registry_path), key, e.registry_section, "FONT"), chosen);
  {
    const std::optional<Bytes> kept = readFile(e.registry_path);
    ASSERT_TRUE(kept);
    EngineRun again;
    // The kept registry bytes go to a fresh run as its third start argument.
    ASSERT_TRUE(again.start(game.dir, "", std::string(kept->begin(), kept->end())));
    EXPECT_EQ(again.e().font_name, chosen);
  }
  // The old atlas draws until the new one is finished, then gives way.
  for (int i = 0; i < 600 && e.config_screen.pending_atlas.valid(); ++i) {
    EXPECT_EQ(e.text.atlas.data, old_atlas);
    game.run.runFrames(1);
  }
  EXPECT_FALSE(e.config_screen.pending_atlas.valid());
  // The new face's cells hold its largest glyph: at least the cell the text
  // is laid out by, larger when the face needs it.
  EXPECT_GE(e.text.atlas.cell, e.glyph_cell);
  EXPECT_EQ(e.text.atlas.data.size(),
            std::size_t{2} * e.text.atlas.cell * e.text.atlas.cell * kGlyphCells);
  EXPECT_NE(e.text.atlas.data, old_atlas);

  // A registry that cannot be written (its path is a folder): the face
  // applies for this run and the failure is reported.
  e.registry_path = game.dir;
  game.click(30, 150);
  ASSERT_TRUE(c.open);
  const int other = pick == 0 ? 1 : 0;
  ASSERT_LT(other, static_cast<int>(c.fonts.size())) << "only one font installed";
  const std::string other_face = c.fonts[static_cast<std::size_t>(other)];
  game.click(left + (other / 16) * 200 + 20, top + 32 + (other % 16) * 20 + 5);
  EXPECT_EQ(e.font_name, other_face);
  const bool reported = std::any_of(e.reports.begin(), e.reports.end(), [](const std::string& r) {
    return r.find("font is not kept") != std::string::npos;
  });
  EXPECT_TRUE(reported);
  // The player is told as well.
  EXPECT_EQ(e.state.dialog_open, kDialogNoSavePage);
  EXPECT_TRUE(directoryExists(game.dir));
  adoptRebuiltAtlas(e, true);
}

}  // namespace
}  // namespace velm
