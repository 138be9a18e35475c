// The per-frame composition of the whole picture in its fixed order (the
// story layers, the window, the choices, the service screens, the panel and
// popup, the transition, the debug overlay), the objects, the rebuild of the
// drawables and the scene snapshot for save previews.
#include "engine/compose_frame.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/system_texts.h"
#include "core/system_variables.h"
#include "debug/debug_window.h"
#include "engine/engine.h"
#include "graphics/graphics.h"
#include "graphics/layers.h"
#include "graphics/pixels.h"
#include "graphics/transitions.h"
#include "screens/game_hooks.h"
#include "screens/system_panel.h"
#include "text/choices.h"
#include "text/message_window.h"

namespace velm {

namespace {

// Draws a sprite-part slot; when its drawable is gone but the slot still
// names a picture, reloads it once and draws again.
void drawPartWithRetry(Engine& e, PixelView target, CacheSlot& slot, int x, int y) {
  Graphics& g = e.graphics;
  if (drawImage(g.canvas, target, x, y, slot.drawable, true) != -1) return;
  if (slot.name.empty()) return;
  reportScriptLine(e, kReportDrawRetry + slot.name);
  const LoadedPicture picture = loadPicture(g.store, g.canvas, pictureContext(e), slot.name);
  slot.source = picture.image;
  slot.width = picture.width;
  slot.height = picture.height;
  slot.age = kSpritePartAge;
  if (slot.drawable != -1) releaseDrawable(g.canvas, slot.drawable);
  slot.drawable = picture.image == -1 ? -1 : makeDrawable(g.canvas, picture.image);
  drawImage(g.canvas, target, x, y, slot.drawable, true);
}

// A sprite or the face: the base picture, and only when it was drawn, each
// part at its offset. Slots drawn get their age back.
void drawSpritePictures(Engine& e, PixelView target,
                        const std::array<int, kSpritePictures>& pictures, int count, int x, int y) {
  Graphics& g = e.graphics;
  const int base = pictures[0];
  if (count <= 0 || base < 0 || base >= static_cast<int>(g.sprite_bases.slots.size())) return;
  CacheSlot& b = g.sprite_bases.slots[static_cast<std::size_t>(base)];
  if (!b.name.empty()) b.age = kSpriteDrawnAge;
  if (drawImage(g.canvas, target, x, y, b.drawable, true) == -1) return;
  for (int k = 1; k < std::min(count, kSpritePictures); ++k) {
    const int p = pictures[static_cast<std::size_t>(k)];
    if (p < 0 || p >= static_cast<int>(g.sprite_parts.slots.size())) continue;
    CacheSlot& slot = g.sprite_parts.slots[static_cast<std::size_t>(p)];
    if (!slot.name.empty()) slot.age = kSpriteDrawnAge;
    drawPartWithRetry(e, target, slot, x + slot.x, y + slot.y);
  }
}

bool objectsShown(const Engine& e) {
  const int mode = systemVariable(e.vars, kObjectMode);
  const int scene = e.state.scene_state;
  if (mode == 0) return false;
  if (mode == 1) return scene == kSceneStory || scene == kSceneChoice;
  if (mode == 2) return scene == kSceneClickMap || scene == kSceneTitle;
  return true;
}

// Calls draw(drawable, x, y, opacity) for each object record of the plane.
template <typename Draw>
void forEachObject(const Engine& e, int plane, Draw draw) {
  if (!objectsShown(e)) return;
  for (int n = 0; n < kObjectPictures; ++n) {
    const int base = objectVariable(n, 0);
    const int f0 = systemVariable(e.vars, base);
    if (f0 <= 0 || f0 / 256 != plane) continue;
    const int picture = f0 % 256;
    if (picture >= kObjectPictures) continue;
    draw(e.graphics.object_drawables[static_cast<std::size_t>(picture)],
         systemVariable(e.vars, base + 1), systemVariable(e.vars, base + 2),
         systemVariable(e.vars, base + 3));
  }
}

// Calls visit(sprite) for each sprite the story layers draw, in drawing
// order. The watch-code debugging aid: sprite k blinks while watch code 21
// is k + 3.
template <typename Visit>
void forEachShownSprite(Engine& e, Visit visit) {
  const int n = std::clamp(e.interp.sprite_count, 0, kSpriteSlots);
  std::array<int, 5> explicit_order{};
  for (int k = 0; k < 5; ++k)
    explicit_order[static_cast<std::size_t>(k)] = systemVariable(e.vars, kSpriteExplicitOrder + k);
  const std::array<int, 5> order =
      spriteOrder(systemVariable(e.vars, kSpriteOrder), n, explicit_order);
  const bool blink_off = (e.state.frame_count & 0x18) == 0;
  for (int k = 0; k < n; ++k) {
    const int i = order[static_cast<std::size_t>(k)];
    if (i < 0 || i >= n) continue;
    if (blink_off && e.interp.watch_codes[21] == i + 3) continue;
    const SpriteSlot& sprite = e.graphics.sprites[static_cast<std::size_t>(i)];
    if (sprite.pictureCount == 0) continue;
    visit(sprite);
  }
}

void drawObjectsOn(Engine& e, PixelView target, int plane);

// The layers under the message window: background and its parts, objects
// of plane 1, the sprites and the overlay, moved by the shake.
void drawStoryLayers(Engine& e, PixelView target, ShakeOffset shake) {
  Graphics& g = e.graphics;
  const int sx = shake.x;
  const int sy = shake.y;
  drawImage(g.canvas, target, sx, sy, g.background.drawable, false);
  for (int k = 0; k < std::clamp(g.background.partCount, 0, kBackgroundParts); ++k) {
    const int p = g.background.parts[static_cast<std::size_t>(k)];
    if (p < 0 || p >= static_cast<int>(g.bg_parts.slots.size())) continue;
    const CacheSlot& slot = g.bg_parts.slots[static_cast<std::size_t>(p)];
    drawImage(g.canvas, target, sx + slot.x, sy + slot.y, slot.drawable, true);
  }
  drawObjectsOn(e, target, 1);
  forEachShownSprite(e, [&](const SpriteSlot& sprite) {
    drawSpritePictures(e, target, sprite.pictures, sprite.pictureCount, sx + sprite.x,
                       sy + sprite.y);
  });
  drawImage(g.canvas, target, sx, sy, g.overlay.drawable, true);
}

// A sprite's or the face's pictures as numbers for the keys below; sets
// must_draw when drawing would reload a lost part.
void spritePicturesKey(const Graphics& g, const std::array<int, kSpritePictures>& pictures,
                       int picture_count, int x, int y, std::vector<std::int64_t>& key,
                       bool& must_draw) {
  const ImageTable& drawables = g.canvas.drawables;
  auto serial = [&](int drawable) {
    return static_cast<std::int64_t>(imageSerial(drawables, drawable));
  };
  const int count = std::min(picture_count, kSpritePictures);
  key.insert(key.end(), {x, y, count});
  const int base = pictures[0];
  if (count <= 0 || base < 0 || base >= static_cast<int>(g.sprite_bases.slots.size())) return;
  const CacheSlot& b = g.sprite_bases.slots[static_cast<std::size_t>(base)];
  key.push_back(serial(b.drawable));
  if (findImage(drawables, b.drawable) == nullptr) return;
  for (int k = 1; k < count; ++k) {
    const int p = pictures[static_cast<std::size_t>(k)];
    if (p < 0 || p >= static_cast<int>(g.sprite_parts.slots.size())) continue;
    const CacheSlot& slot = g.sprite_parts.slots[static_cast<std::size_t>(p)];
    const std::int64_t part = serial(slot.drawable);
    if (part == 0 && !slot.name.empty()) must_draw = true;
    key.insert(key.end(), {k, slot.x, slot.y, part});
  }
}

// What the story layers show, as numbers: equal keys compose equal layers.
// Pictures are named by their serials, which change with their pixels.
// `must_draw` is set when drawing would reload a lost sprite part.
void storyLayersKey(Engine& e, PixelView target, ShakeOffset shake, std::vector<std::int64_t>& key,
                    bool& must_draw) {
  Graphics& g = e.graphics;
  const ImageTable& drawables = g.canvas.drawables;
  auto serial = [&](int drawable) {
    return static_cast<std::int64_t>(imageSerial(drawables, drawable));
  };
  key.clear();
  must_draw = false;
  key.insert(key.end(),
             {target.width, target.height, shake.x, shake.y, serial(g.background.drawable)});
  for (int k = 0; k < std::clamp(g.background.partCount, 0, kBackgroundParts); ++k) {
    const int p = g.background.parts[static_cast<std::size_t>(k)];
    if (p < 0 || p >= static_cast<int>(g.bg_parts.slots.size())) continue;
    const CacheSlot& slot = g.bg_parts.slots[static_cast<std::size_t>(p)];
    key.insert(key.end(), {k, slot.x, slot.y, serial(slot.drawable)});
  }
  key.push_back(-1);
  forEachObject(e, 1, [&](int drawable, int x, int y, int opacity) {
    key.insert(key.end(), {x, y, opacity, serial(drawable)});
  });
  key.push_back(-2);
  forEachShownSprite(e, [&](const SpriteSlot& sprite) {
    spritePicturesKey(g, sprite.pictures, sprite.pictureCount, sprite.x, sprite.y, key, must_draw);
  });
  key.push_back(-3);
  key.push_back(serial(g.overlay.drawable));
}

// What is drawn above the layers of a story page, as numbers, but for the
// pixels of the page's text: two frames with equal keys differ above the
// layers only in the text's changed rows. Call after stepAboveLayers.
// `must_draw` is set when drawing would reload a lost part of the face.
void aboveLayersKey(Engine& e, PixelView target, ShakeOffset shake, const WindowAlphas& alphas,
                    std::vector<std::int64_t>& key, bool& must_draw) {
  const Graphics& g = e.graphics;
  const MessageWindow& w = e.text.window;
  const WindowLayout& l = w.layout;
  const NamePlateLayout& np = e.config.name_plate;
  const ClickWaitIcon& icon = e.config.click_wait;
  const EngineState& s = e.state;
  const FrameBuffer& text = e.text.page.text_image;
  key.clear();
  must_draw = false;
  key.insert(key.end(), {target.width, target.height, shake.x, shake.y, s.scene_state,
                         g.canvas.plain_kernels ? 1 : 0});
  key.insert(key.end(), {alphas.window, alphas.text, systemVariable(e.vars, kWindowOpen),
                         e.interp.window_open_request, e.interp.window_close_request});
  key.insert(key.end(),
             {static_cast<std::int64_t>(w.pictures_version), l.windowX, l.windowY, l.textX, l.textY,
              text.width, text.height,
              static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(text.pixels.data()))});
  key.insert(key.end(), {e.interp.name_state, np.nameWithoutPlate, np.namePlateX, np.namePlateY,
                         np.nameTextX, np.nameTextY, e.config.buttons.button_origin});
  for (int n = 1; n <= kQuickButtonCount; ++n) {
    key.insert(key.end(), {w.buttons[static_cast<std::size_t>(n)].state,
                           e.config.buttons.buttonX[static_cast<std::size_t>(n)],
                           e.config.buttons.buttonY[static_cast<std::size_t>(n)]});
  }
  // The icon's cell is left out: a frame where only the cell changed redraws
  // just the icon's area (and the typed rows).
  key.insert(key.end(), {s.overlay_mode, s.wait_kind, s.skip_mode, icon.clickWaitCells,
                         icon.clickWaitX, icon.clickWaitY});
  key.push_back(-1);
  if (g.face.pictureCount > 0) {
    spritePicturesKey(g, g.face.pictures, g.face.pictureCount, g.face.x, g.face.y, key, must_draw);
  }
  key.push_back(-2);
  forEachObject(e, 2, [&](int drawable, int x, int y, int opacity) {
    key.insert(key.end(), {x, y, opacity,
                           static_cast<std::int64_t>(imageSerial(g.canvas.drawables, drawable))});
  });
}

// The ages drawing the sprites gives their slots, for a frame that takes
// the layers from the cache.
void touchSpriteAges(Engine& e) {
  Graphics& g = e.graphics;
  forEachShownSprite(e, [&](const SpriteSlot& sprite) {
    const int base = sprite.pictures[0];
    if (base < 0 || base >= static_cast<int>(g.sprite_bases.slots.size())) return;
    CacheSlot& b = g.sprite_bases.slots[static_cast<std::size_t>(base)];
    if (!b.name.empty()) b.age = kSpriteDrawnAge;
    const Image* picture = findImage(g.canvas.drawables, b.drawable);
    if (picture == nullptr || picture->format != PixelFormat::kBgra32) return;
    for (int k = 1; k < std::min(sprite.pictureCount, kSpritePictures); ++k) {
      const int p = sprite.pictures[static_cast<std::size_t>(k)];
      if (p < 0 || p >= static_cast<int>(g.sprite_parts.slots.size())) continue;
      CacheSlot& slot = g.sprite_parts.slots[static_cast<std::size_t>(p)];
      if (!slot.name.empty()) slot.age = kSpriteDrawnAge;
    }
  });
}

// This frame's step of what is drawn above the layers: the window's fade
// and the click-wait animation. Once a frame, before drawAboveLayers.
WindowAlphas stepAboveLayers(Engine& e) {
  const WindowAlphas alphas = stepWindowFade(e);
  stepClickWaitIcon(e);
  return alphas;
}

// Everything of the story and choice views above the layers: the message
// window, the face, plates and buttons, the click-wait icon, objects of
// plane 2 and the choice plates. False when the in-window backlog ends the
// frame after the scene.
bool drawAboveLayers(Engine& e, PixelView target, ShakeOffset shake, const WindowAlphas& alphas) {
  Graphics& g = e.graphics;
  // The message window: its picture and text, the face (the one part of the
  // window that moves with the shake) at the text's alpha, name and buttons.
  drawMessageWindowBack(e, target, alphas);
  if (g.face.pictureCount > 0) {
    setBlendOpacity(g.canvas, alphas.text);
    drawSpritePictures(e, target, g.face.pictures, g.face.pictureCount, shake.x + g.face.x,
                       shake.y + g.face.y);
  }
  drawMessageWindowFront(e, target, alphas);
  sceneHook(e);
  setBlendOpacity(g.canvas, 255);
  drawClickWaitCell(e, target);

  drawObjectsOn(e, target, 2);
  // The in-window backlog ends the frame with the scene.
  if (const ScreenOps* screen = overlayScreen(e);
      screen != nullptr && screen->layer == ScreenLayer::kInWindow) {
    return false;
  }
  if (e.state.scene_state == kSceneChoice) drawChoices(e, target);
  return true;
}

void drawObjectsOn(Engine& e, PixelView target, int plane) {
  Graphics& g = e.graphics;
  forEachObject(e, plane, [&](int drawable, int x, int y, int opacity) {
    setBlendOpacity(g.canvas, opacity);
    drawImage(g.canvas, target, x, y, drawable, true);
  });
  setBlendOpacity(g.canvas, 255);
}

// The story and choice views drawn in full. False when the in-window
// backlog ends the frame after the scene.
bool drawSceneStack(Engine& e, PixelView target) {
  const ShakeOffset shake = shakeOffsets(e);
  drawStoryLayers(e, target, shake);
  const WindowAlphas alphas = stepAboveLayers(e);
  return drawAboveLayers(e, target, shake, alphas);
}

}  // namespace

