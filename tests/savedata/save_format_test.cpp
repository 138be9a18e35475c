// The persistent data file and the slot file: checksum, byte layout, round
// trips, the header block's cut rules, damaged input, label and preview.
#include "savedata/save_format.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace velm {
namespace {

// Builds a 32-bit value from four bytes, lowest byte first. The top byte is widened to 32 bits
// before the 24-bit shift because the byte would otherwise be promoted to int, and shifting 0x80
// or more that far overflows it. For example, bytes FE FF FF FF give 0xFFFFFFFE, which is how g[0]
// = -2 is checked later.
std::uint32_t le32(const SaveBytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

// Pins the checksum to fixed outputs, so any change to its algorithm or byte handling fails here.
// An empty span and a single zero byte must both give zero.
TEST(SaveChecksum, KnownValues) {
  const std::uint8_t abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(saveChecksum(abc), 0xCA6598D0u);
  EXPECT_EQ(saveChecksum({}), 0u);
  const std::uint8_t zero[] = {0};
  EXPECT_EQ(saveChecksum(zero), 0u);  // no initial or final inversion
}

TEST(SaveLayout, OffsetsOfEveryRegion) {
  struct Row {
    const char* name;
    std::size_t offset, size;
  };
  // Each offset is the previous offset plus its size, so the regions are contiguous: 0+4=4,
  // 4+65536=65540, +2048=67588, +512=68100, +125=68225, +400=68625, and the checksum's 4 bytes end
  // at 68629.
  const Row persistent[] = {{"reserved", 0, 4},
                            {"read_text_bits", 4, 65536},
                            {"seen_picture_bits", 65540, 2048},
                            {"reserved_bits", 67588, 512},
                            {"e_bits", 68100, 125},
                            {"g", 68225, 400},
                            {"checksum", 68625, 4}};
  const auto p = persistentLayout();
  // Checked first so the loop below cannot index past the expected table.
  ASSERT_EQ(p.size(), std::size(persistent));
  for (std::size_t i = 0; i < p.size(); ++i) {
    EXPECT_EQ(p[i].name, persistent[i].name);
    EXPECT_EQ(p[i].offset, persistent[i].offset) << p[i].name;
    EXPECT_EQ(p[i].size, persistent[i].size) << p[i].name;
  }
  // The final region ending exactly at kPersistentFileSize means the file has no trailing padding.
  EXPECT_EQ(p.back().offset + p.back().size, kPersistentFileSize);

  // A 160 x 120 preview: the banks start at 32768 + 76800.
  const std::size_t base = 32768 + 4 * 160 * 120;
  // The header block has a fixed 32768 bytes whatever the preview size, and the banks follow one
  // another with no gaps. Their sizes add up to 20000+30000+1250+4000+4000+2000+2000+4000 = 67250.
  const Row slot[] = {
      {"header", 0, 32768},       {"preview", 32768, 76800}, {"v", base, 20000},
      {"b", base + 20000, 30000}, {"f", base + 50000, 1250}, {"d", base + 51250, 4000},
      {"r", base + 55250, 4000},  {"l", base + 59250, 2000}, {"l_region_s", base + 61250, 2000},
      {"s", base + 63250, 4000}};
  // Only the preview's size depends on the width and height passed in. Every other region keeps
  // its size.
  const auto s = slotLayout(160, 120);
  ASSERT_EQ(s.size(), std::size(slot));
  for (std::size_t i = 0; i < s.size(); ++i) {
    EXPECT_EQ(s[i].name, slot[i].name);
    EXPECT_EQ(s[i].offset, slot[i].offset) << s[i].name;
    EXPECT_EQ(s[i].size, slot[i].size) << s[i].name;
  }
  EXPECT_EQ(s.back().offset + s.back().size, slotFileSize(160, 120));
  // For a 160 x 120 preview this is 32768 + 76800 + 67250 = 176818 bytes.
  EXPECT_EQ(slotFileSize(160, 120), 32768u + 76800u + 67250u);
}

// Sets the first and last byte of each bit table so an offset that is off by one shows up. The G
// values include a negative number, to exercise two's-complement storage, and 0x12345678, whose
// four distinct bytes expose a swapped byte order.
PersistentData samplePersistent() {
  PersistentData d;
  d.reserved = {1, 2, 3, 4};
  d.read_text_bits[0] = 0x81;
  d.read_text_bits[65535] = 0x40;
  d.seen_picture_bits[2047] = 0x02;
  d.reserved_bits[511] = 0x10;
  d.e_bits[124] = 0x80;  // E999
  d.g[0] = -2;
  d.g[58] = 100;
  d.g[99] = 0x12345678;
  return d;
}

TEST(PersistentData, WritesEveryRegionAtItsOffsetAndReadsBack) {
  const SaveBytes file = writePersistentData(samplePersistent());
  ASSERT_EQ(file.size(), kPersistentFileSize);
  EXPECT_EQ(file[0], 1);
  EXPECT_EQ(file[3], 4);
  EXPECT_EQ(file[4], 0x81);
  EXPECT_EQ(file[4 + 65535], 0x40);
  EXPECT_EQ(file[65540 + 2047], 0x02);
  EXPECT_EQ(file[67588 + 511], 0x10);
  EXPECT_EQ(file[68100 + 124], 0x80);
  // G starts at 68225 and each G value takes four bytes, so G58 is at 68225 + 232 and G99 at 68225
  // + 396.
  EXPECT_EQ(le32(file, 68225), 0xFFFFFFFEu);
  EXPECT_EQ(le32(file, 68225 + 58 * 4), 100u);
  EXPECT_EQ(le32(file, 68225 + 99 * 4), 0x12345678u);
  // The stored checksum covers every byte before it, bytes 0 to 68624.
  EXPECT_EQ(le32(file, 68625), saveChecksum(std::span(file).first(68625)));

  PersistentData back;
  const PersistentRead r = readPersistentData(file, back);
  EXPECT_TRUE(r.complete);
  EXPECT_TRUE(r.checksum_ok);
  EXPECT_EQ(back.read_text_bits, samplePersistent().read_text_bits);
  EXPECT_EQ(back.e_bits, samplePersistent().e_bits);
  EXPECT_EQ(back.g, samplePersistent().g);
  EXPECT_EQ(back.reserved, samplePersistent().reserved);
}

// Each case must fail the checksum. Only files of the full size count as complete, even when a
// byte inside them has changed.
TEST(PersistentData, DamagedOrShortFilesFailTheChecksumAndReadAsFarAsTheyGo) {
  const SaveBytes good = writePersistentData(samplePersistent());
  struct Case {
    const char* what;
    std::size_t size;
    std::size_t flip;  // byte to change, or npos
  };
  // 68627 lies inside the stored checksum (68625 to 68628). The cut at 68625 keeps all the data
  // but no checksum.
  const Case cases[] = {{"a bit table byte changed", good.size(), 10},
                        {"a G byte changed", good.size(), 68225 + 4},
                        {"the checksum changed", good.size(), 68627},
                        {"cut inside G", 68300, std::string::npos},
                        {"cut before the checksum", 68625, std::string::npos},
                        {"empty", 0, std::string::npos}};
  for (const Case& c : cases) {
    SaveBytes file(good.begin(), good.begin() + std::ptrdiff_t(c.size));
    // XOR with 0x20 changes exactly one bit of the chosen byte.
    if (c.flip != std::string::npos) file[c.flip] ^= 0x20;
    PersistentData back;
    // The value 7 marks G entries that the reader did not overwrite.
    back.g.fill(7);
    const PersistentRead r = readPersistentData(file, back);
    EXPECT_FALSE(r.checksum_ok) << c.what;
    EXPECT_EQ(r.complete, c.size == good.size()) << c.what;
    // 68300 - 68225 = 75 bytes of G, which is 18 whole four-byte values (G0 to G17) plus 3 bytes
    // of G18. Only the whole values are taken.
    if (c.size == 68300) {  // G0..G17 are there, G18 (half there) on keep their values
      EXPECT_EQ(back.g[17], 0);
      EXPECT_EQ(back.g[18], 7);
      EXPECT_EQ(back.read_text_bits[0], 0x81);
    }
  }
  // A longer file is read in its first 68629 bytes.
  SaveBytes longer = good;
  // One extra byte after the checksum must be ignored, so the checksum still matches.
  longer.push_back(9);
  PersistentData back;
  EXPECT_TRUE(readPersistentData(longer, back).checksum_ok);
}

// Bit tables are ORed, disk then memory. For example, e_bits[3] gives 0x0F | 0xF0 = 0xFF, and
// read_text_bits[100] gives 0x01 | 0x80 = 0x81. G comes wholly from memory, so the disk's g[0] =
// -2 becomes 0. The four reserved bytes come from the disk.
TEST(PersistentData, MergeOrsBitsReplacesGAndKeepsReserved) {
  PersistentData disk = samplePersistent();
  disk.read_text_bits[100] = 0x01;
  disk.e_bits[3] = 0x0F;
  SaveBytes file = writePersistentData(disk);
  file[68627] ^= 0xFF;  // a damaged checksum is not tested when merging

  PersistentData memory;
  memory.read_text_bits[100] = 0x80;
  memory.seen_picture_bits[5] = 0x04;
  memory.reserved_bits[0] = 0x01;
  memory.e_bits[3] = 0xF0;
  memory.g[58] = 55;  // all other G zero: replaced whole, not merged

  const SaveBytes merged = mergePersistentData(file, memory);
  PersistentData back;
  // The merged output carries a freshly computed checksum, even though the input's checksum was
  // damaged.
  ASSERT_TRUE(readPersistentData(merged, back).checksum_ok);
  EXPECT_EQ(back.read_text_bits[100], 0x81);
  EXPECT_EQ(back.read_text_bits[0], 0x81);
  EXPECT_EQ(back.seen_picture_bits[5], 0x04);
  EXPECT_EQ(back.seen_picture_bits[2047], 0x02);
  EXPECT_EQ(back.reserved_bits[0], 0x01);
  EXPECT_EQ(back.e_bits[3], 0xFF);
  EXPECT_EQ(back.g[58], 55);
  EXPECT_EQ(back.g[0], 0);
  EXPECT_EQ(back.reserved, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));

  // No file yet: the memory's tables alone.
  const SaveBytes fresh = mergePersistentData({}, memory);
  // With no disk bytes, the reserved bytes have no source and come out zero.
  ASSERT_TRUE(readPersistentData(fresh, back).checksum_ok);
  EXPECT_EQ(back.read_text_bits[100], 0x80);
  EXPECT_EQ(back.reserved, (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
}

// Builds a slot that fills every header string kind, some of them empty or containing newlines,
// plus five backlog entries. The preview bytes are i*7, which wrap modulo 256, and the banks come
// from a fixed-seed generator, so every run writes identical bytes.
std::unique_ptr<SlotFile> sampleSlot(int w, int h) {
  auto s = std::make_unique<SlotFile>();
  SlotHeader& hd = s->header;
  hd.label = "2026/01/02 03:04:05\nchapter";
  hd.script = "MAIN";
  // Only the first two call names are set and the rest are empty, so empty strings between filled
  // ones are exercised.
  for (int i = 0; i < 10; ++i) hd.call_names[i] = i < 2 ? "CALLER" + std::to_string(i) : "";
  hd.background = "BG01";
  hd.overlay = "";
  hd.mask = "MASK3";
  hd.sprites = {"A", "", "C", "", "E"};
  hd.speaker = "\x88\xa4";  // a double-byte name
  hd.last_voice = "v001";
  hd.page_text = "line one\nline two";
  for (int i = 0; i < 10; ++i) hd.names[i] = "N" + std::to_string(i);
  hd.loop_name = "rain";
  hd.objects[0] = "obj0";
  hd.objects[31] = "obj31";
  hd.face = "face";
  for (int i = 0; i < 5; ++i) {
    hd.backlog.push_back(
        {"BG,S" + std::to_string(i), "who,v" + std::to_string(i), "text " + std::to_string(i)});
  }
  s->width = w;
  s->height = h;
  // The preview holds 4 bytes per pixel. The size_t(4) comes first so the product is computed in
  // size_t, not int.
  s->preview.resize(std::size_t(4) * w * h);
  for (std::size_t i = 0; i < s->preview.size(); ++i) s->preview[i] = std::uint8_t(i * 7);
  std::mt19937 rng(3);
  for (auto& x : s->banks.v) x = std::int16_t(rng());
  for (auto& x : s->banks.b) x = std::uint8_t(rng());
  for (auto& x : s->banks.f) x = std::uint8_t(rng());
  for (auto& x : s->banks.d) x = std::int32_t(rng());
  for (auto& x : s->banks.r) x = std::int32_t(rng());
  for (auto& x : s->banks.l) x = std::int16_t(rng());
  for (auto& x : s->banks.l_region_s) x = std::int32_t(rng());
  for (auto& x : s->banks.s) x = std::int32_t(rng());
  return s;
}

// Compares every string that visitHeaderStrings visits, in visit order, so a string added to that
// visitor is covered here with no edit. The backlog entries are compared field by field.
void expectHeadersEqual(const SlotHeader& a, const SlotHeader& b) {
  std::vector<std::string> sa, sb;
  visitHeaderStrings(a, [&](const char*, const std::string& s) { sa.push_back(s); });
  visitHeaderStrings(b, [&](const char*, const std::string& s) { sb.push_back(s); });
  EXPECT_EQ(sa, sb);
  ASSERT_EQ(a.backlog.size(), b.backlog.size());
  for (std::size_t i = 0; i < a.backlog.size(); ++i) {
    EXPECT_EQ(a.backlog[i].scene, b.backlog[i].scene);
    EXPECT_EQ(a.backlog[i].voice, b.backlog[i].voice);
    EXPECT_EQ(a.backlog[i].text, b.backlog[i].text);
  }
}

// The count of stored backlog entries is two little-endian bytes at offset 0. The sample has 5
// entries, so the bytes are 5 and 0.
TEST(SlotFile, RoundTripAndHeaderBytes) {
  const auto slot = sampleSlot(16, 12);
  const SaveBytes file = writeSlotFile(*slot);
  ASSERT_EQ(file.size(), slotFileSize(16, 12));
  // N, then the label's bytes and zero from offset 2, then the script name.
  EXPECT_EQ(file[0], 5);
  EXPECT_EQ(file[1], 0);
  const std::string label(file.begin() + 2,
                          file.begin() + 2 + std::ptrdiff_t(slot->header.label.size()));
  EXPECT_EQ(label, slot->header.label);
  EXPECT_EQ(file[2 + slot->header.label.size()], 0);
  // The label's terminating zero is followed directly by the first letter of the script name,
  // "MAIN". No padding lies between strings.
  EXPECT_EQ(file[3 + slot->header.label.size()], 'M');
  // Preview pixels in order right after the block; V0 right after it, little-endian.
  EXPECT_EQ(file[32768 + 5], slot->preview[5]);
  // 32768 + 4*16*12 = 33536, where the preview ends and V0 begins.
  const std::size_t v0 = 32768 + 4 * 16 * 12;
  // The int16_t cast turns the two little-endian bytes back into a signed value, so negative
  // random values compare correctly.
  EXPECT_EQ(std::int16_t(file[v0] | file[v0 + 1] << 8), slot->banks.v[0]);

  auto back = std::make_unique<SlotFile>();
  const SlotRead r = readSlotFile(file, 16, 12, *back);
  EXPECT_TRUE(r.banks_complete);
  EXPECT_EQ(r.stored_count, 5);
  expectHeadersEqual(back->header, slot->header);
  EXPECT_EQ(back->preview, slot->preview);
  EXPECT_EQ(back->banks.v, slot->banks.v);
  EXPECT_EQ(back->banks.b, slot->banks.b);
  EXPECT_EQ(back->banks.f, slot->banks.f);
  EXPECT_EQ(back->banks.d, slot->banks.d);
  EXPECT_EQ(back->banks.r, slot->banks.r);
  EXPECT_EQ(back->banks.l, slot->banks.l);
  EXPECT_EQ(back->banks.l_region_s, slot->banks.l_region_s);
  EXPECT_EQ(back->banks.s, slot->banks.s);
}

// Where items 1-14 end in a block.
std::size_t endOfFixedItems(const SaveBytes& block) {
  // Starts after the two count bytes and steps over 67 zero-terminated strings. If a terminator is
  // missing, it returns one past the block's size, so a caller's check against 32768 fails.
  std::size_t pos = 2;
  for (int i = 0; i < 67; ++i) {
    while (pos < block.size() && block[pos] != 0) ++pos;
    if (pos >= block.size()) return block.size() + 1;  // ran out: no terminating zero
    ++pos;
  }
  return pos;
}

// The page text alone is longer than the 32768-byte block, so it must be cut. Each cut must still
// end between characters, and every later string must keep its own place.
TEST(SlotHeaderBlock, OverLongPageTextIsCutSoItemsOneToFourteenFit) {
  struct Case {
    const char* what;
    std::string page;
  };
  std::string kana;
  // Each two-byte pair is one double-byte character, so any cut that lands between characters
  // leaves an even length.
  for (int i = 0; i < 20000; ++i) kana += "\x82\xa0";  // 40,000 bytes of double-byte text
  const Case cases[] = {{"40,000 single bytes", std::string(40000, 'x')},
                        {"40,000 bytes of double-byte text", kana},
                        {"odd length, double-byte after one byte", "a" + kana}};
  for (const Case& c : cases) {
    auto slot = sampleSlot(1, 1);
    slot->header.page_text = c.page;
    // A long string after the page text checks that cutting the page leaves room for what follows.
    // The 5000 bytes here come back whole, because they are under the per-string cap.
    slot->header.names[9] = std::string(5000, 't');  // a second long string after the page
    const HeaderBlock block = buildHeaderBlock(slot->header);
    ASSERT_EQ(block.bytes.size(), 32768u) << c.what;
    EXPECT_TRUE(block.strings_cut) << c.what;
    EXPECT_LE(endOfFixedItems(block.bytes), 32768u) << c.what;
    // After the cut page text nothing remains for the backlog, so no entry is kept.
    EXPECT_EQ(block.backlog_kept, 0) << c.what;

    SlotFile back;
    const SaveBytes file = writeSlotFile(*slot);
    readSlotFile(file, 1, 1, back);
    // The short strings survive whole; the long ones are prefixes of their
    // originals, cut between characters.
    EXPECT_EQ(back.header.face, "face") << c.what;
    EXPECT_EQ(back.header.objects[31], "obj31") << c.what;
    EXPECT_EQ(back.header.loop_name, "rain") << c.what;
    EXPECT_EQ(back.header.names[8], "N8") << c.what;
    // The page text is cut only as far as it must be, not dropped wholesale.
    EXPECT_GT(back.header.page_text.size(), 10000u) << c.what;
    EXPECT_EQ(c.page.compare(0, back.header.page_text.size(), back.header.page_text), 0) << c.what;
    EXPECT_EQ(back.header.names[9], std::string(5000, 't')) << c.what;  // under the cap
    if (c.page[0] == '\x82') {
      EXPECT_EQ(back.header.page_text.size() % 2, 0u) << c.what;
    }
    // One single-byte character followed by whole double-byte characters gives an odd length
    // whenever the cut falls between characters.
    if (c.page[0] == 'a') {
      EXPECT_EQ(back.header.page_text.size() % 2, 1u) << c.what;
    }
  }
}

TEST(SlotHeaderBlock, TheNewestBacklogEntriesAreKeptWhenNotAllFit) {
  auto slot = sampleSlot(1, 1);
  slot->header.backlog.clear();
  // The end of the fixed items is measured with an empty backlog, so backlog entries can be sized
  // against the exact space left.
  const std::size_t fixed_end = endOfFixedItems(buildHeaderBlock(slot->header).bytes);
  // Each entry takes "s\0" "v\0" + text + "\0". The newest entry takes 15
  // bytes; the one before it ends exactly at the last byte of the block
  // (both kept) or one past it (only the newest kept). The oldest never fits.
  const std::size_t newest = 4 + 10 + 1;
  // The middle entry takes 4 + exact_text + 1 bytes. Adding the newest entry's 15 gives fixed_end
  // + exact_text + 20, which equals 32768, the exact end of the block.
  const std::size_t exact_text = 32768 - fixed_end - newest - 5;
  const struct {
    std::size_t middle_text;
    std::vector<char> kept;  // the letters of the texts kept, oldest first
  } cases[] = {
      {exact_text, {'b', 'c'}},
      {exact_text + 1, {'c'}},
      {10, {'a', 'b', 'c'}},  // all fit: all kept
  };
  for (const auto& c : cases) {
    slot->header.backlog = {{"s", "v", std::string(100, 'a')},
                            {"s", "v", std::string(c.middle_text, 'b')},
                            {"s", "v", std::string(10, 'c')}};
    // In the cases where not every entry fits, the oldest text grows to 200 bytes. In the all-fit
    // case it stays at 100 bytes.
    const bool all_fit = c.kept.size() == 3;
    if (!all_fit) slot->header.backlog[0].text = std::string(200, 'a');
    const HeaderBlock block = buildHeaderBlock(slot->header);
    EXPECT_EQ(block.backlog_kept, static_cast<int>(c.kept.size())) << c.middle_text;
    // The count at offset 0 records how many entries were kept, not how many the header held.
    EXPECT_EQ(block.bytes[0], c.kept.size());
    SlotFile back;
    readSlotFile(writeSlotFile(*slot), 1, 1, back);
    // Kept entries read back oldest first. The entries that were dropped are the oldest ones.
    ASSERT_EQ(back.header.backlog.size(), c.kept.size()) << c.middle_text;
    for (std::size_t i = 0; i < c.kept.size(); ++i) {
      ASSERT_FALSE(back.header.backlog[i].text.empty());
      EXPECT_EQ(back.header.backlog[i].text.front(), c.kept[i]) << c.middle_text << " " << i;
      EXPECT_EQ(back.header.backlog[i].scene, "s");
    }
  }
}

TEST(SlotFile, ShortAndForeignFilesReadAsFarAsTheyGo) {
  const auto slot = sampleSlot(8, 4);
  const SaveBytes good = writeSlotFile(*slot);
  // 128 is the 4*8*4 preview bytes, so this is where the banks begin.
  const std::size_t banks = 32768 + 128;
  struct Case {
    std::size_t size;
    bool header, preview, all;
  };
  // Each flag turns true only when its region is entirely present. The header needs all 32768
  // bytes, and the preview needs every byte up to the banks' start.
  const Case cases[] = {{0, false, false, false},       {1, false, false, false},
                        {40, false, false, false},      {32767, false, false, false},
                        {32768, true, false, false},    {banks - 1, true, false, false},
                        {banks + 3, true, true, false}, {good.size() - 1, true, true, false},
                        {good.size(), true, true, true}};
  for (const Case& c : cases) {
    const SaveBytes file(good.begin(), good.begin() + std::ptrdiff_t(c.size));
    auto back = std::make_unique<SlotFile>();
    // -9 marks values the reader left untouched.
    back->banks.v.fill(-9);
    back->banks.s.fill(-9);
    const SlotRead r = readSlotFile(file, 8, 4, *back);
    EXPECT_EQ(r.header_complete, c.header) << c.size;
    EXPECT_EQ(r.preview_complete, c.preview) << c.size;
    EXPECT_EQ(r.banks_complete, c.all) << c.size;
    // At banks + 3 there are 2 bytes for V0 and 1 byte of V1, so only V0 is replaced.
    if (c.size == banks + 3) {  // V0 read, V1 only half there: kept
      EXPECT_EQ(back->banks.v[0], slot->banks.v[0]);
      EXPECT_EQ(back->banks.v[1], -9);
    }
    if (!c.all) {
      // S is the last bank, and S999 is its final four bytes, so any cut file leaves it unread.
      EXPECT_EQ(back->banks.s[999], -9) << c.size;
    }
    if (c.size == 40) {
      // The label's 27 bytes start at offset 2 and are followed by their zero at offset 29, all
      // within the first 40 bytes.
      EXPECT_EQ(back->header.label, slot->header.label);  // complete within 40
    }
  }

  // A foreign file: no zero bytes at all, and a huge stored count.
  SaveBytes foreign(good.size(), 0x41);
  // Read as a little-endian count, bytes FF and 7F give 0x7FFF = 32767.
  foreign[0] = 0xFF;
  foreign[1] = 0x7F;
  auto back = std::make_unique<SlotFile>();
  const SlotRead r = readSlotFile(foreign, 8, 4, *back);
  EXPECT_EQ(r.stored_count, 32767);
  // With no zero anywhere, the label takes the whole block after the two count bytes, 32768 - 2 =
  // 32766 bytes. It leaves nothing for the script or the backlog, despite the huge count.
  EXPECT_EQ(back->header.label.size(), 32766u);  // runs to the block's end, no further
  EXPECT_TRUE(back->header.script.empty());
  EXPECT_TRUE(back->header.backlog.empty());
  // Two 0x41 bytes read as a little-endian int16 give 0x4141. The banks are still read at their
  // fixed offset.
  EXPECT_EQ(back->banks.v[0], 0x4141);
}

TEST(SlotLabel, TitleBreaksAtByteTwenty) {
  struct Case {
    const char* what;
    std::string title, wrapped;
  };
  const std::string a19(19, 'a'), a20(20, 'a'), a18(18, 'a');
  // The break is placed so it never splits a double-byte character. To tell whether byte 20 is a
  // lead byte or a trail byte, the title must be paired from its start, not judged from byte 20
  // alone.
  const Case cases[] = {
      {"20 bytes: no break", a20, a20},
      {"21 bytes: after byte 20", a20 + "b", a20 + "\nb"},
      {"byte 20 starts a double-byte character: before it", a19 + "\x82\xa0z", a19 + "\n\x82\xa0z"},
      {"byte 20 ends a double-byte character: after it", a18 + "\x82\xa0z", a18 + "\x82\xa0\nz"},
      {"a trail byte in the lead range is not a lead", a18 + "\x82\x81\x81\x40z",
       a18 + "\x82\x81\n\x81\x40z"},
      {"only one break", a20 + a20 + "c", a20 + "\n" + a20 + "c"},
  };
  for (const Case& c : cases) EXPECT_EQ(wrapSlotTitle(c.title), c.wrapped) << c.what;
  // Each date and time field is zero-padded to a fixed width, then comes a newline, then the
  // title.
  EXPECT_EQ(slotLabel({2026, 3, 4, 5, 6, 7}, "T"), "2026/03/04 05:06:07\nT");
}

TEST(SlotPreview, IntegerNearestNeighbour) {
  // Capture pixel (x, y) holds x in blue/green and y in red.
  const int sw = 800, sh = 600, w = 128, h = 96;
  // Each source pixel stores its own x in bytes 0 and 1 and its y in bytes 2 and 3, so every
  // output pixel reveals the source pixel it was taken from.
  SaveBytes capture(std::size_t(4) * sw * sh);
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < sw; ++x) {
      const std::size_t i = (std::size_t(y) * sw + x) * 4;
      capture[i] = std::uint8_t(x);
      capture[i + 1] = std::uint8_t(x >> 8);
      capture[i + 2] = std::uint8_t(y);
      capture[i + 3] = std::uint8_t(y >> 8);
    }
  const SaveBytes p = scalePreview(capture, sw, sh, w, h);
  ASSERT_EQ(p.size(), std::size_t(4) * w * h);
  // sx = 800*16/128 = 100, sy = 600*16/96 = 100: col 127 -> 793, row 95 -> 593.
  struct Case {
    int col, row, x, y;
  };
  // With step 100 in sixteenths of a pixel, column 1 maps to 100/16 = 6 (6.25 rounded down) and
  // column 64 to 6400/16 = 400.
  for (const Case& c :
       {Case{0, 0, 0, 0}, Case{1, 1, 6, 6}, Case{127, 95, 793, 593}, Case{64, 48, 400, 300}}) {
    const std::size_t i = (std::size_t(c.row) * w + c.col) * 4;
    EXPECT_EQ(p[i] | p[i + 1] << 8, c.x) << c.col;
    EXPECT_EQ(p[i + 2] | p[i + 3] << 8, c.y) << c.row;
  }
  // A zero target width yields an empty preview rather than an error.
  EXPECT_EQ(scalePreview(capture, sw, sh, 0, 10).size(), 0u);
  // An empty capture still gives the full 2*2*4 = 16 bytes, all zero.
  EXPECT_EQ(scalePreview({}, sw, sh, 2, 2), SaveBytes(16, 0));  // no capture: zero pixels
}

// Random cuts and byte changes of good files: the readers stay inside the
// bytes (the sanitizer build checks that) and what they read writes back to
// a whole file of the right size.
TEST(SaveReaders, SurviveMutatedFiles) {
  const auto slot = sampleSlot(6, 5);
  const SaveBytes good_slot = writeSlotFile(*slot);
  const SaveBytes good_persistent = writePersistentData(samplePersistent());
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    SaveBytes s = good_slot;
    SaveBytes p = good_persistent;
    for (int k = 0; k < 8; ++k) {
      // One mutation in 40 hits byte 0 or 1, the backlog count, so absurd counts are tried often.
      // The rest hit any byte of the file.
      s[rng() % 40 == 0 ? rng() % 2 : rng() % s.size()] = std::uint8_t(rng());
      p[rng() % p.size()] = std::uint8_t(rng());
    }
    // The new length runs from 0 to the full size inclusive, so an empty file is also tried.
    s.resize(rng() % (s.size() + 1));
    // Half the rounds keep the persistent file at full length, so changed bytes are tested without
    // a cut as well.
    p.resize(rng() % 2 ? p.size() : rng() % (p.size() + 1));
    auto back = std::make_unique<SlotFile>();
    readSlotFile(s, 6, 5, *back);
    // Whatever the reader salvaged, the writer must still produce a file of the full size for a 6
    // x 5 preview.
    ASSERT_EQ(writeSlotFile(*back).size(), good_slot.size());
    PersistentData pd;
    readPersistentData(p, pd);
    PersistentData again;
    // Rewriting what was read gives a valid checksum, and reading it again returns the same G
    // values.
    ASSERT_TRUE(readPersistentData(writePersistentData(pd), again).checksum_ok);
    ASSERT_EQ(again.g, pd.g);
  }
}

}  // namespace
}  // namespace velm
