// velm-pack config build DESC OUT | config dump FILE
//
// The game's configuration file "_CONFIG.VLM" is made from a readable
// description in TOML (UTF-8). Each table groups the fields of one record and
// each key names one field, exactly as `velm-pack config dump` prints them:
//
//   [game]        name, title, registry_key, registry_section,
//                 default_name0 ... default_name3, reserved_text
//   [sound]       music_loop_starts (32 numbers), default_volumes (5 numbers:
//                 master, music, voice, effects, ambient loop)
//   [picture]     size_code, custom_width, custom_height
//   [font]        kind, prefer_meiryo, size
//   [text]        window_style, bracket_indent, derive_text_grid,
//                 no_page_wait, choice_text_offset
//   [window_a], [window_b]   charWidth ... textY (message-window layouts)
//   [sprite]      spriteAlign, spriteAnchorPercent, baseline_percent
//   [click_wait]  clickWaitCells, clickWaitDelay, clickWaitX, clickWaitY
//   [name_plate]  nameWithoutPlate, namePlateWidth ... nameTextY
//   [debug_area]  reserved_608, width, height
//   [buttons]     button_origin, buttonX and buttonY (16 numbers each,
//                 quick buttons 1 ... 16)
//   [config_controls]  control_1 ... control_82 ([x1, y1, x2, y2]),
//                 tag_33 ... tag_48 (character tags, at most 4 bytes),
//                 group_variable_0 ... group_variable_3
//   [save_screen] save_slot_w ... save_page_dy, save_thumb_in_slot,
//                 save_thumb_w ... save_thumb_y, save_*_rect ([x1, y1, x2, y2])
//   [settings]    g67_default
//   [panel]       panel_yes_dx, panel_yes_dy, panel_no_dx, panel_no_dy
//   [reserved]    reserved_1562
//   [slider_arrows]  left_x, left_y, right_x, right_y, width, height
//   [backlog]     log_bar_x ... log_voice_x
//
// Rules: a field that is left out is zero. Numbers are TOML integers in the
// range of their field (0-255 for bytes, -32768-32767 for signed 16-bit,
// 0-65535 for the loop starts). A list may give fewer values than its field
// holds (the rest are zero), never more; a rectangle has exactly four. A
// text is a TOML string, stored in code page 932 within its width in bytes;
// a text whose bytes are not code page 932 (only a damaged file has such) is
// written by dump as a list of byte values instead, which build accepts too.
// Unknown tables or keys, values of the wrong type or range, and texts that
// do not fit are errors naming the line and the key; nothing is written then.
//
// dump prints every field, so building a dumped description gives the same
// file again (offsets that hold no field are always zero in a built file).
#define TOML_EXCEPTIONS 0
#include <toml++/toml.h>

#include <cstdio>
#include <limits>
#include <map>
#include <set>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "archive/picture_codec.h"
#include "commands.h"
#include "config/engine_config.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "starter_game.h"

namespace velm {

namespace {

constexpr std::uint64_t kMaxDescriptionSize = 1 << 20;
// Message text sizes the glyph atlas is made for.
constexpr int kMinFontSize = 8;
constexpr int kMaxFontSize = 72;

// ---------------------------------------------------------------------------
// Description → EngineConfig

struct DescriptionReader {
  const toml::table& root;
  std::string desc_path;
  std::vector<std::string> errors;
  std::set<std::string> known_groups;
  std::set<std::string> known_keys;  // "group.key"

  const toml::node* find(const char* group, const char* key) {
    known_groups.insert(group);
    known_keys.insert(std::string(group) + "." + key);
    const toml::node* g = root.get(group);
    if (g == nullptr || !g->is_table()) return nullptr;
    return g->as_table()->get(key);
  }

  void error(const toml::source_region& where, const std::string& what,
             const std::string& message) {
    errors.push_back(desc_path + ":" + std::to_string(where.begin.line) + ": " + what + ": " +
                     message);
  }

  template <class T>
  bool integer(const toml::node& n, const std::string& what, T& out) {
    const auto* i = n.as_integer();
    if (i == nullptr) {
      error(n.source(), what, "expected an integer");
      return false;
    }
    std::int64_t v = i->get();
    if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) {
      error(n.source(), what,
            "value " + std::to_string(v) + " is outside " +
                std::to_string(+std::numeric_limits<T>::min()) + " ... " +
                std::to_string(+std::numeric_limits<T>::max()));
      return false;
    }
    out = static_cast<T>(v);
    return true;
  }

