// Scripts' pictures on the screen: the player runs headless on a fixture
// game and the tests read pixels of the back buffer (640 × 480).
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "archive/picture_codec.h"
#include "core/system_variables.h"
#include "engine/compose_frame.h"
#include "graphics/blend.h"
#include "graphics/graphics.h"
#include "graphics/layers.h"
#include "graphics/picture_sheets.h"
#include "graphics/transitions.h"
#include "script_run/script_test_util.h"

namespace velm {
namespace {

constexpr std::uint32_t kRed = 0xFFFF0000u;
constexpr std::uint32_t kBlue = 0xFF0000FFu;
constexpr std::uint32_t kGreen = 0xFF00FF00u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kYellow = 0xFFFFFF00u;
constexpr std::uint32_t kCyan = 0xFF00FFFFu;
constexpr std::uint32_t kMagenta = 0xFFFF00FFu;

// A picture entry of w × h pixels; `left` for columns below `split`, `right`
// from there on.
Bytes picture(int w, int h, std::uint32_t left, std::uint32_t right = 0, int split = -1) {
  Picture p;
  p.width = w;
  p.height = h;
  p.pixels.resize(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::uint32_t v = split >= 0 && x >= split ? right : left;
      std::memcpy(p.pixels.data() + (static_cast<std::size_t>(y) * w + x) * 4, &v, 4);
    }
  }
  std::string error;
  // Delta and run-length coded: flat pictures become a few bytes.
  PictureEncodeOptions options;
  options.flags = kPictureDeltaFlag | kPictureRunLengthFlag;
  return *encodePicture(p, error, options);
}

std::uint32_t pixel(Engine& e, int x, int y) {
  const FrameBuffer& f = e.platform.backBuffer();
  std::uint32_t v = 0;
  std::memcpy(&v, f.pixels.data() + (static_cast<std::size_t>(y) * f.width + x) * 4, 4);
  return v;
}

// The blend of the drawing layer: `top` drawn opaque at opacity a over `under`.
std::uint32_t mix(std::uint32_t top, std::uint32_t under, int a) {
  std::uint32_t out = 0xFF000000u;
  for (int shift : {0, 8, 16}) {
    const int t = static_cast<int>((top >> shift) & 255);
    const int u = static_cast<int>((under >> shift) & 255);
    out |= static_cast<std::uint32_t>(div255(t * a + u * (255 - a))) << shift;
  }
  return out;
}

struct Scene : ScriptRun {
  explicit Scene(const std::string& name) : ScriptRun(name) {
    game.pictures["RED"] = picture(640, 480, kRed);
    game.pictures["BLUE"] = picture(640, 480, kBlue);
    game.pictures["WHITE"] = picture(640, 480, kWhite);
    game.pictures["HALF"] = picture(640, 480, kRed, kBlue, 320);
    game.pictures["PART"] = picture(20, 10, kGreen);
    game.pictures["PART2"] = picture(20, 10, kGreen);
    game.pictures["HERO_B"] = picture(40, 100, kYellow);
    game.pictures["HERO_P"] = picture(10, 10, kMagenta);
    game.pictures["WIDE0"] = picture(400, 60, kRed);
    game.pictures["WIDE1"] = picture(400, 60, kGreen);
    game.pictures["WIDE2"] = picture(400, 60, kBlue);
    game.pictures["WIDE3"] = picture(400, 60, kWhite);
    game.pictures["FACE_B"] = picture(30, 30, kCyan);
    game.pictures["DOT"] = picture(8, 8, kCyan);
    game.pictures["EYE"] = picture(6, 6, kMagenta);
    game.scripts["_sprset"] =
        "#RULE_SPR\n#HERO\nHERO_B,-20\nHERO_P,10,5\n#HERO0\nHERO_B\n"
        "#W0\nWIDE0\n#W1\nWIDE1\n#W2\nWIDE2\n#W3\nWIDE3\n#FACE\nFACE_B\n";
    game.scripts["_bgset"] = "#RULE_BG\n#HALL\nWHITE\nPART,100,50\n\nPART2,-5,470\n#EMPTY\n";
  }
  bool go(const std::string& source, int frames = 3) {
    if (!start(source)) return false;
    run.runFrames(frames);
    return true;
  }
  Graphics& g() { return e().graphics; }
};

TEST(Scene, BackgroundsColoursAndComposites) {
  struct Case {
    const char* script;
    int x, y;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {"@BG red,0\n", 5, 5, kRed},
      {"@BG red,0\n", 639, 479, kRed},
      {"@BG SF80,0\n", 320, 240, 0xFFF08000u},  // orange: 240, 128, 0
      {"@BG S0G0,0\n", 0, 0, 0xFF00FF00u},      // G is no hexadecimal digit: 255
      {"@BG #hall,0\n", 5, 5, kWhite},
      {"@BG #hall,0\n", 100, 50, kGreen},  // the part at its x, y
      {"@BG #hall,0\n", 119, 59, kGreen},
      {"@BG #hall,0\n", 120, 59, kWhite},
      {"@BG #hall,0\n", 0, 475, kGreen},  // the third line (after an empty one), cut at 0
      {"@BG missing,0\n", 5, 5, kBlack},  // a missing picture is not fatal: black
      {"@BG #nope,0\n", 5, 5, kBlack},
      {"@BG red,0\n@BG #nope,0\n", 5, 5, kRed},  // a missing composite keeps the base
      {"@BG #empty,0\n", 5, 5, kBlack},          // an entry on the last line is empty
      {"@BG red,0\n@BG ,0\n", 5, 5, kRed},       // an empty name changes nothing
  };
  for (const Case& c : cases) {
    Scene t("bg");
    ASSERT_TRUE(t.go(std::string(c.script) + "@STOP\n"));
    EXPECT_EQ(pixel(t.e(), c.x, c.y), c.expected) << c.script << " at " << c.x << "," << c.y;
  }
  Scene t("bg_missing");
  ASSERT_TRUE(t.go("@BG #nope,0\n@STOP\n"));
  EXPECT_TRUE(t.reported("_START.S:1: picture group '#NOPE' not found"));
}

TEST(Scene, SpritePlacementAndVerticalOffset) {
  Scene t("spr");
  ASSERT_TRUE(t.go("@BG white,0\n@SPR hero,hero0,0\n@STOP\n"));
  // Two sprites centred on S71 = 320 - 200 and S72 = 320 + 200; the 40 × 100
  // base stands on the bottom edge, #HERO 20 pixels higher by its offset.
  const int x0 = 120 - 20;
  const int x1 = 520 - 20;
  EXPECT_EQ(pixel(t.e(), x0 + 30, 360), kYellow);
  EXPECT_EQ(pixel(t.e(), x0 + 30, 359), kWhite);
  EXPECT_EQ(pixel(t.e(), x0 + 30, 459), kYellow);
  EXPECT_EQ(pixel(t.e(), x0 + 30, 460), kWhite);
  EXPECT_EQ(pixel(t.e(), x0 + 10, 365), kMagenta);  // the part at +10, +5
  EXPECT_EQ(pixel(t.e(), x1 + 30, 380), kYellow);
  EXPECT_EQ(pixel(t.e(), x1 + 30, 379), kWhite);
  EXPECT_EQ(pixel(t.e(), x1 + 30, 479), kYellow);
  EXPECT_EQ(t.g().sprites[0].y + 20, t.g().sprites[1].y);
  // Hostile centre positions: far outside, nothing drawn, nothing overflows.
  t.e().vars.s[71] = INT_MIN;
  t.e().vars.s[72] = INT_MAX;
  setSprites(t.e(), -1);
  t.run.runFrames(1);
  EXPECT_EQ(pixel(t.e(), x0 + 30, 400), kWhite);
  EXPECT_EQ(pixel(t.e(), x1 + 30, 400), kWhite);
}

TEST(Scene, SpriteAlignments) {
  struct Case {
    int align;
    int anchor_percent;
    int baseline_percent;
    int y;
  };
  const Case cases[] = {
      {0, 0, 0, 480 - 20 - 100},
      {1, 0, 0, -20},
      {2, 50, 50, 240 - 20 - 100 * 50 / 100},
  };
  for (const Case& c : cases) {
    Scene t("align");
    t.game.config.sprite.spriteAlign = static_cast<std::uint8_t>(c.align);
    t.game.config.sprite.spriteAnchorPercent = static_cast<std::uint8_t>(c.anchor_percent);
    t.game.config.sprite.baseline_percent = static_cast<std::uint8_t>(c.baseline_percent);
    ASSERT_TRUE(t.go("@SPR hero,0\n@STOP\n"));
    EXPECT_EQ(t.g().sprites[0].y, c.y) << "align " << c.align;
    EXPECT_EQ(t.g().sprites[0].x, 320 - 20);
  }
}

TEST(Scene, SpriteOrderBySystemVariable) {
  // Four 400-pixel sprites centred at 320 - 450, -150, +150, +450: sprites
  // 1 and 2 overlap at x = 300.
  struct Case {
    int s50;
    std::uint32_t front;
  };
  const Case cases[] = {{4, kBlue}, {0, kBlue}, {1, kGreen}, {3, kGreen}};
  for (const Case& c : cases) {
    Scene t("order");
    ASSERT_TRUE(t.go("@SPR w0,w1,w2,w3,0\n@STOP\n", 1));
    t.e().vars.s[50] = c.s50;
    t.run.runFrames(1);
    EXPECT_EQ(pixel(t.e(), 300, 470), c.front) << "S50 " << c.s50;
    // The snapshot stacks the sprites in slot order whatever S50 says.
    const int shot = snapshotScene(t.e());
    const Image* image = findImage(t.g().canvas.images, shot);
    ASSERT_NE(image, nullptr);
    // The picture composite keeps the destination's alpha (0 here) and
    // takes 255 to 254.
    EXPECT_EQ(pixelAt(*image, 300, 470), 0x000000FEu) << "S50 " << c.s50;
    EXPECT_EQ(pixelAt(*image, 5, 5), 0u);  // no background: transparent black
    releaseImage(t.g().canvas.images, shot);
  }
  // S50 of 5 or more takes the order from S55 …; values that name no sprite
  // are skipped.
  Scene t("order_explicit");
  ASSERT_TRUE(t.go("@SPR w0,w1,w2,w3,0\n@STOP\n", 1));
  auto& s = t.e().vars.s;
  s[50] = 5;
  s[55] = 2;
  s[56] = 1;
  s[57] = INT_MIN;
  s[58] = 99;
  t.run.runFrames(1);
  EXPECT_EQ(pixel(t.e(), 300, 470), kGreen);  // 1 after 2: in front
  EXPECT_EQ(pixel(t.e(), 600, 470), kBlue);   // sprite 3 is not in the order
}

TEST(Scene, ClearingSpritesKeepsTheBackground) {
  Scene t("clrb");
  ASSERT_TRUE(t.go("@BG red,0\n@SPR hero,0\n@CLRB 0\n@STOP\n"));
  EXPECT_EQ(pixel(t.e(), 310, 400), kRed);
  EXPECT_EQ(t.e().interp.sprite_count, 0);
}

TEST(Scene, OverlayColourAndMissingOverlay) {
  Scene t("ovr");
  ASSERT_TRUE(t.go("@BG white,0\n@OVR S0008,0\n@OVR nothing,0\n@STOP\n"));
  // Black at alpha 128 over white; the missing picture left it in place.
  EXPECT_EQ(pixel(t.e(), 10, 10), mix(kBlack, kWhite, 128));
  EXPECT_EQ(t.g().overlay.scriptName, "S0008");
}

TEST(Scene, ObjectsOnTwoPlanesAndByMode) {
  Scene t("obj");
  ASSERT_TRUE(
      t.go("@BG white,0\n@SPR hero0,0\n@OBJECT ON\n@OBJ_LOAD 0,dot\n"
           "@OBJ_LOAD 1,dot\n@OBJ_SET 0,305,400\n@OBJ_SET 1,20,20\n@SLEEP 30000\n"));
  Engine& e = t.e();
  EXPECT_EQ(e.interp.object_picture_names.size(), 1u);  // one picture for both
  // Plane 1 lies under the sprite; the other object shows on the background.
  EXPECT_EQ(pixel(e, 306, 401), kYellow);
  EXPECT_EQ(pixel(e, 21, 21), kCyan);
  // PRI: above everything; OFF: hidden.
  e.vars.s[200] = 2 * 256 + (e.vars.s[200] & 0xFF);
  e.vars.s[206] = 0 * 256 + (e.vars.s[206] & 0xFF);
  t.run.runFrames(1);
  EXPECT_EQ(pixel(e, 306, 401), kCyan);
  EXPECT_EQ(pixel(e, 21, 21), kWhite);
  // Object opacity.
  e.vars.s[203] = 128;
  t.run.runFrames(1);
  EXPECT_EQ(pixel(e, 306, 401), mix(kCyan, kYellow, 128));
  // Mode 1: not while the click map is shown.
  e.state.scene_state = 3;
  composeFrame(e);
  EXPECT_EQ(pixel(e, 306, 401), kBlack);
  e.state.scene_state = 1;
  composeFrame(e);
  EXPECT_EQ(pixel(e, 306, 401), mix(kCyan, kYellow, 128));
  // Hostile records: any values, no crash and nothing outside the picture.
  const std::int32_t hostile[] = {INT_MIN, INT_MAX, -1, 0x7FFF'FF00, 256 + 255, 512 + 31};
  for (int n = 0; n < kObjectCount; ++n) {
    for (int f = 0; f < 6; ++f)
      e.vars.s[static_cast<std::size_t>(200 + 6 * n + f)] = hostile[(n + f) % 6];
  }
  e.vars.s[199] = -5;
  composeFrame(e);
  e.vars.s[206] = 256;
  e.vars.s[207] = INT_MAX;
  e.vars.s[208] = INT_MAX;
  composeFrame(e);
  // OBJECT CLR forgets every picture.
  releaseObjectDrawables(e);
  for (int d : t.g().object_drawables) EXPECT_EQ(d, -1);
}

TEST(Scene, FaceStandsOnTheWindowAndIndentsTheText) {
  Scene t("face");
  t.game.config.window_a.windowY = 300;
  t.game.config.window_a.windowHeight = 150;
  t.game.config.window_a.charWidth = 20;
  t.game.config.window_a.textAreaWidth = 400;
  ASSERT_TRUE(t.start("@FACE face,0\n@STOP\n"));
  Engine& e = t.e();
  e.vars.s[14] = 1;  // the window open: the face shows at the text's alpha
  t.run.runFrames(2);
  EXPECT_EQ(t.g().face.x, 0);
  EXPECT_EQ(t.g().face.y, 450 - 30);
  EXPECT_EQ(t.g().face.scriptName, "#FACE");
  EXPECT_EQ(e.text.page.indent, 30);
  EXPECT_EQ(pixel(e, 5, 425), kCyan);
  // An empty FACE removes the face and leaves the indent.
  setFace(e, "", 0);
  t.run.runFrames(1);
  EXPECT_EQ(pixel(e, 5, 425), kBlack);
  EXPECT_EQ(e.text.page.indent, 30);
}

TEST(Scene, SharedPartsStayAtTheirOwnOffsets) {
  // Two sprites and a face use the part EYE at three offsets; the face comes
  // last. Each draws the part where its own rule line puts it.
  const std::string rules =
      "#SA\nHERO_B\nEYE,5,10\n#SB\nHERO_B\nEYE,25,60\n#FE\nFACE_B\nEYE,12,3\n";
  Scene t("shared_parts");
  t.game.scripts["_sprset"] += rules;
  t.game.config.window_a.windowY = 300;
  t.game.config.window_a.windowHeight = 150;
  ASSERT_TRUE(t.start("@BG white,0\n@SPR sa,sb,0\n@FACE fe,0\n@STOP\n"));
  Engine& e = t.e();
  e.vars.s[kWindowOpen] = 1;  // the face shows with the window
  t.run.runFrames(3);
  // Sprite bases at x 100 and 500, y 380; the face at 0, 420.
  EXPECT_EQ(pixel(e, 100 + 5, 380 + 10), kMagenta);
  EXPECT_EQ(pixel(e, 100 + 12, 380 + 3), kYellow);  // not at the face's offset
  EXPECT_EQ(pixel(e, 500 + 25, 380 + 60), kMagenta);
  EXPECT_EQ(pixel(e, 500 + 12, 380 + 3), kYellow);
  EXPECT_EQ(pixel(e, 0 + 12, 420 + 3), kMagenta);
  EXPECT_EQ(pixel(e, 0 + 5, 420 + 10), kCyan);
  // A part used at the same offset shares its slot.
  Scene same("same_offset");
  same.game.scripts["_sprset"] += rules;
  ASSERT_TRUE(same.go("@SPR sa,sa,0\n@STOP\n"));
  EXPECT_EQ(same.g().sprites[0].pictures[1], same.g().sprites[1].pictures[1]);
  EXPECT_EQ(pixel(same.e(), 500 + 5, 380 + 10), kMagenta);
}

TEST(Scene, FaceTakesASpritesBaseSlot) {
  // Five sprites fill the five base slots; the face takes the slot with the
  // lowest age, the first sprite's, which then shows the face's picture.
  Scene t("face_slots");
  ASSERT_TRUE(t.go("@SPR w0,w1,w2,w3,hero0,0\n@STOP\n"));
  const int slot0 = t.g().sprites[0].pictures[0];
  setFace(t.e(), "face", 0);
  EXPECT_EQ(t.g().face.pictures[0], slot0);
  // The first sprite now draws the face's picture.
  EXPECT_EQ(t.g().sprite_bases.slots[static_cast<std::size_t>(slot0)].name, "FACE_B");
}

TEST(Scene, LostSpritePartIsRetried) {
  Scene t("retry");
  ASSERT_TRUE(t.go("@BG white,0\n@SPR hero,0\n@STOP\n"));
  const int part = t.g().sprites[0].pictures[1];
  ASSERT_GE(part, 0);
  CacheSlot& slot = t.g().sprite_parts.slots[static_cast<std::size_t>(part)];
  releaseDrawable(t.g().canvas, slot.drawable);  // lost, the handle kept
  t.run.runFrames(1);
  EXPECT_TRUE(t.reported("描画リトライ:HERO_P"));
  EXPECT_EQ(slot.age, kSpritePartAge);
  EXPECT_EQ(pixel(t.e(), 300 + 10, 360 + 5), kMagenta);
}

TEST(Scene, RestoreRebuildsTheScene) {
  Scene t("restore");
  ASSERT_TRUE(t.go("@BG #hall,0\n@SPR hero,0\n@OVR S0008,0\n@STOP\n"));
  const std::uint32_t before[3] = {pixel(t.e(), 5, 5), pixel(t.e(), 105, 55),
                                   pixel(t.e(), 310, 400)};
  restoreGraphics(t.e(), true);
  t.run.runFrames(1);
  EXPECT_EQ(pixel(t.e(), 5, 5), before[0]);
  EXPECT_EQ(pixel(t.e(), 105, 55), before[1]);
  EXPECT_EQ(pixel(t.e(), 310, 400), before[2]);
}

TEST(Transitions, OneCaptureForAFrameOfChanges) {
  // BG with 0 captures the red screen; the SPR with 1 in the same frame
  // fades from that one capture to both changes together.
  Scene t("capture");
  ASSERT_TRUE(t.go("@BG red,1\n@BG blue,0\n@SPR hero0,1\n@STOP\n", 1));
  Engine& e = t.e();
  int frames = 1;
  while (e.state.effect_wait != 0) {  // the first fade, from black to red
    t.run.runFrames(1);
    ASSERT_LT(++frames, 40);
  }
  EXPECT_EQ(frames, 8);
  EXPECT_EQ(pixel(e, 5, 5), kRed);
  t.run.runFrames(1);
  ASSERT_EQ(e.graphics.transition.kind, 1);
  ASSERT_EQ(e.graphics.transition.counter, 223);
  EXPECT_EQ(e.state.effect_wait, 3);  // a sprite change: a click does not end it
  EXPECT_EQ(pixel(e, 5, 5), mix(kRed, kBlue, 223));
  EXPECT_EQ(pixel(e, 310, 470), mix(kRed, kYellow, 223));
  int fade = 1;
  while (e.state.effect_wait != 0) {
    t.run.runFrames(1);
    ASSERT_LT(++fade, 40);
  }
  EXPECT_EQ(fade, 8);
  EXPECT_EQ(pixel(e, 5, 5), kBlue);
  EXPECT_EQ(e.graphics.transition.capture, -1);
}

TEST(Transitions, ClicksBySystemVariable3) {
  for (int s3 : {0, 1}) {
    Scene t("click");
    ASSERT_TRUE(t.start("@BG red,0\n@BG blue,3\n@STOP\n"));
    t.e().vars.s[3] = s3;
    t.run.runFrames(3);
    Engine& e = t.e();
    ASSERT_EQ(e.graphics.transition.kind, 3);
    EXPECT_EQ(e.state.effect_wait, 2 - s3);
    EXPECT_EQ(e.vars.s[19], 0);
    if (s3 == 0) {
      e.vars.s[11] = 2;
      endTransitionByClick(e);
      EXPECT_EQ(e.graphics.transition.kind, 0);
      EXPECT_EQ(e.graphics.transition.capture, -1);
      EXPECT_EQ(e.state.effect_wait, 0);
      EXPECT_EQ(e.vars.s[19], 1);
      EXPECT_EQ(e.vars.s[11], 0);
      t.run.runFrames(1);
      EXPECT_EQ(pixel(e, 5, 5), kBlue);
    }
  }
}

TEST(Transitions, TimedFadeLasts59Frames) {
  Scene t("fade137");
  ASSERT_TRUE(t.start("@BG red,0\n@BG blue,1000\n@STOP\n"));
  Engine& e = t.e();
  int frames = 0;  // the frame that starts it draws the first step
  do {
    t.run.runFrames(1);
    ++frames;
    if (frames == 1) {
      EXPECT_EQ(e.graphics.transition.kind, 127);
    }
  } while (e.state.effect_wait != 0 && frames < 200);
  EXPECT_EQ(frames, 59);
}

TEST(Transitions, SkipModeSkipsWithoutCapture) {
  Scene t("skip");
  ASSERT_TRUE(t.start("@BG red,0\n@BG blue,1\n@STOP\n"));
  t.e().state.skip_mode = 1;
  t.run.runFrames(2);
  EXPECT_EQ(t.g().transition.kind, 0);
  EXPECT_EQ(t.g().transition.capture, -1);
  EXPECT_EQ(pixel(t.e(), 5, 5), kBlue);
}

TEST(Transitions, EveryKindEndsAndStaysInside) {
  // Each kind, with each speed variant, ends and leaves the new picture.
  for (int kind : {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 100, 127, 200}) {
    Scene t("kinds");
    ASSERT_TRUE(t.go("@BG red,0\n@STOP\n", 2));
    Engine& e = t.e();
    setBackground(e, "half", kind);
    int frames = 0;
    while (e.state.effect_wait != 0 && frames < 3000) {
      t.run.runFrames(1);
      ++frames;
    }
    EXPECT_EQ(e.state.effect_wait, 0) << "kind " << kind;
    t.run.runFrames(1);
    EXPECT_EQ(pixel(e, 5, 5), kRed) << "kind " << kind;
    EXPECT_EQ(pixel(e, 635, 5), kBlue) << "kind " << kind;
  }
}

TEST(Transitions, BandsAndIrisShowBothPictures) {
  struct Case {
    int kind;
    int frames;  // frames after the start
    int x, y;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {11, 10, 5, 5, kRed},      // column 0 still whole at s = 10 … (w = min(32, 22))
      {11, 10, 30, 5, kBlue},    // … but its right part is gone
      {17, 2, 5, 5, kRed},       // iris opening: the corner still old
      {17, 2, 320, 240, kBlue},  // the centre already new
      {18, 2, 320, 240, kRed},   // iris closing: the centre old
      {18, 2, 2, 2, kBlue},     {16, 1, 0, 5, kRed},  // even columns left, odd ones new
      {16, 1, 1, 5, kBlue},
  };
  for (const Case& c : cases) {
    Scene t("bands");
    ASSERT_TRUE(t.go("@BG red,0\n@STOP\n", 2));
    setBackground(t.e(), "blue", c.kind);
    t.run.runFrames(c.frames);
    EXPECT_EQ(pixel(t.e(), c.x, c.y), c.expected)
        << "kind " << c.kind << " at " << c.x << "," << c.y;
  }
}

TEST(Transitions, ShakeMovesTheScene) {
  Scene t("shake");
  ASSERT_TRUE(t.start("@BG half,0\n@SHAKE 0,10,80\n@STOP\n"));
  Engine& e = t.e();
  t.run.runFrames(1);
  // The first shaken frame moved the picture 10 to the right.
  EXPECT_EQ(pixel(e, 329, 5), kRed);
  EXPECT_EQ(pixel(e, 330, 5), kBlue);
  EXPECT_EQ(pixel(e, 5, 5), kBlack);
  t.run.runFrames(3);  // the fourth frame: -8
  EXPECT_EQ(pixel(e, 311, 5), kRed);
  EXPECT_EQ(pixel(e, 312, 5), kBlue);
  int frames = 4;
  while (e.state.effect_wait != 0) {
    t.run.runFrames(1);
    ASSERT_LT(++frames, 100);
  }
  EXPECT_EQ(frames, 24);
  t.run.runFrames(1);
  EXPECT_EQ(pixel(e, 319, 5), kRed);
  EXPECT_EQ(pixel(e, 320, 5), kBlue);
}

TEST(Transitions, MaskKindsUseTheScriptsMask) {
  Scene t("mask");
  ASSERT_TRUE(t.go("@BG red,0\n@MAKE_MASK 1\n@STOP\n", 2));
  Engine& e = t.e();
  ASSERT_NE(e.graphics.transition.mask_image, -1);
  setBackground(e, "blue", 8);  // hard edge through the column mask
  t.run.runFrames(4);           // C = 255 - 4 × 16 = 191: B = 64
  // Dark mask columns (left) are gone first; bright ones still show red.
  EXPECT_EQ(pixel(e, 2, 5), kBlue);
  EXPECT_EQ(pixel(e, 300, 5), kRed);
}

}  // namespace
}  // namespace velm

