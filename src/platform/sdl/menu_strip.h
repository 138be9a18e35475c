// The window menu as the SDL backend shows it: SDL has no native menus, so a
// strip of top-level labels is drawn above the picture, and a label with
// sub-items drops its list down over the picture when clicked. This class is
// the menu's contents, layout and pointer handling; painting is elsewhere.
// Labels are CP932 byte strings and name the items.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace velm {

struct MenuRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool contains(int px, int py) const {
    return px >= x && px < x + width && py >= y && py < y + height;
  }
};

class MenuStrip {
 public:
  // Fixed metrics in window pixels.
  static constexpr int kHeight = 20;       // the strip, its bottom line included
  static constexpr int kLabelPadding = 8;  // each side of a top-level label
  static constexpr int kItemHeight = 22;   // one row of a drop-down list
  static constexpr int kItemLeft = 28;     // text start inside a drop-down row
  static constexpr int kItemRight = 24;    // room after the longest text
  static constexpr int kListPadding = 3;   // above the first and below the last row
  static constexpr int kListMinWidth = 120;

  struct Item {
    std::string label;
    bool enabled = true;
    std::vector<Item> children;  // only top-level items have children
  };

  // `text_width` gives the width in pixels of a label's text.
  explicit MenuStrip(std::function<int(const std::string&)> text_width);

  // Contents. An item whose label is already in the menu is not added again,
  // so rebuilding the menu does not double it. A parent that is not a
  // top-level item is not supported: the item is not added.
  void add(const std::string& parent, const std::string& label);
  // Removes the item (a top-level item with its sub-items).
  void remove(const std::string& label);
  void enable(const std::string& label, bool enabled);
  // True once for each time the item was chosen.
  bool takeChosen(const std::string& label);
  const std::vector<Item>& items() const { return items_; }

  // Pointer input in window coordinates, left button only. Each returns true
  // when the menu takes the event (it must then not reach the game).
  bool press(int x, int y);
  bool release(int x, int y);
  void move(int x, int y);
  // Another button: taken over the strip or an open list; a press elsewhere
  // closes an open list and is taken too.
  bool pressOther(int x, int y);
  // Escape: closes an open list; true when one was open.
  bool cancel();
  // Closes an open list without choosing (window deactivated, resized).
  void close();

  // Layout and state for painting.
  MenuRect labelRect(int top) const;
  int openIndex() const { return open_; }
  int hoverTop() const { return hover_top_; }
  int hoverRow() const { return hover_row_; }
  // The open list and one of its rows; empty when no list is open.
  MenuRect listRect() const;
  MenuRect rowRect(int row) const;
  // Width needed to show every label.
  int naturalWidth() const;
  // True once after anything visible changed.
  bool takeDirty();
  bool dirty() const { return dirty_; }

 private:
  Item* find(const std::string& label);
  void changed();
  void layout() const;
  int topAt(int x, int y) const;
  int rowAt(int x, int y) const;
  void choose(const std::string& label);

  std::function<int(const std::string&)> text_width_;
  std::vector<Item> items_;
  std::vector<std::string> chosen_;
  int open_ = -1;          // top-level item whose list is open
  int hover_top_ = -1;     // label under the pointer
  int hover_row_ = -1;     // row of the open list under the pointer
  int pressed_top_ = -1;   // label without a list pressed and not yet released
  bool tracking_ = false;  // a press was taken; its release belongs to the menu
  bool dirty_ = true;
  mutable bool laid_out_ = false;
  mutable std::vector<MenuRect> label_rects_;
  mutable std::vector<int> list_widths_;
};

}  // namespace velm
