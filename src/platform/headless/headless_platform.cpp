/*
 * Implements the headless platform: option strings become sizes and display modes, and a text
 * input script becomes InputEvents sorted by frame. applyEvents replays those events into the
 * pointer, button, wheel, key, menu, drop, text and window state that the Platform getters report.
 * Replay is paced by frame_: openWindow applies frame 0, and each presentFrame compares and
 * records the back buffer, advances the frame counter and virtual clock, then applies the next
 * frame's events. Audio and time come from counters, never from the machine, so a run repeats
 * exactly.
 */
#include "platform/headless/headless_platform.h"

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <utility>

#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/web_address.h"

namespace velm {

namespace {

// One name-to-scan-code entry. Several names share a code (BACK and BACKSPACE are both 14), and
// the lookup compares against an upper-cased name and takes the first match.
struct KeyName {
  const char* name;
  int code;
};

// DirectInput scan codes by name.
constexpr KeyName kKeyNames[] = {
    {"ESCAPE", 1},     {"1", 2},
    {"2", 3},          {"3", 4},
    {"4", 5},          {"5", 6},
    {"6", 7},          {"7", 8},
    {"8", 9},          {"9", 10},
    {"0", 11},         {"MINUS", 12},
    {"EQUALS", 13},    {"BACK", 14},
    {"BACKSPACE", 14}, {"TAB", 15},
    {"Q", 16},         {"W", 17},
    {"E", 18},         {"R", 19},
    {"T", 20},         {"Y", 21},
    {"U", 22},         {"I", 23},
    {"O", 24},         {"P", 25},
    {"LBRACKET", 26},  {"RBRACKET", 27},
    {"RETURN", 28},    {"ENTER", 28},
    {"LCONTROL", 29},  {"A", 30},
    {"S", 31},         {"D", 32},
    {"F", 33},         {"G", 34},
    {"H", 35},         {"J", 36},
    {"K", 37},         {"L", 38},
    {"SEMICOLON", 39}, {"APOSTROPHE", 40},
    {"GRAVE", 41},     {"LSHIFT", 42},
    {"BACKSLASH", 43}, {"Z", 44},
    {"X", 45},         {"C", 46},
    {"V", 47},         {"B", 48},
    {"N", 49},         {"M", 50},
    {"COMMA", 51},     {"PERIOD", 52},
    {"SLASH", 53},     {"RSHIFT", 54},
    {"MULTIPLY", 55},  {"LMENU", 56},
    {"LALT", 56},      {"SPACE", 57},
    {"CAPITAL", 58},   {"F1", 59},
    {"F2", 60},        {"F3", 61},
    {"F4", 62},        {"F5", 63},
    {"F6", 64},        {"F7", 65},
    {"F8", 66},        {"F9", 67},
    {"F10", 68},       {"F11", 87},
    {"F12", 88},       {"NUMPADENTER", 156},
    {"RCONTROL", 157}, {"RMENU", 184},
    {"RALT", 184},     {"HOME", 199},
    {"UP", 200},       {"PRIOR", 201},
    {"PAGEUP", 201},   {"LEFT", 203},
    {"RIGHT", 205},    {"END", 207},
    {"DOWN", 208},     {"NEXT", 209},
    {"PAGEDOWN", 209}, {"INSERT", 210},
    {"DELETE", 211},
};

// With max_words n, the first n-1 words end at a space or tab and the nth takes the rest of the
// line, with trailing blanks and CR cut off. For example, "5 text hello world" with 3 gives "5",
// "text" and "hello world". A max of 0 never matches the size check, so it splits without limit.
std::vector<std::string> splitWords(const std::string& line, std::size_t max_words) {
  // Splits on blanks; the last word takes the rest of the line.
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    // The remaining text is taken only when this word would be the last one allowed. i already
    // points at a non-blank, so end is at least i.
    if (words.size() + 1 == max_words) {
      std::size_t end = line.find_last_not_of(" \t\r");
      words.push_back(line.substr(i, end + 1 - i));
      break;
    }
    std::size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
    words.push_back(line.substr(i, j - i));
    i = j;
  }
  return words;
}

// The whole string must be consumed, so "12a" fails; strtol still accepts leading blanks and a
// sign. Empty input is refused first because strtol would otherwise read it as 0. The ±1e9 bound
// keeps the cast to int exact.
bool parseInt(const std::string& s, int& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (*end != '\0' || v < -1000000000L || v > 1000000000L) return false;
  out = static_cast<int>(v);
  return true;
}

// Returns 0 for any other name, and callers treat 0 as a failed parse.
int buttonByName(const std::string& s) {
  if (s == "left") return kButtonLeft;
  if (s == "right") return kButtonRight;
  return 0;
}

}  // namespace