void drawObjects(Engine& e, int plane) { drawObjectsOn(e, pictureArea(e), plane); }

namespace {

constexpr int kUnknownRows = 1 << 30;

// True when the frame shows only the story or choice view with nothing
// over it but the message window: the one kind of frame that is cached.
bool plainStoryPage(const Engine& e, const ScreenOps* screen, const ScreenOps* scene) {
  if (screen != nullptr && (screen->draw != nullptr || screen->layer != ScreenLayer::kOverScene)) {
    return false;
  }
  if (scene != nullptr && scene->draw != nullptr) return false;
  // The script author's overlay is drawn above everything in full frames.
  return panelScreen(e) == nullptr && e.panel.popup_kind == kPopupNone &&
         e.graphics.transition.kind == 0 && !e.debug.shown;
}

void copyRows(PixelView to, ConstPixelView from, const DamageBox& box) {
  const int x1 = std::max(box.x1, 0);
  const int x2 = std::min(box.x2, std::min(to.width, from.width));
  if (x1 >= x2) return;
  for (int y = std::max(box.y1, 0); y < std::min(box.y2, std::min(to.height, from.height)); ++y) {
    std::memcpy(to.data + y * to.stride + std::ptrdiff_t{x1} * 4,
                from.data + y * from.stride + std::ptrdiff_t{x1} * 4,
                static_cast<std::size_t>(x2 - x1) * 4);
  }
}

// Clears the back buffer around the picture area (the whole buffer when
// the area does not fill it); the area itself is about to be overwritten.
void clearAround(FrameBuffer& back, PixelView area) {
  if (area.width == back.width && area.height == back.height) return;
  clearTarget(viewOf(back));
}

// True when drawing the story layers starts by replacing every pixel of the
// target with the background: an unshaken opaque draw (transparent off, full
// opacity, no clip) of a picture at least the target's size. The result
// then does not depend on what the target held.
bool backgroundCoversPicture(const Engine& e, PixelView target) {
  const Graphics& g = e.graphics;
  if (e.interp.shake_kind != 0 || g.canvas.blend_opacity != 255 || target.clip != nullptr) {
    return false;
  }
  const Image* picture = findImage(g.canvas.drawables, g.background.drawable);
  return picture != nullptr && picture->format == PixelFormat::kBgra32 &&
         picture->width >= target.width && picture->height >= target.height;
}

// Draws everything above the layers and the popup onto the target, as
// drawSceneStack does after the layers.
bool drawAboveAndPopup(Engine& e, PixelView target, ShakeOffset shake, const WindowAlphas& alphas) {
  const bool rest = drawAboveLayers(e, target, shake, alphas);
  if (rest) {
    if (const auto draw_popup = popupScreen(e).draw) draw_popup(e, target);
    setBlendOpacity(e.graphics.canvas, 255);
  }
  return rest;
}

// The story page from the cache: the layers are composed again only when
// what they show changed; otherwise last frame's drawing above them is
// wiped with the cached layers and drawn anew. Returns the drawing of the
// rest of the frame as drawSceneStack does.
bool composeCachedPage(Engine& e, PixelView target) {
  Graphics& g = e.graphics;
  FrameCache& cache = g.frame_cache;
  FrameBuffer& back = e.platform.backBuffer();
  const ShakeOffset shake = shakeOffsets(e);
  std::vector<std::int64_t> key;
  key.reserve(cache.key.size());
  bool must_draw = false;
  storyLayersKey(e, target, shake, key, must_draw);
  const bool as_last_frame = !must_draw && key == cache.key;
  const bool hit = cache.layers_valid && as_last_frame && cache.layers.width == target.width &&
                   cache.layers.height == target.height;
  if (!hit && cache.changing && !as_last_frame) {
    // The layers changed last frame and again now: draw them straight into
    // the back buffer and cache them once they hold still.
    cache.layers_valid = false;
    cache.frame_valid = false;
    cache.key = std::move(key);
    cache.above_valid = false;
    clearTarget(viewOf(back));
    drawStoryLayers(e, target, shake);
    const bool rest = drawAboveAndPopup(e, target, shake, stepAboveLayers(e));
    back.rowsChanged(0, back.height);
    return rest;
  }
  if (!hit) {
    cache.layers_valid = false;
    cache.changing = true;
    if (cache.layers.width != target.width || cache.layers.height != target.height) {
      cache.layers = makeImage(target.width, target.height).value_or(Image{});
    }
    const PixelView layers = viewOf(cache.layers);
    if (layers.data == nullptr) {
      cache.frame_valid = false;
      clearTarget(viewOf(back));
      cache.above_valid = false;
      back.rowsChanged(0, back.height);
      drawStoryLayers(e, target, shake);
      return drawAboveAndPopup(e, target, shake, stepAboveLayers(e));
    }
    clearTarget(layers);
    drawStoryLayers(e, layers, shake);
    cache.key = std::move(key);
    cache.layers_valid = true;
  } else {
    cache.changing = false;
    touchSpriteAges(e);
    ++cache.layer_reuses;
  }
  const ConstPixelView layers = viewOf(std::as_const(cache.layers));
  // The back buffer still holds last frame unless someone else wrote it.
  const bool known = hit && cache.frame_valid && back.changed_bottom < kUnknownRows;
  const WindowAlphas alphas = stepAboveLayers(e);
  const int top = std::max(e.state.view_offset_y, 0);

  // A story page whose drawing above the layers is as last frame's but for
  // the rows of text typed since: only those rows of the text area are
  // restored from the layers and drawn again.
  bool must_draw_above = false;
  const bool story = e.state.scene_state == kSceneStory;
  if (story) aboveLayersKey(e, target, shake, alphas, key, must_draw_above);
  const FrameBuffer& text = e.text.page.text_image;
  if (known && story && !must_draw_above && cache.above_valid && key == cache.above_key &&
      text.changed_bottom < kUnknownRows) {
    ++cache.text_only_frames;
    const WindowLayout& l = e.text.window.layout;
    const int text_x = l.windowX + l.textX;
    const int text_y = l.windowY + l.textY;
    DamageBox band{std::max(text_x, 0), std::max(text_y + std::max(text.changed_top, 0), 0),
                   std::min(text_x + text.width, target.width),
                   std::min(text_y + std::min(text.changed_bottom, text.height), target.height)};
    // With nothing typed the pass draws nothing but still touches what it
    // would draw (the face's slots keep their age).
    if (band.empty()) band = DamageBox{};
    if (e.text.window.click_wait_cell != cache.above_cell) {
      const PictureRect icon = clickWaitCellArea(e);
      DamageBox area{std::max(icon.x, 0), std::max(icon.y, 0),
                     std::min(icon.x + icon.width, target.width),
                     std::min(icon.y + icon.height, target.height)};
      if (!area.empty()) band.add(area);
      cache.above_cell = e.text.window.click_wait_cell;
    }
    copyRows(target, layers, band);
    PixelView clipped = target;
    clipped.clip = &band;
    const bool rest = drawAboveAndPopup(e, clipped, shake, alphas);
    if (!band.empty()) back.rowsChanged(top + band.y1, top + band.y2);
    return rest;
  }
  if (story && !must_draw_above) {
    cache.above_key = key;
    cache.above_cell = e.text.window.click_wait_cell;
  }
  cache.above_valid = story && !must_draw_above;
  DamageBox changed;
  if (known) {
    for (int i = 0; i < cache.above.count; ++i) {
      copyRows(target, layers, cache.above.boxes[static_cast<std::size_t>(i)]);
    }
    changed = cache.above.bounds();
  } else {
    clearAround(back, target);
    copyRows(target, layers, DamageBox{0, 0, target.width, target.height});
    changed = DamageBox{0, 0, target.width, target.height};
  }
  DamageRects above;
  PixelView tracked = target;
  tracked.damage = &above;
  const bool rest = drawAboveAndPopup(e, tracked, shake, alphas);
  cache.above = above;
  cache.frame_valid = true;
  changed.add(above.bounds());
  if (!known) {
    back.rowsChanged(0, back.height);
  } else if (!changed.empty()) {
    back.rowsChanged(top + changed.y1, top + changed.y2);
  }
  return rest;
}

}  // namespace

