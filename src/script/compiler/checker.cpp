#include "script/compiler/checker.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <set>

#include "platform/cp932.h"
#include "script/compiler/command_table.h"
#include "script/compiler/game_assets.h"

namespace velm {

namespace {

constexpr std::array<std::string_view, 3> kMenuKeywords = {"SELECT", "CLICKMAP", "SWITCH"};

// The compiler's own diagnostics (code page 932, the fixed part of each
// message) in English; the text after the fixed part is quoted.
struct Translation {
  std::string_view prefix;
  std::string_view english;
  bool quotes = false;
};
constexpr std::array<Translation, 13> kTranslations = {{
    {"\x8F\x64\x95\xA1\x92\xE8\x8B`", "label defined twice: ", true},
    {"\x83\x89\x83x\x83\x8B\x90\x94\x82\xAA"
     "256\x92\xB4",
     "more than 256 labels: ", true},
    {"\x83u\x83\x8D\x83\x62\x83N\x83l\x83X\x83g\x82\xAA"
     "10\x92i\x82\xF0\x92\xB4\x82\xA6\x82\xBD\x81\x42",
     "blocks nested more than 10 deep: ", true},
    {"\x83u\x83\x8D\x83\x62\x83N { } \x82\xAA\x82\xA8\x82\xA9\x82\xB5\x82\xA2\x81\x42",
     "unbalanced '{' '}' block: ", true},
    {"\x83R\x83}\x83\x93\x83h\x82\xAA\x92\xB7\x82\xB7\x82\xAC\x82\xE9",
     "command too long for one record"},
    {"\x83p\x83\x89\x83\x81\x81[\x83^\x95s\x90\xB3", "bad parameter"},
    {"\x95\xCF\x90\x94\x94\xCD\x88\xCD\x8AO ", "variable out of range: ", true},
    {"\x83R\x81[\x83h\x82\xAA", "compiled code larger than 50000 bytes"},
    {"\x95\xB6\x8E\x9A\x97\xF1\x82\xAA", "more than 32767 strings"},
    {"\x83W\x83\x83\x83\x93\x83v\x90\xE6", "jump target beyond offset 32767"},
    {"\x8Ds\x90\x94\x82\xAA", "more than 32767 lines"},
    {"NUL", "NUL byte replaced by a blank"},
    {"\x83\x81\x83j\x83\x85\x81[", "menu not followed by a '{' block"},
}};

std::string toUtf8(std::string_view cp932) { return cp932ToUtf8Lossy(cp932); }

std::string translate(const std::string& text) {
  for (const Translation& t : kTranslations) {
    if (text.compare(0, t.prefix.size(), t.prefix) != 0) continue;
    if (!t.quotes) return std::string(t.english);
    return std::string(t.english) + "'" + toUtf8(text.substr(t.prefix.size())) + "'";
  }
  return toUtf8(text);  // English already (number and assignment messages)
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

std::string trim(std::string_view s) {
  std::size_t a = 0;
  std::size_t b = s.size();
  while (a < b && isBlank(s[a])) ++a;
  while (b > a && isBlank(s[b - 1])) --b;
  return std::string(s.substr(a, b - a));
}

std::string removeTabs(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c != '\t') out.push_back(c);
  }
  return out;
}

void cutComments(std::string& s, std::size_t from) {
  std::size_t at = s.find(";;", from);
  if (at != std::string::npos) s.resize(at);
  at = s.find("//", from);
  if (at != std::string::npos) s.resize(at);
}

std::size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diag = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

const CommandRow* findCommand(std::string_view up) {
  for (const CommandRow& row : kCommandTable) {
    if (startsWith(up, row.keyword)) return &row;
  }
  return nullptr;
}

// Applies the definitions as the compiler does: the first occurrence of
// each name, globals then locals, in definition order.
void applyDefinitions(std::string& text, const Definitions& globals, const Definitions& locals) {
  for (const Definitions* defs : {&globals, &locals}) {
    for (const auto& [name, value] : defs->pairs) {
      std::size_t at = text.find(name);
      if (at != std::string::npos) text.replace(at, name.size(), value);
    }
  }
}

// '#' names left in a text after the definitions were applied.
std::vector<std::string> hashNames(std::string_view text) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < text.size(); i += charLength(text, i)) {
    if (text[i] != '#') continue;
    std::size_t j = i + 1;
    while (j < text.size() && text[j] != ',' && text[j] != ':' && !isBlank(text[j]) &&
           text[j] != '@' && text[j] != '!' && text[j] != ')' && text[j] != '=' && text[j] != '+' &&
           text[j] != '-' && text[j] != ']') {
      j += charLength(text, j);
    }
    names.emplace_back(text.substr(i, j - i));
    i = j - 1;
  }
  return names;
}

