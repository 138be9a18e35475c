/*
 * Checks how picture names are classified and read: which names count as empty, composite, colour
 * or plain for each use, how a colour name becomes a pixel, how a colour overlay blends over a
 * picture, and how a composite entry's lines are read from a list. The composite cases run on one
 * shared list whose '#' lines bound each entry.
 */
#include "graphics/picture_names.h"

#include <gtest/gtest.h>

#include "graphics/canvas.h"
#include "graphics/image.h"
#include "test_images.h"

namespace velm {
namespace {

TEST(PictureNames, KindsByUse) {
  struct Case {
    const char* name;
    PictureUse use;
    PictureNameKind kind;
  };
  // A name classes as a colour only for some uses: "SF80" is a colour as a background but plain as
  // an overlay or a sprite, and a lower-case 's' makes it plain.
  const Case cases[] = {
      {"", PictureUse::kBackground, PictureNameKind::kEmpty},
      {"#ROOM", PictureUse::kBackground, PictureNameKind::kComposite},
      {"#HERO", PictureUse::kSprite, PictureNameKind::kComposite},
      {"SF80", PictureUse::kBackground, PictureNameKind::kColour},
      {"SKY1", PictureUse::kBackground, PictureNameKind::kColour},  // always a colour
      {"SKY12", PictureUse::kBackground, PictureNameKind::kPlain},
      {"sF80", PictureUse::kBackground, PictureNameKind::kPlain},
      {"S0008", PictureUse::kOverlay, PictureNameKind::kColour},
      {"SF80", PictureUse::kOverlay, PictureNameKind::kPlain},
      {"SF80", PictureUse::kSprite, PictureNameKind::kPlain},
      {"BG01", PictureUse::kBackground, PictureNameKind::kPlain},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pictureNameKind(c.name, c.use), c.kind) << c.name;
  }
}

TEST(PictureNames, ColourChannels) {
  struct Case {
    const char* name;
    std::optional<std::uint32_t> pixel;
  };
  // Each character after 'S' gives one channel as its hexadecimal digit times 16, so "SF80" gives
  // 240, 128, 0. A fourth character gives the alpha, else 255. Any non-hexadecimal byte gives 255,
  // and other lengths or first letters give no pixel.
  const Case cases[] = {
      {"SF80", makePixel(240, 128, 0, 255)},
      {"S0008", makePixel(0, 0, 0, 128)},
      {"SKY1", makePixel(255, 255, 16, 255)},  // non-hexadecimal letters give 255
      {"Sf80", makePixel(255, 128, 0, 255)},   // lower case is not hexadecimal here
      {"S\x82\xa0"
       "0",
       makePixel(255, 255, 0, 255)},
      {"S12", std::nullopt},
      {"S12345", std::nullopt},
      {"X123", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(colourFromName(c.name), c.pixel) << c.name;
}

TEST(PictureNames, OverlayColourWithAlphaOverAPicture) {
  // "S0008": black at alpha 128 drawn with its transparency over white.
  Canvas canvas;
  Image colour = test::solidImage(2, 2, *colourFromName("S0008"));
  const int overlay = makeDrawable(canvas, addImage(canvas.images, colour));
  Image screen = test::solidImage(2, 2, makePixel(255, 255, 255, 255));
  drawImage(canvas, viewOf(screen), 0, 0, overlay, true);
  // The black overlay adds nothing, so only white weighted by 255 − 128 = 127 remains.
  EXPECT_EQ(pixelAt(screen, 1, 1), makePixel(127, 127, 127, 255));  // div255(255 × 127)
}

TEST(Composites, LinesOfAnEntry) {
  const std::vector<std::string> list = {
      "#ROOM ",  // blanks left by a cut-off comment
      "ROOM_BASE",
      "PART_A, 10, 20",
      " ",  // an empty line
      "PART_B ,-5,$10",
      "PART_C",
      "PART_D,1,2",
      "PART_E,3,4",  // a fifth part: beyond a background's lines
      "#HERO",
      "HERO_BODY,-20",
      "#LAST",
  };
  // A background entry stops after its line limit even though PART_E still belongs to #ROOM. The
  // blank line counts towards that limit.
  auto room = findComposite(list, "#ROOM", kBackgroundCompositeLines);
  ASSERT_TRUE(room);
  ASSERT_EQ(room->size(), 5u);
  EXPECT_EQ((*room)[0].name, "ROOM_BASE");
  EXPECT_EQ((*room)[1].name, "PART_A");
  EXPECT_EQ((*room)[1].x, 10);
  EXPECT_EQ((*room)[1].y, 20);
  EXPECT_EQ((*room)[2].name, "");  // kept, so callers can count it
  EXPECT_EQ((*room)[3].name, "PART_B");
  EXPECT_EQ((*room)[3].x, -5);
  // "$10" is read as hexadecimal, giving 16.
  EXPECT_EQ((*room)[3].y, 16);
  EXPECT_EQ((*room)[4].name, "PART_C");
  EXPECT_EQ((*room)[4].x, 0);

  // The sprite limit is wider than #ROOM's seven lines, so the entry ends at the next '#' line.
  auto wide = findComposite(list, "#ROOM", kSpriteCompositeLines);
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->size(), 7u);  // stops before the next entry anyway
  EXPECT_EQ(wide->back().name, "PART_E");

  auto hero = findComposite(list, "#HERO", kSpriteCompositeLines);
  ASSERT_TRUE(hero);
  ASSERT_EQ(hero->size(), 1u);
  EXPECT_EQ((*hero)[0].x, -20);  // the vertical offset of a sprite's first line

  auto last = findComposite(list, "#LAST", kSpriteCompositeLines);
  ASSERT_TRUE(last);
  // An entry with no lines after it is still found, as an empty list rather than no result.
  EXPECT_TRUE(last->empty());
  EXPECT_FALSE(findComposite(list, "#NOPE", 5));
  EXPECT_FALSE(findComposite(list, "ROOM_BASE", 5));  // only '#' lines are entries
}

TEST(Composites, MissingMessage) {
  EXPECT_EQ(missingCompositeMessage("#NOPE"), "picture group '#NOPE' not found");
}

}  // namespace
}  // namespace velm
