// The platform: everything the engine needs from the operating system, behind
// one small interface. Two backends implement it: sdl/ for real play and
// headless/ for tests and batch runs. Everything above this layer runs the
// same on both. Strings crossing this interface are CP932 byte strings unless
// a comment says otherwise; the backends convert at the OS edge.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velm {

// A 32-bit picture, bytes blue, green, red, alpha per pixel, rows back to back.
struct FrameBuffer {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4
  // Rows [changed_top, changed_bottom) may differ from the frame last handed
  // to presentFrame(); the rows outside are the same. Whoever writes the
  // buffer widens the band (allRowsChanged() when it cannot tell);
  // presentFrame() empties it once the frame is shown.
  int changed_top = 0;
  int changed_bottom = 1 << 30;
  void allRowsChanged() {
    changed_top = 0;
    changed_bottom = 1 << 30;
  }
  void rowsChanged(int top, int bottom) {
    if (top >= bottom) return;
    if (changed_top >= changed_bottom) {
      changed_top = top;
      changed_bottom = bottom;
      return;
    }
    changed_top = top < changed_top ? top : changed_top;
    changed_bottom = bottom > changed_bottom ? bottom : changed_bottom;
  }
  void shown() { changed_top = changed_bottom = 0; }
};

struct GraphicsMode {
  int width = 640;
  int height = 480;
};

// A full-screen display mode the display offers.
struct DisplayMode {
  int width = 0;
  int height = 0;
  int depth = 32;  // bits a pixel
  bool operator==(const DisplayMode&) const = default;
};

// How the picture is shown.
enum class DisplayKind {
  Windowed,    // a window with the menu strip, scaled by the window scale
  FullScreen,  // the display switched to a mode of the back buffer's size
  Desktop,     // a borderless window over the whole desktop, picture stretched
};

// A rectangle in picture coordinates.
struct PictureRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// Text an input method is still composing (not yet committed), CP932.
struct Composition {
  std::string text;
  int caret = 0;  // byte offset of the caret in `text`
};

// Sample rate and channels of the audio the engine hands the platform:
// 16-bit signed, interleaved stereo.
inline constexpr int kAudioRate = 44100;
inline constexpr int kAudioChannels = 2;

// Where the mixed audio goes. The engine pulls from its mixer once a frame,
// on its own thread: it asks how many sample frames are due and writes them.
class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // Opens the output; true when there is none (the engine then runs
  // silently: frames are still due and mixed, and dropped here).
  virtual bool openAudio() = 0;
  virtual void closeAudio() = 0;
  // Sample frames to mix this frame (at most a second's worth).
  virtual std::size_t audioFramesDue() = 0;
  // Takes `frames` interleaved stereo frames.
  virtual void writeAudio(const std::int16_t* samples, std::size_t frames) = 0;
};

// What the platform does around a movie. The engine plays a movie inside
// its frame loop: it draws each picture into the back buffer, paces them
// with milliseconds() and mixes the sound into audio(), so the window is
// presented and served as in any frame. beginMovie says a movie of that size
// starts (menus and popups of the window close); endMovie says it ended:
// clicks and key presses made while it played do not reach the game.
class MovieSurface {
 public:
  virtual ~MovieSurface() = default;
  // True = failed (no movie can be shown; the caller goes on without it).
  virtual bool beginMovie(int width, int height) = 0;
  virtual void endMovie() = 0;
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
  // The back buffer the engine composes into; presentFrame() shows it, and
  // shows nothing new when its changed rows hold what was shown already.
  virtual FrameBuffer& backBuffer() = 0;
  virtual void presentFrame() = 0;
  // false: every frame is presented in full, whatever changed (the switch
  // that turns the frame caches off, to rule them out).
  virtual void setPresentChangesOnly(bool only) { (void)only; }
  // Processes window messages; -1 when the window has been closed, else 0.
  virtual int processMessages() = 0;
  virtual void showErrorBox(const std::string& cp932_message) = 0;
  // Total video memory in bytes, or -1 when the platform cannot tell.
  virtual std::int64_t videoMemoryBytes() const { return -1; }

  // Display modes. The full-screen modes the display offers, largest first.
  virtual std::vector<DisplayMode> displayModes() const = 0;
  // Switches how the picture is shown, with a back buffer of width x height
  // (the size the engine then composes at; backBuffer() has it, cleared):
  // Windowed at the picture size, FullScreen in the display mode width x
  // height x depth, Desktop stretched over the whole desktop. True = failed;
  // the display and the back buffer then stay as they were.
  virtual bool setDisplay(DisplayKind kind, int width, int height, int depth) = 0;
  virtual DisplayKind displayKind() const = 0;

  // Text input (the name entry). Between startTextInput and stopTextInput
  // typed text arrives as committed text and input-method composition; the
  // input method's candidate window goes near `area`.
  virtual void startTextInput(const PictureRect& area) = 0;
  virtual void stopTextInput() = 0;
  virtual bool textInputActive() const = 0;
  // Text committed since the last call (CP932; characters with no CP932
  // form are dropped), and the composition now in progress.
  virtual std::string takeCommittedText() = 0;
  virtual Composition composition() const = 0;

  // The audio output and the movie surface.
  virtual AudioSink& audio() = 0;
  virtual MovieSurface& movies() = 0;

  // Opens a web address in the desktop's handler without waiting for it.
  // Only http://, https:// and mailto: addresses are opened; true = refused
  // or could not be started, with the reason in `why` (CP932).
  virtual bool openWebAddress(const std::string& cp932_address, std::string& why) = 0;
  // Makes `path` (as the command line or the registry gave it) the working
  // directory; true = failed.
  virtual bool changeDirectory(const std::string& path) = 0;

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
  // Moves the pointer to a point in client coordinates, as if the player had
  // moved it there.
  virtual void warpPointer(int x, int y) = 0;
  virtual int pointerButtons() const = 0;
  virtual int takeWheel() = 0;  // notches since the last call, up positive
  virtual void readKeys(KeyStates& out) const = 0;
};

}  // namespace velm