namespace {

void composeAll(Engine& e) {
  Graphics& g = e.graphics;
  EngineState& s = e.state;
  // A closed click map stays on the screen as the background.
  if (std::optional<Image> map = takeClickMapBackground(e)) {
    if (g.background.drawable != -1) releaseDrawable(g.canvas, g.background.drawable);
    g.background.drawable = addImage(g.canvas.drawables, std::move(*map));
  }
  const PixelView target = pictureArea(e);
  setBlendOpacity(g.canvas, 255);
  const ScreenOps* screen = overlayScreen(e);
  const ScreenOps* scene = sceneScreen(e);
  if (g.frame_cache.enabled && target.data != nullptr && plainStoryPage(e, screen, scene)) {
    composeCachedPage(e, target);
    s.skip_frames = 0;
    return;
  }
  // Everything else is drawn in full from state.
  g.frame_cache.frame_valid = false;
  FrameBuffer& back = e.platform.backBuffer();
  const bool story_layers_first = (screen == nullptr || screen->layer != ScreenLayer::kAlone) &&
                                  (scene == nullptr || scene->draw == nullptr);
  if (story_layers_first && backgroundCoversPicture(e, target)) {
    // The background replaces every pixel of the picture area: clearing it
    // first would be a tenth of a full frame's work for nothing.
    clearAround(back, target);
  } else {
    clearTarget(viewOf(back));
  }
  back.rowsChanged(0, back.height);
  if (screen != nullptr && screen->layer == ScreenLayer::kAlone) {
    if (screen->draw != nullptr) screen->draw(e, target);
    drawDebugOverlay(e);
    s.skip_frames = 0;
    return;
  }
  bool rest = true;
  if (scene != nullptr && scene->draw != nullptr) {
    scene->draw(e, target);
  } else {
    rest = drawSceneStack(e, target);
  }
  if (rest) {
    if (screen != nullptr && screen->draw != nullptr) screen->draw(e, target);
    // The modal layer: the confirmation panel, then the popup.
    if (const ScreenOps* panel = panelScreen(e); panel != nullptr && panel->draw != nullptr) {
      panel->draw(e, target);
    }
    if (const auto draw_popup = popupScreen(e).draw) draw_popup(e, target);
    if (g.transition.kind != 0) drawTransition(e);
    setBlendOpacity(g.canvas, 255);
  }
  // The script author's overlay above everything.
  drawDebugOverlay(e);
  s.skip_frames = 0;
}

}  // namespace

