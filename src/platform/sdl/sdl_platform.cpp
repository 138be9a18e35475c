#include "platform/sdl/sdl_platform.h"

#include <SDL.h>
#include <dirent.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/sdl/display_scale.h"
#include "platform/sdl/menu_font.h"
#include "platform/sdl/menu_paint.h"
#include "platform/sdl/menu_strip.h"
#include "platform/sdl/message_box.h"
#include "platform/sdl/scancodes.h"
#include "platform/sdl/soft_scale.h"
#include "platform/sdl/view_geometry.h"
#include "platform/sdl/window_icon.h"
#include "platform/web_address.h"

extern char** environ;

namespace velm {

namespace {

// SIGTERM (and SIGINT from a terminal) must end the game exactly as closing
// the window does: the frame loop ends and the shutdown steps run. A signal
// handler may do no more than store into a `volatile sig_atomic_t` of static
// storage, so this flag is the one process-wide mutable value of the backend:
// only the handler sets it, and processMessages() reads it.
volatile std::sig_atomic_t g_close_requested_by_signal = 0;

extern "C" void onCloseSignal(int) { g_close_requested_by_signal = 1; }

// The engine counts frames of a nominal 16 ms; presentFrame() keeps the loop
// from running faster than that.
constexpr std::uint64_t kFramePeriodMs = 16;

// Pixel height of the menu labels: a 9-point face at 96 dots per inch.
constexpr int kMenuFontPixels = 12;

// Smallest window the player can drag the frame down to.
constexpr int kMinimumWindowWidth = 64;
constexpr int kMinimumPictureHeight = 48;

constexpr double kMaximumScale = 16.0;

constexpr const char* kNoDisplay =
    "no display found (neither DISPLAY nor WAYLAND_DISPLAY names one that can be reached); "
    "run velm --headless to play without a window";

// How much audio the device is kept ahead by: enough for a slow frame.
constexpr int kQueueAheadMs = 80;
// A frame counts at most this long for the mixer while no device is open.
constexpr std::uint64_t kMaxSilentFrameMs = 1000;

// Button edges not yet handed to the engine, per button. A burst beyond this
// cancels its pending edges in pairs, so the last state still arrives.
constexpr int kMaxPendingEdges = 4;

// Length of the UTF-8 sequence that starts with `c` (1 for a stray byte).
std::size_t utf8Length(unsigned char c) {
  if (c >= 0xF0) return 4;
  if (c >= 0xE0) return 3;
  if (c >= 0xC0) return 2;
  return 1;
}

// UTF-8 text as CP932, a character at a time; characters with no CP932 form
// are left out. `chars_before` (a count of characters) is turned into the
// byte offset of the same place in the result.
std::string utf8ToCp932Dropping(const char* utf8, int chars_before, int* offset) {
  std::string out;
  std::string_view in(utf8 != nullptr ? utf8 : "");
  int chars = 0;
  if (offset != nullptr) *offset = 0;
  for (std::size_t i = 0; i < in.size();) {
    const std::size_t n = std::min(utf8Length(static_cast<unsigned char>(in[i])), in.size() - i);
    if (auto c = utf8ToCp932(in.substr(i, n))) out += *c;
    i += n;
    if (++chars == chars_before && offset != nullptr) *offset = static_cast<int>(out.size());
  }
  if (offset != nullptr && chars_before > chars) *offset = static_cast<int>(out.size());
  return out;
}

class SdlPlatform final : public Platform, private AudioSink, private MovieSurface {
 public:
  explicit SdlPlatform(RendererChoice renderer)
      : menu_([this](const std::string& cp932) { return font_.measure(cp932ToUtf8Lossy(cp932)); }),
        renderer_choice_(renderer) {
    // Taken from where the player started: it moves into the game folder.
    if (const char* log = std::getenv("VELM_FRAME_LOG"); log != nullptr && *log != '\0') {
      std::error_code ec;
      frame_log_path_ = std::filesystem::absolute(log, ec).string();
    }
  }
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  ~SdlPlatform() override {
    closeAudio();
    reapOpeners();  // a handler still running is left to end on its own
    closeWindow();
    if (video_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
    if (signals_installed_) {
      sigaction(SIGTERM, &old_term_, nullptr);
      sigaction(SIGINT, &old_int_, nullptr);
    }
  }

  // Starts SDL's video and the close signals; true = failed.
  bool start(std::string& error) {
    // The backend handles the close signals itself (below) rather than through
    // SDL's own handlers, so that both paths are the same flag.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The click that activates the window also reaches it, so a click on an
    // inactive window's menu strip opens the menu at once.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Long input-method compositions come whole, not cut at 32 bytes.
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    // The window's own surface is the X server's shared-memory image, not a
    // texture of an OpenGL renderer that SDL would otherwise make for it
    // (only the software path asks for the surface).
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
    software_ = renderer_choice_ == RendererChoice::Software ||
                (renderer_choice_ == RendererChoice::Auto && openGlWouldBeSoftware());
    const bool driver_asked_for = SDL_GetHint(SDL_HINT_VIDEODRIVER) != nullptr;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      error = driver_asked_for ? SDL_GetError() : std::string(SDL_GetError()) + "; " + kNoDisplay;
      return true;
    }
    video_started_ = true;
    // Without a reachable display SDL falls back to a driver that draws
    // nowhere, and the player would run unseen. Only a driver the user asked
    // for (SDL_VIDEODRIVER) may be one of those.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver_asked_for && driver != nullptr &&
        (SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0)) {
      error = kNoDisplay;
      return true;
    }
    // Text input runs only while the game asks for it (the name entry); SDL
    // starts it by default.
    SDL_StopTextInput();
    g_close_requested_by_signal = 0;
    struct sigaction sa {};
    sa.sa_handler = onCloseSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    sigaction(SIGTERM, &sa, &old_term_);
    sigaction(SIGINT, &sa, &old_int_);
    signals_installed_ = true;
    std::string font_error;
    if (font_.open(kMenuFontPixels, font_error)) {
      // The menu still works, its labels are just not drawn.
      std::fprintf(stderr, "velm: menu labels cannot be drawn: %s\n", font_error.c_str());
    }
    return false;
  }

  // ---- Display and window ----

  bool openWindow(const GraphicsMode& mode) override {
    if (mode.width <= 0 || mode.height <= 0 || mode.width > 16384 || mode.height > 16384) {
      return true;
    }
    mode_ = mode;
    back_.width = mode.width;
    back_.height = mode.height;
    back_.pixels.assign(static_cast<std::size_t>(mode.width) * mode.height * 4, 0);
    back_.allRowsChanged();
    if (window_ == nullptr) choosePixelRatio();
    int w = 0, h = 0;
    windowSizeForScale(area(), shownScale(), w, h);
    if (window_ != nullptr) {
      // A new picture size for the open window.
      SDL_SetWindowSize(window_, w, h);
      destroyTextures();
      return false;
    }
    // The window is made hidden and untitled, and gets its title and is shown
    // only once its renderer exists: creating a renderer may replace the
    // native window (for an OpenGL-capable one), and nothing outside should
    // find the window before it is final.
    Uint32 flags = SDL_WINDOW_HIDDEN | (resizable_ ? SDL_WINDOW_RESIZABLE : 0);
    window_ = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (window_ == nullptr) {
      std::fprintf(stderr, "velm: SDL cannot create the window: %s\n", SDL_GetError());
      return true;
    }
    if (!software_) {
      renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
      // No accelerated renderer, or (when the choice is left to the engine)
      // one that turns out to run on the processor after all: the window's
      // own surface is cheaper than a renderer emulating a GPU.
      if (renderer_ != nullptr && renderer_choice_ == RendererChoice::Auto &&
          rendererRunsOnProcessor()) {
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
      }
      if (renderer_ == nullptr && renderer_choice_ == RendererChoice::Gpu) {
        std::fprintf(stderr, "velm: no accelerated renderer (%s); drawing in software\n",
                     SDL_GetError());
      }
      software_ = renderer_ == nullptr;
    }
    if (software_ && SDL_GetWindowSurface(window_) == nullptr) {
      std::fprintf(stderr, "velm: SDL cannot draw into the window: %s\n", SDL_GetError());
      SDL_DestroyWindow(window_);
      window_ = nullptr;
      return true;
    }
    SDL_RendererInfo info{};
    canvas_exact_ = renderer_ != nullptr && SDL_GetRendererInfo(renderer_, &info) == 0 &&
                    (info.flags & SDL_RENDERER_SOFTWARE) == 0 &&
                    SDL_RenderTargetSupported(renderer_) == SDL_TRUE;
    SDL_SetWindowTitle(window_, title_.c_str());
    SDL_SetWindowMinimumSize(window_, kMinimumWindowWidth,
                             MenuStrip::kHeight + kMinimumPictureHeight);
    applyIcon();
    SDL_ShowWindow(window_);
    active_ = true;
    closed_ = false;
    presentFrame();
    return false;
  }

