// The backlog: cutting pages into rows, the list's scrolling arithmetic and
// pointer tracking, and both views on a fixture game in the headless player
// (opening by wheel, menu and keys, voice buttons, stepping through past
// pages and back to the page being read).
#include "screens/backlog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "archive/picture_codec.h"
#include "core/system_variables.h"
#include "engine/compose_frame.h"
#include "engine/frame_loop.h"
#include "engine/input.h"
#include "fixture_game.h"
#include "graphics/layers.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "sound/mixer.h"
#include "sound/ogg_vorbis.h"
#include "text/message_window.h"

namespace velm {
namespace {

namespace fs = std::filesystem;

std::string sjis(const char* utf8) { return *utf8ToCp932(utf8); }

// ---------------------------------------------------------------- rows

TEST(BacklogRows, CutByBytesAtBreaksAndAtWholeCharacters) {
  const struct {
    const char* what;
    const char* text;  // UTF-8
    int chars;         // c: full-width characters a row
    std::vector<const char*> rows;
  } cases[] = {
      {"2c - 2 bytes a row", "ABCDEFGHIJ", 5, {"ABCDEFGH", "IJ"}},
      {"a break wraps a short row", "AB\nCD", 5, {"AB", "CD"}},
      // A break right after a full row still ends a (then empty) row.
      {"a break after a full row", "ABCDEFGH\nI", 5, {"ABCDEFGH", "", "I"}},
      {"two breaks leave an empty row", "A\n\nB", 5, {"A", "", "B"}},
      {"2c - 3 bytes before a double-byte character", "A亜亜", 3, {"A亜", "亜"}},
      // 亜 is 0x88 0x9F: its trail byte looks like a lead byte, but the cut
      // follows the characters.
      {"a trail byte in the lead range", "亜亜亜", 3, {"亜亜", "亜"}},
      {"a no-line-start character joins the row", "亜亜。亜", 3, {"亜亜。", "亜"}},
      {"only while the row fits", "亜亜。。", 3, {"亜亜。", "。"}},
      {"not across a break", "亜\n。", 3, {"亜", "。"}},
      {"a row too narrow still takes a character", "AB", 0, {"A", "B"}},
      {"an empty page has no rows", "", 5, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> expected;
    for (const char* row : c.rows) expected.push_back(sjis(row));
    EXPECT_EQ(backlogTextRows(sjis(c.text), c.chars), expected) << c.what;
  }
}

TEST(BacklogRows, HeadersOnlyForEntriesWithASpeakerOrVoice) {
  BacklogStore log;
  log.backlog_text = {"one", ">two", "three"};
  log.backlog_scene = {"BG1", "BG2", "BG3"};
  log.backlog_voice = {"Aki,V001", ",", "Mio,"};
  const std::vector<BacklogRow> rows = backlogRows(log, 10);
  const struct {
    const char* text;
    const char* voice;
    bool header;
  } expected[] = {
      {"Aki", "V001", true}, {"one", "", false}, {"", "", false},      {">two", "", false},
      {"", "", false},       {"Mio", "", true},  {"three", "", false}, {"", "", false},
  };
  ASSERT_EQ(rows.size(), std::size(expected));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].text, expected[i].text) << i;
    EXPECT_EQ(rows[i].voice, expected[i].voice) << i;
    EXPECT_EQ(rows[i].header, expected[i].header) << i;
  }
}

TEST(BacklogRows, SceneEntries) {
  const struct {
    const char* entry;
    const char* background;
    std::vector<std::string> sprites;
  } cases[] = {
      {"BG01,#AKARI,SOTA", "BG01", {"#AKARI", "SOTA"}},
      {" \tBG02", "BG02", {}},
      {"BG:03,X", "BG", {"X"}},
      {",A", "", {"A"}},
      {"", "", {}},
  };
  for (const auto& c : cases) {
    const BacklogScene scene = backlogScene(c.entry);
    EXPECT_EQ(scene.background, c.background) << c.entry;
    EXPECT_EQ(scene.sprites, c.sprites) << c.entry;
  }
}

// ---------------------------------------------------------------- the list