std::vector<DisplayMode> defaultHeadlessDisplayModes() {
  return {{1920, 1080, 32}, {1280, 1024, 32}, {1280, 720, 32},
          {1024, 768, 32},  {800, 600, 32},   {640, 480, 32}};
}

// Splits at the first 'x', so "800x600" gives 800 and 600. width and height are left untouched on
// any failure.
bool parseSize(const std::string& text, int& width, int& height) {
  const std::size_t x = text.find('x');
  if (x == std::string::npos) return false;
  int w = 0, h = 0;
  if (!parseInt(text.substr(0, x), w) || !parseInt(text.substr(x + 1), h)) return false;
  if (w < 1 || h < 1 || w > 16384 || h > 16384) return false;
  width = w;
  height = h;
  return true;
}

// Items are separated by commas, and the last 'x' in each item separates the depth. For example,
// "800x600x32" gives parseSize("800x600") and depth 32. Because the loop also runs when start
// equals the size, an empty text, an empty item or a trailing comma yields an empty item and
// returns nullopt.
std::optional<std::vector<DisplayMode>> parseDisplayModes(const std::string& text) {
  std::vector<DisplayMode> modes;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    const std::string item = text.substr(start, comma - start);
    const std::size_t last = item.rfind('x');
    DisplayMode m;
    if (last == std::string::npos || !parseSize(item.substr(0, last), m.width, m.height) ||
        !parseInt(item.substr(last + 1), m.depth) || (m.depth != 16 && m.depth != 32)) {
      return std::nullopt;
    }
    modes.push_back(m);
    // When no comma remains, start becomes size + 1 and the loop ends.
    start = comma + 1;
  }
  return modes;
}

// A name that parses as a number is always taken as a code in 0 ... kKeyCount-1, before the name
// table is consulted. Other names match without regard to case, so "return" gives 28.
int keyCodeByName(const std::string& name) {
  int n = 0;
  if (parseInt(name, n)) return (n >= 0 && n < kKeyCount) ? n : -1;
  std::string up = upperAscii(name);
  for (const auto& k : kKeyNames) {
    if (up == k.name) return k.code;
  }
  return -1;
}

