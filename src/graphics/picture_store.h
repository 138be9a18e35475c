// The picture store and the three slot caches above it.
//
// The store turns a picture name into a decoded in-memory image and keeps up
// to 50 recently used pictures within a memory budget. The slot caches keep
// the drawable images of the pictures that background parts and sprites use
// at the moment and let idle ones lapse by aging.
//
// The store never decodes: a PictureLoader (the archive catalogue's picture
// reader) hands it decoded pictures. Values it needs from the variable banks
// (the tint colour S15, the low-memory setting G64) come in with each request.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/canvas.h"
#include "graphics/image.h"
#include "graphics/picture_names.h"

namespace velm {

inline constexpr int kPictureStoreEntries = 50;
inline constexpr int kPictureBudgetKiB = 60000;
inline constexpr int kLowMemoryPictureBudgetKiB = 20000;
// The name of a tinted picture: never looked up, so each request loads anew.
inline constexpr const char* kTintedPictureName = "$$$$$";

struct PictureEntry {
  std::string name;
  int image = -1;  // in-memory image of the canvas; -1 = empty
  int sizeKiB = 0;
  int width = 0;
  int height = 0;
};

// Entries 0 … count − 1 are held and findable, in load order. A new picture
// is written at the cursor and the cursor advances; eviction takes the entry
// at the cursor, or entry 0 when the cursor is at count. Since every write
// lands at the cursor and the cursor then equals count, the oldest picture is
// always entry 0 and all 50 entries are findable: a plain first-in,
// first-out store.
struct PictureStore {
  std::array<PictureEntry, kPictureStoreEntries> entries;
  int totalKiB = 0;
  int count = 0;
  int cursor = 0;
};

// Decodes the picture of a name from the archives (letter case ignored);
// nullopt when there is none.
using PictureLoader = std::function<std::optional<Image>(const std::string& name)>;

// What a picture request needs from the rest of the engine.
struct PictureContext {
  PictureLoader load;
  std::uint32_t tint = 0;   // S15: 0x00RRGGBB, 0 = none
  bool low_memory = false;  // G64: the smaller budget
  // Where error reports go (the script error report); may be null.
  std::vector<std::string>* reports = nullptr;
};

struct LoadedPicture {
  int image = -1;  // owned by the store: callers must not release it
  int width = 0;
  int height = 0;
};

// The store's lookup: a held picture of exactly this name (byte comparison),
// else the loader's picture added to the store after evicting the oldest
// entries while the budget is passed or 50 are held. With a tint colour the
// store is not searched, the picture is tinted and held as "$$$$$". image
// -1 when the archives have no such picture. An empty name clears the whole
// store and returns -1.
LoadedPicture loadPicture(PictureStore& store, Canvas& canvas, const PictureContext& context,
                          std::string_view name);
// Releases every held picture.
void clearPictureStore(PictureStore& store, Canvas& canvas);

// One slot of a slot cache. In use while its age is above 0.
struct CacheSlot {
  std::string name;
  int drawable = -1;  // -1 = empty
  int source = -1;    // the store's in-memory image it was made from
  int width = 0;
  int height = 0;
  int age = 0;
  // Background parts: the position relative to the picture's top-left
  // corner, set by the users. Sprite parts: the offset from the sprite, part
  // of the slot's key (requestSpritePart).
  int x = 0;
  int y = 0;
};

struct BgPartCache {
  std::array<CacheSlot, 5> slots;
};
struct SpriteBaseCache {
  std::array<CacheSlot, 5> slots;
};
struct SpritePartCache {
  std::array<CacheSlot, 10> slots;
};

// Ages given on a hit or a load, and when a sprite slot is drawn.
inline constexpr int kBgPartAge = 10;
inline constexpr int kSpriteBaseAge = 10;
inline constexpr int kSpritePartAge = 9;
inline constexpr int kSpriteDrawnAge = 10;

// Each request first ages every slot of its cache (a slot reaching age 0 is
// emptied), then finds the name or loads it into a slot. The slot index, or
// -1 when the picture is missing.
//
// An empty name empties all five background-part slots and returns 0.
int requestBgPart(BgPartCache& cache, PictureStore& store, Canvas& canvas,
                  const PictureContext& context, std::string_view name);
// Takes the slot with the lowest age when none is free. An empty name is
// refused with -1 and changes nothing.
int requestSpriteBase(SpriteBaseCache& cache, PictureStore& store, Canvas& canvas,
                      const PictureContext& context, std::string_view name);
// A sprite part at offset (x, y) from its sprite: a slot holding the name at
// that offset is a hit, and a loaded slot takes the offset, so composites
// that use one part at different offsets each get a slot of their own. Fails
// with the report "エンジンの設計ミス" and -1 when no slot is free, even when
// the part is cached. An empty name is refused with -1 and changes nothing.
int requestSpritePart(SpritePartCache& cache, PictureStore& store, Canvas& canvas,
                      const PictureContext& context, std::string_view name, int x = 0, int y = 0);

// Empties one slot: its drawable released, name and source forgotten, age 0.
void emptySlot(CacheSlot& slot, Canvas& canvas);
// Empties every slot of both sprite caches.
void releaseSpriteCaches(SpriteBaseCache& bases, SpritePartCache& parts, Canvas& canvas);
// Empties every slot of all three caches (after the drawables were lost).
void emptySlotCaches(BgPartCache& bg_parts, SpriteBaseCache& bases, SpritePartCache& parts,
                     Canvas& canvas);

// A new in-memory image of width × height, transparent black, with the
// picture of the name composited on it: a plain picture at (0, 0), or a
// composite of the background rule list (its first line at (0, 0), up to
// four parts at their x, y, empty lines skipped). The name is upper-cased
// first. The caller owns the image. -1 when the composite is not in the
// list (reported as "GRA:" + name + " がない") or the size is bad.
int renderPictureByName(PictureStore& store, Canvas& canvas, const PictureContext& context,
                        const RuleLists& rules, std::string_view name, int width, int height);

// The report for a request with no free sprite-part slot.
std::string designFaultMessage();

}  // namespace velm
