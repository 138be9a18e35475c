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
  SourceEncoding encoding = SourceEncoding::kAuto;
};

// "神" in code page 932 and in UTF-8.
const std::string kKamiCp932 = "\x90\x5F";
const std::string kKamiUtf8 = "\xE7\xA5\x9E";

std::vector<CheckCase> checkCases() {
  return {
      {"misspelt commands get the nearest keyword",
       {{"a.S", "@SELCT\n{\n<Yes\n\t@STOP\n}\n  @MUSC 3\n@BG room\n"}},
       {"a.S:1:1: error: unknown command '@SELCT'; did you mean '@SELECT'?",
        "a.S:6:3: error: unknown command '@MUSC'; did you mean '@MUSIC'?"}},
      {"jumps to missing labels, with the nearest label",
       {{"a.S", ":HILL\n@GO HILL\n@GO HIL\n@IF V1=1 @GO NOWHERE\n"}},
       {"a.S:3:1: error: label 'HIL' not found; did you mean 'HILL'?",
        "a.S:4:1: error: label 'NOWHERE' not found"}},
      {"missing scripts and labels of other scripts, with the nearest name",
       {{"a.S", "@JMP scene1\n@CALL scene1:THERE\n@JMP scen1\n@CALL scene1:THEER\n@JMP xyzzy\n"},
        {"scene1.S", "text\n:THERE\n"}},
       {"a.S:3:1: error: script 'SCEN1' not found; did you mean 'SCENE1'?",
        "a.S:4:1: error: label 'THEER' not found in script 'SCENE1'; did you mean 'THERE'?",
        "a.S:5:1: error: script 'XYZZY' not found"}},
      {"undefined names, and a definition with a blank for its tab",
       {{"_DEF.S", "defs\n#BGM1\t3\n#BGM2 4\n"},
        {"_sprset.S", "#RULE_SPR\n#HERO\nhero_a,0,0\n"},
        {"a.S", "@MUSIC #BGM1\n@MUSIC #BGM2\n@SPR #HERO\n@SPR #HEROINE\n!V1=#COUNT\n"}},
       {"_DEF.S:3:1: error: definition '#BGM2 4' separates its name from its value with a "
        "blank; use a tab (this line defines nothing)",
        "a.S:2:1: error: undefined name '#BGM2'",
        "a.S:4:1: error: undefined name '#HEROINE' (neither a definition nor a picture group)",
        "a.S:5:1: error: undefined name '#COUNT'"}},
      {"malformed expressions",
       {{"a.S", "!V20=2+\n!V1=[V2+1]*3\n@IF V1= @GO X\n<(F1=1 &)Go\n!V1=(V2+1)\n!V1=-3\n:X\n"}},
       {"a.S:1:1: error: malformed expression 'V20=2+' in assignment: operator '+' has no "
        "right-hand side",
        "a.S:3:1: error: malformed expression 'V1=' in IF: operator '=' has no right-hand side",
        "a.S:4:1: error: malformed expression 'F1=1 &' in option condition: operator '&' has "
        "no right-hand side",
        "a.S:5:1: error: malformed expression 'V1=(V2+1)' in assignment: '(' cannot group; use "
        "'[' and ']'"}},
      {"the compiler's own diagnostics, in English",
       {{"a.S", ":L\n:L\n!V20000=1\n@SELECT\n<A\n"}},
       {"a.S:2:1: error: label defined twice: 'L'",
        "a.S:3:1: error: variable out of range: 'V20000'",
        "a.S:4:1: error: menu not followed by a '{' block"}},
      {"the number and kind of parameters",
       {{"a.S",
         "@SHAKE 1,10\n@SE chime,door,3\n@MUSIC loud\n@END now\n@BG\n@OBJ_LOAD 1,pic\n"
         "@OBJ_LOAD X1,pic\n@SHAKE 1,10,500\n@BG room,300\n"}},
       {"a.S:1:1: error: '@SHAKE' takes 3 parameters, not 2 (@SHAKE KIND,N,N)",
        "a.S:2:1: error: '@SE' takes 1 parameter, not 3 (@SE NAME)",
        "a.S:3:1: error: parameter 1 of '@MUSIC' must be a number, not 'LOUD' (@MUSIC N)",
        "a.S:4:1: error: '@END' takes no parameters; 'NOW' would be ignored",
        "a.S:5:1: error: '@BG' needs its parameters after a blank (@BG NAME[,T])",
        "a.S:7:1: error: parameter 1 of '@OBJ_LOAD' must be a variable such as V12, not 'X1' "
        "(@OBJ_LOAD N,NAME|OFF[,FRAMES])"}},
      {"blocks never closed are reported where they open; choices need lines of their own",
       {{"a.S",
         "@SELECT\n{\n<Go on\n\t@STOP\n<Stay\n<(F1=1)Leave\n\n;; nothing\n}\n"
         "@IF V1=1\n  {\n@STOP\n"}},
       {"a.S:5:1: error: choice 'Stay' has no lines of its own: picking it goes on after the "
        "menu",
        "a.S:6:1: error: choice 'Leave' has no lines of its own: picking it goes on after the "
        "menu",
        "a.S:11:3: error: '{' is never closed"}},
      {"a text that the string table holds in another letter case",
       {{"a.S", "@SPR hero\n>Guide\nHero\nhero and more\n"}},
       {"a.S:3:1: warning: this text is shown as 'HERO': line 1 stored that spelling first, and "
        "texts that differ only in letter case share it"}},
      {"the gallery: VIEWER without a definition",
       {{"a.S", "@VIEWER 1\n"}},
       {"a.S:1:1: error: '@VIEWER' opens nothing: there is no gallery definition _VIEW.S (a "
        "#RULE_VIEWER rule script)"}},
      {"the gallery definition, line by line",
       {{"_VIEW.S",
         "#RULE_VIEWER\n:VIEW_0\n{\nM1:1,2,3,4\n}\n:VIEW_1\n{\nTYPE:0\nSET:2\n"
         "NEXT:1,2\nTHM_SIZ:10,10\n1:5,5\n}\n{\n1:room\n}\nstray\n:VIEW_X\n"},
        {"a.S", "@VIEWER 1\n@VIEWER 2\n"}},
       {"_VIEW.S:6:1: error: view 1 says SET:2 but has 1 set block",
        "_VIEW.S:10:1: error: 'NEXT' needs 4 fields (x1,y1,x2,y2), not 2",
        "_VIEW.S:11:1: error: unknown key 'THM_SIZ' in the header block of view 1; did you mean "
        "'THM_SIZE'?",
        "_VIEW.S:17:1: error: 'STRAY' outside a '{' '}' block (lines of a view are KEY:VALUE "
        "inside blocks)",
        "_VIEW.S:18:1: error: section ':VIEW_X' must be ':VIEW_' and a number",
        "a.S:2:1: error: '@VIEWER 2' opens nothing: _VIEW has no ':VIEW_2' section"}},
      {"bytes that are neither UTF-8 nor code page 932 (Latin-1)",
       {{"a.S", "ok " + kKamiCp932 + "\ncaf\xE9 au lait\nhalf \x90\n"}},
       {"a.S:2:4: error: bytes 0xE9 0x20 are neither UTF-8 nor code page 932 (save the file as "
        "UTF-8)",
        "a.S:3:6: error: bytes 0x90 are neither UTF-8 nor code page 932 (save the file as "
        "UTF-8)"}},
      {"UTF-8 with or without its mark is converted; characters code page 932 lacks are "
       "reported",
       {{"a.S", "\xEF\xBB\xBFok " + kKamiUtf8 + "\n@SE x \xF0\x9F\x98\x80\n"},
        {"b.S", "ok " + kKamiUtf8 + "\n\xC3\xA9t\xC3\xA9\n"}},
       {"a.S:2:7: error: character '\xF0\x9F\x98\x80' (U+1F600) cannot be written in code "
        "page 932",
        "b.S:2:1: error: character '\xC3\xA9' (U+00E9) cannot be written in code page 932",
        "b.S:2:3: error: character '\xC3\xA9' (U+00E9) cannot be written in code page 932"}},
      {"code page 932 is read as it is, unless UTF-8 is forced",
       {{"a.S", "ok " + kKamiCp932 + "\n"}},
       {"a.S:1:4: error: byte 0x90 is not UTF-8"},
       SourceEncoding::kUtf8},
  };
}