  void text(const char* group, const char* key, std::size_t, std::size_t width, std::string& s) {
    s.clear();
    const toml::node* n = find(group, key);
    if (n == nullptr) return;
    std::string what = std::string(group) + "." + key;
    std::string bytes;
    if (const auto* str = n->as_string()) {
      auto cp = utf8ToCp932(str->get());
      if (!cp) {
        error(n->source(), what, "the text has characters outside code page 932");
        return;
      }
      bytes = *cp;
    } else if (const auto* arr = n->as_array()) {
      for (const toml::node& e : *arr) {
        std::uint8_t b = 0;
        if (!integer(e, what, b)) return;
        bytes.push_back(static_cast<char>(b));
      }
    } else {
      error(n->source(), what, "expected a string");
      return;
    }
    if (bytes.find('\0') != std::string::npos) {
      error(n->source(), what, "the text contains a zero byte");
      return;
    }
    if (bytes.size() > width) {
      error(n->source(), what,
            "the text takes " + std::to_string(bytes.size()) + " bytes in code page 932; at most " +
                std::to_string(width) + " fit");
      return;
    }
    s = bytes;
  }

  template <class T>
  void number(const char* group, const char* key, std::size_t, T& v) {
    v = 0;
    const toml::node* n = find(group, key);
    if (n != nullptr) integer(*n, std::string(group) + "." + key, v);
  }

  // Reads up to out.size() integers (exact = exactly that many).
  template <class S>
  void list(const char* group, const char* key, S out, bool exact) {
    for (auto& x : out) x = 0;
    const toml::node* n = find(group, key);
    if (n == nullptr) return;
    std::string what = std::string(group) + "." + key;
    const auto* arr = n->as_array();
    if (arr == nullptr) {
      error(n->source(), what, "expected a list of integers");
      return;
    }
    if (arr->size() > out.size() || (exact && arr->size() != out.size())) {
      error(n->source(), what,
            "expected " + std::string(exact ? "" : "at most ") + std::to_string(out.size()) +
                " values, found " + std::to_string(arr->size()));
      return;
    }
    for (std::size_t i = 0; i < arr->size(); ++i) {
      if (!integer((*arr)[i], what + "[" + std::to_string(i) + "]", out[i])) return;
    }
  }

  template <class S>
  void numbers(const char* group, const char* key, std::size_t, std::size_t, S vs) {
    list(group, key, vs, false);
  }

  void rect(const char* group, const char* key, std::size_t, ControlRect& r) {
    std::array<std::int16_t, 4> v{};
    list(group, key, std::span(v), true);
    r = ControlRect{v[0], v[1], v[2], v[3]};
  }

  // Unknown tables and keys, and groups that are not tables.
  void checkUnknown() {
    for (auto&& [gkey, gnode] : root) {
      std::string g(gkey.str());
      if (known_groups.count(g) == 0) {
        error(gkey.source(), g, "unknown table");
        continue;
      }
      const toml::table* t = gnode.as_table();
      if (t == nullptr) {
        error(gkey.source(), g, "expected a table of fields");
        continue;
      }
      for (auto&& [k, node] : *t) {
        std::string full = g + "." + std::string(k.str());
        if (known_keys.count(full) == 0) error(k.source(), full, "unknown key");
      }
    }
  }
};

// ---------------------------------------------------------------------------
// EngineConfig → description

std::string quoteToml(std::string_view utf8) {
  std::string out = "\"";
  for (char ch : utf8) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04X", c);
          out += buf;
        } else {
          out.push_back(ch);
        }
    }
  }
  out += "\"";
  return out;
}

struct DescriptionWriter {
  std::vector<std::string> group_order;
  std::map<std::string, std::vector<std::string>> lines;

  void add(const char* group, const char* key, const std::string& value) {
    auto [it, inserted] = lines.try_emplace(group);
    if (inserted) group_order.push_back(group);
    it->second.push_back(std::string(key) + " = " + value);
  }

  void text(const char* group, const char* key, std::size_t, std::size_t, const std::string& s) {
    // A text that converts to UTF-8 and back unchanged is written as a
    // string; any other (a damaged file's) as its byte values.
    auto utf8 = cp932ToUtf8(s);
    if (utf8 && utf8ToCp932(*utf8) == s) {
      add(group, key, quoteToml(*utf8));
      return;
    }
    std::string v = "[";
    for (std::size_t i = 0; i < s.size(); ++i) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "0x%02X", static_cast<unsigned char>(s[i]));
      v += (i ? ", " : "") + std::string(buf);
    }
    add(group, key, v + "]");
  }
  template <class T>
  void number(const char* group, const char* key, std::size_t, const T& v) {
    add(group, key, std::to_string(+v));
  }
  template <class S>
  void numbers(const char* group, const char* key, std::size_t, std::size_t, S vs) {
    std::string v = "[";
    for (std::size_t i = 0; i < vs.size(); ++i) v += (i ? ", " : "") + std::to_string(+vs[i]);
    add(group, key, v + "]");
  }
  void rect(const char* group, const char* key, std::size_t, const ControlRect& r) {
    add(group, key,
        "[" + std::to_string(r.x1) + ", " + std::to_string(r.y1) + ", " + std::to_string(r.x2) +
            ", " + std::to_string(r.y2) + "]");
  }

  std::string finish() const {
    std::string out =
        "# _CONFIG.VLM description (velm-pack config build DESC OUT makes the file).\n"
        "# Texts are UTF-8; a field left out is zero.\n";
    for (const std::string& g : group_order) {
      out += "\n[" + g + "]\n";
      for (const std::string& l : lines.at(g)) out += l + "\n";
    }
    return out;
  }
};

