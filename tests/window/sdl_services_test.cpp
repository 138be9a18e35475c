// The SDL platform's services beyond the window: the click latch, text input
// with composition, display modes, the audio sink and the web opener. On
// SDL's "dummy" video and audio drivers, with events pushed as the windowing
// system would deliver them.
#include <SDL.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/display_scale.h"
#include "platform/sdl/sdl_platform.h"

namespace velm {
namespace {

constexpr int kStrip = 20;  // height of the menu strip

class SdlServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    std::string error;
    platform_ = createSdlPlatform(error);
    ASSERT_NE(platform_, nullptr) << error;
    ASSERT_FALSE(p().openWindow({640, 480}));
  }

  Platform& p() { return *platform_; }

  static SDL_Window* window() {
    for (Uint32 id = 1; id < 64; ++id) {
      if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
    }
    return nullptr;
  }

  static void push(SDL_Event e) { SDL_PushEvent(&e); }
  static void button(bool down, Uint8 b, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = b;
    e.button.x = x;
    e.button.y = y;
    push(e);
  }
  static void motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    push(e);
  }
  static void textInput(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
    push(e);
  }
  static void textEditing(const char* utf8, int start) {
    SDL_Event e{};
    e.type = SDL_TEXTEDITING;
    SDL_strlcpy(e.edit.text, utf8, sizeof e.edit.text);
    e.edit.start = start;
    push(e);
  }

  // The button bits and pointer the engine sees in each of `frames` frames.
  std::string frames(int n) {
    std::ostringstream out;
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(p().processMessages(), 0);
      int x = 0, y = 0;
      p().pointerPosition(x, y);
      out << p().pointerButtons() << "@" << x << "," << y << " ";
    }
    return out.str();
  }

  std::unique_ptr<Platform> platform_;
};

TEST_F(SdlServicesTest, ButtonEdgesBetweenFramesAreHandedOutOnePerFrame) {
  struct Case {
    const char* what;
    void (*events)();
    const char* seen;  // bits@x,y in each frame
  } cases[] = {
      {"a click within one frame: press, then release",
       [] {
         button(true, SDL_BUTTON_LEFT, 100, 120);
         button(false, SDL_BUTTON_LEFT, 100, 120);
       },
       "1@100,100 0@100,100 0@100,100 "},
      {"a click and a move away: the press is where it happened",
       [] {
         button(true, SDL_BUTTON_LEFT, 100, 120);
         button(false, SDL_BUTTON_LEFT, 100, 120);
         motion(300, 320);
       },
       "1@100,100 0@100,100 0@300,300 "},
      {"a double click within one frame",
       [] {
         for (int i = 0; i < 2; ++i) {
           button(true, SDL_BUTTON_LEFT, 50, 70);
           button(false, SDL_BUTTON_LEFT, 50, 70);
         }
       },
       "1@50,50 0@50,50 1@50,50 0@50,50 0@50,50 "},
      {"left and right clicks together: each button its own edges",
       [] {
         button(true, SDL_BUTTON_LEFT, 10, 30);
         button(true, SDL_BUTTON_RIGHT, 10, 30);
         button(false, SDL_BUTTON_LEFT, 10, 30);
         button(false, SDL_BUTTON_RIGHT, 10, 30);
       },
       "3@10,10 0@10,10 0@10,10 "},
      {"a press held over frames stays down", [] { button(true, SDL_BUTTON_LEFT, 10, 30); },
       "1@10,10 1@10,10 "},
      {"a burst of clicks is cut short and ends released",
       [] {
         for (int i = 0; i < 20; ++i) {
           button(true, SDL_BUTTON_LEFT, 5, 25);
           button(false, SDL_BUTTON_LEFT, 5, 25);
         }
       },
       "1@5,5 0@5,5 1@5,5 0@5,5 0@5,5 "},
  };
  for (const auto& c : cases) {
    platform_.reset();  // a fresh platform and window for each case
    SetUp();
    c.events();
    const std::string n_frames = c.seen;
    const int n = static_cast<int>(std::count(n_frames.begin(), n_frames.end(), ' '));
    EXPECT_EQ(frames(n), c.seen) << c.what;
  }
}

TEST_F(SdlServicesTest, FocusLossDropsPendingEdges) {
  button(true, SDL_BUTTON_LEFT, 100, 120);
  button(false, SDL_BUTTON_LEFT, 100, 120);
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  push(e);
  p().setKeepRunningInactive(true);
  EXPECT_EQ(frames(2), "0@100,100 0@100,100 ");
}

