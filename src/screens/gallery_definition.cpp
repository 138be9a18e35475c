/*
 * Parses the gallery's view definitions from script lines and computes where things lie on a view.
 * readViewDefinition takes the tab buttons from the ":VIEW_0" block, then hands the ":VIEW_n"
 * label to readViewAt. readViewAt reads one header block and then up to set_count set blocks, each
 * found by readBlock. Header lines go through readHeaderLine and set lines through readSetLine,
 * both keyed by a line's first field; readSetLine parses an entry according to the TYPE read from
 * the header, so the header must be read first. readGalleryPictures runs readViewAt over every
 * numbered view to list picture names in order, and pictureBitIndex turns that order into bit
 * numbers.
 */
#include "screens/gallery_definition.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "script/interpreter/line_fields.h"

namespace velm {

namespace {

// Spaces and tabs are stripped at both ends, and a carriage return only at the end, so lines with
// CRLF endings compare equal to plain ones.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

std::string field(std::string_view line, int n) { return std::string(trimmed(lineParam(line, n))); }
int number(std::string_view line, int n) { return lineNumberParam(line, n); }

bool isLabel(std::string_view line) { return !line.empty() && line.front() == ':'; }

// The number after a one-letter prefix ("P12" -> 12), or -1 when the rest is
// not one or `max_digits` digits.
int suffixNumber(std::string_view key, char prefix, std::size_t max_digits) {
  // The length check bounds the value: with max_digits 2 the result is 0..99, so callers still
  // check it against their array size; a bare prefix such as "P" gives -1.
  if (key.size() < 2 || key.size() > 1 + max_digits || key.front() != prefix) return -1;
  int v = 0;
  for (char c : key.substr(1)) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

// An entry number 1..50 as the key of an entry line, else -1.
int entryNumber(std::string_view key) {
  // "7" and "07" both give 7; "0", "51" and "123" give -1.
  if (key.empty() || key.size() > 2) return -1;
  int v = 0;
  for (char c : key) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v >= 1 && v <= kViewEntries ? v : -1;
}

// Parameters 1..4 are taken in ViewRect's order: x1, y1, x2, y2.
ViewRect rectOf(std::string_view line) {
  return {number(line, 1), number(line, 2), number(line, 3), number(line, 4)};
}

// One block: the lines between a "{" line and the next "}" line, starting the
// search at `at`. A label line ends the search (the block is missing); the
// opening brace may be left out. `at` moves past the block.
bool readBlock(const std::vector<std::string>& lines, std::size_t& at,
               std::vector<std::string_view>& body) {
  // `opened` records whether a brace or any body line was seen. A label met after body lines still
  // counts as a block, but a label met first means the block is missing.
  body.clear();
  bool opened = false;
  while (at < lines.size()) {
    const std::string_view line = trimmed(lines[at]);
    if (isLabel(line)) return opened;
    ++at;
    if (line == "{") {
      opened = true;
      continue;
    }
    // A closing brace ends the block even without an opening one, giving a found but empty body.
    if (line == "}") return true;
    if (!line.empty()) {
      opened = true;
      body.push_back(line);
    }
  }
  return opened;
}

// The whole trimmed line must equal the label, so ":VIEW_1" does not match ":VIEW_12". Returns
// lines.size() when the label is absent.
std::size_t findLabel(const std::vector<std::string>& lines, const std::string& label) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (trimmed(lines[i]) == label) return i;
  }
  return lines.size();
}

void readHeaderLine(ViewDefinition& d, std::string_view line, std::string_view key) {
  if (key == "TYPE") {
    d.type = number(line, 1);
  } else if (key == "GRA") {
    // The header's GRA pair is parked in sets[0]; readViewAt later copies it into every set before
    // the set blocks are read.
    if (d.sets.empty()) d.sets.emplace_back();
    d.sets[0].base = field(line, 1);
    d.sets[0].lit = field(line, 2);
  } else if (key == "PLATE") {
    d.plate = field(line, 1);
  } else if (key == "PLATE2") {
    d.plate2 = field(line, 1);
  } else if (key == "SET") {
    d.set_count = number(line, 1);
  } else if (key == "MUSIC") {
    d.music_given = true;
    d.music = number(line, 1);
  } else if (key == "THM_SIZE") {
    d.thumb_w = number(line, 1);
    d.thumb_h = number(line, 2);
  } else if (key == "NEXT") {
    d.commands[0] = rectOf(line);
  } else if (key == "PREV") {
    d.commands[1] = rectOf(line);
  } else if (key == "EXIT") {
    d.commands[2] = rectOf(line);
  } else if (key == "CAPTION") {
    d.caption_x = number(line, 1);
    d.caption_y = number(line, 2);
  } else if (key == "PER_NUM") {
    d.digits = field(line, 1);
  } else if (key == "PER_POS") {
    d.percent_x = number(line, 1);
    d.percent_y = number(line, 2);
  } else if (int k = suffixNumber(key, 'P', 2); k >= 0 && k < kViewPages) {
    d.pages[static_cast<std::size_t>(k)] = rectOf(line);
  } else if (int t = suffixNumber(key, 'M', 1); t >= 0) {
    d.tabs[static_cast<std::size_t>(t)] = rectOf(line);
  } else if (int en = entryNumber(key); en > 0) {
    // Entry keys are 1-based ("1".."50"), while the position arrays are 0-based.
    d.entry_x[static_cast<std::size_t>(en - 1)] = number(line, 1);
    d.entry_y[static_cast<std::size_t>(en - 1)] = number(line, 2);
  }
}

void readSetLine(const ViewDefinition& d, ViewSet& set, std::string_view line,
                 std::string_view key) {
  // A set's own GRA pair replaces the header pair copied in by readViewAt.
  if (key == "GRA") {
    set.base = field(line, 1);
    set.lit = field(line, 2);
    return;
  }
  const int en = entryNumber(key);
  if (en < 0) return;
  ViewEntry& entry = set.entries[static_cast<std::size_t>(en - 1)];
  // The entry is reset first, so a repeated key replaces an earlier line instead of adding to it.
  entry = ViewEntry{};
  entry.defined = true;
  switch (d.type) {
    case kViewPictures:
      // A picture entry takes up to 50 names. Empty parameters are skipped, and the loop stops
      // once lineParamOrEnd reports "_EOL_".
      for (int i = 1; i <= kViewEntries; ++i) {
        std::string name = field(line, i);
        if (name.empty()) {
          if (lineParamOrEnd(line, i) == "_EOL_") break;
          continue;
        }
        entry.names.push_back(std::move(name));
      }
      break;
    case kViewScenes:
      entry.flag = number(line, 1);
      entry.label = field(line, 2);
      entry.caption = field(line, 3);
      break;
    default: {
      // For other view types, the text is everything after the first comma or colon. With no
      // separator, substr at line.size() gives an empty text.
      const std::size_t sep = line.find_first_of(",:");
      entry.text =
          std::string(trimmed(line.substr(sep == std::string_view::npos ? line.size() : sep + 1)));
      break;
    }
  }
}

// Reads the view whose label line is at `at`: its header and set blocks.
void readViewAt(const std::vector<std::string>& lines, std::size_t at, ViewDefinition& d) {
  std::vector<std::string_view> body;
  // Skips the label line itself, so the search for the header block starts on the next line.
  ++at;
  if (!readBlock(lines, at, body)) {
    // set_count stays 0 here, but sets still holds one element, so sets[0] exists after every
    // call.
    d.sets.assign(1, ViewSet{});  // nothing to show, but a set to show it on
    return;
  }
  for (std::string_view line : body) {
    const std::string key = field(line, 0);
    if (!key.empty()) readHeaderLine(d, line, key);
  }
  // set_count is clamped to 0..kViewSets, which keeps the set indices below within sets.
  if (d.set_count < 0) d.set_count = 0;
  if (d.set_count > kViewSets) d.set_count = kViewSets;
  // A set without pictures of its own shows the header's pair.
  ViewSet header_set;
  if (!d.sets.empty()) {
    header_set.base = d.sets[0].base;
    header_set.lit = d.sets[0].lit;
  }
  // At least one set is made even when set_count is 0.
  d.sets.assign(static_cast<std::size_t>(std::max(d.set_count, 1)), ViewSet{});
  for (auto& s : d.sets) {
    s.base = header_set.base;
    s.lit = header_set.lit;
  }
  for (int m = 0; m < d.set_count; ++m) {
    // When a set block is missing, reading stops; the remaining sets keep the header pair and
    // entries that are not defined.
    if (!readBlock(lines, at, body)) break;
    ViewSet& set = d.sets[static_cast<std::size_t>(m)];
    for (std::string_view line : body) {
      const std::string key = field(line, 0);
      if (!key.empty()) readSetLine(d, set, line, key);
    }
  }
}

}  // namespace

