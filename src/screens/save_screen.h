// The save and load screen (overlay_mode 5): ten pages of slot cards with
// labels and previews; saving, loading, deleting, copying and moving slots.
// Pages 9 and 10 hold the quick-save and auto-save rings: they can be
// loaded, deleted, copied and moved, but not saved into by hand.
//
// Labels and previews are kept per slot with the file's size and
// modification time, so an unchanged file is never read twice; the screen's
// own changes to a slot drop what was kept of it.
//
// Operations: openSaveScreen, closeSaveScreen, runConfirmedSaveAction,
// saveScreenItemAt, slotCardRect, pageButtonRect, paintSlotCard; the row
// kSaveLoadScreen of the screen table.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "config/engine_config.h"
#include "graphics/image.h"
#include "savedata/save_format.h"
#include "savedata/slot_files.h"
#include "screens/save_data.h"
#include "screens/screen_ops.h"

namespace velm {

struct Engine;
struct SmallGlyphCache;

// Items under the pointer (save_hover).
enum SaveScreenItem : int {
  kSaveItemNone = 0,
  kSaveItemSlot1 = 1,   // 1..10: slot positions
  kSaveItemPage1 = 11,  // 11..20: page buttons 1..10
  kSaveItemDelete = 21,
  kSaveItemClose = 22,
  kSaveItemPrevious = 23,
  kSaveItemNext = 24,
  kSaveItemCopy = 25,
  kSaveItemMove = 26,
};

// The pending slot action (save_action).
enum SaveAction : int {
  kSaveActionNone = 0,
  kSaveActionDelete = 1,
  kSaveActionCopyPick = 2,
  kSaveActionMovePick = 3,
  kSaveActionCopyTarget = 4,
  kSaveActionMoveTarget = 5,
};

inline constexpr int kSlotsPerPage = 10;
inline constexpr int kSavePages = 10;
// Pages from this index on hold the rings: no saving by hand.
inline constexpr int kFirstRingPage = 8;

// The screen's pictures, loaded by name when it opens.
enum SaveScreenPicture : int {
  kSaveBase,      // "sys_sv1" (save) or "sys_ld1" (load)
  kSaveLit,       // "sys_sv2" or "sys_ld2": the same layout, lit
  kSaveOccupied,  // "sys_sv3": frame of an occupied slot
  kSaveHovered,   // "sys_sv4": frame of the slot under the pointer
  kSavePictureCount,
};

// What is kept of one slot file while its stamp stays the same.
struct SlotCacheEntry {
  SlotStamp stamp;
  bool known = false;  // stamp and label were read
  std::string label;
  bool preview_read = false;
  SaveBytes preview;  // W x H, alpha 255
};

struct SaveScreenState {
  int mode = 0;  // 1 saving, 0 loading (save_screen_mode)
  int page = 0;  // 0..9 (save_page)
  int hover = 0;
  int action = 0;
  int action_source_slot = 0;
  int last_save_page = 0;
  int last_load_page = 0;
  std::array<std::optional<Image>, kSavePictureCount> pictures{};
  std::array<std::optional<Image>, kSlotsPerPage> cards{};
  std::optional<Image> preview;
  // What the preview image shows: a slot and its stamp, or slot 0 (blank).
  int preview_shown = 0;
  SlotStamp preview_stamp;
  std::array<SlotCacheEntry, kSaveSlotCount + 1> cache{};
  // Files read from the disk (labels and previews), for tests and benchmarks.
  int label_reads = 0;
  int preview_reads = 0;
};

// save: 1 opens the screen for saving, 0 for loading. Saving is refused
// while the save control S0 is not 0.
void openSaveScreen(Engine& e, int save);
void closeSaveScreen(Engine& e);
// The player answered yes to a question of the screen (overwrite, delete,
// load, copy over).
void runConfirmedSaveAction(Engine& e, int kind);

// ---------------------------------------------------------------- layout
struct ScreenRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};
// Slot position p (1..10) and page button k (0..9) in picture coordinates.
ScreenRect slotCardRect(const SaveScreenLayout& l, int p);
ScreenRect pageButtonRect(const SaveScreenLayout& l, int k);
// A command's rectangle (kSaveItemDelete..kSaveItemMove); w = 0 when the
// layout has no such control.
ScreenRect commandRect(const SaveScreenLayout& l, int item);

// The item under the pointer at (x, y), and the slot position whose
// preview the pointer asks for (0 when over no slot). `choosable[p]` says
// whether slot position p may be lit: always while saving or picking a copy
// or move target, else only when its file exists.
struct SaveScreenHit {
  int item = kSaveItemNone;
  int preview_position = 0;
};
SaveScreenHit saveScreenItemAt(const SaveScreenLayout& l, int x, int y,
                               const std::array<bool, kSlotsPerPage + 1>& choosable);

// Paints a slot card: cleared, up to three lines of the label (cut at each
// "\n", in opaque black) and, when given, the preview at the thumbnail
// position.
void paintSlotCard(SmallGlyphCache& glyphs, const SaveScreenLayout& l, const std::string& label,
                   const SaveBytes* preview, Image& card);

extern const ScreenOps kSaveLoadScreen;

}  // namespace velm
