/*
 * Checks the reader and writer of the fixed-size engine configuration record. parseEngineConfig
 * turns bytes into an EngineConfig, and encodeEngineConfig writes one back as kConfigFileSize
 * bytes. loadEngineConfig also fills names, font and data folder from a parsed Registry. Most
 * tests start from a zeroed file, poke raw values at fixed offsets with the fixture helpers,
 * parse, and compare one field; many then encode the result and require the same bytes, so a wrong
 * offset fails in both directions. A layout checker walks visitConfigFields to prove no two fields
 * overlap or leave the file, and a seeded mutation loop checks that damaged or shortened input
 * still parses and re-encodes stably.
 */
#include "config/engine_config.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "config/config_fixtures.h"
#include "platform/registry.h"

namespace velm {
namespace {

using test::putS16;
using test::putText;
using test::putU8;

// A file of kConfigFileSize zero bytes. Encoding a config parsed from empty input gives exactly
// this, so encoded output can be compared against it.
Bytes blankFile() { return Bytes(kConfigFileSize, 0); }

// The size code byte at 520 picks the picture size. Codes 0, 1 and 2 give fixed sizes, and 3 gives
// 1280x720 while ignoring the custom fields. Any code from 4 up (4, 7 and 255 here) takes the
// signed 16-bit custom width and height stored at 512 and 514.
TEST(EngineConfig, PictureSizeBySizeCode) {
  struct Case {
    int code, custom_w, custom_h, want_w, want_h;
  };
  // The custom fields hold 999 for codes 0-2 so that a fixed size read by mistake from the custom
  // fields would show.
  const Case cases[] = {
      {0, 999, 999, 640, 480},     {1, 999, 999, 800, 600}, {2, 999, 999, 1024, 768},
      {3, 100, 200, 1280, 720},    {4, 320, 240, 320, 240}, {7, 1920, 1080, 1920, 1080},
      {255, 1366, 768, 1366, 768},
  };
  for (const Case& c : cases) {
    Bytes f = blankFile();
    putU8(f, 520, c.code);
    // putS16 stores little-endian, low byte first, so 1366 (0x556) lands as 0x56 at 512 and 0x05
    // at 513.
    putS16(f, 512, c.custom_w);
    putS16(f, 514, c.custom_h);
    EngineConfig cfg = parseEngineConfig(f);
    EXPECT_EQ(cfg.screen_width, c.want_w) << "size code " << c.code;
    EXPECT_EQ(cfg.screen_height, c.want_h) << "size code " << c.code;
    // The raw fields stay as stored, so the file can be written back.
    EXPECT_EQ(cfg.custom_width, c.custom_w);
    EXPECT_EQ(cfg.size_code, c.code);
  }
}

// spriteBaseline is the picture height chosen by the size code times the percent byte at 554,
// divided by 100 with truncation. The raw percent is kept as well so the byte can be written back.
TEST(EngineConfig, SpriteBaselineIsPercentOfPictureHeight) {
  struct Case {
    int code, custom_h, percent, want;
  };
  const Case cases[] = {
      {0, 0, 90, 432},                       // 90 % of 480
      {3, 0, 55, 396},                       // 55 % of 720, whatever 514 holds
      {4, 601, 33, 198},                     // 19833 / 100 truncates
      {0, 0, 0, 0},      {0, 0, 255, 1224},  // the byte is not capped at 100
  };
  for (const Case& c : cases) {
    Bytes f = blankFile();
    putU8(f, 520, c.code);
    putS16(f, 514, c.custom_h);
    putU8(f, 554, c.percent);
    EngineConfig cfg = parseEngineConfig(f);
    EXPECT_EQ(cfg.sprite.spriteBaseline, c.want) << c.percent << "% code " << c.code;
    EXPECT_EQ(cfg.sprite.baseline_percent, c.percent);
  }
}

// Text fields have a fixed width. The reader stops at the first zero byte or at the width,
// whichever comes first, and ignores whatever lies after a terminating zero.
TEST(EngineConfig, TextFieldsStopAtZeroOrTheirWidth) {
  Bytes f = blankFile();
  // Default name 0 fills its 16 bytes exactly ("あいうえおかきく"), default
  // name 1 follows at once: name 0 must be taken whole and not run on.
  const std::string sixteen = "\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8\x82\xA9\x82\xAB\x82\xAD";
  ASSERT_EQ(sixteen.size(), 16u);
  // 192 is default name 0; names 1 and 2 follow at 208 and 224, 16 bytes each.
  putText(f, 192, sixteen);
  putText(f, 208, "Bob");
  putText(f, 212, "junk");           // after Bob's zero at 211, inside name 1
  // The 64-byte title at 64 runs straight into the registry key at 128, so nothing terminates it
  // inside its slot.
  const std::string title(64, 'T');  // fills the title, key follows
  putText(f, 64, title);
  putText(f, 128, "KEY");
  putText(f, 0, "Game");

  EngineConfig c = parseEngineConfig(f);
  EXPECT_EQ(c.default_names[0], sixteen);
  EXPECT_EQ(c.default_names[1], "Bob");
  // Name 2 at 224 is left all zero, so it reads as empty.
  EXPECT_EQ(c.default_names[2], "");
  EXPECT_EQ(c.game_title, title);
  EXPECT_EQ(c.registry_key, "KEY");
  EXPECT_EQ(c.game_name, "Game");
  // The default names are the names until the registry says otherwise.
  EXPECT_EQ(c.names, c.default_names);
}

TEST(EngineConfig, ShortFileReadsMissingBytesAsZero) {
  // 529 bytes: size code 1 is inside, charWidth of layout A (528-529) has
  // only its low byte, everything later is missing.
  Bytes f(529, 0xFF);
  // The explicit zero ends the name; without it the name would run on into the 0xFF fill.
  putText(f, 0, std::string("Short\0", 6));
  putU8(f, 520, 1);
  putU8(f, 528, 0x34);
  EngineConfig c = parseEngineConfig(f);
  EXPECT_EQ(c.game_name, "Short");
  EXPECT_EQ(c.screen_width, 800);
  EXPECT_EQ(c.window_a.charWidth, 0x34);  // high byte missing = 0, not 0xFF
  EXPECT_EQ(c.window_a.lineHeight, 0);
  EXPECT_EQ(c.backlog.log_voice_x, 0);
  // Both fields lie far beyond byte 529, so they read as zero rather than 0xFF.
  EXPECT_EQ(c.g67_default, 0);

  // Empty input yields the size-code-0 picture of 640x480 and encodes to the all-zero file, so a
  // missing file and a zeroed file behave the same.
  EngineConfig empty = parseEngineConfig(Bytes{});
  EXPECT_EQ(empty.screen_width, 640);
  EXPECT_EQ(empty.screen_height, 480);
  EXPECT_EQ(empty.game_name, "");
  EXPECT_EQ(encodeEngineConfig(empty), blankFile());

  // Bytes past 2048 are ignored.
  Bytes longer = blankFile();
  // The tail from 2048 to 4096 is filled with 0x55, which must not reach the encoded record.
  longer.resize(4096, 0x55);
  EXPECT_EQ(encodeEngineConfig(parseEngineConfig(longer)), blankFile());
}

// Each case writes raw bytes at the documented offset and reads one field.
TEST(EngineConfig, FieldsAtTheirOffsets) {
  // Each case pairs a writer and a reader lambda so one loop can cover fields of different types
  // and nesting.
  struct Case {
    const char* what;
    std::function<void(Bytes&)> write;
    std::function<int(const EngineConfig&)> read;
    int want;
  };
  // The offsets trace the layout. Buttons start at 624 with 4 bytes each, x then y, so button 16's
  // y is at 624 + 15*4 + 2 = 686. Controls 1-32 are 8-byte rectangles from 760, putting control 32
  // at 760 + 31*8 = 1008. From 1024, controls 33-48 each take a 4-byte character tag followed by
  // their rectangle, 12 bytes per control, so control 48's y2 is at 1024 + 15*12 + 4 + 6 = 1214.
  const std::vector<Case> cases = {
      {"loop start of track 1", [](Bytes& f) { putS16(f, 384, 1234); },
       [](const EngineConfig& c) { return c.music_loop_starts[0]; }, 1234},
      {"loop start of track 32 is unsigned", [](Bytes& f) { putS16(f, 446, 0xFFFF); },
       [](const EngineConfig& c) { return c.music_loop_starts[31]; }, 65535},
      {"custom width is signed", [](Bytes& f) { putS16(f, 512, -2); },
       [](const EngineConfig& c) { return c.custom_width; }, -2},
      {"font kind", [](Bytes& f) { putU8(f, 516, 1); },
       [](const EngineConfig& c) { return c.font_kind; }, 1},
      {"prefer Meiryo", [](Bytes& f) { putU8(f, 517, 9); },
       [](const EngineConfig& c) { return c.prefer_meiryo; }, 9},
      {"font size", [](Bytes& f) { putU8(f, 518, 24); },
       [](const EngineConfig& c) { return c.font_size; }, 24},
      {"window style", [](Bytes& f) { putU8(f, 519, 1); },
       [](const EngineConfig& c) { return c.window_style; }, 1},
      {"no page wait", [](Bytes& f) { putU8(f, 524, 1); },
       [](const EngineConfig& c) { return c.no_page_wait; }, 1},
      {"layout A textY", [](Bytes& f) { putS16(f, 550, -7); },
       [](const EngineConfig& c) { return c.window_a.textY; }, -7},
      {"layout B charWidth", [](Bytes& f) { putS16(f, 560, 26); },
       [](const EngineConfig& c) { return c.window_b.charWidth; }, 26},
      {"layout B windowY", [](Bytes& f) { putS16(f, 574, 460); },
       [](const EngineConfig& c) { return c.window_b.windowY; }, 460},
      {"sprite anchor", [](Bytes& f) { putU8(f, 553, 80); },
       [](const EngineConfig& c) { return c.sprite.spriteAnchorPercent; }, 80},
      {"click-wait cells", [](Bytes& f) { putU8(f, 589, 8); },
       [](const EngineConfig& c) { return c.click_wait.clickWaitCells; }, 8},
      {"click-wait y", [](Bytes& f) { putS16(f, 618, 130); },
       [](const EngineConfig& c) { return c.click_wait.clickWaitY; }, 130},
      {"name text y", [](Bytes& f) { putS16(f, 606, 5); },
       [](const EngineConfig& c) { return c.name_plate.nameTextY; }, 5},
      {"debug area width at an odd offset", [](Bytes& f) { putS16(f, 609, 300); },
       [](const EngineConfig& c) { return c.debug_area_width; }, 300},
      {"button origin", [](Bytes& f) { putU8(f, 623, 1); },
       [](const EngineConfig& c) { return c.buttons.button_origin; }, 1},
      {"button 1 x", [](Bytes& f) { putS16(f, 624, 11); },
       [](const EngineConfig& c) { return c.buttons.buttonX[1]; }, 11},
      {"button 1 y", [](Bytes& f) { putS16(f, 626, 12); },
       [](const EngineConfig& c) { return c.buttons.buttonY[1]; }, 12},
      {"button 16 y", [](Bytes& f) { putS16(f, 686, 99); },
       [](const EngineConfig& c) { return c.buttons.buttonY[16]; }, 99},
      {"control 73 x1", [](Bytes& f) { putS16(f, 736, 73); },
       [](const EngineConfig& c) { return c.controls.rect[73].x1; }, 73},
      {"control 1 y2", [](Bytes& f) { putS16(f, 766, 40); },
       [](const EngineConfig& c) { return c.controls.rect[1].y2; }, 40},
      {"control 32 x1", [](Bytes& f) { putS16(f, 1008, 32); },
       [](const EngineConfig& c) { return c.controls.rect[32].x1; }, 32},
      {"control 72 y1", [](Bytes& f) { putS16(f, 1018, 72); },
       [](const EngineConfig& c) { return c.controls.rect[72].y1; }, 72},
      {"control 33 x1 after its tag", [](Bytes& f) { putS16(f, 1028, 330); },
       [](const EngineConfig& c) { return c.controls.rect[33].x1; }, 330},
      {"control 48 y2", [](Bytes& f) { putS16(f, 1214, 480); },
       [](const EngineConfig& c) { return c.controls.rect[48].y2; }, 480},
      {"group 1 variable", [](Bytes& f) { putS16(f, 1250, 0x1234); },
       [](const EngineConfig& c) { return c.controls.group_variable[1]; }, 0x1234},
      {"control 53 x1", [](Bytes& f) { putS16(f, 1252, 53); },
       [](const EngineConfig& c) { return c.controls.rect[53].x1; }, 53},
      {"control 64 y2", [](Bytes& f) { putS16(f, 1350, 64); },
       [](const EngineConfig& c) { return c.controls.rect[64].y2; }, 64},
      {"control 65 x1", [](Bytes& f) { putS16(f, 1408, 65); },
       [](const EngineConfig& c) { return c.controls.rect[65].x1; }, 65},
      {"control 71 y2", [](Bytes& f) { putS16(f, 1462, 71); },
       [](const EngineConfig& c) { return c.controls.rect[71].y2; }, 71},
      {"control 74 x1", [](Bytes& f) { putS16(f, 1600, 74); },
       [](const EngineConfig& c) { return c.controls.rect[74].x1; }, 74},
      {"control 82 y2", [](Bytes& f) { putS16(f, 1670, 82); },
       [](const EngineConfig& c) { return c.controls.rect[82].y2; }, 82},
      {"save slot w", [](Bytes& f) { putS16(f, 1472, 200); },
       [](const EngineConfig& c) { return c.save_screen.save_slot_w; }, 200},
      {"save page dy", [](Bytes& f) { putS16(f, 1498, 3); },
       [](const EngineConfig& c) { return c.save_screen.save_page_dy; }, 3},
      {"thumbnail in slot", [](Bytes& f) { putU8(f, 1500, 1); },
       [](const EngineConfig& c) { return c.save_screen.save_thumb_in_slot; }, 1},
      {"thumbnail y", [](Bytes& f) { putS16(f, 1510, 17); },
       [](const EngineConfig& c) { return c.save_screen.save_thumb_y; }, 17},
      {"delete button y2", [](Bytes& f) { putS16(f, 1526, 44); },
       [](const EngineConfig& c) { return c.save_screen.save_delete_rect.y2; }, 44},
      {"G67 default", [](Bytes& f) { putU8(f, 1544, 200); },
       [](const EngineConfig& c) { return c.g67_default; }, 200},
      {"ambient loop volume", [](Bytes& f) { putU8(f, 1549, 77); },
       [](const EngineConfig& c) { return c.default_volumes[4]; }, 77},
      {"panel no dy", [](Bytes& f) { putS16(f, 1558, -3); },
       [](const EngineConfig& c) { return c.panel.panel_no_dy; }, -3},
      {"choice text offset", [](Bytes& f) { putS16(f, 1560, 6); },
       [](const EngineConfig& c) { return c.choice_text_offset; }, 6},
      {"slider arrow height", [](Bytes& f) { putS16(f, 1682, 14); },
       [](const EngineConfig& c) { return c.slider_arrows.height; }, 14},
      {"copy button x1", [](Bytes& f) { putS16(f, 1696, 5); },
       [](const EngineConfig& c) { return c.save_screen.save_copy_rect.x1; }, 5},
      {"next button y2", [](Bytes& f) { putS16(f, 1726, 9); },
       [](const EngineConfig& c) { return c.save_screen.save_next_rect.y2; }, 9},
      {"backlog bar x", [](Bytes& f) { putS16(f, 1792, 600); },
       [](const EngineConfig& c) { return c.backlog.log_bar_x; }, 600},
      {"backlog voice x", [](Bytes& f) { putS16(f, 1818, 20); },
       [](const EngineConfig& c) { return c.backlog.log_voice_x; }, 20},
  };
  // Only the bytes a case writes are nonzero, so the read checks both offset and signedness. Track
  // 32's loop start at 384 + 31*2 = 446 comes back as 65535, while the custom width comes back as
  // -2. Re-encoding must then reproduce the file byte for byte, which also proves nothing else was
  // picked up.
  for (const Case& c : cases) {
    Bytes f = blankFile();
    c.write(f);
    EngineConfig cfg = parseEngineConfig(f);
    EXPECT_EQ(c.read(cfg), c.want) << c.what;
    // Writing the record back gives the same bytes.
    EXPECT_EQ(encodeEngineConfig(cfg), f) << c.what;
  }
  // character_tag[i] belongs to control 33 + i, so index 15 at 1024 + 12*15 is control 48's. A tag
  // filling all 4 bytes has no terminating zero and must not bleed into the rectangle that
  // follows.
  Bytes f = blankFile();
  putText(f, 1024 + 12 * 15, "ABCD");  // tag of control 48 fills its 4 bytes
  putText(f, 1024, "ko");
  EngineConfig cfg = parseEngineConfig(f);
  EXPECT_EQ(cfg.controls.character_tag[15], "ABCD");
  EXPECT_EQ(cfg.controls.character_tag[0], "ko");
  EXPECT_EQ(cfg.controls.rect[48].x1, 0);  // the rectangle after the tag is its own
}

// No two fields share a byte and every field lies inside the file.
struct LayoutChecker {
  // One entry per file byte, holding the group.key name of the field that claimed it; an empty
  // string means the byte is unclaimed.
  std::vector<std::string> owner = std::vector<std::string>(kConfigFileSize);
  // Human-readable reports; the test only requires this to stay empty.
  std::vector<std::string> problems;