BacklogLayout listLayout() {
  BacklogLayout l;
  l.log_bar_x = 600;
  l.log_bar_y = 40;
  l.log_track_top = 20;
  l.log_track_bottom = 220;
  l.log_thumb_dx = 2;
  l.log_up_dy = 0;
  l.log_down_dy = 230;
  l.log_arrow_dx = 0;
  l.log_text_w = 480;
  l.log_text_h = 20 + 3 * 30;  // three rows
  l.log_text_x = 40;
  l.log_text_y = 40;
  l.log_row_h = 30;
  l.log_voice_x = 10;
  return l;
}

TEST(BacklogList, VisibleRowsFirstRowAndThumb) {
  const BacklogLayout l = listLayout();
  EXPECT_EQ(backlogVisibleRows(l), 3);
  BacklogLayout tall = l;
  tall.log_text_h = 2000;
  EXPECT_EQ(backlogVisibleRows(tall), kBacklogVisibleRows);
  BacklogLayout flat = l;
  flat.log_row_h = 0;
  EXPECT_EQ(backlogVisibleRows(flat), 0);

  const struct {
    int rows, back, first, thumb;
  } cases[] = {
      {13, 1, 10, 200},  // the newest rows, thumb at the bottom
      {13, 2, 9, 180},  {13, 11, 0, 0},
      {13, 14, 0, 0},   {2, 1, 0, 0},  // everything fits: the thumb stays at the top
      {0, 1, 0, 0},
  };
  for (const auto& c : cases) {
    const int first = backlogFirstRow(c.rows, 3, c.back);
    EXPECT_EQ(first, c.first) << c.rows << " back " << c.back;
    EXPECT_EQ(backlogThumbOffset(first, c.rows, 3, l), c.thumb) << c.rows << " back " << c.back;
  }
}

TEST(BacklogList, PointerTracking) {
  const BacklogLayout l = listLayout();
  const BacklogPartSizes sizes{20, 16};
  std::array<std::string, kBacklogVisibleRows> voices{};
  voices[1] = "V001";
  const struct {
    int x, y, hover;
  } cases[] = {
      {605, 40, kBacklogHoverUp},       {605, 55, kBacklogHoverUp},
      {605, 56, kBacklogHoverNone},     {605, 60, kBacklogHoverTrack},
      {605, 260, kBacklogHoverNone},    {605, 270, kBacklogHoverDown},
      {619, 285, kBacklogHoverDown},    {620, 285, kBacklogHoverNone},
      {10, 70, kBacklogHoverVoice + 1}, {309, 99, kBacklogHoverVoice + 1},
      {310, 70, kBacklogHoverNone},     {10, 40, kBacklogHoverNone},  // row 0 has no voice
  };
  for (const auto& c : cases) {
    EXPECT_EQ(backlogHoverAt(l, sizes, voices, c.x, c.y), c.hover) << c.x << "," << c.y;
  }
  // The track overlaps the up arrow: the later test wins.
  BacklogLayout overlap = l;
  overlap.log_track_top = 0;
  EXPECT_EQ(backlogHoverAt(overlap, sizes, voices, 605, 41), kBacklogHoverTrack);
}

// ---------------------------------------------------------------- on the engine

Bytes solidPicture(int w, int h, std::uint32_t pixel) {
  Picture p;
  p.width = w;
  p.height = h;
  p.pixels.resize(static_cast<std::size_t>(w) * h * 4);
  for (int i = 0; i < w * h; ++i) std::memcpy(p.pixels.data() + 4 * i, &pixel, 4);
  std::string error;
  return *encodePicture(p, error);
}

// A mono tone of the given length; the length tells which voice played.
Bytes oggTone(double seconds) {
  PcmSound pcm;
  pcm.rate = 22050;
  pcm.channels = 1;
  const auto frames = static_cast<std::size_t>(seconds * pcm.rate);
  for (std::size_t i = 0; i < frames; ++i) {
    pcm.samples.push_back(static_cast<std::int16_t>((i / 20) % 2 == 0 ? 6000 : -6000));
  }
  std::string error;
  std::optional<Bytes> ogg = encodeOggVorbis(pcm, 0.5f, &error);
  EXPECT_TRUE(ogg) << error;
  return ogg ? *ogg : Bytes{};
}