  void closeWindow() override {
    writeFrameLog();
    surface_ = nullptr;
    destroyTextures();
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    renderer_ = nullptr;
    window_ = nullptr;
  }

  void setWindowTitle(const std::string& cp932_title) override {
    title_ = cp932ToUtf8Lossy(cp932_title);
    if (window_ != nullptr) SDL_SetWindowTitle(window_, title_.c_str());
  }

  // Linux programs carry no icon resources; every id shows the built-in icon.
  void setWindowIcon(int) override {
    icon_wanted_ = true;
    applyIcon();
  }

  void setResizable(bool resizable) override {
    resizable_ = resizable;
    if (window_ != nullptr) SDL_SetWindowResizable(window_, resizable ? SDL_TRUE : SDL_FALSE);
  }

  void setKeepRunningInactive(bool keep) override { keep_running_inactive_ = keep; }

  // Kept for the full-screen modes; the windowed strip is always shown.
  void setMenuShownInFullScreen(bool shown) override { menu_in_full_screen_ = shown; }

  void setWindowScale(double scale) override {
    if (!(scale > 0.0)) return;  // also refuses NaN
    scale_ = std::clamp(scale, kMinimumScale, kMaximumScale);
    if (window_ == nullptr || display_kind_ != DisplayKind::Windowed) return;
    // A maximised window keeps the window manager's size, whatever size is
    // asked for: it is restored first, so that the asked size takes effect
    // and the picture, the strip and the pointer follow the real window.
    if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0) SDL_RestoreWindow(window_);
    int w = 0, h = 0;
    windowSizeForScale(area(), shownScale(), w, h);
    SDL_SetWindowSize(window_, w, h);
  }

  double windowScale() const override { return scale_; }
  bool windowActive() const override { return active_; }

  int desktopWidth() const override {
    SDL_DisplayMode m{};
    if (SDL_GetDesktopDisplayMode(displayIndex(), &m) == 0) return m.w;
    SDL_Rect r{};
    return SDL_GetDisplayBounds(displayIndex(), &r) == 0 ? r.w : 0;
  }

  int desktopHeight() const override {
    SDL_DisplayMode m{};
    if (SDL_GetDesktopDisplayMode(displayIndex(), &m) == 0) return m.h;
    SDL_Rect r{};
    return SDL_GetDisplayBounds(displayIndex(), &r) == 0 ? r.h : 0;
  }

  int workAreaHeight() const override {
    SDL_Rect r{};
    if (SDL_GetDisplayUsableBounds(displayIndex(), &r) == 0 && r.h > 0) return r.h;
    return desktopHeight();
  }

  int dotsPerInchX() const override {
    float h = 0;
    if (SDL_GetDisplayDPI(displayIndex(), nullptr, &h, nullptr) == 0 && h >= 24.0f &&
        h <= 1200.0f) {
      return static_cast<int>(std::lround(h));
    }
    return 96;  // the usual desktop value when the display does not say
  }

  FrameBuffer& backBuffer() override { return back_; }

  // Shows the back buffer when it differs from what the window shows: only
  // the rows of the changed band that really differ are uploaded, and a
  // frame with nothing new (and no exposure, resize or menu change) is not
  // presented at all. Minimised or hidden, nothing is presented.
  void presentFrame() override {
    if (window_ == nullptr || (renderer_ == nullptr && !software_)) return;
    if ((SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0) {
      show_all_ = true;  // shown again in full once the window returns
      pace();
      return;
    }
    if (software_ && !backValid()) {
      softDraw(0, 0, true);
      pace();
      return;
    }
    if (!software_ && !ensurePictureTexture()) {
      drawScene(0, back_.height);
      SDL_RenderPresent(renderer_);
      pace();
      return;
    }
    const std::size_t row = static_cast<std::size_t>(back_.width) * 4;
    int top = 0;
    int bottom = back_.height;
    const bool same = shown_.size() == back_.pixels.size() && shown_width_ == back_.width;
    if (changes_only_ && !show_all_ && same) {
      top = std::clamp(back_.changed_top, 0, back_.height);
      bottom = std::clamp(back_.changed_bottom, top, back_.height);
      auto rowSame = [&](int y) {
        return std::memcmp(shown_.data() + y * row, back_.pixels.data() + y * row, row) == 0;
      };
      while (top < bottom && rowSame(top)) ++top;
      while (bottom > top && rowSame(bottom - 1)) --bottom;
      const bool menu_changed = stripShown() && (menu_.dirty() || menu_repaint_);
      if (top == bottom && !menu_changed) {
        back_.shown();
        pace();
        return;
      }
    }
    if (top < bottom) {
      if (!software_) {
        SDL_Rect rows{0, top, back_.width, bottom - top};
        SDL_UpdateTexture(picture_tex_, &rows, back_.pixels.data() + top * row,
                          static_cast<int>(row));
      }
      if (changes_only_) {
        if (!same) shown_.resize(back_.pixels.size());
        shown_width_ = back_.width;
        std::memcpy(shown_.data() + top * row, back_.pixels.data() + top * row,
                    (bottom - top) * row);
      }
    }
    if (software_) {
      softDraw(top, bottom, show_all_ || !changes_only_);
    } else {
      if (show_all_) canvas_valid_ = false;
      drawScene(top, bottom);
      SDL_RenderPresent(renderer_);
    }
    show_all_ = false;
    back_.shown();
    pace();
  }

  void setPresentChangesOnly(bool only) override {
    changes_only_ = only;
    show_all_ = true;
  }

  int processMessages() override {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) handleEvent(ev);
    // A game that stops while inactive waits here for the window to return.
    while (!closed_ && !keep_running_inactive_ && !active_ && window_ != nullptr &&
           g_close_requested_by_signal == 0) {
      if (SDL_WaitEventTimeout(&ev, 50)) handleEvent(ev);
    }
    if (g_close_requested_by_signal != 0) closed_ = true;
    reapOpeners();
    deliverButtonEdges();
    return closed_ ? -1 : 0;
  }

