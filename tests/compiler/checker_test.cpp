#include "script/compiler/checker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "archive/archive_format.h"
#include "archive/picture_codec.h"
#include "config/engine_config.h"
#include "platform/cp932.h"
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

// A built game next to its sources: pictures, voices, effects, music and a
// configuration whose message window holds 10 columns x 2 rows.
struct GameCase {
  std::string what;
  std::vector<SourceFile> files;
  std::vector<std::string> expected;  // "FILE:LINE: level: message", FILE the file name
  // Pictures of vl_gra.vlm by name, width and height; the system pictures
  // of a complete game are added unless the case names them.
  std::map<std::string, std::pair<int, int>> pictures;
  std::vector<std::string> leave_out;  // system pictures the case removes
};

Bytes flatPicture(int w, int h) {
  Picture p;
  p.width = w;
  p.height = h;
  p.pixels.assign(static_cast<std::size_t>(w) * h * 4, 0x80);
  std::string error;
  PictureEncodeOptions options;
  options.flags = kPictureDeltaFlag | kPictureRunLengthFlag;
  return *encodePicture(p, error, options);
}

void writeBytes(const fs::path& path, const Bytes& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

void buildGame(const fs::path& dir, const GameCase& c) {
  EngineConfig config;  // size code 0: 640 x 480
  config.window_a.lineColumns = 10;
  config.window_a.lineRows = 2;
  config.window_a.windowWidth = 600;
  config.window_a.windowHeight = 100;
  config.name_plate.nameWithoutPlate = 1;
  config.save_screen.save_slot_w = 100;
  config.save_screen.save_slot_h = 50;
  writeBytes(dir / "_CONFIG.VLM", encodeEngineConfig(config));

  std::map<std::string, std::pair<int, int>> pictures = {
      {"sys_tw", {600, 100}},      {"sys_sel", {300, 30}},     {"sys_panel", {200, 100}},
      {"sys_panel_y1", {40, 20}},  {"sys_panel_y2", {40, 20}}, {"sys_panel_n1", {40, 20}},
      {"sys_panel_n2", {40, 20}},  {"sys_panel_o1", {40, 20}}, {"sys_panel_o2", {40, 20}},
      {"sys_cfg1", {640, 480}},    {"sys_cfg2", {640, 480}},   {"sys_cfg3", {8, 16}},
      {"sys_sv1", {640, 480}},     {"sys_sv2", {640, 480}},    {"sys_ld1", {640, 480}},
      {"sys_ld2", {640, 480}},     {"sys_sv3", {100, 50}},     {"sys_sv4", {100, 50}},
      {"sys_bl_base", {640, 480}}, {"ROOM", {640, 480}},       {"BODY", {40, 100}}};
  for (const auto& [name, size] : c.pictures) pictures[name] = size;
  for (const std::string& name : c.leave_out) pictures.erase(name);
  std::vector<ArchiveInput> inputs;
  for (const auto& [name, size] : pictures) {
    inputs.push_back({name, flatPicture(size.first, size.second)});
  }
  std::string error;
  writeBytes(dir / "vl_gra.vlm", *buildArchive(ArchiveKind::kResource, inputs, error, 'G'));
  const std::vector<ArchiveInput> music = {{"M01", Bytes(16, 1)}};
  writeBytes(dir / "vl_bgm.vlm", *buildArchive(ArchiveKind::kMusic, music, error, 'B'));
  writeBytes(dir / "vl_cv" / "A001.ogg", Bytes(4, 0));
  writeBytes(dir / "vl_se" / "BOOM.ogg", Bytes(4, 0));
}

std::vector<GameCase> gameCases() {
  const std::string kami20 = [] {
    std::string s;
    for (int i = 0; i < 20; ++i) s += kKamiCp932;
    return s;
  }();
  return {
      {"pictures the scripts name",
       {{"a.S", "@BG room,0\n@BG nothere,0\n@OVR SFFF8\n@OVR mist\n@BG #nogroup\n"}},
       {"a.S:2: error: background picture 'NOTHERE' not found in the picture archives",
        "a.S:4: error: overlay picture 'MIST' not found in the picture archives",
        "a.S:5: error: undefined name '#NOGROUP' (neither a definition nor a picture group)"},
       {},
       {}},
      {"sprite groups and the pictures inside them",
       {{"_sprset.S", "#RULE_SPR\n#HERO\nbody\nnoface,5,5 ;; eyes\n"},
        {"a.S", "@SPR hero\n@SPR villain\n@FACE hero\n"}},
       {"_sprset.S:4: error: picture 'NOFACE' of group '#HERO' not found in the picture archives",
        "a.S:2: error: sprite group '#VILLAIN' not found in _sprset"},
       {},
       {}},
      {"voices, effects and music",
       {{"a.S", "@CV A001\n@CV A002\n@SE BOOM\n@SELOOP RAIN\n@MUSIC 1\n@MUSIC 2\n@MUSIC 0\n"}},
       {"a.S:2: error: voice 'A002' not found (no A002.ogg in vl_cv)",
        "a.S:4: error: effect 'RAIN' not found (no RAIN.ogg in vl_se)",
        "a.S:6: error: music track 2 not found (no entry M02 in vl_bgm.vlm)"},
       {},
       {}},
      {"a page longer than the window, the overflow quoted",
       {{"a.S", "abcdefghijklmnopqrstuvwxyz0123\\\n0123456789ABCDEFGHIJ\n" + kami20 +
                    "\n>Name\nshort\\\n=\nstill the same page " + kami20 + "\n"}},
       {"a.S:2: error: the page does not fit the message window (10 columns x 2 rows): "
        "'ABCDEFGHIJ' is not shown",
        "a.S:7: error: the page does not fit the message window (10 columns x 2 rows): '" +
            cp932ToUtf8Lossy(kami20.substr(16)) + "' is not shown"},
       {},
       {}},
      {"system pictures the configuration needs, at their sizes",
       {{"a.S", "@STOP\n"}},
       {"_CONFIG.VLM: warning: system picture 'sys_tw' (message window) is 300x100; the "
        "configuration expects 600x100",
        "_CONFIG.VLM: warning: system picture 'win_parts' (3 x 3 cells the missing plates are "
        "built from) not found in the picture archives",
        "_CONFIG.VLM: warning: system picture 'SYS_QB01B' (lit quick button) is 20x20; the "
        "configuration expects 30x20",
        "_CONFIG.VLM: warning: system picture 'SYS_QB01C' (pressed quick button) not found in "
        "the picture archives",
        "_CONFIG.VLM: warning: system picture 'sys_panel' (confirmation panel) not found in the "
        "picture archives"},
       {{"sys_tw", {300, 100}}, {"SYS_QB01A", {30, 20}}, {"SYS_QB01B", {20, 20}}},
       {"sys_panel"}},
  };
}

TEST(Checker, ChecksTheGameTheScriptsBelongTo) {
  for (const GameCase& c : gameCases()) {
    SCOPED_TRACE(c.what);
    fs::path dir = fs::temp_directory_path() / ("velmc_check_game_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const SourceFile& f : c.files) std::ofstream(dir / f.name, std::ios::binary) << f.bytes;
    buildGame(dir, c);
    std::string error;
    std::optional<ScriptList> list = scanScriptFolder(dir.string(), error);
    ASSERT_TRUE(list) << error;
    CheckReport report = checkScripts(*list, SourceEncoding::kCp932, dir.string());
    std::vector<std::string> seen;
    for (CheckFinding f : report.findings) {
      f.file = fs::path(f.file).filename().string();
      seen.push_back(formatFinding(f));
    }
    EXPECT_EQ(seen, c.expected);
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

TEST(SourceEncoding, CharacterWithoutCodePage932FormIsReportedAndTheRestStillConverts) {
  // "日é本" fails as one run and is taken character by character; the run on
  // the next line converts again with the same converter.
  DecodedSource d = decodeSource("A\xE6\x97\xA5\xC3\xA9\xE6\x9C\xAC\n\xE8\xAA\x9E\xE8\xAA\x9E\n",
                                 SourceEncoding::kUtf8);
  EXPECT_EQ(d.bytes, "A\x93\xFA?\x96\x7B\n\x8C\xEA\x8C\xEA\n");
  ASSERT_EQ(d.issues.size(), 1u);
  EXPECT_EQ(d.issues[0].line, 0);
  EXPECT_EQ(d.issues[0].message,
            "character '\xC3\xA9' (U+00E9) at character 3 cannot be written in code page 932");
}

TEST(Checker, SuggestsOnlyNearKeywords) {
  EXPECT_EQ(suggestCommand("SELCT"), "SELECT");
  EXPECT_EQ(suggestCommand("WIN_OPN"), "WIN_OPEN");
  EXPECT_EQ(suggestCommand("XYZZYQ"), "");
  EXPECT_EQ(unknownCommandMessage("PLUGH 3"), "unknown command '@PLUGH'");
}

}  // namespace
}  // namespace velm
