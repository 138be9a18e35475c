// The gallery's definitions as plain data, read from the lines of the "_VIEW"
// rule script, and the arithmetic of a view that needs no engine: the
// numbering of the seen pictures, the percentage, what lies under the
// pointer and the rectangle of a zoomed picture.
//
// Operations: readGalleryPictures, readViewDefinition, percentText,
// viewCodeAt, zoomRect.
#pragma once

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

namespace velm {

inline constexpr int kViewEntries = 50;
inline constexpr int kViewSets = 20;
inline constexpr int kViewTabs = 10;
inline constexpr int kViewPages = 20;
inline constexpr int kViewNumbers = 9;  // views 0..8 remember their set
inline constexpr int kZoomSteps = 16;

// Codes of what lies under the pointer.
inline constexpr int kViewCodeNone = 0;
inline constexpr int kViewCodeNext = 51;
inline constexpr int kViewCodePrev = 52;
inline constexpr int kViewCodeExit = 53;
inline constexpr int kViewCodeTab = 60;   // + tab button 0..9
inline constexpr int kViewCodePage = 70;  // + page button 0..19
inline constexpr int kViewCodeCount = 90;

enum ViewType : int {
  kViewPictures = 0,
  kViewScenes = 1,
  kViewDisplay = 2,
  kViewMusicRoom = 3,
};

enum EntryState : int {
  kEntryAbsent = 0,
  kEntryLocked = 1,
  kEntryPartly = 2,  // some pictures seen; always for display and music entries
  kEntryOpen = 3,
};

// A button rectangle; x1 < 0 means the button is absent.
struct ViewRect {
  int x1 = -1, y1 = 0, x2 = 0, y2 = 0;
  bool present() const { return x1 >= 0; }
  bool holds(int x, int y) const { return present() && x >= x1 && x < x2 && y >= y1 && y < y2; }
};

struct ViewEntry {
  bool defined = false;
  std::vector<std::string> names;  // picture view: its pictures
  int flag = 0;                    // scene view: the E flag that unlocks it
  std::string label;               // scene view: the script called
  std::string caption;             // scene view: shown under the pointer
  std::string text;                // display view: the line's value
};

struct ViewSet {
  std::string base;  // the page with every entry shown
  std::string lit;   // the same page lit
  std::array<ViewEntry, kViewEntries> entries;
};

struct ViewDefinition {
  bool found = false;  // the common block and the view's label exist
  int type = kViewPictures;
  int set_count = 0;
  std::string plate;
  std::string plate2;
  bool music_given = false;
  int music = 0;
  int thumb_w = 0, thumb_h = 0;
  std::array<ViewRect, 3> commands{};  // NEXT, PREV, EXIT
  int caption_x = 0, caption_y = 0;
  std::string digits;  // PER_NUM: the digit strip
  int percent_x = 0, percent_y = 0;
  std::array<ViewRect, kViewTabs> tabs{};
  std::array<ViewRect, kViewPages> pages{};
  // Top-left of entry e + 1; x -1 = the entry has no position.
  std::array<int, kViewEntries> entry_x{};
  std::array<int, kViewEntries> entry_y{};
  std::vector<ViewSet> sets;  // set_count of them
  ViewDefinition() { entry_x.fill(-1); }
  // True when "PLATE2" is not given: one seen picture opens a whole entry.
  bool unlockAll() const { return plate2.empty(); }
};

// The picture names of every picture view's entries, in order of
// appearance over the whole definition: a name's position is its seen bit.
std::vector<std::string> readGalleryPictures(const std::vector<std::string>& lines);

// The bit of each name: its first position in the list.
std::unordered_map<std::string, int> pictureBitIndex(const std::vector<std::string>& pictures);

// View n of the definition (the tab buttons of the common block included).
// `found` is false without ":VIEW_0" or without the view's label.
ViewDefinition readViewDefinition(const std::vector<std::string>& lines, int n);

// The percentage seen × 100 / total as three characters ("%3d"; 0 when
// there is nothing to see).
std::string percentText(int seen, int total);

// What lies under (x, y): the first of an entry of state 2 or 3 (1..50), a
// command button (51..53), a tab button (60..69), a page button (70..89).
int viewCodeAt(const ViewDefinition& d, const std::array<int, kViewEntries>& states, int x, int y);

// The rectangle a zoomed entry's picture is stretched to at step s (1..16)
// in a picture of W × H: from the entry's rectangle at step 0 to the whole
// picture at step 16.
ViewRect zoomRect(int x, int y, int w, int h, int W, int H, int step);

}  // namespace velm