namespace velm {
namespace {

// The pixel (x, y) of a 24-bit bottom-up BMP file as 0xFFRRGGBB.
std::uint32_t bmpPixel(const Bytes& bmp, int x, int y) {
  const int w = static_cast<int>(bmp[18] | bmp[19] << 8);
  const int h = static_cast<int>(bmp[22] | bmp[23] << 8);
  const std::size_t row = (static_cast<std::size_t>(w) * 3 + 3) & ~std::size_t{3};
  const std::uint8_t* p = bmp.data() + 54 + row * static_cast<std::size_t>(h - 1 - y) + 3 * x;
  return 0xFF000000u | static_cast<std::uint32_t>(p[2]) << 16 |
         static_cast<std::uint32_t>(p[1]) << 8 | p[0];
}

TEST(PictureSheets, SpriteAndBackgroundGroups) {
  Scene t("sheets");
  ASSERT_TRUE(t.go("@STOP\n", 1));
  const std::string out = t.dir + "/BMP";
  std::vector<std::string> written;
  std::string error;
  ASSERT_FALSE(writePictureSheets(t.e(), SheetKind::kSprites, out, written, error)) << error;
  ASSERT_FALSE(writePictureSheets(t.e(), SheetKind::kBackgrounds, out, written, error)) << error;
  const std::vector<std::string> expected = {"#HERO", "#HERO0", "#W0",   "#W1",   "#W2",
                                             "#W3",   "#FACE",  "#HALL", "#EMPTY"};
  ASSERT_EQ(written.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(written[i], out + "/" + expected[i] + ".BMP");
  }
  // The sheets are built with the picture composite: 255 becomes 254.
  auto dim = [](std::uint32_t c) { return c & 0xFFFEFEFEu; };
  // #HERO: the base centred and standing on the bottom edge, moved by its
  // line's -20, the part at +10, +5 from the same offset; white around.
  const Bytes hero = *readFile(out + "/#HERO.BMP");
  ASSERT_EQ(hero.size(), 54u + 640u * 3 * 480);
  EXPECT_EQ(bmpPixel(hero, 300 - 20, 380), dim(kYellow));
  EXPECT_EQ(bmpPixel(hero, 300 - 21, 380), kWhite);
  EXPECT_EQ(bmpPixel(hero, 300 + 10, 385), dim(kMagenta));
  EXPECT_EQ(bmpPixel(hero, 300, 379), kWhite);
  const Bytes hall = *readFile(out + "/#HALL.BMP");
  EXPECT_EQ(bmpPixel(hall, 5, 5), dim(kWhite));
  EXPECT_EQ(bmpPixel(hall, 100, 50), dim(kGreen));
  EXPECT_EQ(bmpPixel(*readFile(out + "/#EMPTY.BMP"), 5, 5), kBlack);
}

TEST(PictureSheets, FileNamesStayInTheFolder) {
  EXPECT_EQ(sheetFileName("#A/B"), "#A_B.BMP");
  EXPECT_EQ(sheetFileName("#..\\X "), "#.._X.BMP");
  EXPECT_EQ(sheetFileName("#\x8a\x47"), "#絵.BMP");
  Image bad;
  EXPECT_TRUE(encodeBmp(bad).empty());
}

}  // namespace
}  // namespace velm

