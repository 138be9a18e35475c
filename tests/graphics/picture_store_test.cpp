#include "graphics/picture_store.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "graphics/catalogue_pictures.h"
#include "graphics/pixels.h"
#include "test_images.h"

namespace velm {
namespace {

// A picture archive in memory: names ignore letter case, every decode counted.
struct FakeArchive {
  std::map<std::string, Image> pictures;
  std::map<std::string, int> decodes;

  void add(const std::string& name, int width, int height, std::uint32_t pixel) {
    pictures[name] = test::solidImage(width, height, pixel);
  }
  PictureLoader loader() {
    return [this](const std::string& name) -> std::optional<Image> {
      std::string upper = name;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      auto it = pictures.find(upper);
      if (it == pictures.end()) return std::nullopt;
      ++decodes[upper];
      return it->second;
    };
  }
};

struct StoreFixture : ::testing::Test {
  FakeArchive archive;
  Canvas canvas;
  PictureStore store;
  std::vector<std::string> reports;
  PictureContext context;

  void SetUp() override {
    context.load = archive.loader();
    context.reports = &reports;
  }
  LoadedPicture load(const std::string& name) { return loadPicture(store, canvas, context, name); }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (int i = 0; i < store.count; ++i)
      out.push_back(store.entries[static_cast<std::size_t>(i)].name);
    return out;
  }
};

using PictureStoreTest = StoreFixture;

TEST_F(PictureStoreTest, HitDecodesOnceAndComparesLetterCaseExactly) {
  archive.add("BG01", 4, 2, makePixel(1, 2, 3, 255));
  const LoadedPicture a = load("BG01");
  ASSERT_NE(a.image, -1);
  EXPECT_EQ(a.width, 4);
  EXPECT_EQ(a.height, 2);
  EXPECT_EQ(load("BG01").image, a.image);
  EXPECT_EQ(archive.decodes["BG01"], 1);
  const LoadedPicture b = load("bg01");  // another entry, the same archive file
  EXPECT_NE(b.image, a.image);
  EXPECT_EQ(archive.decodes["BG01"], 2);
  EXPECT_EQ(findImage(canvas.images, b.image)->pixels, findImage(canvas.images, a.image)->pixels);
  EXPECT_EQ(store.count, 2);
}

TEST_F(PictureStoreTest, TintedPicturesAreDecodedEachTime) {
  archive.add("BG01", 2, 2, makePixel(90, 60, 30, 200));
  context.tint = 0x00FF8000;
  const LoadedPicture a = load("BG01");
  const LoadedPicture b = load("BG01");
  EXPECT_NE(a.image, b.image);
  EXPECT_EQ(archive.decodes["BG01"], 2);
  EXPECT_EQ(names(), (std::vector<std::string>{"$$$$$", "$$$$$"}));
  EXPECT_EQ(pixelAt(*findImage(canvas.images, a.image), 1, 1), makePixel(59, 30, 0, 200));
  // Without the tint the plain picture is loaded anew, and "$$$$$" is no key.
  context.tint = 0;
  const LoadedPicture plain = load("BG01");
  EXPECT_EQ(archive.decodes["BG01"], 3);
  EXPECT_EQ(pixelAt(*findImage(canvas.images, plain.image), 0, 0), makePixel(90, 60, 30, 200));
  archive.add("$$$$$", 1, 1, 0);
  load("$$$$$");
  EXPECT_EQ(archive.decodes["$$$$$"], 1);
}

TEST_F(PictureStoreTest, BudgetEvictsTheOldestAndKeepsTheOrder) {
  // 1024 × 1024 pictures of 4096 KiB: four fit the low-memory budget of 20000.
  context.low_memory = true;
  for (const char* name : {"A", "B", "C", "D", "E", "F"}) archive.add(name, 1024, 1024, 0);
  for (const char* name : {"A", "B", "C", "D"}) ASSERT_NE(load(name).image, -1);
  EXPECT_EQ(store.totalKiB, 4 * 4096);
  const int a_image = store.entries[0].image;
  load("E");
  EXPECT_EQ(names(), (std::vector<std::string>{"B", "C", "D", "E"}));
  EXPECT_EQ(findImage(canvas.images, a_image), nullptr);  // released
  load("F");
  EXPECT_EQ(names(), (std::vector<std::string>{"C", "D", "E", "F"}));
  EXPECT_EQ(store.totalKiB, 4 * 4096);
  EXPECT_LE(store.totalKiB, kLowMemoryPictureBudgetKiB);
  // The next to go is C, the oldest; the hits on D and E changed nothing.
  load("D");
  load("E");
  load("A");
  EXPECT_EQ(names(), (std::vector<std::string>{"D", "E", "F", "A"}));
  EXPECT_EQ(liveImageCount(canvas.images), 4);
  // A picture larger than the whole budget empties the store and is held alone.
  archive.add("HUGE", 4096, 2048, 0);
  load("HUGE");
  EXPECT_EQ(names(), (std::vector<std::string>{"HUGE"}));
  EXPECT_EQ(liveImageCount(canvas.images), 1);
}

TEST_F(PictureStoreTest, FiftyEntriesAllFindableThenTheOldestGoes) {
  for (int i = 0; i < 52; ++i) archive.add("P" + std::to_string(i), 2, 2, 0);
  for (int i = 0; i < 50; ++i) load("P" + std::to_string(i));
  EXPECT_EQ(store.count, 50);
  for (int i = 0; i < 50; ++i) load("P" + std::to_string(i));
  for (int i = 0; i < 50; ++i) ASSERT_EQ(archive.decodes["P" + std::to_string(i)], 1) << i;
  load("P50");
  load("P51");
  EXPECT_EQ(store.count, 50);
  EXPECT_EQ(liveImageCount(canvas.images), 50);
  load("P2");  // still held
  EXPECT_EQ(archive.decodes["P2"], 1);
  load("P0");  // gone: decoded again, and P3 is now the oldest
  EXPECT_EQ(archive.decodes["P0"], 2);
  EXPECT_EQ(store.entries[0].name, "P3");
  EXPECT_EQ(store.entries[49].name, "P0");
}

TEST_F(PictureStoreTest, MissingBadAndEmptyNames) {
  archive.add("BG01", 2, 2, 0);
  load("BG01");
  EXPECT_EQ(load("NOPE").image, -1);
  EXPECT_EQ(store.count, 1);
  archive.pictures["BAD"] = test::solidImage(2, 2, 0);
  archive.pictures["BAD"].height = 3;  // pixels do not match the size
  EXPECT_EQ(load("BAD").image, -1);
  EXPECT_EQ(store.count, 1);
  // An empty name clears the store and releases its images.
  EXPECT_EQ(load("").image, -1);
  EXPECT_EQ(store.count, 0);
  EXPECT_EQ(store.totalKiB, 0);
  EXPECT_EQ(liveImageCount(canvas.images), 0);
}

struct CacheFixture : StoreFixture {
  BgPartCache bg;
  SpriteBaseCache bases;
  SpritePartCache parts;
  void SetUp() override {
    StoreFixture::SetUp();
    for (int i = 0; i < 20; ++i)
      archive.add("N" + std::to_string(i), 2, 2, makePixel(i, 0, 0, 255));
  }
  std::string n(int i) { return "N" + std::to_string(i); }
};

using SlotCacheTest = CacheFixture;

TEST_F(SlotCacheTest, BgPartsAgeOutAfterTenRequests) {
  const int a = requestBgPart(bg, store, canvas, context, n(0));
  ASSERT_EQ(a, 0);
  const int drawable = bg.slots[0].drawable;
  EXPECT_EQ(bg.slots[0].age, kBgPartAge);
  EXPECT_EQ(requestBgPart(bg, store, canvas, context, n(0)), 0);  // hit, age back to 10
  for (int i = 0; i < 9; ++i) requestBgPart(bg, store, canvas, context, n(1 + i % 4));
  EXPECT_EQ(bg.slots[0].age, 1);
  EXPECT_EQ(bg.slots[0].name, n(0));
  requestBgPart(bg, store, canvas, context, n(1));
  EXPECT_EQ(bg.slots[0].age, 0);
  EXPECT_EQ(bg.slots[0].name, "");
  EXPECT_EQ(findImage(canvas.drawables, drawable), nullptr);
}

TEST_F(SlotCacheTest, FullCachesTakeTheFirstLowestAge) {
  for (int i = 0; i < 5; ++i) ASSERT_EQ(requestBgPart(bg, store, canvas, context, n(i)), i);
  // Ages now 6, 7, 8, 9, 10; the next request ages them to 5 … 9.
  EXPECT_EQ(requestBgPart(bg, store, canvas, context, n(5)), 0);
  EXPECT_EQ(bg.slots[0].name, n(5));
  // A missing picture leaves the chosen slot alone.
  EXPECT_EQ(requestBgPart(bg, store, canvas, context, "NOPE"), -1);
  EXPECT_EQ(bg.slots[1].name, n(1));
  // An empty name empties every slot.
  EXPECT_EQ(requestBgPart(bg, store, canvas, context, ""), 0);
  for (const CacheSlot& slot : bg.slots) EXPECT_EQ(slot.drawable, -1);
  EXPECT_EQ(liveImageCount(canvas.drawables), 0);
}

TEST_F(SlotCacheTest, FiveSpritesAndAFaceShareTheBaseSlots) {
  for (int i = 0; i < 5; ++i) ASSERT_EQ(requestSpriteBase(bases, store, canvas, context, n(i)), i);
  // The frame draws all five sprites, which refreshes their ages.
  for (CacheSlot& slot : bases.slots) slot.age = kSpriteDrawnAge;
  const int face = requestSpriteBase(bases, store, canvas, context, n(9));
  EXPECT_EQ(face, 0);  // the first sprite's slot
  EXPECT_EQ(bases.slots[0].name, n(9));
  EXPECT_EQ(pixelAt(*findImage(canvas.drawables, bases.slots[0].drawable), 0, 0),
            makePixel(9, 0, 0, 255));
  EXPECT_EQ(requestSpriteBase(bases, store, canvas, context, ""), -1);
}

TEST_F(SlotCacheTest, EleventhSpritePartFailsEvenWhenCached) {
  // Ten parts requested and drawn every frame (drawing refreshes their ages).
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(requestSpritePart(parts, store, canvas, context, n(i)), i);
    for (CacheSlot& slot : parts.slots) {
      if (slot.age > 0) slot.age = kSpriteDrawnAge;
    }
  }
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(requestSpritePart(parts, store, canvas, context, n(3)), -1);
  EXPECT_EQ(requestSpritePart(parts, store, canvas, context, n(12)), -1);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0], designFaultMessage());
  EXPECT_EQ(reports[0], "\x83\x47\x83\x93\x83\x57\x83\x93\x82\xcc\x90\xdd\x8c\x76\x83\x7e\x83\x58");
  // Parts are given age 9: with no draws, a part lapses after nine requests.
  releaseSpriteCaches(bases, parts, canvas);
  EXPECT_EQ(liveImageCount(canvas.drawables), 0);
  requestSpritePart(parts, store, canvas, context, n(0));
  for (int i = 0; i < 8; ++i) requestSpritePart(parts, store, canvas, context, n(1));
  EXPECT_EQ(parts.slots[0].name, n(0));
  requestSpritePart(parts, store, canvas, context, n(1));
  EXPECT_EQ(parts.slots[0].name, "");
  EXPECT_EQ(parts.slots[0].source, -1);
}

