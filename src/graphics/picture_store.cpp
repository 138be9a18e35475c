/*
 * Keeps loaded pictures in a bounded, name-keyed store and hands out drawables through three slot
 * caches built on it. loadPicture reuses a stored picture, or it loads, optionally tints and
 * inserts a new one at the cursor, evicting the oldest entries until the KiB budget and the entry
 * limit allow it. Each cache request ages every slot, reuses a live slot that matches, or loads
 * through the store into the freest slot. renderPictureByName draws a plain picture or a
 * background composite into a new image.
 */
#include "graphics/picture_store.h"

#include <utility>

#include "core/system_texts.h"
#include "graphics/pixels.h"
#include "platform/cp932.h"

namespace velm {

namespace {

void report(const PictureContext& context, std::string message) {
  if (context.reports != nullptr) context.reports->push_back(std::move(message));
}

int kibOf(int width, int height) {
  // The product is widened to 64 bits before it is multiplied and is rounded down, so 640×480
  // gives 1,228,800 bytes or 1200 KiB, and 100×100 gives 39.
  return static_cast<int>((static_cast<std::int64_t>(width) * height * 4) >> 10);
}

// Removes the oldest entry: the one at the cursor, or entry 0 when the cursor
// is at the end. The later entries move one place down, keeping their order.
void evictOldest(PictureStore& store, Canvas& canvas) {
  // Entries keep their insertion order around the cursor: inserting A then B leaves [A, B] with
  // cursor 2, so A at entry 0 goes first.
  const int position = store.cursor < store.count ? store.cursor : 0;
  PictureEntry& victim = store.entries[static_cast<std::size_t>(position)];
  releaseImage(canvas.images, victim.image);
  store.totalKiB -= victim.sizeKiB;
  for (int i = position; i + 1 < store.count; ++i) {
    store.entries[static_cast<std::size_t>(i)] =
        std::move(store.entries[static_cast<std::size_t>(i + 1)]);
  }
  store.entries[static_cast<std::size_t>(store.count - 1)] = PictureEntry{};
  --store.count;
  if (store.cursor > store.count) store.cursor = store.count;
}

}  // namespace

void clearPictureStore(PictureStore& store, Canvas& canvas) {
  // The whole array is walked, not just the first count entries.
  for (PictureEntry& entry : store.entries) {
    if (entry.image != -1) releaseImage(canvas.images, entry.image);
    entry = PictureEntry{};
  }
  store.totalKiB = 0;
  store.count = 0;
  store.cursor = 0;
}

LoadedPicture loadPicture(PictureStore& store, Canvas& canvas, const PictureContext& context,
                          std::string_view name) {
  if (name.empty()) {
    // An empty name empties the whole store instead of loading anything.
    clearPictureStore(store, canvas);
    return {};
  }
  // Tinted loads never reuse an entry and are stored under kTintedPictureName, so each one loads
  // again, and a hit also needs its image to still be on the canvas.
  if (context.tint == 0 && name != kTintedPictureName) {
    for (int i = 0; i < store.count; ++i) {
      const PictureEntry& entry = store.entries[static_cast<std::size_t>(i)];
      if (entry.name == name && findImage(canvas.images, entry.image) != nullptr) {
        return {entry.image, entry.width, entry.height};
      }
    }
  }
  if (!context.load) return {};
  std::optional<Image> picture = context.load(std::string(name));
  if (!picture || picture->format != PixelFormat::kBgra32 || !wellFormed(*picture)) return {};
  if (context.tint != 0) tintImage(*picture, context.tint);
  const int width = picture->width;
  const int height = picture->height;
  const int size = kibOf(width, height);

  // Make room: the oldest entries go until the new picture fits the budget
  // and fewer than 50 are held.
  const int budget = context.low_memory ? kLowMemoryPictureBudgetKiB : kPictureBudgetKiB;
  // A picture larger than the whole budget empties the store and is still added, because the loop
  // stops at count 0.
  while (store.count > 0 &&
         (store.totalKiB + size > budget || store.count >= kPictureStoreEntries)) {
    evictOldest(store, canvas);
  }
  const int image = addImage(canvas.images, std::move(*picture));
  if (image == -1) return {};

  // The newest entry goes just before the oldest, at the cursor.
  for (int i = store.count; i > store.cursor; --i) {
    store.entries[static_cast<std::size_t>(i)] =
        std::move(store.entries[static_cast<std::size_t>(i - 1)]);
  }
  PictureEntry& entry = store.entries[static_cast<std::size_t>(store.cursor)];
  entry.name = context.tint != 0 ? std::string(kTintedPictureName) : std::string(name);
  entry.image = image;
  entry.sizeKiB = size;
  entry.width = width;
  entry.height = height;
  store.totalKiB += size;
  ++store.count;
  ++store.cursor;
  return {image, width, height};
}

void emptySlot(CacheSlot& slot, Canvas& canvas) {
  // A slot owns only its drawable, and the source image stays with the store.
  if (slot.drawable != -1) releaseDrawable(canvas, slot.drawable);
  slot = CacheSlot{};
}

namespace {

enum class CacheKind { kBgPart, kSpriteBase, kSpritePart };

// Sprite-part slots are found by name and offset: a part that composites use
// at different offsets takes one slot per offset, so that each draws where
// its own rule line puts it.
template <std::size_t N>
int requestSlot(std::array<CacheSlot, N>& slots, CacheKind kind, PictureStore& store,
                Canvas& canvas, const PictureContext& context, std::string_view name, int x = 0,
                int y = 0) {
  const bool by_offset = kind == CacheKind::kSpritePart;
  for (CacheSlot& slot : slots) {
    // Ages count requests to this cache: each request takes one from every live slot and empties
    // any slot that reaches 0.
    if (slot.age > 0 && --slot.age == 0) emptySlot(slot, canvas);
  }
  int target = -1;
  // A sprite part claims a free slot (age 0 or less) before any match is looked for, and with none
  // free it reports a design fault and returns -1.
  if (kind == CacheKind::kSpritePart) {
    for (std::size_t i = 0; i < N; ++i) {
      if (slots[i].age <= 0) {
        target = static_cast<int>(i);
        break;
      }
    }
    if (target == -1) {
      report(context, designFaultMessage());
      return -1;
    }
  }
  const int age = kind == CacheKind::kBgPart       ? kBgPartAge
                  : kind == CacheKind::kSpriteBase ? kSpriteBaseAge
                                                   : kSpritePartAge;
  for (std::size_t i = 0; i < N; ++i) {
    // A live slot that matches by name, and for parts by offset too, is renewed to its full age
    // without reloading.
    if (slots[i].age > 0 && slots[i].name == name &&
        (!by_offset || (slots[i].x == x && slots[i].y == y))) {
      slots[i].age = age;
      return static_cast<int>(i);
    }
  }
  if (target == -1) {
    // Takes the lowest age, the first one on ties, so free slots are chosen first, and a slot aged
    // 100 or more is never picked by this scan.
    int lowest = 100;
    for (std::size_t i = 0; i < N; ++i) {
      if (slots[i].age < lowest) {
        lowest = slots[i].age;
        target = static_cast<int>(i);
      }
    }
    if (target == -1) target = 0;  // every slot older than 100: take the first
  }
  const LoadedPicture picture = loadPicture(store, canvas, context, name);
  // A failed load leaves the chosen slot untouched.
  if (picture.image == -1) return -1;
  CacheSlot& slot = slots[static_cast<std::size_t>(target)];
  emptySlot(slot, canvas);
  const int drawable = makeDrawable(canvas, picture.image);
  // The slot is already empty here, so a failed drawable leaves it free.
  if (drawable == -1) return -1;
  slot.name = std::string(name);
  slot.drawable = drawable;
  slot.source = picture.image;
  slot.width = picture.width;
  slot.height = picture.height;
  slot.age = age;
  if (by_offset) {
    slot.x = x;
    slot.y = y;
  }
  return target;
}

}  // namespace

int requestBgPart(BgPartCache& cache, PictureStore& store, Canvas& canvas,
                  const PictureContext& context, std::string_view name) {
  // An empty name empties every background-part slot and returns 0, not -1.
  if (name.empty()) {
    for (CacheSlot& slot : cache.slots) emptySlot(slot, canvas);
    return 0;
  }
  return requestSlot(cache.slots, CacheKind::kBgPart, store, canvas, context, name);
}

int requestSpriteBase(SpriteBaseCache& cache, PictureStore& store, Canvas& canvas,
                      const PictureContext& context, std::string_view name) {
  if (name.empty()) return -1;
  return requestSlot(cache.slots, CacheKind::kSpriteBase, store, canvas, context, name);
}

int requestSpritePart(SpritePartCache& cache, PictureStore& store, Canvas& canvas,
                      const PictureContext& context, std::string_view name, int x, int y) {
  if (name.empty()) return -1;
  return requestSlot(cache.slots, CacheKind::kSpritePart, store, canvas, context, name, x, y);
}

void releaseSpriteCaches(SpriteBaseCache& bases, SpritePartCache& parts, Canvas& canvas) {
  for (CacheSlot& slot : bases.slots) emptySlot(slot, canvas);
  for (CacheSlot& slot : parts.slots) emptySlot(slot, canvas);
}

void emptySlotCaches(BgPartCache& bg_parts, SpriteBaseCache& bases, SpritePartCache& parts,
                     Canvas& canvas) {
  for (CacheSlot& slot : bg_parts.slots) emptySlot(slot, canvas);
  releaseSpriteCaches(bases, parts, canvas);
}

int renderPictureByName(PictureStore& store, Canvas& canvas, const PictureContext& context,
                        const RuleLists& rules, std::string_view name, int width, int height) {
  const std::string upper = upperAscii(name);
  std::optional<std::vector<CompositeLine>> lines;
  // Composites are looked up in the background rules, and a missing composite is reported before
  // any image is made.
  if (pictureNameKind(upper, PictureUse::kBackground) == PictureNameKind::kComposite) {
    lines = findComposite(rules.backgrounds, upper, kBackgroundCompositeLines);
    if (!lines) {
      report(context, missingCompositeMessage(upper));
      return -1;
    }
  }
  const int image = newImage(canvas.images, width, height);
  if (image == -1) return -1;
  if (!lines) {
    // An empty name renders nothing (loading it would clear the store).
    if (upper.empty()) return image;
    // Any other non-empty name, colour forms included, is loaded through the store and drawn at 0,
    // 0.
    const LoadedPicture picture = loadPicture(store, canvas, context, upper);
    alphaComposite(canvas, image, 0, 0, picture.image);
    return image;
  }
  for (std::size_t i = 0; i < lines->size(); ++i) {
    const CompositeLine& line = (*lines)[i];
    if (line.name.empty()) continue;
    const LoadedPicture picture = loadPicture(store, canvas, context, line.name);
    // The base line draws at 0, 0 whatever numbers it carries, and each part draws at its own x,
    // y, so "DESK, 100, 200" lands at (100, 200). Empty lines are skipped but still used up one of
    // the five lines.
    if (i == 0) {
      alphaComposite(canvas, image, 0, 0, picture.image);
    } else {
      alphaComposite(canvas, image, line.x, line.y, picture.image);
    }
  }
  return image;
}

std::string designFaultMessage() { return kReportDesignFault; }

}  // namespace velm
