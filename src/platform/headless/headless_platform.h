// The deterministic platform for tests and batch runs: no window, a virtual
// clock, input from a timed event script, the back buffer written to PNG on
// request.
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

class HeadlessPlatform : public Platform {
 public:
  HeadlessPlatform();

  // Milliseconds the virtual clock advances at each presented frame.
  void setFrameMs(int ms) { frame_ms_ = ms; }
  // Milliseconds the clock advances on every milliseconds() call: a running
  // loop (such as a script that never yields) sees time pass and ends its
  // slice budget, deterministically.
  void setTickPerQuery(int ms) { tick_per_query_ = ms; }
  void setEvents(std::vector<InputEvent> events) { events_ = std::move(events); }
  // Adds events to those still to come (a frame already passed counts as
  // the next one applied).
  void addEvents(std::vector<InputEvent> events);
  // Frame number the next processMessages()/present belongs to.
  int frame() const { return frame_; }
  // Writes the back buffer as PNG; true = failed.
  bool writeScreenshot(const std::string& path) const;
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
  int desktopWidth() const override { return 1920; }
  int desktopHeight() const override { return 1080; }
  int workAreaHeight() const override { return work_area_height_; }
  void setWorkAreaHeight(int h) { work_area_height_ = h; }
  int dotsPerInchX() const override { return 96; }
  // Reports more video memory than any game needs.
  std::int64_t videoMemoryBytes() const override { return 512ll << 20; }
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
  int pointerButtons() const override { return buttons_; }
  int takeWheel() override;
  void readKeys(KeyStates& out) const override { out = keys_; }

  const std::string& title() const { return title_; }
  const std::string& lastError() const { return last_error_; }

 private:
  FrameBuffer back_;
  std::vector<InputEvent> events_;
  std::size_t next_event_ = 0;
  int frame_ = 0;
  int frame_ms_ = 16;
  int tick_per_query_ = 0;
  std::int64_t clock_ms_ = 0;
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