// Four pages: two with a speaker and a voice, one with a speaker only; the
// last one (being read) has a face and a name.
FixtureGame backlogGame() {
  FixtureGame game;
  game.scripts["_start"] =
      "@BG S102030,4\n"
      ">あかり\n"
      "@CV V001\n"
      "「一ページ目。」\n"
      "@BG S405060,4\n"
      "@SPR sp_a,4\n"
      "二ページ目。\n"
      ">ソウタ\n"
      "@CV V002\n"
      "「三ページ目」\n"
      "@BG S708090,4\n"
      "@SPR sp_a,sp_b,4\n"
      ">みお\n"
      "四ページ目。\n"
      "@FACE face_a,4\n"
      ">あかり\n"
      "いまのページ。\n"
      "@STOP\n";
  game.pictures["sp_a"] = solidPicture(40, 200, 0xFF0000FF);
  game.pictures["sp_b"] = solidPicture(40, 200, 0xFF00FF00);
  game.pictures["face_a"] = solidPicture(60, 60, 0xFFFF0000);
  game.pictures["sys_bl_base"] = solidPicture(640, 480, 0xFF101010);
  game.pictures["sys_bl_bar"] = solidPicture(20, 280, 0xFF303030);
  game.pictures["sys_bl_cur"] = solidPicture(16, 10, 0xFFA0A0A0);
  game.pictures["sys_bl_up1"] = solidPicture(16, 16, 0xFF505050);
  game.pictures["sys_bl_up2"] = solidPicture(16, 16, 0xFFF0F0F0);
  game.pictures["sys_bl_down1"] = solidPicture(16, 16, 0xFF505050);
  game.pictures["sys_bl_down2"] = solidPicture(16, 16, 0xFFF0F0F0);
  game.pictures["sys_bl_vr1"] = solidPicture(24, 24, 0xFF206020);
  game.pictures["sys_bl_vr2"] = solidPicture(24, 24, 0xFF40F040);
  game.scripts["_sprset"] = "#RULE_SPR\n#FACE_A\nface_a\n";
  game.config.backlog = listLayout();
  game.config.font_size = 22;
  WindowLayout a;
  a.charWidth = 24;
  a.lineHeight = 32;
  a.lineColumns = 24;
  a.lineRows = 3;
  a.windowWidth = 640;
  a.windowHeight = 140;
  a.windowX = 0;
  a.windowY = 340;
  a.textAreaWidth = 600;
  a.textAreaHeight = 110;
  a.textX = 20;
  a.textY = 20;
  game.config.window_a = a;
  game.config.window_b = a;
  game.config.name_plate.namePlateWidth = 160;
  game.config.name_plate.namePlateHeight = 32;
  game.config.name_plate.nameTextWidth = 150;
  game.config.name_plate.nameTextHeight = 30;
  return game;
}

struct Game {
  std::string dir;
  EngineRun run;
  explicit Game(const std::string& name) {
    dir = makeTestDir(name);
    std::string error;
    EXPECT_FALSE(buildFixtureGame(backlogGame(), dir, error)) << error;
    fs::create_directories(dir + "/vl_cv");
    EXPECT_FALSE(writeFileAtomic(dir + "/vl_cv/V001.ogg", oggTone(0.5)));
    EXPECT_FALSE(writeFileAtomic(dir + "/vl_cv/V002.ogg", oggTone(1.0)));
    EXPECT_TRUE(run.start(dir));
    e().vars.s[kPlayMode] = kPlayStory;
    // Through the four pages to the one being read.
    for (int page = 0; page < 4; ++page) {
      waitForPageEnd();
      click(320, 100, kButtonLeft);
    }
    waitForPageEnd();
  }
  Engine& e() { return run.e(); }
  void waitForPageEnd() {
    for (int i = 0; i < 300 && e().state.wait_kind != kWaitPageEnd; ++i) run.runFrames(1);
    ASSERT_EQ(e().state.wait_kind, kWaitPageEnd);
  }
  void click(int x, int y, int buttons) {
    e().state.mouse_x = x;
    e().state.mouse_y = y;
    pointerMoved(e());
    mouseDown(e(), buttons);
  }
  void wheel(int delta) {
    e().state.wheel_delta = delta;
    wheelAction(e());
  }
  // A pixel of the composed picture.
  std::uint32_t screenAt(int x, int y) {
    const FrameBuffer& b = run.platform.backBuffer();
    std::uint32_t p = 0;
    std::memcpy(&p, b.pixels.data() + (static_cast<std::size_t>(y) * b.width + x) * 4, 4);
    return p;
  }
  // Frames of the voice sounding now (0 with none).
  std::size_t voiceFrames() {
    const SoundState& s = e().sound.channels;
    const MixerVoice* v = mixerVoice(s.mixer, s.voice_handle);
    return v != nullptr && v->sound != nullptr && voicePlaying(e()) ? v->sound->frames() : 0;
  }
};