// The line of a key in the description, for messages; 0 when it is absent.
unsigned lineOf(const toml::table& root, const char* group, const char* key) {
  const toml::node* g = root.get(group);
  if (g == nullptr || !g->is_table()) return 0;
  const toml::node* n = g->as_table()->get(key);
  return n == nullptr ? 0 : static_cast<unsigned>(n->source().begin.line);
}

// Values the engine cannot run with although each fits its field: an
// unknown picture size, a custom size of nothing, a font size outside what
// the glyph atlas is made for, a negative size or count in a window
// layout. Each becomes one error naming the line and the key.
std::vector<std::string> checkEngineValues(const EngineConfig& c, const toml::table& root,
                                           const std::string& desc_path) {
  std::vector<std::string> errors;
  auto error = [&](const char* group, const char* key, const std::string& message) {
    const unsigned line = lineOf(root, group, key);
    errors.push_back(desc_path + ":" + (line > 0 ? std::to_string(line) + ":" : std::string()) +
                     " " + group + "." + key + ": " + message);
  };
  if (c.size_code > 4) {
    error("picture", "size_code",
          std::to_string(c.size_code) +
              " is no picture size: use 0 (640x480), 1 (800x600), 2 (1024x768), 3 (1280x720) "
              "or 4 (custom_width x custom_height)");
  }
  if (c.size_code == 4) {
    if (c.custom_width < 1 || c.custom_width > kMaxPictureSide) {
      error("picture", "custom_width",
            std::to_string(c.custom_width) + " is outside 1 ... " +
                std::to_string(kMaxPictureSide) + " (size_code 4 takes the size from here)");
    }
    if (c.custom_height < 1 || c.custom_height > kMaxPictureSide) {
      error("picture", "custom_height",
            std::to_string(c.custom_height) + " is outside 1 ... " +
                std::to_string(kMaxPictureSide) + " (size_code 4 takes the size from here)");
    }
  }
  // A size of 0 (also one left out) is warned about below.
  if (c.font_size != 0 && (c.font_size < kMinFontSize || c.font_size > kMaxFontSize)) {
    error("font", "size",
          std::to_string(c.font_size) + " is outside " + std::to_string(kMinFontSize) + " ... " +
              std::to_string(kMaxFontSize) + " (the size of the message text)");
  }
  // No value of either layout may be negative where it is a size or a count.
  for (const auto& [group, w] :
       {std::pair{"window_a", &c.window_a}, std::pair{"window_b", &c.window_b}}) {
    for (const auto& [key, v] :
         {std::pair{"charWidth", w->charWidth}, std::pair{"lineHeight", w->lineHeight},
          std::pair{"lineColumns", w->lineColumns}, std::pair{"lineRows", w->lineRows},
          std::pair{"windowWidth", w->windowWidth}, std::pair{"windowHeight", w->windowHeight},
          std::pair{"textAreaWidth", w->textAreaWidth},
          std::pair{"textAreaHeight", w->textAreaHeight}}) {
      if (v < 0) error(group, key, std::to_string(v) + " is negative");
    }
  }
  return errors;
}

