// The SDL platform through its interface, on SDL's "dummy" video driver: a
// window with a software renderer and no display. Input is fed as SDL events,
// the way the windowing system would deliver them.
#include "platform/sdl/sdl_platform.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/menu_font.h"
#include "platform/sdl/message_box.h"

namespace velm {
namespace {

// CP932 labels of the window menu.
const std::string kQuit = "\x8F\x49\x97\xB9";                             // 終了
const std::string kEndGame = "\x83\x51\x81\x5B\x83\x80\x8F\x49\x97\xB9";  // ゲーム終了
const std::string kSave = "\x83\x5A\x81\x5B\x83\x75";                     // セーブ

constexpr int kStrip = 20;  // height of the menu strip

// Every case runs on both ways of drawing the window: through a renderer
// (SDL's own software renderer stands in for a GPU here) and into the
// window's own surface.
class SdlPlatformTest : public ::testing::TestWithParam<RendererChoice> {
 protected:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    std::string error;
    platform_ = createSdlPlatform(error, GetParam());
    ASSERT_NE(platform_, nullptr) << error;
  }

  Platform& p() { return *platform_; }

  void open(int w = 640, int h = 480) {
    ASSERT_FALSE(p().openWindow({w, h}));
    ASSERT_NE(window(), nullptr);
  }

  static SDL_Window* window() {
    for (Uint32 id = 1; id < 64; ++id) {
      if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
    }
    return nullptr;
  }

  static void windowSize(int& w, int& h) { SDL_GetWindowSize(window(), &w, &h); }

  static void push(SDL_Event e) { SDL_PushEvent(&e); }
  static void motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    push(e);
  }
  static void button(bool down, Uint8 b, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = b;
    e.button.x = x;
    e.button.y = y;
    push(e);
  }
  static void key(bool down, SDL_Scancode sc) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = sc;
    push(e);
  }
  static void windowEvent(SDL_WindowEventID id) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = id;
    push(e);
  }
  static void wheel(int y, bool flipped) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = y;
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    push(e);
  }
  static void drop(const char* utf8_path) {
    SDL_Event e{};
    e.type = SDL_DROPFILE;
    e.drop.file = SDL_strdup(utf8_path);
    push(e);
  }

  // The window's pixel at (x, y), 0xRRGGBB.
  std::uint32_t readPixel(int x, int y) {
    SDL_Renderer* r = SDL_GetRenderer(window());
    EXPECT_EQ(r == nullptr, GetParam() == RendererChoice::Software);
    if (r == nullptr) {
      SDL_Surface* s = SDL_GetWindowSurface(window());
      if (s == nullptr || x < 0 || y < 0 || x >= s->w || y >= s->h) {
        ADD_FAILURE() << "no pixel " << x << "," << y << " in the window's surface";
        return 0;
      }
      std::uint32_t px = 0;
      SDL_ConvertPixels(
          1, 1, s->format->format,
          static_cast<std::uint8_t*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel,
          s->pitch, SDL_PIXELFORMAT_ARGB8888, &px, 4);
      return px & 0xFFFFFFu;
    }
    std::uint32_t px = 0;
    SDL_Rect rect{x, y, 1, 1};
    EXPECT_EQ(SDL_RenderReadPixels(r, &rect, SDL_PIXELFORMAT_ARGB8888, &px, 4), 0)
        << SDL_GetError();
    return px & 0xFFFFFFu;
  }

  std::unique_ptr<Platform> platform_;
};

INSTANTIATE_TEST_SUITE_P(Renderers, SdlPlatformTest,
                         testing::Values(RendererChoice::Gpu, RendererChoice::Software),
                         [](const testing::TestParamInfo<RendererChoice>& info) {
                           return info.param == RendererChoice::Gpu ? "Renderer" : "Surface";
                         });