TEST_F(SdlServicesTest, TextInputOnlyWhileStartedAsCp932) {
  textInput("a");
  textEditing("x", 1);
  ASSERT_EQ(p().processMessages(), 0);
  EXPECT_FALSE(p().textInputActive());
  EXPECT_EQ(p().takeCommittedText(), "") << "typing outside a name entry is no text";
  EXPECT_EQ(p().composition().text, "");

  p().startTextInput({80, 300, 160, 24});
  EXPECT_TRUE(p().textInputActive());
  // "あいう" being composed, the caret after the second character.
  textEditing("\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86", 2);
  ASSERT_EQ(p().processMessages(), 0);
  EXPECT_EQ(p().composition().text, "\x82\xA0\x82\xA2\x82\xA4");
  EXPECT_EQ(p().composition().caret, 4);
  // Committed: "あ", an emoji with no CP932 form (left out), "A".
  textInput(
      "\xE3\x81\x82\xF0\x9F\x98\x80"
      "A");
  ASSERT_EQ(p().processMessages(), 0);
  EXPECT_EQ(p().takeCommittedText(),
            "\x82\xA0"
            "A");
  EXPECT_EQ(p().takeCommittedText(), "") << "taken once";
  EXPECT_EQ(p().composition().text, "") << "committing ends the composition";

  textEditing("\xE3\x81\x8B", 1);
  ASSERT_EQ(p().processMessages(), 0);
  p().stopTextInput();
  EXPECT_FALSE(p().textInputActive());
  EXPECT_EQ(p().composition().text, "");
}

TEST_F(SdlServicesTest, DisplaySwitchesAndTheBackBuffer) {
  const std::vector<DisplayMode> modes = p().displayModes();
  ASSERT_FALSE(modes.empty()) << "the dummy display offers its desktop mode";
  EXPECT_EQ(p().displayKind(), DisplayKind::Windowed);

  // A mode the display does not offer is refused and nothing changes.
  EXPECT_TRUE(p().setDisplay(DisplayKind::FullScreen, 1234, 567, 32));
  EXPECT_EQ(p().displayKind(), DisplayKind::Windowed);
  EXPECT_EQ(p().backBuffer().width, 640);
  EXPECT_TRUE(p().setDisplay(DisplayKind::Desktop, 0, 480, 32));

  // Stretched over the desktop: the back buffer is the display size the
  // engine asked for, the picture fills the screen and the strip is gone.
  ASSERT_FALSE(p().setDisplay(DisplayKind::Desktop, 1067, 600, 32));
  EXPECT_EQ(p().displayKind(), DisplayKind::Desktop);
  EXPECT_EQ(p().backBuffer().width, 1067);
  EXPECT_EQ(p().backBuffer().height, 600);
  EXPECT_EQ(p().backBuffer().pixels.size(), 1067u * 600u * 4u);
  p().presentFrame();
  int w = 0, h = 0;
  SDL_GetWindowSize(window(), &w, &h);
  motion(w / 2, h / 2);
  ASSERT_EQ(p().processMessages(), 0);
  int x = -1, y = -1;
  p().pointerPosition(x, y);
  EXPECT_NEAR(x, 1067 / 2, 2) << "the middle of the screen is the middle of the picture";
  EXPECT_NEAR(y, 600 / 2, 2);

  ASSERT_FALSE(p().setDisplay(DisplayKind::Windowed, 640, 480, 32));
  EXPECT_EQ(p().displayKind(), DisplayKind::Windowed);
  EXPECT_EQ(p().backBuffer().width, 640);
  motion(10, 10);
  ASSERT_EQ(p().processMessages(), 0);
  p().pointerPosition(x, y);
  EXPECT_EQ(y, 10 - kStrip) << "the strip is back above the picture";

  const DisplayMode m = modes.front();
  if (!p().setDisplay(DisplayKind::FullScreen, m.width, m.height, m.depth)) {
    EXPECT_EQ(p().displayKind(), DisplayKind::FullScreen);
    EXPECT_EQ(p().backBuffer().width, m.width);
  }
}

TEST_F(SdlServicesTest, AudioSinkKeepsTheDeviceQueueAhead) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  AudioSink& sink = p().audio();
  ASSERT_FALSE(sink.openAudio()) << "the device is opened on a worker thread";
  // Until the device is there, frames fall due as time passes; once it is,
  // the empty queue is topped up to 80 ms.
  const std::size_t ahead = kAudioRate * 80 / 1000;
  std::size_t due = 0;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((due = sink.audioFramesDue()) != ahead && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (due != ahead) GTEST_SKIP() << "SDL has no dummy audio driver here";
  std::vector<std::int16_t> chunk(due * kAudioChannels);
  sink.writeAudio(chunk.data(), due);
  EXPECT_LT(sink.audioFramesDue(), due) << "what was queued is not due again";
  sink.closeAudio();
}