  void showErrorBox(const std::string& cp932_message) override {
    std::string text = cp932ToUtf8Lossy(cp932_message);
    std::fprintf(stderr, "velm: %s\n", text.c_str());
    if (window_ == nullptr || (renderer_ == nullptr && !software_) || !font_.isOpen()) {
      // No window (or no face) to draw a box in: the desktop's own box.
      const char* title = title_.empty() ? "VELM" : title_.c_str();
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text.c_str(), window_);
      return;
    }
    runMessageBox(text);
  }

  // ---- Display modes ----

  std::vector<DisplayMode> displayModes() const override {
    std::vector<DisplayMode> modes;
    const int display = displayIndex();
    const int n = std::min(SDL_GetNumDisplayModes(display), 1000);
    for (int i = 0; i < n; ++i) {
      SDL_DisplayMode m{};
      if (SDL_GetDisplayMode(display, i, &m) != 0) continue;
      // 24-bit colour is kept in 32-bit pixels.
      const int bits = static_cast<int>(SDL_BITSPERPIXEL(m.format));
      DisplayMode d{m.w, m.h, bits > 16 ? 32 : 16};
      // The same size at other refresh rates is one mode here.
      if (std::find(modes.begin(), modes.end(), d) == modes.end()) modes.push_back(d);
    }
    return modes;
  }

  bool setDisplay(DisplayKind kind, int width, int height, int depth) override {
    if (window_ == nullptr || width <= 0 || height <= 0 || width > 16384 || height > 16384) {
      return true;
    }
    switch (kind) {
      case DisplayKind::Windowed:
        if (SDL_SetWindowFullscreen(window_, 0) != 0) return true;
        if (desktop_by_hand_) {
          SDL_SetWindowBordered(window_, SDL_TRUE);
          SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED_DISPLAY(displayIndex()),
                                SDL_WINDOWPOS_CENTERED_DISPLAY(displayIndex()));
          desktop_by_hand_ = false;
        }
        break;
      case DisplayKind::FullScreen: {
        const auto modes = displayModes();
        if (std::find(modes.begin(), modes.end(), DisplayMode{width, height, depth}) ==
            modes.end()) {
          return true;
        }
        SDL_DisplayMode want{};
        want.w = width;
        want.h = height;
        SDL_DisplayMode got{};
        if (SDL_GetClosestDisplayMode(displayIndex(), &want, &got) == nullptr ||
            SDL_SetWindowDisplayMode(window_, &got) != 0 ||
            SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN) != 0) {
          restoreDisplay();
          return true;
        }
        break;
      }
      case DisplayKind::Desktop:
        if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
          restoreDisplay();
          return true;
        }
        coverDisplayIfNotCovered();
        break;
    }
    display_kind_ = kind;
    mode_ = {width, height};
    back_.width = width;
    back_.height = height;
    back_.pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
    back_.allRowsChanged();
    destroyTextures();
    menu_.close();
    if (kind == DisplayKind::Windowed) {
      int w = 0, h = 0;
      windowSizeForScale(area(), shownScale(), w, h);
      SDL_SetWindowSize(window_, w, h);
    }
    return false;
  }

  DisplayKind displayKind() const override { return display_kind_; }

  // ---- Text input ----

  void startTextInput(const PictureRect& picture_area) override {
    text_area_ = picture_area;
    text_input_ = true;
    committed_.clear();
    composition_ = {};
    placeTextInput();
    SDL_StartTextInput();
  }

  void stopTextInput() override {
    SDL_StopTextInput();
    text_input_ = false;
    committed_.clear();
    composition_ = {};
  }

  bool textInputActive() const override { return text_input_; }
  std::string takeCommittedText() override { return std::exchange(committed_, {}); }
  Composition composition() const override { return composition_; }

  AudioSink& audio() override { return *this; }
  MovieSurface& movies() override { return *this; }

  // ---- Web addresses and the working directory ----

  // The address goes to xdg-open as the one argument of an argument vector,
  // never through a shell. The handler is not waited for (it may run for as
  // long as the browser does); processMessages() reaps it once it has ended.
  bool openWebAddress(const std::string& cp932_address, std::string& why) override {
    if (!checkWebAddress(cp932_address, why)) return true;
    const std::string utf8 = cp932ToUtf8Lossy(cp932_address);
    const char* argv[] = {"xdg-open", utf8.c_str(), nullptr};
    pid_t pid = 0;
    const int rc =
        posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ);
    if (rc != 0) {
      why = std::string("cannot start xdg-open: ") + std::strerror(rc);
      return true;
    }
    openers_.push_back(pid);
    return false;
  }

  bool changeDirectory(const std::string& path) override { return ::chdir(path.c_str()) != 0; }

  // ---- Window menu ----

  void addMenuItem(const std::string& parent, const std::string& label) override {
    menu_.add(parent, label);
  }
  void removeMenuItem(const std::string& label) override { menu_.remove(label); }
  void enableMenuItem(const std::string& label, bool enabled) override {
    menu_.enable(label, enabled);
  }
  bool menuItemChosen(const std::string& label) override { return menu_.takeChosen(label); }

  // ---- Dropped files ----

  std::vector<std::string> droppedFiles() const override { return dropped_; }
  void clearDroppedFiles() override { dropped_.clear(); }

  // ---- Clock and input ----

  std::int64_t milliseconds() override { return static_cast<std::int64_t>(SDL_GetTicks64()); }

  // In a frame that hands the engine a button edge, the pointer is where
  // that edge happened, so a quick click and move still hits its target.
  void pointerPosition(int& x, int& y) const override {
    int ww = 0, wh = 0;
    if (window_ != nullptr) SDL_GetWindowSize(window_, &ww, &wh);
    const int px = edge_pointer_ ? edge_x_ : pointer_x_;
    const int py = edge_pointer_ ? edge_y_ : pointer_y_;
    windowToClient(placement(ww, wh), px, py, x, y);
  }

  void warpPointer(int x, int y) override {
    if (window_ == nullptr) return;
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    const Placement p = placement(ww, wh);
    // The middle of the client pixel, so that mapping back gives the same pixel.
    pointer_x_ = p.x + static_cast<int>(std::floor((x + 0.5) * p.scale));
    pointer_y_ = p.y + static_cast<int>(std::floor((y + 0.5) * p.scale));
    SDL_WarpMouseInWindow(window_, pointer_x_, pointer_y_);
  }
  int pointerButtons() const override { return buttons_; }

  int takeWheel() override { return std::exchange(wheel_, 0); }

  void readKeys(KeyStates& out) const override {
    out.fill(0);
    for (const auto& m : scancodeMappings()) {
      if (sdl_keys_[static_cast<std::size_t>(m.sdl)] != 0) {
        out[static_cast<std::size_t>(m.direct_input)] = 1;
      }
    }
  }

 private:
  bool stripShown() const { return display_kind_ == DisplayKind::Windowed; }

  // The window's scale in physical pixels: the engine's window scale times
  // the display's pixel ratio.
  double shownScale() const { return scale_ * pixel_ratio_; }

  // On a high-density display the window shows each picture pixel as a
  // square of whole physical pixels, as far as the work area allows.
  void choosePixelRatio() {
    pixel_ratio_ = 1;
    int w = 0, h = 0;
    windowSizeForScale(area(), scale_, w, h);
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return;
    pixel_ratio_ = pixelRatioFor(displayDpi(0), w, h, area().strip_height, usable.w, usable.h);
  }

  PictureArea area() const {
    return PictureArea{mode_.width, mode_.height, stripShown() ? MenuStrip::kHeight : 0};
  }

  // Where the picture lies in a window of ww x wh: at the window scale in a
  // window, as large as fits on a full screen or the stretched desktop.
  Placement placement(int ww, int wh) const {
    const double scale = stripShown() ? shownScale() : scaleForWindow(area(), ww, wh);
    return placePicture(area(), ww, wh, scale);
  }

  // A full-screen request on X11 is carried out by the window manager; with
  // none running (a kiosk, a bare X server) the window would keep its size
  // and show a corner of the stretched picture. Then the window is made
  // borderless and laid over the display by hand, which the X server does
  // at once.
  void coverDisplayIfNotCovered() {
    if (!windowManagerMissing()) return;
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(displayIndex(), &bounds) != 0) return;
    SDL_SetWindowFullscreen(window_, 0);
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
    SDL_SetWindowSize(window_, bounds.w, bounds.h);
    desktop_by_hand_ = true;
  }

  // Back to a plain window after a switch the display refused.
  void restoreDisplay() {
    if (display_kind_ == DisplayKind::Windowed) SDL_SetWindowFullscreen(window_, 0);
    if (display_kind_ == DisplayKind::Desktop) {
      SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
  }

  // The input method's window goes below the given picture rectangle.
  void placeTextInput() {
    if (window_ == nullptr) return;
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    const Placement p = placement(ww, wh);
    SDL_Rect r{p.x + static_cast<int>(std::lround(text_area_.x * p.scale)),
               p.y + static_cast<int>(std::lround(text_area_.y * p.scale)),
               static_cast<int>(std::lround(text_area_.width * p.scale)),
               static_cast<int>(std::lround(text_area_.height * p.scale))};
    SDL_SetTextInputRect(&r);
  }

  // Reaps the web handlers that have ended, without waiting for the others.
  void reapOpeners() {
    std::erase_if(openers_, [](pid_t pid) {
      int status = 0;
      const pid_t r = ::waitpid(pid, &status, WNOHANG);
      return r == pid || (r < 0 && errno == ECHILD);
    });
  }

  // A button's state changes are queued as edges; each frame hands the engine
  // at most one edge per button. A press and a release that both arrived
  // since the last frame so reach it as a press in this frame and the
  // release in the next: no click is lost.
  void pushButtonEdge(int bit, bool down, int x, int y) {
    const auto pending = std::count_if(edges_.begin(), edges_.end(),
                                       [bit](const ButtonEdge& e) { return e.bit == bit; });
    if (pending >= kMaxPendingEdges) {
      // The new edge undoes the last one pending for this button.
      for (auto it = edges_.end(); it != edges_.begin();) {
        --it;
        if (it->bit == bit) {
          edges_.erase(it);
          return;
        }
      }
    }
    edges_.push_back({bit, down, x, y});
  }

  void deliverButtonEdges() {
    edge_pointer_ = false;
    int delivered = 0;
    for (auto it = edges_.begin(); it != edges_.end();) {
      if ((delivered & it->bit) != 0) {
        ++it;
        continue;
      }
      buttons_ = it->down ? (buttons_ | it->bit) : (buttons_ & ~it->bit);
      if (!edge_pointer_) {
        edge_pointer_ = true;
        edge_x_ = it->x;
        edge_y_ = it->y;
      }
      delivered |= it->bit;
      it = edges_.erase(it);
    }
  }

  // ---- AudioSink: the SDL audio device, fed with SDL_QueueAudio ----

  // Probing the sound devices takes a good part of a second on some
  // machines (every driver SDL knows is tried in turn), so the device is
  // opened on a worker thread while the start-up and the first frames go
  // on. Until it is there the mixer runs as if silent, and the last
  // kQueueAheadMs it mixed go to the device first, so that the sound starts
  // in step with the picture.
  bool openAudio() override {
    closeAudio();
    audio_done_.store(false);
    audio_opener_ = std::thread([this] {
      opened_device_ = openAudioDevice();
      // SDL keeps its error text (and other per-thread data) for each thread
      // that calls it; a thread it did not start must hand them back.
      SDL_TLSCleanup();
      audio_done_.store(true);
    });
    audio_pending_ = true;
    return false;
  }

  // Runs on the worker thread: touches only SDL's audio subsystem.
  static SDL_AudioDeviceID openAudioDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      std::fprintf(stderr, "velm: warning: no audio output (%s); playing silently\n",
                   SDL_GetError());
      return 0;
    }
    SDL_AudioSpec want{};
    want.freq = kAudioRate;
    want.format = AUDIO_S16LSB;
    want.channels = kAudioChannels;
    want.samples = 1024;
    want.callback = nullptr;  // fed from the frame loop
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
      std::fprintf(stderr, "velm: warning: no audio output (%s); playing silently\n",
                   SDL_GetError());
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    return id;
  }

  // Takes the device from the worker once it has finished (at once when
  // `wait`).
  void adoptAudioDevice(bool wait) {
    if (!audio_pending_ || (!wait && !audio_done_.load())) return;
    audio_opener_.join();
    audio_pending_ = false;
    audio_device_ = opened_device_;
    if (audio_device_ == 0) {
      pending_samples_.clear();
      return;
    }
    if (!pending_samples_.empty()) {
      SDL_QueueAudio(audio_device_, pending_samples_.data(),
                     static_cast<std::uint32_t>(pending_samples_.size() * sizeof(std::int16_t)));
    }
    pending_samples_.clear();
    pending_samples_.shrink_to_fit();
    SDL_PauseAudioDevice(audio_device_, 0);
  }

  void closeAudio() override {
    if (audio_pending_) adoptAudioDevice(true);
    if (audio_device_ != 0) {
      SDL_CloseAudioDevice(audio_device_);
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    audio_device_ = 0;
  }

  // With a device: what tops its queue up to kQueueAheadMs. Without one: the
  // time that passed, so voices end and the music moves on as if heard.
  std::size_t audioFramesDue() override {
    adoptAudioDevice(false);
    if (audio_device_ != 0) {
      const std::uint32_t queued = SDL_GetQueuedAudioSize(audio_device_) / (2 * kAudioChannels);
      const std::uint32_t target = kAudioRate * kQueueAheadMs / 1000;
      return queued >= target ? 0 : target - queued;
    }
    const std::uint64_t now = SDL_GetTicks64();
    const std::uint64_t elapsed =
        silent_last_ms_ == 0 ? kFramePeriodMs : std::min(now - silent_last_ms_, kMaxSilentFrameMs);
    silent_last_ms_ = now;
    silent_ms_ += elapsed;
    const std::uint64_t due = silent_ms_ * kAudioRate / 1000;
    const std::uint64_t frames = due - silent_frames_;
    silent_frames_ = due;
    return static_cast<std::size_t>(frames);
  }

  void writeAudio(const std::int16_t* samples, std::size_t frames) override {
    if (frames == 0) return;
    if (audio_pending_) {
      // Only the newest kQueueAheadMs are kept for the device.
      constexpr std::size_t kKeep = std::size_t{kAudioRate} * kQueueAheadMs / 1000 * kAudioChannels;
      pending_samples_.insert(pending_samples_.end(), samples, samples + frames * kAudioChannels);
      if (pending_samples_.size() > kKeep) {
        pending_samples_.erase(pending_samples_.begin(),
                               pending_samples_.end() - static_cast<std::ptrdiff_t>(kKeep));
      }
      return;
    }
    if (audio_device_ == 0) return;
    SDL_QueueAudio(audio_device_, samples,
                   static_cast<std::uint32_t>(frames * kAudioChannels * sizeof(std::int16_t)));
  }

  // ---- MovieSurface: the engine draws the movie into the back buffer ----

  bool beginMovie(int width, int height) override {
    if (window_ == nullptr || width <= 0 || height <= 0 || width > 16384 || height > 16384) {
      return true;
    }
    menu_.close();
    return false;
  }

  void endMovie() override {
    show_all_ = true;  // the picture comes back in full
    // Clicks during the movie do not carry over into the game.
    edges_.clear();
    buttons_ = held_buttons_;
  }

  int displayIndex() const {
    int i = window_ != nullptr ? SDL_GetWindowDisplayIndex(window_) : 0;
    return i < 0 ? 0 : i;
  }

  void applyIcon() {
    if (!icon_wanted_ || window_ == nullptr) return;
    std::vector<std::uint32_t> pixels = drawWindowIcon();
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kIconSize, kIconSize, 32,
                                                        kIconSize * 4, SDL_PIXELFORMAT_ARGB8888);
    if (s == nullptr) return;
    SDL_SetWindowIcon(window_, s);
    SDL_FreeSurface(s);
  }

  void destroyTextures() {
    for (SDL_Texture** t : {&picture_tex_, &sharp_tex_, &canvas_tex_, &strip_tex_, &list_tex_}) {
      if (*t != nullptr) SDL_DestroyTexture(*t);
      *t = nullptr;
    }
    picture_tex_w_ = picture_tex_h_ = 0;
    sharp_tex_w_ = sharp_tex_h_ = 0;
    canvas_w_ = canvas_h_ = 0;
    canvas_valid_ = false;
    strip_tex_w_ = 0;
    list_tex_w_ = list_tex_h_ = 0;
    menu_repaint_ = true;
    show_all_ = true;
  }

  // Makes the picture texture match the back buffer (which the engine may
  // resize); false when there is nothing to show.
  bool ensurePictureTexture() {
    if (back_.width <= 0 || back_.height <= 0 ||
        back_.pixels.size() < static_cast<std::size_t>(back_.width) * back_.height * 4) {
      return false;
    }
    if (picture_tex_ != nullptr && picture_tex_w_ == back_.width &&
        picture_tex_h_ == back_.height) {
      return true;
    }
    if (picture_tex_ != nullptr) SDL_DestroyTexture(picture_tex_);
    // ARGB8888 is, in memory on a little-endian machine, the bytes B, G, R, A
    // of the back buffer.
    picture_tex_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, back_.width, back_.height);
    if (picture_tex_ == nullptr) return false;
    show_all_ = true;  // the new texture holds nothing yet
    SDL_SetTextureBlendMode(picture_tex_, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(picture_tex_, SDL_ScaleModeLinear);
    picture_tex_w_ = back_.width;
    picture_tex_h_ = back_.height;
    return true;
  }

  // Uploads `pixels` into `*tex`, re-creating it when the size changed.
  bool upload(SDL_Texture** tex, int& tex_w, int& tex_h, const FrameBuffer& pixels) {
    if (pixels.width <= 0 || pixels.height <= 0) return false;
    if (*tex == nullptr || tex_w != pixels.width || tex_h != pixels.height) {
      if (*tex != nullptr) SDL_DestroyTexture(*tex);
      *tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               pixels.width, pixels.height);
      if (*tex == nullptr) return false;
      SDL_SetTextureBlendMode(*tex, SDL_BLENDMODE_NONE);
      tex_w = pixels.width;
      tex_h = pixels.height;
    }
    SDL_UpdateTexture(*tex, nullptr, pixels.pixels.data(), pixels.width * 4);
    return true;
  }

  // Draws the picture (its rows `top` to `bottom` changed since the last
  // frame; all of them when the window must be drawn anew) and the menu
  // strip into the window. A picture scaled by other than a whole factor
  // (filtered, in two passes when enlarged) is kept, as the window shows it,
  // in a window-sized canvas, and only the window rows that the changed
  // picture rows reach are drawn into it again: the scaled copy is drawn
  // whole but clipped to those rows, so every pixel is the one a full draw
  // gives. The canvas then goes to the window in one unscaled copy. Without
  // a GPU-style renderer (whose clipping does not move the scaled pixels) or
  // with the frame caches off, the whole picture is scaled every frame.
  void drawScene(int top, int bottom) {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    const bool picture = ensurePictureTexture();
    const Placement p = placement(ww, wh);
    const SDL_Rect dst{p.x, p.y, p.width, p.height};
    // A whole factor is one nearest-neighbour copy of the picture, no dearer
    // than the canvas's own copy to the window: it needs no canvas.
    const bool whole = p.scale >= 1.0 && std::abs(p.scale - std::round(p.scale)) < 1e-9;
    if (picture && !whole && changes_only_ && canvas_exact_ && ensureCanvas(ww, wh) &&
        SDL_SetRenderTarget(renderer_, canvas_tex_) == 0) {
      if (!canvas_valid_) {
        top = 0;
        bottom = back_.height;
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
      }
      top = std::clamp(top, 0, back_.height);
      bottom = std::clamp(bottom, top, back_.height);
      if (top < bottom) drawPictureScaled(p.scale, dst, top, bottom);
      SDL_SetRenderTarget(renderer_, nullptr);
      canvas_valid_ = true;
      SDL_SetTextureScaleMode(canvas_tex_, SDL_ScaleModeNearest);
      SDL_RenderCopy(renderer_, canvas_tex_, nullptr, nullptr);
    } else {
      SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
      SDL_RenderClear(renderer_);
      if (picture) drawPictureScaled(p.scale, dst, 0, back_.height);
    }
    if (stripShown()) drawMenu(ww);
  }

  // Whether the renderer just made draws on the processor: SDL's own
  // software renderer, or OpenGL through Mesa's llvmpipe, softpipe or swrast.
  bool rendererRunsOnProcessor() {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) != 0) return false;
    if ((info.flags & SDL_RENDERER_SOFTWARE) != 0) return true;
    if (info.name == nullptr || SDL_strncmp(info.name, "opengl", 6) != 0) return false;
    // The renderer's context is current; GL_RENDERER names the driver.
    using GetString = const unsigned char* (*)(unsigned);
    auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (get == nullptr) return false;
    const auto* name = reinterpret_cast<const char*>(get(0x1F01));
    if (name == nullptr) return false;
    for (const char* soft : {"llvmpipe", "softpipe", "swrast"}) {
      if (SDL_strcasestr(name, soft) != nullptr) return true;
    }
    return false;
  }

  bool backValid() const {
    return back_.width > 0 && back_.height > 0 &&
           back_.pixels.size() >= static_cast<std::size_t>(back_.width) * back_.height * 4;
  }

  // ---- The software path: the window's own surface ----

  // Draws into the window's surface and hands the display only what
  // changed: the window rows that picture rows `top` to `bottom` reach (and
  // the open menu list over them), or everything when `all` is set, the
  // window's size or the menu changed. The picture is scaled on the
  // processor (soft_scale.h); at its own size its pixels are copied as they
  // are.
  void softDraw(int top, int bottom, bool all) {
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    if (s == nullptr) return;
    if (s != surface_ || s->w != surface_w_ || s->h != surface_h_) {
      surface_ = s;
      surface_w_ = s->w;
      surface_h_ = s->h;
      all = true;
    }
    const int ww = s->w;
    const int wh = s->h;
    const bool strip = stripShown();
    if (strip && (menu_.takeDirty() || menu_repaint_ || strip_pixels_.width != ww)) all = true;
    const Placement p = placement(ww, wh);
    const bool picture = backValid();
    if (picture && (axis_x_.source != back_.width || axis_x_.target != p.width ||
                    axis_y_.source != back_.height || axis_y_.target != p.height)) {
      axis_x_ = makeScaleAxis(back_.width, p.width);
      axis_y_ = makeScaleAxis(back_.height, p.height);
      all = true;
    }
    if (all) {
      SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
      if (picture) softPicture(s, p, 0, p.height);
      if (strip) {
        menu_repaint_ = false;
        paintMenuStrip(menu_, font_, ww, strip_pixels_);
        list_shown_ = paintMenuList(menu_, font_, list_pixels_);
        putPixels(s, strip_pixels_, 0, 0);
        if (list_shown_) putPixels(s, list_pixels_, listX(ww), menu_.listRect().y);
      }
      SDL_UpdateWindowSurface(window_);
      return;
    }
    if (!picture) return;
    int y0 = 0, y1 = 0;
    targetRange(axis_y_, top, bottom, y0, y1);
    if (y0 >= y1) return;
    softPicture(s, p, y0, y1);
    std::array<SDL_Rect, 2> rects{};
    int n = 0;
    const int x_from = std::max(p.x, 0);
    const int x_to = std::min(p.x + p.width, ww);
    const int r_from = std::max(p.y + y0, 0);
    const int r_to = std::min(p.y + y1, wh);
    if (x_from < x_to && r_from < r_to) rects[n++] = {x_from, r_from, x_to - x_from, r_to - r_from};
    if (strip && list_shown_) {
      // The open list lies over the picture: put back what the rows covered.
      const int lx = listX(ww);
      const int ly = menu_.listRect().y;
      putPixels(s, list_pixels_, lx, ly);
      rects[n++] = {lx, ly, list_pixels_.width, list_pixels_.height};
    }
    if (n > 0) SDL_UpdateWindowSurfaceRects(window_, rects.data(), n);
  }

  // The open menu list's left edge: kept inside the window where it fits,
  // as a native list is kept on screen.
  int listX(int window_width) {
    const MenuRect r = menu_.listRect();
    return std::max(0, std::min(r.x, window_width - r.width));
  }

  // Scales picture rows into target rows [y0, y1) of the picture's place in
  // the surface, a band of rows at a time.
  void softPicture(SDL_Surface* s, const Placement& p, int y0, int y1) {
    constexpr int kBandRows = 32;
    const int w = axis_x_.target;
    band_.resize(static_cast<std::size_t>(w) * kBandRows);
    std::array<std::uint32_t*, kBandRows> rows{};
    for (int r = y0; r < y1; r += kBandRows) {
      const int n = std::min(kBandRows, y1 - r);
      for (int i = 0; i < n; ++i) rows[i] = band_.data() + static_cast<std::size_t>(i) * w;
      scaleRows(back_.pixels.data(), back_.width * 4, axis_x_, axis_y_, r, r + n, rows.data(),
                scale_scratch_);
      putRows(s, band_.data(), w, p.x, p.y + r, w, n);
    }
  }

  void putPixels(SDL_Surface* s, const FrameBuffer& fb, int x, int y) {
    if (fb.width <= 0 || fb.height <= 0 ||
        fb.pixels.size() < static_cast<std::size_t>(fb.width) * fb.height * 4) {
      return;
    }
    putRows(s, reinterpret_cast<const std::uint32_t*>(fb.pixels.data()), fb.width, x, y, fb.width,
            fb.height);
  }

  // Writes w x h pixels (32-bit, bytes blue, green, red, alpha; `stride`
  // pixels a row) to the surface at (x, y), clipped to it: copied as they
  // are when the surface keeps the same bytes, else converted.
  static void putRows(SDL_Surface* s, const std::uint32_t* src, int stride, int x, int y, int w,
                      int h) {
    int sx = 0, sy = 0;
    if (x < 0) sx = -x, w += x, x = 0;
    if (y < 0) sy = -y, h += y, y = 0;
    w = std::min(w, s->w - x);
    h = std::min(h, s->h - y);
    if (w <= 0 || h <= 0) return;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return;
    const std::uint32_t* from = src + static_cast<std::ptrdiff_t>(sy) * stride + sx;
    auto* to = static_cast<std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch +
               static_cast<std::ptrdiff_t>(x) * s->format->BytesPerPixel;
    const Uint32 format = s->format->format;
    if (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) {
      const bool opaque = format == SDL_PIXELFORMAT_ARGB8888;
      for (int r = 0; r < h; ++r) {
        const std::uint32_t* a = from + static_cast<std::ptrdiff_t>(r) * stride;
        auto* b = reinterpret_cast<std::uint32_t*>(to + static_cast<std::ptrdiff_t>(r) * s->pitch);
        if (!opaque) {
          std::memcpy(b, a, static_cast<std::size_t>(w) * 4);
        } else {
          for (int i = 0; i < w; ++i) b[i] = a[i] | 0xFF000000u;
        }
      }
    } else {
      SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGB888, from, stride * 4, format, to, s->pitch);
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  }

  // Makes the canvas a target texture of the window's size; a new one holds
  // nothing yet.
  bool ensureCanvas(int w, int h) {
    if (w <= 0 || h <= 0) return false;
    if (canvas_tex_ != nullptr && canvas_w_ == w && canvas_h_ == h) return true;
    if (canvas_tex_ != nullptr) SDL_DestroyTexture(canvas_tex_);
    canvas_tex_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    canvas_w_ = canvas_h_ = 0;
    canvas_valid_ = false;
    if (canvas_tex_ == nullptr) return false;
    SDL_SetTextureBlendMode(canvas_tex_, SDL_BLENDMODE_NONE);
    canvas_w_ = w;
    canvas_h_ = h;
    return true;
  }

  // Draws the picture texture into `dst` (on the current target) sharply;
  // when only picture rows `top` to `bottom` changed, only the target rows
  // they reach are touched. Whole factors (and the picture's own size) copy
  // each pixel to a square of pixels. Other enlargements are "sharp
  // bilinear": the picture is first enlarged by the next whole factor up
  // with nearest-neighbour into a target texture, then that is scaled down
  // to `dst` with linear filtering, so only the one screen pixel at each
  // picture-pixel edge is blended and text keeps hard strokes instead of
  // the smear of a plain linear stretch. Reductions (a window scaled below
  // 1.0) are linear: they cannot keep every pixel.
  void drawPictureScaled(double scale, const SDL_Rect& dst, int top, int bottom) {
    const bool whole = scale >= 1.0 && std::abs(scale - std::round(scale)) < 1e-9;
    const bool all = top <= 0 && bottom >= back_.height;
    SDL_Rect clip{};
    if (!all) {
      // A linear filter reads the source rows next to a row's centre: two
      // rows of margin cover it at any scale.
      const double per_row = static_cast<double>(dst.h) / back_.height;
      const int y0 = std::max(0, static_cast<int>(std::floor(top * per_row)) - 2);
      const int y1 = std::min(dst.h, static_cast<int>(std::ceil(bottom * per_row)) + 2);
      clip = SDL_Rect{dst.x, dst.y + y0, dst.w, y1 - y0};
    }
    SDL_Texture* source = picture_tex_;
    if (whole || scale < 1.0 || !enlargeSharp(scale, top, bottom)) {
      SDL_SetTextureScaleMode(picture_tex_, whole ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    } else {
      source = sharp_tex_;
      SDL_SetTextureScaleMode(sharp_tex_, SDL_ScaleModeLinear);
    }
    if (!all) SDL_RenderSetClipRect(renderer_, &clip);
    SDL_RenderCopy(renderer_, source, nullptr, &dst);
    if (!all) SDL_RenderSetClipRect(renderer_, nullptr);
  }

  // Fills sharp_tex_ with the picture enlarged by ceil(scale), nearest-
  // neighbour (only the rows of picture rows `top` to `bottom` when the
  // texture already holds the rest); false when the renderer has no target
  // textures or the size is beyond what it takes (the caller then
  // stretches linearly). The current render target is kept.
  bool enlargeSharp(double scale, int top, int bottom) {
    const int k = static_cast<int>(std::ceil(scale - 1e-9));
    const int w = back_.width * k;
    const int h = back_.height * k;
    SDL_RendererInfo info{};
    if (SDL_RenderTargetSupported(renderer_) != SDL_TRUE ||
        SDL_GetRendererInfo(renderer_, &info) != 0 ||
        (info.max_texture_width > 0 && w > info.max_texture_width) ||
        (info.max_texture_height > 0 && h > info.max_texture_height)) {
      return false;
    }
    if (sharp_tex_ == nullptr || sharp_tex_w_ != w || sharp_tex_h_ != h) {
      if (sharp_tex_ != nullptr) SDL_DestroyTexture(sharp_tex_);
      sharp_tex_ =
          SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
      sharp_tex_w_ = sharp_tex_h_ = 0;
      if (sharp_tex_ == nullptr) return false;
      SDL_SetTextureBlendMode(sharp_tex_, SDL_BLENDMODE_NONE);
      sharp_tex_w_ = w;
      sharp_tex_h_ = h;
      top = 0;
      bottom = back_.height;
    }
    SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
    if (SDL_SetRenderTarget(renderer_, sharp_tex_) != 0) return false;
    const bool all = top <= 0 && bottom >= back_.height;
    // A whole factor maps each picture row to k rows exactly.
    const SDL_Rect rows{0, top * k, w, (bottom - top) * k};
    if (!all) SDL_RenderSetClipRect(renderer_, &rows);
    SDL_SetTextureScaleMode(picture_tex_, SDL_ScaleModeNearest);
    const int rc = SDL_RenderCopy(renderer_, picture_tex_, nullptr, nullptr);
    if (!all) SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderTarget(renderer_, previous);
    return rc == 0;
  }

  // Shows the message over the picture until the player presses OK (or
  // Return, Space, Escape), or the game is asked to close: closing the window
  // or SIGTERM ends the box, and processMessages() then reports the close.
  void runMessageBox(const std::string& utf8_text) {
    menu_.close();
    if (!software_ && ensurePictureTexture()) {
      SDL_UpdateTexture(picture_tex_, nullptr, back_.pixels.data(), back_.width * 4);
    }
    show_all_ = true;
    MessageBoxLayout layout;
    FrameBuffer panel;
    SDL_Texture* tex = nullptr;
    int tex_w = 0, tex_h = 0;
    int laid_out_for = -1;
    bool ok_hot = false;
    bool pressed_on_ok = false;
    bool repaint = true;
    bool done = false;
    while (!done && !closed_ && g_close_requested_by_signal == 0) {
      int ww = 0, wh = 0;
      SDL_GetWindowSize(window_, &ww, &wh);
      if (ww != laid_out_for) {
        layout = layoutMessageBox(font_, utf8_text, std::max(80, ww - 120));
        laid_out_for = ww;
        repaint = true;
      }
      MenuRect box{(ww - layout.width) / 2,
                   MenuStrip::kHeight + std::max(0, (wh - MenuStrip::kHeight - layout.height) / 2),
                   layout.width, layout.height};
      MenuRect ok = layout.ok_button;
      ok.x += box.x;
      ok.y += box.y;
      if (repaint) {
        paintMessageBox(font_, layout, ok_hot, panel);
        if (!software_) upload(&tex, tex_w, tex_h, panel);
        repaint = false;
      }
      if (software_) {
        // The whole window each time round: the box waits on events, so this
        // is a few pictures a second at most.
        SDL_Surface* s = SDL_GetWindowSurface(window_);
        if (s != nullptr) {
          softDraw(0, back_.height, true);
          putPixels(s, panel, box.x, box.y);
          SDL_UpdateWindowSurface(window_);
        }
      } else {
        drawScene(0, back_.height);
        if (tex != nullptr) {
          SDL_Rect dst{box.x, box.y, tex_w, tex_h};
          SDL_RenderCopy(renderer_, tex, nullptr, &dst);
        }
        SDL_RenderPresent(renderer_);
      }

      SDL_Event ev;
      if (!SDL_WaitEventTimeout(&ev, 50)) continue;
      switch (ev.type) {
        case SDL_MOUSEMOTION:
          pointer_x_ = ev.motion.x;
          pointer_y_ = ev.motion.y;
          if (ok.contains(pointer_x_, pointer_y_) != ok_hot) {
            ok_hot = !ok_hot;
            repaint = true;
          }
          break;
        case SDL_MOUSEBUTTONDOWN:
          if (ev.button.button == SDL_BUTTON_LEFT) {
            pressed_on_ok = ok.contains(ev.button.x, ev.button.y);
          }
          break;
        case SDL_MOUSEBUTTONUP:
          if (ev.button.button == SDL_BUTTON_LEFT) {
            done = pressed_on_ok && ok.contains(ev.button.x, ev.button.y);
            pressed_on_ok = false;
          }
          break;
        case SDL_KEYDOWN:
          switch (ev.key.keysym.scancode) {
            case SDL_SCANCODE_RETURN:
            case SDL_SCANCODE_KP_ENTER:
            case SDL_SCANCODE_SPACE:
            case SDL_SCANCODE_ESCAPE:
              done = true;
              break;
            default:
              break;
          }
          break;
        case SDL_KEYUP:
        case SDL_MOUSEWHEEL:
          break;  // the box's input is not the game's
        case SDL_RENDER_DEVICE_RESET:
          if (tex != nullptr) SDL_DestroyTexture(tex);
          tex = nullptr;
          repaint = true;
          handleEvent(ev);
          break;
        default:
          handleEvent(ev);  // window events, closing, dropped files
          break;
      }
    }
    if (tex != nullptr) SDL_DestroyTexture(tex);
    if (g_close_requested_by_signal != 0) closed_ = true;
  }

  void drawMenu(int window_width) {
    if (menu_.takeDirty() || strip_tex_w_ != window_width) menu_repaint_ = true;
    if (menu_repaint_) {
      menu_repaint_ = false;
      paintMenuStrip(menu_, font_, window_width, strip_pixels_);
      int strip_h = 0;
      upload(&strip_tex_, strip_tex_w_, strip_h, strip_pixels_);
      list_shown_ = paintMenuList(menu_, font_, list_pixels_) &&
                    upload(&list_tex_, list_tex_w_, list_tex_h_, list_pixels_);
    }
    if (strip_tex_ != nullptr) {
      SDL_Rect dst{0, 0, strip_tex_w_, MenuStrip::kHeight};
      SDL_RenderCopy(renderer_, strip_tex_, nullptr, &dst);
    }
    if (list_shown_ && list_tex_ != nullptr) {
      MenuRect r = menu_.listRect();
      // Kept inside the window where it fits, as a native list is kept on screen.
      int x = std::max(0, std::min(r.x, window_width - r.width));
      SDL_Rect dst{x, r.y, list_tex_w_, list_tex_h_};
      SDL_RenderCopy(renderer_, list_tex_, nullptr, &dst);
    }
  }

  // Holds the loop to one frame per kFramePeriodMs, sleeping (never
  // spinning) for what is left of the period.
  void pace() {
    const std::uint64_t freq = SDL_GetPerformanceFrequency();
    const std::uint64_t period = freq * kFramePeriodMs / 1000;
    std::uint64_t now = SDL_GetPerformanceCounter();
    if (last_present_ != 0 && now - last_present_ < period) {
      // To the microsecond: whole milliseconds would end most frames early.
      const std::uint64_t wait_us = (period - (now - last_present_)) * 1000000 / freq;
      if (wait_us > 0) std::this_thread::sleep_for(std::chrono::microseconds(wait_us));
      now = SDL_GetPerformanceCounter();
    }
    if (last_present_ != 0 && !frame_log_path_.empty() && frame_times_us_.size() < kFrameLogLimit) {
      frame_times_us_.push_back(static_cast<std::uint32_t>((now - last_present_) * 1000000 / freq));
    }
    last_present_ = now;
  }

  // The frame log (VELM_FRAME_LOG): one frame period in microseconds a
  // line, written when the window closes.
  void writeFrameLog() {
    if (frame_log_path_.empty() || frame_times_us_.empty()) return;
    std::string text;
    for (std::uint32_t t : frame_times_us_) text += std::to_string(t) + "\n";
    if (writeFileAtomic(frame_log_path_, text.data(), text.size())) {
      std::fprintf(stderr, "velm: cannot write the frame log %s\n", frame_log_path_.c_str());
    }
    frame_times_us_.clear();
  }

  void onResized(int w, int h) {
    if (text_input_) placeTextInput();
    if (!stripShown()) return;  // full screen: the picture fits whatever the size
    int ew = 0, eh = 0;
    windowSizeForScale(area(), shownScale(), ew, eh);
    // The size asked for by setWindowScale() keeps its exact scale; any other
    // size is the player's, and the scale follows the window.
    if (w != ew || h != eh) scale_ = scaleForWindow(area(), w, h) / pixel_ratio_;
    menu_.close();
    menu_repaint_ = true;
  }

  void handleEvent(const SDL_Event& ev) {
    switch (ev.type) {
      case SDL_QUIT:
        closed_ = true;
        break;
      case SDL_WINDOWEVENT:
        switch (ev.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            closed_ = true;
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            active_ = true;
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            active_ = false;
            menu_.close();
            // Keys and buttons released elsewhere never report their release.
            sdl_keys_.fill(0);
            buttons_ = 0;
            held_buttons_ = 0;
            edges_.clear();
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            onResized(ev.window.data1, ev.window.data2);
            show_all_ = true;
            break;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED:
          case SDL_WINDOWEVENT_MOVED:
            show_all_ = true;
            break;
          default:
            break;
        }
        break;
      case SDL_RENDER_DEVICE_RESET:
        destroyTextures();
        break;
      case SDL_RENDER_TARGETS_RESET:
        show_all_ = true;  // the canvas and the enlarged picture lost their pixels
        break;
      case SDL_MOUSEMOTION:
        pointer_x_ = ev.motion.x;
        pointer_y_ = ev.motion.y;
        if (stripShown()) menu_.move(pointer_x_, pointer_y_);
        break;
      case SDL_MOUSEBUTTONDOWN: {
        pointer_x_ = ev.button.x;
        pointer_y_ = ev.button.y;
        bool taken = false;
        if (stripShown()) {
          taken = ev.button.button == SDL_BUTTON_LEFT ? menu_.press(pointer_x_, pointer_y_)
                                                      : menu_.pressOther(pointer_x_, pointer_y_);
        }
        const int bit = buttonBit(ev.button.button);
        if (!taken && bit != 0 && (held_buttons_ & bit) == 0) {
          held_buttons_ |= bit;
          pushButtonEdge(bit, true, pointer_x_, pointer_y_);
        }
        break;
      }
      case SDL_MOUSEBUTTONUP: {
        pointer_x_ = ev.button.x;
        pointer_y_ = ev.button.y;
        if (ev.button.button == SDL_BUTTON_LEFT && stripShown()) {
          menu_.release(pointer_x_, pointer_y_);
        }
        const int bit = buttonBit(ev.button.button);
        if (bit != 0 && (held_buttons_ & bit) != 0) {
          held_buttons_ &= ~bit;
          pushButtonEdge(bit, false, pointer_x_, pointer_y_);
        }
        break;
      }
      case SDL_TEXTINPUT:
        if (text_input_) {
          committed_ += utf8ToCp932Dropping(ev.text.text, 0, nullptr);
          composition_ = {};
        }
        break;
      case SDL_TEXTEDITING:
        if (text_input_) {
          composition_.text = utf8ToCp932Dropping(ev.edit.text, ev.edit.start, &composition_.caret);
        }
        break;
      case SDL_TEXTEDITING_EXT:
        if (text_input_) {
          composition_.text =
              utf8ToCp932Dropping(ev.editExt.text, ev.editExt.start, &composition_.caret);
        }
        if (ev.editExt.text != nullptr) SDL_free(ev.editExt.text);
        break;
      case SDL_MOUSEWHEEL:
        if (menu_.openIndex() < 0) {
          wheel_ += ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev.wheel.y : ev.wheel.y;
        }
        break;
      case SDL_KEYDOWN: {
        SDL_Scancode sc = ev.key.keysym.scancode;
        // Escape closes an open menu list and goes no further.
        if (sc == SDL_SCANCODE_ESCAPE && menu_.cancel()) break;
        if (sc > SDL_SCANCODE_UNKNOWN && sc < SDL_NUM_SCANCODES) {
          sdl_keys_[static_cast<std::size_t>(sc)] = 1;
        }
        break;
      }
      case SDL_KEYUP: {
        SDL_Scancode sc = ev.key.keysym.scancode;
        if (sc > SDL_SCANCODE_UNKNOWN && sc < SDL_NUM_SCANCODES) {
          sdl_keys_[static_cast<std::size_t>(sc)] = 0;
        }
        break;
      }
      case SDL_DROPFILE:
        if (ev.drop.file != nullptr) {
          // Paths arrive in UTF-8; a character with no CP932 form becomes '?'.
          dropped_.push_back(utf8ToCp932Lossy(ev.drop.file));
          SDL_free(ev.drop.file);
        }
        break;
      case SDL_DROPTEXT:
        if (ev.drop.file != nullptr) SDL_free(ev.drop.file);
        break;
      default:
        break;
    }
  }

  static int buttonBit(Uint8 button) {
    if (button == SDL_BUTTON_LEFT) return kButtonLeft;
    if (button == SDL_BUTTON_RIGHT) return kButtonRight;
    return 0;
  }

  MenuFont font_;
  MenuStrip menu_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* picture_tex_ = nullptr;
  SDL_Texture* strip_tex_ = nullptr;
  SDL_Texture* list_tex_ = nullptr;
  int picture_tex_w_ = 0, picture_tex_h_ = 0;
  SDL_Texture* sharp_tex_ = nullptr;  // the picture enlarged by a whole factor
  int sharp_tex_w_ = 0, sharp_tex_h_ = 0;
  SDL_Texture* canvas_tex_ = nullptr;  // the window's picture part as last shown
  int canvas_w_ = 0, canvas_h_ = 0;
  bool canvas_valid_ = false;
  bool canvas_exact_ = false;  // clipped scaled copies keep their pixels
  // The software path: the choice asked for, whether the window's surface is
  // drawn instead of a renderer, the surface last drawn and the scaling
  // taps for the picture's place in it.
  RendererChoice renderer_choice_ = RendererChoice::Auto;
  bool software_ = false;
  SDL_Surface* surface_ = nullptr;
  int surface_w_ = 0, surface_h_ = 0;
  ScaleAxis axis_x_, axis_y_;
  ScaleScratch scale_scratch_;
  std::vector<std::uint32_t> band_;
  int strip_tex_w_ = 0;
  int list_tex_w_ = 0, list_tex_h_ = 0;
  FrameBuffer strip_pixels_;
  FrameBuffer list_pixels_;
  bool menu_repaint_ = true;
  bool list_shown_ = false;

  GraphicsMode mode_;
  FrameBuffer back_;
  std::string title_;  // UTF-8
  bool icon_wanted_ = false;
  bool resizable_ = false;
  bool keep_running_inactive_ = false;
  bool menu_in_full_screen_ = false;
  double scale_ = 1.0;   // the engine's window scale
  int pixel_ratio_ = 1;  // physical pixels per picture pixel at scale 1.0
  bool active_ = true;
  bool closed_ = false;
  std::uint64_t last_present_ = 0;
  static constexpr std::size_t kFrameLogLimit = 1 << 20;
  std::string frame_log_path_;
  std::vector<std::uint32_t> frame_times_us_;
  // Presenting only what changed: the pixels the window shows, and whether
  // the next frame must be shown in full (exposed, resized, new textures).
  bool changes_only_ = true;
  bool show_all_ = true;
  std::vector<std::uint8_t> shown_;
  int shown_width_ = 0;

  int pointer_x_ = 0;  // window coordinates
  int pointer_y_ = 0;
  int buttons_ = 0;       // the bits the engine sees this frame
  int held_buttons_ = 0;  // the bits after every event so far
  struct ButtonEdge {
    int bit;
    bool down;
    int x, y;  // window coordinates of the event
  };
  std::deque<ButtonEdge> edges_;  // not yet handed to the engine
  bool edge_pointer_ = false;     // this frame hands over an edge made at:
  int edge_x_ = 0;
  int edge_y_ = 0;
  int wheel_ = 0;
  std::array<std::uint8_t, SDL_NUM_SCANCODES> sdl_keys_{};
  std::vector<std::string> dropped_;

  DisplayKind display_kind_ = DisplayKind::Windowed;
  bool desktop_by_hand_ = false;  // the desktop stretch without a window manager
  bool text_input_ = false;
  PictureRect text_area_;
  std::string committed_;  // CP932
  Composition composition_;
  SDL_AudioDeviceID audio_device_ = 0;
  // The device being opened on the worker thread: opened_device_ is written
  // by the worker before it sets audio_done_, and read only after the join.
  std::thread audio_opener_;
  std::atomic<bool> audio_done_{false};
  SDL_AudioDeviceID opened_device_ = 0;
  bool audio_pending_ = false;
  std::vector<std::int16_t> pending_samples_;
  std::uint64_t silent_last_ms_ = 0;  // SDL ticks at the last frame without a device
  std::uint64_t silent_ms_ = 0;
  std::uint64_t silent_frames_ = 0;
  std::vector<pid_t> openers_;  // web handlers still to be reaped

  bool video_started_ = false;
  bool signals_installed_ = false;
  struct sigaction old_term_ {};
  struct sigaction old_int_ {};
};

}  // namespace

