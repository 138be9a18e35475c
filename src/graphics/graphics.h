// The graphics state of the engine: the drawing layer, the picture store and
// its slot caches, the scene layers (background, five sprites, overlay, face,
// the 32 object pictures), the transition and shake state and the masks.
//
// The scene operations that the interpreter calls (setBackground, setSprites,
// clearSprites, setOverlay, setFace, the object pictures, masks) and the
// per-frame composition are declared in engine/entry_points.h; this header
// adds the graphics operations that only other graphics code, the save data
// and the screens need. The message window, choices and click maps keep
// their own pictures (text/text_state.h); the composition calls their
// drawing in its place of the z-order.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "graphics/canvas.h"
#include "graphics/effects.h"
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

struct Graphics {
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
  LcgRandom random;  // the generator of the shake and the masks

  Graphics() { object_drawables.fill(-1); }
};

// The picture store's view of the engine: the archive loader, the tint S15,
// the low-memory setting G64 and the report list.
PictureContext pictureContext(Engine& e);
RuleLists ruleLists(const Engine& e);

// Picture layers: the name as the command gave it becomes the name the
// layers use. kind 1 background (upper case), 2 sprite and 3 face (upper
// case, '#' put before a non-empty name that lacks one).
std::string normalisePictureName(int kind, std::string_view name);

// Starts a transition of kind t (the transition byte of the picture
// commands): captures the picture on the screen unless one is held.
void startTransition(Engine& e, int t);
// Draws the running transition over the composed scene and advances it.
void drawTransition(Engine& e);
// Ends the transition: kind 0, no capture, effect_wait 0, S11 0.
void endTransition(Engine& e);
// This frame's shake offset; advances the shake.
ShakeOffset shakeOffsets(Engine& e);

// Objects of plane 1 or 2 onto the back buffer by the object mode S199.
void drawObjects(Engine& e, int plane);
// The scene as a new in-memory image of the screen's size (for save
// previews); the caller releases it. -1 when it cannot be made.
int snapshotScene(Engine& e);

}  // namespace velm
