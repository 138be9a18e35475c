// The frame caches may save work but never change a pixel: each scene is
// played twice on the same fixture game, with the caches on and off, and
// every presented frame must hash the same. The cached run must also keep
// every changed pixel inside the rows it declares changed (the window
// uploads and presents only those), and must have reused its cached layers
// and drawn frames of typing as the text's changed rows alone somewhere, so
// that the comparison is not between two full compositions.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <utility>

#include "archive/picture_codec.h"
#include "core/system_variables.h"
#include "engine/actions.h"
#include "engine/compose_frame.h"
#include "graphics/graphics.h"
#include "screens/backlog.h"
#include "screens/config_screen.h"
#include "screens/display_modes.h"
#include "screens/save_screen.h"
#include "screens/system_panel.h"
#include "script_run/script_test_util.h"
#include "text/message_window.h"

namespace velm {
namespace {

Bytes picture(int w, int h, std::uint32_t colour, int stripes = 0) {
  Picture p;
  p.width = w;
  p.height = h;
  p.pixels.resize(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Stripes of soft alpha make sprites and overlays blend.
      std::uint32_t v = colour;
      if (stripes != 0)
        v = (v & 0x00FFFFFFu) | static_cast<std::uint32_t>(64 + (x / stripes % 3) * 80) << 24;
      std::memcpy(p.pixels.data() + (static_cast<std::size_t>(y) * w + x) * 4, &v, 4);
    }
  }
  std::string error;
  PictureEncodeOptions options;
  options.flags = kPictureDeltaFlag | kPictureRunLengthFlag;
  return *encodePicture(p, error, options);
}

struct Played {
  std::vector<std::uint64_t> hashes;
  std::vector<int> violations;
  std::uint64_t reuses = 0;
  std::uint64_t text_only = 0;
};

// Poke: called before each frame with the frame's number (both runs alike).
using Poke = std::function<void(Engine&, int)>;

struct Case {
  const char* name;
  const char* script;
  int frames;
  const char* input;  // the headless input script ("" none)
  Poke poke;
};

Played play(const Case& c, bool cached) {
  ScriptRun t(std::string("cache_") + c.name + (cached ? "_on" : "_off"));
  t.game.pictures["RED"] = picture(640, 480, 0xFFFF0000u);
  t.game.pictures["BLUE"] = picture(640, 480, 0xFF0000FFu);
  t.game.pictures["PART"] = picture(40, 30, 0xFF00FF00u, 5);
  t.game.pictures["HERO_B"] = picture(120, 300, 0xFFFFFF00u, 7);
  t.game.pictures["HERO_P"] = picture(30, 20, 0xFFFF00FFu, 3);
  t.game.pictures["FACE_B"] = picture(60, 60, 0xFF00FFFFu);
  t.game.pictures["DOT"] = picture(24, 24, 0xFF80FF80u, 4);
  t.game.pictures["SHADE"] = picture(640, 480, 0xFF202080u, 11);
  // A message window with a text area, a translucent window picture and a
  // click-wait icon, so that typing and waiting draw over the layers.
  WindowLayout& wl = t.game.config.window_a;
  wl = WindowLayout{16, 20, 30, 4, 600, 120, 20, 340, 560, 90, 20, 15};
  t.game.config.window_b = wl;
  t.game.config.click_wait = ClickWaitIcon{4, 3, 560, 96};
  t.game.pictures["SYS_TW"] = picture(600, 120, 0xFF304050u, 6);
  t.game.pictures["SYS_CLICKW"] = picture(64, 16, 0xFFFFFFFFu, 2);
  t.game.scripts["_sprset"] = "#RULE_SPR\n#HERO\nHERO_B,-20\nHERO_P,10,5\n#FACE\nFACE_B\n";
  t.game.scripts["_bgset"] = "#RULE_BG\n#HALL\nBLUE\nPART,100,50\n";
  // A picture command without a transition runs the next record at once
  // and ignores its yield: an assignment between keeps each sleep a wait.
  std::string script = c.script;
  for (std::size_t at = 0; (at = script.find("\n@SLEEP", at)) != std::string::npos; at += 8) {
    script.insert(at + 1, "!V9=0\n");
  }
  Played out;
  if (!t.start(script, c.input)) return out;
  Engine& e = t.e();
  e.graphics.frame_cache.enabled = cached;
  t.run.platform.recordFrames(true);
  for (int f = 0; f < c.frames; ++f) {
    if (c.poke) c.poke(e, f);
    if (t.run.runFrames(1) == 0) break;
  }
  out.hashes = t.run.platform.frameHashes();
  out.violations = t.run.platform.bandViolations();
  out.reuses = e.graphics.frame_cache.layer_reuses;
  out.text_only = e.graphics.frame_cache.text_only_frames;
  return out;
}

// Pokes at one frame.
Poke at(int frame, std::function<void(Engine&)> act) {
  return [frame, act](Engine& e, int f) {
    if (f == frame) act(e);
  };
}

// Every frame, puts each object of plane 2 at a place the function gives
// for the frame (picture coordinates).
Poke moveObjects(std::function<std::pair<int, int>(const Engine&, int)> place) {
  return [place](Engine& e, int f) {
    for (int n = 0; n < kObjectPictures; ++n) {
      const auto f0 = static_cast<std::size_t>(objectVariable(n, 0));
      if (e.vars.s[f0] / 256 != 2) continue;
      const auto [x, y] = place(e, f);
      e.vars.s[f0 + 1] = x + 30 * n;
      e.vars.s[f0 + 2] = y;
    }
  };
}

// Both pokes, one after the other.
Poke both(Poke a, Poke b) {
  return [a, b](Engine& e, int f) {
    a(e, f);
    b(e, f);
  };
}

// A mark written into the page's text image each frame, its rows marked
// changed as the typing does: a change of the text whatever the font draws.
void stampText(Engine& e, int f) {
  FrameBuffer& text = e.text.page.text_image;
  if (text.width < 12 || text.height < 12) return;
  const int x0 = f * 12 % (text.width - 10);
  const int y0 = f / 20 * 14 % (text.height - 10);
  for (int y = y0; y < y0 + 10; ++y) {
    for (int x = x0; x < x0 + 10; ++x) {
      const std::uint32_t v = 0x80000000u | static_cast<std::uint32_t>(f * 0x10204 + x * 3);
      std::memcpy(text.pixels.data() + (static_cast<std::size_t>(y) * text.width + x) * 4, &v, 4);
    }
  }
  text.rowsChanged(y0, y0 + 10);
}

// On the first text row, where the typing goes.
std::pair<int, int> onTheText(const Engine& e, int) {
  const WindowLayout& l = e.text.window.layout;
  return {l.windowX + l.textX + 8, l.windowY + l.textY + 4};
}

TEST(FrameCache, EveryFrameMatchesTheFullComposition) {
  // Typing with a face and objects drawn over the text.
  const char* kTyping =
      "@WIN_OPEN\n@BG #hall,0\n@SPR hero,0\n!S199=1\n@OBJ_LOAD 1,dot,2\n@OBJ_LOAD 2,dot,2\n"
      "@OBJ_SET 1,0,0\n@OBJ_SET 2,0,0\n@FACE face,0\n"
      "ひとつめのページ、すこし長い文をゆっくりと打つ。ふたつめの行までつづく文。\n@STOP\n";
  const char* kClicks = "60 click left 320 200\n120 click left 320 200\n180 click left 320 200\n";
  const Case cases[] = {
      {"background", "@BG red,0\n@SLEEP 300\n@BG #hall,0\n@SLEEP 300\n@BG blue,0\n@STOP\n", 70, "",
       nullptr},
      {"transitions",
       "@BG red,0\n@SPR hero,0\n@BG blue,1\n@BG red,2\n@BG blue,3\n@BG red,5\n@BG blue,6\n"
       "@BG red,7\n@SLEEP 100\n@BG blue,8\n@BG red,9\n@BG blue,10\n@BG red,11\n@BG blue,12\n"
       "@BG red,13\n@SLEEP 100\n@BG blue,14\n@BG red,15\n@BG blue,16\n@BG red,17\n"
       "@BG blue,18\n@BG red,130\n@SPR hero,hero,4\n@SLEEP 100\n@STOP\n",
       760, "", nullptr},
      {"sprites",
       "@BG red,0\n@SPR hero,0\n@SLEEP 200\n@SPR hero,hero,0\n@SLEEP 200\n@CLRS\n@SLEEP 200\n"
       "@SPR hero,0\n@STOP\n",
       70, "", nullptr},
      {"sprite order", "@BG red,0\n@SPR hero,hero,hero,0\n@SLEEP 200\n!S2=1\n@SLEEP 200\n@STOP\n",
       50, "", nullptr},
      {"overlay", "@BG red,0\n@OVR shade,0\n@SLEEP 200\n@OVR S0008,0\n@SLEEP 200\n@OVR ,0\n@STOP\n",
       60, "", nullptr},
      {"face", "@WIN_OPEN\n@BG red,0\n@FACE face,0\n@SLEEP 200\n@FACE ,0\n@STOP\n", 40, "",
       nullptr},
      {"objects",
       "@BG red,0\n!S199=1\n@OBJ_LOAD 1,dot\n@OBJ_LOAD 2,dot,2\n@OBJ_SET 1,50,60\n@SLEEP 200\n"
       "@OBJ_SET 1,90,60\n@OBJ_SET 2,300,420\n@SLEEP 200\n@OBJ_SET 1,OFF\n@SLEEP 200\n"
       "@OBJECT CLR\n@STOP\n",
       70, "", nullptr},
      {"shake", "@BG #hall,0\n@SPR hero,0\n@SHAKE 0,8,6\n@SLEEP 100\n@SHAKE 2,5,4\n@STOP\n", 70, "",
       nullptr},
      {"tint", "@BG red,0\n@SPR hero,0\n@SLEEP 200\n!S15=$402010\n@SPR hero,hero,0\n@STOP\n", 40,
       "", nullptr},
      {"text pages",
       "@WIN_OPEN\n@BG #hall,0\n@SPR "
       "hero,0\nひとつめのページ。\nふたつめのページ、もう少し長い文。\n"
       ">あかり\nみっつめ。\n@STOP\n",
       240, kClicks, nullptr},
      {"choice and hover", "@BG red,0\n@SELECT\n{\n<one\n!V1=1\n<two\n!V1=2\n}\n@STOP\n", 90,
       "20 move 320 100\n40 move 320 200\n60 move 320 300\n70 move 10 10\n", nullptr},
      {"restore", "@BG #hall,0\n@SPR hero,0\n@OVR S0008,0\n@STOP\n", 30, "",
       at(12, [](Engine& e) { restoreGraphics(e, true); })},
      {"display mode", "@BG #hall,0\n@SPR hero,0\n@STOP\n", 40, "",
       [](Engine& e, int f) {
         if (f == 10) setScreenMode(e, kScreenFull1280);
         if (f == 25) setScreenMode(e, kScreenWindowed);
       }},
      {"panel and popup", "@BG #hall,0\n@SPR hero,0\n@STOP\n", 50, "",
       [](Engine& e, int f) {
         if (f == 10) showPanel(e, "", kDialogEndGame);
         if (f == 20) closePanel(e);
         if (f == 30) openPopup(e, kPopupContextMenu);
         if (f == 40) closePopup(e);
       }},
      {"hidden window", "@WIN_OPEN\n@BG #hall,0\nことば。\n@STOP\n", 80, "",
       [](Engine& e, int f) {
         if (f == 30) quickAction(e, 2);
         if (f == 50) quickAction(e, 2);
       }},
      {"typing under a face and objects", kTyping, 120, "",
       both(moveObjects(onTheText), stampText)},
      // Each frame a glyph is typed in the window and the objects jump
      // between far corners of the picture: two distant changes at once.
      {"typing and a distant change", kTyping, 120, "",
       both(moveObjects([](const Engine&, int f) {
              return f % 2 == 0 ? std::pair{4, 4} : std::pair{500, 8 + f % 7};
            }),
            stampText)},
      {"service screens", "@WIN_OPEN\n@BG #hall,0\n@SPR hero,0\nことば。\n@STOP\n", 90, "",
       [](Engine& e, int f) {
         if (f == 10) openBacklogList(e);
         if (f == 20) closeBacklogList(e);
         if (f == 30) openConfigScreen(e);
         if (f == 40) closeConfigScreen(e, 1);
         if (f == 50) openSaveScreen(e, 1);
         if (f == 60) closeSaveScreen(e);
       }},
  };
  std::uint64_t reuses = 0;
  std::uint64_t text_only = 0;
  for (const Case& c : cases) {
    const Played on = play(c, true);
    const Played off = play(c, false);
    ASSERT_FALSE(off.hashes.empty()) << c.name;
    ASSERT_EQ(on.hashes.size(), off.hashes.size()) << c.name;
    for (std::size_t f = 0; f < on.hashes.size(); ++f) {
      if (on.hashes[f] != off.hashes[f]) {
        ADD_FAILURE() << c.name << ": frame " << f << " differs with the frame caches on";
        break;
      }
    }
    EXPECT_TRUE(on.violations.empty())
        << c.name << ": frame " << on.violations.front() << " changed rows it did not declare";
    EXPECT_EQ(off.reuses, 0u) << c.name;
    EXPECT_EQ(off.text_only, 0u) << c.name;
    reuses += on.reuses;
    text_only += on.text_only;
  }
  EXPECT_GT(reuses, 0u);
  EXPECT_GT(text_only, 0u);
}

}  // namespace
}  // namespace velm