TEST_F(SlotCacheTest, EmptyingAllCachesReleasesEveryDrawable) {
  requestBgPart(bg, store, canvas, context, n(0));
  requestSpriteBase(bases, store, canvas, context, n(1));
  requestSpritePart(parts, store, canvas, context, n(2));
  EXPECT_EQ(liveImageCount(canvas.drawables), 3);
  emptySlotCaches(bg, bases, parts, canvas);
  EXPECT_EQ(liveImageCount(canvas.drawables), 0);
  EXPECT_EQ(store.count, 3);  // the store keeps its pictures
}

TEST_F(PictureStoreTest, RenderPictureByName) {
  archive.add("BASE", 4, 3, makePixel(100, 100, 100, 255));
  for (const char* part : {"P1", "P2", "P3", "P4", "P5"})
    archive.add(part, 1, 1, makePixel(255, 0, 0, 255));
  RuleLists rules;
  rules.backgrounds = {"#ROOM",   "BASE,2,2", "P1,1,0", "",      "P2,2,1",
                       "P3,-1,2", "P4,3,0",   "P5,3,2", "#OTHER"};
  const int image = renderPictureByName(store, canvas, context, rules, "#room", 5, 3);
  ASSERT_NE(image, -1);
  const Image& out = *findImage(canvas.images, image);
  ASSERT_EQ(out.width, 5);
  // The base at (0, 0) whatever its line says; parts at their places; alpha
  // stays that of the transparent black start.
  EXPECT_EQ(pixelAt(out, 0, 0), makePixel(99, 99, 99, 0));
  EXPECT_EQ(pixelAt(out, 4, 0), 0u);
  // Lines 1 … 5 after the entry: BASE, P1, the empty line, P2, P3.
  EXPECT_EQ(pixelAt(out, 1, 0), makePixel(254, 0, 0, 0));   // P1 over the base
  EXPECT_EQ(pixelAt(out, 2, 1), makePixel(254, 0, 0, 0));   // P2
  EXPECT_EQ(pixelAt(out, 0, 2), makePixel(99, 99, 99, 0));  // P3 lies off the left edge
  EXPECT_EQ(pixelAt(out, 3, 0), makePixel(99, 99, 99, 0));  // P4 and P5 are surplus lines
  EXPECT_EQ(archive.decodes.count("P4"), 0u);
  EXPECT_EQ(archive.decodes.count("P5"), 0u);

  const int plain = renderPictureByName(store, canvas, context, rules, "base", 6, 4);
  ASSERT_NE(plain, -1);
  EXPECT_EQ(pixelAt(*findImage(canvas.images, plain), 3, 2), makePixel(99, 99, 99, 0));
  EXPECT_EQ(pixelAt(*findImage(canvas.images, plain), 5, 3), 0u);

  EXPECT_EQ(renderPictureByName(store, canvas, context, rules, "#nope", 6, 4), -1);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "picture group '#NOPE' not found");
  EXPECT_EQ(renderPictureByName(store, canvas, context, rules, "BASE", 0, 4), -1);
  // An empty name renders nothing and leaves the store alone.
  const int count = store.count;
  EXPECT_NE(renderPictureByName(store, canvas, context, rules, "", 2, 2), -1);
  EXPECT_EQ(store.count, count);
}

TEST(CataloguePictures, DecodedPicturesBecomeImagesWhenWellFormed) {
  Picture picture;
  picture.width = 2;
  picture.height = 1;
  picture.pixels = {1, 2, 3, 4, 5, 6, 7, 8};
  std::optional<Image> image = imageFromPicture(picture);
  ASSERT_TRUE(image);
  EXPECT_EQ(pixelAt(*image, 1, 0), makePixel(7, 6, 5, 8));
  picture.pixels.pop_back();
  EXPECT_FALSE(imageFromPicture(picture));
  picture.pixels.push_back(0);
  picture.width = 0;
  EXPECT_FALSE(imageFromPicture(picture));
}

}  // namespace
}  // namespace velm
