#include "archive/script_archive.h"

#include <gtest/gtest.h>

#include "test_util.h"

namespace velm {
namespace {

using test::makeScriptImage;

std::vector<ScriptArchiveInput> twoScripts() {
  return {
      {"_START", makeScriptImage({1, 2, 0}, {0}, {"hello"}, {"L1"}, 120)},
      {"A", makeScriptImage({9, 0}, {}, {}, {}, 80)},
  };
}

TEST(ScriptArchive, WritesHeaderDirectoryAndDataByteForByte) {
  std::string error;
  auto scripts = twoScripts();
  auto bytes = buildScriptArchive(scripts, error);
  ASSERT_TRUE(bytes) << error;
  const Bytes& b = *bytes;
  // Magic, E = longest name (6) + 13 = 19, N = 2, reserved zeros.
  const Bytes header = {'V', 'L', 'N', '0', 19, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_GE(b.size(), 16u + 2 * 19);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 16), header);
  const std::uint32_t data_start = 16 + 2 * 19;
  const std::uint8_t* e0 = b.data() + 16;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(e0)), "_START");
  EXPECT_EQ(loadU32(e0 + 19 - 12), 0u);  // read base
  EXPECT_EQ(loadU32(e0 + 19 - 8), scripts[0].image.size());
  EXPECT_EQ(loadU32(e0 + 19 - 4), data_start);
  const std::uint8_t* e1 = e0 + 19;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(e1)), "A");
  EXPECT_EQ(loadU32(e1 + 19 - 12), 120u);  // after 120 lines of the first script
  EXPECT_EQ(loadU32(e1 + 19 - 8), scripts[1].image.size());
  EXPECT_EQ(loadU32(e1 + 19 - 4), data_start + scripts[0].image.size());
  EXPECT_EQ(b.size(), data_start + scripts[0].image.size() + scripts[1].image.size());
}

TEST(ScriptArchive, RoundTripKeepsNamesReadBasesAndData) {
  std::string error;
  auto scripts = twoScripts();
  scripts.push_back({"third_one", makeScriptImage({0}, {}, {"x"}, {}, 7)});
  auto bytes = buildScriptArchive(scripts, error);
  ASSERT_TRUE(bytes) << error;
  std::vector<std::string> reports;
  auto dir = readScriptArchive(*bytes, reports);
  EXPECT_TRUE(reports.empty());
  ASSERT_TRUE(dir.magic_ok);
  ASSERT_EQ(dir.entries.size(), scripts.size());
  const std::uint32_t bases[] = {0, 120, 200};
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(dir.entries[i].name, scripts[i].name);
    EXPECT_EQ(dir.entries[i].read_base, bases[i]);
    auto data = archiveEntryData(*bytes, dir.entries[i]);
    EXPECT_EQ(Bytes(data.begin(), data.end()), scripts[i].image);
  }
}

TEST(ScriptArchive, EmptyArchiveIsValid) {
  std::string error;
  auto bytes = buildScriptArchive({}, error);
  ASSERT_TRUE(bytes) << error;
  EXPECT_EQ(bytes->size(), 16u);
  std::vector<std::string> reports;
  auto dir = readScriptArchive(*bytes, reports);
  EXPECT_TRUE(dir.magic_ok);
  EXPECT_TRUE(dir.entries.empty());
  EXPECT_TRUE(reports.empty());
}

TEST(ScriptArchive, NameFillingItsFieldIsReadWhole) {
  // E = 16: a name field of 4 bytes holds "ABC" and its zero exactly.
  Bytes b = {'V', 'L', 'N', '0', 16, 0, 1, 0, 0, 0, 0, 0,  0, 0, 0, 0,    'A',
             'B', 'C', 0,   5,   0,  0, 0, 2, 0, 0, 0, 32, 0, 0, 0, 0xAA, 0xBB};
  std::vector<std::string> reports;
  auto dir = readScriptArchive(b, reports);
  ASSERT_EQ(dir.entries.size(), 1u);
  EXPECT_EQ(dir.entries[0].name, "ABC");
  EXPECT_EQ(dir.entries[0].read_base, 5u);
  EXPECT_EQ(dir.entries[0].size, 2u);
  EXPECT_EQ(dir.entries[0].offset, 32u);
  // Without a terminator the whole field is the name; nothing past it is read.
  b[19] = 'D';
  dir = readScriptArchive(b, reports);
  ASSERT_EQ(dir.entries.size(), 1u);
  EXPECT_EQ(dir.entries[0].name, "ABCD");
}

struct DamageCase {
  const char* what;
  std::size_t byte;  // byte to change in a valid two-script archive
  std::uint8_t value;
  std::size_t truncate_to;  // 0 = keep the size
  bool magic_ok;
  std::size_t entries;  // entries still listed
  bool reported;
};