// The first line of each finding, the file by its name alone.
std::vector<std::string> findingLines(const CheckReport& report) {
  std::vector<std::string> seen;
  for (CheckFinding f : report.findings) {
    f.file = fs::path(f.file).filename().string();
    f.source.clear();
    seen.push_back(formatFinding(f));
  }
  return seen;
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
    EXPECT_EQ(findingLines(report), c.expected);
    EXPECT_EQ(report.errors + report.warnings, static_cast<int>(c.expected.size()));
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
  config.font_size = 20;
  writeBytes(dir / "_CONFIG.VLM", encodeEngineConfig(config));

  std::map<std::string, std::pair<int, int>> pictures = {
      {"sys_tw", {600, 100}},      {"sys_sel", {300, 30}},     {"sys_panel", {300, 150}},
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
  writeBytes(dir / "vl_anim" / "opening.webm", Bytes(4, 0));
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
       {"a.S:2:1: error: background picture 'NOTHERE' not found in the picture archives",
        "a.S:4:1: error: overlay picture 'MIST' not found in the picture archives",
        "a.S:5:1: error: undefined name '#NOGROUP' (neither a definition nor a picture group)"},
       {},
       {}},
      {"sprite groups and the pictures inside them",
       {{"_sprset.S", "#RULE_SPR\n#HERO\nbody\nnoface,5,5 ;; eyes\n"},
        {"a.S", "@SPR hero\n@SPR villain\n@FACE hero\n"}},
       {"_sprset.S:4:1: error: picture 'NOFACE' of group '#HERO' not found in the picture archives",
        "a.S:2:1: error: sprite group '#VILLAIN' not found in _sprset"},
       {},
       {}},
      {"voices, effects and music",
       {{"a.S",
         "@CV A001\n@CV A002\n@SE BOOM\n@SELOOP RAIN\n@MUSIC 1\n@MUSIC 2\n@MUSIC 0\n@SE BOOOM\n"}},
       {"a.S:2:1: error: voice 'A002' not found (no A002.ogg in vl_cv); did you mean 'A001'?",
        "a.S:4:1: error: effect 'RAIN' not found (no RAIN.ogg in vl_se)",
        "a.S:6:1: error: music track 2 not found (no entry M02 in vl_bgm.vlm)",
        "a.S:8:1: error: effect 'BOOOM' not found (no BOOOM.ogg in vl_se); did you mean 'BOOM'?"},
       {},
       {}},
      {"a page longer than the window, the overflow quoted",
       {{"a.S", "abcdefghijklmnopqrstuvwxyz0123\\\n0123456789ABCDEFGHIJ\n" + kami20 +
                    "\n>Name\nshort\\\n=\nstill the same page " + kami20 + "\n"}},
       {"a.S:2:1: error: the page does not fit the message window (10 columns x 2 rows): "
        "'ABCDEFGHIJ' is not shown",
        "a.S:7:1: error: the page does not fit the message window (10 columns x 2 rows): '" +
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
      {"pictures, groups and movies get the nearest name",
       {{"_sprset.S", "#RULE_SPR\n#HERO\nbody\n"},
        {"a.S", "@BG sunsett\n@SPR heroo\n@ANIM opening.webm\n@ANIM intro.webm\n"}},
       {"a.S:1:1: error: background picture 'SUNSETT' not found in the picture archives; did "
        "you mean 'SUNSET'?",
        "a.S:2:1: error: sprite group '#HEROO' not found in _sprset; did you mean '#HERO'?",
        "a.S:4:1: error: movie 'INTRO.WEBM' not found (no INTRO.WEBM in vl_anim)"},
       {{"SUNSET", {640, 480}}},
       {}},
      {"choice texts wider than their plate, panel texts wider than the panel",
       {{"a.S", "@SELECT\n{\n<Short\n\t@STOP\n<" + kami20 + "\n\t@STOP\n<" + std::string(16, 'x') +
                    "\n\t@STOP\n}\n"}},
       {"_CONFIG.VLM: warning: the panel text 'ゲームを終了しますか？' needs 220 pixels at font "
        "size 20, but 'sys_panel' is 200 wide",
        "_CONFIG.VLM: warning: the panel text 'タイトルへ戻りますか？' needs 220 pixels at font "
        "size 20, but 'sys_panel' is 200 wide",
        "_CONFIG.VLM: warning: the panel text '上書きコピーしますか？' needs 220 pixels at font "
        "size 20, but 'sys_panel' is 200 wide",
        "_CONFIG.VLM: warning: the panel text '通常セーブ不可ページです' needs 240 pixels at font "
        "size 20, but 'sys_panel' is 200 wide",
        "a.S:5:1: error: choice text '" + cp932ToUtf8Lossy(kami20) +
            "' needs a plate 721 pixels wide, but 'sys_sel' is 300 at font size 20 (the plate "
            "shows no text)",
        "a.S:7:1: error: choice text 'xxxxxxxxxxxxxxxx' needs a plate 325 pixels wide, but "
        "'sys_sel' is 300 at font size 20 (its end is cut off)"},
       {{"sys_panel", {200, 100}}},
       {}},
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
    CheckReport report = checkScripts(*list, SourceEncoding::kAuto, dir.string());
    EXPECT_EQ(findingLines(report), c.expected);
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
  EXPECT_EQ(d.issues[0].column, 3);
  EXPECT_EQ(d.issues[0].message,
            "character '\xC3\xA9' (U+00E9) cannot be written in code page 932");
}

TEST(Checker, SuggestsOnlyNearKeywords) {
  EXPECT_EQ(suggestCommand("SELCT"), "SELECT");
  EXPECT_EQ(suggestCommand("WIN_OPN"), "WIN_OPEN");
  EXPECT_EQ(suggestCommand("XYZZYQ"), "");
  EXPECT_EQ(unknownCommandMessage("PLUGH 3"), "unknown command '@PLUGH'");
}

}  // namespace
}  // namespace velm
