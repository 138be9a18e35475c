/*
 * Tests the text registry file and its edits. parseRegistry reads bracketed section paths and name
 * = value lines into sections plus warnings that start with their line number. registryValue looks
 * up a value by key, section and name and returns it in code page 932. registryPathFor and
 * loadRegistry find and read the file, while setRegistryText and writeRegistryValue change one
 * value and keep the rest of the text. Table cases pin the grammar and the edit rules, the disk
 * tests work in a per-process temporary folder they remove, and a seeded fuzz loop mutates a
 * sample file to check the parse and edit invariants.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "platform/cp932.h"
#include "platform/files.h"

namespace velm {
namespace {

// Takes key and section separately; the table below stores one path and splits it before calling.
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
  // The cases show the grammar. Blanks around headers, names and unquoted values are trimmed.
  // Double quotes keep inner blanks, but a lone quote is plain text. A BOM and CRs are dropped, #
  // and ; start comments, and the first = splits name from value. Names and paths match regardless
  // of ASCII case, a later line overrides an earlier one, and repeated headers merge. Broken lines
  // warn and are skipped. A non-UTF-8 value is dropped with a warning while later lines still
  // read, and a value with no code page 932 form is simply absent.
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
    // rfind splits "Software\G\S" into key "Software\G" and section "S".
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

// The three environment values are passed in as arguments. A non-empty first value is used as is.
// Otherwise an absolute XDG folder gets velm/registry.ini appended, and failing that home gets
// .config/velm/registry.ini. With no usable home the result is empty.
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

// writeFileAtomic is asserted false on success. Loading from disk puts the file path and line into
// each warning. A missing file or an empty path is silent, while a folder or a file over
// kRegistryMaxFileSize gives one warning and no sections.
TEST(RegistryFile, LoadsFilesAndToleratesMissingOrUnreadableOnes) {
  namespace fs = std::filesystem;
  // The process id keeps concurrent test runs out of each other's folders.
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
  // The header and value alone are small, but the padding pushes the total past
  // kRegistryMaxFileSize, so even the first lines are not read.
  big.append(kRegistryMaxFileSize, '#');
  ASSERT_FALSE(writeFileAtomic(big_file, big.data(), big.size()));
  Registry too_big = loadRegistry(big_file);
  EXPECT_EQ(gameSetDirectory(too_big), "");
  EXPECT_EQ(too_big.warnings.size(), 1u);
  fs::remove_all(dir);
}

// The value NAME of PATH ("key\\section", split at its last backslash) in
// `text`, as the engine reads it (key, section and value in code page 932).
std::optional<std::string> readBack(const std::string& text, const std::string& path,
                                    const char* name) {
  // Key and section are converted because registryValue compares against code page 932 text; a
  // part with no such form becomes "?".
  const std::size_t cut = path.rfind('\\');
  return registryValue(parseRegistry(text), utf8ToCp932(path.substr(0, cut)).value_or("?"),
                       utf8ToCp932(path.substr(cut + 1)).value_or("?"), name);
}

// setRegistryText returns the new text, or nothing with a reason in error. It replaces only the
// matching line's value, keeping the section's spelling, the indentation, the line ends and the
// comments, and rewrites the line as "name = value". When the name repeats, it edits the line that
// wins on reading. A new value goes after the section's last value line. A missing section is
// appended after a blank line. Values with blanks at the ends are quoted, and an empty value
// leaves nothing after "=".
TEST(RegistryWrite, EditsOnlyTheValuesLine) {
  struct Case {
    const char* what;
    std::string before;
    const char* path;
    const char* value;
    std::string after;
  };
  const std::vector<Case> cases = {
      {"empty file", "", "A\\B", "v", "[A\\B]\nFONT = v\n"},
      {"byte-order mark only", "\xEF\xBB\xBF", "A\\B", "v", "\xEF\xBB\xBF[A\\B]\nFONT = v\n"},
      {"case-insensitive match keeps spelling, blanks, CRLF and comments",
       "# c\r\n[software\\g\\s]\r\n  font\t=  old \r\n; tail\r\nX = 1\r\n", "Software\\G\\S", "new",
       "# c\r\n[software\\g\\s]\r\n  font = new\r\n; tail\r\nX = 1\r\n"},
      {"the line that wins is the one changed", "[A\\B]\nFONT = 1\n[C\\D]\n[a\\b]\nFONT = 2\n#\n",
       "A\\B", "3", "[A\\B]\nFONT = 1\n[C\\D]\n[a\\b]\nFONT = 3\n#\n"},
      {"added after the section's last value, before blank lines and comments",
       "[A\\B]\nX = 1\n\n# about C\n[C\\D]\nY = 2\n", "A\\B", "v",
       "[A\\B]\nX = 1\nFONT = v\n\n# about C\n[C\\D]\nY = 2\n"},
      {"added under a header on the last line without a line end", "[C\\D]\nY = 2\n[A\\B]", "A\\B",
       "v", "[C\\D]\nY = 2\n[A\\B]\nFONT = v\n"},
      {"new section after text without a final line end", "[C\\D]\nY = 2", "A\\B", "v",
       "[C\\D]\nY = 2\n\n[A\\B]\nFONT = v\n"},
      {"a value under an unclosed header is no value of the section", "[A\\B\nFONT = x\n", "A\\B",
       "v", "[A\\B\nFONT = x\n\n[A\\B]\nFONT = v\n"},
      {"blanks at the ends are quoted", "[A\\B]\nFONT = x\n", "A\\B", " a b\t",
       "[A\\B]\nFONT = \" a b\t\"\n"},
      {"empty value", "[A\\B]\nFONT = x\n", "A\\B", "", "[A\\B]\nFONT =\n"},
      {"Japanese face and section", "[Software\\ゲーム\\題]\r\nNAME0 = 太郎\r\n",
       "Software\\ゲーム\\題", "IPAexゴシック",
       "[Software\\ゲーム\\題]\r\nNAME0 = 太郎\r\nFONT = IPAexゴシック\r\n"},
  };
  for (const Case& c : cases) {
    std::string error;
    std::optional<std::string> after = setRegistryText(c.before, c.path, "FONT", c.value, error);
    ASSERT_TRUE(after) << c.what << ": " << error;
    EXPECT_EQ(*after, c.after) << c.what;
    // The written text must read back as the value in code page 932, the form registryValue
    // returns.
    EXPECT_EQ(readBack(*after, c.path, "FONT"), utf8ToCp932(c.value)) << c.what;
    // Editing must neither add nor remove warnings, so an unclosed header stays exactly as broken
    // as before.
    EXPECT_EQ(parseRegistry(*after).warnings.size(), parseRegistry(c.before).warnings.size())
        << c.what;
  }
}

// Anything that could change how the file parses is refused with a message instead. That covers
// quotes, line breaks or NUL in the value; a value or file that is not UTF-8; a name that is
// empty, contains = or starts with a comment sign; and a path that is empty, padded with blanks or
// would close the header early.
TEST(RegistryWrite, RefusesWhatWouldNotReadBack) {
  struct Case {
    const char* what;
    std::string text;
    std::string path;
    std::string name;
    std::string value;
  };
  const std::vector<Case> cases = {
      {"double quote in the value", "", "A\\B", "FONT", "a\"b"},
      {"line feed in the value", "", "A\\B", "FONT", "a\nB = c"},
      {"carriage return in the value", "", "A\\B", "FONT", "a\r"},
      {"NUL in the value", "", "A\\B", "FONT", std::string("a\0b", 3)},
      {"value not UTF-8", "", "A\\B", "FONT", "\x83\x41"},
      {"file not UTF-8", "[A\\B]\nNAME0 = \x91\xbe\x98\x59\n", "A\\B", "FONT", "v"},
      {"equals in the name", "", "A\\B", "FO=NT", "v"},
      {"comment sign starting the name", "", "A\\B", "#FONT", "v"},
      {"empty name", "", "A\\B", "", "v"},
      {"blanks around the path", "", " A\\B", "FONT", "v"},
      {"line break in the path", "", "A\\B]\n[C", "FONT", "v"},
      {"empty path", "", "", "FONT", "v"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(setRegistryText(c.text, c.path, c.name, c.value, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

// writeRegistryValue returns an empty string on success and a message otherwise.
TEST(RegistryWrite, WritesTheFileSafelyAndLeavesUnreadableFilesAlone) {
  namespace fs = std::filesystem;
  const fs::path dir =
      fs::temp_directory_path() / ("velm_registry_write_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  const fs::path folder = dir / "config" / "velm";
  const std::string file = (folder / "registry.ini").string();
  auto text = [](const std::string& path) {
    auto bytes = readFile(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<unreadable>");
  };

  // Missing folder and file are made; a second write edits the first.
  EXPECT_EQ(writeRegistryValue(file, "Software\\G\\S", "FONT", "IPA明朝"), "");
  EXPECT_EQ(writeRegistryValue(file, "Software\\G\\S", "NAME0", "太郎"), "");
  // A path and name in different case still find the existing section and FONT line, and the first
  // spelling is kept.
  EXPECT_EQ(writeRegistryValue(file, "software\\g\\s", "font", "IPAexゴシック"), "");
  EXPECT_EQ(text(file), "[Software\\G\\S]\nFONT = IPAexゴシック\nNAME0 = 太郎\n");
  Registry reg = loadRegistry(file);
  EXPECT_EQ(registryValue(reg, "Software\\G", "S", "FONT"), utf8ToCp932("IPAexゴシック"));
  EXPECT_TRUE(reg.warnings.empty());
  // Only the registry file is left in its folder: no temporary files.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

  // Files that cannot be read as a registry keep every byte.
  struct Bad {
    const char* what;
    std::string bytes;
  };
  // The header and value are under the limit; the padding takes the file past it.
  std::string big = "[Software\\G\\S]\nFONT = x\n";
  big.append(kRegistryMaxFileSize, '#');
  // The third file is under the limit on disk, but adding the section and value would take it
  // past, so the write is refused before anything changes.
  const Bad bad[] = {
      {"not UTF-8", "[Software\\G\\S]\nNAME0 = \x91\xbe\x98\x59\nFONT = x\n"},
      {"larger than 1 MiB", big},
      {"growing past 1 MiB", std::string(kRegistryMaxFileSize - 4, '#')},
  };
  for (const Bad& b : bad) {
    ASSERT_FALSE(writeFileAtomic(file, b.bytes.data(), b.bytes.size()));
    EXPECT_NE(writeRegistryValue(file, "Software\\G\\S", "FONT", "IPA明朝"), "") << b.what;
    EXPECT_TRUE(text(file) == b.bytes) << b.what;
  }
  // A folder cannot be written as a registry file.
  EXPECT_NE(writeRegistryValue(folder.string(), "Software\\G\\S", "FONT", "v"), "");  // a folder
  EXPECT_NE(writeRegistryValue("", "Software\\G\\S", "FONT", "v"), "");               // no location
  // A folder that cannot be made (a file is in the way).
  EXPECT_NE(writeRegistryValue(file + "/sub/registry.ini", "Software\\G\\S", "FONT", "v"), "");
  fs::remove_all(dir);
}

// A registry file that is a symbolic link (a dotfiles folder) is written
// where the link points, the link staying a link; the file keeps its mode.
// A link to nothing is refused with a reason.
TEST(RegistryWrite, WritesThroughALinkAndKeepsTheMode) {
  namespace fs = std::filesystem;
  const fs::path dir =
      fs::temp_directory_path() / ("velm_registry_link_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "dotfiles");
  const std::string target = (dir / "dotfiles" / "registry.ini").string();
  const std::string link = (dir / "registry.ini").string();
  const std::string text = "# mine\n[Software\\G\\S]\nNAME0 = x\n";
  ASSERT_FALSE(writeFileAtomic(target, text.data(), text.size()));
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  // The link target is relative, so it resolves against the link's own folder.
  fs::create_symlink("dotfiles/registry.ini", link);

  EXPECT_EQ(writeRegistryValue(link, "Software\\G\\S", "FONT", "IPA明朝"), "");
  EXPECT_TRUE(fs::is_symlink(link));
  Registry reg = loadRegistry(link);
  EXPECT_EQ(registryValue(reg, "Software\\G", "S", "FONT"), utf8ToCp932("IPA明朝"));
  EXPECT_EQ(registryValue(reg, "Software\\G", "S", "NAME0"), "x");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // The permission bits 0600 set on the target survive the write.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // No temporary file stays behind in the target's folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "dotfiles"), fs::directory_iterator()), 1);

  const std::string dangling = (dir / "dangling.ini").string();
  fs::create_symlink("nowhere/registry.ini", dangling);
  // The message mentions the link, and the dangling link is left as it was.
  EXPECT_NE(writeRegistryValue(dangling, "Software\\G\\S", "FONT", "v").find("link"),
            std::string::npos);
  EXPECT_TRUE(fs::is_symlink(dangling));
  fs::remove_all(dir);
}

// Runs 3000 seeded rounds, each making 1-10 random edits: an insert, an overwrite, or an erasure
// of 1-4 characters. Half the characters come from an alphabet of syntax characters and a few high
// bytes, the rest are fully random.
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
      // sizeof alphabet - 1 excludes the literal's terminating zero; the embedded zero before "aZ"
      // can still be picked.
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
    // Whatever the parser keeps must have a non-empty name.
    for (const RegistrySection& s : reg.sections) {
      for (const RegistryValue& v : s.values) ASSERT_FALSE(v.name.empty()) << "round " << round;
    }
    for (const std::string& w : reg.warnings) ASSERT_EQ(w.rfind("line ", 0), 0u) << w;
    // The lookup and gameSetDirectory only have to run on whatever was parsed.
    registryValue(reg, "Software\\\x83\x51", "x", "NAME0");
    gameSetDirectory(reg);
    // Setting FONT of one section changes no other value the text holds.
    std::string error;
    const std::optional<std::string> edited =
        setRegistryText(t, "Software\\ゲーム\\題", "FONT", "IPA明朝", error);
    // Refused edits, such as on text that is no longer UTF-8, are allowed; only successful edits
    // are checked.
    if (!edited) continue;
    const Registry after = parseRegistry(*edited);
    ASSERT_EQ(after.warnings.size(), reg.warnings.size()) << "round " << round;
    for (const RegistrySection& s : reg.sections) {
      const std::size_t cut = s.path.rfind('\\');
      // A section path without a backslash cannot be split into key and section, so it is skipped.
      if (cut == std::string::npos) continue;
      // Lossy conversion keeps the loop going for parts with no code page 932 form. Both lookups
      // use the same key and section, so they still compare like with like.
      const std::string key = utf8ToCp932Lossy(s.path.substr(0, cut));
      const std::string section = utf8ToCp932Lossy(s.path.substr(cut + 1));
      for (const RegistryValue& v : s.values) {
        // FONT is the value that was edited, so it is expected to differ.
        if (equalsIgnoreAsciiCase(v.name, "FONT")) continue;
        ASSERT_EQ(registryValue(after, key, section, v.name),
                  registryValue(reg, key, section, v.name))
            << "round " << round << ": " << s.path << " " << v.name;
      }
    }
  }
}

}  // namespace
}  // namespace velm
