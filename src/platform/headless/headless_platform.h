// The deterministic platform for tests and batch runs: no window, a virtual
// clock, input from a timed event script, the back buffer written to PNG on
// request, the mixed audio kept in a buffer when asked for, display modes and
// a desktop size as the options give them, web addresses recorded and never
// opened.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace velm {

// One line of an input script: "FRAME EVENT ARGS".
struct InputEvent {
  int frame = 0;
  enum class Kind {
    Move,
    Press,
    Release,
    Wheel,
    KeyDown,
    KeyUp,
    Drop,
    Menu,
    Text,
    Compose,
    Inactive,
    Active,
    Close
  } kind = Kind::Move;
  int x = 0;
  int y = 0;
  int value = 0;     // button bits, wheel notches or key code
  std::string text;  // path, menu label or text (CP932)
};

// Parses an input script. On a malformed line returns nullopt and sets
// `error` to a message naming the line.
std::optional<std::vector<InputEvent>> parseInputScript(const std::string& text,
                                                        std::string& error);
// DirectInput code of a key name such as RETURN or A, or a number; -1 if none.
int keyCodeByName(const std::string& name);

// The audio of one headless frame: the nominal frame time, so a run gives the
// same samples whatever the machine and whatever --frame-ms says.
inline constexpr int kHeadlessAudioFrameMs = 16;
// The audio capture keeps at most this much (about 300 MB); later frames are
// mixed and dropped.
inline constexpr std::uint64_t kMaxCaptureMs = 30ull * 60 * 1000;

// Full-screen modes of the headless display unless the options say others.
std::vector<DisplayMode> defaultHeadlessDisplayModes();
// Parses "WxHxD,WxHxD,..." (depth 16 or 32); nullopt when malformed.
std::optional<std::vector<DisplayMode>> parseDisplayModes(const std::string& text);
// Parses "WxH" (each 1..16384); false when malformed.
bool parseSize(const std::string& text, int& width, int& height);

class HeadlessPlatform : public Platform, private AudioSink, private MovieSurface {
 public:
  HeadlessPlatform();

  // Milliseconds the virtual clock advances at each presented frame.
  void setFrameMs(int ms) { frame_ms_ = ms; }
  // Microseconds the clock advances on every milliseconds() call (default 1):
  // a running loop (such as a script that never yields) sees time pass and
  // ends its slice budget, deterministically, after about 10,000 queries.
  void setQueryCostUs(int us) { query_cost_us_ = us; }
  // The desktop and the full-screen modes the display offers.
  void setDesktopSize(int width, int height) {
    desktop_width_ = width;
    desktop_height_ = height;
  }
  void setDisplayModes(std::vector<DisplayMode> modes) { modes_ = std::move(modes); }
  // Makes setDisplay() refuse every switch to `kind`, as a display or window
  // manager that will not change modes does.
  void refuseDisplay(DisplayKind kind, bool refused) { refused_[static_cast<int>(kind)] = refused; }
  // Keeps the mixed audio from now on (see kMaxCaptureMs).
  void captureAudio(bool on) { capturing_ = on; }
  // Interleaved stereo at kAudioRate.
  const std::vector<std::int16_t>& capturedAudio() const { return captured_; }
  // Web addresses the engine opened (recorded only; CP932).
  const std::vector<std::string>& openedAddresses() const { return opened_; }
  // Where the input method's window was asked to go.
  const PictureRect& textInputArea() const { return text_area_; }
  void setEvents(std::vector<InputEvent> events) { events_ = std::move(events); }
  // Adds events to those still to come (a frame already passed counts as
  // the next one applied).
  void addEvents(std::vector<InputEvent> events);
  // Frame number the next processMessages()/present belongs to.
  int frame() const { return frame_; }
  // Writes the back buffer as PNG; true = failed.
  bool writeScreenshot(const std::string& path) const;
  // Recording of the presented frames: a hash of each whole back buffer,
  // and a check that no row outside a frame's changed band differs from
  // the frame before (a composer that narrows the band wrongly is caught).
  void recordFrames(bool on) { record_frames_ = on; }
  const std::vector<std::uint64_t>& frameHashes() const { return frame_hashes_; }
  // Frames whose pixels changed outside the band they declared.
  const std::vector<int>& bandViolations() const { return band_violations_; }
  // Frames presented with pixels that differ from the frame before (the
  // frames a window would have to show).
  int changedFrames() const { return changed_frames_; }
  // Applies the events of the current frame (called by presentFrame for the
  // next frame, and once at the start).
  void applyEvents();