  // Claims size bytes starting at off. A byte claimed again by the same name is not counted as an
  // overlap. A field running past kConfigFileSize is reported once, and its remaining bytes are
  // skipped.
  void mark(const char* group, const char* key, std::size_t off, std::size_t size) {
    std::string name = std::string(group) + "." + key;
    for (std::size_t i = off; i < off + size; ++i) {
      if (i >= kConfigFileSize) {
        problems.push_back(name + " runs past the end");
        return;
      }
      if (!owner[i].empty() && owner[i] != name) {
        problems.push_back(name + " overlaps " + owner[i] + " at " + std::to_string(i));
      }
      owner[i] = name;
    }
  }
  // w is the whole text slot, so every byte the reader may look at is claimed.
  void text(const char* g, const char* k, std::size_t off, std::size_t w, const std::string&) {
    mark(g, k, off, w);
  }
  template <class T>
  void number(const char* g, const char* k, std::size_t off, const T&) {
    mark(g, k, off, sizeof(T));
  }
  template <class S>
  void numbers(const char* g, const char* k, std::size_t off, std::size_t stride, S vs) {
    for (std::size_t i = 0; i < vs.size(); ++i) {
      mark(g, k, off + stride * i, sizeof(typename S::value_type));
    }
  }
  // A ControlRect is four 16-bit values, 8 bytes.
  void rect(const char* g, const char* k, std::size_t off, const ControlRect&) {
    mark(g, k, off, 8);
  }
};

// The checker only looks at offsets and sizes, so a default config is enough for the overlap part.
TEST(EngineConfig, LayoutHasNoOverlapsAndRoundTrips) {
  const EngineConfig c{};
  LayoutChecker check;
  visitConfigFields(c, check);
  EXPECT_TRUE(check.problems.empty()) << check.problems.front();

  // Every field different: parse(encode(c)) gives c back, field by field.
  EngineConfig full = test::everyFieldSet();
  Bytes bytes = encodeEngineConfig(full);
  ASSERT_EQ(bytes.size(), kConfigFileSize);
  EngineConfig back = parseEngineConfig(bytes);
  // Re-encoding the parsed record must give identical bytes; the comparisons after it spot-check
  // texts, tags, the last control and whole arrays directly.
  EXPECT_EQ(encodeEngineConfig(back), bytes);
  EXPECT_EQ(back.default_names, full.default_names);
  EXPECT_EQ(back.controls.character_tag, full.controls.character_tag);
  EXPECT_EQ(back.controls.rect[82].y2, full.controls.rect[82].y2);
  EXPECT_EQ(back.backlog.log_voice_x, full.backlog.log_voice_x);
  EXPECT_EQ(back.music_loop_starts, full.music_loop_starts);
}

TEST(EngineConfig, WriterCutsLongTextsAtWholeCharacters) {
  EngineConfig c;
  // "a" then eight "あ": 17 bytes for a 16-byte field. The last "あ" does not
  // fit whole and must not be split.
  std::string name = "a";
  for (int i = 0; i < 8; ++i) name += "\x82\xA0";
  c.default_names[0] = name;
  c.controls.character_tag[0] = "TOOLONG";
  // An embedded zero ends the text for the writer too, so the bytes after it are not written.
  c.default_names[1] = std::string("ab\0cd", 5);
  Bytes f = encodeEngineConfig(c);
  EngineConfig back = parseEngineConfig(f);
  // 15 bytes survive, "a" plus seven whole two-byte characters, and byte 207 (192 + 15) is left
  // zero.
  EXPECT_EQ(back.default_names[0], name.substr(0, 15));
  EXPECT_EQ(f[207], 0);
  // A tag fills its whole 4 bytes with no terminator, so the first 4 bytes of the text are kept.
  EXPECT_EQ(back.controls.character_tag[0], "TOOL");
  EXPECT_EQ(back.default_names[1], "ab");
  EXPECT_EQ(f[211], 0);  // nothing after the embedded zero
}

// Only controls 1-82 can be enabled. An x1 of 0 or a y1 of -1 disables a control. Controls 33-48
// also need a non-empty character tag, so 33 with a rectangle and 35 with a tag both stay off.
// Controls 72 and 73 come out enabled even with an all-zero rectangle, and 82 is the last valid
// number.
TEST(EngineConfig, ControlEnableRules) {
  ConfigControls ct;
  ct.rect[1] = {10, 10, 20, 20};
  ct.rect[2] = {0, 10, 20, 20};
  ct.rect[3] = {10, -1, 20, 20};
  ct.rect[33] = {10, 10, 20, 20};
  ct.rect[34] = {10, 10, 20, 20};
  ct.character_tag[1] = "ko";  // control 34
  ct.character_tag[2] = "ha";  // control 35, no rectangle
  ct.rect[82] = {1, 1, 1, 1};
  struct Case {
    int n;
    bool want;
  };
  const Case cases[] = {{1, true},   {2, false},  {3, false}, {33, false}, {34, true},
                        {35, false}, {72, true},  {73, true}, {82, true},  {81, false},
                        {0, false},  {83, false}, {-1, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(configControlEnabled(ct, c.n), c.want) << "control " << c.n;
  }
  // rectContains includes the left edge x1 = 10 but not x2 = 20, and y = 9, above y1, is outside.
  EXPECT_TRUE(rectContains(ct.rect[1], 10, 19));
  EXPECT_FALSE(rectContains(ct.rect[1], 20, 15));
  EXPECT_FALSE(rectContains(ct.rect[1], 15, 9));
}

// --- Reading the configuration with the registry --------------------------

Bytes gameFile(const std::string& key, const std::string& section) {
  // A plausible game record: game name at 0, title at 64, registry key at 128, section at 160, the
  // four default names at 192 to 240, the font size byte at 518 and the G67 default byte at 1544.
  Bytes f = blankFile();
  putText(f, 0, "MyGame");
  putText(f, 64, "\x83\x51\x81\x5B\x83\x80");  // "ゲーム"
  putText(f, 128, key);
  putText(f, 160, section);
  putText(f, 192, "Taro");
  putText(f, 208, "Jiro");
  putText(f, 224, "Hana");
  putText(f, 240, "Yuki");
  putU8(f, 518, 22);
  putU8(f, 1544, 180);
  return f;
}

// When the file's key or section is empty, the registry path falls back to Software\<game
// name>\<title>, each part on its own. The [Software\Key\] section is never chosen, because an
// empty section means the title, not an empty name.
TEST(EngineConfigLoad, RegistryPlaceFallsBackToGameNameAndTitle) {
  const std::string ini =
      "[Software\\MyGame\\ゲーム]\nNAME0 = from name+title\n"
      "[Software\\MyGame\\Sect]\nNAME0 = from name+Sect\n"
      "[Software\\Key\\ゲーム]\nNAME0 = from Key+title\n"
      "[Software\\Key\\Sect]\nNAME0 = from Key+Sect\n"
      "[Software\\Key\\]\nNAME0 = from an empty section\n";
  const Registry reg = parseRegistry(ini);
  ASSERT_TRUE(reg.warnings.empty());
  struct Case {
    const char* key;
    const char* section;
    const char* want;
  };
  const Case cases[] = {{"", "", "from name+title"},
                        {"", "Sect", "from name+Sect"},
                        {"Key", "", "from Key+title"},
                        {"Key", "Sect", "from Key+Sect"}};
  for (const Case& c : cases) {
    EngineConfig cfg;
    EngineConfigLoad load = loadEngineConfig(gameFile(c.key, c.section), reg, cfg);
    EXPECT_EQ(cfg.names[0], c.want) << "key '" << c.key << "' section '" << c.section << "'";
    // Each NAME0 found differs from the file's "Taro", so the load reports one change.
    EXPECT_EQ(load.names_changed, 1);
    // The file's own fields are kept as stored.
    EXPECT_EQ(cfg.registry_section, c.section);
  }
}

// A registry NAMEn value for n 0-3, in any case, replaces default name n after conversion from
// UTF-8 to code page 932. names_changed becomes 1 only if some name ends up different from its
// default, and an empty value counts as a change. NAME4 lies outside the four names and is
// ignored. A value with no code page 932 form keeps the default.
TEST(EngineConfigLoad, NamesChangedOnlyWhenARegistryNameDiffers) {
  struct Case {
    const char* values;
    std::array<const char*, 4> want;
    int changed;
  };
  const Case cases[] = {
      {"", {"Taro", "Jiro", "Hana", "Yuki"}, 0},
      {"NAME2 = Hana\n", {"Taro", "Jiro", "Hana", "Yuki"}, 0},  // equal to the default
      {"NAME2 = Hanako\n", {"Taro", "Jiro", "Hanako", "Yuki"}, 1},
      {"name3 = 雪\n", {"Taro", "Jiro", "Hana", "\x90\xE1"}, 1},  // UTF-8 in, CP932 out
      {"NAME1 =\n", {"Taro", "", "Hana", "Yuki"}, 1},             // present but empty
      {"NAME4 = x\nNAME0 = Taro\n", {"Taro", "Jiro", "Hana", "Yuki"}, 0},
      {"NAME0 = 😀\n", {"Taro", "Jiro", "Hana", "Yuki"}, 0},  // no CP932 form: default
  };
  for (const Case& c : cases) {
    Registry reg = parseRegistry(std::string("[Software\\MyGame\\ゲーム]\n") + c.values);
    EngineConfig cfg;
    EngineConfigLoad load = loadEngineConfig(gameFile("", ""), reg, cfg);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(cfg.names[i], c.want[i]) << c.values;
    EXPECT_EQ(load.names_changed, c.changed) << c.values;
    // Loading changes only names; default_names keep the file's values.
    EXPECT_EQ(cfg.default_names[2], "Hana");
  }
}

// FONT and CDDir come from the game's section and become font_name, converted to code page 932,
// and alt_data_dir. The load result reports the file's font size and G67 bytes, plus the key and
// section actually used after fallback. gameSetDirectory reads the engine's own section instead.
TEST(EngineConfigLoad, FontDataDirectoryAndFirstRunSettings) {
  Registry reg = parseRegistry(
      "[Software\\MyGame\\ゲーム]\nFONT = メイリオ\nCDDir = /media/cd\n"
      "[Software\\Sorvane\\VELM]\nGAME_SET_DIR = /games/my game\n");
  EngineConfig cfg;
  EngineConfigLoad load = loadEngineConfig(gameFile("", ""), reg, cfg);
  EXPECT_EQ(cfg.font_name, "\x83\x81\x83\x43\x83\x8A\x83\x49");  // メイリオ
  EXPECT_EQ(cfg.alt_data_dir, "/media/cd");
  EXPECT_EQ(load.font_size, 22);
  EXPECT_EQ(load.setting_g67, 180);
  EXPECT_EQ(load.setting_g69, 127);
  EXPECT_EQ(load.setting_g58, 100);
  EXPECT_EQ(load.registry_key, "MyGame");
  EXPECT_EQ(load.registry_section, "\x83\x51\x81\x5B\x83\x80");
  EXPECT_EQ(gameSetDirectory(reg), "/games/my game");

  // With an empty registry both strings stay empty.
  EngineConfig none;
  loadEngineConfig(gameFile("", ""), Registry{}, none);
  EXPECT_EQ(none.font_name, "");
  EXPECT_EQ(none.alt_data_dir, "");
}

// Damaged or truncated files never crash the reader, and whatever it reads
// writes back to a file that reads the same.
TEST(EngineConfigFuzz, MutatedFilesReadAndWriteConsistently) {
  // The seed record has distinct values in all fields, so mutations land on meaningful data.
  const Bytes seed = encodeEngineConfig(test::everyFieldSet());
  const Registry reg = parseRegistry("[Software\\x\\y]\nNAME0 = a\n");
  // A fixed seed makes any failing round repeatable.
  std::mt19937 rng(12345);
  for (int round = 0; round < 1500; ++round) {
    Bytes f = seed;
    // Each round makes 1-16 random byte overwrites. Every third round also cuts or extends the
    // file to 0..kConfigFileSize+63 bytes.
    int edits = 1 + static_cast<int>(rng() % 16);
    for (int e = 0; e < edits; ++e) f[rng() % f.size()] = static_cast<std::uint8_t>(rng());
    if (round % 3 == 0) f.resize(rng() % (kConfigFileSize + 64));
    EngineConfig c;
    loadEngineConfig(f, reg, c);
    Bytes once = encodeEngineConfig(parseEngineConfig(f));
    ASSERT_EQ(once.size(), kConfigFileSize);
    // The first encode may normalise the record, for example by cutting text at a zero or dropping
    // bytes past the file size. Stability is therefore required only from the second pass on.
    ASSERT_EQ(encodeEngineConfig(parseEngineConfig(once)), once) << "round " << round;
    // Size codes 4 and up take the custom width as is; lower codes use a fixed size at least 640
    // wide.
    if (c.size_code >= 4) {
      ASSERT_EQ(c.screen_width, c.custom_width);
    } else {
      ASSERT_GE(c.screen_width, 640);
    }
  }
}

}  // namespace
}  // namespace velm