TEST(BacklogEngine, WheelMenuAndKeysReachBothViews) {
  Game g("backlog-open");
  Engine& e = g.e();
  ASSERT_EQ(e.text.backlog.backlog_text.size(), 4u);
  enum Way { kWheelUp, kLogItem, kBacklogKey, kUpKey };
  const struct {
    const char* what;
    int g56;
    Way way;
    int overlay;
  } cases[] = {
      {"wheel with G56 = 0: the replay", 0, kWheelUp, kOverlayBacklogReplay},
      {"wheel with G56 = 1: the list", 1, kWheelUp, kOverlayBacklogList},
      {"the up key follows the wheel", 0, kUpKey, kOverlayBacklogReplay},
      {"the up key with G56 = 1", 1, kUpKey, kOverlayBacklogList},
      {"the right-click menu's item: always the list", 0, kLogItem, kOverlayBacklogList},
      {"the backlog key: always the list", 0, kBacklogKey, kOverlayBacklogList},
  };
  for (const auto& c : cases) {
    e.vars.g[kSettingWheelOpensList] = c.g56;
    e.vars.g[kSettingRightClick] = 0;
    e.state.skip_mode = 1;
    switch (c.way) {
      case kWheelUp:
        g.wheel(120);
        break;
      case kUpKey:
        keyDown(e, kKeyUp);
        break;
      case kLogItem:
        g.click(100, 100, kButtonRight);  // opens the menu at the pointer
        g.click(110, 100 + 3 * 20 + 5, kButtonLeft);
        break;
      case kBacklogKey:
        keyDown(e, kKeyBack);
        break;
    }
    EXPECT_EQ(e.state.overlay_mode, c.overlay) << c.what;
    // A right click closes either view and switches skipping off.
    g.click(320, 100, kButtonRight);
    EXPECT_EQ(e.state.overlay_mode, kOverlayNone) << c.what;
    EXPECT_EQ(e.state.skip_mode, 0) << c.what;
  }
  // Turning the wheel up while text still types opens nothing.
  setTypingState(e, 1);
  g.wheel(120);
  EXPECT_EQ(e.state.overlay_mode, kOverlayNone);
}