std::vector<std::string> readGalleryPictures(const std::vector<std::string>& lines) {
  std::vector<std::string> pictures;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = trimmed(lines[i]);
    // Every label starting ":VIEW_" is read except the common block.
    if (line.substr(0, 6) != ":VIEW_" || line == ":VIEW_0") continue;
    ViewDefinition d;
    readViewAt(lines, i, d);
    // A view without a TYPE line keeps the default kViewPictures and is counted.
    if (d.type != kViewPictures) continue;
    for (int m = 0; m < d.set_count; ++m) {
      for (const ViewEntry& entry : d.sets[static_cast<std::size_t>(m)].entries) {
        // Names are appended in view, then set, then entry order, so a duplicate name takes
        // several positions.
        pictures.insert(pictures.end(), entry.names.begin(), entry.names.end());
      }
    }
  }
  return pictures;
}

std::unordered_map<std::string, int> pictureBitIndex(const std::vector<std::string>& pictures) {
  std::unordered_map<std::string, int> index;
  // emplace leaves an existing key alone, so a repeated name keeps the bit of its first position.
  for (std::size_t i = 0; i < pictures.size(); ++i) index.emplace(pictures[i], static_cast<int>(i));
  return index;
}

ViewDefinition readViewDefinition(const std::vector<std::string>& lines, int n) {
  ViewDefinition d;
  const std::size_t common = findLabel(lines, ":VIEW_0");
  // Without the common block, or with n below 1, the default definition is returned with found
  // false.
  if (common == lines.size() || n < 1) return d;
  std::vector<std::string_view> body;
  std::size_t at = common + 1;
  if (readBlock(lines, at, body)) {
    for (std::string_view line : body) {
      // Only M keys are taken from the common block; the view's own header can still overwrite a
      // tab, because readHeaderLine also reads M keys.
      const int t = suffixNumber(field(line, 0), 'M', 1);
      if (t >= 0) d.tabs[static_cast<std::size_t>(t)] = rectOf(line);
    }
  }
  const std::size_t view = findLabel(lines, ":VIEW_" + std::to_string(n));
  if (view == lines.size()) return d;
  d.found = true;
  readViewAt(lines, view, d);
  return d;
}

