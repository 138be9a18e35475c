// The gallery viewer (scene_state 5), the music room and the recollection of
// scenes, with the pictures and scenes the player has unlocked.
//
// Views come from the "_VIEW" rule script (screens/gallery_definition.h).
// Seen pictures are bits of the persistent data: the position of a picture
// name in the list of every picture view's names. Each view finds the bit of
// its pictures by name, so two picture views never read each other's bits.
//
// Operations: initGallery, markPictureSeen, pictureSeen, openView,
// closeView, endRecollection; the row kGalleryScreen of the screen table.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "graphics/image.h"
#include "screens/gallery_definition.h"
#include "screens/screen_ops.h"

namespace velm {

struct Engine;

using EntryStates = std::array<int, kViewEntries>;

// The gallery's state, one record of the Engine.
struct GalleryState {
  // Every picture view's picture names; a name's first position is its bit.
  std::vector<std::string> pictures;
  std::unordered_map<std::string, int> picture_bits;

  // The open view.
  ViewDefinition view;
  int number = 0;
  int current_set = 0;
  std::array<EntryStates, kViewSets> states{};
  int total = 0;       // pictures (or scenes) of the view
  int seen_total = 0;  // of them seen (or unlocked)
  std::array<int, kViewNumbers> last_set{};
  int hover = kViewCodeNone;
  std::array<int, kViewCodeCount> fade{};
  int frames = 0;
  int track = 0;  // the music room's chosen track, 0 none
  // The set's pictures with the plates drawn on them.
  std::optional<Image> base, lit;
  std::optional<Image> digits;
  std::optional<Image> caption;  // 700 x 40, type 1 only
  // Zoom: step 0 off, else 1..16; the entry and the shared position in its
  // list of names; the picture shown (a drawable of the canvas, -1 none).
  int zoom_step = 0;
  int zoom_entry = 0;
  int zoom_position = 0;
  int zoom_drawable = -1;

  // Where the story goes on after a recollection: the script that opened
  // the view, its position after the VIEWER command and its nesting.
  std::string return_script;
  std::uint32_t return_pc = 0;
  int return_call_depth = 0;
  int return_block_depth = 0;
  int recollection_block_depth = 0;
};

// Reads the gallery definitions at start-up.
void initGallery(Engine& e);
// A background name as the script gave it, upper-cased: marked seen when it
// is one of the gallery's pictures.
void markPictureSeen(Engine& e, const std::string& name);
// True when the picture of that name has been seen (names outside the
// gallery: false).
bool pictureSeen(const Engine& e, const std::string& name);
// Opens view n (the VIEWER command, a tab button, the end of a
// recollection). Nothing opens without the definition or the view.
void openView(Engine& e, int number);
void closeView(Engine& e);
// Leaves a recollection and goes back to the view and set that started it.
void endRecollection(Engine& e);

extern const ScreenOps kGalleryScreen;

}  // namespace velm
