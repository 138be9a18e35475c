/*
 * Holds a two-level menu of top labels, each with an optional list of rows, and turns pointer
 * events into chosen labels. Labels are unique across the whole menu, so lookups and queued
 * choices go by label text. layout computes geometry lazily from the text_width callback and
 * caches it until the contents change. press, release, move, pressOther and cancel update the open
 * list, the hover indices and the dirty flag. choose queues a choice and takeChosen collects it.
 */
#include "platform/sdl/menu_strip.h"

#include <algorithm>
#include <utility>

namespace velm {

MenuStrip::MenuStrip(std::function<int(const std::string&)> text_width)
    : text_width_(std::move(text_width)) {}

// Top labels are searched before their rows. add refuses any label already present, so at most one
// item matches.
MenuStrip::Item* MenuStrip::find(const std::string& label) {
  for (auto& top : items_) {
    if (top.label == label) return &top;
    for (auto& child : top.children) {
      if (child.label == label) return &child;
    }
  }
  return nullptr;
}

void MenuStrip::changed() {
  // Indices into the contents may no longer hold.
  open_ = -1;
  hover_top_ = -1;
  hover_row_ = -1;
  pressed_top_ = -1;
  // Cached rectangles depend on label widths, so the next geometry query recomputes them.
  laid_out_ = false;
  dirty_ = true;
}

void MenuStrip::add(const std::string& parent, const std::string& label) {
  if (find(label) != nullptr) return;
  if (parent.empty()) {
    items_.push_back(Item{label, true, {}});
    changed();
    return;
  }
  // A parent that is not a top label leaves the menu unchanged; rows never get rows of their own.
  for (auto& top : items_) {
    if (top.label == parent) {
      top.children.push_back(Item{label, true, {}});
      changed();
      return;
    }
  }
}

void MenuStrip::remove(const std::string& label) {
  for (auto it = items_.begin(); it != items_.end(); ++it) {
    if (it->label == label) {
      // Erasing a top label drops its whole list with it.
      items_.erase(it);
      changed();
      return;
    }
    auto& children = it->children;
    for (auto c = children.begin(); c != children.end(); ++c) {
      if (c->label == label) {
        children.erase(c);
        changed();
        return;
      }
    }
  }
}

void MenuStrip::enable(const std::string& label, bool enabled) {
  Item* item = find(label);
  if (item == nullptr || item->enabled == enabled) return;
  item->enabled = enabled;
  // A list whose own label was disabled closes.
  if (!enabled && open_ >= 0 && items_[static_cast<std::size_t>(open_)].label == label) {
    open_ = -1;
    hover_row_ = -1;
  }
  dirty_ = true;
}

bool MenuStrip::takeChosen(const std::string& label) {
  // Only the first queued occurrence is removed, so a label chosen twice is reported twice.
  auto it = std::find(chosen_.begin(), chosen_.end(), label);
  if (it == chosen_.end()) return false;
  chosen_.erase(it);
  return true;
}

void MenuStrip::choose(const std::string& label) { chosen_.push_back(label); }

void MenuStrip::layout() const {
  if (laid_out_) return;
  label_rects_.clear();
  list_widths_.clear();
  int x = 0;
  for (const auto& top : items_) {
    // Labels sit side by side from x = 0. Each is its text width plus kLabelPadding on both sides,
    // and one row shorter than the strip so the dividing line stays clear.
    int w = text_width_(top.label) + 2 * kLabelPadding;
    label_rects_.push_back(MenuRect{x, 0, w, kHeight - 1});
    x += w;
    int widest = 0;
    for (const auto& child : top.children) widest = std::max(widest, text_width_(child.label));
    // A list is as wide as its widest row plus both margins, never narrower than kListMinWidth.
    list_widths_.push_back(std::max(kListMinWidth, kItemLeft + widest + kItemRight));
  }
  laid_out_ = true;
}

MenuRect MenuStrip::labelRect(int top) const {
  layout();
  if (top < 0 || top >= static_cast<int>(label_rects_.size())) return {};
  return label_rects_[static_cast<std::size_t>(top)];
}

int MenuStrip::naturalWidth() const {
  layout();
  return label_rects_.empty() ? 0 : label_rects_.back().x + label_rects_.back().width;
}

MenuRect MenuStrip::listRect() const {
  if (open_ < 0) return {};
  layout();
  const auto& top = items_[static_cast<std::size_t>(open_)];
  int rows = static_cast<int>(top.children.size());
  // The list hangs from the open label's left edge just below the strip. The extra 2 in its height
  // is its one-pixel border at top and bottom.
  return MenuRect{label_rects_[static_cast<std::size_t>(open_)].x, kHeight,
                  list_widths_[static_cast<std::size_t>(open_)],
                  rows * kItemHeight + 2 * kListPadding + 2};
}

MenuRect MenuStrip::rowRect(int row) const {
  MenuRect list = listRect();
  if (list.width == 0) return {};
  // Rows sit inside the border and kListPadding: row r's top is list.y + 1 + kListPadding + r ×
  // kItemHeight.
  return MenuRect{list.x + 1, list.y + 1 + kListPadding + row * kItemHeight, list.width - 2,
                  kItemHeight};
}

int MenuStrip::topAt(int x, int y) const {
  // Only the strip's own rows count, so a point over the open list never hits a label.
  if (y < 0 || y >= kHeight) return -1;
  layout();
  for (std::size_t i = 0; i < label_rects_.size(); ++i) {
    if (x >= label_rects_[i].x && x < label_rects_[i].x + label_rects_[i].width) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

int MenuStrip::rowAt(int x, int y) const {
  if (open_ < 0) return -1;
  int rows = static_cast<int>(items_[static_cast<std::size_t>(open_)].children.size());
  for (int r = 0; r < rows; ++r) {
    if (rowRect(r).contains(x, y)) return r;
  }
  return -1;
}

// Returns whether the menu used the press. tracking_ then makes the matching release belong to the
// menu as well.
bool MenuStrip::press(int x, int y) {
  pressed_top_ = -1;
  if (open_ >= 0 && listRect().contains(x, y)) {
    // The choice is made on release, over the row the button leaves.
    tracking_ = true;
    return true;
  }
  if (y >= 0 && y < kHeight) {
    tracking_ = true;
    int top = topAt(x, y);
    if (top < 0 || !items_[static_cast<std::size_t>(top)].enabled) {
      if (open_ >= 0) close();
      return true;
    }
    // A label without a list acts as a button. It is remembered here and chosen only if the
    // release lands on the same label.
    if (items_[static_cast<std::size_t>(top)].children.empty()) {
      if (open_ >= 0) close();
      pressed_top_ = top;
    } else if (open_ == top) {
      close();
    } else {
      open_ = top;
      hover_row_ = -1;
      dirty_ = true;
    }
    return true;
  }
  if (open_ >= 0) {
    // A click elsewhere only closes the list, as a native menu does.
    close();
    tracking_ = true;
    return true;
  }
  return false;
}

bool MenuStrip::release(int x, int y) {
  if (!tracking_) return false;
  tracking_ = false;
  // A release outside every row leaves the list open for a second click. This includes the release
  // of the press that opened it.
  if (open_ >= 0) {
    int row = rowAt(x, y);
    if (row >= 0) {
      const auto& item =
          items_[static_cast<std::size_t>(open_)].children[static_cast<std::size_t>(row)];
      if (item.enabled) {
        choose(item.label);
        close();
      }
    }
  } else if (pressed_top_ >= 0 && topAt(x, y) == pressed_top_) {
    const auto& item = items_[static_cast<std::size_t>(pressed_top_)];
    if (item.enabled) choose(item.label);
  }
  pressed_top_ = -1;
  return true;
}

void MenuStrip::move(int x, int y) {
  int top = topAt(x, y);
  if (top != hover_top_) {
    hover_top_ = top;
    dirty_ = true;
  }
  // With a list open, pointing at another label with a list opens that one.
  if (open_ >= 0 && top >= 0 && top != open_) {
    const auto& item = items_[static_cast<std::size_t>(top)];
    if (item.enabled && !item.children.empty()) {
      open_ = top;
      dirty_ = true;
    }
  }
  // Row hover is recomputed after any switch above, against whichever list is now open.
  int row = rowAt(x, y);
  if (row != hover_row_) {
    hover_row_ = row;
    dirty_ = true;
  }
}

bool MenuStrip::pressOther(int x, int y) {
  // Other buttons do nothing over the strip but are still used up. Elsewhere they only close an
  // open list.
  if (y >= 0 && y < kHeight) return true;
  if (open_ >= 0) {
    if (!listRect().contains(x, y)) close();
    return true;
  }
  return false;
}

bool MenuStrip::cancel() {
  if (open_ < 0) return false;
  close();
  return true;
}

void MenuStrip::close() {
  // When there is nothing to clear, no repaint is requested.
  if (open_ < 0 && hover_row_ < 0) return;
  open_ = -1;
  hover_row_ = -1;
  dirty_ = true;
}

// Reports whether anything painted changed since the last call, and clears the flag.
bool MenuStrip::takeDirty() { return std::exchange(dirty_, false); }

}  // namespace velm