TEST_P(SdlPlatformTest, WindowIsThePictureAndTheStrip) {
  p().setWindowTitle("\x91\x8B (test)");  // 窓, given before the window exists
  open();
  int w = 0, h = 0;
  windowSize(w, h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480 + kStrip);
  EXPECT_STREQ(SDL_GetWindowTitle(window()), "\xE7\xAA\x93 (test)");
  p().setWindowTitle("\x83\x5E\x83\x43\x83\x67\x83\x8B");  // タイトル, once open
  EXPECT_STREQ(SDL_GetWindowTitle(window()), "\xE3\x82\xBF\xE3\x82\xA4\xE3\x83\x88\xE3\x83\xAB");
  EXPECT_EQ(p().backBuffer().width, 640);
  EXPECT_EQ(p().backBuffer().height, 480);
  EXPECT_EQ(p().backBuffer().pixels.size(), 640u * 480u * 4u);
  EXPECT_TRUE(p().windowActive());
  EXPECT_EQ(p().processMessages(), 0);
}

TEST_P(SdlPlatformTest, RefusesUnusablePictureSizes) {
  EXPECT_TRUE(p().openWindow({0, 480}));
  EXPECT_TRUE(p().openWindow({640, -1}));
  EXPECT_EQ(window(), nullptr);
}

TEST_P(SdlPlatformTest, DisplayFiguresOfTheDummyDisplay) {
  // The dummy driver has one 1024x768 display with no task bar and reports
  // no dots per inch, so the usual 96 stands in.
  EXPECT_EQ(p().desktopWidth(), 1024);
  EXPECT_EQ(p().desktopHeight(), 768);
  EXPECT_EQ(p().workAreaHeight(), 768);
  EXPECT_EQ(p().dotsPerInchX(), 96);
}

TEST_P(SdlPlatformTest, PresentShowsTheBackBufferBelowTheStrip) {
  p().addMenuItem("", kQuit);
  open();
  FrameBuffer& fb = p().backBuffer();
  for (std::size_t i = 0; i < fb.pixels.size(); i += 4) {
    fb.pixels[i] = 0x10;      // blue
    fb.pixels[i + 1] = 0x20;  // green
    fb.pixels[i + 2] = 0x30;  // red
    fb.pixels[i + 3] = 0xFF;
  }
  // The picture's first row, one pixel marked, lies right below the strip.
  std::size_t marked = (0 * 640 + 5) * 4;
  fb.pixels[marked] = 0xFF;
  fb.pixels[marked + 1] = 0;
  fb.pixels[marked + 2] = 0;
  fb.allRowsChanged();  // writers of the back buffer say which rows changed
  p().presentFrame();
  EXPECT_EQ(readPixel(320, 300), 0x302010u);
  EXPECT_EQ(readPixel(5, kStrip), 0x0000FFu);
  EXPECT_EQ(readPixel(600, 5), 0xF0F0F0u);           // strip background
  EXPECT_EQ(readPixel(600, kStrip - 1), 0xDADADAu);  // strip's bottom line
}

TEST_P(SdlPlatformTest, PointerAndButtons) {
  p().addMenuItem("", kQuit);
  p().addMenuItem(kQuit, kEndGame);
  open();
  struct Step {
    const char* what;
    void (*event)();
    int x, y, buttons;
  } steps[] = {
      {"move into the picture", [] { motion(100, 120); }, 100, 100, 0},
      {"left down", [] { button(true, SDL_BUTTON_LEFT, 100, 120); }, 100, 100, kButtonLeft},
      {"right down", [] { button(true, SDL_BUTTON_RIGHT, 101, 121); }, 101, 101,
       kButtonLeft | kButtonRight},
      {"left up", [] { button(false, SDL_BUTTON_LEFT, 101, 121); }, 101, 101, kButtonRight},
      {"right up", [] { button(false, SDL_BUTTON_RIGHT, 101, 121); }, 101, 101, 0},
      {"over the strip", [] { motion(5, 5); }, 5, 5 - kStrip, 0},
      {"left down on the empty strip", [] { button(true, SDL_BUTTON_LEFT, 300, 10); }, 300,
       10 - kStrip, 0},
      {"left up on the strip", [] { button(false, SDL_BUTTON_LEFT, 300, 10); }, 300, 10 - kStrip,
       0},
      {"middle button has no bit", [] { button(true, SDL_BUTTON_MIDDLE, 50, 50); }, 50, 30, 0},
      {"left down in the picture", [] { button(true, SDL_BUTTON_LEFT, 50, 50); }, 50, 30,
       kButtonLeft},
      {"released over the strip", [] { button(false, SDL_BUTTON_LEFT, 50, 5); }, 50, 5 - kStrip, 0},
      {"right down on a label", [] { button(true, SDL_BUTTON_RIGHT, 14, 10); }, 14, 10 - kStrip, 0},
      {"right up", [] { button(false, SDL_BUTTON_RIGHT, 14, 10); }, 14, 10 - kStrip, 0},
  };
  for (const auto& s : steps) {
    s.event();
    ASSERT_EQ(p().processMessages(), 0) << s.what;
    int x = -999, y = -999;
    p().pointerPosition(x, y);
    EXPECT_EQ(x, s.x) << s.what;
    EXPECT_EQ(y, s.y) << s.what;
    EXPECT_EQ(p().pointerButtons(), s.buttons) << s.what;
  }
}