std::string percentText(int seen, int total) {
  // The product is computed in long long, so large counts do not overflow, and the division
  // truncates: 1 of 3 gives 33, printed as " 33"; 3 of 3 gives "100".
  const long long p = total > 0 ? static_cast<long long>(seen) * 100 / total : 0;
  char text[24];
  std::snprintf(text, sizeof text, "%3lld", p);
  return text;
}

int viewCodeAt(const ViewDefinition& d, const std::array<int, kViewEntries>& states, int x, int y) {
  // The order of the loops sets priority: entries first, then NEXT/PREV/EXIT, then tabs, then
  // pages. An entry is hit only in state kEntryPartly or kEntryOpen and only when it has a
  // position. Its area is half-open, so an entry at (100,50) with 80×60 thumbnails covers x
  // 100..179 and y 50..109.
  for (int i = 0; i < kViewEntries; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (states[k] < kEntryPartly || d.entry_x[k] < 0) continue;
    const int ex = d.entry_x[k];
    const int ey = d.entry_y[k];
    if (x >= ex && x < ex + d.thumb_w && y >= ey && y < ey + d.thumb_h) return i + 1;
  }
  for (int j = 0; j < 3; ++j) {
    if (d.commands[static_cast<std::size_t>(j)].holds(x, y)) return kViewCodeNext + j;
  }
  for (int t = 0; t < kViewTabs; ++t) {
    if (d.tabs[static_cast<std::size_t>(t)].holds(x, y)) return kViewCodeTab + t;
  }
  for (int k = 0; k < kViewPages; ++k) {
    if (d.pages[static_cast<std::size_t>(k)].holds(x, y)) return kViewCodePage + k;
  }
  return kViewCodeNone;
}

ViewRect zoomRect(int x, int y, int w, int h, int W, int H, int step) {
  // The step is clamped to 0..16. With x=100, w=50, W=800 at step 8, x1 = 100*8/16 = 50 and x2 =
  // 150 + 650*8/16 = 475; step 0 gives the entry's own rectangle and step 16 gives (0,0,W,H).
  const int s = step < 0 ? 0 : step > kZoomSteps ? kZoomSteps : step;
  return {x * (kZoomSteps - s) / kZoomSteps, y * (kZoomSteps - s) / kZoomSteps,
          x + w + (W - x - w) * s / kZoomSteps, y + h + (H - y - h) * s / kZoomSteps};
}

}  // namespace velm
