// The scene layers and what the picture commands do to them: the background
// (a picture, a composite or a solid colour), the five sprites, the overlay,
// the face and the object pictures.
#include "graphics/layers.h"

#include <algorithm>
#include <optional>

#include "core/state_names.h"
#include "core/system_variables.h"
#include "engine/engine.h"
#include "graphics/catalogue_pictures.h"
#include "graphics/graphics.h"
#include "graphics/pixels.h"
#include "graphics/transitions.h"

namespace velm {

// Built anew on each call, so a change to the tint variable or the low-memory setting takes effect
// at the next load; reports points into the engine.
PictureContext pictureContext(Engine& e) {
  PictureContext context;
  context.load = catalogueLoader(e, MissingPicture::kScriptReport);
  context.tint = static_cast<std::uint32_t>(systemVariable(e.vars, kTintColour));
  context.low_memory = settingValue(e.vars, kSettingLowMemory) != 0;
  context.reports = &e.reports;
  return context;
}

RuleLists ruleLists(const Engine& e) { return {e.sprite_list, e.background_list}; }

namespace {

// The sprite centre table is read from this first index by the number of
// sprites.
constexpr int kFirstSpriteIndex[6] = {0, 0, 1, 3, 6, 10};

void report(Engine& e, const std::string& text) { reportScriptLine(e, text); }

// Positions come from script variables and rule lines and may be anything;
// kept within ±2^24 the sums of the drawing never overflow.
int clampCoord(std::int64_t v) {
  // 2^24 is 16,777,216: a position of 20,000,000 becomes 16,777,216, one of −20,000,000 becomes
  // −16,777,216.
  constexpr std::int64_t kLimit = std::int64_t{1} << 24;
  return static_cast<int>(std::clamp(v, -kLimit, kLimit));
}

// A new in-memory image of the screen's size filled with one pixel; -1 when
// the screen has no usable size.
int colourImage(Engine& e, std::uint32_t pixel) {
  Graphics& g = e.graphics;
  // Nothing is filled when the image could not be made, and -1 goes back to the caller.
  const int image = newImage(g.canvas.images, e.state.screen_width, e.state.screen_height);
  if (image != -1)
    fillRect(g.canvas, image, 0, 0, e.state.screen_width, e.state.screen_height, pixel);
  return image;
}

void replaceDrawable(Canvas& canvas, int& drawable, int image) {
  // The old drawable is released before the new one is made; an image of -1 leaves the layer
  // without a drawable.
  if (drawable != -1) releaseDrawable(canvas, drawable);
  drawable = image == -1 ? -1 : makeDrawable(canvas, image);
}

void emptyBackgroundParts(Engine& e, const PictureContext& context) {
  Graphics& g = e.graphics;
  // A request with an empty name empties every background part slot, so no earlier part stays in
  // the cache.
  requestBgPart(g.bg_parts, g.store, g.canvas, context, "");
}

}  // namespace

void setBackground(Engine& e, const std::string& name, int transition) {
  Graphics& g = e.graphics;
  BackgroundLayer& bg = g.background;
  const std::string upper = normalisePictureName(1, name);
  // The name is kept as written even when empty; an empty name then returns with the picture,
  // parts and drawable unchanged.
  bg.scriptName = name;
  if (upper.empty()) return;

  // Past the empty-name check the layer's own solid-colour image is released, even on the
  // missing-composite path that returns early.
  if (bg.colourImage != -1) {
    releaseImage(g.canvas.images, bg.colourImage);
    bg.colourImage = -1;
  }
  // The gallery hears of the name before anything is loaded, so it hears of it even when the
  // composite or picture then fails.
  if (g.bind.background_shown) g.bind.background_shown(e, upper);
  bg.partCount = 0;
  bg.parts.fill(-1);
  const PictureContext context = pictureContext(e);

  switch (pictureNameKind(upper, PictureUse::kBackground)) {
    case PictureNameKind::kColour: {
      // A colour name that cannot be read becomes opaque black, and the alpha byte is forced to
      // 255 so a colour background is always opaque.
      const std::uint32_t pixel = colourFromName(upper).value_or(kOpaqueBlack) | 0xFF000000u;
      bg.colourImage = colourImage(e, pixel);
      emptyBackgroundParts(e, context);
      replaceDrawable(g.canvas, bg.drawable, bg.colourImage);
      bg.picture = bg.colourImage;
      break;
    }
    case PictureNameKind::kComposite: {
      const std::optional<std::vector<CompositeLine>> lines =
          findComposite(e.background_list, upper, kBackgroundCompositeLines);
      if (!lines) {
        report(e, missingCompositeMessage(upper));
        return;  // the base picture stays; no transition
      }
      const std::string base = lines->empty() ? std::string() : (*lines)[0].name;
      // An empty base line would clear the picture store: it shows nothing.
      const LoadedPicture picture =
          base.empty() ? LoadedPicture{} : loadPicture(g.store, g.canvas, context, base);
      // The drawable is rebuilt when the store returned another image, when a tint is set, or when
      // none exists; otherwise the old one is kept.
      if (picture.image != bg.picture || context.tint != 0 || bg.drawable == -1) {
        replaceDrawable(g.canvas, bg.drawable, picture.image);
      }
      bg.picture = picture.image;
      // Line i becomes part i−1: three lines give a base, parts[0] and parts[1], and partCount 2.
      for (std::size_t i = 1; i < lines->size(); ++i) {
        const CompositeLine& line = (*lines)[i];
        const std::size_t k = i - 1;
        int slot = -1;
        // An empty line counts as a line but asks for nothing (an empty
        // request would empty every part).
        if (!line.name.empty()) {
          slot = requestBgPart(g.bg_parts, g.store, g.canvas, context, line.name);
        }
        // A part's position is kept on its cache slot, clamped like any script position, not on
        // the layer.
        if (slot >= 0) {
          CacheSlot& s = g.bg_parts.slots[static_cast<std::size_t>(slot)];
          s.x = clampCoord(line.x);
          s.y = clampCoord(line.y);
        }
        bg.parts[k] = slot;
        // Lines base, empty, X give parts[0] = -1, parts[1] = X's slot and partCount 2: empty
        // lines are counted.
        bg.partCount = static_cast<int>(i);
      }
      break;
    }
    default: {
      const LoadedPicture picture = loadPicture(g.store, g.canvas, context, upper);
      // When the store hands back the same image as before, the drawable and the cached parts are
      // kept; bg.parts was cleared above either way.
      if (picture.image != bg.picture || bg.drawable == -1) {
        emptyBackgroundParts(e, context);
        replaceDrawable(g.canvas, bg.drawable, picture.image);
      }
      bg.picture = picture.image;
      break;
    }
  }
  // An empty name or a missing composite returns before this, so neither starts a transition.
  if (transition >= 0) startTransition(e, transition);
}

namespace {

// The y of a sprite's first picture by the configured vertical placement.
int spriteY(const Engine& e, int y_offset, int height) {
  const SpritePlacement& p = e.config.sprite;
  const std::int64_t h = height;
  // Align 1 uses the offset as y. Align 2 puts the anchor on the baseline: baseline 400, offset 0,
  // height 300 and anchor 50 give 250. Otherwise the picture stands on the screen's bottom: 480
  // high and 300 tall give 180.
  switch (p.spriteAlign) {
    case 1:
      return clampCoord(y_offset);
    case 2:
      return clampCoord(std::int64_t{p.spriteBaseline} + y_offset -
                        h * p.spriteAnchorPercent / 100);
    default:
      return clampCoord(std::int64_t{e.state.screen_height} + y_offset - h);
  }
}

// Requests the part lines 1 … 6 of a sprite or face composite into
// pictures[1 …]; returns the new picture count.
int requestParts(Engine& e, const PictureContext& context, const std::vector<CompositeLine>& lines,
                 std::array<int, kSpritePictures>& pictures, int count) {
  Graphics& g = e.graphics;
  for (std::size_t i = 1; i < lines.size() && i < kSpritePictures; ++i) {
    const CompositeLine& line = lines[i];
    pictures[i] = requestSpritePart(g.sprite_parts, g.store, g.canvas, context, line.name,
                                    clampCoord(line.x), clampCoord(line.y));
    count = static_cast<int>(i) + 1;
  }
  return count;
}

}  // namespace

void setSprites(Engine& e, int transition) {
  Graphics& g = e.graphics;
  // Only the first n slots are rebuilt; slots from n to 4 keep whatever they held.
  const int n = std::clamp(e.interp.sprite_count, 0, kSpriteSlots);
  const PictureContext context = pictureContext(e);
  for (int i = 0; i < n; ++i) {
    SpriteSlot& slot = g.sprites[static_cast<std::size_t>(i)];
    const std::string name =
        normalisePictureName(2, e.interp.sprite_names[static_cast<std::size_t>(i)]);
    // Centres for each sprite count lie back to back: one sprite at offset 0, two at 1–2, three at
    // 3–5, four at 6–9, five at 10–14; with n = 3, sprite 1 reads kSpriteCentres + 4.
    const int centre = systemVariable(e.vars, kSpriteCentres + kFirstSpriteIndex[n] + i);
    if (name.empty()) {
      slot.pictureCount = 0;
      continue;
    }
    const bool composite =
        pictureNameKind(name, PictureUse::kSprite) == PictureNameKind::kComposite;
    std::vector<CompositeLine> lines;
    if (composite) {
      std::optional<std::vector<CompositeLine>> found =
          findComposite(e.sprite_list, name, kSpriteCompositeLines);
      if (!found) {
        report(e, missingCompositeMessage(name));
        // The slot's pictures and count stay as before; only its position moves, to the centre and
        // the top.
        slot.x = clampCoord(centre);
        slot.y = 0;
        continue;
      }
      lines = std::move(*found);
    } else {
      // A plain picture is treated as a one-line list at offset 0, so both cases share the code
      // below.
      lines.push_back({name, 0, 0});
    }
    const std::string base = lines.empty() ? std::string() : lines[0].name;
    // The first line of a composite may carry a vertical offset.
    const int y_offset = composite && !lines.empty() ? lines[0].x : 0;
    const int base_slot = requestSpriteBase(g.sprite_bases, g.store, g.canvas, context, base);
    slot.pictures.fill(-1);
    if (base_slot < 0) {
      slot.pictureCount = 0;
      continue;
    }
    const CacheSlot& b = g.sprite_bases.slots[static_cast<std::size_t>(base_slot)];
    slot.pictures[0] = base_slot;
    slot.pictureCount = 1;
    // The base is centred on the centre value: centre 320 and width 200 give x 220.
    slot.x = clampCoord(std::int64_t{centre} - b.width / 2);
    slot.y = spriteY(e, y_offset, b.height);
    slot.pictureCount = requestParts(e, context, lines, slot.pictures, 1);
  }
  if (transition >= 0) startTransition(e, transition);
  // A pending effect wait, of any kind, becomes a wait on the layer change.
  if (e.state.effect_wait != kEffectNone) e.state.effect_wait = kEffectLayerChange;
}

void clearSprites(Engine& e, int transition) {
  Graphics& g = e.graphics;
  // Both sprite caches are released whole, and sprite_count is zeroed so a later setSprites
  // rebuilds no slot until the count is set again.
  releaseSpriteCaches(g.sprite_bases, g.sprite_parts, g.canvas);
  for (SpriteSlot& slot : g.sprites) slot.pictureCount = 0;
  e.interp.sprite_count = 0;
  if (transition >= 0) startTransition(e, transition);
}

void setOverlay(Engine& e, const std::string& name, int transition) {
  Graphics& g = e.graphics;
  OverlayLayer& ov = g.overlay;
  if (name.empty()) {
    if (ov.drawable != -1) releaseDrawable(g.canvas, ov.drawable);
    ov.drawable = -1;
    ov.scriptName.clear();
  } else if (pictureNameKind(name, PictureUse::kOverlay) == PictureNameKind::kColour) {
    // An unreadable colour gives pixel 0, fully transparent; the overlay keeps only the drawable,
    // and the in-memory image is released at once.
    const int image = colourImage(e, colourFromName(name).value_or(0));
    replaceDrawable(g.canvas, ov.drawable, image);
    releaseImage(g.canvas.images, image);
    ov.scriptName = name;
  } else {
    const LoadedPicture picture = loadPicture(g.store, g.canvas, pictureContext(e), name);
    // A missing picture leaves the overlay as it was and starts nothing.
    if (picture.image == -1) return;
    replaceDrawable(g.canvas, ov.drawable, picture.image);
    ov.scriptName = name;
  }
  if (transition >= 0) startTransition(e, transition);
}

void setFace(Engine& e, const std::string& name, int transition) {
  Graphics& g = e.graphics;
  FaceLayer& face = g.face;
  const std::string upper = normalisePictureName(3, name);
  // Unlike the background, the face stores its normalised name, '#' and upper case included.
  face.scriptName = upper;
  if (upper.empty()) {
    face.pictureCount = 0;
    return;  // the text indent stays as the last face left it
  }
  const PictureContext context = pictureContext(e);
  if (pictureNameKind(upper, PictureUse::kSprite) == PictureNameKind::kComposite) {
    const std::optional<std::vector<CompositeLine>> lines =
        findComposite(e.sprite_list, upper, kSpriteCompositeLines);
    if (!lines) {
      report(e, missingCompositeMessage(upper));
      return;
    }
    const std::string base = lines->empty() ? std::string() : (*lines)[0].name;
    const int slot = requestSpriteBase(g.sprite_bases, g.store, g.canvas, context, base);
    face.pictures.fill(-1);
    if (slot < 0) {
      face.pictureCount = 0;
      // Only the composite path calls face_width: 0 here, the base's width below; a plain face
      // leaves the text indent as it was.
      if (g.bind.face_width) g.bind.face_width(e, 0);
    } else {
      const CacheSlot& b = g.sprite_bases.slots[static_cast<std::size_t>(slot)];
      const WindowLayout& layout = e.text.window.set_a;
      face.pictures[0] = slot;
      face.x = 0;
      // The face stands on the bottom of the window in layout set_a: window y 340, height 140 and
      // a 200-high face give y 280.
      face.y = layout.windowY + layout.windowHeight - b.height;
      face.pictureCount = 1;
      // The text starts right of the face and the rows are shortened.
      if (g.bind.face_width) g.bind.face_width(e, b.width);
      face.pictureCount = requestParts(e, context, *lines, face.pictures, 1);
    }
  } else {
    const int slot = requestSpriteBase(g.sprite_bases, g.store, g.canvas, context, upper);
    face.pictures.fill(-1);
    if (slot < 0) {
      face.pictureCount = 0;
    } else {
      const CacheSlot& b = g.sprite_bases.slots[static_cast<std::size_t>(slot)];
      face.pictures[0] = slot;
      face.pictureCount = 1;
      face.x = 0;
      // A plain face stands on the screen's bottom instead of the window's.
      face.y = e.state.screen_height - b.height;
    }
  }
  if (transition >= 0) startTransition(e, transition);
  if (e.state.effect_wait != kEffectNone) e.state.effect_wait = kEffectLayerChange;
}

void renderObjectPicture(Engine& e, int number, const std::string& name) {
  Graphics& g = e.graphics;
  if (number < 0 || number >= kObjectPictures) return;
  int& drawable = g.object_drawables[static_cast<std::size_t>(number)];
  // The old drawable goes first, so a picture that fails to load leaves the number empty.
  if (drawable != -1) releaseDrawable(g.canvas, drawable);
  drawable = -1;
  if (name.empty()) return;  // an empty name would clear the picture store
  const LoadedPicture picture = loadPicture(g.store, g.canvas, pictureContext(e), name);
  if (picture.image != -1) drawable = makeDrawable(g.canvas, picture.image);
}

void releaseObjectDrawables(Engine& e) {
  Graphics& g = e.graphics;
  for (int& drawable : g.object_drawables) {
    if (drawable != -1) releaseDrawable(g.canvas, drawable);
    drawable = -1;
  }
}

// The background name as the last setBackground got it, empty included.
const std::string& backgroundName(const Engine& e) { return e.graphics.background.scriptName; }

// Loads the picture into the store without showing it; what the load returns is dropped.
void loadPicture(Engine& e, const std::string& name) {
  Graphics& g = e.graphics;
  loadPicture(g.store, g.canvas, pictureContext(e), name);
}

}  // namespace velm
