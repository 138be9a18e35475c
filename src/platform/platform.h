// The platform: everything the engine needs from the operating system, behind
// one small interface. Two backends implement it: sdl/ for real play and
// headless/ for tests and batch runs. Everything above this layer runs the
// same on both. Strings crossing this interface are CP932 byte strings unless
// a comment says otherwise; the backends convert at the OS edge.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace velm {

// A 32-bit picture, bytes blue, green, red, alpha per pixel, rows back to back.
struct FrameBuffer {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4
};

struct GraphicsMode {
  int width = 640;
  int height = 480;
};

// Number of DirectInput scan codes; key states are indexed by these codes.
inline constexpr int kKeyCount = 256;
using KeyStates = std::array<std::uint8_t, kKeyCount>;

// The button bits of pointerButtons().
inline constexpr int kButtonLeft = 1;
inline constexpr int kButtonRight = 2;

class Platform {
 public:
  virtual ~Platform() = default;

  // Display and window.
  virtual bool openWindow(const GraphicsMode& mode) = 0;  // true = failed
  virtual void closeWindow() = 0;
  virtual void setWindowTitle(const std::string& cp932_title) = 0;
  virtual void setWindowIcon(int resource_id) = 0;
  virtual void setResizable(bool resizable) = 0;
  virtual void setKeepRunningInactive(bool keep) = 0;
  virtual void setMenuShownInFullScreen(bool shown) = 0;
  // Display scale of the window: 1.0 shows the picture at its own size.
  virtual void setWindowScale(double scale) = 0;
  virtual double windowScale() const = 0;
  virtual bool windowActive() const = 0;
  virtual int desktopWidth() const = 0;
  virtual int desktopHeight() const = 0;
  virtual int workAreaHeight() const = 0;
  virtual int dotsPerInchX() const = 0;
  // The back buffer the engine composes into; presentFrame() shows it.
  virtual FrameBuffer& backBuffer() = 0;
  virtual void presentFrame() = 0;
  // Processes window messages; -1 when the window has been closed, else 0.
  virtual int processMessages() = 0;
  virtual void showErrorBox(const std::string& cp932_message) = 0;
  // Total video memory in bytes, or -1 when the platform cannot tell.
  virtual std::int64_t videoMemoryBytes() const { return -1; }

  // Window menu. Items are named by their CP932 labels; a parent of "" puts
  // the item on the top level.
  virtual void addMenuItem(const std::string& parent, const std::string& label) = 0;
  virtual void removeMenuItem(const std::string& label) = 0;
  virtual void enableMenuItem(const std::string& label, bool enabled) = 0;
  // True once for each time the player chose the item.
  virtual bool menuItemChosen(const std::string& label) = 0;

  // Dropped files, oldest first, as CP932 paths.
  virtual std::vector<std::string> droppedFiles() const = 0;
  virtual void clearDroppedFiles() = 0;

  // Clock and input.
  virtual std::int64_t milliseconds() = 0;
  virtual void pointerPosition(int& x, int& y) const = 0;  // client coordinates
  virtual int pointerButtons() const = 0;
  virtual int takeWheel() = 0;  // notches since the last call, up positive
  virtual void readKeys(KeyStates& out) const = 0;
};

}  // namespace velm