bool namesPictures(CommandLayout layout) {
  return layout == CommandLayout::kPicture || layout == CommandLayout::kSprites ||
         layout == CommandLayout::kOverlay || layout == CommandLayout::kFace ||
         layout == CommandLayout::kObjLoad;
}

struct ScriptFacts {
  std::vector<std::string> lines;  // code page 932
  bool readable = false;
  bool rule = false;
  std::set<std::string> labels;  // upper-cased
  std::vector<std::string> strings;
  CompiledScript compiled;
};

// Reads the operands of one compiled record; reads past the record give 0.
struct RecordReader {
  const std::vector<std::uint8_t>& code;
  std::size_t at;
  std::size_t end;
  std::uint32_t u8() { return at < end ? code[at++] : (at = end, 0u); }
  std::uint32_t u16() {
    std::uint32_t lo = u8();
    return lo | (u8() << 8);
  }
};

// A rule line as the rule compiler stores it: upper-cased, tabs removed,
// comments cut; empty when the line is dropped.
std::string normaliseRuleLine(std::string_view line) {
  if (line.empty() || line[0] == ';') return {};
  std::string s = upperCp932(removeTabs(line));
  cutComments(s, 0);
  return s;
}

// The picture name of a rule part line: the text before the first ',' or
// ':' with the blanks around it removed.
std::string partName(std::string_view line) {
  std::size_t end = line.find_first_of(",:");
  return trim(line.substr(0, end));
}

// True for a background name that is a solid colour ("S" and three
// characters) and an overlay colour ("S" and four).
bool colourName(std::string_view upper, std::size_t length) {
  return upper.size() == length && upper[0] == 'S';
}

// Full-width columns a character takes: half for single bytes.
int halfColumns(std::string_view text, std::size_t at) { return charLength(text, at) == 2 ? 2 : 1; }

// True for a line of message text: none of the other kinds of line.
bool isMessageText(std::string_view line) {
  if (line.empty()) return false;
  if (std::string_view("#;/!:\\=<>@*{}").find(line[0]) != std::string_view::npos) return false;
  // "●" begins a choice option.
  return !startsWith(line, "\x81\x9C");
}

struct Checker {
  const ScriptList& list;
  std::vector<ScriptFacts> facts;
  Definitions globals;
  std::set<std::string> groups;  // '#' group names of the rule lists, upper-cased
  CheckReport report;
  std::string file;
  std::string script;
  const GameAssets* game = nullptr;

  explicit Checker(const ScriptList& l) : list(l) {}

  bool hasGroup(const std::string& upper_name) const { return groups.count(upper_name) != 0; }

  void missingPicture(int line0, const std::string& what, const std::string& name) {
    add(line0, FindingLevel::kError,
        what + " '" + toUtf8(name) + "' not found in the picture archives");
  }

