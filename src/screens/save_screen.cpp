/*
 * The save and load overlay: ten slot cards per page, a large preview that follows the pointer,
 * page buttons and the delete, copy and move commands, all acting on slot files through the save
 * data module. openSaveScreen finishes pending saves, recovers an interrupted swap, loads the
 * pictures, makes the card and preview images and shows the remembered page; closeSaveScreen frees
 * them again. A cache entry per slot, keyed by the file's stamp, keeps its label and preview, so
 * showPage re-reads only changed files, and each file change the screen makes goes through
 * forgetSlot so the cache and the engine's slot lists follow the disk. A click either acts at once
 * or opens a confirmation panel whose answer comes back through runConfirmedSaveAction, which
 * relies on hover still naming the clicked slot.
 */
#include "screens/save_screen.h"

#include <algorithm>
#include <cstdio>

#include "core/system_texts.h"
#include "core/system_variables.h"
#include "debug/small_text.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "graphics/catalogue_pictures.h"
#include "graphics/picture_drawing.h"
#include "graphics/pixels.h"
#include "graphics/transitions.h"
#include "platform/cp932.h"
#include "script/interpreter/interpreter.h"
#include "text/message_window.h"

namespace velm {

namespace {

constexpr std::uint32_t kLabelBlack = makePixel(0, 0, 0, 255);
// A label is drawn on at most three lines, each 21 pixels below the one before.
constexpr int kLabelLineStep = 21;
constexpr int kLabelLines = 3;
// The page-button hover is drawn half lit.
constexpr int kPageHoverOpacity = 150;

const SaveScreenLayout& layoutOf(const Engine& e) { return e.config.save_screen; }

// Positions are 1-based, so position 3 on page 2 is slot 2 * kSlotsPerPage + 3, and slot 0 is
// never produced.
int slotOf(const SaveScreenState& s, int position) { return s.page * kSlotsPerPage + position; }

// The text goes to stderr converted from CP932 to UTF-8 (lossy), while the script reports get the
// original bytes.
void report(Engine& e, const std::string& what) {
  std::fprintf(stderr, "velm: %s\n", cp932ToUtf8Lossy(what).c_str());
  reportScriptLine(e, what);
}

// Reads the stamp of a slot's file and, when it changed since the last
// look, its label again; keeps the engine's slot lists in step.
void refreshSlot(Engine& e, int slot) {
  SaveScreenState& s = e.save_screen;
  SlotCacheEntry& c = s.cache[static_cast<std::size_t>(slot)];
  const SlotStamp stamp = slotFileStamp(slotPath(e, slot));
  // A new or changed stamp resets the whole entry, so the old label and preview are dropped; the
  // preview is only read again when asked for.
  if (!c.known || stamp != c.stamp) {
    c = SlotCacheEntry{};
    c.stamp = stamp;
    c.known = true;
    if (stamp.exists) {
      ++s.label_reads;
      // A label that cannot be read becomes empty, while the slot still counts as existing.
      c.label = readSlotLabel(slotPath(e, slot)).value_or("");
    }
  }
  // The engine's lists are written on every call, not just when the stamp changed.
  e.save.slot_exists[static_cast<std::size_t>(slot)] = c.stamp.exists;
  e.save.slot_labels[static_cast<std::size_t>(slot)] = c.label;
}

// Drops what was kept of a slot the screen itself changed.
void forgetSlot(Engine& e, int slot) {
  // Slot numbers outside 1-100 (a copy with no source, say) are ignored.
  if (slot < 1 || slot > kSaveSlotCount) return;
  // Clearing the entry makes refreshSlot read the file again even when the new stamp equals the
  // kept one.
  e.save_screen.cache[static_cast<std::size_t>(slot)] = SlotCacheEntry{};
  // -1 matches neither a slot nor 0 (the blank marker), so showPreview repaints on its next call.
  if (e.save_screen.preview_shown == slot) e.save_screen.preview_shown = -1;
  refreshSlot(e, slot);
}

// The slot's preview with every alpha byte 255, read once per stamp; null
// when the slot has no file or the preview size is not set.
const SaveBytes* slotPreview(Engine& e, int slot) {
  SaveScreenState& s = e.save_screen;
  const SaveScreenLayout& l = layoutOf(e);
  SlotCacheEntry& c = s.cache[static_cast<std::size_t>(slot)];
  // Null when the slot has no file or the preview size is invalid.
  if (!c.stamp.exists || !validImageSize(l.save_thumb_w, l.save_thumb_h)) return nullptr;
  if (!c.preview_read) {
    ++s.preview_reads;
    // A preview that cannot be read is kept as an all-zero picture of the right size, so it is not
    // read again until the stamp changes.
    c.preview = readSlotPreview(slotPath(e, slot), l.save_thumb_w, l.save_thumb_h)
                    .value_or(SaveBytes(std::size_t(4) * l.save_thumb_w * l.save_thumb_h, 0));
    // Byte 3 of each 4-byte pixel (indices 3, 7, 11, ...) is alpha; setting it to 255 makes the
    // picture opaque.
    for (std::size_t i = 3; i < c.preview.size(); i += 4) c.preview[i] = 255;
    c.preview_read = true;
  }
  return &c.preview;
}

// The large preview follows the slot under the pointer: the slot's picture
// when its file exists, blank over an empty slot.
void showPreview(Engine& e, int slot) {
  SaveScreenState& s = e.save_screen;
  // Nothing to do while the screen holds no preview image.
  if (!s.preview) return;
  refreshSlot(e, slot);
  const SlotCacheEntry& c = s.cache[static_cast<std::size_t>(slot)];
  if (c.stamp.exists) {
    // Same slot and same stamp: the pixels already shown are current, so no copy is made each
    // frame.
    if (s.preview_shown == slot && s.preview_stamp == c.stamp) return;
    if (const SaveBytes* p = slotPreview(e, slot);
        p != nullptr && p->size() == s.preview->pixels.size()) {
      std::copy(p->begin(), p->end(), s.preview->pixels.begin());
    }
    s.preview_shown = slot;
    s.preview_stamp = c.stamp;
    return;
  }
  // 0 marks a preview already cleared, so it is not cleared again every frame over an empty slot.
  if (s.preview_shown == 0) return;
  std::fill(s.preview->pixels.begin(), s.preview->pixels.end(), 0);
  s.preview_shown = 0;
}

void rebuildCard(Engine& e, int position) {
  SaveScreenState& s = e.save_screen;
  // Cards are kept by position, index position - 1; a card that was not made is skipped.
  std::optional<Image>& card = s.cards[static_cast<std::size_t>(position - 1)];
  if (!card) return;
  const int slot = slotOf(s, position);
  const SaveScreenLayout& l = layoutOf(e);
  const SlotCacheEntry& c = s.cache[static_cast<std::size_t>(slot)];
  // The thumbnail goes into the card only when save_thumb_in_slot is set; otherwise it shows in
  // the large preview.
  const SaveBytes* preview = l.save_thumb_in_slot != 0 ? slotPreview(e, slot) : nullptr;
  // An empty slot is painted with no label.
  paintSlotCard(e.small_glyphs, l, c.stamp.exists ? c.label : std::string(), preview, *card);
}

void rebuildCardOfSlot(Engine& e, int slot) {
  const SaveScreenState& s = e.save_screen;
  // Only a slot on the current page has a card; with ten per page, page 1 shows slots 11-20 and
  // slot 15 is position 5.
  if (slot > s.page * kSlotsPerPage && slot <= (s.page + 1) * kSlotsPerPage) {
    rebuildCard(e, slot - s.page * kSlotsPerPage);
  }
}

// Re-reads the slot lists (only files whose stamp changed) and rebuilds the
// ten cards.
void showPage(Engine& e) {
  // Every slot is refreshed, not just this page's, so the engine's slot lists stay current for all
  // 100 slots.
  for (int slot = 1; slot <= kSaveSlotCount; ++slot) refreshSlot(e, slot);
  for (int p = 1; p <= kSlotsPerPage; ++p) rebuildCard(e, p);
}

void changePage(Engine& e, int page) {
  SaveScreenState& s = e.save_screen;
  s.page = page;
  s.last_load_page = page;
  // The ring pages are never remembered as the save page, since saves are refused there; the load
  // page remembers any page.
  if (page < kFirstRingPage) s.last_save_page = page;
  showPage(e);
}

void endAction(Engine& e) {
  e.save_screen.action = kSaveActionNone;
  e.save_screen.action_source_slot = 0;
}

// A slot file operation that failed: said on stderr, in the reports and to
// the player; the cards show what is on the disk now.
void slotFileFailed(Engine& e, const std::string& what) {
  report(e, what);
  showPage(e);
  showPanel(e, kNoticeSlotFileFailed, kDialogNoSavePage);
}

void saveIntoSlot(Engine& e, int slot) {
  bool failed = saveGame(e, slot);
  // The card shows what is on the disk, so the save is finished first; a
  // save that failed while being finished is a failure as well.
  settleSaves(e);
  failed = failed || !e.save.last_error.empty();
  // The cache is forgotten even if the stamp looks unchanged, so the card and list show the file
  // just written.
  forgetSlot(e, slot);
  rebuildCardOfSlot(e, slot);
  if (failed) showPanel(e, kNoticeSlotFileFailed, kDialogNoSavePage);
}

void deleteSlot(Engine& e, int slot) {
  settleSaves(e);
  // Pending saves land first, so a worker does not finish a save into the slot being removed.
  const FileResult r = deleteSlotFile(e.save_dir, slot);
  // Forgotten whether or not the delete succeeded, so the card shows what is really on the disk.
  forgetSlot(e, slot);
  rebuildCardOfSlot(e, slot);
  if (r.failed) slotFileFailed(e, "slot not deleted: " + r.error);
}

void copySlot(Engine& e, int from, int to) {
  settleSaves(e);
  // A slot larger than a slot file of this game is refused, never read.
  const std::uint64_t slot_size = slotFileSize(std::max(0, int{e.config.save_screen.save_thumb_w}),
                                               std::max(0, int{e.config.save_screen.save_thumb_h}));
  const FileResult r = copySlotFile(e.save_dir, from, to, slot_size);
  forgetSlot(e, to);
  // The whole page is rebuilt, since source and target may both be on it.
  showPage(e);
  if (r.failed) slotFileFailed(e, "slot not copied: " + r.error);
}

void moveSlot(Engine& e, int from, int to) {
  settleSaves(e);
  const FileResult r = moveSlotFile(e.save_dir, from, to);
  forgetSlot(e, from);
  forgetSlot(e, to);
  showPage(e);
  if (r.failed) slotFileFailed(e, "slot not moved: " + r.error);
}

void saveScreenHover(Engine& e) {
  SaveScreenState& s = e.save_screen;
  std::array<bool, kSlotsPerPage + 1> choosable{};
  for (int p = 1; p <= kSlotsPerPage; ++p) {
    // In save mode and while a copy or move target is picked every slot can be chosen; otherwise
    // only slots whose file exists, so an empty slot cannot be loaded.
    choosable[static_cast<std::size_t>(p)] =
        s.mode == 1 || s.action >= kSaveActionCopyTarget ||
        e.save.slot_exists[static_cast<std::size_t>(slotOf(s, p))];
  }
  const SaveScreenHit hit =
      saveScreenItemAt(layoutOf(e), e.state.mouse_x, e.state.mouse_y, choosable);
  // The preview follows any card under the pointer, chosen or not, and blanks over an empty slot.
  if (hit.preview_position != 0) showPreview(e, slotOf(s, hit.preview_position));
  s.hover = hit.item;
}

void toggleAction(SaveScreenState& s, int action) {
  // Any command pressed while an action is pending cancels it, even a different command, rather
  // than switching to it.
  s.action = s.action != kSaveActionNone ? kSaveActionNone : action;
  s.action_source_slot = 0;
}

void clickSlot(Engine& e, int position) {
  SaveScreenState& s = e.save_screen;
  const int slot = slotOf(s, position);
  const bool exists = e.save.slot_exists[static_cast<std::size_t>(slot)];
  switch (s.action) {
    case kSaveActionNone:
      if (s.mode == 1) {
        // A save would be refused on the ring pages and whenever the story
        // is not being played (on the title, say): the player is told so
        // rather than asked a question whose yes does nothing.
        if (s.page >= kFirstRingPage || systemVariable(e.vars, kPlayMode) != kPlayStory) {
          showPanel(e, kNoticeNoSavePage, kDialogNoSavePage);
        } else if (exists) {
          showPanel(e, kAskOverwrite, kDialogOverwrite);
        } else {
          saveIntoSlot(e, slot);
        }
      } else {
        showPanel(e, kAskLoad, kDialogLoad);
      }
      break;
    case kSaveActionDelete:
      showPanel(e, kAskDelete, kDialogDelete);
      break;
    // Picking an empty slot as the source cancels the copy or move.
    case kSaveActionCopyPick:
    case kSaveActionMovePick:
      if (exists) {
        s.action_source_slot = slot;
        s.action = s.action == kSaveActionCopyPick ? kSaveActionCopyTarget : kSaveActionMoveTarget;
      } else {
        endAction(e);
      }
      break;
    case kSaveActionCopyTarget:
      if (exists) {
        showPanel(e, kAskCopyOver, kDialogCopyOver);
      } else {
        // The source is read before endAction clears it.
        const int from = s.action_source_slot;
        endAction(e);
        copySlot(e, from, slot);
      }
      break;
    case kSaveActionMoveTarget: {
      // A move goes ahead without a question, whether or not the target slot holds a file.
      const int from = s.action_source_slot;
      endAction(e);
      moveSlot(e, from, slot);
      break;
    }
    default:
      break;
  }
}

Routed saveScreenClick(Engine& e, int& buttons) {
  SaveScreenState& s = e.save_screen;
  // The right button first cancels a pending action and only closes the screen when none is
  // pending.
  if ((buttons & kButtonRight) != 0) {
    if (s.action != kSaveActionNone) {
      endAction(e);
    } else {
      closeSaveScreen(e);
    }
    return Routed::kTaken;
  }
  // Clicks without the left button are still taken, so nothing below the overlay sees them.
  if ((buttons & kButtonLeft) == 0) return Routed::kTaken;
  const int item = s.hover;
  // Slot items are numbered as their positions, so the item is passed on as the position.
  if (item >= kSaveItemSlot1 && item < kSaveItemSlot1 + kSlotsPerPage) {
    clickSlot(e, item);
  } else if (item >= kSaveItemPage1 && item < kSaveItemPage1 + kSavePages) {
    changePage(e, item - kSaveItemPage1);
  } else {
    switch (item) {
      case kSaveItemDelete:
        toggleAction(s, kSaveActionDelete);
        break;
      case kSaveItemClose:
        closeSaveScreen(e);
        break;
      case kSaveItemPrevious:
        // The arrows wrap around: previous from page 0 goes to the last page, next from the last
        // page goes to page 0.
        changePage(e, (s.page + kSavePages - 1) % kSavePages);
        break;
      case kSaveItemNext:
        changePage(e, (s.page + 1) % kSavePages);
        break;
      case kSaveItemCopy:
        toggleAction(s, kSaveActionCopyPick);
        break;
      case kSaveItemMove:
        toggleAction(s, kSaveActionMovePick);
        break;
      default:
        break;
    }
  }
  return Routed::kTaken;
}

// Wheel turns are refused, so the screen lets them pass.
Routed saveScreenWheel(Engine&) { return Routed::kRefused; }

void drawLitPart(PixelView target, const std::optional<Image>& lit, const ScreenRect& r,
                 int opacity) {
  // Copies the same region of the lit picture over the base; nothing is drawn when the lit picture
  // is missing or the rectangle is empty.
  if (lit && r.w > 0 && r.h > 0)
    drawPicturePart(target, r.x, r.y, *lit, r.x, r.y, r.w, r.h, opacity, true);
}

void drawSaveScreen(Engine& e, PixelView target) {
  SaveScreenState& s = e.save_screen;
  const SaveScreenLayout& l = layoutOf(e);
  const auto& pic = s.pictures;
  if (pic[kSaveBase]) drawPicture(target, 0, 0, *pic[kSaveBase], 255, true);
  for (int p = 1; p <= kSlotsPerPage; ++p) {
    const ScreenRect r = slotCardRect(l, p);
    const bool exists = e.save.slot_exists[static_cast<std::size_t>(slotOf(s, p))];
    // The hovered picture takes the place of the occupied one; a card's label and thumbnail are
    // drawn only over a slot whose file exists.
    if (s.hover == p) {
      if (pic[kSaveHovered]) drawPicture(target, r.x, r.y, *pic[kSaveHovered], 255, true);
    } else if (exists && pic[kSaveOccupied]) {
      drawPicture(target, r.x, r.y, *pic[kSaveOccupied], 255, true);
    }
    const std::optional<Image>& card = s.cards[static_cast<std::size_t>(p - 1)];
    if (exists && card) drawPicture(target, r.x, r.y, *card, 255, true);
  }
  // The current page's button is always lit in full.
  drawLitPart(target, pic[kSaveLit], pageButtonRect(l, s.page), 255);
  if (s.hover >= kSaveItemDelete && s.hover <= kSaveItemMove) {
    drawLitPart(target, pic[kSaveLit], commandRect(l, s.hover), 255);
  }
  // The large preview is drawn only when thumbnails are not drawn inside the cards.
  if (l.save_thumb_in_slot == 0 && s.preview) {
    drawPicture(target, l.save_thumb_x, l.save_thumb_y, *s.preview, 255, false);
  }
  if (s.hover >= kSaveItemPage1 && s.hover < kSaveItemPage1 + kSavePages) {
    drawLitPart(target, pic[kSaveLit], pageButtonRect(l, s.hover - kSaveItemPage1),
                kPageHoverOpacity);
  }
  // The pending action: picking a source lights its button steadily; a
  // delete or a target being picked blinks, 8 frames on and 8 off.
  const bool blink_on = (e.state.frame_count & 8) != 0;
  int lit = kSaveItemNone;
  switch (s.action) {
    case kSaveActionDelete:
      lit = blink_on ? kSaveItemDelete : kSaveItemNone;
      break;
    case kSaveActionCopyPick:
      lit = kSaveItemCopy;
      break;
    case kSaveActionCopyTarget:
      lit = blink_on ? kSaveItemCopy : kSaveItemNone;
      break;
    case kSaveActionMovePick:
      lit = kSaveItemMove;
      break;
    case kSaveActionMoveTarget:
      lit = blink_on ? kSaveItemMove : kSaveItemNone;
      break;
    default:
      break;
  }
  if (lit != kSaveItemNone) drawLitPart(target, pic[kSaveLit], commandRect(l, lit), 255);
}

}  // namespace

// Cards lie in two columns filled row by row: p = 4 gives column (3 % 2) = 1 and row (3 / 2) = 1.
ScreenRect slotCardRect(const SaveScreenLayout& l, int p) {
  return {l.save_slot_x + ((p - 1) % 2) * l.save_slot_dx,
          l.save_slot_y + ((p - 1) / 2) * l.save_slot_dy, l.save_slot_w, l.save_slot_h};
}

// Page buttons are numbered from 0 and step by save_page_dx and save_page_dy.
ScreenRect pageButtonRect(const SaveScreenLayout& l, int k) {
  return {l.save_page_x + k * l.save_page_dx, l.save_page_y + k * l.save_page_dy, l.save_page_w,
          l.save_page_h};
}

ScreenRect commandRect(const SaveScreenLayout& l, int item) {
  const ControlRect* r = nullptr;
  bool present = true;
  switch (item) {
    case kSaveItemDelete:
      r = &l.save_delete_rect;
      break;
    case kSaveItemClose:
      r = &l.save_close_rect;
      break;
    case kSaveItemPrevious:
      r = &l.save_prev_rect;
      // A previous arrow whose x1 is not above 0 counts as absent.
      present = l.save_prev_rect.x1 > 0;
      break;
    case kSaveItemNext:
      // The arrows come as a pair, switched by the previous arrow.
      r = &l.save_next_rect;
      present = l.save_prev_rect.x1 > 0;
      break;
    case kSaveItemCopy:
      r = &l.save_copy_rect;
      present = l.save_copy_rect.x1 > 0;
      break;
    case kSaveItemMove:
      r = &l.save_move_rect;
      present = l.save_move_rect.x1 > 0;
      break;
    default:
      return {};
  }
  // An absent command, or one whose rectangle has no width or height, gets an empty rectangle.
  if (!present || r->x2 <= r->x1 || r->y2 <= r->y1) return {};
  return {r->x1, r->y1, r->x2 - r->x1, r->y2 - r->y1};
}

SaveScreenHit saveScreenItemAt(const SaveScreenLayout& l, int x, int y,
                               const std::array<bool, kSlotsPerPage + 1>& choosable) {
  SaveScreenHit hit;
  for (int p = 1; p <= kSlotsPerPage; ++p) {
    // A card that cannot be chosen still sets the preview position but does not end the search, so
    // a page button under the pointer can still be found.
    if (slotCardRect(l, p).contains(x, y)) {
      hit.preview_position = p;
      if (choosable[static_cast<std::size_t>(p)]) {
        hit.item = p;
        break;
      }
    }
    if (pageButtonRect(l, p - 1).contains(x, y)) {
      hit.item = kSaveItemPage1 + p - 1;
      break;
    }
  }
  // The commands, each overriding what lies under it.
  for (int item = kSaveItemDelete; item <= kSaveItemMove; ++item) {
    if (commandRect(l, item).contains(x, y)) hit.item = item;
  }
  return hit;
}

void paintSlotCard(SmallGlyphCache& glyphs, const SaveScreenLayout& l, const std::string& label,
                   const SaveBytes* preview, Image& card) {
  // The card is cleared to all-zero pixels before the label and thumbnail are drawn.
  std::fill(card.pixels.begin(), card.pixels.end(), 0);
  PixelView view = viewOf(card);
  std::size_t start = 0;
  // The label is split at newlines and at most three lines are drawn: "a\nb\nc\nd" draws a, b and
  // c; each line is clipped to the width from save_label_x to the card's right edge.
  for (int i = 0; i < kLabelLines && start < label.size(); ++i) {
    const std::size_t nl = label.find('\n', start);
    const std::string line =
        label.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    drawSmallText(glyphs, line, l.save_label_x, l.save_label_y + kLabelLineStep * i, view,
                  kLabelBlack, l.save_slot_w - l.save_label_x);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  // The thumbnail is drawn only when its byte count is exactly 4 * width * height of the
  // configured size.
  if (preview != nullptr && validImageSize(l.save_thumb_w, l.save_thumb_h) &&
      preview->size() == std::size_t(4) * l.save_thumb_w * l.save_thumb_h) {
    const ConstPixelView src{preview->data(), l.save_thumb_w, l.save_thumb_h,
                             std::ptrdiff_t{l.save_thumb_w} * 4};
    drawViewPart(view, l.save_thumb_x, l.save_thumb_y, src, 255, false);
  }
}

void openSaveScreen(Engine& e, int save) {
  // Opening for a save is refused while kSaveControl is not 0; opening for a load is not affected.
  if (save == 1 && systemVariable(e.vars, kSaveControl) != 0) return;
  SaveScreenState& s = e.save_screen;
  finishTyping(e);
  e.state.skip_mode = 0;
  refreshMenuItems(e, 3);
  startTransition(e, 2);

  // Saves still being finished land first; a swap that a crash interrupted
  // is finished (or its file kept aside) before the slots are read.
  settleSaves(e);
  // Recovery runs after the settle and before the slots are read, so the cards never show a
  // half-swapped pair.
  const SwapRecovery rec = recoverInterruptedSwap(e.save_dir, kSaveSlotCount);
  if (rec.outcome != SwapRecovery::Outcome::kNothing) report(e, rec.message);

  // 1 is save mode, 0 load mode; the occupied and hovered pictures are shared by both modes.
  s.mode = save == 1 ? 1 : 0;
  const PictureLoader load = catalogueLoader(e);
  s.pictures[kSaveBase] = load(s.mode == 1 ? "sys_sv1" : "sys_ld1");
  s.pictures[kSaveLit] = load(s.mode == 1 ? "sys_sv2" : "sys_ld2");
  s.pictures[kSaveOccupied] = load("sys_sv3");
  s.pictures[kSaveHovered] = load("sys_sv4");
  const SaveScreenLayout& l = layoutOf(e);
  // The preview and the cards are made again on each open and freed by closeSaveScreen.
  s.preview = makeImage(l.save_thumb_w, l.save_thumb_h);
  s.preview_shown = 0;
  for (auto& card : s.cards) card = makeImage(l.save_slot_w, l.save_slot_h);

  const int page = s.mode == 1 ? s.last_save_page : s.last_load_page;
  // A remembered page out of range falls back to page 0.
  s.page = page >= 0 && page < kSavePages ? page : 0;
  showPage(e);
  endAction(e);
  e.state.overlay_mode = kOverlaySaveLoad;
  // No item is hovered until the pointer is next tracked.
  s.hover = kSaveItemNone;
}

void closeSaveScreen(Engine& e) {
  SaveScreenState& s = e.save_screen;
  // The pictures and images are freed; reopening loads and makes them again.
  for (auto& picture : s.pictures) picture.reset();
  for (auto& card : s.cards) card.reset();
  s.preview.reset();
  s.hover = kSaveItemNone;
  endAction(e);
  e.state.overlay_mode = kOverlayNone;
  refreshMenuItems(e, 0);
}

void runConfirmedSaveAction(Engine& e, int kind) {
  SaveScreenState& s = e.save_screen;
  // An answer that arrives after the screen has closed is dropped.
  if (e.state.overlay_mode != kOverlaySaveLoad) return;
  // The panel froze the pointer tracking: hover is still the slot clicked.
  const bool on_slot = s.hover >= kSaveItemSlot1 && s.hover < kSaveItemSlot1 + kSlotsPerPage;
  const int slot = on_slot ? slotOf(s, s.hover) : 0;
  const int source = s.action_source_slot;
  endAction(e);
  // A panel answered while hover is not on a slot does nothing beyond ending the action.
  if (slot == 0) return;
  switch (kind) {
    case kDialogOverwrite:
      saveIntoSlot(e, slot);
      break;
    case kDialogDelete:
      deleteSlot(e, slot);
      break;
    case kDialogLoad:
      loadGame(e, slot);
      // The screen closes after the load, whether the load succeeded or not.
      closeSaveScreen(e);
      break;
    case kDialogCopyOver:
      // Source 0 means no source slot was picked.
      if (source != 0) copySlot(e, source, slot);
      break;
    default:
      break;
  }
}

// Frame and track both run the hover logic, so hover and preview follow the pointer every frame as
// well as on motion.
const ScreenOps kSaveLoadScreen{
    .name = "save/load",
    .holds_story = true,
    .frame = saveScreenHover,
    .track = saveScreenHover,
    .click = saveScreenClick,
    .wheel = saveScreenWheel,
    .draw = drawSaveScreen,
    .close = closeSaveScreen,
};

}  // namespace velm