TEST(BacklogEngine, ListScrollsAndReplaysVoicesFromHeaderRows) {
  Game g("backlog-list");
  Engine& e = g.e();
  e.vars.g[kSettingWheelOpensList] = 1;
  g.wheel(120);
  ASSERT_EQ(e.state.overlay_mode, kOverlayBacklogList);
  const BacklogView& v = e.backlog_view;
  // Rows: per page a header (all but the second), one text row, an empty row.
  ASSERT_EQ(v.rows.size(), 11u);
  EXPECT_EQ(v.visible, 3);
  EXPECT_EQ(v.first, 8);
  // The last three rows: the fourth page's header (a speaker, no voice),
  // its text and the empty row: no voice button anywhere.
  for (const std::string& voice : v.voices) EXPECT_EQ(voice, "");

  // Scrolling back to the third page: its header row carries V002.
  const struct {
    int delta, back, first;
    std::array<const char*, 3> voices;
  } steps[] = {
      {120, 2, 7, {"", "", ""}},  {120, 3, 6, {"", "", ""}},     {120, 4, 5, {"V002", "", ""}},
      {-120, 3, 6, {"", "", ""}}, {120, 4, 5, {"V002", "", ""}},
  };
  for (const auto& s : steps) {
    g.wheel(s.delta);
    EXPECT_EQ(v.back, s.back);
    EXPECT_EQ(v.first, s.first);
    for (int n = 0; n < 3; ++n) EXPECT_EQ(v.voices[n], s.voices[n]) << "back " << s.back;
  }
  EXPECT_EQ(v.thumb, 5 * (220 - 20) / (11 - 3));

  // Only the voice button of row 0 answers; it plays the second voice.
  stopVoice(e);
  g.click(10 + 5, 40 + 30 + 5, kButtonLeft);  // row 1: no voice
  EXPECT_EQ(g.voiceFrames(), 0u);
  g.click(10 + 5, 40 + 5, kButtonLeft);
  EXPECT_EQ(v.hover, kBacklogHoverVoice);
  EXPECT_EQ(g.voiceFrames(), 22050u);
  EXPECT_EQ(e.state.overlay_mode, kOverlayBacklogList);

  // The picture: base, bar parts at their places, the thumb at its offset,
  // the hovered voice button lit.
  composeFrame(e);
  const struct {
    const char* what;
    int x, y;
    std::uint32_t pixel;
  } pixels[] = {
      {"base", 300, 20, 0xFF101010},
      {"up arrow", 602, 42, 0xFF505050},
      {"down arrow", 602, 272, 0xFF505050},
      {"bar between arrow and thumb", 618, 80, 0xFF303030},
      {"thumb", 603, 40 + 20 + 125 + 2, 0xFFA0A0A0},
      {"lit voice button of row 0", 12, 42, 0xFF40F040},
      {"no voice button on row 1", 12, 72, 0xFF101010},
  };
  for (const auto& p : pixels) EXPECT_EQ(g.screenAt(p.x, p.y), p.pixel) << p.what;

  // Holding the left button on the up arrow scrolls back one row a frame,
  // up to the first row; on the down arrow forward to the newest.
  e.state.mouse_x = 605;
  e.state.mouse_y = 45;
  pointerMoved(e);
  ASSERT_EQ(v.hover, kBacklogHoverUp);
  e.state.mouse_buttons = kButtonLeft;
  backlogFrame(e);
  EXPECT_EQ(v.back, 5);
  for (int i = 0; i < 20; ++i) backlogFrame(e);
  EXPECT_EQ(v.first, 0);
  EXPECT_EQ(v.back, 12);  // stops once back passes the row count
  e.state.mouse_y = 40 + 235;
  pointerMoved(e);
  ASSERT_EQ(v.hover, kBacklogHoverDown);
  for (int i = 0; i < 30; ++i) backlogFrame(e);
  EXPECT_EQ(v.back, 1);
  EXPECT_EQ(v.first, 8);
  e.state.mouse_buttons = 0;
}