TEST(DisplayScale, WholeRatiosThatFitTheWorkArea) {
  struct Case {
    double dpi;
    int usable_w, usable_h;
    int ratio;
  } cases[] = {
      {0, 3840, 2100, 1},  // the display does not say
      {96, 3840, 2100, 1},  {100, 3840, 2100, 1}, {144, 3840, 2100, 1},
      {167, 3840, 2100, 1}, {168, 3840, 2100, 2},  // three quarters of the way to 192
      {192, 3840, 2100, 2}, {288, 3840, 2100, 3}, {600, 3840, 2100, 4},
      {192, 1024, 740, 1},                        // 1280 x 980 does not fit
      {288, 1920, 1500, 3},                       // 1920 x 1460 just fits
      {288, 1919, 1500, 2}, {192, 1280, 979, 1},  // one row short
      {192, 1280, 980, 2},
  };
  for (const auto& c : cases) {
    // A 640 x 480 picture below a 20-pixel strip.
    EXPECT_EQ(pixelRatioFor(c.dpi, 640, 500, 20, c.usable_w, c.usable_h), c.ratio)
        << c.dpi << " dpi, " << c.usable_w << "x" << c.usable_h;
  }
}

// The child processes of this test program, running or ended and not yet
// reaped.
int childProcesses() {
  int n = 0;
  DIR* d = opendir("/proc");
  if (d == nullptr) return -1;
  while (dirent* ent = readdir(d)) {
    std::ifstream stat(std::string("/proc/") + ent->d_name + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    int ppid = 0;
    rest >> state >> ppid;
    if (ppid == ::getpid() && state != 0) ++n;
  }
  closedir(d);
  return n;
}

bool waitForFile(const std::filesystem::path& path) {
  for (int i = 0; i < 1000 && !std::filesystem::exists(path); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::filesystem::exists(path);
}

TEST_F(SdlServicesTest, WebAddressesGoToAStandInOpenerWithoutWaiting) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / ("velm_web_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The stand-in records its arguments, one a line, and then takes its time
  // as a browser would, until told to end.
  {
    std::ofstream script(dir / "xdg-open");
    script << "#!/bin/sh\n"
           << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << (dir / "args.tmp").string()
           << "'\n"
           << "mv '" << (dir / "args.tmp").string() << "' '" << (dir / "args").string() << "'\n"
           << "while [ ! -e '" << (dir / "go").string() << "' ]; do sleep 0.05; done\n"
           << "touch '" << (dir / "ended").string() << "'\n";
  }
  fs::permissions(dir / "xdg-open", fs::perms::owner_all);
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (dir.string() + ":" + old_path).c_str(), 1);

  struct Case {
    const char* address;
    bool opened;
  } cases[] = {
      {"-x", false},
      {"--version", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"http:", false},
      {"", false},
      {"HTTPS://example.org/a b;$(touch x)", true},
      {"mailto:someone@example.org", true},
  };
  for (const auto& c : cases) {
    fs::remove(dir / "args");
    fs::remove(dir / "go");
    fs::remove(dir / "ended");
    std::string why;
    const bool refused = p().openWebAddress(c.address, why);
    EXPECT_EQ(refused, !c.opened) << c.address;
    if (!c.opened) {
      EXPECT_FALSE(why.empty()) << c.address;
      continue;
    }
    // The call came back while the handler still runs; the frames go on.
    ASSERT_TRUE(waitForFile(dir / "args")) << c.address;
    EXPECT_FALSE(fs::exists(dir / "ended")) << c.address;
    EXPECT_EQ(p().processMessages(), 0);
    std::ifstream args(dir / "args");
    std::stringstream got;
    got << args.rdbuf();
    EXPECT_EQ(got.str(), std::string(c.address) + "\n") << "one argument, as given";
    EXPECT_EQ(childProcesses(), 1) << "the handler runs on";
    // Once it ends, a frame reaps it: no zombie is left.
    std::ofstream(dir / "go").put('1');
    ASSERT_TRUE(waitForFile(dir / "ended"));
    int children = -1;
    for (int i = 0; i < 500 && children != 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      EXPECT_EQ(p().processMessages(), 0);
      children = childProcesses();
    }
    EXPECT_EQ(children, 0) << c.address;
  }
  EXPECT_FALSE(fs::exists(dir / "x")) << "nothing ran through a shell";
  setenv("PATH", old_path.c_str(), 1);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace velm