bool parseRendererChoice(std::string_view text, RendererChoice& out) {
  if (text == "auto") {
    out = RendererChoice::Auto;
  } else if (text == "gpu") {
    out = RendererChoice::Gpu;
  } else if (text == "software") {
    out = RendererChoice::Software;
  } else {
    return false;
  }
  return true;
}

bool openGlWouldBeSoftware(const std::string& dev) {
  const char* always = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  if (always != nullptr && *always != '\0' && std::strcmp(always, "0") != 0 &&
      SDL_strcasecmp(always, "false") != 0) {
    return true;
  }
  if (const char* gallium = std::getenv("GALLIUM_DRIVER"); gallium != nullptr) {
    for (const char* name : {"llvmpipe", "softpipe", "swrast"}) {
      if (SDL_strcasecmp(gallium, name) == 0) return true;
    }
  }
  // A GPU shows up as a render or card node of the kernel's DRM, or as the
  // NVIDIA driver's own nodes; without any of them every OpenGL is Mesa's
  // software one.
  auto hasEntry = [](const std::string& folder, std::initializer_list<const char*> prefixes) {
    DIR* d = ::opendir(folder.c_str());
    if (d == nullptr) return false;
    bool found = false;
    while (!found) {
      const dirent* e = ::readdir(d);
      if (e == nullptr) break;
      for (const char* prefix : prefixes) {
        if (std::strncmp(e->d_name, prefix, std::strlen(prefix)) == 0) found = true;
      }
    }
    ::closedir(d);
    return found;
  };
  return !hasEntry(dev + "/dri", {"renderD", "card"}) && !hasEntry(dev, {"nvidia"});
}

std::unique_ptr<Platform> createSdlPlatform(std::string& error, RendererChoice renderer) {
  auto platform = std::make_unique<SdlPlatform>(renderer);
  if (platform->start(error)) return nullptr;
  return platform;
}

}  // namespace velm