  // The resources a story script's records name, against the game's
  // archives and rule lists.
  void checkRecords(const CompiledScript& s) {
    const std::vector<std::uint8_t>& code = s.code;
    auto text = [&](std::uint32_t index) {
      return index < s.strings.size() ? s.strings[index] : std::string();
    };
    for (std::size_t at = 0; at + 4 <= code.size();) {
      const int line0 = static_cast<std::int16_t>(code[at] | (code[at + 1] << 8));
      const std::size_t length = code[at + 2];
      if (length == 0) break;
      const auto opcode = static_cast<Opcode>(code[at + 3]);
      RecordReader r{code, at + 4, std::min(code.size(), at + 3 + length)};
      at += 3 + length;
      switch (opcode) {
        case Opcode::kBg:
        case Opcode::kBgKeep: {
          r.u8();
          const std::string name = upperCp932(trim(text(r.u16())));
          if (name.empty() || name[0] == '#' || colourName(name, 4)) break;
          if (game->pictures_present && !pictureInArchives(*game, name)) {
            missingPicture(line0, "background picture", name);
          }
          break;
        }
        case Opcode::kOverlay: {
          r.u8();
          const std::uint32_t index = r.u16();
          if (index == kNoString) break;
          const std::string name = upperCp932(trim(text(index)));
          if (name.empty() || name[0] == '#' || colourName(name, 5)) break;
          if (game->pictures_present && !pictureInArchives(*game, name)) {
            missingPicture(line0, "overlay picture", name);
          }
          break;
        }
        case Opcode::kObjLoad: {
          r.u16();
          const std::uint32_t index = r.u16();
          const std::string name = upperCp932(trim(text(index)));
          if (index == kNoString || name.empty()) break;
          if (game->pictures_present && !pictureInArchives(*game, name)) {
            missingPicture(line0, "object picture", name);
          }
          break;
        }
        case Opcode::kSpr:
        case Opcode::kFace: {
          r.u8();
          const std::uint32_t count = opcode == Opcode::kSpr ? r.u8() : 1;
          for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t index = r.u16();
            const std::string name = upperCp932(trim(text(index)));
            // Names written with '#' are checked with the other '#' names.
            if (index == kNoString || name.empty() || name[0] == '#') continue;
            if (!hasGroup("#" + name)) {
              add(line0, FindingLevel::kError,
                  std::string(opcode == Opcode::kSpr ? "sprite" : "face") + " group '#" +
                      toUtf8(name) + "' not found in _sprset");
            }
          }
          break;
        }
        case Opcode::kVoice:
        case Opcode::kSound:
        case Opcode::kSoundLoop: {
          const std::string name = trim(text(r.u16()));
          if (name.empty()) break;
          const bool voice = opcode == Opcode::kVoice;
          if (!(voice ? voiceFound(*game, name) : effectFound(*game, name))) {
            add(line0, FindingLevel::kError,
                std::string(voice ? "voice" : "effect") + " '" + toUtf8(name) + "' not found (no " +
                    toUtf8(name) + ".ogg in " + (voice ? "vl_cv" : "vl_se") + ")");
          }
          break;
        }
        case Opcode::kMusic: {
          const int track = static_cast<std::int16_t>(r.u16());
          if (track > 0 && !musicTrackFound(*game, track)) {
            // Without the music archive the engine plays Ogg files instead.
            char where[64];
            if (game->catalogue.music_opened) {
              std::snprintf(where, sizeof where, "no entry M%02d in vl_bgm.vlm", track);
            } else {
              std::snprintf(where, sizeof where, "no vl_bgm.vlm, and no BGM%02d.OGG in vl_bgm/",
                            track);
            }
            add(line0, FindingLevel::kError,
                "music track " + std::to_string(track) + " not found (" + where + ")");
          }
          break;
        }
        default:
          break;
      }
    }
  }

  // The pictures of every group of a rule list ("_sprset", "_bgset").
  void checkGroupPictures(const std::vector<std::string>& lines) {
    std::string group;
    bool in_rules = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (!in_rules) {
        in_rules = lines[i] == "#RULE_SPR" || lines[i] == "#RULE_BG";
        continue;
      }
      const std::string rule = normaliseRuleLine(lines[i]);
      if (rule.empty()) continue;
      if (rule[0] == '#') {
        group = trim(rule);
        continue;
      }
      const std::string name = partName(rule);
      if (name.empty() || colourName(name, 4)) continue;
      if (!pictureInArchives(*game, name)) {
        add(static_cast<int>(i), FindingLevel::kError,
            "picture '" + toUtf8(name) + "' of group '" + toUtf8(group) +
                "' not found in the picture archives");
      }
    }
  }

  // Pages of message text against the window's grid: the lines of a page
  // run on into each other and wrap at the last column; what falls below
  // the last row is never shown.
  void checkPageFit(const std::vector<std::string>& lines, int columns, int rows) {
    int col = 0;
    int row = 0;
    bool page_open = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::string text = lines[i];
      std::size_t s = 0;
      while (s < text.size() && isBlank(text[s])) ++s;
      text.erase(0, s);
      if (startsWith(text, "\\") && text.size() == 1) page_open = false;
      if (!isMessageText(text)) continue;
      if (!page_open) {
        col = 0;
        row = 0;
        page_open = true;
      }
      // A trailing '\' (or the full-width yen) runs the page on.
      bool runs_on = false;
      if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\x81\x8F") == 0) {
        text.resize(text.size() - 2);
        runs_on = true;
      } else if (!text.empty() && text.back() == '\\' &&
                 (text.size() < 2 || charLength(text, text.size() - 2) != 2)) {
        text.pop_back();
        runs_on = true;
      }
      for (std::size_t at = 0; at < text.size(); at += charLength(text, at)) {
        const int w = halfColumns(text, at);
        if (col >= 2 * columns) {
          col = 0;
          ++row;
        }
        if (row >= rows) {
          add(static_cast<int>(i), FindingLevel::kError,
              "the page does not fit the message window (" + std::to_string(columns) +
                  " columns x " + std::to_string(rows) + " rows): '" + toUtf8(text.substr(at)) +
                  "' is not shown");
          col = 2 * columns;
          row = rows;
          break;
        }
        col += w;
      }
      if (!runs_on) page_open = false;
    }
  }

  void checkSystemPicture(const std::string& name, const std::string& what, int w, int h,
                          bool needed) {
    std::optional<std::pair<int, int>> size = pictureSize(*game, name);
    if (!size) {
      if (needed)
        add(-1, FindingLevel::kWarning,
            "system picture '" + name + "' (" + what + ") not found in the picture archives");
      return;
    }
    if ((w > 0 && size->first != w) || (h > 0 && size->second != h)) {
      add(-1, FindingLevel::kWarning,
          "system picture '" + name + "' (" + what + ") is " + std::to_string(size->first) + "x" +
              std::to_string(size->second) + "; the configuration expects " +
              (w > 0 ? std::to_string(w) : std::string("any width")) + "x" +
              (h > 0 ? std::to_string(h) : std::string("any height")));
    }
  }

  // The pictures the engine draws its own screens with, at the sizes the
  // configuration lays them out at.
  void checkSystemPictures(const EngineConfig& c) {
    const WindowLayout& w = c.window_style == 1 ? c.window_b : c.window_a;
    checkSystemPicture("sys_tw", "message window", w.windowWidth, w.windowHeight, true);
    // A window, name plate or choice plate that is missing or of another
    // size is built from the cells of "win_parts".
    auto fits = [&](const char* name, int width, int height) {
      std::optional<std::pair<int, int>> size = pictureSize(*game, name);
      return size && (width <= 0 || size->first == width) &&
             (height <= 0 || size->second == height);
    };
    const bool plate_built =
        !fits("sys_tw", w.windowWidth, w.windowHeight) || !fits("sys_sel", 0, 0) ||
        (c.name_plate.nameWithoutPlate == 0 &&
         !fits("sys_np", c.name_plate.namePlateWidth, c.name_plate.namePlateHeight));
    if (plate_built) {
      checkSystemPicture("win_parts", "3 x 3 cells the missing plates are built from", 0, 0, true);
    }
    if (c.name_plate.nameWithoutPlate == 0) {
      checkSystemPicture("sys_np", "name plate", c.name_plate.namePlateWidth,
                         c.name_plate.namePlateHeight, true);
    }
    if (c.click_wait.clickWaitCells > 0) {
      checkSystemPicture("sys_clickw", "click-wait icon", 0, 0, true);
      std::optional<std::pair<int, int>> size = pictureSize(*game, "sys_clickw");
      if (size && size->first % c.click_wait.clickWaitCells != 0) {
        add(-1, FindingLevel::kWarning,
            "system picture 'sys_clickw' is " + std::to_string(size->first) +
                " pixels wide, not a whole number of its " +
                std::to_string(c.click_wait.clickWaitCells) + " cells");
      }
    }
    checkSystemPicture("sys_sel", "choice plate (built as 500x40 when missing)", 0, 0, true);
    if (std::optional<std::pair<int, int>> plate = pictureSize(*game, "sys_sel")) {
      checkSystemPicture("sys_sel2", "lit choice plate", plate->first, plate->second, false);
    }
    for (int n = 1; n <= 16; ++n) {
      char name[16];
      std::snprintf(name, sizeof name, "SYS_QB%02dA", n);
      std::optional<std::pair<int, int>> button = pictureSize(*game, name);
      if (!button) continue;  // no button n
      for (char state : {'B', 'C'}) {
        name[8] = state;
        checkSystemPicture(name, state == 'B' ? "lit quick button" : "pressed quick button",
                           button->first, button->second, true);
      }
    }
    checkSystemPicture("sys_panel", "confirmation panel", 0, 0, true);
    for (const char* button : {"sys_panel_y1", "sys_panel_y2", "sys_panel_n1", "sys_panel_n2",
                               "sys_panel_o1", "sys_panel_o2"}) {
      checkSystemPicture(button, "panel button", 0, 0, true);
    }
    for (const char* screen : {"sys_cfg1", "sys_cfg2"}) {
      checkSystemPicture(screen, "configuration screen", c.screen_width, c.screen_height, true);
    }
    checkSystemPicture("sys_cfg3", "configuration slider knob", 0, 0, true);
    for (const char* screen : {"sys_sv1", "sys_sv2", "sys_ld1", "sys_ld2"}) {
      checkSystemPicture(screen, "save and load screen", c.screen_width, c.screen_height, true);
    }
    for (const char* frame : {"sys_sv3", "sys_sv4"}) {
      checkSystemPicture(frame, "save slot frame", c.save_screen.save_slot_w,
                         c.save_screen.save_slot_h, true);
    }
    checkSystemPicture("sys_bl_base", "backlog", c.screen_width, c.screen_height, true);
  }

  void checkGame() {
    for (const std::string& p : game->problems) add(-1, FindingLevel::kWarning, p);
    for (std::size_t i = 0; i < list.names.size(); ++i) {
      // The definition script's lines are not a story.
      if (!facts[i].readable || list.names[i] == "_DEF") continue;
      file = list.paths[i];
      if (facts[i].rule) {
        if (game->pictures_present && (list.names[i] == "_SPRSET" || list.names[i] == "_BGSET")) {
          checkGroupPictures(facts[i].lines);
        }
        continue;
      }
      checkRecords(facts[i].compiled);
      if (game->config) {
        auto [columns, rows] = textGrid(*game->config);
        if (columns > 0 && rows > 0) checkPageFit(facts[i].lines, columns, rows);
      }
    }
    if (game->config && game->pictures_present) {
      file = joinGamePath("_CONFIG.VLM");
      checkSystemPictures(*game->config);
    }
  }

  std::string joinGamePath(const std::string& name) const {
    const std::string& dir = game->catalogue.game_dir;
    return dir.empty() ? name : dir + (dir.back() == '/' ? "" : "/") + name;
  }

  void add(int line0, FindingLevel level, std::string message) {
    report.findings.push_back({file, line0 + 1, level, std::move(message)});
    (level == FindingLevel::kError ? report.errors : report.warnings) += 1;
  }

  void checkExpression(int line0, std::string_view expr, std::string_view where) {
    std::string problem = expressionProblem(expr);
    if (!problem.empty()) {
      add(line0, FindingLevel::kError,
          "malformed expression '" + toUtf8(trim(expr)) + "' in " + std::string(where) + ": " +
              problem);
    }
  }

  // Returns true when an undefined name was reported.
  bool checkNames(int line0, std::string_view text, bool may_be_group) {
    bool found = false;
    for (const std::string& name : hashNames(text)) {
      if (may_be_group && groups.count(upperCp932(name))) continue;
      found = true;
      add(line0, FindingLevel::kError,
          "undefined name '" + toUtf8(name) + "'" +
              (may_be_group ? " (neither a definition nor a picture group)" : ""));
    }
    return found;
  }

  void checkTarget(int line0, const std::string& target, bool label_only) {
    std::string up = upperCp932(trim(target));
    std::string name = script;
    std::string label = up;
    if (!label_only) {
      std::size_t colon = up.find(':');
      name = up.substr(0, colon);
      label = colon == std::string::npos ? std::string() : up.substr(colon + 1);
      std::optional<std::size_t> index = findScript(list, name);
      if (!index) {
        add(line0, FindingLevel::kError, "script '" + toUtf8(name) + "' not found");
        return;
      }
      if (label.empty()) return;
      const ScriptFacts& f = facts[*index];
      if (f.readable && !f.labels.count(label)) {
        add(line0, FindingLevel::kError,
            "label '" + toUtf8(label) + "' not found in script '" + toUtf8(name) + "'");
      }
      return;
    }
    std::optional<std::size_t> index = findScript(list, name);
    if (index && !facts[*index].labels.count(label)) {
      add(line0, FindingLevel::kError, "label '" + toUtf8(label) + "' not found");
    }
  }

  // A command line's text after '@' or '*', definitions applied.
  void checkCommand(int line0, const std::string& rest) {
    std::string cmd = removeTabs(rest);
    cutComments(cmd, 0);
    std::string up = upperCp932(cmd);
    for (std::string_view menu : kMenuKeywords) {
      if (startsWith(up, menu)) return;
    }
    const CommandRow* row = findCommand(up);
    if (!row) {
      add(line0, FindingLevel::kError, unknownCommandMessage(up));
      return;
    }
    std::string params = up.substr(row->keyword.size());
    switch (row->layout) {
      case CommandLayout::kIf: {
        std::size_t end = params.find_first_of("@!");
        if (!checkNames(line0, params.substr(0, end), false)) {
          checkExpression(line0, params.substr(0, end), "IF");
        }
        if (end != std::string::npos && params[end] == '@') {
          checkCommand(line0, cmd.substr(row->keyword.size() + end + 1));
        } else if (end != std::string::npos && !checkNames(line0, params.substr(end + 1), false)) {
          checkExpression(line0, params.substr(end + 1), "assignment");
        }
        return;
      }
      case CommandLayout::kLoop:
        if (!trim(params).empty() && !checkNames(line0, params, false)) {
          checkExpression(line0, params, "LOOP");
        }
        return;
      default:
        break;
    }
    // A title or a web address may hold a '#' of its own.
    if (row->opcode != Opcode::kTitle && row->layout != CommandLayout::kTextAsWritten) {
      checkNames(line0, params, namesPictures(row->layout));
    }
    if (row->opcode == Opcode::kGo) checkTarget(line0, cmd.substr(row->keyword.size()), true);
    if (row->opcode == Opcode::kJump || row->opcode == Opcode::kCall) {
      checkTarget(line0, cmd.substr(row->keyword.size()), false);
    }
  }

  void checkStoryLines(const std::vector<std::string>& lines) {
    Definitions locals;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const int line0 = static_cast<int>(i);
      std::string text = lines[i];
      applyDefinitions(text, globals, locals);
      std::size_t s = 0;
      while (s < text.size() && isBlank(text[s])) ++s;
      text.erase(0, s);
      if (text.size() > 1) cutComments(text, 1);
      if (text.empty()) continue;
      std::string rest = text.substr(1);
      switch (text[0]) {
        case '#': {
          std::size_t tab = text.find('\t');
          if (tab != std::string::npos)
            locals.pairs.emplace_back(text.substr(0, tab), text.substr(tab + 1));
          break;
        }
        case '!':
          if (!checkNames(line0, rest, false))
            checkExpression(line0, upperCp932(rest), "assignment");
          break;
        case '<':
          if (!rest.empty() && rest[0] == '(') {
            std::size_t close = rest.find(')');
            std::string cond =
                rest.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            if (!checkNames(line0, cond, false)) {
              checkExpression(line0, upperCp932(cond), "option condition");
            }
          }
          break;
        case '@':
        case '*':
          checkCommand(line0, rest);
          break;
        default:
          break;
      }
    }
  }

  void checkDefinitionScript(const std::vector<std::string>& lines) {
    for (std::size_t i = 1; i < lines.size(); ++i) {
      const std::string& l = lines[i];
      if (l.empty() || l[0] != '#' || l.find('\t') != std::string::npos) continue;
      std::size_t blank = l.find(' ');
      if (blank == std::string::npos) continue;  // a comment
      add(static_cast<int>(i), FindingLevel::kError,
          "definition '" + toUtf8(l) +
              "' separates its name from its value with a blank; use a "
              "tab (this line defines nothing)");
    }
  }

  void run(SourceEncoding encoding) {
    facts.resize(list.names.size());
    for (std::size_t i = 0; i < list.names.size(); ++i) {
      file = list.paths[i];
      std::vector<SourceIssue> issues;
      std::optional<std::vector<std::string>> lines = readScriptSource(file, encoding, issues);
      if (!lines) {
        add(-1, FindingLevel::kError, "cannot read the file");
        continue;
      }
      for (const SourceIssue& issue : issues) add(issue.line, FindingLevel::kError, issue.message);
      for (const SourceIssue& issue : findInvalidCp932(*lines)) {
        add(issue.line, FindingLevel::kError, issue.message);
      }
      ScriptFacts& f = facts[i];
      f.lines = std::move(*lines);
      f.readable = true;
      f.rule = !f.lines.empty() && startsWith(f.lines[0], "#RULE");
    }
    if (std::optional<std::size_t> def = findScript(list, "_DEF"); def && facts[*def].readable) {
      globals = readDefinitions(facts[*def].lines);
    }
    for (std::size_t i = 0; i < list.names.size(); ++i) {
      if (!facts[i].readable) continue;
      file = list.paths[i];
      CompileResult r = compileSource(facts[i].lines, globals, CompileOptions{});
      for (const std::string& l : r.script.label_names) facts[i].labels.insert(upperCp932(l));
      facts[i].strings = r.script.strings;
      facts[i].compiled = std::move(r.script);
      for (const CompileDiagnostic& d : r.diagnostics) {
        if (startsWith(d.text, "Syntax: ")) continue;  // reported with a suggestion below
        add(d.line, FindingLevel::kError, translate(d.text));
      }
    }
    for (std::string_view rules : {"_SPRSET", "_BGSET"}) {
      std::optional<std::size_t> index = findScript(list, rules);
      if (!index) continue;
      for (const std::string& s : facts[*index].strings) {
        if (!s.empty() && s[0] == '#') groups.insert(upperCp932(s));
      }
    }
    for (std::size_t i = 0; i < list.names.size(); ++i) {
      if (!facts[i].readable) continue;
      file = list.paths[i];
      script = list.names[i];
      if (list.names[i] == "_DEF") checkDefinitionScript(facts[i].lines);
      if (!facts[i].rule) checkStoryLines(facts[i].lines);
    }
    if (game != nullptr) checkGame();
    report.scripts = static_cast<int>(list.names.size());
    std::stable_sort(report.findings.begin(), report.findings.end(),
                     [](const CheckFinding& a, const CheckFinding& b) {
                       return a.file != b.file ? a.file < b.file : a.line < b.line;
                     });
  }
};

}  // namespace