// Each line is "FRAME KIND ARGS". Blank lines and '#' comment lines are skipped, and CRLF endings
// are accepted. The first bad line stops parsing. Some kinds expand to several events.
std::optional<std::vector<InputEvent>> parseInputScript(const std::string& text,
                                                        std::string& error) {
  std::vector<InputEvent> events;
  std::istringstream in(text);
  std::string line;
  int line_no = 0;
  // Sets the message with the line number and text. The std::nullopt it returns converts to the
  // function's optional.
  auto fail = [&](const std::string& why) {
    error = "input script line " + std::to_string(line_no) + ": " + why + ": " + line;
    return std::nullopt;
  };
  while (std::getline(in, line)) {
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    // Splits into at most three fields, so "12 click left 100 200" gives "12", "click" and "left
    // 100 200".
    auto head = splitWords(line, 3);
    if (head.size() < 2) return fail("expected FRAME EVENT");
    InputEvent ev;
    if (!parseInt(head[0], ev.frame) || ev.frame < 0) return fail("bad frame number");
    const std::string& kind = head[1];
    std::string rest = head.size() > 2 ? head[2] : std::string();
    auto args = splitWords(rest, 64);
    // Checks for an exact argument count; a kind with optional arguments checks args.size()
    // itself.
    auto need = [&](std::size_t n) { return args.size() == n; };
    using K = InputEvent::Kind;
    if (kind == "move") {
      if (!need(2) || !parseInt(args[0], ev.x) || !parseInt(args[1], ev.y)) {
        return fail("move needs X Y");
      }
      ev.kind = K::Move;
      events.push_back(ev);
    } else if (kind == "press" || kind == "release") {
      if (!need(1) || (ev.value = buttonByName(args[0])) == 0) return fail("needs left or right");
      ev.kind = kind == "press" ? K::Press : K::Release;
      events.push_back(ev);
    } else if (kind == "click") {
      if (args.empty() || (ev.value = buttonByName(args[0])) == 0) {
        return fail("click needs left or right");
      }
      if (args.size() == 3) {
        InputEvent mv = ev;
        mv.kind = K::Move;
        if (!parseInt(args[1], mv.x) || !parseInt(args[2], mv.y)) return fail("bad position");
        events.push_back(mv);
      } else if (args.size() != 1) {
        return fail("click takes a button and an optional X Y");
      }
      ev.kind = K::Press;
      events.push_back(ev);
      ev.kind = K::Release;
      ev.frame += 1;
      events.push_back(ev);
    } else if (kind == "wheel") {
      if (!need(1) || !parseInt(args[0], ev.value)) return fail("wheel needs N");
      ev.kind = K::Wheel;
      events.push_back(ev);
    } else if (kind == "keydown" || kind == "keyup" || kind == "key") {
      if (!need(1) || (ev.value = keyCodeByName(args[0])) < 0) return fail("unknown key");
      if (kind == "keyup") {
        ev.kind = K::KeyUp;
        events.push_back(ev);
      } else {
        ev.kind = K::KeyDown;
        events.push_back(ev);
        if (kind == "key") {
          ev.kind = K::KeyUp;
          ev.frame += 1;
          events.push_back(ev);
        }
      }
    } else if (kind == "drop" || kind == "menu" || kind == "text" || kind == "compose") {
      if (rest.empty()) return fail(kind + " needs an argument");
      auto cp = utf8ToCp932(rest);
      if (!cp) return fail("text is not valid UTF-8 or has no CP932 form");
      ev.text = *cp;
      ev.kind = kind == "drop"   ? K::Drop
                : kind == "menu" ? K::Menu
                : kind == "text" ? K::Text
                                 : K::Compose;
      events.push_back(ev);
    } else if (kind == "inactive" || kind == "active" || kind == "close") {
      if (!args.empty()) return fail(kind + " takes no arguments");
      ev.kind = kind == "inactive" ? K::Inactive : kind == "active" ? K::Active : K::Close;
      events.push_back(ev);
    } else {
      return fail("unknown event '" + kind + "'");
    }
  }
  // A stable sort keeps lines of the same frame in file order, so events written for one frame
  // apply in the order written.
  std::stable_sort(events.begin(), events.end(),
                   [](const InputEvent& a, const InputEvent& b) { return a.frame < b.frame; });
  return events;
}

HeadlessPlatform::HeadlessPlatform() = default;

// Only the unapplied part is re-sorted. Added events whose frame has already passed sort to the
// front of that part and apply at the next applyEvents, since it takes every frame <= frame_.
void HeadlessPlatform::addEvents(std::vector<InputEvent> events) {
  events_.insert(events_.end(), std::make_move_iterator(events.begin()),
                 std::make_move_iterator(events.end()));
  std::stable_sort(events_.begin() + static_cast<std::ptrdiff_t>(next_event_), events_.end(),
                   [](const InputEvent& a, const InputEvent& b) { return a.frame < b.frame; });
}

// Returns true on failure. Otherwise the back buffer becomes zeroed 4-byte pixels with every row
// marked changed, and frame 0's events are applied.
bool HeadlessPlatform::openWindow(const GraphicsMode& mode) {
  if (mode.width <= 0 || mode.height <= 0 || mode.width > 16384 || mode.height > 16384) {
    return true;
  }
  back_.width = mode.width;
  back_.height = mode.height;
  back_.pixels.assign(static_cast<std::size_t>(mode.width) * mode.height * 4, 0);
  back_.allRowsChanged();
  applyEvents();
  return false;
}

void HeadlessPlatform::applyEvents() {
  using K = InputEvent::Kind;
  // next_event_ only moves forward, so this relies on events_ being sorted from next_event_ on.
  while (next_event_ < events_.size() && events_[next_event_].frame <= frame_) {
    const InputEvent& ev = events_[next_event_++];
    switch (ev.kind) {
      case K::Move:
        pointer_x_ = ev.x;
        pointer_y_ = ev.y;
        break;
      case K::Press:
        // Buttons are bit flags; a press sets its bit and a release clears it.
        buttons_ |= ev.value;
        break;
      case K::Release:
        buttons_ &= ~ev.value;
        break;
      case K::Wheel:
        wheel_ += ev.value;
        break;
      case K::KeyDown:
        // Script-parsed key codes are within 0 ... kKeyCount-1. A pressed key reads 0x80 and a
        // released one 0.
        keys_[static_cast<std::size_t>(ev.value)] = 0x80;
        break;
      case K::KeyUp:
        keys_[static_cast<std::size_t>(ev.value)] = 0;
        break;
      case K::Drop:
        dropped_.push_back(ev.text);
        break;
      case K::Menu:
        // A multiset, so a label chosen twice stays chosen for two menuItemChosen calls.
        chosen_.insert(ev.text);
        break;
      case K::Text:
        // Committed text ends the composition, as an input method does.
        if (text_input_) {
          committed_ += ev.text;
          composition_ = {};
        }
        break;
      case K::Compose:
        // Replaces the composition with the text and its byte length. Text and compose events are
        // dropped while text input is off.
        if (text_input_) composition_ = {ev.text, static_cast<int>(ev.text.size())};
        break;
      case K::Inactive:
        active_ = false;
        break;
      case K::Active:
        active_ = true;
        break;
      case K::Close:
        closed_ = true;
        break;
    }
  }
}