TEST_P(SdlPlatformTest, MenuItemsChosenWithThePointer) {
  p().addMenuItem("", kQuit);
  p().addMenuItem(kQuit, kEndGame);
  p().addMenuItem("", kSave);
  open();
  int save_x = 0;
  {
    // "セーブ" starts right after "終了"; find it by its label's left edge.
    // Labels are laid out from x = 0, each as wide as its text plus padding.
    for (int x = 30; x < 200 && save_x == 0; ++x) {
      button(true, SDL_BUTTON_LEFT, x, 10);
      button(false, SDL_BUTTON_LEFT, x, 10);
      p().processMessages();
      if (p().menuItemChosen(kSave)) save_x = x;
    }
  }
  ASSERT_GT(save_x, 0) << "the label セーブ was never hit";
  EXPECT_FALSE(p().menuItemChosen(kSave)) << "reported once";

  // 終了 opens its list; its first row is ゲーム終了.
  button(true, SDL_BUTTON_LEFT, 10, 10);
  button(false, SDL_BUTTON_LEFT, 10, 10);
  p().processMessages();
  EXPECT_FALSE(p().menuItemChosen(kQuit)) << "a label with a list is not chosen";
  button(true, SDL_BUTTON_LEFT, 40, kStrip + 10);
  p().processMessages();
  EXPECT_EQ(p().pointerButtons(), 0) << "a click on the list does not reach the game";
  button(false, SDL_BUTTON_LEFT, 40, kStrip + 10);
  p().processMessages();
  EXPECT_TRUE(p().menuItemChosen(kEndGame));
  EXPECT_FALSE(p().menuItemChosen(kEndGame));

  // Disabled, it cannot be chosen.
  p().enableMenuItem(kEndGame, false);
  button(true, SDL_BUTTON_LEFT, 10, 10);
  button(false, SDL_BUTTON_LEFT, 10, 10);
  button(true, SDL_BUTTON_LEFT, 40, kStrip + 10);
  button(false, SDL_BUTTON_LEFT, 40, kStrip + 10);
  p().processMessages();
  EXPECT_FALSE(p().menuItemChosen(kEndGame));
  // Removed, its label no longer answers.
  p().removeMenuItem(kSave);
  button(true, SDL_BUTTON_LEFT, save_x, 10);
  button(false, SDL_BUTTON_LEFT, save_x, 10);
  p().processMessages();
  EXPECT_FALSE(p().menuItemChosen(kSave));
}