  bool openWindow(const GraphicsMode& mode) override;
  void closeWindow() override {}
  void setWindowTitle(const std::string& t) override { title_ = t; }
  void setWindowIcon(int) override {}
  void setResizable(bool) override {}
  void setKeepRunningInactive(bool) override {}
  void setMenuShownInFullScreen(bool) override {}
  void setWindowScale(double s) override { scale_ = s; }
  double windowScale() const override { return scale_; }
  bool windowActive() const override { return active_; }
  int desktopWidth() const override { return desktop_width_; }
  int desktopHeight() const override { return desktop_height_; }
  int workAreaHeight() const override { return work_area_height_; }
  void setWorkAreaHeight(int h) { work_area_height_ = h; }
  int dotsPerInchX() const override { return 96; }
  // Reports more video memory than any game needs.
  std::int64_t videoMemoryBytes() const override { return 512ll << 20; }
  std::vector<DisplayMode> displayModes() const override { return modes_; }
  bool setDisplay(DisplayKind kind, int width, int height, int depth) override;
  DisplayKind displayKind() const override { return display_kind_; }
  void startTextInput(const PictureRect& area) override;
  void stopTextInput() override;
  bool textInputActive() const override { return text_input_; }
  std::string takeCommittedText() override;
  Composition composition() const override { return composition_; }
  AudioSink& audio() override { return *this; }
  MovieSurface& movies() override { return *this; }
  bool openWebAddress(const std::string& cp932_address, std::string& why) override;
  bool changeDirectory(const std::string& path) override;
  FrameBuffer& backBuffer() override { return back_; }
  void presentFrame() override;
  int processMessages() override;
  void showErrorBox(const std::string& message) override;

  void addMenuItem(const std::string& parent, const std::string& label) override;
  void removeMenuItem(const std::string& label) override;
  void enableMenuItem(const std::string& label, bool enabled) override;
  bool menuItemChosen(const std::string& label) override;
  // Menu items in the order added, for tests: (parent, label, enabled).
  struct MenuItem {
    std::string parent;
    std::string label;
    bool enabled = true;
  };
  const std::vector<MenuItem>& menuItems() const { return menu_; }

  std::vector<std::string> droppedFiles() const override { return dropped_; }
  void clearDroppedFiles() override { dropped_.clear(); }

  std::int64_t milliseconds() override;
  void pointerPosition(int& x, int& y) const override {
    x = pointer_x_;
    y = pointer_y_;
  }
  void warpPointer(int x, int y) override {
    pointer_x_ = x;
    pointer_y_ = y;
  }
  int pointerButtons() const override { return buttons_; }
  int takeWheel() override;
  void readKeys(KeyStates& out) const override { out = keys_; }

  const std::string& title() const { return title_; }
  const std::string& lastError() const { return last_error_; }

 private:
  // AudioSink: every frame is kHeadlessAudioFrameMs of audio, exactly,
  // however the milliseconds divide into sample frames.
  bool openAudio() override { return false; }
  void closeAudio() override {}
  std::size_t audioFramesDue() override;
  void writeAudio(const std::int16_t* samples, std::size_t frames) override;
  // MovieSurface: any sane size can be shown (in the back buffer).
  bool beginMovie(int width, int height) override;
  void endMovie() override {}

  FrameBuffer back_;
  std::vector<InputEvent> events_;
  std::size_t next_event_ = 0;
  int frame_ = 0;
  bool record_frames_ = false;
  std::vector<std::uint64_t> frame_hashes_;
  std::vector<int> band_violations_;
  std::vector<std::uint8_t> shown_;  // the last presented pixels
  int shown_width_ = 0;
  int changed_frames_ = 0;
  int frame_ms_ = 16;
  int query_cost_us_ = 1;
  std::int64_t clock_us_ = 0;
  int desktop_width_ = 1920;
  int desktop_height_ = 1080;
  std::vector<DisplayMode> modes_ = defaultHeadlessDisplayModes();
  DisplayKind display_kind_ = DisplayKind::Windowed;
  bool refused_[3] = {false, false, false};
  bool text_input_ = false;
  PictureRect text_area_;
  std::string committed_;
  Composition composition_;
  bool capturing_ = false;
  std::vector<std::int16_t> captured_;
  std::uint64_t audio_ms_ = 0;
  std::uint64_t audio_frames_ = 0;
  std::vector<std::string> opened_;
  std::string title_;
  std::string last_error_;
  double scale_ = 1.0;
  bool active_ = true;
  bool closed_ = false;
  int work_area_height_ = 1040;
  int pointer_x_ = 0;
  int pointer_y_ = 0;
  int buttons_ = 0;
  int wheel_ = 0;
  KeyStates keys_{};
  std::vector<MenuItem> menu_;
  std::multiset<std::string> chosen_;
  std::vector<std::string> dropped_;
};

}  // namespace velm