namespace {

// The width goes in the high 32 bits of the first word and the height in the low, so equal pixel
// bytes of different shapes hash apart. Words are read with memcpy in host byte order, and the
// last bytes that do not fill a word are mixed one at a time.
std::uint64_t hashFrame(const FrameBuffer& frame) {
  // FNV-1a over 8-byte words, the size mixed in first.
  std::uint64_t h = 0xcbf29ce484222325ull;
  auto mix = [&h](std::uint64_t v) {
    h ^= v;
    h *= 0x100000001b3ull;
  };
  mix(static_cast<std::uint64_t>(frame.width) << 32 | static_cast<std::uint32_t>(frame.height));
  const std::size_t n = frame.pixels.size();
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t v;
    std::memcpy(&v, frame.pixels.data() + i, 8);
    mix(v);
  }
  for (; i < n; ++i) mix(frame.pixels[i]);
  return h;
}

}  // namespace

// Counts a frame as changed when its pixels differ from the last presented ones. While recording,
// it checks every differing row against the declared band [changed_top, changed_bottom) and logs
// the frame at the first row outside it. The frame then ends: counter and clock advance and the
// next frame's events apply.
void HeadlessPlatform::presentFrame() {
  const std::size_t row = static_cast<std::size_t>(std::max(back_.width, 0)) * 4;
  // The width is compared too, because 800x600 and 600x800 have the same byte count.
  const bool same_size = shown_.size() == back_.pixels.size() && shown_width_ == back_.width;
  bool changed = !same_size;
  for (int y = 0; same_size && y < back_.height; ++y) {
    const bool differs =
        std::memcmp(shown_.data() + y * row, back_.pixels.data() + y * row, row) != 0;
    if (!differs) continue;
    changed = true;
    if (y < back_.changed_top || y >= back_.changed_bottom) {
      if (record_frames_) band_violations_.push_back(frame_);
      break;
    }
    // Without recording, one differing row is enough to know the frame changed.
    if (!record_frames_) break;
  }
  if (changed) {
    ++changed_frames_;
    shown_ = back_.pixels;
    shown_width_ = back_.width;
  }
  if (record_frames_) frame_hashes_.push_back(hashFrame(back_));
  back_.shown();
  ++frame_;
  clock_us_ += static_cast<std::int64_t>(frame_ms_) * 1000;
  applyEvents();
}

// Returns true when refused: the size is out of range, the kind was refused, or a full-screen
// request is not an exact width, height and depth in modes_. Windowed sizes need no listed mode.
bool HeadlessPlatform::setDisplay(DisplayKind kind, int width, int height, int depth) {
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return true;
  if (refused_[static_cast<int>(kind)]) return true;
  if (kind == DisplayKind::FullScreen &&
      std::find(modes_.begin(), modes_.end(), DisplayMode{width, height, depth}) == modes_.end()) {
    return true;
  }
  display_kind_ = kind;
  back_.width = width;
  back_.height = height;
  back_.pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
  back_.allRowsChanged();
  return false;
}

void HeadlessPlatform::startTextInput(const PictureRect& area) {
  text_input_ = true;
  text_area_ = area;
}

// Stopping drops both committed text that was never taken and the composition.
void HeadlessPlatform::stopTextInput() {
  text_input_ = false;
  committed_.clear();
  composition_ = {};
}

std::string HeadlessPlatform::takeCommittedText() { return std::exchange(committed_, {}); }