TEST_P(SdlPlatformTest, KeysByDirectInputCode) {
  open();
  struct Step {
    bool down;
    SDL_Scancode sc;
    std::vector<int> held;  // codes held afterwards
  } steps[] = {
      {true, SDL_SCANCODE_RETURN, {28}},
      {true, SDL_SCANCODE_RCTRL, {28, 157}},
      {true, SDL_SCANCODE_UP, {28, 157, 200}},
      {false, SDL_SCANCODE_RETURN, {157, 200}},
      // Two keys with one code: the code is held while either is.
      {true, SDL_SCANCODE_RALT, {157, 200, 184}},
      {true, SDL_SCANCODE_MODE, {157, 200, 184}},
      {false, SDL_SCANCODE_MODE, {157, 200, 184}},
      {false, SDL_SCANCODE_RALT, {157, 200}},
      // A key with no code changes nothing.
      {true, SDL_SCANCODE_BRIGHTNESSUP, {157, 200}},
      {false, SDL_SCANCODE_UP, {157}},
      {false, SDL_SCANCODE_RCTRL, {}},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    key(steps[i].down, steps[i].sc);
    ASSERT_EQ(p().processMessages(), 0);
    KeyStates keys;
    keys.fill(0xEE);
    p().readKeys(keys);
    KeyStates expected{};
    for (int code : steps[i].held) expected[static_cast<std::size_t>(code)] = 1;
    EXPECT_EQ(keys, expected) << "step " << i;
  }
}

TEST_P(SdlPlatformTest, EscapeClosesAnOpenListFirst) {
  p().addMenuItem("", kQuit);
  p().addMenuItem(kQuit, kEndGame);
  open();
  button(true, SDL_BUTTON_LEFT, 10, 10);
  button(false, SDL_BUTTON_LEFT, 10, 10);
  key(true, SDL_SCANCODE_ESCAPE);
  p().processMessages();
  KeyStates keys{};
  p().readKeys(keys);
  EXPECT_EQ(keys[1], 0) << "the Escape that closed the list is not the game's";
  key(false, SDL_SCANCODE_ESCAPE);
  key(true, SDL_SCANCODE_ESCAPE);
  p().processMessages();
  p().readKeys(keys);
  EXPECT_EQ(keys[1], 1);
  // The list is closed: a click where its row was reaches the game.
  button(true, SDL_BUTTON_LEFT, 40, kStrip + 10);
  p().processMessages();
  EXPECT_EQ(p().pointerButtons(), kButtonLeft);
}

TEST_P(SdlPlatformTest, WheelIsReadAndCleared) {
  p().addMenuItem("", kQuit);
  p().addMenuItem(kQuit, kEndGame);
  open();
  wheel(1, false);
  wheel(2, false);
  wheel(-1, true);  // a flipped (natural scrolling) turn down means up
  wheel(-1, false);
  p().processMessages();
  EXPECT_EQ(p().takeWheel(), 3);
  EXPECT_EQ(p().takeWheel(), 0);
  // While a menu list is open the wheel is the menu's.
  button(true, SDL_BUTTON_LEFT, 10, 10);
  button(false, SDL_BUTTON_LEFT, 10, 10);
  wheel(-2, false);
  p().processMessages();
  EXPECT_EQ(p().takeWheel(), 0);
}

TEST_P(SdlPlatformTest, DroppedFilesAsCp932Paths) {
  open();
  drop("/tmp/\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0/OPENING.TXT");  // ゲーム
  drop("/a/b.txt");
  p().processMessages();
  std::vector<std::string> expected = {"/tmp/\x83\x51\x81\x5B\x83\x80/OPENING.TXT", "/a/b.txt"};
  EXPECT_EQ(p().droppedFiles(), expected);
  EXPECT_EQ(p().droppedFiles(), expected) << "listing does not clear";
  p().clearDroppedFiles();
  EXPECT_TRUE(p().droppedFiles().empty());
}

TEST_P(SdlPlatformTest, ActiveStateFollowsFocus) {
  p().setKeepRunningInactive(true);
  open();
  key(true, SDL_SCANCODE_A);
  button(true, SDL_BUTTON_LEFT, 100, 100);
  windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  EXPECT_EQ(p().processMessages(), 0) << "keeps running while inactive";
  EXPECT_FALSE(p().windowActive());
  KeyStates keys{};
  p().readKeys(keys);
  EXPECT_EQ(keys[30], 0) << "keys released elsewhere are not left held";
  EXPECT_EQ(p().pointerButtons(), 0);
  windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  EXPECT_EQ(p().processMessages(), 0);
  EXPECT_TRUE(p().windowActive());
}