TEST(ScriptArchive, WrongMagicAndDamageAreContained) {
  std::string error;
  auto scripts = twoScripts();
  const Bytes good = *buildScriptArchive(scripts, error);
  const std::size_t e1_offset_field = 16 + 19 + 19 - 4;
  const DamageCase cases[] = {
      {"byte 2 not N", 2, 'M', 0, false, 0, true},
      {"byte 3 not 0", 3, '1', 0, false, 0, true},
      {"entry size below the numbers", 4, 12, 0, false, 0, true},
      {"count beyond the file", 7, 0x40, 0, false, 0, true},
      {"second offset outside the file", e1_offset_field + 3, 0x10, 0, true, 1, true},
      {"truncated into the second entry's data", 0, 'V', good.size() - 1, true, 1, true},
      {"truncated into the directory", 0, 'V', 30, false, 0, true},
      {"truncated into the header", 0, 'V', 10, false, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes b = good;
    b[c.byte] = c.value;
    if (c.truncate_to) b.resize(c.truncate_to);
    std::vector<std::string> reports;
    auto dir = readScriptArchive(b, reports);
    EXPECT_EQ(dir.magic_ok, c.magic_ok);
    EXPECT_EQ(dir.entries.size(), c.entries);
    EXPECT_EQ(!reports.empty(), c.reported);
    for (const auto& e : dir.entries) {
      EXPECT_FALSE(archiveEntryData(b, e).empty());
    }
  }
}

TEST(ScriptArchive, WriterRejectsWhatCannotBeStored) {
  struct Case {
    const char* what;
    std::vector<ScriptArchiveInput> scripts;
  };
  Bytes lying = makeScriptImage({0}, {}, {}, {}, 1);
  lying.push_back(0);  // one byte more than the header says
  const Case cases[] = {
      {"empty name", {{"", makeScriptImage({0}, {}, {}, {}, 1)}}},
      {"short image", {{"A", Bytes(8, 0)}}},
      {"size disagrees with header", {{"A", lying}}},
      {"name with zero byte", {{std::string("A\0B", 3), makeScriptImage({0}, {}, {}, {}, 1)}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_FALSE(buildScriptArchive(c.scripts, error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(ScriptArchive, WriteToFileRoundTrips) {
  const std::string path = std::string(VELM_BINARY_DIR) + "/test_script_archive.vlm";
  std::string error;
  auto scripts = twoScripts();
  ASSERT_FALSE(writeScriptArchive(path, scripts, error)) << error;
  auto file = readFile(path);
  ASSERT_TRUE(file);
  EXPECT_EQ(*file, *buildScriptArchive(scripts, error));
  std::vector<std::string> reports;
  auto dir = readArchiveDirectory(ArchiveKind::kScript, path, reports);
  ASSERT_TRUE(dir);
  ASSERT_EQ(dir->entries.size(), 2u);
  EXPECT_EQ(dir->entries[1].read_base, 120u);
  std::remove(path.c_str());
}

TEST(CompiledScript, UnpacksAllParts) {
  auto image = makeScriptImage({5, 6, 7, 0}, {3, 0x1234}, {"one", "", "three"}, {"L1", "L2"}, 9);
  std::string error;
  auto s = unpackCompiledScript(image, error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->code, (Bytes{5, 6, 7, 0}));
  EXPECT_EQ(s->label_addresses, (std::vector<std::uint16_t>{3, 0x1234}));
  EXPECT_EQ(s->strings, (std::vector<std::string>{"one", "", "three"}));
  EXPECT_EQ(s->label_names, (std::vector<std::string>{"L1", "L2"}));
  EXPECT_EQ(s->line_count, 9);
}

TEST(CompiledScript, RejectsDamagedOrOversizedImages) {
  const Bytes good = makeScriptImage({5, 0}, {1}, {"s"}, {"L"}, 1);
  struct Case {
    const char* what;
    Bytes image;
  };
  Bytes code_too_long = good;
  storeU32(code_too_long.data() + 4, 1000);
  Bytes too_many_strings = good;
  storeU16(too_many_strings.data() + 8, 2);
  Bytes unterminated = good;
  unterminated.pop_back();
  Bytes huge_code = makeScriptImage(Bytes(50001, 0), {}, {}, {}, 1);
  Bytes many_labels = makeScriptImage({0}, std::vector<std::uint16_t>(257, 0), {},
                                      std::vector<std::string>(257, "L"), 1);
  const Case cases[] = {
      {"header only partly there", Bytes(good.begin(), good.begin() + 10)},
      {"code length past the end", code_too_long},
      {"more strings than stored", too_many_strings},
      {"last label name unterminated", unterminated},
      {"code above 50000 bytes", huge_code},
      {"more than 256 labels", many_labels},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_FALSE(unpackCompiledScript(c.image, error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace velm