// Due frames come from the running total of milliseconds, so rounding never accumulates. At 44100
// Hz, the totals 705, 1411, 2116 ... hand out 705, 706, 705 frames.
std::size_t HeadlessPlatform::audioFramesDue() {
  audio_ms_ += kHeadlessAudioFrameMs;
  const std::uint64_t due = audio_ms_ * kAudioRate / 1000;
  const std::uint64_t frames = due - audio_frames_;
  audio_frames_ = due;
  return static_cast<std::size_t>(frames);
}

// The limit is in sample frames of kAudioChannels interleaved samples. The last call under it is
// truncated, and the warning prints only once, since later calls return at the limit check.
void HeadlessPlatform::writeAudio(const std::int16_t* samples, std::size_t frames) {
  if (!capturing_) return;
  const std::size_t limit = static_cast<std::size_t>(kMaxCaptureMs * kAudioRate / 1000);
  const std::size_t have = captured_.size() / kAudioChannels;
  if (have >= limit) return;
  const std::size_t take = std::min(frames, limit - have);
  captured_.insert(captured_.end(), samples, samples + take * kAudioChannels);
  if (have + take >= limit) {
    std::fprintf(stderr, "velm: warning: audio capture stops after %llu minutes\n",
                 static_cast<unsigned long long>(kMaxCaptureMs / 60000));
  }
}

// Returns true (failure) only for a size outside 1 ... 16384.
bool HeadlessPlatform::beginMovie(int width, int height) {
  return width <= 0 || height <= 0 || width > 16384 || height > 16384;
}

// The address is recorded only after checkWebAddress accepts it; a rejected one returns true with
// why filled by the check.
bool HeadlessPlatform::openWebAddress(const std::string& cp932_address, std::string& why) {
  if (!checkWebAddress(cp932_address, why)) return true;
  opened_.push_back(cp932_address);
  return false;
}

// Returns true when chdir fails.
bool HeadlessPlatform::changeDirectory(const std::string& path) {
  return ::chdir(path.c_str()) != 0;
}

// Returns -1 from the frame a Close event was applied on.
int HeadlessPlatform::processMessages() { return closed_ ? -1 : 0; }

// Keeps the message in CP932 and prints a lossy UTF-8 form.
void HeadlessPlatform::showErrorBox(const std::string& message) {
  last_error_ = message;
  std::fprintf(stderr, "velm: %s\n", cp932ToUtf8Lossy(message).c_str());
}

void HeadlessPlatform::addMenuItem(const std::string& parent, const std::string& label) {
  menu_.push_back({parent, label, true});
}

void HeadlessPlatform::removeMenuItem(const std::string& label) {
  // Removes every item with that label.
  std::erase_if(menu_, [&](const MenuItem& m) { return m.label == label; });
}

void HeadlessPlatform::enableMenuItem(const std::string& label, bool enabled) {
  for (auto& m : menu_) {
    if (m.label == label) m.enabled = enabled;
  }
}

// Each call consumes one pending choice, even when the item is missing or disabled. The first item
// with the label decides the result.
bool HeadlessPlatform::menuItemChosen(const std::string& label) {
  auto it = chosen_.find(label);
  if (it == chosen_.end()) return false;
  chosen_.erase(it);
  // A menu item that is not in the menu or is disabled cannot be chosen.
  for (const auto& m : menu_) {
    if (m.label == label) return m.enabled;
  }
  return false;
}

// Each query costs query_cost_us_. With the default 1 µs, 1000 queries without a frame advance the
// result by 1 ms.
std::int64_t HeadlessPlatform::milliseconds() {
  clock_us_ += query_cost_us_;
  return clock_us_ / 1000;
}

int HeadlessPlatform::takeWheel() {
  int w = wheel_;
  wheel_ = 0;
  return w;
}

// Returns true on failure. libpng is called twice: once with a null buffer to learn the size, then
// to write into a buffer of that size.
bool HeadlessPlatform::writeScreenshot(const std::string& path) const {
  if (back_.width <= 0 || back_.height <= 0) return true;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(back_.width);
  image.height = static_cast<png_uint_32>(back_.height);
  image.format = PNG_FORMAT_BGRA;
  png_alloc_size_t size = 0;
  // The back buffer's alpha is not part of the picture; write it opaque.
  std::vector<std::uint8_t> opaque = back_.pixels;
  for (std::size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, opaque.data(), 0, nullptr)) {
    return true;
  }
  std::vector<std::uint8_t> png(size);
  if (!png_image_write_to_memory(&image, png.data(), &size, 0, opaque.data(), 0, nullptr)) {
    return true;
  }
  png.resize(size);
  return writeFileAtomic(path, png);
}

}  // namespace velm