TEST_P(SdlPlatformTest, ScaleSetByTheGameAndByThePlayer) {
  open();
  int w = 0, h = 0;
  p().setWindowScale(2.0);
  EXPECT_EQ(p().processMessages(), 0);
  windowSize(w, h);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 960 + kStrip);
  EXPECT_EQ(p().windowScale(), 2.0);
  motion(100, 40);
  p().processMessages();
  int x = 0, y = 0;
  p().pointerPosition(x, y);
  EXPECT_EQ(x, 50);
  EXPECT_EQ(y, 10);

  // A scale whose window size is rounded keeps its exact value, so the game
  // does not take its own change for the player's.
  const double work_area_scale = 700.0 / 784.0;
  p().setWindowScale(work_area_scale);
  EXPECT_EQ(p().processMessages(), 0);
  EXPECT_EQ(p().windowScale(), work_area_scale);
  windowSize(w, h);
  EXPECT_EQ(w, 571);
  EXPECT_EQ(h, 429 + kStrip);

  // The player drags the frame: the scale follows the window.
  SDL_SetWindowSize(window(), 960, 720 + kStrip);
  EXPECT_EQ(p().processMessages(), 0);
  EXPECT_EQ(p().windowScale(), 1.5);
  motion(150, 50);
  p().processMessages();
  p().pointerPosition(x, y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 20);

  // Back to the picture's own size.
  p().setWindowScale(1.0);
  p().processMessages();
  windowSize(w, h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480 + kStrip);
  EXPECT_EQ(p().windowScale(), 1.0);
}

// An enlarged picture keeps its edges hard: whole factors copy pixels, other
// factors blend at most the one screen pixel an edge falls into (a plain
// linear stretch by 1.5 smears a black-white edge over two).
TEST_P(SdlPlatformTest, EnlargedPicturesStaySharp) {
  open(100, 60);
  FrameBuffer& back = p().backBuffer();
  for (int y = 0; y < back.height; ++y) {
    for (int x = 0; x < back.width; ++x) {
      const std::uint8_t v = x < 50 ? 0 : 255;
      std::uint8_t* px = &back.pixels[(static_cast<std::size_t>(y) * back.width + x) * 4];
      px[0] = px[1] = px[2] = v;
      px[3] = 255;
    }
  }
  for (double scale : {1.0, 1.5, 2.0, 2.5, 3.0}) {
    SCOPED_TRACE(scale);
    p().setWindowScale(scale);
    EXPECT_EQ(p().processMessages(), 0);
    p().presentFrame();
    const int width = static_cast<int>(100 * scale);
    const int row = kStrip + static_cast<int>(30 * scale);
    int blended = 0, black = 0, white = 0;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t v = readPixel(x, row);
      if (v == 0) {
        ++black;
      } else if (v == 0xFFFFFFu) {
        ++white;
      } else {
        ++blended;
      }
    }
    const bool whole = scale == static_cast<int>(scale);
    EXPECT_LE(blended, whole ? 0 : 1);
    EXPECT_NEAR(black, 50 * scale, 1);
    EXPECT_NEAR(white, 50 * scale, 1);
  }
}

TEST_P(SdlPlatformTest, ScaleGivenBeforeTheWindowOpens) {
  p().setWindowScale(0.5);
  p().setWindowScale(-1.0);  // refused
  open();
  int w = 0, h = 0;
  windowSize(w, h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240 + kStrip);
  EXPECT_EQ(p().windowScale(), 0.5);
}

TEST_P(SdlPlatformTest, ClosingTheWindowIsReportedFromThenOn) {
  open();
  EXPECT_EQ(p().processMessages(), 0);
  windowEvent(SDL_WINDOWEVENT_CLOSE);
  EXPECT_EQ(p().processMessages(), -1);
  EXPECT_EQ(p().processMessages(), -1);
}