void composeFrame(Engine& e) {
  composeAll(e);
  // The page's text as composed: its rows changed from here on are what the
  // next frame draws again.
  e.text.page.text_image.shown();
}

void forgetFrame(FrameCache& cache) {
  cache.layers_valid = false;
  cache.frame_valid = false;
  cache.changing = false;
  cache.above_valid = false;
  cache.key.clear();
}

void restoreGraphics(Engine& e, bool full) {
  Graphics& g = e.graphics;
  Canvas& c = g.canvas;
  auto release = [&c](int& drawable) {
    if (drawable != -1) releaseDrawable(c, drawable);
    drawable = -1;
  };
  // The drawing layer is software: the platform loses nothing, so only the
  // drawables of the layers are dropped and made again here; the message
  // window and the screens keep theirs.
  release(g.background.drawable);
  release(g.transition.capture);
  release(g.transition.mask_drawable);
  emptySlotCaches(g.bg_parts, g.sprite_bases, g.sprite_parts, c);
  releaseObjectDrawables(e);
  if (systemVariable(e.vars, kObjectMode) != 0) {
    const auto& names = e.interp.object_picture_names;
    for (std::size_t i = 0; i < names.size() && i < kObjectPictures; ++i) {
      renderObjectPicture(e, static_cast<int>(i), names[i]);
    }
  }
  sceneHook(e);
  if (!full) return;
  if (const ScreenOps* screen = overlayScreen(e); screen != nullptr && screen->rebuild != nullptr) {
    screen->rebuild(e);
  }
  // A view with its own pictures remakes them; the story and choice views
  // load their layers again from the names the script gave.
  if (const ScreenOps* scene = sceneScreen(e); scene != nullptr && scene->rebuild != nullptr) {
    scene->rebuild(e);
    return;
  }
  g.background.picture = -1;
  const std::string background = g.background.scriptName;
  const std::string overlay = g.overlay.scriptName;
  setBackground(e, background, -1);
  setSprites(e, -1);
  setOverlay(e, overlay, -1);
}