// Tables a playable game sets, and values it cannot show text without; a
// value of 0 is what a left-out key gives, so these are warnings (a dump of
// any file builds again).
void warnMissingValues(const EngineConfig& c, const toml::table& root, const std::string& path) {
  auto warn = [&](const std::string& what) {
    std::fprintf(stderr, "%s: warning: %s\n", path.c_str(), what.c_str());
  };
  const char* window = c.window_style == 1 ? "window_b" : "window_a";
  for (const auto& [group, why] :
       {std::pair{"game", "the game has no name, title or registry key"},
        std::pair{"font", "the message text has no font size"},
        std::pair{window, "the message window has no layout"},
        std::pair{"name_plate", "the speaker's name has no plate or place"},
        std::pair{"buttons", "the message window has no quick buttons"}}) {
    if (!root.contains(group)) warn(std::string("no [") + group + "] table: " + why);
  }
  if (root.contains("font") && c.font_size == 0) warn("font.size is 0: the text has no size");
  if (!root.contains(window)) return;
  const WindowLayout& w = c.window_style == 1 ? c.window_b : c.window_a;
  const std::string used = std::string(window) + ".";
  if (w.charWidth == 0) warn(used + "charWidth is 0: the layout in use needs a character width");
  if (w.lineHeight == 0) warn(used + "lineHeight is 0: the layout in use needs a line height");
  if (c.derive_text_grid == 0) {
    if (w.lineColumns == 0) warn(used + "lineColumns is 0: the layout in use has no columns");
    if (w.lineRows == 0) warn(used + "lineRows is 0: the layout in use has no rows");
  } else if (w.charWidth > 0 && w.lineHeight > 0 &&
             (w.textAreaWidth / w.charWidth - 1 <= 0 ||
              (w.textAreaHeight - 10) / w.lineHeight <= 0)) {
    warn(used + "textAreaWidth, textAreaHeight: with derive_text_grid the text area " +
         std::to_string(w.textAreaWidth) + "x" + std::to_string(w.textAreaHeight) +
         " holds no column or no row");
  }
}

int buildConfig(const std::string& desc_path, const std::string& out_path) {
  auto bytes = readFile(desc_path, kMaxDescriptionSize);
  if (!bytes) {
    std::fprintf(stderr, "velm-pack config: cannot read %s\n", desc_path.c_str());
    return 1;
  }
  std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  toml::parse_result parsed = toml::parse(text, desc_path);
  if (!parsed) {
    const toml::parse_error& err = parsed.error();
    std::fprintf(stderr, "%s:%u: %.*s\n", desc_path.c_str(),
                 static_cast<unsigned>(err.source().begin.line),
                 static_cast<int>(err.description().size()), err.description().data());
    return 1;
  }
  EngineConfig config;
  DescriptionReader reader{parsed.table(), desc_path, {}, {}, {}};
  visitConfigFields(config, reader);
  reader.checkUnknown();
  if (reader.errors.empty()) {
    for (std::string& e : checkEngineValues(config, parsed.table(), desc_path)) {
      reader.errors.push_back(std::move(e));
    }
  }
  if (!reader.errors.empty()) {
    for (const std::string& e : reader.errors) std::fprintf(stderr, "%s\n", e.c_str());
    return 1;
  }
  warnMissingValues(config, parsed.table(), desc_path);
  if (writeFileAtomic(out_path, encodeEngineConfig(config))) {
    std::fprintf(stderr, "velm-pack config: cannot write %s\n", out_path.c_str());
    return 1;
  }
  return 0;
}

int dumpConfig(const std::string& path) {
  auto bytes = readFile(path, 1 << 20);
  if (!bytes) {
    std::fprintf(stderr, "velm-pack config: cannot read %s\n", path.c_str());
    return 1;
  }
  if (bytes->size() != kConfigFileSize) {
    std::fprintf(
        stderr, "velm-pack config: note: %s has %zu bytes, not %zu; the engine reads %s\n",
        path.c_str(), bytes->size(), kConfigFileSize,
        bytes->size() < kConfigFileSize ? "the missing bytes as zero" : "only the first 2048");
  }
  const EngineConfig config = parseEngineConfig(*bytes);
  DescriptionWriter writer;
  visitConfigFields(config, writer);
  std::string out = writer.finish();
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

void usage(std::FILE* out) {
  std::fputs(
      "usage: velm-pack config build DESC OUT   make _CONFIG.VLM from a TOML description\n"
      "       velm-pack config dump FILE        print a configuration file as a description\n"
      "       velm-pack config init [WxH]       print a commented starter description for a\n"
      "                                         picture of WxH (default 640x480)\n",
      out);
}

}  // namespace

int configCommand(const Args& args) {
  if (args.size() == 3 && args[0] == "build") return buildConfig(args[1], args[2]);
  if (args.size() == 2 && args[0] == "dump") return dumpConfig(args[1]);
  if ((args.size() == 1 || args.size() == 2) && args[0] == "init") {
    std::optional<StarterSize> size = parseStarterSize(args.size() == 2 ? args[1] : "640x480");
    if (!size) {
      std::fprintf(stderr, "velm-pack config init: %s is no size WxH (for example 1280x720)\n",
                   args[1].c_str());
      return 2;
    }
    std::string text = starterDescription(*size);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    usage(stdout);
    return 0;
  }
  usage(stderr);
  return 2;
}

}  // namespace velm
