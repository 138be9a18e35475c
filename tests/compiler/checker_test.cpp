#include "script/compiler/checker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "script/compiler/compiled_image.h"
#include "script/compiler/source_encoding.h"

namespace velm {
namespace {

namespace fs = std::filesystem;

struct SourceFile {
  std::string name;
  std::string bytes;
};

struct CheckCase {
  std::string what;
  std::vector<SourceFile> files;
  std::vector<std::string> expected;  // "FILE:LINE: level: message", FILE the file name
  SourceEncoding encoding = SourceEncoding::kCp932;
};

// "神" in code page 932 and in UTF-8.
const std::string kKamiCp932 = "\x90\x5F";
const std::string kKamiUtf8 = "\xE7\xA5\x9E";

std::vector<CheckCase> checkCases() {
  return {
      {"misspelt commands get the nearest keyword",
       {{"a.S", "@SELCT\n{\n<Yes\n}\n@MUSC 3\n@BG room\n"}},
       {"a.S:1: error: unknown command '@SELCT'; did you mean '@SELECT'?",
        "a.S:5: error: unknown command '@MUSC'; did you mean '@MUSIC'?"}},
      {"a jump to a missing label",
       {{"a.S", ":HERE\n@GO HERE\n@GO MATSU\n@IF V1=1 @GO NOWHERE\n"}},
       {"a.S:3: error: label 'MATSU' not found", "a.S:4: error: label 'NOWHERE' not found"}},
      {"missing scripts and labels of other scripts",
       {{"a.S", "@JMP b\n@CALL b:THERE\n@JMP nosuch\n@CALL b:NOPE\n"}, {"b.S", "text\n:THERE\n"}},
       {"a.S:3: error: script 'NOSUCH' not found",
        "a.S:4: error: label 'NOPE' not found in script 'B'"}},
      {"undefined names, and a definition with a blank for its tab",
       {{"_DEF.S", "defs\n#BGM1\t3\n#BGM2 4\n"},
        {"_sprset.S", "#RULE_SPR\n#HERO\nhero_a,0,0\n"},
        {"a.S", "@MUSIC #BGM1\n@MUSIC #BGM2\n@SPR #HERO\n@SPR #HEROINE\n!V1=#COUNT\n"}},
       {"_DEF.S:3: error: definition '#BGM2 4' separates its name from its value with a blank; "
        "use a tab (this line defines nothing)",
        "a.S:2: error: undefined name '#BGM2'",
        "a.S:4: error: undefined name '#HEROINE' (neither a definition nor a picture group)",
        "a.S:5: error: undefined name '#COUNT'"}},
      {"malformed expressions",
       {{"a.S", "!V20=2+\n!V1=[V2+1]*3\n@IF V1= @GO X\n<(F1=1 &)Go\n!V1=(V2+1)\n!V1=-3\n:X\n"}},
       {"a.S:1: error: malformed expression 'V20=2+' in assignment: operator '+' has no "
        "right-hand side",
        "a.S:3: error: malformed expression 'V1=' in IF: operator '=' has no right-hand side",
        "a.S:4: error: malformed expression 'F1=1 &' in option condition: operator '&' has no "
        "right-hand side",
        "a.S:5: error: malformed expression 'V1=(V2+1)' in assignment: '(' cannot group; use '[' "
        "and ']'"}},
      {"the compiler's own diagnostics, in English",
       {{"a.S", ":L\n:L\n!V20000=1\n"}},
       {"a.S:2: error: label defined twice: 'L'", "a.S:3: error: variable out of range: 'V20000'"}},
      {"bytes that are not code page 932",
       {{"a.S", "ok " + kKamiCp932 + "\nbad \x80 byte\nhalf \x90\n"}},
       {"a.S:2: error: bytes 0x80 at character 5 are not valid code page 932 (is the file UTF-8? "
        "add a byte-order mark or use --encoding utf-8)",
        "a.S:3: error: bytes 0x90 at character 6 are not valid code page 932 (is the file UTF-8? "
        "add a byte-order mark or use --encoding utf-8)"}},
      {"UTF-8 without its mark is not code page 932",
       {{"a.S", "x" + kKamiUtf8 + "\n"}},
       // 0xE7 0xA5 happens to be a code page 932 character; the third byte is not.
       {"a.S:1: error: bytes 0x9E at character 3 are not valid code page 932 (is the file "
        "UTF-8? add a byte-order mark or use --encoding utf-8)"}},
      {"UTF-8 with its mark is converted; characters code page 932 lacks are reported",
       {{"a.S", "\xEF\xBB\xBFok " + kKamiUtf8 + "\n@SE x \xF0\x9F\x98\x80\n"}},
       {"a.S:2: error: character '\xF0\x9F\x98\x80' (U+1F600) at character 7 cannot be written "
        "in code page 932"}},
      {"UTF-8 without its mark under --encoding utf-8",
       {{"a.S", kKamiUtf8 + "\n\xC3\xA9t\xC3\xA9\n"}},
       {"a.S:2: error: character '\xC3\xA9' (U+00E9) at character 1 cannot be written in code "
        "page 932",
        "a.S:2: error: character '\xC3\xA9' (U+00E9) at character 3 cannot be written in code "
        "page 932"},
       SourceEncoding::kUtf8},
  };
}

TEST(Checker, ReportsEachMistakeByFileAndLine) {
  for (const CheckCase& c : checkCases()) {
    SCOPED_TRACE(c.what);
    fs::path dir = fs::temp_directory_path() / ("velmc_check_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const SourceFile& f : c.files) std::ofstream(dir / f.name, std::ios::binary) << f.bytes;
    std::string error;
    std::optional<ScriptList> list = scanScriptFolder(dir.string(), error);
    ASSERT_TRUE(list) << error;
    CheckReport report = checkScripts(*list, c.encoding);
    std::vector<std::string> seen;
    for (CheckFinding f : report.findings) {
      f.file = fs::path(f.file).filename().string();
      seen.push_back(formatFinding(f));
    }
    EXPECT_EQ(seen, c.expected);
    EXPECT_EQ(report.errors, static_cast<int>(c.expected.size()));
    fs::remove_all(dir);
  }
}

TEST(SourceEncoding, Utf8SourceCompilesToTheSameImageAsItsCodePage932Form) {
  const std::string cp932 = ">" + kKamiCp932 + "\r\n" + kKamiCp932 + "text\r\n@BG room\r\n";
  const std::string utf8 = ">" + kKamiUtf8 + "\r\n" + kKamiUtf8 + "text\r\n@BG room\r\n";
  for (const auto& [bytes, encoding] : {std::pair{"\xEF\xBB\xBF" + utf8, SourceEncoding::kCp932},
                                        std::pair{utf8, SourceEncoding::kUtf8}}) {
    DecodedSource d = decodeSource(bytes, encoding);
    EXPECT_TRUE(d.converted);
    EXPECT_TRUE(d.issues.empty());
    EXPECT_EQ(d.bytes, cp932);
  }
  // Without the mark or the option the bytes are taken as they are.
  EXPECT_EQ(decodeSource(cp932, SourceEncoding::kCp932).bytes, cp932);
  EXPECT_FALSE(decodeSource(cp932, SourceEncoding::kCp932).converted);
}

TEST(Checker, SuggestsOnlyNearKeywords) {
  EXPECT_EQ(suggestCommand("SELCT"), "SELECT");
  EXPECT_EQ(suggestCommand("WIN_OPN"), "WIN_OPEN");
  EXPECT_EQ(suggestCommand("XYZZYQ"), "");
  EXPECT_EQ(unknownCommandMessage("PLUGH 3"), "unknown command '@PLUGH'");
}

}  // namespace
}  // namespace velm