std::string suggestCommand(std::string_view word) {
  std::string best;
  std::size_t best_distance = 3;
  auto consider = [&](std::string_view keyword) {
    std::string k = trim(keyword);
    std::size_t d = editDistance(word, k);
    if (d < best_distance && d < k.size()) {
      best_distance = d;
      best = k;
    }
  };
  for (const CommandRow& row : kCommandTable) consider(row.keyword);
  for (std::string_view menu : kMenuKeywords) consider(menu);
  return best;
}

std::string unknownCommandMessage(std::string_view command) {
  std::size_t end = 0;
  while (end < command.size() && !isBlank(command[end])) end += charLength(command, end);
  std::string word(command.substr(0, end));
  std::string message = "unknown command '@" + toUtf8(word) + "'";
  std::string suggestion = suggestCommand(word);
  if (!suggestion.empty()) message += "; did you mean '@" + suggestion + "'?";
  return message;
}

std::string expressionProblem(std::string_view t) {
  enum class Last { kNothing, kOperand, kVariable, kOperator, kOpen };
  Last last = Last::kNothing;
  int depth = 0;
  std::string last_operator;
  const std::size_t n = t.size();
  for (std::size_t i = 0; i < n;) {
    const char c = t[i];
    if (isBlank(c)) {
      ++i;
      continue;
    }
    const bool want_operand = last != Last::kOperand && last != Last::kVariable;
    if (charLength(t, i) == 2) return "unexpected character '" + toUtf8(t.substr(i, 2)) + "'";
    if (std::string_view("VBFEGDRSLQ").find(c) != std::string_view::npos) {
      if (!want_operand) return "two operands without an operator between them";
      ++i;
      if (i >= n || !isDigit(t[i])) return "variable '" + std::string(1, c) + "' has no number";
      while (i < n && isDigit(t[i])) ++i;
      last = Last::kVariable;
      continue;
    }
    if (isDigit(c) || c == '$') {
      if (!want_operand) return "two operands without an operator between them";
      ++i;
      if (c == '$' && (i >= n || !(isDigit(t[i]) || (t[i] >= 'A' && t[i] <= 'F')))) {
        return "'$' has no hexadecimal digits";
      }
      while (i < n && (isDigit(t[i]) || (c == '$' && t[i] >= 'A' && t[i] <= 'F'))) ++i;
      last = Last::kOperand;
      continue;
    }
    if (c == '[') {
      if (last == Last::kOperand) return "'[' after a number";
      ++depth;
      last = Last::kOpen;
      ++i;
      continue;
    }
    if (c == ']') {
      if (want_operand) return "']' without an operand before it";
      if (--depth < 0) return "']' without its '['";
      last = Last::kOperand;
      ++i;
      continue;
    }
    if (c == '(' || c == ')') return "'" + std::string(1, c) + "' cannot group; use '[' and ']'";
    std::size_t len = 0;
    for (std::string_view op : {"<>", ">=", "=>", "<=", "=<", "&&", "||"}) {
      if (t.substr(i, 2) == op) len = 2;
    }
    if (len == 0 && std::string_view("+-*/%=<>&|").find(c) != std::string_view::npos) len = 1;
    if (len == 0) return "unexpected character '" + toUtf8(t.substr(i, 1)) + "'";
    std::string op(t.substr(i, len));
    // A '-' where an operand is due negates it.
    if (want_operand && op != "-") return "operator '" + op + "' has no left-hand side";
    last_operator = op;
    last = Last::kOperator;
    i += len;
  }
  if (last == Last::kOperator) return "operator '" + last_operator + "' has no right-hand side";
  if (last == Last::kNothing) return "empty expression";
  if (depth > 0) return "'[' without its ']'";
  return {};
}

CheckReport checkScripts(const ScriptList& list, SourceEncoding encoding,
                         const std::string& game_dir) {
  Checker checker(list);
  std::optional<GameAssets> game;
  if (!game_dir.empty()) {
    game = openGameAssets(game_dir);
    checker.game = &*game;
  }
  checker.run(encoding);
  return std::move(checker.report);
}

std::string formatFinding(const CheckFinding& f) {
  // Findings about the whole game (a system picture) have no line.
  return f.file + (f.line > 0 ? ":" + std::to_string(f.line) : std::string()) + ": " +
         (f.level == FindingLevel::kError ? "error" : "warning") + ": " + f.message;
}

}  // namespace velm