int snapshotScene(Engine& e) {
  Graphics& g = e.graphics;
  Canvas& c = g.canvas;
  const int w = e.state.screen_width;
  const int h = e.state.screen_height;
  const int image = newImage(c.images, w, h);
  Image* out = findImage(c.images, image);
  if (out == nullptr) return -1;
  const PixelView dst = viewOf(*out);
  auto composite = [&](int drawable, int x, int y) {
    if (const Image* source = findImage(c.drawables, drawable)) {
      alphaComposite(dst, x, y, viewOf(*source));
    }
  };
  auto objects = [&](int plane) {
    forEachObject(e, plane, [&](int drawable, int x, int y, int) { composite(drawable, x, y); });
  };
  if (e.state.scene_state == kSceneClickMap) {
    snapshotClickMapBase(e, dst);
    objects(1);
    objects(2);
    return image;
  }
  if (e.state.scene_state == kSceneTitle) {
    captureHook(e);
    return image;
  }
  // The layers' drawables hold the same pixels as their pictures.
  composite(g.background.drawable, 0, 0);
  for (int k = 0; k < std::clamp(g.background.partCount, 0, kBackgroundParts); ++k) {
    const int p = g.background.parts[static_cast<std::size_t>(k)];
    if (p < 0 || p >= static_cast<int>(g.bg_parts.slots.size())) continue;
    const CacheSlot& slot = g.bg_parts.slots[static_cast<std::size_t>(p)];
    composite(slot.drawable, slot.x, slot.y);
  }
  composite(g.overlay.drawable, 0, 0);
  objects(1);
  const int n = std::clamp(e.interp.sprite_count, 0, kSpriteSlots);
  for (int i = 0; i < n; ++i) {
    const SpriteSlot& sprite = g.sprites[static_cast<std::size_t>(i)];
    if (sprite.pictureCount == 0) continue;
    const int base = sprite.pictures[0];
    if (base < 0 || base >= static_cast<int>(g.sprite_bases.slots.size())) continue;
    composite(g.sprite_bases.slots[static_cast<std::size_t>(base)].drawable, sprite.x, sprite.y);
    for (int k = 1; k < std::min(sprite.pictureCount, kSpritePictures); ++k) {
      const int p = sprite.pictures[static_cast<std::size_t>(k)];
      if (p < 0 || p >= static_cast<int>(g.sprite_parts.slots.size())) continue;
      const CacheSlot& slot = g.sprite_parts.slots[static_cast<std::size_t>(p)];
      composite(slot.drawable, sprite.x + slot.x, sprite.y + slot.y);
    }
  }
  snapshotMessageWindow(e, dst);
  if (e.state.scene_state == kSceneChoice) snapshotChoices(e, dst);
  objects(2);
  return image;
}

}  // namespace velm
