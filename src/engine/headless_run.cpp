/*
 * Runs the engine without a window from command-line arguments and writes what the run produced.
 * The options are parsed first, and a bad one ends the run with 2. A HeadlessPlatform is then set
 * up with a virtual frame time, a desktop size, display modes and an optional input plan, and the
 * engine is started. framePass then runs until the frame count is reached, with screenshots and
 * JSON state dumps written after chosen frames. Afterwards the game is saved, and frame hashes and
 * captured audio are written; any failed output turns the exit status to 1.
 */
#include "engine/headless_run.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <system_error>

#include "debug/debug_window.h"
#include "engine/engine.h"
#include "engine/frame_loop.h"
#include "engine/input_plan.h"
#include "engine/program.h"
#include "engine/startup.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/headless/headless_platform.h"
#include "platform/json_text.h"
#include "screens/save_data.h"
#include "script/interpreter/interpreter.h"
#include "sound/engine_sound.h"
#include "sound/wav.h"

namespace velm {

namespace {

void jsonString(std::string& out, const std::string& utf8) { appendJsonString(out, utf8); }

// Builds a JSON object as text: `key` writes the separator and name, and whatever is appended to
// `out` next is its value. From the second member on, the separator ",\n " starts each member on
// its own line. Text given in CP932 is stored as UTF-8, with lossy conversion.
struct JsonObject {
  std::string out = "{";
  bool first = true;
  void key(const char* k) {
    if (!first) out += ",\n ";
    first = false;
    jsonString(out, k);
    out += ": ";
  }
  void num(const char* k, long long v) {
    key(k);
    out += std::to_string(v);
  }
  void real(const char* k, double v) {
    key(k);
    char buf[64];
    // %.9g gives at most nine significant digits, so 0.75 prints as 0.75 and 1.0 as 1.
    std::snprintf(buf, sizeof buf, "%.9g", v);
    out += buf;
  }
  void str(const char* k, const std::string& cp932) {
    key(k);
    jsonString(out, cp932ToUtf8Lossy(cp932));
  }
  // Each element is cast to long long, so any bank of integer cells, or a vector of indices,
  // prints as a flat list of numbers.
  template <typename T>
  void array(const char* k, const T& values) {
    key(k);
    out += "[";
    bool f = true;
    for (auto v : values) {
      if (!f) out += ",";
      f = false;
      out += std::to_string(static_cast<long long>(v));
    }
    out += "]";
  }
  std::string finish() { return out + "}\n"; }
};

// Splits "N:PATH" at the first colon, so the path may itself contain colons. Both sides must be
// non-empty, and the number must fill everything before the colon and lie in 0..100000000. For
// example, "120:shot.png" gives frame 120 and "shot.png"; "12a:x" and "-1:x" are refused.
bool parseFrameOption(const std::string& text, int& frame, std::string& path) {
  auto colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return false;
  char* end = nullptr;
  long f = std::strtol(text.c_str(), &end, 10);
  if (end != text.c_str() + colon || f < 0 || f > 100000000) return false;
  frame = static_cast<int>(f);
  path = text.substr(colon + 1);
  return true;
}

}  // namespace

// Snapshots the engine as one JSON object for tests and scripts that drive the run. It holds the
// frame and display state, gallery, fonts, interpreter slot 0, name lists, backlog, every variable
// bank, the set flags and the reports.
std::string dumpStateJson(const Engine& e) {
  const EngineState& s = e.state;
  JsonObject j;
  j.num("frame_count", s.frame_count);
  j.num("screen_width", s.screen_width);
  j.num("screen_height", s.screen_height);
  j.num("scene_state", s.scene_state);
  j.num("overlay_mode", s.overlay_mode);
  j.num("dialog_open", s.dialog_open);
  j.num("popup_kind", e.panel.popup_kind);
  j.num("popup_hover", e.panel.popup_hover);
  j.num("wait_kind", s.wait_kind);
  j.num("effect_wait", s.effect_wait);
  j.num("wait_ms", s.wait_ms);
  j.num("skip_mode", s.skip_mode);
  j.num("auto_mode", s.auto_mode);
  j.num("quit_requested", s.quit_requested);
  j.real("window_scale", s.window_scale);
  j.num("display_width", s.display_width);
  j.num("display_height", s.display_height);
  j.num("view_offset_x", s.view_offset_x);
  j.num("view_offset_y", s.view_offset_y);
  j.num("mouse_x", s.mouse_x);
  j.num("mouse_y", s.mouse_y);
  j.num("mouse_buttons", s.mouse_buttons);
  j.str("game_title", e.config.game_title);
  // The gallery: the view last opened, its set and what lies under the pointer.
  j.num("gallery_view", e.gallery.number);
  j.num("gallery_set", e.gallery.current_set);
  j.num("gallery_hover", e.gallery.hover);
  // The message font, and the font chooser's panel while it is open (a
  // script driving the chooser needs its place, which follows the fonts
  // installed).
  j.str("font_name", e.font_name);
  j.num("font_size", e.font_size);
  const FontChooserState& chooser = e.config_screen.chooser;
  j.num("font_chooser_open", chooser.open ? 1 : 0);
  // While the chooser is closed, its position reads 0,0 and its font list stays empty.
  j.num("font_chooser_left", chooser.open ? chooser.geometry.left : 0);
  j.num("font_chooser_top", chooser.open ? chooser.geometry.top : 0);
  // Its faces in their order (entry k is drawn at column k / 16, row k % 16).
  j.key("font_chooser_fonts");
  j.out += "[";
  for (std::size_t i = 0; chooser.open && i < chooser.fonts.size(); ++i) {
    if (i) j.out += ",";
    jsonString(j.out, cp932ToUtf8Lossy(chooser.fonts[i]));
  }
  j.out += "]";
  const Interpreter& in = e.interp;
  j.str("current_script", in.slots[0].current_script);
  j.num("resume_pc", in.slots[0].resume_pc);
  j.num("line_index", in.slots[0].line_index);
  j.num("call_depth", in.call_depth);
  j.num("block_depth", in.block_depth);
  j.num("skip_state", in.skip_state);
  j.num("typing_state", in.typing_state);
  j.num("read_base", in.read_base);
  j.num("line_already_read", in.line_already_read);
  j.str("current_text", in.current_text);
  j.str("speaker_name", in.speaker_name);
  j.key("call_names");
  j.out += "[";
  // Bounded both by the live depth and by the array size, so a depth above kCallLevels cannot read
  // past call_names.
  for (int i = 0; i < in.call_depth && i < kCallLevels; ++i) {
    if (i) j.out += ",";
    jsonString(j.out, cp932ToUtf8Lossy(in.call_names[static_cast<std::size_t>(i)]));
  }
  j.out += "]";
  j.key("names");
  j.out += "[";
  for (std::size_t i = 0; i < in.name_strings.size(); ++i) {
    if (i) j.out += ",";
    jsonString(j.out, cp932ToUtf8Lossy(in.name_strings[i]));
  }
  j.out += "]";
  j.key("sprite_names");
  j.out += "[";
  for (std::size_t i = 0; i < in.sprite_names.size(); ++i) {
    if (i) j.out += ",";
    jsonString(j.out, cp932ToUtf8Lossy(in.sprite_names[i]));
  }
  j.out += "]";
  j.key("object_pictures");
  j.out += "[";
  for (std::size_t i = 0; i < in.object_picture_names.size(); ++i) {
    if (i) j.out += ",";
    jsonString(j.out, cp932ToUtf8Lossy(in.object_picture_names[i]));
  }
  j.out += "]";
  // The backlog: pages kept, and the list's position and visible voices.
  j.num("backlog_pages", static_cast<int>(e.text.backlog.backlog_text.size()));
  j.num("backlog_back", e.backlog_view.back);
  j.num("backlog_first", e.backlog_view.first);
  j.key("backlog_voices");
  j.out += "[";
  for (std::size_t i = 0; i < e.backlog_view.voices.size(); ++i) {
    if (i) j.out += ",";
    jsonString(j.out, cp932ToUtf8Lossy(e.backlog_view.voices[i]));
  }
  j.out += "]";
  j.str("shown_name", in.shown_name);
  j.array("V", e.vars.v);
  j.array("B", e.vars.b);
  j.array("D", e.vars.d);
  j.array("R", e.vars.r);
  j.array("S", e.vars.s);
  j.array("L", e.vars.l);
  j.array("G", e.vars.g);
  // Flag banks are bit sets; each prints as the list of its set indices, so flags 3 and 7 set give
  // [3,7].
  auto flags = [&](const char* k, std::span<const std::uint8_t> bank, int count) {
    std::vector<int> set;
    for (int n = 0; n < count; ++n) {
      if (flagBit(bank, n)) set.push_back(n);
    }
    j.array(k, set);
  };
  flags("F", e.vars.f, kFCount);
  flags("E", e.vars.e, kECount);
  j.key("reports");
  j.out += "[";
  for (std::size_t i = 0; i < e.reports.size(); ++i) {
    if (i) j.out += ",";
    jsonString(j.out, cp932ToUtf8Lossy(e.reports[i]));
  }
  j.out += "]";
  return j.finish();
}

// Returns 2 for a bad or unknown option, 1 when start-up or an output fails, and 0 otherwise.
// Without options, the run is 600 frames of 16 ms on a 1920x1080 desktop.
int runHeadlessFromArgs(const std::vector<std::string>& args) {
  RunOptions options;
  options.headless = true;
  int frames = 600;
  int frame_ms = 16;
  std::string input_path;
  std::string audio_out;
  std::string frame_hashes;
  int desktop_width = 1920;
  int desktop_height = 1080;
  std::vector<DisplayMode> display_modes = defaultHeadlessDisplayModes();
  std::multimap<int, std::string> screenshots;
  std::multimap<int, std::string> dumps;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as this option's value and advances past it; a missing or empty
    // value prints a message and gives false.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        std::fprintf(stderr, "velm: %s needs a value\n", a.c_str());
        return false;
      }
      if (args[i + 1].empty()) {
        std::fprintf(stderr, "velm: %s needs a value; an empty one names nothing\n", a.c_str());
        return false;
      }
      out = args[++i];
      return true;
    };
    // The absolute form of a folder option; false (with a message) when it
    // cannot be formed.
    auto absolute = [&](std::string& path) {
      std::error_code ec;
      const std::filesystem::path p = std::filesystem::absolute(path, ec);
      if (ec) {
        std::fprintf(stderr, "velm: %s %s: %s\n", a.c_str(), path.c_str(), ec.message().c_str());
        return false;
      }
      path = p.string();
      return true;
    };
    std::string v;
    // Accepted so the same argument list can select headless mode elsewhere; it changes nothing
    // here.
    if (a == "--headless") {
      continue;
    } else if (a == "--no-frame-cache") {
      options.no_frame_cache = true;
    } else if (a == "--frame-hashes") {
      if (!value(frame_hashes)) return 2;
    } else if (a == "--debug") {
      options.debug = true;
    } else if (a == "--debug-overlay") {
      options.debug_overlay = true;
    } else if (a == "--scripts") {
      if (!value(options.scripts_dir) || !absolute(options.scripts_dir)) return 2;
    } else if (a == "--game") {
      if (!value(options.game_dir)) return 2;
    } else if (a == "--save-dir") {
      // Taken from the current folder, not the game folder the player moves to.
      if (!value(options.save_dir) || !absolute(options.save_dir)) return 2;
    } else if (a == "--input") {
      if (!value(input_path)) return 2;
    } else if (a == "--audio-out") {
      if (!value(audio_out)) return 2;
    } else if (a == "--desktop") {
      if (!value(v)) return 2;
      if (!parseSize(v, desktop_width, desktop_height)) {
        std::fprintf(stderr, "velm: --desktop wants WxH, got %s\n", v.c_str());
        return 2;
      }
    } else if (a == "--display-modes") {
      if (!value(v)) return 2;
      auto modes = parseDisplayModes(v);
      if (!modes) {
        std::fprintf(stderr, "velm: --display-modes wants WxHxD,... (D 16 or 32), got %s\n",
                     v.c_str());
        return 2;
      }
      display_modes = std::move(*modes);
    } else if (a == "--seed") {
      if (!value(v)) return 2;
      char* end = nullptr;
      unsigned long long n = std::strtoull(v.c_str(), &end, 10);
      if (v.empty() || *end != '\0') {
        std::fprintf(stderr, "velm: bad number for --seed: %s\n", v.c_str());
        return 2;
      }
      options.seed = n;
    } else if (a == "--frames" || a == "--frame-ms") {
      if (!value(v)) return 2;
      char* end = nullptr;
      long n = std::strtol(v.c_str(), &end, 10);
      // --frames and --frame-ms share this check, so 0 is allowed for both, and anything beyond
      // 100000000 or with trailing characters is refused.
      if (*end != '\0' || n < 0 || n > 100000000) {
        std::fprintf(stderr, "velm: bad number for %s: %s\n", a.c_str(), v.c_str());
        return 2;
      }
      (a == "--frames" ? frames : frame_ms) = static_cast<int>(n);
    } else if (a == "--screenshot" || a == "--dump-state") {
      if (!value(v)) return 2;
      int f = 0;
      std::string path;
      if (!parseFrameOption(v, f, path)) {
        std::fprintf(stderr, "velm: %s wants N:PATH, got %s\n", a.c_str(), v.c_str());
        return 2;
      }
      (a == "--screenshot" ? screenshots : dumps).emplace(f, path);
    } else if (!a.empty() && a[0] != '-' && options.game_dir.empty()) {
      options.game_dir = a;
    } else {
      std::fprintf(stderr, "velm: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  HeadlessPlatform platform;
  std::optional<InputPlanRunner> input_plan;
  platform.setFrameMs(frame_ms);
  // Each clock query costs a microsecond of virtual time (the platform's
  // default): a script that never yields runs about 10,000 records and ends
  // its 10-ms slice, the same way on every run.
  platform.setDesktopSize(desktop_width, desktop_height);
  platform.setDisplayModes(std::move(display_modes));
  // The plan file is read whole, up to 64 MiB. Its start events are queued before the engine
  // starts, and the rest are handed out by afterFrame after each frame.
  if (!input_path.empty()) {
    auto text = readFile(input_path, 64 << 20);
    if (!text) {
      std::fprintf(stderr, "velm: cannot read the input script %s\n", input_path.c_str());
      return 2;
    }
    std::string error;
    auto plan = parseInputPlan(std::string(text->begin(), text->end()), error);
    if (!plan) {
      std::fprintf(stderr, "velm: %s\n", error.c_str());
      return 2;
    }
    input_plan.emplace(std::move(*plan));
    platform.setEvents(input_plan->takeStartEvents());
  }
  // Paths of outputs are taken relative to where velm was started, not to
  // the game directory it changes into.
  std::string cwd;
  {
    char buf[4096];
    if (::getcwd(buf, sizeof buf) != nullptr) cwd = buf;
  }
  // An empty path or one starting with '/' is kept as given; any other is joined to the folder
  // current at start.
  auto absolute = [&](const std::string& p) {
    return p.empty() || p[0] == '/' ? p : joinPath(cwd, p);
  };

  // Engine keeps a reference to `platform`, which is declared earlier and so outlives it.
  auto engine_ptr = std::make_unique<Engine>(platform);
  Engine& engine = *engine_ptr;
  engine.options = options;
  EngineState& s = engine.state;
  s.desktop_width = platform.desktopWidth();
  s.desktop_height = platform.desktopHeight();
  // Seeded before start-up, so every random number the scripts draw follows from --seed.
  seedRandom(engine.vars, options.seed);
  // Audio capture and frame recording are switched on only when their output file was asked for.
  if (!audio_out.empty()) platform.captureAudio(true);
  platform.recordFrames(!frame_hashes.empty());
  // True from either step means failure, and the run ends with 1 before any frame.
  if (readEngineConfig(engine)) return 1;
  if (configurePlatform(engine)) return 1;
  buildWindowMenu(engine);
  initialiseEngine(engine);
  int status = 0;
  // Writes the screenshots and dumps asked for at this frame number. A write that fails sets
  // status 1, but the run goes on.
  auto writeOutputs = [&](int frame) {
    for (auto [it, end] = screenshots.equal_range(frame); it != end; ++it) {
      if (platform.writeScreenshot(absolute(it->second))) {
        std::fprintf(stderr, "velm: cannot write the screenshot %s\n", it->second.c_str());
        status = 1;
      }
    }
    for (auto [it, end] = dumps.equal_range(frame); it != end; ++it) {
      std::string json = dumpStateJson(engine);
      if (writeFileAtomic(absolute(it->second), json.data(), json.size())) {
        std::fprintf(stderr, "velm: cannot write the state dump %s\n", it->second.c_str());
        status = 1;
      }
    }
  };
  // A failed start-up still runs the frames but marks the exit status.
  if (engine.startup_failed) status = 1;
  while (s.frame_count < frames) {
    // Taken before framePass, which adds one to frame_count after presenting. "--screenshot 0:x"
    // is therefore written after the first frame shown, and a pass that ends the loop writes
    // nothing.
    int frame = s.frame_count;
    if (!framePass(engine)) break;
    writeOutputs(frame);
    // The plan reacts to the engine after each frame, and the events it queues are read by the
    // next pass.
    if (input_plan) input_plan->afterFrame(engine, platform);
  }
  // An unfinished plan is reported but leaves the exit status unchanged.
  if (input_plan && input_plan->waitingLine() != 0) {
    std::fprintf(stderr, "velm: the run ended with the input script waiting at line %d\n",
                 input_plan->waitingLine());
  }
  saveGame(engine, 0);
  settleSaves(engine);
  writeErrorLog(engine);
  if (!frame_hashes.empty()) {
    // One line a presented frame: its number and the hash of its pixels.
    std::string lines;
    const auto& hashes = platform.frameHashes();
    // One line per presented frame, its index and a 16-digit hex hash, like "3 00000000000000ff";
    // 48 bytes hold the longest possible line.
    for (std::size_t f = 0; f < hashes.size(); ++f) {
      char line[48];
      std::snprintf(line, sizeof line, "%zu %016llx\n", f,
                    static_cast<unsigned long long>(hashes[f]));
      lines += line;
    }
    if (writeFileAtomic(absolute(frame_hashes), lines.data(), lines.size())) {
      std::fprintf(stderr, "velm: cannot write the frame hashes %s\n", frame_hashes.c_str());
      status = 1;
    }
    // Checked only when frame hashes were asked for, since only then were frames recorded; each
    // frame found sets status 1.
    for (int f : platform.bandViolations()) {
      std::fprintf(stderr, "velm: frame %d changed rows outside the rows it declared changed\n", f);
      status = 1;
    }
  }
  // writeWav returns true on failure, like writeFileAtomic.
  if (!audio_out.empty() &&
      writeWav(absolute(audio_out), platform.capturedAudio(), kAudioRate, kAudioChannels)) {
    std::fprintf(stderr, "velm: cannot write the audio %s\n", audio_out.c_str());
    status = 1;
  }
  platform.closeWindow();
  // The script report summary comes last, after the window is closed, and only when there is one.
  if (std::string summary = scriptReportSummary(engine); !summary.empty()) {
    std::fprintf(stderr, "%s\n", summary.c_str());
  }
  return status;
}

}  // namespace velm
