#include "platform/registry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "platform/files.h"

namespace velm {
namespace {

std::optional<std::string> lookup(const Registry& r, const char* key, const char* section,
                                  const char* name) {
  return registryValue(r, key, section, name);
}

TEST(RegistryFile, ParsesOddInput) {
  struct Case {
    const char* what;
    std::string text;
    const char* section;  // "key\\section" split at the last backslash below
    const char* name;
    std::optional<std::string> want;
    bool warns;
  };
  const std::vector<Case> cases = {
      {"plain", "[Software\\G\\S]\nFONT=abc\n", "Software\\G\\S", "FONT", "abc", false},
      {"blanks around", "  [ Software\\G\\S ]  \n\t FONT \t=  a b  \n", "Software\\G\\S", "FONT",
       "a b", false},
      {"quoted keeps blanks", "[Software\\G\\S]\nFONT = \"  a \"\n", "Software\\G\\S", "FONT",
       "  a ", false},
      {"a lone quote is text", "[Software\\G\\S]\nFONT = \"\n", "Software\\G\\S", "FONT", "\"",
       false},
      {"CRLF and BOM", "\xEF\xBB\xBF[Software\\G\\S]\r\nFONT = x\r\n", "Software\\G\\S", "FONT",
       "x", false},
      {"no final newline", "[Software\\G\\S]\nFONT = x", "Software\\G\\S", "FONT", "x", false},
      {"comments", "# c\n; c\n[Software\\G\\S]\n  # FONT = no\nFONT = yes\n", "Software\\G\\S",
       "FONT", "yes", false},
      {"equals inside the value", "[Software\\G\\S]\nFONT = a=b\n", "Software\\G\\S", "FONT", "a=b",
       false},
      {"case of names and paths", "[software\\g\\s]\nfont = x\n", "Software\\G\\S", "FONT", "x",
       false},
      {"later line wins", "[Software\\G\\S]\nFONT = a\nFONT = b\n", "Software\\G\\S", "FONT", "b",
       false},
      {"repeated section adds up",
       "[Software\\G\\S]\nA = 1\n[Other]\nFONT = no\n[Software\\G\\S]\n"
       "FONT = z\n",
       "Software\\G\\S", "A", "1", false},
      {"other section not read", "[Software\\G\\T]\nFONT = x\n", "Software\\G\\S", "FONT",
       std::nullopt, false},
      {"value before any section", "FONT = x\n[Software\\G\\S]\n", "Software\\G\\S", "FONT",
       std::nullopt, true},
      {"unclosed header drops its values", "[Software\\G\\S\nFONT = x\n", "Software\\G\\S", "FONT",
       std::nullopt, true},
      {"line without equals", "[Software\\G\\S]\nFONT x\nCDDir = d\n", "Software\\G\\S", "CDDir",
       "d", true},
      {"empty name", "[Software\\G\\S]\n = x\nFONT = y\n", "Software\\G\\S", "FONT", "y", true},
      {"not UTF-8", "[Software\\G\\S]\nFONT = \x83\x41\nCDDir = ok\n", "Software\\G\\S", "FONT",
       std::nullopt, true},
      {"overlong UTF-8", "[Software\\G\\S]\nFONT = \xC0\xAF\n", "Software\\G\\S", "FONT",
       std::nullopt, true},
      {"empty file", "", "Software\\G\\S", "FONT", std::nullopt, false},
      {"only line ends", "\r\n\n\r\n", "Software\\G\\S", "FONT", std::nullopt, false},
      {"Japanese value to CP932", "[Software\\G\\S]\nNAME0 = 太郎\n", "Software\\G\\S", "NAME0",
       "\x91\xBE\x98\x59", false},
      {"no CP932 form", "[Software\\G\\S]\nNAME0 = Ωμέγα😀\n", "Software\\G\\S", "NAME0",
       std::nullopt, false},
  };
  for (const Case& c : cases) {
    Registry reg = parseRegistry(c.text);
    std::string path = c.section;
    std::size_t cut = path.rfind('\\');
    auto got = lookup(reg, path.substr(0, cut).c_str(), path.substr(cut + 1).c_str(), c.name);
    EXPECT_EQ(got, c.want) << c.what;
    EXPECT_EQ(!reg.warnings.empty(), c.warns) << c.what;
    for (const std::string& w : reg.warnings) EXPECT_EQ(w.rfind("line ", 0), 0u) << w;
  }
}

TEST(RegistryFile, WarningsNameTheLine) {
  Registry reg = parseRegistry("[A\\B]\nok = 1\n\nbroken\n");
  ASSERT_EQ(reg.warnings.size(), 1u);
  EXPECT_EQ(reg.warnings[0].rfind("line 4:", 0), 0u) << reg.warnings[0];
}

TEST(RegistryFile, LocationFromTheEnvironment) {
  struct Case {
    const char* velm;
    const char* xdg;
    const char* home;
    std::string want;
  };
  const Case cases[] = {
      {"/tmp/r.ini", "/x", "/h", "/tmp/r.ini"},
      {"", "/x", "/h", "/x/velm/registry.ini"},
      {nullptr, "/x", "/h", "/x/velm/registry.ini"},
      {nullptr, "relative", "/h", "/h/.config/velm/registry.ini"},  // not absolute: ignored
      {nullptr, "", "/h", "/h/.config/velm/registry.ini"},
      {nullptr, nullptr, "/h", "/h/.config/velm/registry.ini"},
      {nullptr, nullptr, nullptr, ""},
      {nullptr, nullptr, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(registryPathFor(c.velm, c.xdg, c.home), c.want)
        << (c.velm ? c.velm : "-") << " " << (c.xdg ? c.xdg : "-") << " "
        << (c.home ? c.home : "-");
  }
}

TEST(RegistryFile, LoadsFilesAndToleratesMissingOrUnreadableOnes) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("velm_registry_test_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string file = (dir / "registry.ini").string();
  const std::string text = "[Software\\Sorvane\\VELM]\nGAME_SET_DIR = /srv/ゲーム\nbad line\n";
  ASSERT_FALSE(writeFileAtomic(file, text.data(), text.size()));

  Registry reg = loadRegistry(file);
  EXPECT_EQ(gameSetDirectory(reg), "/srv/ゲーム");  // a path stays UTF-8
  ASSERT_EQ(reg.warnings.size(), 1u);
  EXPECT_NE(reg.warnings[0].find("line 3"), std::string::npos);
  EXPECT_NE(reg.warnings[0].find(file), std::string::npos);

  Registry missing = loadRegistry((dir / "absent.ini").string());
  EXPECT_TRUE(missing.sections.empty());
  EXPECT_TRUE(missing.warnings.empty());
  EXPECT_TRUE(loadRegistry("").warnings.empty());

  Registry directory = loadRegistry(dir.string());  // exists but is no file
  EXPECT_TRUE(directory.sections.empty());
  EXPECT_EQ(directory.warnings.size(), 1u);

  const std::string big_file = (dir / "big.ini").string();
  std::string big = "[Software\\Sorvane\\VELM]\nGAME_SET_DIR = /x\n";
  big.append(kRegistryMaxFileSize, '#');
  ASSERT_FALSE(writeFileAtomic(big_file, big.data(), big.size()));
  Registry too_big = loadRegistry(big_file);
  EXPECT_EQ(gameSetDirectory(too_big), "");
  EXPECT_EQ(too_big.warnings.size(), 1u);
  fs::remove_all(dir);
}

TEST(RegistryFuzz, MutatedTextNeverBreaksTheParser) {
  const std::string seed =
      "\xEF\xBB\xBF# registry\r\n[Software\\Sorvane\\VELM]\nGAME_SET_DIR = \"/g\"\n"
      "[Software\\ゲーム\\題]\nNAME0 = 太郎\nFONT=x\n;end";
  std::mt19937 rng(777);
  const char alphabet[] = "[]=\"\\#;\r\n \t\x80\xE3\xEF\xC0\0aZ";
  for (int round = 0; round < 3000; ++round) {
    std::string t = seed;
    int edits = 1 + static_cast<int>(rng() % 10);
    for (int e = 0; e < edits; ++e) {
      std::size_t at = rng() % (t.size() + 1);
      char ch = rng() % 2 ? alphabet[rng() % (sizeof alphabet - 1)] : static_cast<char>(rng());
      switch (rng() % 3) {
        case 0:
          t.insert(t.begin() + static_cast<std::ptrdiff_t>(at), ch);
          break;
        case 1:
          if (at < t.size()) t[at] = ch;
          break;
        default:
          if (at < t.size()) t.erase(at, 1 + rng() % 4);
          break;
      }
    }
    Registry reg = parseRegistry(t);
    for (const RegistrySection& s : reg.sections) {
      for (const RegistryValue& v : s.values) ASSERT_FALSE(v.name.empty()) << "round " << round;
    }
    for (const std::string& w : reg.warnings) ASSERT_EQ(w.rfind("line ", 0), 0u) << w;
    registryValue(reg, "Software\\\x83\x51", "x", "NAME0");
    gameSetDirectory(reg);
  }
}

}  // namespace
}  // namespace velm
