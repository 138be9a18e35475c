// The graphics state of the engine: the drawing layer, the picture store and
// its slot caches, the scene layers (background, five sprites, overlay, face,
// the 32 object pictures), the transition and shake state and the masks.
//
// The scene operations that the interpreter calls are declared in
// graphics/layers.h, the per-frame composition, transitions and the scene
// snapshot in engine/compose_frame.h, the transitions in
// graphics/transitions.h. The message window, choices and click maps
// keep their own pictures (text/text_state.h); the composition calls their
// drawing in its place of the z-order.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "graphics/canvas.h"
#include "graphics/effects.h"
#include "graphics/frame_cache.h"
#include "graphics/picture_names.h"
#include "graphics/picture_store.h"

namespace velm {

struct Engine;

inline constexpr int kSpriteSlots = 5;
inline constexpr int kSpritePictures = 7;  // the base picture and six parts
inline constexpr int kBackgroundParts = 4;
inline constexpr int kObjectPictures = 32;

struct BackgroundLayer {
  std::string scriptName;  // as the command wrote it
  int picture = -1;        // in-memory image shown (store-owned or colourImage)
  int drawable = -1;
  int colourImage = -1;  // the layer's own image of a solid colour
  int partCount = 0;
  std::array<int, kBackgroundParts> parts{-1, -1, -1, -1};  // BgPartCache slots
};

struct SpriteSlot {
  int pictureCount = 0;  // 0 = empty, else 1 + parts
  int x = 0;
  int y = 0;
  // [0]: a SpriteBaseCache slot; [1 … 6]: SpritePartCache slots or -1.
  std::array<int, kSpritePictures> pictures{-1, -1, -1, -1, -1, -1, -1};
};

struct OverlayLayer {
  std::string scriptName;
  int drawable = -1;
};

struct FaceLayer {
  std::string scriptName;
  int pictureCount = 0;
  int x = 0;
  int y = 0;
  std::array<int, kSpritePictures> pictures{-1, -1, -1, -1, -1, -1, -1};
};

struct TransitionState {
  int kind = 0;            // T: 0 none, 1 … 18, 127 a fade of given duration
  int counter = 0;         // C
  int total = 0;           // the length of a kind-127 fade
  int capture = -1;        // drawable holding the before-picture
  int mask_image = -1;     // in-memory mask (grey levels or a MASK picture)
  int mask_drawable = -1;  // the rule image made from it
};

// The operations of the modules above graphics that a scene change tells,
// bound once by the engine when the Engine value is made.
struct GraphicsBindings {
  // A background picture was shown (its upper-case name): the gallery
  // marks it seen.
  void (*background_shown)(Engine&, const std::string& name) = nullptr;
  // The face picture's width changed (0: no face): the message window's
  // text starts right of it.
  void (*face_width)(Engine&, int width) = nullptr;
};

struct Graphics {
  GraphicsBindings bind;
  Canvas canvas;
  PictureStore store;
  BgPartCache bg_parts;
  SpriteBaseCache sprite_bases;
  SpritePartCache sprite_parts;

  BackgroundLayer background;
  std::array<SpriteSlot, kSpriteSlots> sprites;
  OverlayLayer overlay;
  FaceLayer face;
  // Drawables of the object picture list (the names are the interpreter's
  // object_picture_names), by picture number.
  std::array<int, kObjectPictures> object_drawables{};

  TransitionState transition;
  int shake_subframe = 0;
  FrameCache frame_cache;
  LcgRandom random;  // the generator of the shake and the masks

  Graphics() { object_drawables.fill(-1); }
};

// The picture store's view of the engine: the archive loader, the tint S15,
// the low-memory setting G64 and the report list.
PictureContext pictureContext(Engine& e);
RuleLists ruleLists(const Engine& e);

}  // namespace velm