TEST_P(SdlPlatformTest, QuitEventClosesTheWindow) {
  open();
  SDL_Event e{};
  e.type = SDL_QUIT;
  push(e);
  EXPECT_EQ(p().processMessages(), -1);
}

TEST_P(SdlPlatformTest, SigtermClosesTheWindow) {
  open();
  EXPECT_EQ(p().processMessages(), 0);
  ASSERT_EQ(std::raise(SIGTERM), 0);
  EXPECT_EQ(p().processMessages(), -1);
}

TEST_P(SdlPlatformTest, SigtermEndsTheWaitOfAnInactiveGame) {
  p().setKeepRunningInactive(false);
  open();
  windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  ASSERT_EQ(std::raise(SIGTERM), 0);
  // Would wait for the window to become active again; the signal ends it.
  EXPECT_EQ(p().processMessages(), -1);
}

// ---- The error box drawn in the window ----

// "起動できません。" (cannot start) in CP932.
const std::string kMessage = "\x8B\x4E\x93\xAE\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81\x42";

TEST_P(SdlPlatformTest, ErrorBoxEndsOnReturnWithoutPassingTheKeyOn) {
  open();
  key(true, SDL_SCANCODE_RETURN);
  p().showErrorBox(kMessage);
  EXPECT_EQ(p().processMessages(), 0);
  KeyStates keys{};
  p().readKeys(keys);
  EXPECT_EQ(keys[28], 0);
}

TEST_P(SdlPlatformTest, ErrorBoxEndsOnItsOkButtonOnly) {
  open();
  // Where the box puts its OK button in a 640x500 window.
  MenuFont font;
  std::string error;
  ASSERT_FALSE(font.open(12, error)) << error;
  MessageBoxLayout layout =
      layoutMessageBox(font,
                       "\xE8\xB5\xB7\xE5\x8B\x95\xE3\x81\xA7\xE3\x81\x8D\xE3\x81\xBE"
                       "\xE3\x81\x9B\xE3\x82\x93\xE3\x80\x82",
                       640 - 120);
  int box_x = (640 - layout.width) / 2;
  int box_y = kStrip + (480 - layout.height) / 2;
  int ok_x = box_x + layout.ok_button.x + layout.ok_button.width / 2;
  int ok_y = box_y + layout.ok_button.y + layout.ok_button.height / 2;
  // A click beside the button does nothing; the keys after it would reach
  // the game if that click had ended the box.
  button(true, SDL_BUTTON_LEFT, ok_x, ok_y - 40);
  button(false, SDL_BUTTON_LEFT, ok_x, ok_y - 40);
  button(true, SDL_BUTTON_LEFT, ok_x, ok_y);
  button(false, SDL_BUTTON_LEFT, ok_x, ok_y);
  key(true, SDL_SCANCODE_A);
  p().showErrorBox(kMessage);
  EXPECT_EQ(p().processMessages(), 0);
  KeyStates keys{};
  p().readKeys(keys);
  EXPECT_EQ(keys[30], 1) << "the box ended at the OK button, before the key";
  EXPECT_EQ(p().pointerButtons(), 0);
}

TEST_P(SdlPlatformTest, ErrorBoxEndsWhenTheWindowIsClosed) {
  open();
  windowEvent(SDL_WINDOWEVENT_CLOSE);
  p().showErrorBox(kMessage);
  EXPECT_EQ(p().processMessages(), -1);
}

TEST_P(SdlPlatformTest, ErrorBoxEndsOnSigterm) {
  open();
  ASSERT_EQ(std::raise(SIGTERM), 0);
  p().showErrorBox(kMessage);
  EXPECT_EQ(p().processMessages(), -1);
}

TEST_P(SdlPlatformTest, ClockCountsMilliseconds) {
  std::int64_t a = p().milliseconds();
  SDL_Delay(30);
  std::int64_t b = p().milliseconds();
  EXPECT_GE(b - a, 30);
  EXPECT_LT(b - a, 5000);
}

}  // namespace
}  // namespace velm