TEST(BacklogEngine, ReplayStepsThroughPastPagesAndRestoresTheCurrentOne) {
  Game g("backlog-replay");
  Engine& e = g.e();
  e.vars.g[kSettingWheelOpensList] = 0;
  // The page being read, as the player sees it.
  const std::vector<std::uint8_t> page_pixels = e.text.page.text_image.pixels;
  const std::vector<std::uint8_t> name_pixels = e.text.window.name_text.pixels;
  const std::string face = e.graphics.face.scriptName;
  const int face_pictures = e.graphics.face.pictureCount;
  const int indent = e.text.page.indent;
  const int columns = e.text.text_layout.line_columns;
  const std::string background = backgroundName(e);
  const auto sprites = e.interp.sprite_names;
  const std::string shown = e.interp.shown_name;
  ASSERT_EQ(face, "#FACE_A");
  ASSERT_GT(face_pictures, 0);
  ASSERT_GT(indent, 0);
  ASSERT_EQ(e.interp.sprite_count, 2);
  ASSERT_EQ(e.interp.name_state, 1);

  g.wheel(120);
  ASSERT_EQ(e.state.overlay_mode, kOverlayBacklogReplay);
  // The newest past page: its background and sprites, its speaker, no face.
  const struct {
    const char* what;
    int delta;  // 0: a left click
    int back;
    const char* background;
    int sprites;
    const char* speaker;  // UTF-8
    std::size_t voice_frames;
  } steps[] = {
      {"opened on the newest page", 120, 1, "S708090", 2, "みお", 0},
      {"one back", 120, 2, "S405060", 1, "ソウタ", 22050},
      {"two back", 120, 3, "S405060", 1, "", 0},
      {"the oldest", 120, 4, "S102030", 0, "あかり", 11025},
      {"no further back", 120, 4, "S102030", 0, "あかり", 0},
      {"forward by the wheel", -120, 3, "S405060", 1, "", 0},
      {"forward by a click", 0, 2, "S405060", 1, "ソウタ", 22050},
  };
  bool first = true;
  for (const auto& s : steps) {
    if (!first) {
      stopVoice(e);
      if (s.delta == 0) {
        g.click(320, 100, kButtonLeft);
      } else {
        g.wheel(s.delta);
      }
    }
    first = false;
    EXPECT_EQ(e.backlog_view.back, s.back) << s.what;
    EXPECT_EQ(backgroundName(e), s.background) << s.what;
    EXPECT_EQ(e.interp.sprite_count, s.sprites) << s.what;
    EXPECT_EQ(e.interp.shown_name, sjis(s.speaker)) << s.what;
    EXPECT_EQ(e.graphics.face.pictureCount, 0) << s.what;
    EXPECT_EQ(e.text.page.indent, 0) << s.what;
    if (s.back != 1) {
      EXPECT_EQ(g.voiceFrames(), s.voice_frames) << s.what;
    }
  }
  // The past page is drawn in yellow: no glyph pixel has blue in it.
  bool some_text = false;
  for (std::size_t i = 0; i + 3 < e.text.page.text_image.pixels.size(); i += 4) {
    if (e.text.page.text_image.pixels[i + 3] == 0) continue;
    some_text = some_text || e.text.page.text_image.pixels[i + 1] != 0;
    EXPECT_EQ(e.text.page.text_image.pixels[i], 0) << "blue at byte " << i;
  }
  EXPECT_TRUE(some_text);

  // Forward past the newest page closes the view and restores the page.
  g.wheel(-120);
  EXPECT_EQ(e.state.overlay_mode, kOverlayBacklogReplay);
  g.click(320, 100, kButtonLeft);
  EXPECT_EQ(e.state.overlay_mode, kOverlayNone);
  EXPECT_EQ(e.text.page.text_image.pixels, page_pixels);
  EXPECT_EQ(e.text.window.name_text.pixels, name_pixels);
  EXPECT_EQ(e.graphics.face.scriptName, face);
  EXPECT_EQ(e.graphics.face.pictureCount, face_pictures);
  EXPECT_EQ(e.text.page.indent, indent);
  EXPECT_EQ(e.text.text_layout.line_columns, columns);
  EXPECT_EQ(backgroundName(e), background);
  EXPECT_EQ(e.interp.sprite_count, 2);
  EXPECT_EQ(e.interp.sprite_names, sprites);
  EXPECT_EQ(e.interp.shown_name, shown);
  EXPECT_EQ(e.interp.name_state, 1);
  // The story goes on: the next click ends the page and records it.
  g.click(320, 100, kButtonLeft);
  ASSERT_EQ(e.text.backlog.backlog_text.size(), 5u);
  EXPECT_EQ(e.text.backlog.backlog_text.back(), sjis("いまのページ。"));
}

TEST(BacklogEngine, EmptyBacklogOpensAnEmptyListAndAReplayThatClosesOnTheFirstStep) {
  Game g("backlog-empty");
  Engine& e = g.e();
  e.text.backlog = BacklogStore{};
  const std::vector<std::uint8_t> page_pixels = e.text.page.text_image.pixels;
  openBacklogList(e);
  EXPECT_TRUE(e.backlog_view.rows.empty());
  g.wheel(120);
  g.wheel(-120);
  g.run.runFrames(1);  // draws without rows
  closeBacklogList(e);
  openBacklogReplay(e);
  EXPECT_EQ(e.state.overlay_mode, kOverlayBacklogReplay);
  g.wheel(120);
  EXPECT_EQ(e.backlog_view.back, 1);
  g.wheel(-120);
  EXPECT_EQ(e.state.overlay_mode, kOverlayNone);
  EXPECT_EQ(e.text.page.text_image.pixels, page_pixels);
}

}  // namespace
}  // namespace velm