namespace velm {
namespace {

// A whole story frame: composite background, three sprites (one with a
// part), an overlay colour and an object, then an iris into another
// background. The game folder stays for a look with the headless player.
TEST(Scene, StoryFrameWithIris) {
  Scene t("story_frame");
  ASSERT_TRUE(
      t.start("@BG half,0\n@SPR hero,w1,hero0,0\n@OVR S00F4,0\n@OBJECT ON\n@OBJ_LOAD 0,dot\n"
              "@OBJ_SET 0,50,50\n@SLEEP 100\n@BGKEEP #hall,17\n@SLEEP 30000\n"));
  Engine& e = t.e();
  t.run.runFrames(3);
  EXPECT_EQ(pixel(e, 51, 51), mix(0xFF0000F0u, kCyan, 64));  // the object under the overlay
  int frames = 0;
  while (e.graphics.transition.kind != 17 && frames < 100) {
    t.run.runFrames(1);
    ++frames;
  }
  t.run.runFrames(4);                                           // radius 100
  EXPECT_EQ(pixel(e, 320, 200), mix(0xFF0000F0u, kWhite, 64));  // inside: the new one
  EXPECT_EQ(pixel(e, 5, 200), mix(0xFF0000F0u, kRed, 64));      // outside: the capture
  std::fprintf(stderr, "game folder: %s\n", t.dir.c_str());
}

}  // namespace
}  // namespace velm
